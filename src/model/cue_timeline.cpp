/*
 * Merges the events of all tracks bound to a sequence into one time order and finds which cue
 * numbers surround a position. The cues are indexed by id and number first, because adding an
 * event looks up its explicit cue; the events are then sorted by absolute time, and a walk over
 * them settles the cue of each. SequenceCueIndex answers the separate question of which numbers
 * exist or are free. Timelines and indexes hold pointers into the project, so they are valid only
 * while its cues and events stay in place. Where StillCacheOf yields a cache, finished results are
 * shared through it.
 */
#include "model/cue_timeline.h"

#include <algorithm>
#include <cmath>

#include "model/cached_event_index.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/model_revision.h"
#include "model/sorted_runs.h"
#include "model/tolerant_order.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// The bound is inclusive, so that "before", "same" and "after" tests that use this epsilon do not
// overlap. A NaN is the same as nothing.
bool IsSameTime(double a, double b) { return std::fabs(a - b) <= kModelEpsilon; }

// The sequence's first cue with the id, or null.
const Cue* FindTimelineCue(const SequenceEventTimeline& timeline, const PrefixedId& id) {
  const auto& byId = timeline.cuesById;
  const auto found = std::lower_bound(byId.begin(), byId.end(), id,
                                      [](const std::pair<PrefixedId, const Cue*>& entry,
                                         const PrefixedId& value) { return entry.first < value; });
  // Relies on cuesById being sorted and free of duplicates, as IndexSequenceCues leaves it. The
  // search only finds the first entry not below the id, so the match still has to be confirmed.
  return found != byId.end() && found->first.IsSame(id) ? found->second : nullptr;
}

// The sequence's cues indexed, with room for every event of the tracks bound to it.
SequenceEventTimeline StartSequenceEventTimeline(const ShowProject& project,
                                                 const Sequence& sequence) {
  SequenceEventTimeline timeline = IndexSequenceCues(sequence);
  std::size_t boundEvents = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.sequenceId == sequence.id) {
        boundEvents += track.events.size();
      }
    }
  }
  // An upper bound, since some bound events do not join the chain; it spares the list from growing
  // while events are added.
  timeline.items.reserve(boundEvents);
  return timeline;
}

// `visit(timecode, event, ordinal)` for every event of the tracks bound to the sequence, with its
// place in model order.
template <typename Visit>
void VisitBoundEvents(const ShowProject& project, const Sequence& sequence, Visit visit) {
  std::uint32_t ordinal = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.sequenceId != sequence.id) {
        // Skipped tracks still use up their ordinals, so an ordinal is the event's place among all
        // events of the project. After an unbound track of 3 events, the next bound event gets 3.
        // The cached event index is read by the same number and would return another event's facts
        // if the count restarted per sequence.
        ordinal += static_cast<std::uint32_t>(track.events.size());
        continue;
      }
      for (const Event& event : track.events) {
        visit(timecode, event, ordinal++);
      }
    }
  }
}

}  // namespace

// Entries whose times count as equal are ordered by orderKey, which makes the neighbour at a
// shared time predictable.
void SortCueTimeline(std::vector<CueTimelineEntry>& timeline) {
  StableSortWithTolerance(
      timeline, [](const CueTimelineEntry& entry) { return entry.timeSeconds; },
      [](const CueTimelineEntry& a, const CueTimelineEntry& b) { return a.orderKey < b.orderKey; });
}

SequenceCueIndex::SequenceCueIndex(const ShowProject& project, const Sequence& sequence)
    : sequence_(sequence) {
  cues_.reserve(sequence.cues.size());
  for (const Cue& cue : sequence.cues) {
    // A NaN compares false with everything, which would break the sort and the binary searches
    // over this list.
    if (!std::isnan(cue.number)) {
      cues_.push_back(&cue);
    }
  }
  std::stable_sort(cues_.begin(), cues_.end(),
                   [](const Cue* a, const Cue* b) { return a->number < b->number; });
  // Events of every track are read, also those bound to other sequences, so a cue targeted from
  // anywhere counts as used. Events that only carry a hint add nothing.
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (!event.cueId.empty()) {
          targetedIds_.insert(event.cueId);
        }
      }
    }
  }
}

