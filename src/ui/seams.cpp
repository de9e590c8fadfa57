/*
 * Picks the seam that shows where two surfaces meet and draws it. ResolveBoundary() chooses by
 * SeamPriority(), EdgeRect() cuts the band along one edge, and DrawSeam() fills it with the
 * theme's colour, while DrawOutline() frames a whole rectangle. No state is kept between calls.
 */
#include "ui/seams.h"

#include <algorithm>

namespace vlt3::ui {

int ScaledOutlinePx(int dpi, int px) {
  if (px < 1) return 0;
  const int d = dpi < 1 ? 96 : dpi;
  // Rounds to the nearest pixel but never to nothing: 1 px at 144 DPI gives (144 + 48) / 96 = 2,
  // and at 40 DPI the 0 is raised to 1.
  return std::max(1, (px * d + 48) / 96);
}

int SeamPriority(SeamKind kind) {
  const int value = static_cast<int>(kind);
  return value >= 1 && value <= 5 ? value * 10 : 0;
}

ColorWord SeamColor(const ThemeColors& colors, SeamKind kind) {
  switch (kind) {
    case SeamKind::kStrong:
      return colors[kStrongSeam];
    case SeamKind::kHover:
      return colors[kHoverOutline];
    case SeamKind::kSelection:
      return colors[kSelectionOutline];
    case SeamKind::kFocus:
      return colors[kFocusOutline];
    default:
      // kNone lands here too, so the drawing functions test for it before asking for a colour.
      return colors[kSeam];
  }
}

ResolvedSeam ResolveBoundary(SeamSpec first, SeamSpec second) {
  const bool firstCounts = first.kind != SeamKind::kNone && first.active;
  const bool secondCounts = second.kind != SeamKind::kNone && second.active;
  if (!firstCounts && !secondCounts) return {};
  if (firstCounts && !secondCounts) return {1, first.kind};
  if (!firstCounts) return {2, second.kind};
  // Only a strictly higher priority beats the first surface; on a tie, such as hover against
  // hover, the first owns the seam.
  if (SeamPriority(second.kind) > SeamPriority(first.kind)) return {2, second.kind};
  return {1, first.kind};
}

bool RectHasArea(const RECT& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

RECT EdgeRect(const RECT& rect, SurfaceEdge edge, int thickness) {
  if (thickness <= 0 || !RectHasArea(rect)) return RECT{0, 0, 0, 0};
  const long long height = static_cast<long long>(rect.bottom) - rect.top;
  const long long width = static_cast<long long>(rect.right) - rect.left;
  // A band thicker than the surface shrinks to its size, so it never sticks out. Sides are
  // computed in 64 bits because far-apart coordinates could overflow an int.
  const auto limit = [thickness](long long side) {
    return static_cast<int>(std::min<long long>(thickness, side));
  };
  switch (edge) {
    case SurfaceEdge::kTop:
      return {rect.left, rect.top, rect.right, rect.top + limit(height)};
    case SurfaceEdge::kRight:
      return {rect.right - limit(width), rect.top, rect.right, rect.bottom};
    case SurfaceEdge::kBottom:
      return {rect.left, rect.bottom - limit(height), rect.right, rect.bottom};
    case SurfaceEdge::kLeft:
      return {rect.left, rect.top, rect.left + limit(width), rect.bottom};
  }
  return RECT{0, 0, 0, 0};
}

// The thickness is in device pixels and is not scaled, unlike the px of DrawOutline().
void DrawSeam(IDrawingBackend& backend, const RECT& rect, SurfaceEdge edge,
              const ThemeColors& colors, SeamKind kind, int thickness) {
  if (kind == SeamKind::kNone || !backend.IsValid()) return;
  const RECT band = EdgeRect(rect, edge, thickness);
  if (RectHasArea(band)) backend.FillRectSolid(band, SeamColor(colors, kind));
}

void DrawOutline(IDrawingBackend& backend, const RECT& rect, const ThemeColors& colors,
                 SeamKind kind, int dpi, int px) {
  if (kind == SeamKind::kNone || !backend.IsValid() || px <= 0 || !RectHasArea(rect)) return;
  backend.DrawRectOutline(rect, SeamColor(colors, kind), ScaledOutlinePx(dpi, px));
}

}  // namespace vlt3::ui
