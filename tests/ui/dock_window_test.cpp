/*
 * Runs a dockable window inside an in-process host whose clock, mouse, menu answers and screen the
 * tests control. A small subclass counts the hooks the window calls, and the fixture binds SWELL,
 * the theme and the host before a window is made. State travels through the host's stored text,
 * read when the object is constructed and written when it docks or closes, and through 24-byte
 * screenset blocks passed to the static callback. Docking and undocking make a new window, so the
 * tests ask for the handle again after such a step.
 */
#include "ui/dock_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi.h"
#include "ui/theme_manager.h"
#include "ui_windowing_fixture.h"

namespace vlt3::ui {
namespace {

using test::RgbAt;

constexpr char kIdent[] = "TEST_DOCK";
// The window's ident plus a suffix: the key under which the window looks up and saves its state
// text, so it must change together with kIdent.
constexpr char kStateKey[] = "TEST_DOCK.WindowState";
// The two paint paths use different colours so that a captured pixel tells which one drew it.
constexpr ColorWord kPainterFill = 0xC03020;
constexpr ColorWord kDeviceFill = 0x20A040;

// Makes the protected hooks observable. The counters are compared with exact values, so a hook
// that runs once too often fails a test as well.
class TestDock : public DockWindow {
 public:
  explicit TestDock(RECT defaultRect) : DockWindow(kIdent, "Test Dock", defaultRect) {}
  using DockWindow::SetPaintThroughPainter;

  int inits = 0;
  int destroys = 0;
  int dpiChanges = 0;
  int paintsWithBitmap = 0;
  int paintsWithoutBitmap = 0;
  int ownMenuItem = 0;            // appended to the context menu when not 0
  UINT rawMessage = 0;            // taken by the raw hook, answered 5
  std::vector<int> menuCommands;  // what reached HandleWindowContextMenuCommand

 protected:
  void OnInitDlg() override { ++inits; }
  void OnDestroy() override { ++destroys; }
  void OnDpiChanged() override { ++dpiChanges; }
  void AppendWindowContextMenu(HMENU menu) override {
    if (ownMenuItem != 0) AppendMenu(menu, MF_STRING, ownMenuItem, "Own item");
  }
  // Returning true reports the command as handled; the recorded ids show which menu answers get
  // this far.
  bool HandleWindowContextMenuCommand(int id) override {
    menuCommands.push_back(id);
    return true;
  }
  // Returning false leaves the message to the window's normal handling. With rawMessage at 0 the
  // hook takes nothing, so tests that don't set it see the default behaviour.
  bool HandleRawWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (rawMessage == 0 || message != rawMessage) return false;
    *result = 5;
    return true;
  }
  // A bitmap means painting through the painter; null means drawing straight to the window's
  // device context. Both branches fill x 10 to 39 and y 10 to 29, so the pixel at 20, 20 lies
  // inside on either path.
  void OnPaint(LICE_IBitmap* bitmap, const RECT* /*area*/) override {
    if (bitmap != nullptr) {
      ++paintsWithBitmap;
      for (int y = 10; y < 30; ++y) {
        // Rows are getRowSpan() pixels apart, which may be more than the visible width.
        for (int x = 10; x < 40; ++x)
          bitmap->getBits()[y * bitmap->getRowSpan() + x] = 0xFF000000u | kPainterFill;
      }
      return;
    }
    ++paintsWithoutBitmap;
    HBRUSH brush = CreateSolidBrush(kDeviceFill);
    const RECT block{10, 10, 40, 30};
    FillRect(PaintDeviceContext(), &block, brush);
    // The brush has to be freed here, or the live handle count compared in the paint test would
    // grow with each direct paint.
    DeleteObject(brush);
  }
};

// Builds a new host for each test, so stored state and shown menus don't carry over. A window
// declared in a test body is destroyed before TearDown runs, while SWELL and the host are still
// attached.
class DockWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host hands SWELL over as REAPER does on Linux.
    SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
    // The later steps and the tests themselves call window functions through this binding, so a
    // failed bind stops the test here.
    ASSERT_TRUE(winapi::IsBound());
    // The theme manager is shared by the whole process; without the reset, a scale or colour
    // changed by one test would reach the next.
    ThemeManager::Get().ResetForTesting();
    ThemeManager::Get().InitDpi(nullptr);
    DockWindow::InitAPI(host_.Info(), nullptr);
  }
  void TearDown() override {
    ThemeManager::Get().ResetForTesting();
    DockWindow::InitAPI(nullptr, nullptr);
    // Detached last, after the window class has let go of the host's functions.
    SWELL_dllMain(nullptr, winapi::kSwellDetach, nullptr);
  }
  windowing::WindowSystem& Windows() { return host_.Windows(); }
  // Returns an empty string both when the section is missing and when the key is, so a test can't
  // tell these two apart.
  std::string StoredState() {
    const auto& state = host_.GlobalExtState();
    auto section = state.find("Veltrac3");
    if (section == state.end()) return "";
    auto key = section->second.find(kStateKey);
    return key == section->second.end() ? "" : key->second;
  }
  // Has to run before the window object is constructed, as the constructor reads the state.
  void StoreState(const std::string& text) {
    host_.SetGlobalExtState("Veltrac3", kStateKey, text, false);
  }

  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 5}};
};

