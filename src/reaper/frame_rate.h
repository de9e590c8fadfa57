// The project frame rate: REAPER's rate as read, and the presets it can be set to.
#pragma once

#include <cstdint>
#include <string>

namespace vlt3::reaper {

struct ProjectFrameRatePreset {
  const char* id;
  const char* label;
  double framesPerSecond;
  bool dropFrame;
  int32_t projfrbase;  // REAPER's project frame-rate base
  int32_t projfrdrop;  // REAPER's drop-frame mode
};

struct ProjectFrameRate {
  double framesPerSecond = 30;
  bool dropFrame = false;
  bool valid = false;  // REAPER reported a usable rate
};

const ProjectFrameRatePreset* GetProjectFrameRatePresets(int* count);
const ProjectFrameRatePreset* FindProjectFrameRatePresetById(const std::string& id);
const ProjectFrameRatePreset* FindMatchingProjectFrameRatePreset(const ProjectFrameRate& rate);
ProjectFrameRate GetProjectFrameRate(double fallbackRate);
// Writes both of REAPER's frame-rate variables, or neither when one cannot be reached.
bool SetProjectFrameRate(const ProjectFrameRatePreset& preset);

}  // namespace vlt3::reaper
