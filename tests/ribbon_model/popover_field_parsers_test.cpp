/*
 * Checks the parsers that turn popover field text into cue numbers, intervals and cue steps, the
 * formatter that writes intervals back, and the tables linking preset ids, kinds, texts and steps.
 * Number tables are run through one shared helper, which takes the parser as a function pointer
 * and compares results exactly. Text that a parser refuses gives an empty optional, whereas an
 * unknown preset id falls back to a default kind. One test repeats some readings and writings
 * under a comma locale, because the decimal point must not depend on the process.
 */
#include "ribbon_model/popover_field_parsers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "support/comma_locale.h"

namespace vlt3 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Placed on both sides of "4.25", these make a text of exactly 300 bytes, so length alone must not
// cause a refusal.
const std::string kLongSpaces(148, ' ');
const std::string kLongDigits = "1." + std::string(298, '0');  // 300 bytes, reads as 1
const std::string kLongExponent = "1e" + std::string(298, '9');

struct NumberCase {
  std::string text;
  std::optional<double> expected;
};

// ASSERT_EQ returns from this helper only, so the caller's loop goes on to its remaining rows. It
// also guards the dereference of c.expected below, since both optionals are then known to be
// filled or empty together.
void ExpectParses(std::optional<double> (*parse)(std::string_view), const NumberCase& c) {
  const std::optional<double> got = parse(c.text);
  ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
  if (got) {
    EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
  }
}

// The range is 0.001 to 9999.999 and is tested before rounding to three decimals: 9999.9994 would
// round to 9999.999, yet it is refused. Exponents are accepted, but hex, inf and nan are not. The
// no-break space literal is split before "12" because a hex escape would otherwise swallow those
// digits.
const NumberCase kCueNumberCases[] = {
    {"  12.5 ", 12.5},
    {"12.5x", std::nullopt},
    {"0", std::nullopt},
    {"10000", std::nullopt},
    {"-", std::nullopt},
    {" - ", std::nullopt},
    {"", std::nullopt},
    {"1.0004", 1.0},
    {"0.0014", 0.001},
    {"0.0005", std::nullopt},
    {"-3", std::nullopt},
    {"9999.9994", std::nullopt},
    {"9999.999", 9999.999},
    {"1e2", 100.0},
    {"12,5", std::nullopt},
    {"1 2", std::nullopt},
    {"0x10", std::nullopt},
    {"0x1p3", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"1e999", std::nullopt},
    {"\xC2\xA0"
     "12",
     std::nullopt},  // a no-break space is not white space
    {"12\xC2\xA0", std::nullopt},
    {"\t\v\f\r\n7\n", 7.0},
    {kLongSpaces + "4.25" + kLongSpaces, 4.25},
    {kLongDigits, 1.0},
    {kLongExponent, std::nullopt},
};

TEST(PopoverFieldParsersTest, CueNumbers) {
  for (const NumberCase& c : kCueNumberCases) ExpectParses(ParseCueNumberFieldText, c);
}

// Invalid is not simply the opposite of parsed. Empty or blank text and a lone dash give no cue
// number, yet they are not flagged, while "--" is.
TEST(PopoverFieldParsersTest, CueNumberFieldInvalidity) {
  const struct {
    std::string text;
    bool invalid;
  } cases[] = {
      {"", false},     {" - ", false},     {"   ", false},      {"abc", true},
      {"0", true},     {"12.5", false},    {"--", true},        {"0x10", true},
      {"1e999", true}, {"\xC2\xA0", true}, {"9999.9994", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CueNumberFieldTextIsInvalid(c.text), c.invalid) << '"' << c.text << '"';
  }
}

