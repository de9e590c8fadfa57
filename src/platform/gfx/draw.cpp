/*
 * Draws rectangles, lines, circles, ellipses, round rects and polygons straight into the pixels of
 * a LICE bitmap. The blending calls turn their alpha into an integer weight, clip the shape to the
 * bitmap and pass the remaining pixels to Combine or CombineSpan; a null or empty bitmap or a zero
 * weight draws nothing. Filled and framed ellipses and round rects share FillRing, which asks an
 * outer and an inner shape for their extent on each row and paints the difference. Apart from the
 * circle, filled shapes are sampled at pixel centres, so pixel i stands for the point i + 0.5. No
 * state is kept between calls.
 */
#include "platform/gfx/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/pixel_ops.h"

using vlt3::gfx::detail::AlphaWeight;
using vlt3::gfx::detail::ClampToInt64;
using vlt3::gfx::detail::Combine;
using vlt3::gfx::detail::CombineSpan;

namespace {

// A borrowed view of the bitmap for one drawing call. It owns nothing, and span counts pixels
// rather than bytes because it is added to an LICE_pixel pointer.
struct Target {
  LICE_pixel* bits = nullptr;
  int width = 0;
  int height = 0;
  int span = 0;

  // Does not check y, so callers must clip the row first. The product is taken in ptrdiff_t so
  // that a large bitmap does not overflow int.
  LICE_pixel* Row(std::int64_t y) const { return bits + static_cast<std::ptrdiff_t>(y) * span; }
};

// Success promises at least one row and one column, which makes width - 1 and height - 1 usable as
// clamp limits elsewhere. On false, out may be partly filled and must not be drawn to.
bool TryGetTarget(LICE_IBitmap* dest, Target* out) {
  if (dest == nullptr) return false;
  out->bits = dest->getBits();
  out->width = dest->getWidth();
  out->height = dest->getHeight();
  out->span = dest->getRowSpan();
  return out->bits != nullptr && out->width > 0 && out->height > 0;
}

// Combines pixels [x0, x1] (inclusive, any range) of row y.
void SpanInclusive(const Target& t, std::int64_t y, std::int64_t x0, std::int64_t x1,
                   LICE_pixel color, int weight, int mode) {
  // The row is rejected before Row(y) can form a pointer outside the bitmap.
  if (y < 0 || y >= t.height) return;
  // Both ends are inclusive: on a bitmap 10 wide, -5 to 3 becomes 0 to 3, which is 4 pixels.
  x0 = std::max<std::int64_t>(x0, 0);
  x1 = std::min<std::int64_t>(x1, t.width - 1);
  if (x0 > x1) return;
  CombineSpan(t.Row(y) + x0, static_cast<int>(x1 - x0 + 1), color, weight, mode);
}

// Pixels of row y whose centres (i + 0.5) lie within [xa, xb].
void SpanCentres(const Target& t, std::int64_t y, double xa, double xb, LICE_pixel color,
                 int weight, int mode) {
  // Written as a negation so that a NaN end is rejected too.
  if (!(xa <= xb)) return;
  // From 1.2 to 3.5 this gives ceil(0.7) = 1 and floor(3.0) = 3, so pixels 1 to 3 with centres
  // 1.5, 2.5 and 3.5. A centre exactly on either end counts.
  const double first = std::ceil(xa - 0.5);
  const double last = std::floor(xb - 0.5);
  // A span that fits between two centres covers no pixel: 1.6 to 2.4 gives first 2 and last 1.
  if (first > last) return;
  // The limits are one step outside the bitmap on both sides. A span wholly to the left becomes -1
  // to -1 and is dropped by SpanInclusive, whereas clamping to 0 would paint column 0.
  SpanInclusive(t, y, ClampToInt64(first, -1, t.width), ClampToInt64(last, -1, t.width), color,
                weight, mode);
}

// Rows whose centres can lie within [top, bottom], clipped to the bitmap.
bool RowRange(const Target& t, double top, double bottom, std::int64_t* first, std::int64_t* last) {
  // The range is deliberately wide and callers must still test each row centre. From 2 to 5 it
  // gives rows 1 to 5, though only rows 2 to 4 have their centre inside, and a shape wholly above
  // or below the bitmap is clamped to an edge row.
  if (!(top <= bottom)) return false;
  *first = ClampToInt64(std::floor(top - 0.5), 0, t.height - 1);
  *last = ClampToInt64(std::ceil(bottom), 0, t.height - 1);
  return *first <= *last;
}

// Half-width of the ellipse (centre cx, cy, radii rx, ry) at row centre yc; false outside.
bool EllipseHalfWidth(double cy, double rx, double ry, double yc, double* half) {
  // A radius of zero or less means there is no ellipse. This prevents a division by zero, and
  // DrawEllipseBand relies on it to express an empty inner shape.
  if (rx <= 0.0 || ry <= 0.0) return false;
  // The row's distance from the centre as a fraction of ry. With rx 4, ry 2 and a row 1 away, dy
  // is 0.5 and the half-width is 4 * sqrt(0.75), about 3.46.
  const double dy = (yc - cy) / ry;
  if (dy * dy > 1.0) return false;
  *half = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
  return true;
}

// Edges lie on pixel boundaries, so a box from 2 to 5 covers pixels 2, 3 and 4. An inverted box
// counts as empty, which is what a pen too wide for its shape produces.
struct Box {
  double left, top, right, bottom;
  bool IsEmpty() const { return !(left < right && top < bottom); }
};

// The span [xa, xb] that a round rect (corner ellipse radii rx, ry) covers at row centre yc.
bool RoundRectSpan(const Box& b, double rx, double ry, double yc, double* xa, double* xb) {
  if (b.IsEmpty() || yc < b.top || yc > b.bottom) return false;
  // Radii are limited to half the side so that opposite corners can meet but not cross. The empty
  // test above guarantees that the upper limit is not below 0, as std::clamp requires.
  rx = std::clamp(rx, 0.0, (b.right - b.left) / 2);
  ry = std::clamp(ry, 0.0, (b.bottom - b.top) / 2);
  double inset = 0.0;
  if (rx > 0.0 && ry > 0.0) {
    // Stays 0 on rows between the corners, where the span reaches both edges. With radii of 4 and
    // a row centre 0.5 below the top, dy is 3.5 / 4 = 0.875 and the inset about 2.06.
    double dy = 0.0;
    if (yc < b.top + ry) dy = (b.top + ry - yc) / ry;
    if (yc > b.bottom - ry) dy = (yc - (b.bottom - ry)) / ry;
    if (dy > 1.0) return false;
    inset = rx - rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
  }
  *xa = b.left + inset;
  *xb = b.right - inset;
  return *xa <= *xb;
}

// Draws the outer shape's span minus the inner one's on each row.
template <typename SpanFn>
void FillRing(const Target& t, double top, double bottom, SpanFn outer, SpanFn inner,
              LICE_pixel color, int weight, int mode) {
  // Both callbacks take a row centre and return false when their shape misses that row. The rows
  // from RowRange can lie outside the outer shape, so its result decides whether a row is drawn.
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!RowRange(t, top, bottom, &first, &last)) return;
  for (std::int64_t y = first; y <= last; ++y) {
    const double yc = static_cast<double>(y) + 0.5;
    double oa = 0, ob = 0, ia = 0, ib = 0;
    if (!outer(yc, &oa, &ob)) continue;
    // The same rounding as in SpanCentres, so rows drawn whole and rows split in two line up along
    // the outer edge.
    const double o_first = std::ceil(oa - 0.5);
    const double o_last = std::floor(ob - 0.5);
    // Above and below the hole, or with no hole at all, the row is filled from edge to edge.
    if (!inner(yc, &ia, &ib)) {
      SpanCentres(t, y, oa, ob, color, weight, mode);
      continue;
    }
    // The hole is cut to the outer span so that the two side pieces cannot reach beyond the shape.
    const double i_first = std::max(std::ceil(ia - 0.5), o_first);
    const double i_last = std::min(std::floor(ib - 0.5), o_last);
    // The hole contains no pixel centre on this row, so there is nothing to leave out.
    if (i_first > i_last) {
      SpanCentres(t, y, oa, ob, color, weight, mode);
      continue;
    }
    // Whole pixel indices from here on: cover [o_first, i_first) and (i_last, o_last].
    SpanInclusive(t, y, ClampToInt64(o_first, -1, t.width), ClampToInt64(i_first - 1, -1, t.width),
                  color, weight, mode);
    // The two pieces never overlap, so no pixel is blended twice. With outer pixels 2 to 9 and a
    // hole of 4 to 7 they are 2 to 3 and 8 to 9; a piece of no width has its end before its start
    // and is dropped.
    SpanInclusive(t, y, ClampToInt64(i_last + 1, -1, t.width), ClampToInt64(o_last, -1, t.width),
                  color, weight, mode);
  }
}

}  // namespace

