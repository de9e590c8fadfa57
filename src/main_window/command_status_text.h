// Status texts of the editing commands: never longer than the buffer they were sized for, never
// cut inside a UTF-8 character, and numbers with "." whatever the process locale.
#pragma once

#include <cstddef>
#include <string>

namespace vlt3 {

// The text as a C buffer of `bufferBytes` (terminator included) holds it.
std::string FitStatusText(std::string text, std::size_t bufferBytes);
// "%.3f" in the C locale.
std::string FormatSeconds3(double seconds);
// "No event added - '<track>' already has an event at <position>", position clamped as stored.
std::string DuplicateEventStatusText(const std::string& trackName, double position);

}  // namespace vlt3
