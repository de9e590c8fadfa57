/*
 * Turns typed durations and timecodes into seconds, and seconds back into one canonical text.
 * Reading comes in two strengths: the lenient readers step over what they do not know, while the
 * checks that a text is read whole let the TryNormalizeCommitText methods refuse it. Committed
 * texts are rebuilt from their value by FormatCanonical, so different spellings of one time end up
 * alike. The keypad rules work on plain text and selection offsets and leave the window to their
 * caller. No state is kept between calls.
 */
#include "ui/input_formatters.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/decimal_text.h"
#include "ui/value_formats.h"

namespace vlt3::ui {
namespace {

// Seconds in an hour, a minute and a second, aligned to the right: a text with fewer fields starts
// further along.
constexpr double kUnitWeights[3] = {3600.0, 60.0, 1.0};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasUnitLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsUnitLetter);
}

bool HasWhiteSpace(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsCWhiteSpace);
}

// Sums of huge typed numbers can overflow to infinity; callers get the largest double instead, and
// 0 for NaN.
double Finite(double value) {
  if (std::isnan(value)) return 0.0;
  if (std::isinf(value)) return value > 0 ? DBL_MAX : -DBL_MAX;
  return value;
}

// numbers counts each number found, units only those followed by a known unit, so a caller can
// tell "90" from "90s".
struct UnitScan {
  double total = 0.0;
  int numbers = 0;
  int units = 0;
};

// Numbers with unit letters. Durations read "ms" as milliseconds; timecodes read "f" as frames
// of `frameRate` instead.
UnitScan ScanUnits(std::string_view text, bool timecodeUnits, int frameRate) {
  UnitScan scan;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
    if (i >= text.size()) break;
    double number = 0.0;
    const std::size_t used = ReadDecimalPrefix(text.substr(i), number);
    // Characters that start no number are stepped over, so "x5m" gives five minutes here;
    // UnitsReadWhole is what turns such texts down.
    if (used == 0) {
      ++i;
      continue;
    }
    ++scan.numbers;
    i += used;
    while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
    const char unit = i < text.size() ? text[i] : '\0';
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (unit == 'H' || unit == 'h') {
      scan.total += number * 3600.0;
      ++i;
    } else if ((unit == 'M' || unit == 'm') && !timecodeUnits && (next == 's' || next == 'S')) {
      // Tested before the plain m, or "250ms" would count as 250 minutes rather than 0.25 seconds.
      scan.total += number / 1000.0;
      i += 2;
    } else if (unit == 'M' || unit == 'm') {
      scan.total += number * 60.0;
      ++i;
    } else if (unit == 'S' || unit == 's') {
      scan.total += number;
      ++i;
    } else if (timecodeUnits && (unit == 'F' || unit == 'f')) {
      scan.total += number / frameRate;
      ++i;
    } else {
      // A number without a unit counts as seconds: "1m 30" gives 60 + 30 = 90. The position stays
      // on the unread character, which the next round takes as a number or skips.
      scan.total += number;
      continue;
    }
    ++scan.units;
  }
  scan.total = Finite(scan.total);
  return scan;
}

// Whether the unit grammar reads every character: each number takes at most one unit right
// after it (white space between allowed) and only the last may go without one. Durations know
// "ms" and "(s)"; timecodes have no milliseconds, so there "5ms" is no time at all rather than
// five minutes and a stray letter. "f" counts either way: both readers take it.
bool UnitsReadWhole(std::string_view text, bool timecodeUnits) {
  bool read = false;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
    if (i >= text.size()) return read;
    double number = 0.0;
    const std::size_t used = ReadDecimalPrefix(text.substr(i), number);
    if (used == 0) return false;
    read = true;
    i += used;
    while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
    if (i >= text.size()) return true;
    const char unit = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (unit == 'H' || unit == 'h' || unit == 'S' || unit == 's' || unit == 'F' || unit == 'f') {
      ++i;
    } else if (unit == 'M' || unit == 'm') {
      // In a timecode only the m is taken, so the s of "5ms" comes up where a number is due and
      // fails there.
      i += !timecodeUnits && (next == 's' || next == 'S') ? 2 : 1;
    } else if (!timecodeUnits && text.substr(i, 3) == "(s)") {
      i += 3;
    } else {
      return false;
    }
  }
}

