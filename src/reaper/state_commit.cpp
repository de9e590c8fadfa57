/*
 * Stores a show model in a REAPER project along three paths. An undo-point commit runs the native
 * action, saves the model, marks the project dirty and runs the after-save callback inside one
 * undo block. A transaction saves first and publishes its undo point afterwards, running its
 * restore step when apply or save fails, while a maintenance commit saves without touching undo.
 * Steps write their `failure` text only when they fail, and exceptions from actions, callbacks and
 * the store's save become false results. Entry points without a project argument forward a null
 * one.
 */
#include "reaper/state_commit.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/native_markers.h"
#include "reaper/reaper_api.h"
#include "reaper/reaper_functions.h"
#include "reaper/undo_block.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

constexpr char kDescriptionRequired[] = "Project commit description is required";
constexpr char kActionFailed[] = "REAPER action failed";
constexpr char kSaveFailed[] = "Project model save failed";
constexpr char kAfterSaveFailed[] = "After-save step failed";
constexpr char kCandidateCommitFailed[] = "Project model candidate commit failed";

void SetMessage(std::string* message, std::string text) {
  if (message) *message = std::move(text);
}

// "<what>: <exception text>", or "<what> with an unknown exception".
std::string DescribeCurrentException(const char* what) {
  try {
    // Rethrows the exception being handled, so this may only be called from inside a catch block;
    // elsewhere a bare throw ends the process. With kSaveFailed and an exception text of "disk
    // full" the result is "Project model save failed: disk full".
    throw;
  } catch (const std::exception& error) {
    return std::string(what) + ": " + error.what();
  } catch (...) {
    return std::string(what) + " with an unknown exception";
  }
}

bool RunReaperSideAction(const ReaperSideAction& action, std::string& failure) {
  // An empty std::function throws when called, so it is sorted out first and counts as success.
  // `failure` stays untouched then.
  if (!action) return true;
  try {
    if (action()) return true;
    failure = kActionFailed;
  } catch (...) {
    failure = DescribeCurrentException(kActionFailed);
  }
  return false;
}

// An exception or a false answer counts as false.
bool RunTransactionStep(const std::function<bool()>& step) {
  // Unlike RunReaperSideAction, an empty step fails here: a transaction without a restore or
  // verify step can then never report a verified restore. An empty apply is accepted by the caller
  // before it gets here.
  if (!step) return false;
  try {
    return step();
  } catch (...) {
    return false;
  }
}

// The store's own text on failure, so that callers can show why.
bool SaveModel(ReaProject* project, const ShowProject& model, std::string& failure) {
  std::string status;
  // Stays false when Save throws, so an exception and a refusal share the failure path below.
  bool saved = false;
  try {
    saved = ProjectStateStore::Save(project, model, status);
  } catch (...) {
    status = DescribeCurrentException(kSaveFailed);
  }
  // Text that a successful save leaves in `status` is dropped; a refusal without any text still
  // gets a reason.
  if (!saved) failure = status.empty() ? kSaveFailed : status;
  return saved;
}

// The save changes no marker: a marker reading kept before it stays good.
bool SaveModelAndMarkDirty(ReaProject* project, const ShowProject& model, std::string& failure) {
  const bool carry = HasKeptNativeMarkerRegionReading();
  // Read before the save and the dirty mark, since both may move the count and the carry needs the
  // value from before them. It is the current project's count, whichever project is saved. The -1
  // is a filler that is never passed on, because the carry below runs under the same condition.
  const int32_t before = carry ? GetProjectStateChangeCount(nullptr) : -1;
  if (!SaveModel(project, model, failure)) return false;
  MarkProjectDirtyForProject(project);
  if (carry) CarryKeptNativeMarkerRegionReadingOver(before);
  return true;
}

// What the project stored before a commit, kept only where a later step can still fail: its
// model text, or that it had none. The text is read into a model only when the commit fails.
struct StoredBefore {
  bool absent = false;
  std::optional<std::string> text;
};

// Gives one of three states, which RunAfterSave acts on: a text is saved back, `absent` clears the
// stored model, and neither leaves the new model in place.
StoredBefore LoadStoredModel(ReaProject* project) {
  StoredBefore before;
  try {
    std::string text;
    bool found = false;
    if (!ProjectStateStore::ReadStoredModelText(project, text, found) || !found) {
      before.absent = true;
      return before;
    }
    before.text = std::move(text);
  } catch (...) {
    // Neither known: the failed commit then leaves what it stored.
  }
  return before;
}

