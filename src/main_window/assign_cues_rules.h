// The assign-cues popover's rules: which mode option is in effect, when its Apply button is
// disabled, and the mode and static cue number an Apply sets. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/show_project.h"
#include "popover/popover_state.h"

namespace vlt3 {

inline constexpr char kAssignCuesModeGroup[] = "track-new-cue-number.mode";
inline constexpr char kAssignCuesNoneOption[] = "track-new-cue-number.none";
inline constexpr char kAssignCuesAutoOption[] = "track-new-cue-number.auto";
inline constexpr char kAssignCuesStaticOption[] = "track-new-cue-number.static";
inline constexpr char kAssignCuesStaticField[] = "track-new-cue-number.static.cue.field";
inline constexpr char kAssignCuesAutoValue[] = "track-new-cue-number.auto.value";
inline constexpr char kAssignCuesAutoPresetPrefix[] = "track-new-cue-number.auto.preset.";
inline constexpr char kAssignCuesFooter[] = "track-new-cue-number.footer";
inline constexpr char kAssignCuesApply[] = "track-new-cue-number.apply";

// A cue number typed into the static field; blank and "-" are no number.
std::optional<double> ParseCueNumberText(std::string_view text);

std::string TrackNewCueNumberSelectedOptionId(const PopoverPrimitiveState& state,
                                              TrackCueAssignmentMode mode);
// Only a static mode with a text that is neither blank, "-" nor a cue number disables Apply.
bool TrackNewCueNumberApplyDisabled(const PopoverPrimitiveState& state, TrackCueAssignmentMode mode,
                                    const std::string& staticCueNumberText);

struct TrackCueAssignmentChoice {
  TrackCueAssignmentMode mode = TrackCueAssignmentMode::kNone;
  std::optional<double> staticCueNumber;  // none keeps each track's own
};

// What Apply sets, from the popover state and what the clicked track had at opening.
TrackCueAssignmentChoice ResolveTrackCueAssignmentChoice(const PopoverPrimitiveState& state,
                                                         TrackCueAssignmentMode mode,
                                                         const std::string& staticCueNumberText);

}  // namespace vlt3
