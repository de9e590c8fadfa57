// What the entry and the shell route to the editing commands, the cell popovers, the selection
// sync, the navigator, the status bar popovers and the shell's mouse input. Inert until those
// land: each does nothing and answers "not handled".
#include "main_window/main_window.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {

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

// Until the shell layout lands: the background, the status bar along the bottom and the popover.
void MainWindow::OnPaint(LICE_IBitmap* bitmap, const RECT* /*area*/) {
  GuardEntry("paint", 0, [&] {
    PaintShell(bitmap);
    return 0;
  });
}

void MainWindow::PaintShell(LICE_IBitmap* bitmap) {
  HWND window = GetHwnd();
  if (!bitmap || !window) return;
  ui::LiceDrawingBackend backend(bitmap);
  ui::ThemeManager& theme = ui::ThemeManager::Get();
  RECT client{};
  GetClientRect(window, &client);
  backend.FillRectSolid(client, theme.colors[ui::kWindowBackground]);
  RECT bar{0, 0, 0, 0};
  if (IsStatusBarShown())
    bar = RECT{client.left, client.bottom - theme.Dpi(28), client.right, client.bottom};
  PaintPublicStatusBar(backend, bar);
  popoverManager_.Paint(backend);
}

}  // namespace vlt3
