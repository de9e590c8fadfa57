// The ribbon's quick adds (one event at the cursor on the active track, one cue after the
// selected cues), one event per selected REAPER marker, and the one-time conversion of markers
// written by Veltrac 2.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_window/command_status_text.h"
#include "main_window/main_window.h"
#include "main_window/marker_event_target.h"
#include "model/active_entities.h"
#include "model/cue_creation.h"
#include "model/cue_number_planning.h"
#include "model/cue_presets.h"
#include "model/event_creation.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/visible_events.h"
#include "reaper/event_projection.h"
#include "reaper/marker_import.h"
#include "reaper/transport.h"

namespace vlt3 {

namespace {

constexpr std::size_t kStatusBufferBytes = 256;

// Only "Goto" and "Go" can target a cue.
bool TrackCueAssignmentAssignsCues(TrackCueAssignmentMode mode, std::string_view token) {
  if (mode == TrackCueAssignmentMode::kNone) return false;
  // Compared in canonical form, so an alias that maps to "Goto" or "Go" counts as well.
  const std::string_view canonical = CanonicalEventToken(token);
  return canonical == "Goto" || canonical == "Go";
}

double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// What a creation on the track needs, copied out of the model it will change.
struct CreationTrack {
  std::string id;
  std::string name;
  std::string token;
  // Decided once from the track's mode and token; when false, no cue number is looked up for its
  // events.
  bool assignsCues = false;
  double offset = 0.0;  // its timecode's, 0 without one
};

// Takes a nullable track, so callers can pass a lookup result straight in and test one optional.
// The strings are copies, which stay valid when adding an event moves the model's storage.
std::optional<CreationTrack> DescribeCreationTrack(const ShowProject& model,
                                                   const TimecodeTrack* track) {
  if (track == nullptr) return std::nullopt;
  CreationTrack described;
  described.id = track->id;
  described.name = track->name;
  // An empty default token becomes "Goto" before the cue test, so such a track is judged by that
  // token and not by the empty one.
  described.token = track->defaultToken.empty() ? "Goto" : track->defaultToken;
  described.assignsCues = TrackCueAssignmentAssignsCues(track->cueAssignmentMode, described.token);
  const Timecode* timecode = FindTimecodeForTrack(model, track->id);
  described.offset = timecode != nullptr ? timecode->offsetSeconds : 0.0;
  return described;
}

}  // namespace

void MainWindow::QuickAddEventAtCursor() {
  // Reloaded first, so the active track and the duplicate check come from the project as it now
  // stands.
  LoadProjectModel(false, false, false);
  const std::optional<CreationTrack> track = DescribeCreationTrack(model_, GetActiveTrack(model_));
  if (!track) {
    SetStatusMessage("No active track - select a track first");
    return;
  }
  // Events are stored relative to their timecode: a mark at 12.5 with an offset of 10 gives 2.5.
  const double relative = reaper::GetCurrentMarkPosition(track->offset) - track->offset;
  if (TrackHasEventAtPosition(model_, track->id, relative)) {
    SetStatusMessage(DuplicateEventStatusText(track->name, relative).c_str());
    return;
  }
  // An empty number has two sources: the track assigns no cues, or none could be resolved for this
  // position. The assignsCues argument below lets the callee tell them apart.
  const std::optional<double> cueNumber =
      track->assignsCues ? ResolveTrackCueAssignment(model_, track->id, relative) : std::nullopt;
  AddSingleEventAndCommit(track->id, relative, track->token, cueNumber, "VLT3: Add event",
                          track->assignsCues);
}

void MainWindow::QuickAddCueAtCursor() {
  LoadProjectModel(false, false, false);
  const std::string sequenceId =
      model_.selection.EffectivePrimaryId(SelectionEntityKind::kSequence);
  if (sequenceId.empty() || FindSequence(model_, sequenceId) == nullptr) {
    SetStatusMessage("No active sequence - select a sequence first");
    return;
  }
  // Planned before the product commit is opened, so a failed plan has nothing to end.
  const std::optional<double> number = PlanCueInsertNumberAfterSelection(
      model_, sequenceId, model_.selection.SelectedIds(SelectionEntityKind::kCue));
  if (!number) {
    SetStatusMessage("Unable to plan cue number");
    return;
  }
  // Opened just before the first change to the model, since the cue's creation needs the scope's
  // mutation context.
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return;
  }
  const CueAddResult added =
      AddCueAtPlannedNumber(model_, *scope.Context(), model_.selection, sequenceId, *number);
  // Shown in both outcomes, including when a cue was only selected.
  if (!added.message.empty()) SetStatusMessage(added.message.c_str());
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kCueTable);
  if (added.changed) {
    SyncViewContainers();
    HandleViewContainerEditCommitted("VLT3: Add cue", nullptr, nullptr);
    return;
  }
  // An existing cue at that number was only selected: no undo point.
  scope.Release();
  // This branch skips the edit commit, so the views, navigator and overlay are brought up to date
  // by hand for the new selection.
  SanitizeRuntimeState(model_);
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
  SyncEventNativeProjection(true, nullptr, nullptr);
}

