/*
 * Checks what the popover for adding events works out from the show, the tool settings, the
 * project cursor and the user's input. Most tests adjust the fixture, build a
 * PopoverPrimitiveState and pass it to ResolveEventAddPopover, then compare the resulting plan.
 * The state comes from a first build, which stores the cursor position, so the cursor and the tool
 * settings have to be in place before that build. Typed texts and chosen chips are laid over it
 * afterwards, as a user would do with the popover open.
 */
#include "ribbon_model/ribbon_popover_add_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/show_fixture.h"
#include "model/validation_policies.h"
#include "reaper/reaper_host_fixture.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ribbon_model/ribbon_popover_presentations.h"
#include "support/comma_locale.h"

namespace vlt3 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kAddId = "ribbon.main.events.add";

// Drops the exists flag but keeps NaN entries, so the size of the result still equals the number
// of planned events.
std::vector<double> Numbers(const CuePlan& plan) {
  std::vector<double> numbers;
  for (const auto& [number, exists] : plan) numbers.push_back(number);
  return numbers;
}

// Cues 1, 2 and 3 in "Main"; a timecode at 10 s whose track "Lead" (selected) fires cue 1 at 1 s.
class EventAddPopoverTest : public reaper::test::ReaperHostTest {
 protected:
  void SetUp() override {
    ReaperHostTest::SetUp();
    test::AddSequence(show, "seq-1", {{"c1", 1.0}, {"c2", 2.0}, {"c3", 3.0}}).name = "Main";
    Timecode& timecode = test::AddTimecode(show, "tc-1", 10.0, 3610.0);
    TimecodeTrack& track = test::AddTrack(timecode, "track-1", "seq-1");
    track.name = "Lead";
    test::AddEvent(track, "evt-1", 1.0, "Go", "c1");
    show.selection.SelectTrack("track-1");
    // The timecode starts at 10 s, so the cursor is 2 s into it, clear of the event at 1 s.
    Project().cursor = 12.0;
    tools.addCount = 3;
  }

  // Looks the track up on each call, so the reference is fresh; it needs the timecode and its
  // track to be present and must not be used after timecodes is cleared.
  TimecodeTrack& Track() { return show.timecodes[0].tracks[0]; }

  // A null state stands for a popover with nothing stored or typed, so the position comes from the
  // cursor.
  EventAddPopoverPlan Resolve(const PopoverPrimitiveState* state = nullptr) {
    return ResolveEventAddPopover(show, tools, kAddId, state);
  }
  // The state a first build leaves: its stored position, then what the user chose.
  PopoverPrimitiveState OpenedState() {
    // The out object's initialValues are what carries the stored position into the state; the
    // seeded state then keeps it while the cursor moves on.
    RibbonPopoverPresentation out;
    EXPECT_TRUE(TryBuildEventAddPopover(show, tools, ui::TableView::kEvents, RibbonHost::kMain,
                                        kAddId, out, nullptr));
    return SeedPopoverPrimitiveState({out.initialValues.begin(), out.initialValues.end()});
  }
  PopoverPrimitiveState Series(const std::string& startText, const std::string& stepChip,
                               const std::string* stepText = nullptr) {
    // The mode is switched on before OpenedState so that the first build already sees it. An empty
    // startText or stepChip and a null stepText add no entry at all, which is not the same as a
    // field the user has emptied.
    tools.addEventsMultiMode = true;
    PopoverPrimitiveState state = OpenedState();
    if (!startText.empty()) state.textValues["add-events.multi.start.field"] = startText;
    if (!stepChip.empty()) {
      state.selectedChoices["add-events.multi.step.presets"] =
          "add-events.multi.step.preset." + stepChip;
    }
    if (stepText != nullptr) state.textValues["add-events.multi.step.field"] = *stepText;
    return state;
  }

  ShowProject show = ShowProject::CreateEmpty();
  ui::RibbonToolState tools;
};