// The pieces are views into text and live no longer than it does. There is always at least one,
// and neighbouring separators give an empty piece: "1::2" splits into "1", "" and "2".
std::vector<std::string_view> SplitKeepingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (true) {
    const std::size_t found = text.find(separator, at);
    if (found == std::string_view::npos) {
      pieces.push_back(text.substr(at));
      return pieces;
    }
    pieces.push_back(text.substr(at, found - at));
    at = found + 1;
  }
}

// Whole means that the number fills the text, not that it is an integer.
bool IsWholeNumber(std::string_view text) {
  double number = 0.0;
  return !text.empty() && ReadDecimalPrefix(text, number) == text.size();
}

// Whether the duration reader takes the whole of one side of an in/out text: "M:S", "H:M:S" or
// "H:M:S:F" of plain numbers, or numbers with units.
bool DurationReadsWhole(std::string_view raw) {
  const std::string_view text = TrimCWhiteSpace(raw);
  if (text.find(':') == std::string_view::npos) return UnitsReadWhole(text, false);
  const std::vector<std::string_view> pieces = SplitKeepingEmpty(text, ':');
  if (pieces.size() > 4) return false;
  return std::all_of(pieces.begin(), pieces.end(),
                     [](std::string_view piece) { return IsWholeNumber(TrimCWhiteSpace(piece)); });
}

std::string KeepDigits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (IsDigit(c)) digits += c;
  }
  return digits;
}

}  // namespace

bool IsUnitLetter(char c) {
  switch (c) {
    case 'F':
    case 'H':
    case 'M':
    case 'S':
    case 'f':
    case 'h':
    case 'm':
    case 's':
      return true;
    default:
      return false;
  }
}

