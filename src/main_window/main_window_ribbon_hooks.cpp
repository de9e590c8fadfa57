// What the shell's paint and clicks call of the ribbon's runtime state, its action dispatcher and
// its popovers. Inert until they land: the ribbons show a default runtime state and their clicks
// do nothing.
#include "main_window/main_window.h"

namespace vlt3 {

RibbonRuntimeState MainWindow::BuildRibbonRuntimeState() const { return RibbonRuntimeState{}; }
bool MainWindow::HandleRibbonActionClick(POINT /*point*/) { return false; }
void MainWindow::OpenEventColumnsPopoverAt(POINT /*point*/) {}

}  // namespace vlt3
