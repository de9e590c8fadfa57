/*
 * Holds the step size of each fixed-step preset kind and the rounding that moves a number up to a
 * step's next multiple.
 */
#include "model/cue_preset_kind.h"

#include <cmath>

#include "model/validation_policies.h"

namespace vlt3 {

std::optional<double> CuePresetStep(CuePresetKind kind) {
  switch (kind) {
    case CuePresetKind::kStepTenth:
      return 0.1;
    case CuePresetKind::kStepHalf:
      return 0.5;
    case CuePresetKind::kStepOne:
      return 1.0;
    case CuePresetKind::kStepTen:
      return 10.0;
    case CuePresetKind::kStepHundredth:
      return 0.01;
    case CuePresetKind::kStepThousandth:
      return 0.001;
    default:
      return std::nullopt;
  }
}

double NextMultipleOfStep(double base, double step) {
  // 0.3 / 0.1 comes out just below 3; the epsilon lifts it, giving 0.4.
  return (std::floor(base / step + kModelEpsilon) + 1.0) * step;
}

}  // namespace vlt3