// Units are lower-case ms, s, m and h, with optional space before them, and a bare number means
// seconds. Unlike cue numbers, zero and negative values are accepted. The result must be finite
// after scaling too: 1e308 fits a double, but 1e308h times 3600 does not.
const NumberCase kIntervalCases[] = {
    {" 2.5s ", 2.5},
    {"250 ms", 0.25},
    {"1.5m", 90.0},
    {"1.5 m", 90.0},
    {"0.5h", 1800.0},
    {"2h", 7200.0},
    {"90", 90.0},
    {"90s", 90.0},
    {"1e3ms", 1.0},
    {"-2s", -2.0},
    {"0", 0.0},
    {"2 sec", std::nullopt},
    {"1S", std::nullopt},
    {"1M", std::nullopt},
    {"1min", std::nullopt},
    {"1 s x", std::nullopt},
    {"s", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"0x10", std::nullopt},
    {"0x1p3s", std::nullopt},
    {"1e999", std::nullopt},
    {"1e308h", std::nullopt},  // finite as typed, not in seconds
    {" - ", std::nullopt},
    {"1,5s", std::nullopt},
    {"1s\xC2\xA0", std::nullopt},
    {kLongSpaces + "3ms" + kLongSpaces, 0.003},
};

TEST(PopoverFieldParsersTest, Intervals) {
  for (const NumberCase& c : kIntervalCases) ExpectParses(ParseIntervalSecondsStrict, c);
}

// A step must be finite and above zero, and unlike an interval it takes no trailing letters.
const NumberCase kCueStepCases[] = {
    {"0.5", 0.5},          {" 10 ", 10.0},         {"0.25", 0.25},
    {"0", std::nullopt},   {"-1", std::nullopt},   {"", std::nullopt},
    {"1x", std::nullopt},  {"0x10", std::nullopt}, {"1e999", std::nullopt},
    {" - ", std::nullopt}, {"nan", std::nullopt},
};

TEST(PopoverFieldParsersTest, CueSteps) {
  for (const NumberCase& c : kCueStepCases) ExpectParses(ParseCueStepFieldText, c);
}

// readBack is the value of the written text, not of the input. Formatting rounds to three decimals
// and drops trailing zeros, so 1.0006 becomes "1.001s". Negative values and NaN are written as
// "0s", even though the parser itself would accept "-2s".
TEST(PopoverFieldParsersTest, IntervalTextsReadBackAsWritten) {
  const struct {
    double seconds;
    std::string text;
    double readBack;
  } cases[] = {
      {2.0, "2s", 2.0},    {2.5, "2.5s", 2.5},        {0.125, "0.125s", 0.125},
      {10.0, "10s", 10.0}, {-1.0, "0s", 0.0},         {kNaN, "0s", 0.0},
      {0.0004, "0s", 0.0}, {1.0006, "1.001s", 1.001}, {3600.25, "3600.25s", 3600.25},
  };
  for (const auto& c : cases) {
    const std::string text = FormatIntervalSeconds(c.seconds);
    EXPECT_EQ(text, c.text) << c.seconds;
    EXPECT_EQ(ParseIntervalSecondsStrict(text), c.readBack) << text;
  }
}

// REAPER's process may run with a comma decimal point; the fields still read and write ".".
TEST(PopoverFieldParsersTest, ReadAndWriteAlikeUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  // Without an active comma locale the checks below would pass without proving anything, so the
  // test is skipped instead.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma locale on this machine";
  EXPECT_EQ(ParseCueNumberFieldText("12.5"), 12.5);
  EXPECT_EQ(ParseCueNumberFieldText("12,5"), std::nullopt);
  EXPECT_EQ(ParseIntervalSecondsStrict("2.5s"), 2.5);
  EXPECT_EQ(ParseCueStepFieldText("0.5"), 0.5);
  EXPECT_EQ(FormatIntervalSeconds(2.5), "2.5s");
  EXPECT_EQ(FormatIntervalSeconds(0.125), "0.125s");
}

