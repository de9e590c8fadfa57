/*
 * Picks default colours for tracks and regions that differ from those already in use.
 * CandidateColor computes a colour from a cycle and a hue slot, and GenerateDefaultColors steps
 * through the candidates, dropping taken ones until it has enough. The public functions differ in
 * which colours they avoid, which palette they use and where they start. Colours are packed with
 * red in the lowest byte, and 0 means no usable colour throughout.
 */
#include "model/colour_palettes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "model/model_lookups.h"

namespace vlt3 {

namespace {

enum class DefaultPaletteKind { kSaturated = 0, kPastel = 1 };

constexpr std::size_t kHueSlots = 15;
constexpr std::size_t kExtraCandidates = 4096;
// Smallest gap between the strongest and weakest channel, which keeps greyish colours out. The gap
// is about value times saturation: the first pastel cycle gives 0.98 * 0.28 * 255, or 70.
constexpr int kMinimumChroma = 28;
constexpr float kHueAdvancePerCycle = 137.508f;

// Single precision throughout, so every build gives the same colours.
struct PaletteParameters {
  // In the order they are handed out, not around the colour wheel, so neighbouring picks lie well
  // apart.
  std::array<float, kHueSlots> hues;
  float baseSaturation;
  float baseValue;
  float saturationStep;
  float valueStep;
  float minSaturation;
  float maxSaturation;
  float minValue;
  float maxValue;
};

// Later cycles use saturations 0.92, 0.88 and 0.84 and values 0.88, 0.91 and 0.94. The limits
// matter once a base or step is changed.
constexpr PaletteParameters kSaturatedParameters = {
    {120, 210, 18, 285, 48, 180, 330, 255, 90, 0, 150, 30, 240, 315, 60},
    0.92f,
    0.88f,
    -0.04f,
    0.03f,
    0.78f,
    0.96f,
    0.78f,
    0.94f};

// Both steps are negative here: the value starts near its upper limit, so variation can only go
// down, to 0.96 and 0.94.
constexpr PaletteParameters kPastelParameters = {
    {165, 275, 35, 205, 320, 95, 15, 245, 55, 185, 295, 135, 225, 345, 75},
    0.28f,
    0.98f,
    -0.03f,
    -0.02f,
    0.18f,
    0.36f,
    0.90f,
    0.99f};

// Keeps the 24 colour bits, so two numbers that differ only above them count as the same colour.
int MaskColor(int color) { return color & 0xFFFFFF; }

// Keeps the order of first appearance; the set only answers whether a colour was met. Black is
// left out before it reaches the set.
void AddUniqueColor(std::vector<int>& list, std::set<int>& seen, int color) {
  const int masked = MaskColor(color);
  if (masked == 0 || !seen.insert(masked).second) {
    return;
  }
  list.push_back(masked);
}

int ToChannel(float channel) {
  // Adding a half rounds to the nearest step: 0.88 becomes 224.4, then 224.9, and is cut to 224.
  const int value = static_cast<int>(channel * 255.0f + 0.5f);
  return std::clamp(value, 0, 255);
}

// The hue selects one of six 60 degree sectors, and the fraction f blends between the sector's two
// edge colours. Hue 120 with saturation 0.92 and value 0.88 falls in sector 2 with f = 0, so p and
// t are both 0.0704 and the result is {18, 224, 18}.
std::array<int, 3> HsvToRgb(float hue, float saturation, float value) {
  // One turn is added, so a negative hue must not lie below -360.
  if (hue < 0.0f) {
    hue += 360.0f;
  }
  const float h = hue / 60.0f;
  const float whole = std::floor(h);
  // The remainder brings a hue of exactly 360 back to sector 0.
  const int sector = static_cast<int>(whole) % 6;
  const float f = h - whole;
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - f * saturation);
  const float t = value * (1.0f - (1.0f - f) * saturation);
  std::array<float, 3> rgb;
  switch (sector) {
    case 0:
      rgb = {value, t, p};
      break;
    case 1:
      rgb = {q, value, p};
      break;
    case 2:
      rgb = {p, value, t};
      break;
    case 3:
      rgb = {p, q, value};
      break;
    case 4:
      rgb = {t, p, value};
      break;
    default:
      rgb = {value, p, q};
      break;
  }
  return {ToChannel(rgb[0]), ToChannel(rgb[1]), ToChannel(rgb[2])};
}

// Cycle 0 gives the table's hues with the base saturation and value. Later cycles reuse the slots
// with turned hues and small variations, so the palette goes on after fifteen colours.
int CandidateColor(const PaletteParameters& parameters, std::size_t cycle, std::size_t slot) {
  float hue = parameters.hues[slot];
  float saturation = parameters.baseSaturation;
  float value = parameters.baseValue;
  if (cycle > 0) {
    // Slot 0 of the saturated table goes from 120 to 257.508 in cycle 1, and in cycle 2 to
    // 395.016, which wraps to 35.016.
    hue = std::fmod(hue + static_cast<float>(cycle) * kHueAdvancePerCycle, 360.0f);
    // Saturation changes from slot to slot and value with every third slot, so nearby slots differ
    // in more than hue.
    saturation = std::clamp(
        parameters.baseSaturation + static_cast<float>(slot % 3) * parameters.saturationStep,
        parameters.minSaturation, parameters.maxSaturation);
    // A cycle has five groups of three slots, and the factor 5 carries the count on across cycles:
    // cycle 1 runs 0, 1, 2, 0, 1 and cycle 2 goes on with 2, 0, 1, 2, 0. The subtraction is
    // unsigned and needs the cycle > 0 check above.
    const std::size_t valueStep = (5 * (cycle - 1) + slot / 3) % 3;
    value = std::clamp(parameters.baseValue + static_cast<float>(valueStep) * parameters.valueStep,
                       parameters.minValue, parameters.maxValue);
  }
  const std::array<int, 3> rgb = HsvToRgb(hue, saturation, value);
  const auto [lowest, highest] = std::minmax_element(rgb.begin(), rgb.end());
  // The caller treats 0 as a candidate to skip.
  if (*highest - *lowest < kMinimumChroma) {
    return 0;
  }
  // {18, 224, 18} becomes 0x12E012.
  return rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
}

// May return fewer than `count` colours, so callers that need one go through FirstOr.
std::vector<int> GenerateDefaultColors(DefaultPaletteKind kind, const std::set<int>& avoid,
                                       std::size_t count, std::size_t startSlot) {
  std::vector<int> colors;
  if (count == 0) {
    return colors;
  }
  const PaletteParameters& parameters =
      kind == DefaultPaletteKind::kSaturated ? kSaturatedParameters : kPastelParameters;
  // Holds the avoided colours and, as the loop goes on, the ones already given, so one insert
  // tests against both.
  std::set<int> taken;
  for (const int color : avoid) {
    taken.insert(MaskColor(color));
  }
  // Bounded, so a crowded palette ends with a shorter list instead of searching on.
  const std::size_t candidates = count + kExtraCandidates;
  for (std::size_t i = 0; i < candidates && colors.size() < count; ++i) {
    // The start slot shifts only the slot, not the cycle: from slot 14 the next candidate is slot
    // 0, still in cycle 0, and all fifteen plain hues are tried before any varied one.
    const int color = CandidateColor(parameters, i / kHueSlots, (startSlot + i) % kHueSlots);
    // Black and white are refused before the insert; only a usable colour that was not taken gets
    // through.
    if (color == 0 || color == 0xFFFFFF || !taken.insert(color).second) {
      continue;
    }
    colors.push_back(color);
  }
  return colors;
}

std::set<int> TrackColors(const Timecode& timecode) {
  std::set<int> colors;
  for (const TimecodeTrack& track : timecode.tracks) {
    if (const int color = MaskColor(track.color); color != 0) {
      colors.insert(color);
    }
  }
  return colors;
}

int FirstOr(const std::vector<int>& colors, int fallback) {
  return colors.empty() ? fallback : colors.front();
}

}  // namespace

