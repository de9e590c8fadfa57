/*
 * Checks which cue number is proposed for a new event, given the cues of a sequence and the events
 * that already fire them. Most tests are tables: a row lists cues and firings, TimelineShow turns
 * them into a project, and the resolver's answer is compared with the row's number. The
 * single-position tests query by track with relative times, while the tests that plan over a
 * sequence pass absolute times and so add kOffset. The parser test for batch counts needs no
 * project.
 */
#include "model/cue_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/multi_cue_plans.h"
#include "model/show_fixture.h"

namespace vlt3 {
namespace {

constexpr double kOffset = 100.0;  // the timecode's offset: relative 4 is absolute 104
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Firing {
  double position;  // relative
  std::string cueId;
  // Last with a default so that rows can be written as {1, "c1"}; a field inserted before it would
  // shift the meaning of the table rows.
  std::string token = "Go";
};

// seq-1 with the given cues; tc-1 at kOffset with track-1 (seq-1) holding the events evt-1...,
// and track-2 (no sequence).
ShowProject TimelineShow(std::vector<std::pair<std::string, double>> cues,
                         const std::vector<Firing>& firings) {
  // Cue ids double as the link between the two arguments: a firing names a cue by the id given in
  // `cues`. An id found there belongs to seq-1, and "other" belongs to seq-2.
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1", std::move(cues));
  // A second sequence gives a firing something to name that is not a cue of track-1's own
  // sequence, as the "implicit firing" row does.
  test::AddSequence(project, "seq-2", {{"other", 42.0}});
  Timecode& timecode = test::AddTimecode(project, "tc-1", kOffset, kOffset + 3600.0);
  TimecodeTrack& track = test::AddTrack(timecode, "track-1", "seq-1");
  int n = 0;
  for (const Firing& firing : firings) {
    // Ids follow the order of the list, not time: in {{1, "a"}, {9, "b"}, {5, "h"}} the event at 5
    // s is evt-3. Tests that index events or exclude one by id rely on this.
    test::AddEvent(track, "evt-" + std::to_string(++n), firing.position, firing.token,
                   firing.cueId);
  }
  // Added after the last use of `track`, so that reference need not survive a change to the list
  // of tracks.
  test::AddTrack(timecode, "track-2");
  return project;
}

TEST(CuePresetsTest, AutoReusesThenInserts) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> cues;
    std::vector<Firing> firings;
    double position;
    std::optional<double> expected;
  };
  // A cue above the previous one that nothing fires is reused: with cue 1 fired and cue 2 not, the
  // answer is 2. Once cue 2 is fired later, at 9 s, the number must fall between them, so it
  // becomes 1.1. Finer steps come in only when needed: below a later 0.5 the answer is 0.1, but if
  // cue 0.1 also exists and is fired at 10 s, it is 0.01.
  const Case cases[] = {
      {"empty sequence", {}, {}, 5, 1.0},
      {"reuse an unfired cue", {{"c1", 1}, {"c2", 2}}, {{1, "c1"}}, 5, 2.0},
      {"insert between", {{"c1", 1}, {"c2", 2}}, {{1, "c1"}, {9, "c2"}}, 5, 1.1},
      {"same position counts as earlier", {{"c3", 3}, {"c5", 5}}, {{4, "c3"}, {9, "c5"}}, 4, 4.0},
      {"before a later 0.5", {{"c05", 0.5}}, {{9, "c05"}}, 5, 0.1},
      {"0.1 taken", {{"c01", 0.1}, {"c05", 0.5}}, {{9, "c05"}, {10, "c01"}}, 5, 0.01},
      {"before a later 0.05", {{"c005", 0.05}}, {{9, "c005"}}, 5, 0.01},
      {"after the last", {{"c1", 1}, {"c2", 2}}, {{1, "c1"}, {2, "c2"}}, 5, 3.0},
      // An event of another sequence's cue fires the next cue after the previous firing.
      {"implicit firing", {{"c1", 1}, {"c2", 2}}, {{1, "c1"}, {2, "other"}}, 5, 3.0},
      // Neighbours that leave no room between them: the new number still stops short of the
      // next cue, which a later event fires.
      {"same cue on both sides",
       {{"c1", 1}, {"c2", 2}},
       {{1, "c1"}, {9, "c1"}, {20, "c2"}},
       5,
       1.1},
      {"neighbours out of number order",
       {{"c3", 3}, {"c5", 5}, {"c6", 6}},
       {{1, "c5"}, {9, "c3"}, {20, "c6"}},
       5,
       5.1},
  };
  for (const Case& c : cases) {
    const ShowProject project = TimelineShow(c.cues, c.firings);
    // Exact comparison, not a tolerant one: a result must be the very double that the literal 1.1
    // gives, so leftover error from adding steps would fail here.
    EXPECT_EQ(ResolveCuePresetAuto(project, "track-1", c.position), c.expected) << c.name;
  }
  const ShowProject project = TimelineShow({{"c1", 1}}, {});
  EXPECT_EQ(ResolveCuePresetAuto(project, "track-2", 1), std::nullopt);
  EXPECT_EQ(ResolveCuePresetAuto(project, "track-404", 1), std::nullopt);
}

