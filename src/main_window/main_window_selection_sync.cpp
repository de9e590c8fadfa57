// Keeping the window's selection and REAPER's in step, every 60 ms and after gestures: selected
// events select their projection markers and the reverse, or (without a projection) the
// selection follows REAPER's cursor and time selection. Remembered copies of what was last
// pushed or read keep the two directions from echoing each other.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/event_selection_bounds.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/visible_events.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/diagnostic_log.h"
#include "reaper/event_projection.h"
#include "reaper/follow_selection.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"

namespace vlt3 {

namespace {

// One millisecond, the largest difference at which two times still count as equal. It serves the
// cursor check, the bounds check and the follow signature.
constexpr double kSameTimeSeconds = 0.001;
// The text goes both to REAPER's marker selection call and to the window's own undo record, so
// both steps carry one name.
constexpr char kDeselectEventsLabel[] = "VLT3: Deselect events";
constexpr char kSetTimeSelectionLabel[] = "VLT3: Set time selection to selected events";
constexpr char kMarkerSelectionFailedText[] = "REAPER marker selection could not be applied";
constexpr char kMarkerRegionSelectionFailedText[] =
    "REAPER marker/region selection could not be applied";

// The sizes are compared first because std::equal walks pushed without checking its end. The
// elements are then matched position by position, so the result relies on both sets iterating in
// the same order.
bool SameIds(const std::set<std::string>& pushed, const SelectionIdSet& live) {
  return pushed.size() == live.size() && std::equal(live.begin(), live.end(), pushed.begin());
}

// A value that is not finite becomes 0, so the sums and comparisons built on the offset stay
// usable.
double ProjectStartOffset() {
  const double offset = reaper::GetProjectStartOffset(false, 0.0);
  return std::isfinite(offset) ? offset : 0.0;
}

// Bit 0 of REAPER's play state means playing; the paused and recording bits are ignored.
bool IsPlaying() { return (reaper::GetPlayState() & 1) != 0; }

// Callers read this before and after a REAPER call: a changed value tells them that the call made
// an undo step worth pairing with a record of the window's own.
std::uint64_t CurrentSelectionUndoStep() {
  return ProjectStateStore::SelectionUndoStep(reaper::GetCurrentProjectHandle());
}

}  // namespace

// Asks for a repaint only when the play position (while playing) or the edit cursor has left the
// remembered place, and only while the events view or the add popover is up.
void MainWindow::RefreshCursorDependentRibbonState() {
  if (!GetHwnd()) return;
  const bool dependsOnCursor =
      centerContainer_.ActiveView() == ui::TableView::kEvents ||
      (popoverManager_.IsOpen() && popoverManager_.Request().id == "ribbon.main.events.add");
  if (!dependsOnCursor) {
    // Forgetting the position makes the next call that depends on the cursor repaint at once, even
    // if the cursor never moved meanwhile.
    ribbonCursorValid_ = false;
    return;
  }
  const double cursor = IsPlaying() ? reaper::GetPlayPosition(0.0) : reaper::GetCursorPosition(0.0);
  // The comparison is with the position of the last repaint, not of the last call, so small steps
  // add up: from 10.0000, a cursor at 10.0006 is skipped and one at 10.0012 repaints.
  if (ribbonCursorValid_ && std::fabs(cursor - ribbonCursor_) <= kSameTimeSeconds) return;
  ribbonCursor_ = cursor;
  ribbonCursorValid_ = true;
  InvalidateWindow();
}

// Records the model's event selection as already known to REAPER, without calling REAPER. Run
// after a selection was taken from there, it makes the next unlabelled push find nothing new and
// return.
void MainWindow::StorePushedEventSelection() {
  const SelectionIdSet& ids = model_.selection.SelectedIds(SelectionEntityKind::kEvent);
  lastPushedEventIds_ = std::set<std::string>(ids.begin(), ids.end());
  pushedPrimaryEventId_ = model_.selection.EffectivePrimaryId(SelectionEntityKind::kEvent);
  // The two stored bounds count only while pushedHasBounds_ is true; the comparison in the push
  // skips them otherwise.
  pushedHasBounds_ =
      TryComputeSelectedEventAbsoluteBounds(model_, ids, pushedBoundsStart_, pushedBoundsEnd_);
  pushedEventsValid_ = true;
}

void MainWindow::PrimeSyncedEventSelection() { StorePushedEventSelection(); }

// Records the given position and the present time selection as input already consumed. Called
// after the window itself moved the edit cursor, so the next follow pass does not take that move
// for the user's.
void MainWindow::PrimeFollowSignatureAt(double position) {
  double start = 0.0;
  double end = 0.0;
  followHasTimeSelection_ = reaper::GetTimeSelection(&start, &end);
  followSelectionStart_ = start;
  followSelectionEnd_ = end;
  followPosition_ = position;
  followPassPrimed_ = true;
}

// Only the flag drops; the stored values stay but no longer count as a baseline. The next pass
// cannot take the exit for a removed time selection, which needs the flag.
void MainWindow::ForgetFollowSelectionState() { followPassPrimed_ = false; }

// With both flags down the next push of either kind cannot return as unchanged, so it goes out
// even if the ids are the same.
void MainWindow::ForgetPushedSelection() {
  pushedEventsValid_ = false;
  pushedMarkersValid_ = false;
}

void MainWindow::PrimeSyncedMarkerRegionSelection() {
  const SelectionIdSet& ids =
      model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion);
  lastPushedMarkerRegionIds_ = std::set<std::string>(ids.begin(), ids.end());
  pushedMarkersValid_ = true;
}

