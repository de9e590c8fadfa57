// Where an edit of the live model becomes a committed change of the REAPER project: folded into
// the peer mailbox, committed with one undo point and its projected markers, made the baseline
// and recorded for the extension's undo; put back when any of that fails.
#include <utility>

#include "main_window/main_window.h"
#include "main_window/runtime_selection.h"
#include "main_window/sync_server_status.h"
#include "reaper/action_transactions.h"
#include "reaper/event_projection.h"

namespace vlt3 {

namespace {

constexpr char kProjectModelCommitFailedText[] = "Project model commit failed";

}  // namespace

ShowProject MainWindow::BeforeStateWithCurrentSelection() const {
  ShowProject before = baseline_;
  before.selection = model_.selection;
  RetainRuntimeSelectionForExistingEntities(before);
  return before;
}

void MainWindow::RefreshAfterRolledBackEdit() {
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
}

bool MainWindow::HandleViewContainerEditCommitted(
    const char* label, const ShowProject* before,
    const std::vector<reaper::NativeMarkerRegionProperties>* nativeBatch) {
  if (label == nullptr || *label == '\0') {
    InvalidateWindow();
    return false;
  }
  if (!ProjectionTargetsLoadedProject()) {
    SetStatusMessage(kProjectChangedText);
    InvalidateWindow();
    return false;
  }
  if (!ModelLoadedFromCurrentProject()) {
    // Nothing was read from this project: its stored text must not be written over.
    SetStatusMessage(ModelNotLoadedText(CurrentRelease4ProjectHandle()).c_str());
    InvalidateWindow();
    return false;
  }
  if (!productCommit_) {
    model_ = BeforeStateWithCurrentSelection();
    SetStatusMessage(kProductEditUnavailableText);
    RefreshAfterRolledBackEdit();
    return false;
  }
  const auto rollBack = [&] {
    if (before != nullptr) {
      model_ = *before;
    } else {
      model_ = BeforeStateWithCurrentSelection();
    }
  };

  bool projectionChanged = false;
  std::string error;
  std::optional<ShowProject> candidate =
      FoldRelease4ProductCandidate(model_, projectionChanged, error);
  if (!candidate) {
    rollBack();
    SetStatusMessage(error.c_str());
    RefreshAfterRolledBackEdit();
    return false;
  }
  candidate->selection = model_.selection;

  // Without a caller's before-model the baseline stands in for it: it is not changed until the
  // commit took, and the projection only reads its markers.
  const ShowProject& previous = before != nullptr ? *before : baseline_;
  const reaper::ProjectActionCommitReceipt receipt =
      nativeBatch != nullptr
          ? reaper::CommitActionCandidateWithEventProjection(*candidate, previous, label,
                                                             *nativeBatch)
          : reaper::CommitActionCandidateWithEventProjection(*candidate, previous, label);
  if (!receipt.committed) {
    rollBack();
    EndRelease4ProductCommit(false, false);
    SetStatusMessage(receipt.message.empty() ? kProjectModelCommitFailedText
                                             : receipt.message.c_str());
    return false;
  }

  model_ = std::move(*candidate);
  // Recorded before the baseline moves on, so that without a caller's before-model the baseline
  // with the current selection is the before-state, as a copy of it would be. The record makes
  // the committed model the baseline.
  RecordVeltracUndoPoint(label, std::nullopt, std::nullopt, before, 0, false);
  EndRelease4ProductCommit(true, projectionChanged);
  if (receipt.changeCount >= 0) lastChangeCount_ = receipt.changeCount;
  lastMarkerSignature_ = reaper::BuildNativeMarkerRegionSignature(model_);
  if (!receipt.message.empty()) SetStatusMessage(receipt.message.c_str());
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
  return true;
}

}  // namespace vlt3
