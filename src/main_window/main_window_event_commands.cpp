// Event creation and deletion from REAPER actions: one event on a track at the mark position,
// the same followed by the in-place edit of its cue name, one on track N of the active timecode,
// the selection of track N, and the deletion of the selected events.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "main_window/command_status_text.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/cue_deletion.h"
#include "model/cue_presets.h"
#include "model/event_creation.h"
#include "model/event_deletion.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/visible_events.h"
#include "persistence/project_state_store.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"

namespace vlt3 {

namespace {

// These commands change the live model and report through the status line. Creation finds a track,
// turns the project position into time relative to its timecode, and goes through one helper that
// adds the event, selects it and commits. Naming the new cue has to wait for a table paint, so the
// event id is parked in pending fields that a window timer polls until the cell can be edited or
// the wait runs out. Deletion filters the selection down to editable events, erases them in one
// pass, then removes cues left without a reference, all under a single commit.
constexpr int kCueNameColumn = 10;
constexpr UINT kPendingCueNameEditPeriodMs = 15;
// Compared with the tick count before it is incremented, so the fortieth fruitless tick gives up:
// 40 ticks of 15 ms, nominally 600 ms.
constexpr int kPendingCueNameGiveUpTicks = 39;
constexpr std::size_t kStatusBufferBytes = 256;
constexpr std::size_t kDeleteStatusBufferBytes = 192;
constexpr std::size_t kDeleteSuffixBufferBytes = 64;

constexpr char kNoActiveTrackText[] = "No active track - select a track first";
constexpr char kNoActiveTimecodeText[] = "No active timecode - select a timecode first";
constexpr char kUnableToCreateEventText[] = "Unable to create event";
constexpr char kCueNameNotEditableText[] = "Event added - its Cue name cannot be edited here";

// The id of track N of the active timecode; empty with the refusal in `refusal`.
std::string ResolveTrackNumber(const ShowProject& model, int trackNumber, std::string& refusal) {
  if (GetActiveTimecodeId(model).empty()) {
    refusal = kNoActiveTimecodeText;
    return {};
  }
  // Zero and negative numbers are stopped before the cast, because -1 as a std::size_t would wrap
  // to a huge position.
  std::string trackId = trackNumber > 0 ? TrackIdAtPositionInActiveTimecode(
                                              model, static_cast<std::size_t>(trackNumber))
                                        : std::string();
  if (trackId.empty()) refusal = "The active timecode has no track " + std::to_string(trackNumber);
  return trackId;
}

}  // namespace

// Each command that relies on this must look up tracks and events after the call, since a reload
// can invalidate pointers taken earlier.
void MainWindow::LoadProjectModelForCommand() {
  // Nothing that could change the stored state moved since the window last loaded or committed
  // it: the live model is that state, and a reload of a large show would cost more than a frame.
  ReaProject* project = reaper::GetCurrentProjectHandle();
  const std::int32_t count = reaper::GetProjectStateChangeCount(project);
  // A single failed term forces the reload. A negative change count is treated as unknown, and an
  // empty loaded identity as out of step, so two empty identities never pass for the same project.
  const bool inStep = !lastLoadFailed_ && !statePendingAtLoad_ && !reloadAfterUndoPending_ &&
                      !questionGate_.IsOpen() && count >= 0 && count == lastChangeCount_ &&
                      !loadedProjectIdentity_.empty() &&
                      reaper::GetCurrentProjectIdentity() == loadedProjectIdentity_ &&
                      ProjectStateStore::ProjectConfigRestoreRevision() == lastRestoreRevision_ &&
                      ProjectStateStore::ProjectFileLoadRevision() == lastFileLoadRevision_ &&
                      !ProjectStateStore::IsProjectStateLoadPending(project);
  if (!inStep) LoadProjectModel(false, false, false);
}

// Returns the new event's id, or an empty string when nothing was created; the reason is then
// already in the status line.
std::string MainWindow::CreateEventAtPosition(double position) {
  LoadProjectModelForCommand();
  const TimecodeTrack* track = GetActiveTrack(model_);
  if (track == nullptr) {
    SetStatusMessage(kNoActiveTrackText);
    return {};
  }
  return CreateEventOnTrack(track->id, position);
}

// Checks run from cheapest to change: the track exists, creation is permitted, the spot is free,
// and only then is a cue number worked out. Nothing in the model is touched before
// AddSingleEventAndCommit.
std::string MainWindow::CreateEventOnTrack(const std::string& trackId, double position) {
  const TimecodeTrack* track = FindTrack(model_, trackId);
  if (track == nullptr) {
    SetStatusMessage("Track no longer exists");
    return {};
  }
  const std::string trackName = track->name;
  const std::string token = track->defaultToken.empty() ? "Goto" : track->defaultToken;
  const Timecode* timecode = FindTimecodeForTrack(model_, trackId);
  // Event times are kept relative to their timecode: with an offset of 10 s, a project position of
  // 12.5 s becomes 2.5 s. A track without a timecode uses the position unchanged.
  const double relative = timecode != nullptr ? position - timecode->offsetSeconds : position;
  // The text doubles as the verdict: an empty string means creation is allowed.
  const std::string refusal = EventCreateRefusal(model_, trackId, relative);
  if (!refusal.empty()) {
    SetStatusMessage(refusal.c_str());
    return {};
  }
  if (TrackHasEventAtPosition(model_, trackId, relative)) {
    SetStatusMessage(DuplicateEventStatusText(trackName, relative).c_str());
    return {};
  }
  // May come back empty, in which case the event is still added without a cue; the final false
  // keeps the status line from remarking on it.
  const std::optional<double> cueNumber = ResolveTrackCueAssignment(model_, trackId, relative);
  return AddSingleEventAndCommit(trackId, relative, token, cueNumber, "VLT3: Create event", false);
}

// The shared path for adding one event. The selection and status are set before the commit at the
// end, so the committed model already has the new event selected. Every failure returns an empty
// id.
std::string MainWindow::AddSingleEventAndCommit(const std::string& trackId, double relative,
                                                const std::string& token,
                                                std::optional<double> cueNumber,
                                                const char* undoLabel, bool noteMissingCueNumber) {
  // Opened before the first change, because it supplies both the mutation context and the earlier
  // model used to roll back a refused creation.
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return {};
  }
  bool cueCreated = false;
  const Event* event =
      AddEventWithCue(model_, *scope.Context(), trackId, relative, token, cueNumber, &cueCreated);
  if (event == nullptr) {
    // A refused creation leaves nothing behind.
    if (const ShowProject* before = scope.BeforeProduct()) model_ = *before;
    SetStatusMessage(kUnableToCreateEventText);
    return {};
  }
  // Copied out of the model so that the return value does not depend on the event pointer staying
  // valid through the commit.
  const std::string eventId = event->id;
  const std::string where =
      " to '" + FindTrack(model_, trackId)->name + "' at " + FormatSeconds3(event->positionSeconds);
  std::string status = "Added event" + where;
  std::string label = undoLabel;
  // The optional is tested for presence, not value, so cue number 0 still counts. A number that
  // produced no cue keeps the plain wording and undo label.
  if (cueNumber && !event->cueId.empty()) {
    status = (cueCreated ? "Added event+cue" : "Added event+existing cue") + where;
    label += cueCreated ? " + cue" : " + existing cue";
  } else if (!cueNumber && noteMissingCueNumber) {
    status += " (cue assignment produced no cue number)";
  }
  SelectSingleEvent(model_, EventSelectionEntry{trackId, eventId});
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
  SetStatusMessage(FitStatusText(std::move(status), kStatusBufferBytes).c_str());
  HandleViewContainerEditCommitted(label.c_str(), nullptr, nullptr);
  return eventId;
}

