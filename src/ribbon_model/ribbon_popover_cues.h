// The cues view's ribbon popovers: adding cues, a cue's notes, and the fade/delay keypad.
#pragma once

#include <string>

#include "model/show_project.h"
#include "popover/add_cues_popover.h"
#include "popover/popover_state.h"
#include "ribbon_model/ribbon_model_records.h"
#include "views/table_columns.h"

namespace vlt3 {

// The context of the add-cues popover for the active sequence; `openState` is the open
// popover's state when it is being rebuilt, else null.
AddCuesPopoverContext ResolveSideAddPopover(const ShowProject& project,
                                            const ui::RibbonToolState& tools,
                                            const std::string& actionId,
                                            const PopoverPrimitiveState* openState);
void TryBuildSideAddPopover(const ShowProject& project, const ui::RibbonToolState& tools,
                            ui::TableView view, RibbonHost host, const std::string& actionId,
                            RibbonPopoverPresentation& out, const PopoverPrimitiveState* openState);

// False, `out` untouched, unless the action is the cues view's "notes" and a cue is selected.
bool TryBuildCueNotesPopover(const ShowProject& project, ui::TableView view, RibbonHost host,
                             const std::string& actionId, RibbonPopoverPresentation& out);
// The fade/delay keypad for the action `actionName` ("fade" or "delay") of any view while a cue
// is selected; false, `out` untouched, otherwise.
bool TryBuildCueDurationPopover(const ShowProject& project, ui::TableView view, RibbonHost host,
                                const std::string& actionId, const char* actionName,
                                RibbonPopoverPresentation& out);
// The fade/delay keypad under the action's id, whatever selection gates it.
void BuildFadeDelayPresentation(const std::string& actionId, RibbonPopoverPresentation& out);

}  // namespace vlt3
