// The icon cache's Windows body drawing from the built DLL's own RCDATA resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/winapi/winapi.h"
#include "ui/icon_cache.h"

namespace vlt3::ui {
namespace {

constexpr int kSide = 40;

// A zeroed 40 x 40 DIB context, its pixels readable.
class Canvas {
 public:
  // SWELL_GetCtxFrameBuffer hands Pixels this context's own memory, so the destructor may release
  // it only once nobody reads that buffer; Pixels therefore returns a copy.
  Canvas() : dc_(SWELL_CreateMemContext(nullptr, kSide, kSide)) {}
  ~Canvas() { SWELL_DeleteGfxContext(dc_); }
  HDC dc() const { return dc_; }
  // Copies all 1600 words row by row, so pixel (x, y) is at y * 40 + x. A context without a buffer
  // gives an empty vector, which differs from a blank canvas of 1600 zeros.
  std::vector<std::uint32_t> Pixels() const {
    const auto* bits = static_cast<const std::uint32_t*>(SWELL_GetCtxFrameBuffer(dc_));
    return bits == nullptr ? std::vector<std::uint32_t>()
                           : std::vector<std::uint32_t>(bits, bits + kSide * kSide);
  }

 private:
  HDC dc_;
};

class WindowsIconCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module's resources, mapped without running it.
    module_ = LoadLibraryExW(L"" VLT3_EXTENSION_DLL_W, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << GetLastError();
    IconCache::Get().Init(module_, nullptr);
  }
  // The cache was given the module handle, so it shuts down before the library is freed. TearDown
  // also runs after a failed SetUp, when module_ is still null.
  void TearDown() override {
    IconCache::Get().Shutdown();
    if (module_ != nullptr) FreeLibrary(module_);
  }
  bool Draw(Canvas& canvas, int id, int size, ColorWord color = 0x00FFFFFF) {
    return IconCache::Get().DrawIcon(canvas.dc(), kSide / 2, kSide / 2, size, id, color);
  }

  HMODULE module_ = nullptr;
};

TEST_F(WindowsIconCache, ResourceIdsAndIndexesDrawTheSameIcon) {
  ASSERT_TRUE(IconCache::Get().IsDecoderStarted());
  Canvas byIndex, byId, index20, id3022, none;
  // Ids start at 3001 for index 0, so index 5 is 3006. There is no icon 3021, so index 20 lands on
  // 3022 instead of 3001 + 20.
  ASSERT_TRUE(Draw(byIndex, 5, 24));
  ASSERT_TRUE(Draw(byId, 3006, 24));
  EXPECT_EQ(byIndex.Pixels(), byId.Pixels());
  ASSERT_TRUE(Draw(index20, 20, 24));
  ASSERT_TRUE(Draw(id3022, 3022, 24));
  EXPECT_EQ(index20.Pixels(), id3022.Pixels());
  EXPECT_NE(index20.Pixels(), byIndex.Pixels());
  EXPECT_FALSE(Draw(none, 3021, 24));
  EXPECT_FALSE(Draw(none, 3037, 24));
  EXPECT_EQ(none.Pixels(), std::vector<std::uint32_t>(kSide * kSide, 0));
}

TEST_F(WindowsIconCache, OneEntryPerIconAndSizeAndNoneOutsideTheSizes) {
  Canvas canvas;
  ASSERT_TRUE(Draw(canvas, 3, 16));
  ASSERT_TRUE(Draw(canvas, 3, 24));
  EXPECT_EQ(IconCache::Get().EntryCount(), 2u);
  // 3004 is index 3 by its id, so this draw must find the entry made for size 24 and not add a
  // third.
  ASSERT_TRUE(Draw(canvas, 3004, 24));
  EXPECT_EQ(IconCache::Get().EntryCount(), 2u);
  EXPECT_FALSE(Draw(canvas, 3, 0));
  EXPECT_FALSE(Draw(canvas, 3, 513));
  // 1040 modulo 1024 is 16, a size already cached for icon 3; a key that kept only ten bits of the
  // size would wrongly hit that entry.
  EXPECT_FALSE(Draw(canvas, 3, 1024 + 16));
  EXPECT_EQ(IconCache::Get().EntryCount(), 2u);
}

TEST_F(WindowsIconCache, ColourIsPremultipliedInsideTheShapeAndAbsentOutside) {
  Canvas canvas;
  // Icon 10 is a filled dot: covered at the centre, empty at the corner.
  ASSERT_TRUE(Draw(canvas, 10, 24, 0x000000FF));
  const std::vector<std::uint32_t> pixels = canvas.Pixels();
  // The word at 20 * 40 + 20 = 820 is the middle pixel.
  const std::uint32_t centre = pixels[(kSide / 2) * kSide + kSide / 2];
  EXPECT_EQ(centre, 0xFFFF0000u);  // opaque, red only (BGRA in memory)
  EXPECT_EQ(pixels[0], 0u);
  // Antialiased edges: partly covered pixels carry red no stronger than their alpha.
  bool edge = false;
  for (const std::uint32_t pixel : pixels) {
    const std::uint32_t alpha = pixel >> 24;
    const std::uint32_t red = (pixel >> 16) & 0xFF;
    EXPECT_EQ(pixel & 0xFFFF, 0u);
    EXPECT_LE(red, alpha);
    edge |= alpha > 0 && alpha < 255;
  }
  // Without at least one partly covered pixel the alpha comparison above would prove nothing about
  // blending.
  EXPECT_TRUE(edge);
}

TEST_F(WindowsIconCache, NothingDrawsAfterShutdown) {
  IconCache::Get().Shutdown();
  EXPECT_FALSE(IconCache::Get().IsDecoderStarted());
  Canvas canvas;
  EXPECT_FALSE(Draw(canvas, 3, 24));
  // Starting again shows that a shutdown is not final, and leaves TearDown an initialised cache to
  // close.
  IconCache::Get().Init(module_, nullptr);
  EXPECT_TRUE(Draw(canvas, 3, 24));
}

}  // namespace
}  // namespace vlt3::ui
