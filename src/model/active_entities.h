#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/selection_model.h"
#include "model/show_project.h"

// The active timecode, track, sequence and cue, and the rules that keep the seven selection
// buckets consistent with each other and with the model. Forms without a SelectionModel work on
// the project's own selection.
namespace vlt3 {

// The effective primary id of the kind; empty when nothing is selected.
std::string GetActiveTimecodeId(const ShowProject& project);
std::string GetActiveTimeRangeId(const ShowProject& project);
std::string GetActiveTrackId(const ShowProject& project);
std::string GetActiveSequenceId(const ShowProject& project);
std::string GetPrimarySelectedEventId(const ShowProject& project);
const SelectionIdSet& GetSelectedEventIds(const ShowProject& project);

TimecodeTrack* GetActiveTrack(ShowProject& project);
const TimecodeTrack* GetActiveTrack(const ShowProject& project);
// Drops an active sequence that no longer exists, then falls back to (and selects) the active
// track's sequence.
Sequence* GetActiveSequence(ShowProject& project);
// n counts from 1; empty for 0, without an active timecode, or past its last track.
std::string TrackIdAtPositionInActiveTimecode(const ShowProject& project, std::size_t n);

void SetActiveTimecode(ShowProject& project, SelectionModel& selection,
                       const std::string& timecodeId);
void SetActiveTimecode(ShowProject& project, const std::string& timecodeId);
void SetActiveTimeRange(ShowProject& project, SelectionModel& selection,
                        const std::string& rangeId);
void SetActiveTimeRange(ShowProject& project, const std::string& rangeId);
// Selects the track's earliest event that is not disabled.
void SetActiveTrack(ShowProject& project, SelectionModel& selection, const std::string& trackId);
void SetActiveTrack(ShowProject& project, const std::string& trackId);
// Selects the track's latest event that is not disabled at or before the absolute cursor time,
// else its earliest one.
void SetActiveTrack(ShowProject& project, SelectionModel& selection, const std::string& trackId,
                    double cursorSeconds);
// Activates a track of the timecode for the absolute cursor; returns whether the cursor lies
// inside the timecode (also true, changing nothing, for a missing timecode or one without
// tracks).
bool ResolveActiveTimecodeAtCursor(ShowProject& project, SelectionModel& selection,
                                   const std::string& timecodeId, double cursorSeconds);
void SetActiveSequence(ShowProject& project, SelectionModel& selection,
                       const std::string& sequenceId);
void SetActiveSequence(ShowProject& project, const std::string& sequenceId);
// Selects the cue that is active at the absolute cursor on the first track bound to the sequence
// that has one.
void SetActiveSequence(ShowProject& project, SelectionModel& selection,
                       const std::string& sequenceId, double cursorSeconds);
void SetActiveCue(ShowProject& project, SelectionModel& selection, const std::string& cueId);
void SetActiveCue(ShowProject& project, const std::string& cueId);
void RememberSelectedCueForActiveSequence(ShowProject& project, SelectionModel& selection);
void ClearActiveTimeRange(SelectionModel& selection);
void ClearActiveTimeRange(ShowProject& project);
void ClearActiveTrack(SelectionModel& selection);
void ClearActiveTrack(ShowProject& project);

// Clears the events and undoes what the event cascade selected, keeping the user's own picks.
void ClearSelectedEvents(SelectionModel& selection);
void ClearSelectedEvents(ShowProject& project);
// Adds an existing event as primary and anchor; no cascade.
void AddSelectedEvent(ShowProject& project, const std::string& eventId);
// No existence check and no cascade.
void SetSingleSelectedEvent(ShowProject& project, const std::string& eventId);
void RemoveEventFromSelection(ShowProject& project, const std::string& eventId);
// From the selected events selects their tracks, timecode, sequences and the cues active at them
// (marked event-derived) and clears the region selection.
void ApplyEventSelectionCascade(ShowProject& project, SelectionModel& selection,
                                const std::string& focusEventId);
// Selects the played event while keeping a sequence or cue selection the user made.
void SelectPlaybackEvent(ShowProject& project, const EventSelectionEntry& entry);
// Selects every event between the anchor and the clicked event (relative positions) on the
// selected tracks and the two events' tracks.
void SelectEventRangeAcrossActiveTracks(ShowProject& project, const std::string& anchorEventId,
                                        const EventSelectionEntry& entry);
// Replaces the event selection with the valid entries and cascades from the preferred primary
// (else the first valid entry).
void SelectEventsFromEntries(ShowProject& project, const std::vector<EventSelectionEntry>& entries,
                             const std::string& preferredPrimaryEventId);

// The latest event that is not disabled at or before the relative time (within 1e-9; ties: first
// in track order), or null.
const Event* FindEnabledTrackEventAtOrBefore(const TimecodeTrack& track, double relativeSeconds);
// The effective target of the latest event with a cue at or before the relative time (within
// 1e-9, disabled events included); empty when none.
std::string ResolveActiveCueForTrackAtPosition(const ShowProject& project,
                                               const TimecodeTrack& track, double relativeSeconds);

// Drops selected ids that name deleted records and repairs the active timecode, region, track
// and sequence.
void SanitizeRuntimeState(ShowProject& project);

}  // namespace vlt3
