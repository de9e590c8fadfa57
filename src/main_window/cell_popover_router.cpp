// The router from a table cell to its popover or in-cell edit, and the anchoring of a cell's
// popover to that cell.
#include <array>
#include <cstddef>
#include <string>

#include "main_window/cell_popover_routes.h"
#include "main_window/main_window.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"

namespace vlt3 {
namespace {

// What a row click can change of one kind's selection: a click selects one row and clears
// others, so the count, the primary, the anchor and a lone id tell a change without copying a
// large selection.
struct BucketPrint {
  std::size_t count = 0;
  std::string only;
  std::string primary;
  std::string anchor;
  bool eventDerived = false;
  bool operator==(const BucketPrint&) const = default;
};
using SelectionPrint = std::array<BucketPrint, kSelectionEntityKindCount>;

SelectionPrint PrintSelection(const SelectionModel& selection) {
  SelectionPrint print;
  for (std::size_t k = 0; k < kSelectionEntityKindCount; ++k) {
    const SelectionBucket& bucket = selection.Bucket(static_cast<SelectionEntityKind>(k));
    print[k] = BucketPrint{bucket.ids.size(), bucket.ids.size() == 1 ? *bucket.ids.begin() : "",
                           bucket.primaryId, bucket.anchorId, bucket.eventDerived};
  }
  return print;
}

}  // namespace

bool MainWindow::SelectTableRowForCellOpen(ViewContainer& container, POINT point) {
  // A click on the row that is already selected alone reselects it: no change, so no rebuild of
  // the navigator and every table.
  const SelectionPrint before = PrintSelection(model_.selection);
  return container.HandlePointerDown(point, model_, false, false, false) == 2 &&
         PrintSelection(model_.selection) != before;
}

bool MainWindow::TryResolveTableCellPopoverAnchor(ViewContainer& container,
                                                  const VirtualTable::CellHitResult& hit,
                                                  RECT& anchor) const {
  if (TryPinnedCellAnchor(hit, anchor)) return true;
  return container.Table().TryGetCellRectForEntity(hit.row, hit.columnId, hit.entityId, anchor);
}

bool MainWindow::OpenTableCellPopover(ViewContainer& container,
                                      const VirtualTable::CellHitResult& hit,
                                      PopoverOpenRequest request) {
  // The resolver may outlive this call: it keeps copies, never the hit itself.
  VirtualTable::CellHitResult kept;
  kept.view = hit.view;
  kept.row = hit.row;
  kept.columnId = hit.columnId;
  kept.entityId = hit.entityId;
  kept.pinnedAnchor = hit.pinnedAnchor;
  kept.cellRect = hit.cellRect;
  ViewContainer* owner = &container;
  return popoverManager_.Open(std::move(request), [this, owner, kept](RECT& anchor) {
    return TryResolveTableCellPopoverAnchor(*owner, kept, anchor);
  });
}

bool MainWindow::OpenCellPopoverRoute(ViewContainer& container, const char* host,
                                      const VirtualTable::CellHitResult& hit) {
  using R = CellPopoverRoute;
  switch (CellPopoverRouteFor(hit.view, hit.columnId)) {
    case R::kState:
      return OpenStatePopoverForResolvedCell(container, host, hit);
    case R::kMarkerRegionState:
      return OpenMarkerRegionVisibilityPopoverForResolvedCell(container, host, hit);
    case R::kColor:
      return OpenColorPopoverForResolvedCell(container, host, hit);
    case R::kSequence:
      return OpenSequencePopoverForResolvedCell(container, host, hit);
    case R::kEventTrack:
      return OpenEventTrackPopoverForResolvedCell(container, host, hit);
    case R::kReaperTrack:
      return OpenReaperTrackPopoverForResolvedCell(container, host, hit);
    case R::kTrackExtend:
      return OpenTrackOverlayExtendPopoverForResolvedCell(container, host, hit);
    case R::kToken:
      return OpenTokenPopoverForResolvedCell(container, host, hit);
    case R::kCueRenumber:
      return OpenCueRenumberPopoverForResolvedCell(container, host, hit);
    case R::kCueFollow:
      return OpenCueFollowPopoverForResolvedCell(container, host, hit);
    case R::kNotes:
      return OpenNotesPopoverForResolvedCell(container, host, hit);
    case R::kAssignCues:
      return OpenAssignCuesPopoverForResolvedCell(container, host, hit);
    case R::kTarget:
    case R::kInCellEdit:
      return false;
  }
  return false;
}

namespace {

// The event a "Target" cell stands for can open the target popover: it exists, lies on a track
// and its token can target a cue.
bool CanOpenEventTarget(const ShowProject& model, const std::string& eventId) {
  const Event* event = FindEvent(model, eventId);
  return event != nullptr && !FindTrackIdForEvent(model, eventId).empty() &&
         EventTokenCanTargetCue(event->token);
}

}  // namespace

bool MainWindow::OpenEventTargetPopoverForCell(ViewContainer& container, const char* host,
                                               const VirtualTable::CellHitResult& hit) {
  popoverManager_.Close(PopoverDismissReason::kProgram);
  // Written after the close: the closed popover's dismiss callback may reset the session.
  eventTargetSession_ = {};
  eventTargetSession_.popoverId = MakeCellPopoverId("cell-target", host, hit.row, hit.columnId);
  eventTargetSession_.trackId = FindTrackIdForEvent(model_, hit.entityId);
  eventTargetSession_.eventId = hit.entityId;
  eventTargetSession_.container = &container;
  eventTargetSession_.row = hit.row;
  eventTargetSession_.column = hit.columnId;
  PopoverOpenRequest request;
  if (!BuildEventTargetPopoverRequest(request) ||
      !OpenTableCellPopover(container, hit, std::move(request))) {
    eventTargetSession_ = {};
    return false;
  }
  return true;
}

bool MainWindow::TryOpenCellPopoverForViewContainer(ViewContainer& container, const char* host,
                                                    POINT point, bool singleClick) {
  VirtualTable::CellHitResult hit;
  if (!container.TryResolveCellEditHit(point, singleClick, hit)) return false;

  if (singleClick && popoverManager_.IsOpen()) {
    const std::string toggleId = CellPopoverIdForHit(host, hit);
    if (!toggleId.empty() && popoverManager_.Request().id == toggleId) {
      popoverManager_.Close(PopoverDismissReason::kToggled);
      return true;
    }
  }

  const CellPopoverRoute route = CellPopoverRouteFor(hit.view, hit.columnId);
  if (route == CellPopoverRoute::kTarget && !CanOpenEventTarget(model_, hit.entityId)) {
    return false;
  }
  const bool selectionChanged = SelectTableRowForCellOpen(container, point);
  bool opened = false;
  switch (route) {
    case CellPopoverRoute::kTarget:
      opened = OpenEventTargetPopoverForCell(container, host, hit);
      break;
    case CellPopoverRoute::kInCellEdit:
      popoverManager_.Close(PopoverDismissReason::kProgram);
      opened = container.BeginCellEdit(hit, false, POINT{0, 0}, {});
      if (opened) OpenCellKeypadForViewContainer(container, host);
      break;
    default:
      opened = OpenCellPopoverRoute(container, host, hit);
      break;
  }
  if (selectionChanged) {
    RebuildNavigatorRows();
    InvalidateWindow();
  }
  return opened;
}

}  // namespace vlt3
