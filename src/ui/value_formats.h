// Texts of times, durations, frame rates, cue numbers, fades and delays as the window shows them,
// and the reader of times typed into plain time fields. Nothing here fails: bad input gives a
// defined text or 0, and no text depends on the process locale.
#pragma once

#include <string>

namespace vlt3::ui {

// Values beyond this many seconds are shown as this many; it keeps every part of a time text
// within 64-bit integers.
inline constexpr double kMaxTimeTextSeconds = 1e12;

// Whole-number frame rate used for frame arithmetic: max(1, fps rounded half up); no rate, or
// a rate that is not finite, counts as 1.
int WholeFrameRate(double fps);
// Whether time texts at this rate count frames (a finite rate above 0); without one they carry
// milliseconds.
bool HasFrameRate(double fps);

// Compact duration such as "1m30s" or "1h1s"; zero, negative and non-finite values give "0s".
std::string FormatTimeDisplay(double seconds);
std::string FormatEditableTimeValue(double seconds);
// "25", "29.97" or "0" (no rate, or not finite).
std::string FormatFrameRateValue(double fps);
// "HH:MM:SS.FF" with a frame rate, "HH:MM:SS.mmm" without; the suffix is "f/" and the rate when
// asked for and there is a rate. Frames and milliseconds that round up to a whole second carry
// into the seconds.
void FormatTimecodeDisplayParts(double seconds, double fps, std::string& main, std::string& suffix,
                                bool withSuffix);
std::string FormatTimecodeDisplay(double seconds, double fps, bool withSuffix);
std::string FormatTimecodeEditText(double seconds, double fps);
std::string FormatCueNumber(double number);
std::string FormatFadeColumn(double in, double out);
std::string FormatDefaultableFadeColumn(double in, double out, bool inAuthored, bool outAuthored);
std::string FormatDefaultableDelayColumn(double in, double out, bool inAuthored, bool outAuthored);
std::string FormatEventFadeOverrideColumn(double seconds);

// Seconds of a typed time: "M:S", "H:M:S" (decimals of the seconds count frames when there is a
// rate), "H:M:S:F", or numbers with the units h, m, s, f and "(s)". Null or unreadable text gives
// 0; the result is always finite.
double ParseEditableTimeValue(const char* text, double fps);

}  // namespace vlt3::ui
