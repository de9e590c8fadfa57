// What the ribbons may run now: one record per paint, read by both ribbons' presentations and by
// the dispatcher when an action painted disabled is pressed.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "main_window/main_window.h"
#include "main_window/marker_event_target.h"
#include "model/active_entities.h"
#include "model/cached_event_index.h"
#include "model/editability.h"
#include "model/event_editability.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/visible_events.h"
#include "reaper/native_markers.h"
#include "reaper/transport.h"

namespace vlt3 {
namespace {

// Two running conjunctions over the states of the records a selection names.
struct StateConjunction {
  bool any = false;
  bool allFirst = true;
  bool allSecond = true;

  void Add(bool first, bool second) {
    any = true;
    allFirst = allFirst && first;
    allSecond = allSecond && second;
  }
  bool First() const { return any && allFirst; }
  bool Second() const { return any && allSecond; }
};

// The event the event pills describe when no event is selected: the active track's latest enabled
// event at or before the play position (while playing) or the edit cursor, else its earliest one.
std::string ResolvePillEventId(const ShowProject& model) {
  const std::string trackId = GetActiveTrackId(model);
  const TimecodeTrack* track = trackId.empty() ? nullptr : FindTrack(model, trackId);
  if (track == nullptr || !IsTrackVisible(model, *track)) return {};
  const Timecode* timecode = FindTimecodeForTrack(model, track->id);
  const double time = (reaper::GetPlayState() & 1) != 0 ? reaper::GetPlayPosition(0.0)
                                                        : reaper::GetCursorPosition(0.0);
  const double local = time - (timecode != nullptr ? timecode->offsetSeconds : 0.0);
  if (const Event* event = FindEnabledTrackEventAtOrBefore(*track, local)) return event->id;
  const Event* earliest = nullptr;
  for (const Event& event : track->events) {
    if (event.state == EntityState::kDisabled) continue;
    if (earliest == nullptr || event.positionSeconds < earliest->positionSeconds) earliest = &event;
  }
  return earliest != nullptr ? earliest->id : std::string();
}

}  // namespace

RibbonRuntimeState MainWindow::BuildRibbonRuntimeState() const {
  RibbonRuntimeState state;
  const SelectionModel& selection = model_.selection;
  const SelectionIdSet& eventIds = selection.SelectedIds(SelectionEntityKind::kEvent);
  const SelectionIdSet& markerIds = selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion);
  const SelectionIdSet& trackIds = selection.SelectedIds(SelectionEntityKind::kTrack);
  const SelectionIdSet& timecodeIds = selection.SelectedIds(SelectionEntityKind::kTimecode);
  if (eventIds.empty()) state.pillEventId = ResolvePillEventId(model_);

  // The event flags come from one pass over the selected ids below: the predicates of the same
  // name search the whole model for each id, once per paint.
  state.hasEventClipboard = HasEventClipboard();
  state.canPasteEvents = CanPasteEvents();
  state.canPasteRegions = CanPasteRegions();
  state.canDeleteRegions = CanDeleteSelectedRegions();

