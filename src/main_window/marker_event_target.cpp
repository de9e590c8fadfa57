/*
 * Tries an ordered list of fallbacks and returns a pointer to a track held by the model, so the
 * result is good only while the model's track lists stay unchanged.
 */
#include "main_window/marker_event_target.h"

#include <string>

#include "model/active_entities.h"
#include "model/model_lookups.h"

namespace vlt3 {

const TimecodeTrack* ResolveMarkerEventTargetTrack(const ShowProject& model) {
  const std::string activeTrackId = GetActiveTrackId(model);
  if (!activeTrackId.empty()) {
    if (const TimecodeTrack* active = FindTrack(model, activeTrackId)) return active;
  }
  const std::string timecodeId = GetActiveTimecodeId(model);
  const Timecode* timecode = timecodeId.empty() ? nullptr : FindTimecode(model, timecodeId);
  if (timecode == nullptr || timecode->tracks.empty()) return nullptr;
  // A remembered id that matches no track, or matches a disabled one, falls through to the scan
  // below.
  if (!timecode->rememberedTrackId.empty()) {
    for (const TimecodeTrack& track : timecode->tracks) {
      if (track.id == timecode->rememberedTrackId && track.state != EntityState::kDisabled) {
        return &track;
      }
    }
  }
  for (const TimecodeTrack& track : timecode->tracks) {
    if (track.state != EntityState::kDisabled) return &track;
  }
  return nullptr;
}

}  // namespace vlt3
