// The cells edited by picking one row of a short list: a track's sequence, REAPER track and
// overlay "Extend" flag, and an event's track.
#include <functional>

#include "main_window/cell_popover_routes.h"
#include "main_window/cell_popover_texts.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/default_names.h"
#include "model/event_targets.h"
#include "model/event_track_moves.h"
#include "model/model_lookups.h"
#include "model/track_batch_edits.h"
#include "popover/table_cell_list_popover.h"

namespace vlt3 {
namespace {

// These row ids stand for choices that are not entities. Each list's apply function turns them
// into the stored value: an empty sequence id, "*" or a bool.
constexpr char kSequenceNone[] = "sequence.none";
constexpr char kReaperTrackAll[] = "reaper-track.all";
constexpr char kExtendOff[] = "track-overlay-extend.off";
constexpr char kExtendOn[] = "track-overlay-extend.on";

bool IsCell(const VirtualTable::CellHitResult& hit, ui::TableView view, int column) {
  return hit.view == view && hit.columnId == column;
}

// What one track list does with its chosen row: the batch edit, its undo label, and whether a
// commit failure may replace the batch's status (the sequence list reports the batch first).
struct TrackListChoice {
  // Runs inside an open commit scope on the window's model, with the targets captured when the
  // popover opened.
  std::function<TrackBatchMutationResult(ShowProject&, const std::vector<std::string>&,
                                         const std::string& rowId)>
      apply;
  const char* undoLabel;
  bool statusBeforeCommit;
  // Rows this list does not know change nothing; null: every row is known.
  bool (*knowsRow)(const std::string& rowId) = nullptr;
};

// Opens a track list popover whose choice runs `choice` over the targets captured now.
bool OpenTrackListPopover(MainWindow& window, ViewContainer& container, const char* host,
                          const VirtualTable::CellHitResult& hit, const char* kind,
                          const char* listId, std::vector<TableCellListPopoverItem> rows,
                          TrackListChoice choice, const RECT& anchor) {
  TableCellListPopoverContext context;
  context.anchor = anchor;
  context.popoverId = MakeCellPopoverId(kind, host, hit.row, hit.columnId);
  context.title.clear();
  context.listId = listId;
  context.preferredWidth = 280;
  context.preferredHeight = 180;
  context.items = std::move(rows);
  // Resolved once, on opening, and copied into the callback, so a selection that changes while the
  // list is open does not change which tracks are edited.
  const std::vector<std::string> targets =
      ResolveTrackTargetsForCell(window.ResolveSelectedTrackIdsInVisualOrder(), hit.entityId);
  // The callback holds a plain pointer and does not keep the window alive, so the window has to
  // outlive the popover.
  MainWindow* owner = &window;
  context.onChoose = [owner, targets, choice = std::move(choice)](const std::string& rowId) {
    if (targets.empty()) return true;
    // Asked before the scope opens, so an unknown row neither starts a commit nor changes the
    // status.
    if (choice.knowsRow != nullptr && !choice.knowsRow(rowId)) return true;
    // Stays open to the end of the callback, which keeps both the edit and its commit inside it.
    // When it cannot open, its error is shown and the model is not touched.
    MainWindow::ProductCommitScope scope(*owner);
    if (!scope.Ok()) {
      owner->SetStatusMessage(scope.Error().c_str());
      return true;
    }
    const TrackBatchMutationResult batch = choice.apply(owner->Model(), targets, rowId);
    // The order decides which message remains. Set here, the batch status can be replaced by one
    // from the commit; set after the commit, the batch status has the last word.
    if (choice.statusBeforeCommit && !batch.status.empty()) {
      owner->SetStatusMessage(batch.status.c_str());
    }
    // An edit that changed nothing is not committed, though its status is still shown.
    if (batch.changed) owner->HandleViewContainerEditCommitted(choice.undoLabel, nullptr, nullptr);
    if (!choice.statusBeforeCommit && !batch.status.empty()) {
      owner->SetStatusMessage(batch.status.c_str());
    }
    return true;
  };
  return window.OpenTableCellPopover(container, hit,
                                     BuildTableCellListPopoverRequest(std::move(context)));
}

}  // namespace

// Returns false for cells outside column 4 of the track table, for a track that is gone and for a
// missing anchor. The chosen sequence goes to each resolved track target, not just the clicked
// one.
bool MainWindow::OpenSequencePopoverForResolvedCell(ViewContainer& container, const char* host,
                                                    const VirtualTable::CellHitResult& hit) {
  if (!IsCell(hit, ui::TableView::kTracks, 4)) return false;
  const TimecodeTrack* track = FindTrack(model_, hit.entityId);
  RECT anchor{};
  if (track == nullptr || !TryResolveTableCellPopoverAnchor(container, hit, anchor)) return false;
  // Cleared only when the popover can be anchored, so a refused cell leaves the session alone.
  eventTargetSession_ = {};
  std::vector<TableCellListPopoverItem> rows;
  // Marked as current when the clicked track has no sequence. A track whose sequence id matches no
  // sequence in the model gets no marked row at all.
  rows.push_back({kSequenceNone, "None", "", track->sequenceId.empty(), false});
  for (const Sequence& sequence : model_.sequences) {
    rows.push_back({sequence.id, GetSequenceDisplayName(model_, sequence), "",
                    sequence.id == track->sequenceId, false});
  }
  TrackListChoice choice{
      [](ShowProject& model, const std::vector<std::string>& targets, const std::string& rowId) {
        // "None" is stored as an empty sequence id, the same value the row's mark tests for.
        return SetSelectedTrackSequenceIds(model, targets,
                                           rowId == kSequenceNone ? std::string() : rowId);
      },
      "VLT3: Set track sequence", true};
  return OpenTrackListPopover(*this, container, host, hit, "cell-sequence", "track-sequence.list",
                              std::move(rows), std::move(choice), anchor);
}

// Offers "All" followed by the cached REAPER tracks. As with sequences, the marks reflect the
// clicked track while the choice reaches all targets.
bool MainWindow::OpenReaperTrackPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                       const VirtualTable::CellHitResult& hit) {
  if (!IsCell(hit, ui::TableView::kTracks, 7)) return false;
  const TimecodeTrack* track = FindTrack(model_, hit.entityId);
  RECT anchor{};
  if (track == nullptr || !TryResolveTableCellPopoverAnchor(container, hit, anchor)) return false;
  eventTargetSession_ = {};
  const std::string& current = track->reaperTrackGuid;
  std::vector<TableCellListPopoverItem> rows;
  // Both an empty GUID and "*" count as "All" here, but choosing the row stores "*". A GUID
  // missing from the cached options leaves no row marked.
  rows.push_back({kReaperTrackAll, "All", "", current.empty() || current == "*", false});
  for (const ui::ReaperTrackOption& option : CachedReaperTrackOptions()) {
    rows.push_back({option.guid, option.name, "", option.guid == current, false});
  }
  TrackListChoice choice{
      [](ShowProject& model, const std::vector<std::string>& targets, const std::string& rowId) {
        return SetSelectedTrackReaperTrackGuids(
            model, targets, rowId == kReaperTrackAll ? std::string("*") : rowId);
      },
      "VLT3: Set REAPER track", false};
  return OpenTrackListPopover(*this, container, host, hit, "cell-reaper-track",
                              "track-reaper-track.list", std::move(rows), std::move(choice),
                              anchor);
}

