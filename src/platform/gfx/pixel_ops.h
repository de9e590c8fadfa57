#pragma once

// Per-pixel combine rules shared by the drawing calls, the blits and the font. Weights are
// 0..256 (256 = full).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/draw.h"

namespace vlt3::gfx::detail {

// 0 for alpha <= 0 or NaN, 256 for alpha >= 1.
inline int AlphaWeight(float alpha) {
  if (!(alpha > 0.0f)) return 0;
  if (alpha >= 1.0f) return 256;
  return static_cast<int>(std::lround(alpha * 256.0f));
}

// Copy: move each channel toward the colour by weight/256; add: add colour x weight/256.
inline LICE_pixel Combine(LICE_pixel dest, LICE_pixel color, int weight, int mode) {
  if ((mode & LICE_BLIT_MODE_MASK) == LICE_BLIT_MODE_ADD) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint32_t d = (dest >> shift) & 0xFFu;
      const std::uint32_t s = (color >> shift) & 0xFFu;
      out |= std::min<std::uint32_t>(255u, d + ((s * static_cast<std::uint32_t>(weight)) >> 8))
             << shift;
    }
    return out;
  }
  if (weight >= 256) return color;
  const std::uint32_t w = static_cast<std::uint32_t>(weight);
  const std::uint32_t iw = 256u - w;
  const std::uint32_t rb =
      (((dest & 0x00FF00FFu) * iw + (color & 0x00FF00FFu) * w + 0x00800080u) >> 8);
  const std::uint32_t ag =
      ((((dest >> 8) & 0x00FF00FFu) * iw + ((color >> 8) & 0x00FF00FFu) * w + 0x00800080u) >> 8);
  return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

// Copy-mode blend of one pixel toward a colour by weight (0..256), the colour split into its
// two channel pairs beforehand (SplitColor); rounds to nearest.
struct SplitColor {
  std::uint32_t rb;
  std::uint32_t ag;
  explicit SplitColor(LICE_pixel color) : rb(color & 0x00FF00FFu), ag((color >> 8) & 0x00FF00FFu) {}
};

inline LICE_pixel BlendToward(LICE_pixel dest, const SplitColor& c, std::uint32_t w) {
  const std::uint32_t iw = 256u - w;
  const std::uint32_t rb =
      (((dest & 0x00FF00FFu) * iw + c.rb * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag =
      ((((dest >> 8) & 0x00FF00FFu) * iw + c.ag * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  return rb | (ag << 8);
}

// Combines a run of n pixels with one colour.
inline void CombineSpan(LICE_pixel* row, int n, LICE_pixel color, int weight, int mode) {
  if (weight <= 0 || n <= 0) return;
  if ((mode & LICE_BLIT_MODE_MASK) != LICE_BLIT_MODE_ADD && weight >= 256) {
    std::fill(row, row + n, color);
    return;
  }
  if ((mode & LICE_BLIT_MODE_MASK) == LICE_BLIT_MODE_ADD) {
    const std::uint32_t w = static_cast<std::uint32_t>(weight);
    const std::uint32_t add_rb = (((color & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const std::uint32_t add_ag = ((((color >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    for (int i = 0; i < n; ++i) {
      const std::uint32_t d = row[i];
      // Nine bits per channel pair leave room for the carry, which then saturates.
      std::uint32_t rb = (d & 0x00FF00FFu) + add_rb;
      std::uint32_t ag = ((d >> 8) & 0x00FF00FFu) + add_ag;
      rb |= ((rb & 0x01000100u) * 0xFFu) >> 8;
      ag |= ((ag & 0x01000100u) * 0xFFu) >> 8;
      row[i] = (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
    }
    return;
  }
  const std::uint32_t w = static_cast<std::uint32_t>(weight);
  const std::uint32_t iw = 256u - w;
  // The half added here rounds to nearest.
  const std::uint32_t c_rb = (color & 0x00FF00FFu) * w + 0x00800080u;
  const std::uint32_t c_ag = ((color >> 8) & 0x00FF00FFu) * w + 0x00800080u;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t d = row[i];
    const std::uint32_t rb = (((d & 0x00FF00FFu) * iw + c_rb) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = ((((d >> 8) & 0x00FF00FFu) * iw + c_ag) >> 8) & 0x00FF00FFu;
    row[i] = rb | (ag << 8);
  }
}

// Clamps a double coordinate into [lo, hi] and converts; NaN gives lo.
inline std::int64_t ClampToInt64(double v, std::int64_t lo, std::int64_t hi) {
  if (!(v >= static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(v);
}

}  // namespace vlt3::gfx::detail
