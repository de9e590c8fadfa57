#pragma once

#include "model/selection_model.h"
#include "model/show_project.h"

namespace vlt3 {

// Only the disabled state hides: a track is visible when neither it nor the first timecode
// holding a track with its id is disabled. A track no timecode holds is judged by its own state.
bool IsTrackVisible(const ShowProject& project, const TimecodeTrack& track);

// Both ids are non-empty and the first event with the id lies on exactly that track.
bool IsValidSelectionEntry(const ShowProject& project, const EventSelectionEntry& entry);

// Selects the entry's event alone in the project's own selection and cascades from it; an invalid
// entry changes nothing.
void SelectSingleEvent(ShowProject& project, const EventSelectionEntry& entry);

}  // namespace vlt3
