#pragma once

#include <string>
#include <vector>

#include "model/event_host_edits.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Moving a set of events together by one time difference: all of them or none.
namespace vlt3 {

struct EventGroupMoveResult {
  bool changed = false;
  double appliedDeltaSeconds = 0.0;            // after rounding and clamping; 0 when refused
  std::vector<std::string> requestedEventIds;  // ascending; filled once the group was checked
  std::vector<std::string> movedEventIds;      // ascending
  std::vector<std::string> refusedEventIds;    // every requested id when refused
  std::string status;
};

// Adds one rounded delta to every event's position, each on its own track. The group stops where
// its earliest event reaches 0 or its latest the time ceiling, keeping its spacing; a locked or
// disabled event, track, timecode or target time refuses the whole move. Timecodes widen to take
// in the moved events. A passed stats record is overwritten.
EventGroupMoveResult MoveEventsByAbsoluteDelta(ShowProject& project, const SelectionIdSet& eventIds,
                                               double deltaSeconds,
                                               EventHostEditBatchStats* stats = nullptr);
// The same after checking that the context is valid; a move creates no ids.
EventGroupMoveResult MoveEventsByAbsoluteDelta(ShowProject& project, ModelMutationContext& context,
                                               const SelectionIdSet& eventIds, double deltaSeconds,
                                               EventHostEditBatchStats* stats = nullptr);

}  // namespace vlt3
