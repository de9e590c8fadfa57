/*
 * Checks LICE_Blit and LICE_ScaledBlit pixel by pixel on bitmaps small enough to work out by hand.
 * Sources are mostly filled with values that tell where a pixel came from, so a wrong offset shows
 * as a wrong colour and not just as a missing one. The expected picture is computed beside the
 * call and read back with LICE_GetPixel. LICE_Blit takes the target corner, the source corner and
 * one size; LICE_ScaledBlit takes a full target rectangle followed by a full source rectangle.
 * Several tests count on a new LICE_MemBitmap reading as zero.
 */
#include "platform/gfx/blit.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Opaque, and so different from the all-zero pixel of a new bitmap.
constexpr LICE_pixel kBlack = LICE_RGBA(0, 0, 0, 255);

TEST(Blit, CopyClipsToBothBitmaps) {
  LICE_MemBitmap src(4, 4);
  for (int y = 0; y < 4; ++y) {
    // Red holds the column and green the row; the 7 in blue tells even source pixel (0, 0) from
    // the black target.
    for (int x = 0; x < 4; ++x) LICE_PutPixel(&src, x, y, LICE_RGBA(x, y, 7, 255), 1.0f, 0);
  }
  LICE_MemBitmap dest(5, 5);
  LICE_Clear(&dest, kBlack);
  // The rows are cut as well: target row -1 is lost together with source row 0, so target row 0
  // gets source row 1 and target row 2 gets source row 3. Target row 3 lies past the requested
  // height and stays black.
  LICE_Blit(&dest, &src, 3, -1, -1, 0, 4, 4, 1.0f, LICE_BLIT_MODE_COPY);
  // Source column -1 does not exist, so the copy starts at target x 4 with source column 0.
  EXPECT_EQ(LICE_GetPixel(&dest, 4, 0), LICE_RGBA(0, 1, 7, 255));
  EXPECT_EQ(LICE_GetPixel(&dest, 4, 2), LICE_RGBA(0, 3, 7, 255));
  EXPECT_EQ(LICE_GetPixel(&dest, 3, 0), kBlack);
  EXPECT_EQ(LICE_GetPixel(&dest, 4, 3), kBlack);
  // No pixel is checked after these two calls; they have to return without touching memory outside
  // the bitmaps. Edges such as INT_MAX + INT_MAX do not fit in an int.
  LICE_Blit(&dest, &src, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 1.0f, 0);
  // The right edge, INT_MIN + 2 + INT_MAX, is 1, so target column 0 is inside the request. It
  // pairs with source column 2147483646, far past the four that exist.
  LICE_Blit(&dest, &src, INT_MIN + 2, 0, 0, 0, INT_MAX, INT_MAX, 1.0f, 0);
}

// One row of an 8-pixel source into the middle row of an 8 x 3 target: exactly the pixels that
// the requested width covers in both bitmaps change; one more would show in a row beside it.
TEST(Blit, CopyChangesOnlyTheRequestedPixels) {
  struct Case {
    int dest_x, src_x, w;
  };
  LICE_MemBitmap src(8, 1);
  for (int x = 0; x < 8; ++x) LICE_PutPixel(&src, x, 0, LICE_RGBA(x + 1, 0, 0, 255), 1.0f, 0);
  // In turn: the source starts too early (target 3 to 5 get source 0 to 2), the target starts too
  // early (0 to 2 get 3 to 5), the target ends too soon (6 and 7 get 0 and 1), and nothing is cut
  // (1 to 3 get 3 to 5).
  for (const Case& c : {Case{2, -1, 4}, Case{-1, 2, 4}, Case{6, 0, 4}, Case{1, 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.dest_x << " from " << c.src_x << " width " << c.w);
    LICE_MemBitmap dest(8, 3);
    LICE_Blit(&dest, &src, c.dest_x, 1, c.src_x, 0, c.w, 1, 1.0f, LICE_BLIT_MODE_COPY);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The expected result is decided for each pixel on its own: k is its offset within the
        // request and from the source column that offset pairs with. No clipped rectangle is
        // computed that could repeat a mistake of the blit.
        const int k = x - c.dest_x;
        const int from = c.src_x + k;
        const bool covered = y == 1 && k >= 0 && k < c.w && from >= 0 && from < 8;
        EXPECT_EQ(LICE_GetPixel(&dest, x, y), covered ? LICE_RGBA(from + 1, 0, 0, 255) : 0u)
            << x << "," << y;
      }
    }
  }
}

