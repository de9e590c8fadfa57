/*
 * Copies and scales rectangles of pixels between bitmaps, blending them on the way. Both entry
 * points turn the alpha into an integer weight, clip in 64-bit arithmetic, and copy the source
 * first if its memory may overlap the target's. They then pass one row at a time to a shared row
 * blender, which picks a plain copy, a fast alpha path or the general per-pixel path. The plain
 * blit reads source rows directly, while the scaled one first builds each row by sampling the
 * source.
 */
#include "platform/gfx/blit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gfx/pixel_ops.h"

using vlt3::gfx::detail::AlphaWeight;
using vlt3::gfx::detail::ClampToInt64;
using vlt3::gfx::detail::Combine;

namespace {

struct View {
  const LICE_pixel* bits = nullptr;
  int width = 0;
  int height = 0;
  int span = 0;
};

// False means there is nothing to read: no bitmap, no pixels or an empty side. `out` may be partly
// filled then.
bool TryGetView(const LICE_IBitmap* bitmap, View* out) {
  if (bitmap == nullptr) return false;
  out->bits = bitmap->getBits();
  out->width = bitmap->getWidth();
  out->height = bitmap->getHeight();
  out->span = bitmap->getRowSpan();
  return out->bits != nullptr && out->width > 0 && out->height > 0;
}

// One source pixel onto one target pixel.
inline LICE_pixel BlendPixel(LICE_pixel dest, LICE_pixel src, int weight, int mode,
                             bool use_alpha) {
  if (!use_alpha) return Combine(dest, src, weight, mode);
  // Alpha 0..255 is stretched to a weight of 0..256, so that opaque means a full 256: 255 + (255
  // >> 7) = 256, while 127 stays 127. Under a lower weight the two are multiplied: alpha 255 at
  // weight 128 gives (32640 + 127) / 255 = 128.
  const int sa = static_cast<int>(LICE_GETA(src));
  if (sa == 0) return dest;
  // Source over target, the source not premultiplied: colour moves toward the source by its
  // alpha, and the target's alpha toward opaque by the same amount.
  const int w = weight >= 256 ? sa + (sa >> 7) : (sa * weight + 127) / 255;
  if ((mode & LICE_BLIT_MODE_MASK) == LICE_BLIT_MODE_ADD) return Combine(dest, src, w, mode);
  return Combine(dest, src | 0xFF000000u, w, mode);
}

void BlendRow(LICE_pixel* dest, const LICE_pixel* src, int n, int weight, int mode,
              bool use_alpha) {
  // At full weight without source alpha the row simply replaces the target, alpha byte included.
  if (!use_alpha && weight >= 256 && (mode & LICE_BLIT_MODE_MASK) != LICE_BLIT_MODE_ADD) {
    std::memmove(dest, src, static_cast<std::size_t>(n) * sizeof(LICE_pixel));
    return;
  }
  if (use_alpha && weight >= 256 && (mode & LICE_BLIT_MODE_MASK) != LICE_BLIT_MODE_ADD) {
    // The common tint path: skip clear pixels, copy opaque ones, blend the edges.
    for (int i = 0; i < n; ++i) {
      const LICE_pixel s = src[i];
      const std::uint32_t sa = s >> 24;
      if (sa == 0) continue;
      if (sa == 255) {
        dest[i] = s;
        continue;
      }
      dest[i] = vlt3::gfx::detail::BlendToward(
          dest[i], vlt3::gfx::detail::SplitColor(s | 0xFF000000u), sa + (sa >> 7));
    }
    return;
  }
  // Left for this path are add mode and weights below 256.
  for (int i = 0; i < n; ++i) dest[i] = BlendPixel(dest[i], src[i], weight, mode, use_alpha);
}

// Compares the address ranges from each rectangle's first pixel to just past its last, so w and h
// must be at least 1. Rectangles side by side in one bitmap also count as overlapping, which costs
// only a needless copy. std::less is used because a plain < between pointers into different
// buffers has no specified result.
bool Overlaps(const View& a, std::int64_t ax, std::int64_t ay, const LICE_pixel* b_bits, int b_span,
              std::int64_t bx, std::int64_t by, std::int64_t w, std::int64_t h) {
  const LICE_pixel* a0 = a.bits + ay * a.span + ax;
  const LICE_pixel* a1 = a.bits + (ay + h - 1) * a.span + ax + w;
  const LICE_pixel* b0 = b_bits + by * b_span + bx;
  const LICE_pixel* b1 = b_bits + (by + h - 1) * b_span + bx + w;
  return std::less<const LICE_pixel*>()(a0, b1) && std::less<const LICE_pixel*>()(b0, a1);
}

}  // namespace

