// Commits of the show model into the REAPER project: each change is stored through the
// project state store and becomes exactly one REAPER undo point, together with what a
// REAPER-side action wrote. Also the project's identity, handle, change count, undo labels
// and the save of a named project.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/show_project.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::reaper {

// Writes on REAPER's side of a commit (markers, frame rate, ...); true when it did its work.
// An empty one succeeds.
using ReaperSideAction = std::function<bool()>;
// Runs after a successful save, still inside the undo block.
using AfterSaveCallback = std::function<void()>;

struct ReaperActionTransaction {
  std::function<bool()> apply;
  std::function<bool()> restore;        // puts REAPER's prior native state back
  std::function<bool()> verifyRestore;  // confirms that the restore took
};

struct ProjectStateTransactionResult {
  bool committed = false;
  bool actionSucceeded = false;
  bool restoreAttempted = false;
  bool restored = false;
  bool restoreVerified = false;
  std::string message;
};

enum class ProjectModelUndoMode : int32_t { kUndoPoint = 0, kMaintenance = 1 };

inline constexpr int32_t kProjectModelCommitted = 0;
inline constexpr int32_t kProjectModelCommitFailed = 1;

struct ProjectModelCommitResult {
  int32_t status = kProjectModelCommitFailed;
  ShowProject model;  // the candidate after success, a copy of the live model after failure
  std::string message;
};

inline constexpr char kApplyModelCandidateUndoLabel[] = "VLT3: Apply Product model candidate";
// Appended to the undo label of a commit that failed after its undo block was begun, so that
// REAPER's history never shows a failed change under the label of a done one.
inline constexpr char kFailedCommitUndoLabelSuffix[] = " (failed)";

// The undo-point commits. A null project is REAPER's current one. `changeCount` (optional)
// receives REAPER's project state change count afterwards, -1 when REAPER cannot say.
// `message` (optional) is cleared on success and says why on failure: the store's refusal, a
// failed or throwing action, a throwing after-save callback. An undo block that was begun is
// always ended; after a failure with the label plus kFailedCommitUndoLabelSuffix, and a model
// that an after-save callback failed behind is put back to what was stored before.
bool CommitProjectStateChange(const ShowProject& model, const char* description,
                              int32_t* changeCount, std::string* message = nullptr);
bool CommitProjectStateChangeForProject(ReaProject* project, const ShowProject& model,
                                        const char* description, int32_t* changeCount,
                                        std::string* message = nullptr);
bool CommitProjectStateChangeWithReaperAction(const ShowProject& model, const char* description,
                                              const ReaperSideAction& action, int32_t* changeCount,
                                              std::string* message = nullptr);
bool CommitProjectStateChangeWithReaperActionForProject(
    ReaProject* project, const ShowProject& model, const char* description,
    const ReaperSideAction& action, int32_t* changeCount, const AfterSaveCallback& afterSave,
    std::string* message = nullptr);

// Publishes its undo point only after the state was stored; a failed apply or save runs the
// transaction's restore.
ProjectStateTransactionResult CommitProjectStateTransactionWithReaperAction(
    ShowProject& model, const char* description, const ReaperActionTransaction& transaction,
    int32_t* changeCount);
ProjectStateTransactionResult CommitProjectStateTransactionWithReaperActionForProject(
    ReaProject* project, ShowProject& model, const char* description,
    const ReaperActionTransaction& transaction, int32_t* changeCount);

// Stores the model without an undo point of its own.
bool CommitProjectStateMaintenanceChangeWithReaperAction(const ShowProject& model,
                                                         const ReaperSideAction& action,
                                                         int32_t* changeCount,
                                                         std::string* message = nullptr);
bool CommitProjectStateMaintenanceChangeWithReaperActionForProject(ReaProject* project,
                                                                   const ShowProject& model,
                                                                   const ReaperSideAction& action,
                                                                   int32_t* changeCount,
                                                                   std::string* message = nullptr);

// On success the live and the baseline model both become the candidate.
ProjectModelCommitResult CommitProjectModelCandidate(ReaProject* project, ShowProject& live,
                                                     ShowProject& baseline,
                                                     const ShowProject& candidate,
                                                     ProjectModelUndoMode mode);

bool SaveNamedProjectToDiskForProject(ReaProject* project, std::string* message);

int32_t GetProjectStateChangeCount(ReaProject* project);
int32_t GetProjectStateChangeCount();
// The current project's handle and file path: "<handle>|<path>"; empty without REAPER's
// project enumeration.
std::string GetCurrentProjectIdentity();
ReaProject* GetCurrentProjectHandle();
// Whether REAPER's functions that take no project reach this one: null names the current
// project, and without a current project to compare with every project is taken for it.
bool IsCurrentProject(ReaProject* project);
// Labels of REAPER's next undo and redo steps, or empty texts.
std::string GetUndoDescription();
std::string GetRedoDescription();

}  // namespace vlt3::reaper
