/*
 * Chooses cue numbers for new firings from the cues that surround them in time. The two
 * insert-plan functions each find a previous and a next number, by track or by sequence, and hand
 * them to PlanFromNeighbours, which returns one start number and a step for the whole run. The
 * per-position plan instead walks the positions in the order given and feeds each planned cue back
 * into a working timeline, so later positions see earlier results. There an anchor rule reads a
 * number from the timeline neighbours, while a step rule continues from the last planned number.
 */
#include "model/multi_cue_plans.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "model/cue_presets.h"
#include "model/cue_timeline.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr int kMaxInsertCount = 100;

struct StepOption {
  double step;
  CuePresetKind kind;
};

// Ordered from coarse to fine, because the searches below take the first step that fits.
constexpr std::array<StepOption, 4> kInsertSteps = {{{1.0, CuePresetKind::kStepOne},
                                                     {0.1, CuePresetKind::kStepTenth},
                                                     {0.01, CuePresetKind::kStepHundredth},
                                                     {0.001, CuePresetKind::kStepThousandth}}};

std::optional<MultiCueInsertPlan> Accept(double start, CuePresetKind kind) {
  const std::optional<double> number = ValidCueNumberOrNone(start);
  if (!number) {
    return std::nullopt;
  }
  return MultiCueInsertPlan{*number, kind};
}

// n new cues between the neighbours, in the coarsest step that fits.
std::optional<MultiCueInsertPlan> PlanFromNeighbours(const Sequence& sequence,
                                                     std::optional<double> previous,
                                                     std::optional<double> next, int n) {
  const double count = static_cast<double>(n);
  // A next number that is not above the previous one leaves no gap to fill, so it is ignored and
  // the run simply continues after the previous cue.
  if (previous && next && *next > *previous + kModelEpsilon) {
    // Both ends of the run must lie strictly inside the gap. For three cues between 1 and 2, whole
    // steps would end at 4 and fail, while tenths give 1.1 to 1.3 and are taken; ten cues would
    // reach 2.0 in tenths and so move on to hundredths, from 1.01.
    for (const StepOption& option : kInsertSteps) {
      double first = 0.0;
      double last = 0.0;
      if (option.step == 1.0) {
        const double base = std::floor(*previous + kModelEpsilon);
        first = base + 1.0;
        last = base + count;
      } else {
        // The epsilon absorbs division error: 0.3 / 0.1 comes out just below 3, and a plain floor
        // would make the first candidate 0.3 again and reject the step.
        const double k = std::floor(*previous / option.step + kModelEpsilon);
        first = (k + 1.0) * option.step;
        last = (k + count) * option.step;
      }
      const std::optional<double> firstNumber = ValidCueNumberOrNone(first);
      const std::optional<double> lastNumber = ValidCueNumberOrNone(last);
      if (firstNumber && *firstNumber > *previous + kModelEpsilon && lastNumber &&
          *lastNumber < *next - kModelEpsilon) {
        return Accept(*firstNumber, option.kind);
      }
    }
    return std::nullopt;
  }
  if (previous) {
    // With nothing after it, the run starts at the next whole number, so 2.5 leads to 3.
    double candidate = std::floor(*previous) + 1.0;
    if (!(candidate > *previous + kModelEpsilon) || !IsValidCueNumber(candidate)) {
      // When that whole number is not valid, the last decimal place in use sets a smaller unit:
      // 2.35 is 2350 thousandths, divisible by 10 but not by 100, so the unit is 0.01. A whole
      // previous number keeps unit 1, fails the same check again and yields no plan.
      const double thousandths = std::fabs(std::round(*previous * 1000.0));
      double unit = 1.0;
      if (std::fmod(thousandths, 10.0) != 0.0) {
        unit = 0.001;
      } else if (std::fmod(thousandths, 100.0) != 0.0) {
        unit = 0.01;
      } else if (std::fmod(thousandths, 1000.0) != 0.0) {
        unit = 0.1;
      }
      candidate = *previous + unit;
      if (!(candidate > *previous + kModelEpsilon) || !IsValidCueNumber(candidate)) {
        return std::nullopt;
      }
    }
    const double start = ClampCueNumber(candidate);
    // The step is read back from the distance just covered: 2.9 to 3 is a tenth, while a distance
    // that matches none of the fractions, such as 2.5 to 3, keeps the whole step.
    const double difference = ClampCueNumber(start - *previous);
    CuePresetKind kind = CuePresetKind::kStepOne;
    if (std::fabs(difference - 0.001) <= kModelEpsilon) {
      kind = CuePresetKind::kStepThousandth;
    } else if (std::fabs(difference - 0.01) <= kModelEpsilon) {
      kind = CuePresetKind::kStepHundredth;
    } else if (std::fabs(difference - 0.1) <= kModelEpsilon) {
      kind = CuePresetKind::kStepTenth;
    }
    return Accept(start, kind);
  }
  if (next) {
    // Before the first cue the run counts up from one step above 0, in fractions only. Three cues
    // before 1 start at 0.1, but ten would end on 1 itself and therefore start at 0.01.
    for (const StepOption& option : kInsertSteps) {
      if (option.step < 1.0 && count * option.step < *next - kModelEpsilon) {
        return Accept(option.step, option.kind);
      }
    }
    return std::nullopt;
  }
  // A negative result stands for no available number.
  const double number = NextCueNumber(sequence);
  return number < 0.0 ? std::nullopt : Accept(number, CuePresetKind::kStepOne);
}

