/*
 * Turns a typed nudge step into seconds and a copied cue number text into a number. A colon
 * anywhere in the step selects the colon form; without one the text is read as a sum of terms.
 * Both forms walk the text with one position that the small readers move forward, and give up at
 * the first thing they cannot read. The range check on the total comes last and is shared.
 */
#include "main_window/command_number_text.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "ribbon_model/popover_field_parsers.h"
#include "ui/decimal_text.h"

namespace vlt3 {

namespace {

// Reads one number at `at` (leading white space and a sign allowed) and moves past it. The
// reader saturates what lies beyond the double range; such a number is refused here.
bool ReadNumber(std::string_view text, std::size_t& at, double& value) {
  const std::size_t taken = ui::ReadDecimalPrefix(text.substr(at), value);
  if (taken == 0 || std::fabs(value) == std::numeric_limits<double>::max()) return false;
  at += taken;
  return true;
}

void SkipWhiteSpace(std::string_view text, std::size_t& at) {
  while (at < text.size() && ui::IsCWhiteSpace(text[at])) ++at;
}

// Rounds to the nearest whole rate: 29.97 gives 30. A rate below 1, or one that is not finite,
// gives 1, so the result can be divided by.
double WholeFramesPerSecond(double framesPerSecond) {
  if (!std::isfinite(framesPerSecond) || framesPerSecond < 1.0) return 1.0;
  return std::floor(framesPerSecond + 0.5);
}

// The unit at `at` as a factor to seconds, moving past it; 0 when none starts there, -1 for an
// opening parenthesis that is not "(s)".
double ReadUnit(std::string_view text, std::size_t& at, double framesPerSecond) {
  // The caller must have made sure that `at` is inside the text.
  switch (text[at]) {
    case 'h':
    case 'H':
      ++at;
      return 3600.0;
    case 'm':
    case 'M':
      ++at;
      return 60.0;
    case 's':
    case 'S':
      ++at;
      return 1.0;
    case 'f':
    case 'F':
      ++at;
      return 1.0 / WholeFramesPerSecond(framesPerSecond);
    case '(':
      if (at + 2 < text.size() && (text[at + 1] == 's' || text[at + 1] == 'S') &&
          text[at + 2] == ')') {
        at += 3;
        return 1.0;
      }
      return -1.0;
    default:
      return 0.0;
  }
}

// "1m 30s" gives 60 + 30 = 90, and "2f" at 25 frames gives 2 / 25 = 0.08. A number without a unit
// counts as seconds.
std::optional<double> ParseTermSum(std::string_view text, double framesPerSecond) {
  double sum = 0.0;
  std::size_t at = 0;
  while (true) {
    SkipWhiteSpace(text, at);
    if (at == text.size()) return sum;
    double number = 0.0;
    if (!ReadNumber(text, at, number)) return std::nullopt;
    const std::size_t afterNumber = at;
    SkipWhiteSpace(text, at);
    if (at == text.size()) return sum + number;
    const double unit = ReadUnit(text, at, framesPerSecond);
    if (unit < 0.0) return std::nullopt;
    // "1 2" is two terms and gives 3, while "1-2" is refused because no white space parts its
    // numbers.
    if (unit == 0.0) {
      // Another term may follow only after white space.
      if (at == afterNumber) return std::nullopt;
      sum += number;
      continue;
    }
    sum += number * unit;
  }
}

std::optional<double> ParseColonFields(std::string_view text, double framesPerSecond) {
  double fields[4] = {};
  int count = 0;
  std::size_t at = 0;
  while (true) {
    // The count is tested before the read, so a fifth field is refused instead of being written
    // past the array. A trailing colon fails too, as no number follows it.
    if (count == 4 || !ReadNumber(text, at, fields[count])) return std::nullopt;
    ++count;
    SkipWhiteSpace(text, at);
    if (at == text.size()) break;
    if (text[at] != ':') return std::nullopt;
    ++at;
  }
  if (count < 2) return std::nullopt;
  if (count == 4) {
    // "00:00:01:15" at 30 frames gives 1 + 15 / 30 = 1.5.
    return fields[0] * 3600.0 + fields[1] * 60.0 + fields[2] +
           fields[3] / WholeFramesPerSecond(framesPerSecond);
  }
  double seconds = fields[count - 1];
  if (framesPerSecond > 0.0) {
    const double whole = std::trunc(seconds);
    // The two decimals are a frame count: "1:02.15" at 30 frames gives 2 + 15 / 30 seconds, 62.5
    // in all. Rounding removes the binary error of the fraction. This form divides by the rate as
    // given, not by the rounded one.
    seconds = whole + std::round((seconds - whole) * 100.0) / framesPerSecond;
  }
  const double minutes = fields[count - 2];
  const double hours = count == 3 ? fields[0] : 0.0;
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

}  // namespace

std::optional<double> ParseNudgeStepSeconds(std::string_view text, double framesPerSecond) {
  std::size_t at = 0;
  SkipWhiteSpace(text, at);
  if (at == text.size()) return std::nullopt;
  const std::optional<double> seconds = text.find(':') == std::string_view::npos
                                            ? ParseTermSum(text, framesPerSecond)
                                            : ParseColonFields(text, framesPerSecond);
  // Terms may be negative, so the sign is judged on the total: "1s -1s" adds up to 0 and is
  // refused.
  if (!seconds || !std::isfinite(*seconds) || *seconds <= 0.0) return std::nullopt;
  return seconds;
}

std::optional<double> ParseCopiedCueNumber(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return ParseCueNumberFieldText(*text);
}

}  // namespace vlt3
