/*
 * Pins down which names count as defaults, how a cue number is turned into text, and which number
 * a new cue gets. The parts lean on each other: a cue name is compared with "Cue " plus the
 * formatted number, so a change in number formatting also changes which cues look authored. A
 * "name" or "delay" entry in authoredFields marks that field as authored even when its value looks
 * like the default.
 */
#include "model/default_names.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/comma_locale.h"

namespace vlt3 {
namespace {

// The text after the prefix must be one or more digits: an empty rest, a sign, a letter or a space
// fails, and the prefix is matched with its case. With an empty prefix the whole name must be
// digits, so "42" passes and "" does not.
TEST(DefaultNamesTest, NumberedNames) {
  struct Case {
    const char* name;
    const char* prefix;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"Timecode 12", "Timecode ", true},
      {"Timecode ", "Timecode ", false},
      {"Timecode 1a", "Timecode ", false},
      {"Timecode -1", "Timecode ", false},
      {"timecode 3", "Timecode ", false},
      {"42", "", true},
      {"", "", false},
      {"4 2", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumberedName(c.name, c.prefix), c.expected) << c.name << " / " << c.prefix;
  }
}

TEST(DefaultNamesTest, DefaultDisplayNames) {
  struct Case {
    const char* name;
    bool timecode;
    bool sequence;
  };
  const std::vector<Case> cases = {
      {"Timecode", true, false},          {"Timecode 3", true, false},
      {"REAPER Timecode 1", true, false}, {"MA Timecode 7", true, false},
      {"Timecode 3 ", false, false},      {"Sequence", false, true},
      {"REAPER Sequence 2", false, true}, {"MA Sequence 10", false, true},
      {"Sequence X", false, false},       {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDefaultTimecodeDisplayName(c.name), c.timecode) << c.name;
    EXPECT_EQ(IsDefaultSequenceDisplayName(c.name), c.sequence) << c.name;
  }
}

TEST(DefaultNamesTest, TimecodeAndSequenceNameAuthored) {
  Timecode timecode{.name = "MA Timecode 7"};
  EXPECT_FALSE(IsTimecodeNameAuthored(timecode));
  timecode.authoredFields.insert("name");
  EXPECT_TRUE(IsTimecodeNameAuthored(timecode));
  EXPECT_TRUE(IsTimecodeNameAuthored(Timecode{.name = "Intro"}));
  EXPECT_FALSE(IsTimecodeNameAuthored(Timecode{}));

  Sequence sequence{.name = "REAPER Sequence 4"};
  EXPECT_FALSE(IsSequenceNameAuthored(sequence));
  sequence.name = "Chorus";
  EXPECT_TRUE(IsSequenceNameAuthored(sequence));
  EXPECT_EQ(GetSequenceDisplayName(ShowProject{}, sequence), "Chorus");
  EXPECT_EQ(GetDefaultSequenceDisplayName(Sequence{}), "Sequence");
}

// Three decimals are kept after rounding, then trailing zeros go: 12.3456 becomes "12.346", while
// 1.0004 becomes "1.000" and then "1".
TEST(DefaultNamesTest, FormatCueNumber) {
  struct Case {
    double number;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1, "1"},      {2.5, "2.5"},        {1.25, "1.25"},       {0.001, "0.001"},
      {10, "10"},    {100, "100"},        {0.1, "0.1"},         {9999.999, "9999.999"},
      {1.0004, "1"}, {12.3456, "12.346"}, {1000000, "1000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCueNumber(c.number), c.text) << c.number;
  }
  EXPECT_EQ(GetCueDefaultDisplayName(2.5), "Cue 2.5");
}

// Whole numbers take a shorter path than the rest: both must print as "%.3f" without trailing
// zeros does, across the border between them.
TEST(DefaultNamesTest, FormatCueNumberAgreesWithFixedThreeDecimals) {
  const auto reference = [](double number) {
    // The largest double has 309 digits before the point, so with a sign, the point and three
    // decimals the text needs 314 characters and fits in 400.
    std::array<char, 400> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                      std::chars_format::fixed, 3);
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') != std::string::npos) {
      // The point stops this loop, so zeros of the whole part survive: "100.000" shrinks to "100."
      // here and to "100" below.
      while (text.back() == '0') {
        text.pop_back();
      }
      if (text.back() == '.') {
        text.pop_back();
      }
    }
    return text;
  };
  // Signs must survive the trimming: -0.0004 rounds to "-0.000" and so prints as "-0". NaN can be
  // listed because the texts are compared, not the numbers.
  std::vector<double> numbers = {0.0,
                                 -0.0,
                                 1.0,
                                 -1.0,
                                 0.5,
                                 -0.5,
                                 0.0004,
                                 -0.0004,
                                 1e15,
                                 -1e15,
                                 1e15 - 1,
                                 -(1e15 - 1),
                                 9007199254740992.0,
                                 1e20,
                                 -1e300,
                                 1e-300,
                                 std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
  // Powers of 7 up to 7^18 are exact doubles, and each is tried with its closest neighbours. The
  // double just below 1 must round up to "1", while next to 7^18 the gap is 0.25 and shows in the
  // text.
  for (double whole = 1.0; whole < 1e16; whole *= 7.0) {
    for (const double near : {whole, std::nextafter(whole, 0.0), std::nextafter(whole, 1e300)}) {
      numbers.push_back(near);
      numbers.push_back(-near);
    }
  }
  for (const double number : numbers) {
    EXPECT_EQ(FormatCueNumber(number), reference(number)) << number;
  }
}