// Overwrites the pixels without blending. It goes row by row so that any pixels between the width
// and the row span stay untouched.
void LICE_Clear(LICE_IBitmap* dest, LICE_pixel color) {
  Target t;
  if (!TryGetTarget(dest, &t)) return;
  for (int y = 0; y < t.height; ++y) std::fill(t.Row(y), t.Row(y) + t.width, color);
}

// Returns 0 for a null bitmap, missing bits or a position outside, so callers cannot tell these
// apart from a stored pixel of value 0.
LICE_pixel LICE_GetPixel(const LICE_IBitmap* src, int x, int y) {
  if (src == nullptr || x < 0 || y < 0 || x >= src->getWidth() || y >= src->getHeight()) return 0;
  const LICE_pixel* bits = src->getBits();
  if (bits == nullptr) return 0;
  return bits[static_cast<std::ptrdiff_t>(y) * src->getRowSpan() + x];
}

void LICE_PutPixel(LICE_IBitmap* dest, int x, int y, LICE_pixel color, float alpha, int mode) {
  Target t;
  // TryGetTarget must come first in this condition, since the bounds tests read the size it fills
  // in.
  if (!TryGetTarget(dest, &t) || x < 0 || y < 0 || x >= t.width || y >= t.height) return;
  const int weight = AlphaWeight(alpha);
  if (weight <= 0) return;
  LICE_pixel* p = t.Row(y) + x;
  *p = Combine(*p, color, weight, mode);
}

