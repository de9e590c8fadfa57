// What the cell router, the pill routes and the ribbon call of the keypads and the cue follow,
// notes, assign-cues and renumber popovers. Inert until they land: nothing opens.
#include "main_window/main_window.h"

namespace vlt3 {

bool MainWindow::OpenCellKeypadForViewContainer(ViewContainer& /*container*/,
                                                const char* /*host*/) {
  return false;
}
void MainWindow::CloseOpenCellKeypadPopover() {}
bool MainWindow::OpenCueRenumberPopoverForResolvedCell(ViewContainer& /*container*/,
                                                       const char* /*host*/,
                                                       const VirtualTable::CellHitResult& /*hit*/) {
  return false;
}
bool MainWindow::OpenCueFollowPopoverForResolvedCell(ViewContainer& /*container*/,
                                                     const char* /*host*/,
                                                     const VirtualTable::CellHitResult& /*hit*/) {
  return false;
}
bool MainWindow::OpenNotesPopoverForResolvedCell(ViewContainer& /*container*/, const char* /*host*/,
                                                 const VirtualTable::CellHitResult& /*hit*/) {
  return false;
}
bool MainWindow::OpenAssignCuesPopoverForResolvedCell(ViewContainer& /*container*/,
                                                      const char* /*host*/,
                                                      const VirtualTable::CellHitResult& /*hit*/) {
  return false;
}
bool MainWindow::OpenCueRenumberPopoverAtAnchor(const RECT& /*anchor*/,
                                                const std::string& /*popoverId*/,
                                                std::function<bool(RECT&)> /*resolveAnchor*/) {
  return false;
}

}  // namespace vlt3
