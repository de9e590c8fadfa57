/*
 * Checks how a raw REAPER colour block becomes a palette, first rule by rule and then for whole
 * blocks. Block places colours at byte offsets, Resolve passes the bytes to ResolveThemeBlock, and
 * ExpectPalette compares the result entry by entry. A dark background keeps the dark palette
 * except for its outlines, a light one brings in the theme's own colours, and input that cannot be
 * used gives the plain dark palette.
 */
#include "ui/theme_palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vlt3::ui {
namespace {

// A synthetic REAPER colour-theme block: zero everywhere but the colours a case sets.
struct Block {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(1216, 0);
  // Copies bytes, so the offset need not be aligned, but it must be at most 1212 for the four
  // bytes to fit in the block.
  Block& Set(std::size_t offset, ColorWord color) {
    std::memcpy(bytes.data() + offset, &color, 4);
    return *this;
  }
};

ThemeColors Resolve(const Block& block, bool classic = false) {
  ThemeColors colors;
  // A marker value: resolving a block must leave hoverLevel alone, and a test below looks for this
  // 33.
  colors.hoverLevel = 33;
  ResolveThemeBlock(block.bytes.data(), block.bytes.size(), classic, colors);
  return colors;
}

ThemeColors Dark() {
  ThemeColors colors;
  SetDarkPalette(colors);
  return colors;
}

void ExpectPalette(const ThemeColors& actual, const ThemeColors& expected) {
  for (int i = 0; i < kThemeColorCount; ++i) {
    EXPECT_EQ(actual[i], expected[i]) << "entry " << i;
  }
}

TEST(ThemePaletteTest, ColourRules) {
  EXPECT_EQ(Lum(MakeColor(255, 255, 255)), 255);
  // The weights 54, 183 and 19 add up to 256, so Lum16 is the luma times 256 and white comes out
  // as exactly 255.
  EXPECT_EQ(Lum16(MakeColor(10, 20, 30)), 54 * 10 + 183 * 20 + 19 * 30);
  EXPECT_TRUE(IsLightColor(MakeColor(140, 140, 140)));
  EXPECT_FALSE(IsLightColor(MakeColor(139, 139, 139)));
  // Each channel is clamped by itself: 250 + 10 stops at 255, and 5 - 10 stops at 0.
  EXPECT_EQ(ChannelOffset(MakeColor(250, 5, 100), 10), MakeColor(255, 15, 110));
  EXPECT_EQ(ChannelOffset(MakeColor(250, 5, 100), -10), MakeColor(240, 0, 90));
  // Fractions are cut off: halfway between 0 and 255 is 127.5, which gives 127.
  EXPECT_EQ(ChannelMix(MakeColor(0, 100, 255), MakeColor(255, 0, 255), 0.5),
            MakeColor(127, 50, 255));
  // Zero counts as "no colour" here; otherwise black would win every time as the darker one.
  EXPECT_EQ(DarkerPick(0, MakeColor(1, 1, 1)), MakeColor(1, 1, 1));
  EXPECT_EQ(DarkerPick(MakeColor(9, 9, 9), 0), MakeColor(9, 9, 9));
  EXPECT_EQ(DarkerPick(MakeColor(9, 9, 9), MakeColor(3, 3, 3)), MakeColor(3, 3, 3));
  const ColorWord surface = MakeColor(28, 30, 32);
  // 40 is too close to a surface of about 30 and the second candidate is missing, so the surface
  // itself is moved by 72: 28 + 72 = 100. On a light surface it moves down: 240 - 72 = 168.
  EXPECT_EQ(ContrastGuard(surface, MakeColor(40, 40, 40), 0), MakeColor(100, 102, 104));
  EXPECT_EQ(ContrastGuard(surface, 0, MakeColor(200, 200, 200)), MakeColor(200, 200, 200));
  EXPECT_EQ(ContrastGuard(MakeColor(240, 240, 240), MakeColor(230, 230, 230), 0),
            MakeColor(168, 168, 168));
  // 7 is a marker for the fallback, which is returned when the candidate is too close to the
  // surface.
  EXPECT_EQ(ContrastPick(surface, MakeColor(100, 100, 100), 7), 7u);
  EXPECT_EQ(ContrastPick(surface, MakeColor(200, 200, 200), 7), MakeColor(200, 200, 200));
  EXPECT_EQ(RaisedSurfaceRule(MakeColor(200, 200, 200), 0), MakeColor(206, 206, 206));
}

TEST(ThemePaletteTest, DarkThemeTakesOnlyItsOutlines) {
  Block block;
  block.Set(1104, MakeColor(30, 30, 30));
  block.Set(1112, MakeColor(40, 40, 40));  // too close to the surface: replaced
  block.Set(940, MakeColor(20, 200, 40));  // the greener accent
  ThemeColors expected = Dark();
  // The dark surface (28, 30, 32) raised by 72 in each channel.
  expected.colors[kSelectionOutline] = MakeColor(100, 102, 104);
  expected.colors[kFocusOutline] = MakeColor(20, 200, 40);
  const ThemeColors colors = Resolve(block);
  ExpectPalette(colors, expected);
  EXPECT_EQ(colors.hoverLevel, 33);  // never touched
}

TEST(ThemePaletteTest, LightThemeKeepsAClearSurface) {
  Block block;
  block.Set(1104, MakeColor(220, 220, 220));
  block.Set(432, MakeColor(250, 250, 250));
  block.Set(1188, MakeColor(245, 245, 245));  // the darker candidate is kept
  block.Set(1192, MakeColor(20, 20, 20));
  const ThemeColors colors = Resolve(block);
  EXPECT_EQ(colors[kWindowBackground], MakeColor(220, 220, 220));
  EXPECT_EQ(colors[kSurface], MakeColor(245, 245, 245));
  EXPECT_EQ(colors[kText], MakeColor(20, 20, 20));
  EXPECT_EQ(colors[kSecondaryText], ChannelMix(MakeColor(20, 20, 20), colors[kSurface], 0.58));
  // The surface raised by 6: 245 + 6 = 251.
  EXPECT_EQ(colors[kRaisedSurface], MakeColor(251, 251, 251));
  // The fallback (surface - 36) is too close to the surface: guarded to surface - 72.
  EXPECT_EQ(colors[kStrongSeam], ChannelOffset(colors[kSurface], -72));
  for (int i = 6; i <= 10; ++i) {
    EXPECT_GE(ContrastDelta(colors[kSurface], colors[i]), 52) << "entry " << i;
  }
}

TEST(ThemePaletteTest, LightThemeRebuildsAWeakSurface) {
  Block block;
  block.Set(496, MakeColor(230, 230, 230));  // background from the second choice
  block.Set(432, MakeColor(200, 200, 200));  // too dark to keep
  block.Set(1192, MakeColor(40, 40, 40));
  const ThemeColors colors = Resolve(block);
  EXPECT_EQ(colors[kWindowBackground], MakeColor(230, 230, 230));
  // Background darkened by 12, then blended toward the darker candidate.
  EXPECT_EQ(colors[kSurface], MakeColor(218, 218, 218));
  EXPECT_EQ(colors[kText], MakeColor(40, 40, 40));
}

TEST(ThemePaletteTest, FallbacksGiveTheDarkPalette) {
  Block light;
  light.Set(1104, MakeColor(230, 230, 230));
  ExpectPalette(Resolve(light, true), Dark());  // "<classic>"
  ThemeColors colors;
  // One byte short, so the whole block is refused although its background lies within the given
  // length.
  ResolveThemeBlock(light.bytes.data(), 1215, false, colors);
  ExpectPalette(colors, Dark());
  ThemeColors none;
  // The pointer is checked apart from the size: null with a size that would be large enough still
  // gives the dark palette.
  ResolveThemeBlock(nullptr, 4096, false, none);
  ExpectPalette(none, Dark());
  Block empty;  // no background anywhere: RGB(17, 18, 19), a dark one
  ExpectPalette(Resolve(empty), Dark());
}

}  // namespace
}  // namespace vlt3::ui
