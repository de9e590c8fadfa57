/*
 * Proposes a cue number for a new event at a position on a track, without changing the project.
 * Most rules first resolve the track id to its track and sequence, read the cue numbers just
 * before and after the position from the sequence's timeline, then reuse, insert or step from
 * those. ResolveTrackCueAssignment picks the rule from the track's mode. An empty optional means
 * that no number can be proposed, so callers must test for it. The interval query and the count
 * parser at the end stand apart from this flow.
 */
#include "model/cue_presets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "model/cue_numbering.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/model_revision.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// A track whose sequence exists, with the neighbours of the position on that sequence.
struct PresetScope {
  const TimecodeTrack* track = nullptr;
  const Sequence* sequence = nullptr;
  CueNeighbours neighbours;
};

// Yields nothing when the track id is unknown or the track has no existing sequence. With
// includeSamePosition an event at the position itself counts as the previous one; without it that
// event is neither previous nor next.
std::optional<PresetScope> FindPresetScope(const ShowProject& project, std::string_view trackId,
                                           double positionSeconds, bool includeSamePosition) {
  const LocatedTrack located = LocateTrack(project, trackId);
  const Sequence* sequence =
      located.track == nullptr ? nullptr : FindSequenceOfTrack(project, *located.track);
  if (sequence == nullptr) {
    return std::nullopt;
  }
  return PresetScope{located.track, sequence,
                     FindNeighbouringCueNumbers(project, *located.track, positionSeconds, {},
                                                includeSamePosition)};
}

}  // namespace

std::optional<double> ValidCueNumberOrNone(double number) {
  // The check runs before the clamp, so a number that fails it is refused rather than moved into
  // range.
  if (!IsValidCueNumber(number)) {
    return std::nullopt;
  }
  return ClampCueNumber(number);
}

std::optional<double> ResolveCuePresetAutoFromNeighbours(const SequenceCueIndex& cues,
                                                         std::optional<double> previous,
                                                         std::optional<double> next) {
  // With cues 1, 2 and 3, neighbours 1 and 3 give 2 as long as no event in the project targets cue
  // 2 by its id.
  if (const std::optional<double> reused = cues.FindReusableNumber(previous, next)) {
    return ValidCueNumberOrNone(*reused);
  }
  if (previous && next) {
    const std::optional<double> above = cues.FirstNumberAbove(*previous);
    // A next cue not above the previous one bounds nothing; the first cue above still does, or
    // the new number would land on it.
    const bool nextAbove = *next > *previous + kModelEpsilon;
    // Neighbours 1 and 5 with a cue 2 that is fired elsewhere give an upper bound of 2, so the
    // insert lands on 1.1; bounded by 5 it would pick 2, which exists. An upper value not above
    // the previous number means no upper neighbour to InsertCueNumberBetween.
    const double upper = above ? (nextAbove ? std::min(*next, *above) : *above) : *next;
    const double number = InsertCueNumberBetween(*previous, upper);
    return number < 0.0 ? std::nullopt : ValidCueNumberOrNone(number);
  }
  if (next) {
    // Before the first cue the coarsest free number below it wins: a next cue of 1 gives 0.1, a
    // next cue of 0.1 gives 0.01. If none is free the code falls through to NextCueNumber.
    for (const double candidate : {0.1, 0.01, 0.001}) {
      if (candidate < *next - kModelEpsilon && !cues.HasNumber(candidate)) {
        return candidate;
      }
    }
  }
  // Reached with only a previous cue, with no neighbour, or with no free number below the next
  // one. The previous number plays no part here.
  const double number = NextCueNumber(cues.GetSequence());
  return number < 0.0 ? std::nullopt : ValidCueNumberOrNone(number);
}

std::optional<double> ResolveCuePresetNextInSeqFromPrevious(const SequenceCueIndex& cues,
                                                            std::optional<double> previous) {
  if (cues.IsEmpty()) {
    return std::nullopt;
  }
  if (!previous) {
    return cues.LowestNumber();
  }
  if (const std::optional<double> above = cues.FirstNumberAbove(*previous)) {
    // The number of an existing cue is passed on as it stands, neither checked nor clamped.
    return above;
  }
  // Past the last cue the proposal is a new whole number: a previous 7.5 gives 8.
  return ValidCueNumberOrNone(std::floor(*previous) + 1.0);
}

std::optional<double> ResolveCuePresetAuto(const ShowProject& project, std::string_view trackId,
                                           double positionSeconds) {
  // Events at the same position count as previous, so a second event placed there is numbered
  // after the first.
  const auto scope = FindPresetScope(project, trackId, positionSeconds, true);
  if (!scope) {
    return std::nullopt;
  }
  // The temporary shared pointer keeps the index alive until the call has returned, and the result
  // is a plain number.
  return ResolveCuePresetAutoFromNeighbours(*SequenceCueIndexOf(project, *scope->sequence),
                                            scope->neighbours.previous, scope->neighbours.next);
}

std::optional<double> ResolveCuePresetRepeat(const ShowProject& project, std::string_view trackId,
                                             double positionSeconds) {
  const LocatedTrack located = LocateTrack(project, trackId);
  if (located.track == nullptr) {
    return std::nullopt;
  }
  const CueNeighbours neighbours =
      FindNeighbouringCueNumbers(project, *located.track, positionSeconds, {}, false);
  // The previous cue's number needs no sequence lookup; the sequence matters only for the fallback
  // to its lowest cue.
  if (neighbours.previous) {
    return neighbours.previous;
  }
  const Sequence* sequence = FindSequenceOfTrack(project, *located.track);
  if (sequence == nullptr) {
    return std::nullopt;
  }
  const std::shared_ptr<const SequenceCueIndex> cues = SequenceCueIndexOf(project, *sequence);
  return cues->IsEmpty() ? std::nullopt : std::optional<double>(cues->LowestNumber());
}