TEST(CuePresetsTest, RepeatNextAndIncrement) {
  // Fired: 3 at 1 s, 7.5 at 2 s; cue 3.5 and 4 exist unfired; a hint-only event at 3 s is ignored.
  ShowProject project = TimelineShow({{"c3", 3}, {"c35", 3.5}, {"c4", 4}, {"c75", 7.5}},
                                     {{1, "c3"}, {2, "c75"}, {3, ""}});
  // The third event has an empty cue id, so the hint is its only link to a cue. If the hint
  // counted as a firing, Next in sequence at 5.0 would go on from 9 and not from 7.5, and the 8.0
  // expected below would fail.
  project.timecodes[0].tracks[0].events[2].cue_target_hint = CueTargetHint{"seq-1", 9.0};
  EXPECT_EQ(ResolveCuePresetRepeat(project, "track-1", 1.5), 3.0);
  EXPECT_EQ(ResolveCuePresetRepeat(project, "track-1", 0.5), 3.0);  // lowest cue
  // From cue 3, Next in sequence takes the next existing cue, 3.5. At 5.0 the last fired cue is
  // 7.5, which is the highest, so the answer is the next whole number, 8.
  EXPECT_EQ(ResolveCuePresetNextInSeq(project, "track-1", 1.5), 3.5);
  EXPECT_EQ(ResolveCuePresetNextInSeq(project, "track-1", 5.0), 8.0);
  // Next number goes from 3 to the next whole number, 4, passing over cue 3.5 and not minding that
  // cue 4 already exists.
  EXPECT_EQ(ResolveCuePresetNextNum(project, "track-1", 1.5), 4.0);
  // The event at exactly 1 s does not count as earlier for Next number.
  EXPECT_EQ(ResolveCuePresetNextNum(project, "track-1", 1.0), 1.0);

  // The step moves to the next multiple of itself: 2.35 with 0.1 gives 2.4, not 2.45. Cue 2.4
  // already exists and is still returned, so an increment does not look for a free number.
  const ShowProject increments = TimelineShow({{"a", 2.35}, {"b", 2.4}}, {{1, "a"}, {2, "b"}});
  EXPECT_EQ(ResolveCuePresetIncrement(increments, "track-1", 1.5, 0.1), 2.4);
  EXPECT_EQ(ResolveCuePresetIncrement(increments, "track-1", 2.5, 0.1), 2.5);
  // The position is the one that just gave 2.5, so only the step can be the reason for no answer.
  for (const double bad : {0.0, -0.1, kInf}) {
    EXPECT_EQ(ResolveCuePresetIncrement(increments, "track-1", 2.5, bad), std::nullopt) << bad;
  }
  // A track without a sequence, or no track at all, has no cue to propose.
  for (const char* track : {"track-2", "track-404"}) {
    EXPECT_EQ(ResolveCuePresetRepeat(project, track, 1.5), std::nullopt) << track;
    EXPECT_EQ(ResolveCuePresetNextInSeq(project, track, 1.5), std::nullopt) << track;
    EXPECT_EQ(ResolveCuePresetNextNum(project, track, 1.5), std::nullopt) << track;
    EXPECT_EQ(ResolveCuePresetIncrement(project, track, 1.5, 0.1), std::nullopt) << track;
  }
}

