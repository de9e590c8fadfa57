/*
 * Draws onto small in-memory bitmaps and reads the pixels back to pin down how the drawing
 * functions fill, blend, clip and round. Each test builds its own bitmaps, paints them, then
 * checks single pixels with LICE_GetPixel or totals with CountPixels and Coverage, so no state
 * passes from one test to the next. Expected totals come from geometry, such as the number of
 * pixel centres inside a shape. Several tests keep reusing one bitmap, and there the clears
 * between steps matter, because each count covers everything painted since the last one.
 */
#include "platform/gfx/draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "platform/gfx/bitmap.h"

namespace {

constexpr LICE_pixel kBlack = LICE_RGBA(0, 0, 0, 255);
constexpr LICE_pixel kWhite = LICE_RGBA(255, 255, 255, 255);

// Compares whole pixels, alpha included, so opaque black and an untouched pixel of value 0 count
// as different values.
int CountPixels(const LICE_IBitmap& bm, LICE_pixel value) {
  int count = 0;
  for (int y = 0; y < bm.getHeight(); ++y) {
    for (int x = 0; x < bm.getWidth(); ++x) count += LICE_GetPixel(&bm, x, y) == value;
  }
  return count;
}

TEST(Draw, FillModesCopyBlendAndSaturatingAdd) {
  LICE_MemBitmap bm(4, 1);
  LICE_Clear(&bm, LICE_RGBA(200, 10, 0, 255));
  LICE_FillRect(&bm, 0, 0, 1, 1, LICE_RGBA(1, 2, 3, 255), 1.0f, LICE_BLIT_MODE_COPY);
  // At alpha 0.5 each channel lands halfway between old and new: (200 + 0) / 2 = 100, (10 + 210) /
  // 2 = 110, (0 + 100) / 2 = 50.
  LICE_FillRect(&bm, 1, 0, 1, 1, LICE_RGBA(0, 210, 100, 255), 0.5f, LICE_BLIT_MODE_COPY);
  // Adding gives 200 + 100 = 300, which stops at 255 rather than wrapping to 44; green and blue
  // reach 110 and 100.
  LICE_FillRect(&bm, 2, 0, 1, 1, LICE_RGBA(100, 100, 100, 255), 1.0f, LICE_BLIT_MODE_ADD);
  LICE_FillRect(&bm, 3, 0, 1, 1, LICE_RGBA(100, 100, 100, 255), 0.0f, LICE_BLIT_MODE_ADD);
  EXPECT_EQ(LICE_GetPixel(&bm, 0, 0), LICE_RGBA(1, 2, 3, 255));
  EXPECT_EQ(LICE_GetPixel(&bm, 1, 0), LICE_RGBA(100, 110, 50, 255));
  EXPECT_EQ(LICE_GetPixel(&bm, 2, 0), LICE_RGBA(255, 110, 100, 255));
  EXPECT_EQ(LICE_GetPixel(&bm, 3, 0), LICE_RGBA(200, 10, 0, 255));
}

TEST(Draw, SubBitmapViewNeverTouchesItsParentOutside) {
  LICE_MemBitmap parent(12, 10);
  LICE_Clear(&parent, kBlack);
  LICE_SubBitmap view(&parent, 2, 2, 8, 6);
  ASSERT_EQ(view.getWidth(), 8);
  // The row span is the parent's 12, not the view's 8: stepping down one row in the view must skip
  // the parent's pixels on both sides.
  ASSERT_EQ(view.getRowSpan(), 12);
  LICE_FillRect(&view, -5, -5, 100, 100, kWhite, 1.0f, LICE_BLIT_MODE_COPY);
  LICE_Line(&view, -50, 3, 50, 3, LICE_RGBA(9, 9, 9, 255), 1.0f, 0);
  LICE_FillCircle(&view, 4, 3, 40, kWhite, 1.0f, 0, true);
  // Each of these reaches one row or column past the view.
  LICE_DrawRect(&view, 1, 1, 6, 6, kWhite, 1.0f, 0);
  LICE_Line(&view, 0, 0, 7, 7, kWhite, 1.0f, 0);
  LICE_ThickLine(&view, -3, 2, 11, 4, 12, kWhite, 1.0f, 0);
  LICE_PutPixel(&view, 8, 0, kWhite, 1.0f, 0);
  LICE_PutPixel(&view, 0, 6, kWhite, 1.0f, 0);
  // The view's (8, 0) is the parent's (10, 2), which holds opaque black. Reading 0 shows that the
  // read is bounded by the view and does not reach through to the parent.
  EXPECT_EQ(LICE_GetPixel(&view, 8, 0), 0u);
  EXPECT_EQ(LICE_GetPixel(&view, 0, 6), 0u);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 10 && y >= 2 && y < 8;
      // Checks both directions at once: a pixel outside the view must still be black, and one
      // inside must have been painted, whether white or the dark grey of the line.
      EXPECT_EQ(LICE_GetPixel(&parent, x, y) == kBlack, !inside) << x << "," << y;
    }
  }
  // A view reaching past its parent is clipped to it; one wholly outside has no pixels.
  LICE_SubBitmap overhang(&parent, 8, 7, 10, 10);
  // From column 8 of 12 there are 4 columns left, and from row 7 of 10 there are 3 rows.
  EXPECT_EQ(overhang.getWidth(), 4);
  EXPECT_EQ(overhang.getHeight(), 3);
  LICE_SubBitmap outside(&parent, 20, 0, 4, 4);
  EXPECT_EQ(outside.getBits(), nullptr);
  EXPECT_EQ(outside.getWidth(), 0);
  // The view has no pixel memory here, so the fill has to return before it writes.
  LICE_FillRect(&outside, 0, 0, 4, 4, kWhite, 1.0f, 0);
  // One that starts left of and above its parent begins at the parent's corner.
  LICE_Clear(&parent, kBlack);
  // The part left of and above the parent is cut off the size, not shifted: -2 + 5 = 3 columns and
  // -3 + 6 = 3 rows remain, so the fill below whitens parent pixels (0, 0) to (2, 2).
  LICE_SubBitmap corner(&parent, -2, -3, 5, 6);
  ASSERT_EQ(corner.getWidth(), 3);
  ASSERT_EQ(corner.getHeight(), 3);
  LICE_FillRect(&corner, 0, 0, 3, 3, kWhite, 1.0f, 0);
  EXPECT_EQ(CountPixels(parent, kWhite), 9);
  EXPECT_EQ(LICE_GetPixel(&parent, 2, 2), kWhite);
}

