// The multi-event cue plans, summaries and start/step controls of the event-target popover, as
// case tables over small shows, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "main_window/event_target_controls.h"
#include "main_window/event_target_cue_plans.h"
#include "main_window/event_target_show.h"
#include "main_window/event_target_summaries.h"
#include "ribbon_model/popover_field_parsers.h"

namespace vlt3 {
namespace {

using test::TargetShow;

// Ids and keys into the popover state are built from this prefix, and the plan builders get the
// same prefix as an argument. Text typed as a step, for example, is found under
// cue-target-multi.assign.step.field, so a changed spelling here would make the typed and chosen
// values go unnoticed.
constexpr char kPrefix[] = "cue-target-multi";
const std::string kAssignStart = std::string(kPrefix) + ".assign.start";
const std::string kAssignStep = std::string(kPrefix) + ".assign.step";
const std::string kRenumberStart = std::string(kPrefix) + ".renumber.start";

// NaN for an entry without a number.
std::vector<double> Numbers(const MultiTargetCuePlan& plan) {
  // Keeps the order of the preview entries and drops their second half, which says whether a cue
  // with that number exists already.
  std::vector<double> numbers;
  for (const auto& [number, exists] : plan.previewEntries) numbers.push_back(number);
  return numbers;
}

// The size check leaves this helper before the loop could index past the shorter list, so a wrong
// count shows as one clear failure.
void ExpectNumbers(const MultiTargetCuePlan& plan, const std::vector<double>& want) {
  const std::vector<double> got = Numbers(plan);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    // NaN compares unequal to itself and lies within no tolerance, so an entry without a number
    // needs its own check. The other numbers are sums of steps such as 0.1 and are compared within
    // 1e-9.
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << "entry " << i << " is " << got[i];
    } else {
      EXPECT_NEAR(got[i], want[i], 1e-9) << "entry " << i;
    }
  }
}

// Fills the values the controls show before the user touches them. What the user chose or typed
// travels separately in a PopoverPrimitiveState, which takes precedence over this context.
CueTargetPopoverContext AssignContext(const std::string& start, const std::string& startText,
                                      const std::string& step, const std::string& stepText = "") {
  CueTargetPopoverContext context;
  context.assignStartPresetId = start;
  context.assignStartText = startText;
  context.assignStepPresetId = step;
  context.assignStepText = stepText;
  return context;
}

CueTargetPopoverContext RenumberContext(const std::string& start, const std::string& startText,
                                        const std::string& step) {
  CueTargetPopoverContext context;
  context.renumberStartPresetId = start;
  context.renumberStartText = startText;
  context.renumberStepPresetId = step;
  context.renumberStepText = "";
  return context;
}

// Three events without targets on track T of sequence A (cues 1 to 3).
TargetShow ThreeEvents() {
  // The events stand at times 1, 2 and 3 and name no cue. Cues 1 to 3 exist, so a plan that starts
  // at 5 gives new numbers while one that starts at 2 meets an existing cue.
  TargetShow show;
  show.Sequence("A", {1, 2, 3}).Track("T", "A");
  show.Event("T", "e1", 1).Event("T", "e2", 2).Event("T", "e3", 3);
  return show;
}

const SelectionIdSet kThree{"e1", "e2", "e3"};
// Stands in the expected lists for an event that gets no number.
const double kNone = std::nan("");