std::optional<ShowProject> ReadStoredModel(const StoredBefore& before) {
  if (!before.text) return std::nullopt;
  try {
    ShowProject stored;
    std::string status;
    // A text that does not deserialize gives no model and `absent` is false as well, so
    // RunAfterSave then takes neither of its branches.
    if (ProjectStateCodec::Deserialize(*before.text, stored, status)) return stored;
  } catch (...) {
    // Unreadable: the failed commit then leaves what it stored.
  }
  return std::nullopt;
}

bool RunAfterSave(ReaProject* project, const AfterSaveCallback& afterSave,
                  const StoredBefore& previous, std::string& failure) {
  if (!afterSave) return true;
  try {
    afterSave();
    return true;
  } catch (...) {
    failure = DescribeCurrentException(kAfterSaveFailed);
  }
  // The commit failed, so the project must not keep its model.
  if (std::optional<ShowProject> model = ReadStoredModel(previous)) {
    // The outcome of putting the old model back goes into its own string, so that the caller still
    // sees why the callback failed. The project was already marked dirty by the commit, so a plain
    // SaveModel is enough.
    std::string ignored;
    SaveModel(project, *model, ignored);
  } else if (previous.absent) {
    ProjectStateStore::ClearProjectModel(project);
  }
  return false;
}

// Either function is enough for PublishUndoPoint, which silently does nothing without both. The
// transaction asks this before its first write, so that it never stores a change it cannot give an
// undo point.
bool CanPublishUndoPoint() {
  return g_reaper.Undo_OnStateChangeEx2 || g_reaper.Undo_OnStateChange2;
}

void PublishUndoPoint(ReaProject* project, const char* description) {
  // The Ex2 form is preferred because it takes the undo flags that say which state is recorded;
  // the -1 names no particular track.
  if (g_reaper.Undo_OnStateChangeEx2) {
    g_reaper.Undo_OnStateChangeEx2(project, description, kUndoStateFlags, -1);
  } else if (g_reaper.Undo_OnStateChange2) {
    g_reaper.Undo_OnStateChange2(project, description);
  }
}

void WriteChangeCount(ReaProject* project, int32_t* changeCount) {
  if (changeCount) *changeCount = GetProjectStateChangeCount(project);
}

void RunRestoreStep(const ReaperActionTransaction& transaction,
                    ProjectStateTransactionResult& result) {
  result.restoreAttempted = true;
  result.restored = RunTransactionStep(transaction.restore);
  // Verification runs only after a restore that reported success, so restoreVerified implies
  // restored, and restored implies restoreAttempted.
  result.restoreVerified = result.restored && RunTransactionStep(transaction.verifyRestore);
}

std::string DescribeUndoStep(const char* (*ask)(ReaProject*)) {
  if (!ask) return {};
  const char* text = nullptr;
  ReaProject* current = g_reaper.EnumProjects ? g_reaper.EnumProjects(-1, nullptr, 0) : nullptr;
  text = ask(current);
  // The second question, with a null project, is asked only when the first named a real handle and
  // brought no text. Without a handle the first call already used null. The text is copied at
  // once, so the result does not depend on REAPER's buffer.
  if ((!text || !*text) && current) text = ask(nullptr);
  return text ? std::string(text) : std::string();
}

}  // namespace

bool CommitProjectStateChange(const ShowProject& model, const char* description,
                              int32_t* changeCount, std::string* message) {
  return CommitProjectStateChangeWithReaperActionForProject(nullptr, model, description, {},
                                                            changeCount, {}, message);
}

bool CommitProjectStateChangeForProject(ReaProject* project, const ShowProject& model,
                                        const char* description, int32_t* changeCount,
                                        std::string* message) {
  return CommitProjectStateChangeWithReaperActionForProject(project, model, description, {},
                                                            changeCount, {}, message);
}

bool CommitProjectStateChangeWithReaperAction(const ShowProject& model, const char* description,
                                              const ReaperSideAction& action, int32_t* changeCount,
                                              std::string* message) {
  return CommitProjectStateChangeWithReaperActionForProject(nullptr, model, description, action,
                                                            changeCount, {}, message);
}

