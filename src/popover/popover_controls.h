#pragma once

// Control makers and preset tables shared by the popover request builders. Internal to the
// popover layer.

#include <string>
#include <vector>

#include "popover/cue_plan_preview.h"
#include "popover/popover_items.h"

namespace vlt3::popover_internal {

struct CuePresetSpec {
  const char* id;
  const char* label;
};

// The nine presets for the number of a new cue; the first four form the first chip row.
const std::vector<CuePresetSpec>& CuePresetSpecs();
// The seven presets for the step between the cues of a multi-cue plan.
const std::vector<CuePresetSpec>& CueStepPresetSpecs();
// The count control's chips; each is both value and label.
const std::vector<std::string>& CountPresetValues();

// A chip of a preset table: id groupId + ".preset." + the preset's id.
PopoverChip PresetChip(const std::string& groupId, const CuePresetSpec& preset,
                       const std::string& selectedId);
// A control with its ids and field text set, no chips yet.
PopoverControlGroup EmptyGroup(const std::string& id, const std::string& label,
                               const std::string& fieldText);
PopoverControlGroup CuePresetControl(const std::string& id, const std::string& label,
                                     const std::string& fieldText,
                                     const std::string& selectedPresetId);
PopoverControlGroup CountControl(const std::string& id, const std::string& countText,
                                 const std::string& label);
PopoverControlGroup CueStepControl(const std::string& id, const std::string& fieldText,
                                   const std::string& selectedPresetId, bool stepDisabled);
PopoverControlGroup Control(std::string id, std::string label, std::string fieldText,
                            PopoverFieldWidth fieldWidth, std::vector<std::string> presetLabels,
                            std::string selectedPresetLabel,
                            std::vector<std::string> secondaryLabels,
                            std::string selectedSecondaryLabel);
// Chips numbered by position: prefix + "." + index.
std::vector<PopoverChip> Chips(const std::string& idPrefix, const std::vector<std::string>& labels,
                               const std::string& selectedLabel);
PopoverTokenChipRow TokenRow(std::string id, std::string selectionKey,
                             std::vector<std::string> tokens, std::string selectedToken,
                             bool compactSpacing);

// Start presets that leave no room for a step between the cues.
bool StartCuePresetDisablesStep(const std::string& startPresetId);
// Distinct numbers of the plan's cues that do not exist yet.
int CountCuesToCreateInPlan(const CuePlan& plan);

}  // namespace vlt3::popover_internal