// Covers cell edits in both containers, the shell editor and popover fields. Commands that would
// steal the focus or disturb typing ask this first; a popover counts only when it has both an edit
// key and an edit kind.
bool MainWindow::HasActiveTextEntry() const {
  return centerContainer_.HasActiveEdit() || sideContainer_.HasActiveEdit() ||
         shellEditorHost_.ActiveKind() != ui::kEditorKindNone ||
         (!popoverManager_.ActiveEditKey().empty() &&
          popoverManager_.ActiveEditKind() != kPopoverTextEditNone);
}

void MainWindow::CreateEventAtPositionAndEditCueName(double position) {
  // Tested before anything is created, so a command arriving while the user types adds no event at
  // all.
  if (HasActiveTextEntry()) return;
  const std::string eventId = CreateEventAtPosition(position);
  if (eventId.empty()) return;
  // Looked up again by id, since the commit ran in between.
  const Event* event = FindEvent(model_, eventId);
  if (event == nullptr) return;
  // The name belongs to the cue, so without one there is nothing to edit. The event itself stays.
  if (event->cueId.empty()) {
    SetStatusMessage("Event added without a Cue - set the Track's Cue assignment to name Cues");
    return;
  }
  if (!IsVisible()) Show(false, true);
  popoverManager_.Close(PopoverDismissReason::kProgram);
  centerContainer_.SetActiveView(ui::TableView::kEvents);
  SyncViewContainers();
  VirtualTable& table = centerContainer_.Table();
  VirtualTable::CellHitResult hit;
  // Three outcomes: a resolved cell is scrolled into view, a hidden column ends the command with a
  // hint, and a visible column without a resolvable cell goes on to the pending edit.
  if (table.TryResolveCellForEntity(kCueNameColumn, eventId, hit, false)) {
    table.ScrollRowIntoView(hit.row);
  } else if (!IsEventColumnVisible(kCueNameColumn, table.EventColumnVisibility())) {
    SetStatusMessage("Event added - show the Cue name column to name its Cue");
    return;
  }
  // Else the events view was just switched to and lays out its columns at its next paint; the
  // pending edit finds the cell then.
  RebuildNavigatorRows();
  InvalidateWindow();
  pendingCueNameEventId_ = eventId;
  pendingCueNameTicks_ = 0;
  // The tick compares against this count and waits until it differs. If 7 is stored here, ticks
  // that still read 7 do nothing, and the first one that reads 8 looks for the cell.
  pendingCueNamePaintCount_ = table.PaintCount();
  if (HWND window = GetHwnd()) {
    // Setting a timer with an id already in use on the window replaces it, so a second command
    // restarts the wait for its own event.
    SetTimer(window, kPendingCueNameEditTimer, kPendingCueNameEditPeriodMs, nullptr);
  }
}

