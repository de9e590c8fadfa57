// The arrange overlay's input under Wine: the host serves REAPER's main window with its arrange
// child 1000 as real windows and loads reaper_veltrac3.dll; the test sends the arrange window the
// mouse messages Windows would, and reads the tooltip, REAPER's undo history and the stored show.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host_window_system.h"
#include "host/reaper_host.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "support/comma_locale.h"

namespace vlt3 {
namespace {

// Together with arrangeViewEnd in SetUp this fixes the scale that X() relies on: ev-1 at 10 s lies
// at x 200, ev-2 at 20 s at x 400.
constexpr int kPixelsPerSecond = 20;
constexpr int kLaneY = 150;  // inside the bound track's lane (100..220)

// TTM_UPDATETIPTEXT reaching any window of this thread, counted by a message hook.
std::atomic<int> g_wideTextUpdates{0};
// Counted apart from the wide form, so a test can show that the text arrives as UTF-16 and not
// through the ANSI message.
std::atomic<int> g_ansiTextUpdates{0};

// A WH_CALLWNDPROC hook sees a sent message before the window procedure does. Posted messages
// don't pass through here.
LRESULT CALLBACK CountTipTextUpdates(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (sent->message == TTM_UPDATETIPTEXTW) ++g_wideTextUpdates;
    if (sent->message == TTM_UPDATETIPTEXTA) ++g_ansiTextUpdates;
  }
  // The result of the chain is handed back, so other hooks on the thread still run.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

Event MakeEvent(const char* id, double position, const char* token) {
  Event event;
  event.id = id;
  event.positionSeconds = position;
  event.token = token;
  return event;
}

// Every test gets its own host, extension and show. The messages are sent on the thread that owns
// the windows, so the overlay has finished handling one when the call returns and the test can
// check the outcome on the next line.
class ArrangeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<host::Host>(host::HostOptions{"", host::kDefaultAppVersion, 23});
    // No MA server listening from a test.
    host_->SetGlobalExtState("Veltrac3", "vlt3_ma_server_enabled", "0", false);
    host::HostProject* project = host_->CurrentProject();
    // The lanes span 0..100, 100..220 and 220..320. kLaneY falls in the second, and y 380 is below
    // them all.
    const int tops[] = {0, 100, 220};
    const int heights[] = {100, 120, 100};
    std::vector<std::string> guids;
    for (int i = 0; i < 3; ++i) {
      host::HostTrack* track = host_->AddTrack(project, "T" + std::to_string(i + 1));
      track->laneTop = tops[i];
      track->laneHeight = heights[i];
      guids.push_back(GuidText(track));
    }
    arrange_ = host_->Windows().ArrangeWindow();
    RECT client{};
    GetClientRect(arrange_, &client);
    width_ = client.right;
    project->arrangeViewStart = 0;
    // The visible span follows from the real client width, so one second is 20 pixels whatever
    // size the host gives the window.
    project->arrangeViewEnd = static_cast<double>(width_) / kPixelsPerSecond;

    ShowProject show = ShowProject::CreateEmpty();
    show.display_profiles.front().projectionMode = EventProjectionMode::kNone;
    show.display_profiles.front().overlayLabelFields = kEventTextToken;
    Timecode timecode;
    timecode.id = "tc-1";
    timecode.name = "Act One";
    timecode.offsetSeconds = 0;
    timecode.endSeconds = 60;
    TimecodeTrack bound;
    bound.id = "tr-b";
    bound.name = "Bound";
    // Only the second track is tied to the show, by its GUID text, which is why the mouse messages
    // use that lane.
    bound.reaperTrackGuid = guids[1];
    bound.events = {MakeEvent("ev-1", 10, "Go"), MakeEvent("ev-2", 20, "Goto"),
                    MakeEvent("ev-3", 40, "Temp"), MakeEvent("ev-4", EdgeSeconds(), "Flash")};
    timecode.tracks = {bound};
    show.timecodes.push_back(timecode);
    // The show has to be in the project before the extension loads, so that the overlay starts out
    // with these events.
    project->extState[kProjectStateSection][kProjectStateKey] = ProjectStateCodec::Serialize(show);

