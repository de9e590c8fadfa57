/*
 * Separates names that count as authored from generated ones, and builds the generated text for
 * cues. Timecode and sequence names are matched by pattern, whereas a cue name is compared with
 * the text made from its own number, so the number formatting decides both what is displayed and
 * what counts as default. An authored mark on the "name" field overrides these text checks.
 * Nothing here changes the model.
 */
#include "model/default_names.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr std::array<std::string_view, 3> kTimecodeNamePrefixes = {"Timecode ", "REAPER Timecode ",
                                                                   "MA Timecode "};
constexpr std::array<std::string_view, 3> kSequenceNamePrefixes = {"Sequence ", "REAPER Sequence ",
                                                                   "MA Sequence "};

// The bare word needs its own test because each prefix ends in a space and must be followed by
// digits: "Timecode" and "Timecode 12" are defaults, "REAPER Timecode" without a number is not.
bool IsDefaultDisplayName(std::string_view name, std::string_view bare,
                          const std::array<std::string_view, 3>& prefixes) {
  if (name == bare) {
    return true;
  }
  for (const std::string_view prefix : prefixes) {
    if (IsNumberedName(name, prefix)) {
      return true;
    }
  }
  return false;
}

// Below this a whole double converts to a 64-bit integer exactly.
constexpr double kWholeCueNumberLimit = 1e15;

void AppendCueNumber(std::string& text, double number) {
  // Nearly every cue number is whole: its three decimals are zeros that go again, so the integer's
  // digits are the text. Negative zero keeps its sign through the general path.
  if (number == std::trunc(number) && std::fabs(number) < kWholeCueNumberLimit &&
      !(number == 0.0 && std::signbit(number))) {
    std::array<char, 24> digits;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(),
                                      static_cast<std::int64_t>(number));
    text.append(digits.data(), result.ptr);
    return;
  }
  // Large enough for any double in fixed notation with three decimals.
  std::array<char, 400> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                    std::chars_format::fixed, 3);
  std::string_view digits(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // Only text with a point may lose zeros; infinity and NaN come out as words without one. The
  // loop stops at the point at the latest, so "2.500" becomes "2.5", and 0.9999, rounded to
  // "1.000", becomes "1".
  if (digits.find('.') != std::string_view::npos) {
    while (digits.back() == '0') {
      digits.remove_suffix(1);
    }
    if (digits.back() == '.') {
      digits.remove_suffix(1);
    }
  }
  text += digits;
}

std::string FormatCueNumberValue(double number) {
  std::string text;
  AppendCueNumber(text, number);
  return text;
}

std::string DefaultCueName(double number) {
  std::string name = "Cue ";
  AppendCueNumber(name, number);
  return name;
}

}  // namespace

bool IsNumberedName(std::string_view name, std::string_view prefix) {
  // The length test refuses the bare prefix, so the loop below has at least one character to
  // check.
  if (name.size() <= prefix.size() || !name.starts_with(prefix)) {
    return false;
  }
  for (const char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

bool IsDefaultTimecodeDisplayName(std::string_view name) {
  return IsDefaultDisplayName(name, "Timecode", kTimecodeNamePrefixes);
}

bool IsDefaultSequenceDisplayName(std::string_view name) {
  return IsDefaultDisplayName(name, "Sequence", kSequenceNamePrefixes);
}

bool IsTimecodeNameAuthored(const Timecode& timecode) {
  // The mark wins even when the name is empty or looks like a default.
  if (timecode.authoredFields.Has("name")) {
    return true;
  }
  return !timecode.name.empty() && !IsDefaultTimecodeDisplayName(timecode.name);
}

bool IsSequenceNameAuthored(const Sequence& sequence) {
  if (sequence.authoredFields.Has("name")) {
    return true;
  }
  return !sequence.name.empty() && !IsDefaultSequenceDisplayName(sequence.name);
}

std::string GetDefaultSequenceDisplayName(const Sequence& sequence) {
  return sequence.name.empty() ? std::string("Sequence") : sequence.name;
}

std::string GetSequenceDisplayName(const ShowProject& /*project*/, const Sequence& sequence) {
  return GetDefaultSequenceDisplayName(sequence);
}

std::string FormatCueNumber(double number) { return FormatCueNumberValue(number); }

std::string GetCueDefaultDisplayName(double number) { return DefaultCueName(number); }

// The comparison is of exact text: for number 2.5 the name "Cue 2.50" counts as different. So does
// an empty name, which IsCueNameAuthored rules out before asking.
bool IsCueNameOtherThanDefault(const Cue& cue) { return cue.name != DefaultCueName(cue.number); }

std::string GetCueDisplayName(const Cue& cue) {
  // A name marked as authored can still be empty, and then the default is shown.
  if (IsCueNameAuthored(cue) && !cue.name.empty()) {
    return cue.name;
  }
  return DefaultCueName(cue.number);
}

double NextCueNumber(const Sequence& sequence) {
  double next = 1.0;
  // The cues may stand in any order: 1, 2.5 and 2 move the candidate from 1 to 2, then to 3.5,
  // where the last leaves it. Gaps below the highest number are not filled.
  for (const Cue& cue : sequence.cues) {
    if (next <= cue.number) {
      next = cue.number + 1.0;
    }
  }
  return IsValidCueNumber(next) ? ClampCueNumber(next) : -1.0;
}

}  // namespace vlt3
