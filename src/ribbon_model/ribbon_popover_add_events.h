// The add-events popover of the main ribbon's events view: the track and position it adds to,
// the chips and texts that survive a rebuild, and the cue each planned event will target.
#pragma once

#include <string>

#include "model/show_project.h"
#include "popover/add_events_popover.h"
#include "popover/popover_state.h"
#include "ribbon_model/ribbon_model_records.h"
#include "views/table_columns.h"

namespace vlt3 {

struct EventAddPopoverPlan {
  AddEventsPopoverContext context;
  // What the add buttons will do with cues: 0 none, 8 a typed series start.
  TrackCueAssignmentMode cueMode = TrackCueAssignmentMode::kInsert;
};

// The context of the add-events popover. `openState` is the open popover's state when this
// popover is being rebuilt, else null; its stored position wins over REAPER's cursor.
EventAddPopoverPlan ResolveEventAddPopover(const ShowProject& project,
                                           const ui::RibbonToolState& tools,
                                           const std::string& actionId,
                                           const PopoverPrimitiveState* openState);

// False, `out` untouched, unless `actionId` is the main ribbon's events "add" action.
bool TryBuildEventAddPopover(const ShowProject& project, const ui::RibbonToolState& tools,
                             ui::TableView view, RibbonHost host, const std::string& actionId,
                             RibbonPopoverPresentation& out,
                             const PopoverPrimitiveState* openState);

}  // namespace vlt3
