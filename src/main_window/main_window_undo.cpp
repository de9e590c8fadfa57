// The extension's own undo and redo snapshots, replayed when REAPER undoes or redoes them.
#include <cmath>
#include <string>
#include <utility>

#include "main_window/main_window.h"
#include "main_window/runtime_selection.h"
#include "main_window/undo_rules.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/diagnostic_log.h"
#include "reaper/event_projection.h"
#include "reaper/frame_rate.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"

namespace vlt3 {
namespace {

// Keeps pairs of before and after models on undoStack_ and redoStack_ and puts one back when
// REAPER's own undo or redo moves. RecordVeltracUndoPoint pushes a pair and resets baseline_. A
// command runs REAPER's step first, then RestoreVeltracUndoRedoSnapshot, which replays the top
// entry and moves it to the other stack. Steps taken outside these commands are recognised by
// comparing REAPER's undo and redo texts with entry labels and the cached texts, or by a selection
// step number, so the caches must be refreshed after each replay.
bool ApplyProjectFrameRateSnapshot(const ProjectFrameRateSnapshot& snapshot) {
  if (!std::isfinite(snapshot.framesPerSecond) || snapshot.framesPerSecond <= 0) return false;
  reaper::ProjectFrameRate rate;
  rate.framesPerSecond = snapshot.framesPerSecond;
  rate.dropFrame = snapshot.dropFrame;
  rate.valid = true;
  const reaper::ProjectFrameRatePreset* preset = reaper::FindMatchingProjectFrameRatePreset(rate);
  // A rate that matches no preset is refused and the project keeps its own.
  return preset && reaper::SetProjectFrameRate(*preset);
}

}  // namespace

// Two missing rates are equal, one missing rate is a difference. The tolerance treats 23.976 and
// 23.98 as the same but keeps 29.97 and 30 apart; the drop-frame flag must match too.
bool ProjectFrameRateSnapshotsEqual(const std::optional<ProjectFrameRateSnapshot>& a,
                                    const std::optional<ProjectFrameRateSnapshot>& b) {
  if (!a || !b) return !a && !b;
  return std::fabs(a->framesPerSecond - b->framesPerSecond) <= 0.01 && a->dropFrame == b->dropFrame;
}

// Mailboxes are left out of undo entries, so they neither count as a change nor get rolled back.
// The model is taken by value so that a caller can move it in without a copy.
ShowProject ProductOnlyUndoProject(ShowProject model) {
  model.release4_mailboxes.clear();
  return model;
}

// Snapshots carry no mailboxes, so without this a restore would wipe the live ones. The live
// project id is kept as well.
void MergeCurrentRelease4AuthorityForUndoRestore(ShowProject& candidate, const ShowProject& live) {
  if (&candidate == &live) return;
  candidate.project_id = live.project_id;
  candidate.release4_mailboxes = live.release4_mailboxes;
}

void MainWindow::RecordVeltracUndoPoint(
    const char* label, const std::optional<ProjectFrameRateSnapshot>& frameRateBefore,
    const std::optional<ProjectFrameRateSnapshot>& frameRateAfter, const ShowProject* before,
    std::uint64_t selectionStepBefore, bool selectionStep) {
  // Every committed change records a point: what the paint indexed of the model is stale now.
  MarkModelChangedForPaint();
  // Reads REAPER's texts first; the new label then replaces the undo text, and the redo text is
  // cleared because a new change ends the redo chain.
  CaptureVeltracUndoRedoSnapshot();
  if (label && *label) cachedUndoText_ = label;
  cachedRedoText_.clear();
  if (label && *label) {
    ShowProject beforeProduct;
    if (before) {
      beforeProduct = ProductOnlyUndoProject(*before);
    } else {
      // The baseline is replaced below: its model becomes the entry's before-state uncopied.
      ShowProject withLiveSelection = std::move(baseline_);
      // Without an explicit before-state, the old baseline takes the live selection, so a
      // selection that differs from the baseline's isn't recorded as part of this change.
      withLiveSelection.selection = model_.selection;
      RetainRuntimeSelectionForExistingEntities(withLiveSelection);
      beforeProduct = ProductOnlyUndoProject(std::move(withLiveSelection));
    }
    ShowProject afterProduct = ProductOnlyUndoProject(model_);
    const std::string beforeText = ProjectStateCodec::Serialize(beforeProduct);
    const std::string afterText = ProjectStateCodec::Serialize(afterProduct);
    const bool selectionOnly =
        IsSelectionOnlyUndoChange(before != nullptr, beforeText, afterText, selectionStep,
                                  beforeProduct.selection, afterProduct.selection);
    // Nothing is pushed if the serialized models match, it isn't a selection step and the frame
    // rates are equal. A switch from 25 to 30 fps with an unchanged model still makes an entry.
    if (beforeText != afterText || selectionOnly ||
        !ProjectFrameRateSnapshotsEqual(frameRateBefore, frameRateAfter)) {
      VeltracUndoSnapshot entry;
      entry.label = label;
      entry.before = std::move(beforeProduct);
      entry.after = std::move(afterProduct);
      entry.frameRateBefore = frameRateBefore;
      entry.frameRateAfter = frameRateAfter;
      entry.selectionOnly = selectionOnly;
      entry.selectionStepBefore = selectionStepBefore;
      entry.selectionStepAfter =
          ProjectStateStore::SelectionUndoStep(reaper::GetCurrentProjectHandle());
      PushBoundedUndoEntry(undoStack_, std::move(entry));
      // Redo entries lead on from a state that this change has replaced.
      redoStack_.clear();
    }
  }
  // Runs without a label too, and must follow the block above, which may have moved the old
  // baseline away.
  baseline_ = model_;
}

// Must follow the extension's own undo or redo; otherwise VeltracUndoRedoStackChanged would take
// that step for a new one.
void MainWindow::CaptureVeltracUndoRedoSnapshot() {
  cachedUndoText_ = VeltracUndoDescriptionOnly(reaper::GetUndoDescription());
  cachedRedoText_ = VeltracUndoDescriptionOnly(reaper::GetRedoDescription());
}

// Looks at the newest pending marker or region creation before the ordinary undo. Entries without
// a GUID are dropped until one with a GUID is on top or the list is empty.
bool MainWindow::TryHandleReaperUndoCommand() {
  while (!pendingCreations_.empty()) {
    const PendingNativeMarkerRegionCreation& newest = pendingCreations_.back();
    if (newest.guid.empty()) {
      pendingCreations_.pop_back();
      continue;
    }
    const std::string description = reaper::GetUndoDescription();
    // A match anywhere in REAPER's undo text is enough. The pending creation is cleaned up before
    // REAPER undoes its step, and the result tells whether that cleanup worked.
    if (!newest.undoLabel.empty() && description.find(newest.undoLabel) != std::string::npos) {
      undoForcedCleanup_ = true;
      const bool cleaned = CleanupUndonePendingNativeMarkerRegionCreations();
      reaper::DoUndo();
      return cleaned;
    }
    return TryHandleVeltracUndoRedoCommand(false);
  }
  undoForcedCleanup_ = false;
  return TryHandleVeltracUndoRedoCommand(false);
}

bool MainWindow::TryHandleReaperRedoCommand() { return TryHandleVeltracUndoRedoCommand(true); }

// Returns false before touching REAPER if another project is current or the next step isn't the
// extension's. Once REAPER has moved, it returns true even if the replay fails, and
// reloadAfterUndoPending_ asks for a reload instead.
bool MainWindow::TryHandleVeltracUndoRedoCommand(bool redo) {
  if (!ProjectionTargetsLoadedProject()) return false;
  const std::string description =
      redo ? reaper::GetRedoDescription() : reaper::GetUndoDescription();
  const std::string label =
      ResolveUndoCommandLabel(description, redo ? cachedRedoText_ : cachedUndoText_);
  if (label.empty()) return false;
  if (!(redo ? reaper::DoRedo() : reaper::DoUndo())) return false;
  const bool replayed = RestoreVeltracUndoRedoSnapshot(redo, label);
  CaptureVeltracUndoRedoSnapshot();
  reloadAfterUndoPending_ = !replayed;
  InvalidateWindow();
  return true;
}

bool MainWindow::RestoreVeltracUndoRedoSnapshot(bool redo, const std::string& label) {
  if (!ProjectionTargetsLoadedProject() || !server_) return false;
  std::vector<VeltracUndoSnapshot>& source = redo ? redoStack_ : undoStack_;
  std::vector<VeltracUndoSnapshot>& target = redo ? undoStack_ : redoStack_;
  // Only the top entry may be replayed, and only under its exact label, since each entry's models
  // assume that the newer ones are already undone.
  if (source.empty() || source.back().label.empty() || source.back().label != label) return false;
  ReaProject* project = reaper::GetCurrentProjectHandle();
  // Records the host's counters and marker signature as they stand after the replay, so the
  // replay's own effects become the new reference. A negative change count is ignored.
  const auto cacheHostState = [&] {
    const std::int32_t count = reaper::GetProjectStateChangeCount(project);
    if (count >= 0) lastChangeCount_ = count;
    lastRestoreRevision_ = ProjectStateStore::ProjectConfigRestoreRevision();
    lastMarkerSignature_ = reaper::BuildNativeMarkerRegionSignature(model_);
  };
  const std::string status = (redo ? "Redid " : "Undid ") + label;

  if (source.back().selectionOnly) {
    const VeltracUndoSnapshot& entry = source.back();
    // REAPER has already moved, so its step number must be the one this entry expects on arrival:
    // the after step for redo, the before step for undo. A mismatch leaves both stacks alone.
    if (ProjectStateStore::SelectionUndoStep(project) !=
        (redo ? entry.selectionStepAfter : entry.selectionStepBefore)) {
      return false;
    }
    RestoreRuntimeStateFromUndoSnapshot(redo ? entry.after : entry.before);
    PushBoundedUndoEntry(target, std::move(source.back()));
    source.pop_back();
    SyncViewContainers();
    RebuildNavigatorRows();
    InvalidateArrangeOverlay();
    cacheHostState();
    CaptureVeltracUndoRedoSnapshot();
    SetStatusMessage(status.c_str());
    reaper::WriteDiagnosticLog(redo ? "redo" : "undo", model_, label);
    InvalidateWindow();
    return true;
  }

  // The replay needs a product commit of its own, so it gives up if one is already open.
  if (productCommit_) return false;
  // An undo to a state from before the project held a model leaves the store waiting for a
  // model that never comes; the replay stores the snapshot's model instead.
  if (ProjectStateStore::IsProjectStateLoadPending(project)) {
    ProjectStateStore::ResolvePendingProjectStateAsMissing(project);
  }
  std::string error;
  if (!BeginRelease4ProductCommit(error) || !productCommit_) return false;
  const ShowProject previous = productCommit_->before;
  // Closes the commit on the failure paths, reporting what it had already recorded as changed.
  const auto endOpenCommit = [&] {
    if (productCommit_) {
      const bool changed = productCommit_->changed;
      EndRelease4ProductCommit(changed, changed && productCommit_->projectionChanged);
    }
  };
  const VeltracUndoSnapshot& entry = source.back();
  // A copy, so the entry on the stack stays intact if a later step fails.
  ShowProject candidate = redo ? entry.after : entry.before;
  MergeCurrentRelease4AuthorityForUndoRestore(candidate, model_);
  const std::optional<ProjectFrameRateSnapshot>& rate =
      redo ? entry.frameRateAfter : entry.frameRateBefore;
  // An entry without a rate leaves the project's rate alone. Otherwise the rate is set before the
  // model is folded and committed, and the views are told about it.
  if (rate) {
    if (!ApplyProjectFrameRateSnapshot(*rate)) {
      endOpenCommit();
      return false;
    }
    projectFrameRate_ = rate->framesPerSecond;
    projectDropFrame_ = rate->dropFrame;
    projectFrameRateValid_ = true;
    centerContainer_.SetProjectFrameRate(projectFrameRate_);
    sideContainer_.SetProjectFrameRate(projectFrameRate_);
  }
  bool projectionChanged = false;
  std::optional<ShowProject> folded =
      FoldRelease4ProductCandidate(candidate, projectionChanged, error);
  if (!folded) {
    endOpenCommit();
    return false;
  }
  const reaper::ProjectModelCommitResult commit = reaper::CommitProjectModelCandidate(
      project, model_, baseline_, *folded, reaper::ProjectModelUndoMode::kMaintenance);
  const bool committed = commit.status == reaper::kProjectModelCommitted;
  // The commit is closed whether or not the model was stored, and the failure return comes after
  // it.
  EndRelease4ProductCommit(committed, committed && projectionChanged);
  if (!committed) return false;

  SyncEventNativeProjection(true, nullptr, &previous);
  DismissStagedUiForModelChange();
  // The entry changes stacks only after the commit succeeded; a failed replay leaves it where it
  // was.
  VeltracUndoSnapshot moved = std::move(source.back());
  source.pop_back();
  PushBoundedUndoEntry(target, std::move(moved));
  RestoreRuntimeStateFromUndoSnapshot(model_);
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  cacheHostState();
  CaptureVeltracUndoRedoSnapshot();
  SetStatusMessage(status.c_str());
  InvalidateWindow();
  return true;
}

// An undone entry shows up as REAPER's redo text: if the top of undoStack_ is "Add cue" and REAPER
// now offers to redo "Add cue", that entry is replayed backwards. Selection entries are matched by
// step number instead. The undo stack is tried first.
bool MainWindow::TryRestoreVeltracUndoRedoSnapshotForHostState() {
  const std::string undoText = VeltracUndoDescriptionOnly(reaper::GetUndoDescription());
  const std::string redoText = VeltracUndoDescriptionOnly(reaper::GetRedoDescription());
  const std::uint64_t step =
      ProjectStateStore::SelectionUndoStep(reaper::GetCurrentProjectHandle());
  if (!undoStack_.empty()) {
    const VeltracUndoSnapshot& newest = undoStack_.back();
    const bool replay = newest.selectionOnly ? step == newest.selectionStepBefore
                                             : UndoLabelsMatch(newest.label, redoText) ||
                                                   UndoLabelsMatch(newest.label, cachedRedoText_);
    if (replay) return RestoreVeltracUndoRedoSnapshot(false, newest.label);
  }
  if (!redoStack_.empty()) {
    const VeltracUndoSnapshot& newest = redoStack_.back();
    const bool replay = newest.selectionOnly ? step == newest.selectionStepAfter
                                             : UndoLabelsMatch(newest.label, undoText) ||
                                                   UndoLabelsMatch(newest.label, cachedUndoText_);
    if (replay) return RestoreVeltracUndoRedoSnapshot(true, newest.label);
  }
  return false;
}

// Returns true when REAPER has moved over one of the extension's steps but no snapshot could be
// replayed. It returns false for unchanged texts, unrelated changes and successful replays.
bool MainWindow::VeltracUndoRedoStackChanged() {
  const std::string undoDescription = reaper::GetUndoDescription();
  const std::string redoDescription = reaper::GetRedoDescription();
  const std::string undoText = VeltracUndoDescriptionOnly(undoDescription);
  const std::string redoText = VeltracUndoDescriptionOnly(redoDescription);
  if (undoText == cachedUndoText_ && redoText == cachedRedoText_) return false;
  const std::string oldUndo = std::exchange(cachedUndoText_, undoText);
  const std::string oldRedo = std::exchange(cachedRedoText_, redoText);
  // Uses the full descriptions, because the filtered texts are also empty when REAPER's next steps
  // belong to something else.
  const bool nothing = undoDescription.empty() && redoDescription.empty();
  const bool undone = !oldUndo.empty() && oldUndo == redoText;
  const bool redone = !oldRedo.empty() && oldRedo == undoText;
  const bool undoneAll = !oldUndo.empty() && nothing;
  const bool redoneAll = !oldRedo.empty() && nothing;
  if ((undone || undoneAll) && RestoreVeltracUndoRedoSnapshot(false, oldUndo)) return false;
  if ((redone || redoneAll) && RestoreVeltracUndoRedoSnapshot(true, oldRedo)) return false;
  return undone || redone || undoneAll || redoneAll;
}

// Brings back remembered cues and tracks by id, and only those that model_ still contains; the
// others are cleared. The source may be model_ itself, in which case its selection stays and is
// just trimmed.
void MainWindow::RestoreRuntimeStateFromUndoSnapshot(const ShowProject& source) {
  for (Sequence& sequence : model_.sequences) {
    std::string remembered;
    for (const Sequence& from : source.sequences) {
      if (from.id != sequence.id || from.rememberedCueId.empty()) continue;
      for (const Cue& cue : sequence.cues) {
        if (cue.id == from.rememberedCueId) remembered = from.rememberedCueId;
      }
    }
    sequence.rememberedCueId = std::move(remembered);
  }
  for (Timecode& timecode : model_.timecodes) {
    std::string remembered;
    for (const Timecode& from : source.timecodes) {
      if (from.id != timecode.id || from.rememberedTrackId.empty()) continue;
      for (const TimecodeTrack& track : timecode.tracks) {
        if (track.id == from.rememberedTrackId) remembered = from.rememberedTrackId;
      }
    }
    timecode.rememberedTrackId = std::move(remembered);
  }
  if (&source != &model_) model_.selection = source.selection;
  RetainRuntimeSelectionForExistingEntities(model_);
  // Taken after the ids and selection are settled, so the next recorded change starts from the
  // restored state.
  baseline_ = model_;
  ForgetPushedSelection();
  PushSelectionToReaperIfEnabled(nullptr, false);
  PrimeSyncedMarkerRegionSelection();
}

}  // namespace vlt3
