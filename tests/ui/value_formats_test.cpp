/*
 * Checks the texts made for times, timecodes, frame rates, cue numbers and fade columns, and the
 * parser that reads typed times. The tables pair inputs with exact results, and
 * ExpectFormatterCases goes through them both plainly and under a comma-decimal locale, so a
 * dependence on the locale would show. The last two tests feed shown timecodes back into the
 * parser and push it past the range of a double.
 */
#include "ui/value_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/comma_locale.h"

namespace vlt3::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TimeCase {
  double seconds;
  const char* text;
};

// Parts that are zero are left out, so 3601 is "1h1s". Huge values are held to 1e12 seconds, which
// is 277777777h46m40s, but infinity gives "0s" and not that limit.
const TimeCase kTimeDisplayCases[] = {
    {0.5, "0.5s"},
    {61.25, "1m1.25s"},
    {90, "1m30s"},
    {3600, "1h"},
    {3601, "1h1s"},
    {3660, "1h1m"},
    {0.0004, "0s"},
    {0, "0s"},
    {-3, "0s"},
    // Rounded to milliseconds before splitting into hours, minutes and seconds.
    {119.9996, "2m"},
    {59.9996, "1m"},
    {3599.9999, "1h"},
    // Non-finite and huge values.
    {kNaN, "0s"},
    {kInf, "0s"},
    {-kInf, "0s"},
    {1e300, "277777777h46m40s"},
};

struct TimecodeCase {
  double seconds;
  double fps;
  bool withSuffix;
  const char* text;
};

// The part after the dot counts frames: 62.48 at 25 is 0.48 * 25 = 12, and 1.5 gives 12.5, rounded
// to 13. For 1.99 the 24.75 rounds to 25, a whole second, so it carries. Without a usable frame
// rate milliseconds are shown and the suffix is dropped, even if asked for.
const TimecodeCase kTimecodeCases[] = {
    {62.48, 25, true, "00:01:02.12f/25"},
    {62.48, 25, false, "00:01:02.12"},
    {1.5, 25, false, "00:00:01.13"},
    {360000, 25, false, "100:00:00.00"},
    {1.5, 29.97, true, "00:00:01.15f/29.97"},
    {0.7, 0.4, false, "00:00:00.00"},
    {1.25, 0, true, "00:00:01.250"},
    {-4, 25, false, "00:00:00.00"},
    // Frames and milliseconds that round up to a whole second carry into the seconds.
    {1.99, 25, false, "00:00:02.00"},
    {59.99, 25, false, "00:01:00.00"},
    {1.9996, 0, false, "00:00:02.000"},
    {3599.9999, 0, false, "01:00:00.000"},
    {1.999, 29.97, false, "00:00:02.00"},
    // Non-finite and huge inputs never reach an integer conversion.
    {kNaN, 25, false, "00:00:00.00"},
    {kInf, 25, false, "00:00:00.00"},
    {kNaN, 0, false, "00:00:00.000"},
    {1e300, 25, false, "277777777:46:40.00"},
    {5, kNaN, true, "00:00:05.000"},
    {5, kInf, true, "00:00:05.000"},
};

struct ParseCase {
  const char* text;
  double fps;
  double seconds;
};

