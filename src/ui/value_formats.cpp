/*
 * Writes times, frame rates, fades and delays as text and reads typed times back into seconds.
 * Input is first brought into a finite, capped range so that the later integer arithmetic cannot
 * overflow. The column formatters build on FormatTimeDisplay, and the timecode ones on
 * FormatTimecodeDisplayParts. ParseEditableTimeValue splits text with colons itself and leaves the
 * rest to the unit grammar. Frames are counted within each second, with WholeFrameRate as the
 * number of frames a second holds.
 */
#include "ui/value_formats.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ui/decimal_text.h"

namespace vlt3::ui {
namespace {

// Rates above this are not frame rates; the cap keeps frame arithmetic within integers.
constexpr double kMaxFrameRate = 1e6;

// Gives 0 for no usable rate, which callers test for before they count frames.
double UsableFrameRate(double fps) {
  if (!HasFrameRate(fps)) return 0.0;
  return std::min(fps, kMaxFrameRate);
}

// Infinity becomes 0 like NaN, not the cap; the cap applies only to finite values.
double ClampTimeSeconds(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0) return 0.0;
  return std::min(seconds, kMaxTimeTextSeconds);
}

// A sum that left the double range (or became inf - inf) is brought back to a finite value.
double FiniteOrSaturated(double value) {
  if (std::isnan(value)) return 0.0;
  if (std::isinf(value)) return value > 0 ? DBL_MAX : -DBL_MAX;
  return value;
}

}  // namespace

bool HasFrameRate(double fps) { return std::isfinite(fps) && fps > 0.0; }

// 29.97 gives 30. The result is at least 1, so it can be used as a divisor without a check, and
// the capped rate keeps the cast within int.
int WholeFrameRate(double fps) {
  const double usable = UsableFrameRate(fps);
  return std::max(1, static_cast<int>(std::trunc(usable + 0.5)));
}

std::string FormatTimeDisplay(double seconds) {
  const double clamped = ClampTimeSeconds(seconds);
  // Rounded once to whole milliseconds before splitting, so 119.9996 is 2m and never 1m60s.
  const std::int64_t totalMs = static_cast<std::int64_t>(std::round(clamped * 1000.0));
  if (totalMs <= 0) return "0s";
  // 3,690,000 ms splits into 1 hour, 1 minute and 30,000 ms, giving "1h1m30s". Hours and minutes
  // that are 0 are left out.
  const std::int64_t hours = totalMs / 3'600'000;
  const std::int64_t minutes = totalMs % 3'600'000 / 60'000;
  const std::int64_t restMs = totalMs % 60'000;
  std::string text;
  if (hours > 0) {
    AppendPaddedInteger(text, hours, 1);
    text += 'h';
  }
  if (minutes > 0) {
    AppendPaddedInteger(text, minutes, 1);
    text += 'm';
  }
  // Zero seconds are dropped after a larger unit, so 120,000 ms reads "2m".
  if (restMs != 0 || text.empty()) {
    AppendTrimmedFixed3(text, static_cast<double>(restMs) / 1000.0);
    text += 's';
  }
  return text;
}

std::string FormatEditableTimeValue(double seconds) { return FormatTimeDisplay(seconds); }

std::string FormatFrameRateValue(double fps) {
  if (!std::isfinite(fps) || fps <= 0.0) return "0";
  std::string text;
  const double whole = std::round(fps);
  // A rate this close to a whole number is written without decimals: 23.9996 becomes "24".
  if (std::fabs(fps - whole) < 0.0005) {
    AppendFixed(text, whole, 0);
  } else {
    AppendTrimmedFixed3(text, fps);
  }
  return text;
}

