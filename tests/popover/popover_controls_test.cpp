/*
 * Checks the builders that fill popover control groups and chip rows, and the two functions that
 * count and print a cue plan. Each control test builds a group from plain strings, then compares
 * its ids, field text, default chips and disabled flags; two small helpers flatten chips into id
 * lists so a whole row is compared at once, order included. The plan tests run tables of plans
 * through the counter and the formatter, with near-equal, repeated and NaN cue numbers. The tests
 * share no mutable state, so they can run in any order.
 */
#include "popover/popover_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "popover/cue_plan_preview.h"

namespace vlt3::popover_internal {
namespace {

// NaN compares unequal even to itself, so equality alone can't filter it out of a plan; the plan
// tests use it as a cue number that must be neither counted nor printed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> ChipIds(const std::vector<PopoverChip>& chips) {
  std::vector<std::string> ids;
  for (const PopoverChip& chip : chips) ids.push_back(chip.id);
  return ids;
}

// Walks the first row and then the second, so expected ids must be listed in that order. Several
// ids come back if several chips are selected, and an empty list if none is.
std::vector<std::string> DefaultChipIds(const PopoverControlGroup& group) {
  std::vector<std::string> ids;
  for (const auto* row : {&group.presets, &group.secondaryPresets}) {
    for (const PopoverChip& chip : *row) {
      if (chip.selectedByDefault) ids.push_back(chip.id);
    }
  }
  return ids;
}

TEST(CuePresetControlTest, FillsTwoChipRowsAndKeysFromTheGroupId) {
  const PopoverControlGroup group = CuePresetControl("g", "Cue #", "7", "auto");
  EXPECT_EQ(group.id, "g");
  EXPECT_EQ(group.label, "Cue #");
  EXPECT_EQ(group.fieldId, "g.field");
  EXPECT_EQ(group.fieldText, "7");
  EXPECT_EQ(group.fieldWidth, kPopoverFieldNarrow);
  EXPECT_EQ(group.presetsKey, "g.presets");
  EXPECT_EQ(group.secondaryPresetsKey, "g.secondary-presets");
  EXPECT_FALSE(group.fieldDisabled);
  EXPECT_EQ(ChipIds(group.presets),
            (std::vector<std::string>{"g.preset.none", "g.preset.auto", "g.preset.repeat",
                                      "g.preset.next-in-seq"}));
  // Both rows share the "g.preset." prefix, so an id alone doesn't tell which row its chip sits
  // in.
  EXPECT_EQ(ChipIds(group.secondaryPresets),
            (std::vector<std::string>{"g.preset.next-num", "g.preset.inc-0-1", "g.preset.inc-0-01",
                                      "g.preset.inc-0-001", "g.preset.static"}));
  EXPECT_EQ(group.presets[3].label, "Next in Seq");
  EXPECT_EQ(group.secondaryPresets[4].label, "Static #");
  // ASSERT leaves the test here when no callback is set, so the calls below never run on an empty
  // one.
  ASSERT_TRUE(group.presetKeepsFieldText);
  EXPECT_TRUE(group.presetKeepsFieldText("g.preset.static"));
  EXPECT_FALSE(group.presetKeepsFieldText("g.preset.auto"));
  // The callback matches the full id with its group prefix, so the static chip of another group
  // doesn't count.
  EXPECT_FALSE(group.presetKeepsFieldText("other.preset.static"));
}

TEST(CuePresetControlTest, SelectsTheChipOfTheSelectedPreset) {
  struct Case {
    std::string preset;
    std::vector<std::string> defaults;
  };
  const std::vector<Case> cases = {
      {"static", {"g.preset.static"}},
      {"auto", {"g.preset.auto"}},
      {"", {}},
      {"Static #", {}},  // a label is not a preset id
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultChipIds(CuePresetControl("g", "Cue #", "", c.preset)), c.defaults) << c.preset;
  }
}

