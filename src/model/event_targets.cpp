#include "model/event_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/default_names.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

struct SequenceEventTimelineItem {
  const Event* event = nullptr;
  const Cue* explicitCue = nullptr;
  double absoluteSeconds = 0.0;
  std::uint32_t ordinal = 0;
};

// An event holding a hint and no cue id names a cue that does not exist and stays out of the
// chain.
bool TakesPartInTimeline(const Event& event) {
  return EventTokenCanTargetCue(event.token) && !(event.cue_target_hint && event.cueId.empty());
}

std::vector<SequenceEventTimelineItem> BuildEventTimelineForSequence(const ShowProject& project,
                                                                     const Sequence& sequence) {
  std::unordered_map<std::string_view, const Cue*> cuesById;
  cuesById.reserve(sequence.cues.size());
  for (const Cue& cue : sequence.cues) {
    cuesById.emplace(cue.id, &cue);
  }
  std::vector<SequenceEventTimelineItem> items;
  std::uint32_t ordinal = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      const bool bound = track.sequenceId == sequence.id;
      for (const Event& event : track.events) {
        const std::uint32_t eventOrdinal = ordinal++;
        if (!bound || !TakesPartInTimeline(event)) {
          continue;
        }
        const Cue* explicitCue = nullptr;
        if (!event.cueId.empty()) {
          if (const auto found = cuesById.find(event.cueId); found != cuesById.end()) {
            explicitCue = found->second;
          }
        }
        items.push_back(
            {&event, explicitCue, timecode.offsetSeconds + event.positionSeconds, eventOrdinal});
      }
    }
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const SequenceEventTimelineItem& a, const SequenceEventTimelineItem& b) {
                     if (std::fabs(a.absoluteSeconds - b.absoluteSeconds) > kModelEpsilon) {
                       return a.absoluteSeconds < b.absoluteSeconds;
                     }
                     return a.ordinal < b.ordinal;
                   });
  return items;
}

// The cues of a sequence by ascending number; of equal numbers the first in the sequence's order.
std::vector<const Cue*> CuesByNumber(const Sequence& sequence) {
  std::vector<const Cue*> cues;
  cues.reserve(sequence.cues.size());
  for (const Cue& cue : sequence.cues) {
    if (!std::isnan(cue.number)) {
      cues.push_back(&cue);
    }
  }
  std::stable_sort(cues.begin(), cues.end(),
                   [](const Cue* a, const Cue* b) { return a->number < b->number; });
  cues.erase(std::unique(cues.begin(), cues.end(),
                         [](const Cue* a, const Cue* b) { return a->number == b->number; }),
             cues.end());
  return cues;
}

// Walks the sorted timeline, handing each item its cue (null when none), until visit returns
// false.
template <typename Visit>
void WalkTimeline(const Sequence& sequence, const std::vector<SequenceEventTimelineItem>& items,
                  Visit visit) {
  const std::vector<const Cue*> cues = CuesByNumber(sequence);
  std::optional<double> previousNumber;
  for (const SequenceEventTimelineItem& item : items) {
    const Cue* cue = item.explicitCue;
    if (cue == nullptr && !cues.empty()) {
      cue = cues.front();
      if (previousNumber) {
        const double floor = *previousNumber + kModelEpsilon;
        const auto next = std::upper_bound(
            cues.begin(), cues.end(), floor,
            [](double number, const Cue* candidate) { return number < candidate->number; });
        if (next != cues.end()) {
          cue = *next;
        }
      }
    }
    if (!visit(item, cue)) {
      return;
    }
    if (cue != nullptr) {
      previousNumber = cue->number;
    }
  }
}

EffectiveEventTarget MakeEffectiveTarget(const Cue& cue, bool explicitTarget) {
  EffectiveEventTarget target;
  target.tokenCanTargetCue = true;
  target.resolved = true;
  target.explicitTarget = explicitTarget;
  target.cueId = cue.id;
  target.cueNumber = cue.number;
  target.cueDisplayName = GetCueDisplayName(cue);
  return target;
}

}  // namespace

EffectiveEventTarget ResolveEffectiveEventTarget(const ShowProject& project,
                                                 const TimecodeTrack& track, const Event& event) {
  EffectiveEventTarget target;
  target.tokenCanTargetCue = EventTokenCanTargetCue(event.token);
  if (!target.tokenCanTargetCue || track.sequenceId.empty()) {
    return target;
  }
  const Sequence* sequence = FindSequence(project, track.sequenceId);
  if (sequence == nullptr || sequence->cues.empty() || FindEvent(project, event.id) == nullptr) {
    return target;
  }
  const std::vector<SequenceEventTimelineItem> items =
      BuildEventTimelineForSequence(project, *sequence);
  WalkTimeline(*sequence, items, [&](const SequenceEventTimelineItem& item, const Cue* cue) {
    if (item.event->id != event.id) {
      return true;
    }
    if (cue != nullptr) {
      target = MakeEffectiveTarget(*cue, cue == item.explicitCue);
    }
    return false;
  });
  return target;
}

SequenceEventCues ResolveSequenceEventCues(const ShowProject& project, const Sequence& sequence) {
  SequenceEventCues cues;
  if (sequence.id.empty() || sequence.cues.empty()) {
    return cues;
  }
  const std::vector<SequenceEventTimelineItem> items =
      BuildEventTimelineForSequence(project, sequence);
  cues.reserve(items.size());
  WalkTimeline(sequence, items, [&](const SequenceEventTimelineItem& item, const Cue* cue) {
    if (cue != nullptr) {
      cues.emplace(item.event, SequenceEventCue{cue, cue == item.explicitCue});
    }
    return true;
  });
  return cues;
}

}  // namespace vlt3
