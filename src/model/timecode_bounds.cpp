/*
 * Works out a timecode's absolute bounds and changes them while its content keeps its absolute
 * time. Region starts and event positions are stored relative to offsetSeconds, so moving the
 * offset has to go with an opposite shift of that content. The expansion function merges the
 * requested times with the current bounds and passes them to SetTimecodeBoundsInternal, which
 * validates them, widens them to the measured content, then shifts and stores. Validation ends
 * before the first write, so a result that carries an error has left the project as it was.
 */
#include "model/timecode_bounds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "model/editability.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Moving the offset onto the earliest content should bring that content to 0, but rounding can
// leave it at, say, -5e-8, which becomes 0 here. A clearly negative result such as -0.5 is kept.
double ShiftedValue(double value, double delta) {
  const double shifted = value + delta;
  return (shifted < 0.0 && shifted > -kShiftZeroSnapSeconds) ? 0.0 : shifted;
}

// Positive infinity would pass the sign test alone, hence the finite check.
bool IsValidNonNegativeTime(double seconds) { return std::isfinite(seconds) && seconds >= 0.0; }

// A running minimum and maximum that stays empty until the first Include, so having no content
// differs from content at 0.
class Extent {
 public:
  void Include(double low, double high) {
    if (!bounds_) {
      bounds_.emplace(low, high);
      return;
    }
    bounds_->first = std::min(bounds_->first, low);
    bounds_->second = std::max(bounds_->second, high);
  }
  const std::optional<std::pair<double, double>>& Bounds() const { return bounds_; }

 private:
  std::optional<std::pair<double, double>> bounds_;
};

}  // namespace

// With offset 10, an end of 12 gives 12, and an end of 10 gives 3610.
double EffectiveTimecodeEnd(const Timecode& timecode) {
  return timecode.offsetSeconds < timecode.endSeconds
             ? timecode.endSeconds
             : timecode.offsetSeconds + kDefaultTimecodeLengthSeconds;
}

bool IsWithinTimeCeiling(double absoluteSeconds, double startSeconds) {
  return absoluteSeconds - startSeconds <= kMaxTimeSeconds + kModelEpsilon;
}

double StoredAbsoluteEventTime(double absoluteSeconds, double startSeconds) {
  return startSeconds + ClampTimeValue(absoluteSeconds - startSeconds);
}

void ShiftTimecodeLocalContent(Timecode& timecode, double delta) {
  // The negated comparison also returns for a NaN delta, which would otherwise turn every position
  // into NaN.
  if (!(std::fabs(delta) > kModelEpsilon)) {
    return;
  }
  for (TimeRange& range : timecode.ranges) {
    range.startSeconds = ShiftedValue(range.startSeconds, delta);
  }
  for (TimecodeTrack& track : timecode.tracks) {
    for (Event& event : track.events) {
      event.positionSeconds = ShiftedValue(event.positionSeconds, delta);
    }
  }
}

std::optional<std::pair<double, double>> ComputeTimecodeContentAbsoluteBounds(
    const ShowProject& project, const Timecode& timecode) {
  Extent extent;
  for (const TimeRange& range : timecode.ranges) {
    const double start = timecode.offsetSeconds + range.startSeconds;
    // A negative duration counts as zero, so the end never precedes the start. A NaN duration
    // passes through max, being its first argument, and the finite check below drops the region.
    const double end = start + std::max(range.durationSeconds, 0.0);
    if (std::isfinite(start) && std::isfinite(end)) {
      extent.Include(start, end);
    }
  }
  for (const TimecodeTrack& track : timecode.tracks) {
    for (const Event& event : track.events) {
      const double time = timecode.offsetSeconds + event.positionSeconds;
      if (std::isfinite(time)) {
        extent.Include(time, time);
      }
    }
  }
  if (!timecode.markerRegionMemberships.empty()) {
    // One map per call keeps a long membership list linear.
    std::unordered_map<std::string_view, const NativeMarkerRegion*> entries;
    entries.reserve(project.native_marker_regions.size());
    for (const NativeMarkerRegion& entry : project.native_marker_regions) {
      // When two entries share an id, emplace keeps the first.
      entries.emplace(entry.id, &entry);
    }
    for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
      if (membership.nativeMarkerRegionId.empty()) {
        continue;
      }
      const auto found = entries.find(membership.nativeMarkerRegionId);
      if (found == entries.end()) {
        continue;
      }
      // The extent goes in without adding offsetSeconds, unlike the relative times above. An entry
      // that yields no extent adds nothing.
      if (const auto native =
              NativeExtentInTimecodeBase(*found->second, project.native_time_offset_seconds)) {
        extent.Include(native->first, native->second);
      }
    }
  }
  return extent.Bounds();
}

