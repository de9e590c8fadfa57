/*
 * Turns a table cell into a route by its view and column id, and a route into the kind that starts
 * its popover's id. CellPopoverIdForHit chains the two, so the router can compare a clicked cell
 * with the open popover and close it on a second click. That works only while the openers build
 * their ids from the same kind, host, row and column. The remaining functions check a pinned
 * anchor rectangle and choose the tracks a cell action covers.
 */
#include "main_window/cell_popover_routes.h"

#include <algorithm>

namespace vlt3 {

// Column ids have a meaning only within their view: 7 is cue follow for events, the REAPER track
// for tracks and notes for cues. A column without a case is edited in the cell.
CellPopoverRoute CellPopoverRouteFor(ui::TableView view, int columnId) {
  using ui::TableView;
  using R = CellPopoverRoute;
  switch (view) {
    case TableView::kEvents:
      switch (columnId) {
        case 100:
          return R::kState;
        case 1:
          return R::kEventTrack;
        case 3:
          return R::kToken;
        case 4:
          return R::kTarget;
        case 7:
          return R::kCueFollow;
        case 9:
          return R::kNotes;
        default:
          return R::kInCellEdit;
      }
    case TableView::kTracks:
      switch (columnId) {
        case 100:
          return R::kState;
        case 1:
          return R::kColor;
        case 4:
          return R::kSequence;
        case 6:
          return R::kToken;
        case 7:
          return R::kReaperTrack;
        case 8:
          return R::kAssignCues;
        case 9:
          return R::kTrackExtend;
        default:
          return R::kInCellEdit;
      }
    case TableView::kMarkersRegions:
      switch (columnId) {
        case 5:
          return R::kColor;
        case 7:
          return R::kMarkerRegionState;
        default:
          return R::kInCellEdit;
      }
    case TableView::kTimecodes:
      return columnId == 100 ? R::kState : R::kInCellEdit;
    case TableView::kSequences:
      return R::kInCellEdit;
    case TableView::kCues:
      switch (columnId) {
        case 0:
          return R::kCueRenumber;
        case 4:
          return R::kCueFollow;
        case 7:
          return R::kNotes;
        default:
          return R::kInCellEdit;
      }
  }
  return R::kInCellEdit;
}

std::string_view CellPopoverToggleKind(CellPopoverRoute route) {
  using R = CellPopoverRoute;
  switch (route) {
    case R::kState:
      return "cell-state";
    case R::kMarkerRegionState:
      return "cell-marker-region-state";
    case R::kColor:
      return "cell-color";
    case R::kSequence:
      return "cell-sequence";
    case R::kReaperTrack:
      return "cell-reaper-track";
    case R::kTrackExtend:
      return "cell-track-extend";
    case R::kToken:
      return "cell-token";
    case R::kCueRenumber:
      return "cell-cue-renumber";
    case R::kCueFollow:
      return "cell-cue-follow";
    case R::kNotes:
      return "cell-notes";
    case R::kAssignCues:
      return "cell-assign-cues";
    case R::kTarget:
      return "cell-target";
    // An empty kind gives an empty id, which makes the router skip its toggle check: a click on an
    // event-track cell goes on to its route even while a popover is open.
    case R::kInCellEdit:
    case R::kEventTrack:
      return {};
  }
  return {};
}

std::string MakeCellPopoverId(std::string_view kind, const char* host, int row, int column) {
  std::string id(kind);
  id += '-';
  id += host != nullptr ? host : "table";
  id += '-';
  id += std::to_string(row);
  id += '-';
  id += std::to_string(column);
  return id;
}

// A color cell of the tracks table at row 3, column 1 without a host gives "cell-color-table-3-1".
// The id names a place, not the item shown there.
std::string CellPopoverIdForHit(const char* host, const VirtualTable::CellHitResult& hit) {
  const std::string_view kind = CellPopoverToggleKind(CellPopoverRouteFor(hit.view, hit.columnId));
  if (kind.empty()) return {};
  return MakeCellPopoverId(kind, host, hit.row, hit.columnId);
}

bool TryPinnedCellAnchor(const VirtualTable::CellHitResult& hit, RECT& anchor) {
  const RECT& r = hit.cellRect;
  // A rectangle without width or height is refused and leaves the anchor untouched; the caller
  // then asks the table for the cell's current one.
  if (!hit.pinnedAnchor || r.left >= r.right || r.top >= r.bottom) return false;
  anchor = r;
  return true;
}

// A click inside a multiple selection covers the whole selection in its given order; a click
// outside covers the clicked track alone. With A and B selected, clicking B gives both and
// clicking C gives only C.
std::vector<std::string> ResolveTrackTargetsForCell(std::vector<std::string> selected,
                                                    const std::string& clicked) {
  if (clicked.empty()) return {};
  if (selected.size() > 1 &&
      std::find(selected.begin(), selected.end(), clicked) != selected.end()) {
    return selected;
  }
  return {clicked};
}

}  // namespace vlt3