// Plain numbers add up as seconds, so "1,5" is 6, and in "5ms" the 5m counts 300 while the s has
// no number. After colons the dot starts a frame number: "1:30.12" at 25 is 90 + 12/25 = 90.48. In
// "1:30.5" the .5 counts as 50, held to the last frame, 24, giving 90.96; without a frame rate it
// is a plain decimal.
const ParseCase kParseCases[] = {
    {"90", 0, 90},
    {"1m30", 0, 90},
    {"1h 2m 3s", 0, 3723},
    {"12f", 25, 0.48},
    {"5 (s)", 0, 5},
    {"5ms", 0, 300},
    {"1:30.12", 25, 90.48},
    {"1:30.5", 25, 90.96},
    {"1:30.5", 0, 90.5},
    {"1:2:3:4", 25, 3723.16},
    {"01:00:00.12", 25, 3600.48},
    {"1:2:3:", 0, 6},
    {"1:", 0, 60},
    {"1:2:3:4:5", 25, 3723.16},
    {"", 0, 0},
    {"abc", 0, 0},
    {"1,5", 0, 6},
    // Neither special words nor hexadecimal are numbers.
    {"inf", 0, 0},
    {"nan", 0, 0},
    {"0x10", 0, 10},
    {"1e3", 0, 1000},
    // Above 100 frames a second the frame number is read as written.
    {"00:00:13.119", 120, 13 + 119.0 / 120},
    {"00:00:13.12", 120, 13 + 12.0 / 120},
    {"1:13.05", 120, 73 + 5.0 / 120},
    {"00:00:13.999", 120, 13 + 119.0 / 120},
    {"00:00:13.1e1", 120, 131},
    {"00:00:13", 120, 13},
};

