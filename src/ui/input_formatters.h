// Rules of typed durations (fades, delays, follow times) and typed timecodes: the canonical
// text of a value, the normalisation when an edit is committed, and the character hooks that an
// in-cell editor calls for every typed character (the timecode hook makes the editor a keypad).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The window handle type as Win32 and its stand-in declare it.
struct HWND__;

namespace vlt3::ui {

// Typed timecodes at or beyond this many seconds (100 hours) are refused.
inline constexpr double kTimecodeLimitSeconds = 360000.0;

struct DurationInOutValue {
  double inSeconds = 0.0;
  double outSeconds = -1.0;  // -1 when absent
  bool hasOut = false;
};

// True for F, H, M, S in either case.
bool IsUnitLetter(char c);
// Trim of the C locale's white space at both ends.
std::string_view TrimCWhiteSpace(std::string_view text);

// Seconds of a typed duration: units h, m, ms, s ("1m30s", "250ms"), "M:S" or "H:M:S", a bare
// number, else the plain time reader. Always finite.
double ParseDurationTextSeconds(std::string_view text);
// "0.25" -> "250ms", "12" -> "12s", "90" -> "1m 30s", "3725.5" -> "1h 2m 5.5s".
std::string FormatPositiveDuration(double seconds);
std::string FormatSecondsWithPrecision(double seconds);
// Eight digits, the last ones typed, as "HH:MM:SS.FF".
std::string FormatDigitsAsTimecode(std::string_view digits);
// "S.F", "M:S.F" or "H:M:S.F" with digit-only fields of at most nine digits; without a frame
// rate F is a decimal fraction of the second.
bool TryParseDelimitedTimecode(std::string_view text, double fps, double& value);

// What a keypad keystroke does to an editor: the new text (caret to its end) when consumed with
// a change, nothing more when consumed without one, or left to the editor.
struct KeypadKeystroke {
  bool consumed = false;
  std::optional<std::string> newText;
};
// The timecode keypad on an editor's text and selection (byte offsets, either order): digits
// enter at the right end, Backspace drops the last digit or the selection, ":" and "." are
// swallowed. Texts holding a unit letter or white space are free-form and left to the editor.
KeypadKeystroke ApplyTimecodeKeypad(std::string_view text, int selectionStart, int selectionEnd,
                                    unsigned int ch);
// The duration hook's replacement for a typed character: the lower-case unit letter for F, H,
// M and S, otherwise nothing (the editor types the character itself).
std::optional<char> DurationHookReplacement(unsigned int ch);

class DurationInputFormatter {
 public:
  static bool HandleEditChar(HWND__* editor, unsigned int ch);
  static std::string FormatCanonical(double seconds);
  static DurationInOutValue ParseInOutText(std::string_view text);
  static std::string NormalizeCommitText(std::string_view text);
  // False, leaving `out` untouched, when the text (either side of an in/out pair) holds
  // anything the duration reader would skip or guess at: "fast", "h", "::", "1x", "1:30s".
  // Blank text is read, as an empty text.
  static bool TryNormalizeCommitText(std::string_view text, std::string& out);
};

class TimecodeInputFormatter {
 public:
  static bool HandleEditChar(HWND__* editor, unsigned int ch, double fps);
  static std::string FormatCanonical(double seconds, double fps);
  static bool TryNormalizeCommitText(std::string_view text, double fps, std::string& out);
  static std::string NormalizeCommitText(std::string_view text, double fps);
};

}  // namespace vlt3::ui
