// The 250 ms REAPER state poll: tells the window's own writes from outside changes.
#include <string>
#include <string_view>

#include "main_window/main_window.h"
#include "main_window/undo_rules.h"
#include "persistence/project_state_store.h"
#include "reaper/event_projection.h"
#include "reaper/native_markers.h"
#include "reaper/state_commit.h"

namespace vlt3 {
namespace {

// Needs at least one character after the first bar: "a|" fails because 1 + 1 is not below its size
// of 2, while "a|b" passes. A string without a bar fails too.
bool IdentityHasFilePath(std::string_view identity) {
  const std::size_t bar = identity.find('|');
  return bar != std::string_view::npos && bar + 1 < identity.size();
}

bool IsPeriodicTimer(UINT_PTR id) {
  return id == kReaperStatePollTimer || id == kSelectionSyncTimer || id == kSyncServerTimer ||
         id == kUpdateCheckTimer;
}

}  // namespace

// The short circuit keeps an id outside the four periodic ones from reaching the gate, so such a
// timer is not deferred.
bool MainWindow::DeferTimerWhileAsking(UINT_PTR id) {
  return IsPeriodicTimer(id) && questionGate_.DeferTimer(id);
}

void MainWindow::RunDeferredQuestionWork() {
  // While the gate is still open nothing is taken from it, so the deferred load and timers wait
  // for a later call.
  if (questionGate_.IsOpen()) return;
  // The load goes before the timers, so that the handlers replayed below work on the reloaded
  // model.
  if (const std::optional<DeferredLoadRequest> load = questionGate_.TakeDeferredLoad()) {
    RunReloadSequence(load->reloadAfterReaperUndoRedo, load->stateReset, load->skipMarkerAdoption);
  }
  for (const std::uint64_t id : questionGate_.TakeDeferredTimers()) {
    ++deferredTimerRuns_;
    OnTimer(static_cast<UINT_PTR>(id));
  }
}

// Staged UI goes before the model is replaced, and the repaints are asked for after it. A failed
// load is not reported to the caller; PollReaperState reads lastLoadFailed_ afterwards.
void MainWindow::RunReloadSequence(bool reloadAfterReaperUndoRedo, bool stateReset,
                                   bool skipMarkerAdoption) {
  DismissStagedUiForModelChange();
  LoadProjectModel(reloadAfterReaperUndoRedo, stateReset, skipMarkerAdoption);
  InvalidateArrangeOverlay();
  // An open ribbon popover is rebuilt for the new model; any other popover closes.
  if (popoverManager_.IsOpen()) {
    const std::string id = popoverManager_.Request().id;
    if (!RefreshOpenRibbonPopover(id)) popoverManager_.Close(PopoverDismissReason::kProgram);
  }
  InvalidateWindow();
}

// Works as a ladder of cases: a case that restores or reloads the model ends the poll, so the
// frame rate is looked at only when none of them returned.
void MainWindow::PollReaperState() {
  if (RefreshActionShortcutLabels()) InvalidateWindow();
  if (CleanupUndonePendingNativeMarkerRegionCreations()) return;

  ReaProject* project = reaper::GetCurrentProjectHandle();
  const std::string identity = reaper::GetCurrentProjectIdentity();
  const bool switched = identity != loadedProjectIdentity_;

  const std::uint64_t fileLoadRevision = ProjectStateStore::ProjectFileLoadRevision();
  // Both stacks and their cached labels go together, because the replay tests further down pair
  // each label with the top of its stack.
  if (fileLoadRevision != lastFileLoadRevision_) {
    lastFileLoadRevision_ = fileLoadRevision;
    undoStack_.clear();
    redoStack_.clear();
    cachedUndoText_.clear();
    cachedRedoText_.clear();
    reloadAfterUndoPending_ = false;
  } else if (reloadAfterUndoPending_) {
    // Cleared before the test, so a request that meets a project switch is dropped here; the
    // switch leads to its own reload below.
    reloadAfterUndoPending_ = false;
    if (!switched && ProjectionTargetsLoadedProject()) {
      ReloadProjectModelAfterReaperUndoRedo();
      return;
    }
  }

  const ReaperStatePollKey key{identity,
                               reaper::GetProjectStateChangeCount(project),
                               ProjectStateStore::ProjectConfigRestoreRevision(),
                               fileLoadRevision,
                               ProjectStateStore::ProjectStateWriteRevision(),
                               statePendingAtLoad_};
  // A load that failed is tried again once something it depends on moves.
  if (lastLoadFailed_ && pollMemo_.LoadFailedFor(key)) return;

  const std::uint64_t restoreRevision = key.restoreRevision;
  const bool hasPath = IdentityHasFilePath(identity);
  // Empty means nothing is remembered for this key, which differs from a remembered "no state";
  // only then is the store asked.
  std::optional<bool> remembered = pollMemo_.StatePresence(key);
  const bool hasState =
      remembered ? *remembered : ProjectStateStore::IsProjectStatePresent(project);
  if (!remembered) pollMemo_.RememberStatePresence(key, hasState);
  const std::int32_t count = key.changeCount;
  // A negative count is unusable and sets neither flag. With a last count of 12, a count of 9 sets
  // both and 15 sets only countMoved; with a last count of -1, 5 counts as moved but not as gone
  // back.
  const bool countMoved = count >= 0 && count != lastChangeCount_;
  const bool countWentBack = count >= 0 && lastChangeCount_ >= 0 && count < lastChangeCount_;
  const bool pendingArrived = hasState && statePendingAtLoad_;
  const bool reloadNeeded = switched || pendingArrived;
  const bool restoreMoved = restoreRevision != lastRestoreRevision_;

  bool signatureChanged = false;
  // The signature is built only when something hints at a change, or on each poll that has no
  // usable count to give the hint.
  if (switched || count < 0 || pendingArrived || restoreMoved || countMoved) {
    signatureChanged = reaper::BuildNativeMarkerRegionSignature(model_) != lastMarkerSignature_;
  }

  // A failure is filed under the key built at the start of this poll, which is what lets the early
  // return above stop the same load from repeating every tick.
  const auto reloadUnlessFailed = [&](bool a, bool b, bool c) {
    RunReloadSequence(a, b, c);
    if (lastLoadFailed_) pollMemo_.RememberFailedLoad(key);
  };

  // An undo to a state from before the project held a model: the store keeps what it had and
  // waits; the extension's snapshot takes the edit back.
  if (!reloadNeeded && restoreMoved && !statePendingAtLoad_ &&
      ProjectStateStore::IsProjectStateLoadPending(project) &&
      TryRestoreVeltracUndoRedoSnapshotForHostState()) {
    return;
  }
  // An unsaved project whose count fell, say from 40 to 3. The stored state is cleared first, so
  // that the reset load does not find it again.
  if (hasState && !reloadNeeded && !hasPath && countWentBack && !model_.timecodes.empty()) {
    ProjectStateStore::ClearProjectState(project);
    reloadUnlessFailed(false, true, false);
    return;
  }
  // Must stand before the write-back below: once the count has moved, a state that is gone leads
  // to a reset load, not to the live model being saved over it.
  if (!hasState && !reloadNeeded && countMoved && !model_.timecodes.empty()) {
    reloadUnlessFailed(false, true, false);
    return;
  }
  if (RestoreMissingProjectStateFromCurrentModel()) return;
  if (!reloadNeeded && (restoreMoved || signatureChanged) &&
      TryRestoreVeltracUndoRedoSnapshotForHostState()) {
    return;
  }
  if (reloadNeeded) {
    reloadUnlessFailed(false, false, false);
    return;
  }
  // After a redo in REAPER, the point just redone is the next one to undo, so the undo text is
  // compared with the cached redo label. The second test does the reverse for an undo.
  if (restoreMoved) {
    const std::string undoDescription = reaper::GetUndoDescription();
    const std::string redoDescription = reaper::GetRedoDescription();
    const std::string undoText = VeltracUndoDescriptionOnly(undoDescription);
    if (!redoStack_.empty() && !redoStack_.back().selectionOnly && !cachedRedoText_.empty() &&
        UndoLabelsMatch(undoText, cachedRedoText_) &&
        RestoreVeltracUndoRedoSnapshot(true, cachedRedoText_)) {
      return;
    }
    // A redo description that names another point: REAPER undid that point alone.
    if (!undoStack_.empty() && !undoStack_.back().selectionOnly && !cachedUndoText_.empty() &&
        RedoDescriptionAllowsUndoReplay(redoDescription, cachedUndoText_) &&
        RestoreVeltracUndoRedoSnapshot(false, cachedUndoText_)) {
      return;
    }
  }
  if (VeltracUndoRedoStackChanged()) {
    ReloadProjectModelAfterReaperUndoRedo();
    return;
  }
  if (restoreMoved || signatureChanged) {
    reloadUnlessFailed(false, false, false);
    return;
  }
  // No case claimed the moved count, so it becomes the new baseline; otherwise every later poll
  // would rebuild the signature for it.
  if (countMoved) lastChangeCount_ = count;
  bool rateChanged = false;
  if (RefreshProjectFrameRateFromReaper(&rateChanged)) {
    if (rateChanged) {
      std::string text = ProjectFrameRateStatusText();
      if (text.rfind("FPS ", 0) == 0) text.erase(0, 4);
      SetStatusMessage(("Project FPS changed to " + text).c_str());
    }
    SyncViewContainers();
    InvalidateArrangeOverlay();
    InvalidateWindow();
  }
}

void MainWindow::ReloadProjectModelAfterReaperUndoRedo() {
  if (TryRestoreVeltracUndoRedoSnapshotForHostState()) return;
  RunReloadSequence(true, false, false);
}

bool MainWindow::RestoreMissingProjectStateFromCurrentModel() {
  if (statePendingAtLoad_ || loadedProjectIdentity_.empty()) return false;
  const std::string identity = reaper::GetCurrentProjectIdentity();
  if (identity != loadedProjectIdentity_ || !IdentityHasFilePath(identity)) return false;
  ReaProject* project = reaper::GetCurrentProjectHandle();
  // Asked of REAPER each time: a state removed behind the store's back moves no revision.
  if (model_.timecodes.empty() || ProjectStateStore::IsProjectStatePresent(project)) return false;
  std::string status;
  if (!ProjectStateStore::Save(project, model_, status)) return false;
  const std::int32_t count = reaper::GetProjectStateChangeCount(project);
  // The save's own effects are taken as the baseline here, so the next poll does not read them as
  // an outside change.
  if (count >= 0) lastChangeCount_ = count;
  lastRestoreRevision_ = ProjectStateStore::ProjectConfigRestoreRevision();
  lastMarkerSignature_ = reaper::BuildNativeMarkerRegionSignature(model_);
  return true;
}

// Works from the newest entry backwards and removes at most one native item per call, since a
// reload follows it.
bool MainWindow::CleanupUndonePendingNativeMarkerRegionCreations() {
  while (!pendingCreations_.empty()) {
    // Held as a copy, because the label and GUID are still needed after pop_back destroys the
    // entry.
    const PendingNativeMarkerRegionCreation newest = pendingCreations_.back();
    if (newest.guid.empty()) {
      pendingCreations_.pop_back();
      continue;
    }
    const std::string redo = reaper::GetRedoDescription();
    const bool matched =
        !newest.undoLabel.empty() && redo.find(newest.undoLabel) != std::string::npos;
    // The creation counts as undone when REAPER's redo text contains its label. An entry with an
    // empty label goes only by the forced flag, which a single entry uses up.
    if (!undoForcedCleanup_ && !matched) return false;
    undoForcedCleanup_ = false;
    pendingCreations_.pop_back();
    pendingCreationGuids_.erase(newest.guid);
    reaper::DeleteNativeMarkerRegionByGuid(newest.guid);
    RunReloadSequence(false, false, false);
    return true;
  }
  // Reset when no entry is left, so the force cannot hit a creation made later.
  undoForcedCleanup_ = false;
  return false;
}

}  // namespace vlt3
