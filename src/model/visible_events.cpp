#include "model/visible_events.h"

#include "model/active_entities.h"
#include "model/model_lookups.h"

namespace vlt3 {

bool IsTrackVisible(const ShowProject& project, const TimecodeTrack& track) {
  if (track.state == EntityState::kDisabled) {
    return false;
  }
  const Timecode* timecode = FindTimecodeForTrack(project, track.id);
  return timecode == nullptr || timecode->state != EntityState::kDisabled;
}

bool IsValidSelectionEntry(const ShowProject& project, const EventSelectionEntry& entry) {
  // The track that holds the event is the entry's track, so a timecode holds that track too.
  return !entry.trackId.empty() && !entry.eventId.empty() &&
         FindTrackIdForEvent(project, entry.eventId) == entry.trackId;
}

void SelectSingleEvent(ShowProject& project, const EventSelectionEntry& entry) {
  if (!IsValidSelectionEntry(project, entry)) {
    return;
  }
  SetSingleSelectedEvent(project, entry.eventId);
  ApplyEventSelectionCascade(project, project.selection, entry.eventId);
}

}  // namespace vlt3
