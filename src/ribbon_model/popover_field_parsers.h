// The strict readers of the add-events and add-cues popover fields and the preset chip tables.
// Shared with the editing commands and cell popovers that read the same fields. Numbers are read
// and written without the process locale: REAPER may run with a comma decimal point.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/cue_preset_kind.h"

namespace vlt3 {

// Without the six ASCII white-space bytes at either end; no other byte counts as white space.
std::string_view TrimAsciiWhitespace(std::string_view text);

// A whole decimal number, white space around it allowed, within 0.001..9999.999 before rounding;
// rounded to three decimals. Hexadecimal, "inf" and "nan" are refused.
std::optional<double> ParseCueNumberFieldText(std::string_view text);
// False for a blank text and for "-" (no number given); else true when it is no cue number.
bool CueNumberFieldTextIsInvalid(std::string_view text);
// A number with an optional unit "s", "ms", "m" or "h" (lower case, blanks before it allowed).
// Negative values pass; a value that overflows, also after the unit, is refused.
std::optional<double> ParseIntervalSecondsStrict(std::string_view text);
// A whole decimal number above 0 typed as a cue step; an overflowing one is refused.
std::optional<double> ParseCueStepFieldText(std::string_view text);
// "%.3f" of max(seconds, 0) without trailing zeros, then "s": 2.5 -> "2.5s", NaN -> "0s".
std::string FormatIntervalSeconds(double seconds);

// Start chip ids ("auto", "repeat", ...) to their cue preset kind; unknown ids give auto.
CuePresetKind StartPresetKind(std::string_view presetId);
// Step chip ids ("none", "0-001", ... "10") to their kind; unknown ids give step 1.
CuePresetKind StepPresetKind(std::string_view presetId);
// The step chip id of a kind; kinds without a step chip give "1".
std::string_view CueStepSpecFromPresetKind(CuePresetKind kind);
// The kind of the step chip whose step equals `step` (within 1e-9), if one does.
std::optional<CuePresetKind> StepPresetKindForStep(double step);

struct StepPresetValue {
  std::string_view text;       // shown in the step field
  std::optional<double> step;  // none for "none"
};
// The field text and the step of a step chip id; unknown ids give "1" and 1. Where a popover has
// no "none" chip its callers pass "1" for it.
StepPresetValue StepPresetText(std::string_view presetId);

}  // namespace vlt3
