#include "views/virtual_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "support/fixed_metrics_backend.h"
#include "ui/theme_palette.h"
#include "views_test_show.h"

namespace vlt3 {
namespace {

using ui::TableView;

// Body advances of 7 px: the character width is 7 at 96 DPI and 14 at 192.
class VirtualTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table_.SyncFromProject(show_); }
  void PaintAt(int width, int height, int dpi = 96) {
    table_.SetBounds(RECT{0, 0, width, height});
    table_.Paint(backend_, colors_, dpi);
  }
  std::vector<int> Widths() const { return table_.CurrentWidths(); }

  ShowProject show_ = test::MakeViewsTestShow();
  VirtualTable table_;
  testing::FixedMetricsDrawingBackend backend_;
  ui::ThemeColors colors_;
};

int Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }

TEST_F(VirtualTableTest, ColumnLayoutWithoutStoredWidths) {
  const std::vector<int> minima{26, 65, 92, 99, 64, 71, 106, 57};
  // Narrower than the minima: every column at its minimum, scrolling horizontally.
  PaintAt(402, 400);
  EXPECT_EQ(Widths(), minima);
  EXPECT_FALSE(ui::IsRectEmpty(table_.HScrollRect()));
  EXPECT_TRUE(ui::IsRectEmpty(table_.VScrollRect()));
  // Between minima and maxima: grown round by round toward the maxima.
  PaintAt(702, 400);
  EXPECT_EQ(Widths(), (std::vector<int>{26, 87, 113, 113, 78, 85, 127, 71}));
  EXPECT_TRUE(ui::IsRectEmpty(table_.HScrollRect()));
  // Wider than the maxima: the flexible columns share the surplus, the first one pixel more.
  ui::EventTableColumnVisibility withCommand;
  withCommand.cueCommand = true;
  table_.SetEventColumnVisibility(withCommand);
  PaintAt(1582, 400);
  EXPECT_EQ(Widths(), (std::vector<int>{26, 114, 120, 113, 78, 85, 487, 71, 486}));
  EXPECT_EQ(Sum(Widths()), 1580);
  EXPECT_TRUE(table_.StoredColumnWidths(TableView::kEvents).empty());
}

TEST_F(VirtualTableTest, StoredWidthsAreClampedAndRescaledWithTheDpi) {
  PaintAt(702, 400);
  const int limit = 2 * 8 + 1000 * 7;
  table_.RestoreColumnWidths(TableView::kEvents, {1, 70, 99999, 100, 64, 71, 106, 57}, 96);
  PaintAt(702, 400);
  EXPECT_EQ(Widths(), (std::vector<int>{26, 70, limit, 100, 64, 71, 106, 57}));
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kEvents), Widths());
  // From 96 to 192 DPI every stored width doubles, non-positive widths stay.
  table_.RestoreColumnWidths(TableView::kTracks, {0, -5, 40}, 0);
  PaintAt(1404, 800, 192);
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kEvents),
            (std::vector<int>{52, 140, 2 * limit, 200, 128, 142, 212, 114}));
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kTracks), (std::vector<int>{0, -5, 80}));
  // A list of another length is emptied and the computed layout applies.
  table_.RestoreColumnWidths(TableView::kEvents, {100, 100}, 0);
  PaintAt(1404, 800, 192);
  EXPECT_TRUE(table_.StoredColumnWidths(TableView::kEvents).empty());
  EXPECT_EQ(Widths()[0], 52);
}

