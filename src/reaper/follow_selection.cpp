/*
 * Turns a cursor position or time selection in REAPER into a set of selected events, steps between
 * events of the active track, and carries the active track to and from REAPER's track selection.
 * The follow path has three steps: one function decides whether the input moved enough, one
 * computes entries without touching the model, and one writes them into it. Times from REAPER are
 * absolute while events are stored relative to their timecode, so each lookup subtracts the
 * timecode's offset and navigation adds it back. Tracks pair with REAPER tracks by GUID first,
 * then by their place in a count running over all timecodes.
 */
#include "reaper/follow_selection.h"

#include <cmath>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "model/visible_events.h"
#include "reaper/tracks.h"
#include "reaper/transport.h"

namespace vlt3::reaper_sync {
namespace {

bool IsFollowable(const Event& event) { return event.state != EntityState::kDisabled; }

// A difference that is not a number counts as a move.
bool MovedBeyond(double a, double b, double tolerance) {
  // Comparing NaN with the tolerance gives false, so without the isnan test such an input would
  // look unmoved. With a tolerance of 0.001, going from 10.0 to 10.0005 is no move and going to
  // 10.002 is one.
  const double difference = std::fabs(a - b);
  return std::isnan(difference) || difference > tolerance;
}

// Both pointers are set or both are null, so testing `track` is enough. They point into the model
// and last only while its timecodes and tracks stay in place.
struct TrackPlace {
  const Timecode* timecode = nullptr;
  const TimecodeTrack* track = nullptr;
};

TrackPlace FindTrackPlace(const ShowProject& model, std::string_view trackId) {
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.id == trackId) return {&timecode, &track};
    }
  }
  return {};
}

// The track at a 0-based position among all tracks of all timecodes in model order.
TrackPlace FindTrackAtFlatIndex(const ShowProject& model, int index) {
  if (index < 0) return {};
  // The count runs on across timecodes: with two tracks in the first and three in the second,
  // index 3 is the second track of the second timecode.
  int at = 0;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (at++ == index) return {&timecode, &track};
    }
  }
  return {};
}

// A REAPER track some model track names by its GUID belongs to that track, in any timecode.
bool IsReaperTrackOfAnyModelTrack(const ShowProject& model, const std::string& guid) {
  // An empty GUID would otherwise equal that of every model track that has none.
  if (guid.empty()) return false;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.reaperTrackGuid == guid) return true;
    }
  }
  return false;
}

// The inverse of FindTrackAtFlatIndex; both must count tracks in the same order.
int FindFlatIndex(const ShowProject& model, std::string_view trackId) {
  int at = 0;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.id == trackId) return at;
      ++at;
    }
  }
  return -1;
}

void AddTimeSelectionEntries(const TimecodeTrack& track, double offset, double position,
                             double selectionStart, double selectionEnd, bool isActive,
                             FollowSelectionResult& result) {
  // Within the tolerance: a REAPER time on an event's marker, less the timecode's offset, may
  // land a hair on either side of the event's position.
  const double start = selectionStart - offset - kModelEpsilon;
  // The end moves down by the epsilon too, which keeps the range half-open. With offset 10 and a
  // selection from 12 to 14, an event at 2.0 is taken and one at 4.0 is left out.
  const double end = selectionEnd - offset - kModelEpsilon;
  const double relativePosition = position - offset + kModelEpsilon;
  const Event* candidate = nullptr;
  for (const Event& event : track.events) {
    if (!IsFollowable(event) || event.positionSeconds < start || event.positionSeconds >= end) {
      continue;
    }
    result.entries.push_back({track.id, event.id});
    if (!isActive) continue;
    // Picks the latest event at or before the position, else the first one after it. This relies
    // on events in ascending position, since a later event once chosen is not replaced by an
    // earlier one. With events at 1, 3 and 6, position 4 gives 3 and position 0.5 gives 1.
    if (event.positionSeconds <= relativePosition) {
      if (candidate == nullptr || event.positionSeconds > candidate->positionSeconds) {
        candidate = &event;
      }
    } else if (candidate == nullptr) {
      candidate = &event;
    }
  }
  if (candidate != nullptr) result.primaryEventId = candidate->id;
}

}  // namespace

