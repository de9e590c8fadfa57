/*
 * Runs a model change in two steps, preview and commit, and refuses the commit if anything it was
 * based on has moved in between. An anchor records project identity, model fingerprint, selection
 * fingerprint and action key; preparing checks it and applies the mutation to a copy, and
 * committing checks it again before the copy replaces the live model. The second half is the
 * commit used with REAPER: it saves the candidate, projects its events onto native markers and
 * makes sure that new marker bindings are stored too.
 */
#include "reaper/action_transactions.h"

#include <charconv>
#include <exception>
#include <system_error>
#include <utility>

#include "persistence/project_state_codec.h"
#include "reaper/event_projection.h"
#include "reaper/projection_reconcile.h"
#include "reaper/state_commit.h"

namespace vlt3::reaper {
namespace {

constexpr char kNoChanges[] = "Action made no changes";
constexpr char kStale[] = "Action preview is stale; reopen it before applying";
constexpr char kMutationUnavailable[] = "Action mutation is unavailable";
constexpr char kMutationRefused[] = "Action mutation was refused";
constexpr char kMutationUnknownException[] = "Action mutation failed with an unknown exception";
constexpr char kCommitUnavailable[] = "Action commit is unavailable";
constexpr char kCommitFailed[] = "Action commit failed";
constexpr char kCommitUnknownException[] = "Action commit failed with an unknown exception";
constexpr char kAlreadyConsumed[] = "Action transaction was already consumed";
constexpr char kSaveFailed[] = "Project model save failed";
constexpr char kProjectionNeedsCurrentProject[] =
    "Native projection reaches only the current REAPER project";

// The buffer holds any 64-bit integer, which takes at most 20 characters with its sign. If the
// conversion failed, nothing would be appended.
template <typename Integer>
void AppendInteger(std::string& out, Integer value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), value);
  out.append(digits, ec == std::errc() ? end : digits);
}

// The length prefix keeps joined texts distinct: "a" and "bc" become "1:a2:bc", while "ab" and "c"
// become "2:ab1:c". Ids may therefore contain any character, including the separators.
void AppendLengthPrefixed(std::string& out, const std::string& text) {
  AppendInteger(out, text.size());
  out += ':';
  out += text;
}

ActionTransactionResult Result(ActionTransactionStatus status, std::string message) {
  return ActionTransactionResult{status, std::move(message)};
}

std::string OrDefault(std::string text, const char* fallback) {
  return text.empty() ? std::string(fallback) : std::move(text);
}

void ResetPrepared(PreparedActionTransaction& prepared) { prepared = PreparedActionTransaction{}; }

// Rebuilds the anchor from the values saved at preparation, so that the commit is checked by the
// same function as the preview.
ActionTransactionAnchor AnchorOf(const PreparedActionTransaction& prepared) {
  return ActionTransactionAnchor{prepared.projectIdentity, prepared.modelFingerprint,
                                 prepared.selectionFingerprint, prepared.actionKey};
}

// The shared body of both prepare forms; `run` calls the mutation on the candidate.
template <typename Run>
ActionTransactionResult PrepareWith(const ActionTransactionAnchor& anchor, const ShowProject& live,
                                    const std::string& projectIdentity,
                                    const std::string& actionKey,
                                    PreparedActionTransaction& prepared, Run&& run) {
  // Cleared before the anchor check, so a stale, refused or unchanged outcome leaves no candidate
  // from an earlier preview behind.
  ResetPrepared(prepared);
  if (!ActionTransactionAnchorMatches(anchor, live, projectIdentity, actionKey)) {
    return Result(ActionTransactionStatus::kStale, kStale);
  }
  // The mutation gets a full copy, so one that throws or is refused halfway leaves the live model
  // as it was.
  ShowProject candidate = live;
  ActionCandidateMutationResult mutation;
  try {
    mutation = run(candidate);
  } catch (const std::exception& error) {
    return Result(ActionTransactionStatus::kMutationFailed, error.what());
  } catch (...) {
    return Result(ActionTransactionStatus::kMutationFailed, kMutationUnknownException);
  }
  // Acceptance is tested before change: a refused mutation is reported as failed even if it also
  // says that it changed nothing.
  if (!mutation.accepted) {
    return Result(ActionTransactionStatus::kMutationFailed,
                  OrDefault(std::move(mutation.message), kMutationRefused));
  }
  if (!mutation.changed) {
    return Result(ActionTransactionStatus::kNoChanges,
                  OrDefault(std::move(mutation.message), kNoChanges));
  }
  // Filled in only for an accepted, changing mutation. The fingerprints describe the model before
  // the mutation, because that is what the live model must still look like at commit time.
  prepared.projectIdentity = anchor.projectIdentity;
  prepared.modelFingerprint = anchor.modelFingerprint;
  prepared.selectionFingerprint = anchor.selectionFingerprint;
  prepared.actionKey = anchor.actionKey;
  prepared.candidate = std::move(candidate);
  return Result(ActionTransactionStatus::kPrepared, std::move(mutation.message));
}

