// The route from a table cell or a ribbon pill to its popover: the toggle ids, the route table,
// the anchor rule, and the window driven as a user drives it through the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_popover_fixture.h"
#include "main_window/cell_popover_routes.h"

namespace vlt3 {
namespace {

using R = CellPopoverRoute;
using ui::TableView;

// Checks first the plain functions that turn a cell into a popover: view and column pick a route,
// the route gives a kind, and kind, host, row and column make the id. The window tests then open
// popovers from cells and ribbon pills and compare the id, the anchor and the dismiss reasons. A
// route with a toggle kind closes on a second press, while one without it opens again.
// WatchDismiss wraps the callback of the popover open at that moment, so it has to follow each
// open whose closing is to be recorded.
TEST(CellPopoverIds, KindHostRowAndColumnJoinedByDashes) {
  struct Case {
    const char* kind;
    const char* host;
    int row;
    int column;
    const char* id;
  };
  // A null host is written as "table". A row of -1 is not rejected: its minus sign follows the
  // dash, which gives the double dash in the last id.
  const Case cases[] = {
      {"cell-state", "center", 0, 100, "cell-state-center-0-100"},
      {"cell-color", "side", 12, 5, "cell-color-side-12-5"},
      {"cell-token", nullptr, 3, 3, "cell-token-table-3-3"},
      {"cell-target", "center", -1, 4, "cell-target-center--1-4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(MakeCellPopoverId(c.kind, c.host, c.row, c.column), c.id);
  }
}

TEST(CellPopoverRoutes, EachViewAndColumnReachesItsOpenerWithItsKind) {
  struct Case {
    TableView view;
    int column;
    R route;
    const char* kind;
  };
  // The column number alone does not decide the route. Column 7 is the state of a marker or
  // region, the REAPER track of a track, the follow of an event and the notes of a cue; column 100
  // is the state in three views but edits in the cell for markers and regions.
  const Case cases[] = {
      {TableView::kEvents, 100, R::kState, "cell-state"},
      {TableView::kTracks, 100, R::kState, "cell-state"},
      {TableView::kTimecodes, 100, R::kState, "cell-state"},
      {TableView::kMarkersRegions, 7, R::kMarkerRegionState, "cell-marker-region-state"},
      {TableView::kTracks, 1, R::kColor, "cell-color"},
      {TableView::kMarkersRegions, 5, R::kColor, "cell-color"},
      {TableView::kTracks, 4, R::kSequence, "cell-sequence"},
      {TableView::kEvents, 1, R::kEventTrack, ""},
      {TableView::kTracks, 7, R::kReaperTrack, "cell-reaper-track"},
      {TableView::kTracks, 9, R::kTrackExtend, "cell-track-extend"},
      {TableView::kEvents, 3, R::kToken, "cell-token"},
      {TableView::kTracks, 6, R::kToken, "cell-token"},
      {TableView::kCues, 0, R::kCueRenumber, "cell-cue-renumber"},
      {TableView::kCues, 4, R::kCueFollow, "cell-cue-follow"},
      {TableView::kEvents, 7, R::kCueFollow, "cell-cue-follow"},
      {TableView::kCues, 7, R::kNotes, "cell-notes"},
      {TableView::kEvents, 9, R::kNotes, "cell-notes"},
      {TableView::kTracks, 8, R::kAssignCues, "cell-assign-cues"},
      {TableView::kEvents, 4, R::kTarget, "cell-target"},
      // Everything else edits in the cell.
      {TableView::kEvents, 2, R::kInCellEdit, ""},
      {TableView::kTracks, 2, R::kInCellEdit, ""},
      {TableView::kMarkersRegions, 100, R::kInCellEdit, ""},
      {TableView::kTimecodes, 1, R::kInCellEdit, ""},
      {TableView::kSequences, 0, R::kInCellEdit, ""},
      {TableView::kCues, 1, R::kInCellEdit, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "view " << static_cast<int>(c.view) << " column " << c.column);
    EXPECT_EQ(CellPopoverRouteFor(c.view, c.column), c.route);
    EXPECT_EQ(CellPopoverToggleKind(c.route), c.kind);
    VirtualTable::CellHitResult hit;
    hit.view = c.view;
    hit.columnId = c.column;
    hit.row = 2;
    // A route with an empty kind must give an empty id, not one that starts with a dash. With a
    // kind, row 2 and column 4 of the tracks give "cell-sequence-side-2-4".
    const std::string expected = *c.kind == '\0'
                                     ? std::string()
                                     : std::string(c.kind) + "-side-2-" + std::to_string(c.column);
    EXPECT_EQ(CellPopoverIdForHit("side", hit), expected);
  }
}

TEST(CellPopoverRoutes, TheAnchorIsThePinnedPillRectangleOnlyWhenItIsNotEmpty) {
  struct Case {
    bool pinned;
    RECT rect;
    bool usesPin;
  };
  const Case cases[] = {
      {true, RECT{10, 20, 90, 44}, true},
      {true, RECT{10, 20, 10, 44}, false},   // no width: the table's cell instead
      {true, RECT{10, 20, 90, 20}, false},   // no height
      {false, RECT{10, 20, 90, 44}, false},  // a table hit is never pinned
  };
  for (const Case& c : cases) {
    VirtualTable::CellHitResult hit;
    hit.pinnedAnchor = c.pinned;
    hit.cellRect = c.rect;
    // The -1 values show that a refused pin leaves the caller's rectangle untouched.
    RECT anchor{-1, -1, -1, -1};
    EXPECT_EQ(TryPinnedCellAnchor(hit, anchor), c.usesPin);
    EXPECT_EQ(anchor.right, c.usesPin ? c.rect.right : -1);
  }
}

TEST(CellPopoverRoutes, TrackTargetsAreTheSelectionOnlyWhenTheClickedTrackIsPartOfIt) {
  struct Case {
    std::vector<std::string> selected;
    std::string clicked;
    std::vector<std::string> targets;
  };
  // The selection is passed on in its own order, not sorted. A clicked track outside it stands
  // alone, and an empty clicked id gives no targets even when tracks are selected.
  const Case cases[] = {
      {{"t3", "t1", "t2"}, "t1", {"t3", "t1", "t2"}},
      {{"t3", "t1", "t2"}, "t4", {"t4"}},
      {{"t1"}, "t1", {"t1"}},
      {{}, "t1", {"t1"}},
      {{"t1", "t2"}, "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveTrackTargetsForCell(c.selected, c.clicked), c.targets) << c.clicked;
  }
}

class CellRouterWindowTest : public test::CellPopoverTest {};

TEST_F(CellRouterWindowTest, EachPopoverCellOpensOnItsAffordanceAndClosesOnASecondClick) {
  OpenShow();
  struct Case {
    TableView view;
    const char* entity;
    int column;
    const char* kind;
  };
  const Case cases[] = {
      {TableView::kEvents, "ev-a", 100, "cell-state"},
      {TableView::kEvents, "ev-a", 3, "cell-token"},
      {TableView::kTracks, "tr-b", 100, "cell-state"},
      {TableView::kTracks, "tr-b", 1, "cell-color"},
      {TableView::kTracks, "tr-b", 4, "cell-sequence"},
      {TableView::kTracks, "tr-b", 6, "cell-token"},
      {TableView::kTimecodes, "tc-a", 100, "cell-state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " of " << c.entity);
    ShowView(c.view);
    // Worked out after ShowView, because the row in the id is the one the table shows in the
    // current view.
    const std::string expected = IdOf(c.kind, c.entity, c.column);
    Click(Affordance(c.entity, c.column));
    // Asserted, because WatchDismiss below reaches into the request of an open popover. A failure
    // prints the window's status message.
    ASSERT_EQ(OpenId(), expected) << window_->StatusMessage();
    const RECT cell = Cell(c.entity, c.column);
    EXPECT_EQ(window_->Popovers().AnchorRect().left, cell.left);
    WatchDismiss();
    Repaint();
    // The point is looked up again instead of reused, since the first click may have changed the
    // selection and so moved the table.
    Click(Affordance(c.entity, c.column));
    EXPECT_FALSE(window_->Popovers().IsOpen());
    // Comparing the whole list checks the reason, 1, and also that the callback ran just once.
    EXPECT_EQ(dismissed_, std::vector<int>{1});
  }
}

TEST_F(CellRouterWindowTest, ABesideClickDoesNothingAndADoubleClickOpens) {
  OpenShow();
  // Selected first: the ribbon's pills for a new selection move the table down.
  SelectOnly(SelectionEntityKind::kEvent, {"ev-c"});
  const POINT beside = Beside("ev-c", 3);
  Click(beside);
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_FALSE(Center().HasActiveEdit());
  // The second press of a double click, after the window painted the first.
  SendMessage(window_->GetHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(beside.x, beside.y));
  SendMessage(window_->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(beside.x, beside.y));
  // The double click opens the token popover although the point, 3 pixels in from the cell's left
  // edge, is off the affordance.
  EXPECT_EQ(OpenId(), IdOf("cell-token", "ev-c", 3));
  EXPECT_TRUE(Model().selection.Contains(SelectionEntityKind::kEvent, "ev-c"));
}

TEST_F(CellRouterWindowTest, APlainTextCellStartsTheInCellEditorWithoutAPopover) {
  OpenShow();
  ShowView(TableView::kTracks);
  Click(Affordance("tr-b", 2));
  EXPECT_TRUE(Center().HasActiveEdit());
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_EQ(Model().selection.EffectivePrimaryId(SelectionEntityKind::kTrack), "tr-b");
}

TEST_F(CellRouterWindowTest, ScrollingTheRowAwayClosesThePopoverWithReason5) {
  ShowProject show = test::CellPopoverShow();
  // 80 more rows give the table enough to scroll ev-a out of sight. Their times, 10 to 89 s, come
  // after those of the events CellPopoverShow adds.
  for (int i = 0; i < 80; ++i) {
    Event event;
    event.id = "ev-many-" + std::to_string(100 + i);
    event.positionSeconds = 10.0 + i;
    event.token = "Go";
    show.timecodes[0].tracks[2].events.push_back(event);
  }
  OpenShow(show);
  Click(Affordance("ev-a", 3));
  ASSERT_EQ(OpenId(), IdOf("cell-token", "ev-a", 3));
  WatchDismiss();
  const RECT cell = Cell("ev-a", 3);
  // Ten wheel notches of 120 each; the negative sign scrolls down. The wheel takes a screen point,
  // hence the conversion.
  host_->Windows().Wheel(Screen(POINT{cell.left + 5, cell.top + 5}), -120 * 10);
  Repaint();
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_EQ(dismissed_, std::vector<int>{5});
}

TEST_F(CellRouterWindowTest, ATargetClickOnAnOffEventChangesNothing) {
  ShowProject show = test::CellPopoverShow();
  show.timecodes[0].tracks[1].events[0].token = "Off";  // ev-b
  OpenShow(show);
  SelectOnly(SelectionEntityKind::kEvent, {"ev-a"});
  Click(Affordance("ev-a", 3));
  ASSERT_TRUE(window_->Popovers().IsOpen());
  const std::string openBefore = OpenId();
  // Taken with the popover already open, so the comparison at the end covers the refused click
  // alone.
  const std::string stored = StoredText();

  RECT cell{};
  ASSERT_TRUE(Center().Table().TryGetCellRect(RowOf("ev-b", 2), 4, cell));
  VirtualTable::CellHitResult hit;
  // Makes sure the point lies on a cell, so the refusal below cannot come from a click that missed
  // the table.
  ASSERT_TRUE(Center().Table().TryHitTestCell(POINT{cell.right - 20, cell.top + 8}, hit));
  // The refusal has to come before any side effect: ev-a's popover stays open, ev-a stays the
  // primary selection, and no target session starts.
  ASSERT_TRUE(window_->TryOpenCellPopoverForViewContainer(
                  Center(), kCenterCellHost, POINT{cell.right - 20, cell.top + 8}, false) == false);
  EXPECT_EQ(OpenId(), openBefore) << "no popover closed";
  EXPECT_EQ(Model().selection.EffectivePrimaryId(SelectionEntityKind::kEvent), "ev-a");
  EXPECT_EQ(StoredText(), stored);
  EXPECT_TRUE(window_->EventTargetSession().popoverId.empty());
}

TEST_F(CellRouterWindowTest, ARightPressOpensItsCellPopoverAtReleaseAtThePressPoint) {
  OpenShow();
  SelectOnly(SelectionEntityKind::kEvent, {"ev-c"});
  const POINT press = Beside("ev-c", 3);
  // Released over another event and another column, so the id at the end shows that the cell under
  // the press decides.
  const POINT release = Beside("ev-d", 2);
  HWND window = window_->GetHwnd();
  SendMessage(window, WM_RBUTTONDOWN, 0, MAKELPARAM(press.x, press.y));
  EXPECT_FALSE(window_->Popovers().IsOpen()) << "nothing opens at the press";
  Repaint();
  SendMessage(window, WM_RBUTTONUP, 0, MAKELPARAM(release.x, release.y));
  EXPECT_EQ(OpenId(), IdOf("cell-token", "ev-c", 3));
}

TEST_F(CellRouterWindowTest, APillOpensTheCellPopoverAnchoredToItAndASecondPressCloses) {
  OpenShow();
  SelectOnly(SelectionEntityKind::kEvent, {"ev-c"});
  RECT pill{};
  // Looked up after the selection is made, because the ribbon's pills depend on it.
  ASSERT_TRUE(window_->MainRibbon().TryGetPillRect("events.token", pill));
  const POINT at{(pill.left + pill.right) / 2, (pill.top + pill.bottom) / 2};
  ASSERT_TRUE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                           RibbonHost::kMain, TableView::kEvents, at));
  EXPECT_EQ(OpenId(), IdOf("cell-token", "ev-c", 3));
  // The id is the one the cell itself would give, but the anchor is the pill's rectangle, so the
  // popover hangs from the pill.
  EXPECT_EQ(window_->Popovers().AnchorRect().left, pill.left);
  EXPECT_EQ(window_->Popovers().AnchorRect().bottom, pill.bottom);
  EXPECT_EQ(Model().selection.FocusedSurface(), SelectionFocusedSurface::kMainTable);
  WatchDismiss();
  ASSERT_TRUE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                           RibbonHost::kMain, TableView::kEvents, at));
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_EQ(dismissed_, std::vector<int>{1});

