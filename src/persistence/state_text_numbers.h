#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Number text of the model state text. Never consults the process locale: REAPER may run with a
// comma decimal point, and a stored text must read back the same everywhere.
namespace vlt3 {

// As printf "%.10g" writes it in the C locale; a value that ten digits cannot carry exactly is
// written with the fewest digits that read back to it.
void AppendStateReal(std::string& out, double value);
// The same text written at `out`, which has room for `kStateRealMaxChars`; returns its end.
inline constexpr std::size_t kStateRealMaxChars = 32;
char* WriteStateReal(char* out, double value);
void AppendStateInteger(std::string& out, std::int64_t value);
void AppendStateUnsigned(std::string& out, std::uint64_t value);

// Read as strtol does in the C locale (leading white space, one sign), over the whole text,
// and only values that fit in 32 signed bits.
bool ParseStateInt(std::string_view text, int& value);
// Read as strtoull does over the whole text, at most `maximum`; any minus sign is refused.
bool ParseStateUnsigned(std::string_view text, std::uint64_t maximum, std::uint64_t& value);
// Read as strtod does in the C locale (white space, sign, decimal, exponent and hex forms) over
// the whole text; overflow, underflow and non-finite values are refused.
bool ParseStateReal(std::string_view text, double& value);

}  // namespace vlt3