// A two-row list for a bool, so exactly one row is marked for the clicked track.
bool MainWindow::OpenTrackOverlayExtendPopoverForResolvedCell(
    ViewContainer& container, const char* host, const VirtualTable::CellHitResult& hit) {
  if (!IsCell(hit, ui::TableView::kTracks, 9)) return false;
  const TimecodeTrack* track = FindTrack(model_, hit.entityId);
  RECT anchor{};
  if (track == nullptr || !TryResolveTableCellPopoverAnchor(container, hit, anchor)) return false;
  eventTargetSession_ = {};
  std::vector<TableCellListPopoverItem> rows = {
      {kExtendOff, "Off", "", !track->overlayExtend, false},
      {kExtendOn, "On", "", track->overlayExtend, false},
  };
  TrackListChoice choice{
      [](ShowProject& model, const std::vector<std::string>& targets, const std::string& rowId) {
        // Any id but "on" would read as off here. The row check passed below stops unknown ids
        // first, so they cannot switch the flag off.
        return SetSelectedTrackOverlayExtends(model, targets, rowId == kExtendOn);
      },
      "VLT3: Set track Extend", false,
      [](const std::string& rowId) { return rowId == kExtendOn || rowId == kExtendOff; }};
  return OpenTrackListPopover(*this, container, host, hit, "cell-track-extend",
                              "track-overlay-extend.list", std::move(rows), std::move(choice),
                              anchor);
}