void MainWindow::TickPendingCueNameEdit() {
  const auto disarm = [this] {
    if (HWND window = GetHwnd()) KillTimer(window, kPendingCueNameEditTimer);
    pendingCueNameEventId_.clear();
    pendingCueNameTicks_ = 0;
  };
  // Ends the wait silently when the user has begun typing elsewhere or left the events view, so
  // the editor never opens over other work.
  if (pendingCueNameEventId_.empty() || HasActiveTextEntry() ||
      centerContainer_.ActiveView() != ui::TableView::kEvents) {
    disarm();
    return;
  }
  VirtualTable& table = centerContainer_.Table();
  if (table.PaintCount() != pendingCueNamePaintCount_) {
    VirtualTable::CellHitResult hit;
    if (table.TryResolveCellForEntity(kCueNameColumn, pendingCueNameEventId_, hit, false)) {
      table.ScrollRowIntoView(hit.row);
      // The scroll may have moved the cell: its rectangle is taken again.
      VirtualTable::CellHitResult placed;
      // If the cell cannot be resolved after the scroll, the first hit is used as it was.
      if (table.TryResolveCellForEntity(kCueNameColumn, pendingCueNameEventId_, placed, true)) {
        hit = std::move(placed);
      }
      // Disarmed before the edit is tried, so each pending event gets one attempt whether or not
      // the edit opens.
      disarm();
      if (HWND window = GetHwnd()) SetFocus(window);
      if (!centerContainer_.BeginCellEdit(hit, false, POINT{0, 0}, {})) {
        SetStatusMessage(kCueNameNotEditableText);
      }
      InvalidateWindow();
      return;
    }
  }
  // Ticks still waiting for a paint and ticks that found no cell both count towards the limit.
  const int spent = pendingCueNameTicks_++;
  if (spent >= kPendingCueNameGiveUpTicks) {
    disarm();
    SetStatusMessage(kCueNameNotEditableText);
  }
}

// Needs no active track: the number alone picks the target, and the active track is not consulted.
void MainWindow::CreateEventOnTrackAtPositionInActiveTimecode(int trackNumber, double position) {
  if (HasActiveTextEntry()) return;
  LoadProjectModelForCommand();
  std::string refusal;
  const std::string trackId = ResolveTrackNumber(model_, trackNumber, refusal);
  if (trackId.empty()) {
    SetStatusMessage(refusal.c_str());
    return;
  }
  CreateEventOnTrack(trackId, position);
}

void MainWindow::SelectTrackAtPositionInActiveTimecode(int trackNumber) {
  LoadProjectModelForCommand();
  std::string refusal;
  const std::string trackId = ResolveTrackNumber(model_, trackNumber, refusal);
  if (trackId.empty()) {
    SetStatusMessage(refusal.c_str());
    return;
  }
  // No commit scope is opened here. Only the selection moves, so the navigator rows and the window
  // are refreshed directly.
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kNavigator);
  SetActiveTrack(model_, model_.selection, trackId, reaper::GetCurrentMarkPosition(0.0));
  RebuildNavigatorRows();
  InvalidateWindow();
  if (const TimecodeTrack* track = FindTrack(model_, trackId)) {
    SetStatusMessage(
        FitStatusText("Selected track " + std::to_string(trackNumber) + ": " + track->name,
                      kStatusBufferBytes)
            .c_str());
  }
}

