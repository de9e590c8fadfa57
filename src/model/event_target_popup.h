#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/product_identity_index.h"
#include "model/show_project.h"

// The model side of the event-target field (the events table's target cell and the event-target
// popover): what a typed cue number offers, and carrying out the chosen action.
namespace vlt3 {

// Action keys besides a cue id ("" clears the target).
inline constexpr char kEventTargetCreateCueKey[] = "create-cue";
inline constexpr char kEventTargetRenameCueKey[] = "rename-cue";
inline constexpr char kEventTargetRenumberCueKey[] = "renumber-cue";

inline constexpr std::int32_t kEventTargetItemExisting = 0;
inline constexpr std::int32_t kEventTargetItemNewCue = 2;

struct EventTargetPopupItem {
  std::int32_t kind = kEventTargetItemExisting;
  std::string key;  // the cue's id; empty for the no-target row and the new-cue row
  std::string label;
  bool existing = true;  // false for the new-cue row, drawn as secondary
};

struct EventTargetPopupState {
  std::vector<EventTargetPopupItem> items;
  std::int32_t selectedIndex = -1;
  std::string numberText;  // canonical number, or the trimmed typed text when it is no number
  std::string cueNameText;
  std::string currentCueId;
  std::string currentCueNumberText;
  std::string primaryActionKey;
  std::string primaryText;  // the button's label, or the refusal when not enabled
  bool primaryEnabled = false;
};

struct EventTargetEditResult {
  bool changed = false;
  bool targetReplaced = false;  // the event's own cue gave way and went to retirement
  bool refused = false;
  std::string message;  // the refusal; empty on success
};

// Reads the model only. With `useTypedNumber` the typed text decides the number; otherwise the
// event's current cue, else the next free number of the track's sequence.
EventTargetPopupState BuildEventTargetPopup(const ShowProject& project, std::string_view trackId,
                                            std::string_view eventId, std::string_view numberText,
                                            bool useTypedNumber);

// Carries out an action key; new sequences and cues get product ids from the context. A refusal
// may leave in place what an earlier step created: the caller edits a copy of the model and
// commits only an unrefused, changed result.
EventTargetEditResult ApplyEventTargetRibbonEdit(ShowProject& project,
                                                 ModelMutationContext& context,
                                                 std::string_view trackId, std::string_view eventId,
                                                 bool applyActionKey, std::string_view actionKey,
                                                 std::string_view numberText);

}  // namespace vlt3
