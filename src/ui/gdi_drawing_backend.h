// The drawing backend over a device context, for windows painted through BeginPaint.
#pragma once

#include <string>
#include <vector>

#include "ui/drawing_backend.h"

namespace vlt3::ui {

class GdiDrawingBackend : public IDrawingBackend {
 public:
  explicit GdiDrawingBackend(HDC dc) : dc_(dc) {}

  bool IsValid() const override { return dc_ != nullptr; }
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

 private:
  void DrawTextSelected(const char* text, RECT rect, unsigned int flags, ColorWord color,
                        HFONT font, bool fit);

  HDC dc_;
  std::vector<int> clips_;  // 1: a clip region was pushed; 0: there was no device context
};

// The native fitting rule: the longest prefix (whole code points) that fits with "..."
// appended, by binary search; the text itself when it fits, empty when "..." does not.
std::string FitNativeTextUtf8(HDC dc, const char* text, int maxWidth);

}  // namespace vlt3::ui
