// Number text of the UI: what is typed into time fields and what the formatters write. Never
// consults the process locale, since REAPER may run with a comma decimal point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlt3::ui {

// True for the C locale's white space: space, tab, line feed, vertical tab, form feed, return.
bool IsCWhiteSpace(char c);

// Reads a decimal number at the start of `text` as strtod does in the C locale (leading white
// space, one sign, digits with an optional point, an optional exponent) and returns how many
// bytes it took, 0 when no number starts there. Hexadecimal forms, "inf" and "nan" are not
// numbers here. A value beyond the double range reads as the largest finite double of its sign,
// one below the smallest normal as 0, so the result is always finite.
std::size_t ReadDecimalPrefix(std::string_view text, double& value);

// Appends `value` as printf "%.<precision>f" writes it in the C locale.
void AppendFixed(std::string& out, double value, int precision);
// Appends "%.3f" of `value` without trailing zeros and without a bare point (2.500 -> 2.5).
void AppendTrimmedFixed3(std::string& out, double value);
// Appends `value` in decimal, left-padded with zeros to at least `width` digits.
void AppendPaddedInteger(std::string& out, std::int64_t value, int width);

}  // namespace vlt3::ui
