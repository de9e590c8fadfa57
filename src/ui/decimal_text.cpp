/*
 * Reads and writes numbers with from_chars and to_chars, which ignore the locale.
 * ReadDecimalPrefix first finds the extent of the number by hand and only then converts exactly
 * those bytes, turning to OutOfRangeValue when the result does not fit a double. The Append
 * functions add to the end of the caller's string and leave what it already holds untouched.
 */
#include "ui/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vlt3::ui {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What from_chars found out of range becomes: the decimal exponent of the first significant
// digit decides between overflow (largest double) and underflow (zero).
double OutOfRangeValue(std::string_view mantissa, std::string_view exponentDigits,
                       bool exponentNegative) {
  long long integerDigits = 0;  // digits before the point from the first non-zero one
  long long fractionZeros = 0;  // zeros after the point before the first non-zero digit
  bool seenPoint = false;
  bool significant = false;
  for (char c : mantissa) {
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    if (c != '0') significant = true;
    if (!seenPoint && significant) ++integerDigits;
    if (seenPoint && !significant) ++fractionZeros;
  }
  if (!significant) return 0.0;
  long long exponent = 0;
  for (char c : exponentDigits) {
    // The cap keeps a very long exponent from overflowing the integer.
    exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000LL);
  }
  if (exponentNegative) exponent = -exponent;
  // "123e400" gives 3 + 400 > 0 and so the largest double; "0.001e-400" gives -2 - 400 and so
  // zero.
  const long long leading = integerDigits > 0 ? integerDigits : -fractionZeros;
  return leading + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
}

}  // namespace

bool IsCWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t ReadDecimalPrefix(std::string_view text, double& value) {
  // Set first, so the caller gets 0 on each path that returns 0 bytes.
  value = 0.0;
  std::size_t i = 0;
  while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
  bool negative = false;
  // The sign is taken here because from_chars refuses a leading "+"; it is applied after the
  // conversion.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      ++i;
      ++digits;
    }
  }
  // A lone sign or point is no number, while "5." and ".5" are.
  if (digits == 0) return 0;
  const std::size_t mantissaEnd = i;
  std::string_view exponentDigits;
  bool exponentNegative = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      exponentNegative = text[j] == '-';
      ++j;
    }
    const std::size_t expStart = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    // The exponent is taken only with at least one digit: "1e+" reads as 1 and takes one byte,
    // leaving "e+" to the caller.
    if (j > expStart) {
      exponentDigits = text.substr(expStart, j - expStart);
      i = j;
    }
  }
  double parsed = 0.0;
  const char* first = text.data() + start;
  const char* last = text.data() + i;
  const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    parsed =
        OutOfRangeValue(text.substr(start, mantissaEnd - start), exponentDigits, exponentNegative);
  } else if (error != std::errc() || end != last || !std::isfinite(parsed)) {
    return 0;  // cannot happen for the shape checked above; read nothing rather than guess
  }
  value = negative ? -parsed : parsed;
  // Counts the white space and the sign as well: "  -1.5e2x" gives -150 and 8.
  return i;
}

void AppendFixed(std::string& out, double value, int precision) {
  // The largest double has 309 digits before the point, so 400 bytes hold any finite value at
  // small precisions; a result that does not fit is written as "0".
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  if (error != std::errc()) {
    out += '0';
    return;
  }
  out.append(buffer, end);
}

void AppendTrimmedFixed3(std::string& out, double value) {
  // The search for the point starts here, so a point already in the caller's text is not touched.
  const std::size_t begin = out.size();
  AppendFixed(out, value, 3);
  const std::size_t point = out.find('.', begin);
  // Without a point, as in "inf" or "nan", there is nothing to trim.
  if (point == std::string::npos) return;
  while (out.size() > point + 1 && out.back() == '0') out.pop_back();
  // 3.000 is down to "3." here and loses the point too.
  if (out.size() == point + 1) out.pop_back();
  if (out.size() - begin == 2 && out[begin] == '-' && out[begin + 1] == '0') {
    out.erase(begin, 1);  // "%.3f" of -0.0001 is "-0.000": trimmed it would read "-0"
  }
}

void AppendPaddedInteger(std::string& out, std::int64_t value, int width) {
  char buffer[32];
  // A 64-bit integer takes at most 20 characters, so the conversion cannot run out of room.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
  if (!digits.empty() && digits.front() == '-') {
    out += '-';
    digits.remove_prefix(1);
  }
  // The sign does not count towards the width: -5 at width 3 becomes "-005".
  for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) out += '0';
  out.append(digits);
}

}  // namespace vlt3::ui
