/*
 * Creates the state of a newly opened popover and carries it over when the popover is rebuilt in
 * place. The merge works in a fixed order: hidden values are added, then choices the new list
 * cannot honour are dropped, then the add-events and add-cues groups are reset to their default
 * chips. Dropping an entry is how a default is restored, since an absent key means that the item's
 * own default applies.
 */
#include "popover/popover_state.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "popover/popover_item_rules.h"

namespace vlt3 {

PopoverPrimitiveState SeedPopoverPrimitiveState(
    const std::unordered_map<std::string, std::string>& initialValues) {
  PopoverPrimitiveState state;
  state.initialValues = initialValues;
  return state;
}

namespace {

// The first marked chip wins when several are marked. The pointer leads into `chips`, so it is
// valid only while that vector is unchanged.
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

// A kept choice of a row that the rebuilt list no longer offers, or offers disabled, would hand
// the caller a record the user can no longer pick: it falls back to the list's own default.
void DropChoicesNoLongerOffered(PopoverPrimitiveState& state,
                                const std::vector<PopoverPrimitive>& newPrimitives) {
  // A group's options are spread over several rows, so the enabled ids are gathered first and
  // compared afterwards. A group whose rows are all disabled still gets an empty set here, which
  // makes its stored choice drop out.
  std::unordered_map<std::string, std::unordered_set<std::string>> enabledOptions;
  for (const PopoverPrimitive& primitive : newPrimitives) {
    if (const auto* row = std::get_if<PopoverOptionRow>(&primitive.value)) {
      auto& enabled = enabledOptions[popover_internal::OptionGroupKey(*row)];
      if (!row->disabled) enabled.insert(row->id);
    } else if (const auto* list = std::get_if<PopoverInsetList>(&primitive.value)) {
      const auto chosen = state.selectedChoices.find(list->id);
      if (chosen == state.selectedChoices.end()) continue;
      const bool offered = std::any_of(list->rows.begin(), list->rows.end(), [&](const auto& r) {
        return r.id == chosen->second && !r.disabled;
      });
      if (!offered) state.selectedChoices.erase(chosen);
    }
  }
  // Groups that have no row in the new list are not visited, so their stored choice stays.
  for (const auto& [groupKey, enabled] : enabledOptions) {
    const auto chosen = state.selectedOptions.find(groupKey);
    if (chosen != state.selectedOptions.end() && !enabled.contains(chosen->second)) {
      state.selectedOptions.erase(chosen);
    }
  }
}

}  // namespace

void MergePopoverPrimitiveStateForUpdate(
    PopoverPrimitiveState& state, const std::vector<PopoverPrimitive>& newPrimitives,
    const std::unordered_map<std::string, std::string>& newInitialValues) {
  for (const auto& [key, value] : newInitialValues) state.initialValues.try_emplace(key, value);
  DropChoicesNoLongerOffered(state, newPrimitives);

  for (const PopoverPrimitive& primitive : newPrimitives) {
    const auto* group = std::get_if<PopoverControlGroup>(&primitive.value);
    if (group == nullptr || !HasContextDefaults(group->id)) continue;
    const std::string primaryKey = popover_internal::ControlGroupPrimaryKey(*group);
    const std::string secondaryKey = popover_internal::ControlGroupSecondaryKey(*group);
    // One group keeps at most one chosen chip across its two preset rows: setting one key erases
    // the other, and a default among the primary presets wins over one among the secondary
    // presets.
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