void MainWindow::DeleteSelectedEvents() {
  // A selection already in the live model is used as it stands; only an empty one triggers a load,
  // after which the selection is read again.
  if (GetSelectedEventIds(model_).empty()) LoadProjectModelForCommand();
  const SelectionIdSet selected = GetSelectedEventIds(model_);
  if (selected.empty()) {
    SetStatusMessage("Select one or more events to delete");
    return;
  }
  const std::vector<SelectedEventTimelineItem> timeline =
      BuildSelectedEventTimeline(model_, selected);
  // Reached when ids are selected but none of them yields a timeline item any more.
  if (timeline.empty()) {
    SetStatusMessage("Selected events no longer exist");
    return;
  }
  std::vector<std::string> keptIds;
  keptIds.reserve(timeline.size());
  // Events that are not editable are left out here and stay in the model; they are only counted
  // for the status text.
  for (const SelectedEventTimelineItem& item : timeline) {
    if (item.editable) keptIds.push_back(item.eventId);
  }
  if (keptIds.empty()) {
    SetStatusMessage("Selected events are locked or disabled");
    return;
  }
  const SelectionIdSet kept(keptIds.begin(), keptIds.end());

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return;
  }
  // Must be gathered before the events are erased, because afterwards their cue references can no
  // longer be read.
  const std::unordered_set<std::string> candidates = CueIdsReferencedByEvents(model_, kept);
  const std::size_t cuesBefore = model_.CountCues();
  // One pass over the tracks for the whole batch, instead of one walk of the model per event.
  for (Timecode& timecode : model_.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      std::erase_if(track.events, [&](const Event& event) { return kept.contains(event.id); });
    }
  }
  // The candidates confine the cleanup to cues the deleted events referred to, so a cue that was
  // already unused elsewhere is not swept up.
  DeleteUnreferencedCues(model_, *scope.Context(), candidates);
  const std::size_t cuesGone = cuesBefore - model_.CountCues();

  SelectionBucket& bucket = model_.selection.BucketRef(SelectionEntityKind::kEvent);
  // Skipped events stay selected. Observers are told only when an id really left the bucket.
  if (erase_if(bucket.ids, [&](const std::string& id) { return kept.contains(id); }) > 0) {
    bucket.Normalize();
    model_.selection.NotifyObservers();
  }

  // With five timeline items of which three are editable, this reports 3 deleted and 2 skipped.
  const int deleted = static_cast<int>(kept.size());
  const int skipped = static_cast<int>(timeline.size() - keptIds.size());
  const std::string suffix =
      cuesGone > 0 ? FitStatusText(" and " + std::to_string(cuesGone) + " cue(s) made for them",
                                   kDeleteSuffixBufferBytes)
                   : std::string();
  std::string status = "Deleted " + std::to_string(deleted) + " event(s)" + suffix;
  if (skipped > 0) {
    status += "; skipped " + std::to_string(skipped) + " locked/disabled event(s)";
  }
  SetStatusMessage(FitStatusText(std::move(status), kDeleteStatusBufferBytes).c_str());
  HandleViewContainerEditCommitted("VLT3: Delete events", nullptr, nullptr);
}

// Tries sources in turn: the selection of a container showing tracks, center before side, then the
// model's track selection, then the active track. An empty result means none of them gave a track.
std::vector<std::string> MainWindow::ResolveSelectedTrackIdsInVisualOrder() const {
  for (const ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    if (container->ActiveView() != ui::TableView::kTracks) continue;
    std::vector<std::string> ids = container->SelectedTrackIdsInVisualOrder();
    if (!ids.empty()) return ids;
  }
  SelectionIdSet selected = model_.selection.SelectedIds(SelectionEntityKind::kTrack);
  if (selected.empty()) {
    const std::string active = GetActiveTrackId(model_);
    if (!active.empty()) selected.insert(active);
  }
  if (selected.empty()) return {};
  ui::TableRowCache rows;
  // The rows are built only for their order; the selected ids are then picked out in that
  // sequence.
  ui::BuildTableRowCache(model_, ui::TableView::kTracks, GetActiveTimecodeId(model_),
                         GetActiveSequenceId(model_), false, std::string(), rows,
                         ui::EventSortMode::kBuildOrder, markersShown_, regionsShown_, {}, 0.0);
  std::vector<std::string> ordered;
  for (const std::string& id : rows.tracks) {
    if (selected.contains(id)) ordered.push_back(id);
  }
  // One selected track among the rows is enough to return here, leaving out selected tracks that
  // are not in them. Model order is used only when none of them has a row.
  if (!ordered.empty()) return ordered;
  for (const Timecode& timecode : model_.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (selected.contains(track.id)) ordered.push_back(track.id);
    }
  }
  return ordered;
}

}  // namespace vlt3
