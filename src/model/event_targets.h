#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/model_mutation_result.h"
#include "model/selection_model.h"
#include "model/show_project.h"

namespace vlt3 {

// The cue an event effectively fires. Unresolved: both flags after the first false, texts empty
// and number 0.
struct EffectiveEventTarget {
  bool tokenCanTargetCue = false;
  bool resolved = false;
  bool explicitTarget = false;  // the cue is the event's own cue id, not implied by time order
  std::string cueId;
  double cueNumber = 0.0;
  std::string cueDisplayName;
};

// Counters of one whole-model resolution; filled only when a caller asks for them.
struct EffectiveEventTargetResolutionStats {
  std::uint64_t eventsVisited = 0;
  std::uint64_t sequenceTimelinesBuilt = 0;  // timelines that received at least one event
  // One sort per such timeline that answers for an event.
  std::uint64_t sequenceTimelinesSorted = 0;
};

using EffectiveEventTargetMap = std::unordered_map<std::string, EffectiveEventTarget>;

// The track is the event's own track; only its sequence id is used. A "Go" or "Goto" event
// without a cue of its own fires the cue after the one fired by the previous targeting event of
// the same sequence in project time, wrapping to the lowest cue. Builds and sorts the sequence's
// timeline on every call: for one event at a time.
EffectiveEventTarget ResolveEffectiveEventTarget(const ShowProject& project,
                                                 const TimecodeTrack& track, const Event& event);

// One entry per distinct event id, answered for the first event with the id on its own track,
// exactly as the single-event form answers. One walk over the model and one sort per sequence.
EffectiveEventTargetMap ResolveEffectiveEventTargetsById(
    const ShowProject& project, EffectiveEventTargetResolutionStats* stats = nullptr);

// The cue each event of a sequence's timeline fires, for callers that need many events of one
// sequence: one timeline build instead of one per event. Events outside the timeline (another
// sequence, a token that cannot target, a hint without a cue id) are absent.
struct SequenceEventCue {
  const Cue* cue = nullptr;
  bool explicitTarget = false;
};
using SequenceEventCues = std::unordered_map<const Event*, SequenceEventCue>;
SequenceEventCues ResolveSequenceEventCues(const ShowProject& project, const Sequence& sequence);

// How long the event's transition runs: the cue's fade plus delay (negative parts count as 0; no
// cue gives 0), or the event's own fade override when that is set and longer.
double GetEventEffectiveDurationForTargetCue(const Cue* cue, const Event& event);
double GetEventEffectiveDuration(const ShowProject& project, const TimecodeTrack& track,
                                 const Event& event);
// Makes the event's effective duration the clamped value by writing its fade override and/or its
// target cue's fade and delay (shared by every event firing that cue). All or nothing: a refusal
// leaves the event and the cue as they were.
ModelMutationResult SetEventEffectiveDuration(ShowProject& project, std::string_view eventId,
                                              double seconds);

// One selected event as multi-event edits see it.
struct SelectedEventTimelineItem {
  std::string eventId;
  std::string trackId;
  std::string timecodeId;
  std::string sequenceId;  // the track's; may be empty
  double positionSeconds = 0.0;
  double absoluteSeconds = 0.0;  // timecode offset plus position
  EffectiveEventTarget target;
  bool editable = false;
  std::string editRefusal;  // empty when editable
};

// The events with the given ids that exist, by project time; times within 1e-9 by event id.
std::vector<SelectedEventTimelineItem> BuildSelectedEventTimeline(const ShowProject& project,
                                                                  const SelectionIdSet& eventIds);

}  // namespace vlt3