    std::string error;
    ASSERT_TRUE(host_->LoadExtension(VLT3_EXTENSION_DLL, &error)) << error;
    ASSERT_EQ(host_->ExtensionEntryResult(), 1);
    Settle();
    // Taken after loading has settled, so undo points made until then don't count as the test's
    // own.
    undoBase_ = project->undo.size();
    // The hook is limited to this thread, so it needs no module handle. The counters are cleared
    // afterwards, which leaves out tooltip updates from loading.
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &CountTipTextUpdates, nullptr, GetCurrentThreadId());
    g_wideTextUpdates = 0;
    g_ansiTextUpdates = 0;
  }

  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, hence the null checks below. The key
    // state belongs to the thread and would otherwise carry over into the next test.
    HoldKeys({});
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    if (host_) host_->UnloadExtension();
    host_.reset();
  }

  // 3 s short of the view's right edge.
  double EdgeSeconds() const { return static_cast<double>(width_) / kPixelsPerSecond - 3; }
  // Truncates to a whole pixel. In a client 1000 wide, EdgeSeconds() is 47 and its x is 940.
  static int X(double seconds) { return static_cast<int>(seconds * kPixelsPerSecond); }

  std::string GuidText(host::HostTrack* track) {
    auto getGuid = reinterpret_cast<GUID* (*)(MediaTrack*)>(host_->GetFunc("GetTrackGUID"));
    auto toText = reinterpret_cast<void (*)(const GUID*, char*)>(host_->GetFunc("guidToString"));
    // guidToString writes into the caller's buffer and expects room for 64 characters.
    char text[64] = {};
    toText(getGuid(host::Host::Handle(track)), text);
    return text;
  }

  void Settle() { host_->Windows().Advance(120); }

  // The thread's key state, as GetKeyState reads it while the message is handled.
  static void HoldKeys(std::initializer_list<int> keys) {
    // Keys that aren't listed are up, so HoldKeys({}) releases everything.
    BYTE state[256] = {};
    // The high bit is the one that marks a key as down.
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
  }

  POINT Screen(int x, int y) {
    POINT point{x, y};
    ClientToScreen(arrange_, &point);
    return point;
  }

  // The real cursor goes there too, so Windows' leave tracking sees the pointer over the window.
  LRESULT Mouse(UINT message, int x, int y, WPARAM keys = 0) {
    // SetCursorPos takes screen coordinates, while the message below carries client coordinates.
    const POINT screen = Screen(x, y);
    SetCursorPos(screen.x, screen.y);
    return SendMessageW(arrange_, message, keys, MAKELPARAM(x, y));
  }
  // The modifier flags in keys go only into the message. A test that needs Ctrl or Shift also
  // calls HoldKeys, because a sent message doesn't change what GetKeyState reports.
  void Click(int x, int y, WPARAM keys = 0) {
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON | keys);
    Mouse(WM_LBUTTONUP, x, y, keys);
  }
  // The event moves by the distance travelled, so a press beside its exact x is fine: 202 to 222
  // passes 212 on the way and shifts it by 20 pixels, one second.
  void Drag(int fromX, int toX) {
    Mouse(WM_LBUTTONDOWN, fromX, kLaneY, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, (fromX + toX) / 2, kLaneY, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, toX, kLaneY, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, toX, kLaneY);
  }

  // Reads the saved text and not the overlay's live show, so a drag that hasn't been committed is
  // invisible here. Unreadable state fails the test but still returns a model.
  ShowProject Stored() {
    ShowProject model;
    std::string status;
    EXPECT_TRUE(ProjectStateCodec::Deserialize(
        host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey], model, status))
        << status;
    return model;
  }
  double StoredPosition(const char* id) {
    // Kept in a local because the event found below is a pointer into it.
    const ShowProject stored = Stored();
    const Event* event = FindEvent(stored, id);
    // No event of the tests sits at -1, so a missing one fails the position checks.
    return event != nullptr ? event->positionSeconds : -1;
  }

  std::vector<std::string> NewUndoLabels() {
    std::vector<std::string> labels;
    const auto& undo = host_->CurrentProject()->undo;
    for (size_t i = undoBase_; i < undo.size(); ++i) labels.push_back(undo[i].description);
    return labels;
  }

  // The tooltip made for the arrange window: it knows the arrange window as its tool.
  HWND Tooltip() {
    // The callback can't capture anything if it is to convert to a plain function pointer, so its
    // input and its result travel through the LPARAM.
    struct Search {
      HWND arrange;
      HWND found;
    } search{arrange_, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          wchar_t name[32] = {};
          GetClassNameW(window, name, 32);
          // Window class names don't depend on case. Returning TRUE goes on to the next window,
          // FALSE ends the search at the first match.
          if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0) return TRUE;
          TOOLINFOW tool{};
          // The size without the later reserved member, which the older and the newer common
          // controls both accept. The control identifies a tool by hwnd and uId together.
          tool.cbSize = TTTOOLINFOW_V2_SIZE;
          tool.hwnd = s->arrange;
          tool.uId = reinterpret_cast<UINT_PTR>(s->arrange);
          if (SendMessageW(window, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) == 0) {
            return TRUE;
          }
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  std::wstring TooltipText(HWND tooltip) {
    // Stays an empty string if the control copies nothing. The 256 passed below is the room in
    // characters, not bytes.
    wchar_t text[256] = {};
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = arrange_;
    tool.uId = reinterpret_cast<UINT_PTR>(arrange_);
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return text;
  }

  // Looks through the messages the host recorded for the arrange window. One that the overlay kept
  // for itself isn't among them.
  bool ReachedReaper(UINT message) {
    for (const windowing::ArrangeMessage& seen : host_->Windows().ArrangeMessages()) {
      if (seen.message == message) return true;
    }
    return false;
  }

  std::unique_ptr<host::Host> host_;
  HWND arrange_ = nullptr;
  int width_ = 0;
  size_t undoBase_ = 0;
  HHOOK hook_ = nullptr;
};

