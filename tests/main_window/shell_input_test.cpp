// The main window's mouse input driven as a user drives it through the host: pane divider drags,
// the row marquee, open cell edits committed (or refused) before a press, and the horizontal
// wheel.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "main_window/shell_layout.h"
#include "main_window/swell_attached_entry.h"
#include "main_window/ui_state_text.h"
#include "model/model_lookups.h"
#include "platform/winapi/winapi.h"
#include "ui/theme_manager.h"
#include "views/table_row_cache.h"

namespace vlt3 {
namespace {

// Column indices count within one table: time and cue name are used on the events table, cue
// number on the cue table.
constexpr int kTimeColumn = 2;
constexpr int kCueNameColumn = 10;
constexpr int kCueNumberColumn = 0;

// Loads the extension through its entry point into a new host for each test, on the demo project,
// and drives it with that host's mouse and keys.
class ShellInputTest : public testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 7});
    QuietMaServer(*host_);
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    std::string error;
    ASSERT_TRUE(host_->OpenProjectTemplate(VLT3_DEMO_PROJECT, &error)) << error;
    host_->Windows().Advance(300);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
    // The tests reach down to row 3. A fatal failure here also keeps the test body from running.
    ASSERT_GE(window_->CenterContainer().Table().RowCount(), 4);
  }
  // The extension is unloaded through its entry point while the host still exists. The theme
  // manager and the bound window functions are process-wide, so they are reset for the next test,
  // which might otherwise start at 200 percent scale.
  void TearDown() override {
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  void Resize(int width, int height) {
    // SWP_NOMOVE makes the zero position ignored, so just the size changes.
    SetWindowPos(window_->GetHwnd(), nullptr, 0, 0, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    host_->Windows().Advance(300);
  }
  void Repaint() {
    InvalidateRect(window_->GetHwnd(), nullptr, FALSE);
    host_->Windows().PaintInvalidWindows();
  }
  // Simulated clicks and drags take screen coordinates, while the window's rectangles are in
  // client coordinates. The point is passed by value, so the caller's stays as it was.
  POINT Screen(POINT client) const {
    ClientToScreen(window_->GetHwnd(), &client);
    return client;
  }
  windowing::WindowSystem& Windows() { return host_->Windows(); }
  VirtualTable& Events() { return window_->CenterContainer().Table(); }

  // A point in row `row` of the events table, in a plain text cell off its edit affordance.
  POINT InRow(int row, int dy) {
    RECT cell{};
    // EXPECT, because a fatal check cannot be used in a function that returns a value; if it
    // fails, the point is meaningless.
    EXPECT_TRUE(Events().TryGetCellRect(row, kTimeColumn, cell));
    // dy counts from the middle of the cell, downwards when positive.
    POINT point{cell.left + 12, cell.top + (cell.bottom - cell.top) / 2 + dy};
    return point;
  }
  std::set<std::string> SelectedEvents() const {
    const SelectionIdSet& ids = window_->Model().selection.SelectedIds(SelectionEntityKind::kEvent);
    return std::set<std::string>(ids.begin(), ids.end());
  }
  // Ids come from the row cache, so they follow the order in which the table shows its rows.
  std::string RowEvent(int row) const {
    return ui::GetTableRowEntityId(ui::TableView::kEvents, row,
                                   window_->CenterContainer().Table().RowCache());
  }
  // Opens the in-place editor on a cell of a container's row 0 and types into it.
  void TypeIntoCell(ViewContainer& container, int column, const char* text) {
    RECT cell{};
    ASSERT_TRUE(container.Table().TryGetCellRect(0, column, cell));
    const std::string id =
        ui::GetTableRowEntityId(container.ActiveView(), 0, container.Table().RowCache());
    ASSERT_TRUE(container.BeginEditSession(container.ActiveView(), 0, column, id, cell, false,
                                           POINT{0, 0}, {}));
    // The caret goes to the end and 16 backspaces clear the old text; a longer text would keep its
    // beginning. The edit is left open, so the commit is up to the caller.
    Windows().Key(VK_END);
    for (int erase = 0; erase < 16; ++erase) Windows().Key(VK_BACK);
    Windows().Type(text);
  }

  // Declared before the host, which is given its path, so the folder is destroyed after the host.
  test::ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  MainWindow* window_ = nullptr;
};

TEST_F(ShellInputTest, DraggingTheNavigatorDividerAt192DpiWidensItInLayoutUnitsClampedAndSaved) {
  // 200 percent of 96 dpi is 192, so two pixels make one layout unit in the drags below.
  ui::ThemeManager::Get().SetUserScalePercent(200, false);
  window_->HandleDpiChange();
  ASSERT_EQ(ui::ThemeManager::Get().GetDpi(), 192);
  // Without the cue table the navigator may grow to its maximum of 420 units.
  Resize(1920, 1080);
  const RECT screen = Windows().ScreenRect(window_->GetHwnd());
  // Queued first, since the menu that the message opens takes its answer from the queue.
  Windows().QueueMenuAnswer(2102);  // "Show separate Cue table", switched off
  SendMessage(window_->GetHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_->GetHwnd()),
              MAKELPARAM(screen.left + 700, screen.top + 500));
  Windows().Advance(300);
  ASSERT_FALSE(window_->LayoutPrefs().sidePaneVisible);
  Repaint();
  ASSERT_EQ(window_->LayoutPrefs().navigatorWidth, 340);

  RECT navigator{}, side{};
  window_->ResolveCurrentPaneDividerRects(navigator, side);
  ASSERT_TRUE(IsRectNonEmpty(navigator));
  const POINT from{(navigator.left + navigator.right) / 2, (navigator.top + navigator.bottom) / 2};
  ASSERT_TRUE(Windows().Drag(Screen(from), Screen(POINT{from.x + 100, from.y})).ok);
  // 100 px are 50 units: 340 + 50 = 390.
  EXPECT_EQ(window_->LayoutPrefs().navigatorWidth, 390);
  EXPECT_EQ(window_->DraggedDivider(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // The saved text has to equal the current preferences, so the drag must have written them by its
  // end.
  EXPECT_EQ(host_->GlobalExtState().at("Veltrac3").at("vlt3_shell_layout_v2"),
            SerializeLayoutPrefs(window_->LayoutPrefs()));

  Repaint();
  // The divider has moved, so its rectangle is resolved again before the next drag.
  window_->ResolveCurrentPaneDividerRects(navigator, side);
  const POINT again{(navigator.left + navigator.right) / 2, from.y};
  ASSERT_TRUE(Windows().Drag(Screen(again), Screen(POINT{again.x + 300, again.y})).ok);
  // 300 px would add 150 units, giving 540, and the maximum of 420 holds.
  EXPECT_EQ(window_->LayoutPrefs().navigatorWidth, 420);
  Repaint();
  window_->ResolveCurrentPaneDividerRects(navigator, side);
  const POINT widest{(navigator.left + navigator.right) / 2, from.y};
  ASSERT_TRUE(Windows().Drag(Screen(widest), Screen(POINT{widest.x - 900, widest.y})).ok);
  // 900 px would take off 450 units, giving -30, and the minimum of 220 holds.
  EXPECT_EQ(window_->LayoutPrefs().navigatorWidth, 220);
}

TEST_F(ShellInputTest, TheRowMarqueeStartsAtFourPixelsAddsWithControlAndCommitsOneGesture) {
  Resize(1400, 800);
  Repaint();
  const RECT row0 = Events().RowRect(0);
  // Half the row height less 2 px, counted from the middle, puts the start 2 px above the lower
  // edge, so a move of 3 px already ends in row 1.
  const POINT nearBottom = InRow(0, (row0.bottom - row0.top) / 2 - 2);
  VirtualTable::CellHitResult hit;
  ASSERT_TRUE(Events().TryHitTestCell(nearBottom, hit));
  ASSERT_FALSE(hit.onEditAffordance);

  // 3 px down crosses into row 1 without a marquee: a click on row 0.
  int gestures = window_->SelectionGestureCommitCount();
  ASSERT_TRUE(Windows().Drag(Screen(nearBottom), Screen(POINT{nearBottom.x, nearBottom.y + 3})).ok);
  EXPECT_EQ(SelectedEvents(), (std::set<std::string>{RowEvent(0)}));
  EXPECT_EQ(window_->SelectionGestureCommitCount(), gestures + 1);
  EXPECT_FALSE(window_->IsRowMarqueeActive());

  // 4 px starts the marquee: rows 0 and 1.
  gestures = window_->SelectionGestureCommitCount();
  ASSERT_TRUE(Windows().Drag(Screen(nearBottom), Screen(POINT{nearBottom.x, nearBottom.y + 4})).ok);
  EXPECT_EQ(SelectedEvents(), (std::set<std::string>{RowEvent(0), RowEvent(1)}));
  EXPECT_EQ(window_->SelectionGestureCommitCount(), gestures + 1);
  EXPECT_FALSE(window_->IsRowMarqueeActive());
  EXPECT_EQ(GetCapture(), nullptr);

  // With Ctrl the marquee adds to what was selected.
  Windows().Click(Screen(InRow(3, 0)), windowing::MouseButton::kLeft, false);
  ASSERT_EQ(SelectedEvents(), (std::set<std::string>{RowEvent(3)}));
  windowing::Modifiers control;
  control.control = true;
  // Row 2 lies outside the drag and stays unselected, while row 3 is kept from the click.
  ASSERT_TRUE(Windows().Drag(Screen(InRow(0, 0)), Screen(InRow(1, 0)), control).ok);
  EXPECT_EQ(SelectedEvents(), (std::set<std::string>{RowEvent(0), RowEvent(1), RowEvent(3)}));

  // A capture lost in the middle of a marquee cancels it and still commits its one gesture.
  HWND window = window_->GetHwnd();
  const POINT start = InRow(2, 0);
  gestures = window_->SelectionGestureCommitCount();
  // The messages are sent by hand so that the drag can be broken off before the button comes up.
  // They carry client coordinates, so no conversion is made.
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
  SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x, start.y + 30));
  ASSERT_TRUE(window_->IsRowMarqueeActive());
  ASSERT_EQ(GetCapture(), window);
  // ReleaseCapture reports the loss to the window with WM_CAPTURECHANGED before it returns, so the
  // checks need no waiting.
  ReleaseCapture();
  EXPECT_FALSE(window_->IsRowMarqueeActive());
  EXPECT_EQ(window_->SelectionGestureCommitCount(), gestures + 1);
  // The button coming up late must not commit a second time, and the rows the marquee had reached
  // stay selected.
  SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(start.x, start.y + 30));
  EXPECT_EQ(window_->SelectionGestureCommitCount(), gestures + 1);
  EXPECT_EQ(SelectedEvents(), (std::set<std::string>{RowEvent(2), RowEvent(3)}));
}