std::optional<double> SequenceCueIndex::FirstNumberAbove(double value) const {
  // A cue within the epsilon of the value counts as the value itself and is passed over.
  const double floor = value + kModelEpsilon;
  const auto next = std::upper_bound(
      cues_.begin(), cues_.end(), floor,
      [](double number, const Cue* candidate) { return number < candidate->number; });
  if (next == cues_.end()) {
    return std::nullopt;
  }
  return (*next)->number;
}

bool SequenceCueIndex::HasNumber(double number) const {
  // Finds the lowest cue that could be within the tolerance. If that one is already too high, all
  // later ones are too, so a single comparison settles it.
  const auto near = std::lower_bound(
      cues_.begin(), cues_.end(), number - kModelEpsilon,
      [](const Cue* candidate, double value) { return candidate->number < value; });
  return near != cues_.end() && IsSameTime((*near)->number, number);
}

std::optional<double> SequenceCueIndex::FindReusableNumber(std::optional<double> lower,
                                                           std::optional<double> upper) const {
  // The floor is never below the epsilon, so cues numbered zero or less are not offered even
  // without a lower neighbour.
  const double floor = std::max(lower ? *lower + kModelEpsilon : kModelEpsilon, kModelEpsilon);
  auto it = std::upper_bound(
      cues_.begin(), cues_.end(), floor,
      [](double number, const Cue* candidate) { return number < candidate->number; });
  for (; it != cues_.end(); ++it) {
    const Cue& cue = **it;
    // The cues ascend, so the first one that reaches the upper number ends the search. The upper
    // number itself is excluded.
    if (upper && !(cue.number < *upper - kModelEpsilon)) {
      break;
    }
    // With bounds 1 and 4, cues 2 and 3 and an event on cue 2, the answer is 3. A cue without an
    // id is passed over, as no event could target it by id.
    if (IsValidCueNumber(cue.number) && !cue.id.empty() && !targetedIds_.contains(cue.id)) {
      return cue.number;
    }
  }
  return std::nullopt;
}

SequenceEventTimeline IndexSequenceCues(const Sequence& sequence) {
  SequenceEventTimeline timeline;
  timeline.sequence = &sequence;
  timeline.cuesById.reserve(sequence.cues.size());
  timeline.cuesByNumber.reserve(sequence.cues.size());
  for (const Cue& cue : sequence.cues) {
    // A cue whose number is NaN stays reachable by id and is left out of the number list only.
    timeline.cuesById.emplace_back(PrefixedId(cue.id), &cue);
    if (!std::isnan(cue.number)) {
      timeline.cuesByNumber.push_back(&cue);
    }
  }
  using CueById = std::pair<PrefixedId, const Cue*>;
  std::vector<CueById>& byId = timeline.cuesById;
  // The sort has to be stable: the removal of duplicates below keeps the first entry of each id,
  // which is then the first such cue in sequence order.
  StableSortByRuns(byId, [](const CueById& a, const CueById& b) { return a.first < b.first; });
  byId.erase(
      std::unique(byId.begin(), byId.end(),
                  [](const CueById& a, const CueById& b) { return a.first.IsSame(b.first); }),
      byId.end());
  std::vector<const Cue*>& cues = timeline.cuesByNumber;
  // A sequence lists its cues by number: checking that reads each cue once, where the merge sort
  // reads them several times.
  const auto lowerNumber = [](const Cue* a, const Cue* b) { return a->number < b->number; };
  if (!std::is_sorted(cues.begin(), cues.end(), lowerNumber)) {
    std::stable_sort(cues.begin(), cues.end(), lowerNumber);
  }
  // Only exactly equal numbers are merged, keeping the first cue; two cues that differ by less
  // than the epsilon both stay.
  cues.erase(std::unique(cues.begin(), cues.end(),
                         [](const Cue* a, const Cue* b) { return a->number == b->number; }),
             cues.end());
  return timeline;
}

