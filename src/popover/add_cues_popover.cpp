/*
 * Builds the request for adding one cue or several, and separately works out the cue numbers of a
 * renumbering preview. In the popover, addMode picks one of two options, and the rows and footer
 * button of each option are tied to its id. BuildCueRenumberPreviewPlan shares no state with the
 * popover: it validates its input, computes rounded numbers and reports a result code, changing
 * the output vector only on success.
 */
#include "popover/add_cues_popover.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/validation_policies.h"
#include "popover/popover_builder_parts.h"
#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

const std::vector<CuePresetSpec>& AddCuesPresetSpecs() {
  static const std::vector<CuePresetSpec> kSpecs = {{"auto", "Insert"}, {"next-num", "At end"}};
  return kSpecs;
}

// A hyphen stands for the decimal point in the ids, so "0-001" is the step labelled ".001".
const std::vector<CuePresetSpec>& AddCuesStepPresetSpecs() {
  static const std::vector<CuePresetSpec> kSpecs = {
      {"0-001", ".001"}, {"0-01", ".01"}, {"0-1", ".1"}, {"0-5", ".5"}, {"1", "1"}, {"10", "10"},
  };
  return kSpecs;
}

// No callbacks: picking a chip always clears a typed number.
PopoverControlGroup AddCuesPresetControl(const std::string& id, const std::string& label,
                                         const std::string& fieldText,
                                         const std::string& selectedPresetId) {
  PopoverControlGroup group;
  group.id = id;
  group.label = label;
  group.fieldId = id + ".field";
  group.fieldText = fieldText;
  group.fieldWidth = kPopoverFieldNarrow;
  group.presetsKey = id + ".presets";
  group.secondaryPresetsKey = id + ".secondary-presets";
  for (const CuePresetSpec& preset : AddCuesPresetSpecs()) {
    // The selection is matched against the bare preset id such as "next-num", not the full chip
    // id; an unknown or empty id selects no chip.
    group.presets.push_back(PopoverChip{.id = id + ".preset." + preset.id,
                                        .label = preset.label,
                                        .selectedByDefault = selectedPresetId == preset.id});
  }
  return group;
}

PopoverControlGroup AddCuesStepControl(const AddCuesPopoverContext& context, bool stepDisabled) {
  PopoverControlGroup group;
  group.id = "add-cues.multi.step";
  group.label = "Cue step";
  group.fieldId = group.id + ".field";
  group.fieldText = context.multiStepFieldText;
  group.fieldWidth = kPopoverFieldNarrow;
  // A disabled step keeps its field text but shows no chip as selected, even when
  // multiStepPresetId matches one.
  group.fieldDisabled = stepDisabled;
  group.presetsKey = group.id + ".presets";
  for (const CuePresetSpec& preset : AddCuesStepPresetSpecs()) {
    group.presets.push_back(
        PopoverChip{.id = group.id + ".preset." + preset.id,
                    .label = preset.label,
                    .selectedByDefault = !stepDisabled && context.multiStepPresetId == preset.id,
                    .disabled = stepDisabled});
  }
  return group;
}

// Beyond 2^52 every double is whole; scaling such a value could only overflow.
constexpr double kWholeNumberLimit = 4503599627370496.0;

// The cue number rounding (3 decimals, halves away from zero) without the range clamp.
double RoundToCueNumberStep(double value) {
  // The negated test also catches NaN, so NaN, infinities and huge values come back unchanged. The
  // limit is divided by 1000 because it applies to the scaled value.
  if (!(std::fabs(value) < kWholeNumberLimit / 1000.0)) return value;
  // Adding exactly 0.5 would lift a scaled 0.49999999999999994 to 1.0 in double arithmetic. With
  // this constant it truncates to 0, while a scaled 2.5 still sums to 3.0 and gives 0.003;
  // copysign mirrors this for negative values.
  constexpr double kJustBelowHalf = 0.49999999999999994;
  return std::trunc(value * 1000.0 + std::copysign(kJustBelowHalf, value)) / 1000.0;
}

}  // namespace

