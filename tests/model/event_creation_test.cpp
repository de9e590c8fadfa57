/*
 * Covers how new events come into a show: one at a time, as an evenly spaced series, and by
 * pasting onto several tracks. The usual path is to ask for a refusal or a plan and then to
 * create, which may also make cues, widen the timecode and hand a new cue to an event waiting for
 * its number. A refused creation must leave the model as it was, which snapshots taken before and
 * after confirm. Event positions count from the timecode's offset, 10 s in the fixture, while
 * paste times count from the project start.
 */
#include "model/event_creation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/cue_presets.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::CheckModelInvariants;
using test::NumberedProductId;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// seq-1 {cue-1 (1), cue-2 (2)}
// tc-1 "Show" (10-100 s), region rng-locked at 50 s for 10 s, locked
//   track-1 "Lead" (seq-1): evt-1 at 10 Goto cue-1, evt-wait at 20 waits for seq-1 #7
//   track-2 "Mid" (seq-1): evt-2 at 10.006
//   track-3 "Low" (seq-1)
//   track-4 "Keys" (seq-1), locked
// tc-2 "Old" (200-300), disabled: track-9 "Gone"
class EventCreationTest : public ::testing::Test {
 protected:
  EventCreationTest() {
    test::AddSequence(project_, "seq-1", {{"cue-1", 1}, {"cue-2", 2}});
    Timecode& show = test::AddTimecode(project_, "tc-1", 10, 100);
    show.name = "Show";
    test::AddRange(show, "rng-locked", 50, 10, EntityState::kLocked);
    TimecodeTrack& lead = test::AddTrack(show, "track-1", "seq-1");
    lead.name = "Lead";
    test::AddEvent(lead, "evt-1", 10, "Goto", "cue-1");
    // No cue 7 exists yet, so tests that create one can watch this event pick it up.
    test::AddEvent(lead, "evt-wait", 20).cue_target_hint = CueTargetHint{"seq-1", 7};
    TimecodeTrack& mid = test::AddTrack(show, "track-2", "seq-1");
    mid.name = "Mid";
    test::AddEvent(mid, "evt-2", 10.006);
    test::AddTrack(show, "track-3", "seq-1").name = "Low";
    test::AddTrack(show, "track-4", "seq-1", EntityState::kLocked).name = "Keys";
    Timecode& old = test::AddTimecode(project_, "tc-2", 200, 300, EntityState::kDisabled);
    old.name = "Old";
    test::AddTrack(old, "track-9").name = "Gone";
    // Keeps the numbers of generated ids clear of those used in the fixture, the highest of which
    // is 9.
    project_.next_generated_id = 100;
    // The context is made only once the project is filled, which is why the member is optional.
    context_.emplace(project_, test::NumberedProductIds());
  }

  const Sequence& Cues() const { return project_.sequences[0]; }

  ShowProject project_ = ShowProject::CreateEmpty();
  std::optional<ModelMutationContext> context_;
};

TEST_F(EventCreationTest, RefusesWhatCannotTakeANewEvent) {
  struct Case {
    const char* trackId;
    double position;
    const char* refusal;
  };
  // With the offset at 10, position -10 is the project start and still allowed, while -10.5 lies
  // half a second before it. 55 falls inside the locked region from 50 to 60. NaN gets the same
  // answer as a position that is too early.
  const Case cases[] = {
      {"track-gone", 1, "Track no longer exists"},
      {"track-9", 1, "Timecode 'Old' is disabled"},
      {"track-4", 1, "Track 'Keys' is locked"},
      {"track-1", -10.5, "Position is before the project start"},
      {"track-1", kNaN, "Position is before the project start"},
      {"track-1", 2e6, "Event position must be a valid time"},
      {"track-1", 55, "Containing region is locked or disabled"},
      {"track-1", -10, ""},
      {"track-1", 30, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EventCreateRefusal(project_, c.trackId, c.position), c.refusal)
        << c.trackId << " " << c.position;
  }
}

