// The window's UI state across runs of REAPER, its context menu and its status bar, driven the
// way a user does through the simulated host.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/extension_entry.h"
#include "main_window/swell_attached_entry.h"
#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using ui::TableView;

// Each test gets a loaded extension in a simulated host. Calling StartReaper again imitates a
// restart: the host and window are replaced while the scratch folder stays, so whatever comes back
// was read from storage.
class WindowUiStateTest : public testing::Test {
 protected:
  void SetUp() override { StartReaper(); }
  void TearDown() override {
    // A null call is REAPER's way of unloading an extension. It comes before the host is
    // destroyed, since the extension still uses the host while it shuts down.
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }
  // A new run of REAPER on the same resource folder, with the extension loaded and shown.
  MainWindow* StartReaper() {
    // SetUp's first call has no host yet and therefore nothing to unload.
    if (host_) ExtensionEntry(nullptr, nullptr);
    host_.reset();
    // The theme manager is a singleton that outlives the host. Without the reset, the old scale
    // would carry over in memory and hide a scale that was never stored.
    ui::ThemeManager::Get().ResetForTesting();
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 3});
    QuietMaServer(*host_);
    EXPECT_EQ(EnterWithSwell(host_->Info()), 1);
    host_->Windows().Advance(1);
    // The window belongs to the extension and is replaced in each run, so pointers and references
    // taken before a restart must not be used afterwards.
    window_ = ExistingMainWindow();
    // This check does not stop the test, so tests that restart assert the returned pointer before
    // using it.
    EXPECT_NE(window_, nullptr);
    return window_;
  }
  // Right-click in the window and choose the menu item.
  void Menu(int id) {
    RECT screen = host_->Windows().ScreenRect(window_->GetHwnd());
    // The answer is queued first because SendMessage returns only after the message is handled,
    // menu included. An id of 0 closes the menu without a choice.
    host_->Windows().QueueMenuAnswer(id);
    // WM_CONTEXTMENU carries screen coordinates, so the click point is the centre of the window's
    // screen rectangle.
    SendMessage(window_->GetHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_->GetHwnd()),
                MAKELPARAM((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2));
  }
  std::vector<windowing::MenuItem> LastMenu() {
    const auto& shown = host_->Windows().ShownMenus();
    return shown.empty() ? std::vector<windowing::MenuItem>{} : shown.back().items;
  }

  // Declared before the host, so the folder is destroyed after it.
  test::ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  MainWindow* window_ = nullptr;
};

