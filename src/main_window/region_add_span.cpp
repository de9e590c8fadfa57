/*
 * Turns the time selection, or else the edit cursor, into a start and length measured from the
 * timecode's offset. A selection takes precedence, and a bad one is refused instead of falling
 * back to the cursor. Both outputs are reset first, so a refusal leaves a zero span.
 */
#include "main_window/region_add_span.h"

#include <algorithm>
#include <cmath>

namespace vlt3 {

namespace {

// The latest time, relative to the offset, that a region or an event of the timecode reaches.
double ContentEnd(const Timecode& timecode) {
  double end = 0.0;
  for (const TimeRange& range : timecode.ranges) {
    end = std::max(end, range.startSeconds + range.durationSeconds);
  }
  for (const TimecodeTrack& track : timecode.tracks) {
    for (const Event& event : track.events) end = std::max(end, event.positionSeconds);
  }
  return end;
}

}  // namespace

bool TryResolveRegionAddSpan(const Timecode& timecode, const RegionAddTimeContext& context,
                             RegionAddSpan& span, std::string& error) {
  span = RegionAddSpan{};
  error.clear();
  const double offset = timecode.offsetSeconds;
  if (context.hasTimeSelection) {
    const double a = context.selectionStart;
    const double b = context.selectionEnd;
    if (!std::isfinite(a) || !std::isfinite(b) || a >= b) {
      error = "Choose a non-empty time selection for the region";
      return false;
    }
    const double end = b - offset;
    if (end <= 0.0) {
      error = "Time selection is outside the active timecode";
      return false;
    }
    // A selection that begins before the timecode loses that part: offset 100 with selection 95 to
    // 108 gives start 0 and length 8.
    const double start = a - offset > 0.0 ? a - offset : 0.0;
    if (!(end - start > 0.0)) {
      error = "Choose a time selection after the active timecode start";
      return false;
    }
    span = RegionAddSpan{start, end - start};
    return true;
  }
  const double cursor = context.cursor;
  if (!std::isfinite(cursor) || cursor < offset) {
    error = "Move the edit cursor inside the active timecode";
    return false;
  }
  const double start = cursor - offset;
  double length = kDefaultRegionAddLengthSeconds;
  const double contentEnd = ContentEnd(timecode);
  // With content ending at 25, a start of 18 gets 7 s; a start at or past 25 keeps the full
  // default, so regions can extend the content.
  if (start < contentEnd) {
    length = std::min(contentEnd - start, kDefaultRegionAddLengthSeconds);
    if (!(length > 0.0)) {
      error = "No remaining time is available for a region";
      return false;
    }
  }
  span = RegionAddSpan{start, length};
  return true;
}

}  // namespace vlt3
