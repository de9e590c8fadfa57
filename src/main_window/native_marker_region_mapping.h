// The two mappings between the model's mirror of a REAPER marker or region and the record REAPER's
// wrappers read and write.
#pragma once

#include <string>

#include "model/show_project.h"
#include "reaper/native_markers.h"

namespace vlt3 {

// Index -1 (REAPER finds the object by GUID); a marker's end is its start.
reaper::NativeMarkerRegionProperties ToBridgeMarkerRegionProperties(
    const NativeMarkerRegion& record);

// REAPER's values under the given id; the state, bound track and carried text come from the
// existing record when there is one.
NativeMarkerRegion ToModelMarkerRegion(const reaper::NativeMarkerRegionProperties& properties,
                                       const std::string& id, const NativeMarkerRegion* existing);

}  // namespace vlt3
