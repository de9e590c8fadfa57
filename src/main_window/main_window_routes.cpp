// What the entry and the shell route to the editing commands, the cell popovers, the selection
// sync, the navigator, the status bar popovers and the shell's mouse input. Inert until those
// land: each does nothing and answers "not handled".
#include "main_window/main_window.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {

void MainWindow::CreateEventAtPosition(double /*position*/, bool /*flag*/) {}
void MainWindow::CreateEventAtPositionAndEditCueName(double /*position*/) {}
void MainWindow::TickPendingCueNameEdit() {}
void MainWindow::CreateEventOnTrackAtPositionInActiveTimecode(int /*trackNumber*/,
                                                              double /*position*/) {}
void MainWindow::SelectTrackAtPositionInActiveTimecode(int /*trackNumber*/) {}
void MainWindow::DeleteSelectedEvents() {}
bool MainWindow::CanConvertVeltrac2Markers() const { return false; }
void MainWindow::ConvertVeltrac2MarkersToEvents() {}
ui::TableCellApplyResult MainWindow::ApplyNativeMarkerRegionCellEdit(const std::string& /*rowId*/,
                                                                     int /*column*/,
                                                                     const std::string& /*text*/,
                                                                     double /*value*/) {
  return {};
}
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
