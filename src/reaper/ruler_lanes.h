// REAPER's ruler lanes (REAPER 7.71 and newer) of the current project: count, properties and
// the creation of missing lanes. Lane 0 is REAPER's ordinary lane.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vlt3::reaper {

struct RulerLaneProperties {
  int32_t index = 0;
  std::string guid;  // read only
  std::string name;
  int32_t color = 0;
  bool hidden = true;
  bool locked = true;
  bool visible = true;       // read only
  int32_t defaultValue = 0;  // written only when not negative
  int32_t timebase = -1;
};

// A lane beyond the current count is made by appending lanes up to it, but never more than
// this many at once and never at or above the cap, so that a stored lane number cannot make
// REAPER append lanes without end.
inline constexpr int32_t kMaxRulerLanesAppendedAtOnce = 64;
inline constexpr int32_t kMaxRulerLaneCount = 256;

// Lane names longer than this many bytes are shortened (ShortenRulerLaneName).
inline constexpr std::size_t kRulerLaneNameMaxBytes = 14;

// -1 when REAPER cannot say or reports no lane.
int32_t GetRulerLaneCount();
// True when the lane exists now: lanes of 0 or less always do; missing lanes are appended
// within the bounds above.
bool EnsureRulerLaneExists(int32_t lane);
bool GetRulerLaneProperties(int32_t lane, RulerLaneProperties& properties);
// Writes colour, hidden, locked, default (when not negative), timebase and name; never the
// GUID or the visibility. Makes the lane first when it does not exist.
bool SetRulerLaneProperties(const RulerLaneProperties& properties);

// A name longer than kRulerLaneNameMaxBytes keeps as many of its first bytes as end on a
// whole UTF-8 character, followed by ".".
std::string ShortenRulerLaneName(std::string_view name);

}  // namespace vlt3::reaper