TEST_F(DockWindowTest, FirstOpeningWaitsForTheTimerAndFitsTheWorkArea) {
  // Wider than the work area and without stored state, so the first placement has to be computed.
  TestDock dock(RECT{0, 0, 2400, 500});
  EXPECT_FALSE(dock.HasPlacement());
  dock.Show(false, true);
  ASSERT_NE(dock.GetHwnd(), nullptr);
  EXPECT_EQ(dock.inits, 1);
  // The window exists but stays hidden until the timer has placed it, so it isn't seen jumping to
  // its final position.
  EXPECT_FALSE(dock.IsVisible());
  Windows().Advance(1);
  EXPECT_TRUE(dock.IsVisible());
  EXPECT_TRUE(dock.HasPlacement());
  const RECT work = windowing::kWorkArea;
  const RECT r = Windows().ScreenRect(dock.GetHwnd());
  // The width is cut to 90 percent of the work area, while the height of 500 already fits and is
  // kept. Equal margins on the left and right show the centring.
  EXPECT_EQ(r.right - r.left, (work.right - work.left) * 9 / 10);
  EXPECT_EQ(r.bottom - r.top, 500);
  EXPECT_EQ(r.left - work.left, work.right - r.right);
  EXPECT_EQ(r.top - work.top, (work.bottom - work.top - 500) / 2);
  EXPECT_EQ(Windows().GetFocus(), dock.GetHwnd());
  EXPECT_EQ(Windows().Text(dock.GetHwnd()), "Test Dock");
  // It is fitted once: where the user then moves it, it stays.
  SetWindowPos(dock.GetHwnd(), nullptr, 40, 60, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  // Gives the timer time to run again; a second fitting would move the window away from 40.
  Windows().Advance(100);
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).left, 40);
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).right, 740);
}

