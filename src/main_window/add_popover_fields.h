// What the add-events and add-cues footers read from their popover's state: field texts, chosen
// chips and their specs, the cue-assignment specs of a track, and the cue numbers of a series.
// Pure; numbers are read without the process locale (REAPER may run with a comma decimal point).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "popover/popover_state.h"

namespace vlt3 {

// The text typed into the field `fieldId`; none when nothing was typed (absent is not empty).
std::optional<std::string> ReadPopoverFieldText(const PopoverPrimitiveState& state,
                                                std::string_view fieldId);
// The primary row's chip when it is a non-empty id; else the secondary row's, or empty.
std::string ReadSelectedPresetChip(const PopoverPrimitiveState& state, std::string_view primaryRow,
                                   std::string_view secondaryRow);
// The rest of `chipId` after `groupId` + ".preset."; empty when the chip is not of that group.
std::string PresetSpecFromChipId(std::string_view chipId, std::string_view groupId);

// "none", "auto", "repeat", "next-in-seq", "next-num", "inc-0-1", "inc-0-01", "inc-0-001" or
// "static" for modes 0 to 8; "auto" for any other value.
std::string_view AddPresetSpecFromTrackCueAssignmentMode(TrackCueAssignmentMode mode);
// The mode whose spec is exactly `spec` (case-sensitive); the fallback for any other text.
TrackCueAssignmentMode TrackCueAssignmentModeFromPresetSpec(std::string_view spec,
                                                            TrackCueAssignmentMode fallback);
// The cue number a new event at the relative position gets under the mode; the static mode
// always gives one (the static number clamped), mode 0 none.
std::optional<double> ResolveCueForAssignmentMode(const ShowProject& model,
                                                  std::string_view trackId, double position,
                                                  TrackCueAssignmentMode mode, double staticNumber);

// A finite decimal number at the start of the text, white space before it skipped and anything
// after it ignored ("0.5 cues" gives 0.5); none for no number or one beyond the double range.
std::optional<double> ParseDeltaLoose(std::string_view text);

// The status after adding a series of events, at most 255 bytes, cut between characters.
std::string AddedEventsMultiStatus(const std::string& trackName, int added, int skipped);

inline constexpr char kEnterValidCueNumberText[] = "Enter a valid cue number";
inline constexpr char kEnterValidCueStepText[] = "Enter a valid cue step";

// The cues of a series of events, one entry per planned position; a non-empty refusal means
// the series must not be added.
struct EventSeriesCuePlan {
  bool assignsCues = false;
  std::vector<std::optional<double>> numbers;  // empty when no cues are assigned
  std::string refusal;
};

// The cue numbers the add-events series gives the relative positions of `track` with the
// events' token, from the popover's start and step groups or the track's cue assignment.
// A typed step is read whenever it is there: after a typed start it steps the numbers plainly;
// after a start chip or the track's mode it must be one of the step chips' steps.
EventSeriesCuePlan PlanEventSeriesCues(const ShowProject& model, const TimecodeTrack& track,
                                       std::string_view token, const std::vector<double>& positions,
                                       const PopoverPrimitiveState& state);

// The numbers of an add-cues series from `start`: in steps of the step chip's spec (the next
// multiples of the step after the first) or plainly by a typed step, which wins when present.
struct CueSeriesNumbers {
  std::vector<double> numbers;
  std::string refusal;
};
CueSeriesNumbers PlanCueSeriesNumbers(double start, int count, std::string_view stepSpec,
                                      const std::optional<std::string>& typedStep);

}  // namespace vlt3
