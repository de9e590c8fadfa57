// The 35 embedded icons: each decodes, is white wherever it is not transparent, differs from
// every other, matches the drawing of its vector source, and the chevrons mirror each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/gfx_test_support.h"
#include "icon_gen/icon_render.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/cached_font.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/png_io.h"
#include "platform/gfx_icons/embedded_icons.h"

namespace {

using vlt3::ui::macos::kEmbeddedIconCount;
using vlt3::ui::macos::kEmbeddedIcons;

// Keeps the order of the embedded table, and a failed decode still takes its slot, so an index
// here names the same icon as in kEmbeddedIcons.
std::vector<std::unique_ptr<LICE_MemBitmap>> DecodeAll() {
  std::vector<std::unique_ptr<LICE_MemBitmap>> icons;
  for (int i = 0; i < kEmbeddedIconCount; ++i) {
    vlt3::gfx::PngReadResult read =
        vlt3::gfx::ReadPng(kEmbeddedIcons[i].bytes, kEmbeddedIcons[i].length);
    EXPECT_TRUE(read.ok()) << i << ": " << read.error;
    icons.push_back(std::move(read.bitmap));
  }
  return icons;
}

unsigned Alpha(const LICE_IBitmap& bm, int x, int y) { return LICE_GETA(LICE_GetPixel(&bm, x, y)); }

TEST(Icons, DecodeToDistinctWhiteShapes) {
  const auto icons = DecodeAll();
  ASSERT_EQ(icons.size(), 35u);
  for (int i = 0; i < kEmbeddedIconCount; ++i) {
    ASSERT_NE(icons[i], nullptr);
    ASSERT_EQ(icons[i]->getWidth(), 20) << i;
    ASSERT_EQ(icons[i]->getHeight(), 20) << i;
    int covered = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const LICE_pixel p = LICE_GetPixel(icons[i].get(), x, y);
        if (LICE_GETA(p) == 0) continue;
        ++covered;
        // The shape lives in alpha alone. Soft edge pixels must also be full white, not darkened
        // by their alpha, or tinting and blending would show dark rims.
        EXPECT_EQ(p & 0x00FFFFFFu, 0x00FFFFFFu) << i << " at " << x << "," << y;
      }
    }
    EXPECT_GT(covered, 8) << i;
    // With j below i each pair is compared once. A size mismatch would return -1 and fail as well.
    for (int j = 0; j < i; ++j) {
      EXPECT_GT(vlt3::gfx::testing::CountDifferences(*icons[i], *icons[j]), 4) << i << " and " << j;
    }
  }
}

TEST(Icons, ChevronsMirrorEachOther) {
  const auto icons = DecodeAll();
  // These are positions in the embedded table, so reordering the icons means changing them here.
  constexpr int kLeft = 12, kRight = 13, kUp = 14, kDown = 15;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Mirroring swaps column x with 19 - x. Alpha may differ by up to 8 out of 255.
      EXPECT_NEAR(Alpha(*icons[kLeft], x, y), Alpha(*icons[kRight], 19 - x, y), 8);
      EXPECT_NEAR(Alpha(*icons[kUp], x, y), Alpha(*icons[kDown], x, 19 - y), 8);
      // Swapping x and y turns the left chevron into the up one, which ties the horizontal pair to
      // the vertical pair.
      EXPECT_NEAR(Alpha(*icons[kLeft], x, y), Alpha(*icons[kUp], y, x), 8);
    }
  }
}

