// Hosting the MA update server: start, stop, service passes, the hooks it calls back and the
// transaction through which REAPER's restores reach the peer mailbox.
#include <utility>

#include "main_window/main_window.h"
#include "main_window/release4_random.h"
#include "main_window/sync_server_status.h"
#include "main_window/ui_state_text.h"
#include "persistence/project_state_store.h"
#include "reaper/event_projection.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"
#include "sync/sync_mailbox.h"
#include "ui/native_controls.h"

namespace vlt3 {

namespace {

constexpr char kServerEnabledKey[] = "vlt3_ma_server_enabled";
constexpr char kServerPortKey[] = "vlt3_ma_server_port";
constexpr char kRestoreEndFailedText[] = "MA Update session failed closed after project restore";
constexpr char kRestoreNotFoldedText[] =
    "MA Update session dropped: the restored project could not be folded into the peer mailbox";

ReaProject* ProjectOfHandle(std::uint64_t handle) { return reinterpret_cast<ReaProject*>(handle); }

std::uint64_t HandleOfProject(ReaProject* project) {
  return reinterpret_cast<std::uint64_t>(project);
}

// Compares only what SnapshotSyncBuffer projects from each model, so a change outside the
// projection, such as one it does not carry, counts as no difference. ApplyRestoredProjectModel
// uses the answer to decide whether the native projection must run again.
bool ProjectedTreesDiffer(const ShowProject& a, const ShowProject& b) {
  return reaper::SnapshotSyncBuffer(a, std::nullopt).projection !=
         reaper::SnapshotSyncBuffer(b, std::nullopt).projection;
}

}  // namespace

// Doubles as the restart: it stops a running server first, so a changed setting only needs to be
// stored before this call. It also runs when the server is disabled, because the enabled flag
// travels in the config and the returned server pointer decides what is set up.
void MainWindow::StartPeerMailboxServerFromSettings() {
  StopRelease4SyncServer();
  const reaper::SyncServerConfig config{serverEnabled_, serverPort_, serverBindAddress_};
  reaper::SyncServerStartResult started =
      reaper::StartSyncServer(config, BuildRelease4SyncServerHooks());
  server_ = std::move(started.server);
  // A server object does not imply an open listener, which is why Listening() is asked separately
  // below and in the status and port methods.
  if (server_) {
    // Paired with the release in StopRelease4SyncServer, which runs only when server_ is set. Keep
    // both behind the same condition or the hold and its release no longer balance.
    ui::HoldProcessResponsive(true);
    // The lambda captures this, so it must not stay installed longer than the window lives.
    // StopRelease4SyncServer replaces it with an empty one.
    ProjectStateStore::SetProjectConfigStateRestoreTransaction(
        [this](ReaProject* project, bool isUndo, ShowProject restored,
               ProjectConfigStatePersist persist) {
          return ApplyRestoredProjectModel(project, isUndo, std::move(restored), persist);
        });
  }
  const bool listening = server_ && server_->Listening();
  const std::string text = SyncServerStartStatusText(
      listening, listening ? server_->BoundPort() : 0, serverPort_, started.reason, started.detail);
  SetStatusMessage(text.c_str());
}

// Can be called repeatedly. The restore transaction and the commit state are cleared before the
// early return, so they are reset even when no server exists, and a restore can no longer enter
// the transaction once the server is being torn down.
void MainWindow::StopRelease4SyncServer() {
  ProjectStateStore::SetProjectConfigStateRestoreTransaction({});
  productCommit_.reset();
  commitOpenedByEditGate_ = false;
  shellEditOpenedCommit_ = false;
  if (!server_) return;
  reaper::StopSyncServer(*server_);
  server_.reset();
  ui::HoldProcessResponsive(false);
}

// Makes a single ServeNext call per timer tick and looks up the current project anew each time, so
// a project switch between two ticks is noticed by the next pass.
void MainWindow::PollRelease4SyncServer() {
  if (!server_) return;
  ShowSyncServerEvent(
      reaper::ServeNext(*server_, HandleOfProject(reaper::GetCurrentProjectHandle())));
}

void MainWindow::ShowSyncServerEvent(const reaper::SyncServerEvent& event) {
  for (const std::string& text : SyncServerEventStatusTexts(event)) {
    SetStatusMessage(text.c_str());
  }
}

// The result says whether the setting changed, not whether a listener came up; an unchanged value
// causes no restart, which would end the running server.
bool MainWindow::SetPeerMailboxServerEnabled(bool enabled) {
  if (enabled == serverEnabled_) return false;
  serverEnabled_ = enabled;
  reaper::SetExtState(section_, kServerEnabledKey, enabled ? "1" : "0", true);
  StartPeerMailboxServerFromSettings();
  return true;
}

// Returns true once the port is stored and a start was attempted, even if that start fails.
// Unreadable text leaves both the stored port and the running server as they were.
bool MainWindow::SetPeerMailboxServerPortFromText(const std::string& text) {
  std::uint16_t port = 0;
  if (!TryParseListenerPort(text, port)) {
    SetStatusMessage(kSyncServerPortRefusedText);
    return false;
  }
  // With 9000 stored and listening, entering 9000 again returns false. If the server is enabled
  // but the listener is down, the same 9000 goes on to the restart below.
  if (port == serverPort_) {
    // The same port retries only a listener that is not up.
    if (!serverEnabled_) return false;
    if (server_ && server_->Listening()) return false;
  }
  serverPort_ = port;
  reaper::SetExtState(section_, kServerPortKey, std::to_string(port).c_str(), true);
  StartPeerMailboxServerFromSettings();
  return true;
}

std::string MainWindow::PeerMailboxServerStatusText() const {
  // The vlt3 qualifier selects the free function; without it the name would resolve to this
  // member.
  return std::string(
      vlt3::PeerMailboxServerStatusText(serverEnabled_, server_ && server_->Listening()));
}

// Only remembers the address. A running server keeps its old one until
// StartPeerMailboxServerFromSettings builds the next config.
void MainWindow::SetPeerMailboxServerBindAddress(reaper::SyncBindAddress address) {
  serverBindAddress_ = address;
}

// The common gate for the server hooks. An empty optional means the window's model may stand for
// this project; otherwise the text says why not, with the caller's wording for a wrong or still
// loading project.
std::optional<std::string> MainWindow::Release4ProjectRefusal(ReaProject* project,
                                                              const char* changedText) const {
  if (project == nullptr || project != reaper::GetCurrentProjectHandle() ||
      !ProjectionTargetsLoadedProject() || statePendingAtLoad_ ||
      ProjectStateStore::IsProjectStateLoadPending(project)) {
    return std::string(changedText);
  }
  // Until a model was read from this project, the window's model must not be written over what
  // the project stores, however unreadable.
  if (!ModelLoadedFromCurrentProject()) return ModelNotLoadedText(project);
  return std::nullopt;
}

// The identity must be non-empty before it is compared, so that two empty identities do not pass
// as a loaded project.
bool MainWindow::ModelLoadedFromCurrentProject() const {
  return !lastLoadFailed_ && !loadedProjectIdentity_.empty() &&
         loadedProjectIdentity_ == reaper::GetCurrentProjectIdentity();
}

// Loads into a scratch model just to obtain the store's own error text, leaving model_ untouched.
// If that load succeeds, there is no error to quote and the general text is used.
std::string MainWindow::ModelNotLoadedText(ReaProject* project) const {
  ShowProject scratch;
  std::string status;
  if (!ProjectStateStore::Load(project, scratch, status) && !status.empty()) return status;
  return kProjectModelNotLoadedText;
}

bool MainWindow::Release4ProjectHandleMatches(ReaProject* project) const {
  return !Release4ProjectRefusal(project, kActiveProjectChangedText).has_value();
}

// The hooks capture this and receive projects as integer handles. The handle is checked against
// the current project before model_ is read or changed, and currentProduct hands out a copy of the
// model.
reaper::SyncServerHooks MainWindow::BuildRelease4SyncServerHooks() {
  reaper::SyncServerHooks hooks;
  hooks.projectIdentity = [this](std::uint64_t handle) {
    return ProvideProjectSyncIdentity(ProjectOfHandle(handle));
  };
  hooks.currentProduct = [this](std::uint64_t handle) -> std::optional<ShowProject> {
    if (!Release4ProjectHandleMatches(ProjectOfHandle(handle))) return std::nullopt;
    return model_;
  };
  hooks.randomText = [](reaper::SyncRandomPurpose purpose) {
    return SampleRelease4Random(purpose);
  };
  hooks.candidateCommit = [this](std::uint64_t handle, ShowProject candidate, bool productChanged) {
    return CommitPeerCandidate(ProjectOfHandle(handle), std::move(candidate), productChanged);
  };
  return hooks;
}

// Returns status 0 with the identity, or 1 with an error text. An identity other than the default
// one is reused as it is; an empty or default one goes to the store to be ensured.
reaper::SyncProjectIdentityResult MainWindow::ProvideProjectSyncIdentity(ReaProject* project) {
  if (std::optional<std::string> refusal =
          Release4ProjectRefusal(project, kActiveProjectChangedText)) {
    return {1, {}, std::move(*refusal)};
  }
  if (!model_.project_id.empty() && model_.project_id != kDefaultProjectId) {
    return {0, model_.project_id, {}};
  }
  // The store works on a copy, so a failed attempt leaves model_ and baseline_ unchanged.
  ShowProject copy = model_;
  std::string error;
  bool staged = false;
  const ProjectSyncIdentityGenerator generator = []() -> std::optional<std::string> {
    reaper::SyncRandomResult sampled = SampleRelease4Random(reaper::SyncRandomPurpose::result_key);
    if (sampled.status != 0) return std::nullopt;
    return std::move(sampled.value);
  };
  if (!ProjectStateStore::EnsureProjectSyncIdentity(project, copy, generator, error, &staged) ||
      copy.project_id.empty()) {
    return {1, {}, error.empty() ? std::string("project identity ensure failed") : error};
  }
  if (staged) {
    // Only the identity is new; the read-back copy lost the selection, so it is not taken whole.
    model_.project_id = copy.project_id;
    // The baseline takes the same identity, so that the new value does not look like a difference
    // between it and the model.
    baseline_.project_id = copy.project_id;
    lastChangeCount_ = reaper::GetProjectStateChangeCount(project);
  }
  return {0, copy.project_id, {}};
}

// Replaces the project's model with one a peer produced. Refusal and validation come before the
// commit, so a rejected candidate returns status 1 with nothing written and no view refreshed.
reaper::SyncCandidateCommitResult MainWindow::CommitPeerCandidate(ReaProject* project,
                                                                  ShowProject candidate,
                                                                  bool productChanged) {
  if (std::optional<std::string> refusal =
          Release4ProjectRefusal(project, kActiveProjectChangedText)) {
    return {1, std::move(*refusal)};
  }
  std::string invalid;
  if (!ValidateRelease4Candidate(candidate, invalid)) return {1, std::move(invalid)};
  // Must be copied before the commit is given model_, since the undo record and the native
  // projection both need the earlier state.
  const ShowProject before = model_;
  // A product change gets an undo point and is recorded below; any other candidate is committed as
  // maintenance and leaves no undo record.
  const reaper::ProjectModelCommitResult committed = reaper::CommitProjectModelCandidate(
      project, model_, baseline_, candidate,
      productChanged ? reaper::ProjectModelUndoMode::kUndoPoint
                     : reaper::ProjectModelUndoMode::kMaintenance);
  if (committed.status != reaper::kProjectModelCommitted) return {1, committed.message};
  if (productChanged) {
    RecordVeltracUndoPoint(reaper::kApplyModelCandidateUndoLabel, std::nullopt, std::nullopt,
                           &before, 0, false);
  }
  SyncEventNativeProjection(true, nullptr, &before);
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  // The change count and marker signature are taken after the projection, so they already include
  // what it changed in the project.
  lastChangeCount_ = reaper::GetProjectStateChangeCount(project);
  lastMarkerSignature_ = reaper::BuildNativeMarkerRegionSignature(model_);
  InvalidateWindow();
  return {0, {}};
}

// Opens the product guard, folds the restored model through the server, persists the result and
// ends the guard, in that order. Returns true only if the folded model was persisted here.
bool MainWindow::ApplyRestoredProjectModel(ReaProject* project, bool /*isUndo*/,
                                           ShowProject restored,
                                           const ProjectConfigStatePersist& persist) {
  if (project == nullptr || !server_ || project != reaper::GetCurrentProjectHandle()) {
    return false;
  }
  // A model counts as loaded only once one was read: the empty one before a first load must not
  // lend the restored model its default identity and empty mailboxes, nor a stale one after a
  // failed load.
  const bool loaded = ProjectionTargetsLoadedProject() && ModelLoadedFromCurrentProject();
  // Without a loaded model the restored one serves as its own earlier state, so the fold starts
  // from no difference.
  const ShowProject before = loaded ? model_ : restored;
  if (loaded) {
    // A restore never rolls back the sync identity or the peer mailboxes.
    restored.project_id = before.project_id;
    restored.release4_mailboxes = before.release4_mailboxes;
  }
  reaper::SyncServerProductGuardResult opened =
      reaper::BeginSyncServerProductCommit(*server_, HandleOfProject(project), &before);
  if (opened.status != 0) {
    // The store writes the restored model itself; a peer that keeps its mailbox would then
    // build on a show the project no longer holds, so its session must start again.
    if (opened.reason == "product_guard_busy" && productCommit_) {
      productCommit_->dropPeerSession = true;
    }
    SetStatusMessage(kRestoreNotFoldedText);
    return false;
  }
  // From here each way out must end the guard, as the fold failure and the normal end below both
  // do.
  reaper::SyncServerProductGuard guard = opened.guard;
  reaper::SyncServerProductFoldResult folded = FoldThroughServer(guard, before, before, restored);
  if (folded.status != 0 || !folded.model) {
    // Both flags are true although nothing was persisted here, because the store writes the
    // restored model itself and the peer's view of the show is then outdated.
    reaper::EndSyncServerProductCommit(*server_, guard, true, true);
    SetStatusMessage(kRestoreNotFoldedText);
    return false;
  }
  // Must be computed before folded.model is moved into model_ below.
  const bool treesDiffer = ProjectedTreesDiffer(*folded.model, before);
  // A missing persist callback counts as a failure, so the window keeps its model.
  const bool persisted = persist ? persist(*folded.model) : false;
  if (loaded && persisted) {
    model_ = std::move(*folded.model);
    baseline_ = model_;
  }
  const reaper::SyncServerProductEndResult ended = reaper::EndSyncServerProductCommit(
      *server_, guard, persisted, persisted && folded.projectionChanged);
  // A failed end is only reported: the model is already persisted, so the views are still
  // refreshed and the result stays true.
  if (ended.status != 0) {
    SetStatusMessage(ended.error.empty() ? kRestoreEndFailedText : ended.error.c_str());
  }
  if (loaded && persisted) {
    if (treesDiffer) SyncEventNativeProjection(true, nullptr, &before);
    SyncViewContainers();
    RebuildNavigatorRows();
    InvalidateArrangeOverlay();
    InvalidateWindow();
  }
  return persisted;
}

}  // namespace vlt3