// Sends the event selection out. With native selection it selects the events' projection markers
// and then, if asked, moves the cursor; without it, only the cursor can move, and only while
// reaperFollows_ is set. A non-empty label asks for an undo step.
void MainWindow::PushSelectionToReaperIfEnabled(const char* undoLabel, bool moveCursor) {
  // The busy flag is up while a selection read from REAPER is being applied; pushing then would
  // send it straight back.
  if (!GetHwnd() || selectionSyncBusy_) return;
  // The skip request lasts for one push: it is used up here even if this push wanted no cursor
  // move or returns below as unchanged.
  const bool cursorMove = moveCursor && !skipNextCursorMove_;
  skipNextCursorMove_ = false;
  const bool labelled = undoLabel != nullptr && *undoLabel != '\0';

  const SelectionIdSet& ids = model_.selection.SelectedIds(SelectionEntityKind::kEvent);
  const std::string primary = model_.selection.EffectivePrimaryId(SelectionEntityKind::kEvent);
  double start = 0.0;
  double end = 0.0;
  const bool hasBounds = TryComputeSelectedEventAbsoluteBounds(model_, ids, start, end);
  // Bounds are compared as well as ids, because selected events can move while the selection stays
  // the same. A start going from 4.000 to 4.0005 is the same, one going to 4.002 is not.
  const bool sameBounds =
      hasBounds == pushedHasBounds_ &&
      (!hasBounds || (std::fabs(start - pushedBoundsStart_) <= kSameTimeSeconds &&
                      std::fabs(end - pushedBoundsEnd_) <= kSameTimeSeconds));
  // A labelled push skips this exit: its caller wants the undo step even when nothing differs from
  // the last push.
  if (!labelled && pushedEventsValid_ && SameIds(lastPushedEventIds_, ids) &&
      primary == pushedPrimaryEventId_ && sameBounds) {
    return;
  }
  // Stored before REAPER is called and kept if that call fails: the same selection is not sent
  // again until it changes, comes with a label or ForgetPushedSelection runs.
  lastPushedEventIds_ = std::set<std::string>(ids.begin(), ids.end());
  pushedPrimaryEventId_ = primary;
  pushedHasBounds_ = hasBounds;
  pushedBoundsStart_ = start;
  pushedBoundsEnd_ = end;
  pushedEventsValid_ = true;

  if (UsesNativeEventSelection()) {
    const reaper::NativeMarkerRegionGuidSet guids = CollectProjectionMarkerGuids(model_, ids);
    if (!reaper::SetNativeMarkerRegionSelection(guids, labelled ? undoLabel : nullptr, labelled)) {
      SetStatusMessage(kMarkerSelectionFailedText);
    }
    // The copy is read back from REAPER rather than taken from guids, so the follow pass compares
    // like with like and does not see this push as a change made there.
    reaperMarkerSelectionValid_ = reaper::GetNativeMarkerRegionSelection(reaperMarkerSelection_);
    reaper::WriteDiagnosticLog("events-to-native", model_, labelled ? undoLabel : "");
    if (!cursorMove) return;
  } else if (!cursorMove || !reaperFollows_) {
    return;
  }

  if (ids.empty()) return;
  const std::string trackId = FindTrackIdForEvent(model_, primary);
  const Event* event = FindEvent(model_, primary);
  if (event == nullptr) return;
  const double time = EventAbsoluteSeconds(model_, trackId, *event);
  // An event before the project start leaves the cursor where it is: with a start offset of 5 and
  // an event at 3, the difference is -2.
  if (!std::isfinite(time) || time - ProjectStartOffset() < 0.0) return;
  reaper::SetEditCursorPosition(time, true, false);
  PrimeFollowSignatureAt(time);
}

