// The 250 ms REAPER state poll: tells the window's own writes from outside changes.
#include "main_window/main_window.h"

namespace vlt3 {

void MainWindow::PollReaperState() {}

void MainWindow::ReloadProjectModelAfterReaperUndoRedo() {}

bool MainWindow::RestoreMissingProjectStateFromCurrentModel() { return false; }

bool MainWindow::CleanupUndonePendingNativeMarkerRegionCreations() { return false; }

}  // namespace vlt3
