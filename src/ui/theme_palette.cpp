/*
 * Turns the raw bytes of REAPER's colour theme into the eleven palette colours. ResolveThemeBlock
 * reads candidate words by byte offset, settles the background first and branches on its
 * brightness. A dark background gives the built-in palette with two outlines adapted, while a
 * light one derives the surface, then the text, then the seams and outlines, each from colours set
 * before it. A colour word of 0 means "no candidate" in the picking rules.
 */
#include "ui/theme_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vlt3::ui {
namespace {

// Listed in ThemeColorIndex order, because SetDarkPalette copies the array straight into the
// palette.
constexpr ColorWord kDarkDefaults[kThemeColorCount] = {
    MakeColor(17, 18, 19),    MakeColor(28, 30, 32),    MakeColor(46, 48, 50),
    MakeColor(226, 228, 230), MakeColor(132, 134, 136), MakeColor(200, 204, 207),
    MakeColor(40, 42, 44),    MakeColor(74, 77, 80),    MakeColor(104, 107, 110),
    MakeColor(157, 161, 164), MakeColor(200, 204, 207),
};

// 140 x 256, so this test agrees with comparing Lum against 140, as ContrastGuard does.
constexpr int kLightLum16 = 35840;

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// t is the share of b, and the result is truncated: 100 and 200 at 0.75 give 25 + 150 = 175.
int MixChannel(int a, int b, double t) {
  const double v = std::trunc(a * (1.0 - t) + b * t);
  return Clamp255(static_cast<int>(v));
}

// The 32-bit colour word at a byte offset of the theme block, or 0 past its end.
class ThemeBlock {
 public:
  ThemeBlock(const void* block, std::size_t size)
      : bytes_(static_cast<const unsigned char*>(block)), size_(size) {}

  // The copy allows an offset of any alignment, and the mask drops the top byte. A stored black
  // reads as 0, just like a missing entry, so callers move on to their next candidate.
  ColorWord At(std::size_t offset) const {
    if (bytes_ == nullptr || offset + 4 > size_) return 0;
    std::uint32_t word = 0;
    std::memcpy(&word, bytes_ + offset, 4);
    return word & 0x00FFFFFFu;
  }

  ColorWord FirstNonZero(std::initializer_list<std::size_t> offsets) const {
    for (std::size_t offset : offsets) {
      if (const ColorWord c = At(offset); c != 0) return c;
    }
    return 0;
  }

 private:
  const unsigned char* bytes_;
  std::size_t size_;
};

int Greenness(ColorWord c) { return 2 * GreenOf(c) - RedOf(c) - BlueOf(c); }

// The greener colour wins, then the lighter one, and a full tie keeps the selection. If one is 0
// the other is taken, so the result is 0 only when both are.
ColorWord PickAccent(ColorWord selection, ColorWord highlight) {
  if (selection != 0 && highlight != 0) {
    const int gs = Greenness(selection);
    const int gh = Greenness(highlight);
    if (gs != gh) return gh > gs ? highlight : selection;
    return Lum(highlight) > Lum(selection) ? highlight : selection;
  }
  return selection != 0 ? selection : highlight;
}

}  // namespace

int Lum16(ColorWord c) { return 54 * RedOf(c) + 183 * GreenOf(c) + 19 * BlueOf(c); }
int Lum(ColorWord c) { return Lum16(c) >> 8; }
bool IsLightColor(ColorWord c) { return Lum16(c) >= kLightLum16; }
int ContrastDelta(ColorWord a, ColorWord b) { return std::abs(Lum(a) - Lum(b)); }

ColorWord ChannelOffset(ColorWord c, int d) {
  return MakeColor(Clamp255(RedOf(c) + d), Clamp255(GreenOf(c) + d), Clamp255(BlueOf(c) + d));
}

ColorWord ChannelMix(ColorWord a, ColorWord b, double t) {
  return MakeColor(MixChannel(RedOf(a), RedOf(b), t), MixChannel(GreenOf(a), GreenOf(b), t),
                   MixChannel(BlueOf(a), BlueOf(b), t));
}

// A 0 on either side yields the other colour instead of counting as the darkest, and equal
// brightness keeps a.
ColorWord DarkerPick(ColorWord a, ColorWord b) {
  if (a == 0 || (b != 0 && Lum(b) < Lum(a))) return b;
  return a;
}

// The fallback is held to the same contrast as the candidate. On a base of Lum 29, a colour of Lum
// 60 is only 31 away, so the base lightened by 72 per channel is returned instead.
ColorWord ContrastGuard(ColorWord base, ColorWord candidate, ColorWord fallback) {
  const ColorWord v = candidate != 0 ? candidate : fallback;
  if (ContrastDelta(base, v) < 52) {
    return Lum(base) < 140 ? ChannelOffset(base, 72) : ChannelOffset(base, -72);
  }
  return v;
}

