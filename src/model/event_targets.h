#pragma once

#include <string>
#include <unordered_map>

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

// The track is the event's own track; only its sequence id is used. A "Go" or "Goto" event
// without a cue of its own fires the cue after the one fired by the previous targeting event of
// the same sequence in project time, wrapping to the lowest cue.
EffectiveEventTarget ResolveEffectiveEventTarget(const ShowProject& project,
                                                 const TimecodeTrack& track, const Event& event);

// The cue each event of a sequence's timeline fires, for callers that need many events of one
// sequence: one timeline build instead of one per event. Events outside the timeline (another
// sequence, a token that cannot target, a hint without a cue id) are absent.
struct SequenceEventCue {
  const Cue* cue = nullptr;
  bool explicitTarget = false;
};
using SequenceEventCues = std::unordered_map<const Event*, SequenceEventCue>;
SequenceEventCues ResolveSequenceEventCues(const ShowProject& project, const Sequence& sequence);

}  // namespace vlt3