void FormatTimecodeDisplayParts(double seconds, double fps, std::string& main, std::string& suffix,
                                bool withSuffix) {
  const double t = ClampTimeSeconds(seconds);
  std::int64_t whole = static_cast<std::int64_t>(std::trunc(t));
  const double fraction = std::fmod(t, 1.0);
  const double rate = UsableFrameRate(fps);
  std::int64_t part = 0;
  int partWidth = 3;
  if (rate > 0.0) {
    const int n = WholeFrameRate(rate);
    // The fraction is scaled by the true rate but carried by the whole one. At 25 fps, 1.99 s
    // gives 24.75, which rounds to frame 25 and carries, so the text ends in 02.00.
    part = static_cast<std::int64_t>(std::trunc(fraction * rate + 0.5));
    whole += part / n;
    part %= n;
    partWidth = 2;
  } else {
    // The same carry in milliseconds: 1.9996 s rounds to 1000 ms and becomes 2.000.
    part = static_cast<std::int64_t>(std::trunc(fraction * 1000.0 + 0.5));
    whole += part / 1000;
    part %= 1000;
  }
  main.clear();
  AppendPaddedInteger(main, whole / 3600, 2);
  main += ':';
  AppendPaddedInteger(main, whole % 3600 / 60, 2);
  main += ':';
  AppendPaddedInteger(main, whole % 60, 2);
  main += '.';
  AppendPaddedInteger(main, part, partWidth);
  suffix.clear();
  if (withSuffix && rate > 0.0) {
    suffix = "f/";
    // Shows the rate as given, not the whole rate used for counting, so 29.97 stays visible.
    suffix += FormatFrameRateValue(fps);
  }
}

std::string FormatTimecodeDisplay(double seconds, double fps, bool withSuffix) {
  std::string main;
  std::string suffix;
  FormatTimecodeDisplayParts(seconds, fps, main, suffix, withSuffix);
  return main + suffix;
}

std::string FormatTimecodeEditText(double seconds, double fps) {
  std::string main;
  std::string suffix;
  FormatTimecodeDisplayParts(seconds, fps, main, suffix, false);
  return main;
}

std::string FormatCueNumber(double number) {
  if (!std::isfinite(number)) return "0";
  std::string text;
  AppendTrimmedFixed3(text, number);
  return text;
}

// The second time appears only when it differs from the first; a negative out counts as not set.
std::string FormatFadeColumn(double in, double out) {
  std::string text = FormatTimeDisplay(in);
  if (out >= 0.0 && std::fabs(out - in) >= 1e-9) {
    text += '/';
    text += FormatTimeDisplay(out);
  }
  return text;
}

// Unlike FormatFadeColumn, an authored out is shown even when it equals in, such as "1s/1s". A
// negative out repeats the in time, and an in that is not authored is still written before an
// authored out.
std::string FormatDefaultableFadeColumn(double in, double out, bool inAuthored, bool outAuthored) {
  if (!inAuthored && !outAuthored) return "-";
  std::string text = FormatTimeDisplay(in);
  if (!outAuthored) return text;
  text += '/';
  const bool sameAsIn = out < 0.0 || std::fabs(out - in) < 1e-9;
  text += FormatTimeDisplay(sameAsIn ? in : out);
  return text;
}

// Zero delays count as none: in 0 and out 0 give "-" even when both are authored, where the fade
// column would show "0s/0s".
std::string FormatDefaultableDelayColumn(double in, double out, bool inAuthored, bool outAuthored) {
  const bool outShown = outAuthored && out >= 0.0 && std::fabs(out) >= 1e-9;
  if (std::fabs(in) < 1e-9 && !outShown) return "-";
  return FormatDefaultableFadeColumn(in, out, inAuthored, outAuthored);
}

std::string FormatEventFadeOverrideColumn(double seconds) {
  return "[" + FormatTimeDisplay(seconds) + "]";
}

namespace {

// The unit grammar of typed times: numbers followed by h, m, s, f or "(s)".
double ParseUnitText(std::string_view text, double fps) {
  // Without a rate this is 1, so a number with the unit f then counts as whole seconds.
  const int n = WholeFrameRate(fps);
  double total = 0.0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    double number = 0.0;
    const std::size_t used = ReadDecimalPrefix(text.substr(i), number);
    // Skipping one unreadable character guarantees progress, so stray text is ignored and the loop
    // ends.
    if (used == 0) {
      ++i;
      continue;
    }
    i += used;
    while (i < text.size() && text[i] == ' ') ++i;
    const char unit = i < text.size() ? text[i] : '\0';
    if (unit == 'H' || unit == 'h') {
      total += number * 3600.0;
      ++i;
    } else if (unit == 'M' || unit == 'm') {
      total += number * 60.0;
      ++i;
    } else if (unit == 'S' || unit == 's') {
      total += number;
      ++i;
    } else if (unit == 'F' || unit == 'f') {
      total += number / n;
      ++i;
    } else if (unit == '(' && i + 2 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'S') &&
               text[i + 2] == ')') {
      total += number;
      i += 3;
    } else {
      // A number without a known unit counts as seconds. The character after it is not consumed
      // here; the next round deals with it.
      total += number;
    }
  }
  return FiniteOrSaturated(total);
}

