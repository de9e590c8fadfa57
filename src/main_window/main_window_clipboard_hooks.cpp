// What the ribbon and the navigator call of the clipboards, nudge, move to cursor, region
// deletion and the enablement predicates. Inert until they land: nothing runs and nothing is
// enabled.
#include "main_window/main_window.h"

namespace vlt3 {

bool MainWindow::TryResolveCueClipboardSequenceId(std::string& sequenceId) const {
  sequenceId.clear();
  return false;
}
bool MainWindow::CopySelectedCuesToClipboard() { return false; }
bool MainWindow::PasteCuesFromClipboard() { return false; }
bool MainWindow::DeleteSelectedRegions() { return false; }
bool MainWindow::SelectEventsOnlyForNativeRegions(const std::set<std::string>& /*ids*/,
                                                  bool /*switchView*/) {
  return false;
}
bool MainWindow::SelectEventsOnlyForSelectedNativeRegions(bool /*switchView*/) { return false; }

}  // namespace vlt3