std::string_view TrimCWhiteSpace(std::string_view text) {
  while (!text.empty() && IsCWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsCWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Tries the readers from the most specific to the loosest: numbers with units, then fields between
// colons, then one bare number, then ParseEditableTimeValue. "1m30s" ends at the first with 90,
// "1:02:05" at the second with 3600 + 120 + 5 = 3725.
double ParseDurationTextSeconds(std::string_view raw) {
  const std::string_view text = TrimCWhiteSpace(raw);
  if (text.empty()) return 0.0;
  if (HasUnitLetter(text)) {
    const UnitScan scan = ScanUnits(text, false, 1);
    if (scan.numbers > 0 && scan.units > 0) return scan.total;
  }
  if (text.find(':') != std::string_view::npos) {
    const std::vector<std::string_view> pieces = SplitKeepingEmpty(text, ':');
    if (pieces.size() == 2 || pieces.size() == 3) {
      double values[3] = {0.0, 0.0, 0.0};
      for (std::size_t i = 0; i < pieces.size(); ++i) ReadDecimalPrefix(pieces[i], values[i]);
      if (pieces.size() == 3) return Finite(values[0] * 3600.0 + values[1] * 60.0 + values[2]);
      return Finite(values[0] * 60.0 + values[1]);
    }
  }
  double number = 0.0;
  const std::size_t used = ReadDecimalPrefix(text, number);
  if (used > 0 && TrimCWhiteSpace(text.substr(used)).empty()) return number;
  // The reader takes a C string, and a view need not end in a zero.
  const std::string zeroTerminated(text);
  return ParseEditableTimeValue(zeroTerminated.c_str(), 0.0);
}

// Picks the shortest form that is true to the value within a billionth: 12 gives "12", 5.5 gives
// "5.5", and 2.25 falls through to three decimals, "2.250", cut to "2.25".
std::string FormatSecondsWithPrecision(double x) {
  std::string text;
  const double whole = std::round(x);
  if (std::fabs(x - whole) <= 1e-9) {
    AppendFixed(text, whole, 0);
    return text;
  }
  const double tenths = std::round(10.0 * x) / 10.0;
  if (std::fabs(x - tenths) <= 1e-9) {
    AppendFixed(text, tenths, 1);
    return text;
  }
  AppendFixed(text, x, 3);
  while (text.size() >= 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

std::string FormatPositiveDuration(double x) {
  if (!std::isfinite(x) || x <= 0.0) return "0s";
  x = std::min(x, kMaxTimeTextSeconds);
  // Milliseconds are used only when tenths cannot hold the value and whole milliseconds can: 0.25
  // becomes "250ms", 0.5 stays "0.5s".
  if (x < 1.0) {
    const double tenths = std::round(10.0 * x) / 10.0;
    const double ms = std::round(1000.0 * x);
    if (std::fabs(x - tenths) > 1e-9 && std::fabs(x - ms / 1000.0) <= 1e-9) {
      std::string text;
      AppendPaddedInteger(text, static_cast<std::int64_t>(ms), 1);
      return text + "ms";
    }
  }
  // 3725.5 splits into 1 hour, then the 125.5 left over gives 2 minutes, and the rest is 5.5
  // seconds.
  std::int64_t hours = static_cast<std::int64_t>(std::trunc(x / 3600.0));
  std::int64_t minutes = static_cast<std::int64_t>(std::trunc(std::fmod(x, 3600.0) / 60.0));
  const double rest =
      x - (static_cast<double>(hours) * 3600.0 + static_cast<double>(minutes) * 60.0);
  std::string seconds = FormatSecondsWithPrecision(rest);
  // Seconds shown as 60 carry into the minute: 119.9996 is 2m 0s, never 1m 60.0s.
  double shown = 0.0;
  // The text is read back because the rounding happens in it: a rest of 59.9996 is below 60, yet
  // it prints as "60.0".
  ReadDecimalPrefix(seconds, shown);
  if (shown >= 60.0) {
    seconds = "0";
    // The carry can run on into the hour: 3599.9996 ends as "1h 0m 0s".
    if (++minutes == 60) {
      minutes = 0;
      ++hours;
    }
  }
  if (hours < 1 && minutes < 1) return seconds + "s";
  std::string text;
  if (hours >= 1) {
    AppendPaddedInteger(text, hours, 1);
    text += "h ";
  }
  AppendPaddedInteger(text, minutes, 1);
  text += "m ";
  return text + seconds + "s";
}

// Padding on the left makes digits fill up from the frames: "1234" gives "00:00:12.34". Beyond
// eight the oldest fall away, so "123456789" gives "23:45:67.89"; fields are not held to 59.
std::string FormatDigitsAsTimecode(std::string_view digits) {
  if (digits.size() > 8) digits = digits.substr(digits.size() - 8);
  std::string padded(8 - digits.size(), '0');
  padded.append(digits);
  return padded.substr(0, 2) + ":" + padded.substr(2, 2) + ":" + padded.substr(4, 2) + "." +
         padded.substr(6, 2);
}

bool TryParseDelimitedTimecode(std::string_view text, double fps, double& value) {
  value = 0.0;
  std::vector<std::string_view> pieces = SplitKeepingEmpty(text, ':');
  // The frames follow a point, not a colon, so the last piece is cut once more: "1:02.12" becomes
  // "1", "02" and "12". A second point stays in the frames and fails the digit test.
  const std::string_view last = pieces.back();
  const std::size_t point = last.find('.');
  if (point == std::string_view::npos) return false;
  pieces.back() = last.substr(0, point);
  pieces.push_back(last.substr(point + 1));
  if (pieces.size() < 2 || pieces.size() > 4) return false;
  std::int64_t numbers[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    // With one to nine digits and nothing else in the piece, the conversion below cannot fail or
    // overflow.
    if (piece.empty() || piece.size() > 9 || !std::all_of(piece.begin(), piece.end(), IsDigit)) {
      return false;
    }
    std::from_chars(piece.data(), piece.data() + piece.size(), numbers[i]);
  }
  const std::size_t fields = pieces.size() - 1;  // before the frames
  double total = 0.0;
  for (std::size_t i = 0; i < fields; ++i) {
    // One field starts at the seconds, two at the minutes, three at the hours: with two, the index
    // 3 - 2 + i picks 60 and then 1.
    total += static_cast<double>(numbers[i]) * kUnitWeights[3 - fields + i];
  }
  // "1:02.12" is 62 + 12/25 = 62.48 at 25 frames; without a rate the digit count sets the divisor,
  // here 100, giving 62.12.
  const double divisor = HasFrameRate(fps)
                             ? static_cast<double>(WholeFrameRate(fps))
                             : std::pow(10.0, static_cast<double>(pieces[fields].size()));
  value = total + static_cast<double>(numbers[fields]) / divisor;
  return true;
}

// Rebuilds the whole text from its digits at each accepted key, so the caret's place does not
// matter. In "00:00:12.34" a 5 gives the digits 000012345, of which the last eight show as
// "00:01:23.45"; Backspace there gives "00:00:01.23".
KeypadKeystroke ApplyTimecodeKeypad(std::string_view text, int selectionStart, int selectionEnd,
                                    unsigned int ch) {
  KeypadKeystroke result;
  const bool freeForm = HasUnitLetter(text) || HasWhiteSpace(text);
  const bool isDigit = ch >= '0' && ch <= '9';
  if (ch == ':' || ch == '.') {
    result.consumed = !freeForm;
    return result;
  }
  if ((ch != 8 && !isDigit) || freeForm) return result;
  const int length = static_cast<int>(text.size());
  // Offsets may come reversed or lie past the end; ordered and clamped, they are valid for substr.
  int start = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
  int end = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
  const bool hasSelection = start < end;
  std::string remaining(text.substr(0, static_cast<std::size_t>(start)));
  remaining.append(text.substr(static_cast<std::size_t>(end)));
  std::string digits = KeepDigits(remaining);
  if (ch == 8) {
    // With a selection its removal above is the whole effect, and no further digit is dropped.
    if (!hasSelection && !digits.empty()) digits.pop_back();
  } else {
    digits += static_cast<char>(ch);
  }
  result.consumed = true;
  // With no digits left the text becomes empty rather than all zeros.
  result.newText = digits.empty() ? std::string() : FormatDigitsAsTimecode(digits);
  return result;
}

std::optional<char> DurationHookReplacement(unsigned int ch) {
  if (ch == 'F' || ch == 'H' || ch == 'M' || ch == 'S') return static_cast<char>(ch - 'A' + 'a');
  return std::nullopt;
}

// The sign is put in front of the positive form: -90 gives "-1m 30s". NaN and both infinities give
// "0s".
std::string DurationInputFormatter::FormatCanonical(double seconds) {
  if (std::isfinite(seconds) && seconds < 0.0) return "-" + FormatPositiveDuration(-seconds);
  return FormatPositiveDuration(seconds);
}

// The first slash divides the sides. "2s/" has a slash but no out value, so hasOut stays false and
// outSeconds -1; "/3s" has an in value of 0.
DurationInOutValue DurationInputFormatter::ParseInOutText(std::string_view raw) {
  DurationInOutValue value;
  const std::string_view text = TrimCWhiteSpace(raw);
  if (text.empty()) return value;
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    value.inSeconds = ParseDurationTextSeconds(text);
    return value;
  }
  value.inSeconds = ParseDurationTextSeconds(TrimCWhiteSpace(text.substr(0, slash)));
  const std::string_view after = TrimCWhiteSpace(text.substr(slash + 1));
  if (!after.empty()) {
    value.outSeconds = ParseDurationTextSeconds(after);
    value.hasOut = true;
  }
  return value;
}

std::string DurationInputFormatter::NormalizeCommitText(std::string_view raw) {
  const std::string_view text = TrimCWhiteSpace(raw);
  if (text.empty()) return std::string();
  const DurationInOutValue value = ParseInOutText(text);
  std::string out = FormatCanonical(value.inSeconds);
  if (text.find('/') == std::string_view::npos) return out;
  // The slash is kept even with nothing after it: "1.5/" becomes "1.5s/".
  out += '/';
  if (value.hasOut) out += FormatCanonical(value.outSeconds);
  return out;
}

bool DurationInputFormatter::TryNormalizeCommitText(std::string_view raw, std::string& out) {
  const std::string_view text = TrimCWhiteSpace(raw);
  const std::size_t slash = text.find('/');
  if (!text.empty()) {
    const std::string_view in = TrimCWhiteSpace(text.substr(0, slash));
    const std::string_view after =
        slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    // A slash on its own is refused, but one blank side is fine: "/2s" becomes "0s/2s".
    if (in.empty() && TrimCWhiteSpace(after).empty()) return false;
    if (!in.empty() && !DurationReadsWhole(in)) return false;
    if (!TrimCWhiteSpace(after).empty() && !DurationReadsWhole(after)) return false;
  }
  out = NormalizeCommitText(text);
  return true;
}

std::string TimecodeInputFormatter::FormatCanonical(double seconds, double fps) {
  if (!HasFrameRate(fps)) return FormatTimecodeEditText(seconds, fps);
  const int n = WholeFrameRate(fps);
  double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kMaxTimeTextSeconds) : 0.0;
  // The frame is taken from the fraction alone: the product of a long time and a high rate has
  // lost the frame digits to rounding, and a reread text would land on the next frame.
  const double whole = std::floor(clamped);
  auto wholeSeconds = static_cast<std::int64_t>(whole);
  std::int64_t frame = std::llround((clamped - whole) * n);
  // Rounding can reach a full second: 1.99 at 25 frames gives 24.75, rounded to 25, which must
  // show as second 2, frame 0.
  if (frame >= n) {
    frame -= n;
    ++wholeSeconds;
  }
  std::string text;
  AppendPaddedInteger(text, wholeSeconds / 3600, 2);
  text += ':';
  AppendPaddedInteger(text, wholeSeconds % 3600 / 60, 2);
  text += ':';
  AppendPaddedInteger(text, wholeSeconds % 60, 2);
  text += '.';
  AppendPaddedInteger(text, frame, 2);
  return text;
}

// Tries units, then delimited fields, then bare digits as the keypad would lay them out. out is
// written only on success.
bool TimecodeInputFormatter::TryNormalizeCommitText(std::string_view raw, double fps,
                                                    std::string& out) {
  const std::string_view text = TrimCWhiteSpace(raw);
  if (text.empty()) {
    out = FormatCanonical(0.0, fps);
    return true;
  }
  double value = 0.0;
  bool found = false;
  if (HasUnitLetter(text) || HasWhiteSpace(text)) {
    const UnitScan scan = ScanUnits(text, true, WholeFrameRate(fps));
    if (scan.units > 0) {
      // The scan passes over what it cannot read, so the text must also be read whole; "5ms" would
      // otherwise become five minutes.
      if (!UnitsReadWhole(text, true)) return false;
      value = scan.total;
      found = true;
    }
  }
  if (!found) found = TryParseDelimitedTimecode(text, fps, value);
  if (!found && std::all_of(text.begin(), text.end(), IsDigit)) {
    found = TryParseDelimitedTimecode(FormatDigitsAsTimecode(text), fps, value);
  }
  // Bare digits can pass the limit too: "99999999" is laid out as 99:99:99.99, at least 362439
  // seconds, and is refused.
  if (!found || !std::isfinite(value) || value >= kTimecodeLimitSeconds) return false;
  out = FormatCanonical(value, fps);
  return true;
}

std::string TimecodeInputFormatter::NormalizeCommitText(std::string_view raw, double fps) {
  std::string out;
  if (TryNormalizeCommitText(raw, fps, out)) return out;
  const std::string text(TrimCWhiteSpace(raw));
  // No typed-timecode limit here: an editor opens on stored times beyond it and must show them.
  return FormatCanonical(ParseEditableTimeValue(text.c_str(), fps), fps);
}

}  // namespace vlt3::ui