// The frame number written after the point of a seconds text, as written: 13.119 is frame 119.
// False for a number with an exponent, whose digits after the point are no frame number.
bool TryReadWrittenFrameNumber(std::string_view written, double& frames) {
  double seconds = 0.0;
  // Cut to what the decimal reader accepted, since the written text may run on past a colon.
  const std::string_view number = written.substr(0, ReadDecimalPrefix(written, seconds));
  if (number.find_first_of("eE") != std::string_view::npos) return false;
  frames = 0.0;
  const std::size_t point = number.find('.');
  if (point == std::string_view::npos) return true;
  for (std::size_t i = point + 1; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
    // The cap keeps a long run of digits finite, and the caller clamps to the last frame anyway.
    frames = std::min(frames * 10.0 + (number[i] - '0'), kMaxFrameRate);
  }
  return true;
}

// Decimals of typed seconds count frames when there is a rate: 30.12 at 25 fps is 30 s and 12
// frames; more frames than the rate holds clamp to the last frame. Above 100 frames a second the
// shown frame number takes three digits or more (13.119 at 120 fps), so it is read as written.
double SecondsWithFrameDecimals(double s, std::string_view written, double fps) {
  const double rate = UsableFrameRate(fps);
  if (rate <= 0.0) return s;
  const double whole = std::trunc(s);
  const int n = WholeFrameRate(rate);
  double frames = 0.0;
  // Up to 100 frames a second, two decimals can name every frame, so .5 means 50 and at 25 fps
  // clamps to frame 24. At 120 fps the digits are taken as written, and 13.5 is frame 5.
  if (n <= 100 || s < 0.0 || !TryReadWrittenFrameNumber(written, frames)) {
    frames = std::round((s - whole) * 100.0);
  }
  frames = std::clamp(frames, 0.0, static_cast<double>(n - 1));
  // Dividing by the true rate mirrors the multiplication in FormatTimecodeDisplayParts, so frame
  // 12 at 29.97 fps is shown as frame 12 again.
  return whole + frames / rate;
}

}  // namespace

double ParseEditableTimeValue(const char* text, double fps) {
  if (text == nullptr || *text == '\0') return 0.0;
  const std::string_view all(text, std::strlen(text));
  const auto colons = std::count(all.begin(), all.end(), ':');
  // The number of colons, not of pieces read, decides what the first piece means: minutes with one
  // colon, hours with two or more.
  if (colons > 0) {
    double pieces[4] = {0.0, 0.0, 0.0, 0.0};
    std::string_view written[4];
    int read = 0;
    std::size_t at = 0;
    while (read < 4) {
      written[read] = all.substr(at);
      ReadDecimalPrefix(written[read], pieces[read]);
      ++read;
      const std::size_t colon = all.find(':', at);
      // A trailing colon ends the reading and leaves the next piece at 0, so "1:30:" is 1 hour 30
      // minutes, or 5400 s.
      if (colon == std::string_view::npos || colon + 1 >= all.size()) break;
      at = colon + 1;
    }
    if (colons >= 3 && read >= 4) {
      // The fourth piece is a frame count: "0:0:10:12" at 25 fps is 10.48 s.
      return FiniteOrSaturated(pieces[0] * 3600.0 + pieces[1] * 60.0 + pieces[2] +
                               pieces[3] / WholeFrameRate(fps));
    }
    if (colons == 1) {
      return FiniteOrSaturated(pieces[0] * 60.0 +
                               SecondsWithFrameDecimals(pieces[1], written[1], fps));
    }
    if (colons == 2) {
      return FiniteOrSaturated(pieces[0] * 3600.0 + pieces[1] * 60.0 +
                               SecondsWithFrameDecimals(pieces[2], written[2], fps));
    }
  }
  // Here decimals are plain fractions of a second: "30.12" is 30.12 s at any rate, while "0:30.12"
  // at 25 fps is 30.48 s.
  return ParseUnitText(all, fps);
}

}  // namespace vlt3::ui