ModelMutationResult SetTimecodeBoundsInternal(ShowProject& project, std::string_view timecodeId,
                                              double startSeconds, double endSeconds,
                                              bool manualBounds, bool testEditability) {
  ModelMutationResult result;
  Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return result;
  }
  // Tested ahead of the times, so a timecode that can't be edited reports that reason even when
  // the times are bad too.
  if (testEditability) {
    NormalEditability editability = GetTimecodeNormalEditability(project, timecodeId);
    if (!editability.editable) {
      result.error = std::move(editability.reason);
      return result;
    }
  }
  if (!IsValidNonNegativeTime(startSeconds)) {
    result.error = "Timecode start must be a valid non-negative time";
    return result;
  }
  if (!IsValidNonNegativeTime(endSeconds)) {
    result.error = "Timecode end must be a valid non-negative time";
    return result;
  }
  // Equal times are refused as well. The widening below only moves the two apart, so newStart
  // stays below newEnd.
  if (startSeconds >= endSeconds) {
    result.error = "Timecode end must be after start";
    return result;
  }
  double newStart = startSeconds;
  double newEnd = endSeconds;
  // Content must be measured while the old offset is still in place. A request for 10 to 20 with
  // content from 8 to 25 becomes 8 to 25.
  if (const auto content = ComputeTimecodeContentAbsoluteBounds(project, *timecode)) {
    newStart = std::min(content->first, startSeconds);
    newEnd = std::max(content->second, endSeconds);
  }
  // Positive when the start moves earlier: from offset 10 to 8 the delta is 2, and an event at 3
  // goes to 5, still 13 in absolute time.
  const double delta = timecode->offsetSeconds - newStart;
  bool storeStart = std::fabs(delta) > kModelEpsilon;
  bool storeEnd = std::fabs(timecode->endSeconds - newEnd) > kModelEpsilon;
  // A value kept within the tolerance may still fall on the wrong side of the other new one; the
  // requested pair is then stored as it is, so the timecode always ends after its offset.
  if (!((storeStart ? newStart : timecode->offsetSeconds) <
        (storeEnd ? newEnd : timecode->endSeconds))) {
    // For example, with offset 10 and end 20, a new start of 10 - 5e-10 would be kept at 10, past
    // a new end of 10 - 2e-10.
    storeStart = true;
    storeEnd = true;
  }
  if (storeStart) {
    // When the store was forced with a delta inside the tolerance, this shifts nothing, and the
    // content moves with the offset by no more than that tolerance.
    ShiftTimecodeLocalContent(*timecode, delta);
    timecode->offsetSeconds = newStart;
    result.changed = true;
  }
  if (storeEnd) {
    timecode->endSeconds = newEnd;
    result.changed = true;
  }
  if (timecode->manualBounds != manualBounds) {
    timecode->manualBounds = manualBounds;
    result.changed = true;
  }
  return result;
}

ModelMutationResult ExpandTimecodeBoundsToContainAbsoluteRangeInternal(ShowProject& project,
                                                                       std::string_view timecodeId,
                                                                       bool testEditability,
                                                                       double timeA, double timeB) {
  const Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  if (!IsValidNonNegativeTime(timeA) || !IsValidNonNegativeTime(timeB)) {
    return {false, "Timecode bounds expansion must use valid non-negative times"};
  }
  const double start = std::min(std::min(timeA, timeB), timecode->offsetSeconds);
  // A timecode whose end is not after its offset gets the default length stored here: offset 10,
  // end 0 and times 12 and 15 give an end of 3610.
  const double end = std::max(std::max(timeA, timeB), EffectiveTimecodeEnd(*timecode));
  return SetTimecodeBoundsInternal(project, timecodeId, start, end, timecode->manualBounds,
                                   testEditability);
}

}  // namespace vlt3
