// The product commit that brackets every edit of the live model: the server's one guard, the
// mutation context that gives new objects their product ids, the fold into the peer mailbox, and
// the end that tells the server whether the peer saw a change.
#include <utility>

#include "main_window/main_window.h"
#include "main_window/sync_server_status.h"
#include "reaper/state_commit.h"

namespace vlt3 {

namespace {

constexpr char kServerUnavailableText[] = "MA Update server is unavailable";
constexpr char kProductEditFoldFailedText[] = "Product edit could not be folded";
constexpr char kProductEndFailedText[] = "MA Update session failed closed after a Product edit";
constexpr char kConfirmationNotPersistedText[] = "MA confirmation buffer could not be persisted";

std::uint64_t HandleOfProject(ReaProject* project) {
  return reinterpret_cast<std::uint64_t>(project);
}

}  // namespace

ReaProject* MainWindow::CurrentRelease4ProjectHandle() const {
  return reaper::GetCurrentProjectHandle();
}

// Stores the commit only as the last step, so a false return leaves nothing open and the reason in
// error. No commit may be open on entry, since the assignment would replace it without ending its
// guard; ProductCommitScope and BeginShellProductEdit test for that first.
bool MainWindow::BeginRelease4ProductCommit(std::string& error) {
  if (!server_) {
    error = kServerUnavailableText;
    return false;
  }
  ReaProject* project = CurrentRelease4ProjectHandle();
  if (std::optional<std::string> refusal = Release4ProjectRefusal(project, kProjectChangedText)) {
    error = std::move(*refusal);
    return false;
  }
  // The live model is handed over as it is: the project check above is the current-product
  // hook's, and the server only reads it, so opening folds nothing into the live model.
  reaper::SyncServerProductGuardResult opened =
      reaper::BeginSyncServerProductCommit(*server_, HandleOfProject(project), &model_);
  // A zero status without a context is refused as well, because the edits that follow take their
  // mutation context from the commit.
  if (opened.status != 0 || !opened.context) {
    error = opened.reason.empty() ? std::string(kProductEditUnavailableText)
                                  : std::string(kProductEditUnavailableText) + ": " + opened.reason;
    return false;
  }
  Release4ProductCommit commit;
  commit.project = project;
  commit.guard = opened.guard;
  commit.context = std::move(opened.context);
  if (failProductIdPublicationsForTesting_) commit.context->FailPublicationsForTesting();
  // A full copy of the model before the edit. The fold compares the edited model with it, and a
  // failed paste into REAPER is rolled back to it.
  commit.before = model_;
  commit.confirmationText = std::move(opened.peerId);
  productCommit_ = std::move(commit);
  return true;
}

void MainWindow::EndRelease4ProductCommit(bool committed, bool changed) {
  commitOpenedByEditGate_ = false;
  shellEditOpenedCommit_ = false;
  // The two opener flags are already cleared at this point, so they cannot outlive the commit,
  // even when there was none.
  if (!productCommit_) return;
  Release4ProductCommit commit = std::move(*productCommit_);
  // Reset before the server is told, so the window no longer shows an open commit while the guard
  // is being ended.
  productCommit_.reset();
  if (!server_) return;
  if (commit.dropPeerSession) {
    // The project took a model the peer mailbox was not told of: the peer starts again.
    committed = true;
    changed = true;
  }
  const reaper::SyncServerProductEndResult ended =
      reaper::EndSyncServerProductCommit(*server_, commit.guard, committed, changed);
  if (ended.status != 0) {
    SetStatusMessage(ended.error.empty() ? kProductEndFailedText : ended.error.c_str());
  }
}

// The edit counts as committed when changed is set, and the peer's view as changed only when
// projectionChanged is set too. Changed without a projection change gives (true, false); no change
// gives (false, false) whatever projectionChanged says.
void MainWindow::EndOpenProductCommitWithItsFlags() {
  if (!productCommit_) return;
  const bool changed = productCommit_->changed;
  EndRelease4ProductCommit(changed, changed && productCommit_->projectionChanged);
}

void MainWindow::ReleaseRelease4ProductCommit() {
  if (productCommit_) {
    EndOpenProductCommitWithItsFlags();
  } else {
    commitOpenedByEditGate_ = false;
    shellEditOpenedCommit_ = false;
  }
}

// Dereferences server_ without a test, so the caller must have checked it, as
// FoldRelease4ProductCandidate does.
reaper::SyncServerProductFoldResult MainWindow::FoldThroughServer(
    const reaper::SyncServerProductGuard& guard, const ShowProject& reference,
    const ShowProject& base, const ShowProject& edited) {
  if (failProductFoldsForTesting_) {
    reaper::SyncServerProductFoldResult refused;
    refused.reason = "fold refused for testing";
    return refused;
  }
  return reaper::FoldSyncServerProductChange(*server_, guard, reference, base, edited);
}

std::optional<ShowProject> MainWindow::FoldRelease4ProductCandidate(const ShowProject& edited,
                                                                    bool& projectionChanged,
                                                                    std::string& error) {
  // Set first, so a refused fold reports no projection change.
  projectionChanged = false;
  if (!productCommit_ || !server_) {
    error = kProductEditUnavailableText;
    return std::nullopt;
  }
  // The model from before the edit serves as both reference and base. It lives inside
  // productCommit_, so the commit has to stay open during the fold.
  const ShowProject& before = productCommit_->before;
  reaper::SyncServerProductFoldResult folded =
      FoldThroughServer(productCommit_->guard, before, before, edited);
  if (folded.status != 0 || !folded.model) {
    error = folded.reason.empty() ? std::string(kProductEditFoldFailedText)
                                  : std::string(kProductEditFoldFailedText) + ": " + folded.reason;
    return std::nullopt;
  }
  projectionChanged = folded.projectionChanged;
  return std::move(folded.model);
}

// The result says whether the model was edited, not whether the peer learned of it: a refused fold
// or a failed save still returns true, with the problem in the status line. Without an open
// commit, changed comes back as given.
bool MainWindow::FinishGuardedInPlaceProductChange(ProductCommitScope& scope, bool changed) {
  if (!productCommit_) return changed;
  // Ends the commit only if this scope opened it; a borrowed one keeps its flags for the outer
  // owner to end.
  const auto endOwned = [&] {
    if (!scope.Owns()) return;
    if (productCommit_) {
      EndOpenProductCommitWithItsFlags();
    } else {
      commitOpenedByEditGate_ = false;
      shellEditOpenedCommit_ = false;
    }
  };
  if (!changed) {
    endOwned();
    return false;
  }
  // Set before the fold, so that a fold that fails still ends the commit as committed.
  productCommit_->changed = true;
  bool projectionChanged = false;
  std::string error;
  std::optional<ShowProject> folded =
      FoldRelease4ProductCandidate(model_, projectionChanged, error);
  if (!folded) {
    // REAPER holds the edit but the peer mailbox does not: the peer must start again.
    if (productCommit_) productCommit_->projectionChanged = true;
    SetStatusMessage(error.c_str());
    endOwned();
    return true;
  }
  if (productCommit_->confirmationText) {
    const reaper::ProjectModelCommitResult committed =
        reaper::CommitProjectModelCandidate(productCommit_->project, model_, baseline_, *folded,
                                            reaper::ProjectModelUndoMode::kMaintenance);
    if (committed.status != reaper::kProjectModelCommitted) {
      // The stored mailbox lacks the fold just as above.
      if (productCommit_) productCommit_->projectionChanged = true;
      if (scope.Owns()) ReleaseRelease4ProductCommit();
      SetStatusMessage(committed.message.empty() ? kConfirmationNotPersistedText
                                                 : committed.message.c_str());
      return true;
    }
  }
  // The OR keeps a true left by an earlier edit in the same commit when this fold changed nothing
  // for the peer.
  if (productCommit_) productCommit_->projectionChanged |= projectionChanged;
  endOwned();
  return true;
}

// An open commit is reused without setting shellEditOpenedCommit_, so ReleaseShellProductEdit
// leaves it to its owner. The returned context belongs to the commit and must not be used after it
// ends.
ModelMutationContext* MainWindow::BeginShellProductEdit(std::string& error) {
  if (productCommit_) return productCommit_->context.get();
  if (!BeginRelease4ProductCommit(error)) return nullptr;
  shellEditOpenedCommit_ = true;
  return productCommit_->context.get();
}

void MainWindow::ReleaseShellProductEdit() {
  if (!shellEditOpenedCommit_) return;
  if (productCommit_) {
    EndOpenProductCommitWithItsFlags();
  } else {
    shellEditOpenedCommit_ = false;
  }
}

// Nested scopes borrow: when a commit is open the scope is ok but does not own it, and its release
// then does nothing.
MainWindow::ProductCommitScope::ProductCommitScope(MainWindow& window) : window_(window) {
  if (window_.productCommit_) {
    ok_ = true;
    return;
  }
  ok_ = owns_ = window_.BeginRelease4ProductCommit(error_);
}

// Leaving early without setting changed ends an owned commit as uncommitted, so error paths can
// simply return.
MainWindow::ProductCommitScope::~ProductCommitScope() { Release(); }

// Looked up on every call, so it gives null once the commit has ended, even while the scope still
// lives.
ModelMutationContext* MainWindow::ProductCommitScope::Context() const {
  return window_.productCommit_ ? window_.productCommit_->context.get() : nullptr;
}

const ShowProject* MainWindow::ProductCommitScope::BeforeProduct() const {
  return window_.productCommit_ ? &window_.productCommit_->before : nullptr;
}

void MainWindow::ProductCommitScope::Release() {
  if (!owns_) return;
  // Cleared before the end call, so the destructor does nothing after an explicit Release.
  ok_ = owns_ = false;
  window_.EndOpenProductCommitWithItsFlags();
}

}  // namespace vlt3
