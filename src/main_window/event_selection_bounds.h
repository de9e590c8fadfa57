// What the selection sync reads of a set of selected events: their time span and the REAPER
// markers they are projected as.
#pragma once

#include <string>

#include "model/selection_model.h"
#include "model/show_project.h"
#include "reaper/native_markers.h"

namespace vlt3 {

// The event's timecode offset plus its position; the offset counts 0 without a timecode.
double EventAbsoluteSeconds(const ShowProject& model, const std::string& trackId,
                            const Event& event);

// The earliest and latest absolute time over the ids that name existing events with a finite
// time; false when there is none.
bool TryComputeSelectedEventAbsoluteBounds(const ShowProject& model, const SelectionIdSet& ids,
                                           double& start, double& end);

// The projection-marker GUIDs of the events in the set, walking the whole model.
reaper::NativeMarkerRegionGuidSet CollectProjectionMarkerGuids(const ShowProject& model,
                                                               const SelectionIdSet& eventIds);

}  // namespace vlt3
