/*
 * Changes cue numbers and keeps what hangs on them in step: the stored default name, the order of
 * the sequence's cue list, the identity index and timecode events that wait for a cue by number.
 * Single edits and batches check range and clashes first, then store, sort, refresh the index
 * where a context is given, and last bind the waiting events. The selection forms only work out a
 * list of numbers and pass it to RenumberCues. Sorting moves cues inside their vector, so cues are
 * looked up again by id afterwards.
 */
#include "model/cue_numbering.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "model/active_entities.h"
#include "model/default_names.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kInvalidPlanText[] = "Invalid cue renumber plan";
constexpr char kRefreshFailedText[] = "Unable to refresh Cue identity";
constexpr char kInvalidStepText[] = "Invalid step";

double RoundToThousandths(double value) { return std::round(value * 1000.0) / 1000.0; }

// Equality within the tolerance; a NaN equals nothing, itself included.
bool IsSameNumber(double a, double b) { return std::fabs(a - b) <= kModelEpsilon; }

ModelMutationResult Refused(std::string text) { return {false, std::move(text)}; }

// The stored default name goes before the number moves, while the name is still judged against
// the number it was stored for.
void StoreCueNumber(Cue& cue, double number) {
  ClearDefaultCueNameStorage(cue);
  cue.number = number;
}

// The cue itself is left out by id, so its present number does not count as taken.
bool HasOtherCueAt(const Sequence& sequence, std::string_view cueId, double number) {
  return std::any_of(sequence.cues.begin(), sequence.cues.end(), [&](const Cue& other) {
    return other.id != cueId && IsSameNumber(other.number, number);
  });
}

// Checks the number and, when it is new, stores it and re-sorts the sequence (returning
// nothing); otherwise returns the refusal or the no-change result.
std::optional<ModelMutationResult> TryStoreCueNumber(Sequence& sequence, Cue& cue, double number) {
  if (!IsValidCueNumber(number)) {
    return Refused(kCueNumberRangeText);
  }
  const double clamped = ClampCueNumber(number);
  if (HasOtherCueAt(sequence, cue.id, clamped)) {
    // Tested before the no-change case: a cue that already shares its number with another is
    // refused even when asked to keep that number.
    return Refused(kCueNumberTakenText);
  }
  if (IsSameNumber(cue.number, clamped)) {
    return ModelMutationResult{};
  }
  StoreCueNumber(cue, clamped);
  // From here on the cue reference may name a different cue, because the sort moves elements.
  // Callers must find the cue again by id.
  SortSequenceCuesByNumberInternal(sequence);
  return std::nullopt;
}

// One checked edit with its clamped number and owning sequence, kept in plan order for the storing
// pass.
struct NormalizedEdit {
  std::string cueId;
  std::string sequenceId;
  double number = 0.0;
};

// All planned numbers of one sequence, pooled for the clash checks. They get sorted there, so a
// position no longer tells which cue a number belongs to; NormalizedEdit keeps that pairing.
struct PlannedSequence {
  std::set<std::string> cueIds;
  std::vector<double> numbers;
};

// The refusal of one sequence's part of a plan, empty when it fits.
std::string CheckPlannedSequence(const ShowProject& project, const ModelMutationContext& context,
                                 const std::string& sequenceId, PlannedSequence& planned) {
  // Sorting puts equal numbers side by side, so comparing neighbours finds a duplicate.
  std::sort(planned.numbers.begin(), planned.numbers.end());
  for (std::size_t i = 1; i < planned.numbers.size(); ++i) {
    if (IsSameNumber(planned.numbers[i - 1], planned.numbers[i])) {
      return "Renumber would create duplicate cue numbers";
    }
  }
  const Sequence* sequence = FindSequence(project, context, sequenceId);
  if (sequence == nullptr) {
    return kInvalidPlanText;
  }
  for (const Cue& cue : sequence->cues) {
    // Cues in the plan give up their present numbers, so only the others can clash. That lets a
    // plan swap cues 1 and 2.
    if (planned.cueIds.contains(cue.id)) {
      continue;
    }
    // Starting the search one tolerance lower finds a planned number that lies slightly below the
    // cue's own as well as one slightly above it.
    const auto near = std::lower_bound(planned.numbers.begin(), planned.numbers.end(),
                                       cue.number - kModelEpsilon);
    if (near != planned.numbers.end() && IsSameNumber(*near, cue.number)) {
      return "Cue " + FormatCueNumber(cue.number) + " already exists in this sequence";
    }
  }
  return {};
}

