// The theme's eleven colours and the rules that derive them from REAPER's colour theme.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/drawing_backend.h"

namespace vlt3::ui {

enum ThemeColorIndex : int {
  kWindowBackground = 0,
  kSurface = 1,
  kRaisedSurface = 2,
  kText = 3,
  kSecondaryText = 4,
  kSoftText = 5,
  kSeam = 6,
  kStrongSeam = 7,
  kHoverOutline = 8,
  kSelectionOutline = 9,
  kFocusOutline = 10,
  kThemeColorCount = 11,
};

struct ThemeColors {
  ColorWord colors[kThemeColorCount] = {};
  // Hovered areas are washed with white at hoverLevel / 255.
  std::uint8_t hoverLevel = 10;

  ColorWord operator[](int index) const { return colors[index]; }
  float HoverAlpha() const { return static_cast<float>(hoverLevel) / 255.0f; }
};

// Colour words in the build's packing.
constexpr ColorWord MakeColor(int r, int g, int b) {
#ifdef _WIN32
  return static_cast<ColorWord>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
#else
  return static_cast<ColorWord>(((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
#endif
}
constexpr int RedOf(ColorWord c) {
#ifdef _WIN32
  return static_cast<int>(c & 0xFF);
#else
  return static_cast<int>((c >> 16) & 0xFF);
#endif
}
constexpr int GreenOf(ColorWord c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(ColorWord c) {
#ifdef _WIN32
  return static_cast<int>((c >> 16) & 0xFF);
#else
  return static_cast<int>(c & 0xFF);
#endif
}

// 54 R + 183 G + 19 B, and that shifted right by 8 (0..255). Light from lum16 35840 on.
int Lum16(ColorWord c);
int Lum(ColorWord c);
bool IsLightColor(ColorWord c);
int ContrastDelta(ColorWord a, ColorWord b);

ColorWord ChannelOffset(ColorWord c, int delta);
ColorWord ChannelMix(ColorWord a, ColorWord b, double t);
ColorWord DarkerPick(ColorWord a, ColorWord b);
ColorWord ContrastGuard(ColorWord base, ColorWord candidate, ColorWord fallback);
ColorWord ContrastPick(ColorWord base, ColorWord candidate, ColorWord fallback);
ColorWord SurfaceRule(ColorWord background, ColorWord candidate, int delta);
ColorWord RaisedSurfaceRule(ColorWord surface, ColorWord hint);

// The built-in dark palette (the hover level is left as it is).
void SetDarkPalette(ThemeColors& colors);

// REAPER's theme blocks of this many bytes or fewer are too short to follow.
inline constexpr std::size_t kMinimumThemeBlockBytes = 1216;

// Resolves the palette from REAPER's colour-theme block (`size` bytes; null or too short gives
// the dark palette, as does a "<classic>" theme). Reads only within the block.
void ResolveThemeBlock(const void* block, std::size_t size, bool classicTheme, ThemeColors& colors);

}  // namespace vlt3::ui