// The shared body of both commit forms; `run` calls the commit with the candidate and the
// message and returns its answer.
template <typename Run>
ActionTransactionResult CommitWith(PreparedActionTransaction& prepared, ShowProject& live,
                                   const std::string& projectIdentity, const std::string& actionKey,
                                   Run&& run) {
  if (prepared.consumed) {
    return Result(ActionTransactionStatus::kAlreadyConsumed, kAlreadyConsumed);
  }
  // Set before the stale check and the commit call, so a transaction gets one attempt whatever its
  // outcome. It also stops a second commit of the same transaction from inside the commit
  // callback. After a stale or failed result the action must be prepared again.
  prepared.consumed = true;
  if (!ActionTransactionAnchorMatches(AnchorOf(prepared), live, projectIdentity, actionKey)) {
    return Result(ActionTransactionStatus::kStale, kStale);
  }
  // The peer mailboxes are outside the fingerprint and may have moved on since the preview.
  prepared.candidate.project_id = live.project_id;
  prepared.candidate.release4_mailboxes = live.release4_mailboxes;
  std::string message;
  bool committed = false;
  // An exception counts as a failed commit. Its text replaces anything the callback had already
  // written to the message.
  try {
    committed = run(prepared.candidate, message);
  } catch (const std::exception& error) {
    message = error.what();
    committed = false;
  } catch (...) {
    message = kCommitUnknownException;
    committed = false;
  }
  if (!committed) {
    return Result(ActionTransactionStatus::kCommitFailed,
                  OrDefault(std::move(message), kCommitFailed));
  }
  // The live model changes only after the commit has reported success. The callback receives the
  // candidate by non-const reference, so whatever it writes there, such as new marker bindings,
  // arrives in the live model as well.
  live = std::move(prepared.candidate);
  // A moved-from model has no dependable content, so it is replaced by an empty one.
  prepared.candidate = ShowProject{};
  return Result(ActionTransactionStatus::kCommitted, std::move(message));
}

}  // namespace

// Writes the focused surface and then each entity kind with its ids, primary id and anchor id.
// With surface 2 and kind 0 holding "a" and "bc", primary "a" and no anchor, the text starts
// "2|0:2:1:a2:bc1:a0:|". Empty kinds are written too: an empty kind 1 gives "1:0:0:0:|".
std::string BuildSelectionFingerprint(const SelectionModel& selection) {
  std::string text;
  AppendInteger(text, static_cast<int>(selection.FocusedSurface()));
  text += '|';
  for (std::size_t kind = 0; kind < kSelectionEntityKindCount; ++kind) {
    const SelectionBucket& bucket = selection.Bucket(static_cast<SelectionEntityKind>(kind));
    AppendInteger(text, kind);
    text += ':';
    AppendInteger(text, bucket.ids.size());
    text += ':';
    // std::set orders std::string as memcmp does: ascending bytes.
    for (const std::string& id : bucket.ids) AppendLengthPrefixed(text, id);
    AppendLengthPrefixed(text, bucket.primaryId);
    AppendLengthPrefixed(text, bucket.anchorId);
    text += '|';
  }
  return text;
}

