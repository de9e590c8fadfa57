/*
 * Checks the popover for adding cues and the two small popovers for a cue's notes and for its fade
 * or delay. For the add popover, ResolveSideAddPopover combines the active sequence, the selected
 * cue, the tool count and the user's state into one context, which the tests compare field by
 * field. The states are put together by hand, with no first build, since these tests do not depend
 * on a stored position. The notes and duration builders are called directly and report through
 * their return value whether they filled the presentation.
 */
#include "ribbon_model/ribbon_popover_cues.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/show_fixture.h"
#include "model/validation_policies.h"
#include "ribbon_model/popover_field_parsers.h"

namespace vlt3 {
namespace {

using ::testing::IsEmpty;

const std::string kAddId = "ribbon.side.cues.add";

// Leaves out the flag that says whether a cue with that number exists; numbers that could not be
// planned stay in the list as NaN.
std::vector<double> Numbers(const CuePlan& plan) {
  std::vector<double> numbers;
  for (const auto& [number, exists] : plan) numbers.push_back(number);
  return numbers;
}

// "Main" with cues 1, 2 and 3, active through its selection; cue 3 is selected.
class AddCuesPopoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::AddSequence(show, "seq-1", {{"c1", 1.0}, {"c2", 2.0}, {"c3", 3.0}}).name = "Main";
    show.selection.SetSingle(SelectionEntityKind::kSequence, "seq-1");
    // Cue 3 is the last of the sequence, which makes "next-num" with the number 4 the default.
    SelectCue("c3");
    tools.addCount = 3;
  }
  void SelectCue(const std::string& id) { show.selection.SetSingle(SelectionEntityKind::kCue, id); }
  // With a null state the context rests on the show and the tool settings alone, and the popover
  // is in single mode.
  AddCuesPopoverContext Resolve(const PopoverPrimitiveState* state = nullptr) {
    return ResolveSideAddPopover(show, tools, kAddId, state);
  }
  // The series mode with a typed start, a step chip and a typed step.
  PopoverPrimitiveState Series(const char* start, const char* stepChip, const char* stepText) {
    PopoverPrimitiveState state;
    // The series mode is an option in the popover state here; without this entry addMode is 0.
    state.selectedOptions["add-cues.mode"] = "add-cues.multi";
    // A null argument means the user never touched that control, while an empty string means a
    // field that was emptied; the two can lead to different results.
    if (start != nullptr) state.textValues["add-cues.multi.start.field"] = start;
    if (stepChip != nullptr) {
      state.selectedChoices["add-cues.multi.step.presets"] =
          std::string("add-cues.multi.step.preset.") + stepChip;
    }
    if (stepText != nullptr) state.textValues["add-cues.multi.step.field"] = stepText;
    return state;
  }

  ShowProject show = ShowProject::CreateEmpty();
  ui::RibbonToolState tools;
};

TEST_F(AddCuesPopoverTest, TheDefaultPresetFollowsTheSelection) {
  AddCuesPopoverContext context = Resolve();
  EXPECT_EQ(context.popoverId, kAddId);
  EXPECT_EQ(context.title, "Main");
  EXPECT_EQ(context.addMode, 0);
  EXPECT_EQ(context.singleCuePresetId, "next-num");
  EXPECT_EQ(context.singleCueFieldText, "4");
  EXPECT_EQ(context.singleCueNumberText, "4");
  EXPECT_FALSE(context.singleAddDisabled);

  // Cue 1 has a cue after it, so the default changes to "auto", which has to fit a number between
  // 1 and 2. The test leaves the exact number open and only asks for one strictly inside that gap.
  SelectCue("c1");
  context = Resolve();
  EXPECT_EQ(context.singleCuePresetId, "auto");
  EXPECT_EQ(ParseCueNumberFieldText(context.singleCueFieldText).has_value(), true);
  EXPECT_GT(*ParseCueNumberFieldText(context.singleCueFieldText), 1.0);
  EXPECT_LT(*ParseCueNumberFieldText(context.singleCueFieldText), 2.0);
}