// The marker and region counterpart of the event push, without label or bounds: only a changed id
// set gets through. Without native selection it moves the cursor to the primary marker.
void MainWindow::PushMarkerRegionSelectionToReaperIfEnabled() {
  if (!GetHwnd() || selectionSyncBusy_) return;
  const SelectionIdSet& ids =
      model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion);
  if (pushedMarkersValid_ && SameIds(lastPushedMarkerRegionIds_, ids)) return;
  lastPushedMarkerRegionIds_ = std::set<std::string>(ids.begin(), ids.end());
  pushedMarkersValid_ = true;

  if (UsesNativeEventSelection()) {
    // The set starts with the markers of the selected events, so that selecting markers or regions
    // hands REAPER both selections together and does not leave the events' markers out.
    reaper::NativeMarkerRegionGuidSet guids = CollectProjectionMarkerGuids(
        model_, model_.selection.SelectedIds(SelectionEntityKind::kEvent));
    for (const std::string& id : ids) {
      const NativeMarkerRegion* entry = FindNativeMarkerRegion(model_, id);
      if (entry != nullptr && !entry->guid.empty()) guids.insert(entry->guid);
    }
    if (reaper::SetNativeMarkerRegionSelection(guids, nullptr, false)) {
      reaperMarkerSelectionValid_ = reaper::GetNativeMarkerRegionSelection(reaperMarkerSelection_);
    } else {
      // After a failure the remembered ids no longer count, so the next call tries again with the
      // same selection.
      pushedMarkersValid_ = false;
      SetStatusMessage(kMarkerRegionSelectionFailedText);
    }
    return;
  }

  if (ids.empty() || !reaperFollows_) return;
  std::string primary =
      model_.selection.EffectivePrimaryId(SelectionEntityKind::kNativeMarkerRegion);
  if (primary.empty()) primary = *ids.begin();
  const NativeMarkerRegion* marker = FindNativeMarkerRegion(model_, primary);
  if (marker == nullptr) return;
  // Marker starts count from the project start, so the offset is added: a marker at 2.5 in a
  // project starting at 10 puts the cursor at 12.5.
  const double time = ProjectStartOffset() + marker->startSeconds;
  if (!std::isfinite(time) || marker->startSeconds < 0.0) return;
  reaper::SetEditCursorPosition(time, true, false);
  PrimeFollowSignatureAt(time);
}

bool MainWindow::RestoredStateAwaitsReload() const {
  return ProjectStateStore::ProjectConfigRestoreRevision() != lastRestoreRevision_;
}

