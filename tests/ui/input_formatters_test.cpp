/*
 * Checks the duration and timecode formatters from both ends: seconds turned into display text,
 * and typed text turned into canonical text or refused. Most cases are tables run through a
 * lenient call, which gives a text even for input the strict call refuses, and a strict call,
 * which returns false and leaves the output string as it was. Later tests cover in/out pairs,
 * frame rates from zero to a million, and the keystroke helpers, where a small editor model
 * carries text and selection from one key to the next.
 */
#include "ui/input_formatters.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>

#include "support/comma_locale.h"
#include "ui/value_formats.h"

namespace vlt3::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct DurationCase {
  double seconds;
  const char* text;
};

// Not-a-number and both infinities come out as zero, and huge input is capped: 1e300 gives
// 277777777h 46m 40s, which is exactly 1e12 seconds. Below one second, 0.25 is shown in
// milliseconds while 0.5 stays in seconds. 5.0002 keeps a decimal, "5.0s", where an exact 12 has
// none.
const DurationCase kDurationCases[] = {
    {0, "0s"},      {-1.5, "-1.5s"},    {0.25, "250ms"},        {0.005, "5ms"},
    {0.1, "0.1s"},  {0.5, "0.5s"},      {0.1234, "0.123s"},     {59.5, "59.5s"},
    {12, "12s"},    {5.0002, "5.0s"},   {1.25, "1.25s"},        {60, "1m 0s"},
    {90, "1m 30s"}, {3600, "1h 0m 0s"}, {3725.5, "1h 2m 5.5s"}, {7200, "2h 0m 0s"},
    {kNaN, "0s"},   {kInf, "0s"},       {-kInf, "0s"},          {1e300, "277777777h 46m 40s"},
};

// Seconds that would show as 60 belong to the next minute (a REAPER region a few samples short).
const DurationCase kMinuteCarryCases[] = {
    {59.9996, "1m 0s"},      {119.9996, "2m 0s"},      {119.99999999999999, "2m 0s"},
    {3599.9996, "1h 0m 0s"}, {7199.99995, "2h 0m 0s"}, {-119.99997732426304, "-2m 0s"},
    {59.9994, "59.999s"},    {119.9994, "1m 59.999s"},
};

struct CommitCase {
  const char* text;
  const char* normalized;
};

// Lenient reading adds up the numbers it finds: "1,5" is 1 + 5 = 6 s and "0x10" is 0 + 10 = 10 s.
// A number after the last unit counts as seconds, so "1m30" is 90 s. Blank text stays empty
// instead of becoming "0s".
const CommitCase kDurationCommitCases[] = {
    {"  ", ""},          {"1m30", "1m 30s"},     {"2/3", "2s/3s"},       {"/3", "0s/3s"},
    {"2/", "2s/"},       {"1.5 / 2", "1.5s/2s"}, {"1m30s", "1m 30s"},    {"250ms", "250ms"},
    {"1m 30", "1m 30s"}, {"2h", "2h 0m 0s"},     {"1:30.5", "1m 30.5s"}, {"1:0:0", "1h 0m 0s"},
    {"1.5", "1.5s"},     {"5f", "5s"},           {"abc", "0s"},          {"1,5", "6s"},
    {"inf", "0s"},       {"nan", "0s"},          {"0x10", "10s"},        {"-2", "-2s"},
};

struct TimecodeCommitCase {
  const char* text;
  double fps;
  // Result expected of the strict call. When it is false, the normalized text still applies to the
  // lenient call.
  bool ok;
  const char* normalized;  // of NormalizeCommitText
};