TEST_F(ShellInputTest, ATabClickCommitsTheTypedCellFirst) {
  Resize(1400, 800);
  Repaint();
  // Read while the table still shows events, as the click switches it to tracks.
  const std::string cueId = FindEvent(window_->Model(), RowEvent(0))->cueId;
  TypeIntoCell(window_->CenterContainer(), kCueNameColumn, "Opening");
  ASSERT_TRUE(window_->CenterContainer().HasActiveEdit());
  // Counted after the typing, so the one point added is that of the commit; the change of view
  // adds none.
  const std::size_t points = host_->CurrentProject()->undo.size();

  const RECT tracksTab = window_->CenterContainer().TabRects().at(1);
  Windows().Click(
      Screen(POINT{(tracksTab.left + tracksTab.right) / 2, (tracksTab.top + tracksTab.bottom) / 2}),
      windowing::MouseButton::kLeft, false);
  EXPECT_FALSE(window_->CenterContainer().HasActiveEdit());
  EXPECT_EQ(FindCue(window_->Model(), cueId)->name, "Opening") << window_->StatusMessage();
  EXPECT_EQ(host_->CurrentProject()->undo.size(), points + 1);
  EXPECT_EQ(window_->CenterContainer().ActiveView(), ui::TableView::kTracks);
}

