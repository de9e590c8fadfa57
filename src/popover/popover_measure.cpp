/*
 * Works out the widths of popover texts and buttons in pixels. The button functions fill the same
 * kind of spec the primitive painters take and let those measure it, so a look field that affects
 * the width has to be set here as it is for painting. Toggle buttons are instead summed up from
 * text, padding and icon.
 */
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

// The spec holds a bare pointer into the button's label, so it must not outlive this call.
int FooterButtonWidth(ui::IDrawingBackend& backend, const PopoverFooterButton& button, int dpi) {
  PrimitiveButtonSpec look{};
  look.label = button.label.c_str();
  look.style = ButtonStyleOf(button.style);
  look.disabled = button.disabled;
  look.compact = button.compact;
  look.accentBar = button.accentBar;
  look.accentColor = button.accentColor;
  return MeasurePrimitiveButtonWidth(backend, look, dpi);
}

int SplitButtonWidth(ui::IDrawingBackend& backend, const PopoverActionFooter& footer, int dpi) {
  PrimitiveSplitButtonSpec look{};
  look.label = footer.splitButtonLabel.c_str();
  look.secondaryText = "";
  look.disabled = footer.splitButtonDisabled;
  look.accentBar = true;
  look.framed = true;
  return MeasurePrimitiveSplitButtonWidth(backend, look, dpi);
}

// The caller passes the text to measure, which need not be the button's own label.
int InlineButtonWidth(ui::IDrawingBackend& backend, const PopoverInlineButton& button,
                      const std::string& text, int dpi) {
  PrimitiveButtonSpec look{};
  look.label = text.c_str();
  look.style = ButtonStyleOf(button.style);
  look.disabled = button.disabled;
  look.compact = button.compact;
  return MeasurePrimitiveButtonWidth(backend, look, dpi);
}

std::string ToggleDisplayText(const PopoverToggleButton& toggle) {
  std::string label = toggle.label;
  // Only ASCII letters change; the bytes of multi-byte UTF-8 characters lie outside a to z and
  // pass through intact.
  for (char& c : label) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (toggle.prefix.empty()) return label;
  if (label.empty()) return toggle.prefix;
  return toggle.prefix + " " + label;
}

int MeasureToggleButtonWidth(ui::IDrawingBackend& backend, const PopoverToggleButton& toggle,
                             int dpi) {
  // At unit scale a 30 px text needs 30 + 20 = 50, and an icon with a label adds 14 + 6 for 70. An
  // icon with no text comes to 20 + 14 = 34, exactly the minimum below.
  int width = MeasureBodyText(backend, ToggleDisplayText(toggle)) + 2 * ScalePx(10, dpi);
  if (toggle.iconId > 0) {
    width += ScalePx(14, dpi);
    if (!toggle.label.empty()) width += ScalePx(6, dpi);
  }
  return std::max(width, ScalePx(34, dpi));
}

}  // namespace vlt3::popover_internal