// Bare digits fill the fields from the right: "12345678" is 12:34:56 plus 78 frames, and at 25 fps
// those are 3 s and 3 frames, giving 12:34:59.03. "1:75.30" is 60 + 75 s and 30 frames, so
// 00:02:16.05. After a dot comes a frame count, which makes "1.5" one second and five frames. One
// hundred hours is refused when typed, though the lenient call still formats it.
const TimecodeCommitCase kTimecodeCommitCases[] = {
    {"", 25, true, "00:00:00.00"},
    {"10", 25, true, "00:00:00.10"},
    {"1.5", 25, true, "00:00:01.05"},
    {"90s", 25, true, "00:01:30.00"},
    {"12f", 25, true, "00:00:00.12"},
    {"1h 2m", 25, true, "01:02:00.00"},
    {"01:02:03.04", 25, true, "01:02:03.04"},
    {"1:75.30", 25, true, "00:02:16.05"},
    {"12345678", 25, true, "12:34:59.03"},
    {"100:00:00.00", 25, false, "100:00:00.00"},
    {"1:2", 25, false, "00:01:02.00"},
    {"1e300", 25, false, "277777777:46:40.00"},
    {"1e308h", 25, false, "277777777:46:40.00"},
    {"inf", 25, false, "00:00:00.00"},
    {"0x1p3", 25, false, "00:00:04.00"},
    {"-5s", 25, true, "00:00:00.00"},
    {"1.5", 29.97, true, "00:00:01.05"},
    {"1 2", 25, false, "00:00:03.00"},
};

// Shared by the two tests below, so that one set of expectations holds in both locales.
void ExpectFormatterCases() {
  using Cases = std::span<const DurationCase>;
  // The two arrays differ in length and therefore in type; viewing both as spans lets one loop run
  // them.
  for (const Cases cases : {Cases(kDurationCases), Cases(kMinuteCarryCases)}) {
    for (const DurationCase& c : cases) {
      EXPECT_EQ(DurationInputFormatter::FormatCanonical(c.seconds), c.text) << c.seconds;
    }
  }
  for (const CommitCase& c : kDurationCommitCases) {
    EXPECT_EQ(DurationInputFormatter::NormalizeCommitText(c.text), c.normalized) << c.text;
  }
  for (const TimecodeCommitCase& c : kTimecodeCommitCases) {
    // The marker text shows whether a refused call has cleared or partly written its output.
    std::string out = "untouched";
    EXPECT_EQ(TimecodeInputFormatter::TryNormalizeCommitText(c.text, c.fps, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.normalized) << c.text;
    } else {
      EXPECT_EQ(out, "untouched") << c.text;
    }
    EXPECT_EQ(TimecodeInputFormatter::NormalizeCommitText(c.text, c.fps), c.normalized) << c.text;
  }
}

TEST(InputFormattersTest, CanonicalAndCommitTexts) { ExpectFormatterCases(); }

TEST(InputFormattersTest, SameTextsUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  // Without such a locale the cases would merely repeat the test above, so the test is reported as
  // skipped, not passed.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  ExpectFormatterCases();
}

// A typed duration is stored only when the reader takes all of it: guessed at, "fast" would be
// 0 s and "1x" 1 s. What it reads whole keeps the text it always had.
TEST(InputFormattersTest, DurationCommitRefusesWhatItCannotReadWhole) {
  // Some of these, such as "0x10" and "inf", do have a result in the lenient table, so the two
  // calls must stay distinct.
  const char* const refused[] = {
      "fast", "h", "::",    "1x",   "m5",   "1:30s", "1:",   "::5",  "1 2",  "1.5.2",
      "-",    "/", "1/2/3", "2/1x", "0x10", "inf",   "1m s", "1, 5", "5 (s", "1:2:3:4:5",
  };
  for (const char* text : refused) {
    std::string out = "untouched";
    EXPECT_FALSE(DurationInputFormatter::TryNormalizeCommitText(text, out)) << text;
    EXPECT_EQ(out, "untouched") << text;
  }
  // A fourth colon part is added to the seconds: "1:2:3:4" is 1 h, 2 m and 3 + 4 = 7 s, while a
  // fifth part is refused above. Exponents are read, so "1e3s" is 1000 s or 16m 40s.
  const CommitCase read[] = {
      {"  ", ""},
      {"1m30", "1m 30s"},
      {"2/3", "2s/3s"},
      {"/3", "0s/3s"},
      {"2/", "2s/"},
      {"1.5 / 2", "1.5s/2s"},
      {"250ms", "250ms"},
      {"5 ms", "5ms"},
      {"1:30.5", "1m 30.5s"},
      {"1 : 30", "1m 30s"},
      {"1:2:3:4", "1h 2m 7s"},
      {"5f", "5s"},
      {"5 (s)", "5s"},
      {"-2", "-2s"},
      {"1e3s", "16m 40s"},
      {"1h 2m 3s", "1h 2m 3s"},
  };
  for (const CommitCase& c : read) {
    std::string out;
    EXPECT_TRUE(DurationInputFormatter::TryNormalizeCommitText(c.text, out)) << c.text;
    EXPECT_EQ(out, c.normalized) << c.text;
    // For text that is read whole, the strict and lenient calls must agree.
    EXPECT_EQ(DurationInputFormatter::NormalizeCommitText(c.text), c.normalized) << c.text;
  }
}