// The event at index i gets start + i * step, so 5 with step 2.5 gives 5, 7.5 and 10. Preset ids
// write the decimal point as a dash, as in 0-1 for 0.1. Without a step just the first event is
// numbered, while a typed step of 0 gives the start number to each event.
TEST(EventTargetPlans, StaticStartWithEachStep) {
  const TargetShow show = ThreeEvents();
  struct Case {
    const char* name;
    std::string step;
    // Without a value the key stays out of the state, which is different from a field holding
    // empty text.
    std::optional<std::string> typedStep;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"step 1", "1", std::nullopt, {5, 6, 7}},
      {"step 0.1", "0-1", std::nullopt, {5, 5.1, 5.2}},
      {"no step", "none", std::nullopt, {5, kNone, kNone}},
      {"typed 0", "1", "0", {5, 5, 5}},
      {"typed step beats the none chip", "none", "2.5", {5, 7.5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopoverPrimitiveState state;
    if (c.typedStep) state.textValues[kAssignStep + ".field"] = *c.typedStep;
    const MultiTargetCuePlan plan = BuildAssignCreateCuePlan(
        show.Show(), kThree, kPrefix, AssignContext("static", "5", c.step), state);
    ASSERT_TRUE(plan.ok) << plan.message;
    ExpectNumbers(plan, c.want);
    // An event without a number still has its assignment, so there are three of them even in the
    // case without a step.
    ASSERT_EQ(plan.assignments.size(), 3u);
    EXPECT_EQ(plan.assignments[0].eventId, "e1");
    // The preview marks a missing number as NaN and the assignment as an empty optional; both must
    // agree on the second event.
    EXPECT_EQ(plan.assignments[1].number.has_value(), !std::isnan(c.want[1]));
  }
}

// Start text must be a number as a whole: 7x, 0x10 and 7,5 are refused rather than read up to the
// first odd character or as hexadecimal. Empty text is an error for static but not for auto, which
// can pick a start itself. From 9998 with step 1 the third number would be 10000, past the top,
// and a static start then refuses the whole plan.
TEST(EventTargetPlans, StartAndStepTextErrors) {
  const TargetShow show = ThreeEvents();
  struct Case {
    const char* name;
    std::string start;
    std::string startText;
    std::optional<std::string> typedStep;
    std::string want;  // empty: ok
  };
  const Case cases[] = {
      {"static past the top", "static", "9998", std::nullopt, kNoAvailableCueNumberText},
      {"none shows -", "none", "-", std::nullopt, kEnterStartCueNumberText},
      {"none with a typed number", "none", "3", std::nullopt, ""},
      {"static empty", "static", "", std::nullopt, kEnterStartCueNumberText},
      {"auto empty", "auto", "", std::nullopt, ""},
      {"auto abc", "auto", "abc", std::nullopt, kEnterStartCueNumberText},
      {"next-num abc is checked though unused", "next-num", "abc", std::nullopt,
       kEnterStartCueNumberText},
      {"static 7x", "static", "7x", std::nullopt, kEnterStartCueNumberText},
      {"static 0", "static", "0", std::nullopt, kEnterStartCueNumberText},
      {"static hexadecimal", "static", "0x10", std::nullopt, kEnterStartCueNumberText},
      {"static comma", "static", "7,5", std::nullopt, kEnterStartCueNumberText},
      {"static unreadable step", "static", "5", "abc", kEnterCueStepText},
      {"a typed step is not read under auto", "auto", "5", "abc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopoverPrimitiveState state;
    // Goes in as typed text, so the unreadable step competes with the valid preset 1 from the
    // context.
    if (c.typedStep) state.textValues[kAssignStep + ".field"] = *c.typedStep;
    const MultiTargetCuePlan plan = BuildAssignCreateCuePlan(
        show.Show(), kThree, kPrefix, AssignContext(c.start, c.startText, "1"), state);
    // Success and message go together: a plan that is ok has an empty message, a refused one gives
    // its reason.
    EXPECT_EQ(plan.ok, c.want.empty());
    EXPECT_EQ(plan.message, c.want);
  }
}

// 7.0004 is 0.0004 away from 7, far more than the 1e-9 that ExpectNumbers allows, so the start
// itself must have been rounded before the steps were added.
TEST(EventTargetPlans, StartTextIsTrimmedAndRounded) {
  const TargetShow show = ThreeEvents();
  const MultiTargetCuePlan plan = BuildAssignCreateCuePlan(
      show.Show(), kThree, kPrefix, AssignContext("static", " 7.0004 ", "1"), {});
  ASSERT_TRUE(plan.ok) << plan.message;
  ExpectNumbers(plan, {7, 8, 9});
}

// The context alone would be refused, since auto with the text abc is an error. The state replaces
// the start preset, the start text and the step, which gives 2, 2 + 10 and 2 + 20.
TEST(EventTargetPlans, ChosenChipsAndTypedTextsOverrideTheContext) {
  const TargetShow show = ThreeEvents();
  PopoverPrimitiveState state;
  // A choice is stored as the full chip id, the group id plus .preset. and the preset's own id.
  // The static chip sits in the secondary row of the start group, hence the other key.
  state.selectedChoices[kAssignStart + ".secondary-presets"] = kAssignStart + ".preset.static";
  state.selectedChoices[kAssignStep + ".presets"] = kAssignStep + ".preset.10";
  state.textValues[kAssignStart + ".field"] = "2";
  const MultiTargetCuePlan plan = BuildAssignCreateCuePlan(
      show.Show(), kThree, kPrefix, AssignContext("auto", "abc", "1"), state);
  ASSERT_TRUE(plan.ok) << plan.message;
  ExpectNumbers(plan, {2, 12, 22});
  // Sequence A has a cue 2 but no cue 12, so the flag differs between the first two entries.
  EXPECT_TRUE(plan.previewEntries[0].second) << "cue 2 exists";
  EXPECT_FALSE(plan.previewEntries[1].second);
}

// On the timeline the events alternate as a1, b1, a2. The plan groups them by sequence, so A gets
// 10 and 11 and B starts again at 10 instead of going on with 12.
TEST(EventTargetPlans, NumberingRestartsInEverySequence) {
  TargetShow show;
  show.Sequence("A", {1}).Sequence("B", {1}).Track("TA", "A").Track("TB", "B");
  show.Event("TA", "a1", 1).Event("TB", "b1", 2).Event("TA", "a2", 3);
  const MultiTargetCuePlan plan =
      BuildAssignCreateCuePlan(show.Show(), SelectionIdSet{"a1", "a2", "b1"}, kPrefix,
                               AssignContext("static", "10", "1"), {});
  ASSERT_TRUE(plan.ok) << plan.message;
  ExpectNumbers(plan, {10, 11, 10});
  // Assignments come in the same grouped order as the preview numbers, which lets the two lists be
  // read side by side.
  ASSERT_EQ(plan.assignments.size(), 3u);
  EXPECT_EQ(plan.assignments[0].eventId, "a1");
  EXPECT_EQ(plan.assignments[1].eventId, "a2");
  EXPECT_EQ(plan.assignments[2].eventId, "b1");
  EXPECT_EQ(plan.assignments[2].sequenceId, "B");
}

// Three kinds of event drop out differently. One whose token cannot target a cue is no candidate
// and is not counted; one without a sequence or one that is locked is a candidate that gets
// skipped and counted.
TEST(EventTargetPlans, SkippedCountsAndRefusalsWithoutCandidates) {
  TargetShow show;
  show.Sequence("A", {1, 2}).Track("T", "A").Track("N", "");
  // Track N has no sequence. The event named off passes 0 as its cue number, which names no cue,
  // and a token that cannot target one.
  show.Event("T", "e1", 1).Event("T", "e2", 2).Event("N", "n1", 3).Event("T", "off", 4, 0, "Off");
  show.Event("T", "locked", 5).Lock("locked");

  const SelectionIdSet all{"e1", "e2", "n1", "off", "locked"};
  // Of the five selected events, e1 and e2 get 5 and 6, n1 and locked are skipped, and off appears
  // in neither count.
  const MultiTargetCuePlan assign =
      BuildAssignCreateCuePlan(show.Show(), all, kPrefix, AssignContext("static", "5", "1"), {});
  ASSERT_TRUE(assign.ok) << assign.message;
  EXPECT_EQ(assign.skippedCount, 2) << "the event without a sequence and the locked one";
  // The last argument picks the preview: false for assign, true for renumber. A star marks a
  // number that has no cue yet, and A holds just 1 and 2.
  EXPECT_EQ(MultiTargetPreviewText(show.Show(), all, kPrefix, AssignContext("static", "5", "1"), {},
                                   false),
            "Cues: 5*, 6*; skipped 2");

  // With no candidate in the selection the message says so, instead of blaming locks or missing
  // sequences.
  EXPECT_EQ(BuildAssignCreateCuePlan(show.Show(), SelectionIdSet{"off"}, kPrefix,
                                     AssignContext("auto", "", "1"), {})
                .message,
            kNoTargetCapableSelectedEventsText);
  // Here candidates exist but none can be edited, which is a refusal of its own.
  EXPECT_EQ(BuildAssignCreateCuePlan(show.Show(), SelectionIdSet{"n1", "locked"}, kPrefix,
                                     AssignContext("auto", "", "1"), {})
                .message,
            kNoEditableSelectedTargetEventsText);
  // Renumbering refuses the same selection with its own wording, as it changes cues rather than
  // events.
  EXPECT_EQ(BuildRenumberCuePlan(show.Show(), SelectionIdSet{"n1", "locked"}, kPrefix,
                                 RenumberContext("static", "5", "1"), {})
                .message,
            kNoEditableTargetCuesToRenumberText);
}

// e1 and e3 share cue 1, so three events lead to two renumbered cues: 1 becomes 20 and 2 becomes
// 21, and e3 counts as skipped.
TEST(EventTargetPlans, RenumberTakesEachCueOnceAndPinsDerivedTargets) {
  TargetShow show;
  show.Sequence("A", {1, 2, 3}).Track("T", "A");
  // e2 names no cue: it fires cue 2, the one after e1's.
  show.Event("T", "e1", 1, 1).Event("T", "e2", 2).Event("T", "e3", 3, 1);
  const MultiTargetCuePlan plan =
      BuildRenumberCuePlan(show.Show(), SelectionIdSet{"e1", "e2", "e3"}, kPrefix,
                           RenumberContext("static", "20", "1"), {});
  ASSERT_TRUE(plan.ok) << plan.message;
  ASSERT_EQ(plan.renumbers.size(), 2u);
  EXPECT_EQ(plan.renumbers[0].cueId, "A-1");
  EXPECT_EQ(plan.renumbers[0].number, 20.0);
  EXPECT_EQ(plan.renumbers[1].cueId, "A-2");
  EXPECT_EQ(plan.renumbers[1].number, 21.0);
  EXPECT_EQ(plan.skippedCount, 1) << "the second event on cue 1";
  // e1 and e3 name their cue and keep it through the change of number. The target of e2 was merely
  // derived from its place after e1, so the plan adds an assignment that fixes it to the cue now
  // numbered 21.
  ASSERT_EQ(plan.assignments.size(), 1u);
  EXPECT_EQ(plan.assignments[0].eventId, "e2");
  EXPECT_EQ(plan.assignments[0].number, 21.0);
}

// The two events own cues 1 and 2, while 12 and 13 belong to no selected event. Start 11 gives 11
// and 12 and hits one foreign cue; start 12 gives 12 and 13 and hits two, shown as 12 +1. Start 2
// gives 2 and 3, which is fine because the old cue 2 moves to 3 in the same plan.
TEST(EventTargetPlans, RenumberCollisionsWithCuesOutsideTheSet) {
  TargetShow show;
  show.Sequence("A", {1, 2, 12, 13}).Track("T", "A");
  show.Event("T", "e1", 1, 1).Event("T", "e2", 2, 2);
  const SelectionIdSet both{"e1", "e2"};
  struct Case {
    const char* name;
    std::string startText;
    std::string want;  // empty: ok
  };
  const Case cases[] = {
      {"one collision", "11", "Cue 12 exists: select its Event or change start/step"},
      {"several", "12", "Cues 12 +1 exist: select their Events or change start/step"},
      {"onto a cue that is itself renumbered", "2", ""},
      {"free numbers", "20", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CueTargetPopoverContext context = RenumberContext("static", c.startText, "1");
    const MultiTargetCuePlan plan = BuildRenumberCuePlan(show.Show(), both, kPrefix, context, {});
    EXPECT_EQ(plan.ok, c.want.empty());
    EXPECT_EQ(plan.message, c.want);
    // In these cases the flag is set exactly for collisions. It tells the preview to show the
    // message without the usual list of numbers.
    EXPECT_EQ(plan.messageStandsAlone, !c.want.empty());
    const std::string preview =
        MultiTargetPreviewText(show.Show(), both, kPrefix, context, {}, true);
    if (!c.want.empty()) {
      EXPECT_EQ(preview, c.want) << "shown alone";
    }
  }
}

// Auto treats the top of the range differently from static: numbers that no longer fit are left
// out and the plan stays ok.
TEST(EventTargetPlans, AutoPlanAfterTheLastCueStopsAtTheTop) {
  TargetShow show;
  show.Sequence("A", {1, 9999.5}).Track("T", "A").Event("T", "last", 1, 9999.5);
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) {
    ids.push_back("s" + std::to_string(i));
    // The six events stand at times 2 to 7, after the event that fires the highest cue, so they
    // can only be numbered upwards from 9999.5.
    show.Event("T", ids.back(), 2 + i);
  }
  const SelectionIdSet selected(ids.begin(), ids.end());
  const std::optional<MultiCueInsertPlan> insert =
      ResolveAssignCreateInsertPlan(show.Show(), selected);
  ASSERT_TRUE(insert.has_value());
  // A tenth above the last cue, 9999.5 + 0.1, since a whole step would already leave the range.
  EXPECT_DOUBLE_EQ(insert->startNumber, 9999.6);
  const MultiTargetCuePlan typed = BuildAssignCreateCuePlan(
      show.Show(), selected, kPrefix, AssignContext("auto", "9999.6", "0-1"), {});
  ASSERT_TRUE(typed.ok) << typed.message;
  // Four tenths fit, up to 9999.9. The fifth event would get 10000, so it and the sixth stay
  // without a number.
  ExpectNumbers(typed, {9999.6, 9999.7, 9999.8, 9999.9, kNone, kNone});
  // With an empty start field auto picks the start itself. The test does not pin that choice; it
  // requires just that each number given is valid.
  const MultiTargetCuePlan empty = BuildAssignCreateCuePlan(show.Show(), selected, kPrefix,
                                                            AssignContext("auto", "", "0-1"), {});
  ASSERT_TRUE(empty.ok) << empty.message;
  for (double number : Numbers(empty)) {
    if (!std::isnan(number)) {
      EXPECT_TRUE(IsValidCueNumber(number)) << number;
    }
  }
}

// Builds timeline items directly, without a show. Each pair is a cue number and whether the event
// names that cue itself; a number of 0 means the event has no target. All items lie on track T and
// in one sequence, and tests change single items afterwards.
std::vector<SelectedEventTimelineItem> Items(const std::vector<std::pair<double, bool>>& targets,
                                             const std::string& sequenceId = "A") {
  std::vector<SelectedEventTimelineItem> items;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SelectedEventTimelineItem item;
    item.eventId = "e" + std::to_string(i);
    item.trackId = "T";
    item.sequenceId = sequenceId;
    item.target.tokenCanTargetCue = true;
    // Without a positive number the target keeps its defaults and stays unresolved, though its
    // token could target a cue.
    if (targets[i].first > 0) {
      item.target.resolved = true;
      // The id comes from the number alone, so two items with the same number share one cue id, as
      // c2.000000 for both events on cue 2.
      item.target.cueId = "c" + std::to_string(targets[i].first);
      item.target.cueNumber = targets[i].first;
      item.target.explicitTarget = targets[i].second;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Six entries are shown and the rest is counted, so eight items end in +2 while exactly six get no
// count. Parentheses mark a derived target, and an event without a target takes an entry of its
// own.
TEST(EventTargetSummaries, CueSummaryShowsSixThenACount) {
  struct Case {
    const char* name;
    std::vector<SelectedEventTimelineItem> items;
    std::string want;
  };
  const Case cases[] = {
      {"eight, the first derived",
       Items({{1, false},
              {2, true},
              {3, true},
              {4, true},
              {5, true},
              {6, true},
              {7, true},
              {8, true}}),
       "(1) \u00b7 2 \u00b7 3 \u00b7 4 \u00b7 5 \u00b7 6 \u00b7 +2"},
      {"six", Items({{1, true}, {2.5, true}, {3, true}, {4, true}, {5, true}, {6, true}}),
       "1 \u00b7 2.5 \u00b7 3 \u00b7 4 \u00b7 5 \u00b7 6"},
      {"no target", Items({{0, false}, {7, true}}), "No target \u00b7 7"},
      {"none", {}, "No target-capable events"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildTargetCueSummary(c.items), c.want);
  }
}

// Two events of one track without a sequence still count as one sequence, with no cues.
TEST(EventTargetSummaries, AggregateCountsSequencesAndDistinctCues) {
  EXPECT_EQ(BuildTargetAggregateSummary(Items({{0, false}, {0, false}}, "")),
            "1 seqs \u00b7 0 cues");
  std::vector<SelectedEventTimelineItem> items = Items({{1, true}, {2, true}, {2, false}});
  // Moves the third item to another sequence. It shares its cue id with the second, so the result
  // is two sequences but two cues, not three.
  items[2].sequenceId = "B";
  EXPECT_EQ(BuildTargetAggregateSummary(items), "2 seqs \u00b7 2 cues");
  EXPECT_EQ(BuildTargetAggregateSummary({}), "No target-capable events");
}

// Order is judged within one sequence, or within one track where there is no sequence. A fall from
// 5 to 3 therefore counts in A, but not when the two events belong to different sequences or
// tracks.
TEST(EventTargetSummaries, OutOfOrderPerSequenceWithinTolerance) {
  struct Case {
    const char* name;
    std::vector<SelectedEventTimelineItem> items;
    bool want;
  };
  std::vector<SelectedEventTimelineItem> twoSequences = Items({{5, true}, {3, true}});
  twoSequences[1].sequenceId = "B";
  std::vector<SelectedEventTimelineItem> byTrack = Items({{5, true}, {3, true}}, "");
  byTrack[1].trackId = "U";
  // 4.9999999995 is 5e-10 below 5, inside the tolerance, so it is no step back. In the case with a
  // gap, the event without a cue does not hide the later fall from 6 to 5.5.
  const Case cases[] = {
      {"5 then 3 in A", Items({{5, true}, {3, true}}), true},
      {"5 then 3 in A and B", twoSequences, false},
      {"within 1e-9", Items({{5, true}, {4.9999999995, true}}), false},
      {"no cue between", Items({{5, true}, {0, false}, {6, true}, {5.5, true}}), true},
      {"tracks without a sequence are their own keys", byTrack, false},
      {"none", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TargetCueOrderIsOutOfOrder(c.items), c.want);
  }
}

// Both new events lie between the ones firing cues 1 and 2, where no whole number is free, so the
// insert plan steps by tenths. The controls must start with that step rather than a fixed default.
TEST(EventTargetControls, FirstRebuildTakesTheInsertPlansStep) {
  TargetShow show;
  show.Sequence("A", {1, 2}).Track("T", "A");
  show.Event("T", "before", 1, 1)
      .Event("T", "e1", 5)
      .Event("T", "e2", 6)
      .Event("T", "after", 10, 2);
  const SelectionIdSet ids{"e1", "e2"};
  const std::optional<MultiCueInsertPlan> insert = ResolveAssignCreateInsertPlan(show.Show(), ids);
  ASSERT_TRUE(insert.has_value());
  const std::string step(CueStepSpecFromPresetKind(insert->step));
  EXPECT_EQ(step, "0-1") << "between cues 1 and 2";
  CueTargetPopoverContext context;
  // A null state means nothing has been chosen or typed yet, so the controls take their values
  // from the insert plan.
  ConfigureAssignCreateCueControls(show.Show(), ids, kPrefix, nullptr, context);
  EXPECT_EQ(context.assignStartPresetId, "auto");
  EXPECT_EQ(context.assignStepPresetId, "0-1");
  // The field shows the step as a decimal number while the preset id keeps the dash.
  EXPECT_EQ(context.assignStepText, "0.1");
  EXPECT_EQ(DefaultAssignStepSpecForStartPreset(show.Show(), ids, "auto"), "0-1");
}

// A rebuild reads the start choice back from the state and sets the step to suit it: next-in-seq
// and none both turn the step off but show different texts, and inc-0-1 brings a step of 0.1.
TEST(EventTargetControls, ChosenChipsAndTypedTextsSurviveRebuilds) {
  const TargetShow show = ThreeEvents();
  struct Case {
    const char* name;
    std::optional<std::string> startChip;
    // An empty string is a field the user emptied and must stay empty; no value means the field
    // was not touched.
    std::optional<std::string> startField;
    std::string wantStart;
    std::string wantStartText;
    std::string wantStep;
    std::string wantStepText;
  };
  const Case cases[] = {
      {"next in sequence", "next-in-seq", std::nullopt, "next-in-seq", "", "none", "[seq]"},
      {"none", "none", std::nullopt, "none", "-", "none", "None"},
      {"typed 12.5", std::nullopt, "12.5", "auto", "12.5", "", ""},
      {"emptied", std::nullopt, "", "auto", "", "", ""},
      {"static", "static", std::nullopt, "static", "", "none", "None"},
      {"plus a tenth", "inc-0-1", std::nullopt, "inc-0-1", "", "0-1", "0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopoverPrimitiveState state;
    if (c.startChip) {
      // The chip is set in the renumber group as well, under its own key. The checks below read
      // the assign values, so the two groups must not be mixed up.
      state.selectedChoices[kRenumberStart + ".presets"] =
          kRenumberStart + ".preset." + *c.startChip;
      state.selectedChoices[kAssignStart + ".presets"] = kAssignStart + ".preset." + *c.startChip;
    }
    if (c.startField) state.textValues[kAssignStart + ".field"] = *c.startField;
    CueTargetPopoverContext context;
    ConfigureAssignCreateCueControls(show.Show(), kThree, kPrefix, &state, context);
    EXPECT_EQ(context.assignStartPresetId, c.wantStart);
    // An empty expected text is checked only if the case typed something. For the static chip, for
    // example, the start text is left open.
    if (!c.wantStartText.empty() || c.startField) {
      EXPECT_EQ(context.assignStartText, c.wantStartText);
    }
    // The typed cases leave the step open, because there it depends on the show and not on the
    // text.
    if (!c.wantStep.empty()) {
      EXPECT_EQ(context.assignStepPresetId, c.wantStep);
      EXPECT_EQ(context.assignStepText, c.wantStepText);
    }
  }
}

// Start 12 collides with a cue that no selected event fires. That may block Apply just while the
// renumber mode is chosen; in another mode the same bad text must not matter.
TEST(EventTargetControls, RenumberPredicateAndPreviewFollowTheMode) {
  TargetShow show;
  show.Sequence("A", {1, 2, 12}).Track("T", "A");
  show.Event("T", "e1", 1, 1).Event("T", "e2", 2, 2);
  const SelectionIdSet both{"e1", "e2"};
  PopoverPrimitiveState state;
  state.selectedChoices[kRenumberStart + ".secondary-presets"] = kRenumberStart + ".preset.static";
  state.textValues[kRenumberStart + ".field"] = "12";
  CueTargetPopoverContext context;
  ConfigureRenumberCueControls(show.Show(), both, kPrefix, &state, context);
  EXPECT_FALSE(RenumberModeDisablesApply(show.Show(), both, kPrefix, context, state))
      << "no mode chosen";
  // The mode is stored as the full option id, prefix included.
  state.selectedOptions[std::string(kPrefix) + ".mode"] = std::string(kPrefix) + ".assign";
  EXPECT_FALSE(RenumberModeDisablesApply(show.Show(), both, kPrefix, context, state));
  state.selectedOptions[std::string(kPrefix) + ".mode"] = std::string(kPrefix) + ".renumber";
  EXPECT_TRUE(RenumberModeDisablesApply(show.Show(), both, kPrefix, context, state));
  EXPECT_EQ(MultiTargetPreviewText(show.Show(), both, kPrefix, context, state, true),
            "Cue 12 exists: select its Event or change start/step");
  // The context is not rebuilt after this change, so the new result shows that the typed text in
  // the state wins over the text the context holds.
  state.textValues[kRenumberStart + ".field"] = "20";
  EXPECT_FALSE(RenumberModeDisablesApply(show.Show(), both, kPrefix, context, state));
  // Without a step just the first of the two cues gets a number, so the preview lists 20 and no
  // 21.
  EXPECT_EQ(MultiTargetPreviewText(show.Show(), both, kPrefix, context, state, true), "Cues: 20*")
      << "static steps by none unless a step is chosen";
}

}  // namespace
}  // namespace vlt3