TEST_F(VirtualTableTest, CorruptRestoredStateIsIgnored) {
  const std::vector<int> good{26, 70, 100, 100, 64, 71, 106, 57};
  // A width beyond any screen drops the whole list.
  table_.RestoreColumnWidths(TableView::kEvents, {26, 70, 100001, 100, 64, 71, 106, 57}, 96);
  EXPECT_TRUE(table_.StoredColumnWidths(TableView::kEvents).empty());
  PaintAt(702, 400);
  EXPECT_EQ(Widths(), (std::vector<int>{26, 87, 113, 113, 78, 85, 127, 71}));
  // A DPI outside 24-960 counts as none given: the widths stay as stored.
  for (int dpi : {5000, 23, 961, -96, INT_MAX}) {
    table_.RestoreColumnWidths(TableView::kEvents, good, dpi);
    PaintAt(702, 400);
    EXPECT_EQ(Widths(), good) << dpi;
  }
  // A DPI inside the range rescales to the painting DPI.
  table_.RestoreColumnWidths(TableView::kEvents, good, 48);
  PaintAt(702, 400);
  EXPECT_EQ(Widths()[2], 200);
  // The rescale saturates instead of overflowing.
  EXPECT_EQ(RescaleColumnWidth(2'000'000'000, 24, 960), INT_MAX);
  EXPECT_EQ(RescaleColumnWidth(100000, 24, 960), 4'000'000);
  EXPECT_EQ(RescaleColumnWidth(-3, 24, 960), -3);
  EXPECT_EQ(RescaleColumnWidth(3, 96, 48), 2);
  table_.RestoreColumnWidths(TableView::kEvents, {1, 1, 100000, 1, 1, 1, 1, 1}, 24);
  PaintAt(702, 400, 960);
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kEvents)[2], 2 * 80 + 1000 * 70);
}

TEST_F(VirtualTableTest, RestoringOneViewsWidthsLeavesTheOtherViewsAtTheirScale) {
  // The user has resized a tracks column at 192 DPI.
  table_.SetView(TableView::kTracks);
  PaintAt(1404, 800, 192);
  const RECT name = table_.Layouts()[3].rect;
  table_.HandlePointerDown(POINT{name.right, 10}, show_, false, false, false);
  ASSERT_TRUE(table_.HandlePointerUp(name.right + 60));
  const std::vector<int> tracks = table_.StoredColumnWidths(TableView::kTracks);
  ASSERT_EQ(tracks.size(), 9u);
  // Events widths saved at 96 DPI come back at twice their size; the tracks widths stay.
  table_.RestoreColumnWidths(TableView::kEvents, {26, 70, 100, 100, 64, 71, 106, 57}, 96);
  PaintAt(1404, 800, 192);
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kTracks), tracks);
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kEvents),
            (std::vector<int>{52, 140, 200, 200, 128, 142, 212, 114}));
  // Both round-trip at the table's DPI.
  VirtualTable restored;
  restored.SyncFromProject(show_);
  for (TableView view : {TableView::kEvents, TableView::kTracks}) {
    restored.RestoreColumnWidths(view, table_.StoredColumnWidths(view), table_.Dpi());
  }
  restored.SetView(TableView::kTracks);
  restored.SetBounds(RECT{0, 0, 1404, 800});
  restored.Paint(backend_, colors_, 192);
  for (TableView view : {TableView::kEvents, TableView::kTracks}) {
    EXPECT_EQ(restored.StoredColumnWidths(view), table_.StoredColumnWidths(view));
  }
}

TEST_F(VirtualTableTest, HeaderResizeStopsAtTheBoundsAndSortsOnClick) {
  PaintAt(702, 400);
  const RECT region = table_.Layouts()[1].rect;  // REGION, 87 px
  const POINT edge{region.right, 10};
  ASSERT_TRUE(table_.HitTestHeader(edge).onEdge);
  EXPECT_FALSE(table_.HandlePointerDown(edge, show_, false, false, false));
  EXPECT_TRUE(table_.UpdateHover(POINT{edge.x - 5000, 10}));
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kEvents)[1], 65);
  table_.UpdateColumnResize(edge.x + 100000);
  EXPECT_TRUE(table_.HandlePointerUp(edge.x + 100000));
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kEvents)[1], 16 + 7000);
  EXPECT_EQ(table_.StoredColumnWidths(TableView::kEvents)[2], 113);  // others keep theirs

  table_.RestoreColumnWidths(TableView::kEvents, {}, 0);
  PaintAt(702, 400);
  const RECT track = table_.Layouts()[2].rect;
  const RECT time = table_.Layouts()[3].rect;
  EXPECT_EQ(table_.StoredEventSortMode(TableView::kEvents), ui::EventSortMode::kBuildOrder);
  table_.HandlePointerDown(POINT{(track.left + track.right) / 2, 10}, show_, false, false, false);
  EXPECT_EQ(table_.StoredEventSortMode(TableView::kEvents), ui::EventSortMode::kTrackName);
  table_.HandlePointerDown(POINT{table_.Layouts()[4].rect.left + 10, 10}, show_, false, false,
                           false);
  EXPECT_EQ(table_.StoredEventSortMode(TableView::kEvents), ui::EventSortMode::kTrackName);
  table_.HandlePointerDown(POINT{(time.left + time.right) / 2, 10}, show_, false, false, false);
  EXPECT_EQ(table_.StoredEventSortMode(TableView::kEvents), ui::EventSortMode::kBuildOrder);
  EXPECT_FALSE(table_.ApplyHeaderSort(3));
}

