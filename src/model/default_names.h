#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "model/show_project.h"
#include "model/validation_policies.h"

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
// Inline with the predicates below: the state text writer and reader ask them of every cue.
inline bool IsCueNameAuthored(const Cue& cue);
std::string GetCueDisplayName(const Cue& cue);
inline bool IsCueFadeAuthored(const Cue& cue);
inline bool IsCueDelayAuthored(const Cue& cue);
inline bool IsCueFadeOutAuthored(const Cue& cue);
inline bool IsCueDelayOutAuthored(const Cue& cue);
// One above the running highest number (starting at 1), or -1 when that is no valid cue number.
double NextCueNumber(const Sequence& sequence);

// A name that starts as the default names do, and is not the default name of its number.
bool IsCueNameOtherThanDefault(const Cue& cue);

inline bool IsCueNameAuthored(const Cue& cue) {
  if (cue.authoredFields.Has("name")) return true;
  if (cue.name.empty()) return false;
  // Only a name that starts as the default names do can be one; the default name is costly to
  // make.
  return !cue.name.starts_with("Cue ") || IsCueNameOtherThanDefault(cue);
}

inline bool IsCueFadeAuthored(const Cue& cue) {
  return cue.authoredFields.Has("fade") || std::fabs(cue.fade) > kModelEpsilon;
}

inline bool IsCueDelayAuthored(const Cue& cue) {
  return cue.authoredFields.Has("delay") || std::fabs(cue.delay) > kModelEpsilon;
}

inline bool IsCueFadeOutAuthored(const Cue& cue) {
  return cue.authoredFields.Has("fadeOut") || cue.fadeOut >= 0.0;
}

inline bool IsCueDelayOutAuthored(const Cue& cue) {
  return cue.authoredFields.Has("delayOut") || cue.delayOut >= 0.0;
}

}  // namespace vlt3