// Typing "4" selects "next-num" because it equals the number that preset offers after cue 3.
// Unreadable texts such as "abc" are shown back unchanged, but "-" shows as empty. Both "-" and an
// empty field block the add, since a new cue cannot do without a number.
TEST_F(AddCuesPopoverTest, TypedSingleNumbers) {
  const struct {
    const char* typed;
    const char* presetId;
    const char* cueText;
    bool invalid;
  } cases[] = {
      {"4", "next-num", "4", false}, {"2.5", "", "2.5", false}, {"", "", "", true},
      {"-", "", "", true},           {"abc", "", "abc", true},  {"0x10", "", "0x10", true},
  };
  for (const auto& c : cases) {
    PopoverPrimitiveState state;
    state.textValues["add-cues.single.cue.field"] = c.typed;
    const AddCuesPopoverContext context = Resolve(&state);
    EXPECT_EQ(context.singleCuePresetId, c.presetId) << c.typed;
    EXPECT_EQ(context.singleCueNumberText, c.cueText) << c.typed;
    EXPECT_EQ(context.singleAddDisabled, c.invalid) << c.typed;
  }
}

// The count is kept within 1 to 99: a tool count of 0 becomes 1, and 500 or a typed 150 becomes
// 99. A typed text that is empty or unreadable gives way to the tool count, and a selected chip
// beats a typed number, so 8 wins over 5. The count is worked out even though these states do not
// select the series mode.
TEST_F(AddCuesPopoverTest, Counts) {
  const struct {
    int toolCount;
    const char* typed;
    const char* chip;
    int count;
  } cases[] = {
      {3, "150", nullptr, 99}, {0, nullptr, nullptr, 1}, {500, nullptr, nullptr, 99},
      {3, "abc", nullptr, 3},  {3, "5", "8", 8},         {3, "", nullptr, 3},
  };
  for (const auto& c : cases) {
    tools.addCount = c.toolCount;
    PopoverPrimitiveState state;
    if (c.typed != nullptr) state.textValues["add-cues.multi.count.field"] = c.typed;
    if (c.chip != nullptr) {
      state.selectedChoices["add-cues.multi.count.presets"] =
          std::string("add-cues.multi.count.preset.") + c.chip;
    }
    const AddCuesPopoverContext context = Resolve(&state);
    EXPECT_EQ(context.multiCueCount, c.count) << c.toolCount << " " << (c.typed ? c.typed : "");
    EXPECT_EQ(context.multiCountText, std::to_string(c.count));
  }
}

// A chip step goes to the next multiple and a typed step is added, so from 1.2 the chip "1" gives
// 2 and 3 while a typed "1" gives 2.2 and 3.2. A typed step also beats a selected chip, as the row
// with chip "10" and text "0.5" shows. From 9998 the third number would be 10000, which is out of
// range: it and those after it become NaN, and the whole series is refused.
TEST_F(AddCuesPopoverTest, SeriesPlans) {
  const struct {
    const char* start;
    const char* stepChip;
    const char* stepText;
    int count;
    std::vector<double> planned;
    bool invalid;
  } cases[] = {
      {"1", "0-5", nullptr, 3, {1.0, 1.5, 2.0}, false},
      {"1.2", "1", nullptr, 3, {1.2, 2.0, 3.0}, false},
      {"1.2", nullptr, "0.5", 3, {1.2, 1.7, 2.2}, false},
      {"1.2", "10", "0.5", 3, {1.2, 1.7, 2.2}, false},
      {"1.2", nullptr, "1", 3, {1.2, 2.2, 3.2}, false},
      {"9998", "1", nullptr, 5, {9998.0, 9999.0, NAN, NAN, NAN}, true},
      {"10001", "1", nullptr, 1, {NAN}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + (c.stepChip ? c.stepChip : "-") + " " +
                 (c.stepText ? c.stepText : "-"));
    tools.addCount = c.count;
    const PopoverPrimitiveState state = Series(c.start, c.stepChip, c.stepText);
    const AddCuesPopoverContext context = Resolve(&state);
    EXPECT_EQ(context.addMode, 1);
    EXPECT_EQ(context.multiAddDisabled, c.invalid);
    const std::vector<double> numbers = Numbers(context.cuePlan);
    // Stops the test on a size mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(numbers.size(), c.planned.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      // NaN is not near anything, itself included, so expected gaps need a check of their own.
      if (std::isnan(c.planned[i])) {
        EXPECT_TRUE(std::isnan(numbers[i])) << i;
      } else {
        EXPECT_NEAR(numbers[i], c.planned[i], 1e-9) << i;
      }
    }
  }
  // Existing numbers are marked as such.
  tools.addCount = 3;
  const PopoverPrimitiveState state = Series("1", "1", nullptr);
  const CuePlan plan = Resolve(&state).cuePlan;
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_TRUE(plan[0].second && plan[1].second && plan[2].second);
}