TEST_F(ArrangeInput, HoveringTwoEventsSetsTheTooltipTextOnceEach) {
  // REAPER's process may run with a comma decimal point: the time keeps its ".".
  test::ScopedCommaLocale comma;
  ASSERT_TRUE(comma.IsActive());
  // Three points on ev-1, at x 202, 203 and 201 with the last one lower down: the text must be set
  // for the first only.
  Mouse(WM_MOUSEMOVE, X(10) + 2, kLaneY);
  Mouse(WM_MOUSEMOVE, X(10) + 3, kLaneY);
  Mouse(WM_MOUSEMOVE, X(10) + 1, kLaneY + 10);
  HWND tooltip = Tooltip();
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(g_wideTextUpdates.load(), 1);
  EXPECT_EQ(TooltipText(tooltip), L"Bound | 10.000s | Go ");
  Mouse(WM_MOUSEMOVE, X(20), kLaneY);
  // Two pixels left of the event still counts as the same event, so the total stays at two.
  Mouse(WM_MOUSEMOVE, X(20) - 2, kLaneY);
  EXPECT_EQ(g_wideTextUpdates.load(), 2);
  EXPECT_EQ(g_ansiTextUpdates.load(), 0);
  EXPECT_EQ(TooltipText(tooltip), L"Bound | 20.000s | Goto ");
  EXPECT_TRUE(IsWindowVisible(tooltip));
  // Off every event the bubble goes away.
  Mouse(WM_MOUSEMOVE, X(30), kLaneY);
  EXPECT_FALSE(IsWindowVisible(tooltip));
}

