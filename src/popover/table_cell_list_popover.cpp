/*
 * Converts a table cell's list of values into a popover request holding a single inset list. Rows
 * keep the order of the given items, and a click on one comes back through the request's list
 * callback to the context's onChoose, whose answer decides whether the popover closes.
 */
#include "popover/table_cell_list_popover.h"

#include <utility>

#include "popover/popover_list_builder.h"

namespace vlt3 {

PopoverOpenRequest BuildTableCellListPopoverRequest(TableCellListPopoverContext context) {
  PopoverInsetList list;
  list.id = context.listId.empty() ? std::string("table-cell-list") : std::move(context.listId);
  list.hasFilter = false;
  list.rows.reserve(context.items.size());
  for (TableCellListPopoverItem& item : context.items) {
    list.rows.push_back(PopoverInsetListRow{.id = std::move(item.id),
                                            .label = std::move(item.label),
                                            .detail = std::move(item.detail),
                                            .selectedByDefault = item.selected,
                                            .disabled = item.disabled});
  }

  PopoverOpenRequest request;
  request.id = std::move(context.popoverId);
  request.title = std::move(context.title);
  request.anchor = context.anchor;
  request.preferredWidth = context.preferredWidth;
  request.preferredHeight = context.preferredHeight;
  if (context.onChoose) {
    // The list id is copied here, before the list is moved into the builder below. The callback
    // owns both captures, so it keeps working after the context is gone; rows of any other list id
    // are ignored and leave the popover open.
    request.onInsetListRow = [listId = list.id, onChoose = std::move(context.onChoose)](
                                 const std::string& chosenListId, const std::string& rowId,
                                 PopoverPrimitiveState&) {
      if (chosenListId != listId) return false;
      return onChoose(rowId);
    };
  }
  PopoverPrimitiveListBuilder builder;
  builder.Add(std::move(list));
  request.primitives = std::move(builder.primitives);
  return request;
}

}  // namespace vlt3