TEST_F(EventAddPopoverTest, ThePositionIsTakenOnceAndKept) {
  const EventAddPopoverPlan first = Resolve();
  EXPECT_EQ(first.context.absolutePositionSeconds, 12.0);
  // 12 s on the project less the timecode's start at 10 s.
  EXPECT_EQ(first.context.relativePositionSeconds, 2.0);
  EXPECT_EQ(first.context.title, "Lead");
  EXPECT_EQ(first.context.sequenceLabel, "Main");

  PopoverPrimitiveState state = OpenedState();
  Project().cursor = 30.0;
  // The cursor has moved to 30 s, but the stored 12 s wins, so events land where the popover was
  // opened.
  EXPECT_EQ(Resolve(&state).context.absolutePositionSeconds, 12.0);
  {
    test::ScopedCommaLocale comma;
    if (comma.IsActive()) {
      EXPECT_EQ(Resolve(&state).context.absolutePositionSeconds, 12.0);
      Project().cursor = 12.5;
      // A fraction is needed here: with a decimal comma 12.5 could be written as "12,5", a text
      // the loop below lists among those that do not read.
      PopoverPrimitiveState fractional = OpenedState();
      Project().cursor = 40.0;
      EXPECT_EQ(Resolve(&fractional).context.absolutePositionSeconds, 12.5);
    }
  }
  // A stored text that does not read as a whole number counts as absent.
  for (const char* stored : {"12,5", "0x10", "1e999", "12 s", ""}) {
    state.initialValues["add-events.absolute-position-seconds"] = stored;
    EXPECT_EQ(Resolve(&state).context.absolutePositionSeconds, 40.0) << stored;
  }
}

