/*
 * Formats the editing commands' messages and trims them to the size of a C buffer.
 */
#include "main_window/command_status_text.h"

#include "model/validation_policies.h"
#include "reaper/utf8_cut.h"
#include "ui/decimal_text.h"

namespace vlt3 {

std::string FitStatusText(std::string text, std::size_t bufferBytes) {
  // Keeps bufferBytes - 1 below from wrapping round.
  if (bufferBytes == 0) return {};
  // A text as long as the buffer is already too long, since the terminator needs a byte: 256
  // leaves room for 255.
  if (text.size() >= bufferBytes) {
    text.resize(reaper::CutAtUtf8Boundary(text, bufferBytes - 1).size());
  }
  return text;
}

std::string FormatSeconds3(double seconds) {
  std::string text;
  ui::AppendFixed(text, seconds, 3);
  return text;
}

std::string DuplicateEventStatusText(const std::string& trackName, double position) {
  return FitStatusText("No event added - '" + trackName + "' already has an event at " +
                           FormatSeconds3(ClampTimeValue(position)),
                       256);
}

}  // namespace vlt3
