// What the multi-event target popover says about the selected events' targets: their cue numbers,
// how many sequences and cues they span, and whether they fire out of timeline order.
#pragma once

#include <string>
#include <vector>

#include "model/event_targets.h"

namespace vlt3 {

inline constexpr char kNoTargetCapableEventsText[] = "No target-capable events";

// Up to six numbers joined by " · " (a derived target in parentheses, "No target" for none),
// then " · +" and the count of the rest.
std::string BuildTargetCueSummary(const std::vector<SelectedEventTimelineItem>& items);
// "<sequences> seqs · <cues> cues", at least one sequence.
std::string BuildTargetAggregateSummary(const std::vector<SelectedEventTimelineItem>& items);
// Some event fires a lower cue (by more than 1e-9) than an earlier event of its sequence, or of
// its track when that has no sequence.
bool TargetCueOrderIsOutOfOrder(const std::vector<SelectedEventTimelineItem>& items);

}  // namespace vlt3
