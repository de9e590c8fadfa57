// What the shell's presses call of the cell popover router and the pill routes. Inert until they
// land: no cell or pill opens a popover.
#include "main_window/main_window.h"

namespace vlt3 {

bool MainWindow::TryOpenCellPopoverForViewContainer(ViewContainer& /*container*/,
                                                    const char* /*host*/, POINT /*point*/,
                                                    bool /*singleClick*/) {
  return false;
}
bool MainWindow::CloseOpenPopoverIfSameToggleAnchor(POINT /*point*/) { return false; }
bool MainWindow::OpenRibbonPillRoute(Ribbon& /*ribbon*/, ViewContainer& /*container*/,
                                     const char* /*host*/, RibbonHost /*ribbonHost*/,
                                     ui::TableView /*view*/, POINT /*point*/) {
  return false;
}
bool MainWindow::ApplyStateSelection(ui::TableView /*view*/, const std::string& /*entityId*/,
                                     const std::string& /*toggleId*/) {
  return false;
}
bool MainWindow::OpenTableCellPopover(ViewContainer& /*container*/,
                                      const VirtualTable::CellHitResult& /*hit*/,
                                      PopoverOpenRequest /*request*/) {
  return false;
}

}  // namespace vlt3
