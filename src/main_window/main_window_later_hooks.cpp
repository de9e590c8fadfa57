// What the shell's paint and mouse input call of the editing commands and the cell popovers.
// Inert until those land: the ribbons show a default runtime state and the clicks do nothing.
#include "main_window/main_window.h"

namespace vlt3 {

RibbonRuntimeState MainWindow::BuildRibbonRuntimeState() const { return RibbonRuntimeState{}; }
bool MainWindow::HandleRibbonActionClick(POINT /*point*/) { return false; }
void MainWindow::OpenEventColumnsPopoverAt(POINT /*point*/) {}
bool MainWindow::TryOpenCellPopoverForViewContainer(ViewContainer& /*container*/,
                                                    const char* /*host*/, POINT /*point*/,
                                                    bool /*singleClick*/) {
  return false;
}
bool MainWindow::CloseOpenPopoverIfSameToggleAnchor(POINT /*point*/) { return false; }
void MainWindow::OpenCellKeypadForViewContainer(ViewContainer& /*container*/,
                                                const char* /*host*/) {}

}  // namespace vlt3
