#include "popover/popover_measure.h"

#include <algorithm>

#include "popover/popover_item_rules.h"
#include "ui/caption_text.h"
#include "ui/primitive_painters.h"

namespace vlt3::popover_internal {

int MeasureBodyText(ui::IDrawingBackend& backend, const std::string& text) {
  if (text.empty()) return 0;
  return backend.MeasureTextWidthUtf8(text.c_str(),
                                      static_cast<ui::BackendFontRole>(kBodyFontRole));
}

int MeasureSmallText(ui::IDrawingBackend& backend, const std::string& text) {
  if (text.empty()) return 0;
  return backend.MeasureTextWidthUtf8(text.c_str(),
                                      static_cast<ui::BackendFontRole>(kSmallFontRole));
}

int MeasureCaption(ui::IDrawingBackend& backend, const std::string& text, int dpi) {
  return ui::MeasureCaptionTextWidthUtf8(backend, text.c_str(), dpi);
}

int ButtonStyleOf(int style) { return style == 1 || style == 2 ? style : 0; }

int FooterButtonWidth(ui::IDrawingBackend& backend, const PopoverFooterButton& button, int dpi) {
  PrimitiveButtonSpec spec{};
  spec.label = button.label.c_str();
  spec.style = ButtonStyleOf(button.style);
  spec.disabled = button.disabled;
  spec.compact = button.compact;
  spec.accentBar = button.accentBar;
  spec.accentColor = button.accentColor;
  return MeasurePrimitiveButtonWidth(backend, spec, dpi);
}

int SplitButtonWidth(ui::IDrawingBackend& backend, const PopoverActionFooter& footer, int dpi) {
  PrimitiveSplitButtonSpec spec{};
  spec.label = footer.splitButtonLabel.c_str();
  spec.secondaryText = "";
  spec.disabled = footer.splitButtonDisabled;
  spec.accentBar = true;
  spec.framed = true;
  return MeasurePrimitiveSplitButtonWidth(backend, spec, dpi);
}

int InlineButtonWidth(ui::IDrawingBackend& backend, const PopoverInlineButton& button,
                      const std::string& text, int dpi) {
  PrimitiveButtonSpec spec{};
  spec.label = text.c_str();
  spec.style = ButtonStyleOf(button.style);
  spec.disabled = button.disabled;
  spec.compact = button.compact;
  return MeasurePrimitiveButtonWidth(backend, spec, dpi);
}

std::string ToggleDisplayText(const PopoverToggleButton& toggle) {
  std::string label = toggle.label;
  for (char& c : label) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (toggle.prefix.empty()) return label;
  if (label.empty()) return toggle.prefix;
  return toggle.prefix + " " + label;
}

int MeasureToggleButtonWidth(ui::IDrawingBackend& backend, const PopoverToggleButton& toggle,
                             int dpi) {
  int width = MeasureBodyText(backend, ToggleDisplayText(toggle)) + 2 * ScalePx(10, dpi);
  if (toggle.iconId > 0) {
    width += ScalePx(14, dpi);
    if (!toggle.label.empty()) width += ScalePx(6, dpi);
  }
  return std::max(width, ScalePx(34, dpi));
}

}  // namespace vlt3::popover_internal
