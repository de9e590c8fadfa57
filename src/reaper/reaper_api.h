// The extension's access to REAPER's functions: fetched once by name, tested at every call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::reaper {

// Fetches every REAPER function the wrappers use through the record's lookup. Never fails:
// a name REAPER does not know leaves its function missing.
void InitAPI(reaper_plugin_info_t* record);

// Groups marker, region and ruler-lane writes under one suspension of REAPER's UI refresh
// and one timeline redraw at the outermost end.
class NativeMarkerRegionMutationBatch {
 public:
  NativeMarkerRegionMutationBatch();
  ~NativeMarkerRegionMutationBatch();
  NativeMarkerRegionMutationBatch(const NativeMarkerRegionMutationBatch&) = delete;
  NativeMarkerRegionMutationBatch& operator=(const NativeMarkerRegionMutationBatch&) = delete;

 private:
  bool active = false;
};

// Redraws the timeline after a marker, region, selection or lane write, or defers the
// redraw to the end of the open batch.
void RefreshTimelineAfterNativeWrite();
// Advances whenever the extension writes markers, regions or ruler lanes, runs an undo step or
// binds the API again: a reading of the markers kept from before is no longer REAPER's.
void NoteNativeMarkerRegionWrite();
std::uint64_t NativeMarkerRegionWriteEpoch();

void UpdateArrange();
void UpdateTimeline();
void MarkProjectDirty();
void MarkProjectDirtyForProject(ReaProject* project);
bool IsProjectDirty();

// Finds the project a named-project save would write: its handle and file path. False with
// the reason otherwise.
bool ResolveProjectForNamedSave(ReaProject* project, ReaProject** resolved, std::string* path,
                                std::string* message);
bool CanSaveNamedProjectToDiskForProject(ReaProject* project, std::string* message);

bool HasExtState(const char* section, const char* key);
std::string GetExtState(const char* section, const char* key);
void SetExtState(const char* section, const char* key, const char* value, bool persist);

// A writable zero-terminated copy of a text for REAPER's get/set string calls.
std::vector<char> MutableStringBuffer(std::string_view text);

// Size of the zero-filled buffers texts are read into from REAPER.
inline constexpr int kReaperTextBufferSize = 4096;

}  // namespace vlt3::reaper
