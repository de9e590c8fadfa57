#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vlt3 {

// One planned position: the cue number (NaN for no cue) and whether that cue already exists.
using CuePlan = std::vector<std::pair<double, bool>>;

// "Cues: " and the planned numbers; new cues marked with "*" when asked; cut to roughly
// widthPx / 7 characters when widthPx > 0.
std::string FormatCuesPreview(const CuePlan& plan, int widthPx, bool markNew);

}  // namespace vlt3
