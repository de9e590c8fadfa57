// The whole-text integer reader of typed table cells: no trailing text, no locale.
#pragma once

#include <string_view>

namespace vlt3 {

// White space trimmed, then an optional sign and base-10 digits over the whole text. Accepts a
// value from `minimum` to the largest int and stores it; leaves `value` alone otherwise.
bool ParseStrictInt(std::string_view text, int minimum, int& value);

}  // namespace vlt3
