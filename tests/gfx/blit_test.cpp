#include "platform/gfx/blit.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr LICE_pixel kBlack = LICE_RGBA(0, 0, 0, 255);

TEST(Blit, CopyClipsToBothBitmaps) {
  LICE_MemBitmap src(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) LICE_PutPixel(&src, x, y, LICE_RGBA(x, y, 7, 255), 1.0f, 0);
  }
  LICE_MemBitmap dest(5, 5);
  LICE_Clear(&dest, kBlack);
  LICE_Blit(&dest, &src, 3, -1, -1, 0, 4, 4, 1.0f, LICE_BLIT_MODE_COPY);
  // Source column -1 does not exist, so the copy starts at target x 4 with source column 0.
  EXPECT_EQ(LICE_GetPixel(&dest, 4, 0), LICE_RGBA(0, 1, 7, 255));
  EXPECT_EQ(LICE_GetPixel(&dest, 4, 2), LICE_RGBA(0, 3, 7, 255));
  EXPECT_EQ(LICE_GetPixel(&dest, 3, 0), kBlack);
  EXPECT_EQ(LICE_GetPixel(&dest, 4, 3), kBlack);
  LICE_Blit(&dest, &src, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 1.0f, 0);
  LICE_Blit(&dest, &src, INT_MIN + 2, 0, 0, 0, INT_MAX, INT_MAX, 1.0f, 0);
}

TEST(Blit, OverlappingCopyWithinOneBitmapMovesThePixels) {
  LICE_MemBitmap bm(6, 1);
  for (int x = 0; x < 6; ++x) LICE_PutPixel(&bm, x, 0, static_cast<LICE_pixel>(x + 1), 1.0f, 0);
  LICE_Blit(&bm, &bm, 1, 0, 0, 0, 5, 1, 1.0f, LICE_BLIT_MODE_COPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(LICE_GetPixel(&bm, x, 0), static_cast<LICE_pixel>(x));
  LICE_Blit(&bm, &bm, 0, 0, 1, 0, 5, 1, 1.0f, LICE_BLIT_MODE_COPY);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(LICE_GetPixel(&bm, x, 0), static_cast<LICE_pixel>(x + 1));
}

TEST(Blit, ConstantAlphaBlendsAndAddSaturates) {
  LICE_MemBitmap src(1, 1);
  LICE_Clear(&src, LICE_RGBA(200, 100, 0, 255));
  LICE_MemBitmap dest(1, 1);
  LICE_Clear(&dest, LICE_RGBA(0, 100, 200, 255));
  LICE_Blit(&dest, &src, 0, 0, 0, 0, 1, 1, 0.5f, LICE_BLIT_MODE_COPY);
  EXPECT_EQ(LICE_GetPixel(&dest, 0, 0), LICE_RGBA(100, 100, 100, 255));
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
    if (alpha != 128) {
      EXPECT_EQ(p, alpha == 0 ? LICE_RGBA(0, 0, 200, 255) : LICE_RGBA(255, 0, 0, 255));
    }
  }
}

TEST(Blit, ScaledNearestAndFiltered) {
  LICE_MemBitmap one(1, 1);
  LICE_Clear(&one, LICE_RGBA(10, 20, 30, 40));
  LICE_MemBitmap dest(8, 6);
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
  LICE_ScaledBlit(&wide, &two, 0, 0, 8, 1, 0, 0, 2, 1, 1.0f, 0);
  EXPECT_EQ(LICE_GetPixel(&wide, 3, 0), LICE_RGBA(0, 0, 0, 255));
  EXPECT_EQ(LICE_GetPixel(&wide, 4, 0), LICE_RGBA(200, 0, 0, 255));
  LICE_ScaledBlit(&wide, &two, 0, 0, 8, 1, 0, 0, 2, 1, 1.0f, LICE_BLIT_FILTER_BILINEAR);
  EXPECT_EQ(LICE_GetPixel(&wide, 0, 0), LICE_RGBA(0, 0, 0, 255));
  EXPECT_EQ(LICE_GetPixel(&wide, 7, 0), LICE_RGBA(200, 0, 0, 255));
  const unsigned mid = LICE_GETR(LICE_GetPixel(&wide, 4, 0));
  EXPECT_GT(mid, 50u);
  EXPECT_LT(mid, 150u);
  for (int x = 1; x < 8; ++x) {
    EXPECT_GE(LICE_GETR(LICE_GetPixel(&wide, x, 0)), LICE_GETR(LICE_GetPixel(&wide, x - 1, 0)));
  }
}

}  // namespace