void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel color, float alpha,
                   int mode) {
  Target t;
  const int weight = AlphaWeight(alpha);
  if (weight <= 0 || w <= 0 || h <= 0 || !TryGetTarget(dest, &t)) return;
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  // The sum is made in 64 bits because x + w can exceed int. The right and bottom limits are
  // exclusive: x -3 with w 5 leaves columns 0 and 1.
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + w, t.width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + h, t.height);
  if (x0 >= x1 || y0 >= y1) return;
  for (std::int64_t row = y0; row < y1; ++row) {
    CombineSpan(t.Row(row) + x0, static_cast<int>(x1 - x0), color, weight, mode);
  }
}

// Draws a frame one pixel thick that lies inside the w by h area. Each pixel is combined once,
// which matters when alpha is below 1 or the mode adds.
void LICE_DrawRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel color, float alpha,
                   int mode) {
  Target t;
  const int weight = AlphaWeight(alpha);
  if (weight <= 0 || w <= 0 || h <= 0 || !TryGetTarget(dest, &t)) return;
  const std::int64_t left = x;
  const std::int64_t top = y;
  // Inclusive coordinates of the last column and row, hence the - 1; with w 1 the right column is
  // the left one.
  const std::int64_t right = left + w - 1;
  const std::int64_t bottom = top + h - 1;
  SpanInclusive(t, top, left, right, color, weight, mode);
  // A frame one row high has the same top and bottom row, which must not be blended twice.
  if (bottom != top) SpanInclusive(t, bottom, left, right, color, weight, mode);
  // The sides leave out the top and bottom rows, as these already include the corners. Clipping
  // here also keeps a very tall frame from looping over rows off the bitmap.
  const std::int64_t y0 = std::max<std::int64_t>(top + 1, 0);
  const std::int64_t y1 = std::min<std::int64_t>(bottom - 1, t.height - 1);
  for (std::int64_t row = y0; row <= y1; ++row) {
    SpanInclusive(t, row, left, left, color, weight, mode);
    if (right != left) SpanInclusive(t, row, right, right, color, weight, mode);
  }
}