// The white pixel at (1, 1) exists in both the 2 x 2 and the 3 x 2 size, so losing it means the
// resize cleared the memory. Asking for the current size keeps the contents, a side of zero or
// less succeeds and empties both sides, and a side above kMaxSide is refused with size and pixels
// unchanged.
TEST(Draw, MemBitmapResizeClearsOnlyOnAChangeAndRefusesOversizes) {
  struct Case {
    int width, height;
    bool ok;
    int got_width, got_height;
    bool kept;
  };
  constexpr int kOver = LICE_MemBitmap::kMaxSide + 1;
  const Case cases[] = {
      {2, 2, true, 2, 2, true},  {3, 2, true, 3, 2, false},     {-5, 4, true, 0, 0, false},
      {3, 0, true, 0, 0, false}, {kOver, 1, false, 2, 2, true}, {1, kOver, false, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    LICE_MemBitmap bm(2, 2);
    LICE_PutPixel(&bm, 1, 1, kWhite, 1.0f, 0);
    EXPECT_EQ(bm.resize(c.width, c.height), c.ok);
    EXPECT_EQ(bm.getWidth(), c.got_width);
    EXPECT_EQ(bm.getHeight(), c.got_height);
    // On a bitmap emptied to 0 x 0 this read is out of range and gives 0, which counts as not
    // kept.
    EXPECT_EQ(LICE_GetPixel(&bm, 1, 1) == kWhite, c.kept);
  }
}

TEST(Draw, CoordinatesNearTheIntLimitsClipWithoutOverflow) {
  LICE_MemBitmap bm(8, 8);
  // The far edge is INT_MIN + INT_MAX = -1, left of and above the bitmap, so nothing is painted.
  LICE_FillRect(&bm, INT_MIN, INT_MIN, INT_MAX, INT_MAX, kWhite, 1.0f, 0);
  EXPECT_EQ(CountPixels(bm, kWhite), 0);
  // The right edge, INT_MAX - 1 + INT_MAX, does not fit in an int, so the sum needs a wider type
  // or clipping first.
  LICE_FillRect(&bm, INT_MAX - 1, 0, INT_MAX, 8, kWhite, 1.0f, 0);
  LICE_FillRect(&bm, -4, -4, INT_MAX, INT_MAX, kWhite, 1.0f, 0);
  EXPECT_EQ(CountPixels(bm, kWhite), 64);
  LICE_Clear(&bm, kBlack);
  // The horizontal distance is 2^32 - 1, too large for an int, yet just the 8 pixels of row 3 are
  // visible.
  LICE_Line(&bm, INT_MIN, 3, INT_MAX, 3, kWhite, 1.0f, 0);
  EXPECT_EQ(CountPixels(bm, kWhite), 8);
  LICE_DrawRect(&bm, INT_MIN, INT_MIN, INT_MAX, INT_MAX, kWhite, 1.0f, 0);
  // The centre is about 1.41e30 from the bitmap and the radius 1e30, so the circle misses it. The
  // values also lie far outside the int range, where a direct float to int conversion is
  // undefined.
  LICE_FillCircle(&bm, 1e30f, -1e30f, 1e30f, kWhite, 1.0f, 0, true);
  // The last four arguments are edges, not a position and size. The ellipse is centred next to the
  // origin and covers all 64 pixels.
  LICE_FillEllipse(&bm, INT_MIN, INT_MIN, INT_MAX, INT_MAX, kWhite, 1.0f, 0);
  EXPECT_EQ(CountPixels(bm, kWhite), 64);
}

// The pixel count is the longer of the two distances plus one: (9, 2) to (0, 6) spans 9 columns
// and 4 rows, giving 10 pixels. The cases include a single point and lines running upwards and
// leftwards.
TEST(Draw, LinesDrawBothEndsOncePerPixel) {
  struct Case {
    int x1, y1, x2, y2;
    int pixels;
  };
  for (const Case& c : {Case{1, 1, 1, 1, 1}, Case{0, 0, 9, 0, 10}, Case{2, 9, 2, 0, 10},
                        Case{0, 0, 9, 9, 10}, Case{9, 2, 0, 6, 10}, Case{3, 0, 5, 9, 10}}) {
    LICE_MemBitmap bm(10, 10);
    LICE_Clear(&bm, kBlack);
    // Additive drawing shows a pixel drawn twice as brighter than one drawn once.
    LICE_Line(&bm, c.x1, c.y1, c.x2, c.y2, LICE_RGBA(100, 0, 0, 0), 1.0f, LICE_BLIT_MODE_ADD);
    EXPECT_EQ(LICE_GetPixel(&bm, c.x1, c.y1), LICE_RGBA(100, 0, 0, 255));
    EXPECT_EQ(LICE_GetPixel(&bm, c.x2, c.y2), LICE_RGBA(100, 0, 0, 255));
    // A pixel drawn twice would have red 200 and drop out of this count. The colour's own alpha is
    // 0, so adding it leaves the background's 255 as it was.
    EXPECT_EQ(CountPixels(bm, LICE_RGBA(100, 0, 0, 255)), c.pixels);
  }
}

TEST(Draw, RectOutlineSitsOnTheOutermostPixels) {
  LICE_MemBitmap bm(6, 5);
  LICE_Clear(&bm, kBlack);
  LICE_DrawRect(&bm, 1, 1, 4, 3, LICE_RGBA(50, 0, 0, 0), 1.0f, LICE_BLIT_MODE_ADD);
  // A 4 x 3 outline has 2 * 4 + 2 * 3 - 4 = 10 pixels, as each corner belongs to two sides.
  // Additive drawing makes a corner painted twice show as red 100.
  EXPECT_EQ(CountPixels(bm, LICE_RGBA(50, 0, 0, 255)), 10);
  EXPECT_EQ(LICE_GetPixel(&bm, 2, 2), kBlack);
  EXPECT_EQ(LICE_GetPixel(&bm, 4, 3), LICE_RGBA(50, 0, 0, 255));
}

// Sums red as a fraction of full, so white drawn on black gives the covered area in pixels, with
// antialiased edge pixels counted in part.
double Coverage(const LICE_IBitmap& bm) {
  double sum = 0;
  for (int y = 0; y < bm.getHeight(); ++y) {
    for (int x = 0; x < bm.getWidth(); ++x) sum += LICE_GETR(LICE_GetPixel(&bm, x, y)) / 255.0;
  }
  return sum;
}

TEST(Draw, AntialiasedCirclesCoverTheirAreaSymmetricallyAndNoFurther) {
  for (const float r : {0.5f, 2.5f, 7.25f}) {
    SCOPED_TRACE(r);
    LICE_MemBitmap bm(41, 41);
    LICE_Clear(&bm, kBlack);
    // Here the coordinate 20.0 means the middle of pixel 20, so the 41 x 41 bitmap mirrors around
    // it as 40 - x. The ellipse and polygon calls below instead put pixel centres at halves.
    LICE_FillCircle(&bm, 20.0f, 20.0f, r, kWhite, 1.0f, LICE_BLIT_MODE_COPY, true);
    const double area = std::numbers::pi * r * r;
    EXPECT_NEAR(Coverage(bm), area, 0.05 * area);
    for (int y = 0; y < 41; ++y) {
      for (int x = 0; x < 41; ++x) {
        const LICE_pixel p = LICE_GetPixel(&bm, x, y);
        if (std::hypot(x - 20.0, y - 20.0) > r + 1.0) {
          EXPECT_EQ(p, kBlack) << x << "," << y;
        }
        EXPECT_EQ(p, LICE_GetPixel(&bm, 40 - x, y));
        EXPECT_EQ(p, LICE_GetPixel(&bm, x, 40 - y));
        EXPECT_EQ(p, LICE_GetPixel(&bm, y, x));
      }
    }
  }
}

TEST(Draw, ShapesFillPixelCentresInside) {
  LICE_MemBitmap bm(12, 12);
  LICE_Clear(&bm, kBlack);
  LICE_FillEllipse(&bm, 1, 1, 11, 11, kWhite, 1.0f, 0);
  const int disc = CountPixels(bm, kWhite);
  // The edges 1 and 11 give a radius of 5 and an area of about 78.5; hard-edged pixels can only
  // approximate that, hence the tolerance.
  EXPECT_NEAR(disc, std::numbers::pi * 25, 6);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(LICE_GetPixel(&bm, x, y), LICE_GetPixel(&bm, 11 - x, y));
  }
  // A ring of pen 2 plus its inside (the ellipse inset by 2) is the whole disc.
  LICE_MemBitmap ring(12, 12);
  LICE_Clear(&ring, kBlack);
  LICE_FrameEllipse(&ring, 1, 1, 11, 11, 2, kWhite, 1.0f, 0);
  LICE_FillEllipse(&ring, 3, 3, 9, 9, LICE_RGBA(0, 0, 255, 255), 1.0f, 0);
  // A gap between ring and inside would stay black and lower the sum, and blue spilling past the
  // disc would raise it.
  EXPECT_EQ(CountPixels(ring, kWhite) + CountPixels(ring, LICE_RGBA(0, 0, 255, 255)), disc);
  // A frame without a pen draws nothing.
  LICE_Clear(&ring, kBlack);
  LICE_FrameEllipse(&ring, 1, 1, 11, 11, 0, kWhite, 1.0f, 0);
  LICE_FrameRoundRect(&ring, 1, 1, 11, 11, 4, 4, -1, kWhite, 1.0f, 0);
  EXPECT_EQ(CountPixels(ring, kBlack), 144);

  LICE_Clear(&bm, kBlack);
  LICE_FillRoundRect(&bm, 0, 0, 10, 6, 4, 4, kWhite, 1.0f, 0);
  EXPECT_EQ(LICE_GetPixel(&bm, 0, 0), kBlack);
  EXPECT_EQ(LICE_GetPixel(&bm, 5, 0), kWhite);
  EXPECT_EQ(LICE_GetPixel(&bm, 0, 3), kWhite);
  // The 4, 4 are the full width and height of the corner ellipse, so its radius is 2. The corner
  // pixel's centre (0.5, 0.5) is 2.12 from (2, 2) and falls outside, while its neighbour at 1.58
  // stays in: one pixel is lost per corner.
  EXPECT_EQ(CountPixels(bm, kWhite), 60 - 4);
  LICE_Clear(&bm, kBlack);
  LICE_FrameRoundRect(&bm, 0, 0, 10, 6, 0, 0, 1, kWhite, 1.0f, 0);
  EXPECT_EQ(CountPixels(bm, kWhite), 2 * 10 + 2 * 4);

  LICE_Clear(&bm, kBlack);
  const float xs[] = {0, 8, 0};
  const float ys[] = {0, 0, 8};
  LICE_FillPolygon(&bm, xs, ys, 3, kWhite, 1.0f, 0, LICE_FILL_ALTERNATE);
  // Centres exactly on the slanted edge x + y = 8, such as (7.5, 0.5), are not filled.
  EXPECT_EQ(CountPixels(bm, kWhite), 28);  // rows of 7, 6, ..., 1 centres
  // Corners on pixel centres: the row through the side corners is crossed once on each side.
  LICE_Clear(&bm, kBlack);
  const float dxs[] = {4.5f, 8.5f, 4.5f, 0.5f};
  const float dys[] = {0.5f, 4.5f, 8.5f, 4.5f};
  LICE_FillPolygon(&bm, dxs, dys, 4, kWhite, 1.0f, 0, LICE_FILL_ALTERNATE);
  // Counting a side corner twice would flip the alternate rule back to outside and leave this row
  // empty.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(LICE_GetPixel(&bm, x, 4), kWhite) << x;
  LICE_Clear(&bm, kBlack);
  // Pen 3 around y = 5.5 spans 4 to 7, which holds the centres of rows 4, 5 and 6.
  LICE_ThickLine(&bm, 1, 5.5f, 9, 5.5f, 3, kWhite, 1.0f, 0);
  EXPECT_EQ(LICE_GetPixel(&bm, 5, 4), kWhite);
  EXPECT_EQ(LICE_GetPixel(&bm, 5, 6), kWhite);
  EXPECT_EQ(LICE_GetPixel(&bm, 5, 7), kBlack);
}

TEST(Draw, NothingForZeroAlphaOrNullTarget) {
  LICE_MemBitmap bm(4, 4);
  LICE_FillRect(&bm, 0, 0, 4, 4, kWhite, 0.0f, 0);
  // NaN fails every ordered comparison, so a check written as alpha <= 0 would let it through.
  LICE_FillRect(&bm, 0, 0, 4, 4, kWhite, std::nanf(""), 0);
  LICE_FillCircle(&bm, 2, 2, 3, kWhite, -1.0f, 0, true);
  // A new bitmap starts with all pixels 0, so 16 zeros mean that none of the three calls wrote
  // anything.
  EXPECT_EQ(CountPixels(bm, 0), 16);
  LICE_FillRect(nullptr, 0, 0, 4, 4, kWhite, 1.0f, 0);
  LICE_MemBitmap empty;
  LICE_Line(&empty, 0, 0, 3, 3, kWhite, 1.0f, 0);
  EXPECT_EQ(LICE_GetPixel(&empty, 0, 0), 0u);
}

}  // namespace
