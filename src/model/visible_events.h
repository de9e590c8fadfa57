#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/cached_event_index.h"
#include "model/model_lookups.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Which tracks and events take part in the views (only the disabled state hides), the event lists
// of the events table and the selection commands, selections made from track/event pairs, and a
// track's event neighbours for keyboard navigation.
namespace vlt3 {

// One row of the visible event list; both point into the project that was read and hold until it
// changes.
struct VisibleEvent {
  const TimecodeTrack* track = nullptr;
  const Event* event = nullptr;
};

// A track is visible when neither it nor the first timecode holding a track with its id is
// disabled. A track no timecode holds is judged by its own state.
bool IsTrackVisible(const ShowProject& project, const TimecodeTrack& track);

// One entry per event (whatever its own state) of each visible track in the set, in model order.
// The primary is the first event of the preferred track, else the first listed event, else empty.
std::vector<EventSelectionEntry> VisibleEventsOfTracks(const ShowProject& project,
                                                       const SelectionIdSet& trackIds,
                                                       std::string_view preferredTrackId,
                                                       std::string* primaryEventId);

// Every event of every visible track, stably sorted by its position relative to its own timecode.
std::vector<VisibleEvent> GetVisibleEvents(const ShowProject& project);

// Both ids are non-empty and the first event with the id lies on exactly that track.
bool IsValidSelectionEntry(const ShowProject& project, const EventSelectionEntry& entry);

// The same rule for many entries, answered from one walk over the model.
class EventSelectionEntryValidator {
 public:
  EventSelectionEntryValidator(const ShowProject& project,
                               const std::vector<EventSelectionEntry>& entries);
  bool IsValid(const EventSelectionEntry& entry) const;
  // The place of a valid entry's event; null for an invalid entry. The place found for the entry
  // asked before (valid or not) spares a hash when the entries come in model order.
  const EventPlace* FindValidPlace(const EventSelectionEntry& entry) const;
  // Holds every event of the model; the model's cached index, while the model stays unchanged.
  const EventIdIndex& Index() const { return index_->Index(); }
  CachedEventIndex& Cached() const { return *index_; }

 private:
  std::shared_ptr<CachedEventIndex> index_;
  mutable const EventPlace* lastFound_ = nullptr;
};

// Selects the entry's event alone in the project's own selection and cascades from it; an invalid
// entry changes nothing.
void SelectSingleEvent(ShowProject& project, const EventSelectionEntry& entry);
// Adds the entry's event to the selection as primary and anchor, and cascades from it.
void AddEventToSelection(ShowProject& project, const EventSelectionEntry& entry);

// The latest event at or before the relative time (ties: first in stored order), or null.
const Event* FindTrackEventAtOrBefore(const TimecodeTrack& track, double relativeSeconds);

// Direction 0 returns the current event. Without a current event: the first stored event for a
// negative direction, the last for a positive one. Otherwise the nearest strictly earlier (or
// later) position, the first stored event there; events at the current position are skipped.
// Only events `eligible` accepts are found, when it is given.
const Event* FindAdjacentTrackEvent(const TimecodeTrack& track, const Event* current, int direction,
                                    bool (*eligible)(const Event&) = nullptr);

}  // namespace vlt3