bool CommitProjectStateChangeWithReaperActionForProject(
    ReaProject* project, const ShowProject& model, const char* description,
    const ReaperSideAction& action, int32_t* changeCount, const AfterSaveCallback& afterSave,
    std::string* message) {
  // Refused before the block opens or the action runs, so the project is untouched and
  // `changeCount` keeps its old value.
  if (!description || !*description) {
    SetMessage(message, kDescriptionRequired);
    return false;
  }
  const std::string failedLabel = std::string(description) + kFailedCommitUndoLabelSuffix;
  ReaperUndoBlock block(project, true);
  // Covers an exception that leaves before End: the destructor then closes the block under the
  // failed label, for example "Add cue (failed)" for "Add cue".
  block.SetAbandonLabel(failedLabel);
  // Remembered now because End clears the open state, and the fallback after it has to know
  // whether a block existed.
  const bool blockBegun = block.IsOpen();

  std::string failure;
  bool committed = false;
  if (RunReaperSideAction(action, failure)) {
    // The old text has to be read before the save overwrites it. Without a callback nothing can
    // fail after the save, so the read is spared.
    const StoredBefore previous = afterSave ? LoadStoredModel(project) : StoredBefore{};
    if (SaveModelAndMarkDirty(project, model, failure)) {
      committed = RunAfterSave(project, afterSave, previous, failure);
    }
  }

  // Ended after the callback and its possible rollback, so that they belong to the same undo step
  // as the save. Does nothing when no block was opened.
  block.End(committed ? description : failedLabel.c_str());
  // Replaces the missing block with a single undo point. With a block this would add a second one
  // for the same change, and a failed commit without a block gets none.
  if (!blockBegun && committed) PublishUndoPoint(project, description);
  // Read after the undo point is made, so that the caller's count already includes it.
  WriteChangeCount(project, changeCount);
  if (committed) UpdateArrange();
  SetMessage(message, committed ? std::string() : failure);
  return committed;
}

ProjectStateTransactionResult CommitProjectStateTransactionWithReaperAction(
    ShowProject& model, const char* description, const ReaperActionTransaction& transaction,
    int32_t* changeCount) {
  return CommitProjectStateTransactionWithReaperActionForProject(nullptr, model, description,
                                                                 transaction, changeCount);
}

ProjectStateTransactionResult CommitProjectStateTransactionWithReaperActionForProject(
    ReaProject* project, ShowProject& model, const char* description,
    const ReaperActionTransaction& transaction, int32_t* changeCount) {
  ProjectStateTransactionResult result;
  if (!description || !*description) {
    result.message = "Project transaction description is required";
    return result;
  }
  if (!CanPublishUndoPoint()) {
    result.message = "REAPER undo publication API is unavailable";
    return result;
  }
  // A transaction without an apply step is a plain save with an undo point.
  result.actionSucceeded = !transaction.apply || RunTransactionStep(transaction.apply);
  if (!result.actionSucceeded) {
    // A failed apply may have written part of its work, so the restore runs although nothing was
    // saved.
    RunRestoreStep(transaction, result);
    result.message = result.restoreVerified
                         ? "REAPER action failed; prior native state was restored"
                         : "REAPER action failed and prior native state could not be verified";
    WriteChangeCount(project, changeCount);
    return result;
  }
  std::string failure;
  // The undo point comes only after a successful save, so a failed one adds no entry to REAPER's
  // history.
  if (SaveModel(project, model, failure)) {
    MarkProjectDirtyForProject(project);
    PublishUndoPoint(project, description);
    WriteChangeCount(project, changeCount);
    UpdateArrange();
    result.committed = true;
    return result;
  }
  result.message = failure;
  // Without an apply step this transaction made no native change, so there is nothing to restore.
  // Otherwise an unverified restore is appended, as in "Project model save failed; prior native
  // state could not be verified".
  if (transaction.apply) {
    RunRestoreStep(transaction, result);
    if (!result.restoreVerified) result.message += "; prior native state could not be verified";
  }
  WriteChangeCount(project, changeCount);
  return result;
}

bool CommitProjectStateMaintenanceChangeWithReaperAction(const ShowProject& model,
                                                         const ReaperSideAction& action,
                                                         int32_t* changeCount,
                                                         std::string* message) {
  return CommitProjectStateMaintenanceChangeWithReaperActionForProject(nullptr, model, action,
                                                                       changeCount, message);
}

