#pragma once

#include <string>
#include <string_view>

#include "model/show_project.h"

namespace vlt3::reaper {

// The 0-based position of the track among all tracks of all timecodes in model order; -1 for
// an empty id or a track the model does not hold.
int FindFlatTrackIndex(const ShowProject& project, std::string_view trackId);
// The id of the track at that flat index; empty for a negative or too large index.
std::string FindTrackIdByFlatIndex(const ShowProject& project, int index);

}  // namespace vlt3::reaper
