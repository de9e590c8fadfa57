// The one drawing surface every painter uses: a back-buffer bitmap or a device context behind
// the same operations, with a stack of clip rectangles.
#pragma once

#include <cstdint>

#include "ui/ui_win_types.h"

namespace vlt3::ui {

// Which of the theme's four fonts; any other value has no font (draws nothing, measures 0).
enum class BackendFontRole : std::int32_t {
  kSmall = 0,
  kBody = 1,
  kEmphasis = 2,
  kMonospace = 3,
};

// Colours are native colour words: red in bits 16-23, blue in bits 0-7 (COLORREF order on
// Windows); bits 24-31 are not used.
using ColorWord = std::uint32_t;

class IDrawingBackend {
 public:
  virtual ~IDrawingBackend() = default;
  virtual bool IsValid() const = 0;
  virtual void FillRectSolid(const RECT& rect, ColorWord color) = 0;
  virtual void ApplyHoverWash(const RECT& rect, ColorWord color, float alpha) = 0;
  virtual void DrawRectOutline(const RECT& rect, ColorWord color, int thickness) = 0;
  virtual void DrawLine(int x1, int y1, int x2, int y2, ColorWord color, int thickness) = 0;
  virtual void PushClipRect(const RECT& rect) = 0;
  virtual void PopClipRect() = 0;
  virtual void DrawTextUtf8(const char* text, RECT rect, unsigned int flags, ColorWord color,
                            BackendFontRole role, bool fit) = 0;
  virtual void DrawTextUtf8Clipped(const char* text, RECT rect, const RECT& clip,
                                   unsigned int flags, ColorWord color, BackendFontRole role,
                                   bool fit) = 0;
  virtual int MeasureTextWidthUtf8(const char* text, BackendFontRole role) = 0;
  virtual int MeasureTextHeightUtf8(const char* text, int width, unsigned int flags,
                                    BackendFontRole role) = 0;
  // Whether the icon was drawn.
  virtual bool DrawIcon(int centerX, int centerY, int size, int iconId, ColorWord color) = 0;
  virtual void FillRoundedRect(const RECT& rect, ColorWord color, int radius) = 0;
  virtual void FillRoundedRectClipped(const RECT& rect, const RECT& clip, ColorWord color,
                                      int radius) = 0;
  virtual void FillCircle(int centerX, int centerY, int diameter, ColorWord color) = 0;
  virtual void DrawRoundedRectOutline(const RECT& rect, ColorWord borderColor, ColorWord fillColor,
                                      int radius, int thickness) = 0;
};

// Pushes a clip for the lifetime of a block, so every push is paired with its pop.
class DrawingClipScope {
 public:
  DrawingClipScope(IDrawingBackend& backend, const RECT& rect) : backend_(backend) {
    backend_.PushClipRect(rect);
  }
  ~DrawingClipScope() { backend_.PopClipRect(); }
  DrawingClipScope(const DrawingClipScope&) = delete;
  DrawingClipScope& operator=(const DrawingClipScope&) = delete;

 private:
  IDrawingBackend& backend_;
};

// Small rectangle helpers shared by the backends and painters.
inline bool IsRectEmpty(const RECT& rect) {
  return rect.left >= rect.right || rect.top >= rect.bottom;
}
// The overlap of two rectangles; (0, 0, 0, 0) when they do not meet.
inline RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (IsRectEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}

}  // namespace vlt3::ui