TEST_F(WindowUiStateTest, EverythingComesBackInTheNextRun) {
  Menu(2101);  // hide the navigator: it stays shown until its animation has run
  EXPECT_TRUE(window_->LayoutPrefs().navigatorVisible);
  EXPECT_TRUE(window_->ColumnAnimationTimerRunning());
  // Advancing the simulated clock by 240 ms completes the animation; only then does the stored
  // visibility change and the timer stop.
  host_->Windows().Advance(240);
  EXPECT_FALSE(window_->LayoutPrefs().navigatorVisible);
  EXPECT_FALSE(window_->ColumnAnimationTimerRunning());
  Menu(2102);  // hide the cue table: cues and sequences move into the center
  host_->Windows().Advance(240);
  EXPECT_TRUE(window_->SideViewsHostedInCenter());
  EXPECT_EQ(window_->CenterContainer().Views().size(), 6u);
  Menu(2111);  // horizontal
  Menu(2103);  // hide the status bar
  Menu(2250);  // 50 %
  EXPECT_EQ(ui::ThemeManager::Get().GetUserScalePercent(), 50);

  // Read after the scale has changed to 50 %, since the widths below are handed over together with
  // the DPI they are measured in.
  int dpi = ui::ThemeManager::Get().GetDpi();
  VirtualTable& center = window_->CenterContainer().Table();
  center.RestoreColumnWidths(TableView::kTracks, {150, 90, 70}, dpi);
  center.RestoreColumnWidths(TableView::kCues, {44, 55, 66}, dpi);
  center.RestoreEventSortMode(TableView::kEvents, ui::EventSortMode::kTrackName);
  ui::EventTableColumnVisibility columns;
  columns.region = false;
  columns.cueNotes = true;
  center.SetEventColumnVisibility(columns);
  // The widths the table reports are remembered, not the literals passed in, so the comparison
  // after the restart covers storing and reading alone.
  std::vector<int> trackWidths = center.StoredColumnWidths(TableView::kTracks);
  std::vector<int> cueWidths = center.StoredColumnWidths(TableView::kCues);
  EXPECT_TRUE(window_->ActivateStatusBarItem("toggle.followReaper", RECT{}));
  EXPECT_FALSE(window_->FollowReaper());
  const MainWindowLayoutPrefs layout = window_->LayoutPrefs();
  // Hidden panes keep their widths of 340 and 320 for when they are shown again. The 1 is the
  // horizontal layout and the final 0 the hidden status bar.
  EXPECT_EQ(layout, (MainWindowLayoutPrefs{false, 340, false, 320, 1, 500, 500, 0}));

  ASSERT_NE(StartReaper(), nullptr);
  EXPECT_EQ(window_->LayoutPrefs(), layout);
  EXPECT_EQ(ui::ThemeManager::Get().GetUserScalePercent(), 50);
  EXPECT_FALSE(window_->FollowReaper());
  // Following works in two directions with separate settings; turning one off must not bring the
  // other back turned off.
  EXPECT_TRUE(window_->ReaperFollows());
  EXPECT_TRUE(window_->SideViewsHostedInCenter());
  // Fetched anew, because `center` referred to a table of the window that the restart destroyed.
  const VirtualTable& restored = window_->CenterContainer().Table();
  EXPECT_EQ(restored.StoredColumnWidths(TableView::kTracks), trackWidths);
  EXPECT_EQ(restored.StoredColumnWidths(TableView::kCues), cueWidths);
  EXPECT_EQ(restored.StoredEventSortMode(TableView::kEvents), ui::EventSortMode::kTrackName);
  EXPECT_EQ(restored.EventColumnVisibility(), columns);

  // The reset keeps hidden panes hidden and restores the rest.
  EXPECT_TRUE(host_->RunAction(host_->LookupCommand("VLT3_ResetTableColumnWidths")));
  // Layout mode goes from 1 to 0 and the status bar from hidden to automatic, while both pane
  // flags stay false.
  EXPECT_EQ(window_->LayoutPrefs(),
            (MainWindowLayoutPrefs{false, 340, false, 320, 0, 500, 500, -1}));
  EXPECT_EQ(ui::ThemeManager::Get().GetUserScalePercent(), 100);
  EXPECT_EQ(window_->CenterContainer().Table().EventColumnVisibility(),
            ui::EventTableColumnVisibility{});
}

TEST_F(WindowUiStateTest, OpensDockedOrFloatingAsLastSaved) {
  EXPECT_FALSE(window_->IsDocked());
  // Docking is toggled in both directions, with a restart after each, so neither state can pass
  // just by being the default. The window must also come back visible.
  window_->ToggleDocking();
  ASSERT_TRUE(window_->IsDocked());
  ASSERT_NE(StartReaper(), nullptr);
  EXPECT_TRUE(window_->IsDocked());
  EXPECT_TRUE(window_->IsVisible());
  window_->ToggleDocking();
  ASSERT_NE(StartReaper(), nullptr);
  EXPECT_FALSE(window_->IsDocked());
  EXPECT_TRUE(window_->IsVisible());
}

