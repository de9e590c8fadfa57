/*
 * Turns scroll state into a track and thumb, turns pointer positions back into scroll state, and
 * paints the result. Callers get the overflow and visible fraction from the content length, lay
 * out the thumb from the fractions, and pass that layout to the painter; a drag runs the other
 * way, from pointer to fraction to pixel offset. The functions keep no state, and rounding is to
 * the nearest pixel.
 */
#include "ui/owner_draw_scrollbar.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

bool IsHorizontal(OwnerDrawScrollbarOrientation orientation) {
  return orientation != OwnerDrawScrollbarOrientation::kVertical;
}

// In 64 bits, so rectangles spanning the int range do not overflow; limited to int.
int TrackLength(const RECT& track, OwnerDrawScrollbarOrientation orientation) {
  const long long length = IsHorizontal(orientation)
                               ? static_cast<long long>(track.right) - track.left
                               : static_cast<long long>(track.bottom) - track.top;
  return static_cast<int>(std::clamp<long long>(length, INT_MIN, INT_MAX));
}

// NaN counts as 0, so no fraction reaches an integer conversion undefined.
double ClampFraction(double fraction) {
  if (!(fraction > 0.0)) return 0.0;
  return std::min(fraction, 1.0);
}

}  // namespace

OwnerDrawScrollbarLayout LayoutOwnerDrawScrollbar(const RECT& track,
                                                  OwnerDrawScrollbarOrientation orientation,
                                                  double visibleFraction, double scrollFraction,
                                                  int dpi) {
  OwnerDrawScrollbarLayout layout;
  layout.track = track;
  layout.orientation = orientation;
  if (IsRectEmpty(track)) return layout;
  const int length = TrackLength(track, orientation);
  int thumb = static_cast<int>(std::trunc(length * ClampFraction(visibleFraction) + 0.5));
  // The thumb is at least 20 pixels at 96 DPI and 40 at 192, but the track length has the last
  // word: on a 15-pixel track at 96 DPI the thumb becomes 20, then 15, and fills it.
  const int minimum = (dpi * 20 + 48) / 96;
  if (thumb < std::min(minimum, length)) thumb = minimum;
  thumb = std::min(thumb, length);
  const int free = length - thumb;
  // The offset is a share of the free length, not of the track: a track of 200 with a thumb of 50
  // leaves 150, so fraction 0.5 gives offset 75 and a thumb from 75 to 125.
  const int offset =
      free < 1 ? 0 : static_cast<int>(std::trunc(free * ClampFraction(scrollFraction) + 0.5));
  if (IsHorizontal(orientation)) {
    layout.thumb = {track.left + offset, track.top, track.left + offset + thumb, track.bottom};
  } else {
    layout.thumb = {track.left, track.top + offset, track.right, track.top + offset + thumb};
  }
  return layout;
}

int OwnerDrawScrollbarOverflow(const RECT& track, OwnerDrawScrollbarOrientation orientation,
                               int contentLength) {
  return std::max(0, contentLength - std::max(0, TrackLength(track, orientation)));
}

double OwnerDrawScrollbarVisibleFraction(const RECT& track,
                                         OwnerDrawScrollbarOrientation orientation,
                                         int contentLength) {
  // This also keeps the division below from a zero divisor. Layout turns a fraction of 0 into the
  // minimum thumb.
  if (contentLength < 1) return 0.0;
  const double fraction =
      static_cast<double>(std::max(0, TrackLength(track, orientation))) / contentLength;
  return std::clamp(fraction, 0.0, 1.0);
}

int OwnerDrawScrollbarOffsetFromFraction(double fraction, int overflow) {
  if (overflow < 1) return 0;
  // Undoes OwnerDrawScrollbarFractionFromOffset: with overflow 300, offset 150 gives 0.5 and 0.5
  // gives 150 again.
  const int offset = static_cast<int>(std::trunc(overflow * ClampFraction(fraction) + 0.5));
  return std::clamp(offset, 0, overflow);
}

double OwnerDrawScrollbarFractionFromOffset(int offset, int overflow) {
  if (overflow < 1) return 0.0;
  return static_cast<double>(std::clamp(offset, 0, overflow)) / overflow;
}

// Subtracting grabOffset, the distance from the thumb's start to where it was gripped, keeps the
// thumb from jumping under the pointer. With a track of 0 to 200, a thumb of 50, pointer 95 and
// grab 20, the position is 75 of a range of 150, so 0.5.
double OwnerDrawScrollbarFractionFromPointer(const RECT& track, const RECT& thumb,
                                             OwnerDrawScrollbarOrientation orientation,
                                             POINT pointer, int grabOffset) {
  if (IsRectEmpty(track) || IsRectEmpty(thumb)) return 0.0;
  const bool horizontal = IsHorizontal(orientation);
  const long long start = horizontal ? track.left : track.top;
  const long long end = horizontal ? track.right : track.bottom;
  const long long thumbLength = horizontal ? thumb.right - thumb.left : thumb.bottom - thumb.top;
  const long long range = end - thumbLength - start;
  if (range < 1) return 0.0;
  const long long position =
      static_cast<long long>(horizontal ? pointer.x : pointer.y) - grabOffset;
  if (position < start) return 0.0;
  const double fraction = static_cast<double>(std::min(position, end - thumbLength) - start) /
                          static_cast<double>(range);
  return std::clamp(fraction, 0.0, 1.0);
}

void PaintOwnerDrawScrollbar(IDrawingBackend& backend, const OwnerDrawScrollbarLayout& layout,
                             const OwnerDrawScrollbarPaintSpec& look) {
  if (!backend.IsValid() || IsRectEmpty(layout.track)) return;
  const ThemeColors& colors = ThemeManager::Get().colors;
  constexpr ColorWord kWhite = MakeColor(255, 255, 255);
  backend.FillRectSolid(layout.track, colors[kSurface]);
  // The track gets half the thumb's wash strength, and only while the thumb is neither hovered nor
  // active, so one part is lit at a time.
  if (look.hovered && !look.thumbHovered && !look.thumbActive) {
    backend.ApplyHoverWash(layout.track, kWhite, colors.HoverAlpha() * 0.5f);
  }
  if (IsRectEmpty(layout.thumb)) return;
  backend.FillRectSolid(layout.thumb, colors[kStrongSeam]);
  if (look.thumbHovered || look.thumbActive) {
    backend.ApplyHoverWash(layout.thumb, kWhite, colors.HoverAlpha());
  }
}

}  // namespace vlt3::ui