void LICE_Blit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dest_x, int dest_y, int src_x,
               int src_y, int w, int h, float alpha, int mode) {
  const int weight = AlphaWeight(alpha);
  View s;
  if (weight <= 0 || w <= 0 || h <= 0 || dest == nullptr || !TryGetView(src, &s)) return;
  LICE_pixel* dbits = dest->getBits();
  const int dw = dest->getWidth();
  const int dh = dest->getHeight();
  const int dspan = dest->getRowSpan();
  if (dbits == nullptr || dw <= 0 || dh <= 0) return;
  // Held in 64 bits so that negating or adding extreme int values cannot overflow in the clipping.
  std::int64_t sx = src_x, sy = src_y, dx = dest_x, dy = dest_y, cw = w, ch = h;
  // Clip against the source, then the target, moving both origins together.
  auto clip = [&](std::int64_t& a, std::int64_t& b, std::int64_t& len, std::int64_t limit_a,
                  std::int64_t limit_b) {
    // Cutting pixels off the front of one side moves the other side by as much: a = -3, b = 5, len
    // = 10 becomes a = 0, b = 8, len = 7. The second step can only raise `a`, so it does not undo
    // the first.
    if (a < 0) {
      b -= a;
      len += a;
      a = 0;
    }
    if (b < 0) {
      a -= b;
      len += b;
      b = 0;
    }
    // The length may turn out zero or negative here; the test after both clips catches that.
    len = std::min(len, std::min(limit_a - a, limit_b - b));
  };
  clip(sx, dx, cw, s.width, dw);
  clip(sy, dy, ch, s.height, dh);
  if (cw <= 0 || ch <= 0) return;
  const bool use_alpha = (mode & LICE_BLIT_USE_ALPHA) != 0;
  std::vector<LICE_pixel> copy;
  const LICE_pixel* src_rows = s.bits + sy * s.span + sx;
  std::int64_t src_span = s.span;
  if (Overlaps(s, sx, sy, dbits, dspan, dx, dy, cw, ch)) {
    // The copy is packed, cw pixels a row, so the source span changes with the pointer. It must be
    // complete before the first target row is written.
    copy.resize(static_cast<std::size_t>(cw * ch));
    for (std::int64_t row = 0; row < ch; ++row) {
      std::memcpy(copy.data() + row * cw, src_rows + row * src_span,
                  static_cast<std::size_t>(cw) * sizeof(LICE_pixel));
    }
    src_rows = copy.data();
    src_span = cw;
  }
  for (std::int64_t row = 0; row < ch; ++row) {
    BlendRow(dbits + (dy + row) * dspan + dx, src_rows + row * src_span, static_cast<int>(cw),
             weight, mode, use_alpha);
  }
}