// Track colours come first, then range colours, without repeats. An unknown timecode gives an
// empty list.
std::vector<int> GetUsedColorsForTimecode(const ShowProject& project, std::string_view timecodeId) {
  std::vector<int> colors;
  const Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return colors;
  }
  std::set<int> seen;
  for (const TimecodeTrack& track : timecode->tracks) {
    AddUniqueColor(colors, seen, track.color);
  }
  for (const TimeRange& range : timecode->ranges) {
    AddUniqueColor(colors, seen, range.color);
  }
  return colors;
}

std::vector<int> GenerateSaturatedDefaultColors(const std::set<int>& avoid, std::size_t count) {
  return GenerateDefaultColors(DefaultPaletteKind::kSaturated, avoid, count, 0);
}

std::vector<int> GeneratePastelDefaultColors(const std::set<int>& avoid, std::size_t count) {
  return GenerateDefaultColors(DefaultPaletteKind::kPastel, avoid, count, 0);
}

// `count` applies to each of the two generated lists, not to their sum.
TimecodeColorPalette BuildTimecodeColorPalette(const ShowProject& project,
                                               std::string_view timecodeId, std::size_t count) {
  TimecodeColorPalette palette;
  palette.usedColors = GetUsedColorsForTimecode(project, timecodeId);
  std::set<int> avoid(palette.usedColors.begin(), palette.usedColors.end());
  palette.saturatedColors = GenerateSaturatedDefaultColors(avoid, count);
  // Must happen before the pastel call, so that no colour appears in both lists.
  avoid.insert(palette.saturatedColors.begin(), palette.saturatedColors.end());
  palette.pastelColors = GeneratePastelDefaultColors(avoid, count);
  return palette;
}