// Takes REAPER's side into the model. Without native selection the cursor and time selection
// choose the events; with it the selected markers do, and each tick that gets REAPER's marker
// selection ends in the playback pass.
void MainWindow::RunReaperFollowSelectionPass() {
  // REAPER restored a state the window has not taken in yet: applying a selection now would
  // project the stale model over it. The next poll reloads; the pass runs after that.
  if (!GetHwnd() || RestoredStateAwaitsReload()) return;
  if (!UsesNativeEventSelection()) {
    // Playback tracking starts afresh when native selection returns, so an old position is not
    // taken as the start of a crossing.
    playbackWasPlaying_ = false;
    if (!followReaper_) return;
    reaper_sync::FollowSelectionSignature current;
    current.position = reaper::GetCurrentMarkPosition(0.0);
    current.hasTimeSelection =
        reaper::GetTimeSelection(&current.selectionStart, &current.selectionEnd);
    if (followPassPrimed_ && followHasTimeSelection_ && !current.hasTimeSelection) {
      // Removing the time selection never changes the extension's selection.
      followPosition_ = current.position;
      followHasTimeSelection_ = false;
      followSelectionStart_ = followSelectionEnd_ = 0.0;
      return;
    }
    reaper_sync::FollowSelectionSignature stored;
    stored.position = followPosition_;
    stored.hasTimeSelection = followHasTimeSelection_;
    stored.selectionStart = followSelectionStart_;
    stored.selectionEnd = followSelectionEnd_;
    if (!reaper_sync::ShouldConsumeFollowSelectionInput(followPassPrimed_, stored, current,
                                                        kSameTimeSeconds)) {
      return;
    }
    // Stored before the result is known, so input that changes nothing is not worked out again on
    // the next tick.
    followPosition_ = current.position;
    followHasTimeSelection_ = current.hasTimeSelection;
    followSelectionStart_ = current.selectionStart;
    followSelectionEnd_ = current.selectionEnd;
    followPassPrimed_ = true;

    const reaper_sync::FollowSelectionResult result =
        reaper_sync::ComputeFollowSelection(model_, current.position, current.hasTimeSelection,
                                            current.selectionStart, current.selectionEnd);
    std::vector<std::string_view> nextIds;
    for (const EventSelectionEntry& entry : result.entries) nextIds.push_back(entry.eventId);
    const SelectionIdSet next = MakeSelectionIdSet(nextIds);
    const SelectionIdSet& tracks = model_.selection.SelectedIds(SelectionEntityKind::kTrack);
    // An exact hit also wants its track to be the only selected one. If the event is already
    // selected but two tracks are, the result is still applied.
    const bool trackKept = result.exactHitTrackId.empty() ||
                           (tracks.size() == 1 && tracks.contains(result.exactHitTrackId));
    if (next == model_.selection.SelectedIds(SelectionEntityKind::kEvent) && trackKept) return;
    // The flag stays up through the refresh, so a push started from there returns at its guard
    // instead of echoing this selection.
    selectionSyncBusy_ = true;
    reaper_sync::ApplyFollowSelection(model_, result);
    StorePushedEventSelection();
    RefreshAfterArrangeSelectionChanged();
    selectionSyncBusy_ = false;
    return;
  }

  reaper::NativeMarkerRegionGuidSet reported;
  if (!reaper::GetNativeMarkerRegionSelection(reported)) return;
  if (reaperMarkerSelectionValid_ && reported == reaperMarkerSelection_) {
    RunNativePlaybackSelectionPass();
    return;
  }
  reaperMarkerSelection_ = reported;
  reaperMarkerSelectionValid_ = true;

  std::vector<EventSelectionEntry> entries;
  for (const Timecode& timecode : model_.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        // One reported marker is enough to select an event; the break keeps an event with several
        // projection markers from being entered twice.
        for (const std::string& guid : reaper::FindProjectionGuids(event.bindings)) {
          if (reported.count(guid) == 0) continue;
          entries.push_back({track.id, event.id});
          break;
        }
      }
    }
  }
  std::vector<std::string_view> eventIds;
  for (const EventSelectionEntry& entry : entries) eventIds.push_back(entry.eventId);
  const SelectionIdSet eventSet = MakeSelectionIdSet(eventIds);
  std::vector<std::string_view> markerIds;
  for (const NativeMarkerRegion& entry : model_.native_marker_regions) {
    if (!entry.guid.empty() && reported.count(entry.guid) > 0) markerIds.push_back(entry.id);
  }
  const SelectionIdSet markerSet = MakeSelectionIdSet(markerIds);
  const bool eventsDiffer = eventSet != model_.selection.SelectedIds(SelectionEntityKind::kEvent);
  if (!eventsDiffer &&
      markerSet == model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion)) {
    RunNativePlaybackSelectionPass();
    return;
  }

  selectionSyncBusy_ = true;
  if (eventsDiffer) {
    if (entries.empty()) {
      ClearSelectedEvents(model_);
    } else {
      SelectEventsFromEntries(model_, entries, entries.front().eventId);
    }
  }
  // The primary marker stays if it is still selected, else the first of the set takes over. With
  // m2 primary, {m1, m2} keeps m2 and {m1, m3} moves it to the set's first id; an empty set leaves
  // it empty.
  const std::string current =
      model_.selection.EffectivePrimaryId(SelectionEntityKind::kNativeMarkerRegion);
  std::string markerPrimary;
  if (!current.empty() && markerSet.contains(current)) {
    markerPrimary = current;
  } else if (!markerSet.empty()) {
    markerPrimary = *markerSet.begin();
  }
  model_.selection.SelectMarkerRegions(markerSet, markerPrimary, markerPrimary);
  PrimeSyncedMarkerRegionSelection();
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kArrangeView);
  StorePushedEventSelection();
  RefreshAfterArrangeSelectionChanged();
  selectionSyncBusy_ = false;
  reaper::WriteDiagnosticLog("native-to-events", model_, "");
  // Also run after a new selection was taken in, so the playback position advances on this tick
  // too.
  RunNativePlaybackSelectionPass();
}