// Draws a line one pixel wide with both end points included; equal end points give a single pixel.
void LICE_Line(LICE_IBitmap* dest, int x1, int y1, int x2, int y2, LICE_pixel color, float alpha,
               int mode) {
  Target t;
  const int weight = AlphaWeight(alpha);
  if (weight <= 0 || !TryGetTarget(dest, &t)) return;
  const std::int64_t dx = std::int64_t{x2} - x1;
  const std::int64_t dy = std::int64_t{y2} - y1;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  // Stepping along the longer axis gives one pixel per step and leaves no gaps.
  const bool x_major = adx >= ady;
  const std::int64_t steps = x_major ? adx : ady;
  const std::int64_t major0 = x_major ? x1 : y1;
  const std::int64_t minor0 = x_major ? y1 : x1;
  const std::int64_t major_dir = (x_major ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minor_delta = x_major ? dy : dx;
  const std::int64_t major_limit = x_major ? t.width : t.height;
  // Only the steps whose major coordinate lies on the bitmap are visited, so a line between
  // far-away points costs no more than one across the bitmap.
  std::int64_t i0 = 0;
  std::int64_t i1 = steps;
  if (major_dir > 0) {
    // Solves 0 <= major0 + i < major_limit for i. On a bitmap 100 wide, a line from x -50 to 200
    // visits steps 50 to 149 only.
    i0 = std::max<std::int64_t>(i0, -major0);
    i1 = std::min<std::int64_t>(i1, major_limit - 1 - major0);
  } else {
    // The same limits for a line running towards smaller coordinates: from x 150 to 0 on a width
    // of 100, steps 51 to 150 are visited.
    i0 = std::max<std::int64_t>(i0, major0 - (major_limit - 1));
    i1 = std::min<std::int64_t>(i1, major0);
  }
  for (std::int64_t i = i0; i <= i1; ++i) {
    const std::int64_t major = major0 + major_dir * i;
    std::int64_t minor = minor0;
    if (steps > 0) {
      // Nearest pixel to the exact line, halves rounded away from the start.
      const __int128 num =
          static_cast<__int128>(2) * i * (minor_delta < 0 ? -minor_delta : minor_delta) + steps;
      // The numerator needs 128 bits, since i and the minor distance can each approach 2^32. From
      // (0,0) to (4,2), step 1 gives (2 * 1 * 2 + 4) / 8 = 1, so the exact half is rounded up.
      const std::int64_t offset =
          static_cast<std::int64_t>(num / (2 * static_cast<__int128>(steps)));
      // The offset is rounded as a magnitude and signed afterwards, so halves depend on the
      // direction: (0,0) to (4,2) passes through (3,2), but the reverse line passes through (3,1).
      minor += minor_delta < 0 ? -offset : offset;
    }
    const std::int64_t px = x_major ? major : minor;
    const std::int64_t py = x_major ? minor : major;
    // Only the major axis was clipped above, so the minor coordinate can still be outside.
    if (px < 0 || py < 0 || px >= t.width || py >= t.height) continue;
    LICE_pixel* p = t.Row(py) + px;
    *p = Combine(*p, color, weight, mode);
  }
}

// Here a whole-number centre is the middle of a pixel, unlike the other filled shapes. Without aa,
// radius 1 around (5,5) covers that pixel and its four direct neighbours.
void LICE_FillCircle(LICE_IBitmap* dest, float cx, float cy, float r, LICE_pixel color, float alpha,
                     int mode, bool aa) {
  Target t;
  const int weight = AlphaWeight(alpha);
  if (weight <= 0 || !(r > 0.0f) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) ||
      !TryGetTarget(dest, &t)) {
    return;
  }
  const double dcx = cx;
  const double dcy = cy;
  const double dr = r;
  const std::int64_t x0 = ClampToInt64(std::floor(dcx - dr - 1.0), 0, t.width - 1);
  const std::int64_t x1 = ClampToInt64(std::ceil(dcx + dr + 1.0), 0, t.width - 1);
  const std::int64_t y0 = ClampToInt64(std::floor(dcy - dr - 1.0), 0, t.height - 1);
  const std::int64_t y1 = ClampToInt64(std::ceil(dcy + dr + 1.0), 0, t.height - 1);
  // Clamping has already moved the bounds of a circle off the bitmap onto an edge, so this test
  // uses the unclamped values to skip the pointless scan.
  if (dcx + dr + 1.0 < 0.0 || dcy + dr + 1.0 < 0.0 || dcx - dr - 1.0 > t.width ||
      dcy - dr - 1.0 > t.height) {
    return;
  }
  constexpr int kSub = 16;
  // The distance from a pixel's middle to its corner. A pixel further than this inside or outside
  // the edge is wholly covered or uncovered, so only pixels near the edge need sampling.
  constexpr double kHalfDiagonal = 0.70710678118654757;
  const double r2 = dr * dr;
  for (std::int64_t y = y0; y <= y1; ++y) {
    LICE_pixel* row = t.Row(y);
    const double py = static_cast<double>(y) - dcy;
    for (std::int64_t x = x0; x <= x1; ++x) {
      const double px = static_cast<double>(x) - dcx;
      const double d = std::sqrt(px * px + py * py);
      int cover = 0;
      if (!aa) {
        cover = d <= dr ? 256 : 0;
      } else if (d + kHalfDiagonal <= dr) {
        cover = 256;
      } else if (d - kHalfDiagonal >= dr) {
        cover = 0;
      } else {
        // A grid of 16 by 16 gives 256 samples, so the count is directly a coverage on the scale
        // where 256 is full.
        int inside = 0;
        for (int sy = 0; sy < kSub; ++sy) {
          // Samples sit at the middle of their cells, from 0.46875 before the pixel's middle to
          // 0.46875 after it.
          const double qy = py - 0.5 + (sy + 0.5) / kSub;
          for (int sx = 0; sx < kSub; ++sx) {
            const double qx = px - 0.5 + (sx + 0.5) / kSub;
            if (qx * qx + qy * qy <= r2) ++inside;
          }
        }
        cover = inside;  // of 256 samples
      }
      if (cover <= 0) continue;
      // Scales the weight by the coverage with rounding. Full coverage of 256 returns the weight
      // unchanged, so interiors match the result without aa.
      row[x] = Combine(row[x], color, (cover * weight + 128) >> 8, mode);
    }
  }
}

