// The drawing backend over a LICE bitmap: the window's back buffer in the painter path.
#pragma once

#include <string>
#include <vector>

#include "ui/drawing_backend.h"

class LICE_IBitmap;
class LICE_CachedFont;

namespace vlt3::ui {

class LiceDrawingBackend : public IDrawingBackend {
 public:
  explicit LiceDrawingBackend(LICE_IBitmap* bitmap) : bitmap_(bitmap) {}

  bool IsValid() const override { return bitmap_ != nullptr; }
  void FillRectSolid(const RECT& rect, ColorWord color) override;
  void ApplyHoverWash(const RECT& rect, ColorWord color, float alpha) override;
  void DrawRectOutline(const RECT& rect, ColorWord color, int thickness) override;
  void DrawLine(int x1, int y1, int x2, int y2, ColorWord color, int thickness) override;
  void PushClipRect(const RECT& rect) override;
  void PopClipRect() override;
  void DrawTextUtf8(const char* text, RECT rect, unsigned int flags, ColorWord color,
                    BackendFontRole role, bool fit) override;
  void DrawTextUtf8Clipped(const char* text, RECT rect, const RECT& clip, unsigned int flags,
                           ColorWord color, BackendFontRole role, bool fit) override;
  int MeasureTextWidthUtf8(const char* text, BackendFontRole role) override;
  int MeasureTextHeightUtf8(const char* text, int width, unsigned int flags,
                            BackendFontRole role) override;
  bool DrawIcon(int centerX, int centerY, int size, int iconId, ColorWord color) override;
  void FillRoundedRect(const RECT& rect, ColorWord color, int radius) override;
  void FillRoundedRectClipped(const RECT& rect, const RECT& clip, ColorWord color,
                              int radius) override;
  void FillCircle(int centerX, int centerY, int diameter, ColorWord color) override;
  void DrawRoundedRectOutline(const RECT& rect, ColorWord borderColor, ColorWord fillColor,
                              int radius, int thickness) override;

  // False with an empty clip stack; else the active clip.
  bool TryGetClipRect(RECT& out) const;

 private:
  void FillClipped(const RECT& rect, ColorWord color);
  void RoundedFill(const RECT& rect, const RECT* clip, ColorWord color, int radius);
  void DrawTextIn(LICE_IBitmap* target, LICE_CachedFont& font, const char* text, RECT rect,
                  unsigned int flags, ColorWord color, bool fit);

  LICE_IBitmap* bitmap_;
  std::vector<RECT> clips_;
};

// Shortens a text to fit a width: whole code points are dropped from the end and "..." added;
// the empty text when even "..." does not fit.
std::string EllipsizeLiceTextToWidth(LICE_CachedFont* font, LICE_IBitmap* bitmap, const char* text,
                                     int maxWidth);
// Single-line width of a text in a cached font (0 without font or text).
int MeasureLiceTextWidth(LICE_CachedFont* font, const char* text, int length = -1);

}  // namespace vlt3::ui
