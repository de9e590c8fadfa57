// The show model of a REAPER project for the main window: the stored model read back, or a new
// one made for a project that has none; REAPER's markers mirrored, plain markers imported and
// projection marker edits adopted on every load; the window's runtime state (selection,
// remembered tracks and cues, cue origins) carried across. The live model is replaced only when
// the whole load succeeded.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "model/product_identity_index.h"
#include "model/show_project.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::reaper {

struct LoadUiProjectModelOptions {
  // Markers the window created and has not yet seen in the model.
  std::set<std::string, std::less<>> pendingNativeGuids;
  // Receives each pending GUID the load left out.
  std::vector<std::string>* heldBackNativeGuids = nullptr;
  bool persistChanges = true;
  bool preserveRuntimeState = true;
  // Only for the project file the live model was last loaded from.
  bool keepModelWhenStateMissing = false;
  bool adoptNativeMarkerMoves = true;  // only with persistChanges
  bool deferBootstrapDuringSync = false;
  // False at the start; after a successful load, whether the marker import changed the model.
  bool* nativeImportChanged = nullptr;
  ProductIdGenerator productIdGenerator;
  // Null: the current project. Another one is loaded from its stored model alone, as the
  // markers and the time offset are read from the current project only.
  ReaProject* project = nullptr;
  bool resetCueOrigins = false;
};

// `message` and `options` may be null.
bool LoadUiProjectModel(ShowProject& live, std::string* message,
                        const LoadUiProjectModelOptions* options = nullptr);

// Forgets every project's cue origins, as when the extension is unloaded.
void ForgetAllCueOrigins();

}  // namespace vlt3::reaper
