#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/png_io.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/ui_windowing_fixture.h"
#include "views/virtual_table.h"
#include "views_test_show.h"

namespace vlt3 {
namespace {

using test::RgbAt;
using ui::ColorWord;
using ui::TableView;

int S(int n, int dpi) { return (n * dpi + 48) / 96; }

unsigned Rgb(ColorWord c) {
  return (static_cast<unsigned>(ui::RedOf(c)) << 16) |
         (static_cast<unsigned>(ui::GreenOf(c)) << 8) | static_cast<unsigned>(ui::BlueOf(c));
}

int CountPixels(const LICE_IBitmap& bitmap, const RECT& r, unsigned rgb) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += RgbAt(bitmap, x, y) == rgb ? 1 : 0;
  }
  return n;
}

// The events view painted into a bitmap as the main window would, written as a PNG.
class EventsViewPaintTest : public test::UiWindowingTest,
                            public ::testing::WithParamInterface<int> {};

TEST_P(EventsViewPaintTest, PaintsTheEventsView) {
  const int d = GetParam();
  UseDpi(d);
  const ui::ThemeColors& c = ui::ThemeManager::Get().colors;
  ShowProject show = test::MakeViewsTestShow();
  for (int i = 0; i < 30; ++i) {
    Event event;
    event.id = "p" + std::to_string(i);
    event.positionSeconds = 40.0 + i;
    event.token = "Goto";
    show.timecodes[0].tracks[0].events.push_back(event);
  }
  show.timecodes[0].endSeconds = 200.0;
  show.selection.SetSingle(SelectionEntityKind::kEvent, "e1");

  VirtualTable table;
  table.SyncFromProject(show);
  // Narrower than the column minima and shorter than the rows: both scrollbars.
  const RECT bounds{S(10, d), S(10, d), S(10, d) + S(560, d), S(10, d) + S(300, d)};
  table.SetBounds(bounds);
  ui::SystemBitmap sheet(S(580, d), S(320, d));
  ASSERT_NE(sheet.getBits(), nullptr);
  ui::LiceDrawingBackend backend(&sheet);
  backend.FillRectSolid(RECT{0, 0, sheet.getWidth(), sheet.getHeight()}, c[ui::kWindowBackground]);
  table.Paint(backend, c, d);
  RECT time;
  ASSERT_TRUE(table.TryGetCellRect(0, 2, time));
  const POINT affordance{time.right - S(14, d), time.top + (time.bottom - time.top) / 2};
  table.UpdateHover(affordance);
  table.Paint(backend, c, d);

  const std::string path =
      std::string(VLT3_VIEWS_OUTPUT_DIR) + "/events_view_" + std::to_string(d) + ".png";
  ASSERT_TRUE(gfx::WritePngFile(path, sheet).ok) << path;

  // Geometry follows the DPI.
  EXPECT_EQ(table.RowHeightPx(), S(26, d));
  EXPECT_EQ(table.HeaderRect().bottom - table.HeaderRect().top, S(20, d));
  EXPECT_FALSE(ui::IsRectEmpty(table.VScrollRect()));
  EXPECT_FALSE(ui::IsRectEmpty(table.HScrollRect()));
  EXPECT_EQ(table.VScrollRect().right - table.VScrollRect().left, S(8, d));
  EXPECT_EQ(table.HeaderDisplayText(*ui::FindColumnDef(TableView::kEvents, 2)), "Time (30fps)");

  // The hovered Time cell of the selected row shows its affordance: the square hit test, the
  // hover outline lines at both edges and the pencil icon.
  VirtualTable::CellHitResult hit;
  ASSERT_TRUE(table.TryHitTestCell(affordance, hit));
  EXPECT_TRUE(hit.onEditAffordance);
  EXPECT_TRUE(hit.rowSelected);
  EXPECT_EQ(hit.entityId, "e1");
  const int s = S(16, d);
  ASSERT_TRUE(table.TryHitTestCell(POINT{affordance.x - s / 2 - 1, affordance.y}, hit));
  EXPECT_FALSE(hit.onEditAffordance);
  ASSERT_TRUE(table.TryHitTestCell(POINT{affordance.x + (s + 1) / 2 - 1, affordance.y}, hit));
  EXPECT_TRUE(hit.onEditAffordance);
  const unsigned hover = Rgb(c[ui::kHoverOutline]);
  EXPECT_EQ(RgbAt(sheet, time.left, affordance.y), hover);
  EXPECT_EQ(RgbAt(sheet, time.right - 1, affordance.y), hover);
  const int half = S(12, d) / 2;
  const RECT icon{affordance.x - half, affordance.y - half, affordance.x + half,
                  affordance.y + half};
  const unsigned washedRow = RgbAt(sheet, time.left + 2, time.top + 3);
  EXPECT_LT(CountPixels(sheet, icon, washedRow), (2 * half) * (2 * half));

  // The selected row is washed lighter than a plain one; the disabled row is mixed exactly.
  RECT plain;
  ASSERT_TRUE(table.TryGetCellRect(1, 2, plain));
  const unsigned plainPixel = RgbAt(sheet, plain.left + 2, plain.top + 3);
  EXPECT_EQ(plainPixel, Rgb(c[ui::kSurface]));
  EXPECT_NE(washedRow, plainPixel);
  EXPECT_GT(washedRow & 0xFF, plainPixel & 0xFF);
  RECT disabled;
  ASSERT_TRUE(table.TryGetCellRect(3, 2, disabled));
  auto mix = [&](int shift) {
    const unsigned a = (Rgb(c[ui::kSurface]) >> shift) & 0xFF;
    const unsigned b = (Rgb(c[ui::kSecondaryText]) >> shift) & 0xFF;
    return ((a * 93 + b * 7) / 100) << shift;
  };
  EXPECT_EQ(RgbAt(sheet, disabled.left + 2, disabled.top + 3), mix(16) | mix(8) | mix(0));

  // State markers: the locked and the disabled rows draw an indicator, the plain row none.
  RECT marker;
  ASSERT_TRUE(table.TryGetCellRect(2, 100, marker));
  EXPECT_LT(CountPixels(sheet, marker, Rgb(c[ui::kSurface])),
            (marker.right - marker.left) * (marker.bottom - marker.top - 1));
  ASSERT_TRUE(table.TryGetCellRect(1, 100, marker));
  EXPECT_EQ(CountPixels(sheet, RECT{marker.left, marker.top, marker.right, marker.bottom - 1},
                        Rgb(c[ui::kSurface])),
            (marker.right - marker.left) * (marker.bottom - marker.top - 1));

  // Swatches: the track dot and the region bar in their colours.
  RECT track;
  ASSERT_TRUE(table.TryGetCellRect(1, 1, track));
  const int cy = track.top + (track.bottom - track.top) / 2;
  EXPECT_EQ(RgbAt(sheet, track.left + S(8, d) + S(8, d) / 2, cy), 0xFF0000u);
  RECT region;
  ASSERT_TRUE(table.TryGetCellRect(1, 0, region));
  EXPECT_EQ(RgbAt(sheet, region.left + S(8, d) + S(5, d) / 2, cy), 0x5A80A0u);

  // Seams: the selected row's bottom edge in the strong seam, a plain one in the seam.
  EXPECT_EQ(RgbAt(sheet, plain.left + 2, time.bottom - 1), Rgb(c[ui::kStrongSeam]));
  EXPECT_EQ(RgbAt(sheet, plain.left + 2, plain.bottom - 1), Rgb(c[ui::kSeam]));
  // The header: the sorted Time column draws its caption and triangle in the text colour;
  // the Token caption stays secondary.
  const RECT header = table.HeaderRect();
  const RECT timeHeader{time.left, header.top, time.right, header.bottom};
  EXPECT_GT(CountPixels(sheet, timeHeader, Rgb(c[ui::kText])), 0);
  RECT token;
  ASSERT_TRUE(table.TryGetCellRect(1, 3, token));
  EXPECT_EQ(CountPixels(sheet, RECT{token.left, header.top, token.right, header.bottom},
                        Rgb(c[ui::kText])),
            0);
  // The vertical thumb is drawn over its track.
  const RECT vbar = table.VScrollRect();
  EXPECT_LT(CountPixels(sheet, vbar, Rgb(c[ui::kSurface])),
            (vbar.right - vbar.left) * (vbar.bottom - vbar.top));
}

INSTANTIATE_TEST_SUITE_P(Dpi, EventsViewPaintTest, ::testing::Values(96, 192));

}  // namespace
}  // namespace vlt3
