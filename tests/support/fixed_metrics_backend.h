#pragma once

#include <array>
#include <string>

#include "ui/drawing_backend.h"

namespace vlt3::testing {

// A drawing backend that draws nothing and measures text by fixed rules, so layout figures do
// not depend on fonts: every byte advances a fixed width per font role, every line is a fixed
// height, and word-wrapped text breaks wherever the width runs out.
class FixedMetricsDrawingBackend : public ui::IDrawingBackend {
 public:
  // Advances of roles 0-3 in px per byte, and the line height in px.
  FixedMetricsDrawingBackend(std::array<int, 4> advances, int lineHeight)
      : advances_(advances), lineHeight_(lineHeight) {}
  FixedMetricsDrawingBackend() : FixedMetricsDrawingBackend({5, 7, 8, 7}, 16) {}

  int AdvanceOf(ui::BackendFontRole role) const;
  int LineHeight() const { return lineHeight_; }
  int MeasureCalls() const { return measureCalls_; }

  bool IsValid() const override { return true; }
  void FillRectSolid(const RECT&, ui::ColorWord) override {}
  void ApplyHoverWash(const RECT&, ui::ColorWord, float) override {}
  void DrawRectOutline(const RECT&, ui::ColorWord, int) override {}
  void DrawLine(int, int, int, int, ui::ColorWord, int) override {}
  void PushClipRect(const RECT&) override {}
  void PopClipRect() override {}
  void DrawTextUtf8(const char*, RECT, unsigned int, ui::ColorWord, ui::BackendFontRole,
                    bool) override {}
  void DrawTextUtf8Clipped(const char*, RECT, const RECT&, unsigned int, ui::ColorWord,
                           ui::BackendFontRole, bool) override {}
  int MeasureTextWidthUtf8(const char* text, ui::BackendFontRole role) override;
  int MeasureTextHeightUtf8(const char* text, int width, unsigned int flags,
                            ui::BackendFontRole role) override;
  bool DrawIcon(int, int, int, int, ui::ColorWord) override { return false; }
  void FillRoundedRect(const RECT&, ui::ColorWord, int) override {}
  void FillRoundedRectClipped(const RECT&, const RECT&, ui::ColorWord, int) override {}
  void FillCircle(int, int, int, ui::ColorWord) override {}
  void DrawRoundedRectOutline(const RECT&, ui::ColorWord, ui::ColorWord, int, int) override {}

 private:
  std::array<int, 4> advances_;
  int lineHeight_;
  int measureCalls_ = 0;
};

}  // namespace vlt3::testing