// Positions are compared after rounding to 0.01 s: 10.004 becomes 10.00 and meets evt-1, while
// evt-2 at 10.006 counts as 10.01, which 10.005 also reaches. NaN meets nothing.
TEST_F(EventCreationTest, SamePositionMeansTheSameHundredth) {
  EXPECT_TRUE(TrackHasEventAtPosition(project_, "track-1", 10.004));
  EXPECT_FALSE(TrackHasEventAtPosition(project_, "track-2", 10.004));
  EXPECT_TRUE(TrackHasEventAtPosition(project_, "track-2", 10.005));
  EXPECT_FALSE(TrackHasEventAtPosition(project_, "track-1", kNaN));
  EXPECT_FALSE(TrackHasEventAtPosition(project_, "track-gone", 10));
}

TEST_F(EventCreationTest, PlainFormReusesOrCreatesTheCue) {
  // Starts as true, so the first call has to clear it when it reuses a cue. 2.0004 still finds cue
  // 2.
  bool cueCreated = true;
  const Event* reused = AddEventWithCue(project_, "track-3", 1, "", 2.0004, &cueCreated);
  ASSERT_NE(reused, nullptr);
  EXPECT_EQ(reused->cueId, "cue-2");
  EXPECT_FALSE(cueCreated);

  const Event* created = AddEventWithCue(project_, "track-3", 2, "", 7, &cueCreated);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(cueCreated);
  const Cue* cue = FindCue(project_, created->cueId);
  ASSERT_NE(cue, nullptr);
  EXPECT_DOUBLE_EQ(cue->number, 7);
  EXPECT_EQ(cue->name, "");
  EXPECT_EQ(cue->madeForEventId, created->id);
  // The event waiting for cue 7 took it too.
  EXPECT_EQ(FindEvent(project_, "evt-wait")->cueId, cue->id);

  const Event* off = AddEventWithCue(project_, "track-3", 3, "Off", 1, &cueCreated);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->cueId, "");
  EXPECT_FALSE(cueCreated);
  // Neither a token that fires no cue nor an event without a number makes a cue.
  ASSERT_NE(AddEventWithCue(project_, "track-3", 5, "Off", 8, &cueCreated), nullptr);
  EXPECT_FALSE(cueCreated);
  const Event* unnumbered = AddEventWithCue(project_, "track-3", 6, "", std::nullopt, &cueCreated);
  ASSERT_NE(unnumbered, nullptr);
  EXPECT_EQ(unnumbered->cueId, "");
  EXPECT_FALSE(cueCreated);
  EXPECT_EQ(Cues().cues.size(), 3u);
  // Zero is no usable cue number, so no event is made either.
  EXPECT_EQ(AddEventWithCue(project_, "track-3", 4, "", 0), nullptr);
  EXPECT_TRUE(CheckModelInvariants(project_));
}

TEST_F(EventCreationTest, PlainFormMakesTheCueAfterTheEventTookTheLastNumber) {
  // The event takes the highest 64-bit number and leaves none after it, so the cue gets a free
  // number from the low end. A number is held whatever its prefix: no id "cue-3" exists, but
  // "track-3" blocks it, and the first free one is 5.
  project_.next_generated_id = std::numeric_limits<std::uint64_t>::max();
  bool cueCreated = false;
  const Event* event = AddEventWithCue(project_, "track-1", -5, "", 9, &cueCreated);
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(cueCreated);
  EXPECT_EQ(event->id, "evt-18446744073709551615");
  EXPECT_EQ(event->cueId, "cue-5");  // 1 to 4 are held
  EXPECT_TRUE(CheckModelInvariants(project_));
}

