/*
 * Turns the chips and typed fields of a popover into cue numbers for a run of new events, or into
 * a text saying why it cannot. A chip id is cut down to a short spec, the spec becomes an
 * assignment mode or a step, and typed text is weighed against both. The series planner settles
 * the start first, then the step, then the numbers, because each choice depends on the one before.
 * A position without a usable number is carried as NaN until a final check turns it into a
 * refusal. Nothing is kept between calls, and the model is only read.
 */
#include "main_window/add_popover_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/cue_preset_kind.h"
#include "model/cue_presets.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/multi_cue_plans.h"
#include "model/validation_policies.h"
#include "reaper/utf8_cut.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ui/decimal_text.h"

namespace vlt3 {
namespace {

// Marks a position that got no usable number. NaN is unequal even to itself, so test for it with
// std::isnan or IsValidCueNumber, not with ==.
constexpr double kNoCue = std::numeric_limits<double>::quiet_NaN();

// Index = mode.
constexpr std::array<std::string_view, 9> kAssignmentSpecs = {
    "none",    "auto",     "repeat",    "next-in-seq", "next-num",
    "inc-0-1", "inc-0-01", "inc-0-001", "static",
};

// Null means the key is absent, which callers keep apart from an entry holding empty text. The
// pointer leads into the map, so it lasts only as long as that entry.
const std::string* FindText(const std::unordered_map<std::string, std::string>& map,
                            std::string_view key) {
  const auto found = map.find(std::string(key));
  return found != map.end() ? &found->second : nullptr;
}

// The first cue preset kind of a mode: the increments step by their own chips' steps.
CuePresetKind FirstKindOfMode(TrackCueAssignmentMode mode) {
  switch (mode) {
    case TrackCueAssignmentMode::kNone:
    case TrackCueAssignmentMode::kStaticNumber:
      // The series planner deals with both of these modes before it asks for a kind, so neither
      // reaches its call here.
      return CuePresetKind::kNone;
    case TrackCueAssignmentMode::kRepeat:
      return CuePresetKind::kRepeat;
    case TrackCueAssignmentMode::kNextInSequence:
      return CuePresetKind::kNextInSequence;
    case TrackCueAssignmentMode::kNextNumber:
      return CuePresetKind::kNextNumber;
    case TrackCueAssignmentMode::kPlusTenth:
      return CuePresetKind::kStepTenth;
    case TrackCueAssignmentMode::kPlusHundredth:
      return CuePresetKind::kStepHundredth;
    case TrackCueAssignmentMode::kPlusThousandth:
      return CuePresetKind::kStepThousandth;
    default:
      // kInsert has no case of its own and lands here.
      return CuePresetKind::kAuto;
  }
}

// The step spec for when the user has neither picked a step chip nor typed a step. An "auto" start
// takes the step its plan worked out; without a plan, and for "next-num" or an empty start, it is
// "1".
std::string_view DefaultStepSpec(std::string_view start,
                                 const std::optional<MultiCueInsertPlan>& autoPlan) {
  if (start == "next-in-seq" || start == "repeat" || start == "static") return "none";
  if (start == "inc-0-1") return "0-1";
  if (start == "inc-0-01") return "0-01";
  if (start == "inc-0-001") return "0-001";
  if (autoPlan) return CueStepSpecFromPresetKind(autoPlan->step);
  return "1";
}

// Counts up from `start`: plainly by the step, or to the next multiples of it after the first.
// NaN where a number falls outside the cue range or no step is there to count by.
std::vector<double> CountUpFrom(double start, std::optional<double> step, bool plain,
                                std::size_t count) {
  std::vector<double> numbers;
  numbers.reserve(count);
  double previous = start;
  for (std::size_t i = 0; i < count; ++i) {
    double number = kNoCue;
    if (i == 0 || (plain && step)) {
      // Multiplying from the start instead of adding to the previous number keeps rounding errors
      // from piling up over a long series. The fallback of 0.0 matters only for the first number,
      // which needs no step.
      number = start + static_cast<double>(i) * step.value_or(0.0);
    } else if (step && std::isfinite(previous) && std::isfinite(*step) && *step > 0.0) {
      number = NextMultipleOfStep(previous, *step);
    }
    if (IsValidCueNumber(number)) {
      number = ClampCueNumber(number);
      // Only a valid number moves this on, so after a failure the next round counts from the last
      // good number.
      previous = number;
    } else {
      number = kNoCue;
    }
    // A failed number is pushed too, so that index i of the result still belongs to position i.
    numbers.push_back(number);
  }
  return numbers;
}

}  // namespace

// No value means the field has no entry at all; an empty string means it has one that is blank.
// The series planner treats the two differently when it picks the start.
std::optional<std::string> ReadPopoverFieldText(const PopoverPrimitiveState& state,
                                                std::string_view fieldId) {
  const std::string* text = FindText(state.textValues, fieldId);
  if (text == nullptr) return std::nullopt;
  return *text;
}

// A non-empty choice in the primary row wins. An empty choice there counts as none, so the
// secondary row is then asked, unless its name is empty too.
std::string ReadSelectedPresetChip(const PopoverPrimitiveState& state, std::string_view primaryRow,
                                   std::string_view secondaryRow) {
  const std::string* primary = FindText(state.selectedChoices, primaryRow);
  if (primary != nullptr && !primary->empty()) return *primary;
  if (secondaryRow.empty()) return {};
  const std::string* secondary = FindText(state.selectedChoices, secondaryRow);
  return secondary != nullptr ? *secondary : std::string();
}

// For the group "add-events.multi.start", the id "add-events.multi.start.preset.inc-0-1" gives
// "inc-0-1". An id of another group gives an empty spec, the same as no chip.
std::string PresetSpecFromChipId(std::string_view chipId, std::string_view groupId) {
  if (chipId.empty()) return {};
  const std::string prefix = std::string(groupId) + ".preset.";
  if (!chipId.starts_with(prefix)) return {};
  return std::string(chipId.substr(prefix.size()));
}

// The order of the table has to follow the enum's values, since the mode is used directly as the
// index. A value past its end reads as "auto".
std::string_view AddPresetSpecFromTrackCueAssignmentMode(TrackCueAssignmentMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  return index < kAssignmentSpecs.size() ? kAssignmentSpecs[index] : "auto";
}

// The reverse lookup in the same table. The match is exact, so an empty or unknown spec gives the
// fallback.
TrackCueAssignmentMode TrackCueAssignmentModeFromPresetSpec(std::string_view spec,
                                                            TrackCueAssignmentMode fallback) {
  for (std::size_t i = 0; i < kAssignmentSpecs.size(); ++i) {
    if (kAssignmentSpecs[i] == spec) return static_cast<TrackCueAssignmentMode>(i);
  }
  return fallback;
}

std::optional<double> ResolveCueForAssignmentMode(const ShowProject& model,
                                                  std::string_view trackId, double position,
                                                  TrackCueAssignmentMode mode,
                                                  double staticNumber) {
  switch (mode) {
    case TrackCueAssignmentMode::kInsert:
      return ResolveCuePresetAuto(model, trackId, position);
    case TrackCueAssignmentMode::kRepeat:
      return ResolveCuePresetRepeat(model, trackId, position);
    case TrackCueAssignmentMode::kNextInSequence:
      return ResolveCuePresetNextInSeq(model, trackId, position);
    case TrackCueAssignmentMode::kNextNumber:
      return ResolveCuePresetNextNum(model, trackId, position);
    case TrackCueAssignmentMode::kPlusTenth:
      return ResolveCuePresetIncrement(model, trackId, position, 0.1);
    case TrackCueAssignmentMode::kPlusHundredth:
      return ResolveCuePresetIncrement(model, trackId, position, 0.01);
    case TrackCueAssignmentMode::kPlusThousandth:
      return ResolveCuePresetIncrement(model, trackId, position, 0.001);
    case TrackCueAssignmentMode::kStaticNumber:
      // The static number depends on neither the track nor the position, and it is clamped rather
      // than refused.
      return ClampCueNumber(staticNumber);
    default:
      return std::nullopt;
  }
}

// A result of 0 from the reader counts as no number. Nothing checks that the whole text was used,
// and a value as large as the biggest double, or infinite, is refused.
std::optional<double> ParseDeltaLoose(std::string_view text) {
  double value = 0.0;
  if (ui::ReadDecimalPrefix(text, value) == 0 ||
      std::fabs(value) >= std::numeric_limits<double>::max()) {
    return std::nullopt;
  }
  return value;
}

// With 3 added and 2 skipped on 'Lead' this reads "Added 3 event(s) to 'Lead'; skipped 2 already
// holding an event". With none added, the skipped count is left out.
std::string AddedEventsMultiStatus(const std::string& trackName, int added, int skipped) {
  std::string text;
  if (added < 1) {
    text = "No events added - '" + trackName + "' already has an event at every planned position";
  } else {
    text = "Added " + std::to_string(added) + " event(s) to '" + trackName + "'";
    if (skipped > 0) {
      text += "; skipped " + std::to_string(skipped) + " already holding an event";
    }
  }
  // The text as a buffer of 256 bytes holds it, never cut inside a character.
  return std::string(reaper::CutAtUtf8Boundary(text, 255));
}

// Check the refusal before using the numbers: assignsCues may already be set when a later step
// refuses. On success with cues assigned, there is one number for each position, in the same
// order.
EventSeriesCuePlan PlanEventSeriesCues(const ShowProject& model, const TimecodeTrack& track,
                                       std::string_view token, const std::vector<double>& positions,
                                       const PopoverPrimitiveState& state) {
  static constexpr std::string_view kStartGroup = "add-events.multi.start";
  EventSeriesCuePlan plan;
  const std::string chip = ReadSelectedPresetChip(state, "add-events.multi.start.presets",
                                                  "add-events.multi.start.secondary-presets");
  const std::optional<std::string> field =
      ReadPopoverFieldText(state, "add-events.multi.start.field");
  const std::optional<std::string> typedStep =
      ReadPopoverFieldText(state, "add-events.multi.step.field");

  // The track's own mode supplies the spec only while the popover has neither a chip nor a field
  // entry. A field entry without a chip leaves the spec empty.
  const std::string start =
      !chip.empty() || field
          ? PresetSpecFromChipId(chip, kStartGroup)
          : std::string(AddPresetSpecFromTrackCueAssignmentMode(track.cueAssignmentMode));
  // An empty spec still follows the track's mode, but the checks on the spec itself, such as the
  // one for "auto" below, no longer match.
  const TrackCueAssignmentMode mode =
      start.empty() ? track.cueAssignmentMode
                    : TrackCueAssignmentModeFromPresetSpec(start, track.cueAssignmentMode);
  // This comes before the text checks, so a bad number in a field does not refuse a token that
  // cannot carry a cue.
  if (!EventTokenCanTargetCue(CanonicalEventToken(token))) return plan;

  // The typed start is checked only where it would be used: without a chip, or as the static
  // number. Under a "repeat" chip, leftover text is ignored.
  if ((start.empty() || mode == TrackCueAssignmentMode::kStaticNumber) && field &&
      CueNumberFieldTextIsInvalid(*field)) {
    plan.refusal = kEnterValidCueNumberText;
    return plan;
  }
  const std::optional<double> typedStart = ParseCueNumberFieldText(field.value_or(std::string()));
  // A typed number starts its own count only without a chip, and then it assigns cues even on a
  // track whose mode is kNone.
  const bool startOverride = typedStart && start.empty();
  plan.assignsCues = mode != TrackCueAssignmentMode::kNone || startOverride;
  if (!plan.assignsCues) return plan;

  std::optional<MultiCueInsertPlan> autoPlan;
  // The emptiness test guards front(). A plan with an invalid start number is dropped whole, so
  // its step is not used either.
  if (start == "auto" && !positions.empty()) {
    autoPlan = ResolveMultiCueInsertPlan(model, track.id, positions.front(),
                                         static_cast<int>(positions.size()));
    if (autoPlan && !IsValidCueNumber(autoPlan->startNumber)) autoPlan.reset();
  }
  const std::string stepChip =
      ReadSelectedPresetChip(state, "add-events.multi.step.presets", std::string_view());
  const std::string stepSpec = !stepChip.empty() || typedStep
                                   ? PresetSpecFromChipId(stepChip, "add-events.multi.step")
                                   : std::string(DefaultStepSpec(start, autoPlan));

  std::vector<double> numbers;
  if (startOverride) {
    std::optional<double> step = StepPresetText(stepSpec).step;
    if (typedStep) {
      step = ParseCueStepFieldText(*typedStep);
      if (!step) {
        plan.refusal = kEnterValidCueStepText;
        return plan;
      }
    }
    // A typed step counts plainly, a chip's step goes to multiples: from 2.5 by 1, typing gives
    // 2.5, 3.5, 4.5 and the chip gives 2.5, 3, 4.
    numbers = CountUpFrom(*typedStart, step, typedStep.has_value(), positions.size());
  } else if (mode == TrackCueAssignmentMode::kRepeat ||
             mode == TrackCueAssignmentMode::kStaticNumber) {
    std::optional<double> number;
    if (mode == TrackCueAssignmentMode::kStaticNumber) {
      number = ClampCueNumber(typedStart.value_or(track.staticCueNumber));
    } else if (!positions.empty()) {
      // Resolved once, at the first position, so that the whole series shares one number.
      number = ResolveCuePresetRepeat(model, track.id, positions.front());
    }
    const double each = number && IsValidCueNumber(*number) ? ClampCueNumber(*number) : kNoCue;
    numbers.assign(positions.size(), each);
  } else {
    CuePresetKind nextKind = StepPresetKind(stepSpec);
    // Next-in-sequence takes precedence over any step, so a typed step is not even parsed in this
    // mode.
    if (mode == TrackCueAssignmentMode::kNextInSequence) {
      nextKind = CuePresetKind::kNextInSequence;
    } else if (typedStep) {
      // The planner steps by the chips' steps only.
      const std::optional<double> step = ParseCueStepFieldText(*typedStep);
      const std::optional<CuePresetKind> kind = step ? StepPresetKindForStep(*step) : std::nullopt;
      if (!kind) {
        plan.refusal = kEnterValidCueStepText;
        return plan;
      }
      nextKind = *kind;
    }
    const Timecode* timecode = FindTimecodeForTrack(model, track.id);
    const double offset = timecode != nullptr ? timecode->offsetSeconds : 0.0;
    std::vector<double> absolute;
    absolute.reserve(positions.size());
    // The planner gets positions with the timecode's offset added: offset 10 and position 2.5 give
    // 12.5.
    for (double position : positions) absolute.push_back(offset + position);
    std::vector<bool> matches;
    const std::optional<double> firstNumber = mode == TrackCueAssignmentMode::kInsert && autoPlan
                                                  ? std::optional<double>(autoPlan->startNumber)
                                                  : std::nullopt;
    numbers = ComputeMultiCuePlanForSequencePositions(model, track.sequenceId, absolute,
                                                      FirstKindOfMode(mode), nextKind, matches,
                                                      firstNumber, {});
  }
  // The loop below indexes numbers by position, so a shorter list has to stop here.
  if (numbers.size() < positions.size()) {
    plan.refusal = "Unable to plan cue numbers";
    return plan;
  }
  plan.numbers.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (!IsValidCueNumber(numbers[i])) {
      plan.refusal = "Unable to plan cue numbers";
      // All or nothing: one bad number empties the list, so a refusal does not come with half a
      // series.
      plan.numbers.clear();
      return plan;
    }
    plan.numbers.emplace_back(ClampCueNumber(numbers[i]));
  }
  return plan;
}

// The start is not checked up front; an invalid one comes back from the count as NaN and is
// refused at the end. A count of zero or less gives an empty list without a refusal, provided the
// step is valid.
CueSeriesNumbers PlanCueSeriesNumbers(double start, int count, std::string_view stepSpec,
                                      const std::optional<std::string>& typedStep) {
  CueSeriesNumbers result;
  // This popover has no "none" chip: it counts as step 1.
  std::optional<double> step = StepPresetText(stepSpec == "none" ? "1" : stepSpec).step;
  // Typed text replaces the chip's step even when it does not parse, which then leads to the
  // refusal below.
  if (typedStep) step = ParseCueStepFieldText(*typedStep);
  // Written as a negated comparison so that a NaN step is refused along with zero and negative
  // ones.
  if (!step || !(*step > 0.0)) {
    result.refusal = kEnterValidCueStepText;
    return result;
  }
  result.numbers =
      CountUpFrom(start, step, typedStep.has_value(), static_cast<std::size_t>(std::max(count, 0)));
  for (double number : result.numbers) {
    if (std::isnan(number)) {
      result.numbers.clear();
      result.refusal = "No available cue number";
      break;
    }
  }
  return result;
}

}  // namespace vlt3
