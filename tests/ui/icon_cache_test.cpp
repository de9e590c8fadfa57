/*
 * Draws icons through the IconCache singleton into small system bitmaps and checks id mapping,
 * tinting, cache entries, size limits, start and shutdown, and placement. The Draw helper passes
 * the bitmap's device context to the cache and returns its verdict, after which the tests read
 * pixels or count entries. The singleton's state is shared by the calls within a test, so the
 * entry counts rely on an empty cache at the start.
 */
#include "ui/icon_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "reaper/sdk/reaper_plugin.h"
#include "ui/system_bitmap.h"
#include "ui_windowing_fixture.h"

namespace vlt3::ui {
namespace {

using test::RgbAt;

class IconCacheTest : public test::UiWindowingTest {
 protected:
  // Draws one icon centred in a fresh 40 x 40 bitmap; false when it was not drawn.
  bool Draw(SystemBitmap& bitmap, int id, int size, int x = 20, int y = 20) {
    return IconCache::Get().DrawIcon(static_cast<HDC>(bitmap.getDC()), x, y, size, id, 0x33CCFF);
  }
};

TEST_F(IconCacheTest, IdsMapToIndexes) {
  // Pairs of id and index. Plain indexes 0 to 34 map to themselves. Resource ids up to 3020 lose
  // 3001; 3021 is a gap, so from 3022 on they lose 3002, as in 3036 - 3002 = 34.
  const std::pair<int, int> cases[] = {{0, 0},     {34, 34},   {35, -1},   {-1, -1},
                                       {3001, 0},  {3020, 19}, {3021, -1}, {3022, 20},
                                       {3036, 34}, {3037, -1}, {3000, -1}};
  for (const auto& [id, index] : cases) EXPECT_EQ(IconIndexFromId(id), index) << id;
}

TEST_F(IconCacheTest, ResourceIdsDrawLikeTheirIndexes) {
  SystemBitmap byIndex(40, 40), byId(40, 40), none(40, 40);
  ASSERT_TRUE(Draw(byIndex, 3, 20));
  ASSERT_TRUE(Draw(byId, 3004, 20));
  EXPECT_EQ(std::memcmp(byIndex.getBits(), byId.getBits(), 40 * 40 * 4), 0);
  EXPECT_FALSE(Draw(none, 3021, 20));
  EXPECT_FALSE(Draw(none, 35, 20));
  EXPECT_FALSE(Draw(none, 3, 0));
  EXPECT_FALSE(IconCache::Get().DrawIcon(nullptr, 20, 20, 20, 3, 0xFFFFFF));
  // The refused calls above must not have touched a pixel, alpha included.
  for (int i = 0; i < 40 * 40; ++i) ASSERT_EQ(none.getBits()[i], 0u);
  // The icon is tinted: where it covers fully it is the colour itself.
  bool tinted = false;
  for (int i = 0; i < 40 * 40; ++i) tinted |= (byIndex.getBits()[i] & 0xFFFFFF) == 0x33CCFF;
  EXPECT_TRUE(tinted);
}

TEST_F(IconCacheTest, OneEntryPerIconAndSize) {
  SystemBitmap bitmap(40, 40);
  ASSERT_TRUE(Draw(bitmap, 3001, 16));
  ASSERT_TRUE(Draw(bitmap, 3001, 20));
  EXPECT_EQ(IconCache::Get().EntryCount(), 2u);
  // Index 0 and id 3001 name the same icon, so this finds the 16 pixel entry and adds none.
  ASSERT_TRUE(Draw(bitmap, 0, 16));
  EXPECT_EQ(IconCache::Get().EntryCount(), 2u);
  // Sizes from 1024 once shared keys with other icons; above 512 nothing is drawn or kept.
  EXPECT_FALSE(Draw(bitmap, 0, 1025));
  EXPECT_FALSE(Draw(bitmap, 0, 513));
  EXPECT_EQ(IconCache::Get().EntryCount(), 2u);
  ASSERT_TRUE(Draw(bitmap, 1, 1));
  // The largest size allowed. It overhangs the 40 x 40 bitmap on every side and still counts as
  // drawn.
  ASSERT_TRUE(Draw(bitmap, 0, 512));
  EXPECT_EQ(IconCache::Get().FindOrRender(1, 1)->size, 1);
  EXPECT_EQ(IconCache::Get().FindOrRender(0, 512)->size, 512);
}

TEST_F(IconCacheTest, InitKeepsTheFirstInfoAndShutdownStopsDrawing) {
  // Ends the initialisation already in place, otherwise the next Init would not be the first and
  // its info would be ignored.
  IconCache::Get().Shutdown();
  reaper_plugin_info_t first{};
  reaper_plugin_info_t second{};
  IconCache::Get().Init(nullptr, &first);
  IconCache::Get().Init(nullptr, &second);
  EXPECT_EQ(IconCache::Get().Info(), &first);
  SystemBitmap bitmap(40, 40);
  ASSERT_TRUE(Draw(bitmap, 3, 20));
  IconCache::Get().Shutdown();
  EXPECT_EQ(IconCache::Get().EntryCount(), 0u);
  EXPECT_FALSE(Draw(bitmap, 3, 20));
  IconCache::Get().Init(nullptr, &second);
  EXPECT_TRUE(Draw(bitmap, 3, 20));
}

TEST_F(IconCacheTest, OddSizesSitRightAndBelowTheCentre) {
  // Icon 10, a filled dot, at 9 pixels from (20, 20) spans 16..24 in both directions.
  SystemBitmap bitmap(40, 40);
  ASSERT_TRUE(Draw(bitmap, 10, 9));
  int minX = 40, maxX = -1, minY = 40, maxY = -1;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Coloured or merely non-transparent pixels both count as ink.
      if ((bitmap.getBits()[y * 40 + x] >> 24) == 0 && RgbAt(bitmap, x, y) == 0) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  EXPECT_GE(minX, 16);
  EXPECT_LE(maxX, 24);
  EXPECT_GE(minY, 16);
  EXPECT_LE(maxY, 24);
  // Ink may reach one pixel further to the left than to the right: starting at column 16, it has
  // to extend to at least 23.
  EXPECT_LE(20 - minX, maxX - 20 + 1);
}

}  // namespace
}  // namespace vlt3::ui