TEST_F(EventCreationTest, CreateAtCursorWorksOnACopyAndWidensTheTimecode) {
  // The checks and the cue number come from the model as it is; the creation follows.
  TimecodeTrack& low = project_.timecodes[0].tracks[2];
  // With a static number the track proposes 7 for its new event, which is also the number evt-wait
  // is waiting for.
  low.cueAssignmentMode = TrackCueAssignmentMode::kStaticNumber;
  low.staticCueNumber = 7;
  ASSERT_EQ(EventCreateRefusal(project_, "track-3", -4), "");
  ASSERT_FALSE(TrackHasEventAtPosition(project_, "track-3", -4));
  const std::optional<double> number = ResolveTrackCueAssignment(project_, "track-3", -4);
  ASSERT_EQ(number, 7.0);

  bool cueCreated = false;
  const Event* event = AddEventWithCue(project_, *context_, "track-3", -4, "", number, &cueCreated);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(CheckModelInvariants(project_));
  EXPECT_TRUE(cueCreated);
  // The context supplies the ids in order, so the event is given its id before the cue.
  EXPECT_EQ(event->id, NumberedProductId(1));
  EXPECT_EQ(event->cueId, NumberedProductId(2));
  EXPECT_DOUBLE_EQ(event->positionSeconds, 0);
  // Position -4 with offset 10 is 6 s of project time, so the start moves to 6 and the new event
  // sits at 0. evt-1 goes from 10 to 14 and so stays at 20 s.
  EXPECT_DOUBLE_EQ(project_.timecodes[0].offsetSeconds, 6);
  EXPECT_DOUBLE_EQ(FindEvent(project_, "evt-1")->positionSeconds, 14);
  const Cue* cue = FindCue(project_, *context_, NumberedProductId(2));
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->name, "");
  EXPECT_EQ(GetCueDisplayName(*cue), "Cue 7");
  EXPECT_EQ(cue->madeForEventId, event->id);
  EXPECT_EQ(FindEvent(project_, "evt-wait")->cueId, cue->id);
  EXPECT_FALSE(FindEvent(project_, "evt-wait")->cue_target_hint.has_value());
  EXPECT_TRUE(TrackHasEventAtPosition(project_, "track-3", 0));

  // Taken after the successful creation; the refused calls below must leave the model exactly like
  // this.
  const std::string before = test::SnapshotModel(project_);
  for (const char* track : {"track-4", "track-9", "track-gone"}) {
    EXPECT_EQ(AddEventWithCue(project_, *context_, track, 1, "", 1), nullptr) << track;
  }
  EXPECT_EQ(AddEventWithCue(project_, *context_, "track-3", 56, "", 1), nullptr);
  EXPECT_EQ(AddEventWithCue(project_, *context_, "track-3", 1, "Bogus", 1), nullptr);
  EXPECT_EQ(AddEventWithCue(project_, *context_, "track-3", 1, "", 10000), nullptr);
  EXPECT_EQ(test::SnapshotModel(project_), before);
}

// Times off the 0.01 s grid past the end, as a frame-based entry or the edit cursor gives them:
// the event is stored on the grid, and the widened timecode must still reach it.
TEST_F(EventCreationTest, EventsCreatedPastTheEndStayInsideTheTimecode) {
  // 95.006 is stored as 95.01, which is 105.01 s of project time. An end set from the raw 105.006
  // would leave the event outside by 0.004 s.
  for (const double position : {95.006, 90.0 + 2.0 / 30.0, 1209599.996}) {
    SCOPED_TRACE(position);
    // Each form works on its own copy with its own context, so neither sees the other's widening.
    ShowProject atCursor = project_;
    ModelMutationContext cursorContext(atCursor, test::NumberedProductIds());
    const Event* event = AddEventWithCue(atCursor, cursorContext, "track-3", position, "", 1);
    ASSERT_NE(event, nullptr);
    EXPECT_LE(atCursor.timecodes[0].offsetSeconds + event->positionSeconds,
              atCursor.timecodes[0].endSeconds);

    ShowProject series = project_;
    ModelMutationContext seriesContext(series, test::NumberedProductIds());
    const std::vector<std::string> ids =
        AddEventsAtPositions(series, seriesContext, "track-3", {1, position}, "", {});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_LE(series.timecodes[0].offsetSeconds + FindEvent(series, ids[1])->positionSeconds,
              series.timecodes[0].endSeconds);
  }
}