void ExpectFormatterCases() {
  for (const TimeCase& c : kTimeDisplayCases) {
    EXPECT_EQ(FormatTimeDisplay(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(FormatEditableTimeValue(c.seconds), c.text) << c.seconds;
  }
  for (const TimecodeCase& c : kTimecodeCases) {
    EXPECT_EQ(FormatTimecodeDisplay(c.seconds, c.fps, c.withSuffix), c.text)
        << c.seconds << " at " << c.fps;
  }
  for (const ParseCase& c : kParseCases) {
    // Compared with a tolerance because values such as 13 + 119/120 have no exact double.
    EXPECT_NEAR(ParseEditableTimeValue(c.text, c.fps), c.seconds, 1e-9) << c.text;
  }
}

TEST(ValueFormatsTest, TimesTimecodesAndTypedTimes) { ExpectFormatterCases(); }

TEST(ValueFormatsTest, SameTextsUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  // Skipped and not passed, since without such a locale the cases would only repeat the test
  // above.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  ExpectFormatterCases();
  EXPECT_EQ(FormatFrameRateValue(29.97), "29.97");
  EXPECT_EQ(FormatCueNumber(2.25), "2.25");
}

TEST(ValueFormatsTest, TimecodeParts) {
  // Old text in both strings shows that they are replaced and not appended to, and that the suffix
  // is emptied when there is no frame rate.
  std::string main = "old";
  std::string suffix = "old";
  FormatTimecodeDisplayParts(62.48, 25, main, suffix, true);
  EXPECT_EQ(main, "00:01:02.12");
  EXPECT_EQ(suffix, "f/25");
  FormatTimecodeDisplayParts(62.48, 0, main, suffix, true);
  EXPECT_EQ(main, "00:01:02.480");
  EXPECT_EQ(suffix, "");
  EXPECT_EQ(FormatTimecodeEditText(62.48, 25), "00:01:02.12");
}

TEST(ValueFormatsTest, FrameRatesAndCueNumbers) {
  // At most three decimals are kept and trailing zeros go, so 24.0004 is "24". Zero, negative and
  // non-finite rates give "0".
  const std::pair<double, const char*> rates[] = {
      {25, "25"}, {30, "30"}, {29.97, "29.97"}, {23.976, "23.976"}, {24.0004, "24"},
      {0, "0"},   {-25, "0"}, {kNaN, "0"},      {kInf, "0"},
  };
  for (const auto& [fps, text] : rates) EXPECT_EQ(FormatFrameRateValue(fps), text) << fps;
  // Written out in full, without an exponent: 1e300 has 301 digits.
  EXPECT_EQ(FormatFrameRateValue(1e300).size(), 301u);
  const std::pair<double, const char*> cues[] = {
      {1, "1"},         {1.5, "1.5"},           {2.25, "2.25"},
      {0.001, "0.001"}, {9999.999, "9999.999"}, {kNaN, "0"}};
  for (const auto& [number, text] : cues) EXPECT_EQ(FormatCueNumber(number), text) << number;
}

TEST(ValueFormatsTest, FadeAndDelayColumns) {
  struct Case {
    double in;
    double out;
    bool inAuthored;
    bool outAuthored;
    const char* fade;
    const char* delay;
  };
  // An out time of -1 takes the in time, so 2 and -1 give "2s/2s". An authored out time shows both
  // values; with only the in time authored the out time is left off. The delay column gives "-"
  // where the values it would show are all zero, while the fade column still shows an authored
  // "0s".
  const Case cases[] = {
      {2, 2, true, true, "2s/2s", "2s/2s"},
      {2, -1, true, true, "2s/2s", "2s/2s"},
      {2, 3, true, false, "2s", "2s"},
      {0, 0, false, false, "-", "-"},
      {0, 0.5, true, true, "0s/0.5s", "0s/0.5s"},
      {0, 0.5, true, false, "0s", "-"},
      {0, 0, true, true, "0s/0s", "-"},
      {1.5, 3, false, true, "1.5s/3s", "1.5s/3s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDefaultableFadeColumn(c.in, c.out, c.inAuthored, c.outAuthored), c.fade)
        << c.in << "/" << c.out;
    EXPECT_EQ(FormatDefaultableDelayColumn(c.in, c.out, c.inAuthored, c.outAuthored), c.delay)
        << c.in << "/" << c.out;
  }
  // This column joins the two when the out time is negative or equal to the in time, unlike the
  // defaultable one, which shows "2s/2s".
  EXPECT_EQ(FormatFadeColumn(2, -1), "2s");
  EXPECT_EQ(FormatFadeColumn(2, 2), "2s");
  EXPECT_EQ(FormatFadeColumn(2, 3.5), "2s/3.5s");
  EXPECT_EQ(FormatEventFadeOverrideColumn(1.5), "[1.5s]");
  EXPECT_EQ(ParseEditableTimeValue(nullptr, 25), 0.0);
}

// An editor opened on a time shows it as a timecode; committing that text must keep the time.
TEST(ValueFormatsTest, ShownTimecodeReadsBackWithinAFrame) {
  for (const double fps : {23.976, 25.0, 29.97, 60.0, 100.0, 119.88, 120.0, 240.0}) {
    const double frame = 1.0 / WholeFrameRate(fps);
    for (int i = 0; i < 5000; ++i) {
      // The steps cover about 36.5 seconds and do not line up with whole frames, so times fall at
      // many places within a frame.
      const double seconds = i * 0.00731;
      const std::string shown = FormatTimecodeEditText(seconds, fps);
      const double read = ParseEditableTimeValue(shown.c_str(), fps);
      // The extra hundredth of a frame leaves room for rounding in the doubles.
      if (std::fabs(read - seconds) > frame * 1.01) {
        ADD_FAILURE() << shown << " at " << fps << " reads " << read << ", not " << seconds;
        // Leaves the inner loop only: one report for each frame rate is enough, and the next rate
        // is still tried.
        break;
      }
    }
  }
}

TEST(ValueFormatsTest, TypedTimesAreAlwaysFinite) {
  // 1e308 hours times 3600 overflows to infinity, which is held to the largest double. In the
  // "1e400:0" case the number is already too large as typed.
  EXPECT_EQ(ParseEditableTimeValue("1e308h", 0), std::numeric_limits<double>::max());
  EXPECT_EQ(ParseEditableTimeValue("1e308h -1e308h", 0), 0.0);  // inf - inf
  EXPECT_EQ(ParseEditableTimeValue("1e400:0", 25), std::numeric_limits<double>::max());
  EXPECT_TRUE(std::isfinite(ParseEditableTimeValue("1:1e308.5", 25)));
  // An infinite frame rate counts as none, so .5 is read as a decimal: 60 + 2.5 = 62.5.
  EXPECT_EQ(ParseEditableTimeValue("1:2.5", kInf), 62.5);
}

}  // namespace
}  // namespace vlt3::ui
