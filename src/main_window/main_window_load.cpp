// Loading the current project's model into the window and keeping the views and the overlay in
// step with it.
#include "main_window/main_window.h"

namespace vlt3 {

void MainWindow::LoadProjectModel(bool /*reloadAfterReaperUndoRedo*/, bool /*stateReset*/,
                                  bool /*skipMarkerAdoption*/) {}

void MainWindow::ReloadProjectModelFromHost(bool /*skipMarkerAdoption*/) {}

bool MainWindow::ProjectionTargetsLoadedProject() const { return true; }

void MainWindow::AdoptMarkerEditsMadeWithoutExtension(ReaProject* /*project*/) {}

void MainWindow::SyncEventNativeProjection(bool /*againstPrevious*/, const char* /*undoLabel*/,
                                           const ShowProject* /*previous*/) {}

void MainWindow::SyncViewContainers() {}

bool MainWindow::RefreshProjectFrameRateFromReaper(bool* changed) {
  if (changed) *changed = false;
  return false;
}

void MainWindow::InvalidateArrangeOverlay() {}

}  // namespace vlt3
