#pragma once

#include <set>
#include <string_view>
#include <vector>

#include "model/show_project.h"

namespace vlt3 {

// Colours are 24-bit RGB packed as red + 256 * green + 65536 * blue; 0 means none.
inline constexpr int kFallbackTrackColor = 0x12E012;
inline constexpr int kFallbackRegionColor = 0xE8FAB4;

struct TimecodeColorPalette {
  std::vector<int> usedColors;
  std::vector<int> saturatedColors;
  std::vector<int> pastelColors;
};

// Colours of the timecode's tracks, then of its regions, masked to 24 bits, each once, without 0.
std::vector<int> GetUsedColorsForTimecode(const ShowProject& project, std::string_view timecodeId);

// Up to `count` colours not in `avoid`; shorter when the candidates run out.
std::vector<int> GenerateSaturatedDefaultColors(const std::set<int>& avoid, std::size_t count);
std::vector<int> GeneratePastelDefaultColors(const std::set<int>& avoid, std::size_t count);

// The pastel list also avoids the saturated colours just generated.
TimecodeColorPalette BuildTimecodeColorPalette(const ShowProject& project,
                                               std::string_view timecodeId, std::size_t count);

// Automatic colours of new tracks and regions.
int GenerateDistinctTrackColor(const ShowProject& project);
// Starts at the slot of the timecode's place in the project, so timecodes differ in their first
// colour.
int GenerateDistinctTrackColor(const ShowProject& project, std::string_view timecodeId);
int GenerateDistinctTrackColor(const Timecode& timecode, std::size_t slotIndex);
int GenerateDistinctRegionColor(const ShowProject& project, std::string_view timecodeId);

}  // namespace vlt3