// The frame rate is part of the key, so a preview made at one rate is stale at another. Seventeen
// significant digits tell any two different doubles apart: 25 gives "fps=25", while 29.97 gives
// "fps=29.969999999999999".
std::string BuildMultiEventTimeActionKey(double framesPerSecond) {
  std::string key = "multi-event-time|fps=";
  char digits[64];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), framesPerSecond,
                                       std::chars_format::general, 17);
  key.append(digits, ec == std::errc() ? end : digits);
  return key;
}

ActionTransactionAnchor CaptureActionTransactionAnchor(const ShowProject& model,
                                                       const std::string& projectIdentity,
                                                       const std::string& actionKey) {
  return ActionTransactionAnchor{projectIdentity, ProjectStateCodec::ComputeFingerprint(model),
                                 BuildSelectionFingerprint(model.selection), actionKey};
}

// An empty project identity matches nothing, not even another empty one. The plain string
// comparisons come first, so the model and selection fingerprints are computed only when identity
// and action key agree.
bool ActionTransactionAnchorMatches(const ActionTransactionAnchor& anchor, const ShowProject& model,
                                    const std::string& projectIdentity,
                                    const std::string& actionKey) {
  if (anchor.projectIdentity.empty() || anchor.projectIdentity != projectIdentity) return false;
  if (anchor.actionKey != actionKey) return false;
  if (anchor.modelFingerprint != ProjectStateCodec::ComputeFingerprint(model)) return false;
  return anchor.selectionFingerprint == BuildSelectionFingerprint(model.selection);
}

ActionTransactionResult PrepareActionTransaction(const ActionTransactionAnchor& anchor,
                                                 const ShowProject& live,
                                                 const std::string& projectIdentity,
                                                 const std::string& actionKey,
                                                 const ActionMutation& mutation,
                                                 PreparedActionTransaction& prepared) {
  // A missing mutation is refused before `prepared` is touched, unlike the failures inside the
  // shared body, which leave it reset.
  if (!mutation) return Result(ActionTransactionStatus::kMutationFailed, kMutationUnavailable);
  return PrepareWith(anchor, live, projectIdentity, actionKey, prepared,
                     [&](ShowProject& candidate) { return mutation(candidate); });
}

// Only the model is copied for the preview. The context is passed on by reference, so what the
// mutation does to it remains even when the candidate is discarded.
ActionTransactionResult PrepareActionTransaction(
    const ActionTransactionAnchor& anchor, const ShowProject& live,
    const std::string& projectIdentity, const std::string& actionKey, ModelMutationContext& context,
    const ActionContextMutation& mutation, PreparedActionTransaction& prepared) {
  if (!mutation) return Result(ActionTransactionStatus::kMutationFailed, kMutationUnavailable);
  return PrepareWith(anchor, live, projectIdentity, actionKey, prepared,
                     [&](ShowProject& candidate) { return mutation(candidate, context); });
}

ActionTransactionResult CommitActionTransaction(PreparedActionTransaction& prepared,
                                                ShowProject& live,
                                                const std::string& projectIdentity,
                                                const std::string& actionKey,
                                                const ActionCommit& commit) {
  // A missing commit function is refused without consuming the transaction, so it can still be
  // committed by a later call.
  if (!commit) return Result(ActionTransactionStatus::kCommitFailed, kCommitUnavailable);
  return CommitWith(
      prepared, live, projectIdentity, actionKey,
      [&](ShowProject& candidate, std::string& message) { return commit(candidate, message); });
}

ActionTransactionResult CommitActionTransaction(PreparedActionTransaction& prepared,
                                                ShowProject& live,
                                                const std::string& projectIdentity,
                                                const std::string& actionKey, void* host,
                                                const ActionHostCommit& commit) {
  if (!commit) return Result(ActionTransactionStatus::kCommitFailed, kCommitUnavailable);
  return CommitWith(prepared, live, projectIdentity, actionKey,
                    [&](ShowProject& candidate, std::string& message) {
                      // The live model still holds the state before the action at this point. The
                      // copy gives the commit a fixed picture of it, which stays the same even if
                      // the host changes the live model during the call.
                      const ShowProject previous = live;
                      return commit(host, previous, candidate, message);
                    });
}

