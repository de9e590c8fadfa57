#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "popover/popover_items.h"

namespace vlt3 {

// The runtime state of one open popover: everything the user changed, keyed by item or part id.
// An absent key means the item's own default applies.
struct PopoverPrimitiveState {
  std::unordered_map<std::string, bool> sectionExpanded;
  std::unordered_map<std::string, bool> toggleValues;
  std::unordered_map<std::string, bool> checkboxValues;
  std::unordered_map<std::string, std::string> textValues;
  std::unordered_map<std::string, int> scrollOffsets;
  std::unordered_map<std::string, int> scrollMaxOffsets;
  std::unordered_map<std::string, int> scrollSteps;
  std::unordered_map<std::string, std::string> selectedOptions;
  std::unordered_map<std::string, std::string> selectedChoices;
  std::unordered_map<std::string, std::string> initialValues;

  std::string hoverPrimitiveId;
  std::string hoverPartId;
  int hoverPart = 0;
  int hoverPartIndex = -1;
  std::string focusPrimitiveId;
  std::string focusPartId;
  int focusPart = 0;
  int focusPartIndex = -1;
};

// A fresh state for a newly opened popover: every map empty, no hover or focus, and the
// request's hidden values copied in.
PopoverPrimitiveState SeedPopoverPrimitiveState(
    const std::unordered_map<std::string, std::string>& initialValues);

// An in-place update with the same popover id keeps the user's choices. New hidden values are
// added without overwriting old ones, and the add-events and add-cues control groups go back to
// the new list's default chips (their field texts stay), since those defaults follow the
// surrounding context. A chosen option or list row that the new list no longer offers, or offers
// disabled, is forgotten so that its item's default applies.
void MergePopoverPrimitiveStateForUpdate(
    PopoverPrimitiveState& state, const std::vector<PopoverPrimitive>& newPrimitives,
    const std::unordered_map<std::string, std::string>& newInitialValues);

}  // namespace vlt3