TEST(CuePresetsTest, TrackModesDispatch) {
  ShowProject project = TimelineShow({{"c1", 1}, {"c2", 2}}, {{1, "c1"}});
  // A reference into `project`, so setting the mode and static number below changes what the
  // resolver sees without building a new show for each row.
  TimecodeTrack& track = project.timecodes[0].tracks[0];
  struct Case {
    TrackCueAssignmentMode mode;
    double staticNumber;
    std::optional<double> expected;
  };
  // With cue 1 fired at 1 s and cue 2 unfired, the position 5.0 lets each mode work from cue 1.
  // The static number counts only in static mode: 0 yields no number, and 12.3456 is rounded to
  // thousandths, 12.346. A raw value of 9 cast to the enum must yield no number too.
  const Case cases[] = {
      {TrackCueAssignmentMode::kNone, 1, std::nullopt},
      {TrackCueAssignmentMode::kInsert, 1, 2.0},
      {TrackCueAssignmentMode::kRepeat, 1, 1.0},
      {TrackCueAssignmentMode::kNextInSequence, 1, 2.0},
      {TrackCueAssignmentMode::kNextNumber, 1, 2.0},
      {TrackCueAssignmentMode::kPlusTenth, 1, 1.1},
      {TrackCueAssignmentMode::kPlusHundredth, 1, 1.01},
      {TrackCueAssignmentMode::kPlusThousandth, 1, 1.001},
      {TrackCueAssignmentMode::kStaticNumber, 0, std::nullopt},
      {TrackCueAssignmentMode::kStaticNumber, 12.3456, 12.346},
      {static_cast<TrackCueAssignmentMode>(9), 1, std::nullopt},
  };
  for (const Case& c : cases) {
    track.cueAssignmentMode = c.mode;
    track.staticCueNumber = c.staticNumber;
    EXPECT_EQ(ResolveTrackCueAssignment(project, "track-1", 5.0), c.expected)
        << static_cast<int>(c.mode);
  }
  // The interval runs back to the previous event: 5.5 - 1 = 4.5. An event at exactly the asked
  // position is not a previous one, so 1.0 has no interval. The mode left by the last row has no
  // say in this.
  EXPECT_EQ(ResolveIntervalPresetPrevCur(project, "track-1", 5.5), 4.5);
  EXPECT_EQ(ResolveIntervalPresetPrevCur(project, "track-1", 1.0), std::nullopt);
}

TEST(CuePresetsTest, ParseBatchCountSaturates) {
  struct Case {
    std::string text;
    int fallback;
    int maximum;
    int expected;
  };
  // Leading blanks and a sign are accepted, and reading stops at the first other character, so "
  // 12abc" is 12. Text without a number gives the fallback, and both paths are held to 1..maximum:
  // a fallback of 0 becomes 1, and a fallback of 5 with maximum 1 becomes 1. Digits too long for
  // an int go to the limit on the side of their sign; 2147483648 is one past the largest 32-bit
  // int and must not wrap to a negative.
  const Case cases[] = {
      {"  12abc", 5, 100, 12},
      {"", 5, 100, 5},
      {"", 0, 100, 1},
      {"0", 5, 100, 1},
      {"-3", 5, 100, 1},
      {"+7", 5, 100, 7},
      {"\t500", 5, 99, 99},
      {"8", 5, 1, 1},
      {"", 5, 1, 1},
      {"99999999999999999999999", 5, 50, 50},
      {"-99999999999999999999999", 5, 50, 1},
      {"2147483648", 5, 2147483647, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseBatchCount(c.text, c.fallback, c.maximum), c.expected) << '"' << c.text << '"';
  }
}

TEST(MultiCuePlansTest, InsertPlansAtOnePosition) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> cues;
    std::vector<Firing> firings;
    int count;
    std::optional<double> start;
    CuePresetKind step;
  };
  // The step is the coarsest that fits the whole run below the next fired cue. Between 1 and 1.1,
  // five numbers fit in hundredths (1.01 to 1.05), but twenty need thousandths (1.001 to 1.020)
  // since only nine hundredths are free. Between 1 and 1.15 there are 149 thousandths, enough for
  // 100 numbers but not 200, which shows the cap. With nothing following, the step matches the
  // previous number's own precision: after 3 comes 4 by ones, after 3.9 comes 4.0 by tenths.
  const Case cases[] = {
      {"five between 1 and 2",
       {{"a", 1}, {"b", 2}},
       {{1, "a"}, {9, "b"}},
       5,
       1.1,
       CuePresetKind::kStepTenth},
      {"five between 1 and 1.1",
       {{"a", 1}, {"b", 1.1}},
       {{1, "a"}, {9, "b"}},
       5,
       1.01,
       CuePresetKind::kStepHundredth},
      {"twenty between 1 and 1.1",
       {{"a", 1}, {"b", 1.1}},
       {{1, "a"}, {9, "b"}},
       20,
       1.001,
       CuePresetKind::kStepThousandth},
      {"200 counts as 100",
       {{"a", 1}, {"b", 1.15}},
       {{1, "a"}, {9, "b"}},
       200,
       1.001,
       CuePresetKind::kStepThousandth},
      {"too narrow",
       {{"a", 1}, {"b", 1.001}},
       {{1, "a"}, {9, "b"}},
       2,
       std::nullopt,
       CuePresetKind::kStepOne},
      {"after 3", {{"a", 3}}, {{1, "a"}}, 3, 4.0, CuePresetKind::kStepOne},
      {"after 3.9", {{"a", 3.9}}, {{1, "a"}}, 3, 4.0, CuePresetKind::kStepTenth},
      {"after 9999.5", {{"a", 9999.5}}, {{1, "a"}}, 3, 9999.6, CuePresetKind::kStepTenth},
      {"before 0.5", {{"a", 0.5}}, {{9, "a"}}, 3, 0.1, CuePresetKind::kStepTenth},
      {"before 0.05", {{"a", 0.05}}, {{9, "a"}}, 3, 0.01, CuePresetKind::kStepHundredth},
      {"no events", {{"a", 4}}, {}, 3, 5.0, CuePresetKind::kStepOne},
  };
  for (const Case& c : cases) {
    const ShowProject project = TimelineShow(c.cues, c.firings);
    const std::optional<MultiCueInsertPlan> plan =
        ResolveMultiCueInsertPlan(project, "track-1", 5.0, c.count);
    // Must be an ASSERT: the block below dereferences `c.start` whenever there is a plan, which is
    // valid only if both are set or both are empty. In the row without a start, `step` is never
    // compared.
    ASSERT_EQ(plan.has_value(), c.start.has_value()) << c.name;
    if (plan) {
      EXPECT_DOUBLE_EQ(plan->startNumber, *c.start) << c.name;
      EXPECT_EQ(plan->step, c.step) << c.name;
    }
  }
}