TEST_F(DockWindowTest, BothPaintPathsReachTheScreenshot) {
  // With a stored placement the window is visible straight after Show, without advancing the
  // clock.
  StoreState("100,100,700,500,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.Show(false, true);
  ASSERT_TRUE(dock.IsVisible());
  LICE_MemBitmap shot;
  InvalidateRect(dock.GetHwnd(), nullptr, FALSE);
  // Invalidating only marks the window; the painting happens here, before the capture reads its
  // pixels.
  Windows().PaintInvalidWindows();
  ASSERT_TRUE(Windows().TryCapture(dock.GetHwnd(), &shot));
  // At least one and not exactly one, since showing the window may already have painted it.
  EXPECT_GE(dock.paintsWithBitmap, 1);
  EXPECT_EQ(RgbAt(shot, 20, 20), kPainterFill);
  // A pixel outside the block that OnPaint fills: the window paints its background itself before
  // the hook draws on it.
  EXPECT_EQ(RgbAt(shot, 100, 100), ThemeManager::Get().colors[kWindowBackground]);

  dock.SetPaintThroughPainter(false);
  InvalidateRect(dock.GetHwnd(), nullptr, FALSE);
  Windows().PaintInvalidWindows();
  ASSERT_TRUE(Windows().TryCapture(dock.GetHwnd(), &shot));
  EXPECT_GE(dock.paintsWithoutBitmap, 1);
  EXPECT_EQ(RgbAt(shot, 20, 20), kDeviceFill);

  // Each paint gives back the device context it took, on either path.
  const size_t handles = Windows().LiveHandleCount();
  // The baseline count was taken after both paths had painted once, so anything they create on
  // first use is already in it. The sequence also covers switching in both directions.
  for (bool painter : {true, false, true}) {
    dock.SetPaintThroughPainter(painter);
    InvalidateRect(dock.GetHwnd(), nullptr, FALSE);
    Windows().PaintInvalidWindows();
  }
  EXPECT_EQ(Windows().LiveHandleCount(), handles);
}

// The control colour messages answer one brush per theme colour, kept while the colour stays; a
// new colour gets a new brush and the old one is freed.
TEST_F(DockWindowTest, ControlColourBrushesFollowTheThemeWithoutLeaking) {
  StoreState("100,100,700,500,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.Show(false, true);
  HDC dc = GetDC(dock.GetHwnd());
  const auto brush = [&](UINT message) {
    return SendMessage(dock.GetHwnd(), message, reinterpret_cast<WPARAM>(dc), 0);
  };
  // Edit fields and the dialog share the surface brush, static texts and buttons the background
  // brush. Both are created before the handles are counted.
  const LRESULT surface = brush(WM_CTLCOLOREDIT);
  const LRESULT background = brush(WM_CTLCOLORSTATIC);
  EXPECT_NE(surface, 0);
  EXPECT_NE(background, 0);
  EXPECT_NE(surface, background);
  const size_t handles = Windows().LiveHandleCount();
  EXPECT_EQ(brush(WM_CTLCOLORDLG), surface);
  EXPECT_EQ(brush(WM_CTLCOLORBTN), background);
  // XOR with a nonzero value guarantees a different colour, so the cached brush no longer matches.
  ThemeManager::Get().colors.colors[kSurface] ^= 0x102030;
  EXPECT_NE(brush(WM_CTLCOLOREDIT), 0);
  // The new brush adds one handle and the freed one removes one, so the count stays the same.
  EXPECT_EQ(Windows().LiveHandleCount(), handles);
  ReleaseDC(dock.GetHwnd(), dc);
}

TEST_F(DockWindowTest, StoredStateIsAcceptedOnlyInRange) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"10,20,200,620,0", false},       // width 190
      {"0,0,32769,600,0", false},       // width 32769
      {"0,0,32768,600,0", true},        // width 32768
      {"0,0,4294967296,600,0", false},  // a number past 32 bits
      {"0,0,800,600,1", true},         {"0,0,800,600,1,9", false},
  };
  // A new object is made for each text because the stored state is read at construction;
  // HasPlacement is checked without showing the window.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StoreState(c.text);
    TestDock dock(RECT{5, 6, 505, 406});
    EXPECT_EQ(dock.HasPlacement(), c.accepted);
    if (!c.accepted) {
      // A refused text is dropped as a whole: the default rectangle and the undocked state remain,
      // with no field taken over from it.
      EXPECT_EQ(dock.Placement().left, 5);
      EXPECT_EQ(dock.Placement().right, 505);
      EXPECT_FALSE(dock.IsDocked());
    }
  }
}