// While a time selection exists only its edges count, so a moving position alone triggers nothing.
// Making or dropping a time selection always does.
bool ShouldConsumeFollowSelectionInput(bool hasPrevious, const FollowSelectionSignature& previous,
                                       const FollowSelectionSignature& current, double tolerance) {
  if (!hasPrevious) return true;
  if (current.hasTimeSelection) {
    if (!previous.hasTimeSelection) return true;
    return MovedBeyond(current.selectionStart, previous.selectionStart, tolerance) ||
           MovedBeyond(current.selectionEnd, previous.selectionEnd, tolerance);
  }
  if (previous.hasTimeSelection) return true;
  return MovedBeyond(current.position, previous.position, tolerance);
}

FollowSelectionResult ComputeFollowSelection(const ShowProject& model, double position,
                                             bool hasTimeSelection, double selectionStart,
                                             double selectionEnd) {
  FollowSelectionResult result;
  const SelectionIdSet& selectedTracks = model.selection.SelectedIds(SelectionEntityKind::kTrack);
  if (selectedTracks.empty()) return result;
  const std::string activeTrackId = model.selection.EffectivePrimaryId(SelectionEntityKind::kTrack);

  if (!hasTimeSelection) {
    if (const Timecode* timecode = FindTimecode(model, GetActiveTimecodeId(model))) {
      // With offset 3600 and position 3605.003 the relative time is 5.003, which hits an event at
      // 5.0 because 0.003 is below kExactHitSeconds.
      const double relative = position - timecode->offsetSeconds;
      for (const TimecodeTrack& track : timecode->tracks) {
        if (track.events.empty() || !selectedTracks.contains(track.id) ||
            !IsTrackVisible(model, track)) {
          continue;
        }
        for (const Event& event : track.events) {
          if (IsFollowable(event) &&
              std::fabs(event.positionSeconds - relative) < kExactHitSeconds) {
            // The first hit in track order wins, not the nearest, and it is the only entry
            // returned.
            result.entries.push_back({track.id, event.id});
            result.primaryEventId = event.id;
            result.exactHitTrackId = track.id;
            return result;
          }
        }
      }
    }
  }

  // Unlike the exact hit, this covers selected tracks of any timecode, each with its own offset,
  // and does not ask whether they are visible.
  for (const std::string& trackId : selectedTracks) {
    const TrackPlace place = FindTrackPlace(model, trackId);
    if (place.track == nullptr) continue;
    const double offset = place.timecode->offsetSeconds;
    const bool isActive = trackId == activeTrackId;
    if (hasTimeSelection) {
      AddTimeSelectionEntries(*place.track, offset, position, selectionStart, selectionEnd,
                              isActive, result);
      continue;
    }
    if (const Event* event = FindEnabledTrackEventAtOrBefore(*place.track, position - offset)) {
      result.entries.push_back({trackId, event->id});
      if (isActive) result.primaryEventId = event->id;
    }
  }
  // The active track may be unselected or have no matching event; the first entry then becomes
  // primary.
  if (result.primaryEventId.empty() && !result.entries.empty()) {
    result.primaryEventId = result.entries.front().eventId;
  }
  return result;
}

void ApplyFollowSelection(ShowProject& model, const FollowSelectionResult& result) {
  // A copy taken before the event selection is changed, so that the track selection can be put
  // back afterwards.
  const SelectionBucket tracks = model.selection.Bucket(SelectionEntityKind::kTrack);
  if (result.entries.empty()) {
    ClearSelectedEvents(model);
  } else {
    SelectEventsFromEntries(model, result.entries, result.primaryEventId);
  }
  // Only an exact hit may leave the track selection changed. Otherwise the user's selected tracks,
  // which decide what the next pass follows, are restored with their primary and anchor.
  if (result.exactHitTrackId.empty() && !tracks.ids.empty()) {
    model.selection.SelectTracks(tracks.ids, tracks.primaryId, tracks.anchorId);
  }
}

const Event* FindActiveTrackEventAtCursor(const ShowProject& model, double position) {
  const TrackPlace place = FindTrackPlace(model, GetActiveTrackId(model));
  if (place.track == nullptr || place.track->events.empty()) return nullptr;
  return FindEnabledTrackEventAtOrBefore(*place.track, position - place.timecode->offsetSeconds);
}

