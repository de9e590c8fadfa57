// The pill makers every pill builder shares, and the common-value rule of multi-selection pills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/theme_palette.h"
#include "views/ribbon_records.h"

namespace vlt3 {

// The value of a pill whose selected items differ: U+2014, " mixed ", U+2014.
inline constexpr char kRibbonMixedValue[] = "\xE2\x80\x94 mixed \xE2\x80\x94";

// Read-only unless editable; the edit affordance follows the id; the value is emphasised, and
// muted when not editable.
RibbonPill MakeEditableRibbonPill(const char* id, const char* label, std::string value,
                                  PrimitiveIndicatorSpec indicator, RibbonPillWidthHint widthHint,
                                  bool editable);
// A right-aligned emphasised value of width hint 4, without id.
RibbonPill MakeNumericRibbonPill(const char* label, std::string value);
// "Selection": "1 track", "3 tracks", with up to three dots.
std::vector<RibbonPill> BuildSelectionSummaryPills(std::size_t count, const char* singular,
                                                   const char* plural,
                                                   const ui::ThemeColors& colors);

// The colour word the painters take for a model colour (24-bit RGB).
ui::ColorWord RibbonRgbColor(std::uint32_t rgb);
// A track's colour, or the focus outline colour for a track without one.
ui::ColorWord RibbonTrackColor(int trackColor, const ui::ThemeColors& colors);

// What the selected items share.
struct RibbonCommonText {
  enum class State { kNone, kCommon, kMixed };
  State state = State::kNone;
  std::string text;  // the shared text when common
};

// Walks the items in order. `textOf(item)` gives the item's text, or none when the item cannot be
// resolved. The first text is the candidate and a differing one makes the result mixed at once;
// without any text there is no result; an unresolved item makes it mixed.
template <typename Items, typename TextOf>
RibbonCommonText FindRibbonCommonText(Items&& items, TextOf textOf) {
  RibbonCommonText result;
  bool missing = false;
  for (auto&& item : items) {
    std::optional<std::string> text = textOf(item);
    if (!text) {
      missing = true;
    } else if (result.state == RibbonCommonText::State::kNone) {
      result.state = RibbonCommonText::State::kCommon;
      result.text = std::move(*text);
    } else if (*text != result.text) {
      result.state = RibbonCommonText::State::kMixed;
      result.text.clear();
      return result;
    }
  }
  if (missing && result.state == RibbonCommonText::State::kCommon) {
    result.state = RibbonCommonText::State::kMixed;
    result.text.clear();
  }
  return result;
}

// A pill of a multi-selection: the common text emphasised, or the mixed value muted; then the id,
// the edit affordance exactly with an id, and never read-only. A numeric common pill is made by
// MakeNumericRibbonPill. Call only with a result.
RibbonPill MakeCommonValueRibbonPill(const char* label, const RibbonCommonText& common,
                                     RibbonPillWidthHint widthHint, std::string id,
                                     bool numeric = false);

}  // namespace vlt3
