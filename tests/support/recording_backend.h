#pragma once

#include <set>
#include <string>
#include <vector>

#include "ui/drawing_backend.h"

namespace vlt3::test {

// A drawing backend that records every call instead of drawing, with text widths of a fixed
// number of pixels per code point and role, so painters can be checked by the rectangles and
// colours they hand to the backend.
class RecordingBackend : public ui::IDrawingBackend {
 public:
  enum class Op {
    kFillRect,
    kWash,
    kOutline,
    kLine,
    kPushClip,
    kPopClip,
    kText,
    kTextClipped,
    kIcon,
    kRoundedFill,
    kRoundedFillClipped,
    kCircle,
    kRoundedOutline,
  };

  struct Call {
    Op op;
    RECT rect{0, 0, 0, 0};
    RECT clip{0, 0, 0, 0};
    ui::ColorWord color = 0;
    ui::ColorWord fillColor = 0;
    float alpha = 0.0f;
    int a = 0;                           // thickness, radius, diameter or icon size
    int b = 0;                           // icon id
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends, circle or icon centre in x1, y1
    std::string text;
    unsigned int flags = 0;
    ui::BackendFontRole role = ui::BackendFontRole::kBody;
    bool fit = false;
  };

  // Pixels per code point of each role (0..3); other roles measure 0.
  static int GlyphWidth(ui::BackendFontRole role);
  static int CountCodePoints(const char* text);

  bool IsValid() const override { return valid; }
  void FillRectSolid(const RECT& rect, ui::ColorWord color) override;
  void ApplyHoverWash(const RECT& rect, ui::ColorWord color, float alpha) override;
  void DrawRectOutline(const RECT& rect, ui::ColorWord color, int thickness) override;
  void DrawLine(int x1, int y1, int x2, int y2, ui::ColorWord color, int thickness) override;
  void PushClipRect(const RECT& rect) override;
  void PopClipRect() override;
  void DrawTextUtf8(const char* text, RECT rect, unsigned int flags, ui::ColorWord color,
                    ui::BackendFontRole role, bool fit) override;
  void DrawTextUtf8Clipped(const char* text, RECT rect, const RECT& clip, unsigned int flags,
                           ui::ColorWord color, ui::BackendFontRole role, bool fit) override;
  int MeasureTextWidthUtf8(const char* text, ui::BackendFontRole role) override;
  int MeasureTextHeightUtf8(const char* text, int width, unsigned int flags,
                            ui::BackendFontRole role) override;
  bool DrawIcon(int centerX, int centerY, int size, int iconId, ui::ColorWord color) override;
  void FillRoundedRect(const RECT& rect, ui::ColorWord color, int radius) override;
  void FillRoundedRectClipped(const RECT& rect, const RECT& clip, ui::ColorWord color,
                              int radius) override;
  void FillCircle(int centerX, int centerY, int diameter, ui::ColorWord color) override;
  void DrawRoundedRectOutline(const RECT& rect, ui::ColorWord borderColor, ui::ColorWord fillColor,
                              int radius, int thickness) override;

  // The recorded calls of one kind, in order.
  std::vector<Call> Of(Op op) const;
  // Text calls whose text equals `text`.
  std::vector<Call> Texts(const std::string& text) const;
  // The caption glyphs drawn, joined in order.
  std::string JoinedTexts() const;

  bool valid = true;
  bool iconsDrawable = true;  // DrawIcon's answer
  std::vector<Call> calls;
  int clipDepth = 0;
  int maxClipDepth = 0;
};

}  // namespace vlt3::test