bool CanEventJoinCueChain(const Event& event) {
  return CanEventJoinCueChain(event, EventTokenCanTargetCue(event.token));
}

bool CanEventJoinCueChain(const Event& event, bool tokenCanTargetCue) {
  // The cue id shares a cache line with the token, the hint lies on the next one: an event with
  // a cue id is answered without fetching it.
  return tokenCanTargetCue && (!event.cueId.empty() || !event.cue_target_hint);
}

void AppendTimelineEvent(SequenceEventTimeline& timeline, const Timecode& timecode,
                         const Event& event, std::uint32_t ordinal, std::uint32_t answer) {
  // The timeline's cue index must be filled before this call. An id that names no cue of the
  // sequence leaves explicitCue null, and the event is added all the same.
  const Cue* explicitCue =
      event.cueId.empty() ? nullptr : FindTimelineCue(timeline, PrefixedId(event.cueId));
  // Tracks of different timecodes are comparable only after the timecode's offset is added. The
  // item also keeps the position relative to the track.
  timeline.items.push_back({&event, explicitCue, timecode.offsetSeconds + event.positionSeconds,
                            event.positionSeconds, ordinal, answer});
}

void SortTimelineEvents(std::vector<SequenceEventTimelineItem>& items) {
  // Items come track by track, each track mostly in time order: merging those runs first leaves
  // the tolerant sort only its check and the ties. NaN times go last, as there.
  const auto earlier = [](const SequenceEventTimelineItem& a, const SequenceEventTimelineItem& b) {
    // NaN times rank equal to each other and after every number, which keeps this a valid ordering
    // for the merge.
    return !std::isnan(a.absoluteSeconds) &&
           (std::isnan(b.absoluteSeconds) || a.absoluteSeconds < b.absoluteSeconds);
  };
  std::vector<std::size_t> runStarts = {0};
  for (std::size_t i = 1; i < items.size(); ++i) {
    // A new run starts only where the time drops: times 1, 3, 2, 4 give runs starting at 0 and 2.
    // Equal times stay in one run, and an empty list leaves the single start 0, so no merge
    // happens.
    if (earlier(items[i], items[i - 1])) {
      runStarts.push_back(i);
    }
  }
  // A sequence is bound to a few tracks: their runs are merged in one pass, taking the earliest
  // head each time (the first run's on ties, which keeps the merge stable), where pairwise merges
  // would move every item once per level.
  constexpr std::size_t kRunsMergedInOnePass = 16;
  if (runStarts.size() > kRunsMergedInOnePass) {
    StableSortByRuns(items, earlier);
  } else if (runStarts.size() > 1) {
    struct Run {
      std::size_t next;
      std::size_t end;
    };
    std::vector<Run> runs;
    runs.reserve(runStarts.size());
    for (std::size_t r = 0; r < runStarts.size(); ++r) {
      runs.push_back({runStarts[r], r + 1 < runStarts.size() ? runStarts[r + 1] : items.size()});
    }
    std::vector<SequenceEventTimelineItem> merged;
    merged.reserve(items.size());
    while (!runs.empty()) {
      std::size_t best = 0;
      for (std::size_t r = 1; r < runs.size(); ++r) {
        // Strictly earlier, so on equal times the run that came first keeps its turn.
        if (earlier(items[runs[r].next], items[runs[best].next])) {
          best = r;
        }
      }
      merged.push_back(items[runs[best].next]);
      if (++runs[best].next == runs[best].end) {
        // Erasing keeps the remaining runs in their order, on which the tie rule depends; moving
        // the last run into the gap would break it. Each run left in the list has at least one
        // item, so reading its head is valid.
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(best));
      }
    }
    items.swap(merged);
  }
  // The merge compared exact times. This pass treats times within the tolerance as equal and
  // orders them by ordinal, so events of two tracks at 1.0 and 1.0000000005 end up in model order.
  StableSortWithTolerance(
      items, [](const SequenceEventTimelineItem& item) { return item.absoluteSeconds; },
      [](const SequenceEventTimelineItem& a, const SequenceEventTimelineItem& b) {
        return a.ordinal < b.ordinal;
      });
}