// Collected cues of the sequence in stored order (ascending number) that the selection holds.
std::vector<std::string> CollectSelectedCueIds(const Sequence& sequence,
                                               const SelectionModel& selection) {
  std::vector<std::string> ids;
  const SelectionIdSet& selected = selection.SelectedIds(SelectionEntityKind::kCue);
  for (const Cue& cue : sequence.cues) {
    if (selected.contains(cue.id)) {
      ids.push_back(cue.id);
    }
  }
  return ids;
}

// Numbers one per collected cue; a refusal text instead when planning fails.
using NumberPlanner =
    std::function<std::optional<std::string>(std::size_t count, std::vector<double>& numbers)>;

// Shared path of both selection forms. The planner must append one number per collected cue,
// because the loop below reads them by position. The lowest selected cue gets the first number,
// and an invalid number anywhere refuses the call before the project is touched.
CueRenumberResult RenumberSelectedCuesWith(ShowProject& project, ModelMutationContext& context,
                                           SelectionModel& selection, const std::string& sequenceId,
                                           double startNumber, const NumberPlanner& planNumbers) {
  CueRenumberResult result;
  result.sequenceId = sequenceId;
  const Sequence* sequence = FindSequence(project, context, sequenceId);
  if (!IsValidCueNumber(startNumber)) {
    result.status = kCueNumberRangeText;
    return result;
  }
  if (sequence == nullptr) {
    result.status = "Select a Sequence first";
    return result;
  }
  const std::vector<std::string> collected = CollectSelectedCueIds(*sequence, selection);
  if (collected.empty()) {
    result.status = "Select cue(s) to renumber";
    return result;
  }
  std::vector<double> numbers;
  if (const std::optional<std::string> refusal = planNumbers(collected.size(), numbers)) {
    result.status = *refusal;
    return result;
  }
  std::vector<CueRenumberEdit> plan;
  plan.reserve(collected.size());
  for (std::size_t i = 0; i < collected.size(); ++i) {
    if (!IsValidCueNumber(numbers[i])) {
      result.status = kCueNumberRangeText;
      return result;
    }
    plan.push_back({collected[i], ClampCueNumber(numbers[i])});
  }
  CueRenumberResult applied = RenumberCues(project, context, plan);
  result.changed = applied.changed;
  result.renumberedCueIds = std::move(applied.renumberedCueIds);
  result.status = std::move(applied.status);
  // The outcome is read from the status text, so rewording a message that contains "Invalid" or
  // "already exists" changes which ids are returned. When neither is found, the list names the
  // whole collected selection, including cues whose number did not move.
  if (result.status.find("Invalid") == std::string::npos &&
      result.status.find("already exists") == std::string::npos) {
    result.renumberedCueIds = collected;
  }
  // Runs whatever RenumberCues answered; only the early returns above skip it.
  RememberSelectedCueForActiveSequence(project, selection);
  return result;
}

}  // namespace

// Walks the sequences and takes the first one that holds the id. An unknown or empty id gives no
// change and no error.
ModelMutationResult SetCueNumber(ShowProject& project, std::string_view cueIdView, double number) {
  if (cueIdView.empty()) {
    return {};
  }
  // A copy: the caller's id may be the cue's own, and storing the number re-sorts the sequence.
  const std::string cueId(cueIdView);
  Sequence* sequence = nullptr;
  Cue* cue = nullptr;
  for (Sequence& candidate : project.sequences) {
    if ((cue = FindCueInSequence(candidate, cueId)) != nullptr) {
      sequence = &candidate;
      break;
    }
  }
  if (cue == nullptr) {
    return {};
  }
  if (const std::optional<ModelMutationResult> ended = TryStoreCueNumber(*sequence, *cue, number)) {
    return *ended;
  }
  // The old pointer may name another cue after the sort, hence the second lookup. Events that
  // waited for the new number are then bound to this cue.
  if (const Cue* moved = FindCueInSequence(*sequence, cueId)) {
    RebindCueTargetHintsForCue(project, sequence->id, *moved);
  }
  return {true, {}};
}

