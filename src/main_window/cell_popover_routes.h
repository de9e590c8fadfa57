// Which popover a table cell (or the ribbon pill standing for it) opens, and the id that popover
// carries so the open request tells which cell owns it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "views/table_columns.h"
#include "views/virtual_table.h"

namespace vlt3 {

enum class CellPopoverRoute {
  kInCellEdit,  // no popover: the in-cell editor, with a keypad for time cells
  kState,
  kMarkerRegionState,
  kColor,
  kSequence,
  kEventTrack,
  kReaperTrack,
  kTrackExtend,
  kToken,
  kCueRenumber,
  kCueFollow,
  kNotes,
  kAssignCues,
  kTarget,
};

inline constexpr char kCenterCellHost[] = "center";
inline constexpr char kSideCellHost[] = "side";

CellPopoverRoute CellPopoverRouteFor(ui::TableView view, int columnId);

// The route's toggle kind; empty for the in-cell edit and for the event track list, whose
// popover is not toggled by its anchor.
std::string_view CellPopoverToggleKind(CellPopoverRoute route);

// kind + "-" + (host or "table") + "-" + row + "-" + column.
std::string MakeCellPopoverId(std::string_view kind, const char* host, int row, int column);

// The toggle id of a hit; empty when its cell has no toggle kind.
std::string CellPopoverIdForHit(const char* host, const VirtualTable::CellHitResult& hit);

// The pinned rectangle when the hit carries a non-empty one; otherwise false.
bool TryPinnedCellAnchor(const VirtualTable::CellHitResult& hit, RECT& anchor);

// The tracks a cell edit applies to: all selected tracks (in the given order) when the clicked
// one is among two or more of them, otherwise the clicked track alone; none without a click.
std::vector<std::string> ResolveTrackTargetsForCell(std::vector<std::string> selected,
                                                    const std::string& clicked);

}  // namespace vlt3
