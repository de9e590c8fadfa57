#pragma once

// Which clicked parts of a popover are text fields, where their text lives in the state, and
// the value rules of the add-count fields.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "popover/popover_interaction.h"
#include "popover/popover_items.h"
#include "popover/popover_state.h"
#include "ui/ui_win_types.h"

namespace vlt3 {

enum PopoverTextEditKind : int {
  kPopoverTextEditNone = 0,
  kPopoverTextEditSingleLine = 1,
  kPopoverTextEditMultiLine = 2,
  kPopoverTextEditFilter = 3,
};

struct PopoverPrimitiveEditDescriptor {
  bool valid = false;
  int kind = kPopoverTextEditNone;
  std::string primitiveId;
  std::string partId;
  std::string valueKey;  // the text's key in the state, and the identity of the edit
  RECT rect{};
  std::string text;
  int textInsetLeft = 0;
  int textInsetRight = 0;
  int scrollOffset = 0;  // notes only
  int scrollStep = 1;
  bool placeCaretAtPoint = false;
  POINT caretPoint{};
};

// True when the hit names an editable text part with a non-empty rectangle.
bool ResolvePopoverPrimitiveEditDescriptor(const std::vector<PopoverPrimitive>& primitives,
                                           const PopoverPrimitiveState& state,
                                           const PopoverPrimitiveHitResult& hit, int dpi,
                                           PopoverPrimitiveEditDescriptor& descriptor);

// Stores a text; typing into a control group's field deselects its preset chips. True when
// something changed.
bool SetPopoverPrimitiveText(PopoverPrimitiveState& state, const std::string& key,
                             const std::string& text);

// The upper bound of a count field (100 new events, 99 new cues), none for any other key.
std::optional<int> PopoverCountFieldBound(std::string_view key);
// A count field's text as stored: the leading decimal number after blanks, clamped to
// 1..bound, or "" when there is none. Digits are read saturating, so no length overflows.
std::string NormalizePopoverCountText(std::string_view text, int bound);

}  // namespace vlt3