void MainWindow::AddEventsAtSelectedMarkers() {
  LoadProjectModel(false, false, false);
  // Two or more selected tracks leave the target open. One or none goes on to
  // ResolveMarkerEventTargetTrack.
  if (model_.selection.SelectedIds(SelectionEntityKind::kTrack).size() >= 2) {
    SetStatusMessage("Select one track to add events at markers");
    return;
  }
  const std::optional<CreationTrack> track =
      DescribeCreationTrack(model_, ResolveMarkerEventTargetTrack(model_));
  if (!track) {
    SetStatusMessage("No track to add events to - select a track first");
    return;
  }
  const SelectionIdSet markerIds =
      model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion);
  if (markerIds.empty()) {
    SetStatusMessage("Select one or more markers first");
    return;
  }
  const std::string& trackId = track->id;
  // An infinite or NaN offset would spoil every time below, and NaN breaks the ordering that
  // std::sort relies on.
  const double projectOffset = FiniteOrZero(reaper::GetProjectStartOffset(false, 0.0));
  std::vector<double> times;
  for (const std::string& id : markerIds) {
    // A selected id with no record in the model adds no time and is not counted in the status.
    if (const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id)) {
      times.push_back(record->startSeconds + projectOffset);
    }
  }
  // Time order matters: each cue number is resolved against a model that already holds the earlier
  // events, and the first event added becomes the primary selection.
  std::sort(times.begin(), times.end());

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return;
  }
  std::vector<EventSelectionEntry> added;
  int alreadyHadOne = 0;
  for (const double time : times) {
    // A marker at 5 in a project starting at 3600 has the time 3605; on a timecode with offset
    // 3600 its event lands at 5.
    const double relative = time - track->offset;
    // Also catches two selected markers at one time: the second finds the event just made for the
    // first and is counted as already having one.
    if (TrackHasEventAtPosition(model_, trackId, relative)) {
      ++alreadyHadOne;
      continue;
    }
    const std::optional<double> cueNumber =
        track->assignsCues ? ResolveTrackCueAssignment(model_, trackId, relative) : std::nullopt;
    // A refused creation is skipped without a trace; the events made before it stay.
    ShowProject beforeCreation = model_;
    const Event* event =
        AddEventWithCue(model_, *scope.Context(), trackId, relative, track->token, cueNumber);
    if (event == nullptr) {
      // The whole model goes back to its copy from just before this marker, so a creation that
      // stopped halfway leaves nothing behind.
      model_ = std::move(beforeCreation);
      continue;
    }
    // The id is stored, not the pointer, because the next pass may move or replace the model's
    // events.
    added.push_back(EventSelectionEntry{trackId, event->id});
  }
  // The scope's destructor ends the unchanged commit on this return, and no undo point is asked
  // for.
  if (added.empty()) {
    SetStatusMessage(alreadyHadOne > 0 ? "Every selected marker already has an event on this track"
                                       : "No event could be created at the selected markers");
    return;
  }
  SelectEventsFromEntries(model_, added, added.front().eventId);
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
  centerContainer_.SetActiveView(ui::TableView::kEvents);
  const int count = static_cast<int>(added.size());
  // Three new events and one occupied marker read "Added 3 events to 'A' (1 marker already had
  // one)".
  std::string status = "Added " + std::to_string(count) + (count == 1 ? " event" : " events") +
                       " to '" + track->name + "'";
  if (alreadyHadOne > 0) {
    status += " (" + std::to_string(alreadyHadOne) + (alreadyHadOne == 1 ? " marker" : " markers") +
              " already had one)";
  }
  // The track name has no length limit here, so the finished text is fitted to the status size.
  SetStatusMessage(FitStatusText(std::move(status), kStatusBufferBytes).c_str());
  HandleViewContainerEditCommitted("VLT3: Add events at markers", nullptr, nullptr);
}