TEST_F(ShellInputTest, APressWhileTheOpenEditCannotBeCommittedDoesNothingElse) {
  Resize(1400, 800);
  Repaint();
  // No cue numbers beyond 9999.999: the cue table's editor stays open for correction.
  ViewContainer& cues = window_->SideContainer();
  ASSERT_EQ(cues.ActiveView(), ui::TableView::kCues);
  TypeIntoCell(cues, kCueNumberColumn, "123456");
  ASSERT_TRUE(cues.HasActiveEdit());
  const std::size_t points = host_->CurrentProject()->undo.size();
  const RECT tracksTab = window_->CenterContainer().TabRects().at(1);
  const POINT tab{(tracksTab.left + tracksTab.right) / 2, (tracksTab.top + tracksTab.bottom) / 2};

  // The refused press is swallowed for either button: the editor stays and the view does not
  // change.
  for (windowing::MouseButton button :
       {windowing::MouseButton::kLeft, windowing::MouseButton::kRight}) {
    Windows().Click(Screen(tab), button, false);
    EXPECT_TRUE(cues.HasActiveEdit());
    EXPECT_EQ(window_->CenterContainer().ActiveView(), ui::TableView::kEvents);
  }
  Windows().Click(Screen(InRow(3, 0)), windowing::MouseButton::kLeft, true);
  // The wheel over the other table must not close the editor or commit it either.
  Windows().Wheel(Screen(InRow(2, 0)), -120);
  EXPECT_TRUE(cues.HasActiveEdit());
  EXPECT_TRUE(SelectedEvents().count(RowEvent(3)) == 0);
  EXPECT_EQ(host_->CurrentProject()->undo.size(), points);

  // Once the edit is given up, the same click switches the view.
  Windows().Key(VK_ESCAPE);
  ASSERT_FALSE(cues.HasActiveEdit());
  // The tab is the one refused above, so the open edit alone had held the click back.
  Windows().Click(Screen(tab), windowing::MouseButton::kLeft, false);
  EXPECT_EQ(window_->CenterContainer().ActiveView(), ui::TableView::kTracks);
}