// A chip step moves on to the next multiple of the step, while a typed step is added to the number
// before it. From 10.2 the 0.5 chip gives 10.5 and 11, but a typed 0.5 gives 10.7 and 11.2. A
// typed step wins when a chip is selected too, and from 10 both ways give the same series.
TEST_F(EventAddPopoverTest, ATypedStartStepsByTheChipOrByATypedStep) {
  const std::string step05 = "0.5";
  const struct {
    const char* start;
    const char* chip;
    const std::string* typedStep;
    std::vector<double> planned;
  } cases[] = {
      {"10", "0-5", nullptr, {10.0, 10.5, 11.0}},   {"10", "0-5", &step05, {10.0, 10.5, 11.0}},
      {"10.2", "0-5", nullptr, {10.2, 10.5, 11.0}}, {"10.2", "0-5", &step05, {10.2, 10.7, 11.2}},
      {"10.2", "", &step05, {10.2, 10.7, 11.2}},    {"10.2", "1", nullptr, {10.2, 11.0, 12.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.chip + (c.typedStep ? " typed" : ""));
    const PopoverPrimitiveState state = Series(c.start, c.chip, c.typedStep);
    const EventAddPopoverPlan plan = Resolve(&state);
    // A typed start belongs to no chip, so the preset id is empty rather than "none" or "auto".
    EXPECT_EQ(plan.context.multiStartPresetId, "");
    EXPECT_FALSE(plan.context.multiAddDisabled);
    EXPECT_EQ(plan.cueMode, TrackCueAssignmentMode::kStaticNumber);
    const std::vector<double> numbers = Numbers(plan.context.cuePlan);
    ASSERT_EQ(numbers.size(), c.planned.size());
    // Sums such as 10.2 + 0.5 are not exact in binary, hence the tolerance.
    for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_NEAR(numbers[i], c.planned[i], 1e-9);
  }
}

// Without a step only the first event gets the typed number: a series of more is refused.
TEST_F(EventAddPopoverTest, ATypedStartWithoutAStep) {
  for (const int count : {3, 1}) {
    tools.addCount = count;
    const PopoverPrimitiveState state = Series("10", "none");
    const EventAddPopoverPlan plan = Resolve(&state);
    // The plan keeps one entry per event even where no number can be given; those entries hold
    // NaN, which has to be tested with isnan because it compares unequal to itself.
    ASSERT_EQ(plan.context.cuePlan.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(plan.context.cuePlan[0].first, 10.0);
    for (int i = 1; i < count; ++i) EXPECT_TRUE(std::isnan(plan.context.cuePlan[i].first));
    // With a count of 1 there is no later event left without a number, so the same input is
    // accepted.
    EXPECT_EQ(plan.context.multiAddDisabled, count > 1) << count;
  }
}

TEST_F(EventAddPopoverTest, ATypedStepAfterAStartChipMustBeAChipStep) {
  // The fixture's event fires cue 1, which would make "auto" start elsewhere; with only cue 3 on
  // the track the series starts at 4.
  Track().events.clear();
  test::AddEvent(Track(), "evt-3", 1.0, "Go", "c3");  // "auto" then inserts after cue 3
  // After a start chip a typed step behaves like the chip of the same size and goes to multiples:
  // a step of 10 from 4 gives 10 and 20, not 14 and 24.
  for (const auto& [typed, planned] : std::vector<std::pair<std::string, std::vector<double>>>{
           {"0.5", {4.0, 4.5, 5.0}}, {"1", {4.0, 5.0, 6.0}}, {"10", {4.0, 10.0, 20.0}}}) {
    SCOPED_TRACE(typed);
    PopoverPrimitiveState state = Series("", "", &typed);
    state.selectedChoices["add-events.multi.start.presets"] = "add-events.multi.start.preset.auto";
    const EventAddPopoverPlan plan = Resolve(&state);
    EXPECT_EQ(plan.context.multiStartPresetId, "auto");
    EXPECT_FALSE(plan.context.multiAddDisabled);
    // Every expected number here has an exact binary form, so the lists can be compared without a
    // tolerance.
    EXPECT_EQ(Numbers(plan.context.cuePlan), planned);
  }
  // "0.25" is a readable step but matches no chip, so it is refused alongside texts that are not
  // positive decimal numbers, hexadecimal included.
  for (const std::string typed : {"0.25", "abc", "0", "-1", "0x10"}) {
    PopoverPrimitiveState state = Series("", "", &typed);
    state.selectedChoices["add-events.multi.start.presets"] = "add-events.multi.start.preset.auto";
    EXPECT_TRUE(Resolve(&state).context.multiAddDisabled) << typed;
  }
  // A typed step that does not read after a typed start is refused as well.
  const std::string bad = "x";
  const PopoverPrimitiveState state = Series("10", "", &bad);
  EXPECT_TRUE(Resolve(&state).context.multiAddDisabled);
}

TEST_F(EventAddPopoverTest, ATrackThatCannotTargetCues) {
  // The track keeps its sequence and its cue event, so the changed default token alone is what
  // turns cue targeting off.
  Track().defaultToken = "Flash On";
  tools.addEventsMultiMode = true;
  const EventAddPopoverPlan plan = Resolve();
  EXPECT_EQ(plan.context.singleCuePresetId, "none");
  EXPECT_EQ(plan.context.singleCueFieldText, "-");
  EXPECT_EQ(plan.context.multiStartPresetId, "none");
  EXPECT_EQ(plan.context.multiStartFieldText, "-");
  EXPECT_EQ(plan.cueMode, TrackCueAssignmentMode::kNone);
  EXPECT_FALSE(plan.context.eventsGetCues);
  EXPECT_THAT(plan.context.cuePlan, IsEmpty());
  // The step preset stays at "1" although no event gets a number; only the cue and start choices
  // switch to "none".
  EXPECT_EQ(plan.context.multiStepPresetId, "1");
  // Events without cues can still be added.
  EXPECT_FALSE(plan.context.singleAddDisabled);
  EXPECT_FALSE(plan.context.multiAddDisabled);
}

// "-" asks for an event without a cue and is valid, while "abc" and "0" block the add. Spaces
// around a number are dropped, so " 7 " becomes "7". An emptied field outweighs the selected
// "auto" chip: the preset id is empty and adding stays possible, with no number shown.
TEST_F(EventAddPopoverTest, SingleCueField) {
  const struct {
    const char* typed;
    bool chipSelected;
    const char* presetId;
    bool invalid;
    const char* label;
  } cases[] = {
      {"-", false, "none", false, ""},  {"abc", false, "", true, ""},
      {"2.5", false, "", false, "2.5"}, {"0", false, "", true, ""},
      {" 7 ", false, "", false, "7"},   {"", true, "", false, ""},
  };
  for (const auto& c : cases) {
    PopoverPrimitiveState state = OpenedState();
    state.textValues["add-events.single.cue.field"] = c.typed;
    if (c.chipSelected) {
      state.selectedChoices["add-events.single.cue.presets"] = "add-events.single.cue.preset.auto";
    }
    const EventAddPopoverPlan plan = Resolve(&state);
    EXPECT_EQ(plan.context.singleCuePresetId, c.presetId) << c.typed;
    EXPECT_EQ(plan.context.singleAddDisabled, c.invalid) << c.typed;
    EXPECT_EQ(plan.context.singleCueNumberText, c.label) << c.typed;
  }
}

TEST_F(EventAddPopoverTest, AnOccupiedPosition) {
  // The new event lies at 2 s in the timecode, exactly where the cursor at 12 s points, and this
  // blocks the single add and blanks its cue number.
  test::AddEvent(Track(), "evt-2", 2.0, "Go", "c2");
  const EventAddPopoverPlan plan = Resolve();
  EXPECT_TRUE(plan.context.singlePositionTaken);
  EXPECT_TRUE(plan.context.singleAddDisabled);
  EXPECT_EQ(plan.context.singleCueNumberText, "");
}

// An interval that reads but is too short comes with a reason in the button label, whereas one
// that does not read blocks the add with an empty label. An empty interval is accepted and shows
// as "1s" at the end of the test. The last row has a good interval and fails on its stored
// position, -11 s, which is before project time 0.
TEST_F(EventAddPopoverTest, IntervalsAndRefusals) {
  const struct {
    const char* interval;
    const char* storedPosition;  // null: the cursor
    bool invalid;
    const char* refusal;
  } cases[] = {
      {"0.005s", nullptr, true, "Event step must be at least 0.01 s"},
      {"2 sec", nullptr, true, ""},
      {"0x1p3", nullptr, true, ""},
      {"", nullptr, false, ""},
      {"2.5s", nullptr, false, ""},
      {"1s", "-11", true, "Starts before the project start"},
  };
  for (const auto& c : cases) {
    tools.addEventsIntervalText = c.interval;
    tools.addEventsMultiMode = true;
    PopoverPrimitiveState state = OpenedState();
    if (c.storedPosition != nullptr) {
      // Replaces the position that OpenedState took from the cursor.
      state.initialValues["add-events.absolute-position-seconds"] = c.storedPosition;
    }
    const EventAddPopoverPlan plan = Resolve(&state);
    EXPECT_EQ(plan.context.multiAddDisabled, c.invalid) << c.interval;
    EXPECT_EQ(plan.context.multiAddLabel, c.refusal) << c.interval;
  }
  tools.addEventsIntervalText = "";
  EXPECT_EQ(Resolve().context.multiIntervalText, "1s");
}

TEST_F(EventAddPopoverTest, WithoutATrackTheLabelsNameNothing) {
  // Both the selection and the timecodes go, so no selected id is left pointing at a removed
  // track.
  show.selection.Clear(SelectionEntityKind::kTrack);
  show.timecodes.clear();
  tools.addCount = 7;
  const EventAddPopoverPlan plan = Resolve();
  EXPECT_EQ(plan.context.title, "Track");
  EXPECT_EQ(plan.context.sequenceLabel, "Sequence");
  // Without a timecode the position is 0, not the cursor's 12 s, yet the event count below still
  // follows the tool setting.
  EXPECT_EQ(plan.context.absolutePositionSeconds, 0.0);
  EXPECT_EQ(plan.context.relativePositionSeconds, 0.0);
  EXPECT_EQ(plan.context.multiEventCount, 7);
  EXPECT_THAT(plan.context.cuePlan, IsEmpty());
}

// After cue 9999.5 the next whole number is 10000, so "auto" has hardly any room left. The test
// does not fix which number comes out: the start field may be empty or must parse, and each
// planned entry must be NaN or pass IsValidCueNumber.
TEST_F(EventAddPopoverTest, AutoNeverShowsANumberPastTheLastCueNumber) {
  show.sequences[0].cues.push_back(Cue{.id = "c-last", .number = 9999.5});
  Track().events.clear();
  test::AddEvent(Track(), "evt-last", 1.0, "Go", "c-last");
  tools.addEventsMultiMode = true;
  const EventAddPopoverPlan plan = Resolve();
  EXPECT_EQ(plan.context.multiStartPresetId, "auto");
  const auto start = ParseCueNumberFieldText(plan.context.multiStartFieldText);
  if (!plan.context.multiStartFieldText.empty()) {
    EXPECT_TRUE(start.has_value());
  }
  for (const auto& [number, exists] : plan.context.cuePlan) {
    EXPECT_TRUE(std::isnan(number) || IsValidCueNumber(number)) << number;
  }
}

}  // namespace
}  // namespace vlt3