namespace {

// Blends two channels per multiplication. The mask leaves eight free bits above each channel, and
// 255 * 256 + 128 = 65408 still fits in 16 bits, so nothing carries into the neighbour. The 0x80
// in each half rounds: 0 and 255 at f = 128 give (32640 + 128) >> 8 = 128.
inline LICE_pixel Lerp(LICE_pixel a, LICE_pixel b, int f) {  // f in 0..256
  const std::uint32_t w = static_cast<std::uint32_t>(f);
  const std::uint32_t iw = 256u - w;
  const std::uint32_t rb =
      (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag =
      (((((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) >> 8) &
       0x00FF00FFu);
  return rb | (ag << 8);
}

}  // namespace

void LICE_ScaledBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dest_x, int dest_y,
                     int dest_w, int dest_h, float src_x, float src_y, float src_w, float src_h,
                     float alpha, int mode) {
  const int weight = AlphaWeight(alpha);
  View s;
  // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
  if (weight <= 0 || dest_w <= 0 || dest_h <= 0 || !(src_w > 0.0f) || !(src_h > 0.0f) ||
      !std::isfinite(src_x) || !std::isfinite(src_y) || !std::isfinite(src_w) ||
      !std::isfinite(src_h) || dest == nullptr || !TryGetView(src, &s)) {
    return;
  }
  LICE_pixel* dbits = dest->getBits();
  const int dw = dest->getWidth();
  const int dh = dest->getHeight();
  const int dspan = dest->getRowSpan();
  if (dbits == nullptr || dw <= 0 || dh <= 0) return;
  // The source pixels the samples may use; none when the rectangle lies off the source on any
  // side (sx0 then passes sx1).
  const std::int64_t sx0 = ClampToInt64(std::floor(double{src_x}), 0, s.width);
  // ceil minus 1 is the last pixel the rectangle touches: src_x = 2.5 with src_w = 3 ends at 5.5,
  // so the samples may use pixels 2 to 5.
  const std::int64_t sx1 = ClampToInt64(std::ceil(double{src_x} + src_w) - 1.0, -1, s.width - 1);
  const std::int64_t sy0 = ClampToInt64(std::floor(double{src_y}), 0, s.height);
  const std::int64_t sy1 = ClampToInt64(std::ceil(double{src_y} + src_h) - 1.0, -1, s.height - 1);
  if (sx0 > sx1 || sy0 > sy1) return;
  const std::int64_t x0 = std::max<std::int64_t>(dest_x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(dest_y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{dest_x} + dest_w, dw);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{dest_y} + dest_h, dh);
  if (x0 >= x1 || y0 >= y1) return;
  const bool use_alpha = (mode & LICE_BLIT_USE_ALPHA) != 0;
  const bool filtered = (mode & LICE_BLIT_FILTER_BILINEAR) != 0;
  // The steps come from the unclipped sizes, and the samples below count from dest_x and dest_y,
  // not from x0 and y0. Clipping therefore cuts the picture without shifting it.
  const double step_x = double{src_w} / dest_w;
  const double step_y = double{src_h} / dest_h;
  // Reading and writing the same pixels would feed results back in: scale from a copy.
  std::vector<LICE_pixel> copy;
  const LICE_pixel* sbits = s.bits;
  std::int64_t sspan = s.span;
  const LICE_pixel* s_end = s.bits + static_cast<std::ptrdiff_t>(s.height - 1) * s.span + s.width;
  const LICE_pixel* d_end = dbits + static_cast<std::ptrdiff_t>(dh - 1) * dspan + dw;
  // This tests the whole bitmaps, not just the two rectangles, so scaling within one bitmap goes
  // through the copy.
  if (std::less<const LICE_pixel*>()(s.bits, d_end) &&
      std::less<const LICE_pixel*>()(dbits, s_end)) {
    // The copy keeps the source's span, so the same indices work on it. It stops at the last row's
    // width, because a view's memory may end there.
    copy.assign(s.bits, s.bits + static_cast<std::ptrdiff_t>(s.height - 1) * s.span + s.width);
    sbits = copy.data();
  }
  std::vector<LICE_pixel> row_pixels(static_cast<std::size_t>(x1 - x0));
  for (std::int64_t y = y0; y < y1; ++y) {
    // The 0.5 samples at the target pixel's centre. With 4 source pixels over 2 target pixels the
    // step is 2, and the samples fall at 1.0 and 3.0 from the source edge.
    const double v = double{src_y} + (static_cast<double>(y - dest_y) + 0.5) * step_y;
    for (std::int64_t x = x0; x < x1; ++x) {
      const double u = double{src_x} + (static_cast<double>(x - dest_x) + 0.5) * step_x;
      LICE_pixel p = 0;
      if (!filtered) {
        const std::int64_t px =
            std::clamp<std::int64_t>(ClampToInt64(std::floor(u), sx0, sx1), sx0, sx1);
        const std::int64_t py =
            std::clamp<std::int64_t>(ClampToInt64(std::floor(v), sy0, sy1), sy0, sy1);
        p = sbits[py * sspan + px];
      } else {
        // Pixel centres lie at .5, so after taking off 0.5 the floor is the nearer-to-origin
        // neighbour and the fraction is the other one's share. u = 2.25 gives 1.75: pixels 1 and
        // 2, with wx = 192 of 256.
        const double fu = u - 0.5;
        const double fv = v - 0.5;
        const double fx = std::floor(fu);
        const double fy = std::floor(fv);
        const int wx = static_cast<int>((fu - fx) * 256.0);
        const int wy = static_cast<int>((fv - fy) * 256.0);
        // At an edge both neighbours clamp to the same pixel, so the edge colour repeats and
        // pixels outside the source rectangle do not bleed in.
        const std::int64_t ax = std::clamp<std::int64_t>(ClampToInt64(fx, sx0, sx1), sx0, sx1);
        const std::int64_t bx =
            std::clamp<std::int64_t>(ClampToInt64(fx + 1.0, sx0, sx1), sx0, sx1);
        const std::int64_t ay = std::clamp<std::int64_t>(ClampToInt64(fy, sy0, sy1), sy0, sy1);
        const std::int64_t by =
            std::clamp<std::int64_t>(ClampToInt64(fy + 1.0, sy0, sy1), sy0, sy1);
        const LICE_pixel top = Lerp(sbits[ay * sspan + ax], sbits[ay * sspan + bx], wx);
        const LICE_pixel bottom = Lerp(sbits[by * sspan + ax], sbits[by * sspan + bx], wx);
        p = Lerp(top, bottom, wy);
      }
      row_pixels[static_cast<std::size_t>(x - x0)] = p;
    }
    // Sampling has already applied the scale, so alpha and mode are handled exactly as in an
    // unscaled blit.
    BlendRow(dbits + y * dspan + x0, row_pixels.data(), static_cast<int>(x1 - x0), weight, mode,
             use_alpha);
  }
}