TEST_F(WindowUiStateTest, HostileStoredValues) {
  struct Case {
    const char* key;
    const char* stored;
    std::function<void(MainWindow&)> check;
  };
  // An overflowing second number leaves one readable number, fewer than the four a layout needs,
  // so the defaults apply. A bad port falls back to 48003 and a bad epoch to 0. Following REAPER
  // is turned off by exactly "0"; "00" leaves it on. An empty server setting counts as on.
  const Case cases[] = {
      {"vlt3_shell_layout_v2", "1,99999999999999999999,1,400",
       [](MainWindow& w) { EXPECT_EQ(w.LayoutPrefs(), MainWindowLayoutPrefs{}); }},
      {"vlt3_shell_layout_v2", "-1,-400,-1,-400,-9,-9,-9,-9",
       [](MainWindow& w) {
         EXPECT_EQ(w.LayoutPrefs(), (MainWindowLayoutPrefs{true, 220, true, 300, 0, 200, 200, -1}));
       }},
      {"vlt3_ma_server_port", "99999999999999999999",
       [](MainWindow& w) { EXPECT_EQ(w.ServerPort(), 48003); }},
      {"vlt3_ma_server_port", "4800 3", [](MainWindow& w) { EXPECT_EQ(w.ServerPort(), 48003); }},
      {"vlt3_update_last_check_epoch", "-5",
       [](MainWindow& w) { EXPECT_EQ(w.LastUpdateCheckEpoch(), 0); }},
      {"vlt3_update_last_check_epoch", "99999999999999999999",
       [](MainWindow& w) { EXPECT_EQ(w.LastUpdateCheckEpoch(), 0); }},
      {"vlt3_follow_reaper", "00", [](MainWindow& w) { EXPECT_TRUE(w.FollowReaper()); }},
      {"vlt3_follow_reaper", "0", [](MainWindow& w) { EXPECT_FALSE(w.FollowReaper()); }},
      {"vlt3_ma_server_enabled", "", [](MainWindow& w) { EXPECT_TRUE(w.ServerEnabled()); }},
      {"vlt3_shell_columns", "v3;center.tracks=99999999999,-5,abc,80;center.events.cuecols=none",
       [](MainWindow& w) {
         // Of the four stored widths only 80 is usable: the others overflow, are negative or are
         // no number.
         EXPECT_EQ(w.CenterContainer().Table().StoredColumnWidths(TableView::kTracks).size(), 1u);
         EXPECT_EQ(w.CenterContainer().Table().EventColumnVisibility(),
                   ui::EventTableColumnVisibility{});
       }},
      {"vlt3_shell_columns", "v2;center.events.cuecols=notes",
       [](MainWindow& w) {
         // The older version tag rejects the whole text, so its "notes" column is not turned on.
         EXPECT_EQ(w.CenterContainer().Table().EventColumnVisibility(),
                   ui::EventTableColumnVisibility{});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    // Unloading first means the value is written while no window is running that could store its
    // own over it. StartReaper then unloads once more, so a repeated unload must be harmless.
    ExtensionEntry(nullptr, nullptr);
    host_->SetGlobalExtState("Veltrac3", c.key, c.stored, true);
    ASSERT_NE(StartReaper(), nullptr);
    c.check(*window_);
    // Removed so that the next row starts without this value; the scratch folder would otherwise
    // carry it along.
    host_->DeleteGlobalExtState("Veltrac3", c.key, true);
  }
}

TEST_F(WindowUiStateTest, ContextMenuItemsAndTheStatusBarSwitch) {
  // Shows the menu and picks nothing, so the items are seen in their initial state.
  Menu(0);
  std::vector<std::string> texts;
  for (const windowing::MenuItem& item : LastMenu()) texts.push_back(item.text);
  // The empty texts are the separators between the groups.
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "Show navigator", "Show separate Cue table", "Show status bar", "Layout",
                "Interface scale", "", "Event view settings...", "Project frame rate: FPS 30...",
                "Settings & Updates...", "", "Dock Veltrac3 in Docker", "", "Close"}));
  EXPECT_TRUE(LastMenu()[2].IsChecked());
  // Landscape and automatic: the first choice hides the bar, the second shows it for good.
  Menu(2103);
  EXPECT_EQ(window_->LayoutPrefs().statusBarMode, 0);
  Menu(2103);
  EXPECT_EQ(window_->LayoutPrefs().statusBarMode, 1);
  Menu(2112);
  EXPECT_TRUE(window_->IsStatusBarShown());
  // A right-click while an edit or popover is open shows no menu: nothing here is open.
  std::size_t shown = host_->Windows().ShownMenus().size();
  // The host's list of menus only grows, so one more entry proves that this click opened a menu.
  Menu(0);
  EXPECT_EQ(host_->Windows().ShownMenus().size(), shown + 1);
}

