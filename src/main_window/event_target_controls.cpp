/*
 * Fills the start and step presets and texts of the assign or renumber group in the popover
 * context, then turns that context into a preview line and an Apply check. Values come from the
 * popover state where it has them, and otherwise from defaults worked out from the project and the
 * selected events. Both groups share one routine that settles the start preset, then the step,
 * then the start text, as each depends on the one before. The preview and the Apply check build
 * their plans afresh from the context and state passed in.
 */
#include "main_window/event_target_controls.h"

#include <cmath>
#include <optional>

#include "main_window/cue_loose_readers.h"
#include "main_window/event_target_cue_plans.h"
#include "model/default_names.h"
#include "ribbon_model/popover_field_parsers.h"

namespace vlt3 {
namespace {

// One numbering group's members of the context.
struct GroupMembers {
  std::string& startPreset;
  std::string& startText;
  std::string& stepPreset;
  std::string& stepText;
};

MultiTargetCuePlan GroupPlan(const ShowProject& project, const SelectionIdSet& eventIds,
                             std::string_view prefix, const CueTargetPopoverContext& context,
                             const PopoverPrimitiveState& state, bool renumber) {
  return renumber ? BuildRenumberCuePlan(project, eventIds, prefix, context, state)
                  : BuildAssignCreateCuePlan(project, eventIds, prefix, context, state);
}

// Gives the number of the first listed event that has a target cue, or an empty string when none
// has one, which sends the caller on to its other sources.
std::string FirstTargetNumberText(const ShowProject& project, const SelectionIdSet& eventIds) {
  for (const SelectedEventTimelineItem& item :
       BuildSelectedTargetCapableEvents(project, eventIds, false)) {
    if (!item.target.cueId.empty()) return FormatCueNumber(item.target.cueNumber);
  }
  return {};
}

// A null state means there are no popover choices to read, so the defaults apply throughout. Start
// text is tried in order: typed text, the first target's number for "auto", a dash for "none" or a
// number from a trial plan, and last the insert plan for "auto".
void ConfigureGroup(const ShowProject& project, const SelectionIdSet& eventIds,
                    std::string_view prefix, const PopoverPrimitiveState* state,
                    CueTargetPopoverContext& context, bool renumber) {
  // The members are references, so assignments to the group write straight into the context.
  GroupMembers group = renumber
                           ? GroupMembers{context.renumberStartPresetId, context.renumberStartText,
                                          context.renumberStepPresetId, context.renumberStepText}
                           : GroupMembers{context.assignStartPresetId, context.assignStartText,
                                          context.assignStepPresetId, context.assignStepText};
  // With a prefix of "p", the renumber group reads its state under "p.renumber.start" and
  // "p.renumber.step", which keeps it apart from the assign group's choices.
  const std::string base = std::string(prefix) + (renumber ? ".renumber" : ".assign");
  const std::string startGroup = base + ".start";
  const std::string stepGroup = base + ".step";

  std::string startPreset =
      state != nullptr ? PopoverControlPresetSpec(*state, startGroup, "auto") : "auto";
  if (startPreset.empty()) startPreset = "auto";
  // The default step depends on the start preset, so the start has to be settled first. An empty
  // preset spec is treated as absent in both cases.
  const std::string defaultStep =
      DefaultAssignStepSpecForStartPreset(project, eventIds, startPreset);
  std::string stepPreset =
      state != nullptr ? PopoverControlPresetSpec(*state, stepGroup, defaultStep) : defaultStep;
  if (stepPreset.empty()) stepPreset = defaultStep;
  group.startPreset = startPreset;
  group.stepPreset = stepPreset;

  const std::optional<std::string> typedStep =
      state != nullptr ? PopoverControlFieldText(*state, stepGroup) : std::nullopt;
  // Typed text is shown exactly as entered, even when empty. Otherwise "next-in-seq" shows a
  // marker in place of a step, and other starts show the text of the step preset.
  if (typedStep) {
    group.stepText = *typedStep;
  } else if (startPreset == "next-in-seq") {
    group.stepText = "[seq]";
  } else {
    group.stepText = std::string(StepPresetText(stepPreset).text);
  }

  // A typed start ends the work here, so a field the user has emptied is not refilled with a
  // suggestion.
  if (const std::optional<std::string> typedStart =
          state != nullptr ? PopoverControlFieldText(*state, startGroup) : std::nullopt) {
    group.startText = *typedStart;
    return;
  }
  std::string startText;
  if (startPreset == "auto") startText = FirstTargetNumberText(project, eventIds);
  if (startText.empty()) {
    if (startPreset == "none") {
      startText = "-";
    } else {
      // The trial plan uses a copy with the start text cleared and an empty popover state, so an
      // earlier start text cannot feed back into the suggestion. The copy already holds the
      // presets and step text set above, which is why they are filled first.
      CueTargetPopoverContext suggestion = context;
      (renumber ? suggestion.renumberStartText : suggestion.assignStartText).clear();
      const MultiTargetCuePlan plan =
          GroupPlan(project, eventIds, prefix, suggestion, PopoverPrimitiveState{}, renumber);
      for (const auto& [number, exists] : plan.previewEntries) {
        // NaN marks an entry without a usable number. Entries of NaN, 4 and 5 suggest "4".
        if (!std::isnan(number)) {
          startText = FormatCueNumber(number);
          break;
        }
      }
    }
  }
  if (startText.empty() && startPreset == "auto") {
    if (const auto insert = ResolveAssignCreateInsertPlan(project, eventIds)) {
      startText = FormatCueNumber(insert->startNumber);
    }
  }
  group.startText = std::move(startText);
}

}  // namespace

// Starts that do not count upwards get "none", and the "inc-" starts get the step in their own
// name, so "inc-0-01" gives "0-01". For "auto" the insert plan's step is used if there is such a
// plan; it falls through to "1" otherwise, as do unknown specs.
std::string DefaultAssignStepSpecForStartPreset(const ShowProject& project,
                                                const SelectionIdSet& eventIds,
                                                std::string_view startSpec) {
  if (startSpec == "none" || startSpec == "repeat" || startSpec == "next-in-seq" ||
      startSpec == "static") {
    return "none";
  }
  if (startSpec == "inc-0-1") return "0-1";
  if (startSpec == "inc-0-01") return "0-01";
  if (startSpec == "inc-0-001") return "0-001";
  if (startSpec == "auto") {
    if (const auto insert = ResolveAssignCreateInsertPlan(project, eventIds)) {
      return std::string(CueStepSpecFromPresetKind(insert->step));
    }
  }
  return "1";
}

void ConfigureAssignCreateCueControls(const ShowProject& project, const SelectionIdSet& eventIds,
                                      std::string_view prefix, const PopoverPrimitiveState* state,
                                      CueTargetPopoverContext& context) {
  ConfigureGroup(project, eventIds, prefix, state, context, false);
}

void ConfigureRenumberCueControls(const ShowProject& project, const SelectionIdSet& eventIds,
                                  std::string_view prefix, const PopoverPrimitiveState* state,
                                  CueTargetPopoverContext& context) {
  ConfigureGroup(project, eventIds, prefix, state, context, true);
}

std::string MultiTargetPreviewText(const ShowProject& project, const SelectionIdSet& eventIds,
                                   std::string_view prefix, const CueTargetPopoverContext& context,
                                   const PopoverPrimitiveState& state, bool renumber) {
  const MultiTargetCuePlan plan = GroupPlan(project, eventIds, prefix, context, state, renumber);
  // A failed plan shows its message, prefixed with "Cues: " unless the message is marked to stand
  // alone. A failed plan without a message falls through and shows its entries.
  if (!plan.ok && !plan.message.empty()) {
    return plan.messageStandsAlone ? plan.message : "Cues: " + plan.message;
  }
  std::string text = FormatCuesPreview(plan.previewEntries, 0, true);
  // Skipped events are mentioned when there are some, for instance "; skipped 2" after the
  // numbers.
  if (plan.skippedCount > 0) text += "; skipped " + std::to_string(plan.skippedCount);
  return text;
}

bool RenumberModeDisablesApply(const ShowProject& project, const SelectionIdSet& eventIds,
                               std::string_view prefix, const CueTargetPopoverContext& context,
                               const PopoverPrimitiveState& state) {
  const auto mode = state.selectedOptions.find(std::string(prefix) + ".mode");
  // With no mode chosen, this check does not hold Apply back. The same goes for modes other than
  // renumber, and the plan is not built for them.
  if (mode == state.selectedOptions.end() || mode->second.empty()) return false;
  if (mode->second != std::string(prefix) + ".renumber") return false;
  return !BuildRenumberCuePlan(project, eventIds, prefix, context, state).ok;
}

}  // namespace vlt3
