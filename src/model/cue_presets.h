#pragma once

#include <optional>
#include <string_view>

#include "model/cue_preset_kind.h"
#include "model/cue_timeline.h"
#include "model/show_project.h"

// The cue number a new event on a track should fire, chosen from its neighbouring events. Pure
// queries: a proposal is an optional number, valid and clamped unless a rule takes an existing
// cue's number as it stands. Positions are relative to the offset of the track's timecode; a track
// id matches the first track with exactly that id.
namespace vlt3 {

// Reuses a cue no event fires between the neighbours, else inserts a number between them.
std::optional<double> ResolveCuePresetAuto(const ShowProject& project, std::string_view trackId,
                                           double positionSeconds);
// The cue of the last earlier event, else the sequence's lowest cue.
std::optional<double> ResolveCuePresetRepeat(const ShowProject& project, std::string_view trackId,
                                             double positionSeconds);
// The sequence's next cue after the last earlier event's.
std::optional<double> ResolveCuePresetNextInSeq(const ShowProject& project,
                                                std::string_view trackId, double positionSeconds);
// The whole number after the last earlier event's cue (1 without one), existing or not.
std::optional<double> ResolveCuePresetNextNum(const ShowProject& project, std::string_view trackId,
                                              double positionSeconds);
// The next multiple of the step after the last earlier event's cue.
std::optional<double> ResolveCuePresetIncrement(const ShowProject& project,
                                                std::string_view trackId, double positionSeconds,
                                                double step);
// The rule of the track's cue assignment mode.
std::optional<double> ResolveTrackCueAssignment(const ShowProject& project,
                                                std::string_view trackId, double positionSeconds);
// Seconds from the track's previous event to the position.
std::optional<double> ResolveIntervalPresetPrevCur(const ShowProject& project,
                                                   std::string_view trackId,
                                                   double positionSeconds);
// A typed count of at least 1 and at most the maximum (1 when the maximum is below 2); the
// fallback when the text holds no digits. Never overflows.
int ParseBatchCount(std::string_view text, int fallback, int maximum);

// Shared by the single-position presets and the multi-cue plans.
std::optional<double> ResolveCuePresetAutoFromNeighbours(const SequenceCueIndex& cues,
                                                         std::optional<double> previous,
                                                         std::optional<double> next);
std::optional<double> ResolveCuePresetNextInSeqFromPrevious(const SequenceCueIndex& cues,
                                                            std::optional<double> previous);
// A computed number, valid-checked and clamped.
std::optional<double> ValidCueNumberOrNone(double number);

}  // namespace vlt3