PopoverOpenRequest BuildAddCuesPopoverRequest(AddCuesPopoverContext context) {
  const bool stepDisabled = StartCuePresetDisablesStep(context.multiStartPresetId);
  const int cuesToCreate = CountCuesToCreateInPlan(context.cuePlan);
  const std::string singleLabel = context.singleCueNumberText.empty()
                                      ? std::string("+ Cue")
                                      : "+ Cue " + context.singleCueNumberText;
  // A negative count from the plan is shown as "+ 0 Cues".
  const std::string multiLabel = "+ " + std::to_string(std::max(0, cuesToCreate)) + " Cues";

  PopoverPrimitiveListBuilder builder;
  // Every addMode other than 1 selects the single option, so exactly one of the two starts out
  // selected.
  builder.Add(CaptionHeader("add-cues.title", context.title))
      .Add(ModeOptionRow("add-cues.single", "add-cues.mode", "Add cue", context.addMode != 1))
      .AddWhenOptionSelected(
          AddCuesPresetControl("add-cues.single.cue", "Cue #", context.singleCueFieldText,
                               context.singleCuePresetId),
          "add-cues.single")
      .Add(ModeOptionRow("add-cues.multi", "add-cues.mode", "Add multiple cues",
                         context.addMode == 1))
      .AddWhenOptionSelected(CountControl("add-cues.multi.count", context.multiCountText, "Count"),
                             "add-cues.multi")
      .AddWhenOptionSelected(
          AddCuesPresetControl("add-cues.multi.start", "Start cue #", context.multiStartFieldText,
                               context.multiStartPresetId),
          "add-cues.multi")
      .AddWhenOptionSelected(AddCuesStepControl(context, stepDisabled), "add-cues.multi")
      .AddWhenOptionSelected(
          PopoverPreviewLine{
              .id = "add-cues.multi.preview",
              .text = FormatCuesPreview(context.cuePlan, context.previewWidthPx, false)},
          "add-cues.multi");
  builder.primitives.push_back(
      ModeFooter("add-cues.footer.single", "add-cues.single",
                 AddButton("add-cues.add.single", singleLabel, context.singleAddDisabled,
                           context.stripeColor)));
  builder.primitives.push_back(ModeFooter(
      "add-cues.footer.multi", "add-cues.multi",
      AddButton("add-cues.add.multi", multiLabel, context.multiAddDisabled, context.stripeColor)));

  PopoverOpenRequest request;
  request.id = std::move(context.popoverId);
  request.title = "Add Cues";
  request.anchor = context.anchor;
  request.preferredWidth = 310;
  request.preferredHeight = 300;
  request.primitives = std::move(builder.primitives);
  return request;
}

// The start is checked first for any count, then the step unless count is 1. A count of 0
// therefore still fails on a bad start or step, and otherwise empties out.
int BuildCueRenumberPreviewPlan(double start, double step, std::uint64_t count,
                                std::vector<double>& out) {
  if (!IsValidCueNumber(start)) return kCueRenumberPlanOutOfRange;
  // One cue goes to the start number; the step is not read, as when the renumbering is applied.
  if (count == 1) {
    out.assign(1, ClampCueNumber(start));
    return kCueRenumberPlanOk;
  }
  // Written as a negation so that NaN is refused along with zero and negative steps.
  if (!(step > 0.0) || std::isinf(step)) return kCueRenumberPlanInvalidStep;
  // The minimum is tested against the rounded step: 0.0004 rounds to 0 and is judged as 0.
  const double roundedStep = RoundToCueNumberStep(step);
  if (roundedStep < GetCueNumberValidationPolicy().minimum) return kCueRenumberPlanInvalidStep;
  const double base = ClampCueNumber(start);
  if (count == 0) {
    out.clear();
    return kCueRenumberPlanOk;
  }

  // The numbers rise with i, so the last one decides for the whole plan; the preview runs at
  // every paint with whatever count the user typed.
  const auto numberAt = [&](std::uint64_t i) {
    // Each number is computed from its index rather than by repeated adding, so rounding errors
    // don't pile up: start 1 and step 0.5 give 1, 1.5 and 2.
    return RoundToCueNumberStep(static_cast<double>(i) * roundedStep + base);
  };
  // Testing the last number before reserving makes a count that runs past the valid range fail
  // without allocating or looping; count is at least 2 here, so count - 1 can't wrap.
  if (!IsValidCueNumber(numberAt(count - 1))) return kCueRenumberPlanOutOfRange;

  std::vector<double> numbers;
  numbers.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const double number = numberAt(i);
    if (!IsValidCueNumber(number)) return kCueRenumberPlanOutOfRange;
    numbers.push_back(ClampCueNumber(number));
  }
  out = std::move(numbers);
  return kCueRenumberPlanOk;
}

}  // namespace vlt3