TEST_F(EventCreationTest, SeriesStepsAndRefusals) {
  // The step matters only from two events on; a single event is accepted with 0.005.
  EXPECT_EQ(AddedEventIntervalRefusal(0.005, 1), "");
  EXPECT_EQ(AddedEventIntervalRefusal(0.005, 2), "Event step must be at least 0.01 s");
  EXPECT_EQ(AddedEventIntervalRefusal(kNaN, 3), "Event step must be at least 0.01 s");
  EXPECT_EQ(AddedEventIntervalRefusal(0.01, 50), "");

  int duplicates = -1;
  // A series is capped at 100 events, so 150 become 1 to 1 + 99 * 0.5 = 50.5. The last two lie in
  // the locked region: planning leaves that to AddedEventPositionsRefusal.
  const std::vector<double> capped =
      PlanAddedEventPositions(project_, "track-3", 1, 0.5, 150, &duplicates);
  ASSERT_EQ(capped.size(), 100u);
  EXPECT_DOUBLE_EQ(capped.front(), 1);
  EXPECT_DOUBLE_EQ(capped.back(), 50.5);
  EXPECT_EQ(duplicates, 0);
  test::AddEvent(project_.timecodes[0].tracks[2], "evt-at-2", 2);
  // The cap is applied before duplicates are dropped, so the event at 2 lowers the count to 99 and
  // no later position fills the gap.
  EXPECT_EQ(PlanAddedEventPositions(project_, "track-3", 1, 0.5, 150, &duplicates).size(), 99u);
  EXPECT_EQ(duplicates, 1);
  EXPECT_EQ(PlanAddedEventPositions(project_, "track-3", 7, 0, 1).size(), 1u);
  EXPECT_THAT(PlanAddedEventPositions(project_, "track-3", 7, 0, 3), IsEmpty());

  // Offset 10: -11 and -10.5 lie before the project start, -10 on it.
  const std::vector<double> early = PlanAddedEventPositions(project_, "track-3", -11, 0.5, 3);
  EXPECT_EQ(AddedEventPositionsRefusal(project_, "track-3", early),
            "2 planned events are before the project start; move the cursor or shorten the series");
  EXPECT_EQ(AddedEventPositionsRefusal(project_, "track-3", {-10.5, -10}),
            "1 planned event is before the project start; move the cursor or shorten the series");
  EXPECT_EQ(AddedEventPositionsRefusal(project_, "track-3", {30, 55}),
            "Containing region is locked or disabled");
}

TEST_F(EventCreationTest, ASeriesSharesOneNewCuePerNumber) {
  // Positions and numbers pair by index. NaN is left out together with its number 1, so the
  // remaining four take 5, 5, 5 and 7.
  const std::vector<std::string> ids =
      AddEventsAtPositions(project_, *context_, "track-3", {1, 2, kNaN, 3, 4}, "", {5, 5, 1, 5, 7});
  ASSERT_TRUE(CheckModelInvariants(project_));
  ASSERT_EQ(ids.size(), 4u);
  // Two new cues (5 and 7) beside cue-1 and cue-2.
  ASSERT_EQ(Cues().cues.size(), 4u);
  const Cue& five = Cues().cues[2];
  EXPECT_DOUBLE_EQ(five.number, 5);
  // The cue is marked as made for the first event that needed it; later ones with the same number
  // share it.
  EXPECT_EQ(five.madeForEventId, ids[0]);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(FindEvent(project_, ids[i])->cueId, five.id) << i;
  }
  // The event waiting for cue 7 now fires the new one.
  EXPECT_EQ(FindEvent(project_, "evt-wait")->cueId, Cues().cues[3].id);
  EXPECT_NE(FindEvent(project_, *context_, ids[3]), nullptr);
  EXPECT_NE(FindCue(project_, *context_, five.id), nullptr);
}

