// Previewed actions that are applied only while their preview still fits the project: an anchor
// taken when the preview opens (project, model and selection), a candidate model prepared under
// it, and one commit of that candidate. Also the commit that turns a candidate into one REAPER
// undo point together with the projection of its events onto REAPER's markers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"
#include "reaper/native_markers.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::reaper {

inline constexpr char kSetEventTimesUndoLabel[] = "VLT3: Set event times";
inline constexpr char kProjectionBindingsNotPersisted[] =
    "Native projection bindings were not persisted";

struct ActionTransactionAnchor {
  std::string projectIdentity;  // an empty identity never matches
  std::string modelFingerprint;
  std::string selectionFingerprint;
  std::string actionKey;
};

struct ActionCandidateMutationResult {
  bool accepted = false;  // nothing was refused
  bool changed = false;   // the candidate differs
  std::string message;
};

enum class ActionTransactionStatus : int32_t {
  kPrepared = 0,
  kNoChanges = 1,
  kStale = 2,
  kMutationFailed = 3,
  kCommitFailed = 4,
  kCommitted = 5,
  kAlreadyConsumed = 6,
};

struct ActionTransactionResult {
  ActionTransactionStatus status = ActionTransactionStatus::kStale;
  std::string message;
};

struct PreparedActionTransaction {
  std::string projectIdentity;
  std::string modelFingerprint;
  std::string selectionFingerprint;
  std::string actionKey;
  ShowProject candidate;
  bool consumed = false;
};

struct ProjectActionCommitReceipt {
  bool committed = false;
  int32_t changeCount = -1;        // REAPER's project state change count after the commit
  std::vector<std::string> texts;  // GUIDs of the markers the projection created
  std::string message;             // empty when the model, projection and bindings were stored
};

struct ProjectActionProjectionReceipt {
  bool committed = false;
  int32_t changeCount = -1;
  std::vector<std::string> texts;
  std::string message;
};

using ActionMutation = std::function<ActionCandidateMutationResult(ShowProject& candidate)>;
using ActionContextMutation =
    std::function<ActionCandidateMutationResult(ShowProject& candidate, ModelMutationContext&)>;
using ActionCommit = std::function<bool(ShowProject& candidate, std::string& message)>;
// `previous` is a copy of the live model taken just before the call.
using ActionHostCommit = std::function<bool(void* host, const ShowProject& previous,
                                            ShowProject& candidate, std::string& message)>;

// The focused surface, then per selection kind its ids in byte order, primary and anchor, each
// text written as its length, ":" and the text.
std::string BuildSelectionFingerprint(const SelectionModel& selection);
// "multi-event-time|fps=" and the frame rate as "%.17g" writes it, in every locale.
std::string BuildMultiEventTimeActionKey(double framesPerSecond);

ActionTransactionAnchor CaptureActionTransactionAnchor(const ShowProject& model,
                                                       const std::string& projectIdentity,
                                                       const std::string& actionKey);
// The model fingerprint is computed only once identity and key matched.
bool ActionTransactionAnchorMatches(const ActionTransactionAnchor& anchor, const ShowProject& model,
                                    const std::string& projectIdentity,
                                    const std::string& actionKey);

// Runs the mutation on a copy of the live model; the live model never changes. An empty
// mutation leaves `prepared` as it was; otherwise it is reset first.
ActionTransactionResult PrepareActionTransaction(const ActionTransactionAnchor& anchor,
                                                 const ShowProject& live,
                                                 const std::string& projectIdentity,
                                                 const std::string& actionKey,
                                                 const ActionMutation& mutation,
                                                 PreparedActionTransaction& prepared);
ActionTransactionResult PrepareActionTransaction(
    const ActionTransactionAnchor& anchor, const ShowProject& live,
    const std::string& projectIdentity, const std::string& actionKey, ModelMutationContext& context,
    const ActionContextMutation& mutation, PreparedActionTransaction& prepared);

// Commits the prepared candidate at most once, whatever the outcome, and only while its anchor
// still matches the live model. The candidate takes the live project id and peer mailboxes; the
// live model changes only on success.
ActionTransactionResult CommitActionTransaction(PreparedActionTransaction& prepared,
                                                ShowProject& live,
                                                const std::string& projectIdentity,
                                                const std::string& actionKey,
                                                const ActionCommit& commit);
ActionTransactionResult CommitActionTransaction(PreparedActionTransaction& prepared,
                                                ShowProject& live,
                                                const std::string& projectIdentity,
                                                const std::string& actionKey, void* host,
                                                const ActionHostCommit& commit);

// One REAPER undo point labelled `description` holding the candidate's model text, its
// projected markers and lanes and the bindings the projection wrote into the candidate.
ProjectActionCommitReceipt CommitActionCandidateWithEventProjection(ShowProject& candidate,
                                                                    const ShowProject& previous,
                                                                    const char* description);
// The same; the list is not consulted.
ProjectActionCommitReceipt CommitActionCandidateWithEventProjection(
    ShowProject& candidate, const ShowProject& previous, const char* description,
    const std::vector<NativeMarkerRegionProperties>& observed);

// Reconciles the projection of a committed model, with the markers of `previous` still known as
// the projection's, then stores the bindings it wrote without an undo point of their own; the
// bindings are stored even when the projection reports a failure, since its markers exist. A
// project other than the current one is refused, as the projection writes the current one's
// markers.
ProjectActionProjectionReceipt ProjectCommittedActionEventProjection(ReaProject* project,
                                                                     ShowProject& model,
                                                                     const ShowProject& previous);

}  // namespace vlt3::reaper