TEST_F(WindowUiStateTest, StatusBarPaintedAt96And192Dpi) {
  ShowProject& model = window_->Model();
  // Two timecodes with three tracks of five events each give 2 * 3 * 5 = 30 events in the status
  // text.
  model.timecodes.resize(2);
  for (Timecode& timecode : model.timecodes) {
    timecode.tracks.resize(3);
    for (TimecodeTrack& track : timecode.tracks) track.events.resize(5);
  }
  model.sequences.resize(1);
  model.sequences[0].cues.resize(4);
  EXPECT_EQ(window_->StatusCountsText(),
            "2 timecodes \xC2\xB7 30 events \xC2\xB7 1 sequences \xC2\xB7 4 cues");

  std::map<std::string, int> widths[2];
  int scales[2] = {100, 200};
  for (int i = 0; i < 2; ++i) {
    ui::ThemeManager& theme = ui::ThemeManager::Get();
    theme.SetUserScalePercent(scales[i], false);
    theme.InitDpi(nullptr);
    // The scale acts on a base of 96 DPI: 100 % gives 96 and 200 % gives 192.
    ASSERT_EQ(theme.GetDpi(), 96 * scales[i] / 100);
    LICE_MemBitmap bitmap(2000, 100);
    ui::LiceDrawingBackend backend(&bitmap);
    // The bar starts at y = 20, not 0, so hit rectangles that ignore the bar's own offset fail the
    // bounds checks. Its height is 28 pixels at 96 DPI and 56 at 192.
    RECT bar{0, 20, 2000, 20 + theme.Dpi(28)};
    window_->PaintPublicStatusBar(backend, bar);
    for (const StatusBarHitRect& hit : window_->StatusBarHitRects()) {
      EXPECT_GE(hit.rect.left, bar.left);
      EXPECT_LE(hit.rect.right, bar.right);
      EXPECT_GE(hit.rect.top, bar.top);
      EXPECT_LE(hit.rect.bottom, bar.bottom);
      widths[i][hit.id] = hit.rect.right - hit.rect.left;
      RECT anchor{};
      ASSERT_TRUE(window_->TryGetStatusBarItemRect(hit.id.c_str(), anchor));
    }
    // Exactly three items must be hit targets. The lookups below would insert a missing id with
    // width 0, which is why the size is checked first.
    EXPECT_EQ(widths[i].size(), 3u);
    for (const char* id : {"menu.about", "menu.displaySettings", "menu.projectFps"}) {
      EXPECT_GT(widths[i][id], 0) << id;
    }
  }
  for (const auto& [id, width] : widths[0]) {
    // Text does not have to grow by exactly the scale factor, so 1.5 times is enough: an item 60
    // wide at 96 DPI must be at least 90 at 192.
    EXPECT_GE(widths[1][id], width * 3 / 2) << id;
  }
  // A hidden bar anchors its popovers at the bottom centre of the window.
  window_->PaintPublicStatusBar(*std::make_unique<ui::LiceDrawingBackend>(nullptr), RECT{});
  RECT anchor{};
  ASSERT_TRUE(window_->TryGetStatusBarItemRect("menu.displaySettings", anchor));
  // The fallback anchor is a small but non-empty rectangle, and the lookup succeeds although no
  // item was painted.
  EXPECT_EQ(anchor.right - anchor.left, 2);
  EXPECT_EQ(anchor.bottom - anchor.top, 2);
}

TEST_F(WindowUiStateTest, ReaperTracksAsColumnOptions) {
  host::HostProject* project = host_->CurrentProject();
  host_->AddTrack(project, "Music");
  host_->AddTrack(project, "");
  // The single byte "x" shifts the two-byte characters so that the limit falls inside one. The
  // prefix "3: " and "x" take 4 bytes, 125 characters bring that to 254, and the next would end at
  // 256.
  std::string longName = "x";
  while (longName.size() < 300) longName += "\xC3\xA9";  // "é", two bytes each
  host_->AddTrack(project, longName);
  std::vector<ui::ReaperTrackOption> options = window_->BuildReaperTrackOptions();
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].name, "1: Music");
  // A track without a name is shown as "Track" with its number, so the option never reads as a
  // bare prefix.
  EXPECT_EQ(options[1].name, "2: Track 2");
  EXPECT_FALSE(options[0].guid.empty());
  // Cut to 255 bytes, never inside a character.
  EXPECT_EQ(options[2].name.size(), 254u);
  EXPECT_EQ(options[2].name.substr(0, 3), "3: ");
}

TEST_F(WindowUiStateTest, TheSameStatusTwiceWritesOneLogLine) {
  window_->SetStatusMessage("Saved the show");
  window_->SetStatusMessage("Saved the show");
  // Clearing the status makes the same text new again: the second call is a repeat and writes
  // nothing, the fourth writes the second line.
  window_->SetStatusMessage("");
  window_->SetStatusMessage("Saved the show");
  // The log is read while the window is still open, so each line has to be in the file by the time
  // the call returns.
  std::ifstream log(scratch_.File("vlt3_reaper.log"));
  int lines = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find("Saved the show") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 2);
}

}  // namespace
}  // namespace vlt3
