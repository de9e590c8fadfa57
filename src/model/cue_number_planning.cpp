/*
 * Chooses cue numbers for inserts, renumber starts and pastes without changing the project. The
 * planners that depend on a selection sort the sequence's cues by number, find the span from the
 * first to the last selected one, and use the cues next to that span as bounds. Nothing is
 * reserved, so a planned number holds only while the sequence stays as it was. An empty optional
 * means that no usable number was found, or that the sequence or selection a planner needs is
 * absent.
 */
#include "model/cue_number_planning.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "model/cue_numbering.h"
#include "model/model_lookups.h"
#include "model/tolerant_order.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Points into the sequence's cue list, so an entry is usable only until that list is changed or
// sorted.
struct OrderedCueEntry {
  const Cue* cue = nullptr;
  std::size_t index = 0;  // in the sequence's stored list
};

// An empty id names no sequence.
const Sequence* FindSequenceExact(const ShowProject& project, std::string_view sequenceId) {
  return sequenceId.empty() ? nullptr : FindSequence(project, sequenceId);
}

// Sorts pointers, not cues, so the stored list keeps its order. The index settles ties between
// numbers within the tolerance.
std::vector<OrderedCueEntry> OrderedCueEntries(const Sequence& sequence) {
  std::vector<OrderedCueEntry> entries;
  entries.reserve(sequence.cues.size());
  for (std::size_t i = 0; i < sequence.cues.size(); ++i) {
    entries.push_back({&sequence.cues[i], i});
  }
  StableSortWithTolerance(
      entries, [](const OrderedCueEntry& entry) { return entry.cue->number; },
      [](const OrderedCueEntry& a, const OrderedCueEntry& b) { return a.index < b.index; });
  return entries;
}

// Positions in cue number order of the first and last selected entries.
struct SelectedSpan {
  std::size_t first = 0;
  std::size_t last = 0;
};

// Selected ids from other sequences have no entry here and so drop out; if none is left, the
// result is empty. Unselected cues may lie inside the span: with cues 1, 2 and 3 and a selection
// of 1 and 3, it runs from position 0 to 2.
std::optional<SelectedSpan> FindSelectedSpan(const std::vector<OrderedCueEntry>& entries,
                                             const SelectionIdSet& selectedCueIds) {
  std::optional<SelectedSpan> span;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!selectedCueIds.contains(entries[i].cue->id)) {
      continue;
    }
    if (!span) {
      span = SelectedSpan{i, i};
    }
    span->last = i;
  }
  return span;
}

// The search starts at 0, so a sequence without a positive number gives 1. Otherwise the fraction
// is dropped and one added: a highest cue of 7 or 7.5 gives 8 either way.
double EndNumber(const Sequence& sequence) {
  double highest = 0.0;
  for (const Cue& cue : sequence.cues) {
    highest = std::max(highest, cue.number);
  }
  return highest <= 0.0 ? 1.0 : std::floor(highest) + 1.0;
}

// Validity is tested on the raw number, before clamping could pull an out-of-range one back into
// range.
std::optional<double> ValidClamped(double number) {
  if (!IsValidCueNumber(number)) {
    return std::nullopt;
  }
  return ClampCueNumber(number);
}

// An invalid number is kept as it is, so the fit test rejects the list.
std::vector<double> BuildRelativeCueNumbers(double base, const std::vector<double>& offsets) {
  std::vector<double> numbers;
  numbers.reserve(offsets.size());
  for (const double offset : offsets) {
    const double number = base + offset;
    numbers.push_back(IsValidCueNumber(number) ? ClampCueNumber(number) : number);
  }
  return numbers;
}

// The numbers must rise in the order given, start above the anchor and stay below upper, by more
// than the tolerance each time. With anchor 5 and upper 7, {5.5, 6} fits, {6, 5.5} fails on order
// and {6, 7} fails at the bound.
bool CueNumbersFitAfterAnchor(const std::vector<double>& numbers, double anchor,
                              std::optional<double> upper) {
  if (numbers.empty()) {
    return false;
  }
  std::vector<double> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (!(sorted[i] - sorted[i - 1] > kModelEpsilon)) {
      return false;
    }
  }
  double previous = anchor;
  for (const double number : numbers) {
    if (!IsValidCueNumber(number) || !(number > previous + kModelEpsilon)) {
      return false;
    }
    if (upper && !(number < *upper - kModelEpsilon)) {
      return false;
    }
    previous = number;
  }
  return true;
}

}  // namespace

