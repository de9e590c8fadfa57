#pragma once

// Text and button measurements of popover items, shared by layout and painting. Internal to
// the popover layer.

#include <string>

#include "popover/popover_items.h"
#include "ui/drawing_backend.h"

namespace vlt3::popover_internal {

inline constexpr int kSmallFontRole = 0;
inline constexpr int kBodyFontRole = 1;

int MeasureBodyText(ui::IDrawingBackend& backend, const std::string& text);
int MeasureSmallText(ui::IDrawingBackend& backend, const std::string& text);
int MeasureCaption(ui::IDrawingBackend& backend, const std::string& text, int dpi);

// Button styles other than 1 and 2 draw as 0.
int ButtonStyleOf(int style);
int FooterButtonWidth(ui::IDrawingBackend& backend, const PopoverFooterButton& button, int dpi);
int SplitButtonWidth(ui::IDrawingBackend& backend, const PopoverActionFooter& footer, int dpi);
int InlineButtonWidth(ui::IDrawingBackend& backend, const PopoverInlineButton& button,
                      const std::string& text, int dpi);

// The label in upper case, after the prefix and one blank when there is a prefix.
std::string ToggleDisplayText(const PopoverToggleButton& toggle);
int MeasureToggleButtonWidth(ui::IDrawingBackend& backend, const PopoverToggleButton& toggle,
                             int dpi);

}  // namespace vlt3::popover_internal