TEST_F(DockWindowTest, PlacementOffEveryScreenOpensInTheWorkArea) {
  // A placement left behind by a monitor that is gone is centred in the work area; one that
  // still overlaps it stays where it was.
  struct Case {
    const char* stored;
    POINT at;
  };
  const RECT work = windowing::kWorkArea;
  const POINT centred{(work.right - work.left - 600) / 2,
                      work.top + (work.bottom - work.top - 400) / 2};
  // The second placement runs from 1800 to 2400 and still overlaps the work area, so it is kept
  // although part of it is outside. The last two miss the area entirely.
  const Case cases[] = {
      {"100,100,700,500,0", POINT{100, 100}},
      {"1800,100,2400,500,0", POINT{1800, 100}},
      {"5000,100,5600,500,0", centred},
      {"-3000,-2000,-2400,-1600,0", centred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreState(c.stored);
    TestDock dock(RECT{0, 0, 600, 400});
    dock.Show(false, true);
    ASSERT_TRUE(dock.IsVisible());
    const RECT r = Windows().ScreenRect(dock.GetHwnd());
    EXPECT_EQ(r.left, c.at.x);
    EXPECT_EQ(r.top, c.at.y);
    EXPECT_EQ(r.right - r.left, 600);
    // Closing saves the current placement, which the next round overwrites with its own text
    // before making its window.
    dock.Close();
  }

  // The same for a screenset that brings the window back at such a placement.
  StoreState("100,100,700,500,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.Show(false, true);
  unsigned char block[24];
  WriteDockScreensetBlock({RECT{5000, 100, 5600, 500}, kDockFlagOpen, 0}, block);
  // Action 0x100 applies a saved block. Here the window is already open, so the check for a
  // reachable position must also hold when it is moved.
  DockWindow::screensetCallback(0x100, kIdent, &dock, block, 24);
  const RECT r = Windows().ScreenRect(dock.GetHwnd());
  EXPECT_EQ(r.left, centred.x);
  EXPECT_EQ(r.top, centred.y);
}

TEST_F(DockWindowTest, StateTextRoundTripsThroughClose) {
  StoreState("40,50,840,650,0");
  {
    TestDock dock(RECT{0, 0, 600, 400});
    dock.Show(false, true);
    // Position and size, not corners: 60 + 900 = 960 and 70 + 700 = 770 are what the stored text
    // shows.
    SetWindowPos(dock.GetHwnd(), nullptr, 60, 70, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    dock.Close();
    EXPECT_EQ(dock.GetHwnd(), nullptr);
    EXPECT_EQ(dock.destroys, 1);
  }
  EXPECT_EQ(StoredState(), "60,70,960,770,0");
  // A second object with the same ident reads what the first one wrote. The inner scope has ended
  // the first, so the two never exist together.
  TestDock again(RECT{0, 0, 600, 400});
  EXPECT_EQ(again.Placement().left, 60);
  EXPECT_EQ(again.Placement().bottom, 770);
}

TEST_F(DockWindowTest, ScreensetBlockSavesAndLoads) {
  StoreState("100,100,700,500,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.Show(false, true);
  unsigned char block[32] = {};
  // Action 0x102 needs no buffer and answers the block size; 0x101 writes the block and returns
  // the bytes written, or 0 when the buffer is too small.
  ASSERT_EQ(DockWindow::screensetCallback(0x102, kIdent, &dock, nullptr, 0), 24);
  ASSERT_EQ(DockWindow::screensetCallback(0x101, kIdent, &dock, block, sizeof(block)), 24);
  EXPECT_EQ(DockWindow::screensetCallback(0x101, kIdent, &dock, block, 20), 0);
  const auto saved = ReadDockScreensetBlock(block, 24);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->placement.left, 100);
  EXPECT_EQ(saved->placement.right, 700);
  EXPECT_EQ(saved->flags, kDockFlagOpen);
  // The host saves its own copy through the registered callback. The return value 1 counts the one
  // window registered here.
  ASSERT_EQ(Windows().SaveScreenset(3), 1);

  SetWindowPos(dock.GetHwnd(), nullptr, 300, 200, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
  // Twenty bytes change nothing.
  DockWindow::screensetCallback(0x100, kIdent, &dock, block, 20);
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).left, 300);
  // The saved screenset puts the window back.
  ASSERT_EQ(Windows().LoadScreenset(3), 1);
  const RECT restored = Windows().ScreenRect(dock.GetHwnd());
  EXPECT_EQ(restored.left, 100);
  EXPECT_EQ(restored.right, 700);
  // A placement that the stored state would refuse keeps the current one.
  unsigned char hostile[24];
  // This width is 4294967294, far above the limit of 32768, and would wrap to -2 in 32 bits.
  WriteDockScreensetBlock({RECT{-2147483647, 0, 2147483647, 400}, kDockFlagOpen, 0}, hostile);
  DockWindow::screensetCallback(0x100, kIdent, &dock, hostile, 24);
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).left, 100);
  EXPECT_EQ(dock.Placement().right, 700);
  // No data closes.
  DockWindow::screensetCallback(0x100, kIdent, &dock, nullptr, 0);
  EXPECT_EQ(dock.GetHwnd(), nullptr);
  EXPECT_FALSE(dock.IsOpen());
}