TEST(MultiCuePlansTest, PlanForPositionsOfASequence) {
  // Cue 1 fires at 1 s and cue 2 at 9 s; evt-3 fires cue 1.05 at 5 s.
  const ShowProject project =
      TimelineShow({{"a", 1}, {"h", 1.05}, {"b", 2}}, {{1, "a"}, {9, "b"}, {5, "h"}});
  // Absolute times, out of order and with a NaN among them; a plan must still come out. The finite
  // ones, 4 and 4.5 relative, both lie between cue 1 at 1 s and cue 1.05 at 5 s, so tenths do not
  // fit and the run starts at 1.01.
  const std::vector<double> positions = {kOffset + 4.5, kNaN, kOffset + 4};
  std::optional<MultiCueInsertPlan> plan =
      ResolveMultiCueInsertPlanForSequencePositions(project, "seq-1", positions, {});
  ASSERT_TRUE(plan.has_value());
  EXPECT_DOUBLE_EQ(plan->startNumber, 1.01);
  EXPECT_EQ(plan->step, CuePresetKind::kStepHundredth);
  // Without the event being replaced the run fits between cues 1 and 2.
  plan = ResolveMultiCueInsertPlanForSequencePositions(project, "seq-1", positions, {"evt-3"});
  ASSERT_TRUE(plan.has_value());
  EXPECT_DOUBLE_EQ(plan->startNumber, 1.1);
  EXPECT_EQ(plan->step, CuePresetKind::kStepTenth);

  // No plan without at least one usable position, or when the sequence is unknown.
  EXPECT_FALSE(ResolveMultiCueInsertPlanForSequencePositions(project, "seq-1", {}, {}));
  EXPECT_FALSE(ResolveMultiCueInsertPlanForSequencePositions(project, "seq-1", {kNaN}, {}));
  EXPECT_FALSE(ResolveMultiCueInsertPlanForSequencePositions(project, "seq-404", {1.0}, {}));
}

struct PerPositionCase {
  const char* name;
  std::vector<std::pair<std::string, double>> cues;
  std::vector<Firing> firings;
  std::vector<double> positions;  // relative; the plan gets absolute times
  // `firstKind` picks the number at the first position and `nextKind` the ones after it, except
  // that a first kind of repeat or none settles the whole list, as two of the rows show.
  CuePresetKind firstKind;
  CuePresetKind nextKind;
  std::optional<double> customStart;
  std::vector<double> expected;  // NaN: no number
  // One entry per position, like `expected`: true where the planned number is already a cue of the
  // sequence.
  std::vector<bool> matches;
};