TEST_F(VirtualTableTest, ARestoredSortModeTheTableDoesNotKnowIsIgnored) {
  table_.RestoreEventSortMode(TableView::kEvents, ui::EventSortMode::kTrackName);
  const std::vector<ui::EventTableRow> sorted = table_.RowCache().events;
  for (int mode : {2, -1, 255}) {
    SCOPED_TRACE(mode);
    table_.RestoreEventSortMode(TableView::kEvents, static_cast<ui::EventSortMode>(mode));
    EXPECT_EQ(table_.StoredEventSortMode(TableView::kEvents), ui::EventSortMode::kTrackName);
    ASSERT_EQ(table_.RowCache().events.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      EXPECT_EQ(table_.RowCache().events[i].eventId, sorted[i].eventId);
    }
  }
  // The track header keeps its sort indicator: a click on it changes nothing.
  EXPECT_FALSE(table_.ApplyHeaderSort(1));
}

TEST_F(VirtualTableTest, HeaderTexts) {
  ui::ColumnDef const* time = ui::FindColumnDef(TableView::kEvents, 2);
  EXPECT_EQ(table_.HeaderDisplayText(*time), "Time (30fps)");
  table_.SetProjectFrameRate(29.97);
  table_.SetProjectFrameRate(-1);
  EXPECT_EQ(table_.HeaderDisplayText(*time), "Time (29.97fps)");
  table_.SetView(TableView::kTimecodes);
  EXPECT_EQ(table_.HeaderDisplayText(*ui::FindColumnDef(TableView::kTimecodes, 4)), "End");
  EXPECT_EQ(table_.HeaderDisplayText(*ui::FindColumnDef(TableView::kTimecodes, 0)),
            "Start (29.97fps)");
  table_.Clear();
  EXPECT_EQ(table_.HeaderDisplayText(*time), "Time (30fps)");
}

TEST_F(VirtualTableTest, ReaperTrackColumnFollowsTheProjectionMode) {
  table_.SetView(TableView::kTracks);
  auto shows = [&] {
    for (const ui::ColumnDef* def : table_.VisibleColumnDefsForCurrentView()) {
      if (def->id == 7) return true;
    }
    return false;
  };
  EXPECT_FALSE(shows());  // the default profile projects markers and regions
  show_.display_profiles[0].projectionMode = EventProjectionMode::kNone;
  EXPECT_TRUE(shows());
  VirtualTable unbound;
  unbound.SetView(TableView::kTracks);
  EXPECT_EQ(unbound.VisibleColumnDefsForCurrentView().size(), 10u);  // Extend never shows
}

TEST_F(VirtualTableTest, ATableShorterThanItsHeaderHasNoScrollbars) {
  // Narrower than the column minima: the columns scroll horizontally.
  PaintAt(402, 400);
  ASSERT_GT(table_.HScrollRangePx(), 0);
  // Squeezed below its header there is no body, so nothing scrolls and no bar is drawn.
  for (int height : {15, 22, 2}) {
    SCOPED_TRACE(height);
    PaintAt(402, height);
    EXPECT_EQ(table_.HScrollRangePx(), 0);
    EXPECT_TRUE(ui::IsRectEmpty(table_.HScrollRect()));
    EXPECT_TRUE(ui::IsRectEmpty(table_.VScrollRect()));
    EXPECT_FALSE(table_.ScrollHorizontallyByWheel(-120, 96));
  }
  // Given its height back, it scrolls again.
  PaintAt(402, 400);
  EXPECT_GT(table_.HScrollRangePx(), 0);
}

