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
#include "model/event_prefetch.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/selection_id_positions.h"
#include "model/sorted_runs.h"
#include "model/tolerant_order.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Builds the record in place where the compiler constructs aggregates from parentheses; older
// ones (clang before 16) build it from braces and move it in.
template <typename Record, typename... Parts>
Record& AppendRecord(std::vector<Record>& records, Parts&&... parts) {
#if defined(__cpp_aggregate_paren_init)
  return records.emplace_back(std::forward<Parts>(parts)...);
#else
  return records.emplace_back(Record{std::forward<Parts>(parts)...});
#endif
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

// Builds every sequence's event timeline in one walk over the model and walks each in time
// order. `visit(timecode, track, event, ordinal, tokenCanTargetCue)` sees every event in model
// order, with whether its token can target a cue (asked once per event for the visit and the
// chain), and returns the answer its timeline item carries (the caller's slot plus one, 0 for
// none); `fire(sequence, item, cue)` is then called for each answering timeline item that fires a
// cue. A timeline without an answering item is neither sorted nor walked.
template <typename Visit, typename Fire>
EffectiveEventTargetResolutionStats WalkSequenceTimelines(const ShowProject& project, Visit visit,
                                                          Fire fire) {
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

  // Room for every event of the bound tracks, so no timeline moves its items while it grows.
  std::vector<std::size_t> boundEvents(timelines.size(), 0);
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (const auto bound = timelineBySequenceId.find(track.sequenceId);
          bound != timelineBySequenceId.end()) {
        boundEvents[bound->second] += track.events.size();
      }
    }
  }
  for (std::size_t i = 0; i < timelines.size(); ++i) {
    timelines[i].items.reserve(boundEvents[i]);
  }

  EffectiveEventTargetResolutionStats counted;
  std::vector<std::size_t> answering(timelines.size(), 0);  // items with an answer, per timeline
  std::uint32_t ordinal = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      const auto bound = timelineBySequenceId.find(track.sequenceId);
      SequenceEventTimeline* timeline =
          bound == timelineBySequenceId.end() ? nullptr : &timelines[bound->second];
      for (std::size_t e = 0; e < track.events.size(); ++e) {
        if (e + kEventsFetchedAhead < track.events.size()) {
          // The visit may also ask the event's state, on a line of its own.
          const Event& ahead = track.events[e + kEventsFetchedAhead];
          PrefetchCueTargetFields(ahead);
          PrefetchLine(&ahead.state);
        }
        const Event& event = track.events[e];
        const std::uint32_t eventOrdinal = ordinal++;
        ++counted.eventsVisited;
        const bool tokenCanTargetCue = EventTokenCanTargetCue(event.token);
        const std::uint32_t answer = visit(timecode, track, event, eventOrdinal, tokenCanTargetCue);
        if (timeline == nullptr || timeline->sequence->cues.empty() ||
            !CanEventJoinCueChain(event, tokenCanTargetCue)) {
          continue;
        }
        AppendTimelineEvent(*timeline, timecode, event, eventOrdinal, answer);
        answering[static_cast<std::size_t>(timeline - timelines.data())] += answer != 0 ? 1 : 0;
      }
    }
  }

  for (std::size_t t = 0; t < timelines.size(); ++t) {
    SequenceEventTimeline& timeline = timelines[t];
    if (timeline.items.empty()) {
      continue;
    }
    ++counted.sequenceTimelinesBuilt;
    if (answering[t] == 0) {
      continue;
    }
    SortTimelineEvents(timeline.items);
    ++counted.sequenceTimelinesSorted;
    std::size_t unanswered = answering[t];
    WalkSequenceEventTimeline(timeline, [&](const SequenceEventTimelineItem& item, const Cue* cue) {
      if (item.answer == 0) {
        return true;
      }
      if (cue != nullptr) {
        fire(*timeline.sequence, item, cue);
      }
      // Past the last answering item the chain tells no one anything.
      return --unanswered > 0;
    });
  }
  return counted;
}

// Each cue's target (its id, number and display name) made once per resolution, kept by the
// cue's place in the model; events firing the cue copy it.
class CueTargets {
 public:
  explicit CueTargets(const ShowProject& project) : sequences_(project.sequences) {
    std::size_t cueCount = 0;
    firstPlaces_.reserve(sequences_.size());
    for (const Sequence& sequence : sequences_) {
      firstPlaces_.push_back(cueCount);
      cueCount += sequence.cues.size();
    }
    targets_.resize(cueCount);
  }