SequenceEventTimeline BuildSequenceEventTimeline(const ShowProject& project,
                                                 const Sequence& sequence,
                                                 const std::set<std::string>& excludedEventIds) {
  SequenceEventTimeline timeline = StartSequenceEventTimeline(project, sequence);
  VisitBoundEvents(project, sequence,
                   [&](const Timecode& timecode, const Event& event, std::uint32_t ordinal) {
                     // An excluded event has still consumed its ordinal, so the order keys of the
                     // others do not depend on what is excluded.
                     if (CanEventJoinCueChain(event) && !excludedEventIds.contains(event.id)) {
                       AppendTimelineEvent(timeline, timecode, event, ordinal);
                     }
                   });
  SortTimelineEvents(timeline.items);
  return timeline;
}

SequenceEventTimeline BuildSequenceEventTimeline(const ShowProject& project,
                                                 const Sequence& sequence,
                                                 const CachedEventIndex& events) {
  SequenceEventTimeline timeline = StartSequenceEventTimeline(project, sequence);
  VisitBoundEvents(
      project, sequence, [&](const Timecode& timecode, const Event& event, std::uint32_t ordinal) {
        // The index has to describe the project's current events in the same model order, because
        // facts and positions are fetched by ordinal alone.
        const CachedEventIndex::ChainFacts& facts = events.ChainFactsAt(ordinal);
        if (!facts.joinsChain) {
          return;
        }
        // Slot 0 stands for an event without a cue id.
        const Cue* explicitCue =
            facts.cueIdSlot == 0 ? nullptr : FindTimelineCue(timeline, events.CueIdAt(facts));
        const double position = events.PositionAt(ordinal);
        timeline.items.push_back(
            {&event, explicitCue, timecode.offsetSeconds + position, position, ordinal, 0});
      });
  SortTimelineEvents(timeline.items);
  return timeline;
}

std::vector<CueTimelineEntry> BuildExistingCueTimelineForSequence(
    const ShowProject& project, std::string_view sequenceId,
    const std::set<std::string>& excludedEventIds) {
  std::vector<CueTimelineEntry> timeline;
  // An unbound track has an empty sequence id; it gets an empty timeline without a search.
  const Sequence* sequence = sequenceId.empty() ? nullptr : FindSequence(project, sequenceId);
  if (sequence == nullptr) {
    return timeline;
  }
  const SequenceEventTimeline events =
      BuildSequenceEventTimeline(project, *sequence, excludedEventIds);
  timeline.reserve(events.items.size());
  WalkSequenceEventTimeline(events, [&](const SequenceEventTimelineItem& item, const Cue* cue) {
    // Events for which the walk finds no cue are left out, so they never act as a neighbour.
    if (cue != nullptr) {
      timeline.push_back(
          {item.absoluteSeconds, cue->number, static_cast<std::int32_t>(item.ordinal), true});
    }
    return true;
  });
  SortCueTimeline(timeline);
  return timeline;
}

std::shared_ptr<const SequenceCueIndex> SequenceCueIndexOf(const ShowProject& project,
                                                           const Sequence& sequence) {
  StillModelCache* still = StillCacheOf(project);
  if (still == nullptr) return std::make_shared<SequenceCueIndex>(project, sequence);
  auto& cached = still->cueIndexes[sequence.id];
  // A cached index is reused only for the very same Sequence object, since it refers to that
  // object and its cues; one with an equal id at another address needs a new index. The returned
  // shared pointer keeps the caller's index alive even if the cache entry is replaced.
  if (cached == nullptr || &cached->GetSequence() != &sequence) {
    cached = std::make_shared<SequenceCueIndex>(project, sequence);
  }
  return cached;
}