TEST_F(VirtualTableTest, WheelScrollingAndArithmeticRows) {
  // 60 events so the body overflows.
  for (int i = 0; i < 54; ++i) {
    Event event;
    event.id = "x" + std::to_string(i);
    event.positionSeconds = 20.0 + i;
    event.token = "Goto";
    show_.timecodes[0].tracks[0].events.push_back(event);
  }
  table_.SyncFromProject(show_);
  PaintAt(702, 22 + 26 * 10 + 2);               // header plus ten rows
  EXPECT_FALSE(table_.ScrollByWheel(120, 96));  // already at the top
  EXPECT_TRUE(table_.ScrollByWheel(-120, 96));
  EXPECT_EQ(table_.VerticalScrollOffsetPx(), 78);
  PaintAt(702, 22 + 26 * 10 + 2);
  EXPECT_EQ(table_.FirstPaintedRow(), 3);
  EXPECT_EQ(table_.EndPaintedRow(), 14);  // the body is 262 px: row 13 starts 2 px above its end
  // Every hit test answers as a scan of the painted rects, within the body, would.
  const RECT body = table_.BodyRect();
  for (int y = body.top - 30; y < body.bottom + 30; ++y) {
    int expected = -1;
    for (int row = 0; row < table_.RowCount(); ++row) {
      const RECT r = table_.RowRect(row);
      if (!ui::IsRectEmpty(r) && y >= r.top && y < r.bottom && y >= body.top && y < body.bottom) {
        expected = row;
        break;
      }
    }
    EXPECT_EQ(table_.HitTestRow(POINT{50, y}), expected) << y;
  }
  EXPECT_TRUE(table_.ScrollByWheel(120, 96));
  EXPECT_EQ(table_.VerticalScrollOffsetPx(), 0);
  EXPECT_TRUE(table_.ScrollRowIntoView(59));
  EXPECT_EQ(table_.VerticalScrollOffsetPx(), 60 * 26 - (body.bottom - body.top));
}

TEST_F(VirtualTableTest, CellHitTestsAndTheEditAffordance) {
  PaintAt(702, 400);
  RECT cell;
  ASSERT_TRUE(table_.TryGetCellRect(0, 2, cell));    // e1 Time
  EXPECT_FALSE(table_.TryGetCellRect(0, 11, cell));  // Duration not shown
  EXPECT_FALSE(table_.TryGetCellRect(40, 2, cell));
  ASSERT_TRUE(table_.TryGetCellRect(0, 2, cell));
  const int cy = cell.top + (cell.bottom - cell.top) / 2;
  const int cx = cell.right - 14;
  VirtualTable::CellHitResult hit;
  ASSERT_TRUE(table_.TryHitTestCell(POINT{cx, cy}, hit));
  EXPECT_EQ(hit.columnId, 2);
  EXPECT_EQ(hit.entityId, "e1");
  EXPECT_TRUE(hit.editable);
  EXPECT_TRUE(hit.onEditAffordance);
  // The square is 16 x 16: x from cx - 8 to cx + 7, y from cy - 8 to cy + 7.
  const struct {
    int dx, dy;
    bool on;
  } probes[] = {{-8, 0, true}, {7, 0, true}, {-9, 0, false}, {8, 0, false},
                {0, -8, true}, {0, 7, true}, {0, -9, false}, {0, 8, false}};
  for (const auto& p : probes) {
    ASSERT_TRUE(table_.TryHitTestCell(POINT{cx + p.dx, cy + p.dy}, hit));
    EXPECT_EQ(hit.onEditAffordance, p.on) << p.dx << "," << p.dy;
  }
  // The locked event's Time cell is not editable; its state marker cell is.
  ASSERT_TRUE(table_.TryGetCellRect(2, 2, cell));
  ASSERT_TRUE(table_.TryHitTestCell(POINT{cx, cy + 2 * 26}, hit));
  EXPECT_EQ(hit.entityId, "e4");
  EXPECT_FALSE(hit.editable);
  EXPECT_FALSE(hit.onEditAffordance);
  // Events without a cue have no editable cue cells; the Flash event's Target is unresolved.
  VirtualTable::CellHitResult resolved;
  EXPECT_FALSE(table_.TryResolveCellForEntity(4, "e5", resolved, true));
  EXPECT_EQ(resolved.row, 1);
  EXPECT_TRUE(table_.TryResolveCellForEntity(4, "e1", resolved, true));
  // A popover anchors on a row only while that row still shows its entity.
  RECT anchor;
  EXPECT_TRUE(table_.TryGetCellRectForEntity(0, 2, "e1", anchor));
  EXPECT_EQ(anchor.top, cell.top - 2 * 26);
  for (const char* other : {"e5", ""}) {
    EXPECT_FALSE(table_.TryGetCellRectForEntity(0, 2, other, anchor)) << other;
    EXPECT_TRUE(ui::IsRectEmpty(anchor)) << other;
  }
  VirtualTable::CellHitResult next;
  ASSERT_TRUE(table_.TryFindAdjacentEditableCell(0, 2, show_, false, next));
  EXPECT_EQ(next.columnId, 4);
  // Backwards from the first row's Time there is nothing; from the second row's it is the
  // first row's last editable cell.
  EXPECT_FALSE(table_.TryFindAdjacentEditableCell(0, 2, show_, true, next));
  ASSERT_TRUE(table_.TryFindAdjacentEditableCell(1, 2, show_, true, next));
  EXPECT_EQ(next.row, 0);
  EXPECT_EQ(next.columnId, 5);
}

}  // namespace
}  // namespace vlt3

