/*
 * Turns the selection, the active sequence and an open popover's state into popover requests,
 * which FillRibbonPopoverPresentation moves into the caller's presentation. The add-cues path
 * plans an insert number and an end number, settles each control from typed text, chip or default,
 * and builds the numbered series last, because the series takes its start, count and step from the
 * settled controls. Nothing is kept between calls, so a rebuild recovers the user's choices from
 * `openState` alone.
 */
#include "ribbon_model/ribbon_popover_cues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "model/active_entities.h"
#include "model/cue_number_planning.h"
#include "model/cue_presets.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "popover/cue_edit_popovers.h"
#include "popover/time_keypad_popovers.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ribbon_model/ribbon_actions.h"
#include "ribbon_model/ribbon_popover_presentations.h"
#include "ribbon_model/ribbon_popover_state_reads.h"

namespace vlt3 {

using namespace ribbon_internal;

namespace {

// Marks a slot with no usable number. NaN carries through arithmetic, so a missing start also
// spoils the numbers computed from it.
constexpr double kNoCue = std::numeric_limits<double>::quiet_NaN();

const Cue* FindPrimaryCue(const ShowProject& project) {
  const std::string id = project.selection.EffectivePrimaryId(SelectionEntityKind::kCue);
  return id.empty() ? nullptr : FindCue(project, id);
}

// The two number plans of the add-cues chips, made once per build.
struct SidePlans {
  std::optional<double> insert;  // "auto"
  std::optional<double> atEnd;   // "next-num"