  // Pressed in the window, the pill's own anchor closes its popover before anything else.
  ASSERT_TRUE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                           RibbonHost::kMain, TableView::kEvents, at));
  // Watched anew, because the earlier wrapper belonged to the popover that has closed. This also
  // empties the list, so the click below must add exactly one reason.
  WatchDismiss();
  Click(at);
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_EQ(dismissed_, std::vector<int>{1});
}

TEST_F(CellRouterWindowTest, TheTrackPillReopensItsPopoverRatherThanToggling) {
  OpenShow();
  SelectOnly(SelectionEntityKind::kEvent, {"ev-c"});
  RECT pill{};
  ASSERT_TRUE(window_->MainRibbon().TryGetPillRect("events.track", pill));
  const POINT at{(pill.left + pill.right) / 2, (pill.top + pill.bottom) / 2};
  // Filled beforehand, so the check below proves that the call clears the id and does not just
  // leave it alone.
  std::string toggleId = "stale";
  ASSERT_TRUE(window_->TryResolveRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                                 TableView::kEvents, at, nullptr, nullptr,
                                                 &toggleId));
  EXPECT_EQ(toggleId, "");
  ASSERT_TRUE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                           RibbonHost::kMain, TableView::kEvents, at));
  const std::string id = IdOf("cell-event-track", "ev-c", 1);
  ASSERT_EQ(OpenId(), id);
  // The open popover has an id of its own, but the route gives no toggle id, so a press on its
  // anchor does not count as a toggle.
  EXPECT_FALSE(window_->CloseOpenPopoverIfSameToggleAnchor(at));
  WatchDismiss();
  ASSERT_TRUE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                           RibbonHost::kMain, TableView::kEvents, at));
  // The id is the same as before, so only the dismiss reason tells a reopened popover from one
  // that stayed open.
  EXPECT_EQ(OpenId(), id);
  EXPECT_EQ(dismissed_, std::vector<int>{0}) << "closed by the new open, not toggled";
}

TEST_F(CellRouterWindowTest, APillRoutesOnlyWithItsViewsItemSelected) {
  OpenShow();
  Model().selection.Clear(SelectionEntityKind::kEvent);
  Repaint();
  RECT pill{};
  // The pill may have no rectangle without a selection. If it has one, its route must refuse; in
  // both cases no popover may be open at the end.
  if (window_->MainRibbon().TryGetPillRect("events.token", pill)) {
    const POINT at{(pill.left + pill.right) / 2, (pill.top + pill.bottom) / 2};
    EXPECT_FALSE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                              RibbonHost::kMain, TableView::kEvents, at));
  }
  EXPECT_FALSE(window_->Popovers().IsOpen());
}

}  // namespace
}  // namespace vlt3
