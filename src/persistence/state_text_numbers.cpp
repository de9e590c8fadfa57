#include "persistence/state_text_numbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

namespace vlt3 {
namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void SkipSpace(std::string_view& text) {
  while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
}

// Takes one leading sign; returns true when it was a minus.
bool TakeSign(std::string_view& text) {
  if (text.empty()) return false;
  if (text.front() == '+') {
    text.remove_prefix(1);
    return false;
  }
  if (text.front() == '-') {
    text.remove_prefix(1);
    return true;
  }
  return false;
}

// Digits only, at least one, without wrapping past `limit`.
bool ReadDigits(std::string_view digits, std::uint64_t limit, std::uint64_t& value) {
  value = 0;
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (!IsDigit(c)) return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (digit > limit || value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// The powers of ten that are exact doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Decimals, with or without an exponent, whose digits make a whole number of at most 2^53 and
// whose power of ten is at most 22 either way: both are exact doubles, so one multiplication or
// division rounds correctly and gives what a full parser gives. Model times and cue numbers are
// all of this form. `value` is set only on success; any other text is left to the full parser.
inline bool TryParseExactDecimal(std::string_view text, double& value) {
  constexpr int kLargestPower = static_cast<int>(std::size(kPowersOfTen)) - 1;
  constexpr std::uint64_t kLargestExactWhole = std::uint64_t{1} << 53;
  // Nineteen digits cannot wrap a 64-bit whole number.
  constexpr std::ptrdiff_t kMostDigits = 19;
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint64_t digits = 0;
  const char* const wholeStart = p;
  for (; p != end && IsDigit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
  std::ptrdiff_t digitCount = p - wholeStart;
  int exponent = 0;
  if (p != end && *p == '.') {
    const char* const fractionStart = ++p;
    for (; p != end && IsDigit(*p); ++p) {
      digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    digitCount += p - fractionStart;
    exponent = -static_cast<int>(p - fractionStart);
  }
  // Too many digits could have wrapped; those are refused before the value is used.
  if (digitCount == 0 || digitCount > kMostDigits) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    const char* const exponentStart = p;
    int written = 0;
    for (; p != end && IsDigit(*p) && written <= 2 * kLargestPower + kMostDigits; ++p) {
      written = written * 10 + (*p - '0');
    }
    if (p == exponentStart) return false;
    exponent += negative ? -written : written;
  }
  if (p != end || digits > kLargestExactWhole) return false;
  if (exponent < -kLargestPower || exponent > kLargestPower) return false;
  const auto whole = static_cast<double>(digits);
  // Whole numbers need no division (a division by one changes nothing).
  value = exponent >= 0 ? whole * kPowersOfTen[exponent] : whole / kPowersOfTen[-exponent];
  return true;
}

}  // namespace

char* state_text_reals::WriteGeneralReal(char* out, double value) {
  char* const end = out + kStateRealMaxChars;
  // The reader refuses a number below the smallest normal, as strtod reports its underflow; such
  // a value (a REAPER time can be one) is written as the zero of its sign, from which it differs
  // by far less than any two times the model tells apart.
  if (std::fpclassify(value) == FP_SUBNORMAL) value = std::copysign(0.0, value);
  auto result = std::to_chars(out, end, value, std::chars_format::general, 10);
  double readBack = 0.0;
  if (std::isfinite(value) &&
      (std::from_chars(out, result.ptr, readBack).ec != std::errc() || readBack != value)) {
    // Ten digits would change the value, and a reload could then refuse the model (a region
    // that held an event no longer does). The shortest text that reads back exactly instead.
    result = std::to_chars(out, end, value);
  }
  return result.ptr;
}

void AppendStateReal(std::string& out, double value) {
  char buffer[kStateRealMaxChars];
  out.append(buffer, WriteStateReal(buffer, value));
}

void AppendStateInteger(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendStateUnsigned(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

bool state_text_integers::ParseGeneralInt(std::string_view text, int& value) {
  SkipSpace(text);
  const bool negative = TakeSign(text);
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  std::uint64_t magnitude = 0;
  if (!ReadDigits(text, limit, magnitude)) return false;
  value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<int>(magnitude);
  return true;
}

bool ParseStateUnsigned(std::string_view text, std::uint64_t maximum, std::uint64_t& value) {
  SkipSpace(text);
  if (!text.empty() && text.front() == '-') return false;
  TakeSign(text);
  return ReadDigits(text, maximum, value);
}

bool state_text_reals::ParseGeneralReal(std::string_view text, double& value) {
  if (TryParseShortDecimal(text, value)) return true;
  // Stored model numbers are decimals with at most a minus sign: read those first.
  const std::string_view magnitude = text.starts_with('-') ? text.substr(1) : text;
  if (!magnitude.empty() && IsDigit(magnitude.front()) && TryParseExactDecimal(magnitude, value)) {
    if (magnitude.size() != text.size()) value = -value;
    return true;
  }
  SkipSpace(text);
  const bool negative = TakeSign(text);
  double exactDecimal = 0.0;
  if (TryParseExactDecimal(text, exactDecimal)) {
    value = negative ? -exactDecimal : exactDecimal;
    return true;
  }
  std::chars_format format = std::chars_format::general;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    format = std::chars_format::hex;
  }
  // from_chars would take a second sign itself.
  if (text.empty()) return false;
  const char first = text.front();
  if (!(first == '.' || (format == std::chars_format::hex ? IsHexDigit(first) : IsDigit(first)))) {
    return false;
  }
  double parsed = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, format);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  if (!std::isfinite(parsed)) return false;
  // strtod reports a range error for results that underflow into the subnormal range.
  if (parsed != 0.0 && std::fabs(parsed) < std::numeric_limits<double>::min()) return false;
  value = negative ? -parsed : parsed;
  return true;
}

}  // namespace vlt3
