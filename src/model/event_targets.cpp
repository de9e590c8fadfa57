#include "model/event_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/cue_edits.h"
#include "model/cue_timeline.h"
#include "model/default_names.h"
#include "model/event_editability.h"
#include "model/event_edits.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/tolerant_order.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

EffectiveEventTarget MakeEffectiveTarget(const Cue& cue, bool explicitTarget,
                                         std::string displayName) {
  EffectiveEventTarget target;
  target.tokenCanTargetCue = true;
  target.resolved = true;
  target.explicitTarget = explicitTarget;
  target.cueId = cue.id;
  target.cueNumber = cue.number;
  target.cueDisplayName = std::move(displayName);
  return target;
}

EffectiveEventTarget MakeEffectiveTarget(const Cue& cue, bool explicitTarget) {
  return MakeEffectiveTarget(cue, explicitTarget, GetCueDisplayName(cue));
}

// A negative part (or NaN) counts as none.
double PositivePart(double seconds) { return seconds > 0.0 ? seconds : 0.0; }

double CueTransitionSeconds(const Cue& cue) {
  return PositivePart(cue.fade) + PositivePart(cue.delay);
}

// Keeps the first error; without one, takes over a change.
void MergeModelMutation(ModelMutationResult& target, const ModelMutationResult& folded) {
  if (!folded.error.empty()) {
    if (target.error.empty()) {
      target.error = folded.error;
    }
    return;
  }
  target.changed = target.changed || folded.changed;
}

ModelMutationResult SetCueTransitionDuration(ShowProject& project, std::string_view cueId,
                                             double seconds) {
  const Cue* cue = cueId.empty() ? nullptr : FindCue(project, cueId);
  if (cue == nullptr) {
    return {false, "Event target Cue no longer exists"};
  }
  const double duration = ClampTimeValue(seconds);
  const double fade = PositivePart(cue->fade);
  const double total = fade + PositivePart(cue->delay);
  double newFade = duration;
  double newDelay = 0.0;
  if (total > kModelEpsilon) {
    newFade = std::min(duration, ClampTimeValue(fade / total * duration));
    newDelay = ClampTimeValue(duration - newFade);
  }
  ModelMutationResult result;
  MergeModelMutation(result, SetCueFade(project, cueId, newFade));
  if (result.error.empty()) {
    MergeModelMutation(result, SetCueDelay(project, cueId, newDelay));
  }
  return result;
}

// Resolves the answer slots `answerFor(track, event, ordinal)` hands out (null for none) with
// one walk over the model and one sort per sequence timeline. A slot is filled by the first of its
// events in time order that fires a cue, when its token can target one.
template <typename AnswerFor>
EffectiveEventTargetResolutionStats ResolveTimelineAnswers(const ShowProject& project,
                                                           AnswerFor answerFor) {
  std::vector<SequenceEventTimeline> timelines;
  std::unordered_map<std::string_view, std::size_t> timelineBySequenceId;
  timelines.reserve(project.sequences.size());
  timelineBySequenceId.reserve(project.sequences.size());
  for (const Sequence& sequence : project.sequences) {
    // An empty id names no sequence; a repeated id keeps its first sequence.
    if (!sequence.id.empty() &&
        timelineBySequenceId.emplace(sequence.id, timelines.size()).second) {
      timelines.push_back(IndexSequenceCues(sequence));
    }
  }

  EffectiveEventTargetResolutionStats counted;
  std::uint32_t ordinal = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      const auto bound = timelineBySequenceId.find(track.sequenceId);
      SequenceEventTimeline* timeline =
          bound == timelineBySequenceId.end() ? nullptr : &timelines[bound->second];
      for (const Event& event : track.events) {
        const std::uint32_t eventOrdinal = ordinal++;
        ++counted.eventsVisited;
        EffectiveEventTarget* answer = answerFor(track, event, eventOrdinal);
        if (timeline == nullptr || timeline->sequence->cues.empty() ||
            !CanEventJoinCueChain(event)) {
          continue;
        }
        AppendTimelineEvent(*timeline, timecode, event, eventOrdinal, answer);
      }
    }
  }

  std::unordered_map<const Cue*, std::string> displayNames;
  for (SequenceEventTimeline& timeline : timelines) {
    if (timeline.items.empty()) {
      continue;
    }
    SortTimelineEvents(timeline.items);
    ++counted.sequenceTimelinesBuilt;
    ++counted.sequenceTimelinesSorted;
    WalkSequenceEventTimeline(timeline, [&](const SequenceEventTimelineItem& item, const Cue* cue) {
      EffectiveEventTarget* answer = item.answer;
      if (cue != nullptr && answer != nullptr && !answer->resolved && answer->tokenCanTargetCue) {
        auto [name, added] = displayNames.try_emplace(cue);
        if (added) {
          name->second = GetCueDisplayName(*cue);
        }
        *answer = MakeEffectiveTarget(*cue, cue == item.explicitCue, name->second);
      }
      return true;
    });
  }
  return counted;
}

