#pragma once

#include <cstdint>
#include <optional>

namespace vlt3 {

// How a cue number is chosen: kinds 1-4 look at the neighbouring events, kinds 5-10 are fixed
// steps.
enum class CuePresetKind : std::int32_t {
  kNone = 0,
  kAuto = 1,
  kRepeat = 2,
  kNextInSequence = 3,
  kNextNumber = 4,
  kStepTenth = 5,
  kStepHalf = 6,
  kStepOne = 7,
  kStepTen = 8,
  kStepHundredth = 9,
  kStepThousandth = 10,
};

// The step of kinds 5-10; nothing for the others.
std::optional<double> CuePresetStep(CuePresetKind kind);

// The first multiple of the step above the base: (floor(base / step + 1e-9) + 1) * step. Not
// clamped.
double NextMultipleOfStep(double base, double step);

}  // namespace vlt3
