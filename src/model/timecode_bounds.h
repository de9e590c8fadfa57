#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "model/model_mutation_result.h"
#include "model/show_project.h"

// Bounds helpers shared by the model's edits; the public bounds setters are built on them.
namespace vlt3 {

// A timecode whose end is not after its offset counts as this long.
inline constexpr double kDefaultTimecodeLengthSeconds = 3600.0;
// The latest timecode offset: 2^53 - 1 hundredths of a second, the farthest time that still keeps
// its hundredths exactly in every number it is written as.
inline constexpr double kMaxTimecodeOffsetSeconds = 90071992547409.91;
// A shifted relative time in (-kShiftZeroSnapSeconds, 0) is stored as exactly 0.
inline constexpr double kShiftZeroSnapSeconds = 1e-7;

// The timecode's end, or its offset plus the default length when the end is not after the offset.
double EffectiveTimecodeEnd(const Timecode& timecode);

// Whether the model can hold an event at the absolute time once its timecode starts at `start`:
// clamping its relative time to the time ceiling would move it.
bool IsWithinTimeCeiling(double absoluteSeconds, double startSeconds);

// Where an event at the absolute time lands once its time from `start` (at most the time) is put
// on the model's 0.01 s grid: a widened end must reach that, not the time asked for, or a
// rounded-up event lies past its timecode.
double StoredAbsoluteEventTime(double absoluteSeconds, double startSeconds);

// Adds delta to every region start and event position of the timecode; nothing for |delta| <=
// 1e-9.
void ShiftTimecodeLocalContent(Timecode& timecode, double delta);

// (minimum, maximum) absolute seconds over the timecode's regions, events and attached native
// markers/regions; none when it has no such content.
std::optional<std::pair<double, double>> ComputeTimecodeContentAbsoluteBounds(
    const ShowProject& project, const Timecode& timecode);

// Sets the absolute bounds, widened to the content, shifting the content so that it keeps its
// absolute time. An unknown id changes nothing and is no error.
ModelMutationResult SetTimecodeBoundsInternal(ShowProject& project, std::string_view timecodeId,
                                              double startSeconds, double endSeconds,
                                              bool manualBounds, bool testEditability);

// Widens (never narrows) the timecode to contain both absolute times; keeps its manual flag.
ModelMutationResult ExpandTimecodeBoundsToContainAbsoluteRangeInternal(ShowProject& project,
                                                                       std::string_view timecodeId,
                                                                       bool testEditability,
                                                                       double timeA, double timeB);

}  // namespace vlt3