void LICE_FillPolygon(LICE_IBitmap* dest, const float* xs, const float* ys, int n, LICE_pixel color,
                      float alpha, int mode, int fill_rule) {
  Target t;
  const int weight = AlphaWeight(alpha);
  if (weight <= 0 || xs == nullptr || ys == nullptr || n < 3 || !TryGetTarget(dest, &t)) return;
  double top = ys[0];
  double bottom = ys[0];
  for (int i = 0; i < n; ++i) {
    // One infinite or NaN vertex drops the whole polygon, before its coordinates can reach the
    // edge arithmetic or the sort.
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return;
    top = std::min<double>(top, ys[i]);
    bottom = std::max<double>(bottom, ys[i]);
  }
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!RowRange(t, top, bottom, &first, &last)) return;
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  // An edge crosses a row at most once, so n entries are enough and the buffer is reused without
  // growing.
  crossings.reserve(static_cast<std::size_t>(n));
  for (std::int64_t y = first; y <= last; ++y) {
    const double yc = static_cast<double>(y) + 0.5;
    crossings.clear();
    for (int i = 0; i < n; ++i) {
      const double ax = xs[i], ay = ys[i];
      // The modulo joins the last vertex to the first, so callers need not repeat the starting
      // point.
      const double bx = xs[(i + 1) % n], by = ys[(i + 1) % n];
      // A horizontal edge has no single crossing and would divide by zero below; its neighbours
      // define the boundary.
      if (ay == by) continue;
      const bool down = ay < by;
      const double lo = down ? ay : by;
      const double hi = down ? by : ay;
      // The lower end is included and the upper one is not. A vertex exactly on a row centre is
      // thus counted once where the outline passes through and zero or two times at a peak, which
      // keeps the crossings paired.
      if (yc < lo || yc >= hi) continue;
      crossings.push_back({ax + (yc - ay) * (bx - ax) / (by - ay), down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int winding = 0;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].dir;
      // Tells whether the gap between crossings k and k + 1 is inside. For two nested squares
      // drawn in the same direction the winding runs 1, 2, 1 and everything is filled, while the
      // other rule skips the middle gap and leaves a hole. Any value other than LICE_FILL_WINDING
      // selects that second rule.
      const bool inside = fill_rule == LICE_FILL_WINDING ? winding != 0 : (k % 2) == 0;
      if (!inside) continue;
      // Centres in [a, b): the last pixel is the one whose centre is below b.
      const double a = crossings[k].x;
      const double b = crossings[k + 1].x;
      const double first_px = std::ceil(a - 0.5);
      // Leaving out a centre exactly at b keeps adjoining spans from sharing a pixel: 1.5 to 3.5
      // gives pixels 1 and 2, and a span starting at 3.5 begins with pixel 3.
      const double last_px = std::ceil(b - 0.5) - 1.0;
      if (first_px > last_px) continue;
      SpanInclusive(t, y, ClampToInt64(first_px, -1, t.width), ClampToInt64(last_px, -1, t.width),
                    color, weight, mode);
    }
  }
}