TEST_F(ShellInputTest, TheHorizontalWheelOutsideBothTablesScrollsTheFocusedOne) {
  Resize(1000, 700);
  Repaint();
  VirtualTable& cues = window_->SideContainer().Table();
  // A table without room to scroll would keep its offset whatever happened, so both need a range.
  ASSERT_GT(Events().HScrollRangePx(), 0);
  ASSERT_GT(cues.HScrollRangePx(), 0);
  // Starting halfway leaves room on both sides, whichever way the tilt scrolls.
  Events().SetHScrollFraction(0.5);
  cues.SetHScrollFraction(0.5);
  Repaint();
  const int eventsOffset = Events().HScrollOffsetPx();
  const int cuesOffset = cues.HScrollOffsetPx();
  // Over the navigator, which is neither table.
  RECT navigator = window_->CurrentShellRects(38, 38).navigator;
  const POINT outside = Screen(POINT{(navigator.left + navigator.right) / 2, navigator.top + 200});
  HWND window = window_->GetHwnd();
  auto tilt = [&] {
    // WM_MOUSEHWHEEL carries screen coordinates and its distance in the high word; 120 is one
    // notch.
    SendMessage(window, WM_MOUSEHWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(outside.x, outside.y));
  };

  window_->Model().selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
  tilt();
  EXPECT_NE(Events().HScrollOffsetPx(), eventsOffset);
  EXPECT_EQ(cues.HScrollOffsetPx(), cuesOffset);

  window_->Model().selection.SetFocusedSurface(SelectionFocusedSurface::kCueTable);
  // Read afresh, because the first tilt moved this table.
  const int eventsNow = Events().HScrollOffsetPx();
  tilt();
  EXPECT_EQ(Events().HScrollOffsetPx(), eventsNow);
  EXPECT_NE(cues.HScrollOffsetPx(), cuesOffset);
}

