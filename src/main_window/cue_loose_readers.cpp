/*
 * Reads typed cue steps and finds a control group's chosen preset or field text in the popover
 * state. State entries and chip ids are matched by the group id plus a fixed suffix, so these
 * suffixes must agree with the ones the popover is built with.
 */
#include "main_window/cue_loose_readers.h"

#include <cmath>
#include <limits>

#include "model/validation_policies.h"
#include "ui/decimal_text.h"

namespace vlt3 {
namespace {

std::string_view RestAfterPrefix(std::string_view text, std::string_view prefix, bool& matched) {
  // The text must be longer than the prefix, so a match always leaves a non-empty rest.
  matched = text.size() > prefix.size() && text.starts_with(prefix);
  return matched ? text.substr(prefix.size()) : std::string_view{};
}

std::string GroupKey(std::string_view groupId, std::string_view suffix) {
  std::string key(groupId);
  key += suffix;
  return key;
}

}  // namespace

std::optional<double> ParseCueStepLoose(std::string_view text) {
  const std::string_view trimmed = TrimTypedText(text);
  double value = 0.0;
  const std::size_t used = ui::ReadDecimalPrefix(trimmed, value);
  // The reader saturates an overflowing number to the largest double: that is no typed step.
  if (used == 0 || used != trimmed.size() ||
      std::fabs(value) >= std::numeric_limits<double>::max()) {
    return std::nullopt;
  }
  return value;
}

std::string PopoverControlPresetSpec(const PopoverPrimitiveState& state, std::string_view groupId,
                                     std::string_view fallback) {
  const auto read = [&](std::string_view suffix) -> std::string_view {
    const auto found = state.selectedChoices.find(GroupKey(groupId, suffix));
    return found == state.selectedChoices.end() ? std::string_view{} : found->second;
  };
  std::string_view chosen = read(".presets");
  // The secondary row is asked only when the primary row holds no choice.
  if (chosen.empty()) chosen = read(".secondary-presets");
  bool matched = false;
  // For the group "g", the chip "g.preset.0-5" yields "0-5". The result points into the chosen
  // text and not into the temporary key, so it is still valid when copied below.
  const std::string_view spec = RestAfterPrefix(chosen, GroupKey(groupId, ".preset."), matched);
  return std::string(matched ? spec : fallback);
}

std::string PresetSpecFromControlChipId(std::string_view chipId, std::string_view groupId) {
  bool matched = false;
  std::string_view spec = RestAfterPrefix(chipId, GroupKey(groupId, ".preset."), matched);
  // A second miss returns an empty view, which is how a chip of another group ends up as an empty
  // spec.
  if (!matched) spec = RestAfterPrefix(chipId, GroupKey(groupId, ".secondary-preset."), matched);
  return std::string(spec);
}

std::optional<std::string> PopoverControlFieldText(const PopoverPrimitiveState& state,
                                                   std::string_view groupId) {
  const auto found = state.textValues.find(GroupKey(groupId, ".field"));
  // No entry and an empty entry stay apart, so a caller can tell an untouched field from a cleared
  // one.
  if (found == state.textValues.end()) return std::nullopt;
  return found->second;
}

}  // namespace vlt3