  state.canLockMarkerRegions = !markerIds.empty();
  state.canDisableMarkerRegions = !markerIds.empty() && reaper::IsNativeMarkerRegionApiAvailable();
  for (const std::string& id : markerIds) {
    const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id);
    if (record != nullptr && record->kind == NativeMarkerRegionKind::kRegion &&
        NativeMarkerRegionEffectiveState(*record) != EntityState::kDisabled) {
      state.canSelectEventsInRegions = true;
      break;
    }
  }
  state.canAddEventsAtMarkers = !markerIds.empty() && trackIds.size() <= 1 &&
                                ResolveMarkerEventTargetTrack(model_) != nullptr;

  // One walk over the model per kind, so that large selections stay linear. The first event of
  // each selected id is the one the selection's timeline answers for: moving it to the cursor or
  // deleting it needs one of them to allow a normal edit.
  StateConjunction events;
  bool editableEvent = false;
  bool normalEvent = false;  // the event, its track and its timecode all normal
  std::unordered_map<const TimecodeTrack*, TrackEventEditability> editability;
  if (!eventIds.empty()) {
    // The model's own index, kept between paints while the model matches it.
    const std::shared_ptr<CachedEventIndex> index = IndexEveryEvent(model_);
    const EventPlace* previous = nullptr;
    for (const std::string& id : eventIds) {
      const EventPlace* place = index->FindAfter(previous, id);
      if (place == nullptr) continue;
      previous = place;
      events.Add(place->event->state == EntityState::kLocked,
                 place->event->state == EntityState::kDisabled);
      normalEvent = normalEvent || (place->event->state == EntityState::kNormal &&
                                    place->track->state == EntityState::kNormal &&
                                    place->timecode->state == EntityState::kNormal);
      if (editableEvent) continue;
      auto found = editability.find(place->track);
      if (found == editability.end()) {
        found =
            editability.try_emplace(place->track, model_, *place->timecode, *place->track).first;
      }
      editableEvent = found->second.RefusalOf(*place->event) == nullptr;
    }
  }
  StateConjunction tracks;
  StateConjunction timecodes;
  bool normalTimecodeSelected = false;
  for (const Timecode& timecode : model_.timecodes) {
    if (timecodeIds.contains(timecode.id)) {
      timecodes.Add(timecode.state == EntityState::kLocked,
                    timecode.state == EntityState::kDisabled);
      normalTimecodeSelected = normalTimecodeSelected || timecode.state == EntityState::kNormal;
    }
    if (trackIds.empty()) continue;
    for (const TimecodeTrack& track : timecode.tracks) {
      if (trackIds.contains(track.id)) {
        tracks.Add(track.state == EntityState::kLocked, track.state == EntityState::kDisabled);
      }
    }
  }
  StateConjunction markers;
  for (const std::string& id : markerIds) {
    if (const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id)) {
      const EntityState effective = NativeMarkerRegionEffectiveState(*record);
      markers.Add(effective == EntityState::kLocked, effective == EntityState::kDisabled);
    }
  }
  // As CanCopySelectedEvents and CanCopySelectedRegions: some selected id names an event, or a
  // selected marker/region or region names a record.
  state.canCopyEvents = events.any;
  state.canCopyRegions = state.canCopyEvents;
  for (const std::string& id : markerIds) {
    state.canCopyRegions = state.canCopyRegions || FindNativeMarkerRegion(model_, id) != nullptr;
  }
  for (const std::string& id : selection.SelectedIds(SelectionEntityKind::kRegion)) {
    state.canCopyRegions = state.canCopyRegions || FindTimeRange(model_, id) != nullptr;
  }
  state.allEventsLocked = events.First();
  state.allEventsDisabled = events.Second();
  state.allTracksLocked = tracks.First();
  state.allTracksDisabled = tracks.Second();
  state.allTimecodesLocked = timecodes.First();
  state.allTimecodesDisabled = timecodes.Second();
  state.allMarkerRegionsLocked = markers.First();
  state.allMarkerRegionsHidden = markers.Second();

  state.markersShown = markersShown_;
  state.regionsShown = regionsShown_;
  double step = 0.0;
  state.hasNudgeStep = TryGetNudgeStepSeconds(step);
  // As CanNudgeSelectedEvents: a step, and a selected event that is normal with its track and
  // timecode.
  state.canNudgeEvents = state.hasNudgeStep && normalEvent;
  state.canMoveEventsToCursor = editableEvent;
  state.canDeleteEvents = editableEvent;

  // As CanMoveSelectedTracks, CanDuplicateSelectedTracks and CanDeleteSelectedTracks, from one
  // query of the tracks' display order: each predicate asks for it again, and without the tracks
  // view on screen every query builds the tracks table's rows from every event.
  const std::vector<std::string> trackOrder = ResolveSelectedTrackIdsInVisualOrder();
  bool allTracksEditable = !trackOrder.empty();
  for (const std::string& id : trackOrder) {
    const bool editable = IsTrackEditableForNormalEdit(model_, id);
    allTracksEditable = allTracksEditable && editable;
    state.canDuplicateTracks = state.canDuplicateTracks || editable;
  }
  state.canDeleteTracks = state.canDuplicateTracks;
  if (allTracksEditable) {
    const SelectionIdSet ordered(trackOrder.begin(), trackOrder.end());
    for (const Timecode& timecode : model_.timecodes) {
      const std::vector<TimecodeTrack>& list = timecode.tracks;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (!ordered.contains(list[i].id)) continue;
        state.canMoveTracksUp =
            state.canMoveTracksUp || (i >= 1 && !ordered.contains(list[i - 1].id));
        state.canMoveTracksDown =
            state.canMoveTracksDown || (i + 1 < list.size() && !ordered.contains(list[i + 1].id));
      }
    }
  }

  state.canAddTimecode = true;
  state.canLockTimecodes = !timecodeIds.empty();
  state.canDisableTimecodes = !timecodeIds.empty();
  state.canDuplicateTimecodes = normalTimecodeSelected;
  state.canDeleteTimecodes = normalTimecodeSelected;

  const std::size_t sequences = selection.SelectedIds(SelectionEntityKind::kSequence).size();
  state.canAddSequence = true;
  state.canDuplicateSequences = sequences > 0;
  state.canDeleteSequences = sequences > 0;

  const std::string sequenceId = selection.EffectivePrimaryId(SelectionEntityKind::kSequence);
  state.canAddCue = !sequenceId.empty() && FindSequence(model_, sequenceId) != nullptr;
  const bool cueSelected = !selection.SelectedIds(SelectionEntityKind::kCue).empty();
  state.canCopyCues = state.canAddCue && cueSelected;
  state.canRenumberCues = state.canCopyCues;
  state.canDeleteCues = state.canCopyCues;
  state.hasCueClipboard = HasCueClipboard();
  state.canPasteCues = state.canAddCue && state.hasCueClipboard;
  return state;
}

}  // namespace vlt3