std::optional<double> ResolveCuePresetNextInSeq(const ShowProject& project,
                                                std::string_view trackId, double positionSeconds) {
  const auto scope = FindPresetScope(project, trackId, positionSeconds, false);
  if (!scope) {
    return std::nullopt;
  }
  return ResolveCuePresetNextInSeqFromPrevious(*SequenceCueIndexOf(project, *scope->sequence),
                                               scope->neighbours.previous);
}

std::optional<double> ResolveCuePresetNextNum(const ShowProject& project, std::string_view trackId,
                                              double positionSeconds) {
  const auto scope = FindPresetScope(project, trackId, positionSeconds, false);
  if (!scope) {
    return std::nullopt;
  }
  const std::optional<double> previous = scope->neighbours.previous;
  // Both 4 and 4.7 lead to 5. Existing cues are not consulted, so the result may name one.
  return ValidCueNumberOrNone(previous ? std::floor(*previous) + 1.0 : 1.0);
}

std::optional<double> ResolveCuePresetIncrement(const ShowProject& project,
                                                std::string_view trackId, double positionSeconds,
                                                double step) {
  const auto scope = FindPresetScope(project, trackId, positionSeconds, false);
  // A zero step would divide by zero in NextMultipleOfStep, and a negative one would not move
  // upwards.
  if (!scope || !std::isfinite(step) || !(step > 0.0)) {
    return std::nullopt;
  }
  // Without a previous cue the base is 0 and the first proposal is the step itself. A previous
  // 1.25 with step 0.1 gives 1.3.
  return ValidCueNumberOrNone(NextMultipleOfStep(scope->neighbours.previous.value_or(0.0), step));
}

std::optional<double> ResolveTrackCueAssignment(const ShowProject& project,
                                                std::string_view trackId, double positionSeconds) {
  const LocatedTrack located = LocateTrack(project, trackId);
  if (located.track == nullptr) {
    return std::nullopt;
  }
  switch (located.track->cueAssignmentMode) {
    case TrackCueAssignmentMode::kInsert:
      return ResolveCuePresetAuto(project, trackId, positionSeconds);
    case TrackCueAssignmentMode::kRepeat:
      return ResolveCuePresetRepeat(project, trackId, positionSeconds);
    case TrackCueAssignmentMode::kNextInSequence:
      return ResolveCuePresetNextInSeq(project, trackId, positionSeconds);
    case TrackCueAssignmentMode::kNextNumber:
      return ResolveCuePresetNextNum(project, trackId, positionSeconds);
    case TrackCueAssignmentMode::kPlusTenth:
      return ResolveCuePresetIncrement(project, trackId, positionSeconds, 0.1);
    case TrackCueAssignmentMode::kPlusHundredth:
      return ResolveCuePresetIncrement(project, trackId, positionSeconds, 0.01);
    case TrackCueAssignmentMode::kPlusThousandth:
      return ResolveCuePresetIncrement(project, trackId, positionSeconds, 0.001);
    case TrackCueAssignmentMode::kStaticNumber:
      // The fixed number depends on neither the position nor the neighbours, but still has to pass
      // the validity check.
      return ValidCueNumberOrNone(located.track->staticCueNumber);
    default:
      return std::nullopt;
  }
}

std::optional<double> ResolveIntervalPresetPrevCur(const ShowProject& project,
                                                   std::string_view trackId,
                                                   double positionSeconds) {
  const LocatedTrack located = LocateTrack(project, trackId);
  if (located.track == nullptr) {
    return std::nullopt;
  }
  std::optional<double> latest;
  for (const Event& event : located.track->events) {
    // Events need not be in time order, so the latest earlier one is found by a full scan. Events
    // within the epsilon of the position do not count, and those without a cue do.
    if (event.positionSeconds < positionSeconds - kModelEpsilon &&
        (!latest || event.positionSeconds > *latest)) {
      latest = event.positionSeconds;
    }
  }
  if (!latest) {
    return std::nullopt;
  }
  return std::max(0.0, positionSeconds - *latest);
}

int ParseBatchCount(std::string_view text, int fallback, int maximum) {
  // Keeps the upper limit at 1 or more, so that no branch below can return less than 1.
  const int effectiveMaximum = maximum < 2 ? 1 : maximum;
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Saturates at the maximum instead of overflowing; every larger value answers the same.
  std::int64_t magnitude = 0;
  bool hasDigits = false;
  // Reading stops at the first character that is no digit: "12x" and "12.7" both give 12.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    hasDigits = true;
    magnitude =
        std::min<std::int64_t>(magnitude * 10 + (text[at] - '0'), std::numeric_limits<int>::max());
  }
  if (!hasDigits) {
    // The fallback obeys the same limits: 50 with a maximum of 20 gives 20, and 0 gives 1.
    return fallback > 0 ? std::min(fallback, effectiveMaximum) : 1;
  }
  if (negative || magnitude <= 0) {
    return 1;
  }
  return static_cast<int>(std::min<std::int64_t>(magnitude, effectiveMaximum));
}

}  // namespace vlt3