// While playing with exactly one event selected, moves the selection to the active track's event
// that the play position passed since the last tick. From 9.98 to 10.04, an event at 10.00 is
// passed.
void MainWindow::RunNativePlaybackSelectionPass() {
  if (!UsesNativeEventSelection()) return;
  const bool wasPlaying = playbackWasPlaying_;
  playbackWasPlaying_ = IsPlaying();
  if (!playbackWasPlaying_) return;
  const double previous = playbackPosition_;
  playbackPosition_ = reaper::GetPlayPosition(previous);
  // The first tick of playback has no earlier position to compare, and a jump back, as in a loop,
  // passes nothing. The new position is already stored, so the next tick measures from it.
  if (!wasPlaying || !(playbackPosition_ > previous) ||
      model_.selection.SelectedIds(SelectionEntityKind::kEvent).size() != 1) {
    return;
  }
  const std::string trackId = GetActiveTrackId(model_);
  const TimecodeTrack* track = FindTrack(model_, trackId);
  const Timecode* timecode = FindTimecodeForTrack(model_, trackId);
  if (track == nullptr || timecode == nullptr || !IsTrackVisible(model_, *track)) return;
  // Event positions count from the timecode's offset: at play position 65 with an offset of 60,
  // the search is for the latest event at or before 5.
  const Event* event =
      FindEnabledTrackEventAtOrBefore(*track, playbackPosition_ - timecode->offsetSeconds);
  // An event at or before the previous position was not passed in this tick. Without this test, an
  // event picked by hand during playback would be replaced on the next tick.
  if (event == nullptr || !(timecode->offsetSeconds + event->positionSeconds > previous) ||
      model_.selection.Contains(SelectionEntityKind::kEvent, event->id)) {
    return;
  }
  reaper::NativeMarkerRegionGuidSet guids;
  for (std::string& guid : reaper::FindProjectionGuids(event->bindings)) guids.insert(guid);
  // REAPER is changed first, so a failure leaves the model's selection as it was.
  if (!reaper::SetNativeMarkerRegionSelection(guids, nullptr, false)) {
    SetStatusMessage(kMarkerSelectionFailedText);
    return;
  }
  selectionSyncBusy_ = true;
  SelectPlaybackEvent(model_, EventSelectionEntry{track->id, event->id});
  StorePushedEventSelection();
  reaperMarkerSelectionValid_ = reaper::GetNativeMarkerRegionSelection(reaperMarkerSelection_);
  RefreshAfterArrangeSelectionChanged();
  selectionSyncBusy_ = false;
  reaper::WriteDiagnosticLog("play-crossing", model_, "");
}