TEST(CountControlTest, SelectsTheChipEqualToTheCountText) {
  struct Case {
    std::string count;
    std::vector<std::string> defaults;
  };
  // "5" has no chip, so nothing is selected, yet the field must still show the typed count.
  const std::vector<Case> cases = {{"16", {"c.preset.16"}}, {"2", {"c.preset.2"}}, {"5", {}}};
  for (const Case& c : cases) {
    const PopoverControlGroup group = CountControl("c", c.count, "Amount");
    EXPECT_EQ(DefaultChipIds(group), c.defaults) << c.count;
    EXPECT_EQ(group.fieldText, c.count);
  }
  const PopoverControlGroup group = CountControl("c", "1", "Amount");
  EXPECT_EQ(ChipIds(group.presets),
            (std::vector<std::string>{"c.preset.2", "c.preset.3", "c.preset.4", "c.preset.8",
                                      "c.preset.16"}));
  // Without a second row its key stays empty too, unlike the groups that do have one.
  EXPECT_TRUE(group.secondaryPresets.empty());
  EXPECT_TRUE(group.secondaryPresetsKey.empty());
  EXPECT_FALSE(group.presetKeepsFieldText);
  EXPECT_EQ(group.label, "Amount");
}

// The start preset decides whether the step is off, and that flag overrides the requested step:
// "static" with step "0-5" selects the none chip and shows "None" in place of "0.5". The text
// "[seq]" is kept even when the step is off. Step ids write the decimal point as a dash, so the
// text "0.5" pairs with "0-5".
TEST(CueStepControlTest, StartPresetSwitchesTheStepOff) {
  struct Case {
    std::string startPreset;
    std::string fieldText;
    std::string shownText;
    std::string defaultChip;
    bool disabled;
  };
  const std::vector<Case> cases = {
      {"static", "0.5", "None", "s.preset.none", true},
      {"none", "[seq]", "[seq]", "s.preset.none", true},
      {"repeat", "1", "None", "s.preset.none", true},
      {"next-in-seq", "1", "None", "s.preset.none", true},
      {"auto", "0.5", "0.5", "s.preset.0-5", false},
      {"next-num", "0.5", "0.5", "s.preset.0-5", false},
      {"inc-0-1", "0.5", "0.5", "s.preset.0-5", false},
  };
  for (const Case& c : cases) {
    const bool stepOff = StartCuePresetDisablesStep(c.startPreset);
    EXPECT_EQ(stepOff, c.disabled) << c.startPreset;
    const PopoverControlGroup group = CueStepControl("s", c.fieldText, "0-5", stepOff);
    EXPECT_EQ(group.label, "Cue step");
    EXPECT_EQ(group.fieldText, c.shownText) << c.startPreset;
    EXPECT_EQ(group.fieldDisabled, c.disabled);
    EXPECT_EQ(DefaultChipIds(group), std::vector<std::string>{c.defaultChip}) << c.startPreset;
    ASSERT_EQ(group.presets.size(), 7u);
    // Switching the step off disables the chips as well as the field, including the selected none
    // chip.
    for (const PopoverChip& chip : group.presets) EXPECT_EQ(chip.disabled, c.disabled);
  }
  EXPECT_EQ(
      ChipIds(CueStepControl("s", "1", "1", false).presets),
      (std::vector<std::string>{"s.preset.none", "s.preset.0-001", "s.preset.0-01", "s.preset.0-1",
                                "s.preset.0-5", "s.preset.1", "s.preset.10"}));
}

// Ids come from the position, so two chips labelled "1f" still get distinct ids, 0 and 1. The
// second row has its own "secondary-preset" prefix here, which keeps its chip 0 apart from chip 0
// of the first row.
TEST(ControlTest, NumbersChipsByPositionWhateverTheLabels) {
  const PopoverControlGroup group =
      Control("k", "Step", "1f", kPopoverFieldWide, {"1f", "1f"}, "1f", {"x"}, "");
  EXPECT_EQ(ChipIds(group.presets), (std::vector<std::string>{"k.preset.0", "k.preset.1"}));
  EXPECT_EQ(ChipIds(group.secondaryPresets), std::vector<std::string>{"k.secondary-preset.0"});
  // Repeated labels are all selected.
  EXPECT_EQ(DefaultChipIds(group), (std::vector<std::string>{"k.preset.0", "k.preset.1"}));
  EXPECT_EQ(group.fieldWidth, kPopoverFieldWide);
  EXPECT_EQ(group.secondaryPresetsKey, "k.secondary-presets");

  const PopoverTokenChipRow row = TokenRow("t", "t.key", {"Go", "Off"}, "Off", true);
  EXPECT_EQ(ChipIds(row.chips), (std::vector<std::string>{"t.chip.0", "t.chip.1"}));
  EXPECT_EQ(row.selectionKey, "t.key");
  EXPECT_TRUE(row.compactSpacing);
  EXPECT_TRUE(row.chips[1].selectedByDefault);
  EXPECT_FALSE(row.chips[0].selectedByDefault);
}