std::vector<std::string> OrderedSelectedCueIds(const ShowProject& project,
                                               std::string_view sequenceId,
                                               const SelectionIdSet& selectedCueIds) {
  std::vector<std::string> ids;
  auto collect = [&](const Sequence& sequence) {
    for (const OrderedCueEntry& entry : OrderedCueEntries(sequence)) {
      if (selectedCueIds.contains(entry.cue->id)) {
        ids.push_back(entry.cue->id);
      }
    }
  };
  if (sequenceId.empty()) {
    for (const Sequence& sequence : project.sequences) {
      collect(sequence);
    }
  } else if (const Sequence* sequence = FindSequenceExact(project, sequenceId)) {
    collect(*sequence);
  }
  return ids;
}

// Only the last selected cue and the one after it matter. With cues 1, 2 and 3 and a selection of
// 1 and 2, the gap from 2 to 3 gives 2.1. Without a selected cue in this sequence the number goes
// to the end.
std::optional<double> PlanCueInsertNumberAfterSelection(const ShowProject& project,
                                                        std::string_view sequenceId,
                                                        const SelectionIdSet& selectedCueIds) {
  const Sequence* sequence = FindSequenceExact(project, sequenceId);
  if (sequence == nullptr) {
    return std::nullopt;
  }
  const std::vector<OrderedCueEntry> entries = OrderedCueEntries(*sequence);
  const std::optional<SelectedSpan> span = FindSelectedSpan(entries, selectedCueIds);
  if (entries.empty() || !span) {
    return ValidClamped(EndNumber(*sequence));
  }
  const double anchor = entries[span->last].cue->number;
  // InsertCueNumberBetween takes an upper of zero or less as "no bound", so -1 stands for a
  // missing next cue.
  const double upper = span->last + 1 < entries.size() ? entries[span->last + 1].cue->number : -1.0;
  const double number = InsertCueNumberBetween(anchor, upper);
  // A full gap, such as 2.001 to 2.002, comes back as -1 and ends here.
  if (!IsValidCueNumber(number)) {
    return std::nullopt;
  }
  return number;
}

std::optional<double> PlanCueAtEndIntegerNumber(const Sequence& sequence) {
  return ValidClamped(EndNumber(sequence));
}

// Tests the last selected cue alone: with cues 1, 2 and 3, a selection of 1 and 3 is at the end,
// one of 1 and 2 is not.
bool IsCueSelectionAtSequenceEnd(const ShowProject& project, std::string_view sequenceId,
                                 const SelectionIdSet& selectedCueIds) {
  const Sequence* sequence = FindSequenceExact(project, sequenceId);
  if (sequence == nullptr || selectedCueIds.empty()) {
    return false;
  }
  const std::vector<OrderedCueEntry> entries = OrderedCueEntries(*sequence);
  const std::optional<SelectedSpan> span = FindSelectedSpan(entries, selectedCueIds);
  return span && span->last + 1 == entries.size();
}