TEST(MultiCuePlansTest, PerPositionPlans) {
  const double none = kNaN;
  // In the re-anchoring row the run goes 6, 7, and then the event at 6.5 fires cue 8 before the
  // position 7. The third number therefore continues from 8, and as cue 9 is fired later at 20 s,
  // it becomes 8.1 where the first row has 8. A custom start takes the place of the first kind's
  // own answer: 7, then 7.5 and 8 by halves.
  const PerPositionCase cases[] = {
      {"auto then steps",
       {{"c5", 5}, {"c9", 9}},
       {{1, "c5"}, {20, "c9"}},
       {5, 6, 7},
       CuePresetKind::kAuto,
       CuePresetKind::kStepOne,
       std::nullopt,
       {6, 7, 8},
       {false, false, false}},
      {"a crossing event re-anchors",
       {{"c5", 5}, {"c8", 8}, {"c9", 9}},
       {{1, "c5"}, {6.5, "c8"}, {20, "c9"}},
       {5, 6, 7},
       CuePresetKind::kAuto,
       CuePresetKind::kStepOne,
       std::nullopt,
       {6, 7, 8.1},
       {false, false, false}},
      {"repeat only",
       {{"c5", 5}, {"c9", 9}},
       {{1, "c5"}, {10, "c9"}},
       {5, 5, 12},
       CuePresetKind::kRepeat,
       CuePresetKind::kNone,
       std::nullopt,
       {5, 5, 9},
       {true, true, true}},
      {"next in sequence",
       {{"c1", 1}, {"c2", 2}, {"c3", 3}},
       {{1, "c1"}},
       {5, 6},
       CuePresetKind::kNextInSequence,
       CuePresetKind::kNextInSequence,
       std::nullopt,
       {2, 3},
       {true, true}},
      {"custom start",
       {{"c1", 1}},
       {{1, "c1"}},
       {5, 6, 7},
       CuePresetKind::kAuto,
       CuePresetKind::kStepHalf,
       7.0,
       {7, 7.5, 8},
       {false, false, false}},
      {"first kind none",
       {{"c1", 1}},
       {{1, "c1"}},
       {5, 6},
       CuePresetKind::kNone,
       CuePresetKind::kStepOne,
       std::nullopt,
       {none, none},
       {false, false}},
      {"step from nothing",
       {},
       {},
       {5, 6},
       CuePresetKind::kStepTenth,
       CuePresetKind::kStepTenth,
       std::nullopt,
       {0.1, 0.2},
       {false, false}},
  };
  for (const PerPositionCase& c : cases) {
    const ShowProject project = TimelineShow(c.cues, c.firings);
    std::vector<double> positions;
    for (const double position : c.positions) {
      positions.push_back(kOffset + position);
    }
    // Starts with a stale entry, so the comparison at the end fails if the call appends to the
    // vector and does not replace its contents.
    std::vector<bool> matches = {true};
    const std::vector<double> planned = ComputeMultiCuePlanForSequencePositions(
        project, "seq-1", positions, c.firstKind, c.nextKind, matches, c.customStart, {});
    ASSERT_EQ(planned.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < planned.size(); ++i) {
      // NaN is unequal even to itself, so a position without a number needs its own check.
      if (std::isnan(c.expected[i])) {
        EXPECT_TRUE(std::isnan(planned[i])) << c.name << " #" << i;
      } else {
        EXPECT_DOUBLE_EQ(planned[i], c.expected[i]) << c.name << " #" << i;
      }
    }
    EXPECT_EQ(matches, c.matches) << c.name;
  }
}

TEST(MultiCuePlansTest, AMissingSequenceKeepsOnlyACustomStart) {
  const ShowProject project = TimelineShow({{"c1", 1}}, {{1, "c1"}});
  std::vector<bool> matches;
  // Without the sequence there are no cues to step from, so only the first position gets a number,
  // the custom start 3.0. `matches` is still sized to the positions, with every entry false.
  std::vector<double> planned =
      ComputeMultiCuePlanForSequencePositions(project, "seq-404", {101, 102}, CuePresetKind::kAuto,
                                              CuePresetKind::kStepOne, matches, 3.0, {});
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(planned[0], 3.0);
  EXPECT_TRUE(std::isnan(planned[1]));
  EXPECT_EQ(matches, (std::vector<bool>{false, false}));
  // A custom start of 0 is not taken as a cue number, so even the first position has none.
  planned = ComputeMultiCuePlanForSequencePositions(project, "seq-404", {101}, CuePresetKind::kAuto,
                                                    CuePresetKind::kStepOne, matches, 0.0, {});
  EXPECT_TRUE(std::isnan(planned[0]));
  // `matches` is reused from the calls above; an empty list of positions must clear it as well as
  // return an empty plan.
  EXPECT_TRUE(ComputeMultiCuePlanForSequencePositions(project, "seq-1", {}, CuePresetKind::kAuto,
                                                      CuePresetKind::kStepOne, matches,
                                                      std::nullopt, {})
                  .empty());
  EXPECT_TRUE(matches.empty());
}

}  // namespace
}  // namespace vlt3
