// Seams: one-colour separators on the edges that surfaces share. Each surface says which seam it
// wants; the stronger one wins and is drawn as a band along the edge.
#pragma once

#include <cstdint>

#include "ui/drawing_backend.h"
#include "ui/theme_palette.h"

namespace vlt3::ui {

// 0 no seam; 1..5 rising priority (plain, strong, hover, selection, focus).
enum class SeamKind : std::int32_t {
  kNone = 0,
  kPlain = 1,
  kStrong = 2,
  kHover = 3,
  kSelection = 4,
  kFocus = 5,
};

struct SeamSpec {
  SeamKind kind = SeamKind::kNone;
  bool active = false;
};

struct ResolvedSeam {
  int owner = 0;  // 0 none, 1 the first surface's seam, 2 the second's
  SeamKind kind = SeamKind::kNone;
};

enum class SurfaceEdge : std::int32_t {
  kTop = 0,
  kRight = 1,
  kBottom = 2,
  kLeft = 3,
};

int ScaledOutlinePx(int dpi, int px);
int SeamPriority(SeamKind kind);
ColorWord SeamColor(const ThemeColors& colors, SeamKind kind);
ResolvedSeam ResolveBoundary(SeamSpec first, SeamSpec second);
RECT EdgeRect(const RECT& rect, SurfaceEdge edge, int thickness);
bool RectHasArea(const RECT& rect);
void DrawSeam(IDrawingBackend& backend, const RECT& rect, SurfaceEdge edge,
              const ThemeColors& colors, SeamKind kind, int thickness);
void DrawOutline(IDrawingBackend& backend, const RECT& rect, const ThemeColors& colors,
                 SeamKind kind, int dpi, int px);

}  // namespace vlt3::ui