// The model-order ordinal of an event from its place: the first ordinal of its track plus its
// index there, without looking at its id.
class EventOrdinals {
 public:
  explicit EventOrdinals(const ShowProject& project) {
    std::uint32_t ordinal = 0;
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        firstOrdinals_.emplace(&track, ordinal);
        ordinal += static_cast<std::uint32_t>(track.events.size());
      }
    }
  }

  std::uint32_t Of(const EventPlace& place) const {
    return firstOrdinals_.at(place.track) +
           static_cast<std::uint32_t>(place.event - place.track->events.data());
  }

 private:
  std::unordered_map<const TimecodeTrack*, std::uint32_t> firstOrdinals_;
};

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
  const SequenceEventTimeline timeline = BuildSequenceEventTimeline(project, *sequence);
  WalkSequenceEventTimeline(timeline, [&](const SequenceEventTimelineItem& item, const Cue* cue) {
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

EffectiveEventTargetMap ResolveEffectiveEventTargetsById(
    const ShowProject& project, EffectiveEventTargetResolutionStats* stats) {
  EffectiveEventTargetMap targets;
  // The sequence id of the track holding the first event of each id.
  std::unordered_map<std::string_view, std::string_view> firstSequenceIds;
  const std::size_t eventCount = project.CountEvents();
  targets.reserve(eventCount);
  firstSequenceIds.reserve(eventCount);
  const EffectiveEventTargetResolutionStats counted = ResolveTimelineAnswers(
      project, [&](const TimecodeTrack& track, const Event& event, std::uint32_t /*ordinal*/) {
        EffectiveEventTarget unresolved;
        unresolved.tokenCanTargetCue = EventTokenCanTargetCue(event.token);
        const auto [slot, inserted] = targets.try_emplace(event.id, std::move(unresolved));
        if (inserted) {
          firstSequenceIds.emplace(slot->first, track.sequenceId);
        }
        // A repeated event id answers from its first occurrence's sequence, first in time order.
        const bool answers = inserted || firstSequenceIds.at(event.id) == track.sequenceId;
        return answers ? &slot->second : nullptr;
      });
  if (stats != nullptr) {
    *stats = counted;
  }
  return targets;
}

SequenceEventCues ResolveSequenceEventCues(const ShowProject& project, const Sequence& sequence) {
  SequenceEventCues cues;
  if (sequence.id.empty() || sequence.cues.empty()) {
    return cues;
  }
  const SequenceEventTimeline timeline = BuildSequenceEventTimeline(project, sequence);
  cues.reserve(timeline.items.size());
  WalkSequenceEventTimeline(timeline, [&](const SequenceEventTimelineItem& item, const Cue* cue) {
    if (cue != nullptr) {
      cues.emplace(item.event, SequenceEventCue{cue, cue == item.explicitCue});
    }
    return true;
  });
  return cues;
}

double GetEventEffectiveDurationForTargetCue(const Cue* cue, const Event& event) {
  const double cuePart = cue == nullptr ? 0.0 : CueTransitionSeconds(*cue);
  if (!(event.fadeOverwrite >= 0.0)) {
    return cuePart;
  }
  return std::max(event.fadeOverwrite, cuePart);
}

double GetEventEffectiveDuration(const ShowProject& project, const TimecodeTrack& track,
                                 const Event& event) {
  const EffectiveEventTarget target = ResolveEffectiveEventTarget(project, track, event);
  const Cue* cue = target.resolved ? FindCue(project, target.cueId) : nullptr;
  return GetEventEffectiveDurationForTargetCue(cue, event);
}

ModelMutationResult SetEventEffectiveDuration(ShowProject& project, std::string_view eventId,
                                              double seconds) {
  Event* event = FindEvent(project, eventId);
  if (event == nullptr) {
    return {};
  }
  if (std::string reason; !IsEventEditableForNormalEdit(project, eventId, &reason)) {
    return {false, reason.empty() ? "Selected event is not editable" : std::move(reason)};
  }
  if (!std::isfinite(seconds)) {
    return {false, "Event duration must be a valid time"};
  }
  const double duration = ClampTimeValue(seconds);
  const TimecodeTrack* track = FindTrack(project, FindTrackIdForEvent(project, eventId));
  if (track == nullptr) {
    return {false, "Owning track no longer exists"};
  }
  const EffectiveEventTarget target = ResolveEffectiveEventTarget(project, *track, *event);
  Cue* cue = target.resolved ? FindCue(project, target.cueId) : nullptr;
  const double cuePart = cue == nullptr ? 0.0 : CueTransitionSeconds(*cue);
  const double ownOverride =
      event->fadeOverwrite >= 0.0 ? ClampTimeValue(event->fadeOverwrite) : -1.0;

  // The two records this edit may write, restored when a later step refuses.
  const double keptOverride = event->fadeOverwrite;
  const std::optional<Cue> keptCue = cue == nullptr ? std::nullopt : std::optional<Cue>(*cue);

  ModelMutationResult result;
  if (cue == nullptr || (ownOverride >= 0.0 && ownOverride >= cuePart - kModelEpsilon)) {
    MergeModelMutation(result, SetEventFadeOverride(project, eventId, duration));
    if (result.error.empty() && cue != nullptr && cuePart > duration + kModelEpsilon) {
      MergeModelMutation(result, SetCueTransitionDuration(project, cue->id, duration));
    }
  } else {
    MergeModelMutation(result, SetCueTransitionDuration(project, cue->id, duration));
    const Event* edited = FindEvent(project, eventId);
    if (result.error.empty() && edited != nullptr && edited->fadeOverwrite >= 0.0 &&
        edited->fadeOverwrite > duration + kModelEpsilon) {
      MergeModelMutation(result, SetEventFadeOverride(project, eventId, duration));
    }
  }
  if (!result.error.empty()) {
    event->fadeOverwrite = keptOverride;
    if (keptCue) {
      *cue = *keptCue;
    }
    result.changed = false;
  }
  return result;
}

std::vector<SelectedEventTimelineItem> BuildSelectedEventTimeline(const ShowProject& project,
                                                                  const SelectionIdSet& eventIds) {
  std::vector<SelectedEventTimelineItem> items;
  const EventIdIndex located(project, eventIds);
  if (located.IsEmpty()) {
    return items;
  }
  // The events are put in timeline order first, so each item is built once in its place.
  struct Located {
    const std::string* eventId;
    const EventPlace* place;
    double absoluteSeconds;
  };
  std::vector<Located> order;
  order.reserve(eventIds.size());
  for (const std::string& eventId : eventIds) {
    if (const EventPlace* place = located.Find(eventId)) {
      order.push_back(
          {&eventId, place, place->timecode->offsetSeconds + place->event->positionSeconds});
    }
  }
  StableSortWithTolerance(
      order, [](const Located& entry) { return entry.absoluteSeconds; },
      [](const Located& a, const Located& b) { return *a.eventId < *b.eventId; });

  // Each item's target is the answer slot of its event, found by model-order ordinal; the items
  // never move while the slots are filled.
  const EventOrdinals ordinals(project);
  std::vector<EffectiveEventTarget*> answerByOrdinal(project.CountEvents(), nullptr);
  items.resize(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const EventPlace& place = *order[i].place;
    SelectedEventTimelineItem& item = items[i];
    item.eventId = *order[i].eventId;
    item.trackId = place.track->id;
    item.timecodeId = place.timecode->id;
    item.sequenceId = place.track->sequenceId;
    item.positionSeconds = place.event->positionSeconds;
    item.absoluteSeconds = order[i].absoluteSeconds;
    item.target.tokenCanTargetCue = EventTokenCanTargetCue(place.event->token);
    answerByOrdinal[ordinals.Of(place)] = &item.target;
    NormalEditability editability =
        GetEventNormalEditability(project, *place.timecode, *place.track, *place.event);
    item.editable = editability.editable;
    item.editRefusal = std::move(editability.reason);
  }
  // A later event with a selected id answers for it too when its track has the first one's
  // sequence id, as in the whole-model resolution.
  for (const EventPlace& repeat : located.Repeats()) {
    const EventPlace& first = *located.Find(repeat.event->id);
    EffectiveEventTarget* answer = answerByOrdinal[ordinals.Of(first)];
    if (answer != nullptr && repeat.track->sequenceId == first.track->sequenceId) {
      answerByOrdinal[ordinals.Of(repeat)] = answer;
    }
  }
  ResolveTimelineAnswers(project, [&](const TimecodeTrack& /*track*/, const Event& /*event*/,
                                      std::uint32_t ordinal) { return answerByOrdinal[ordinal]; });
  return items;
}

}  // namespace vlt3
