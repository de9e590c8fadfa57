// How numbers read from REAPER's info calls become fields.
#pragma once

#include <cstdint>

namespace vlt3::reaper {

// Not finite: the fallback; otherwise rounded half away from zero, clamped to 32 bits.
int32_t RoundReaperInteger(double value, int32_t fallback);

}  // namespace vlt3::reaper
