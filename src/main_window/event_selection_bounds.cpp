/*
 * Answers questions about a set of event ids by walking the project's timecodes, their tracks and
 * the tracks' events. An event stores its position relative to its timecode, so absolute seconds
 * are the timecode's offset plus that position. Ids that match no event are passed over.
 */
#include "main_window/event_selection_bounds.h"

#include <algorithm>
#include <cmath>

#include "model/model_lookups.h"
#include "reaper/event_projection.h"

namespace vlt3 {

double EventAbsoluteSeconds(const ShowProject& model, const std::string& trackId,
                            const Event& event) {
  const Timecode* timecode = FindTimecodeForTrack(model, trackId);
  return (timecode ? timecode->offsetSeconds : 0.0) + event.positionSeconds;
}

bool TryComputeSelectedEventAbsoluteBounds(const ShowProject& model, const SelectionIdSet& ids,
                                           double& start, double& end) {
  bool found = false;
  if (ids.empty()) return false;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (!ids.contains(event.id)) continue;
        const double seconds = timecode.offsetSeconds + event.positionSeconds;
        if (!std::isfinite(seconds)) continue;
        // The first finite time overwrites what the caller passed in, and later ones widen the
        // span. With an offset of 10 and events at 5 and 2, start goes 15 then 12 while end stays
        // 15. When false is returned, both outputs are left untouched.
        start = found ? std::min(start, seconds) : seconds;
        end = found ? std::max(end, seconds) : seconds;
        found = true;
      }
    }
  }
  return found;
}

reaper::NativeMarkerRegionGuidSet CollectProjectionMarkerGuids(const ShowProject& model,
                                                               const SelectionIdSet& eventIds) {
  reaper::NativeMarkerRegionGuidSet guids;
  if (eventIds.empty()) return guids;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (!eventIds.contains(event.id)) continue;
        for (std::string& guid : reaper::FindProjectionGuids(event.bindings)) {
          guids.insert(std::move(guid));
        }
      }
    }
  }
  return guids;
}

}  // namespace vlt3
