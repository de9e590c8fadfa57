// The multi-event time popover's plan and preview as cases: the popover's chips and fields, the
// absolute time display, spreads over events of several timecodes and frame rates other than 30.
#include "main_window/multi_time_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3 {
namespace {

// An item's position is relative to its timecode, and position plus offset is its project time:
// position 5 with offset 100 stands at 105 s. The defaults, offset 0 and editable, let a case name
// only what it varies.
MultiTimeItem Item(const char* id, const char* timecode, double position, double offset = 0.0,
                   bool editable = true) {
  return MultiTimeItem{id, timecode, position, offset, editable};
}

// A case is written with designated initializers, which must follow the order of these fields; a
// field left out keeps its default. Most cases therefore run at 30 fps in the relative display,
// with a start of 10 s and no step.
struct PlanCase {
  const char* name;
  std::vector<MultiTimeItem> items;
  double fps = 30.0;
  bool absolute = false;
  // Text as the popover would show it, so it is read at the case's frame rate: "00:00:10.20" at 25
  // fps is 10 + 20/25 = 10.8 s.
  std::string startDefault = "00:00:10.00";
  std::vector<std::pair<std::string, std::string>> texts;    // field values
  std::vector<std::pair<std::string, std::string>> choices;  // chosen chips
  std::string stepLabel = "None";
  // One value for each item in item order, locked ones included. A locked item repeats its old
  // position and uses up no step: with .5s from 10 s and the second of three locked, the result is
  // 10, 2, 10.5.
  std::vector<double> positions;  // empty: the plan fails
  std::string preview;
};

// The three share one timecode with offset 0, so relative and project times are the same number.
std::vector<MultiTimeItem> ThreeAt(double a, double b, double c) {
  return {Item("e1", "tc", a), Item("e2", "tc", b), Item("e3", "tc", c)};
}

const char kHalfSecond[] = "timecode-multi.step.preset.2";
const char kNone[] = "timecode-multi.step.preset.0";
// A spread keeps the first and last project times and divides the rest evenly. For 10, 11 and 16
// the step is (16 - 10) / 2 = 3, so the middle goes to 13. Over two timecodes the project times
// 10, 40 and 100 give step 45 and a middle of 55; the last one is 100 less its offset 100, so 0.
const char kSpread[] = "timecode-multi.step.secondary-preset.0";
const char kPresets[] = "timecode-multi.step.presets";
const char kSecondary[] = "timecode-multi.step.secondary-presets";
const char kStart[] = "timecode-multi.start.field";
const char kStep[] = "timecode-multi.step.field";

TEST(MultiTimePlanTest, PlansAndPreviewsFollowThePopoverState) {
  // The part after the dot in a preview counts frames, not hundredths: 10.5 s at 30 fps reads
  // 00:00:10.15. In the absolute display the typed time is a project time, so 200 s becomes
  // position 100 on a timecode with offset 100.
  const std::vector<PlanCase> cases = {
      {.name = "set at once puts every event at the edited time",
       .items = ThreeAt(1, 2, 3),
       .positions = {10, 10, 10},
       .preview = "Time: 00:00:10.00"},
      {.name = ".5s from 10 s",
       .items = ThreeAt(1, 2, 3),
       .choices = {{kPresets, kHalfSecond}},
       .positions = {10, 10.5, 11},
       .preview = "Times: 00:00:10.00 -> 00:00:11.00"},
      {.name = "spread moves the middle one between the ends",
       .items = ThreeAt(10, 11, 16),
       .choices = {{kSecondary, kSpread}},
       .positions = {10, 13, 16},
       .preview = "Times: 00:00:10.00 -> 00:00:16.00  Step 00:00:03.00"},
      {.name = "the None chip wins over a typed step",
       .items = ThreeAt(1, 2, 3),
       .texts = {{kStep, "2s"}},
       .choices = {{kPresets, kNone}},
       .positions = {10, 10, 10},
       .preview = "Time: 00:00:10.00"},
      {.name = "a blank step with nothing chosen is one time",
       .items = ThreeAt(1, 2, 3),
       .texts = {{kStep, "  "}},
       .stepLabel = "",
       .positions = {10, 10, 10},
       .preview = "Time: 00:00:10.00"},
      {.name = "a typed step",
       .items = ThreeAt(1, 2, 3),
       .texts = {{kStep, "2s"}},
       .positions = {10, 12, 14},
       .preview = "Times: 00:00:10.00 -> 00:00:14.00"},
      {.name = "a step of 0",
       .items = ThreeAt(1, 2, 3),
       .texts = {{kStep, "0"}},
       .preview = "Times: Invalid step"},
      {.name = "a negative step",
       .items = ThreeAt(1, 2, 3),
       .texts = {{kStep, "-1s"}},
       .preview = "Times: Invalid step"},
      {.name = "a blank start is 0",
       .items = ThreeAt(1, 2, 3),
       .texts = {{kStart, " "}},
       .positions = {0, 0, 0},
       .preview = "Time: 00:00:00.00"},
      {.name = "a start without a digit",
       .items = ThreeAt(1, 2, 3),
       .texts = {{kStart, "abc"}},
       .preview = "Times: Invalid start time"},
      {.name = "a locked event keeps its time and is counted",
       .items = {Item("e1", "tc", 1), Item("e2", "tc", 2, 0, false), Item("e3", "tc", 3)},
       .choices = {{kPresets, kHalfSecond}},
       .positions = {10, 2, 10.5},
       .preview = "Times: 00:00:10.00 -> 00:00:10.15; skipped 1"},
      {.name = "no events", .items = {}, .preview = "Times: Selected events no longer exist"},
      {.name = "no editable event",
       .items = {Item("e1", "tc", 1, 0, false)},
       .preview = "Times: No editable selected events"},
      {.name = "absolute display: every event lands at the typed project time",
       .items = {Item("a", "tc-a", 5, 0), Item("b", "tc-b", 5, 100)},
       .absolute = true,
       .startDefault = "00:03:20.00",
       .positions = {200, 100},
       .preview = "Time: 00:03:20.00"},
      {.name = "absolute display: a step runs in project time",
       .items = {Item("a", "tc-a", 5, 0), Item("b", "tc-b", 5, 100)},
       .absolute = true,
       .startDefault = "00:03:20.00",
       .texts = {{kStep, "1s"}},
       .positions = {200, 101},
       .preview = "Times: 00:03:20.00 -> 00:03:21.00"},
      {.name = "a spread over two timecodes runs between project times",
       .items = {Item("a1", "tc-a", 10, 0), Item("a2", "tc-a", 40, 0), Item("b", "tc-b", 0, 100)},
       .choices = {{kSecondary, kSpread}},
       .positions = {10, 55, 0},
       .preview = "Times: 00:00:10.00 -> 00:01:40.00  Step 00:00:45.00"},
      {.name = "one timecode in the relative display stays relative",
       .items = {Item("a1", "tc-a", 10, 50), Item("a2", "tc-a", 20, 50)},
       .choices = {{kSecondary, kSpread}},
       .positions = {10, 20},
       .preview = "Times: 00:00:10.00 -> 00:00:20.00  Step 00:00:10.00"},
      {.name = "a 25 fps timecode reads and shows its own frames",
       .items = ThreeAt(1, 2, 3),
       .fps = 25.0,
       .startDefault = "00:00:10.20",
       .choices = {{kPresets, kHalfSecond}},
       .positions = {10.8, 11.3, 11.8},
       .preview = "Times: 00:00:10.20 -> 00:00:11.20"},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The start default is the first of the four texts and the step label the third; the two
    // others stay blank for these cases.
    MultiTimeContext context{c.items, c.fps, {c.startDefault, "", c.stepLabel, ""}, c.absolute};
    PopoverPrimitiveState state;
    // Only what a case sets enters the state. A field that was never touched has no entry, so the
    // plan has to fall back on the context's defaults, which is different from an entry holding
    // blank text.
    for (const auto& [key, value] : c.texts) state.textValues[key] = value;
    for (const auto& [key, value] : c.choices) state.selectedChoices[key] = value;
    const MultiTimeEditPlan plan = BuildMultiTimeEditPlan(context, state);
    // The preview is checked ahead of the asserts because a plan that fails must still explain
    // itself there.
    EXPECT_EQ(MultiTimePreviewText(context, state), c.preview);
    // No expected positions means the plan has to fail and hold no edits. These asserts also guard
    // the indexing below; a failing one leaves the whole test, so later cases do not run.
    ASSERT_EQ(plan.ok, !c.positions.empty()) << plan.error;
    ASSERT_EQ(plan.edits.size(), c.positions.size());
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_EQ(plan.edits[i].eventId, c.items[i].eventId);
      // Times such as 10.8 have no exact binary value, hence a tolerance in place of equality.
      EXPECT_NEAR(plan.edits[i].positionSeconds, c.positions[i], 1e-9) << i;
    }
  }
}

// The last argument allows a blank field, which then reads as 0. Spaces and tabs count as blank,
// while "s" is text without a digit and is refused even where blank is allowed. "1:30" is 1 * 60 +
// 30 = 90 s.
TEST(MultiTimePlanTest, TimeFieldsNeedADigitAndBlankOnlyWhereAllowed) {
  EXPECT_EQ(ParseTimeField("", 30, true), 0.0);
  EXPECT_EQ(ParseTimeField(" \t", 30, false), std::nullopt);
  EXPECT_EQ(ParseTimeField("s", 30, true), std::nullopt);
  EXPECT_EQ(ParseTimeField("1:30", 30, false), 90.0);
}

}  // namespace
}  // namespace vlt3
