#include "model/default_names.h"

#include <array>
#include <charconv>
#include <cmath>

#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr std::array<std::string_view, 3> kTimecodeNamePrefixes = {"Timecode ", "REAPER Timecode ",
                                                                   "MA Timecode "};
constexpr std::array<std::string_view, 3> kSequenceNamePrefixes = {"Sequence ", "REAPER Sequence ",
                                                                   "MA Sequence "};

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

std::string FormatCueNumberValue(double number) {
  // Large enough for any double in fixed notation with three decimals.
  std::array<char, 400> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                    std::chars_format::fixed, 3);
  std::string text(buffer.data(), result.ptr);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') {
      text.pop_back();
    }
    if (text.back() == '.') {
      text.pop_back();
    }
  }
  return text;
}

std::string DefaultCueName(double number) { return "Cue " + FormatCueNumberValue(number); }

}  // namespace

bool IsNumberedName(std::string_view name, std::string_view prefix) {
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

bool IsCueNameOtherThanDefault(const Cue& cue) { return cue.name != DefaultCueName(cue.number); }

std::string GetCueDisplayName(const Cue& cue) {
  if (IsCueNameAuthored(cue) && !cue.name.empty()) {
    return cue.name;
  }
  return DefaultCueName(cue.number);
}

double NextCueNumber(const Sequence& sequence) {
  double next = 1.0;
  for (const Cue& cue : sequence.cues) {
    if (next <= cue.number) {
      next = cue.number + 1.0;
    }
  }
  return IsValidCueNumber(next) ? ClampCueNumber(next) : -1.0;
}

}  // namespace vlt3