// True only for a model without events and cues that has at least one marker not yet tied to an
// event. Regions do not count.
bool MainWindow::CanConvertVeltrac2Markers() const {
  if (model_.CountEvents() > 0 || model_.CountCues() > 0) return false;
  const reaper::NativeMarkerRegionGuidSet projected =
      reaper::CollectEventProjectionNativeGuids(model_);
  // An empty GUID cannot be matched with the projection, so it is never taken as unclaimed.
  const auto unclaimed = [&](const std::string& guid) {
    return !guid.empty() && projected.find(guid) == projected.end();
  };
  for (const NativeMarkerRegion& record : model_.native_marker_regions) {
    if (record.kind == NativeMarkerRegionKind::kMarker && unclaimed(record.guid)) return true;
  }
  // REAPER's live list is read as well, because a marker may exist there without a record in the
  // model yet.
  for (const reaper::NativeMarkerRegionProperties& item : reaper::EnumerateNativeMarkerRegions()) {
    if (item.kind == NativeMarkerRegionKind::kMarker && unclaimed(item.guid)) return true;
  }
  return false;
}

void MainWindow::ConvertVeltrac2MarkersToEvents() {
  LoadProjectModel(false, false, false);
  if (!CanConvertVeltrac2Markers()) {
    SetStatusMessage("Veltrac 2 conversion is available only in a new marker project");
    return;
  }
  const std::string timecodeId = GetActiveTimecodeId(model_);
  if (timecodeId.empty() || FindTimecode(model_, timecodeId) == nullptr) {
    SetStatusMessage("No active Timecode - select a Timecode first");
    return;
  }
  const DisplayProfile* activeProfile = FindActiveDisplayProfile(model_);
  if (activeProfile == nullptr) {
    SetStatusMessage("No active display profile");
    return;
  }
  // Copied, because the pointer leads into the model that the conversion is about to change.
  const DisplayProfile profile = *activeProfile;
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return;
  }
  // Serves twice: to put the model back when nothing converts, and to tell which markers gained an
  // event.
  const ShowProject before = model_;
  // A separate copy, so the conversion does not walk a list it may be changing.
  const std::vector<NativeMarkerRegion> records = model_.native_marker_regions;
  const reaper::NativeMarkerEventImportResult converted =
      reaper::compat::vltr2::ConvertMarkersToEvents(model_, *scope.Context(), records, profile,
                                                    reaper::GetProjectStartOffset(false, 0.0));
  if (!converted.changed) {
    model_ = before;
    SetStatusMessage("No eligible Veltrac 2 markers found");
    return;
  }
  std::string status =
      "Converted " + std::to_string(converted.importedCount) + " Veltrac 2 marker(s) to Events";
  if (converted.skippedCount > 0) status += "; skipped " + std::to_string(converted.skippedCount);
  SetStatusMessage(status.c_str());

  // The batch is the set difference. With nothing claimed before, A and B claimed now and REAPER
  // listing A, B and C, it holds A and B.
  const reaper::NativeMarkerRegionGuidSet was = reaper::CollectEventProjectionNativeGuids(before);
  const reaper::NativeMarkerRegionGuidSet now = reaper::CollectEventProjectionNativeGuids(model_);
  std::vector<reaper::NativeMarkerRegionProperties> batch;
  for (reaper::NativeMarkerRegionProperties& item : reaper::EnumerateNativeMarkerRegions()) {
    if (now.find(item.guid) != now.end() && was.find(item.guid) == was.end()) {
      batch.push_back(std::move(item));
    }
  }
  HandleViewContainerEditCommitted("VLT3: Convert Veltrac 2 markers", &before, &batch);
}

}  // namespace vlt3
