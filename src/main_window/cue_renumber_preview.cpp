/*
 * Works out what a cue renumbering would do and words it as a preview, without changing the
 * project. Start and step are each resolved from the typed field, the chosen preset chip or the
 * setup's defaults; from these come the planned numbers, which are checked against the sequence's
 * other cues. The preview is either the old and new numbers joined by an arrow or a message saying
 * what is wrong, and the Apply button's state is read back from that text.
 */
#include "main_window/cue_renumber_preview.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "main_window/cue_loose_readers.h"
#include "model/cue_numbering.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "popover/add_cues_popover.h"
#include "ribbon_model/popover_field_parsers.h"

namespace vlt3 {

namespace {

// Decimal numbers such as 0.1 have no exact binary form, so equal cue numbers may differ in their
// last bits. The tolerance is far below 0.001, the smallest step offered here.
constexpr double kNumberTolerance = 1e-9;
// A right arrow in UTF-8 with a space on each side. It also marks a preview as applicable, so no
// message may contain it.
constexpr char kArrow[] = " \xE2\x86\x92 ";
constexpr char kStartField[] = "cue-renumber.start.field";
constexpr char kStepField[] = "cue-renumber.step.field";

// Null means that the state has no entry for the field; a field the user has cleared gives a
// pointer to an empty text.
const std::string* FieldText(const PopoverPrimitiveState& state, const char* key) {
  const auto found = state.textValues.find(key);
  return found == state.textValues.end() ? nullptr : &found->second;
}

// The old number of each renumbered cue, in order; none for a cue that is gone. The cues are
// in their sequence's order, so one walk of the sequence finds them.
std::vector<std::optional<double>> RenumberedNumbers(const ShowProject& project,
                                                     const CueRenumberSetup& setup) {
  const std::vector<std::string>& ordered = setup.ordered;
  std::vector<std::optional<double>> numbers(ordered.size());
  std::size_t next = 0;
  const Sequence* sequence = FindSequence(project, setup.sequenceId);
  if (sequence != nullptr) {
    for (const Cue& cue : sequence->cues) {
      // Moves on only at a match, so cues in between that are not renumbered are passed over: for
      // a and c out of a, b, c, the walk skips b.
      if (next < ordered.size() && cue.id == ordered[next]) numbers[next++] = cue.number;
    }
  }
  if (next == ordered.size()) return numbers;
  // A cue gone or moved since the popover opened: the rest are looked up by id.
  std::unordered_map<std::string_view, double> byId;
  if (sequence != nullptr) {
    for (const Cue& cue : sequence->cues) byId.emplace(cue.id, cue.number);
  }
  for (std::size_t i = next; i < ordered.size(); ++i) {
    if (const auto found = byId.find(ordered[i]); found != byId.end()) {
      // The project-wide search comes last and finds a cue that now sits in another sequence.
      numbers[i] = found->second;
    } else if (const Cue* cue = FindCue(project, ordered[i])) {
      numbers[i] = cue->number;
    }
  }
  return numbers;
}

// Names three numbers at most and counts the rest: five collisions on 1 to 5 read "1, 2, 3 +2".
std::string ListCollisions(const std::vector<std::string>& numbers) {
  std::string list;
  for (std::size_t i = 0; i < numbers.size() && i < 3; ++i) {
    if (i > 0) list += ", ";
    list += numbers[i];
  }
  if (numbers.size() > 3) list += " +" + std::to_string(numbers.size() - 3);
  return list;
}

}  // namespace

// A dash in a spec stands for the decimal point. "0-1" has no line of its own: it takes the final
// return, as does any unknown spec. The preset kinds below follow the same rule, so the two lists
// must be kept in step.
std::string CueRenumberStepFieldTextFromSpec(std::string_view spec) {
  if (spec == "0-5") return "0.5";
  if (spec == "1") return "1";
  if (spec == "10") return "10";
  if (spec == "0-01") return "0.01";
  if (spec == "0-001") return "0.001";
  return "0.1";
}

CuePresetKind CueRenumberStepPresetKindFromSpec(std::string_view spec) {
  if (spec == "0-5") return CuePresetKind::kStepHalf;
  if (spec == "1") return CuePresetKind::kStepOne;
  if (spec == "10") return CuePresetKind::kStepTen;
  if (spec == "0-01") return CuePresetKind::kStepHundredth;
  if (spec == "0-001") return CuePresetKind::kStepThousandth;
  return CuePresetKind::kStepTenth;
}

CueRenumberStartPreset CueRenumberStartPresetFromSpec(std::string_view spec) {
  if (spec == "next-num") return CueRenumberStartPreset::kNextWholeNumber;
  if (spec == "plus-0-1") return CueRenumberStartPreset::kNextTenth;
  if (spec == "plus-0-01") return CueRenumberStartPreset::kNextHundredth;
  if (spec == "plus-0-001") return CueRenumberStartPreset::kNextThousandth;
  // An unknown or empty spec counts as custom.
  return CueRenumberStartPreset::kCustom;
}

std::string JoinCueNumberSequence(const std::vector<std::string>& numbers) {
  std::string joined;
  for (const std::string& number : numbers) {
    // Skipping empty texts keeps separators from doubling up or standing at an end.
    if (number.empty()) continue;
    if (!joined.empty()) joined += " \xC2\xB7 ";
    joined += number;
  }
  return joined;
}

// Sorts a copy of the planned numbers and looks each cue of the sequence up in it by binary
// search. An empty result means no collision, or nothing to check.
std::string CueRenumberCollisionText(const ShowProject& project, std::string_view sequenceId,
                                     const SelectionIdSet& renumbered,
                                     const std::vector<double>& planned) {
  const Sequence* sequence = FindSequence(project, sequenceId);
  if (sequence == nullptr || planned.empty()) return {};
  std::vector<double> sorted = planned;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> colliding;
  for (const Cue& cue : sequence->cues) {
    const auto match =
        std::lower_bound(sorted.begin(), sorted.end(), cue.number - kNumberTolerance);
    // The search finds the first planned number not below the cue's lower tolerance bound; it
    // collides only if it is not above the upper bound either.
    if (match == sorted.end() || *match > cue.number + kNumberTolerance) continue;
    // A renumbered cue gives up its old number. When cues 1 and 2 become 2 and 3, the old cue 2 is
    // no obstacle, but a cue 3 outside the set is.
    if (renumbered.contains(cue.id)) continue;
    colliding.push_back(FormatCueNumber(cue.number));
  }
  if (colliding.empty()) return {};
  // A lone cue cannot be helped by changing the step, so the advice differs.
  if (renumbered.size() == 1) return "Cue " + colliding.front() + " exists: choose another number";
  if (colliding.size() == 1) {
    return "Cue " + colliding.front() + " exists: select it too or change start/step";
  }
  return "Cues " + ListCollisions(colliding) + " exist: select them too or change start/step";
}

std::string ChooseDefaultCueRenumberStepSpec(const ShowProject& project,
                                             std::string_view sequenceId,
                                             const SelectionIdSet& renumbered, double firstNumber,
                                             std::size_t count) {
  static constexpr std::pair<const char*, double> kCandidates[] = {
      {"1", 1.0}, {"0-1", 0.1}, {"0-01", 0.01}, {"0-001", 0.001}};
  // Tries the coarsest step first and takes the first whose whole plan is valid and free of
  // collisions. With cues to number from 1 and an unselected cue 2 in the way, step 1 fails and
  // 0.1 is tried next.
  for (const auto& [spec, step] : kCandidates) {
    std::vector<double> plan{firstNumber};
    bool valid = IsValidCueNumber(firstNumber);
    while (valid && plan.size() < count) {
      const double next = ClampCueNumber(NextMultipleOfStep(plan.back(), step));
      valid = IsValidCueNumber(next);
      plan.push_back(next);
    }
    if (valid && CueRenumberCollisionText(project, sequenceId, renumbered, plan).empty()) {
      return spec;
    }
  }
  // No candidate fits, so the plain step is offered; the preview then shows what stands in its
  // way.
  return "1";
}

// A number in the field wins over the preset. A field without an entry falls back to the setup's
// text, and if that is no number either, to the preset.
CueRenumberStart ResolveCueRenumberStart(const ShowProject& project, const CueRenumberSetup& setup,
                                         const PopoverPrimitiveState& state) {
  const std::string spec =
      PopoverControlPresetSpec(state, kRenumberStartGroup, setup.startPresetSpec);
  const std::string* typed = FieldText(state, kStartField);
  const std::string& text = typed != nullptr ? *typed : setup.startFieldText;
  if (const std::optional<double> number = ParseCueNumberLoose(text)) return {number, {}};
  // Text that is not a cue number is reported instead of being silently replaced by the preset; a
  // blank field lets the preset decide.
  if (typed != nullptr && !TrimAsciiWhitespace(*typed).empty()) {
    return {std::nullopt, kEnterStartCueNumberText};
  }
  if (const std::optional<double> preset = ResolveCueRenumberStartPreset(
          project, setup.sequenceId, setup.renumbered, CueRenumberStartPresetFromSpec(spec))) {
    return {preset, {}};
  }
  return {std::nullopt, kEnterStartCueNumberText};
}

CueRenumberStep ResolveCueRenumberStep(const CueRenumberSetup& setup,
                                       const PopoverPrimitiveState& state) {
  CueRenumberStep step;
  step.spec = PopoverControlPresetSpec(state, kRenumberStepGroup, setup.stepPresetSpec);
  const std::string* typed = FieldText(state, kStepField);
  // True for a cleared field as well. Blank text does not parse, so clearing the field leaves no
  // step, where a blank start field would fall back to its preset.
  step.typed = typed != nullptr;
  step.step =
      ParseCueStepLoose(typed != nullptr ? *typed : CueRenumberStepFieldTextFromSpec(step.spec));
  return step;
}

// Reports the first obstacle in a fixed order: the start, then the step, the number range, a
// vanished cue and last a collision. A single cue needs no step and is settled before the step is
// read.
std::string CueRenumberPreviewText(const ShowProject& project, const CueRenumberSetup& setup,
                                   const PopoverPrimitiveState& state) {
  const CueRenumberStart start = ResolveCueRenumberStart(project, setup, state);
  if (!start.number) return start.message;
  if (setup.ordered.empty()) return {};
  const auto oldNumbers = RenumberedNumbers(project, setup);
  if (setup.ordered.size() == 1) {
    std::string collision =
        CueRenumberCollisionText(project, setup.sequenceId, setup.renumbered, {*start.number});
    if (!collision.empty()) return collision;
    if (!oldNumbers.front()) return {};
    return FormatCueNumber(*oldNumbers.front()) + kArrow + FormatCueNumber(*start.number);
  }
  const CueRenumberStep step = ResolveCueRenumberStep(setup, state);
  if (!step.step) return kEnterStepText;
  std::vector<double> typedPlan;
  // A typed step has its whole plan built at once; a preset step is applied in the loop below,
  // each number being the next multiple of the step after the one before.
  if (step.typed) {
    const int result =
        BuildCueRenumberPreviewPlan(*start.number, *step.step, setup.ordered.size(), typedPlan);
    if (result == kCueRenumberPlanInvalidStep) return kEnterStepText;
    if (result != kCueRenumberPlanOk) return kCueNumberRangeText;
  }
  std::vector<std::string> oldTexts;
  std::vector<double> planned;
  oldTexts.reserve(setup.ordered.size());
  planned.reserve(setup.ordered.size());
  for (std::size_t i = 0; i < setup.ordered.size(); ++i) {
    const std::optional<double>& old = oldNumbers[i];
    // One missing cue spoils the whole preview, as the old and new numbers would no longer pair
    // up.
    if (!old) return kRenumberVanishedCueText;
    double number = *start.number;
    if (step.typed) {
      number = typedPlan[i];
    } else if (i > 0) {
      const double previous = planned.back();
      const double next = NextMultipleOfStep(previous, *step.step);
      // Written as !(step > 0) so that NaN is refused along with zero and negative steps. The
      // range is tested before ClampCueNumber, on the number as computed.
      if (!std::isfinite(previous) || !(*step.step > 0.0) || !std::isfinite(next) ||
          !IsValidCueNumber(next)) {
        return kCueNumberRangeText;
      }
      number = ClampCueNumber(next);
    }
    oldTexts.push_back(FormatCueNumber(*old));
    planned.push_back(number);
  }
  std::string collision =
      CueRenumberCollisionText(project, setup.sequenceId, setup.renumbered, planned);
  if (!collision.empty()) return collision;
  std::vector<std::string> newTexts;
  newTexts.reserve(planned.size());
  for (double number : planned) newTexts.push_back(FormatCueNumber(number));
  const std::string before = JoinCueNumberSequence(oldTexts);
  const std::string after = JoinCueNumberSequence(newTexts);
  if (before.empty() || after.empty()) return {};
  // Two cues moved to 10 and 11 read "1 · 2 → 10 · 11".
  return before + kArrow + after;
}

bool CueRenumberApplyDisabled(const std::string& previewText) {
  // Text without an arrow is a message and blocks Apply; an empty preview does not. A change to
  // the arrow or to the preview's form therefore changes the button too.
  return !previewText.empty() && previewText.find(kArrow) == std::string::npos;
}

}  // namespace vlt3