TEST(Icons, EmbeddedPngsMatchTheirVectorSources) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(VLT3_ICON_SOURCE_DIR);
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".icon") sources.push_back(entry.path());
  }
  // Directory iteration has no defined order. The sort is by text, so the number that starts each
  // file name needs a leading zero below 10; otherwise a name starting with 10 would come before
  // one starting with 2.
  std::sort(sources.begin(), sources.end());
  ASSERT_EQ(sources.size(), 35u);
  const auto icons = DecodeAll();
  for (int i = 0; i < kEmbeddedIconCount; ++i) {
    const fs::path& source = sources[static_cast<std::size_t>(i)];
    // atoi reads the leading digits and stops at the first other character, so this ties each
    // source file to its place in the table.
    EXPECT_EQ(std::atoi(source.filename().string().c_str()), i) << source;
    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const vlt3::gfx::IconRenderResult drawn = vlt3::gfx::RenderIconSource(text);
    ASSERT_TRUE(drawn.ok()) << source << ": " << drawn.error;
    // No tolerance here: any change to a source or to the renderer that alters even one pixel
    // needs the PNGs generated again.
    EXPECT_EQ(vlt3::gfx::testing::CountDifferences(*drawn.bitmap, *icons[i]), 0)
        << source << " differs from its PNG: run vlt3-icon-gen";
  }
}

TEST(Icons, SourceErrorsNameTheirLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"", "no shapes"},
      {"# only a comment\n", "no shapes"},
      {"disc 1 2\n", "line 1: wrong number of values for disc"},
      {"\nstroke 1 2 3 4\n", "line 2: wrong number of values for stroke"},
      {"blob 1 2 3\n", "line 1: unknown command blob"},
      {"disc 1 2 x\n", "line 1: not a number: x"},
      {"disc 1,5 2 3\n", "line 1: not a number: 1,5"},
      {"erase\n", "line 1: erase needs a shape"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vlt3::gfx::RenderIconSource(c.source).error, c.error) << c.source;
  }
}

TEST(Icons, ContactSheet) {
  const auto icons = DecodeAll();
  constexpr int kCell = 72;
  constexpr int kColumns = 7;
  // Seven columns by five rows give exactly 35 cells, on a sheet of 504 x 360 pixels.
  LICE_MemBitmap sheet(kColumns * kCell, 5 * kCell);
  LICE_Clear(&sheet, LICE_RGBA(28, 30, 32, 255));
  LICE_CachedFont font;
  ASSERT_TRUE(font.SetFromRequest({"DejaVu Sans", 10, 400}));
  font.SetTextColor(LICE_RGBA(132, 134, 136, 255));
  LICE_MemBitmap tinted(20, 20);
  for (int i = 0; i < kEmbeddedIconCount; ++i) {
    // Icon 9 goes to column 2, row 1, so its cell starts at (144, 72).
    const int x = (i % kColumns) * kCell;
    const int y = (i / kColumns) * kCell;
    // Large, and at its own size tinted as the icon cache draws it.
    LICE_ScaledBlit(&sheet, icons[i].get(), x + 6, y + 6, 40, 40, 0, 0, 20, 20, 1.0f,
                    LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    // Walks all 20 * 20 pixels as one run, which relies on both bitmaps having a row span equal to
    // their width of 20.
    for (int p = 0; p < 400; ++p) {
      // Keeps the icon's alpha and replaces its white with the tint, so the blit below blends the
      // same shape in another colour.
      tinted.getBits()[p] = (icons[i]->getBits()[p] & 0xFF000000u) | 0x00E2E4E6u;
    }
    LICE_Blit(&sheet, &tinted, x + 48, y + 16, 0, 0, 20, 20, 1.0f,
              LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    // The label takes the bottom 22 rows of the cell, below the large icon, which ends at y + 46.
    RECT label{x, y + 50, x + kCell, y + kCell};
    font.DrawText(&sheet, std::to_string(i), &label,
                  vlt3::gfx::kDtCenter | vlt3::gfx::kDtSingleLine);
  }
  const vlt3::gfx::PngWriteResult written =
      vlt3::gfx::WritePngFile(vlt3::gfx::testing::OutputPath("icon_contact_sheet.png"), sheet);
  // Only the writing is checked; the sheet's pixels are not compared with anything.
  EXPECT_TRUE(written.ok) << written.error;
}

}  // namespace