TEST_F(EventCreationTest, ASeriesWithOneBadEntryCreatesNothing) {
  const std::string before = test::SnapshotModel(project_);
  // The 0 stands in the middle, so the entry before it must not remain either. Unlike a NaN
  // position, which is skipped, it fails the whole series.
  EXPECT_THAT(AddEventsAtPositions(project_, *context_, "track-3", {1, 2, 3}, "", {5, 0, 5}),
              IsEmpty());
  EXPECT_THAT(AddEventsAtPositions(project_, *context_, "track-3", {1, 55}, "", {}), IsEmpty());
  EXPECT_THAT(AddEventsAtPositions(project_, *context_, "track-4", {1}, "", {}), IsEmpty());
  EXPECT_THAT(AddEventsAtPositions(project_, *context_, "track-3", {1}, "Bogus", {}), IsEmpty());
  EXPECT_EQ(test::SnapshotModel(project_), before);
}

TEST_F(EventCreationTest, LaneOffsetsFollowTheAnchor) {
  test::AddTrack(project_.timecodes[0], "track-5");
  // Offsets count tracks from the anchor, track-4, downwards as positive. In the next call track-1
  // is not among the copied tracks, so the topmost of them, track-3, takes over as zero.
  EXPECT_THAT(*PlanEventCopyLaneOffsets(project_, {"track-3", "track-5", "track-4"}, "track-4"),
              ElementsAre(-1, 1, 0));
  EXPECT_THAT(*PlanEventCopyLaneOffsets(project_, {"track-3", "track-5", "track-4"}, "track-1"),
              ElementsAre(0, 2, 1));
  EXPECT_THAT(*PlanEventCopyLaneOffsets(project_, {}, "track-1"), IsEmpty());
  // track-9 belongs to another timecode, so no lane distance can be given.
  EXPECT_FALSE(PlanEventCopyLaneOffsets(project_, {"track-1", "track-9"}, "track-1").has_value());
  EXPECT_FALSE(PlanEventCopyLaneOffsets(project_, {"track-gone"}, "track-1").has_value());
}

TEST_F(EventCreationTest, LanePastePlansAreRefusedAsAWhole) {
  const std::vector<LanePasteItem> needsRoom = {{.laneOffset = -2}, {.laneOffset = 1}};
  EXPECT_EQ(PlanLanePaste(project_, "track-2", 20, needsRoom).status,
            "Pasting at 'Mid' needs 2 track(s) above and 1 below; the timecode has 1 above and 2 "
            "below");
  EXPECT_EQ(PlanLanePaste(project_, "track-3", 20, {{.laneOffset = 1}}).status,
            "Track 'Keys' is locked");
  EXPECT_EQ(PlanLanePaste(project_, "track-9", 20, {{}}).status, "Timecode 'Old' is disabled");
  EXPECT_EQ(PlanLanePaste(project_, "", 20, {{}}).status,
            "Select an editable target track before pasting events");
  // 20 - 21 is one second before the project start, and that single item empties the whole plan.
  const LanePastePlan early = PlanLanePaste(
      project_, "track-1", 20, {{.positionOffsetSeconds = 1}, {.positionOffsetSeconds = -21}});
  EXPECT_EQ(early.status, "Pasted events would start before the project start");
  EXPECT_THAT(early.entries, IsEmpty());
  // An item inside the locked region is left out and counted.
  const LanePastePlan skipping = PlanLanePaste(
      project_, "track-1", 20, {{.positionOffsetSeconds = 1}, {.positionOffsetSeconds = 42}});
  // Paste time 20 plus 42 is 62, which is position 52 in the timecode and so inside the region.
  EXPECT_EQ(skipping.status, "");
  EXPECT_EQ(skipping.entries.size(), 1u);
  EXPECT_EQ(skipping.skippedCount, 1u);
}

