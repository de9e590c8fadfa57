/*
 * Answers questions about popover items and their state: which options are selected, which items
 * and list rows show, how far a list scrolls, and which buttons may be activated. An entry in the
 * state overrides an option row's default or a list's own filter text, and the default applies
 * only while there is no entry. Lookups walk the item vector from the front and return pointers or
 * references into the caller's data, so these must not outlive a change to it. Measuring and
 * layout both use the inset list functions here, which keeps their heights and scroll ranges in
 * agreement.
 */
#include "popover/popover_item_rules.h"

#include <algorithm>

namespace vlt3::popover_internal {

namespace {

// Bytes outside A-Z pass unchanged, so the bytes of non-ASCII UTF-8 characters compare exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The two link checks of PrimitiveVisible without its handling of option details, which a footer
// never holds. An empty link sets no condition.
bool FooterVisibleByLinks(const PopoverPrimitive& primitive,
                          const std::vector<PopoverPrimitive>& primitives,
                          const PopoverPrimitiveState& state) {
  if (!primitive.visibleWhenOptionId.empty() &&
      !OptionIdSelected(primitive.visibleWhenOptionId, primitives, state)) {
    return false;
  }
  return primitive.nestedUnderOptionId.empty() ||
         OptionIdSelected(primitive.nestedUnderOptionId, primitives, state);
}

}  // namespace

// The reference points into the row, so the row must outlive it.
const std::string& OptionGroupKey(const PopoverOptionRow& row) {
  return row.groupId.empty() ? row.id : row.groupId;
}

// One map entry settles the whole group: with "g" stored as "b", row "a" of that group reads as
// unselected even if it is selectedByDefault. Without an entry each row answers from its own
// default.
bool OptionSelected(const PopoverOptionRow& row, const PopoverPrimitiveState& state) {
  const auto found = state.selectedOptions.find(OptionGroupKey(row));
  if (found != state.selectedOptions.end()) return found->second == row.id;
  return row.selectedByDefault;
}

// Only the selection counts, not whether the option row itself shows, so a hidden but selected row
// still satisfies the links to it.
bool OptionIdSelected(const std::string& optionId, const std::vector<PopoverPrimitive>& primitives,
                      const PopoverPrimitiveState& state) {
  const PopoverOptionRow* row = FindPrimitiveOptionRow(primitives, optionId);
  return row != nullptr && OptionSelected(*row, state);
}

// For option details the nestedUnderOptionId link is not read at all.
const std::string& NestingOptionId(const PopoverPrimitive& primitive) {
  if (const auto* details = std::get_if<PopoverOptionDetails>(&primitive.value)) {
    return details->optionId;
  }
  return primitive.nestedUnderOptionId;
}

bool IsPrimitiveNested(const PopoverPrimitive& primitive) {
  return !NestingOptionId(primitive).empty();
}

// Both links must hold: the visibleWhenOptionId row and the nesting row each have to be selected
// when they are named.
bool PrimitiveVisible(const PopoverPrimitive& primitive,
                      const std::vector<PopoverPrimitive>& primitives,
                      const PopoverPrimitiveState& state) {
  if (!primitive.visibleWhenOptionId.empty() &&
      !OptionIdSelected(primitive.visibleWhenOptionId, primitives, state)) {
    return false;
  }
  // Details with an empty optionId pass this check because the link looks unset, which is why they
  // are looked up again below.
  const std::string& nesting = NestingOptionId(primitive);
  if (!nesting.empty() && !OptionIdSelected(nesting, primitives, state)) return false;
  const auto* details = std::get_if<PopoverOptionDetails>(&primitive.value);
  if (details == nullptr) return true;
  // An empty option id still has to name an existing, selected row.
  return OptionIdSelected(details->optionId, primitives, state);
}

bool ContainsAsciiInsensitive(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  // Must come before the subtraction below, which is unsigned and would wrap for a needle longer
  // than the text.
  if (needle.size() > text.size()) return false;
  // Last start that still leaves room for the needle: 5 bytes of text and a needle of 3 give
  // starts 0 to 2.
  const std::size_t last = text.size() - needle.size();
  for (std::size_t start = 0; start <= last; ++start) {
    std::size_t i = 0;
    while (i < needle.size() && FoldAscii(text[start + i]) == FoldAscii(needle[i])) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

// A stored entry wins even when it is an empty string, so a filter cleared by the user does not
// fall back to the list's own text.
const std::string& InsetListFilterText(const PopoverInsetList& list,
                                       const PopoverPrimitiveState& state) {
  const auto found = state.textValues.find(list.id);
  return found != state.textValues.end() ? found->second : list.filterText;
}

// The pointers refer to list.rows and become invalid once that vector is changed.
std::vector<const PopoverInsetListRow*> VisibleInsetListRows(const PopoverInsetList& list,
                                                             const PopoverPrimitiveState& state) {
  const std::string& filter = InsetListFilterText(list, state);
  std::vector<const PopoverInsetListRow*> rows;
  // Only an unfiltered list has a result size known in advance.
  rows.reserve(filter.empty() ? list.rows.size() : 0);
  for (const PopoverInsetListRow& row : list.rows) {
    // Label and detail are searched separately, so a match cannot run from one into the other.
    if (filter.empty() || ContainsAsciiInsensitive(row.label, filter) ||
        ContainsAsciiInsensitive(row.detail, filter)) {
      rows.push_back(&row);
    }
  }
  return rows;
}

// Has to apply the same test as VisibleInsetListRows: the height is measured from this count,
// while the rows are laid out from that vector.
int CountVisibleInsetListRows(const PopoverInsetList& list, const PopoverPrimitiveState& state) {
  const std::string& filter = InsetListFilterText(list, state);
  if (filter.empty()) return static_cast<int>(list.rows.size());
  int count = 0;
  for (const PopoverInsetListRow& row : list.rows) {
    if (ContainsAsciiInsensitive(row.label, filter) ||
        ContainsAsciiInsensitive(row.detail, filter)) {
      ++count;
    }
  }
  return count;
}

// The viewport follows the content between two limits. At 96 dpi, 3 rows need 84 and get 104, 5
// rows get 140, and 6 rows need 168 and get 156.
int InsetListViewportHeightPx(int rowCount, int dpi) {
  const int total = rowCount * InsetListRowHeightPx(dpi);
  return std::clamp(total, ScalePx(104, dpi), ScalePx(156, dpi));
}

// Zero while all rows fit. At 96 dpi, 10 rows take 280 in a viewport of 156, leaving 124 to
// scroll.
int InsetListScrollMaxOffsetPx(int rowCount, int dpi) {
  const int total = rowCount * InsetListRowHeightPx(dpi);
  return std::max(0, total - InsetListViewportHeightPx(rowCount, dpi));
}

// With maxOffset 124 and step 28, an offset of 60 becomes 56, while 130 is clamped to 124 and
// stays there although 124 is no multiple of 28.
int ClampAndSnapScrollOffset(int offset, int maxOffset, int step) {
  if (maxOffset < 1) return 0;
  int c = std::min(offset, maxOffset);
  if (c < 1) c = 0;
  // A step below 2 needs no rounding, and leaving it out also keeps zero from becoming a divisor.
  // The end position is exempt so that the last row can be shown in full.
  if (step >= 2 && c != maxOffset) {
    c = ((c + step / 2) / step) * step;
    // Rounding up can pass the end: with maxOffset 20 and step 28, an offset of 15 rounds to 28
    // and is returned as 20.
    if (c >= maxOffset) return maxOffset;
    if (c < 1) return 0;
  }
  return c;
}

// The raw value, which may lie outside the current range; pass it through ClampAndSnapScrollOffset
// before using it as a position.
int StoredScrollOffset(const PopoverPrimitiveState& state, const std::string& id) {
  const auto found = state.scrollOffsets.find(id);
  return found != state.scrollOffsets.end() ? found->second : 0;
}

std::string ControlGroupPrimaryKey(const PopoverControlGroup& group) {
  return group.presetsKey.empty() ? group.id : group.presetsKey;
}

// The suffix keeps the fallback key apart from the primary one: group "size" uses "size" and
// "size.secondary".
std::string ControlGroupSecondaryKey(const PopoverControlGroup& group) {
  return group.secondaryPresetsKey.empty() ? group.id + ".secondary" : group.secondaryPresetsKey;
}

// Returns one of its arguments by reference, so the result must not outlive the strings passed in.
const std::string& ChipRowSelectionKey(const std::string& rowId, const std::string& selectionKey) {
  return selectionKey.empty() ? rowId : selectionKey;
}

// Throws std::bad_variant_access if the search reaches a valueless entry, because the id is read
// through std::visit.
const PopoverPrimitive* FindPrimitiveById(const std::vector<PopoverPrimitive>& primitives,
                                          const std::string& id) {
  for (const PopoverPrimitive& primitive : primitives) {
    if (PopoverPrimitiveIdOf(primitive) == id) return &primitive;
  }
  return nullptr;
}

// The same search for callers that modify the item; the pointer is valid until the vector changes.
PopoverPrimitive* FindPrimitiveById(std::vector<PopoverPrimitive>& primitives,
                                    const std::string& id) {
  for (PopoverPrimitive& primitive : primitives) {
    if (PopoverPrimitiveIdOf(primitive) == id) return &primitive;
  }
  return nullptr;
}

// The predicate is not called when the flag is set, and a button with neither flag nor predicate
// is enabled.
bool FooterButtonDisabled(const PopoverFooterButton& button, const PopoverPrimitiveState& state) {
  if (button.disabled || !button.disabledWhen) return button.disabled;
  // Through a copy: a predicate that reaches back into its popover may replace the items.
  const PopoverStatePredicate predicate = button.disabledWhen;
  // Nothing may touch the button after this call, since the items may have been replaced by then.
  return predicate(state);
}

// An empty footerId searches every footer. Hidden footers are passed over, so a button with the
// same id in a later visible footer can still decide.
bool ActionFooterButtonCanActivate(const std::vector<PopoverPrimitive>& primitives,
                                   const PopoverPrimitiveState& state, const std::string& footerId,
                                   const std::string& buttonId) {
  if (buttonId.empty()) return false;
  for (const PopoverPrimitive& primitive : primitives) {
    const auto* footer = std::get_if<PopoverActionFooter>(&primitive.value);
    if (footer == nullptr) continue;
    if (!footerId.empty() && footer->id != footerId) continue;
    if (!FooterVisibleByLinks(primitive, primitives, state)) continue;
    for (const PopoverFooterButton& button : footer->buttons) {
      if (button.id != buttonId) continue;
      // Returns at once, which also avoids walking on through items the predicate may have
      // replaced.
      return !FooterButtonDisabled(button, state);
    }
  }
  return false;
}

// Here the footer id is required, and the first visible footer carrying it gives the answer.
bool ActionFooterSplitCanActivate(const std::vector<PopoverPrimitive>& primitives,
                                  const PopoverPrimitiveState& state, const std::string& footerId,
                                  const std::string& splitButtonId) {
  if (footerId.empty()) return false;
  for (const PopoverPrimitive& primitive : primitives) {
    const auto* footer = std::get_if<PopoverActionFooter>(&primitive.value);
    if (footer == nullptr || footer->id != footerId) continue;
    if (!FooterVisibleByLinks(primitive, primitives, state)) continue;
    return footer->hasSplitButton && footer->splitButtonId == splitButtonId &&
           !footer->splitButtonDisabled;
  }
  return false;
}

bool ToggleButtonCanActivate(const std::vector<PopoverPrimitive>& primitives,
                             const std::string& itemId, const std::string& partId) {
  for (const PopoverPrimitive& primitive : primitives) {
    if (const auto* row = std::get_if<PopoverToggleRow>(&primitive.value)) {
      // Inside a toggle row the part id must say which button is meant; the row's id alone is not
      // enough.
      if (row->id != itemId || partId.empty()) continue;
      for (const PopoverToggleButton& button : row->buttons) {
        if (button.id == partId) return !button.disabled;
      }
      return false;
    }
    if (const auto* toggle = std::get_if<PopoverToggleButton>(&primitive.value)) {
      // A standalone toggle is its own part, so the part id may be empty or repeat the toggle's
      // id.
      if (toggle->id == itemId && (partId.empty() || partId == toggle->id)) {
        return !toggle->disabled;
      }
    }
  }
  return false;
}

// Searches token chip rows only; preset chips of other items are not found here.
const PopoverChip* FindTokenChipById(const std::vector<PopoverPrimitive>& primitives,
                                     const std::string& chipId) {
  if (chipId.empty()) return nullptr;
  for (const PopoverPrimitive& primitive : primitives) {
    const auto* row = std::get_if<PopoverTokenChipRow>(&primitive.value);
    if (row == nullptr) continue;
    for (const PopoverChip& chip : row->chips) {
      if (chip.id == chipId) return &chip;
    }
  }
  return nullptr;
}

// An empty id is not rejected, unlike in the chip and list row lookups, and matches a row whose id
// is empty.
const PopoverOptionRow* FindPrimitiveOptionRow(const std::vector<PopoverPrimitive>& primitives,
                                               const std::string& optionId) {
  for (const PopoverPrimitive& primitive : primitives) {
    const auto* row = std::get_if<PopoverOptionRow>(&primitive.value);
    if (row != nullptr && row->id == optionId) return row;
  }
  return nullptr;
}

// Looks through all rows, including those the filter hides. If a list lacks the row, the search
// goes on to further lists with the same id.
const PopoverInsetListRow* FindPrimitiveInsetListRow(
    const std::vector<PopoverPrimitive>& primitives, const std::string& listId,
    const std::string& rowId) {
  if (listId.empty() || rowId.empty()) return nullptr;
  for (const PopoverPrimitive& primitive : primitives) {
    const auto* list = std::get_if<PopoverInsetList>(&primitive.value);
    if (list == nullptr || list->id != listId) continue;
    for (const PopoverInsetListRow& row : list->rows) {
      if (row.id == rowId) return &row;
    }
  }
  return nullptr;
}

}  // namespace vlt3::popover_internal

namespace vlt3::popover_internal {

// Both the row's height and the position of its fields depend on this answer, so they must ask the
// same question.
bool FieldRowHasCellCaptions(const PopoverFieldRow& row) {
  return std::any_of(row.cells.begin(), row.cells.end(),
                     [](const PopoverFieldCell& cell) { return !cell.label.empty(); });
}

// The result is always positive, as the layout divides by it.
int SwatchGridColumns(const PopoverSwatchGrid& grid) { return grid.columns > 0 ? grid.columns : 4; }

}  // namespace vlt3::popover_internal
