// The nudge step and copied cue number readers, whatever the process locale.
#include "main_window/command_number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace vlt3 {
namespace {

// Runs two number readers over tables of text and expected results, where an empty optional means
// the text must be refused. The step table goes through one shared check twice, once in the
// current locale and once under a decimal-comma locale if one can be set, so both runs are held to
// the same answers. The cue number table has its own loop and compares exactly.
struct StepCase {
  const char* text;
  double framesPerSecond;
  std::optional<double> seconds;
};

void ExpectSteps(const std::vector<StepCase>& cases) {
  for (const StepCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" at " + std::to_string(c.framesPerSecond));
    const std::optional<double> read = ParseNudgeStepSeconds(c.text, c.framesPerSecond);
    // A mismatch here leaves the helper, so the remaining cases are not run, and the reads below
    // never dereference an empty result.
    ASSERT_EQ(read.has_value(), c.seconds.has_value()) << (read ? *read : -1.0);
    if (c.seconds) {
      EXPECT_NEAR(*read, *c.seconds, 1e-12);
    }
  }
}

// Frame terms use a rounded rate: 2f at 29.97 is 2/30 s. Terms add up, so "1 2" is 3 s. After a
// colon form's dot come frames if there is a rate: 1:02.15 at 25 is 62 + 15/25 = 62.6 s.
const std::vector<StepCase> kStepCases = {
    {"1f", 30.0, 1.0 / 30.0},
    {"2f", 29.97, 2.0 / 30.0},
    {"1F", 0.0, 1.0},  // the frame count is at least 1
    {"0.5", 30.0, 0.5},
    {"0.5s", 30.0, 0.5},
    {" 0.5 S ", 30.0, 0.5},
    {"1m 30s", 30.0, 90.0},
    {"1m30s", 30.0, 90.0},
    {"1h", 30.0, 3600.0},
    {"1(s)", 30.0, 1.0},
    {"1 (S)", 30.0, 1.0},
    {"1s -0.5s", 30.0, 0.5},
    {"1 2", 30.0, 3.0},
    {"1(x)", 30.0, std::nullopt},
    {"1(s", 30.0, std::nullopt},
    {"1x", 30.0, std::nullopt},
    {"1 x", 30.0, std::nullopt},
    {"1-2", 30.0, std::nullopt},
    {"0", 30.0, std::nullopt},
    {"-1s", 30.0, std::nullopt},
    {"", 30.0, std::nullopt},
    {"   ", 30.0, std::nullopt},
    {"s", 30.0, std::nullopt},
    {"00:00:01:15", 30.0, 1.5},
    {"1:02.15", 25.0, 62.6},
    {"1:02.15", 0.0, 62.15},
    {" 1 : 2 ", 30.0, 62.0},
    {"1:0:0", 30.0, 3600.0},
    {"1:2:3:4:5", 30.0, std::nullopt},
    {"1:", 30.0, std::nullopt},
    {":1", 30.0, std::nullopt},
    {"1:2s", 30.0, std::nullopt},
    {"0:0", 30.0, std::nullopt},
    {"0x1p3", 30.0, std::nullopt},
    {"inf", 30.0, std::nullopt},
    {"nan", 30.0, std::nullopt},
    {"1e309", 30.0, std::nullopt},
    {"1e308h", 30.0, std::nullopt},
    {"1e308 1e308", 30.0, std::nullopt},
    {"0,5", 30.0, std::nullopt},
};

TEST(NudgeStepTest, TermsAndColonForms) { ExpectSteps(kStepCases); }

TEST(NudgeStepTest, ACommaLocaleChangesNothing) {
  // Copied into a string because a later setlocale call may overwrite the text it returned.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      comma = true;
      break;
    }
  }
  ExpectSteps(kStepCases);
  // Restored before the skip, which returns from the test; otherwise later tests in this process
  // would inherit the comma locale.
  std::setlocale(LC_NUMERIC, previous.c_str());
  if (!comma) GTEST_SKIP() << "no comma locale installed";
}

TEST(CopiedCueNumberTest, WholeNumbersInRangeRoundedToThreeDecimals) {
  // The lower limit applies before rounding: 0.0009 would round to 0.001 and is still refused,
  // while 1.0005 becomes 1.001.
  const std::vector<std::pair<std::optional<std::string>, std::optional<double>>> cases = {
      {std::nullopt, std::nullopt},
      {"1", 1.0},
      {" 2.5 ", 2.5},
      {"1.0005", 1.001},
      {"0.001", 0.001},
      {"0.0009", std::nullopt},
      {"9999.999", 9999.999},
      {"10000", std::nullopt},
      {"1x", std::nullopt},
      {"", std::nullopt},
      {"0x10", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const auto& [text, number] : cases) {
    SCOPED_TRACE(text.value_or("<none>"));
    EXPECT_EQ(ParseCopiedCueNumber(text), number);
  }
}

}  // namespace
}  // namespace vlt3
