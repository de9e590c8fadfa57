/*
 * Turns a popover's item list into a total height, a content width, or a stack of rectangles with
 * the parts inside each item. The three entry points at the end share one walk over the shown
 * items, so measuring and layout agree on what is present. PrimitiveHeight fixes an item's height
 * first and the Layout functions then place parts inside it, so padding and wrapping rules must be
 * changed on both sides together. Chips and toggles avoid that duplication by running the same
 * flow function for both purposes. All distances are 96 dpi units passed through ScalePx, while
 * measured text widths are used as they come.
 */
#include "popover/popover_layout.h"

#include <algorithm>

#include "popover/popover_item_rules.h"
#include "popover/popover_measure.h"
#include "ui/seams.h"

namespace vlt3 {

using popover_internal::ScalePx;

namespace {

// Measures or lays out a list of chips by the one flow rule; `area.bottom` is ignored.
struct ChipFlow {
  int gap = 0;
  int rows = 0;
};

// Token chips have wider padding and a minimum width. At 96 dpi, a text 10 wide gives a token chip
// of 34 and a preset chip of 24; a text 30 wide gives 46 and 44.
int ChipWidth(ui::IDrawingBackend& backend, const PopoverChip& chip, bool token, int dpi) {
  const int text = popover_internal::MeasureBodyText(backend, chip.label);
  if (token) return std::max(ScalePx(34, dpi), text + 2 * ScalePx(8, dpi));
  return text + 2 * ScalePx(7, dpi);
}

int ChipGap(bool token, bool compact, int dpi) {
  const int g = token ? 6 : 3;
  if (!compact) return ScalePx(g, dpi);
  // Dividing by 192 instead of 96 halves the gap, with the scaled 3 as the lower limit. At 96 dpi
  // a token gap drops from 6 to 3, and a gap of 3 stays 3.
  return std::max(ScalePx(3, dpi), (g * dpi + 48) / 192);
}

// Places the chips from (left, top) with right as the wrapping edge; calls `place` per chip.
template <typename Place>
int FlowChips(ui::IDrawingBackend& backend, const std::vector<PopoverChip>& chips, bool token,
              bool compact, int left, int top, int right, int dpi, Place&& place) {
  // Zero rows tells ChipFlowHeight that there is nothing to make room for.
  if (chips.empty()) return 0;
  const int gap = ChipGap(token, compact, dpi);
  const int height = ScalePx(24, dpi);
  int x = left;
  int y = top;
  int rows = 1;
  for (const PopoverChip& chip : chips) {
    const int width = ChipWidth(backend, chip, token, dpi);
    // Wraps only when the line already holds a chip, so a chip wider than the line does not leave
    // an empty line above it. With a right edge of 100, a gap of 3 and chips 44 wide, the first
    // two span 0-44 and 47-91, and the third would end at 138 and moves down.
    if (x > left && x + gap + width > right) {
      x = left;
      y += height + gap;
      ++rows;
    }
    const int chipLeft = x > left ? x + gap : x;
    // A chip too wide for the line is cut at the edge rather than dropped.
    const int chipRight = std::min(chipLeft + width, right);
    place(chip, RECT{chipLeft, y, chipRight, y + height});
    // x is the right edge of the last chip; the gap is added only when another chip follows on the
    // same line.
    x = chipRight;
  }
  return rows;
}

// Runs the flow without recording anything, from x = 0 with the width as right edge, so rows break
// exactly as in the later placement. Two rows of normal token chips take 24 + 6 + 24 = 54 at 96
// dpi. Outer padding is left to the caller.
int ChipFlowHeight(ui::IDrawingBackend& backend, const std::vector<PopoverChip>& chips, bool token,
                   bool compact, int width, int dpi) {
  const int rows =
      FlowChips(backend, chips, token, compact, 0, 0, width, dpi, [](const auto&, const RECT&) {});
  if (rows < 1) return 0;
  return rows * ScalePx(24, dpi) + (rows - 1) * ChipGap(token, compact, dpi);
}

// Width of all chips on a single unwrapped line, used for the width the content asks for.
int ChipRun(ui::IDrawingBackend& backend, const std::vector<PopoverChip>& chips, bool token,
            bool compact, int dpi) {
  const int gap = ChipGap(token, compact, dpi);
  int run = 0;
  for (const PopoverChip& chip : chips) {
    const int width = ChipWidth(backend, chip, token, dpi);
    if (width <= 0) continue;
    run += (run > 0 ? gap : 0) + width;
  }
  return run;
}

// Places a toggle row's buttons from left to right, starting a further line for a button that
// would pass `right`, so every toggle stays reachable; calls `place` per toggle and returns the
// number of lines. A row with no room at all places nothing on its one line.
template <typename Place>
int FlowToggles(ui::IDrawingBackend& backend, const std::vector<PopoverToggleButton>& toggles,
                int left, int top, int right, int dpi, Place&& place) {
  const int s6 = ScalePx(6, dpi);
  const int s24 = ScalePx(24, dpi);
  // Keeps a margin of 6 at the right, matching the one before the first toggle.
  const int lineRight = right - s6;
  // Still reports one line, so the row keeps its height even when nothing can be placed.
  if (lineRight <= left + s6) return 1;
  int x = left;
  int y = top + s6;
  int lines = 1;
  for (const PopoverToggleButton& toggle : toggles) {
    const int width = popover_internal::MeasureToggleButtonWidth(backend, toggle, dpi);
    // With 200 of room the line ends at 194: toggles 80 wide span 6-86 and 92-172, and a third
    // would end at 258 and starts the next line, 30 lower at 96 dpi.
    if (x > left && x + s6 + width > lineRight) {
      x = left;
      y += s24 + s6;
      ++lines;
    }
    const int toggleLeft = x + s6;
    // Alone on its line and still too wide: cut at the edge like a chip.
    place(toggle, RECT{toggleLeft, y, std::min(toggleLeft + width, lineRight), y + s24});
    // Uses the full width, not the cut one, so after a cut toggle the next one is certain to wrap.
    x = toggleLeft + width;
  }
  return lines;
}

// Uses the same flow as the placement, from a zero origin. Two lines at 96 dpi give 2 * 24 + 6 +
// 12 = 66.
int ToggleRowHeight(ui::IDrawingBackend& backend, const PopoverToggleRow& row, int width, int dpi) {
  const int lines =
      FlowToggles(backend, row.buttons, 0, 0, width, dpi, [](const auto&, const RECT&) {});
  return lines * ScalePx(24, dpi) + (lines - 1) * ScalePx(6, dpi) + 2 * ScalePx(6, dpi);
}

// Left margin of an item's content; nesting under an option moves it in by 20 more units.
int InsetFor(bool nested, int dpi) { return nested ? ScalePx(26, dpi) : ScalePx(6, dpi); }

// Used for option row fields and control groups. The cells of a field row have wider classes of
// their own in LayoutFieldRow.
int FixedFieldWidth(int widthClass, int dpi) {
  if (widthClass == kPopoverFieldWide) return ScalePx(80, dpi);
  if (widthClass == kPopoverFieldNarrow) return ScalePx(64, dpi);
  return ScalePx(70, dpi);
}

// An auto field takes all the room but asks for at least 70; the caller cuts it if the line is
// shorter.
int ControlGroupFieldWidth(int widthClass, int room, int dpi) {
  if (widthClass == kPopoverFieldWide || widthClass == kPopoverFieldNarrow) {
    return FixedFieldWidth(widthClass, dpi);
  }
  return std::max(ScalePx(70, dpi), room);
}

// Adds up what LayoutControlGroup later places: top padding, a caption of 12, the field line, an
// optional secondary chip block and bottom padding. At 96 dpi a group with one line is 6 + 12 + 24
// + 6 = 48 high, or 2 + 12 + 24 + 4 = 42 when nested.
int ControlGroupHeight(ui::IDrawingBackend& backend, const PopoverControlGroup& group, int width,
                       bool nested, int dpi) {
  const int inset = InsetFor(nested, dpi);
  const int a = std::max(0, width - inset - ScalePx(6, dpi));
  const int f = ControlGroupFieldWidth(group.fieldWidth, a, dpi);
  // Presets wrap within the room to the right of the field, so a wider field can make the group
  // taller.
  const int p = group.presets.empty() ? ScalePx(24, dpi)
                                      : ChipFlowHeight(backend, group.presets, false, false,
                                                       std::max(0, a - f - ScalePx(3, dpi)), dpi);
  int height = ScalePx(nested ? 2 : 6, dpi) + ScalePx(12, dpi) + std::max(ScalePx(24, dpi), p) +
               ScalePx(nested ? 4 : 6, dpi);
  if (!group.secondaryPresets.empty()) {
    // The 3 units separate the secondary chips from whatever reaches lowest above them, field or
    // presets.
    height +=
        ScalePx(3, dpi) + ChipFlowHeight(backend, group.secondaryPresets, false, false, a, dpi);
  }
  return height;
}

// Height of one item at the given width. Chip and swatch rows without content return 0, but still
// become layout items.
int PrimitiveHeight(ui::IDrawingBackend& backend, const PopoverPrimitive& primitive, int width,
                    const PopoverPrimitiveState& state, int dpi) {
  const bool nested = popover_internal::IsPrimitiveNested(primitive);
  const int s6 = ScalePx(6, dpi);
  switch (PopoverPrimitiveKindOf(primitive)) {
    case PopoverPrimitiveKind::kSectionHeader:
      return ScalePx(20, dpi);
    case PopoverPrimitiveKind::kOptionRow:
      return std::get<PopoverOptionRow>(primitive.value).detail.empty() ? ScalePx(30, dpi)
                                                                        : ScalePx(42, dpi);
    case PopoverPrimitiveKind::kOptionDetails: {
      // At least one line is counted, so the gap term cannot go negative. Three lines give 36 + 4
      // + 12 = 52 at 96 dpi.
      const int n = std::max<int>(1, std::get<PopoverOptionDetails>(primitive.value).lines.size());
      return n * ScalePx(12, dpi) + (n - 1) * ScalePx(2, dpi) + 2 * s6;
    }
    case PopoverPrimitiveKind::kFieldRow: {
      const auto& row = std::get<PopoverFieldRow>(primitive.value);
      if (popover_internal::FieldRowHasCellCaptions(row)) {
        // Captions add a line of 12 above the fields, for 44 in total at 96 dpi.
        return ScalePx(24, dpi) + ScalePx(12, dpi) + 2 * ScalePx(4, dpi);
      }
      return std::max(ScalePx(24, dpi) + 2 * s6, ScalePx(34, dpi));
    }
    case PopoverPrimitiveKind::kControlGroup:
      return ControlGroupHeight(backend, std::get<PopoverControlGroup>(primitive.value), width,
                                nested, dpi);
    case PopoverPrimitiveKind::kPresetChipRow: {
      const auto& row = std::get<PopoverPresetChipRow>(primitive.value);
      if (row.chips.empty()) return 0;
      // Must equal the width LayoutPrimitiveBlock gives the chips, or they would wrap differently
      // from what was measured.
      const int room = std::max(0, width - InsetFor(nested, dpi) - s6);
      const int flow = ChipFlowHeight(backend, row.chips, false, false, room, dpi);
      return flow > 0 ? flow + 2 * s6 : 0;
    }
    case PopoverPrimitiveKind::kTokenChipRow: {
      const auto& row = std::get<PopoverTokenChipRow>(primitive.value);
      if (row.chips.empty()) return 0;
      // Token rows keep the same margins whether nested or not.
      const int room = std::max(0, width - 2 * s6);
      const int flow = ChipFlowHeight(backend, row.chips, true, row.compactSpacing, room, dpi);
      return flow > 0 ? flow + 2 * s6 : 0;
    }
    case PopoverPrimitiveKind::kToggleButton:
    case PopoverPrimitiveKind::kStatusBadge:
      return ScalePx(24, dpi);
    case PopoverPrimitiveKind::kToggleRow:
      return ToggleRowHeight(backend, std::get<PopoverToggleRow>(primitive.value), width, dpi);
    case PopoverPrimitiveKind::kStatusRow:
    case PopoverPrimitiveKind::kCheckbox:
    case PopoverPrimitiveKind::kInlineSettingsRow:
      return ScalePx(34, dpi);
    case PopoverPrimitiveKind::kInsetList: {
      const auto& list = std::get<PopoverInsetList>(primitive.value);
      // Only rows passing the filter count, so typing in the filter can shrink the list down to
      // its minimum viewport.
      const int rows = popover_internal::CountVisibleInsetListRows(list, state);
      // The filter line sits directly on the rows with no gap: 10 rows and a filter give 12 + 156
      // + 24 = 192 at 96 dpi.
      return 2 * s6 + popover_internal::InsetListViewportHeightPx(rows, dpi) +
             (list.hasFilter ? ScalePx(24, dpi) : 0);
    }
    case PopoverPrimitiveKind::kPreviewLine:
      return std::get<PopoverPreviewLine>(primitive.value).boxed ? ScalePx(30, dpi)
                                                                 : ScalePx(24, dpi);
    case PopoverPrimitiveKind::kNotesTextArea: {
      const int hint = std::get<PopoverNotesTextArea>(primitive.value).heightHint;
      return ScalePx(hint > 0 ? hint : 96, dpi) + 2 * s6;
    }
    case PopoverPrimitiveKind::kSwatchGrid: {
      const auto& grid = std::get<PopoverSwatchGrid>(primitive.value);
      const int columns = popover_internal::SwatchGridColumns(grid);
      const int count = static_cast<int>(grid.swatches.size());
      // Rounds up to whole lines: 9 swatches in 4 columns give (9 + 3) / 4 = 3.
      const int rows = (count + columns - 1) / columns;
      if (rows < 1) return 0;
      // One margin above each line and one below the last, so 3 lines take 72 + 24 = 96 at 96 dpi.
      return rows * ScalePx(24, dpi) + (rows + 1) * s6;
    }
    case PopoverPrimitiveKind::kActionFooter:
      return ScalePx(26, dpi) + 2 * s6;
    case PopoverPrimitiveKind::kInlineButton:
      return std::get<PopoverInlineButton>(primitive.value).compact ? ScalePx(22, dpi)
                                                                    : ScalePx(26, dpi);
  }
  return 0;
}

// Width of one side of the footer. The split button belongs to the trailing side, and gaps are
// counted only between buttons that have a width.
int FooterRun(ui::IDrawingBackend& backend, const PopoverActionFooter& footer, bool leading,
              int dpi) {
  const int gap = ScalePx(4, dpi);
  int run = 0;
  auto add = [&](int width) {
    if (width > 0) run += (run > 0 ? gap : 0) + width;
  };
  for (const PopoverFooterButton& button : footer.buttons) {
    if (button.leading == leading) add(popover_internal::FooterButtonWidth(backend, button, dpi));
  }
  if (!leading && footer.hasSplitButton) {
    add(popover_internal::SplitButtonWidth(backend, footer, dpi));
  }
  return run;
}

// The width an item would like on one line without wrapping. It sets no limit: the layout works
// with whatever width it is given and wraps or cuts.
int PrimitiveContentWidth(ui::IDrawingBackend& backend, const PopoverPrimitive& primitive,
                          int dpi) {
  const int s6 = ScalePx(6, dpi);
  const bool nested = popover_internal::IsPrimitiveNested(primitive);
  switch (PopoverPrimitiveKindOf(primitive)) {
    case PopoverPrimitiveKind::kSectionHeader: {
      const auto& header = std::get<PopoverSectionHeader>(primitive.value);
      return s6 + ScalePx(4, dpi) + popover_internal::MeasureCaption(backend, header.title, dpi) +
             (header.collapsible ? ScalePx(20, dpi) + ScalePx(4, dpi) : 0);
    }
    case PopoverPrimitiveKind::kOptionRow: {
      const auto& row = std::get<PopoverOptionRow>(primitive.value);
      // Label and trailing text share a line and are added, while the detail has its own line and
      // is compared. A label of 90, trailing text of 30 and a detail of 100 need max(100, 124) =
      // 124 between the margins at 96 dpi.
      int labelWidth = popover_internal::MeasureBodyText(backend, row.label);
      if (!row.trailingText.empty()) {
        labelWidth +=
            ScalePx(4, dpi) + popover_internal::MeasureSmallText(backend, row.trailingText);
      }
      return 2 * (ScalePx(8, dpi) + ScalePx(10, dpi)) +
             (row.iconId > 0 ? ScalePx(14, dpi) + ScalePx(4, dpi) : 0) +
             std::max(popover_internal::MeasureBodyText(backend, row.detail), labelWidth) +
             (row.inlineFieldId.empty() ? 0 : s6 + FixedFieldWidth(row.inlineFieldWidth, dpi));
    }
    case PopoverPrimitiveKind::kControlGroup: {
      const auto& group = std::get<PopoverControlGroup>(primitive.value);
      const int presets = ChipRun(backend, group.presets, false, false, dpi);
      // Uses the fixed width even for an auto field, whose stretching is a use of spare room and
      // not a demand for it.
      const int fieldAndPresets =
          FixedFieldWidth(group.fieldWidth, dpi) + (presets > 0 ? ScalePx(3, dpi) + presets : 0);
      // The widest of the three lines decides: secondary chips, caption, or field with presets.
      return InsetFor(nested, dpi) + s6 +
             std::max({ChipRun(backend, group.secondaryPresets, false, false, dpi),
                       popover_internal::MeasureCaption(backend, group.label, dpi),
                       fieldAndPresets});
    }
    case PopoverPrimitiveKind::kPresetChipRow: {
      const int run = ChipRun(backend, std::get<PopoverPresetChipRow>(primitive.value).chips, false,
                              false, dpi);
      return run > 0 ? InsetFor(nested, dpi) + s6 + run : 0;
    }
    case PopoverPrimitiveKind::kTokenChipRow: {
      const auto& row = std::get<PopoverTokenChipRow>(primitive.value);
      const int run = ChipRun(backend, row.chips, true, row.compactSpacing, dpi);
      return run > 0 ? 2 * s6 + run : 0;
    }
    case PopoverPrimitiveKind::kToggleButton:
      return popover_internal::MeasureToggleButtonWidth(
          backend, std::get<PopoverToggleButton>(primitive.value), dpi);
    case PopoverPrimitiveKind::kToggleRow: {
      int run = 0;
      for (const PopoverToggleButton& toggle :
           std::get<PopoverToggleRow>(primitive.value).buttons) {
        const int width = popover_internal::MeasureToggleButtonWidth(backend, toggle, dpi);
        if (width > 0) run += (run > 0 ? s6 : 0) + width;
      }
      return 2 * s6 + run;
    }
    case PopoverPrimitiveKind::kActionFooter: {
      const auto& footer = std::get<PopoverActionFooter>(primitive.value);
      const int lead = FooterRun(backend, footer, true, dpi);
      const int trail = FooterRun(backend, footer, false, dpi);
      // The gap between the two sides counts only when both have something in them.
      return 2 * s6 + lead + trail + (lead > 0 && trail > 0 ? ScalePx(4, dpi) : 0);
    }
    // The remaining kinds do not widen the popover and adapt to the width the others ask for.
    default:
      return 0;
  }
}

// The three vectors are parallel: one index describes one part in all of them, so parts must be
// added only as a set.
void PushItemRect(PopoverPrimitiveLayoutItem& item, const RECT& rect, const std::string& id,
                  PopoverPrimitivePart part) {
  item.partRects.push_back(rect);
  item.partIds.push_back(id);
  item.parts.push_back(part);
}

// Adds one part per chip in list order, wrapping included.
void LayoutChipRow(ui::IDrawingBackend& backend, const std::vector<PopoverChip>& chips, bool token,
                   bool compact, const RECT& area, int dpi, PopoverPrimitiveLayoutItem& item) {
  FlowChips(backend, chips, token, compact, area.left, area.top, area.right, dpi,
            [&](const PopoverChip& chip, const RECT& rect) {
              PushItemRect(item, rect, chip.id, PopoverPrimitivePart::kChip);
            });
}

// At 96 dpi a button 26 high in a row of 34 starts 4 below the row's top.
int CenteredTop(const RECT& rect, int height) {
  return rect.top + (rect.bottom - rect.top - height) / 2;
}

// Reserves room from the right edge inwards, first for the checkbox and then for the button, and
// fills the rest with cells from the left. The parts are recorded in a different order: cells,
// button, checkbox.
void LayoutFieldRow(ui::IDrawingBackend& backend, const PopoverFieldRow& row, bool nested, int dpi,
                    PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  const int s6 = ScalePx(6, dpi);
  int x = r.left + InsetFor(nested, dpi);
  int fieldTop = 0;
  if (popover_internal::FieldRowHasCellCaptions(row)) {
    // Leaves the top padding and the caption line free above the fields, as PrimitiveHeight allows
    // for.
    fieldTop = r.top + ScalePx(12, dpi) + ScalePx(4, dpi);
  } else {
    fieldTop = CenteredTop(r, ScalePx(24, dpi));
    // The row's own label gets a fixed column only when the cells have no captions.
    if (!row.label.empty()) x += ScalePx(70, dpi) + s6;
  }
  // Right limit of the room still free; each reservation below moves it to the left.
  int u = r.right - s6;

  RECT checkboxRect{};
  if (row.hasCheckbox) {
    const int w = popover_internal::MeasureBodyText(backend, row.checkbox.label);
    // The part covers the box, its label and the full row height. With u at 294 and a label 50
    // wide, it starts at 294 - 13 - 6 - 50 = 225 at 96 dpi, and u then moves to 219 to keep a gap.
    checkboxRect = RECT{std::max(x, u - ScalePx(13, dpi) - s6 - w), r.top, u, r.bottom};
    u = u - ScalePx(13, dpi) - 2 * s6 - w;
  }
  int buttonWidth = 0;
  int cellsEnd = u;
  if (row.hasActionButton) {
    buttonWidth =
        popover_internal::InlineButtonWidth(backend, row.actionButton, row.actionButton.label, dpi);
    // Holds back the button and a gap, so the cells cannot take the button's room.
    cellsEnd = std::max(x, u - buttonWidth - s6);
  }

  const int avail = std::max(0, cellsEnd - x);
  const int n = static_cast<int>(row.cells.size());
  int fixed = 0;
  int sharing = 0;
  for (const PopoverFieldCell& cell : row.cells) {
    if (cell.width == kPopoverFieldWide) fixed += ScalePx(110, dpi);
    if (cell.width == kPopoverFieldNarrow) fixed += ScalePx(70, dpi);
    if (cell.width == kPopoverFieldAuto) ++sharing;
  }
  // Auto cells split what remains after gaps and fixed cells, but get at least 70. With 300
  // available, one narrow and two auto cells, each auto cell gets (300 - 12 - 70) / 2 = 109 at 96
  // dpi.
  const int shared =
      sharing > 0 ? std::max(ScalePx(70, dpi), std::max(0, avail - (n - 1) * s6 - fixed) / sharing)
                  : 0;
  for (const PopoverFieldCell& cell : row.cells) {
    int width = 0;
    if (cell.width == kPopoverFieldWide) width = ScalePx(110, dpi);
    if (cell.width == kPopoverFieldNarrow) width = ScalePx(70, dpi);
    if (cell.width == kPopoverFieldAuto) width = shared;
    const int right = std::min(x + width, cellsEnd);
    // Cells that begin beyond the available room get no part, so the parts can be fewer than the
    // cells.
    if (right > x) {
      PushItemRect(item, RECT{x, fieldTop, right, fieldTop + ScalePx(24, dpi)}, cell.id,
                   PopoverPrimitivePart::kField);
    }
    x = right + s6;
  }

  if (row.hasActionButton && buttonWidth > 0) {
    const int height = row.actionButton.compact ? ScalePx(22, dpi) : ScalePx(26, dpi);
    const int top = CenteredTop(r, height);
    // The button follows the last cell instead of sticking to the right edge. When the cells use
    // all their room, x has arrived at u - buttonWidth and the button just fits.
    const RECT button{x, top, std::min(x + buttonWidth, u), top + height};
    if (button.right > button.left) {
      PushItemRect(item, button, row.actionButton.id, PopoverPrimitivePart::kButton);
    }
  }
  if (row.hasCheckbox && checkboxRect.right > checkboxRect.left) {
    PushItemRect(item, checkboxRect, row.checkbox.id, PopoverPrimitivePart::kCheckbox);
  }
}

// Repeats the vertical sums of ControlGroupHeight from the top down: caption, field with presets
// to its right, then the secondary chips below both.
void LayoutControlGroup(ui::IDrawingBackend& backend, const PopoverControlGroup& group, bool nested,
                        int dpi, PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  const int x0 = r.left + InsetFor(nested, dpi);
  const int right = r.right - ScalePx(6, dpi);
  const int ft = r.top + ScalePx(nested ? 2 : 6, dpi) + ScalePx(12, dpi);
  const int bottom = r.bottom - ScalePx(nested ? 4 : 6, dpi);
  const int width = ControlGroupFieldWidth(group.fieldWidth, right - x0, dpi);
  const RECT field{x0, ft, std::min(x0 + width, right), ft + ScalePx(24, dpi)};
  PushItemRect(item, field, group.fieldId, PopoverPrimitivePart::kField);

  // Marks where the preset parts begin, so that their lowest edge can be found afterwards.
  const std::size_t before = item.partRects.size();
  const RECT presetArea{field.right + ScalePx(3, dpi), ft, right, bottom};
  // No presets are placed when the field reaches the right edge.
  if (right > presetArea.left) {
    LayoutChipRow(backend, group.presets, false, false, presetArea, dpi, item);
  }
  // The field's height is the minimum; presets wrapped into two rows raise it to 24 + 3 + 24 = 51
  // at 96 dpi, and the secondary chips start 3 below that.
  int hp = ScalePx(24, dpi);
  for (std::size_t i = before; i < item.partRects.size(); ++i) {
    hp = std::max<int>(hp, item.partRects[i].bottom - ft);
  }
  const RECT secondaryArea{x0, ft + hp + ScalePx(3, dpi), right, bottom};
  // Without secondary chips the measured height ends above this area, so the area is empty and
  // skipped.
  if (right > x0 && secondaryArea.top < secondaryArea.bottom) {
    LayoutChipRow(backend, group.secondaryPresets, false, false, secondaryArea, dpi, item);
  }
}

// Places the filter line and then only the rows inside the viewport, so part positions do not
// match row positions in the list; a row is identified by its part id.
void LayoutInsetList(const PopoverInsetList& list, const PopoverPrimitiveState& state, int dpi,
                     PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  const int s6 = ScalePx(6, dpi);
  const int il = r.left + s6;
  const int ir = std::max<int>(il, r.right - s6);
  const int it = r.top + s6;
  const int ib = std::max<int>(it, r.bottom - s6);
  int rowsTop = it;
  if (list.hasFilter) {
    const int s24 = ScalePx(24, dpi);
    // The clear part exists only while there is a filter text. It covers the right end of the
    // filter field and goes in ahead of it.
    if (!popover_internal::InsetListFilterText(list, state).empty()) {
      PushItemRect(item, RECT{std::max(il, ir - s24), it, ir, it + s24}, list.id,
                   PopoverPrimitivePart::kFilterClear);
    }
    PushItemRect(item, RECT{il, it, ir, it + s24}, list.id, PopoverPrimitivePart::kFilterField);
    rowsTop = it + s24;
  }
  const std::vector<const PopoverInsetListRow*> rows =
      popover_internal::VisibleInsetListRows(list, state);
  const int rowHeight = popover_internal::InsetListRowHeightPx(dpi);
  const int count = static_cast<int>(rows.size());
  const int maxScroll = popover_internal::InsetListScrollMaxOffsetPx(count, dpi);
  const int step = rowHeight < 2 ? 1 : rowHeight;
  // A stored offset can be too large once a filter shortens the list. It is corrected for this
  // layout only; the state is not written.
  const int offset = popover_internal::ClampAndSnapScrollOffset(
      popover_internal::StoredScrollOffset(state, list.id), maxScroll, step);
  const int areaBottom = std::max(ib, rowsTop);
  // A list that scrolls gives up 4 + 8 units at the right at 96 dpi, so its rows end before the
  // scrollbar.
  const int rowsRight =
      maxScroll > 0 ? std::max(il, ir - ScalePx(4, dpi) - std::max(1, ScalePx(8, dpi))) : ir;
  // Only the rows that reach into the viewport become parts.
  const int first = std::max(0, offset / std::max(1, rowHeight) - 1);
  // Starts one row before the offset and lets the test below drop it if needed. With rows of 28
  // and an offset of 56, row 1 ends exactly at the top edge and is dropped, and row 2 is the first
  // part.
  for (int k = first; k < count; ++k) {
    const int y = rowsTop - offset + k * rowHeight;
    if (y >= areaBottom) break;
    if (y + rowHeight > rowsTop) {
      // A row only partly in view keeps its full rectangle, which may reach beyond the viewport at
      // the top or bottom.
      PushItemRect(item, RECT{il, y, rowsRight, y + rowHeight}, rows[k]->id,
                   PopoverPrimitivePart::kListRow);
    }
  }
}

// Every column has the same width and the swatch, 34 by 24 at 96 dpi, is centred in it.
void LayoutSwatchGrid(const PopoverSwatchGrid& grid, int dpi, PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  const int s6 = ScalePx(6, dpi);
  const int s24 = ScalePx(24, dpi);
  const int s34 = ScalePx(34, dpi);
  const int columns = popover_internal::SwatchGridColumns(grid);
  const int il = r.left + s6;
  const int w = std::max<int>(il, r.right - s6) - il;
  // With an inner width of 288 and 4 columns, a cell is (288 - 18) / 4 = 67, so swatches start 73
  // apart, each 16 into its cell.
  const int cell = std::max(s34, (w - (columns - 1) * s6) / columns);
  const int limit = std::max(r.top + s6, r.bottom - s6);
  for (int i = 0; i < static_cast<int>(grid.swatches.size()); ++i) {
    const int left = il + (cell - s34) / 2 + (i % columns) * (cell + s6);
    const int top = r.top + s6 + (i / columns) * (s6 + s24);
    // A swatch that would run into the bottom margin gets no part.
    if (top + s24 <= limit) {
      PushItemRect(item, RECT{left, top, left + s34, top + s24}, grid.swatches[i].id,
                   PopoverPrimitivePart::kSwatch);
    }
  }
}

// Fills the footer from both ends: leading buttons from the left, then the split button at the far
// right, then the other buttons leftwards from it.
void LayoutActionFooter(ui::IDrawingBackend& backend, const PopoverActionFooter& footer, int dpi,
                        PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  const int s4 = ScalePx(4, dpi);
  const int bandTop = r.top + ScalePx(6, dpi);
  const int s26 = ScalePx(26, dpi);
  auto heightOf = [&](const PopoverFooterButton& button) {
    return button.compact ? ScalePx(22, dpi) : s26;
  };
  int x = r.left + ScalePx(6, dpi);
  for (const PopoverFooterButton& button : footer.buttons) {
    if (!button.leading) continue;
    const int bw = popover_internal::FooterButtonWidth(backend, button, dpi);
    const int height = heightOf(button);
    // Centres a compact button in the common band of 26, which puts it 2 lower than a full one at
    // 96 dpi.
    const int top = bandTop + std::max(0, s26 - height) / 2;
    // A button that would pass the right edge is left out, but x still moves on as if it were
    // there.
    if (x + bw <= r.right) {
      PushItemRect(item, RECT{x, top, x + bw, top + height}, button.id,
                   PopoverPrimitivePart::kButton);
    }
    x += bw + s4;
  }
  int c = r.right - ScalePx(6, dpi);
  if (footer.hasSplitButton) {
    const int sl = c - popover_internal::SplitButtonWidth(backend, footer, dpi);
    // The menu half takes the right 22 units, or the whole button if that is narrower.
    const int menuLeft = std::max(sl, c - ScalePx(22, dpi));
    // Both halves carry the same id, so only the part kind tells them apart.
    PushItemRect(item, RECT{sl, bandTop, menuLeft, bandTop + s26}, footer.splitButtonId,
                 PopoverPrimitivePart::kSplitMain);
    PushItemRect(item, RECT{menuLeft, bandTop, c, bandTop + s26}, footer.splitButtonId,
                 PopoverPrimitivePart::kSplitMenu);
    c = sl - s4;
  }
  // Goes backwards so the buttons still read in list order from left to right. From 294, buttons A
  // of 60 and B of 70 end up at 160-220 and 224-294. Their parts are recorded last button first.
  for (auto it = footer.buttons.rbegin(); it != footer.buttons.rend(); ++it) {
    if (it->leading) continue;
    const int bw = popover_internal::FooterButtonWidth(backend, *it, dpi);
    const int height = heightOf(*it);
    const int top = bandTop + std::max(0, s26 - height) / 2;
    if (c - bw >= r.left) {
      PushItemRect(item, RECT{c - bw, top, c, top + height}, it->id, PopoverPrimitivePart::kButton);
    }
    c -= bw + s4;
  }
}

// The checkbox claims its side first and narrows the content range; the button is then fitted into
// what is left.
void LayoutInlineSettingsRow(ui::IDrawingBackend& backend, const PopoverInlineSettingsRow& row,
                             int dpi, PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  const int l = r.left + ScalePx(10, dpi);
  const int rr = r.right - ScalePx(10, dpi);
  const int s8 = ScalePx(8, dpi);
  int contentLeft = l;
  int contentRight = rr;
  bool hasCheckboxPart = false;
  RECT checkboxRect{};
  if (row.hasCheckbox) {
    const int cw =
        ScalePx(13, dpi) + s8 + popover_internal::MeasureBodyText(backend, row.checkbox.label);
    // A leading checkbox pushes the content to the right, a trailing one ends it earlier; either
    // way 8 units stay free between them.
    if (row.checkboxLeading) {
      checkboxRect = RECT{l, r.top, std::min(l + cw, rr), r.bottom};
      contentLeft = checkboxRect.right + s8;
    } else {
      checkboxRect = RECT{std::max(l, rr - cw), r.top, rr, r.bottom};
      contentRight = checkboxRect.left - s8;
    }
    PushItemRect(item, checkboxRect, row.checkbox.id, PopoverPrimitivePart::kCheckbox);
    hasCheckboxPart = true;
  }
  // The button has to be measured with the text including the arrow, or the arrow would not fit.
  const std::string text =
      row.buttonShowsMenuArrow ? row.button.label + " \xE2\x96\xBE" : row.button.label;
  const int bw = popover_internal::InlineButtonWidth(backend, row.button, text, dpi);
  const int height = row.button.compact ? ScalePx(22, dpi) : ScalePx(26, dpi);
  const int top = CenteredTop(r, height);
  // Without buttonAtTrailingEdge the button follows the label, but moves left if it would pass the
  // right limit. With content from 10 to 290, a label of 80 and a button of 60, it starts at 98,
  // or at 230 on the trailing edge.
  int left =
      row.buttonAtTrailingEdge
          ? contentRight - bw
          : std::min(contentLeft + s8 + popover_internal::MeasureBodyText(backend, row.label),
                     contentRight - bw);
  // When room is short the button starts at the content edge and is cut on the right instead of
  // covering a leading checkbox.
  left = std::max(left, contentLeft);
  const int right = std::min(left + bw, contentRight);
  if (right > left) {
    PushItemRect(item, RECT{left, top, right, top + height}, row.button.id,
                 PopoverPrimitivePart::kButton);
    // All three vectors must be rotated alike, or ids and kinds would belong to the wrong
    // rectangles.
    if (hasCheckboxPart) {
      // The button part comes first.
      std::rotate(item.partRects.begin(), item.partRects.end() - 1, item.partRects.end());
      std::rotate(item.partIds.begin(), item.partIds.end() - 1, item.partIds.end());
      std::rotate(item.parts.begin(), item.parts.end() - 1, item.parts.end());
    }
  }
}

// Expects kind, rect and nested to be set on the item already, and adds the parts inside that
// rectangle.
void LayoutPrimitiveBlock(ui::IDrawingBackend& backend, const PopoverPrimitive& primitive,
                          const PopoverPrimitiveState& state, int dpi,
                          PopoverPrimitiveLayoutItem& item) {
  const RECT& r = item.rect;
  const int s6 = ScalePx(6, dpi);
  switch (item.kind) {
    case PopoverPrimitiveKind::kSectionHeader:
      if (std::get<PopoverSectionHeader>(primitive.value).collapsible) {
        // The disclosure area is kept in its own field and is not added as a part.
        item.disclosureRect = RECT{r.left, r.top, r.left + ScalePx(20, dpi), r.bottom};
      }
      break;
    case PopoverPrimitiveKind::kOptionRow: {
      const auto& row = std::get<PopoverOptionRow>(primitive.value);
      if (row.inlineFieldId.empty()) break;
      // The inline field is measured back from the right edge, so its position does not depend on
      // the label.
      const int right = r.right - ScalePx(10, dpi);
      const int left = right - FixedFieldWidth(row.inlineFieldWidth, dpi);
      const int top = CenteredTop(r, ScalePx(24, dpi));
      if (left < right) {
        PushItemRect(item, RECT{left, top, right, top + ScalePx(24, dpi)}, row.inlineFieldId,
                     PopoverPrimitivePart::kField);
      }
      break;
    }
    case PopoverPrimitiveKind::kFieldRow:
      LayoutFieldRow(backend, std::get<PopoverFieldRow>(primitive.value), item.nested, dpi, item);
      break;
    case PopoverPrimitiveKind::kControlGroup:
      LayoutControlGroup(backend, std::get<PopoverControlGroup>(primitive.value), item.nested, dpi,
                         item);
      break;
    case PopoverPrimitiveKind::kPresetChipRow: {
      const int left = r.left + InsetFor(item.nested, dpi);
      LayoutChipRow(backend, std::get<PopoverPresetChipRow>(primitive.value).chips, false, false,
                    RECT{left, r.top + s6, std::max<int>(left, r.right - s6),
                         std::max(r.top + s6, r.bottom - s6)},
                    dpi, item);
      break;
    }
    case PopoverPrimitiveKind::kTokenChipRow: {
      const auto& row = std::get<PopoverTokenChipRow>(primitive.value);
      const int left = r.left + s6;
      LayoutChipRow(backend, row.chips, true, row.compactSpacing,
                    RECT{left, r.top + s6, std::max<int>(left, r.right - s6),
                         std::max(r.top + s6, r.bottom - s6)},
                    dpi, item);
      break;
    }
    case PopoverPrimitiveKind::kToggleButton:
      // A standalone toggle, checkbox or inline button is one part that fills the whole item.
      PushItemRect(item, r, std::get<PopoverToggleButton>(primitive.value).id,
                   PopoverPrimitivePart::kToggle);
      break;
    case PopoverPrimitiveKind::kToggleRow:
      FlowToggles(backend, std::get<PopoverToggleRow>(primitive.value).buttons, r.left, r.top,
                  r.right, dpi, [&](const PopoverToggleButton& toggle, const RECT& rect) {
                    PushItemRect(item, rect, toggle.id, PopoverPrimitivePart::kToggle);
                  });
      break;
    case PopoverPrimitiveKind::kInsetList:
      LayoutInsetList(std::get<PopoverInsetList>(primitive.value), state, dpi, item);
      break;
    case PopoverPrimitiveKind::kSwatchGrid:
      LayoutSwatchGrid(std::get<PopoverSwatchGrid>(primitive.value), dpi, item);
      break;
    case PopoverPrimitiveKind::kActionFooter:
      LayoutActionFooter(backend, std::get<PopoverActionFooter>(primitive.value), dpi, item);
      break;
    case PopoverPrimitiveKind::kCheckbox:
      PushItemRect(item, r, std::get<PopoverCheckbox>(primitive.value).id,
                   PopoverPrimitivePart::kCheckbox);
      break;
    case PopoverPrimitiveKind::kInlineButton:
      PushItemRect(item, r, std::get<PopoverInlineButton>(primitive.value).id,
                   PopoverPrimitivePart::kButton);
      break;
    case PopoverPrimitiveKind::kInlineSettingsRow:
      LayoutInlineSettingsRow(backend, std::get<PopoverInlineSettingsRow>(primitive.value), dpi,
                              item);
      break;
    // Option details, status badges, status rows, preview lines and notes areas have a rectangle
    // but no parts.
    default:
      break;
  }
}

// A stored choice wins over the header's default, also when it says collapsed.
bool HeaderExpanded(const PopoverSectionHeader& header, const PopoverPrimitiveState& state) {
  const auto found = state.sectionExpanded.find(header.id);
  return found != state.sectionExpanded.end() ? found->second : header.expandedByDefault;
}

// The walk shared by the three entry points: collapsing by section headers, then visibility.
template <typename Visit>
void WalkShownPrimitives(const std::vector<PopoverPrimitive>& primitives,
                         const PopoverPrimitiveState& state, Visit&& visit) {
  // Counts items of the list still to be passed over. Items hidden by their option links use up
  // the count too, because the count is taken before visibility is checked.
  int skip = 0;
  for (const PopoverPrimitive& primitive : primitives) {
    const auto* header = std::get_if<PopoverSectionHeader>(&primitive.value);
    if (header != nullptr) {
      // A header always ends the previous section's collapse, even if the count has not run out.
      skip = 0;
    } else if (skip > 0) {
      --skip;
      continue;
    }
    // A hidden header is left here, before its collapse is applied, so it does not hide the items
    // after it.
    if (!popover_internal::PrimitiveVisible(primitive, primitives, state)) continue;
    visit(primitive);
    // Comes after the visit, so a collapsed header itself still shows.
    if (header != nullptr && header->collapsible && !HeaderExpanded(*header, state)) {
      // Counts of 0 and 1 both hide one item; a count of 3 hides the next three unless a header
      // comes first.
      skip = header->collapsedItemCount < 2 ? 1 : header->collapsedItemCount;
    }
  }
}

// The seam an item wants along its bottom edge; for other kinds the returned spec is inactive and
// makes no claim.
ui::SeamSpec UpperSeam(PopoverPrimitiveKind kind) {
  if (kind == PopoverPrimitiveKind::kSectionHeader)
    return ui::SeamSpec{ui::SeamKind::kStrong, true};
  if (kind == PopoverPrimitiveKind::kInlineSettingsRow) {
    return ui::SeamSpec{ui::SeamKind::kPlain, true};
  }
  return ui::SeamSpec{};
}

// Kinds that ask for a strong seam along their top edge when another item lies above.
bool OffersLowerSeam(PopoverPrimitiveKind kind) {
  return kind == PopoverPrimitiveKind::kSectionHeader || kind == PopoverPrimitiveKind::kOptionRow ||
         kind == PopoverPrimitiveKind::kActionFooter;
}

// Makes sure a boundary claimed from both sides is not drawn twice: a side that made a claim but
// is not the owner gets its seam switched off. A side without a claim keeps its flag. Owner 1 is
// the upper item and 2 the lower.
void SettleSeam(PopoverPrimitiveLayoutItem& upper, PopoverPrimitiveLayoutItem& lower) {
  const ui::SeamSpec upperSpec = UpperSeam(upper.kind);
  const ui::SeamSpec lowerSpec =
      OffersLowerSeam(lower.kind) ? ui::SeamSpec{ui::SeamKind::kStrong, true} : ui::SeamSpec{};
  const ui::ResolvedSeam resolved = ui::ResolveBoundary(upperSpec, lowerSpec);
  if (upperSpec.active) upper.noBottomSeam = resolved.owner != 1;
  if (lowerSpec.active) lower.noTopSeam = resolved.owner != 2;
}

}  // namespace

// For the same items, width, state and dpi this equals contentHeight of the layout, since both add
// up PrimitiveHeight over the same walk. The width matters because chips and toggles wrap.
int MeasurePopoverPrimitives(ui::IDrawingBackend& backend,
                             const std::vector<PopoverPrimitive>& primitives, int width,
                             const PopoverPrimitiveState& state, int dpi) {
  int height = 0;
  WalkShownPrimitives(primitives, state, [&](const PopoverPrimitive& primitive) {
    height += PrimitiveHeight(backend, primitive, width, state, dpi);
  });
  return height;
}

// The widest shown item decides. The result is 0 when only kinds without a width of their own are
// shown.
int MeasurePopoverPrimitivesContentWidth(ui::IDrawingBackend& backend,
                                         const std::vector<PopoverPrimitive>& primitives,
                                         const PopoverPrimitiveState& state, int dpi) {
  int width = 0;
  WalkShownPrimitives(primitives, state, [&](const PopoverPrimitive& primitive) {
    width = std::max(width, PrimitiveContentWidth(backend, primitive, dpi));
  });
  return width;
}

// Stacks the shown items from the top of the rectangle without gaps. rect.bottom is not read, so
// the content may be taller than the rectangle.
PopoverPrimitiveLayout LayoutPopoverPrimitives(ui::IDrawingBackend& backend,
                                               const std::vector<PopoverPrimitive>& primitives,
                                               const RECT& rect, const PopoverPrimitiveState& state,
                                               int dpi) {
  PopoverPrimitiveLayout layout;
  const int width = rect.right - rect.left;
  int y = rect.top;
  WalkShownPrimitives(primitives, state, [&](const PopoverPrimitive& primitive) {
    // Taken before any part is placed, as several Layout functions position parts relative to the
    // item's bottom.
    const int height = PrimitiveHeight(backend, primitive, width, state, dpi);
    PopoverPrimitiveLayoutItem item;
    item.kind = PopoverPrimitiveKindOf(primitive);
    item.id = PopoverPrimitiveIdOf(primitive);
    item.rect = RECT{rect.left, y, rect.right, y + height};
    item.clipRect = item.rect;
    item.nested = popover_internal::IsPrimitiveNested(primitive);
    item.insetList = item.kind == PopoverPrimitiveKind::kInsetList;
    // The first shown item has nothing above it, so it gets no top seam.
    item.noTopSeam = layout.items.empty();
    LayoutPrimitiveBlock(backend, primitive, state, dpi, item);
    // Has to run before push_back, while back() is still the item above. It can change flags on
    // both items.
    if (!layout.items.empty()) SettleSeam(layout.items.back(), item);
    y = item.rect.bottom;
    layout.items.push_back(std::move(item));
  });
  // The full height of the stack, independent of how much of it fits the rectangle.
  layout.contentHeight = y - rect.top;
  return layout;
}

}  // namespace vlt3
