// What the entry and the shell route to the editing commands, the cell popovers, the selection
// sync, the navigator, the status bar popovers and the shell's mouse input. Inert until those
// land: each does nothing and answers "not handled".
#include "main_window/main_window.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {

void MainWindow::CloseOpenCellKeypadPopover() {}

}  // namespace vlt3
