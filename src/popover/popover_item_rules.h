#pragma once

// Rules over items and state that measuring, layout, hit testing, painting and the popover
// manager all share. Internal to the popover layer.

#include <string>
#include <string_view>
#include <vector>

#include "popover/popover_items.h"
#include "popover/popover_state.h"

namespace vlt3::popover_internal {

// A length given at 96 dpi, scaled to the dpi: (n * dpi + 48) / 96, truncating.
inline int ScalePx(int n, int dpi) { return (n * dpi + 48) / 96; }
// Scaled, but never below 1, for widths and steps that must not vanish.
inline int ScalePxAtLeast1(int n, int dpi) {
  const int scaled = ScalePx(n, dpi);
  return scaled < 1 ? 1 : scaled;
}

// Selection key of an option row: its group id, or its own id when it has none.
const std::string& OptionGroupKey(const PopoverOptionRow& row);
bool OptionSelected(const PopoverOptionRow& row, const PopoverPrimitiveState& state);
// The first option row with the id decides; no such row means not selected.
bool OptionIdSelected(const std::string& optionId, const std::vector<PopoverPrimitive>& primitives,
                      const PopoverPrimitiveState& state);
// The manager's name for the same question.
inline bool PrimitiveOptionIdSelected(const std::string& optionId,
                                      const std::vector<PopoverPrimitive>& primitives,
                                      const PopoverPrimitiveState& state) {
  return OptionIdSelected(optionId, primitives, state);
}
// The option an item is nested under: its own option for option details, else its link.
const std::string& NestingOptionId(const PopoverPrimitive& primitive);
bool IsPrimitiveNested(const PopoverPrimitive& primitive);
// Whether an item shows in the current state (its option links); collapsing is separate.
bool PrimitiveVisible(const PopoverPrimitive& primitive,
                      const std::vector<PopoverPrimitive>& primitives,
                      const PopoverPrimitiveState& state);

// True when the needle is empty or occurs in the text, with only A-Z folded to a-z.
bool ContainsAsciiInsensitive(std::string_view text, std::string_view needle);
// The filter text in force: the typed one, else the list's own.
const std::string& InsetListFilterText(const PopoverInsetList& list,
                                       const PopoverPrimitiveState& state);
// The rows that pass the list's filter, in list order.
std::vector<const PopoverInsetListRow*> VisibleInsetListRows(const PopoverInsetList& list,
                                                             const PopoverPrimitiveState& state);
// How many rows pass the filter, without collecting them.
int CountVisibleInsetListRows(const PopoverInsetList& list, const PopoverPrimitiveState& state);

// Inset list geometry from the number of rows that pass the filter.
inline int InsetListRowHeightPx(int dpi) { return ScalePx(28, dpi); }
int InsetListViewportHeightPx(int rowCount, int dpi);
int InsetListScrollMaxOffsetPx(int rowCount, int dpi);

// The one rule for every scroll offset: clamped to 0..maxOffset and snapped to the step, with
// maxOffset itself kept reachable.
int ClampAndSnapScrollOffset(int offset, int maxOffset, int step);
// The stored offset of an item, 0 when absent.
int StoredScrollOffset(const PopoverPrimitiveState& state, const std::string& id);

// State keys of control groups, chip rows and swatch grids (defaults when the key is empty).
std::string ControlGroupPrimaryKey(const PopoverControlGroup& group);
std::string ControlGroupSecondaryKey(const PopoverControlGroup& group);
const std::string& ChipRowSelectionKey(const std::string& rowId, const std::string& selectionKey);

// The first item with the id (an empty id matches the first item with an empty id).
const PopoverPrimitive* FindPrimitiveById(const std::vector<PopoverPrimitive>& primitives,
                                          const std::string& id);
PopoverPrimitive* FindPrimitiveById(std::vector<PopoverPrimitive>& primitives,
                                    const std::string& id);

// A footer button is disabled by its flag or, failing that, by its predicate.
bool FooterButtonDisabled(const PopoverFooterButton& button, const PopoverPrimitiveState& state);

// Whether a press or Enter may activate a footer button, a split button half or a toggle.
bool ActionFooterButtonCanActivate(const std::vector<PopoverPrimitive>& primitives,
                                   const PopoverPrimitiveState& state, const std::string& footerId,
                                   const std::string& buttonId);
bool ActionFooterSplitCanActivate(const std::vector<PopoverPrimitive>& primitives,
                                  const PopoverPrimitiveState& state, const std::string& footerId,
                                  const std::string& splitButtonId);
bool ToggleButtonCanActivate(const std::vector<PopoverPrimitive>& primitives,
                             const std::string& itemId, const std::string& partId);
const PopoverChip* FindTokenChipById(const std::vector<PopoverPrimitive>& primitives,
                                     const std::string& chipId);
const PopoverOptionRow* FindPrimitiveOptionRow(const std::vector<PopoverPrimitive>& primitives,
                                               const std::string& optionId);
const PopoverInsetListRow* FindPrimitiveInsetListRow(
    const std::vector<PopoverPrimitive>& primitives, const std::string& listId,
    const std::string& rowId);

}  // namespace vlt3::popover_internal

namespace vlt3::popover_internal {

// Any cell with a caption makes every cell leave room for one.
bool FieldRowHasCellCaptions(const PopoverFieldRow& row);
// Swatches per line: 4 when the grid gives no positive count.
int SwatchGridColumns(const PopoverSwatchGrid& grid);

}  // namespace vlt3::popover_internal