TEST_F(ArrangeInput, TooltipsNearTheEdgesStayInsideTheClientAndTheWorkArea) {
  // Near the client's right edge the bubble sits left of the event's x.
  Mouse(WM_MOUSEMOVE, X(EdgeSeconds()), kLaneY);
  HWND tooltip = Tooltip();
  ASSERT_NE(tooltip, nullptr);
  RECT bubble{};
  GetWindowRect(tooltip, &bubble);
  EXPECT_LE(bubble.right, Screen(X(EdgeSeconds()), 0).x);

  // REAPER's window half off the 1280x1024 desktop: the bubble is pulled back into the work area.
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size is filled in first.
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(arrange_, MONITOR_DEFAULTTONEAREST), &monitor));
  const RECT work = monitor.rcWork;
  EXPECT_LE(work.right, 1280);
  EXPECT_LE(work.bottom, 1024);
  HWND main = host_->Windows().MainWindow();
  const POINT origin = Screen(0, 0);
  // Taking the main window to start at (0, 0), origin is the arrange client's offset inside it.
  // With a work area 1280 wide, ev-3 at client x 800 lands on screen x 1260, 20 pixels from the
  // right edge, and the lane point 8 pixels above the bottom.
  SetWindowPos(main, nullptr, work.right - X(40) - 20 - (origin.x - 0),
               work.bottom - kLaneY - 8 - (origin.y - 0), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Settle();
  Mouse(WM_MOUSEMOVE, X(40), kLaneY);
  ASSERT_TRUE(IsWindowVisible(tooltip));
  GetWindowRect(tooltip, &bubble);
  const POINT event = Screen(X(40), kLaneY);
  // Unpulled, it would have passed both the right and the bottom edge.
  ASSERT_GT(event.x + 16 + (bubble.right - bubble.left), work.right);
  // These two guard the test itself: if the bubble fitted unaided, the four checks below would
  // prove nothing.
  ASSERT_GT(event.y + 16 + (bubble.bottom - bubble.top), work.bottom);
  EXPECT_GE(bubble.left, work.left);
  EXPECT_GE(bubble.top, work.top);
  EXPECT_LE(bubble.right, work.right);
  EXPECT_LE(bubble.bottom, work.bottom);
}

TEST_F(ArrangeInput, ControlClicksToggleWithoutDragging) {
  // Ctrl adds ev-2 to ev-1 without a drag; a drag of one then moves both.
  Click(X(10) + 2, kLaneY);
  HoldKeys({VK_CONTROL});
  Mouse(WM_LBUTTONDOWN, X(20) + 2, kLaneY, MK_LBUTTON | MK_CONTROL);
  // Without capture no drag has begun, so the 38 pixels moved next must leave the event alone.
  EXPECT_NE(GetCapture(), arrange_);
  Mouse(WM_MOUSEMOVE, X(20) + 40, kLaneY, MK_LBUTTON | MK_CONTROL);
  Mouse(WM_LBUTTONUP, X(20) + 40, kLaneY, MK_CONTROL);
  HoldKeys({});
  EXPECT_TRUE(NewUndoLabels().empty());
  Drag(X(10) + 2, X(11) + 2);
  EXPECT_NEAR(StoredPosition("ev-1"), 11, 1e-6);
  EXPECT_NEAR(StoredPosition("ev-2"), 21, 1e-6);

  // Ctrl on a selected event takes it out: the drag moves ev-1 alone.
  HoldKeys({VK_CONTROL});
  // The drag has put ev-2 at 21 s, so it is clicked there and no longer at 20.
  Click(X(21), kLaneY, MK_CONTROL);
  HoldKeys({});
  Drag(X(11), X(12));
  EXPECT_NEAR(StoredPosition("ev-1"), 12, 1e-6);
  EXPECT_NEAR(StoredPosition("ev-2"), 21, 1e-6);
}