// Same steps as the plain form, but the cue is found through the index and its sequence through
// the record's owner id. A cue that lacks either gives no change.
ModelMutationResult SetCueNumber(ShowProject& project, ModelMutationContext& context,
                                 std::string_view cueIdView, double number) {
  // A copy: the caller's id may be the cue's own, and storing the number re-sorts the sequence.
  const std::string cueId(cueIdView);
  Cue* cue = FindCue(project, context, cueId);
  const ProductIdentityRecord* record = context.Find(cueId);
  Sequence* sequence = (cue == nullptr || record == nullptr)
                           ? nullptr
                           : FindSequence(project, context, record->ownerId);
  if (sequence == nullptr) {
    return {};
  }
  if (const std::optional<ModelMutationResult> ended = TryStoreCueNumber(*sequence, *cue, number)) {
    return *ended;
  }
  const std::string sequenceId = sequence->id;
  // The sort may have moved cues, so the index is refreshed before it is used for the next lookup.
  // The number is already stored at this point, and a failure here does not undo it.
  if (!context.MarkCreated(project, cueId, ProductObjectKind::kCue, sequenceId)) {
    return Refused(kRefreshFailedText);
  }
  if (const Cue* moved = FindCue(project, context, cueId)) {
    RebindCueTargetHintsForCue(project, sequenceId, *moved);
  }
  return {true, {}};
}

// Works in passes: check each edit, check each sequence as a whole, store all numbers, sort and
// refresh, then bind events. The first two passes change nothing, so a refusal from them leaves
// the project untouched. Clashes are judged on the final numbers, which is why no edit is stored
// until all of them have been checked.
CueRenumberResult RenumberCues(ShowProject& project, ModelMutationContext& context,
                               const std::vector<CueRenumberEdit>& plan) {
  CueRenumberResult result;
  if (plan.empty()) {
    result.status = "Select cue(s) to renumber";
    return result;
  }
  std::vector<NormalizedEdit> edits;
  edits.reserve(plan.size());
  std::set<std::string> seen;
  std::map<std::string, PlannedSequence> sequences;
  for (const CueRenumberEdit& edit : plan) {
    const ProductIdentityRecord* record = context.Find(edit.cueId);
    // Each cue must be known to the index, have a known owner and appear once; a repeated id
    // refuses the whole plan, even with the same number.
    if (FindCue(project, context, edit.cueId) == nullptr || record == nullptr ||
        FindSequence(project, context, record->ownerId) == nullptr ||
        !seen.insert(edit.cueId).second) {
      result.status = kInvalidPlanText;
      return result;
    }
    if (!IsValidCueNumber(edit.number)) {
      result.status = kCueNumberRangeText;
      return result;
    }
    const double clamped = ClampCueNumber(edit.number);
    edits.push_back({edit.cueId, record->ownerId, clamped});
    PlannedSequence& planned = sequences[record->ownerId];
    planned.cueIds.insert(edit.cueId);
    planned.numbers.push_back(clamped);
  }
  // Sequences are checked in project order, so the first refusal does not depend on the plan's
  // internal bookkeeping.
  std::size_t checked = 0;
  for (const Sequence& sequence : project.sequences) {
    const auto planned = sequences.find(sequence.id);
    if (planned == sequences.end() || planned->second.numbers.empty()) {
      continue;
    }
    std::string refusal = CheckPlannedSequence(project, context, sequence.id, planned->second);
    if (!refusal.empty()) {
      result.status = std::move(refusal);
      return result;
    }
    planned->second.numbers.clear();  // checked; a repeated sequence id is checked once
    ++checked;
  }
  // An owner that the index knows but the walk over the project did not meet would go unchecked,
  // so the counts must agree.
  if (checked != sequences.size()) {
    result.status = kInvalidPlanText;
    return result;
  }

  // Collects each changed sequence once, so that it is sorted and refreshed a single time after
  // all its numbers are stored.
  std::vector<std::pair<std::string, std::string>> touched;  // sequence id, first cue id
  for (const NormalizedEdit& edit : edits) {
    Cue* cue = FindCue(project, context, edit.cueId);
    // A cue that already has its number is passed over and stays out of renumberedCueIds, and its
    // stored name is left alone.
    if (cue == nullptr || IsSameNumber(cue->number, edit.number)) {
      continue;
    }
    StoreCueNumber(*cue, edit.number);
    result.renumberedCueIds.push_back(edit.cueId);
    const bool known = std::any_of(touched.begin(), touched.end(), [&](const auto& entry) {
      return entry.first == edit.sequenceId;
    });
    if (!known) {
      touched.emplace_back(edit.sequenceId, edit.cueId);
    }
  }
  if (result.renumberedCueIds.empty()) {
    result.status = plan.size() == 1 ? "Cue number unchanged" : "Cue numbers unchanged";
    return result;
  }
  for (const auto& [sequenceId, cueId] : touched) {
    Sequence* sequence = FindSequence(project, context, sequenceId);
    if (sequence == nullptr) {
      result.status = kInvalidPlanText;
      return result;
    }
    SortSequenceCuesByNumberInternal(*sequence);
    if (!context.MarkCreated(project, cueId, ProductObjectKind::kCue, sequenceId)) {
      result.status = kRefreshFailedText;
      return result;
    }
  }
  // Gathered only after all sorting is done: these pointers lead into the cue vectors, and a later
  // sort would leave them on other cues.
  std::map<std::string, std::vector<const Cue*>> rebinds;
  for (const std::string& cueId : result.renumberedCueIds) {
    const ProductIdentityRecord* record = context.Find(cueId);
    const Cue* cue = FindCue(project, context, cueId);
    if (record != nullptr && cue != nullptr) {
      rebinds[record->ownerId].push_back(cue);
    }
  }
  for (const auto& [sequenceId, cues] : rebinds) {
    RebindCueTargetHintsForCues(project, sequenceId, cues);
  }
  result.changed = true;
  // The wording follows the size of the plan, the count follows the cues that moved: three edits
  // of which one changes something read "Renumbered 1 cue(s)".
  if (plan.size() == 1) {
    result.status = "Renumbered cue to " + FormatCueNumber(edits.front().number);
  } else {
    result.status = "Renumbered " + std::to_string(result.renumberedCueIds.size()) + " cue(s)";
  }
  return result;
}