// Timecode units have no milliseconds: "5 ms" was five minutes and a stray "s". A unit letter
// without a number, or anything else the units do not read whole, is no timecode.
TEST(InputFormattersTest, TimecodeUnitsMustReadWhole) {
  for (const char* text : {"5 ms", "5ms", "1:30s", "1:30 s", "h", "::", "s5", "1h x", "1m s"}) {
    std::string out = "untouched";
    EXPECT_FALSE(TimecodeInputFormatter::TryNormalizeCommitText(text, 25, out)) << text;
    EXPECT_EQ(out, "untouched") << text;
  }
  // With a unit the fraction is decimal: "1.5s" at 25 fps is one second and 12.5 frames, rounded
  // up to frame 13. Capital unit letters and surrounding spaces are accepted.
  const struct {
    const char* text;
    const char* normalized;
  } read[] = {
      {"1m30", "00:01:30.00"}, {"1h 2m 3s 4f", "01:02:03.04"}, {" 90 s ", "00:01:30.00"},
      {"1.5s", "00:00:01.13"}, {"2M5S", "00:02:05.00"},
  };
  for (const auto& c : read) {
    std::string out;
    EXPECT_TRUE(TimecodeInputFormatter::TryNormalizeCommitText(c.text, 25, out)) << c.text;
    EXPECT_EQ(out, c.normalized) << c.text;
  }
}

TEST(InputFormattersTest, InOutPairs) {
  struct Case {
    const char* text;
    double in;
    double out;
    // False goes together with outSeconds of -1, which keeps a missing out apart from an out at
    // zero.
    bool hasOut;
  };
  // The first slash separates in from out. Further numbers are added to the out, so "1/2/3" ends
  // at 2 + 3 = 5, and an empty left side means an in of 0.
  const Case cases[] = {
      {"", 0, -1, false},      {"2", 2, -1, false},  {"2/3", 2, 3, true},
      {" 2 / ", 2, -1, false}, {"/1m", 0, 60, true}, {"1/2/3", 1, 5, true},
  };
  for (const Case& c : cases) {
    const DurationInOutValue value = DurationInputFormatter::ParseInOutText(c.text);
    EXPECT_EQ(value.inSeconds, c.in) << c.text;
    EXPECT_EQ(value.outSeconds, c.out) << c.text;
    EXPECT_EQ(value.hasOut, c.hasOut) << c.text;
  }
}

TEST(InputFormattersTest, TimecodeCanonicalFrames) {
  // Half a second is 0.5 * 29.97 = 14.985 frames, shown as 15.
  EXPECT_EQ(TimecodeInputFormatter::FormatCanonical(1.5, 29.97), "00:00:01.15");
  // 0.99 * 29.97 is about 29.67, which rounds to 30. No frame 30 is shown at this rate, so the
  // time carries into the next second.
  EXPECT_EQ(TimecodeInputFormatter::FormatCanonical(0.99, 29.97), "00:00:01.00");
  EXPECT_EQ(TimecodeInputFormatter::FormatCanonical(-3, 25), "00:00:00.00");
  EXPECT_EQ(TimecodeInputFormatter::FormatCanonical(360000, 25), "100:00:00.00");
  EXPECT_EQ(TimecodeInputFormatter::FormatCanonical(kNaN, 25), "00:00:00.00");
  EXPECT_EQ(TimecodeInputFormatter::FormatCanonical(1e300, 25), "277777777:46:40.00");
}

