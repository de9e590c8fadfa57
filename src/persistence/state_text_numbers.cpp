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

// Digits with at most one point among them, one to eight bytes ("0.25", "1234.5"): nearly every
// stored time and cue number. Read from one word instead of byte by byte, where the branches on
// each byte mispredict as the lengths vary; the value is the one TryParseExactDecimal computes
// (at most eight digits and seven decimals, so one exact division). False for any other text.
bool TryParseShortDecimal(std::string_view text, double& value) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const std::size_t size = text.size();
  if (std::endian::native != std::endian::little || size == 0 || size > 8) return false;
  // The text's bytes in memory order from the lowest byte up, zeros above them.
  const char* const in = text.data();
  std::uint64_t word = 0;
  if (size >= 4) {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, in, sizeof head);
    std::memcpy(&tail, in + size - 4, sizeof tail);
    word = head | std::uint64_t{tail} << (8 * (size - 4));
  } else {
    // The first, middle and last bytes cover one to three.
    word = std::uint64_t{static_cast<unsigned char>(in[0])} |
           std::uint64_t{static_cast<unsigned char>(in[size / 2])} << (8 * (size / 2)) |
           std::uint64_t{static_cast<unsigned char>(in[size - 1])} << (8 * (size - 1));
  }
  // The point taken out, the digits closed up. Of the bytes flagged as points only the lowest is
  // sure; a second point is refused with the digits below.
  const std::uint64_t pointBytes = word ^ (kOnes * '.');
  const std::uint64_t points = (pointBytes - kOnes) & ~pointBytes & (kOnes * 0x80);
  std::size_t digitCount = size;
  int decimals = 0;
  if (points != 0) {
    const auto point = static_cast<std::size_t>(std::countr_zero(points)) / 8;
    const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
    word = (word & below) | ((word >> 8) & ~below);
    --digitCount;
    decimals = static_cast<int>(size - point - 1);
    if (digitCount == 0) return false;
  }
  // Every byte of the digits from '0' to '9' (a second point is not), the bytes above filled
  // with '0' for the test.
  const std::uint64_t digitBytes =
      digitCount == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * digitCount)) - 1;
  const std::uint64_t tested = word | (kOnes * '0' & ~digitBytes);
  if ((tested & (kOnes * 0xF0)) != kOnes * 0x30 ||
      ((tested + kOnes * 0x06) & (kOnes * 0xF0)) != kOnes * 0x30) {
    return false;
  }
  // Moved to the top of the word, the zero bytes below are leading zeros; then pairs, fours
  // and eights of digits are combined.
  std::uint64_t digits = (word << (8 * (8 - digitCount))) & (kOnes * 0x0F);
  digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFULL;
  digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFULL;
  digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFULL;
  const auto whole = static_cast<double>(digits);
  value = decimals == 0 ? whole : whole / kPowersOfTen[decimals];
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

bool ParseStateInt(std::string_view text, int& value) {
  // Most stored integers are states and flags: one digit.
  if (text.size() == 1 && IsDigit(text[0])) {
    value = text[0] - '0';
    return true;
  }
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