  std::optional<double> Of(std::string_view presetId) const {
    if (presetId == "auto") return insert;
    if (presetId == "next-num") return atEnd;
    return std::nullopt;
  }
};

// Maps a stored chip key to its bare id. `primaryKey` must end in ".presets":
// "add-cues.multi.step.presets" gives the group "add-cues.multi.step", so the choice
// "add-cues.multi.step.preset.2" returns "2". An empty result means a row is recorded but holds no
// chip of this group; the fallback is for a null state or when neither row is recorded.
std::string ResolveSidePresetId(const PopoverPrimitiveState* state, const std::string& primaryKey,
                                const std::string& fallback) {
  if (state == nullptr) return fallback;
  const std::string group = primaryKey.substr(0, primaryKey.size() - 8);  // without ".presets"
  const std::string prefix = group + ".preset.";
  const std::string* primary = FindChipSelection(state, primaryKey);
  if (primary != nullptr && !primary->empty() && primary->starts_with(prefix)) {
    return primary->substr(prefix.size());
  }
  // Reached when the primary row holds no chip of this group. A recorded secondary row then
  // decides alone, so a cleared chip does not jump back to the default.
  if (const std::string* secondary = FindChipSelection(state, group + ".secondary-presets")) {
    return secondary->starts_with(prefix) ? secondary->substr(prefix.size()) : std::string();
  }
  return primary != nullptr ? std::string() : fallback;
}

// The preset id and field text of a cue-number control; `number` receives the number shown.
std::pair<std::string, std::string> ResolveSideCueField(
    const PopoverPrimitiveState* state, const SidePlans& plans, const std::string& fieldKey,
    const std::string& selected, const std::string& fallback, double* number) {
  const std::string& chosen = selected.empty() ? fallback : selected;
  const std::optional<double> chosenNumber = plans.Of(chosen);
  // Typed text wins, and the chip is then derived from it. If the insert and end plans format as
  // "5" and "8", typing 8 picks "next-num" even when "auto" was chosen. The chosen id is tried
  // first, so it stays when both plans give the same number.
  if (const std::string* typed = FindFieldText(state, fieldKey)) {
    std::string presetId;
    if (!typed->empty()) {
      for (std::string_view id : {std::string_view(chosen), std::string_view(fallback),
                                  std::string_view("auto"), std::string_view("next-num")}) {
        const std::optional<double> planned = plans.Of(id);
        if (!id.empty() && planned && FormatCueNumber(*planned) == *typed) {
          presetId = id;
          break;
        }
      }
    }
    if (number != nullptr) {
      if (const std::optional<double> read = ReadLeadingNumber(*typed)) *number = *read;
    }
    return {std::move(presetId), *typed};
  }
  // The chip stays chosen when its plan gives no number, so a rebuild does not switch chips.
  if (!chosenNumber) return {chosen, ""};
  if (number != nullptr) *number = *chosenNumber;
  return {chosen, FormatCueNumber(*chosenNumber)};
}

}  // namespace

AddCuesPopoverContext ResolveSideAddPopover(const ShowProject& project,
                                            const ui::RibbonToolState& tools,
                                            const std::string& actionId,
                                            const PopoverPrimitiveState* openState) {
  AddCuesPopoverContext context;
  context.popoverId = actionId;
  if (openState != nullptr) {
    const auto mode = openState->selectedOptions.find("add-cues.mode");
    context.addMode =
        mode != openState->selectedOptions.end() && mode->second == "add-cues.multi" ? 1 : 0;
  }
  const Sequence* sequence = FindSequence(project, GetActiveSequenceId(project));
  context.title = sequence != nullptr && !sequence->name.empty() ? sequence->name : "Sequence";
  // Without an active sequence there is nothing to number against, so just the id, title and mode
  // are set.
  if (sequence == nullptr) return context;

  const SelectionIdSet& selected = project.selection.SelectedIds(SelectionEntityKind::kCue);
  SidePlans plans;
  plans.insert = PlanCueInsertNumberAfterSelection(project, sequence->id, selected);
  plans.atEnd = PlanCueAtEndIntegerNumber(*sequence);
  // A plan past the last cue number is no number the popover can offer.
  for (std::optional<double>* plan : {&plans.insert, &plans.atEnd}) {
    if (*plan && !IsValidCueNumber(**plan)) plan->reset();
  }
  const bool atEnd = IsCueSelectionAtSequenceEnd(project, sequence->id, selected);
  const std::string defaultPreset = atEnd ? "next-num" : "auto";

  auto [singlePreset, singleText] = ResolveSideCueField(
      openState, plans, "add-cues.single.cue.field",
      ResolveSidePresetId(openState, "add-cues.single.cue.presets", defaultPreset), defaultPreset,
      nullptr);
  context.singleCuePresetId = std::move(singlePreset);
  context.singleCueFieldText = std::move(singleText);
  if (context.singleCueFieldText != "-") context.singleCueNumberText = context.singleCueFieldText;
  context.singleAddDisabled = !ParseCueNumberFieldText(context.singleCueFieldText).has_value();

  // Brings the stored count into 1 to 99: 0 becomes 1 and 150 becomes 99. It serves both as the
  // starting text and as the fallback handed to ParseBatchCount.
  const int fallbackCount = std::clamp(tools.addCount, 1, 99);
  std::string countText = std::to_string(fallbackCount);
  if (openState != nullptr) {
    // The empty fallback makes "no chip" visible, so typed text gets its turn. The chip outranks
    // the text here, the reverse of the cue-number fields: chip 5 with 7 typed gives 5.
    const std::string chip = ResolveSidePresetId(openState, "add-cues.multi.count.presets", "");
    const std::string* typed = FindFieldText(openState, "add-cues.multi.count.field");
    if (!chip.empty()) {
      countText = chip;
    } else if (typed != nullptr && !typed->empty()) {
      countText = *typed;
    }
  }
  const int count = ParseBatchCount(countText, fallbackCount, 99);
  context.multiCueCount = count;
  context.multiCountText = std::to_string(count);

  // Seeds `start` with the default chip's plan. ResolveSideCueField replaces it when the typed
  // text or the chosen chip gives a number, and otherwise leaves it as it is.
  const std::optional<double> chosenPlan = atEnd ? plans.atEnd : plans.insert;
  double start = chosenPlan.value_or(kNoCue);
  auto [startPreset, startText] = ResolveSideCueField(
      openState, plans, "add-cues.multi.start.field",
      ResolveSidePresetId(openState, "add-cues.multi.start.presets", defaultPreset), defaultPreset,
      &start);
  context.multiStartPresetId = std::move(startPreset);
  context.multiStartFieldText = std::move(startText);

  const std::string selectedStep =
      ResolveSidePresetId(openState, "add-cues.multi.step.presets", "1");
  context.multiStepPresetId = selectedStep.empty() ? "1" : selectedStep;
  // This popover has no "none" step chip.
  const StepPresetValue stepPreset =
      StepPresetText(context.multiStepPresetId == "none" ? "1" : context.multiStepPresetId);
  context.multiStepFieldText = std::string(stepPreset.text);
  std::optional<double> step = stepPreset.step.value_or(1.0);
  bool seriesInvalid = !ParseCueNumberFieldText(context.multiStartFieldText).has_value();
  // A typed step counts whenever it is there, as a plain progression from the start.
  const bool plain = FindFieldText(openState, "add-cues.multi.step.field") != nullptr;
  // An entry that exists but is empty also counts as typed. If the text gives no step, no series
  // is planned and adding is disabled.
  if (plain) {
    step = ParseCueStepFieldText(*FindFieldText(openState, "add-cues.multi.step.field"));
    if (!step) seriesInvalid = true;
  }
  if (step) {
    const CueNumberSet existing(sequence);
    double previous = start;
    context.cuePlan.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      double candidate = kNoCue;
      // The first number is the start itself. A typed step of 1 from 1.5 gives 1.5, 2.5, 3.5,
      // computed from the start each time so that rounding does not build up. A step chip asks for
      // the next multiple after the previous number instead, so 1.5 is followed by 2 and 3.
      if (i == 0 || plain) {
        candidate = start + i * *step;
      } else if (std::isfinite(previous) && std::isfinite(*step)) {
        const double next = NextMultipleOfStep(previous, *step);
        if (IsValidCueNumber(next)) candidate = ClampCueNumber(next);
      }
      // A bad slot still gets an entry, so the plan keeps `count` entries, and one such slot is
      // enough to disable adding. `previous` is left as it was.
      if (!IsValidCueNumber(candidate)) {
        context.cuePlan.emplace_back(kNoCue, false);
        seriesInvalid = true;
        continue;
      }
      // The clamped number is the one stored, compared and stepped from. A number that already
      // exists is flagged in its entry but does not make the series invalid.
      const double number = ClampCueNumber(candidate);
      context.cuePlan.emplace_back(number, existing.Contains(number));
      previous = number;
    }
  }
  context.multiAddDisabled = seriesInvalid;
  return context;
}