TEST_F(DockWindowTest, ContextMenuTogglesDockingAndCloses) {
  StoreState("100,100,700,500,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.Show(false, true);
  // The answer has to be queued before the click, because the menu opens and is answered while the
  // click is being handled.
  Windows().QueueMenuAnswer(kDockMenuToggleDocking);
  ASSERT_TRUE(Windows().Click(POINT{300, 300}, windowing::MouseButton::kRight, false).ok);
  ASSERT_EQ(Windows().ShownMenus().size(), 1u);
  const windowing::ShownMenu& first = Windows().ShownMenus()[0];
  // Without an item of its own the window shows the docking toggle, a separator and Close.
  ASSERT_EQ(first.items.size(), 3u);
  EXPECT_EQ(first.items[0].text, "Dock Test Dock in Docker");
  EXPECT_FALSE(first.items[0].IsChecked());
  EXPECT_TRUE(first.items[1].IsSeparator());
  EXPECT_EQ(first.items[2].text, "Close");
  EXPECT_EQ(first.at.x, 300);
  EXPECT_TRUE(dock.IsDocked());
  ASSERT_NE(dock.GetHwnd(), nullptr);
  EXPECT_EQ(GetParent(dock.GetHwnd()), Windows().DockerWindow());
  // Docking destroys the floating window and creates another inside the docker, so OnInitDlg runs
  // a second time and a handle kept from before is stale.
  EXPECT_EQ(dock.inits, 2);
  // The docking toggle saves at once, and the rectangle stays the floating one rather than the
  // docker's.
  EXPECT_EQ(StoredState(), "100,100,700,500,1");

  // From the keyboard the menu opens at the window's top-left corner.
  Windows().QueueMenuAnswer(kDockMenuClose);
  // Coordinates of -1, -1 are how Windows marks a context menu opened from the keyboard, with no
  // pointer position to use.
  SendMessage(dock.GetHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dock.GetHwnd()),
              MAKELPARAM(-1, -1));
  ASSERT_EQ(Windows().ShownMenus().size(), 2u);
  const windowing::ShownMenu& second = Windows().ShownMenus()[1];
  const RECT docked = Windows().ScreenRect(Windows().DockerWindow());
  EXPECT_EQ(second.at.x, docked.left);
  EXPECT_EQ(second.at.y, docked.top);
  EXPECT_TRUE(second.items[0].IsChecked());
  EXPECT_EQ(dock.GetHwnd(), nullptr);
  // Closing while docked keeps the docked flag, so the next opening docks again.
  EXPECT_EQ(StoredState(), "100,100,700,500,1");
}

