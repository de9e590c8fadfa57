// Loading the current project's model into the window and keeping the views and the overlay in
// step with it.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "persistence/project_state_store.h"
#include "reaper/diagnostic_log.h"
#include "reaper/event_projection.h"
#include "reaper/frame_rate.h"
#include "reaper/host_services.h"
#include "reaper/model_load.h"
#include "reaper/native_markers.h"
#include "reaper/projection_adoption.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"
#include "sync/sync_hooks.h"

namespace vlt3 {
namespace {

// Brings the model in line with the current REAPER project, then the views and native markers in
// line with the model. A load compares the project's identity with the remembered one to decide
// what may be saved, what runtime state survives and whether the undo history is cleared. Marker
// edits made while the extension was not running are offered for adoption before the projection,
// which would otherwise write the events' state over them. Each successful projection and load
// renews the baseline and marker signature, so later comparisons start from there. A failed load
// returns before the remembered identity and the history are touched.
constexpr char kImportNativeMarkersLabel[] = "VLT3: Import native markers";

// The identity is "<handle>|<path>": a saved project has a path.
bool IdentityHasFilePath(std::string_view identity) {
  // "h|/a.rpp" has a path; "h|" has none, as nothing follows the bar, and text without a bar has
  // none either.
  const std::size_t bar = identity.find('|');
  return bar != std::string_view::npos && bar + 1 < identity.size();
}

// Tokens split at unescaped ";", escapes kept.
std::vector<std::string> SplitUiStateTokens(std::string_view text) {
  // Starts with one empty token so that back() is valid from the first character; empty text
  // therefore gives one empty token. The text a=1;b=x\;y splits into a=1 and b=x\;y. Escapes stay
  // because the search for the equals sign still needs them.
  std::vector<std::string> tokens(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      tokens.back() += text.substr(i, 2);
      ++i;
    } else if (text[i] == ';') {
      tokens.emplace_back();
    } else {
      tokens.back() += text[i];
    }
  }
  return tokens;
}

std::string UnescapeUiStateValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 >= value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

std::size_t FindUnescapedEquals(std::string_view token) {
  for (std::size_t i = 0; i < token.size(); ++i) {
    // Steps over the escaped character as well: in a\=b=c the sign at index 2 is passed over and 4
    // is returned.
    if (token[i] == '\\') {
      ++i;
    } else if (token[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

void ApplyProjectUiStateText(std::string_view text, ui::RibbonToolState& tools) {
  for (const std::string& token : SplitUiStateTokens(text)) {
    if (token.empty() || token == "v1") continue;
    const std::size_t equals = FindUnescapedEquals(token);
    // A token without an equals sign, or with nothing before it, is skipped and the rest of the
    // text is still applied. Only the value is unescaped; the key is compared as stored.
    if (equals == std::string::npos || equals == 0) continue;
    const std::string_view key = std::string_view(token).substr(0, equals);
    const std::string value = UnescapeUiStateValue(std::string_view(token).substr(equals + 1));
    if (key == "add.count") {
      long long count = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
      // The whole value must be a number: "12x" and a number too large for long long leave the
      // count alone. Valid numbers are held to 1 to 100, so 0 gives 1 and 250 gives 100. The clamp
      // comes before the cast, so the cast cannot cut anything off.
      if (error == std::errc() && end == value.data() + value.size()) {
        tools.addCount = static_cast<std::int32_t>(count < 1 ? 1 : count > 100 ? 100 : count);
      }
    } else if (key == "add.events.mode") {
      if (value == "multi") tools.addEventsMultiMode = true;
      if (value == "single") tools.addEventsMultiMode = false;
    } else if (key == "add.events.interval") {
      if (!value.empty()) tools.addEventsIntervalText = value;
    }
  }
}

std::optional<std::string> NextProductId() {
  // A failed request and an empty text are treated alike, so the caller gets either a non-empty id
  // or none.
  reaper::SyncRandomResult random = reaper::SystemRandomText(reaper::SyncRandomPurpose::product_id);
  if (random.status != 0 || random.value.empty()) return std::nullopt;
  return std::move(random.value);
}

void EnsureActiveTimecode(ShowProject& model) {
  std::string active = GetActiveTimecodeId(model);
  // An active id whose timecode no longer exists is replaced by the first timecode in list order
  // that is not disabled. If there is none, the model is left as it is. An active timecode that
  // does exist is kept whatever its state.
  if (active.empty() || !FindTimecode(model, active)) {
    active.clear();
    for (const Timecode& timecode : model.timecodes) {
      if (timecode.state != EntityState::kDisabled) {
        active = timecode.id;
        break;
      }
    }
  }
  if (!active.empty()) SetActiveTimecode(model, active);
}

}  // namespace

void MainWindow::LoadProjectModel(bool reloadAfterReaperUndoRedo, bool stateReset,
                                  bool skipMarkerAdoption) {
  // A load asked for while the question is open runs once it is answered.
  if (questionGate_.DeferLoad({reloadAfterReaperUndoRedo, stateReset, skipMarkerAdoption})) {
    return;
  }
  ++loadCount_;
  ReaProject* project = reaper::GetCurrentProjectHandle();
  const std::string identity = reaper::GetCurrentProjectIdentity();
  // The first load goes from no remembered identity to one; a switch goes from one to a different
  // one, an empty one included. Only a switch clears the undo history below, though both count as
  // a changed project.
  const bool firstLoad = loadedProjectIdentity_.empty() && !identity.empty();
  const bool switched = !loadedProjectIdentity_.empty() && loadedProjectIdentity_ != identity;
  const bool projectChanged = firstLoad || switched;
  const bool hasPath = IdentityHasFilePath(identity);

  const bool wasPending = statePendingAtLoad_;
  // The state was still pending after the previous load, so this one stops waiting and settles it
  // as missing. It has to run before stateMissing is worked out, which would otherwise be false
  // while the state is pending.
  if (wasPending) ProjectStateStore::ResolvePendingProjectStateAsMissing(project);
  const bool stateMissing = !ProjectStateStore::IsProjectStateLoadPending(project) &&
                            !ProjectStateStore::IsProjectStatePresent(project);

  reaper::LoadUiProjectModelOptions options;
  options.pendingNativeGuids.insert(pendingCreationGuids_.begin(), pendingCreationGuids_.end());
  std::vector<std::string> guidsToDelete;
  // The list is requested only if creations are pending. The guids that the loader puts in it are
  // deleted from REAPER after the load.
  if (!pendingCreationGuids_.empty()) options.heldBackNativeGuids = &guidsToDelete;
  // After REAPER's undo or redo nothing is written back, since the project already holds the state
  // to be shown. A changed, pending or reset project is saved only if it has no stored state yet.
  // An ordinary reload keeps the option defaults.
  if (reloadAfterReaperUndoRedo) {
    options.persistChanges = false;
    options.preserveRuntimeState = false;
  } else if (projectChanged || wasPending || stateReset) {
    options.persistChanges = stateMissing;
    options.preserveRuntimeState = false;
  }
  // Guards against losing the loaded model: in a plain reload of the same saved project, a missing
  // state does not replace a model that has timecodes.
  options.keepModelWhenStateMissing = !reloadAfterReaperUndoRedo && !stateReset &&
                                      !projectChanged && !wasPending && hasPath &&
                                      !model_.timecodes.empty();
  options.adoptNativeMarkerMoves = !skipMarkerAdoption;
  options.deferBootstrapDuringSync = server_ && server_->SessionInFlight();
  bool importedNativeMarkers = false;
  options.nativeImportChanged = &importedNativeMarkers;
  options.productIdGenerator = &NextProductId;
  options.project = project;

  std::string status;
  if (!reaper::LoadUiProjectModel(model_, &status, &options)) {
    // Notes a state that is still pending, so that the next load settles it. The remembered
    // identity stays as it was, so that load also still sees the project as changed.
    if (ProjectStateStore::IsProjectStateLoadPending(project)) statePendingAtLoad_ = true;
    lastLoadFailed_ = true;
    SetStatusMessage(status.empty() ? "Project model load failed" : status.c_str());
    return;
  }
  lastLoadFailed_ = false;
  pollMemo_.ForgetFailedLoad();

  if (!options.preserveRuntimeState &&
      model_.selection.SelectedIds(SelectionEntityKind::kTrack).empty()) {
    EnsureActiveTimecode(model_);
  }
  if (!guidsToDelete.empty()) {
    reaper::NativeMarkerRegionMutationBatch batch;
    for (const std::string& guid : guidsToDelete) {
      // A guid leaves the pending set only once its marker is really deleted; otherwise it is
      // passed to the loader again next time.
      if (reaper::DeleteNativeMarkerRegionByGuid(guid)) pendingCreationGuids_.erase(guid);
    }
  }
  std::string uiText;
  std::string uiStatus;
  if (ProjectStateStore::LoadProjectUiState(project, uiText, uiStatus) && !uiText.empty()) {
    ApplyProjectUiStateText(uiText, ribbonToolState_);
  }
  // Needs the loaded model, because it also writes the rate into the model for display.
  RefreshProjectFrameRateFromReaper(nullptr);
  arrangeDrawer_.SetModel(&model_);

  const std::int32_t changeCount = reaper::GetProjectStateChangeCount(project);
  if (changeCount >= 0) lastChangeCount_ = changeCount;
  loadedProjectIdentity_ = identity;
  lastRestoreRevision_ = ProjectStateStore::ProjectConfigRestoreRevision();
  statePendingAtLoad_ = ProjectStateStore::IsProjectStateLoadPending(project);

  // The stacks describe the earlier project or state and must not be applied to this one. Clearing
  // them before the snapshot below lets it start from the empty history.
  if (wasPending || switched || stateReset) {
    SetStatusMessage("");
    undoStack_.clear();
    redoStack_.clear();
    cachedUndoText_.clear();
    cachedRedoText_.clear();
    reloadAfterUndoPending_ = false;
    pendingCreations_.clear();
    pendingCreationGuids_.clear();
    undoForcedCleanup_ = false;
  }
  CaptureVeltracUndoRedoSnapshot();
  SyncViewContainers();
  RebuildNavigatorRows();

  // Only markers imported in a plain reload get an undo label. In the other cases the null label
  // makes the projection a maintenance change.
  const char* projectionLabel = importedNativeMarkers && !projectChanged && !wasPending &&
                                        !reloadAfterReaperUndoRedo && !stateReset
                                    ? kImportNativeMarkersLabel
                                    : nullptr;
  // Asked only when a project's stored state is first seen, and only if there is one: without it
  // there are no earlier events to compare the markers with. It must precede the projection, which
  // writes the events' state to the markers.
  if (!reloadAfterReaperUndoRedo && (projectChanged || wasPending) && !stateMissing &&
      !ProjectStateStore::IsProjectStateLoadPending(project) &&
      ProjectStateStore::IsProjectStatePresent(project) && ProjectionTargetsLoadedProject()) {
    AdoptMarkerEditsMadeWithoutExtension(project);
  }
  // When the first argument is true, the comparison uses baseline_, which still holds the model
  // from before this load and so knows the markers projected from it.
  SyncEventNativeProjection(stateReset || skipMarkerAdoption || switched, projectionLabel, nullptr);

  // Taken after the projection, so that it covers the markers just written.
  lastMarkerSignature_ = reaper::BuildNativeMarkerRegionSignature(model_);
  baseline_ = model_;
  PrimeSyncedEventSelection();
  PrimeSyncedMarkerRegionSelection();
  reaper::WriteDiagnosticLog("load", model_, "");
  // Comes last, so that work put off during the question starts only once the identity, baseline
  // and signature of this load are in place.
  RunDeferredQuestionWork();
}

void MainWindow::ReloadProjectModelFromHost(bool skipMarkerAdoption) {
  LoadProjectModel(false, false, skipMarkerAdoption);
  InvalidateArrangeOverlay();
  InvalidateWindow();
}

bool MainWindow::ProjectionTargetsLoadedProject() const {
  // An empty identity on either side counts as a match; only two known and different ones block
  // the projection.
  if (loadedProjectIdentity_.empty()) return true;
  const std::string current = reaper::GetCurrentProjectIdentity();
  return current.empty() || current == loadedProjectIdentity_;
}

void MainWindow::AdoptMarkerEditsMadeWithoutExtension(ReaProject* project) {
  // The changes are tried on a copy, so that a "No" or a failed save leaves model_ as it was
  // loaded.
  ShowProject adopted = model_;
  const reaper::EventNativeProjectionAdoptionResult result =
      reaper::AdoptEventNativeProjectionMarkerMoves(adopted);
  const std::size_t moved = result.movedEventIds.size();
  const std::size_t deleted = result.deletedEventIds.size();
  const std::size_t renamed = result.textEditedEventIds.size();
  // No question is shown unless at least one event is affected. Two moves and one deletion read "2
  // moved, 1 deleted, 0 renamed".
  if (!result.changed || moved + deleted + renamed == 0) return;
  const std::string counts = std::to_string(moved) + " moved, " + std::to_string(deleted) +
                             " deleted, " + std::to_string(renamed) + " renamed";
  const std::string question =
      "Veltrac3 markers in this project were changed while Veltrac3 was not running:\n\n" + counts +
      ".\n\nApply these changes to the Events, as if they had been made with Veltrac3? A "
      "deleted marker deletes its Event.\n\nYes: apply them. No: put the markers back from "
      "Veltrac3.";
  bool apply = false;
  {
    // REAPER's message box runs the window loop: the timers' work waits for the answer.
    QuestionGate::Scope asking(questionGate_);
    apply = reaper::AskYesNo(question.c_str(), "Veltrac3");
  }
  // Nothing is written here. The projection that LoadProjectModel runs next puts the markers back
  // from the unchanged model.
  if (!apply) {
    SetStatusMessage("Restored Veltrac3 markers changed outside Veltrac3");
    return;
  }
  std::string status;
  // The project is saved before model_ is replaced, so the window does not show changes that the
  // project state lacks.
  if (!ProjectStateStore::Save(project, adopted, status)) {
    SetStatusMessage(status.empty() ? "Marker changes could not be applied" : status.c_str());
    return;
  }
  model_ = std::move(adopted);
  SetStatusMessage(("Applied marker changes: " + counts).c_str());
}

// Works in two passes: a preview finds out whether anything differs, and only then does a commit
// reconcile the markers. It does nothing while the state is pending or absent, or when another
// project is in front.
void MainWindow::SyncEventNativeProjection(bool againstPrevious, const char* undoLabel,
                                           const ShowProject* previous) {
  ReaProject* project = reaper::GetCurrentProjectHandle();
  if (ProjectStateStore::IsProjectStateLoadPending(project) ||
      !ProjectStateStore::IsProjectStatePresent(project) || !ProjectionTargetsLoadedProject()) {
    return;
  }
  reaper::NativeMarkerRegionGuidSet knownGuids;
  reaper::NativeMarkerRegionGuidSet knownLanes;
  // The known guids come from the given model or, without one, from baseline_. If no comparison is
  // asked for, both sets stay empty.
  if (againstPrevious) {
    const ShowProject& reference = previous ? *previous : baseline_;
    knownGuids = reaper::CollectEventProjectionNativeGuids(reference);
    knownLanes = reaper::CollectEventProjectionLaneGuids(reference);
  }
  const reaper::EventNativeProjectionResult preview =
      reaper::PreviewEventNativeProjection(model_, knownGuids, knownLanes);
  if (!preview.status.empty()) SetStatusMessage(preview.status.c_str());
  // Leaving here when nothing differs avoids a project state change on each load.
  if (!preview.changed) return;

  reaper::EventNativeProjectionResult reconcile;
  const reaper::ReaperSideAction action = [&] {
    reconcile = reaper::ReconcileEventNativeProjection(model_, knownGuids, knownLanes);
    // Finding nothing left to change is still a success as long as no status was set. It fails
    // only if nothing changed and a status says why.
    return reconcile.changed || reconcile.status.empty();
  };
  std::int32_t changeCount = -1;
  // A null or empty label takes the maintenance route; otherwise the change is committed under
  // that label.
  const bool committed = undoLabel && *undoLabel
                             ? reaper::CommitProjectStateChangeWithReaperAction(
                                   model_, undoLabel, action, &changeCount)
                             : reaper::CommitProjectStateMaintenanceChangeWithReaperAction(
                                   model_, action, &changeCount);
  if (!reconcile.status.empty()) SetStatusMessage(reconcile.status.c_str());
  if (committed) {
    if (changeCount >= 0) lastChangeCount_ = changeCount;
    lastMarkerSignature_ = reaper::BuildNativeMarkerRegionSignature(model_);
    // The reference moves on only after a commit, so after a failure the next comparison still
    // uses the old one.
    baseline_ = model_;
  } else if (reconcile.status.empty()) {
    // The general text is used only if the reconcile gave none, so that a more precise message is
    // not overwritten.
    SetStatusMessage("Native event projection sync failed");
  }
}

void MainWindow::SyncViewContainers() {
  UpdateViewContainerHosts();
  // Rate, scope and visibility are set before SyncFromProject, so that the rows are built with the
  // current settings. The unassigned scope applies to the centre container only.
  centerContainer_.SetProjectFrameRate(projectFrameRate_);
  sideContainer_.SetProjectFrameRate(projectFrameRate_);
  centerContainer_.SetMarkerRegionUnassignedScope(navigatorScopeUnassigned_);
  sideContainer_.SetMarkerRegionUnassignedScope(false);
  centerContainer_.SetMarkerRegionVisibility(markersShown_, regionsShown_);
  sideContainer_.SetMarkerRegionVisibility(markersShown_, regionsShown_);
  centerContainer_.SyncFromProject(model_);
  sideContainer_.SyncFromProject(model_);
}

bool MainWindow::RefreshProjectFrameRateFromReaper(bool* changed) {
  // Until a rate is known the fallback is 30; later it is the last known rate, so a reading of
  // zero or less does not disturb the display.
  const double fallback = projectFrameRateValid_ ? projectFrameRate_ : 30.0;
  const reaper::ProjectFrameRate reported = reaper::GetProjectFrameRate(fallback);
  const double rate = reported.framesPerSecond > 0 ? reported.framesPerSecond : fallback;
  const bool drop = reported.valid ? reported.dropFrame : projectDropFrame_;
  // The tolerance hides rounding noise but not real differences: 29.97 and 30000/1001 are about
  // 0.00003 apart and count as a change. The first call always does.
  const bool rateChanged = !projectFrameRateValid_ || std::fabs(rate - projectFrameRate_) > 1e-6 ||
                           drop != projectDropFrame_;
  if (changed) *changed = rateChanged;
  projectFrameRate_ = rate;
  projectDropFrame_ = drop;
  projectFrameRateValid_ = true;
  const ModelMutationResult display = SetProjectFrameRateForDisplay(model_, rate);
  centerContainer_.SetProjectFrameRate(rate);
  sideContainer_.SetProjectFrameRate(rate);
  // Wider than the changed output: it is also true when the rate stayed the same but the model's
  // display rate had to be updated, as can happen after a load.
  return rateChanged || display.changed;
}

void MainWindow::InvalidateArrangeOverlay() {
  arrangeDrawer_.SetModel(&model_);
  arrangeDrawer_.Invalidate();
}

}  // namespace vlt3
