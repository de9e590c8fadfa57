/*
 * Converts doubles to 32-bit integers, handling non-finite input before rounding and clamping.
 */
#include "reaper/reaper_numbers.h"

#include <cmath>
#include <limits>

namespace vlt3::reaper {

int32_t RoundReaperInteger(double value, int32_t fallback) {
  if (!std::isfinite(value)) return fallback;
  const double rounded = std::round(value);
  // Clamping precedes the cast because casting an out-of-range double is undefined; 3e9 gives
  // 2147483647.
  if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace vlt3::reaper
