#pragma once

#include <string>
#include <string_view>

#include "model/show_project.h"

namespace vlt3 {

// True when the name is longer than the prefix, starts with it and has only ASCII digits after it.
bool IsNumberedName(std::string_view name, std::string_view prefix);
bool IsDefaultTimecodeDisplayName(std::string_view name);
bool IsDefaultSequenceDisplayName(std::string_view name);
bool IsTimecodeNameAuthored(const Timecode& timecode);
bool IsSequenceNameAuthored(const Sequence& sequence);
std::string GetDefaultSequenceDisplayName(const Sequence& sequence);
std::string GetSequenceDisplayName(const ShowProject& project, const Sequence& sequence);

// "%.3f" without trailing zeros (and without a bare point), whatever the process locale.
std::string FormatCueNumber(double number);
// "Cue " and the formatted number.
std::string GetCueDefaultDisplayName(double number);
bool IsCueNameAuthored(const Cue& cue);
std::string GetCueDisplayName(const Cue& cue);
bool IsCueFadeAuthored(const Cue& cue);
bool IsCueDelayAuthored(const Cue& cue);
bool IsCueFadeOutAuthored(const Cue& cue);
bool IsCueDelayOutAuthored(const Cue& cue);
// One above the running highest number (starting at 1), or -1 when that is no valid cue number.
double NextCueNumber(const Sequence& sequence);

}  // namespace vlt3