// Numbers as the rules hand them on: computed ones are checked and clamped by the caller.
struct RuleNumber {
  std::optional<double> number;
  bool computed = false;
};

RuleNumber Computed(double number) { return {number, true}; }
RuleNumber AsItStands(std::optional<double> number) { return {number, false}; }

// Derives a number from the cues around the position, ignoring what was planned last except where
// the neighbours already include it. Kinds with neither a case here nor a step size give no
// number.
RuleNumber ApplyAnchorRule(const SequenceCueIndex& cues, CuePresetKind kind,
                           const CueNeighbours& neighbours) {
  const std::optional<double> previous = neighbours.previous;
  switch (kind) {
    case CuePresetKind::kAuto:
      return AsItStands(ResolveCuePresetAutoFromNeighbours(cues, previous, neighbours.next));
    case CuePresetKind::kRepeat:
      if (previous) {
        return AsItStands(previous);
      }
      // With no earlier cue to repeat, the lowest number of the sequence is used; an empty
      // sequence gives none.
      return AsItStands(cues.IsEmpty() ? std::nullopt : std::optional<double>(cues.LowestNumber()));
    case CuePresetKind::kNextInSequence:
      return AsItStands(ResolveCuePresetNextInSeqFromPrevious(cues, previous));
    case CuePresetKind::kNextNumber:
      return Computed(previous ? std::floor(*previous) + 1.0 : 1.0);
    default:
      if (const std::optional<double> step = CuePresetStep(kind)) {
        return Computed(NextMultipleOfStep(previous.value_or(0.0), *step));
      }
      return {};
  }
}

// Continues from the last planned number wherever its position lies, so it has no answer until one
// position has received a number.
RuleNumber ApplyStepRule(const SequenceCueIndex& cues, CuePresetKind kind,
                         std::optional<double> lastPlanned) {
  if (!lastPlanned) {
    return {};
  }
  switch (kind) {
    case CuePresetKind::kNextInSequence:
      return AsItStands(ResolveCuePresetNextInSeqFromPrevious(cues, lastPlanned));
    case CuePresetKind::kNextNumber:
      return Computed(std::floor(*lastPlanned) + 1.0);
    default:
      if (const std::optional<double> step = CuePresetStep(kind)) {
        return Computed(NextMultipleOfStep(*lastPlanned, *step));
      }
      return {};
  }
}

// Whether an existing firing lies between the previous position and this one.
bool CrossesExisting(const std::vector<CueTimelineEntry>& existing, double from, double to) {
  return std::any_of(existing.begin(), existing.end(), [&](const CueTimelineEntry& entry) {
    const double time = entry.timeSeconds;
    // The starting position is excluded and the destination included, in either direction: moving
    // from 2 to 5, a firing at 5 is crossed but one at 2 is not.
    if (to >= from) {
      return from + kModelEpsilon < time && time <= to + kModelEpsilon;
    }
    return to - kModelEpsilon <= time && time < from - kModelEpsilon;
  });
}

}  // namespace

std::optional<MultiCueInsertPlan> ResolveMultiCueInsertPlan(const ShowProject& project,
                                                            std::string_view trackId,
                                                            double positionSeconds, int count) {
  const LocatedTrack located = LocateTrack(project, trackId);
  const Sequence* sequence =
      located.track == nullptr ? nullptr : FindSequenceOfTrack(project, *located.track);
  if (sequence == nullptr) {
    return std::nullopt;
  }
  // Counts below 2, negative ones included, plan a single cue.
  const int n = count < 2 ? 1 : std::min(count, kMaxInsertCount);
  const CueNeighbours neighbours =
      FindNeighbouringCueNumbers(project, *located.track, positionSeconds, {}, true);
  return PlanFromNeighbours(*sequence, neighbours.previous, neighbours.next, n);
}

