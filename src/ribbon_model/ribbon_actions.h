// Ribbon action ids, the two action makers, and the map from a pill to the table column it edits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/selection_model.h"
#include "ribbon_model/ribbon_model_records.h"
#include "views/ribbon_records.h"
#include "views/table_columns.h"

namespace vlt3 {

// "events", "tracks", "regions", "timecodes", "sequences" or "cues"; views outside 0-5 are
// "events".
const char* RibbonViewWord(ui::TableView view);

// "ribbon." + host word + "." + view word + "." + name; a null name is spelled "action".
std::string MakeRibbonActionId(RibbonHost host, ui::TableView view, const char* name);

// A button. With `hasPopover` it shows a chevron, opens a popover on click and is pressed while
// that popover is open. A null or empty glyph takes the label.
RibbonAction MakeRibbonAction(RibbonHost host, ui::TableView view, const char* name,
                              const char* label, bool hasPopover,
                              const std::string& openPopoverActionId, PrimitiveButtonStyle style,
                              RibbonActionVisual visual, const char* glyph, std::int32_t iconId);

// A split button, pressed while its popover is open. A compact one shows only its icon, with the
// label moved into the glyph.
RibbonAction MakeRibbonSplitAction(RibbonHost host, ui::TableView view, const char* name,
                                   const char* label, const std::string& openPopoverActionId,
                                   bool hasStripe, std::uint32_t stripeColor, std::int32_t iconId,
                                   RibbonActionVisual visual);

// A plain button with every flag clear, its glyph the label.
RibbonAction MakePlainRibbonAction(RibbonHost host, ui::TableView view, const char* name,
                                   const char* label);

// A 1-pixel divider of the action row; it has no id.
RibbonAction MakeRibbonSeparator();

// The kind of item a table view lists and its ribbon's pills stand for.
SelectionEntityKind SelectionKindOfView(ui::TableView view);

// The table column of `view` that the pill edits, or none.
std::optional<int> RibbonPillColumnId(const std::string& pillId, ui::TableView view);

}  // namespace vlt3