namespace {

// `storedAsIs`: the project stores the model as it is given, so that a pass that changes no
// binding leaves nothing to store again.
ProjectActionProjectionReceipt ProjectEventsOfStoredModel(ReaProject* project, ShowProject& model,
                                                          const ShowProject& previous,
                                                          bool storedAsIs) {
  ProjectActionProjectionReceipt receipt;
  // The projection writes the current project's markers; another project's show projected there
  // would bind the current tab's markers.
  if (!IsCurrentProject(project)) {
    receipt.message = kProjectionNeedsCurrentProject;
    return receipt;
  }
  // The marker GUIDs known before the action are handed to the reconcile pass along with the new
  // model, which may no longer mention some of them.
  const NativeMarkerRegionGuidSet previousGuids = CollectEventProjectionNativeGuids(previous);
  // Starts as true so that the model is stored unless the pass explicitly reports that it changed
  // nothing.
  bool modelChanged = true;
  const EventNativeProjectionResult projection =
      ReconcileEventNativeProjection(model, previousGuids, {}, modelChanged);
  // The created GUIDs are reported before the bindings are stored, so the caller learns of them
  // even if storing fails.
  receipt.texts = projection.createdGuids;
  // A failing pass may already have created markers and bound them: without these bindings the
  // next load would take those markers for the user's and the next pass would duplicate them.
  int32_t changeCount = -1;
  // Storing is skipped only if the project already holds this very model and the pass left it
  // alone; the current change count is then read directly. Otherwise the model is stored, even
  // after a pass that reported a problem.
  if (storedAsIs && !modelChanged) {
    receipt.committed = true;
    changeCount = GetProjectStateChangeCount(project);
  } else {
    receipt.committed = CommitProjectStateMaintenanceChangeWithReaperActionForProject(
        project, model, {}, &changeCount);
  }
  receipt.changeCount = changeCount;
  // A projection problem and a failed store are separate outcomes. A receipt can be committed and
  // still carry a status message, and when both go wrong the two texts are joined with "; ".
  if (!projection.status.empty()) {
    receipt.message = projection.status;
    if (!receipt.committed) {
      receipt.message += "; ";
      receipt.message += kProjectionBindingsNotPersisted;
    }
  } else if (!receipt.committed) {
    receipt.message = kProjectionBindingsNotPersisted;
  }
  return receipt;
}

}  // namespace

// The projection runs as a callback of the save and works on the same candidate, so new bindings
// end up in the model the caller keeps. The save alone decides `committed`; trouble in the
// projection reaches the caller through the message.
ProjectActionCommitReceipt CommitActionCandidateWithEventProjection(ShowProject& candidate,
                                                                    const ShowProject& previous,
                                                                    const char* description) {
  ProjectActionCommitReceipt receipt;
  ProjectActionProjectionReceipt inner;
  int32_t changeCount = -1;
  const bool committed = CommitProjectStateChangeWithReaperActionForProject(
      nullptr, candidate, description, {}, &changeCount,
      [&] { inner = ProjectEventsOfStoredModel(nullptr, candidate, previous, true); });
  receipt.changeCount = changeCount;
  // After a failed save the receipt carries just the change count and the save message, without
  // results from the projection.
  if (!committed) {
    receipt.message = kSaveFailed;
    return receipt;
  }
  receipt.committed = true;
  receipt.texts = std::move(inner.texts);
  receipt.message = std::move(inner.message);
  return receipt;
}

// The observed markers are not used; the call gives the same result as the form without them.
ProjectActionCommitReceipt CommitActionCandidateWithEventProjection(
    ShowProject& candidate, const ShowProject& previous, const char* description,
    const std::vector<NativeMarkerRegionProperties>& /*observed*/) {
  return CommitActionCandidateWithEventProjection(candidate, previous, description);
}

// For a model that was committed separately. Passing false makes the pass store the model even
// when no binding changed, as the project is not assumed to hold it already. If the project is not
// the current one, nothing is projected or stored and the receipt says why.
ProjectActionProjectionReceipt ProjectCommittedActionEventProjection(ReaProject* project,
                                                                     ShowProject& model,
                                                                     const ShowProject& previous) {
  return ProjectEventsOfStoredModel(project, model, previous, false);
}

}  // namespace vlt3::reaper
