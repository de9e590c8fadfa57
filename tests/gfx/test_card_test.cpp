// One picture with every basic operation, checked at its pixels and kept under the build
// folder as PNG (read back pixel-equal), so a glance shows what the library draws.

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/gfx_test_support.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/png_io.h"

namespace {

using vlt3::gfx::testing::CountDifferences;
using vlt3::gfx::testing::OutputPath;

// The background colour, and the value the checks below compare with to tell that a pixel was left
// alone.
constexpr LICE_pixel kGrey = LICE_RGBA(40, 40, 40, 255);
// No drawing inside the guarded frame can produce this colour: each one there has green above 0,
// and so has any mix of them. A pixel equal to kGuard was therefore never drawn over.
constexpr LICE_pixel kGuard = LICE_RGBA(255, 0, 255, 255);

// Each group of operations has its own area of the card, so the checks of one group are not
// disturbed by the drawing of another and the finished picture can be read as a whole. The checks
// that call for plain grey depend on this: move a shape and its neighbours' margins must be worked
// out again.
TEST(TestCard, DrawsEachOperationWhereExpectedAndRoundTripsThroughPng) {
  LICE_MemBitmap card(160, 100);
  LICE_Clear(&card, kGrey);

  // Copy, blend toward the colour, saturating add.
  LICE_FillRect(&card, 0, 0, 10, 10, LICE_RGBA(200, 0, 0, 255), 1.0f, LICE_BLIT_MODE_COPY);
  LICE_FillRect(&card, 10, 0, 10, 10, LICE_RGBA(200, 0, 0, 255), 1.0f, LICE_BLIT_MODE_COPY);
  // Half of the red below and half of the blue above: 200 x 0.5 = 100 in each channel, hence (100,
  // 0, 100).
  LICE_FillRect(&card, 10, 0, 10, 10, LICE_RGBA(0, 0, 200, 255), 0.5f, LICE_BLIT_MODE_COPY);
  LICE_FillRect(&card, 20, 0, 10, 10, LICE_RGBA(200, 0, 0, 255), 1.0f, LICE_BLIT_MODE_COPY);
  // Red would be 200 + 100 = 300 and must stop at 255 instead of wrapping round; green is 0 + 60 =
  // 60.
  LICE_FillRect(&card, 20, 0, 10, 10, LICE_RGBA(100, 60, 0, 255), 1.0f, LICE_BLIT_MODE_ADD);
  EXPECT_EQ(LICE_GetPixel(&card, 5, 5), LICE_RGBA(200, 0, 0, 255));
  EXPECT_EQ(LICE_GetPixel(&card, 15, 5), LICE_RGBA(100, 0, 100, 255));
  EXPECT_EQ(LICE_GetPixel(&card, 25, 5), LICE_RGBA(255, 60, 0, 255));

  // A guarded frame: the view inside it is drawn past every edge.
  LICE_FillRect(&card, 40, 0, 20, 20, kGuard, 1.0f, 0);
  {
    // The view shares the card's pixels and covers x 42 to 57 and y 2 to 17, which leaves a frame
    // two pixels wide. It refers to the card's memory, so it lives only in this inner scope.
    LICE_SubBitmap view(&card, 42, 2, 16, 16);
    // Covers the whole view, so every pixel inside loses the guard colour even where the later
    // shapes do not reach.
    LICE_FillRect(&view, -100, -100, 300, 300, LICE_RGBA(0, 90, 0, 255), 1.0f, 0);
    LICE_Line(&view, -20, -20, 40, 40, LICE_RGBA(255, 255, 0, 255), 1.0f, 0);
    // Centred on the view's top right corner, so it crosses two edges at once; the ellipse after
    // it crosses the left, right and bottom ones.
    LICE_FillCircle(&view, 15.0f, 0.0f, 12.0f, LICE_RGBA(0, 200, 255, 255), 1.0f, 0, true);
    LICE_FillEllipse(&view, -10, 8, 30, 40, LICE_RGBA(255, 128, 0, 255), 0.5f, 0);
  }
  for (int y = 0; y < 20; ++y) {
    for (int x = 40; x < 60; ++x) {
      const bool border = x < 42 || x >= 58 || y < 2 || y >= 18;
      // Comparing the two conditions checks both ways: a border pixel must still be kGuard, and an
      // inner one must not be.
      EXPECT_EQ(LICE_GetPixel(&card, x, y) == kGuard, border) << x << "," << y;
    }
  }

  // Line ends.
  LICE_Line(&card, 70, 2, 95, 17, LICE_RGBA(255, 255, 255, 255), 1.0f, 0);
  EXPECT_EQ(LICE_GetPixel(&card, 70, 2), LICE_RGBA(255, 255, 255, 255));
  EXPECT_EQ(LICE_GetPixel(&card, 95, 17), LICE_RGBA(255, 255, 255, 255));
  // Both end points belong to the line, and the pixel next to each end must stay untouched.
  EXPECT_EQ(LICE_GetPixel(&card, 69, 2), kGrey);
  EXPECT_EQ(LICE_GetPixel(&card, 96, 17), kGrey);

  // Circles: nothing beyond radius + 1 of the centre.
  const float radii[] = {0.5f, 2.5f, 7.25f};
  // The centres are 110, 130 and 150 and each scan is 20 columns wide (100 to 119, 120 to 139, 140
  // to 159), so no scan sees a neighbouring circle or leaves the card.
  for (int i = 0; i < 3; ++i) {
    const float cx = 110.0f + 20.0f * i;
    LICE_FillCircle(&card, cx, 10.0f, radii[i], LICE_RGBA(255, 255, 255, 255), 1.0f, 0, true);
    for (int y = 0; y < 22; ++y) {
      for (int x = static_cast<int>(cx) - 10; x <= static_cast<int>(cx) + 9; ++x) {
        // The extra pixel leaves room for the antialiased edge: with radius 2.5, only pixels more
        // than 3.5 from the centre must be grey.
        if (std::hypot(x - cx, y - 10.0f) > radii[i] + 1.0f) {
          EXPECT_EQ(LICE_GetPixel(&card, x, y), kGrey) << x << "," << y;
        }
      }
    }
  }

  // The alpha-channel copy at source alpha 0, 128 and 255 over the grey.
  LICE_MemBitmap tint(10, 10);
  const unsigned alphas[] = {0, 128, 255};
  for (int i = 0; i < 3; ++i) {
    // The colour stays the same and only the alpha changes, so any difference between the three
    // squares comes from the source alpha.
    LICE_Clear(&tint, LICE_RGBA(240, 240, 240, alphas[i]));
    LICE_Blit(&card, &tint, 10 * i, 30, 0, 0, 10, 10, 1.0f,
              LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
  }
  EXPECT_EQ(LICE_GetPixel(&card, 5, 35), kGrey);
  // 40 + 200 x 128 / 255, within rounding.
  EXPECT_NEAR(LICE_GETR(LICE_GetPixel(&card, 15, 35)), 140, 1);
  EXPECT_EQ(LICE_GetPixel(&card, 25, 35), LICE_RGBA(240, 240, 240, 255));

  // A 1 x 1 source stretched over a rectangle, nearest and filtered.
  LICE_MemBitmap dot(1, 1);
  LICE_Clear(&dot, LICE_RGBA(30, 160, 90, 255));
  LICE_ScaledBlit(&card, &dot, 40, 30, 30, 20, 0, 0, 1, 1, 1.0f, 0);
  LICE_ScaledBlit(&card, &dot, 80, 30, 30, 20, 0, 0, 1, 1, 1.0f, LICE_BLIT_FILTER_BILINEAR);
  // Scans one pixel beyond the rectangle on every side, so a stretch that is too short or too long
  // fails, as does a filter that fades towards the edges.
  for (int y = 29; y <= 50; ++y) {
    for (const int left : {40, 80}) {
      for (int x = left - 1; x <= left + 30; ++x) {
        const bool inside = x >= left && x < left + 30 && y >= 30 && y < 50;
        EXPECT_EQ(LICE_GetPixel(&card, x, y), inside ? LICE_RGBA(30, 160, 90, 255) : kGrey);
      }
    }
  }

  // Shapes of the window system.
  LICE_FillRoundRect(&card, 0, 60, 40, 90, 12, 12, LICE_RGBA(90, 90, 200, 255), 1.0f, 0);
  LICE_FrameRoundRect(&card, 50, 60, 90, 90, 12, 12, 2, LICE_RGBA(90, 200, 90, 255), 1.0f, 0);
  LICE_FrameEllipse(&card, 100, 60, 140, 90, 3, LICE_RGBA(200, 200, 90, 255), 1.0f, 0);
  const float xs[] = {145, 158, 151};
  const float ys[] = {62, 62, 90};
  LICE_FillPolygon(&card, xs, ys, 3, LICE_RGBA(220, 120, 60, 255), 1.0f, 0, LICE_FILL_WINDING);
  // The corner of the bounding box lies outside the rounding, so it keeps the background.
  EXPECT_EQ(LICE_GetPixel(&card, 0, 60), kGrey);
  EXPECT_EQ(LICE_GetPixel(&card, 20, 75), LICE_RGBA(90, 90, 200, 255));
  // The middle of a framed shape must stay empty; the next line checks that its outline was drawn.
  EXPECT_EQ(LICE_GetPixel(&card, 70, 75), kGrey);
  EXPECT_EQ(LICE_GetPixel(&card, 70, 60), LICE_RGBA(90, 200, 90, 255));
  EXPECT_EQ(LICE_GetPixel(&card, 120, 61), LICE_RGBA(200, 200, 90, 255));
  EXPECT_EQ(LICE_GetPixel(&card, 151, 70), LICE_RGBA(220, 120, 60, 255));

  const std::string path = OutputPath("test_card.png");
  const vlt3::gfx::PngWriteResult written = vlt3::gfx::WritePngFile(path, card);
  // An assertion, since reading back makes sense only after a successful write; the one after the
  // read likewise guards the use of read.bitmap.
  ASSERT_TRUE(written.ok) << written.error;
  const vlt3::gfx::PngReadResult read = vlt3::gfx::ReadPngFile(path);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(CountDifferences(card, *read.bitmap), 0);
}

}  // namespace