ColorWord ContrastPick(ColorWord base, ColorWord candidate, ColorWord fallback) {
  if (candidate == 0 || ContrastDelta(base, candidate) < 90) return fallback;
  return candidate;
}

// On a background of Lum 200, a candidate of 218 or more dominates the mix, one from 182 to 217
// only tints the offset background, and one of 181 or less is ignored.
ColorWord SurfaceRule(ColorWord background, ColorWord candidate, int delta) {
  const ColorWord r = ChannelOffset(background, delta);
  if (candidate == 0) return r;
  const int b = Lum(background);
  const int c = Lum(candidate);
  if (c >= b + 18) return ChannelMix(r, candidate, 0.75);
  if (b - c > 18) return r;
  return ChannelMix(r, candidate, 0.35);
}

ColorWord RaisedSurfaceRule(ColorWord surface, ColorWord hint) {
  const ColorWord r = ChannelOffset(surface, 6);
  if (hint != 0 && Lum(surface) - Lum(hint) <= 12) return ChannelMix(r, hint, 0.4);
  return r;
}

void SetDarkPalette(ThemeColors& colors) {
  std::copy(std::begin(kDarkDefaults), std::end(kDarkDefaults), colors.colors);
}

void ResolveThemeBlock(const void* data, std::size_t size, bool classicTheme, ThemeColors& colors) {
  if (classicTheme || data == nullptr || size < kMinimumThemeBlockBytes) {
    SetDarkPalette(colors);
    return;
  }
  const ThemeBlock block(data, size);
  ColorWord bg = block.FirstNonZero({1104, 496, 492, 1100});
  if (bg == 0) bg = DarkerPick(DarkerPick(block.At(584), block.At(416)), block.At(1008));
  // This default is below the light threshold, so a theme without any background colour takes the
  // dark branch.
  if (bg == 0) bg = MakeColor(17, 18, 19);
  const ColorWord text = block.FirstNonZero({1192, 936, 1108, 580, 420});
  const ColorWord selection = block.FirstNonZero({1112, 1200});
  const ColorWord accent = PickAccent(selection, block.FirstNonZero({940, 908, 380}));
  ColorWord* c = colors.colors;
  // The theme's own dark background only selects this branch. The outlines are therefore guarded
  // against the built-in surface, which is the one in the palette.
  if (!IsLightColor(bg)) {
    SetDarkPalette(colors);
    const ColorWord darkSurface = MakeColor(28, 30, 32);
    c[kSelectionOutline] = ContrastGuard(darkSurface, selection, MakeColor(157, 161, 164));
    c[kFocusOutline] = ContrastGuard(darkSurface, accent, MakeColor(200, 204, 207));
    return;
  }
  c[kWindowBackground] = bg;
  ColorWord s = DarkerPick(block.At(432), block.At(1188));
  // A near-white surface with dark text is kept unchanged. The last test still matters after the
  // first two: 232 against 90 passes both, but differs by only 142.
  const bool keepSurface = s != 0 && text != 0 && Lum(s) >= 232 && Lum(text) <= 96 &&
                           std::abs(Lum(text) - Lum(s)) >= 150;
  if (!keepSurface) s = SurfaceRule(bg, s, -12);
  c[kSurface] = s;
  c[kRaisedSurface] = RaisedSurfaceRule(s, block.FirstNonZero({1116, 572}));
  c[kText] = ContrastPick(s, text, ChannelOffset(bg, -150));
  c[kSecondaryText] = ChannelMix(c[kText], s, 0.58);
  c[kSoftText] = ChannelMix(c[kText], s, 0.42);
  // A light background can still lead to a dark surface: grey 145 without a candidate becomes 133,
  // below the limit of 140.
  const bool darkSurface = Lum16(s) < kLightLum16;
  ColorWord strong = block.FirstNonZero({1196, 568, 428});
  c[kStrongSeam] = ContrastGuard(s, strong, ChannelOffset(s, darkSurface ? 28 : -36));
  // Needs the guarded strong seam from the step before. If that is 100 levels from the surface,
  // the mix is about 42 away, which fails the guard's 52 and becomes the surface shifted by 72.
  c[kSeam] = ContrastGuard(s, ChannelMix(c[kStrongSeam], s, 0.58),
                           ChannelOffset(s, darkSurface ? 18 : -24));
  c[kHoverOutline] = ContrastGuard(s, ChannelMix(c[kText], s, 0.46), ChannelOffset(bg, -64));
  c[kSelectionOutline] =
      ContrastGuard(s, ChannelMix(c[kStrongSeam], c[kText], 0.38), ChannelOffset(bg, -72));
  c[kFocusOutline] = ContrastGuard(s, accent, ChannelOffset(bg, -96));
}

}  // namespace vlt3::ui