TEST(Blit, OverlappingCopyWithinOneBitmapMovesThePixels) {
  LICE_MemBitmap bm(6, 1);
  for (int x = 0; x < 6; ++x) LICE_PutPixel(&bm, x, 0, static_cast<LICE_pixel>(x + 1), 1.0f, 0);
  // 1 2 3 4 5 6 becomes 1 1 2 3 4 5. Copying pixel by pixel from the left would read values
  // already overwritten and spread the first 1 over the row.
  LICE_Blit(&bm, &bm, 1, 0, 0, 0, 5, 1, 1.0f, LICE_BLIT_MODE_COPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(LICE_GetPixel(&bm, x, 0), static_cast<LICE_pixel>(x));
  // The opposite direction, giving 1 2 3 4 5 5; here a copy from the right would do the damage.
  // Both calls are needed because either fixed order passes one of them.
  LICE_Blit(&bm, &bm, 0, 0, 1, 0, 5, 1, 1.0f, LICE_BLIT_MODE_COPY);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(LICE_GetPixel(&bm, x, 0), static_cast<LICE_pixel>(x + 1));
  // Down and right by one, over several rows narrower than the bitmap.
  LICE_MemBitmap grid(3, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x)
      LICE_PutPixel(&grid, x, y, static_cast<LICE_pixel>(10 * y + x), 1.0f, 0);
  }
  // Rows overlap too: row 1 is both a source and a target, so copying rows from the top down would
  // lose it before it is read. Afterwards (2, 3) holds 21, the old value of (1, 2).
  LICE_Blit(&grid, &grid, 1, 1, 0, 0, 2, 3, 1.0f, LICE_BLIT_MODE_COPY);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x) {
      const bool moved = x >= 1 && y >= 1;
      EXPECT_EQ(LICE_GetPixel(&grid, x, y),
                static_cast<LICE_pixel>(moved ? 10 * (y - 1) + (x - 1) : 10 * y + x))
          << x << "," << y;
    }
  }
}

