// Where a new REAPER region goes inside a timecode: the time selection cut to the timecode's
// start, or from the edit cursor up to the timecode's content end (at most 10 s).
#pragma once

#include <string>

#include "model/show_project.h"

namespace vlt3 {

inline constexpr double kDefaultRegionAddLengthSeconds = 10.0;

// Times with the project time offset, like a timecode's offset.
struct RegionAddTimeContext {
  bool hasTimeSelection = false;
  double selectionStart = 0.0;
  double selectionEnd = 0.0;
  double cursor = 0.0;
};

// Start relative to the timecode's offset.
struct RegionAddSpan {
  double start = 0.0;
  double length = 0.0;
};

// False with the refusal text in `error`.
bool TryResolveRegionAddSpan(const Timecode& timecode, const RegionAddTimeContext& context,
                             RegionAddSpan& span, std::string& error);

}  // namespace vlt3