// Adds a fixed step to the start: 5 with step 0.5 numbers three cues 5, 5.5 and 6. The start is
// clamped here, but the raw value is passed on too, so an invalid start is still refused.
CueRenumberResult RenumberSelectedCues(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection, const std::string& sequenceId,
                                       double startNumber, std::optional<double> step) {
  const double start = ClampCueNumber(startNumber);
  return RenumberSelectedCuesWith(
      project, context, selection, sequenceId, startNumber,
      [&](std::size_t count, std::vector<double>& numbers) -> std::optional<std::string> {
        // A single cue needs no step, so a missing or invalid one does not matter.
        if (count == 1) {
          numbers.push_back(start);
          return std::nullopt;
        }
        if (!step || !std::isfinite(*step) || !(*step > 0.0)) {
          return kInvalidStepText;
        }
        // The step is rounded before its size is tested: 0.0006 becomes 0.001 and is accepted,
        // 0.0004 becomes 0 and is refused.
        const double rounded = RoundToThousandths(*step);
        if (rounded < 0.001 - kModelEpsilon) {
          return "Step must be at least 0.001";
        }
        for (std::size_t i = 0; i < count; ++i) {
          // Rounded before the range check: the sum can land just past the last number.
          numbers.push_back(RoundToThousandths(start + static_cast<double>(i) * rounded));
        }
        return std::nullopt;
      });
}

// The first cue takes the start as it is, and later ones go to multiples of the preset's step
// instead of adding the step to the start. With a step of 1, a start of 1.3 is followed by 2, not
// 2.3.
CueRenumberResult RenumberSelectedCues(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection, const std::string& sequenceId,
                                       double startNumber, CuePresetKind kind) {
  const double start = ClampCueNumber(startNumber);
  return RenumberSelectedCuesWith(
      project, context, selection, sequenceId, startNumber,
      [&](std::size_t count, std::vector<double>& numbers) -> std::optional<std::string> {
        numbers.push_back(start);
        if (count == 1) {
          return std::nullopt;
        }
        // Looked up only for two or more cues, so an unknown preset does not refuse a single one.
        const std::optional<double> step = CuePresetStep(kind);
        if (!step) {
          return kInvalidStepText;
        }
        for (std::size_t i = 1; i < count; ++i) {
          const double previous = numbers.back();
          const double next = NextMultipleOfStep(previous, *step);
          // An invalid number refuses the whole call later; later ones need not be planned.
          numbers.push_back(IsValidCueNumber(next) ? ClampCueNumber(next) : next);
        }
        return std::nullopt;
      });
}