std::optional<MultiCueInsertPlan> ResolveMultiCueInsertPlanForSequencePositions(
    const ShowProject& project, std::string_view sequenceId, const std::vector<double>& positions,
    const std::set<std::string>& excludedEventIds) {
  const Sequence* sequence = sequenceId.empty() ? nullptr : FindSequence(project, sequenceId);
  if (positions.empty() || sequence == nullptr) {
    return std::nullopt;
  }
  std::vector<double> finite;
  std::copy_if(positions.begin(), positions.end(), std::back_inserter(finite),
               [](double position) { return std::isfinite(position); });
  if (finite.empty()) {
    return std::nullopt;
  }
  // The positions are treated as one block, so only the earliest and the latest matter for the
  // neighbours; existing cues between them do not limit the run.
  std::sort(finite.begin(), finite.end());
  const int n =
      static_cast<int>(std::min<std::size_t>(finite.size(), std::numeric_limits<int>::max()));
  const std::vector<CueTimelineEntry> timeline =
      BuildExistingCueTimelineForSequence(project, sequenceId, excludedEventIds);
  if (timeline.empty()) {
    return PlanFromNeighbours(*sequence, std::nullopt, std::nullopt, n);
  }
  const std::optional<double> previous =
      FindTimelineNeighbours(timeline, finite.front(), kPlannedOrderKeyBase, kPlannedOrderKeyBase)
          .previous;
  std::optional<double> next;
  for (const CueTimelineEntry& entry : timeline) {
    // A firing at the same time as the last position does not count as the next one. Taking the
    // first match relies on the timeline being in time order.
    if (entry.timeSeconds > finite.back() + kModelEpsilon) {
      next = entry.cueNumber;
      break;
    }
  }
  return PlanFromNeighbours(*sequence, previous, next, n);
}

std::vector<double> ComputeMultiCuePlanForSequencePositions(
    const ShowProject& project, std::string_view sequenceId, const std::vector<double>& positions,
    CuePresetKind firstKind, CuePresetKind nextKind, std::vector<bool>& matchesExisting,
    std::optional<double> customStart, const std::set<std::string>& excludedEventIds) {
  constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> planned;
  planned.reserve(positions.size());
  matchesExisting.assign(positions.size(), false);
  const Sequence* sequence = sequenceId.empty() ? nullptr : FindSequence(project, sequenceId);
  std::optional<SequenceCueIndex> cues;
  std::vector<CueTimelineEntry> existing;
  if (sequence != nullptr) {
    cues.emplace(project, *sequence);
    existing = BuildExistingCueTimelineForSequence(project, sequenceId, excludedEventIds);
  }
  // Planned cues are added to this copy only, so the crossing test below keeps comparing against
  // firings that already exist.
  std::vector<CueTimelineEntry> working = existing;
  const bool repeatOnly = firstKind == CuePresetKind::kRepeat && nextKind == CuePresetKind::kNone;
  // A custom start has no effect unless the first kind is automatic.
  const bool customFirst = firstKind == CuePresetKind::kAuto && customStart.has_value();
  std::optional<double> lastPlanned;

  for (std::size_t i = 0; i < positions.size(); ++i) {
    const double position = positions[i];
    // Later positions get higher order keys, which tell apart planned cues at the same time; the
    // key is capped to stay within 32 bits.
    const auto key = static_cast<std::int32_t>(
        std::min<std::size_t>(kPlannedOrderKeyBase + i, std::numeric_limits<std::int32_t>::max()));
    std::optional<double> number;
    // This needs no sequence, so without one the first position can still show the custom number
    // while the rest are NaN.
    if (i == 0 && customFirst) {
      number = ValidCueNumberOrNone(*customStart);
    } else if (cues) {
      const bool crosses = i > 0 && CrossesExisting(existing, positions[i - 1], position);
      // The first position is an anchor, as is each one of a pure repeat. An automatic plan with a
      // next kind anchors again after crossing an existing firing, so that its numbers follow that
      // firing instead of the earlier run.
      const bool anchor =
          i == 0 || repeatOnly ||
          (nextKind != CuePresetKind::kNone && firstKind == CuePresetKind::kAuto && crosses);
      RuleNumber rule;
      if (anchor) {
        const std::optional<std::int32_t> sameKeyAtMost =
            firstKind == CuePresetKind::kAuto ? std::optional<std::int32_t>(key) : std::nullopt;
        rule = ApplyAnchorRule(*cues, firstKind,
                               FindTimelineNeighbours(working, position, key, sameKeyAtMost));
      } else {
        rule = ApplyStepRule(*cues, nextKind, lastPlanned);
      }
      number = rule.number && rule.computed ? ValidCueNumberOrNone(*rule.number) : rule.number;
    }
    planned.push_back(number.value_or(kNoNumber));
    // A position without a number leaves the last planned one in place, so after 3 and a failure
    // the step rule still continues from 3.
    if (sequence == nullptr || !number) {
      continue;
    }
    matchesExisting[i] = cues->HasNumber(*number);
    working.push_back({position, *number, key, false});
    // Positions may arrive in any time order, so the timeline is sorted again before the next
    // neighbour search.
    SortCueTimeline(working);
    lastPlanned = number;
  }
  return planned;
}

}  // namespace vlt3