bool CommitProjectStateMaintenanceChangeWithReaperActionForProject(ReaProject* project,
                                                                   const ShowProject& model,
                                                                   const ReaperSideAction& action,
                                                                   int32_t* changeCount,
                                                                   std::string* message) {
  std::string failure;
  const bool saved =
      RunReaperSideAction(action, failure) && SaveModelAndMarkDirty(project, model, failure);
  WriteChangeCount(project, changeCount);
  SetMessage(message, saved ? std::string() : failure);
  return saved;
}

ProjectModelCommitResult CommitProjectModelCandidate(ReaProject* project, ShowProject& live,
                                                     ShowProject& baseline,
                                                     const ShowProject& candidate,
                                                     ProjectModelUndoMode mode) {
  ProjectModelCommitResult result;
  std::string failure;
  // Stays false for a mode value that matches neither case, which is then reported as a failed
  // commit.
  bool committed = false;
  switch (mode) {
    case ProjectModelUndoMode::kUndoPoint:
      committed = CommitProjectStateChangeWithReaperActionForProject(
          project, candidate, kApplyModelCandidateUndoLabel, {}, nullptr, {}, &failure);
      break;
    case ProjectModelUndoMode::kMaintenance:
      committed = CommitProjectStateMaintenanceChangeWithReaperActionForProject(
          project, candidate, {}, nullptr, &failure);
      break;
  }
  if (!committed) {
    // Neither `live` nor `baseline` has been changed at this point, so the caller can go on with
    // the model it had.
    result.model = live;
    result.message = kCandidateCommitFailed;
    if (!failure.empty()) result.message += ": " + failure;
    return result;
  }
  // Both are replaced only once the project holds the candidate, so the models in memory never run
  // ahead of the stored one.
  live = candidate;
  baseline = candidate;
  result.status = kProjectModelCommitted;
  result.model = candidate;
  return result;
}

bool SaveNamedProjectToDiskForProject(ReaProject* project, std::string* message) {
  std::string ignored;
  // Redirects a null pointer to a local string, so the writes below need no test.
  if (!message) message = &ignored;
  ReaProject* resolved = nullptr;
  std::string path;
  if (!ResolveProjectForNamedSave(project, &resolved, &path, message)) return false;
  // Saves the handle that was resolved, not the argument, which may be null. The false asks REAPER
  // not to force a "save as" dialog.
  g_reaper.Main_SaveProject(resolved, false);
  // Main_SaveProject returns nothing, so the dirty flag serves as the evidence that the save took
  // place. When REAPER lacks IsProjectDirty, the save counts as done.
  if (g_reaper.IsProjectDirty && g_reaper.IsProjectDirty(resolved) != 0) {
    *message = "REAPER project remained dirty after saving its generated sync identity";
    return false;
  }
  *message = "Saved generated project sync identity to the REAPER project file";
  return true;
}

int32_t GetProjectStateChangeCount(ReaProject* project) {
  return g_reaper.GetProjectStateChangeCount ? g_reaper.GetProjectStateChangeCount(project) : -1;
}

int32_t GetProjectStateChangeCount() { return GetProjectStateChangeCount(nullptr); }

std::string GetCurrentProjectIdentity() {
  if (!g_reaper.EnumProjects) return {};
  std::vector<char> path(kReaperTextBufferSize, '\0');
  ReaProject* project = g_reaper.EnumProjects(-1, path.data(), kReaperTextBufferSize);
  // Guarantees a terminator even when the path fills the whole buffer.
  path.back() = '\0';
  char handle[32];
  std::snprintf(handle, sizeof(handle), "%p", static_cast<void*>(project));
  // With an empty path the text ends in the bar, and the handle alone tells such projects apart.
  return std::string(handle) + "|" + path.data();
}

ReaProject* GetCurrentProjectHandle() {
  return g_reaper.EnumProjects ? g_reaper.EnumProjects(-1, nullptr, 0) : nullptr;
}

bool IsCurrentProject(ReaProject* project) {
  ReaProject* current = GetCurrentProjectHandle();
  return project == nullptr || current == nullptr || project == current;
}

std::string GetUndoDescription() { return DescribeUndoStep(g_reaper.Undo_CanUndo2); }

std::string GetRedoDescription() { return DescribeUndoStep(g_reaper.Undo_CanRedo2); }

}  // namespace vlt3::reaper