// An unreadable step leaves no plan at all, and an emptied step field counts as unreadable rather
// than as untouched. For a bad start the test asks only that the add is blocked.
TEST_F(AddCuesPopoverTest, StartsAndStepsThatDoNotRead) {
  for (const char* start : {"abc", "0", "-", "0x10"}) {
    const PopoverPrimitiveState state = Series(start, "1", nullptr);
    EXPECT_TRUE(Resolve(&state).multiAddDisabled) << start;
  }
  for (const char* step : {"abc", "0", "-2", "", "0x1p3"}) {
    const PopoverPrimitiveState state = Series("1", nullptr, step);
    const AddCuesPopoverContext context = Resolve(&state);
    EXPECT_TRUE(context.multiAddDisabled) << step;
    EXPECT_THAT(context.cuePlan, IsEmpty()) << step;
  }
}

TEST_F(AddCuesPopoverTest, WithoutASequence) {
  show.selection.Clear(SelectionEntityKind::kSequence);
  show.selection.Clear(SelectionEntityKind::kCue);
  show.sequences.clear();
  // The tool count is 3, yet the count text expected below is "1", so the setting does not carry
  // over when there is no sequence to add to.
  const AddCuesPopoverContext context = Resolve();
  EXPECT_EQ(context.title, "Sequence");
  EXPECT_EQ(context.singleCuePresetId, "auto");
  EXPECT_EQ(context.multiStartPresetId, "auto");
  EXPECT_EQ(context.multiCountText, "1");
  EXPECT_THAT(context.cuePlan, IsEmpty());
}

// The id has to match the host and the view it is opened from, so the main ribbon's id is refused
// on the side ribbon. Notes open in the cues view only among these rows, while fade and delay also
// open from events and tracks. The last row fails because the name "delay" does not match an id
// that ends in "fade".
TEST_F(AddCuesPopoverTest, NotesAndDurationNeedASelectedCue) {
  show.sequences[0].cues[2].notes = "check the haze";
  const struct {
    ui::TableView view;
    RibbonHost host;
    const char* id;
    const char* name;  // null: the notes popover
    bool opens;
  } cases[] = {
      {ui::TableView::kCues, RibbonHost::kSide, "ribbon.side.cues.notes", nullptr, true},
      {ui::TableView::kCues, RibbonHost::kMain, "ribbon.main.cues.notes", nullptr, true},
      {ui::TableView::kSequences, RibbonHost::kSide, "ribbon.side.sequences.notes", nullptr, false},
      {ui::TableView::kCues, RibbonHost::kSide, "ribbon.main.cues.notes", nullptr, false},
      {ui::TableView::kCues, RibbonHost::kSide, "ribbon.side.cues.delay", "delay", true},
      {ui::TableView::kEvents, RibbonHost::kMain, "ribbon.main.events.delay", "delay", true},
      {ui::TableView::kTracks, RibbonHost::kMain, "ribbon.main.tracks.fade", "fade", true},
      {ui::TableView::kTracks, RibbonHost::kMain, "ribbon.main.tracks.fade", "delay", false},
  };
  // The selected pass has to come first, because clearing the cue selection is not undone.
  for (const bool selected : {true, false}) {
    if (!selected) show.selection.Clear(SelectionEntityKind::kCue);
    for (const auto& c : cases) {
      RibbonPopoverPresentation out;
      // The marker shows that a builder that refuses leaves the caller's object as it was.
      out.title = "untouched";
      const bool opened = c.name == nullptr
                              ? TryBuildCueNotesPopover(show, c.view, c.host, c.id, out)
                              : TryBuildCueDurationPopover(show, c.view, c.host, c.id, c.name, out);
      EXPECT_EQ(opened, c.opens && selected) << c.id;
      if (!opened) {
        EXPECT_EQ(out.title, "untouched") << c.id;
        continue;
      }
      EXPECT_EQ(out.popoverId, c.id);
      EXPECT_FALSE(out.items.empty());
    }
  }
}

}  // namespace
}  // namespace vlt3
