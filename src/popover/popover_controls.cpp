/*
 * Builds the labelled controls and chip rows that popover builders put in their lists. EmptyGroup
 * derives a control's keys from its id, and the makers then add a width and chips, taken from a
 * preset table or from plain labels. Table presets are selected by preset id, the other chips by
 * their text. The preset ids are also matched literally in the rule that disables the step and in
 * the static preset's check, so renaming one means changing those places too.
 */
#include "popover/popover_controls.h"

#include <cmath>
#include <string_view>

namespace vlt3::popover_internal {

namespace {

constexpr double kSameCueNumberTolerance = 1e-9;

bool SameCueNumber(double a, double b) { return std::fabs(a - b) <= kSameCueNumberTolerance; }

}  // namespace

// A selected id that matches no preset simply leaves the chips unmarked.
PopoverChip PresetChip(const std::string& groupId, const CuePresetSpec& preset,
                       const std::string& selectedId) {
  return PopoverChip{.id = groupId + ".preset." + preset.id,
                     .label = preset.label,
                     .selectedByDefault = selectedId == preset.id};
}

// An id of "step" yields the keys "step.field" and "step.presets". The field width is left for the
// caller to set.
PopoverControlGroup EmptyGroup(const std::string& id, const std::string& label,
                               const std::string& fieldText) {
  PopoverControlGroup group;
  group.id = id;
  group.label = label;
  group.fieldId = id + ".field";
  group.fieldText = fieldText;
  group.presetsKey = id + ".presets";
  return group;
}

const std::vector<CuePresetSpec>& CuePresetSpecs() {
  // Order matters: CuePresetControl splits this table by index, so inserting an entry near the
  // front pushes another into the second chip row. The table is a function-local static, so the
  // returned reference stays valid after the call.
  static const std::vector<CuePresetSpec> kSpecs = {
      {"none", "None"},         {"auto", "Insert"},
      {"repeat", "Repeat"},     {"next-in-seq", "Next in Seq"},
      {"next-num", "Next num"}, {"inc-0-1", "+.1"},
      {"inc-0-01", "+.01"},     {"inc-0-001", "+.001"},
      {"static", "Static #"},
  };
  return kSpecs;
}

const std::vector<CuePresetSpec>& CueStepPresetSpecs() {
  // Ids write the decimal point as a dash: "0-5" is the chip labelled ".5".
  static const std::vector<CuePresetSpec> kSpecs = {
      {"none", "None"}, {"0-001", ".001"}, {"0-01", ".01"}, {"0-1", ".1"},
      {"0-5", ".5"},    {"1", "1"},        {"10", "10"},
  };
  return kSpecs;
}

const std::vector<std::string>& CountPresetValues() {
  static const std::vector<std::string> kValues = {"2", "3", "4", "8", "16"};
  return kValues;
}

PopoverControlGroup CuePresetControl(const std::string& id, const std::string& label,
                                     const std::string& fieldText,
                                     const std::string& selectedPresetId) {
  PopoverControlGroup group = EmptyGroup(id, label, fieldText);
  group.fieldWidth = kPopoverFieldNarrow;
  group.secondaryPresetsKey = id + ".secondary-presets";
  const std::vector<CuePresetSpec>& presets = CuePresetSpecs();
  // Indexes 0 to 3, "none" to "next-in-seq", go to the first row and the remaining five to the
  // second.
  for (std::size_t i = 0; i < presets.size(); ++i) {
    (i < 4 ? group.presets : group.secondaryPresets)
        .push_back(PresetChip(id, presets[i], selectedPresetId));
  }
  // A typed cue number only makes sense with the static preset.
  group.presetKeepsFieldText = [staticChipId = id + ".preset.static"](const std::string& chipId) {
    // The chip id is captured by value because the function object outlives this call.
    return chipId == staticChipId;
  };
  return group;
}

PopoverControlGroup CountControl(const std::string& id, const std::string& countText,
                                 const std::string& label) {
  PopoverControlGroup group = EmptyGroup(id, label, countText);
  group.fieldWidth = kPopoverFieldNarrow;
  // The comparison is on text, not on the number: "4" marks a chip, while "04" and "5" mark none.
  for (const std::string& value : CountPresetValues()) {
    group.presets.push_back(PopoverChip{
        .id = id + ".preset." + value, .label = value, .selectedByDefault = value == countText});
  }
  return group;
}

PopoverControlGroup CueStepControl(const std::string& id, const std::string& fieldText,
                                   const std::string& selectedPresetId, bool stepDisabled) {
  std::string shownText = fieldText;
  // A disabled step hides the typed value but keeps the "[seq]" marker. With text "1" and preset
  // "1", disabling shows "None", marks the "none" chip and disables every chip.
  if (stepDisabled) shownText = fieldText == "[seq]" ? "[seq]" : "None";
  PopoverControlGroup group = EmptyGroup(id, "Cue step", shownText);
  group.fieldWidth = kPopoverFieldNarrow;
  group.fieldDisabled = stepDisabled;
  const std::string selected = stepDisabled ? "none" : selectedPresetId;
  for (const CuePresetSpec& preset : CueStepPresetSpecs()) {
    PopoverChip chip = PresetChip(id, preset, selected);
    chip.disabled = stepDisabled;
    group.presets.push_back(std::move(chip));
  }
  return group;
}

// Selects by label in both rows. The different id prefixes keep the two rows' chips apart, since
// each row numbers its own from 0. Empty secondary labels give an empty second row, but its key is
// set all the same.
PopoverControlGroup Control(std::string id, std::string label, std::string fieldText,
                            PopoverFieldWidth fieldWidth, std::vector<std::string> presetLabels,
                            std::string selectedPresetLabel,
                            std::vector<std::string> secondaryLabels,
                            std::string selectedSecondaryLabel) {
  PopoverControlGroup group = EmptyGroup(id, label, fieldText);
  group.fieldWidth = fieldWidth;
  group.secondaryPresetsKey = id + ".secondary-presets";
  group.presets = Chips(id + ".preset", presetLabels, selectedPresetLabel);
  group.secondaryPresets = Chips(id + ".secondary-preset", secondaryLabels, selectedSecondaryLabel);
  return group;
}

// Ids come from the position, so inserting a label shifts the ids of those after it. Equal labels
// get different ids but are marked together if they match the selection.
std::vector<PopoverChip> Chips(const std::string& idPrefix, const std::vector<std::string>& labels,
                               const std::string& selectedLabel) {
  std::vector<PopoverChip> chips;
  chips.reserve(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    chips.push_back(PopoverChip{.id = idPrefix + "." + std::to_string(i),
                                .label = labels[i],
                                .selectedByDefault = labels[i] == selectedLabel});
  }
  return chips;
}

PopoverTokenChipRow TokenRow(std::string id, std::string selectionKey,
                             std::vector<std::string> tokens, std::string selectedToken,
                             bool compactSpacing) {
  PopoverTokenChipRow row;
  // The chips need the row id as their prefix, so they are built before the id is moved away.
  row.chips = Chips(id + ".chip", tokens, selectedToken);
  row.id = std::move(id);
  row.selectionKey = std::move(selectionKey);
  row.compactSpacing = compactSpacing;
  return row;
}

// Compares against ids from CuePresetSpecs. The remaining presets, "auto", "next-num" and the
// "inc-" ones, keep the step enabled, and so does an unknown id.
bool StartCuePresetDisablesStep(const std::string& startPresetId) {
  return startPresetId == "none" || startPresetId == "repeat" || startPresetId == "next-in-seq" ||
         startPresetId == "static";
}

// For a plan of 5 (existing), 6, 6, NaN and 7 the result is 2, for cues 6 and 7. An empty plan
// gives 0.
int CountCuesToCreateInPlan(const CuePlan& plan) {
  std::vector<double> counted;
  for (const auto& [number, exists] : plan) {
    // NaN must be dropped before the duplicate check: it equals nothing, itself included, so each
    // one would count as a new cue.
    if (std::isnan(number) || exists) continue;
    bool seen = false;
    // Searches linearly because numbers match within a tolerance, which exact lookup would miss.
    for (double other : counted) seen = seen || SameCueNumber(other, number);
    if (!seen) counted.push_back(number);
  }
  return static_cast<int>(counted.size());
}

}  // namespace vlt3::popover_internal
