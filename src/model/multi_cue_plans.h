#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/cue_preset_kind.h"
#include "model/show_project.h"

// Numbers for runs of new cues: N cues at one position, one cue at each of several positions, and
// the per-position plan the add-events popover previews. Pure queries. Positions of the sequence
// forms are absolute project times.
namespace vlt3 {

struct MultiCueInsertPlan {
  double startNumber = 0.0;                      // valid and clamped
  CuePresetKind step = CuePresetKind::kStepOne;  // 5, 7, 9 or 10
};

// Count is limited to 1..100.
std::optional<MultiCueInsertPlan> ResolveMultiCueInsertPlan(const ShowProject& project,
                                                            std::string_view trackId,
                                                            double positionSeconds, int count);
// Non-finite positions are dropped.
std::optional<MultiCueInsertPlan> ResolveMultiCueInsertPlanForSequencePositions(
    const ShowProject& project, std::string_view sequenceId, const std::vector<double>& positions,
    const std::set<std::string>& excludedEventIds);
// One number per position in the given order, NaN where none can be planned. matchesExisting
// gets one flag per position: the planned number is that of an existing cue.
std::vector<double> ComputeMultiCuePlanForSequencePositions(
    const ShowProject& project, std::string_view sequenceId, const std::vector<double>& positions,
    CuePresetKind firstKind, CuePresetKind nextKind, std::vector<bool>& matchesExisting,
    std::optional<double> customStart, const std::set<std::string>& excludedEventIds);

}  // namespace vlt3
