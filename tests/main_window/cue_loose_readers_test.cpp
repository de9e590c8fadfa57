// The typed start number and step and the chosen preset chips of the cue popovers' control
// groups, read as case tables.
#include "main_window/cue_loose_readers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace vlt3 {
namespace {

// Both number tables share this row type: the text as typed and the value expected, where nullopt
// means the reader must refuse the text.
struct NumberCase {
  const char* text;
  std::optional<double> want;
};

TEST(CueLooseReaders, CueNumbersAreDecimalTrimmedRangeCheckedAndRounded) {
  // Accepted values come back rounded to three decimals, so 7.0004 reads as 7.0 and 0.0016 as
  // 0.002. "0" and "10000" are numbers but fall outside the cue range. An exponent is allowed,
  // while hex, "inf" and "nan" are refused, although strtod would take all of them.
  const NumberCase cases[] = {
      {" 7.0004 ", 7.0},      {"12.5", 12.5},        {"\t9999.999\n", 9999.999},
      {"0.001", 0.001},       {"0.0016", 0.002},     {"7x", std::nullopt},
      {"0", std::nullopt},    {"", std::nullopt},    {"   ", std::nullopt},
      {"-", std::nullopt},    {"abc", std::nullopt}, {"10000", std::nullopt},
      {"0x10", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
      {"7,5", std::nullopt},  {"1e3", 1000.0},       {"-5", std::nullopt},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> got = ParseCueNumberLoose(c.text);
    // This has to be an ASSERT: the dereference below would be undefined on an empty optional. A
    // mismatch therefore ends the whole table, and the trace names the row that stopped it.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_DOUBLE_EQ(*got, *c.want);
    }
  }
}

TEST(CueLooseReaders, StepsTakeAnyFiniteDecimalNumber) {
  // Unlike a cue number, a step may be zero or negative and isn't rounded: 0.0004 stays 0.0004 and
  // 12345 is in range. "1e999" is refused because it overflows a double to infinity.
  const NumberCase cases[] = {
      {"0", 0.0},
      {" -2.5 ", -2.5},
      {"0.0004", 0.0004},
      {"12345", 12345.0},
      {"", std::nullopt},
      {"1x", std::nullopt},
      {"0x1", std::nullopt},
      {"inf", std::nullopt},
      {"1e999", std::nullopt},
      {"1,5", std::nullopt},
      {"None", std::nullopt},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> got = ParseCueStepLoose(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (c.want) {
      EXPECT_DOUBLE_EQ(*got, *c.want);
    }
  }
}

TEST(CueLooseReaders, ReadingIgnoresACommaDecimalLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because a later setlocale call may overwrite the buffer that the returned
  // pointer refers to.
  const std::string saved = previous != nullptr ? previous : "C";
  // A failed setlocale leaves the locale as it was, so this early exit has nothing to restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  const std::optional<double> number = ParseCueNumberLoose("7.5");
  const std::optional<double> comma = ParseCueNumberLoose("7,5");
  const std::optional<double> step = ParseCueStepLoose("0.5");
  // All three reads are done by now, so the locale goes back before any expectation runs and later
  // tests in the process don't inherit the comma.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(number, 7.5);
  EXPECT_EQ(comma, std::nullopt);
  EXPECT_EQ(step, 0.5);
}

TEST(CueLooseReaders, PresetSpecComesFromThePrimaryRowThenTheSecondary) {
  const std::string g = "cue-target-multi.assign.start";
  struct Case {
    const char* name;
    std::optional<std::string> primary;
    std::optional<std::string> secondary;
    std::string want;
  };
  // The choice holds a full chip id and the spec is what follows "<group>.preset.". An empty
  // choice counts as no choice, and a chip id from another group gives the fallback instead of its
  // spec.
  const Case cases[] = {
      {"nothing chosen", std::nullopt, std::nullopt, "fallback"},
      {"primary chip", g + ".preset.next-num", std::nullopt, "next-num"},
      {"secondary chip", std::nullopt, g + ".preset.static", "static"},
      {"emptied primary reads the secondary", "", g + ".preset.inc-0-1", "inc-0-1"},
      {"both emptied", "", "", "fallback"},
      {"chip of another group", "cue-target-multi.renumber.start.preset.none", std::nullopt,
       "fallback"},
      {"primary wins", g + ".preset.repeat", g + ".preset.static", "repeat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopoverPrimitiveState state;
    // The key is written only when the row has a value, which keeps "never chosen" (no entry)
    // apart from "emptied" (an entry with an empty string).
    if (c.primary) state.selectedChoices[g + ".presets"] = *c.primary;
    if (c.secondary) state.selectedChoices[g + ".secondary-presets"] = *c.secondary;
    EXPECT_EQ(PopoverControlPresetSpec(state, g, "fallback"), c.want);
  }
}

TEST(CueLooseReaders, ChipIdsNameTheirSpecOnlyWithinTheirGroup) {
  const std::string g = "cue-target-cross.renumber.step";
  // The spec is returned as written in the id, so "0-01" keeps its dash and isn't turned into 0.01
  // here. Ids with ".preset." and ".secondary-preset." are both understood.
  EXPECT_EQ(PresetSpecFromControlChipId(g + ".preset.0-01", g), "0-01");
  EXPECT_EQ(PresetSpecFromControlChipId(g + ".secondary-preset.10", g), "10");
  EXPECT_EQ(PresetSpecFromControlChipId("cue-target-cross.assign.step.preset.1", g), "");
  EXPECT_EQ(PresetSpecFromControlChipId("", g), "");
}

TEST(CueLooseReaders, FieldTextIsReportedEvenWhenEmpty) {
  PopoverPrimitiveState state;
  // No entry gives nullopt, while an entry that holds "" gives an empty string. Callers can thus
  // tell an untouched field from one the user has cleared.
  EXPECT_EQ(PopoverControlFieldText(state, "g"), std::nullopt);
  state.textValues["g.field"] = "";
  EXPECT_EQ(PopoverControlFieldText(state, "g"), std::string());
  state.textValues["g.field"] = "12.5";
  EXPECT_EQ(PopoverControlFieldText(state, "g"), std::string("12.5"));
}

}  // namespace
}  // namespace vlt3
