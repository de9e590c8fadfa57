// The popovers that ribbon actions open: which action has one, and its content. The ribbon
// controller adds the anchor and the callbacks and hands the result to the popover manager.
#pragma once

#include <string>

#include "model/show_project.h"
#include "popover/popover_request.h"
#include "popover/popover_state.h"
#include "ribbon_model/ribbon_model_records.h"
#include "views/table_columns.h"

namespace vlt3 {

// True and `out` filled when the action `actionId` of `host` and `view` opens a popover; else
// false with `out` empty (280 x 148). `openState` is the state of the open popover when it has
// this id, else null: a rebuilt add-events or add-cues popover keeps the user's choices.
bool TryBuildRibbonPopoverPresentation(const ShowProject& project, const ui::RibbonToolState& tools,
                                       ui::EventTableColumnVisibility columns, ui::TableView view,
                                       RibbonHost host, const std::string& actionId,
                                       RibbonPopoverPresentation& out,
                                       const PopoverPrimitiveState* openState);

// Moves the parts of a built request that a presentation carries into `out`.
void FillRibbonPopoverPresentation(PopoverOpenRequest&& request, RibbonPopoverPresentation& out);

}  // namespace vlt3
