/*
 * Checks the column definitions of each table view: lookup by id, the size and name of each table,
 * and which event columns the visibility flags let through. A column id has meaning only together
 * with its view, and it is not a position in the table. A view value outside the known six is
 * answered as the events view.
 */
#include "views/table_columns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "views/virtual_table.h"

namespace vlt3::ui {
namespace {

TEST(TableColumns, FindColumnDefAnswersByView) {
  struct Case {
    TableView view;
    int id;
    // An empty header is not the same as null: events column 100 exists but has no title.
    const char* header;  // null: no column
  };
  const Case cases[] = {
      {TableView::kEvents, 12, nullptr},
      {TableView::kEvents, -1, nullptr},
      {TableView::kEvents, 11, "Duration"},
      {TableView::kEvents, 100, ""},
      {TableView::kTracks, 9, "Extend"},
      {TableView::kCues, 5, nullptr},
      {TableView::kCues, 8, "Refs"},
      {TableView::kMarkersRegions, 100, nullptr},
      {TableView::kMarkersRegions, 8, nullptr},
      {TableView::kTimecodes, 4, "End"},
      {static_cast<TableView>(9), 4, "Target"},
  };
  for (const Case& c : cases) {
    const ColumnDef* def = FindColumnDef(c.view, c.id);
    if (c.header == nullptr) {
      EXPECT_EQ(def, nullptr) << static_cast<int>(c.view) << "/" << c.id;
    } else {
      // Stops the test here on null, since the next lines read through the pointer.
      ASSERT_NE(def, nullptr) << static_cast<int>(c.view) << "/" << c.id;
      EXPECT_STREQ(def->header, c.header);
      EXPECT_EQ(def->id, c.id);
    }
  }
}

TEST(TableColumns, ViewsHaveTheirTablesAndNames) {
  // Both arrays are indexed by the view's enum value from 0 to 5, so they must follow the order of
  // the enumerators.
  const std::size_t counts[] = {13, 11, 10, 6, 3, 8};
  const char* names[] = {"Events", "Tracks", "Markers/Regions", "Timecodes", "Sequences", "Cues"};
  for (int v = 0; v < 6; ++v) {
    std::size_t count = 0;
    EXPECT_NE(GetColumnsForView(static_cast<TableView>(v), true, count), nullptr);
    EXPECT_EQ(count, counts[v]);
    EXPECT_STREQ(GetTableViewName(static_cast<TableView>(v)), names[v]);
  }
  EXPECT_STREQ(GetTableViewName(static_cast<TableView>(7)), "Events");
  std::size_t all = 0, active = 0;
  const ColumnDef* a = GetColumnsForView(TableView::kEvents, true, all);
  const ColumnDef* b = GetColumnsForView(TableView::kEvents, false, active);
  // Has to stop the test on a mismatch, because the loop indexes both tables with one count. The
  // flag passed may not change the ids, headers or order of the events columns.
  ASSERT_EQ(all, active);
  for (std::size_t i = 0; i < all; ++i) {
    EXPECT_EQ(a[i].id, b[i].id);
    EXPECT_STREQ(a[i].header, b[i].header);
  }
  // The events Target column opens a popover but types a cue number in place.
  EXPECT_EQ(FindColumnDef(TableView::kEvents, 4)->edit.activationKind, 1);
  EXPECT_EQ(FindColumnDef(TableView::kEvents, 4)->edit.editorKind, 2);
}

// Sets no view, so it relies on a new table starting with events. The ids come back in display
// order, which the tests compare too.
std::vector<int> VisibleIds(const EventTableColumnVisibility& visibility) {
  VirtualTable table;
  table.SetEventColumnVisibility(visibility);
  std::vector<int> ids;
  for (const ColumnDef* def : table.VisibleColumnDefsForCurrentView()) ids.push_back(def->id);
  return ids;
}

TEST(TableColumns, EventColumnVisibility) {
  EventTableColumnVisibility none;
  // Region is the one optional column that is on by default, so switching it off leaves the seven
  // fixed columns.
  none.region = false;
  EXPECT_EQ(VisibleIds(none), (std::vector<int>{100, 1, 2, 3, 4, 10, 5}));
  EventTableColumnVisibility absolute = none;
  // Changes how times are shown, not which columns there are.
  absolute.absoluteTime = true;
  EXPECT_EQ(VisibleIds(absolute), VisibleIds(none));
  EXPECT_EQ(VisibleIds(EventTableColumnVisibility{}),
            (std::vector<int>{100, 0, 1, 2, 3, 4, 10, 5}));
  // Six flags on, with the last one off: seven fixed columns plus six optional ones make 13, the
  // whole events table.
  const EventTableColumnVisibility all{true, true, true, true, true, true, false};
  EXPECT_EQ(VisibleIds(all).size(), 13u);
  // Id 42 is in none of the lists above and still counts as visible, so a true answer does not
  // prove that the column exists.
  for (int id : {1, 2, 3, 4, 5, 10, 100, 42}) EXPECT_TRUE(IsEventColumnVisible(id, none));
}

}  // namespace
}  // namespace vlt3::ui