TEST(InputFormattersTest, DelimitedTimecodeShapes) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // The dot is required and is followed by frames: "1:02.05" is 62 + 5/25 = 62.2 s. A field of
  // nine digits is read and one of ten is refused.
  const Case cases[] = {
      {"1.05", true, 1.2},
      {"1:02.05", true, 62.2},
      {"1:00:02.05", true, 3602.2},
      {"1:1:1:1.1", false, 0},
      {"1:2", false, 0},
      {"1:.5", false, 0},
      {"1:2.", false, 0},
      {"a:2.5", false, 0},
      {"1234567890.1", false, 0},
      {"123456789.1", true, 123456789.04},
      {"-1.5", false, 0},
      {"1.2.3", false, 0},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(TryParseDelimitedTimecode(c.text, 25, value), c.ok) << c.text;
    if (c.ok) {
      // Frame fractions such as 5/25 have no exact binary form, hence the tolerance.
      EXPECT_NEAR(value, c.value, 1e-9) << c.text;
    }
  }
}

// A time without a frame rate (a marker outside every timecode) is edited as seconds and
// milliseconds: committed unchanged or typed back it stays that time.
TEST(InputFormattersTest, TimecodeWithoutFrameRateKeepsMilliseconds) {
  for (const double seconds : {5.123, 0.5, 3600.014, 359999.999}) {
    const std::string shown = FormatTimecodeEditText(seconds, 0);
    std::string out;
    ASSERT_TRUE(TimecodeInputFormatter::TryNormalizeCommitText(shown, 0, out)) << shown;
    EXPECT_EQ(out, shown);
    EXPECT_NEAR(ParseEditableTimeValue(out.c_str(), 0), seconds, 1e-9) << shown;
    EXPECT_EQ(TimecodeInputFormatter::NormalizeCommitText(shown, 0), shown);
  }
  // With no rate, digits after the dot are a decimal fraction, so ".50" is 500 ms and not 50. Bare
  // digits still fill from the right, the last two as hundredths: "1234" is 12.34 s.
  const TimecodeCommitCase cases[] = {
      {"00:00:05.50", 0, true, "00:00:05.500"},
      {"1:02.5", 0, true, "00:01:02.500"},
      {"1234", 0, true, "00:00:12.340"},
      {"90s", 0, true, "00:01:30.000"},
  };
  for (const TimecodeCommitCase& c : cases) {
    std::string out;
    EXPECT_EQ(TimecodeInputFormatter::TryNormalizeCommitText(c.text, c.fps, out), c.ok) << c.text;
    EXPECT_EQ(out, c.normalized) << c.text;
  }
}

// A time opens its editor as the cell shows it, normalised; that text must still be the time,
// past the typed-timecode limit too (the model keeps times up to 14 days).
TEST(InputFormattersTest, ShownTimecodeNormalisesToItself) {
  for (const double fps : {23.976, 24.0, 25.0, 29.97, 30.0, 0.4, 0.0}) {
    for (const double seconds : {0.0, 1.5, 3599.99, 359999.99, 360000.0, 540000.5, 1209600.0}) {
      const std::string shown = FormatTimecodeEditText(seconds, fps);
      // The lenient call is needed here because 360000 s is 100 hours, which the strict call
      // refuses.
      EXPECT_EQ(TimecodeInputFormatter::NormalizeCommitText(shown, fps), shown)
          << seconds << " at " << fps;
    }
  }
}

// Long times at high rates: the frame must come from the fraction, or a reread lands on the next.
TEST(InputFormattersTest, CanonicalTextAtHighRatesReadsBackToItself) {
  // 1222330:39:02 is about 4.4e9 s, where neighbouring doubles lie 2^-20 s apart, almost a whole
  // frame at 1e6 fps. The two entries ending in 119 sit on the last frame of a second at 120 fps.
  const struct {
    const char* text;
    double fps;
  } cases[] = {
      {"1222330:39:02.12", 1e6},
      {"1222330:39:02.999999", 1e6},
      {"27777:46:39.119", 120},
      {"00:00:13.119", 120},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimecodeInputFormatter::NormalizeCommitText(c.text, c.fps), c.text) << c.fps;
  }
}

