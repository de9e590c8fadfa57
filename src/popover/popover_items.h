/*
 * Describes a popover's content as a list of plain item structs, each held in a std::variant
 * inside PopoverPrimitive. Items carry ids, texts, starting values and optional callbacks, while
 * what the user has changed is kept apart in PopoverPrimitiveState, for example under an option's
 * group or a list's id. Measuring and layout pick their rules by variant index, so a new item type
 * needs a matching PopoverPrimitiveKind value in the same position.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace vlt3 {

// A declaration is enough because the callback types take the state by reference.
struct PopoverPrimitiveState;

// Width class of a text field.
enum PopoverFieldWidth : int {
  // In a field row the auto cells share the room the fixed ones leave.
  kPopoverFieldAuto = 0,
  kPopoverFieldNarrow = 1,
  kPopoverFieldWide = 2
};

// Item callbacks; an empty function is skipped.
using PopoverActionCallback = std::function<void(const std::string& id)>;
using PopoverToggleCallback = std::function<void(const std::string& id, bool value)>;
using PopoverSwatchCallback = std::function<void(const std::string& id, std::uint32_t color)>;
using PopoverChipPredicate = std::function<bool(const std::string& chipId)>;
using PopoverStatePredicate = std::function<bool(const PopoverPrimitiveState& state)>;
using PopoverTextProvider = std::function<std::string(const PopoverPrimitiveState& state)>;

struct PopoverChip {
  std::string id;
  std::string label;
  bool selectedByDefault = false;
  bool disabled = false;
};

struct PopoverFieldCell {
  std::string id;
  std::string label;
  std::string text;
  // Holds a PopoverFieldWidth; in a field row any other value gives the cell no width and
  // therefore no part.
  int width = kPopoverFieldAuto;
  bool disabled = false;
};

struct PopoverInsetListRow {
  std::string id;
  std::string label;
  std::string detail;
  bool selectedByDefault = false;
  bool disabled = false;
};

struct PopoverSwatch {
  std::string id;
  std::uint32_t color = 0;
  bool selectedByDefault = false;
  bool disabled = false;
};

struct PopoverFooterButton {
  std::string id;
  std::string label;
  int style = 0;
  bool disabled = false;
  bool compact = false;
  // Leading buttons are placed from the left edge, the others from the right.
  bool leading = false;
  bool accentBar = false;
  std::uint32_t accentColor = 0;
  // Asked only while the disabled flag is false.
  PopoverStatePredicate disabledWhen;
};

struct PopoverSectionHeader {
  std::string id;
  std::string title;
  std::string accordionGroup;
  bool collapsible = false;
  bool expandedByDefault = false;
  // How many following items a collapsed header hides; values below 2 count as 1, and the next
  // header ends the run early.
  int collapsedItemCount = 0;
  bool toggleDisabled = false;
  PopoverToggleCallback onToggled;
};

struct PopoverOptionRow {
  std::string id;
  // Rows with the same group id share one stored selection.
  std::string groupId;
  std::string label;
  // A non-empty detail raises the row from 30 to 42 units at 96 dpi.
  std::string detail;
  std::string trailingText;
  int iconId = 0;
  // Empty means the row has no inline field.
  std::string inlineFieldId;
  std::string inlineFieldText;
  int inlineFieldWidth = kPopoverFieldAuto;
  bool inlineFieldDisabled = false;
  bool selectedByDefault = false;
  bool disabled = false;
  PopoverActionCallback onSelected;
};

struct PopoverOptionDetails {
  std::string id;
  std::string optionId;
  // An empty vector is still measured as one line.
  std::vector<std::string> lines;
};

struct PopoverInlineButton {
  std::string id;
  std::string label;
  int style = 0;
  bool disabled = false;
  bool compact = false;
  PopoverActionCallback onActivated;
};

struct PopoverCheckbox {
  std::string id;
  std::string label;
  bool checkedByDefault = false;
  bool disabled = false;
  PopoverToggleCallback onToggled;
};

struct PopoverFieldRow {
  std::string id;
  std::string label;
  std::vector<PopoverFieldCell> cells;
  PopoverActionCallback onCellActivated;
  // Layout reads actionButton only when this is set; hasCheckbox guards checkbox in the same way.
  bool hasActionButton = false;
  PopoverInlineButton actionButton;
  bool hasCheckbox = false;
  PopoverCheckbox checkbox;
};

struct PopoverControlGroup {
  std::string id;
  std::string label;
  std::string fieldId;
  std::string fieldText;
  // Auto takes the whole line, so presets are placed beside the field only when it is narrow or
  // wide.
  int fieldWidth = kPopoverFieldAuto;
  std::string presetsKey;
  std::vector<PopoverChip> presets;
  std::string secondaryPresetsKey;
  std::vector<PopoverChip> secondaryPresets;
  bool fieldDisabled = false;
  PopoverActionCallback onFieldActivated;
  PopoverActionCallback onPresetSelected;
  PopoverActionCallback onSecondaryPresetSelected;
  PopoverChipPredicate presetKeepsFieldText;
};

struct PopoverPresetChipRow {
  std::string id;
  std::string selectionKey;
  std::vector<PopoverChip> chips;
  PopoverActionCallback onChipSelected;
};

struct PopoverTokenChipRow {
  std::string id;
  std::string selectionKey;
  std::vector<PopoverChip> chips;
  // Reduces the gap between chips from 6 to 3 units at 96 dpi.
  bool compactSpacing = false;
  PopoverActionCallback onChipSelected;
};

struct PopoverToggleButton {
  std::string id;
  std::string label;
  bool onByDefault = false;
  bool disabled = false;
  std::string prefix;
  int iconId = 0;
  PopoverToggleCallback onToggled;
};

struct PopoverToggleRow {
  std::string id;
  std::string label;
  std::vector<PopoverToggleButton> buttons;
};

struct PopoverStatusBadge {
  std::string id;
  std::string text;
  int tone = 0;
};

struct PopoverStatusRow {
  std::string id;
  std::string label;
  std::string value;
  std::string detail;
  bool hasBadge = false;
  PopoverStatusBadge badge;
};

struct PopoverInsetList {
  std::string id;
  // In force until the state holds a text for the list's id, even an empty one.
  std::string filterText;
  std::string filterPlaceholder;
  std::vector<PopoverInsetListRow> rows;
  // Governs only the filter line; a filter text narrows the rows either way.
  bool hasFilter = true;
  PopoverActionCallback onRowSelected;
};

struct PopoverPreviewLine {
  std::string id;
  std::string text;
  PopoverTextProvider textProvider;
  bool indented = false;
  bool boxed = false;
};

struct PopoverNotesTextArea {
  std::string id;
  std::string text;
  std::string placeholder;
  // Given in 96 dpi units; zero or less stands for 96.
  int heightHint = 0;
  int maxHeightHint = 0;
  bool readOnly = false;
};

struct PopoverSwatchGrid {
  std::string id;
  std::string selectionKey;
  // Zero or less stands for 4.
  int columns = 0;
  std::vector<PopoverSwatch> swatches;
  PopoverSwatchCallback onSwatchSelected;
};

struct PopoverActionFooter {
  std::string id;
  std::vector<PopoverFooterButton> buttons;
  bool hasSplitButton = false;
  std::string splitButtonId;
  std::string splitButtonLabel;
  bool splitButtonDisabled = false;
  PopoverActionCallback onButton;
  PopoverToggleCallback onSplitButton;
};

struct PopoverInlineSettingsRow {
  std::string id;
  std::string label;
  PopoverInlineButton button;
  // The arrow is added to the label before measuring, so the button grows with it.
  bool buttonShowsMenuArrow = false;
  bool buttonAtTrailingEdge = false;
  bool buttonAsLink = false;
  bool hasCheckbox = false;
  bool checkboxLeading = false;
  PopoverCheckbox checkbox;
};

// The variant index of an item.
enum class PopoverPrimitiveKind : int {
  // The values must follow the order of the variant's alternatives below, because index() is cast
  // directly to this enum.
  kSectionHeader = 0,
  kOptionRow = 1,
  kOptionDetails = 2,
  kFieldRow = 3,
  kControlGroup = 4,
  kPresetChipRow = 5,
  kTokenChipRow = 6,
  kToggleButton = 7,
  kToggleRow = 8,
  kStatusBadge = 9,
  kStatusRow = 10,
  kInsetList = 11,
  kPreviewLine = 12,
  kNotesTextArea = 13,
  kSwatchGrid = 14,
  kActionFooter = 15,
  kCheckbox = 16,
  kInlineButton = 17,
  kInlineSettingsRow = 18,
};

using PopoverPrimitiveValue =
    std::variant<PopoverSectionHeader, PopoverOptionRow, PopoverOptionDetails, PopoverFieldRow,
                 PopoverControlGroup, PopoverPresetChipRow, PopoverTokenChipRow,
                 PopoverToggleButton, PopoverToggleRow, PopoverStatusBadge, PopoverStatusRow,
                 PopoverInsetList, PopoverPreviewLine, PopoverNotesTextArea, PopoverSwatchGrid,
                 PopoverActionFooter, PopoverCheckbox, PopoverInlineButton,
                 PopoverInlineSettingsRow>;

// One entry of a popover's item list, with its two option links.
struct PopoverPrimitive {
  PopoverPrimitiveValue value;
  std::string visibleWhenOptionId;
  // Not read for option details, which nest under their own optionId.
  std::string nestedUnderOptionId;
};

// Throw std::bad_variant_access for a valueless entry.
PopoverPrimitiveKind PopoverPrimitiveKindOf(const PopoverPrimitive& primitive);
// Returns a copy. Every alternative must have a std::string member named id, or the visitor does
// not compile.
std::string PopoverPrimitiveIdOf(const PopoverPrimitive& primitive);

}  // namespace vlt3