TEST_F(ShellInputTest, DraggingThePortraitRowDividerByAQuarterRaisesTheSplitBy250PerMille) {
  Resize(900, 1000);
  Repaint();
  RECT row{}, column{};
  int extent = 0;
  window_->ResolveCurrentPortraitDividerRects(row, column, &extent, nullptr);
  ASSERT_TRUE(IsRectNonEmpty(row));
  ASSERT_TRUE(IsRectNonEmpty(column));
  ASSERT_EQ(window_->LayoutPrefs().portraitPaneSplit, 500);
  const POINT from{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  // Dragging up by a quarter of the extent adds 250 to the 500.
  ASSERT_TRUE(Windows().Drag(Screen(from), Screen(POINT{from.x, from.y - extent / 4})).ok);
  EXPECT_EQ(window_->LayoutPrefs().portraitPaneSplit, 750);
  Repaint();
  window_->ResolveCurrentPortraitDividerRects(row, column, &extent, nullptr);
  const POINT again{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  // A whole extent up would give 750 + 1000 = 1750, and the maximum of 800 holds.
  ASSERT_TRUE(Windows().Drag(Screen(again), Screen(POINT{again.x, again.y - extent})).ok);
  EXPECT_EQ(window_->LayoutPrefs().portraitPaneSplit, 800);
  Repaint();
  window_->ResolveCurrentPortraitDividerRects(row, column, &extent, nullptr);
  const POINT low{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  // A whole extent down would give 800 - 1000 = -200, and the minimum of 200 holds.
  ASSERT_TRUE(Windows().Drag(Screen(low), Screen(POINT{low.x, low.y + extent})).ok);
  EXPECT_EQ(window_->LayoutPrefs().portraitPaneSplit, 200);

  // The column divider moves the split between the navigator and the cue table.
  Repaint();
  int columnExtent = 0;
  window_->ResolveCurrentPortraitDividerRects(row, column, nullptr, &columnExtent);
  const POINT middle{(column.left + column.right) / 2, (column.top + column.bottom) / 2};
  // A tenth of the extent to the right adds 100, so 600 means the split stood at 500.
  ASSERT_TRUE(
      Windows().Drag(Screen(middle), Screen(POINT{middle.x + columnExtent / 10, middle.y})).ok);
  EXPECT_EQ(window_->LayoutPrefs().portraitColumnSplit, 600);
}

TEST_F(ShellInputTest, TheCollapseAndExpandAffordancesHideAndShowThePanes) {
  Resize(1400, 800);
  Repaint();
  auto clickCentre = [&](const RECT& rect) {
    // A fatal failure leaves just this lambda; it keeps a click from landing on an arbitrary point
    // when the button is hidden.
    ASSERT_TRUE(IsRectNonEmpty(rect));
    Windows().Click(Screen(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}),
                    windowing::MouseButton::kLeft, false);
    Windows().Advance(300);
    Repaint();
  };
  // The focus is put on the cue table first, so hiding that table has to hand it to the main one.
  window_->Model().selection.SetFocusedSurface(SelectionFocusedSurface::kCueTable);
  clickCentre(window_->SideCollapseButtonRect());
  EXPECT_FALSE(window_->LayoutPrefs().sidePaneVisible);
  EXPECT_EQ(window_->Model().selection.FocusedSurface(), SelectionFocusedSurface::kMainTable);
  EXPECT_TRUE(window_->SideViewsHostedInCenter());
  EXPECT_FALSE(IsRectNonEmpty(window_->SideCollapseButtonRect()));

  const RECT screen = Windows().ScreenRect(window_->GetHwnd());
  Windows().QueueMenuAnswer(2101);  // "Show navigator", switched off
  SendMessage(window_->GetHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_->GetHwnd()),
              MAKELPARAM(screen.left + 600, screen.top + 400));
  Windows().Advance(300);
  Repaint();
  ASSERT_FALSE(window_->LayoutPrefs().navigatorVisible);
  // Both now wait in the main ribbon's first row: the chevron with the identity, and "CUES".
  const RECT expand = window_->NavigatorExpandRect();
  const RECT cues = window_->SideExpandRect();
  EXPECT_LT(expand.right, cues.left);
  clickCentre(cues);
  EXPECT_TRUE(window_->LayoutPrefs().sidePaneVisible);
  EXPECT_FALSE(window_->SideViewsHostedInCenter());
  // The rectangle is asked for again, since the returning side pane may have changed the layout.
  clickCentre(window_->NavigatorExpandRect());
  EXPECT_TRUE(window_->LayoutPrefs().navigatorVisible);
  EXPECT_FALSE(IsRectNonEmpty(window_->NavigatorExpandRect()));
}

TEST_F(ShellInputTest, NavigatorPressesReachItsRowsAndItsCollapseButton) {
  Resize(1400, 800);
  Repaint();
  NavigatorView& navigator = window_->Navigator();
  int track = -1;
  // Stops at the first row of kind 3; with none, track stays -1 and the check after the loop ends
  // the test.
  for (int i = 0; i < navigator.RowCount() && track < 0; ++i) {
    if (navigator.RowAt(i)->kind == 3) track = i;
  }
  ASSERT_GE(track, 0);
  const RECT name = navigator.NameEditRect(track);
  ASSERT_TRUE(IsRectNonEmpty(name));
  // A right press on the name and its release start the row's rename.
  Windows().Click(Screen(POINT{(name.left + name.right) / 2, (name.top + name.bottom) / 2}),
                  windowing::MouseButton::kRight, false);
  EXPECT_TRUE(window_->IsNavigatorRenameActive());
  // The rename is given up before the next click, so that no open editor stands in its way.
  Windows().Key(VK_ESCAPE);
  EXPECT_FALSE(window_->IsNavigatorRenameActive());

  const RECT collapse = window_->NavigatorCollapseButtonRect();
  ASSERT_TRUE(IsRectNonEmpty(collapse));
  Windows().Click(
      Screen(POINT{(collapse.left + collapse.right) / 2, (collapse.top + collapse.bottom) / 2}),
      windowing::MouseButton::kLeft, false);
  Windows().Advance(300);
  EXPECT_FALSE(window_->LayoutPrefs().navigatorVisible);
}

}  // namespace
}  // namespace vlt3