// Avoids the track colours of every timecode, but not those of ranges.
int GenerateDistinctTrackColor(const ShowProject& project) {
  std::set<int> avoid;
  for (const Timecode& timecode : project.timecodes) {
    avoid.merge(TrackColors(timecode));
  }
  return FirstOr(GenerateDefaultColors(DefaultPaletteKind::kSaturated, avoid, 1, 0),
                 kFallbackTrackColor);
}

// The timecode's position in the project becomes its start slot. An unknown id avoids nothing and
// gets the first saturated colour.
int GenerateDistinctTrackColor(const ShowProject& project, std::string_view timecodeId) {
  for (std::size_t index = 0; index < project.timecodes.size(); ++index) {
    if (project.timecodes[index].id == timecodeId) {
      return GenerateDistinctTrackColor(project.timecodes[index], index);
    }
  }
  return FirstOr(GenerateDefaultColors(DefaultPaletteKind::kSaturated, {}, 1, 0),
                 kFallbackTrackColor);
}

// Avoids only this timecode's tracks, so two timecodes may share a colour, but their first picks
// usually differ: with no tracks, index 2 starts at hue 18. Index 15 wraps round to slot 0.
int GenerateDistinctTrackColor(const Timecode& timecode, std::size_t slotIndex) {
  return FirstOr(GenerateDefaultColors(DefaultPaletteKind::kSaturated, TrackColors(timecode), 1,
                                       slotIndex % kHueSlots),
                 kFallbackTrackColor);
}

// Going through the whole palette keeps the region colour off the timecode's track and range
// colours and off the one saturated colour generated with it.
int GenerateDistinctRegionColor(const ShowProject& project, std::string_view timecodeId) {
  return FirstOr(BuildTimecodeColorPalette(project, timecodeId, 1).pastelColors,
                 kFallbackRegionColor);
}

}  // namespace vlt3