TEST_F(EventCreationTest, PastingOnThreeLanesSelectsThePastedEvents) {
  const std::vector<LanePasteItem> items = {
      {.positionOffsetSeconds = 0,
       .laneOffset = -1,
       .token = "Go",
       .hasCopiedCue = true,
       .cueNumber = 2},
      {.positionOffsetSeconds = 1,
       .laneOffset = 0,
       .token = "",
       .hasCopiedCue = true,
       .cueNumber = 8,
       .fadeOverride = 1.234},
      {.positionOffsetSeconds = 2, .laneOffset = 1, .token = "Off"},
  };
  const LanePastePlan plan = PlanLanePaste(project_, "track-2", 40, items);
  ASSERT_EQ(plan.status, "");
  EXPECT_EQ(plan.trackCount, 3u);
  const std::vector<EventSelectionEntry> pasted =
      PasteEventsOnLanes(project_, *context_, plan, items);
  ASSERT_TRUE(CheckModelInvariants(project_));
  ASSERT_EQ(pasted.size(), 3u);
  EXPECT_EQ(pasted[0].trackId, "track-1");
  EXPECT_EQ(pasted[1].trackId, "track-2");
  EXPECT_EQ(pasted[2].trackId, "track-3");
  const Event* first = FindEvent(project_, pasted[0].eventId);
  EXPECT_EQ(first->token, "Go");
  EXPECT_EQ(first->cueId, "cue-2");
  // Pasted at 40 s of project time, which is position 30 after the offset of 10.
  EXPECT_DOUBLE_EQ(first->positionSeconds, 30);
  // -1 stands for no override, as the item carried none.
  EXPECT_EQ(first->fadeOverwrite, -1.0);
  const Event* second = FindEvent(project_, pasted[1].eventId);
  EXPECT_DOUBLE_EQ(FindCue(project_, second->cueId)->number, 8);
  EXPECT_DOUBLE_EQ(second->fadeOverwrite, 1.23);
  EXPECT_EQ(FindEvent(project_, pasted[2].eventId)->cueId, "");
  EXPECT_EQ(project_.selection.SelectedIds(SelectionEntityKind::kEvent).size(), 3u);
  // The primary selection goes to the event on the target track, which is neither the first nor
  // the last one pasted.
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kEvent), pasted[1].eventId);
}

TEST_F(EventCreationTest, APasteThatFailsHalfwayLeavesNothingBehind) {
  const std::vector<LanePasteItem> items = {{.positionOffsetSeconds = 0},
                                            {.positionOffsetSeconds = 1, .token = "Bogus"}};
  // Planning doesn't refuse the unknown token, so the plan is accepted and the failure comes while
  // pasting, although the first item is fine on its own.
  const LanePastePlan plan = PlanLanePaste(project_, "track-3", 40, items);
  ASSERT_EQ(plan.status, "");
  const std::string before = test::SnapshotModel(project_);
  EXPECT_THAT(PasteEventsOnLanes(project_, *context_, plan, items), IsEmpty());
  EXPECT_EQ(test::SnapshotModel(project_), before);
}

// The "prev-cur" step is a difference of two stored times, a rounding error off the 0.01 s grid.
TEST_F(EventCreationTest, AStepOfOneHundredthBetweenStoredTimesMakesASeries) {
  // In doubles 10.02 - 10.01 and 0.03 - 0.02 come out just below 0.01 and 1.01 - 1.0 just above,
  // so the step check needs a small tolerance.
  for (const auto& [previous, cursor] : {std::pair{10.01, 10.02}, {0.02, 0.03}, {1.0, 1.01}}) {
    SCOPED_TRACE(cursor);
    ShowProject project = project_;
    test::AddEvent(project.timecodes[0].tracks[2], "evt-previous", previous);
    const std::optional<double> step = ResolveIntervalPresetPrevCur(project, "track-3", cursor);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(AddedEventIntervalRefusal(*step, 3), "");
    const std::vector<double> planned =
        PlanAddedEventPositions(project, "track-3", cursor, *step, 3);
    ASSERT_EQ(planned.size(), 3u);
    EXPECT_DOUBLE_EQ(planned[2], cursor + 0.02);
  }
  // This step is short by far more than a rounding error, so the tolerance must not let it
  // through.
  EXPECT_EQ(AddedEventIntervalRefusal(0.0099, 2), "Event step must be at least 0.01 s");
  EXPECT_THAT(PlanAddedEventPositions(project_, "track-3", 1, 0.0099, 2), IsEmpty());
}

}  // namespace
}  // namespace vlt3
