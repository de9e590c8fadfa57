#include "popover/popover_state.h"

#include <string_view>

#include "popover/popover_item_rules.h"

namespace vlt3 {

PopoverPrimitiveState SeedPopoverPrimitiveState(
    const std::unordered_map<std::string, std::string>& initialValues) {
  PopoverPrimitiveState state;
  state.initialValues = initialValues;
  return state;
}

namespace {

const PopoverChip* FirstDefaultChip(const std::vector<PopoverChip>& chips) {
  for (const PopoverChip& chip : chips) {
    if (chip.selectedByDefault) return &chip;
  }
  return nullptr;
}

bool HasContextDefaults(const std::string& groupId) {
  const std::string_view id = groupId;
  return id.starts_with("add-events.") || id.starts_with("add-cues.");
}

}  // namespace

void MergePopoverPrimitiveStateForUpdate(
    PopoverPrimitiveState& state, const std::vector<PopoverPrimitive>& newPrimitives,
    const std::unordered_map<std::string, std::string>& newInitialValues) {
  for (const auto& [key, value] : newInitialValues) state.initialValues.try_emplace(key, value);

  for (const PopoverPrimitive& primitive : newPrimitives) {
    const auto* group = std::get_if<PopoverControlGroup>(&primitive.value);
    if (group == nullptr || !HasContextDefaults(group->id)) continue;
    const std::string primaryKey = popover_internal::ControlGroupPrimaryKey(*group);
    const std::string secondaryKey = popover_internal::ControlGroupSecondaryKey(*group);
    if (const PopoverChip* chip = FirstDefaultChip(group->presets)) {
      state.selectedChoices[primaryKey] = chip->id;
      state.selectedChoices.erase(secondaryKey);
    } else if (const PopoverChip* chip2 = FirstDefaultChip(group->secondaryPresets)) {
      state.selectedChoices[secondaryKey] = chip2->id;
      state.selectedChoices.erase(primaryKey);
    } else {
      state.selectedChoices.erase(primaryKey);
      state.selectedChoices.erase(secondaryKey);
    }
  }
}

}  // namespace vlt3
