/*
 * Decides which events a region holds and whether a position may take a normal event, and changes
 * a region's end and state. A timecode's own regions are all tested by one function, so queries
 * and state edits agree on what is inside. The position checks narrow from track to timecode to
 * TimecodePositionEditability, which gathers the regions able to refuse in its constructor and
 * scans only those per position. The edits find the region by id; a new end becomes a duration
 * edit, while a new state is written directly to the region and its events.
 */
#include "model/regions.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/property_edits.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Lets a failing check store its text and return false in one statement; a null reason is for
// callers that want only the answer.
bool Refuse(std::string* reason, const char* text) {
  if (reason != nullptr) {
    *reason = text;
  }
  return false;
}

// The region first in model order, with the timecode that holds it; both null when none.
template <typename Project>
auto FindRangeWithTimecode(Project& project, std::string_view rangeId) {
  using TimecodeRecord = std::remove_reference_t<decltype(project.timecodes.front())>;
  using RangeRecord = std::remove_reference_t<decltype(project.timecodes.front().ranges.front())>;
  // Both pointer types follow the constness of Project: queries get const records, edits get
  // records they can write through.
  std::pair<TimecodeRecord*, RangeRecord*> found{nullptr, nullptr};
  // An empty id finds nothing, even if some region's own id is empty.
  if (rangeId.empty()) {
    return found;
  }
  for (auto& timecode : project.timecodes) {
    for (auto& range : timecode.ranges) {
      if (range.id == rangeId) {
        // The pointers lead into the project's own containers, so they hold only until timecodes
        // or ranges are added or removed.
        return std::pair<TimecodeRecord*, RangeRecord*>{&timecode, &range};
      }
    }
  }
  return found;
}

}  // namespace

// Both bounds move down by the same tolerance, so regions that touch neither overlap nor leave a
// gap. With one region from 1 to 3 and the next from 3 to 5, position 3 is in the second only, and
// so is a position less than the tolerance below 3.
bool IsTimeRangeContainingPosition(const TimeRange& range, double relativeSeconds) {
  // Within the model's tolerance: the end is a sum of hundredths, and 0.1 + 0.2 lies above 0.3.
  return range.durationSeconds > 0.0 && range.startSeconds - kModelEpsilon <= relativeSeconds &&
         relativeSeconds < range.startSeconds + range.durationSeconds - kModelEpsilon;
}

bool IsEventContainedInTimeRange(const TimeRange& range, const Event& event) {
  return IsTimeRangeContainingPosition(range, event.positionSeconds);
}

// Keeps pointers to the timecode's ranges and the project's native entries, not copies, so the
// timecode must stay unchanged as well as the project.
TimecodePositionEditability::TimecodePositionEditability(const ShowProject& project,
                                                         const Timecode& timecode)
    : offsetSeconds_(timecode.offsetSeconds),
      nativeTimeOffsetSeconds_(project.native_time_offset_seconds) {
  for (const TimeRange& range : timecode.ranges) {
    if (range.state != EntityState::kNormal) {
      refusingRanges_.push_back(&range);
    }
  }
  // Each lookup below walks the project's entries: none is needed when no entry refuses.
  if (std::none_of(project.native_marker_regions.begin(), project.native_marker_regions.end(),
                   [](const NativeMarkerRegion& entry) {
                     return NativeMarkerRegionEffectiveState(entry) != EntityState::kNormal;
                   })) {
    return;
  }
  for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
    const NativeMarkerRegion* entry =
        FindNativeMarkerRegion(project, membership.nativeMarkerRegionId);
    // A membership whose native region cannot be found refuses nothing.
    if (entry != nullptr && NativeMarkerRegionEffectiveState(*entry) != EntityState::kNormal) {
      refusingEntries_.push_back(entry);
    }
  }
}

bool TimecodePositionEditability::IsEditable(double relativeSeconds, std::string* reason) const {
  const char* refusal = RefusalAt(relativeSeconds);
  if (reason != nullptr) {
    *reason = refusal == nullptr ? "" : refusal;
  }
  return refusal == nullptr;
}