TEST(PopoverFieldParsersTest, TrimsOnlyAsciiWhiteSpace) {
  EXPECT_EQ(TrimAsciiWhitespace(" \t\n\v\f\ra b\r\n"), "a b");
  // The no-break space is the two bytes C2 A0 in UTF-8. Both must survive at either end, since
  // removing one alone would leave broken text.
  EXPECT_EQ(TrimAsciiWhitespace("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
  EXPECT_EQ(TrimAsciiWhitespace("   "), "");
}

// Ids are matched exactly, including case. Anything unknown, such as "static", "NONE" or an empty
// id, becomes kAuto rather than kNone.
TEST(PopoverPresetTablesTest, StartPresetKinds) {
  const struct {
    std::string id;
    CuePresetKind kind;
  } cases[] = {
      {"none", CuePresetKind::kNone},
      {"auto", CuePresetKind::kAuto},
      {"repeat", CuePresetKind::kRepeat},
      {"next-in-seq", CuePresetKind::kNextInSequence},
      {"next-num", CuePresetKind::kNextNumber},
      {"inc-0-1", CuePresetKind::kStepTenth},
      {"inc-0-01", CuePresetKind::kStepHundredth},
      {"inc-0-001", CuePresetKind::kStepThousandth},
      {"static", CuePresetKind::kAuto},
      {"", CuePresetKind::kAuto},
      {"Auto", CuePresetKind::kAuto},
      {"NONE", CuePresetKind::kAuto},
  };
  for (const auto& c : cases) EXPECT_EQ(StartPresetKind(c.id), c.kind) << c.id;
}

// Ids use a dash where the text has a point, so "0.5" is not an id and falls back to step 1, as do
// "None" and the empty id.
TEST(PopoverPresetTablesTest, StepPresetsBothWays) {
  const struct {
    std::string id;
    CuePresetKind kind;
    std::string text;
    std::optional<double> step;
  } cases[] = {
      {"none", CuePresetKind::kNone, "None", std::nullopt},
      {"0-001", CuePresetKind::kStepThousandth, "0.001", 0.001},
      {"0-01", CuePresetKind::kStepHundredth, "0.01", 0.01},
      {"0-1", CuePresetKind::kStepTenth, "0.1", 0.1},
      {"0-5", CuePresetKind::kStepHalf, "0.5", 0.5},
      {"1", CuePresetKind::kStepOne, "1", 1.0},
      {"10", CuePresetKind::kStepTen, "10", 10.0},
      {"", CuePresetKind::kStepOne, "1", 1.0},
      {"0.5", CuePresetKind::kStepOne, "1", 1.0},
      {"None", CuePresetKind::kStepOne, "1", 1.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StepPresetKind(c.id), c.kind) << c.id;
    const StepPresetValue value = StepPresetText(c.id);
    EXPECT_EQ(value.text, c.text) << c.id;
    EXPECT_EQ(value.step, c.step) << c.id;
    // "none" has no step, so there is nothing to map back to a kind.
    if (c.step) {
      EXPECT_EQ(StepPresetKindForStep(*c.step), c.kind) << c.id;
    }
  }
}

// Kinds are given as plain integers so that values just outside 0 to 10 can be tried as well.
// Those, and the kinds from 1 to 4, give "1".
TEST(PopoverPresetTablesTest, StepSpecOfEveryKind) {
  const struct {
    int kind;
    std::string id;
  } cases[] = {
      {0, "none"}, {1, "1"},  {2, "1"},    {3, "1"},      {4, "1"},  {5, "0-1"}, {6, "0-5"},
      {7, "1"},    {8, "10"}, {9, "0-01"}, {10, "0-001"}, {11, "1"}, {-1, "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CueStepSpecFromPresetKind(static_cast<CuePresetKind>(c.kind)), c.id) << c.kind;
  }
}

TEST(PopoverPresetTablesTest, OnlyTheChipStepsHaveAKind) {
  // 0.25 is accepted when typed as a step but matches no preset. 0.0011 shows that the match is
  // tight enough not to take it for 0.001.
  for (const double step : {0.25, 2.0, 0.0, -1.0, 100.0, kNaN, 0.0011}) {
    EXPECT_EQ(StepPresetKindForStep(step), std::nullopt) << step;
  }
  // In doubles this sum gives about 0.10000000000000003, not 0.1, so the lookup has to allow for
  // small rounding errors.
  EXPECT_EQ(StepPresetKindForStep(0.1 + 0.2 - 0.2), CuePresetKind::kStepTenth);
}

}  // namespace
}  // namespace vlt3
