// Readers of the start and step control groups of the multi-event cue popovers: the typed cue
// number and step, and the preset chip the popover state holds for a group. Numbers are read
// without the process locale, decimal only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "popover/popover_state.h"
#include "ribbon_model/popover_field_parsers.h"

namespace vlt3 {

// A typed start cue number: trimmed, decimal, within 0.001..9999.999, rounded to three decimals.
inline std::optional<double> ParseCueNumberLoose(std::string_view text) {
  return ParseCueNumberFieldText(text);
}

// A typed step: trimmed, any finite decimal number, zero and negative ones included, unrounded.
std::optional<double> ParseCueStepLoose(std::string_view text);

// The spec of the chip chosen for the control group `groupId` (its primary row, else its secondary
// row); `fallback` when none is chosen or the chosen chip is not one of the group's.
std::string PopoverControlPresetSpec(const PopoverPrimitiveState& state, std::string_view groupId,
                                     std::string_view fallback);

// The spec a chip id of the group names ("<group>.preset.<spec>" or
// "<group>.secondary-preset.<spec>"); empty for a chip of another group.
std::string PresetSpecFromControlChipId(std::string_view chipId, std::string_view groupId);

// The field text the state holds for the group, empty ones included; none when it holds none.
std::optional<std::string> PopoverControlFieldText(const PopoverPrimitiveState& state,
                                                   std::string_view groupId);

}  // namespace vlt3
