/*
 * Paints the widget painters onto one in-memory bitmap at a given DPI, saves it as a PNG for
 * viewing, and checks chosen rectangles and pixels. Layout numbers are written for 96 DPI and pass
 * through S, so the same test body serves both scales. The painters share one backend over the
 * sheet, and the part rectangles they hand back are compared with the expected geometry. The
 * colour samples come last, since they read what the earlier rows left on the sheet and reuse
 * their rectangles.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/png_io.h"
#include "ui/caption_text.h"
#include "ui/lice_drawing_backend.h"
#include "ui/owner_draw_scrollbar.h"
#include "ui/primitive_painters.h"
#include "ui/seams.h"
#include "ui/system_bitmap.h"
#include "ui_windowing_fixture.h"

namespace vlt3 {
namespace {

using test::RgbAt;
using ui::ColorWord;

// Scales a 96-DPI length to dpi; adding 48, half of 96, rounds to nearest for lengths that are not
// negative. S(22, 96) is 22, and S(22, 192) is (4224 + 48) / 96 = 44.
int S(int n, int dpi) { return (n * dpi + 48) / 96; }

// Every painter on one sheet, at a DPI, written as a PNG beside the test binary.
class WidgetGalleryTest : public test::UiWindowingTest,
                          public ::testing::WithParamInterface<int> {};

TEST_P(WidgetGalleryTest, PaintsEveryWidget) {
  const int d = GetParam();
  UseDpi(d);
  const ui::ThemeColors& c = ui::ThemeManager::Get().colors;
  ui::SystemBitmap sheet(S(760, d), S(520, d));
  // Without pixel memory there is nothing to draw on or sample, so the test stops before a backend
  // is built over the sheet.
  ASSERT_NE(sheet.getBits(), nullptr);
  ui::LiceDrawingBackend backend(&sheet);
  backend.FillRectSolid(RECT{0, 0, sheet.getWidth(), sheet.getHeight()}, c[ui::kWindowBackground]);

  // Row 1: indicators, then pills.
  int x = S(8, d);
  // Casts 0 to 6 to the indicator kinds, so the order of the enum decides which slot shows which
  // kind. At 96 DPI the slots start at 8, 30, 52 and so on; the last ends at 158, clear of the
  // first pill at 170.
  for (int kind = 0; kind <= 6; ++kind) {
    const RECT slot{x, S(8, d), x + S(18, d), S(32, d)};
    PaintPrimitiveIndicator(backend, slot, {static_cast<PrimitiveIndicatorKind>(kind), 0x33CC66},
                            d);
    x += S(22, d);
  }
  // Kept in a variable because the value bounds are worked out from the same rectangle near the
  // end of the test.
  const RECT pillRect{S(170, d), S(4, d), S(300, d), S(44, d)};
  PrimitivePillSpec pill;
  pill.label = "Fade in";
  pill.value = "2.5s";
  pill.indicator = {PrimitiveIndicatorKind::kDot, 0xE0A020};
  pill.interactive = true;
  pill.hovered = true;
  pill.editable = true;
  PaintPrimitivePill(backend, pillRect, pill, d);
  PrimitivePillSpec dots;
  dots.label = "Peers";
  dots.value = "2 online";
  // The count matches the three dotColors entries set below, so with perDotColors on, each dot has
  // a colour of its own.
  dots.dotCount = 3;
  dots.perDotColors = true;
  dots.dotColors[0] = 0x20C040;
  dots.dotColors[1] = 0xC0C020;
  dots.dotColors[2] = 0xC02020;
  PaintPrimitivePill(backend, RECT{S(305, d), S(4, d), S(445, d), S(44, d)}, dots, d);
  PrimitivePillSpec swatch;
  swatch.label = "Colour";
  swatch.showSwatch = true;
  swatch.swatchColor = 0x3366CC;
  const RECT swatchPill{S(450, d), S(4, d), S(530, d), S(44, d)};
  PaintPrimitivePill(backend, swatchPill, swatch, d);
  PrimitivePillSpec right;
  right.label = "Frame rate";
  right.value = "29.97";
  right.alignValueRight = true;
  right.boldValue = true;
  right.leadingDivider = true;
  PaintPrimitivePill(backend, RECT{S(535, d), S(4, d), S(650, d), S(44, d)}, right, d);

  // Row 2: buttons in each style and flag, and a split button.
  x = S(8, d);
  const int buttonTop = S(56, d);
  const int buttonBottom = buttonTop + S(26, d);
  const PrimitiveButtonSpec buttons[] = {
      {.label = "Raised"},
      {.label = "Base", .style = 1},
      {.label = "Hovered", .style = 2, .hovered = true},
      {.label = "Pressed", .style = 3, .pressed = true},
      {.label = "Disabled", .disabled = true},
      {.label = "Menu", .dropArrow = true},
      {.label = "Compact", .compact = true},
      {.label = "Add", .iconOnly = true, .iconId = 3001},
      {.label = "Accent", .accentBar = true, .accentColor = 0xD04080, .framed = true},
      {.label = "Copy", .iconId = 3003},
  };
  // Button widths come from measuring, so only the first button has a left edge known in advance,
  // S(8, d). That is why the later colour sample is taken from the first one.
  for (const PrimitiveButtonSpec& look : buttons) {
    const int width = MeasurePrimitiveButtonWidth(backend, look, d);
    PaintPrimitiveButton(backend, RECT{x, buttonTop, x + width, buttonBottom}, look, d);
    x += width + S(4, d);
  }
  PrimitiveSplitButtonSpec split;
  split.label = "Add event";
  split.secondaryText = "Q";
  split.iconId = 3001;
  split.dropHovered = true;
  // The control is made exactly as wide as its own measurement, so the painter has to fit both
  // parts into that width.
  const int splitWidth = MeasurePrimitiveSplitButtonWidth(backend, split, d);
  RECT mainPart{}, dropPart{};
  const RECT splitRect{S(8, d), S(90, d), S(8, d) + splitWidth, S(116, d)};
  PaintPrimitiveSplitButton(backend, splitRect, split, d, &mainPart, &dropPart);
  // The drop part is one pixel wider than its scaled 22, and that pixel does not scale: 23 at 96
  // DPI and 45 at 192. Its left column is sampled below as a strong seam.
  EXPECT_EQ(dropPart.right - dropPart.left, S(22, d) + 1);
  EXPECT_EQ(dropPart.right, splitRect.right);

  // Row 3: section headers, navigator rows, a tab row.
  RECT collapse{}, add{};
  const RECT header{S(8, d), S(124, d), S(300, d), S(148, d)};
  PaintPrimitiveSectionHeader(backend, header,
                              {.title = "Timecodes and their tracks",
                               .expanded = true,
                               .hovered = true,
                               .seamTop = true,
                               .seamBottom = true,
                               .showAdd = true},
                              d, &collapse, &add);
  // The add area is the larger of an 11-unit middle with 5 on both sides and a 20-unit minimum. At
  // 192 DPI that is max(10 + 22 + 10, 40) = 42.
  EXPECT_EQ(add.right - add.left, std::max(S(5, d) + S(11, d) + S(5, d), S(20, d)));
  // Pins one plain number, so the check does not rest on the scaled formula alone.
  if (d == 96) {
    EXPECT_EQ(add.right - add.left, 21);
  }
  const PrimitiveNavigatorRowSpec rows[] = {
      {.label = "Intro",
       .secondaryText = "12",
       .indicator = {PrimitiveIndicatorKind::kDot, 0x20A0E0},
       .selected = true,
       .seamBottom = true},
      {.label = "Verse",
       .indicator = {PrimitiveIndicatorKind::kBar, 0xE06020},
       .hovered = true,
       .showStateButtons = true,
       .locked = true},
      {.label = "Chorus",
       .indicator = {PrimitiveIndicatorKind::kLock, 0xC0C0C0},
       .showStateButtons = true,
       .disabled = true},
      {.label = "A name far too long for this row to show whole", .secondaryText = "9"},
  };
  int rowTop = S(152, d);
  for (const PrimitiveNavigatorRowSpec& row : rows) {
    RECT lock{}, disable{}, name{};
    PaintPrimitiveNavigatorRow(backend, RECT{S(8, d), rowTop, S(300, d), rowTop + S(24, d)}, row, d,
                               &lock, &disable, &name);
    // The right edge of the name area is the same for rows with and without state buttons, and for
    // the label that is too long: 290 at 96 DPI.
    EXPECT_EQ(name.right, S(300, d) - S(10, d));
    rowTop += S(24, d);
  }
  const PrimitiveTabItemSpec tabs[] = {{"Events", false, true, false},
                                       {"Tracks", true, false, false},
                                       {"Hidden", false, false, true},
                                       {"Markers / Regions", false, false, false},
                                       {"Timecodes", false, false, false}};
  // Left uninitialised, so the zero expected for the hidden tab has to be written by the painter.
  RECT tabRects[5];
  PaintPrimitiveTabRow(backend, RECT{S(310, d), S(124, d), S(750, d), S(152, d)}, {tabs, 5}, d,
                       tabRects, 5);
  EXPECT_EQ(tabRects[0].left, S(310, d));
  // The third tab is the only one with its last flag set, and it gets an empty rectangle instead
  // of a place in the row.
  EXPECT_EQ(tabRects[2].right, 0);

  // Row 4: seams, captions, scrollbars.
  const RECT pane{S(310, d), S(160, d), S(500, d), S(250, d)};
  backend.FillRectSolid(pane, c[ui::kSurface]);
  // Bands start 12 units apart, at 172, 184, 196, 208 and 220 for 96 DPI, and are 4 pixels high at
  // either scale. The samples below rely on kind 2 and kind 5 landing at these offsets.
  for (int kind = 1; kind <= 5; ++kind) {
    const RECT band{pane.left, pane.top + kind * S(12, d), pane.right,
                    pane.top + kind * S(12, d) + 4};
    ui::DrawSeam(backend, band, ui::SurfaceEdge::kTop, c, static_cast<ui::SeamKind>(kind),
                 ui::ScaledOutlinePx(d, 1));
  }
  ui::DrawOutline(backend, pane, c, ui::SeamKind::kFocus, d, 1);
  ui::DrawCaptionTextUtf8(
      backend, "Caption that is much too long", RECT{S(510, d), S(160, d), S(600, d), S(176, d)},
      DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, c[ui::kSecondaryText], d, false);
  ui::DrawCaptionTextUtf8(backend, "Short", RECT{S(510, d), S(180, d), S(600, d), S(196, d)},
                          DT_SINGLELINE | DT_VCENTER | DT_RIGHT, c[ui::kText], d, false);
  const RECT track{S(740, d), S(160, d), S(750, d), S(300, d)};
  const auto layout = ui::LayoutOwnerDrawScrollbar(
      track, ui::OwnerDrawScrollbarOrientation::kVertical, 0.3, 0.5, d);
  ui::PaintOwnerDrawScrollbar(backend, layout, {.hovered = true, .thumbHovered = true});
  const RECT htrack{S(510, d), S(240, d), S(730, d), S(250, d)};
  ui::PaintOwnerDrawScrollbar(
      backend,
      ui::LayoutOwnerDrawScrollbar(htrack, ui::OwnerDrawScrollbarOrientation::kHorizontal, 0.05,
                                   1.0, d),
      {.hovered = true});

  // Row 5: the 35 icons.
  for (int index = 0; index < 35; ++index) {
    // Centres are 20 units apart for 18-unit icons, so neighbours keep a gap. The last centre is
    // 20 + 34 * 20 = 700, inside the 760-unit sheet.
    const int cx = S(20, d) + index * S(20, d);
    EXPECT_TRUE(backend.DrawIcon(cx, S(480, d), S(18, d), index, c[ui::kText])) << index;
  }

  // The DPI is part of the name, so the two instances do not overwrite each other's picture.
  const std::string path =
      std::string(VLT3_UI_OUTPUT_DIR) + "/widget_gallery_" + std::to_string(d) + ".png";
  const gfx::PngWriteResult written = gfx::WritePngFile(path, sheet);
  ASSERT_TRUE(written.ok) << written.error;
  // Shows only that the written file can be read again; the samples below look at the sheet in
  // memory.
  const gfx::PngReadResult readBack = gfx::ReadPngFile(path);
  ASSERT_TRUE(readBack.ok()) << readBack.error;

  // Colours sampled from the sheet.
  const int dotX = S(8, d) + S(22, d) + S(18, d) / 2;  // the second slot holds the dot
  EXPECT_EQ(RgbAt(sheet, dotX, S(8, d) + (S(32, d) - S(8, d)) / 2), 0x33CC66u);
  const RECT value = PrimitivePillValueBounds(pillRect, d, PrimitiveIndicatorKind::kDot);
  // The value starts after an 8-unit inset, an 8-unit indicator and a 4-unit gap: 170 + 20 = 190
  // at 96 DPI. The top is 4 + 11 + 4 - 1 = 18.
  EXPECT_EQ(value.left, pillRect.left + S(8, d) + S(8, d) + S(4, d));
  EXPECT_EQ(value.top, pillRect.top + S(11, d) + S(4, d) - S(1, d));
  EXPECT_EQ(RgbAt(sheet, swatchPill.left + S(8, d) + S(14, d), S(32, d)), 0x3366CCu);
  // An unhovered base button keeps the surface; the raised one the raised surface.
  EXPECT_EQ(RgbAt(sheet, S(10, d), buttonTop + S(3, d)), c[ui::kRaisedSurface]);
  EXPECT_EQ(RgbAt(sheet, header.left + S(25, d), header.top), c[ui::kStrongSeam]);
  // Samples the top pixel row of the band for kind 2, 20 units in from the left so that the
  // outline around the pane is not hit.
  EXPECT_EQ(RgbAt(sheet, pane.left + S(20, d), pane.top + 2 * S(12, d)), c[ui::kStrongSeam]);
  EXPECT_EQ(RgbAt(sheet, pane.left + S(20, d), pane.top + 5 * S(12, d)), c[ui::kFocusOutline]);
  EXPECT_EQ(RgbAt(sheet, dropPart.left, (dropPart.top + dropPart.bottom) / 2), c[ui::kStrongSeam]);
  const unsigned plus = RgbAt(sheet, S(20, d), S(480, d));  // the plus's centre, near opaque
  // Compares one colour channel at a time, because an edge blended by a step or two would change
  // the packed value as a whole.
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR(static_cast<int>((plus >> shift) & 0xFF),
                static_cast<int>((c[ui::kText] >> shift) & 0xFF), 2);
  }
}

// The factors are exactly 1 and 2, so S gives n and 2n and no expected position depends on
// rounding.
INSTANTIATE_TEST_SUITE_P(Dpi, WidgetGalleryTest, ::testing::Values(96, 192));

}  // namespace
}  // namespace vlt3