// Paints the pixels whose centre lies within half the width of the segment. This gives round ends
// that extend past the end points, and a segment of no length becomes a disc.
void LICE_ThickLine(LICE_IBitmap* dest, float x1, float y1, float x2, float y2, float width,
                    LICE_pixel color, float alpha, int mode) {
  Target t;
  const int weight = AlphaWeight(alpha);
  if (weight <= 0 || !(width > 0.0f) || !std::isfinite(x1) || !std::isfinite(y1) ||
      !std::isfinite(x2) || !std::isfinite(y2) || !std::isfinite(width) ||
      !TryGetTarget(dest, &t)) {
    return;
  }
  const double half = width / 2.0;
  const double ax = x1, ay = y1, bx = x2, by = y2;
  const double vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!RowRange(t, std::min(ay, by) - half, std::max(ay, by) + half, &first, &last)) return;
  const std::int64_t c0 = ClampToInt64(std::floor(std::min(ax, bx) - half - 0.5), 0, t.width - 1);
  const std::int64_t c1 = ClampToInt64(std::ceil(std::max(ax, bx) + half), 0, t.width - 1);
  // The column limits were clamped onto the bitmap, so a line wholly to one side is detected from
  // its unclamped extent.
  if (std::max(ax, bx) + half < 0.0 || std::min(ax, bx) - half > t.width) return;
  const double half2 = half * half;
  for (std::int64_t y = first; y <= last; ++y) {
    LICE_pixel* row = t.Row(y);
    const double py = static_cast<double>(y) + 0.5;
    for (std::int64_t x = c0; x <= c1; ++x) {
      const double px = static_cast<double>(x) + 0.5;
      // Position along the segment of the point nearest this pixel, 0 at the start and 1 at the
      // end. For (0,0) to (10,0) and the centre (12.5,0.5) it is 1.25, limited to 1, so the
      // distance is measured to the end point.
      double s = len2 > 0.0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0.0;
      s = std::clamp(s, 0.0, 1.0);
      const double qx = ax + s * vx - px;
      const double qy = ay + s * vy - py;
      // Comparing squares avoids a square root for each pixel. A pixel is either in or out, so
      // edges are not smoothed.
      if (qx * qx + qy * qy <= half2) row[x] = Combine(row[x], color, weight, mode);
    }
  }
}

namespace {

// Double holds every int exactly, so later widths and sums such as right - left cannot overflow as
// they could in int.
Box MakeBox(int left, int top, int right, int bottom) {
  return Box{static_cast<double>(left), static_cast<double>(top), static_cast<double>(right),
             static_cast<double>(bottom)};
}

}  // namespace

