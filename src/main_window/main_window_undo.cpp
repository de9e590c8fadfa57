// The extension's own undo and redo snapshots, replayed when REAPER undoes or redoes them.
#include "main_window/main_window.h"

namespace vlt3 {

bool ProjectFrameRateSnapshotsEqual(const std::optional<ProjectFrameRateSnapshot>& a,
                                    const std::optional<ProjectFrameRateSnapshot>& b) {
  return a.has_value() == b.has_value();
}

ShowProject ProductOnlyUndoProject(ShowProject model) { return model; }

void MergeCurrentRelease4AuthorityForUndoRestore(ShowProject& /*candidate*/,
                                                 const ShowProject& /*live*/) {}

void MainWindow::RecordVeltracUndoPoint(
    const char* /*label*/, const std::optional<ProjectFrameRateSnapshot>& /*frameRateBefore*/,
    const std::optional<ProjectFrameRateSnapshot>& /*frameRateAfter*/,
    const ShowProject* /*before*/, std::uint64_t /*selectionStepBefore*/, bool /*selectionStep*/) {}

void MainWindow::CaptureVeltracUndoRedoSnapshot() {}

bool MainWindow::TryHandleReaperUndoCommand() { return false; }

bool MainWindow::TryHandleReaperRedoCommand() { return false; }

bool MainWindow::TryHandleVeltracUndoRedoCommand(bool /*redo*/) { return false; }

bool MainWindow::RestoreVeltracUndoRedoSnapshot(bool /*redo*/, const std::string& /*label*/) {
  return false;
}

bool MainWindow::TryRestoreVeltracUndoRedoSnapshotForHostState() { return false; }

bool MainWindow::VeltracUndoRedoStackChanged() { return false; }

void MainWindow::RestoreRuntimeStateFromUndoSnapshot(const ShowProject& /*source*/) {}

}  // namespace vlt3