namespace vlt3 {
namespace {

// A commit over several selected tracks walks them in the order the user sees.
TEST_F(VirtualTableTest, SelectedTracksComeInRowOrder) {
  std::swap(show_.timecodes[0].tracks[0], show_.timecodes[0].tracks[1]);
  show_.selection.SelectTracks({"trA", "trB"}, "trA", "trA");
  table_.SyncFromProject(show_);
  EXPECT_TRUE(table_.SelectedTrackIdsInVisualOrder().empty());  // not the tracks view
  table_.SetView(TableView::kTracks);
  EXPECT_EQ(table_.SelectedTrackIdsInVisualOrder(), (std::vector<std::string>{"trB", "trA"}));
  show_.selection.SelectTracks({"trA"}, "trA", "trA");
  EXPECT_EQ(table_.SelectedTrackIdsInVisualOrder(), std::vector<std::string>{"trA"});
}

// Rows a filter hides must leave the table at once: a select-all or delete acts on its rows.
TEST_F(VirtualTableTest, MarkerRegionFiltersAndScopeRebuildTheRows) {
  table_.SetView(TableView::kMarkersRegions);
  struct Step {
    bool unassigned, markers, regions;
    std::vector<std::string> ids;
  };
  const Step steps[] = {
      {false, true, true, {"nr1", "nm1"}}, {false, true, false, {"nm1"}},
      {false, false, true, {"nr1"}},       {true, false, true, {"nu2"}},
      {true, true, false, {"nu1"}},        {false, true, false, {"nm1"}},
  };
  for (const Step& s : steps) {
    table_.SetMarkerRegionUnassignedScope(s.unassigned);
    table_.SetMarkerRegionVisibility(s.markers, s.regions);
    std::vector<std::string> ids;
    for (int row = 0; row < table_.RowCount(); ++row) {
      ids.push_back(ui::GetTableRowEntityId(TableView::kMarkersRegions, row, table_.RowCache()));
    }
    EXPECT_EQ(ids, s.ids) << s.unassigned << s.markers << s.regions;
  }
}

TEST_F(VirtualTableTest, PaintNeverAsksForTheReaperTrackOptions) {
  int calls = 0;
  table_.SetView(ui::TableView::kTracks);
  table_.SetReaperTrackOptionsProvider([&calls] {
    ++calls;
    return test::ViewsTestTrackOptions();
  });
  EXPECT_EQ(calls, 1);
  PaintAt(900, 300);
  PaintAt(900, 300);
  EXPECT_EQ(calls, 1);
  table_.SyncFromProject(show_);  // every rebuild asks
  EXPECT_EQ(calls, 2);
  table_.RefreshReaperTrackOptions();  // and the main window's poll
  EXPECT_EQ(calls, 3);
  std::string text;
  ASSERT_TRUE(ui::GetTableCellText(show_, ui::TableView::kTracks, 1, 7, table_.RowCache(), text));
  EXPECT_EQ(text, "Drums");
}

}  // namespace
}  // namespace vlt3