// Fills `out` without testing view or host, so the caller must first have matched the cues view
// and its "add" action.
void TryBuildSideAddPopover(const ShowProject& project, const ui::RibbonToolState& tools,
                            ui::TableView /*view*/, RibbonHost /*host*/,
                            const std::string& actionId, RibbonPopoverPresentation& out,
                            const PopoverPrimitiveState* openState) {
  FillRibbonPopoverPresentation(
      BuildAddCuesPopoverRequest(ResolveSideAddPopover(project, tools, actionId, openState)), out);
}

bool TryBuildCueNotesPopover(const ShowProject& project, ui::TableView view, RibbonHost host,
                             const std::string& actionId, RibbonPopoverPresentation& out) {
  if (view != ui::TableView::kCues || actionId != MakeRibbonActionId(host, view, "notes")) {
    return false;
  }
  const Cue* cue = FindPrimaryCue(project);
  if (cue == nullptr) return false;
  FillRibbonPopoverPresentation(
      BuildNotesPopoverRequest(NotesPopoverContext{
          .popoverId = actionId, .notesText = cue->notes, .placeholder = "Enter notes..."}),
      out);
  return true;
}

bool TryBuildCueDurationPopover(const ShowProject& project, ui::TableView view, RibbonHost host,
                                const std::string& actionId, const char* actionName,
                                RibbonPopoverPresentation& out) {
  // The cue is checked for existence alone; its current fade or delay is not passed to the keypad.
  if (actionId != MakeRibbonActionId(host, view, actionName) ||
      FindPrimaryCue(project) == nullptr) {
    return false;
  }
  BuildFadeDelayPresentation(actionId, out);
  return true;
}

void BuildFadeDelayPresentation(const std::string& actionId, RibbonPopoverPresentation& out) {
  FillRibbonPopoverPresentation(
      BuildFadeDelayInputPopoverRequest(FadeDelayInputPopoverContext{
          .popoverId = actionId, .sectionTitle = "Fade (delay) in / out"}),
      out);
}

}  // namespace vlt3
