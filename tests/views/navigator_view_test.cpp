/*
 * Tests NavigatorView's layout, hit testing, hover and scrolling by painting it into a bitmap or a
 * fixed-metrics backend and asking for rectangles afterwards. Paint computes the geometry: SetRows
 * discards the old rectangles, and scrolling or hovering shows up in them at the next Paint, so
 * the tests paint between a change and a rectangle query. The scroll fraction is different, as it
 * can be read back before a paint.
 */
#include "views/navigator_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/png_io.h"
#include "support/fixed_metrics_backend.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/ui_windowing_fixture.h"

namespace vlt3 {
namespace {

// Scales 96 DPI pixels, rounding to nearest by adding half of 96. At 192 DPI, 38 gives 7344 / 96 =
// 76. The exact comparisons below need the view to round the same way.
int S(int n, int dpi) { return (n * dpi + 48) / 96; }

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Row kinds are 0 header, 1 timecode list entry, 2 section, 3 track, 4 region and 5 unassigned.
// They differ from NavigatorNode kinds, where a track is 1.
NavigatorRow Row(int kind, std::string label, int depth = 0) {
  NavigatorRow row;
  row.kind = kind;
  row.label = std::move(label);
  row.depth = depth;
  return row;
}

// The pane as the main window fills it: header, tracks and markers sections, timecode list.
std::vector<NavigatorRow> PaneRows(int extraTracks) {
  // Tests address these rows by index. With e extra tracks, the header is 0, the tracks section 1,
  // tracks run from 2 to 3 + e, the markers section is 4 + e, and the three timecodes come last.
  // Row 2 is selected and row 3 is locked.
  std::vector<NavigatorRow> rows;
  NavigatorRow header = Row(0, "Main show");
  header.timecodeId = "tc1";
  header.caption = "Timecode";
  header.metaLabel = "Offset 01:00:00:00";
  header.metaText = "00:00:12.05";
  rows.push_back(header);
  NavigatorRow tracks = Row(2, "TRACKS");
  tracks.section = 1;
  tracks.expanded = true;
  rows.push_back(tracks);
  for (int i = 0; i < 2 + extraTracks; ++i) {
    NavigatorRow track = Row(3, "Track " + std::to_string(i + 1), 1);
    track.trackId = "tr" + std::to_string(i);
    track.caption = "Ctrl+" + std::to_string(i + 1);
    track.indicator = PrimitiveIndicatorSpec{PrimitiveIndicatorKind::kDot, 0x3070E0};
    track.showStateButtons = true;
    track.locked = i == 1;
    track.selected = i == 0;
    rows.push_back(track);
  }
  NavigatorRow markers = Row(2, "MARKERS / REGIONS");
  markers.section = 2;
  markers.expanded = true;
  rows.push_back(markers);
  NavigatorRow region = Row(4, "Verse", 1);
  region.regionId = "rg1";
  region.showStateButtons = true;
  rows.push_back(region);
  rows.push_back(Row(5, "Unassigned", 1));
  for (int i = 0; i < 3; ++i) {
    NavigatorRow entry = Row(1, "Show " + std::to_string(i + 1));
    entry.timecodeId = "tc" + std::to_string(i + 1);
    entry.metaText = "30 fps";
    entry.selected = i == 0;
    rows.push_back(entry);
  }
  return rows;
}

struct PaneCase {
  int dpi;
  int height;  // at 96 DPI
  int extraTracks;
};

class NavigatorPaintTest : public test::UiWindowingTest,
                           public ::testing::WithParamInterface<PaneCase> {};

TEST_P(NavigatorPaintTest, PaintsAndHitTestsThePane) {
  const PaneCase pc = GetParam();
  const int d = pc.dpi;
  UseDpi(d);
  const ui::ThemeColors& c = ui::ThemeManager::Get().colors;
  NavigatorView view;
  view.SetRows(PaneRows(pc.extraTracks));
  const RECT pane{0, 0, S(260, d), S(pc.height, d)};
  // Nothing answers before the first paint.
  EXPECT_EQ(view.HitTestRow(POINT{5, 5}), -1);

  ui::SystemBitmap sheet(pane.right, pane.bottom);
  ASSERT_NE(sheet.getBits(), nullptr);
  ui::LiceDrawingBackend backend(&sheet);
  view.Paint(backend, pane, c, d);
  const int n = view.RowCount();
  const int footerTop = pane.bottom - S(22, d);
  ASSERT_EQ(view.FooterRect().top, footerTop);
  // The pane starts at 0, so the footer's top is also the height left for rows. This flag picks
  // the branch for the scrolling checks below.
  const bool overflows = view.ContentHeight() > footerTop;
  EXPECT_EQ(!ui::IsRectEmpty(view.ScrollTrackRect()), overflows);

  // Header: the pane-collapse button and the name pill.
  const RECT header = view.RowRect(0);
  EXPECT_EQ(header.bottom - header.top, S(38, d));
  EXPECT_TRUE(view.HitTestPaneCollapseButton(POINT{header.left + S(5, d), header.top + 5}));
  EXPECT_EQ(view.CurrentCollapseButtonRect(pane, d).right, header.left + S(26, d));
  EXPECT_EQ(view.NameEditRect(0).left, header.left + S(26, d));

  // Sections: the tracks header offers add, the markers header does not.
  const POINT tracksCollapse = Centre(view.RowRect(1));
  EXPECT_EQ(view.HitTestRow(tracksCollapse), 1);
  bool addFound = false;
  // Sweeping the whole width finds the button without fixing its position, so moving it within the
  // row does not break the test.
  for (int x = view.RowRect(1).left; x < view.RowRect(1).right; ++x) {
    if (view.HitTestSectionAddButton(POINT{x, tracksCollapse.y}) == 1) addFound = true;
  }
  EXPECT_TRUE(addFound);
  bool collapseFound = false;
  for (int x = view.RowRect(1).left; x < view.RowRect(1).right; ++x) {
    if (view.HitTestSectionCollapseButton(POINT{x, tracksCollapse.y}) == 1) collapseFound = true;
  }
  EXPECT_TRUE(collapseFound);
  const int markersHeader = 4 + pc.extraTracks;
  for (int x = view.RowRect(markersHeader).left; x < view.RowRect(markersHeader).right; ++x) {
    ASSERT_EQ(view.HitTestSectionAddButton(POINT{x, Centre(view.RowRect(markersHeader)).y}), -1);
  }

  // Track rows: the locked row shows its lock button; a hovered row shows both.
  bool lockedRowHasLock = false;
  // Part 1 is the lock button and part 2 the disable button. Nothing is hovered yet, so the locked
  // row offers only the button for the state it is in.
  for (int x = view.RowRect(3).left; x < view.RowRect(3).right; ++x) {
    const NavigatorRowActionHit hit = view.HitTestRowAction(POINT{x, Centre(view.RowRect(3)).y});
    if (hit.row == 3) lockedRowHasLock = lockedRowHasLock || hit.part == 1;
    ASSERT_NE(hit.part, 2);
  }
  EXPECT_TRUE(lockedRowHasLock);
  // Hovering adds the second button, but it can be hit only after the next paint.
  view.UpdateHover(Centre(view.RowRect(2)));
  view.Paint(backend, pane, c, d);
  NavigatorRowActionHit lock{};
  NavigatorRowActionHit disable{};
  for (int x = view.RowRect(2).left; x < view.RowRect(2).right; ++x) {
    const NavigatorRowActionHit hit = view.HitTestRowAction(POINT{x, Centre(view.RowRect(2)).y});
    if (hit.part == 1) lock = hit;
    if (hit.part == 2) disable = hit;
  }
  EXPECT_EQ(lock.row, 2);
  EXPECT_EQ(disable.row, 2);
  EXPECT_FALSE(ui::IsRectEmpty(view.NameEditRect(2)));
  // With many tracks the region row may be scrolled out of view and have an empty rectangle, where
  // an empty name field would prove nothing.
  if (!ui::IsRectEmpty(view.RowRect(markersHeader + 1))) {
    EXPECT_TRUE(ui::IsRectEmpty(view.NameEditRect(markersHeader + 1)));
  }

  // Footer action.
  EXPECT_TRUE(view.HitTestFooterAction(Centre(view.FooterActionRect())));
  EXPECT_FALSE(view.HitTestFooterAction(POINT{pane.left + 1, footerTop + 2}));
  EXPECT_EQ(view.HitTestRow(Centre(view.FooterActionRect())), -1);

  if (!overflows) {
    // The timecode list sits directly above the footer.
    EXPECT_EQ(view.RowRect(n - 1).bottom, footerTop);
  } else {
    EXPECT_TRUE(ui::IsRectEmpty(view.RowRect(n - 1)));
    EXPECT_EQ(view.Viewport().right, pane.right - S(8, d));
    // One notch scrolls S(78); scrolling past the end clamps.
    const int before = view.RowRect(6).top;
    ASSERT_TRUE(view.ScrollByWheel(-120, d));
    view.Paint(backend, pane, c, d);
    EXPECT_EQ(view.RowRect(6).top, before - S(78, d));
    // Far more notches than the content needs, so the position must stop at the end; a further
    // notch then reports that nothing moved.
    for (int i = 0; i < 50; ++i) view.ScrollByWheel(-120, d);
    EXPECT_DOUBLE_EQ(view.ScrollFraction(), 1.0);
    view.Paint(backend, pane, c, d);
    EXPECT_EQ(view.RowRect(n - 1).bottom, footerTop);
    EXPECT_FALSE(view.ScrollByWheel(-120, d));
    // Back to the top, because the hover check below needs row 4 in view.
    ASSERT_TRUE(view.SetScrollFraction(0.0));
    view.Paint(backend, pane, c, d);
  }

  // Hover reports changes only.
  EXPECT_TRUE(view.UpdateHover(Centre(view.RowRect(4))));
  EXPECT_FALSE(view.UpdateHover(Centre(view.RowRect(4))));
  view.Paint(backend, pane, c, d);
  // Height and DPI make the name unique, as in navigator_520_96.png. Cases that differ only in
  // extraTracks would overwrite each other's picture.
  const std::string path = std::string(VLT3_VIEWS_OUTPUT_DIR) + "/navigator_" +
                           std::to_string(pc.height) + "_" + std::to_string(d) + ".png";
  ASSERT_TRUE(gfx::WritePngFile(path, sheet).ok) << path;
  EXPECT_TRUE(view.ClearHover());
  EXPECT_FALSE(view.ClearHover());

  // A point outside the pane misses everything.
  EXPECT_EQ(view.HitTestRow(POINT{pane.right + 3, 3}), -1);
  // New rows invalidate every rectangle until the next paint.
  view.SetRows(PaneRows(0));
  // header is a copy from before SetRows, so the point still lies inside the pane and misses only
  // because the rectangles are gone.
  EXPECT_EQ(view.HitTestRow(Centre(header)), -1);
}

INSTANTIATE_TEST_SUITE_P(DpiAndHeight, NavigatorPaintTest,
                         ::testing::Values(PaneCase{96, 520, 2}, PaneCase{192, 520, 2},
                                           PaneCase{96, 240, 8}, PaneCase{192, 240, 8}));

TEST(NavigatorViewTest, SmallPaneHasNoFooterAndNarrowPaneDropsTheSecondPill) {
  testing::FixedMetricsDrawingBackend backend;
  const ui::ThemeColors colors{};
  NavigatorView view;
  view.SetRows(PaneRows(0));
  // 48 pixels is the largest height without a footer at 96 DPI; one more pixel brings it in.
  view.Paint(backend, RECT{0, 0, 300, 48}, colors, 96);
  EXPECT_TRUE(ui::IsRectEmpty(view.FooterRect()));
  view.Paint(backend, RECT{0, 0, 300, 49}, colors, 96);
  EXPECT_FALSE(ui::IsRectEmpty(view.FooterRect()));

  view.Paint(backend, RECT{0, 0, 400, 600}, colors, 96);
  const RECT wide = view.NameEditRect(0);
  EXPECT_LT(wide.right, 400);
  // At 206 pixels the name field reaches the right edge, whereas at 400 it stops short of it to
  // leave room for the second pill.
  view.Paint(backend, RECT{0, 0, 26 + 120 + 60, 600}, colors, 96);
  EXPECT_EQ(view.NameEditRect(0).right, 26 + 120 + 60);
  view.Clear();
  EXPECT_EQ(view.RowAt(0), nullptr);
  EXPECT_EQ(view.HitTestRow(POINT{10, 10}), -1);
}

// The main window replaces the rows on every model change (a delete, a duplicate, the cursor
// moving in the header) and paints later; a wheel notch or a thumb drag that comes in between
// scrolls from where the pane stood, not back to the top.
TEST(NavigatorViewTest, RowsReplacedBeforeThePaintKeepTheScrolling) {
  testing::FixedMetricsDrawingBackend backend;
  const ui::ThemeColors colors{};
  const RECT pane{0, 0, 260, 240};
  NavigatorView view;
  view.SetRows(PaneRows(12));
  view.Paint(backend, pane, colors, 96);
  ASSERT_FALSE(ui::IsRectEmpty(view.ScrollTrackRect()));
  ASSERT_TRUE(view.SetScrollFraction(0.5));
  view.Paint(backend, pane, colors, 96);
  // Walks up from the end to the lowest row still in view, which can be followed as the content
  // moves up.
  int track = view.RowCount() - 1;
  while (ui::IsRectEmpty(view.RowRect(track))) --track;
  const int before = view.RowRect(track).top;

  view.SetRows(PaneRows(11));
  ASSERT_TRUE(view.ScrollByWheel(-120, 96));
  EXPECT_GT(view.ScrollFraction(), 0.5);
  view.Paint(backend, pane, colors, 96);
  EXPECT_LT(view.RowRect(track).top, before);

  view.SetRows(PaneRows(11));
  // Replaces the rows again without painting, so the fraction must be taken and read back exactly
  // with no fresh layout.
  ASSERT_TRUE(view.SetScrollFraction(0.25));
  EXPECT_DOUBLE_EQ(view.ScrollFraction(), 0.25);

  // Rows that now fit leave nothing to scroll.
  view.SetRows({PaneRows(0).front()});
  view.ScrollByWheel(-120, 96);
  EXPECT_DOUBLE_EQ(view.ScrollFraction(), 0.0);
}

}  // namespace
}  // namespace vlt3