// The first refusing region decides the text, own regions before attached native ones. The texts
// are string literals, so the pointer outlives this object.
const char* TimecodePositionEditability::RefusalAt(double relativeSeconds) const {
  // Tested before the early exit below, so NaN or infinity is refused even when no region could
  // refuse.
  if (!std::isfinite(relativeSeconds)) {
    return "Event position must be a valid time";
  }
  if (refusingRanges_.empty() && refusingEntries_.empty()) {
    return nullptr;
  }
  const double position = ClampTimeValue(relativeSeconds);
  for (const TimeRange* range : refusingRanges_) {
    if (IsTimeRangeContainingPosition(*range, position)) {
      // Only the two states named here get the specific text; another value that is not normal
      // still refuses, with the general one.
      const bool known =
          range->state == EntityState::kDisabled || range->state == EntityState::kLocked;
      return known ? "Containing region is locked or disabled"
                   : "Containing region is not editable";
    }
  }
  // Own regions are compared relative to the timecode, native ones on the native time line, so the
  // position is converted first. With an offset of 3600, a position of 10 and a native offset of
  // 3, the native regions are asked about 3607.
  const double absolute = offsetSeconds_ + position;
  // Two finite numbers can still add up to infinity; such a position counts as outside the native
  // regions.
  if (!std::isfinite(absolute)) {
    return nullptr;
  }
  for (const NativeMarkerRegion* entry : refusingEntries_) {
    if (NativeMarkerRegionContainsAbsoluteTime(*entry, absolute - nativeTimeOffsetSeconds_)) {
      return "Containing region is locked or disabled";
    }
  }
  return nullptr;
}

// Gathers the refusing regions anew on each call; for many positions of one timecode, keep one
// TimecodePositionEditability instead.
bool IsTimecodePositionEditableForNormalEvent(const ShowProject& project, const Timecode& timecode,
                                              double relativeSeconds, std::string* reason) {
  return TimecodePositionEditability(project, timecode).IsEditable(relativeSeconds, reason);
}

bool IsTimecodePositionEditableForNormalEvent(const ShowProject& project,
                                              std::string_view timecodeId, double relativeSeconds,
                                              std::string* reason) {
  const Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return Refuse(reason, "Target timecode no longer exists");
  }
  return IsTimecodePositionEditableForNormalEvent(project, *timecode, relativeSeconds, reason);
}

// Regions span all tracks of a timecode, so the track serves only to find the timecode that
// decides.
bool IsTrackPositionEditableForNormalEvent(const ShowProject& project, std::string_view trackId,
                                           double relativeSeconds, std::string* reason) {
  const Timecode* timecode = FindTimecodeForTrack(project, trackId);
  if (timecode == nullptr) {
    return Refuse(reason, "Target track no longer belongs to a timecode");
  }
  return IsTimecodePositionEditableForNormalEvent(project, timecode->id, relativeSeconds, reason);
}

std::vector<TimeRangeContainedEvent> GetTimeRangeContainedEvents(const ShowProject& project,
                                                                 std::string_view rangeId) {
  std::vector<TimeRangeContainedEvent> events;
  const auto [timecode, range] = FindRangeWithTimecode(project, rangeId);
  if (range == nullptr) {
    return events;
  }
  // Membership is by time alone: the events of each track in the timecode are tested against the
  // same region.
  for (const TimecodeTrack& track : timecode->tracks) {
    for (const Event& event : track.events) {
      if (IsEventContainedInTimeRange(*range, event)) {
        events.push_back({timecode->id, track.id, event.id, event.positionSeconds});
      }
    }
  }
  return events;
}

// The start stays where it is: with a start of 10, an end of 12.5 becomes a duration of 2.5. An
// unknown region changes nothing and sets no error text.
ModelMutationResult SetTimeRangeEnd(ShowProject& project, std::string_view rangeId,
                                    double endSeconds) {
  const auto [timecode, range] = FindRangeWithTimecode(project, rangeId);
  if (range == nullptr) {
    return {};
  }
  // Has to come before the subtraction: a NaN duration would pass the check for zero or less,
  // since comparisons with NaN are false.
  if (!std::isfinite(endSeconds)) {
    return {false, "Region end must be a valid time"};
  }
  const double duration = ClampTimeValue(endSeconds) - range->startSeconds;
  if (duration <= 0.0) {
    return {false, "Region end must be after start"};
  }
  return SetTimeRangeDuration(project, rangeId, duration);
}

ModelMutationResult SetTimeRangeState(ShowProject& project, std::string_view rangeId,
                                      EntityState state) {
  ModelMutationResult result;
  const auto [timecode, range] = FindRangeWithTimecode(project, rangeId);
  if (range == nullptr) {
    return result;
  }
  // Checked before the first write, so an invalid state leaves region and events as they were.
  if (!IsValidEntityState(state)) {
    result.error = "Region state is invalid";
    return result;
  }
  if (range->state != state) {
    range->state = state;
    result.changed = true;
  }
  // Runs even when the region already had the state, which brings along events that differ from
  // it; one such event is enough to report a change.
  for (TimecodeTrack& track : timecode->tracks) {
    for (Event& event : track.events) {
      if (IsEventContainedInTimeRange(*range, event) && event.state != state) {
        event.state = state;
        result.changed = true;
      }
    }
  }
  return result;
}

}  // namespace vlt3
