#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Number text of the model state text. Never consults the process locale: REAPER may run with a
// comma decimal point, and a stored text must read back the same everywhere.
namespace vlt3 {

// As printf "%.10g" writes it in the C locale; a value that ten digits cannot carry exactly is
// written with the fewest digits that read back to it, one below the smallest normal as zero.
void AppendStateReal(std::string& out, double value);
// The same text written at `out`, which has room for `kStateRealMaxChars`; returns its end.
inline constexpr std::size_t kStateRealMaxChars = 32;
inline char* WriteStateReal(char* out, double value);
void AppendStateInteger(std::string& out, std::int64_t value);
void AppendStateUnsigned(std::string& out, std::uint64_t value);

// Read as strtol does in the C locale (leading white space, one sign), over the whole text,
// and only values that fit in 32 signed bits. Inline for the one digit that most stored states
// and flags are.
inline bool ParseStateInt(std::string_view text, int& value);
// Read as strtoull does over the whole text, at most `maximum`; any minus sign is refused.
bool ParseStateUnsigned(std::string_view text, std::uint64_t maximum, std::uint64_t& value);
// Read as strtod does in the C locale (white space, sign, decimal, exponent and hex forms) over
// the whole text; overflow, underflow and non-finite values are refused. Inline for the one
// digit, with or without a minus sign, that most stored zeros and "-1" (not set) are, and for
// the short decimals that most stored times are.
inline bool ParseStateReal(std::string_view text, double& value);

namespace state_text_integers {

// Any text, as ParseStateInt reads it.
bool ParseGeneralInt(std::string_view text, int& value);

}  // namespace state_text_integers

namespace state_text_reals {

// Any text, as ParseStateReal reads it.
bool ParseGeneralReal(std::string_view text, double& value);

// Any value, as printf and to_chars write it; a subnormal as the zero of its sign.
char* WriteGeneralReal(char* out, double value);

// "00" to "99", two bytes each.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The whole number of thousandths nearest to `magnitude` (finite, not negative, below 1e7),
// when the magnitude is the double nearest to that many thousandths; such a value's "%.10g" text
// is that decimal. Decided in integers, without a division: the magnitude is m * 2^-s with
// m < 2^53, so 1000 * magnitude - n = (1000 m - n 2^s) 2^-s, and the double nearest to n / 1000
// is the magnitude when n / 1000 lies within half the gap to its neighbour on that side: the gap
// is 2^-s, below a power of two only half that, so |1000 m - n 2^s| < 500 (below a power of
// two, < 250). No whole number of thousandths lies halfway between two doubles (it would be a
// multiple of 1/8, a double itself), so there is no tie to break.
[[gnu::always_inline]] inline bool TryWholeThousandths(double magnitude,
                                                       std::uint64_t& thousandths) {
  constexpr int kMantissaBits = 52;
  constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << kMantissaBits;
  // The exponent's bias and the mantissa's width: the magnitude is m * 2^(biased - 1075).
  constexpr int kUnitExponent = 1075;
  // Below 2^-10 the only double nearest to whole thousandths is zero; from there to 1e7 the
  // shifts below stay within 64 bits (s from 29 to 62, 1000 m below 2^63).
  constexpr int kSmallestBiasedExponent = 1013;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  if (bits == 0) {
    thousandths = 0;
    return true;
  }
  const auto biased = static_cast<int>(bits >> kMantissaBits);
  if (biased < kSmallestBiasedExponent || !(magnitude < 1e7)) return false;
  const std::uint64_t mantissa = (bits & (kImplicitBit - 1)) | kImplicitBit;
  const int shift = kUnitExponent - biased;
  const std::uint64_t scaled = mantissa * 1000;
  const std::uint64_t nearest = (scaled + (std::uint64_t{1} << (shift - 1))) >> shift;
  // Positive when n / 1000 lies below the magnitude.
  const auto residual = static_cast<std::int64_t>(scaled - (nearest << shift));
  const std::int64_t limitBelow = mantissa == kImplicitBit ? 250 : 500;
  if (residual <= -500 || residual >= limitBelow) return false;
  thousandths = nearest;
  return true;
}

// The digits of `whole`, which model values keep short: one branch per length, which stays
// predicted while a column of values keeps its length. `out` has room for ten bytes.
[[gnu::always_inline]] inline char* WriteWhole(char* out, std::uint32_t whole) {
  if (whole < 10) {
    *out = static_cast<char>('0' + whole);
    return out + 1;
  }
  if (whole < 100) {
    std::memcpy(out, &kDigitPairs[2 * whole], 2);
    return out + 2;
  }
  if (whole < 1000) {
    *out = static_cast<char>('0' + whole / 100);
    std::memcpy(out + 1, &kDigitPairs[2 * (whole % 100)], 2);
    return out + 3;
  }
  return std::to_chars(out, out + 10, whole).ptr;
}

// The point and the decimals of `thousandths` (below 1000), without trailing zeros; nothing for
// none. `out` has room for four bytes, all of which are stored.
[[gnu::always_inline]] inline char* WriteDecimals(char* out, std::uint32_t thousandths) {
  if (thousandths == 0) return out;
  out[0] = '.';
  out[1] = static_cast<char>('0' + thousandths / 100);
  std::memcpy(out + 2, &kDigitPairs[2 * (thousandths % 100)], 2);
  return out + (thousandths % 100 == 0 ? 2 : thousandths % 10 == 0 ? 3 : 4);
}

// The powers of ten up to seven decimals.
inline constexpr std::array<double, 8> kShortPowersOfTen = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// Digits with at most one point among them, one to eight bytes ("0.25", "1234.5"): nearly every
// stored time and cue number. Read from one word instead of byte by byte, where the branches on
// each byte mispredict as the lengths vary; the value is the one TryParseExactDecimal computes
// (at most eight digits and seven decimals, so one exact division). False for any other text.
// Inline: the writer's times, fades and cue numbers are nearly all of this form.
inline bool TryParseShortDecimal(std::string_view text, double& value) {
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
  value = decimals == 0 ? whole : whole / kShortPowersOfTen[decimals];
  return true;
}

}  // namespace state_text_reals

// Always inlined, as the text escaping is: a call would take the writer's line cursor out of its
// register. Model times, fades and cue numbers are whole thousandths below 1e7: their "%.10g"
// text is those thousandths written out, far cheaper than a general conversion. The sign is the
// value's, for "-0".
[[gnu::always_inline]] inline char* WriteStateReal(char* out, double value) {
  using namespace state_text_reals;
  std::uint64_t thousandths = 0;
  if (TryWholeThousandths(std::fabs(value), thousandths)) {
    *out = '-';
    out += std::signbit(value) ? 1 : 0;
    const auto whole = static_cast<std::uint32_t>(thousandths / 1000);
    out = WriteWhole(out, whole);
    return WriteDecimals(out,
                         static_cast<std::uint32_t>(thousandths - std::uint64_t{whole} * 1000));
  }
  return WriteGeneralReal(out, value);
}

inline bool ParseStateInt(std::string_view text, int& value) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
    value = text[0] - '0';
    return true;
  }
  return state_text_integers::ParseGeneralInt(text, value);
}

inline bool ParseStateReal(std::string_view text, double& value) {
  const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
  if (text.size() == 1 && digit(text[0]) <= 9) {
    value = digit(text[0]);
    return true;
  }
  if (text.size() == 2 && text[0] == '-' && digit(text[1]) <= 9) {
    value = -static_cast<double>(digit(text[1]));
    return true;
  }
  if (state_text_reals::TryParseShortDecimal(text, value)) return true;
  return state_text_reals::ParseGeneralReal(text, value);
}

}  // namespace vlt3
