// The id and the anchor of a popover opened from a table cell: the cell's current rectangle,
// followed while the row still shows the same item.
#pragma once

#include <string>
#include <string_view>

#include "popover/popover_manager.h"
#include "views/view_container.h"

namespace vlt3 {

// kind + "-" + (host or "table") + "-" + row + "-" + column.
inline std::string MakeCellPopoverId(std::string_view kind, const char* host, int row, int column) {
  std::string id(kind);
  id += "-";
  id += host != nullptr ? host : "table";
  id += "-" + std::to_string(row) + "-" + std::to_string(column);
  return id;
}

inline bool TryResolveCellAnchor(const ViewContainer& container,
                                 const VirtualTable::CellHitResult& hit, RECT& rect) {
  return container.Table().TryGetCellRectForEntity(hit.row, hit.columnId, hit.entityId, rect);
}

inline PopoverManager::AnchorResolver CellAnchorResolver(const ViewContainer& container,
                                                         const VirtualTable::CellHitResult& hit) {
  return [&container, row = hit.row, column = hit.columnId, entity = hit.entityId](RECT& rect) {
    return container.Table().TryGetCellRectForEntity(row, column, entity, rect);
  };
}

}  // namespace vlt3