TEST_F(DockWindowTest, ScaleChangeReachesOnDpiChanged) {
  StoreState("100,100,700,500,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.Show(false, true);
  // Lets the timer run without a change first, to show that it doesn't report the initial scale as
  // a new one.
  Windows().Advance(300);
  EXPECT_EQ(dock.dpiChanges, 0);
  ThemeManager::Get().SetUserScalePercent(150, false);
  Windows().Advance(250);
  // The timer notices the new scale and calls the hook exactly once: 150 percent of 96 is 144 DPI.
  EXPECT_EQ(dock.dpiChanges, 1);
  EXPECT_EQ(ThemeManager::Get().GetDpi(), 144);
}

// A window still open when its object goes (the extension unloads) goes with it, and the
// screenset no longer names the object: nothing of REAPER's can call into it afterwards.
TEST_F(DockWindowTest, ObjectGoneLeavesNoWindowNorScreensetBehind) {
  StoreState("100,100,700,500,0");
  // Declared outside the scope so that the handle can still be tested after the object is gone.
  HWND window = nullptr;
  {
    TestDock dock(RECT{0, 0, 600, 400});
    dock.Show(false, true);
    window = dock.GetHwnd();
    ASSERT_TRUE(dock.IsVisible());
    EXPECT_EQ(Windows().ScreensetIds(), std::vector<std::string>{kIdent});
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(Windows().ScreensetIds().empty());
}

// What the window's own hooks take goes no further: a raw message the hook answered is not
// handled again, a dismissed menu does nothing and the window's own item reaches the window.
TEST_F(DockWindowTest, OwnHooksTakeTheirMessagesAndMenuItems) {
  StoreState("100,100,700,500,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.rawMessage = WM_COMMAND;
  dock.ownMenuItem = 7;
  dock.Show(false, true);
  // Command 2 is IDCANCEL, which a dialog receives for Escape. The hook's answer 5 comes back and
  // the window stays open.
  EXPECT_EQ(SendMessage(dock.GetHwnd(), WM_COMMAND, 2, 0), 5);
  ASSERT_TRUE(dock.IsVisible());
  // 0 is what a dismissed menu returns and must not reach the command hook, so only 7 is recorded
  // in the end.
  for (int answer : {0, 7}) {
    SCOPED_TRACE(answer);
    Windows().QueueMenuAnswer(answer);
    SendMessage(dock.GetHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dock.GetHwnd()),
                MAKELPARAM(300, 300));
    EXPECT_FALSE(dock.IsDocked());
    EXPECT_TRUE(dock.IsVisible());
  }
  ASSERT_EQ(Windows().ShownMenus().size(), 2u);
  // The window's own items come before the built-in ones.
  EXPECT_EQ(Windows().ShownMenus()[0].items[0].text, "Own item");
  EXPECT_EQ(dock.menuCommands, std::vector<int>{7});
}

// The floating rectangle and the docked bit survive every way of leaving and coming back: the
// docking toggle, closing while docked, a toggling Show, a screenset load, the screenset's switch
// and the title bar's close.
TEST_F(DockWindowTest, DockedStateAndFloatingRectSurviveEveryRoundTrip) {
  StoreState("100,100,700,500,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.Show(false, true);
  SetWindowPos(dock.GetHwnd(), nullptr, 150, 120, 640, 420, SWP_NOZORDER | SWP_NOACTIVATE);
  dock.ToggleDocking();
  ASSERT_TRUE(dock.IsDocked());
  dock.Close();
  // 150 + 640 = 790 and 120 + 420 = 540: the floating rectangle from before docking is saved,
  // together with the docked flag.
  EXPECT_EQ(StoredState(), "150,120,790,540,1");
  dock.Show(false, true);
  ASSERT_NE(dock.GetHwnd(), nullptr);
  EXPECT_EQ(GetParent(dock.GetHwnd()), Windows().DockerWindow());
  unsigned char block[24];
  // This block, taken while docked, is loaded again further down, after the window has been
  // undocked and closed.
  ASSERT_EQ(DockWindow::screensetCallback(0x101, kIdent, &dock, block, 24), 24);
  EXPECT_EQ(ReadDockScreensetBlock(block, 24)->flags, kDockFlagOpen | kDockFlagDocked);

  dock.ToggleDocking();
  ASSERT_FALSE(dock.IsDocked());
  EXPECT_TRUE(dock.IsVisible());
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).left, 150);
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).right, 790);
  // With true as its first argument, Show closes a window that is already visible.
  dock.Show(true, true);
  EXPECT_EQ(dock.GetHwnd(), nullptr);
  EXPECT_EQ(StoredState(), "150,120,790,540,0");

  // Loading opens the closed window and docks it in one step, although the state saved last was
  // undocked.
  DockWindow::screensetCallback(0x100, kIdent, &dock, block, 24);
  ASSERT_NE(dock.GetHwnd(), nullptr);
  EXPECT_TRUE(dock.IsDocked());
  EXPECT_EQ(GetParent(dock.GetHwnd()), Windows().DockerWindow());
  // Action 4 switches docking. It comes without data, which closes the window only for action
  // 0x100.
  DockWindow::screensetCallback(4, kIdent, &dock, nullptr, 0);
  EXPECT_FALSE(dock.IsDocked());
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).left, 150);

  SendMessage(dock.GetHwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(dock.GetHwnd(), nullptr);
  EXPECT_EQ(StoredState(), "150,120,790,540,0");
  ASSERT_EQ(DockWindow::screensetCallback(0x101, kIdent, &dock, block, 24), 24);
  // A closed window still fills its block, with neither flag set.
  EXPECT_EQ(ReadDockScreensetBlock(block, 24)->flags, 0);
  dock.Show(false, false);
  EXPECT_TRUE(dock.IsVisible());
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).left, 150);
  // Each window created has been destroyed again except the one open now.
  EXPECT_EQ(dock.inits, dock.destroys + 1);
}

