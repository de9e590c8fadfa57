/*
 * Reads and writes ruler lanes through REAPER's project-info calls, addressing each property by a
 * text key that carries the lane number. The numeric helpers call the function pointer untested,
 * so the public functions check it first, directly or through ReadLaneCount. Setting properties
 * goes through EnsureRulerLaneExists, which appends missing lanes; a completed write ends in the
 * shared timeline refresh, which also advances the write epoch.
 */
#include "reaper/ruler_lanes.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "reaper/native_markers.h"
#include "reaper/reaper_api.h"
#include "reaper/reaper_functions.h"
#include "reaper/reaper_numbers.h"
#include "reaper/utf8_cut.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

constexpr char kCountKey[] = "RULER_LANE_COUNT";
constexpr char kOrderKey[] = "RULER_LANE_ORDER";
constexpr char kGuidKey[] = "RULER_LANE_GUID";
constexpr char kNameKey[] = "RULER_LANE_NAME";
constexpr char kColorKey[] = "RULER_LANE_COLOR";
constexpr char kHiddenKey[] = "RULER_LANE_HIDDEN";
constexpr char kLockedKey[] = "RULER_LANE_LOCKED";
constexpr char kVisibleKey[] = "RULER_LANE_VISIBLE";
constexpr char kDefaultKey[] = "RULER_LANE_DEFAULT";
constexpr char kTimebaseKey[] = "RULER_LANE_TIMEBASE";

// "<prefix>:<lane>", with locale-free digits.
std::string LaneKey(const char* prefix, int32_t lane) {
  // The longest value, -2147483648, takes 11 characters; lane 3 with kNameKey gives
  // RULER_LANE_NAME:3.
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), lane);
  std::string key(prefix);
  key += ':';
  key.append(digits, ec == std::errc() ? end : digits);
  return key;
}

// The caller must have checked that GetSetProjectInfo is present.
double GetLaneValue(const char* prefix, int32_t lane) {
  return g_reaper.GetSetProjectInfo(nullptr, LaneKey(prefix, lane).c_str(), 0, false);
}

void SetLaneValue(const char* prefix, int32_t lane, double value) {
  g_reaper.GetSetProjectInfo(nullptr, LaneKey(prefix, lane).c_str(), value, true);
}

// The lane count as the creation loop reads it: -1 for anything unusable.
int32_t ReadLaneCount() {
  if (!g_reaper.GetSetProjectInfo) return -1;
  const double count = g_reaper.GetSetProjectInfo(nullptr, kCountKey, 0, false);
  if (!std::isfinite(count) || count <= 0) return -1;
  return RoundReaperInteger(count, -1);
}

std::string GetLaneText(const char* prefix, int32_t lane) {
  if (!g_reaper.GetSetProjectInfo_String) return {};
  std::vector<char> buffer(kReaperTextBufferSize, '\0');
  if (!g_reaper.GetSetProjectInfo_String(nullptr, LaneKey(prefix, lane).c_str(), buffer.data(),
                                         false)) {
    return {};
  }
  // Forces a terminator, so the conversion to a string stops inside the buffer even if it came
  // back full.
  buffer.back() = '\0';
  return buffer.data();
}

}  // namespace

int32_t GetRulerLaneCount() { return ReadLaneCount(); }

bool EnsureRulerLaneExists(int32_t lane) {
  if (lane <= 0) return true;
  int32_t count = ReadLaneCount();
  if (count < 0) return false;
  if (lane < count) return true;
  // With 3 lanes, lane 66 passes (66 - 3 = 63) and appends 64 lanes, while lane 67 is refused
  // before anything is written.
  if (lane >= kMaxRulerLaneCount || lane - count >= kMaxRulerLanesAppendedAtOnce) return false;
  bool appended = true;
  while (appended && lane >= count) {
    // Ordering a lane one past the last makes REAPER append it.
    SetLaneValue(kOrderKey, count, -1);
    // The count is read again after each append; if it did not grow, or reads as -1, the loop ends
    // instead of repeating a request REAPER does not carry out.
    const int32_t grown = ReadLaneCount();
    appended = grown > count;
    if (appended) count = grown;
  }
  // Runs after a partial failure too, because earlier rounds may have added lanes.
  RefreshTimelineAfterNativeWrite();
  return appended;
}

bool GetRulerLaneProperties(int32_t lane, RulerLaneProperties& properties) {
  if (lane < 0 || !g_reaper.GetSetProjectInfo) return false;
  // Filled apart and moved over at the end, so a false result leaves the caller's properties
  // untouched.
  RulerLaneProperties read;
  read.index = lane;
  read.color = FromReaperNativeColor(RoundReaperInteger(GetLaneValue(kColorKey, lane), 0));
  // A flag is set for anything but 0, so a value that is no number reads as set.
  read.hidden = GetLaneValue(kHiddenKey, lane) != 0;
  read.locked = GetLaneValue(kLockedKey, lane) != 0;
  read.visible = GetLaneValue(kVisibleKey, lane) != 0;
  read.defaultValue = RoundReaperInteger(GetLaneValue(kDefaultKey, lane), 0);
  read.timebase = RoundReaperInteger(GetLaneValue(kTimebaseKey, lane), -1);
  // A text that cannot be read stays empty and does not make the call fail.
  read.name = GetLaneText(kNameKey, lane);
  read.guid = GetLaneText(kGuidKey, lane);
  properties = std::move(read);
  return true;
}

bool SetRulerLaneProperties(const RulerLaneProperties& properties) {
  const int32_t lane = properties.index;
  // The pointer is tested here as well because EnsureRulerLaneExists returns true for lane 0
  // without asking REAPER.
  if (lane < 0 || !g_reaper.GetSetProjectInfo || !EnsureRulerLaneExists(lane)) return false;
  SetLaneValue(kColorKey, lane, ToReaperNativeColor(properties.color));
  SetLaneValue(kHiddenKey, lane, properties.hidden ? 1 : 0);
  SetLaneValue(kLockedKey, lane, properties.locked ? 1 : 0);
  if (properties.defaultValue >= 0) SetLaneValue(kDefaultKey, lane, properties.defaultValue);
  SetLaneValue(kTimebaseKey, lane, properties.timebase);
  if (g_reaper.GetSetProjectInfo_String) {
    // REAPER's call takes a non-const char pointer, hence the writable copy.
    std::vector<char> name = MutableStringBuffer(properties.name);
    if (!g_reaper.GetSetProjectInfo_String(nullptr, LaneKey(kNameKey, lane).c_str(), name.data(),
                                           true)) {
      return false;
    }
  }
  RefreshTimelineAfterNativeWrite();
  return true;
}

std::string ShortenRulerLaneName(std::string_view name) {
  // Fourteen ASCII letters stay as they are; fifteen become the first fourteen plus the dot, so a
  // result can be 15 bytes long.
  if (name.size() <= kRulerLaneNameMaxBytes) return std::string(name);
  std::string shortened(CutAtUtf8Boundary(name, kRulerLaneNameMaxBytes));
  shortened += '.';
  return shortened;
}

}  // namespace vlt3::reaper