NavigationResult NavigateActiveTrackEvent(ShowProject& model, const Event* from, int direction) {
  NavigationResult result;
  const TrackPlace place = FindTrackPlace(model, GetActiveTrackId(model));
  if (place.track == nullptr || place.track->events.empty()) return result;
  // A disabled event would put REAPER's cursor where following selects another event, and the
  // next step would start from that event again.
  const Event* event = FindAdjacentTrackEvent(*place.track, from, direction, IsFollowable);
  if (event == nullptr) return result;
  result.found = true;
  result.eventId = event->id;
  result.trackId = place.track->id;
  // Read before the model is changed below, because `event` and `place` point into it. Offset 3600
  // and an event at 12.5 give 3612.5.
  result.position = place.timecode->offsetSeconds + event->positionSeconds;
  SelectSingleEvent(model, {result.trackId, result.eventId});
  reaper::SetEditCursorPosition(result.position, true, false);
  return result;
}

void SelectReaperTrackForActiveTrack(const ShowProject& model) {
  const TrackPlace place = FindTrackPlace(model, GetActiveTrackId(model));
  if (place.track == nullptr) return;
  if (!place.track->reaperTrackGuid.empty()) {
    if (MediaTrack* track = reaper::FindReaperTrackByGUID(place.track->reaperTrackGuid)) {
      reaper::SetOnlyTrackSelected(track);
      return;
    }
  }
  // Reached when the track has no GUID or its GUID finds no REAPER track; the track's place in the
  // model then stands for REAPER's track order.
  const int index = FindFlatIndex(model, place.track->id);
  if (index >= 0 && index < reaper::CountTracks()) {
    if (MediaTrack* track = reaper::GetTrack(index)) reaper::SetOnlyTrackSelected(track);
  }
}

TrackSyncResult SyncReaperTrackToModel(ShowProject& model) {
  TrackSyncResult result;
  const std::string activeTimecodeId = GetActiveTimecodeId(model);
  const std::string activeTrackId = GetActiveTrackId(model);
  if (!activeTimecodeId.empty() && activeTrackId.empty()) return result;
  MediaTrack* selected = reaper::GetSelectedTrack(0);
  if (selected == nullptr) return result;
  const std::string guid = reaper::GetTrackGUIDString(selected);

  const Timecode* timecode = FindTimecode(model, activeTimecodeId);
  if (timecode == nullptr) return result;
  const TimecodeTrack* match = nullptr;
  if (!guid.empty()) {
    for (const TimecodeTrack& track : timecode->tracks) {
      if (track.reaperTrackGuid == guid) {
        match = &track;
        break;
      }
    }
  }
  // A REAPER track claimed by GUID, even from another timecode, is never matched by place.
  if (match == nullptr && !IsReaperTrackOfAnyModelTrack(model, guid)) {
    // REAPER numbers tracks from 1; the model's flat index counts from 0.
    const TrackPlace place = FindTrackAtFlatIndex(model, reaper::GetReaperTrackIndex(selected) - 1);
    // A place that falls in another timecode is dropped, so syncing does not leave the active
    // timecode.
    if (place.timecode == timecode) match = place.track;
  }
  if (match == nullptr || match->id == activeTrackId) return result;

  const TimecodeTrack* active = FindTrack(model, activeTrackId);
  if (active != nullptr && active->reaperTrackGuid.empty()) return result;
  // An active track whose GUID names no REAPER track ("*", or one deleted since) is selected
  // there by its place, which may be another track's: read back, that selection would undo
  // every choice of it.
  if (active != nullptr && reaper::FindReaperTrackByGUID(active->reaperTrackGuid) == nullptr &&
      FindFlatIndex(model, active->id) == reaper::GetReaperTrackIndex(selected) - 1) {
    return result;
  }
  // Copied because `match` points into the model that SetActiveTrack is given to change.
  const std::string matchId = match->id;
  SetActiveTrack(model, model.selection, matchId, reaper::GetCursorPosition(0));
  result.changed = true;
  result.trackId = matchId;
  return result;
}

}  // namespace vlt3::reaper_sync