// Builds its own callback instead of using OpenTrackListPopover, because its targets are events,
// which are moved one at a time and counted here.
bool MainWindow::OpenEventTrackPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                      const VirtualTable::CellHitResult& hit) {
  if (!IsCell(hit, ui::TableView::kEvents, 1)) return false;
  const Event* event = FindEvent(model_, hit.entityId);
  const std::string trackId = FindTrackIdForEvent(model_, hit.entityId);
  // An event that is on no track has no timecode to list tracks from, and the cell is then refused
  // below.
  const Timecode* timecode = trackId.empty() ? nullptr : FindTimecodeForTrack(model_, trackId);
  RECT anchor{};
  if (event == nullptr || timecode == nullptr ||
      !TryResolveTableCellPopoverAnchor(container, hit, anchor)) {
    return false;
  }
  eventTargetSession_ = {};
  TableCellListPopoverContext context;
  context.anchor = anchor;
  context.popoverId = MakeCellPopoverId("cell-event-track", host, hit.row, hit.columnId);
  context.title.clear();
  context.listId = "event-track.list";
  // Only tracks of the timecode that holds the clicked event's track are offered; a track without
  // a name is listed by its id.
  for (const TimecodeTrack& track : timecode->tracks) {
    context.items.push_back(
        {track.id, track.name.empty() ? track.id : track.name, "", track.id == trackId, false});
  }
  std::vector<std::string> targets;
  const SelectionIdSet& selected = GetSelectedEventIds(model_);
  // A clicked event outside the selection moves alone. One inside it takes the whole selection
  // along, in the order BuildSelectedEventTimeline gives. Either way the ids are copied, so later
  // selection changes do not matter.
  if (!selected.contains(hit.entityId)) {
    targets.push_back(hit.entityId);
  } else {
    for (const SelectedEventTimelineItem& item : BuildSelectedEventTimeline(model_, selected)) {
      targets.push_back(item.eventId);
    }
  }
  context.onChoose = [this, targets](const std::string& chosenTrackId) {
    if (targets.empty()) return true;
    const TimecodeTrack* chosen = FindTrack(model_, chosenTrackId);
    // Copied before the moves, so the status text does not rely on a pointer into a model that is
    // being edited. It falls back to the id when the track is gone or unnamed.
    const std::string name =
        chosen != nullptr && !chosen->name.empty() ? chosen->name : chosenTrackId;
    ProductCommitScope scope(*this);
    if (!scope.Ok()) {
      SetStatusMessage(scope.Error().c_str());
      return true;
    }
    // The commit gets this copy as the state before the edit, so it has to be taken ahead of the
    // first move.
    const ShowProject before = model_;
    int moved = 0;
    int skipped = 0;
    std::string firstRefusal;
    for (const std::string& eventId : targets) {
      const EventTrackMoveResult result =
          MoveEventToTrack(model_, *scope.Context(), eventId, chosenTrackId);
      // An event that is neither changed nor refused counts nowhere. Of five events with three
      // moved, one refused and one already on the track, the result is 3 moved and 1 skipped.
      if (result.changed) {
        ++moved;
      } else if (result.refused) {
        // Only the first refusal's text is kept; later ones just raise the count.
        if (++skipped == 1) firstRefusal = result.status;
      }
    }
    if (moved > 0) {
      // Shown before the commit, so a message from the commit can replace it. The commit runs once
      // for the whole batch, not per event.
      SetStatusMessage(MovedEventsStatusText(moved, skipped, name).c_str());
      HandleViewContainerEditCommitted("VLT3: Move Events to Track", &before, nullptr);
    } else {
      // Nothing moved, so nothing is committed. A refusal text is preferred; without one, no
      // target needed moving.
      SetStatusMessage(firstRefusal.empty() ? "Selected events already use that track"
                                            : firstRefusal.c_str());
    }
    return true;
  };
  return OpenTableCellPopover(container, hit, BuildTableCellListPopoverRequest(std::move(context)));
}

}  // namespace vlt3
