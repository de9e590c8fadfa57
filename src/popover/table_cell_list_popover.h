#pragma once

#include <functional>
#include <string>
#include <vector>

#include "popover/popover_request.h"

namespace vlt3 {

struct TableCellListPopoverItem {
  std::string id;  // passed to onChoose
  std::string label;
  std::string detail;
  bool selected = false;  // the current value
  bool disabled = false;
};

struct TableCellListPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId = "popover.v2.table-cell-list";
  std::string title;
  std::string listId = "table-cell-list";  // empty means "table-cell-list"
  int preferredWidth = 280;
  int preferredHeight = 180;
  std::vector<TableCellListPopoverItem> items;
  // Applies the chosen row; true closes the popover.
  std::function<bool(const std::string& rowId)> onChoose;
};

// A bare list without filter or footer; choosing a row is the only action.
PopoverOpenRequest BuildTableCellListPopoverRequest(TableCellListPopoverContext context);

}  // namespace vlt3
