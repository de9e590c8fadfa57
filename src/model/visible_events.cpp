/*
 * Derives the visible event lists, the checks on track/event pairs and a track's event neighbours
 * from the project model. Visibility rests on the track and on its owner, the first timecode that
 * holds a track with the same id; the list builders take owners from a map built once per call,
 * while the single-track query looks its owner up. A selection request passes the pair check first
 * and only then reaches the selection model and its cascade. The neighbour searches scan all of a
 * track's events, so they do not need them sorted by time.
 */
#include "model/visible_events.h"

#include <algorithm>

#include "model/active_entities.h"

namespace vlt3 {

namespace {

// The first timecode holding a track with each id, from one walk.
std::unordered_map<std::string_view, const Timecode*> MapTrackOwners(const ShowProject& project) {
  // The keys view the track ids and the values point into the project, so the map must not outlive
  // a change to it.
  std::unordered_map<std::string_view, const Timecode*> owners;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      // An existing key is left alone: if timecodes A and B both hold track id t, t stays mapped
      // to the earlier A.
      owners.emplace(track.id, &timecode);
    }
  }
  return owners;
}

bool IsVisibleUnder(const TimecodeTrack& track, const Timecode* owner) {
  return track.state != EntityState::kDisabled &&
         (owner == nullptr || owner->state != EntityState::kDisabled);
}

// The rule of a selection entry, given the id of the track that holds the first event with its id
// (empty when no event has it).
bool MatchesEntry(const EventSelectionEntry& entry, std::string_view holderTrackId) {
  // An empty holder id means no event was found, so without the emptiness tests an entry with an
  // empty track id would match a missing event.
  return !entry.trackId.empty() && !entry.eventId.empty() && holderTrackId == entry.trackId;
}

// The first event at the extreme position among those the filter admits; null when none.
template <typename Admit, typename Better>
const Event* FindExtremeEvent(const TimecodeTrack& track, Admit admit, Better better) {
  const Event* found = nullptr;
  for (const Event& event : track.events) {
    // The callers pass strict comparisons, so among events at the same position the first stored
    // one is kept.
    if (admit(event) &&
        (found == nullptr || better(event.positionSeconds, found->positionSeconds))) {
      found = &event;
    }
  }
  return found;
}

}  // namespace

bool IsTrackVisible(const ShowProject& project, const TimecodeTrack& track) {
  return IsVisibleUnder(track, FindTimecodeForTrack(project, track.id));
}

std::vector<EventSelectionEntry> VisibleEventsOfTracks(const ShowProject& project,
                                                       const SelectionIdSet& trackIds,
                                                       std::string_view preferredTrackId,
                                                       std::string* primaryEventId) {
  std::string primary;
  std::vector<EventSelectionEntry> entries;
  const auto owners = MapTrackOwners(project);
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      // The lookup cannot miss, because the map was filled from the same tracks. For a duplicate
      // id the owner may be another timecode than the one being walked.
      if (!trackIds.contains(track.id) || !IsVisibleUnder(track, owners.at(track.id))) {
        continue;
      }
      for (const Event& event : track.events) {
        entries.push_back({track.id, event.id});
        if (primary.empty() && track.id == preferredTrackId) {
          primary = event.id;
        }
      }
    }
  }
  if (primary.empty() && !entries.empty()) {
    primary = entries.front().eventId;
  }
  if (primaryEventId != nullptr) {
    *primaryEventId = std::move(primary);
  }
  return entries;
}

std::vector<VisibleEvent> GetVisibleEvents(const ShowProject& project) {
  std::vector<VisibleEvent> rows;
  rows.reserve(project.CountEvents());
  const auto owners = MapTrackOwners(project);
  for (const Timecode& timecode : project.timecodes) {
    // This tests the timecode being walked, the check below the owner. They differ for duplicate
    // track ids: with A enabled and a later B disabled, B's copy is skipped here although its
    // owner is A.
    if (timecode.state == EntityState::kDisabled) {
      continue;
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      if (!IsVisibleUnder(track, owners.at(track.id))) {
        continue;
      }
      for (const Event& event : track.events) {
        rows.push_back({&track, &event});
      }
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const VisibleEvent& a, const VisibleEvent& b) {
    return a.event->positionSeconds < b.event->positionSeconds;
  });
  return rows;
}

bool IsValidSelectionEntry(const ShowProject& project, const EventSelectionEntry& entry) {
  return MatchesEntry(entry, FindTrackIdForEvent(project, entry.eventId));
}

EventSelectionEntryValidator::EventSelectionEntryValidator(
    const ShowProject& project, const std::vector<EventSelectionEntry>& /*entries*/)
    : index_(IndexEveryEvent(project)) {}

bool EventSelectionEntryValidator::IsValid(const EventSelectionEntry& entry) const {
  return FindValidPlace(entry) != nullptr;
}

const EventPlace* EventSelectionEntryValidator::FindValidPlace(
    const EventSelectionEntry& entry) const {
  const EventPlace* place = index_->FindAfter(lastFound_, entry.eventId);
  // A miss keeps the earlier hint, and a place on the wrong track still becomes the hint, since it
  // is a real position in the model. The const method writes this member, so threads must not
  // share a validator without locking.
  if (place != nullptr) {
    lastFound_ = place;
  }
  return MatchesEntry(entry, place == nullptr ? std::string_view() : place->track->id) ? place
                                                                                       : nullptr;
}

void SelectSingleEvent(ShowProject& project, const EventSelectionEntry& entry) {
  // The calls below get only the event id, so a wrong track must be caught here.
  if (!IsValidSelectionEntry(project, entry)) {
    return;
  }
  SetSingleSelectedEvent(project, entry.eventId);
  ApplyEventSelectionCascade(project, project.selection, entry.eventId);
}

void AddEventToSelection(ShowProject& project, const EventSelectionEntry& entry) {
  if (!IsValidSelectionEntry(project, entry)) {
    return;
  }
  AddSelectedEvent(project, entry.eventId);
  ApplyEventSelectionCascade(project, project.selection, entry.eventId);
}

const Event* FindTrackEventAtOrBefore(const TimecodeTrack& track, double relativeSeconds) {
  return FindExtremeEvent(
      track, [&](const Event& event) { return event.positionSeconds <= relativeSeconds; },
      [](double candidate, double best) { return candidate > best; });
}

const Event* FindAdjacentTrackEvent(const TimecodeTrack& track, const Event* current, int direction,
                                    bool (*eligible)(const Event&)) {
  if (direction == 0) {
    return current;
  }
  const auto accepts = [&](const Event& event) { return eligible == nullptr || eligible(event); };
  if (current == nullptr) {
    if (direction < 0) {
      const auto found = std::find_if(track.events.begin(), track.events.end(), accepts);
      return found == track.events.end() ? nullptr : &*found;
    }
    const auto found = std::find_if(track.events.rbegin(), track.events.rend(), accepts);
    return found == track.events.rend() ? nullptr : &*found;
  }
  // Positions are compared exactly, without a tolerance. With events at 1, 2, 2 and 5 and a
  // current one at 2, a negative direction gives 1 and a positive one gives 5.
  const double position = current->positionSeconds;
  if (direction < 0) {
    return FindExtremeEvent(
        track,
        [&](const Event& event) { return event.positionSeconds < position && accepts(event); },
        [](double candidate, double best) { return candidate > best; });
  }
  return FindExtremeEvent(
      track, [&](const Event& event) { return event.positionSeconds > position && accepts(event); },
      [](double candidate, double best) { return candidate < best; });
}

}  // namespace vlt3