TEST_F(ArrangeInput, ShiftClickSelectsTheRangeFromTheAnchor) {
  Click(X(10), kLaneY);
  HoldKeys({VK_SHIFT});
  // The plain click made ev-1 the anchor. The range up to ev-3 takes in ev-2, which is never
  // clicked itself.
  Click(X(40), kLaneY, MK_SHIFT);
  HoldKeys({});
  EXPECT_NE(GetCapture(), arrange_);
  EXPECT_TRUE(NewUndoLabels().empty());
  Drag(X(10), X(11));
  EXPECT_EQ(NewUndoLabels(), std::vector<std::string>{"VLT3: Move events"});
  EXPECT_NEAR(StoredPosition("ev-1"), 11, 1e-6);
  EXPECT_NEAR(StoredPosition("ev-2"), 21, 1e-6);
  EXPECT_NEAR(StoredPosition("ev-3"), 41, 1e-6);
  // Outside the range, so it stays. This needs a client wider than 860 pixels, or ev-4 wouldn't
  // lie to the right of ev-3.
  EXPECT_NEAR(StoredPosition("ev-4"), EdgeSeconds(), 1e-6);
}

TEST_F(ArrangeInput, DragsMakeOneUndoPointAndAClickNone) {
  Click(X(10) + 2, kLaneY);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(NewUndoLabels().empty());

  Drag(X(10) + 2, X(11) + 2);
  EXPECT_EQ(NewUndoLabels(), std::vector<std::string>{"VLT3: Move event"});
  EXPECT_NEAR(StoredPosition("ev-1"), 11, 1e-6);
  EXPECT_NEAR(StoredPosition("ev-2"), 20, 1e-6);

  HoldKeys({VK_CONTROL});
  // ev-1 is still selected after its drag, so Ctrl makes it two, and the next label is the plural
  // one.
  Click(X(20), kLaneY, MK_CONTROL);
  HoldKeys({});
  Drag(X(11) + 2, X(12) + 2);
  EXPECT_EQ(NewUndoLabels(), (std::vector<std::string>{"VLT3: Move event", "VLT3: Move events"}));
  EXPECT_NEAR(StoredPosition("ev-1"), 12, 1e-6);
  EXPECT_NEAR(StoredPosition("ev-2"), 21, 1e-6);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ArrangeInput, CaptureTakenAwayCommitsWhatMoved) {
  Mouse(WM_LBUTTONDOWN, X(10) + 2, kLaneY, MK_LBUTTON);
  ASSERT_EQ(GetCapture(), arrange_);
  Mouse(WM_MOUSEMOVE, X(11) + 2, kLaneY, MK_LBUTTON);
  // Moving the capture sends WM_CAPTURECHANGED to the arrange window at once, in the middle of the
  // drag. The main window then lets go of it.
  SetCapture(host_->Windows().MainWindow());
  ReleaseCapture();
  EXPECT_EQ(NewUndoLabels(), std::vector<std::string>{"VLT3: Move event"});
  EXPECT_NEAR(StoredPosition("ev-1"), 11, 1e-6);
  // The release that follows is REAPER's again.
  host_->Windows().ClearArrangeMessages();
  Mouse(WM_LBUTTONUP, X(11) + 2, kLaneY);
  EXPECT_TRUE(ReachedReaper(WM_LBUTTONUP));
  EXPECT_EQ(NewUndoLabels().size(), 1u);
}

TEST_F(ArrangeInput, RefusedEditGateStartsNoDrag) {
  // The project looks changed under the window until its poll runs: every edit is refused.
  host::HostProject* project = host_->CurrentProject();
  const std::string path = project->path;
  // Only the path differs while the mouse messages run. It is put back before the results are
  // read.
  project->path = "C:\\elsewhere\\other.rpp";
  Mouse(WM_LBUTTONDOWN, X(10) + 2, kLaneY, MK_LBUTTON);
  EXPECT_NE(GetCapture(), arrange_);
  Mouse(WM_MOUSEMOVE, X(12), kLaneY, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, X(12), kLaneY);
  project->path = path;
  EXPECT_TRUE(NewUndoLabels().empty());
  EXPECT_NEAR(StoredPosition("ev-1"), 10, 1e-6);
}