TEST(DefaultNamesTest, NumberTextIgnoresACommaLocale) {
  vlt3::test::ScopedCommaLocale locale;
  if (!locale.IsActive()) {
    GTEST_SKIP() << "no comma decimal locale on this machine";
  }
  EXPECT_EQ(FormatCueNumber(1.5), "1.5");
  EXPECT_EQ(FormatCueNumber(1234.125), "1234.125");
  EXPECT_EQ(GetCueDefaultDisplayName(0.001), "Cue 0.001");
  // With "2,5" as the formatted number this name would no longer match its default and would count
  // as authored.
  EXPECT_FALSE(IsCueNameAuthored(Cue{.number = 2.5, .name = "Cue 2.5"}));
}

TEST(DefaultNamesTest, CueNameAuthored) {
  EXPECT_FALSE(IsCueNameAuthored(Cue{.number = 2.5, .name = "Cue 2.5"}));
  // The default follows the cue's own number, so "Cue 2.5" on cue 3 counts as authored.
  EXPECT_TRUE(IsCueNameAuthored(Cue{.number = 3, .name = "Cue 2.5"}));
  EXPECT_FALSE(IsCueNameAuthored(Cue{.number = 3}));
  Cue authoredEmpty{.number = 3};
  authoredEmpty.authoredFields.insert("name");
  EXPECT_TRUE(IsCueNameAuthored(authoredEmpty));
  // An authored but empty name still shows the default.
  EXPECT_EQ(GetCueDisplayName(authoredEmpty), "Cue 3");
  EXPECT_EQ(GetCueDisplayName(Cue{.number = 3, .name = "Cue 2.5"}), "Cue 2.5");
  EXPECT_EQ(GetCueDisplayName(Cue{.number = 1.5}), "Cue 1.5");
}

TEST(DefaultNamesTest, CueTimesAuthored) {
  EXPECT_FALSE(IsCueFadeAuthored(Cue{}));
  EXPECT_TRUE(IsCueFadeAuthored(Cue{.fade = 0.5}));
  EXPECT_FALSE(IsCueDelayAuthored(Cue{.delay = 1e-10}));
  Cue zeroDelay;
  zeroDelay.authoredFields.insert("delay");
  EXPECT_TRUE(IsCueDelayAuthored(zeroDelay));
  // For the fade-out time zero is a real value; a negative one means not authored.
  EXPECT_TRUE(IsCueFadeOutAuthored(Cue{.fadeOut = 0}));
  EXPECT_FALSE(IsCueFadeOutAuthored(Cue{.fadeOut = -1}));
  EXPECT_TRUE(IsCueDelayOutAuthored(Cue{.delayOut = 2}));
  EXPECT_FALSE(IsCueDelayOutAuthored(Cue{}));
}

// The next number is the last one plus 1, but not below 1, so 0.5 gives 1 and not 1.5. 9999 gives
// -1 because 10000 is too high, while 9998.999 still reaches 9999.999.
TEST(DefaultNamesTest, NextCueNumber) {
  struct Case {
    const char* name;
    std::vector<double> numbers;
    double expected;
  };
  const std::vector<Case> cases = {
      {"Empty", {}, 1},       {"LastFour", {1, 2, 4}, 5}, {"LastOneAndAHalf", {1.5}, 2.5},
      {"BelowOne", {0.5}, 1}, {"TooHigh", {9999}, -1},    {"JustFits", {9998.999}, 9999.999},
  };
  for (const Case& c : cases) {
    Sequence sequence;
    for (const double number : c.numbers) {
      sequence.cues.push_back(Cue{.number = number});
    }
    EXPECT_DOUBLE_EQ(NextCueNumber(sequence), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vlt3
