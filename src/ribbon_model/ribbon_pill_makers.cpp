/*
 * Fills the pill records shown in a ribbon: editable values, numbers, selection counts and values
 * shared by several selected items. Whether a pill offers editing follows from its id, while the
 * disabled flag is set separately. Colours are converted here from model RGB to the painters'
 * format.
 */
#include "ribbon_model/ribbon_pill_makers.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vlt3 {

RibbonPill MakeEditableRibbonPill(const char* id, const char* label, std::string value,
                                  PrimitiveIndicatorSpec indicator, RibbonPillWidthHint widthHint,
                                  bool editable) {
  RibbonPill pill;
  pill.id = id != nullptr ? id : "";
  pill.label = label != nullptr ? label : "";
  pill.value = std::move(value);
  pill.indicator = indicator;
  pill.widthHint = widthHint;
  // A pill with an id but without `editable` ends up both editable and disabled: it keeps its edit
  // affordance and is drawn read-only.
  pill.disabled = !editable;
  pill.editable = !pill.id.empty();
  pill.boldValue = true;
  pill.mutedValue = !editable;
  return pill;
}

RibbonPill MakeNumericRibbonPill(const char* label, std::string value) {
  RibbonPill pill;
  pill.label = label != nullptr ? label : "";
  pill.value = std::move(value);
  pill.widthHint = 4;
  pill.alignValueRight = true;
  pill.boldValue = true;
  return pill;
}

std::vector<RibbonPill> BuildSelectionSummaryPills(std::size_t count, const char* singular,
                                                   const char* plural,
                                                   const ui::ThemeColors& colors) {
  char value[64];
  // Zero takes the plural and no dots, "0 tracks"; five gives "5 tracks" with three dots. Text
  // beyond 63 characters is cut off.
  std::snprintf(value, sizeof value, "%zu %s", count, count == 1 ? singular : plural);
  RibbonPill pill;
  pill.label = "Selection";
  pill.value = value;
  pill.widthHint = 3;
  pill.mutedValue = true;
  pill.dotCount = static_cast<std::int32_t>(std::min<std::size_t>(count, 3));
  pill.dotColor = colors[ui::kFocusOutline];
  return {std::move(pill)};
}

// Bits above the low 24 are ignored: 0xFF8000 becomes red 255, green 128, blue 0.
ui::ColorWord RibbonRgbColor(std::uint32_t rgb) {
  return ui::MakeColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>(rgb & 0xFF));
}

// The whole integer is tested, so 0 means no colour, while 0x1000000 has a colour and comes out
// black.
ui::ColorWord RibbonTrackColor(int trackColor, const ui::ThemeColors& colors) {
  return trackColor != 0 ? RibbonRgbColor(static_cast<std::uint32_t>(trackColor))
                         : colors[ui::kFocusOutline];
}

RibbonPill MakeCommonValueRibbonPill(const char* label, const RibbonCommonText& common,
                                     RibbonPillWidthHint widthHint, std::string id, bool numeric) {
  RibbonPill pill;
  if (common.state == RibbonCommonText::State::kCommon) {
    if (numeric) {
      pill = MakeNumericRibbonPill(label, common.text);
    } else {
      pill.label = label;
      pill.value = common.text;
      pill.boldValue = true;
    }
  } else {
    pill.label = label;
    pill.value = kRibbonMixedValue;
    pill.mutedValue = true;
  }
  // Set after the branches because the numeric maker has put in its own hint of 4, which the
  // caller's hint must replace.
  pill.widthHint = widthHint;
  pill.id = std::move(id);
  pill.editable = !pill.id.empty();
  pill.disabled = false;
  return pill;
}

}  // namespace vlt3
