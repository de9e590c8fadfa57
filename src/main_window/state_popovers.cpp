// The lock/disable popovers of the state cells, and the state edit they share with the ribbon.
#include <optional>

#include "main_window/cell_popover_routes.h"
#include "main_window/cell_popover_texts.h"
#include "main_window/main_window.h"
#include "model/event_batch_edits.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/property_edits.h"
#include "model/track_batch_edits.h"
#include "popover/edit_setting_popovers.h"

namespace vlt3 {
namespace {

// ApplyStateSelection compares the popover's toggle ids with these two texts. Outside the marker
// and region view, any other id makes it return false before a target is resolved.
constexpr char kLockToggle[] = "lock-disable.lock";
constexpr char kDisableToggle[] = "lock-disable.disable";
// Events, tracks and timecodes share this column id for their state cell, while the marker and
// region table uses 7, so each opener tests its own constant.
constexpr int kStateColumn = 100;
constexpr int kMarkerRegionStateColumn = 7;

// Gives no value for an empty id, an id the model no longer holds, or a view other than these
// three. Callers take that as "no state here" and neither open a popover nor count the id.
std::optional<EntityState> ResolveEntityStateForView(const ShowProject& model, ui::TableView view,
                                                     const std::string& id) {
  if (id.empty()) return std::nullopt;
  switch (view) {
    case ui::TableView::kEvents:
      if (const Event* event = FindEvent(model, id)) return event->state;
      break;
    case ui::TableView::kTracks:
      if (const TimecodeTrack* track = FindTrack(model, id)) return track->state;
      break;
    case ui::TableView::kTimecodes:
      if (const Timecode* timecode = FindTimecode(model, id)) return timecode->state;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Tracks are left out on purpose of this mapping: ApplyStateSelection collects them through
// ResolveSelectedTrackIdsInVisualOrder, which keeps their order.
std::optional<SelectionEntityKind> StateSelectionKind(ui::TableView view) {
  switch (view) {
    case ui::TableView::kEvents:
      return SelectionEntityKind::kEvent;
    case ui::TableView::kTimecodes:
      return SelectionEntityKind::kTimecode;
    case ui::TableView::kSequences:
      return SelectionEntityKind::kSequence;
    case ui::TableView::kCues:
      return SelectionEntityKind::kCue;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Returns false while the cell is not a state cell, has no readable state or has no anchor. The
// toggles show the clicked entity's state alone, even when a toggle will then act on a larger
// selection.
bool MainWindow::OpenStatePopoverForResolvedCell(ViewContainer& container, const char* host,
                                                 const VirtualTable::CellHitResult& hit) {
  if (hit.columnId != kStateColumn) return false;
  const std::optional<EntityState> state =
      ResolveEntityStateForView(model_, hit.view, hit.entityId);
  if (!state) return false;
  LockDisablePopoverContext context;
  if (!TryResolveTableCellPopoverAnchor(container, hit, context.anchor)) return false;
  // Reset only after the anchor is resolved, so a cell that is turned down leaves the running
  // event target session as it was.
  eventTargetSession_ = {};
  context.popoverId = MakeCellPopoverId("cell-state", host, hit.row, hit.columnId);
  // Both flags come from one enum value, so at most one toggle is on; a normal entity shows both
  // off.
  context.lockedOn = *state == EntityState::kLocked;
  context.disabledOn = *state == EntityState::kDisabled;
  PopoverOpenRequest request = BuildLockDisablePopoverRequest(std::move(context));
  // The view and id are captured by value because `hit` is only borrowed for this call, while the
  // toggle runs later. The state is read again at that point, not taken from the popover.
  request.onToggle = [this, view = hit.view, id = hit.entityId](const std::string& toggleId,
                                                                PopoverPrimitiveState&) {
    return ApplyStateSelection(view, id, toggleId);
  };
  return OpenTableCellPopover(container, hit, std::move(request));
}

// Follows the same steps as the state popover, but reads the effective state of the native record
// and sends toggles straight to the marker and region edit.
bool MainWindow::OpenMarkerRegionVisibilityPopoverForResolvedCell(
    ViewContainer& container, const char* host, const VirtualTable::CellHitResult& hit) {
  if (hit.view != ui::TableView::kMarkersRegions || hit.columnId != kMarkerRegionStateColumn) {
    return false;
  }
  const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, hit.entityId);
  if (record == nullptr) return false;
  const EntityState state = NativeMarkerRegionEffectiveState(*record);
  LockDisablePopoverContext context;
  if (!TryResolveTableCellPopoverAnchor(container, hit, context.anchor)) return false;
  eventTargetSession_ = {};
  context.popoverId = MakeCellPopoverId("cell-marker-region-state", host, hit.row, hit.columnId);
  context.lockedOn = state == EntityState::kLocked;
  context.disabledOn = state == EntityState::kDisabled;
  PopoverOpenRequest request = BuildLockDisablePopoverRequest(std::move(context));
  request.onToggle = [this, id = hit.entityId](const std::string& toggleId,
                                               PopoverPrimitiveState&) {
    return ApplyNativeMarkerRegionStateSelection(id, toggleId);
  };
  return OpenTableCellPopover(container, hit, std::move(request));
}

// Turns one toggle into a state for all targets. True means the toggle was dealt with, which
// includes the cases that only show a message; an unknown toggle id gives false.
bool MainWindow::ApplyStateSelection(ui::TableView view, const std::string& entityId,
                                     const std::string& toggleId) {
  if (view == ui::TableView::kMarkersRegions) {
    return ApplyNativeMarkerRegionStateSelection(entityId, toggleId);
  }
  EntityState requested = EntityState::kNormal;
  if (toggleId == kLockToggle) {
    requested = EntityState::kLocked;
  } else if (toggleId == kDisableToggle) {
    requested = EntityState::kDisabled;
  } else {
    return false;
  }

  std::vector<std::string> trackTargets;
  SelectionIdSet targets;
  if (view == ui::TableView::kTracks) {
    trackTargets = ResolveSelectedTrackIdsInVisualOrder();
    // With an empty id there is no clicked row, and the selected tracks are used as they are.
    if (!entityId.empty()) trackTargets = ResolveTrackTargetsForCell(trackTargets, entityId);
    // The set serves the state checks below; the batch edit gets the vector, which keeps the
    // resolved order.
    targets = SelectionIdSet(trackTargets.begin(), trackTargets.end());
  } else {
    if (const std::optional<SelectionEntityKind> kind = StateSelectionKind(view)) {
      targets = model_.selection.SelectedIds(*kind);
    }
    // The selection comes first. The clicked id stands in only when nothing of that kind is
    // selected or the view has no selection kind.
    if (targets.empty() && !entityId.empty()) targets.insert(entityId);
  }
  if (targets.empty()) {
    SetStatusMessage("Select one or more items before changing state");
    return true;
  }

  bool anyFound = false;
  bool allRequested = true;
  // Ids without a state affect neither flag, so one stale id cannot turn an "all locked" selection
  // into a mixed one.
  for (const std::string& id : targets) {
    if (const std::optional<EntityState> state = ResolveEntityStateForView(model_, view, id)) {
      anyFound = true;
      allRequested = allRequested && *state == requested;
    }
  }
  if (!anyFound) {
    SetStatusMessage("State is not available for this selection");
    return true;
  }
  // This makes it a toggle over the group. Lock on two locked events returns both to normal; lock
  // on one locked and one normal event locks both. Disable on a locked event replaces the lock,
  // since an entity holds one state.
  const EntityState applied = allRequested ? EntityState::kNormal : requested;

  // Opened only once there is something to edit, and checked before the model is touched. It lives
  // until the function returns, so the commit below still runs inside it.
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return true;
  }
  int changed = 0;
  int skipped = 0;
  std::string firstRefusal;
  if (view == ui::TableView::kEvents) {
    const EventBatchMutationResult batch = SetSelectedEventStates(model_, targets, applied);
    changed = static_cast<int>(batch.updatedIds.size());
    skipped = static_cast<int>(batch.skippedIds.size());
    firstRefusal = batch.firstError;
  } else if (view == ui::TableView::kTracks) {
    const TrackBatchMutationResult batch = SetSelectedTrackStates(model_, trackTargets, applied);
    if (!batch.status.empty()) SetStatusMessage(batch.status.c_str());
    changed = static_cast<int>(batch.editedIds.size());
    skipped = static_cast<int>(batch.skippedIds.size());
    firstRefusal = batch.firstError;
  } else if (view == ui::TableView::kTimecodes) {
    // Timecodes are edited one by one, so the counts that the batch edits return are built here,
    // and only the first refusal text is kept.
    for (const std::string& id : targets) {
      if (!ResolveEntityStateForView(model_, view, id)) {
        ++skipped;
        continue;
      }
      const ModelMutationResult result = SetTimecodeState(model_, id, applied);
      if (result.changed) ++changed;
      if (!result.error.empty() && firstRefusal.empty()) firstRefusal = result.error;
    }
  }
  const std::string text =
      StateSelectionStatusText(changed, skipped, StateNounForView(view), applied, firstRefusal);
  // Shown before the commit, so that a message set by the commit stays on screen instead of being
  // overwritten.
  SetStatusMessage(text.c_str());
  if (changed > 0) HandleViewContainerEditCommitted("VLT3: Set entity state", nullptr, nullptr);
  return true;
}

}  // namespace vlt3
