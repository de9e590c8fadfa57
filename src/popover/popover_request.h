#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "popover/popover_items.h"
#include "popover/popover_state.h"
#include "ui/ui_win_types.h"

namespace vlt3 {

// Why a popover closed; handed to the request's onDismiss.
enum class PopoverDismissReason : int {
  kProgram = 0,  // closed by the program, or its job is done
  kToggled = 1,  // its anchor was clicked again
  kEscape = 2,
  kOutsideOrCancel = 3,  // pointer pressed outside the panel, or the "cancel" footer button
  kFocusLost = 4,        // the host window lost the keyboard focus to another window
  kAnchorLost = 5,
};

// What a builder hands to the popover manager. Sizes are px at 96 dpi. Each callback with a
// bool result returns true when the popover has done its job and should close.
struct PopoverOpenRequest {
  std::string id;
  std::string title;
  RECT anchor{0, 0, 0, 0};
  int preferredWidth = 320;
  int preferredHeight = 180;
  int maxWidth = 0;
  int anchorGap = 0;
  std::vector<PopoverPrimitive> primitives;
  std::unordered_map<std::string, std::string> initialValues;

  std::function<void(PopoverDismissReason reason)> onDismiss;
  std::function<bool(const std::string& buttonId, PopoverPrimitiveState& state)> onFooterButton;
  std::function<bool(const std::string& splitButtonId, bool mainPart, PopoverPrimitiveState& state)>
      onFooterSplit;
  std::function<bool(const std::string& chipId, const std::string& chipLabel,
                     PopoverPrimitiveState& state)>
      onTokenChip;
  std::function<bool(const std::string& optionId, const std::string& groupKey,
                     PopoverPrimitiveState& state)>
      onOptionSelected;
  std::function<bool(const std::string& toggleId, PopoverPrimitiveState& state)> onToggle;
  std::function<bool(const std::string& listId, const std::string& rowId,
                     PopoverPrimitiveState& state)>
      onInsetListRow;
  std::function<bool(const std::string& itemId, const std::string& buttonId,
                     PopoverPrimitiveState& state)>
      onFieldAction;
  std::function<void(const std::string& key, const std::string& text, PopoverPrimitiveState& state)>
      onTextCommitted;

  bool keepTextEditOnUpdate = false;
  bool resetScrollOnUpdate = false;
  std::string submitButtonId;
  std::string initialFocusId;
  bool preferAbove = false;
};

}  // namespace vlt3
