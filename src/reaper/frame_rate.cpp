#include "reaper/frame_rate.h"

#include <cmath>
#include <iterator>

#include "reaper/reaper_functions.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

constexpr double kRateTolerance = 0.01;

constexpr ProjectFrameRatePreset kProjectFrameRatePresets[] = {
    {"23.976", "23.976", 23.976, false, 24, 2},
    {"24", "24", 24, false, 24, 0},
    {"25", "25", 25, false, 25, 0},
    {"29.97df", "29.97 DF", 29.97, true, 30, 1},
    {"29.97nd", "29.97 ND", 29.97, false, 30, 2},
    {"30", "30", 30, false, 30, 0},
    {"48", "48", 48, false, 48, 0},
    {"50", "50", 50, false, 50, 0},
    {"60", "60", 60, false, 60, 0}};

// Order in which a rate that is not drop frame is matched.
constexpr const char* kNonDropMatchOrder[] = {"23.976", "24", "25", "29.97nd",
                                              "30",     "48", "50", "60"};

// The address of a 4-byte project variable of the current project, or null.
int32_t* ProjectInt32Variable(const char* name) {
  if (!g_reaper.projectconfig_var_getoffs || !g_reaper.projectconfig_var_addr) return nullptr;
  int size = 0;
  int offset = g_reaper.projectconfig_var_getoffs(name, &size);
  if (offset == 0 || size != 4) return nullptr;
  // The current project: REAPER defines no null project here.
  ReaProject* project = g_reaper.EnumProjects ? g_reaper.EnumProjects(-1, nullptr, 0) : nullptr;
  if (!project) return nullptr;
  return static_cast<int32_t*>(g_reaper.projectconfig_var_addr(project, offset));
}

}  // namespace

const ProjectFrameRatePreset* GetProjectFrameRatePresets(int* count) {
  if (count) *count = static_cast<int>(std::size(kProjectFrameRatePresets));
  return kProjectFrameRatePresets;
}

const ProjectFrameRatePreset* FindProjectFrameRatePresetById(const std::string& id) {
  for (const ProjectFrameRatePreset& preset : kProjectFrameRatePresets) {
    if (id == preset.id) return &preset;
  }
  return nullptr;
}

const ProjectFrameRatePreset* FindMatchingProjectFrameRatePreset(const ProjectFrameRate& rate) {
  if (!rate.valid) return nullptr;
  if (rate.dropFrame) {
    return std::fabs(rate.framesPerSecond - 29.97) <= kRateTolerance
               ? FindProjectFrameRatePresetById("29.97df")
               : nullptr;
  }
  for (const char* id : kNonDropMatchOrder) {
    const ProjectFrameRatePreset* preset = FindProjectFrameRatePresetById(id);
    if (std::fabs(rate.framesPerSecond - preset->framesPerSecond) <= kRateTolerance) {
      return preset;
    }
  }
  return nullptr;
}

ProjectFrameRate GetProjectFrameRate(double fallbackRate) {
  ProjectFrameRate result;
  result.framesPerSecond = fallbackRate > 0 ? fallbackRate : 30;
  if (!g_reaper.TimeMap_curFrameRate) return result;
  bool dropFrame = false;
  double rate = g_reaper.TimeMap_curFrameRate(nullptr, &dropFrame);
  if (std::isfinite(rate) && rate > 0) {
    result.framesPerSecond = rate;
    result.dropFrame = dropFrame;
    result.valid = true;
  }
  return result;
}

bool SetProjectFrameRate(const ProjectFrameRatePreset& preset) {
  // Both variables are found before either is written, so the project never ends up with a
  // base from one preset and a drop mode from another.
  int32_t* base = ProjectInt32Variable("projfrbase");
  int32_t* drop = ProjectInt32Variable("projfrdrop");
  if (!base || !drop) return false;
  *base = preset.projfrbase;
  *drop = preset.projfrdrop;
  if (g_reaper.MarkProjectDirty) g_reaper.MarkProjectDirty(nullptr);
  if (g_reaper.UpdateArrange) g_reaper.UpdateArrange();
  return true;
}

}  // namespace vlt3::reaper