// Counts each new number once over the whole plan, even when another cue stands between the
// repeats: 1, 2, 1 gives 2. Numbers as close as 1 and 1.0000000001 are one cue, and cues that
// already exist add nothing.
TEST(CuePlanTest, CountsDistinctNewCueNumbers) {
  struct Case {
    const char* name;
    CuePlan plan;
    int count;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {"near duplicates and existing",
       {{1, false}, {1.0000000001, false}, {2, true}, {kNaN, false}},
       1},
      {"distinct", {{1, false}, {1.5, false}, {2, false}}, 3},
      {"all existing", {{1, true}, {2, true}}, 0},
      {"repeat after other", {{1, false}, {2, false}, {1, false}}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CountCuesToCreateInPlan(c.plan), c.count) << c.name;
}

// Unlike the count, the preview keeps a repeat that follows another cue, so 1, 2, 1 prints all
// three. A run of equal numbers prints once, and loses its star if one entry in the run already
// exists.
TEST(CuePlanTest, FormatsThePreview) {
  struct Case {
    const char* name;
    CuePlan plan;
    int width;
    bool markNew;
    std::string text;
  };
  // The limit covers the "Cues: " prefix and the dots. Width 70 gives 12 characters: 6 of prefix,
  // "1.1" and three dots. Width 140 gives 20, which four starred cues fill exactly; a fifth forces
  // a cut to 17 characters plus dots. Width 1 still allows 12, while width 0 means no cut at all.
  const std::vector<Case> cases = {
      {"empty", {}, 0, true, "Cues: None"},
      {"only NaN", {{kNaN, false}, {kNaN, true}}, 70, true, "Cues: None"},
      {"marked", {{1.5, false}, {2, true}}, 0, true, "Cues: 1.5*, 2"},
      {"unmarked", {{1.5, false}, {2, true}}, 0, false, "Cues: 1.5, 2"},
      {"collapsed, one exists", {{3, false}, {3, true}, {3, false}}, 0, true, "Cues: 3"},
      {"collapsed, none exists", {{3, false}, {3.0000000001, false}}, 0, true, "Cues: 3*"},
      {"repeat kept", {{1, false}, {2, false}, {1, false}}, 0, true, "Cues: 1*, 2*, 1*"},
      {"NaN dropped", {{kNaN, false}, {2.25, false}}, 0, true, "Cues: 2.25*"},
      // 13 characters against a limit of 12.
      {"cut at 12", {{1.125, false}, {2, true}}, 70, true, "Cues: 1.1..."},
      {"fits 12", {{1.125, false}}, 70, true, "Cues: 1.125*"},
      {"limit at least 12", {{1.125, false}, {2, true}}, 1, true, "Cues: 1.1..."},
      {"limit 20",
       {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}},
       140,
       true,
       "Cues: 1*, 2*, 3*,..."},
      {"fits 20",
       {{1, false}, {2, false}, {3, false}, {4, false}},
       140,
       true,
       "Cues: 1*, 2*, 3*, 4*"},
      {"no cut",
       {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}},
       0,
       true,
       "Cues: 1*, 2*, 3*, 4*, 5*"},
  };
  for (const Case& c : cases) {
    // The row name is printed on failure, and EXPECT lets the remaining rows run.
    EXPECT_EQ(FormatCuesPreview(c.plan, c.width, c.markNew), c.text) << c.name;
  }
}

}  // namespace
}  // namespace vlt3::popover_internal