// Gives a deselecting gesture its own undo step when the events are selected through native
// markers. The push makes REAPER's step, and before is recorded with it as the state to return to.
void MainWindow::CommitEventSelectionGesture(const ShowProject& before) {
  const SelectionIdSet& was = before.selection.SelectedIds(SelectionEntityKind::kEvent);
  const SelectionIdSet& now = model_.selection.SelectedIds(SelectionEntityKind::kEvent);
  if (was == now || was.empty()) return;
  // Only emptying the selection or narrowing several events to one counts: {a, b, c} to {b} does,
  // {a} to {b} and {a, b, c} to {a, b} do not.
  if (!now.empty() && !(now.size() == 1 && was.size() >= 2)) return;
  if (!UsesNativeEventSelection()) return;
  // A gesture that changed more than the selection is recorded by its own commit.
  if (ProjectStateCodec::Serialize(before) != ProjectStateCodec::Serialize(model_)) return;
  const std::uint64_t stepBefore = CurrentSelectionUndoStep();
  PushSelectionToReaperIfEnabled(kDeselectEventsLabel, true);
  if (CurrentSelectionUndoStep() != stepBefore) {
    RecordVeltracUndoPoint(kDeselectEventsLabel, std::nullopt, std::nullopt, &before, stepBefore,
                           false);
  }
}

// Spans REAPER's time selection from the first to the last bound of the selected events. Two
// events at the same time give no range and are refused.
void MainWindow::SetTimeSelectionToSelectedEvents() {
  const SelectionIdSet& ids = model_.selection.SelectedIds(SelectionEntityKind::kEvent);
  double start = 0.0;
  double end = 0.0;
  if (ids.size() < 2 || !TryComputeSelectedEventAbsoluteBounds(model_, ids, start, end) ||
      !(end > start)) {
    SetStatusMessage("Select Events at two or more different positions");
    return;
  }
  if (ProjectStartOffset() > start) {
    SetStatusMessage("The selected Events have no valid REAPER time range");
    return;
  }
  const ShowProject before = model_;
  const std::uint64_t stepBefore = CurrentSelectionUndoStep();
  double currentStart = 0.0;
  double currentEnd = 0.0;
  const bool hasSelection = reaper::GetTimeSelection(&currentStart, &currentEnd);
  // A time selection already in place is not set again, so repeating the command adds no undo
  // step; the follow state below is still refreshed.
  if (!hasSelection || std::fabs(currentStart - start) >= 1e-9 ||
      std::fabs(currentEnd - end) >= 1e-9) {
    if (!reaper::SetTimeSelectionWithUndo(kSetTimeSelectionLabel, start, end)) {
      SetStatusMessage("The selected Events have no valid REAPER time range");
      return;
    }
    if (CurrentSelectionUndoStep() != stepBefore) {
      RecordVeltracUndoPoint(kSetTimeSelectionLabel, std::nullopt, std::nullopt, &before,
                             stepBefore, true);
    }
  }
  // The new range is stored as consumed, so the follow pass does not answer it by choosing events
  // of its own.
  followPosition_ = reaper::GetCurrentMarkPosition(0.0);
  followHasTimeSelection_ = true;
  followSelectionStart_ = start;
  followSelectionEnd_ = end;
  followPassPrimed_ = true;
  SetStatusMessage("Time selection set to selected Events");
}

// Brings the window in line after REAPER changed the selection. The model is sanitized first,
// since the views, the navigator and the projection after it work from the model.
void MainWindow::RefreshAfterArrangeSelectionChanged() {
  SanitizeRuntimeState(model_);
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
  if (!RestoredStateAwaitsReload()) SyncEventNativeProjection(true, nullptr, nullptr);
}

}  // namespace vlt3
