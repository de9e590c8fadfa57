/*
 * Holds the process-wide table of REAPER function pointers and wrappers that test a pointer before
 * calling through it, so a missing function becomes a no-op, an empty value or a failure result.
 * InitAPI fills the table and has to run before the wrappers can reach REAPER. Marker and lane
 * writes meet in three shared variables: the batch depth, a pending-redraw flag and the write
 * epoch. RefreshTimelineAfterNativeWrite advances the epoch at once, but while a batch is open it
 * leaves the redraw to the outermost destructor.
 */
#include "reaper/reaper_api.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "reaper/reaper_functions.h"

namespace vlt3::reaper {

namespace detail {
ReaperFunctions g_reaper;
}  // namespace detail

namespace {

using detail::g_reaper;

int g_nativeMarkerRegionMutationBatchDepth = 0;
// Set by writes inside an open batch; the outermost destructor turns any number of them into one
// redraw.
bool g_nativeMarkerRegionTimelineDirty = false;
std::uint64_t g_nativeMarkerRegionWriteEpoch = 0;

void RedrawTimelineAndArrange() {
  if (g_reaper.UpdateTimeline) g_reaper.UpdateTimeline();
  if (g_reaper.UpdateArrange) g_reaper.UpdateArrange();
}

}  // namespace

// The table is built locally and assigned whole, so a repeated call, or one with a null record,
// leaves no pointer from an earlier binding.
void InitAPI(reaper_plugin_info_t* record) {
  detail::ReaperFunctions fetched;
  if (record && record->GetFunc) {
// Each entry of the list becomes one lookup by its own name, cast to the matching Fn type.
#define VLT3_REAPER_FUNCTION(name) \
  fetched.name = reinterpret_cast<sdk::name##Fn>(record->GetFunc(#name));
#include "reaper/reaper_function_list.inc"
#undef VLT3_REAPER_FUNCTION
  }
  g_reaper = fetched;
  g_nativeMarkerRegionMutationBatchDepth = 0;
  g_nativeMarkerRegionTimelineDirty = false;
  NoteNativeMarkerRegionWrite();
}

void NoteNativeMarkerRegionWrite() { ++g_nativeMarkerRegionWriteEpoch; }

std::uint64_t NativeMarkerRegionWriteEpoch() { return g_nativeMarkerRegionWriteEpoch; }

NativeMarkerRegionMutationBatch::NativeMarkerRegionMutationBatch() {
  active = false;
  // The post-increment yields the depth before this batch: 0 for the outermost, 1 or more for
  // nested ones, which leave REAPER's refresh counter alone.
  int depth = g_nativeMarkerRegionMutationBatchDepth++;
  if (depth == 0 && g_reaper.PreventUIRefresh) g_reaper.PreventUIRefresh(1);
  active = true;
}

NativeMarkerRegionMutationBatch::~NativeMarkerRegionMutationBatch() {
  if (!active) return;
  if (--g_nativeMarkerRegionMutationBatchDepth > 0) return;
  // Balances the constructor's 1 before redrawing, so this batch's own suspension is already
  // lifted when the redraw is requested.
  if (g_reaper.PreventUIRefresh) g_reaper.PreventUIRefresh(-1);
  if (g_nativeMarkerRegionTimelineDirty) {
    g_nativeMarkerRegionTimelineDirty = false;
    RedrawTimelineAndArrange();
  }
}

void RefreshTimelineAfterNativeWrite() {
  // Advanced even inside a batch: the markers have already changed, only the drawing waits.
  NoteNativeMarkerRegionWrite();
  if (g_nativeMarkerRegionMutationBatchDepth > 0) {
    g_nativeMarkerRegionTimelineDirty = true;
    return;
  }
  RedrawTimelineAndArrange();
}

void UpdateArrange() {
  if (g_reaper.UpdateArrange) g_reaper.UpdateArrange();
}

void UpdateTimeline() {
  if (g_reaper.UpdateTimeline) {
    g_reaper.UpdateTimeline();
  } else if (g_reaper.UpdateArrange) {
    g_reaper.UpdateArrange();
  }
}

void MarkProjectDirty() { MarkProjectDirtyForProject(nullptr); }

void MarkProjectDirtyForProject(ReaProject* project) {
  if (g_reaper.MarkProjectDirty) g_reaper.MarkProjectDirty(project);
}

bool IsProjectDirty() { return g_reaper.IsProjectDirty && g_reaper.IsProjectDirty(nullptr) != 0; }

bool ResolveProjectForNamedSave(ReaProject* project, ReaProject** resolved, std::string* path,
                                std::string* message) {
  *resolved = nullptr;
  path->clear();
  if (!g_reaper.EnumProjects) {
    *message = "REAPER project enumeration is unavailable";
    return false;
  }
  if (!g_reaper.Main_SaveProject) {
    *message = "REAPER project save API is unavailable";
    return false;
  }
  std::vector<char> buffer(kReaperTextBufferSize, '\0');
  if (project) {
    constexpr int kMaxProjectTabs = 1 << 16;
    for (int index = 0; index < kMaxProjectTabs; ++index) {
      // Cleared for each tab so that no path from the previous one remains.
      std::fill(buffer.begin(), buffer.end(), '\0');
      ReaProject* candidate = g_reaper.EnumProjects(index, buffer.data(), kReaperTextBufferSize);
      if (!candidate) break;
      // The caller's handle is only compared, so one that matches no open tab ends as an
      // unavailable project.
      if (candidate == project) {
        *resolved = candidate;
        break;
      }
    }
  } else {
    *resolved = g_reaper.EnumProjects(-1, buffer.data(), kReaperTextBufferSize);
  }
  if (!*resolved) {
    *message = "the target REAPER project is unavailable";
    return false;
  }
  *path = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
  // Here the project is already resolved although the result is false, so callers must go by the
  // result and not by the handle.
  if (path->empty()) {
    *message = "save the REAPER project before its first MA Update";
    return false;
  }
  message->clear();
  return true;
}

bool CanSaveNamedProjectToDiskForProject(ReaProject* project, std::string* message) {
  ReaProject* resolved = nullptr;
  std::string path;
  return ResolveProjectForNamedSave(project, &resolved, &path, message);
}

bool HasExtState(const char* section, const char* key) {
  return g_reaper.HasExtState && g_reaper.HasExtState(section, key);
}

std::string GetExtState(const char* section, const char* key) {
  if (!g_reaper.GetExtState) return {};
  const char* value = g_reaper.GetExtState(section, key);
  return value ? std::string(value) : std::string();
}

void SetExtState(const char* section, const char* key, const char* value, bool persist) {
  if (g_reaper.SetExtState) g_reaper.SetExtState(section, key, value, persist);
}

std::vector<char> MutableStringBuffer(std::string_view text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  return buffer;
}

}  // namespace vlt3::reaper