// The keypad as an editor would run it: the text, the caret at its end after every keystroke.
struct Editor {
  std::string text;
  int selectionStart = 0;
  int selectionEnd = 0;

  bool Type(unsigned int ch) {
    const KeypadKeystroke result = ApplyTimecodeKeypad(text, selectionStart, selectionEnd, ch);
    // A key can be consumed without giving new text; then the text and the selection stay as they
    // are.
    if (result.newText) {
      text = *result.newText;
      selectionStart = selectionEnd = static_cast<int>(text.size());
    }
    return result.consumed;
  }
};

TEST(InputFormattersTest, TimecodeKeypadShiftsDigitsInFromTheRight) {
  Editor editor;
  const char* expected[] = {"00:00:00.01", "00:00:00.12", "00:00:01.23"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(editor.Type('1' + i));
    if (i < 3) {
      EXPECT_EQ(editor.text, expected[i]);
    }
  }
  // The ninth digit has pushed the 1 out at the left. The 67 seconds stay as typed, since the
  // keypad moves digits and does not carry.
  EXPECT_EQ(editor.text, "23:45:67.89");
  EXPECT_TRUE(editor.Type(8));
  EXPECT_EQ(editor.text, "02:34:56.78");
  // Separators are swallowed without changing the text, so typing a full timecode with its
  // punctuation also works.
  EXPECT_TRUE(editor.Type(':'));
  EXPECT_TRUE(editor.Type('.'));
  EXPECT_EQ(editor.text, "02:34:56.78");
  EXPECT_FALSE(editor.Type('x'));

  editor.selectionStart = static_cast<int>(editor.text.size());
  editor.selectionEnd = 0;  // reversed whole selection
  EXPECT_TRUE(editor.Type('5'));
  EXPECT_EQ(editor.text, "00:00:00.05");
  editor.selectionStart = 0;
  // An end past the 11 characters still counts as selecting everything, and Backspace then empties
  // the text.
  editor.selectionEnd = 99;
  EXPECT_TRUE(editor.Type(8));
  EXPECT_EQ(editor.text, "");

  // A caret in the middle does not matter: the digit enters at the right end.
  editor.text = "00:00:01.23";
  editor.selectionStart = editor.selectionEnd = 2;
  EXPECT_TRUE(editor.Type('4'));
  EXPECT_EQ(editor.text, "00:00:12.34");
}

TEST(InputFormattersTest, FreeFormTimecodeTextTypesNormally) {
  // A unit letter or white space in the text switches the keypad off, so even digits and Backspace
  // are left to the editor.
  for (const char* text : {"1 s", "2m", "1\t2"}) {
    const int end = static_cast<int>(std::string(text).size());
    for (unsigned int ch : {53u, 58u, 46u, 8u}) {  // '5', ':', '.', Backspace
      const KeypadKeystroke result = ApplyTimecodeKeypad(text, end, end, ch);
      EXPECT_FALSE(result.consumed) << text << " " << ch;
      EXPECT_FALSE(result.newText.has_value());
    }
  }
}

TEST(InputFormattersTest, DurationHookLowersUnitLetters) {
  EXPECT_EQ(DurationHookReplacement('M'), 'm');
  EXPECT_EQ(DurationHookReplacement('F'), 'f');
  EXPECT_EQ(DurationHookReplacement('H'), 'h');
  EXPECT_EQ(DurationHookReplacement('S'), 's');
  // A lower-case unit letter yields no replacement, because it needs no change.
  for (const char ch : {'m', 'X', '5', '/', ':', '\b', '.', '-'}) {
    EXPECT_FALSE(DurationHookReplacement(static_cast<unsigned char>(ch)).has_value()) << ch;
  }
}

}  // namespace
}  // namespace vlt3::ui
