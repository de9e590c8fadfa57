// Numbers typed or copied for the editing commands: the nudge step and a copied cue number. Read
// without the process locale, since REAPER may run with a comma decimal point.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vlt3 {

// The nudge step in seconds: a sum of terms ("1m 30s", "2f", "0.5") or two to four numbers
// separated by colons ("00:00:01:15", "1:02.15"). Frames divide by `framesPerSecond` rounded (at
// least 1); in the M:S and H:M:S forms the hundredths of the seconds are frames when the rate is
// above 0. None unless the step is finite and above 0.
std::optional<double> ParseNudgeStepSeconds(std::string_view text, double framesPerSecond);

// A copied cue number text as a cue number rounded to three decimals; none when absent, not a
// whole number text or outside 0.001..9999.999.
std::optional<double> ParseCopiedCueNumber(const std::optional<std::string>& text);

}  // namespace vlt3
