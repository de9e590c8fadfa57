#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model_mutation_result.h"
#include "model/show_project.h"

// Regions of a timecode: which events they contain, whether a position may take a normal event,
// and the edits of a region's end and state.
namespace vlt3 {

struct TimeRangeContainedEvent {
  std::string timecodeId;
  std::string trackId;
  std::string eventId;
  double positionSeconds = 0.0;  // from the timecode's offset
};

// The start is inside, the end is not; a region without positive duration contains nothing.
bool IsTimeRangeContainingPosition(const TimeRange& range, double relativeSeconds);
bool IsEventContainedInTimeRange(const TimeRange& range, const Event& event);

// False inside a region (own or attached native) that is locked or disabled. A position beyond
// the timecode's bounds is not refused. The reason, when asked for, is emptied first.
bool IsTimecodePositionEditableForNormalEvent(const ShowProject& project,
                                              std::string_view timecodeId, double relativeSeconds,
                                              std::string* reason = nullptr);
bool IsTimecodePositionEditableForNormalEvent(const ShowProject& project, const Timecode& timecode,
                                              double relativeSeconds,
                                              std::string* reason = nullptr);
bool IsTrackPositionEditableForNormalEvent(const ShowProject& project, std::string_view trackId,
                                           double relativeSeconds, std::string* reason = nullptr);

// The same test for many positions of one timecode: the regions that can refuse one are found
// once. The project must outlive this unchanged.
class TimecodePositionEditability {
 public:
  TimecodePositionEditability(const ShowProject& project, const Timecode& timecode);

  bool IsEditable(double relativeSeconds, std::string* reason = nullptr) const;
  // The refusal text, or null when the position allows a normal event.
  const char* RefusalAt(double relativeSeconds) const;

 private:
  double offsetSeconds_ = 0.0;
  double nativeTimeOffsetSeconds_ = 0.0;
  // Own regions that are not normal, in the timecode's order.
  std::vector<const TimeRange*> refusingRanges_;
  // Attached native regions that are locked or hidden, in the order they are attached.
  std::vector<const NativeMarkerRegion*> refusingEntries_;
};

// In track order and, within a track, in event order; empty for an unknown region.
std::vector<TimeRangeContainedEvent> GetTimeRangeContainedEvents(const ShowProject& project,
                                                                 std::string_view rangeId);

// The end is relative to the timecode's offset; the duration edit's checks apply.
ModelMutationResult SetTimeRangeEnd(ShowProject& project, std::string_view rangeId,
                                    double endSeconds);
// The lock and disable command itself: no editability check. The events inside take the state
// too, whatever state each had.
ModelMutationResult SetTimeRangeState(ShowProject& project, std::string_view rangeId,
                                      EntityState state);

}  // namespace vlt3
