// What the entry and the shell route to the editing commands, the cell popovers, the selection
// sync, the navigator, the status bar popovers and the shell's mouse input. Inert until those
// land: each does nothing and answers "not handled".
#include "main_window/main_window.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {

void MainWindow::CloseOpenCellKeypadPopover() {}

bool MainWindow::HandleMainShellSetCursor() { return false; }
bool MainWindow::HandleMainShellMouseMove(POINT /*point*/) { return false; }
bool MainWindow::HandleMainShellLeftButtonDown(POINT /*point*/) { return false; }
bool MainWindow::HandleMainShellLeftButtonUp(POINT /*point*/) { return false; }
bool MainWindow::HandleMainShellLeftButtonDblClk(POINT /*point*/) { return false; }
bool MainWindow::HandleMainShellRightButtonDown(POINT /*point*/) { return false; }
bool MainWindow::HandleMainShellRightButtonUp(POINT /*point*/) { return false; }
bool MainWindow::HandleMainShellMouseWheel(short /*delta*/, POINT /*point*/) { return false; }
bool MainWindow::HandleMainShellMouseHWheel(short /*delta*/, POINT /*point*/) { return false; }
void MainWindow::CancelMainShellRowMarquee() {}
bool MainWindow::EndPaneDividerDrag() { return false; }

}  // namespace vlt3