// A screenset that opens a window never opened before (no stored state) puts it where the
// screenset says: the deferred first placement must not centre it afterwards.
TEST_F(DockWindowTest, ScreensetOpensANeverOpenedWindowAtItsPlacement) {
  TestDock dock(RECT{0, 0, 600, 400});
  ASSERT_FALSE(dock.HasPlacement());
  unsigned char block[24];
  WriteDockScreensetBlock({RECT{100, 120, 740, 560}, kDockFlagOpen, 0}, block);
  DockWindow::screensetCallback(0x100, kIdent, &dock, block, 24);
  ASSERT_NE(dock.GetHwnd(), nullptr);
  // Enough time for the first-placement timer to fire, had the load left it pending.
  Windows().Advance(300);
  EXPECT_TRUE(dock.IsVisible());
  const RECT r = Windows().ScreenRect(dock.GetHwnd());
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.right, 740);
  EXPECT_EQ(r.bottom, 560);
  dock.Close();
  // The placement from the screenset is now the window's own and is saved on closing like one set
  // by the user.
  EXPECT_EQ(StoredState(), "100,120,740,560,0");
}

// A screenset in which the window is closed closes it with the screenset's placement: the next
// opening is where the screenset had it, not where the window stood before the load.
TEST_F(DockWindowTest, ScreensetThatClosesTheWindowKeepsItsPlacement) {
  StoreState("300,200,1000,700,0");
  TestDock dock(RECT{0, 0, 600, 400});
  dock.Show(false, true);
  ASSERT_TRUE(dock.IsVisible());
  unsigned char block[24];
  // Flags of 0 mean closed and undocked, but the block still carries a valid placement.
  WriteDockScreensetBlock({RECT{100, 120, 740, 560}, 0, 0}, block);
  DockWindow::screensetCallback(0x100, kIdent, &dock, block, 24);
  EXPECT_EQ(dock.GetHwnd(), nullptr);
  EXPECT_FALSE(dock.IsOpen());
  // The screenset's rectangle is what gets saved, so it must be taken over before closing writes
  // the state; otherwise 300,200,1000,700 would be stored again.
  EXPECT_EQ(StoredState(), "100,120,740,560,0");
  dock.Show(false, true);
  ASSERT_TRUE(dock.IsVisible());
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).left, 100);
  EXPECT_EQ(Windows().ScreenRect(dock.GetHwnd()).right, 740);
}

}  // namespace
}  // namespace vlt3::ui
