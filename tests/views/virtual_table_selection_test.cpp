/*
 * Works through fixed cases of row selection in VirtualTable: presses with and without toggle and
 * range, navigation keys, marquees and the selected cell. The shared fixture keeps a show of
 * twenty events, and the table writes what is picked into that show's selection, where the tests
 * read it back. After an action the table is usually synced and painted again, because row
 * positions and selected rows are asked of the table, while primary and anchor come from the show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/visible_events.h"
#include "support/fixed_metrics_backend.h"
#include "support/model_invariants.h"
#include "views/virtual_table.h"
#include "views_test_show.h"

namespace vlt3 {
namespace {

using ui::TableView;

constexpr unsigned kPageDown = 0x22;
constexpr unsigned kDown = 0x28;
constexpr unsigned kEnd = 0x23;

// Twenty plain events on one track; ten rows visible.
class TableSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    show_.timecodes.resize(1);
    show_.timecodes[0].tracks.resize(1);
    auto& events = show_.timecodes[0].tracks[0].events;
    events.erase(events.begin() + 1);  // the Flash event
    // Three events remain on the one track, and the 17 added make the twenty rows that the tests
    // count on.
    for (int i = 0; i < 17; ++i) {
      Event event;
      event.id = "p" + std::to_string(i);
      event.positionSeconds = 30.0 + i;
      event.token = "Goto";
      events.push_back(event);
    }
    show_.timecodes[0].endSeconds = 200.0;
    Repaint();
  }
  void Repaint() {
    table_.SyncFromProject(show_);
    // A 22 px header leaves 260 px of body, which is ten rows of 26 px.
    table_.SetBounds(RECT{0, 0, 1400, 282});
    table_.Paint(backend_, colors_, 96);
  }
  // The row has to be in view after the last paint, or the point misses the body.
  POINT RowPoint(int row) const {
    const RECT r = table_.RowRect(row);
    return POINT{r.left + 300, r.top + 5};
  }
  bool Press(int row, bool toggle, bool range) {
    const bool done = table_.HandlePointerDown(RowPoint(row), show_, toggle, range, false);
    EXPECT_TRUE(test::CheckModelInvariants(show_));
    Repaint();
    return done;
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (int r = 0; r < table_.RowCount(); ++r) {
      if (table_.IsRowSelected(r)) rows.push_back(r);
    }
    return rows;
  }
  const SelectionBucket& Events() const {
    return show_.selection.Bucket(SelectionEntityKind::kEvent);
  }
  // The answer depends on the view that is set: the same row number names an event in one and a
  // marker or region in another.
  std::string IdOf(int row) const {
    return ui::GetTableRowEntityId(table_.View(), row, table_.RowCache());
  }

  // Declared before the table, so it is destroyed after the table that was synced from it.
  ShowProject show_ = test::MakeViewsTestShow();
  VirtualTable table_;
  testing::FixedMetricsDrawingBackend backend_;
  ui::ThemeColors colors_;
};

TEST_F(TableSelectionTest, PressesWithToggleAndRange) {
  ASSERT_EQ(table_.RowCount(), 20);
  struct Step {
    int row;
    bool toggle, range;
    std::vector<int> selected;
    int primaryRow;  // -1: none
  };
  // Each step starts from the selection the one before left. Toggling 9 on makes it the anchor;
  // toggling it off hands primary and anchor to 8, which is why the last range runs from 8 up to
  // 3.
  const Step steps[] = {
      {2, false, false, {2}, 2},               // plain press
      {2, true, false, {}, -1},                // toggling the only selected row empties
      {5, false, true, {5}, 5},                // a range without an anchor: only the row
      {8, false, true, {5, 6, 7, 8}, 8},       // a range from the anchor
      {6, false, false, {5, 6, 7, 8}, 8},      // a plain press among several keeps them
      {9, true, false, {5, 6, 7, 8, 9}, 9},    // toggle joins
      {9, true, false, {5, 6, 7, 8}, 8},       // toggle leaves: nearest selected above
      {3, true, true, {3, 4, 5, 6, 7, 8}, 3},  // both flags: the range from the anchor (8) wins
  };
  for (const Step& s : steps) {
    Press(s.row, s.toggle, s.range);
    EXPECT_EQ(SelectedRows(), s.selected) << "row " << s.row;
    EXPECT_EQ(Events().primaryId, s.primaryRow < 0 ? std::string() : IdOf(s.primaryRow))
        << "row " << s.row;
  }
}

TEST_F(TableSelectionTest, PressOutsideRowsClearsTheSelectedCell) {
  Press(1, false, false);
  EXPECT_EQ(table_.SelectedCellEntity(), IdOf(1));
  EXPECT_FALSE(table_.HandlePointerDown(POINT{5000, 5000}, show_, false, false, false));
  EXPECT_EQ(table_.SelectedCellColumn(), -1);
}

TEST_F(TableSelectionTest, TheSelectedCellFollowsThePressAndLeavesWithTheSelection) {
  Press(1, false, false);
  const int first = table_.SelectedCellColumn();
  ASSERT_GE(first, 0);
  const RECT r = table_.RowRect(1);
  // The fixture's press lands 300 px into the row, this one 20 px, so the same row is hit in
  // another column.
  table_.HandlePointerDown(POINT{r.left + 20, r.top + 5}, show_, false, false, false);
  EXPECT_EQ(table_.SelectedCellEntity(), IdOf(1));
  EXPECT_NE(table_.SelectedCellColumn(), first);
  EXPECT_GE(table_.SelectedCellColumn(), 0);
  // The selection moves elsewhere, as by the navigator: the cell no longer marks a picked row.
  SelectSingleEvent(show_, {show_.timecodes[0].tracks[0].id, IdOf(4)});
  // The selection was changed past the table, so the table is synced before its cell is checked.
  Repaint();
  EXPECT_EQ(table_.SelectedCellColumn(), -1);
  EXPECT_EQ(table_.SelectedCellEntity(), "");
}

// A marker or region picked in its table is the only target left: the events and the time range
// picked before are dropped.
TEST_F(TableSelectionTest, PickingAMarkerOrRegionDropsTheEventsAndTheTimeRange) {
  for (const bool toggle : {false, true}) {
    SCOPED_TRACE(toggle);
    show_.selection.SetSingle(SelectionEntityKind::kEvent, IdOf(0));
    show_.selection.SetSingle(SelectionEntityKind::kRegion, "rg1");
    // Without this the second round would find row 1 still selected from the first, and its toggle
    // would take the row out instead of picking it.
    show_.selection.Clear(SelectionEntityKind::kNativeMarkerRegion);
    table_.SetView(TableView::kMarkersRegions);
    Repaint();
    ASSERT_EQ(table_.RowCount(), 2);
    EXPECT_TRUE(Press(1, toggle, false));
    EXPECT_EQ(show_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion),
              SelectionIdSet{IdOf(1)});
    EXPECT_TRUE(show_.selection.SelectedIds(SelectionEntityKind::kEvent).empty());
    EXPECT_TRUE(show_.selection.SelectedIds(SelectionEntityKind::kRegion).empty());
    // Back to events, because IdOf(0) at the top of the next round has to give an event id.
    table_.SetView(TableView::kEvents);
    Repaint();
  }
}

TEST_F(TableSelectionTest, Keys) {
  struct Step {
    unsigned key;
    bool extend;
    int row;
  };
  Press(0, false, false);
  // From row 0 a page of nine leads to 9, Down to 10, End to 19, and the next Down is held at 19.
  // Up with extend then keeps 19 as the anchor and moves the primary to 18.
  const Step steps[] = {
      {kPageDown, false, 9},  // ten rows visible: a page is nine
      {kDown, false, 10},    {kEnd, false, 19}, {kDown, false, 19},  // the last row stays
      {0x26, true, 18},                                              // Up extending from the anchor
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(table_.HandleKeyDown(s.key, show_, s.extend));
    EXPECT_TRUE(test::CheckModelInvariants(show_));
    Repaint();
    EXPECT_EQ(Events().primaryId, IdOf(s.row)) << s.key;
  }
  EXPECT_EQ(SelectedRows(), (std::vector<int>{18, 19}));
  EXPECT_FALSE(table_.HandleKeyDown('A', show_, false));
}

TEST_F(TableSelectionTest, KeysInTheCuesViewWithoutACueOnlyScroll) {
  table_.SetView(TableView::kCues);
  Repaint();
  ASSERT_GT(table_.RowCount(), 0);
  EXPECT_TRUE(table_.HandleKeyDown(kDown, show_, false));
  EXPECT_TRUE(show_.selection.SelectedIds(SelectionEntityKind::kCue).empty());
}

TEST_F(TableSelectionTest, MarqueeUpwardsSelectsWithTheStartRowAsPrimaryAndAnchor) {
  const RECT r3 = table_.RowRect(3);
  const RECT r1 = table_.RowRect(1);
  table_.BeginRowMarquee(POINT{400, r3.top + 10});
  EXPECT_TRUE(table_.UpdateRowMarquee(POINT{420, r1.top + 4}));
  EXPECT_TRUE(table_.ApplyRowMarqueeSelection(show_, false));
  EXPECT_TRUE(test::CheckModelInvariants(show_));
  Repaint();
  EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Events().primaryId, IdOf(3));
  EXPECT_EQ(Events().anchorId, IdOf(3));
  // Ids, primary and anchor are already as the marquee would set them.
  EXPECT_FALSE(table_.ApplyRowMarqueeSelection(show_, false));  // nothing new
  // Ending discards the marquee, so there is nothing left to cancel and its rectangle is empty.
  EXPECT_TRUE(table_.EndRowMarquee());
  EXPECT_FALSE(table_.CancelRowMarquee());
  EXPECT_TRUE(ui::IsRectEmpty(table_.MarqueeRect()));
}

TEST_F(TableSelectionTest, MarqueeOverSeveralTimecodesClearsTheActiveTrack) {
  ShowProject show = test::MakeViewsTestShow();
  show.timecodes[1].state = EntityState::kNormal;
  show.timecodes[1].tracks[0].state = EntityState::kNormal;
  SetActiveTrack(show, show.selection, "trA");
  // Without an active track here, the check for an empty one below would pass and prove nothing.
  ASSERT_FALSE(GetActiveTrackId(show).empty());
  VirtualTable table;
  table.SyncFromProject(show);
  table.SetView(TableView::kTimecodes);
  table.SetBounds(RECT{0, 0, 900, 300});
  table.Paint(backend_, colors_, 96);
  table.BeginRowMarquee(POINT{100, table.RowRect(0).top + 3});
  table.UpdateRowMarquee(POINT{100, table.RowRect(1).top + 3});
  EXPECT_TRUE(table.ApplyRowMarqueeSelection(show, false));
  EXPECT_TRUE(test::CheckModelInvariants(show));
  EXPECT_EQ(show.selection.SelectedIds(SelectionEntityKind::kTimecode).size(), 2u);
  EXPECT_TRUE(GetActiveTrackId(show).empty());
  EXPECT_TRUE(show.selection.SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_TRUE(GetActiveTimeRangeId(show).empty());
}

TEST_F(TableSelectionTest, MarqueeAutoScrollsOutsideTheBody) {
  const RECT body = table_.BodyRect();
  table_.BeginRowMarquee(POINT{400, body.top + 5});
  table_.UpdateRowMarquee(POINT{400, body.bottom + 40});
  EXPECT_TRUE(table_.AutoScrollRowMarquee());
  // A third of the 26 px row plus half the distance past the body: bottom is exclusive, so 40 px
  // below it is 41 px from the last body pixel. Whole-number division makes that 8 + 20 = 28.
  EXPECT_EQ(table_.VerticalScrollOffsetPx(), 26 / 3 + 41 / 2);
  table_.UpdateRowMarquee(POINT{400, body.top + 20});
  EXPECT_FALSE(table_.AutoScrollRowMarquee());
}

}  // namespace
}  // namespace vlt3
