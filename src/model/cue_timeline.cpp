#include "model/cue_timeline.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/tolerant_order.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

struct CandidateEvent {
  const Event* event = nullptr;
  double timeSeconds = 0.0;
  std::int32_t ordinal = 0;
};

bool IsSameTime(double a, double b) { return std::fabs(a - b) <= kModelEpsilon; }

}  // namespace

void SortCueTimeline(std::vector<CueTimelineEntry>& timeline) {
  StableSortWithTolerance(
      timeline, [](const CueTimelineEntry& entry) { return entry.timeSeconds; },
      [](const CueTimelineEntry& a, const CueTimelineEntry& b) { return a.orderKey < b.orderKey; });
}

SequenceCueIndex::SequenceCueIndex(const ShowProject& project, const Sequence& sequence)
    : sequence_(sequence) {
  cues_.reserve(sequence.cues.size());
  for (const Cue& cue : sequence.cues) {
    if (!std::isnan(cue.number)) {
      cues_.push_back(&cue);
    }
  }
  std::stable_sort(cues_.begin(), cues_.end(),
                   [](const Cue* a, const Cue* b) { return a->number < b->number; });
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
  const auto near = std::lower_bound(
      cues_.begin(), cues_.end(), number - kModelEpsilon,
      [](const Cue* candidate, double value) { return candidate->number < value; });
  return near != cues_.end() && IsSameTime((*near)->number, number);
}

std::optional<double> SequenceCueIndex::FindReusableNumber(std::optional<double> lower,
                                                           std::optional<double> upper) const {
  const double floor = std::max(lower ? *lower + kModelEpsilon : kModelEpsilon, kModelEpsilon);
  auto it = std::upper_bound(
      cues_.begin(), cues_.end(), floor,
      [](double number, const Cue* candidate) { return number < candidate->number; });
  for (; it != cues_.end(); ++it) {
    const Cue& cue = **it;
    if (upper && !(cue.number < *upper - kModelEpsilon)) {
      break;
    }
    if (IsValidCueNumber(cue.number) && !cue.id.empty() && !targetedIds_.contains(cue.id)) {
      return cue.number;
    }
  }
  return std::nullopt;
}

std::vector<CueTimelineEntry> BuildExistingCueTimelineForSequence(
    const ShowProject& project, std::string_view sequenceId,
    const std::set<std::string>& excludedEventIds) {
  std::vector<CueTimelineEntry> timeline;
  const Sequence* sequence = sequenceId.empty() ? nullptr : FindSequence(project, sequenceId);
  if (sequence == nullptr) {
    return timeline;
  }
  std::vector<CandidateEvent> candidates;
  std::int32_t ordinal = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      const bool bound = track.sequenceId == sequenceId;
      for (const Event& event : track.events) {
        const std::int32_t eventOrdinal = ordinal++;
        if (!bound || excludedEventIds.contains(event.id) || !EventTokenCanTargetCue(event.token) ||
            (event.cueId.empty() && event.cue_target_hint.has_value())) {
          continue;
        }
        candidates.push_back(
            {&event, timecode.offsetSeconds + event.positionSeconds, eventOrdinal});
      }
    }
  }
  StableSortWithTolerance(
      candidates, [](const CandidateEvent& candidate) { return candidate.timeSeconds; },
      [](const CandidateEvent& a, const CandidateEvent& b) { return a.ordinal < b.ordinal; });

  const SequenceCueIndex cues(project, *sequence);
  std::unordered_map<std::string_view, double> numbersById;
  numbersById.reserve(sequence->cues.size());
  for (const Cue& cue : sequence->cues) {
    numbersById.emplace(cue.id, cue.number);
  }
  std::optional<double> previous;
  timeline.reserve(candidates.size());
  for (const CandidateEvent& candidate : candidates) {
    double number = 0.0;
    if (const auto own = numbersById.find(candidate.event->cueId);
        !candidate.event->cueId.empty() && own != numbersById.end()) {
      number = own->second;
    } else if (cues.IsEmpty()) {
      continue;
    } else {
      const std::optional<double> after =
          previous ? cues.FirstNumberAbove(*previous) : std::nullopt;
      number = after.value_or(cues.LowestNumber());
    }
    timeline.push_back({candidate.timeSeconds, number, candidate.ordinal, true});
    previous = number;
  }
  SortCueTimeline(timeline);
  return timeline;
}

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
  const double target = LocateTrack(project, track.id).offsetSeconds + positionSeconds;
  const std::vector<CueTimelineEntry> timeline =
      BuildExistingCueTimelineForSequence(project, track.sequenceId, excluded);
  return FindTimelineNeighbours(
      timeline, target, kPlannedOrderKeyBase,
      includeSamePosition ? std::optional<std::int32_t>(kPlannedOrderKeyBase) : std::nullopt);
}

}  // namespace vlt3
