// The show model and the per-project UI text stored in a REAPER project: project ext-state,
// the "<VELTRAC3" project chunk that REAPER carries in project files and undo states, pending
// loads, restore counters, selection undo steps and the project's sync identity.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/show_project.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {

inline constexpr char kProjectStateSection[] = "Veltrac3";
inline constexpr char kProjectStateKey[] = "project_state_v1";
inline constexpr char kProjectUiStateKey[] = "project_ui_state_v1";

// Source of a new project sync identity.
using ProjectSyncIdentityGenerator = std::function<std::optional<std::string>()>;
// Stores a restored model for the project the restore runs for; true when it was written.
using ProjectConfigStatePersist = std::function<bool(const ShowProject&)>;
// Applies a model restored from a project file (is-undo false) or an undo state (true); true
// when it took the model and stored it through the persist callback.
using ProjectConfigStateRestoreTransaction = std::function<bool(
    ReaProject* project, bool isUndo, ShowProject restored, ProjectConfigStatePersist persist)>;

// Process-wide, REAPER's user-interface thread only. A null project means the current one.
class ProjectStateStore {
 public:
  static void InitReaperAPI(reaper_plugin_info_t* record);
  static bool IsAvailable();

  static bool HasProjectState(ReaProject* project);
  // Whether a model text is stored, asked of REAPER without copying the text out.
  static bool IsProjectStatePresent(ReaProject* project);
  static bool IsProjectStateLoadPending(ReaProject* project);
  static bool ResolvePendingProjectStateAsMissing(ReaProject* project);

  // `noStoredModel`, when given, tells whether the project had no model yet (the model is then
  // reset to an empty one); callers test it rather than the status text.
  static bool Load(ReaProject* project, ShowProject& model, std::string& status,
                   bool* noStoredModel = nullptr);
  static bool Save(ReaProject* project, const ShowProject& model, std::string& status);
  // The stored model text as `Load` reads it, without reading the model from it. False when it
  // cannot be read (too large); `found` tells whether one is stored.
  static bool ReadStoredModelText(ReaProject* project, std::string& text, bool& found);
  // `staged`, when given, is set only when a new identity was stored and read back into `model`.
  static bool EnsureProjectSyncIdentity(ReaProject* project, ShowProject& model,
                                        const ProjectSyncIdentityGenerator& generator,
                                        std::string& status, bool* staged);
  static bool ClearProjectState(ReaProject* project);
  // Removes only the model, as if none had been stored; the UI state stays.
  static bool ClearProjectModel(ReaProject* project);

  static bool LoadProjectUiState(ReaProject* project, std::string& text, std::string& status);
  static bool SaveProjectUiState(ReaProject* project, const std::string& text, std::string& status);

  static std::uint64_t SelectionUndoStep(ReaProject* project);
  static void AdvanceSelectionUndoStep(ReaProject* project);

  static std::uint64_t ProjectConfigRestoreRevision();
  static std::uint64_t ProjectFileLoadRevision();
  // Advances on every write and clear the store makes to a project's ext-state.
  static std::uint64_t ProjectStateWriteRevision();

  // The record to register under "projectconfig" (and remove with "-projectconfig").
  static project_config_extension_t* ProjectConfigRegistration();
  // An empty hook removes the installed one.
  static void SetProjectConfigStateRestoreTransaction(ProjectConfigStateRestoreTransaction hook);
};

}  // namespace vlt3
