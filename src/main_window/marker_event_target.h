// The track on which events made from REAPER markers land.
#pragma once

#include "model/show_project.h"

namespace vlt3 {

// The active track, whatever its state; else the active timecode's remembered track, else its
// first track, either only when not disabled (locked tracks count). Null when there is none.
const TimecodeTrack* ResolveMarkerEventTargetTrack(const ShowProject& model);

}  // namespace vlt3