  // The cue is one of the sequence's, the sequence one of the model's. The target is not explicit.
  const EffectiveEventTarget& Of(const Sequence& sequence, const Cue& cue) {
    const auto sequencePlace = static_cast<std::size_t>(&sequence - sequences_.data());
    const auto cuePlace = static_cast<std::size_t>(&cue - sequence.cues.data());
    EffectiveEventTarget& target = targets_[firstPlaces_[sequencePlace] + cuePlace];
    if (!target.resolved) {
      target = MakeEffectiveTarget(cue, false);
    }
    return target;
  }

 private:
  const std::vector<Sequence>& sequences_;
  std::vector<std::size_t> firstPlaces_;
  std::vector<EffectiveEventTarget> targets_;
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
  CueTargets cueTargets(project);
  std::vector<EffectiveEventTarget*> answerSlots;
  answerSlots.reserve(eventCount);
  const EffectiveEventTargetResolutionStats counted = WalkSequenceTimelines(
      project,
      [&](const Timecode& /*timecode*/, const TimecodeTrack& track, const Event& event,
          std::uint32_t /*ordinal*/, bool tokenCanTargetCue) {
        EffectiveEventTarget unresolved;
        unresolved.tokenCanTargetCue = tokenCanTargetCue;
        const auto [slot, inserted] = targets.try_emplace(event.id, std::move(unresolved));
        if (inserted) {
          firstSequenceIds.emplace(slot->first, track.sequenceId);
        }
        // A repeated event id answers from its first occurrence's sequence, first in time order.
        if (!inserted && firstSequenceIds.at(event.id) != track.sequenceId) {
          return std::uint32_t{0};
        }
        answerSlots.push_back(&slot->second);
        return static_cast<std::uint32_t>(answerSlots.size());
      },
      [&](const Sequence& sequence, const SequenceEventTimelineItem& item, const Cue* cue) {
        EffectiveEventTarget* answer = answerSlots[item.answer - 1];
        if (!answer->resolved && answer->tokenCanTargetCue) {
          *answer = cueTargets.Of(sequence, *cue);
          answer->explicitTarget = cue == item.explicitCue;
        }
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
  if (eventIds.empty()) {
    return items;
  }
  // Which selected id each event has, asked while the walk over the model reads the event: the
  // answer is mostly the id after the previous answer, so a pass of its own only read every
  // event twice.
  const SelectionIdPositions selected(eventIds);
  std::size_t previous = SelectionIdPositions::kNone;
  // The first event of each selected id, in model order, with what its item needs of it: read
  // while the walk over the model has the event at hand, so the items are built without going
  // back to the events.
  struct Picked {
    const Timecode* timecode = nullptr;
    const TimecodeTrack* track = nullptr;
    double positionSeconds = 0.0;
    std::uint32_t idIndex = 0;
    bool tokenCanTargetCue = false;
    // The first firing, in time order, of the events answering for it.
    const EffectiveEventTarget* firedTarget = nullptr;
    bool explicitTarget = false;
    const char* editRefusal = nullptr;  // null when editable
  };
  std::vector<Picked> picked;
  // Per selected id: its picked entry plus one, 0 while no event has the id.
  std::vector<std::uint32_t> pickedById(eventIds.size(), 0);
  picked.reserve(eventIds.size());
  CueTargets cueTargets(project);
  // What the timecode and track of the events being visited answer, found at the track's first
  // picked event.
  const TimecodeTrack* editabilityTrack = nullptr;
  std::optional<TrackEventEditability> trackEditability;
  WalkSequenceTimelines(
      project,
      [&](const Timecode& timecode, const TimecodeTrack& track, const Event& event,
          std::uint32_t /*ordinal*/, bool tokenCanTargetCue) {
        const std::size_t found = selected.FindAfter(previous, event.id);
        if (found == SelectionIdPositions::kNone) {
          return std::uint32_t{0};
        }
        previous = found;
        const auto idIndex = static_cast<std::uint32_t>(found);
        std::uint32_t& first = pickedById[idIndex];
        if (first == 0) {
          if (editabilityTrack != &track) {
            trackEditability.emplace(project, timecode, track);
            editabilityTrack = &track;
          }
          Picked& entry = picked.emplace_back();
          entry.timecode = &timecode;
          entry.track = &track;
          entry.positionSeconds = event.positionSeconds;
          entry.idIndex = idIndex;
          entry.tokenCanTargetCue = tokenCanTargetCue;
          entry.editRefusal = trackEditability->RefusalOf(event);
          first = static_cast<std::uint32_t>(picked.size());
          return first;
        }
        // A later event with the id answers for the first one when its track has the first one's
        // sequence id, as in the whole-model resolution.
        return track.sequenceId == picked[first - 1].track->sequenceId ? first : std::uint32_t{0};
      },
      [&](const Sequence& sequence, const SequenceEventTimelineItem& item, const Cue* cue) {
        Picked& entry = picked[item.answer - 1];
        if (entry.firedTarget == nullptr && entry.tokenCanTargetCue) {
          entry.firedTarget = &cueTargets.Of(sequence, *cue);
          entry.explicitTarget = cue == item.explicitCue;
        }
      });

  // By project time; times within 1e-9 by event id, which is the order of the selected ids.
  struct Ordered {
    double absoluteSeconds;
    std::uint32_t idIndex;
    std::uint32_t picked;
  };
  std::vector<Ordered> order;
  order.reserve(picked.size());
  bool anyNanTime = false;
  for (std::size_t p = 0; p < picked.size(); ++p) {
    const Picked& entry = picked[p];
    const double absoluteSeconds = entry.timecode->offsetSeconds + entry.positionSeconds;
    anyNanTime = anyNanTime || std::isnan(absoluteSeconds);
    order.push_back({absoluteSeconds, entry.idIndex, static_cast<std::uint32_t>(p)});
  }
  // Listed in model order, where a track's events mostly come in time order already: merging
  // those runs leaves the tolerant sort its check and the ties. Equal times, and the NaN times
  // that sort keeps as listed, go by id here already, so its ties mostly need no sort of their
  // own (each one took a buffer). Without NaN times the plain comparison gives the same order
  // for a fraction of the merges' work.
  const auto byTimeThenId = [](const Ordered& a, const Ordered& b) {
    return a.absoluteSeconds < b.absoluteSeconds ||
           (a.absoluteSeconds == b.absoluteSeconds && a.idIndex < b.idIndex);
  };
  if (anyNanTime) {
    // NaN times after all others, among themselves by id.
    StableSortByRuns(order, [&](const Ordered& a, const Ordered& b) {
      if (std::isnan(a.absoluteSeconds) || std::isnan(b.absoluteSeconds)) {
        return !std::isnan(a.absoluteSeconds) ||
               (std::isnan(b.absoluteSeconds) && a.idIndex < b.idIndex);
      }
      return byTimeThenId(a, b);
    });
  } else {
    StableSortByRuns(order, byTimeThenId);
  }
  StableSortWithTolerance(
      order, [](const Ordered& entry) { return entry.absoluteSeconds; },
      [](const Ordered& a, const Ordered& b) { return a.idIndex < b.idIndex; });

  // Each item is built from its parts: filling a default one cost a second write of every
  // member.
  EffectiveEventTarget unresolved[2];
  unresolved[1].tokenCanTargetCue = true;
  items.reserve(order.size());
  // The items go in time order, but the selected ids lie in id order and the picked events and
  // their cue targets in model order: in a large show those reads missed the cache, so a later
  // item's are fetched ahead.
  constexpr std::size_t kAhead = 16;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + 2 * kAhead < order.size()) {
      __builtin_prefetch(&picked[order[k + 2 * kAhead].picked]);
    }
    if (k + kAhead < order.size()) {
      const Ordered& ahead = order[k + kAhead];
      __builtin_prefetch(eventIds.begin()[ahead.idIndex].data());
      if (const EffectiveEventTarget* target = picked[ahead.picked].firedTarget) {
        __builtin_prefetch(target);
      }
    }
    const Ordered& ordered = order[k];
    const Picked& entry = picked[ordered.picked];
    SelectedEventTimelineItem& item = AppendRecord(
        items, eventIds.begin()[ordered.idIndex], entry.track->id, entry.timecode->id,
        entry.track->sequenceId, entry.positionSeconds, ordered.absoluteSeconds,
        entry.firedTarget != nullptr ? *entry.firedTarget : unresolved[entry.tokenCanTargetCue],
        entry.editRefusal == nullptr,
        entry.editRefusal == nullptr ? std::string() : std::string(entry.editRefusal));
    item.target.explicitTarget = entry.explicitTarget;
  }
  return items;
}

}  // namespace vlt3
