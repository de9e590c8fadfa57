// Typed times, durations and timecodes: every reader, normaliser and the keypad on any bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/decimal_text.h"
#include "ui/input_formatters.h"
#include "ui/value_formats.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::ui;
  if (size == 0) return 0;
  // The first byte picks a frame rate, the rest is the text (NUL bytes cut it, as in a C string).
  const double rates[] = {0.0, 23.976, 24.0, 25.0, 29.97, 30.0, 0.4, 1e300, -5.0, NAN};
  const double fps = rates[data[0] % 10];
  const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string text(raw.c_str());

  double value = 0.0;
  const std::size_t used = ReadDecimalPrefix(raw, value);
  Require(used <= raw.size() && std::isfinite(value));
  Require(std::isfinite(ParseEditableTimeValue(text.c_str(), fps)));
  Require(std::isfinite(ParseDurationTextSeconds(raw)));
  const DurationInOutValue inOut = DurationInputFormatter::ParseInOutText(raw);
  Require(std::isfinite(inOut.inSeconds) && std::isfinite(inOut.outSeconds));
  const std::string duration = DurationInputFormatter::NormalizeCommitText(raw);
  Require(duration.empty() == TrimCWhiteSpace(raw).empty());

  std::string canonical;
  if (TimecodeInputFormatter::TryNormalizeCommitText(raw, fps, canonical)) {
    Require(TimecodeInputFormatter::NormalizeCommitText(canonical, fps) == canonical);
  }
  const std::string timecode = TimecodeInputFormatter::NormalizeCommitText(raw, fps);
  Require(TimecodeInputFormatter::NormalizeCommitText(timecode, fps) == timecode);

  FormatTimeDisplay(value);
  FormatTimecodeDisplay(value, fps, true);
  FormatCueNumber(value);
  DurationInputFormatter::FormatCanonical(value);

  // The keypad on the text with a selection from the next bytes and the last byte typed.
  const int length = static_cast<int>(raw.size());
  const int start = size > 2 ? data[1] % (length + 2) - 1 : 0;
  const int end = size > 3 ? data[2] % (length + 2) - 1 : 0;
  const KeypadKeystroke keystroke = ApplyTimecodeKeypad(raw, start, end, data[size - 1]);
  if (keystroke.newText && !keystroke.newText->empty()) {
    Require(keystroke.newText->size() == 11);
  }
  return 0;
}