namespace {

// pen 0 draws the whole shape (the inner shape is empty).
void DrawEllipseBand(LICE_IBitmap* dest, int left, int top, int right, int bottom, int pen,
                     LICE_pixel color, float alpha, int mode) {
  Target t;
  const int weight = AlphaWeight(alpha);
  const Box b = MakeBox(left, top, right, bottom);
  if (weight <= 0 || b.IsEmpty() || pen < 0 || !TryGetTarget(dest, &t)) return;
  const double cx = (b.left + b.right) / 2;
  const double cy = (b.top + b.bottom) / 2;
  const double rx = (b.right - b.left) / 2;
  const double ry = (b.bottom - b.top) / 2;
  // pen 0 is the whole ellipse (the inner shape is empty).
  const double irx = pen == 0 ? 0.0 : rx - pen;
  // A pen at least as wide as either radius leaves no inner ellipse, so the frame becomes solid. A
  // 10 by 6 box with pen 2 has radii 5 and 3 outside, 3 and 1 inside.
  const double iry = pen == 0 ? 0.0 : ry - pen;
  auto outer = [&](double yc, double* xa, double* xb) {
    double h = 0;
    if (!EllipseHalfWidth(cy, rx, ry, yc, &h)) return false;
    *xa = cx - h;
    *xb = cx + h;
    return true;
  };
  auto inner = [&](double yc, double* xa, double* xb) {
    double h = 0;
    if (!EllipseHalfWidth(cy, irx, iry, yc, &h)) return false;
    *xa = cx - h;
    *xb = cx + h;
    return true;
  };
  // FillRing takes one type for both shapes and two lambdas have different types, so both are
  // wrapped in the same std::function type.
  FillRing(t, b.top, b.bottom, std::function<bool(double, double*, double*)>(outer),
           std::function<bool(double, double*, double*)>(inner), color, weight, mode);
}

void DrawRoundRectBand(LICE_IBitmap* dest, int left, int top, int right, int bottom, int ellipse_w,
                       int ellipse_h, int pen, LICE_pixel color, float alpha, int mode) {
  Target t;
  const int weight = AlphaWeight(alpha);
  const Box b = MakeBox(left, top, right, bottom);
  if (weight <= 0 || b.IsEmpty() || pen < 0 || !TryGetTarget(dest, &t)) return;
  // The arguments are the full width and height of the corner ellipse, so they are halved to
  // radii. Negative sizes become 0 and give square corners.
  const double rx = std::max(0, ellipse_w) / 2.0;
  const double ry = std::max(0, ellipse_h) / 2.0;
  // If the pen takes up half the width or height, the inner box is empty or inverted;
  // RoundRectSpan then reports no hole and the shape is filled.
  const Box inner_box =
      pen == 0 ? Box{0, 0, 0, 0} : Box{b.left + pen, b.top + pen, b.right - pen, b.bottom - pen};
  auto outer = [&](double yc, double* xa, double* xb) {
    return RoundRectSpan(b, rx, ry, yc, xa, xb);
  };
  auto inner = [&](double yc, double* xa, double* xb) {
    // The inner corners shrink with the pen to follow the outer curve: radius 4 with pen 2 leaves
    // 2. A pen as wide as the radius gives the hole square corners.
    return RoundRectSpan(inner_box, std::max(0.0, rx - pen), std::max(0.0, ry - pen), yc, xa, xb);
  };
  FillRing(t, b.top, b.bottom, std::function<bool(double, double*, double*)>(outer),
           std::function<bool(double, double*, double*)>(inner), color, weight, mode);
}

}  // namespace

void LICE_FillEllipse(LICE_IBitmap* dest, int left, int top, int right, int bottom,
                      LICE_pixel color, float alpha, int mode) {
  DrawEllipseBand(dest, left, top, right, bottom, 0, color, alpha, mode);
}

void LICE_FrameEllipse(LICE_IBitmap* dest, int left, int top, int right, int bottom, int pen,
                       LICE_pixel color, float alpha, int mode) {
  // The test is needed because the helper takes pen 0 as a request to fill, so a frame without
  // thickness would come out solid.
  if (pen > 0) DrawEllipseBand(dest, left, top, right, bottom, pen, color, alpha, mode);
}

void LICE_FillRoundRect(LICE_IBitmap* dest, int left, int top, int right, int bottom, int ellipse_w,
                        int ellipse_h, LICE_pixel color, float alpha, int mode) {
  DrawRoundRectBand(dest, left, top, right, bottom, ellipse_w, ellipse_h, 0, color, alpha, mode);
}

void LICE_FrameRoundRect(LICE_IBitmap* dest, int left, int top, int right, int bottom,
                         int ellipse_w, int ellipse_h, int pen, LICE_pixel color, float alpha,
                         int mode) {
  // As with the ellipse frame, pen 0 must stop here or it would fill the shape.
  if (pen > 0) {
    DrawRoundRectBand(dest, left, top, right, bottom, ellipse_w, ellipse_h, pen, color, alpha,
                      mode);
  }
}