TEST(Blit, ConstantAlphaBlendsAndAddSaturates) {
  LICE_MemBitmap src(1, 1);
  LICE_Clear(&src, LICE_RGBA(200, 100, 0, 255));
  LICE_MemBitmap dest(1, 1);
  LICE_Clear(&dest, LICE_RGBA(0, 100, 200, 255));
  // Halfway between the two colours: (200 + 0) / 2, (100 + 100) / 2 and (0 + 200) / 2 all give
  // 100.
  LICE_Blit(&dest, &src, 0, 0, 0, 0, 1, 1, 0.5f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(LICE_GetPixel(&dest, 0, 0), LICE_RGBA(100, 100, 100, 255));
  // Adds to the result of the blend above, so the order matters: red 100 + 200 stops at 255
  // instead of wrapping to 44, and green reaches 200.
  LICE_Blit(&dest, &src, 0, 0, 0, 0, 1, 1, 1.0f, LICE_BLIT_MODE_ADD);
  EXPECT_EQ(LICE_GetPixel(&dest, 0, 0), LICE_RGBA(255, 200, 100, 255));
}

TEST(Blit, AlphaChannelCopyWeighsBySourceAlpha) {
  // Red over blue: the red channel is 255 x a / 255, the blue 200 x (1 - a / 255), and the
  // target stays opaque; within one step of rounding.
  for (const unsigned alpha : {0u, 128u, 255u}) {
    LICE_MemBitmap src(1, 1);
    LICE_Clear(&src, LICE_RGBA(255, 0, 0, alpha));
    LICE_MemBitmap dest(1, 1);
    LICE_Clear(&dest, LICE_RGBA(0, 0, 200, 255));
    LICE_Blit(&dest, &src, 0, 0, 0, 0, 1, 1, 1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    const LICE_pixel p = LICE_GetPixel(&dest, 0, 0);
    EXPECT_NEAR(LICE_GETR(p), alpha, 1) << alpha;
    EXPECT_NEAR(LICE_GETB(p), 200.0 * (255 - alpha) / 255, 1) << alpha;
    EXPECT_EQ(LICE_GETG(p), 0u);
    EXPECT_EQ(LICE_GETA(p), 255u);
    // Rounding slack is for partial alpha. At 0 the target must stay exactly as it was, and at 255
    // the source must replace it exactly.
    if (alpha != 128) {
      EXPECT_EQ(p, alpha == 0 ? LICE_RGBA(0, 0, 200, 255) : LICE_RGBA(255, 0, 0, 255));
    }
  }
}

TEST(Blit, ScaledNearestAndFiltered) {
  LICE_MemBitmap one(1, 1);
  LICE_Clear(&one, LICE_RGBA(10, 20, 30, 40));
  LICE_MemBitmap dest(8, 6);
  // With a one-pixel source the filter has no neighbour to blend with, so each covered pixel must
  // equal it exactly, alpha 40 included. Reading past the edge of the source would tint the
  // border.
  LICE_ScaledBlit(&dest, &one, 1, 1, 6, 4, 0, 0, 1, 1, 1.0f, LICE_BLIT_FILTER_BILINEAR);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 7 && y >= 1 && y < 5;
      EXPECT_EQ(LICE_GetPixel(&dest, x, y), inside ? LICE_RGBA(10, 20, 30, 40) : 0u);
    }
  }
  LICE_MemBitmap two(2, 1);
  LICE_PutPixel(&two, 0, 0, LICE_RGBA(0, 0, 0, 255), 1.0f, 0);
  LICE_PutPixel(&two, 1, 0, LICE_RGBA(200, 0, 0, 255), 1.0f, 0);
  LICE_MemBitmap wide(8, 1);
  // Each source pixel covers 8 / 2 = 4 target columns, so the colour changes between columns 3 and
  // 4.
  LICE_ScaledBlit(&wide, &two, 0, 0, 8, 1, 0, 0, 2, 1, 1.0f, 0);
  EXPECT_EQ(LICE_GetPixel(&wide, 3, 0), LICE_RGBA(0, 0, 0, 255));
  EXPECT_EQ(LICE_GetPixel(&wide, 4, 0), LICE_RGBA(200, 0, 0, 255));
  LICE_ScaledBlit(&wide, &two, 0, 0, 8, 1, 0, 0, 2, 1, 1.0f, LICE_BLIT_FILTER_BILINEAR);
  EXPECT_EQ(LICE_GetPixel(&wide, 0, 0), LICE_RGBA(0, 0, 0, 255));
  EXPECT_EQ(LICE_GetPixel(&wide, 7, 0), LICE_RGBA(200, 0, 0, 255));
  // The range leaves the exact sampling rule open. Measured from pixel centres, column 4 falls at
  // 4.5 x 2 / 8 - 0.5 = 0.625 of the way to the right pixel, which is red 125.
  const unsigned mid = LICE_GETR(LICE_GetPixel(&wide, 4, 0));
  EXPECT_GT(mid, 50u);
  EXPECT_LT(mid, 150u);
  // The ramp may be flat in places but must not step back.
  for (int x = 1; x < 8; ++x) {
    EXPECT_GE(LICE_GETR(LICE_GetPixel(&wide, x, 0)), LICE_GETR(LICE_GetPixel(&wide, x - 1, 0)));
  }
  // Filtering within the left pixel only never blends in its neighbour; a source rectangle
  // off the source draws nothing.
  LICE_Clear(&wide, 0);
  LICE_ScaledBlit(&wide, &two, 0, 0, 8, 1, 0, 0, 1, 1, 1.0f, LICE_BLIT_FILTER_BILINEAR);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(LICE_GetPixel(&wide, x, 0), LICE_RGBA(0, 0, 0, 255)) << x;
  struct Off {
    float x, y;
  };
  // The source is 2 x 1, so an origin of x = 2 or y = 1 is the first one entirely outside it; the
  // others lie well clear on the left, the right and above.
  for (const Off off : {Off{-5, 0}, Off{5, 0}, Off{2, 0}, Off{0, 1}, Off{0, -3}}) {
    for (const int mode : {0, LICE_BLIT_FILTER_BILINEAR}) {
      LICE_Clear(&wide, 0);
      LICE_ScaledBlit(&wide, &two, 0, 0, 8, 1, off.x, off.y, 2, 1, 1.0f, mode);
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(LICE_GetPixel(&wide, x, 0), 0u) << off.x << "," << off.y << " " << mode;
      }
    }
  }
}

TEST(Blit, ScaledBlitStaysInsideItsTarget) {
  LICE_MemBitmap parent(12, 10);
  LICE_Clear(&parent, kBlack);
  LICE_SubBitmap view(&parent, 2, 2, 8, 6);
  LICE_MemBitmap white(2, 2);
  LICE_Clear(&white, LICE_RGBA(255, 255, 255, 255));
  for (const int mode : {0, LICE_BLIT_FILTER_BILINEAR}) {
    // The target rectangle sticks out of the 8 x 6 view by one pixel on each side. Those pixels
    // exist in the parent, so a stray write turns one white there instead of going unnoticed
    // outside the bitmap.
    LICE_ScaledBlit(&view, &white, -1, -1, 10, 8, 0, 0, 2, 2, 1.0f, mode);
  }
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 10 && y >= 2 && y < 8;
      EXPECT_EQ(LICE_GetPixel(&parent, x, y), inside ? LICE_RGBA(255, 255, 255, 255) : kBlack)
          << x << "," << y;
    }
  }
}

}  // namespace
