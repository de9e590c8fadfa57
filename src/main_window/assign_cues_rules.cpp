/*
 * Works in layers: a value picked or typed in the popover wins, and what was captured from the
 * clicked track fills the gaps. TrackNewCueNumberSelectedOptionId settles the option first. The
 * Apply check and the final choice both start from it and both read the static text through
 * StaticFieldText, so they judge the same option and the same text.
 */
#include "main_window/assign_cues_rules.h"

#include <utility>

#include "ribbon_model/popover_field_parsers.h"

namespace vlt3 {

namespace {

// A typed entry counts even when it is empty, so clearing the field does not bring the captured
// text back. The result refers to a string owned by the state or the caller and must not outlive
// it.
const std::string& StaticFieldText(const PopoverPrimitiveState& state,
                                   const std::string& captured) {
  const auto typed = state.textValues.find(kAssignCuesStaticField);
  return typed != state.textValues.end() ? typed->second : captured;
}

// The none and static modes have no entry, so an automatic chip cannot switch to either.
std::optional<TrackCueAssignmentMode> AutoPresetMode(std::string_view preset) {
  static constexpr std::pair<const char*, TrackCueAssignmentMode> kPresets[] = {
      {"auto", TrackCueAssignmentMode::kInsert},
      {"repeat", TrackCueAssignmentMode::kRepeat},
      {"next-in-seq", TrackCueAssignmentMode::kNextInSequence},
      {"next-num", TrackCueAssignmentMode::kNextNumber},
      {"inc-0-1", TrackCueAssignmentMode::kPlusTenth},
      {"inc-0-01", TrackCueAssignmentMode::kPlusHundredth},
      {"inc-0-001", TrackCueAssignmentMode::kPlusThousandth},
  };
  for (const auto& [name, mode] : kPresets) {
    if (preset == name) return mode;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> ParseCueNumberText(std::string_view text) {
  return ParseCueNumberFieldText(text);
}

std::string TrackNewCueNumberSelectedOptionId(const PopoverPrimitiveState& state,
                                              TrackCueAssignmentMode mode) {
  const auto selected = state.selectedOptions.find(kAssignCuesModeGroup);
  // An empty selected id counts as no selection; the track's mode then picks the option.
  if (selected != state.selectedOptions.end() && !selected->second.empty()) {
    return selected->second;
  }
  if (mode == TrackCueAssignmentMode::kNone) return kAssignCuesNoneOption;
  if (mode == TrackCueAssignmentMode::kStaticNumber) return kAssignCuesStaticOption;
  return kAssignCuesAutoOption;
}

bool TrackNewCueNumberApplyDisabled(const PopoverPrimitiveState& state, TrackCueAssignmentMode mode,
                                    const std::string& staticCueNumberText) {
  if (TrackNewCueNumberSelectedOptionId(state, mode) != kAssignCuesStaticOption) return false;
  return CueNumberFieldTextIsInvalid(StaticFieldText(state, staticCueNumberText));
}

TrackCueAssignmentChoice ResolveTrackCueAssignmentChoice(const PopoverPrimitiveState& state,
                                                         TrackCueAssignmentMode mode,
                                                         const std::string& staticCueNumberText) {
  const std::string option = TrackNewCueNumberSelectedOptionId(state, mode);
  if (option == kAssignCuesNoneOption) return {TrackCueAssignmentMode::kNone, std::nullopt};
  if (option == kAssignCuesStaticOption) {
    return {TrackCueAssignmentMode::kStaticNumber,
            ParseCueNumberText(StaticFieldText(state, staticCueNumberText))};
  }
  // Without a known chip the captured mode stays, so a track on repeat keeps repeat. A none or
  // static track has no automatic mode to keep and gets kInsert.
  TrackCueAssignmentChoice choice{mode, std::nullopt};
  if (mode == TrackCueAssignmentMode::kNone || mode == TrackCueAssignmentMode::kStaticNumber) {
    choice.mode = TrackCueAssignmentMode::kInsert;
  }
  const auto chip = state.selectedChoices.find(kAssignCuesAutoValue);
  const std::string prefix = kAssignCuesAutoPresetPrefix;
  // The prefix test also keeps the substr in range. The rest "inc-0-1" gives kPlusTenth; an
  // unknown rest leaves the mode as it is.
  if (chip != state.selectedChoices.end() && chip->second.rfind(prefix, 0) == 0) {
    if (const auto preset = AutoPresetMode(std::string_view(chip->second).substr(prefix.size()))) {
      choice.mode = *preset;
    }
  }
  return choice;
}

}  // namespace vlt3
