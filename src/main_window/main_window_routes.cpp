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

void MainWindow::SetTimeSelectionToSelectedEvents() {}
void MainWindow::SelectEventsOfSelectedTracks() {}
void MainWindow::RefreshAfterArrangeSelectionChanged() {}
void MainWindow::RefreshCursorDependentRibbonState() {}
void MainWindow::PushSelectionToReaperIfEnabled(const char* /*undoLabel*/, bool /*force*/) {}
void MainWindow::PushMarkerRegionSelectionToReaperIfEnabled() {}
void MainWindow::RunReaperFollowSelectionPass() {}
void MainWindow::PrimeSyncedMarkerRegionSelection() {}
void MainWindow::ForgetFollowSelectionState() {}
void MainWindow::ForgetPushedSelection() {}
void MainWindow::CommitEventSelectionGesture(const ShowProject& /*before*/) {}
void MainWindow::RebuildNavigatorRows() {}
bool MainWindow::HandleNavigatorKeyDown(unsigned /*key*/) { return false; }
bool MainWindow::BeginFocusedNavigatorRename() { return false; }
void MainWindow::CommitNavigatorRename() {}
void MainWindow::AbortNavigatorRename() {}
bool MainWindow::IsNavigatorRenameActive() const { return false; }
void MainWindow::ReResolveActiveSequenceCueFromCursor() {}
void MainWindow::ReResolveActiveTrackEventFromCursor(const std::string& /*trackId*/) {}
void MainWindow::PollUpdateCheck() {}
void MainWindow::OpenAboutPopover(const RECT& /*anchor*/) {}
void MainWindow::OpenDisplaySettingsPopover(const RECT& /*anchor*/) {}
void MainWindow::OpenProjectFrameRatePopover(const RECT& /*anchor*/) {}

}  // namespace vlt3