// Needs the timeline sorted by time. The last entry that qualifies becomes the previous number,
// and the first one later than the target becomes the next.
CueNeighbours FindTimelineNeighbours(const std::vector<CueTimelineEntry>& timeline,
                                     double targetSeconds, std::int32_t plannedKeyBelow,
                                     std::optional<std::int32_t> sameKeyAtMost) {
  CueNeighbours neighbours;
  for (const CueTimelineEntry& entry : timeline) {
    if (entry.timeSeconds > targetSeconds + kModelEpsilon) {
      neighbours.next = entry.cueNumber;
      break;
    }
    const bool same = IsSameTime(entry.timeSeconds, targetSeconds);
    // At the target's own time, planned entries count when their key is below plannedKeyBelow, and
    // any entry counts when its key is at most sameKeyAtMost. With cues 1, 2, 3 at seconds 1, 2, 3
    // and target 2, the neighbours are 1 and 3 without sameKeyAtMost, and 2 and 3 with one that
    // covers the entry at second 2.
    if (entry.timeSeconds < targetSeconds - kModelEpsilon ||
        (same && !entry.existing && entry.orderKey < plannedKeyBelow) ||
        (same && sameKeyAtMost && entry.orderKey <= *sameKeyAtMost)) {
      neighbours.previous = entry.cueNumber;
    }
  }
  return neighbours;
}

LocatedTrack LocateTrack(const ShowProject& project, std::string_view trackId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.id == trackId) {
        // The offset is returned with the track because the track does not hold it, and callers
        // need it to form absolute times.
        return {&track, timecode.offsetSeconds};
      }
    }
  }
  return {};
}

const Sequence* FindSequenceOfTrack(const ShowProject& project, const TimecodeTrack& track) {
  return track.sequenceId.empty() ? nullptr : FindSequence(project, track.sequenceId);
}

CueNeighbours FindNeighbouringCueNumbers(const ShowProject& project, const TimecodeTrack& track,
                                         double positionSeconds, std::string_view excludedEventId,
                                         bool includeSamePosition) {
  if (track.sequenceId.empty()) {
    return {};
  }
  std::set<std::string> excluded;
  if (!excludedEventId.empty()) {
    excluded.emplace(excludedEventId);
  }
  // The timeline holds absolute seconds, so the position is shifted by the offset of the track's
  // timecode.
  const double target = LocateTrack(project, track.id).offsetSeconds + positionSeconds;
  std::shared_ptr<const std::vector<CueTimelineEntry>> timeline;
  // The cache is keyed by sequence id alone. A timeline that leaves out an event must be neither
  // stored there nor read from there, or other callers would get neighbours that miss that event.
  StillModelCache* still = excluded.empty() ? StillCacheOf(project) : nullptr;
  if (still != nullptr) {
    auto& cached = still->cueTimelines[track.sequenceId];
    if (cached == nullptr) {
      cached = std::make_shared<const std::vector<CueTimelineEntry>>(
          BuildExistingCueTimelineForSequence(project, track.sequenceId, excluded));
    }
    timeline = cached;
  } else {
    timeline = std::make_shared<const std::vector<CueTimelineEntry>>(
        BuildExistingCueTimelineForSequence(project, track.sequenceId, excluded));
  }
  // This timeline has only existing entries, so the limit for planned keys matches none of them.
  // Passing the same base as sameKeyAtMost is what lets existing events at the target time count
  // as previous.
  return FindTimelineNeighbours(
      *timeline, target, kPlannedOrderKeyBase,
      includeSamePosition ? std::optional<std::int32_t>(kPlannedOrderKeyBase) : std::nullopt);
}

}  // namespace vlt3