// Counts from the cue just before the first selected one: if that is 2.5, the next whole number is
// 3. The candidate is not compared with the cues that follow; a clash is left for RenumberCues to
// refuse.
std::optional<double> ResolveCueRenumberStartPreset(const ShowProject& project,
                                                    std::string_view sequenceId,
                                                    const SelectionIdSet& selectedCueIds,
                                                    CueRenumberStartPreset preset) {
  const Sequence* sequence = FindSequenceExact(project, sequenceId);
  if (sequence == nullptr) {
    return std::nullopt;
  }
  const std::vector<OrderedCueEntry> entries = OrderedCueEntries(*sequence);
  const std::optional<SelectedSpan> span = FindSelectedSpan(entries, selectedCueIds);
  if (!span) {
    return std::nullopt;
  }
  const bool isFirst = span->first == 0;
  const double previous = isFirst ? 0.0 : entries[span->first - 1].cue->number;
  double candidate = 0.0;
  switch (preset) {
    case CueRenumberStartPreset::kCustom:
      // The first selected cue's present number is clamped and returned directly, without the
      // validity test that computed candidates pass through below.
      return ClampCueNumber(entries[span->first].cue->number);
    case CueRenumberStartPreset::kNextWholeNumber:
      candidate = isFirst ? 1.0 : std::floor(previous) + 1.0;
      break;
    case CueRenumberStartPreset::kNextTenth:
      candidate = NextMultipleOfStep(previous, 0.1);
      break;
    case CueRenumberStartPreset::kNextHundredth:
      candidate = NextMultipleOfStep(previous, 0.01);
      break;
    case CueRenumberStartPreset::kNextThousandth:
      candidate = isFirst ? 0.001 : NextMultipleOfStep(previous, 0.001);
      break;
    default:
      return std::nullopt;
  }
  return ValidClamped(candidate);
}

// Tries three placements in turn and returns the first whose whole list fits: offsets added to an
// integer near the anchor, steps into the gap after the anchor, then offsets added after the
// highest cue.
std::optional<PastedCueNumberPlan> PlanPastedCueNumbers(const ShowProject& project,
                                                        std::string_view sequenceId,
                                                        const SelectionIdSet& selectedCueIds,
                                                        const std::vector<double>& offsets) {
  const Sequence* sequence = FindSequenceExact(project, sequenceId);
  if (sequence == nullptr || offsets.empty()) {
    return std::nullopt;
  }
  const std::vector<OrderedCueEntry> entries = OrderedCueEntries(*sequence);
  const std::optional<SelectedSpan> span = FindSelectedSpan(entries, selectedCueIds);
  double anchor = 0.0;
  std::optional<double> upper;
  if (span) {
    anchor = entries[span->last].cue->number;
    if (span->last + 1 < entries.size()) {
      upper = entries[span->last + 1].cue->number;
    }
  }

  // The anchor's own integer comes first, then the next one. After a last cue 5, offsets {0.1,
  // 0.5} give 5.1 and 5.5, while {0, 1} fail on 5 itself and become 6 and 7.
  for (const double base : {std::floor(anchor), std::floor(anchor) + 1.0}) {
    std::vector<double> numbers = BuildRelativeCueNumbers(base, offsets);
    if (CueNumbersFitAfterAnchor(numbers, anchor, upper)) {
      return PastedCueNumberPlan{std::move(numbers), kPastePlacementRelative};
    }
  }

  if (span) {
    std::vector<double> numbers;
    double previous = anchor;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      // Only the count of offsets matters here, not their values. Between 5 and 6, two offsets
      // give 5.1 and then 5.2, as each number becomes the lower bound of the next.
      const double number = InsertCueNumberBetween(previous, upper.value_or(-1.0));
      if (!IsValidCueNumber(number) || (upper && !(number < *upper - kModelEpsilon))) {
        break;
      }
      numbers.push_back(number);
      previous = number;
    }
    // A break above leaves the list short, and the size test then drops it instead of returning
    // part of a paste.
    if (numbers.size() == offsets.size() && CueNumbersFitAfterAnchor(numbers, anchor, upper)) {
      return PastedCueNumberPlan{std::move(numbers), kPastePlacementStepped};
    }
  }

  const double end = EndNumber(*sequence);
  if (!IsValidCueNumber(end)) {
    return std::nullopt;
  }
  const double last = entries.empty() ? 0.0 : entries.back().cue->number;
  // With a highest cue of 9.5 the base is 10, so offsets {0, 0.5} become 10 and 10.5. Offsets that
  // do not rise, such as {1, 0}, fail the fit test here too.
  std::vector<double> numbers = BuildRelativeCueNumbers(ClampCueNumber(end), offsets);
  if (CueNumbersFitAfterAnchor(numbers, last, std::nullopt)) {
    return PastedCueNumberPlan{std::move(numbers), kPastePlacementAtEnd};
  }
  return std::nullopt;
}

bool EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

}  // namespace vlt3
