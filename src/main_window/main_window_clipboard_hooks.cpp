// What the ribbon and the navigator call of the clipboards, nudge, move to cursor, region
// deletion and the enablement predicates. Inert until they land: nothing runs and nothing is
// enabled.
#include "main_window/main_window.h"

namespace vlt3 {

bool MainWindow::CopySelectedEventsToClipboard() { return false; }
bool MainWindow::PasteEventsFromClipboard() { return false; }
bool MainWindow::CopySelectedRegionsToClipboard(bool /*withContainedEvents*/) { return false; }
bool MainWindow::PasteRegionsFromClipboard() { return false; }
bool MainWindow::TryResolveCueClipboardSequenceId(std::string& sequenceId) const {
  sequenceId.clear();
  return false;
}
bool MainWindow::CopySelectedCuesToClipboard() { return false; }
bool MainWindow::PasteCuesFromClipboard() { return false; }
bool MainWindow::TryGetNudgeStepSeconds(double& seconds) const {
  seconds = 0.0;
  return false;
}
bool MainWindow::NudgeSelectedEvents(int /*direction*/) { return false; }
bool MainWindow::MoveSelectedEventsToCursor() { return false; }
bool MainWindow::DeleteSelectedRegions() { return false; }
bool MainWindow::SelectEventsOnlyForNativeRegions(const std::set<std::string>& /*ids*/,
                                                  bool /*switchView*/) {
  return false;
}
bool MainWindow::SelectEventsOnlyForSelectedNativeRegions(bool /*switchView*/) { return false; }
bool MainWindow::HasEventClipboard() const { return false; }
bool MainWindow::HasRegionClipboard() const { return false; }
bool MainWindow::HasCueClipboard() const { return false; }
bool MainWindow::CanCopySelectedEvents() const { return false; }
bool MainWindow::CanCopySelectedRegions() const { return false; }
bool MainWindow::CanPasteEvents() const { return false; }
bool MainWindow::CanPasteRegions() const { return false; }
bool MainWindow::CanNudgeSelectedEvents() const { return false; }
bool MainWindow::CanMoveSelectedEventsToCursor() const { return false; }
bool MainWindow::CanDeleteSelectedEvents() const { return false; }
bool MainWindow::CanDeleteSelectedRegions() const { return false; }
bool MainWindow::CanMoveSelectedTracks(TrackMoveDirection /*direction*/) const { return false; }
bool MainWindow::CanDuplicateSelectedTracks() const { return false; }
bool MainWindow::CanDeleteSelectedTracks() const { return false; }

}  // namespace vlt3