TEST_F(ArrangeInput, DeleteEventChosenInTheMenuDeletesThatEventOnly) {
  // ev-1 and ev-3 are selected, but the right click goes to ev-2, so a delete that went by the
  // selection would be caught.
  Click(X(10), kLaneY);
  HoldKeys({VK_CONTROL});
  Click(X(40), kLaneY, MK_CONTROL);
  HoldKeys({});
  // The menu runs its own loop on this thread: another thread picks the one item with the keys.
  std::atomic<bool> chose{false};
  // Started before the right click, because that call doesn't return while the menu is open. It
  // looks every 10 ms, about four seconds in all, then gives up so that join() can't hang on it.
  std::thread chooser([&] {
    for (int attempt = 0; attempt < 400; ++attempt) {
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (menu != nullptr && IsWindowVisible(menu)) {
        // Down highlights the first item and Return picks it.
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        chose = true;
        return;
      }
      Sleep(10);
    }
  });
  Mouse(WM_RBUTTONDOWN, X(20), kLaneY, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, X(20), kLaneY);
  chooser.join();
  ASSERT_TRUE(chose.load());
  Settle();
  const ShowProject stored = Stored();
  EXPECT_EQ(FindEvent(stored, "ev-2"), nullptr);
  EXPECT_NE(FindEvent(stored, "ev-1"), nullptr);
  EXPECT_NE(FindEvent(stored, "ev-3"), nullptr);
  EXPECT_NE(FindEvent(stored, "ev-4"), nullptr);
  EXPECT_EQ(NewUndoLabels().size(), 1u);
}

TEST_F(ArrangeInput, ClicksOnEmptySpaceReachReaper) {
  host_->Windows().ClearArrangeMessages();
  // x 600 is in the bound lane but midway between ev-2 at 400 and ev-3 at 800.
  Click(X(30), kLaneY);
  Mouse(WM_RBUTTONDOWN, X(30), 380, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, X(30), 380);
  EXPECT_TRUE(ReachedReaper(WM_LBUTTONDOWN));
  EXPECT_TRUE(ReachedReaper(WM_LBUTTONUP));
  EXPECT_TRUE(ReachedReaper(WM_RBUTTONUP));
  // A press on an event is the overlay's.
  host_->Windows().ClearArrangeMessages();
  Click(X(10), kLaneY);
  EXPECT_FALSE(ReachedReaper(WM_LBUTTONDOWN));
  EXPECT_TRUE(NewUndoLabels().empty());
}

TEST_F(ArrangeInput, DestroyingTheArrangeWindowMidDragRestoresThePositions) {
  // The hover comes first so that a tooltip exists whose end can be checked.
  Mouse(WM_MOUSEMOVE, X(20), kLaneY);
  HWND tooltip = Tooltip();
  ASSERT_NE(tooltip, nullptr);
  Mouse(WM_LBUTTONDOWN, X(10) + 2, kLaneY, MK_LBUTTON);
  // The live position is now three seconds on, at 13, and nothing has been stored.
  Mouse(WM_MOUSEMOVE, X(13) + 2, kLaneY, MK_LBUTTON);
  ASSERT_EQ(GetCapture(), arrange_);
  DestroyWindow(arrange_);
  EXPECT_FALSE(IsWindow(tooltip));
  Settle();
  // An interrupted drag leaves no undo point here, unlike one that merely loses the capture.
  EXPECT_TRUE(NewUndoLabels().empty());
  // The next commit stores the live show: ev-1 is back where it was.
  host_->CurrentProject()->cursor = 30;
  // Reading the stored position before this would prove nothing, as it was 10 all along. Creating
  // an event saves the whole live show, where a position left unrestored would show up as 13.
  ASSERT_TRUE(host_->RunAction(host_->LookupCommand("VLT3_CreateEventAtCursor")));
  Settle();
  EXPECT_EQ(NewUndoLabels().size(), 1u);
  EXPECT_NEAR(StoredPosition("ev-1"), 10, 1e-6);
}

}  // namespace
}  // namespace vlt3