// Finds a short number above lower and, if there is one, below upper; -1 means none was found. An
// upper that is not positive or not above lower counts as no bound. The next whole number is
// preferred: 2 to 5 gives 3. Otherwise the step starts at lower's last used decimal and gets
// finer: 2 to 2.1 tries 3, 2.1 and then takes 2.01.
double InsertCueNumberBetween(double lower, double upper) {
  if (!std::isfinite(lower)) {
    return -1.0;
  }
  const bool hasUpper = upper > 0.0 && upper > lower;
  const double low = lower + kModelEpsilon;
  const double high = upper - kModelEpsilon;
  const double whole = std::floor(lower) + 1.0;
  // The test against low matters for a lower just under a whole number: for 2.9999999999 the next
  // whole number 3 is within the tolerance and would count as the same cue number.
  if (whole > low && (!hasUpper || whole < high) && IsValidCueNumber(whole)) {
    return ClampCueNumber(whole);
  }
  // Decimals are counted on whole thousandths, from the last digit up: 2.35 becomes 2350, whose
  // last digit is 0 and next digit 5, so the precision is 2.
  const double thousandths = std::fabs(std::round(lower * 1000.0));
  int precision = 0;
  if (std::fmod(thousandths, 10.0) != 0.0) {
    precision = 3;
  } else if (std::fmod(std::floor(thousandths / 10.0), 10.0) != 0.0) {
    precision = 2;
  } else if (std::fmod(std::floor(thousandths / 100.0), 10.0) != 0.0) {
    precision = 1;
  }
  double step = std::pow(10.0, -precision);
  // Reached without a bound when the next whole number was unusable; one step at lower's own
  // precision is tried, nothing finer.
  if (!hasUpper) {
    const double candidate = lower + step;
    return candidate > low && IsValidCueNumber(candidate) ? ClampCueNumber(candidate) : -1.0;
  }
  // The number of tries ends the search at a step of 0.001: four tries from a whole number, one
  // from a number with three decimals.
  for (int tries = 4 - precision; tries > 0; --tries, step /= 10.0) {
    const double candidate = RoundToThousandths(lower + step);
    if (candidate > low && candidate < high && IsValidCueNumber(candidate)) {
      return ClampCueNumber(candidate);
    }
  }
  return -1.0;
}

// Compares exactly, without the tolerance, and keeps the stored order of equal numbers. Pointers
// and references into the list may name other cues afterwards.
void SortSequenceCuesByNumberInternal(Sequence& sequence) {
  std::stable_sort(sequence.cues.begin(), sequence.cues.end(),
                   [](const Cue& a, const Cue& b) { return a.number < b.number; });
}

// A default name contains the number, so a stored "Cue 5" would become stale once the cue moves to
// 7. Authored names are kept.
void ClearDefaultCueNameStorage(Cue& cue) {
  if (IsCueNameAuthored(cue)) {
    return;
  }
  cue.name.clear();
  SetAuthoredField(cue.authoredFields, "name", false);
}

void RebindCueTargetHintsForCue(ShowProject& project, std::string_view sequenceId, const Cue& cue) {
  RebindCueTargetHintsForCues(project, sequenceId, {&cue});
}

// Turns number hints into cue ids. An event qualifies when it has no cue id yet, its token can
// target a cue, and both its track and its hint name this sequence; others are left alone.
void RebindCueTargetHintsForCues(ShowProject& project, std::string_view sequenceId,
                                 const std::vector<const Cue*>& cues) {
  if (sequenceId.empty() || cues.empty()) {
    return;
  }
  // Numbers are unique within a sequence, so a hint matches at most one cue.
  std::vector<std::pair<double, std::string>> byNumber;
  byNumber.reserve(cues.size());
  for (const Cue* cue : cues) {
    // A NaN would break the ordering that the sort and the binary search rely on.
    if (cue != nullptr && !std::isnan(cue->number)) {
      byNumber.emplace_back(cue->number, cue->id);
    }
  }
  std::sort(byNumber.begin(), byNumber.end());
  for (Timecode& timecode : project.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      if (track.sequenceId != sequenceId) {
        continue;
      }
      for (Event& event : track.events) {
        if (!event.cueId.empty() || !event.cue_target_hint ||
            event.cue_target_hint->sequenceId != sequenceId ||
            !EventTokenCanTargetCue(event.token)) {
          continue;
        }
        const double wanted = event.cue_target_hint->cueNumber;
        // The search starts one tolerance below the wanted number, so a cue stored slightly under
        // it is found; the test after it rejects a cue that is merely the next higher one.
        const auto match =
            std::lower_bound(byNumber.begin(), byNumber.end(), wanted - kModelEpsilon,
                             [](const std::pair<double, std::string>& entry, double value) {
                               return entry.first < value;
                             });
        if (match != byNumber.end() && IsSameNumber(match->first, wanted)) {
          // Once the id is set and the hint dropped, the event follows the cue itself, and later
          // renumbering does not redirect it.
          event.cueId = match->second;
          event.cue_target_hint.reset();
        }
      }
    }
  }
}

}  // namespace vlt3
