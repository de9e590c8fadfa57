#include "model/active_entities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/show_fixture.h"
#include "model/visible_events.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;

constexpr SelectionEntityKind kTimecodeKind = SelectionEntityKind::kTimecode;
constexpr SelectionEntityKind kTrackKind = SelectionEntityKind::kTrack;
constexpr SelectionEntityKind kRegionKind = SelectionEntityKind::kRegion;
constexpr SelectionEntityKind kNativeKind = SelectionEntityKind::kNativeMarkerRegion;
constexpr SelectionEntityKind kSequenceKind = SelectionEntityKind::kSequence;
constexpr SelectionEntityKind kCueKind = SelectionEntityKind::kCue;
constexpr SelectionEntityKind kEventKind = SelectionEntityKind::kEvent;

// tc1 (0-100): trkA on seqA: eA1 at 10 fires cue 5, eA2 "Top" at 20, eA3 at 30 (wraps to cue 1);
//              trkB on seqB: eB1 at 15, eB2 at 25 (disabled); trkD on seqB: only a disabled event
//              at 50.
// tc2 (200-300): trkC on seqA: eC1 at 10 (absolute 210, fires cue 2).
// tc3 (400-500): no tracks. tc4 (600-700, disabled): trkE on seqB with eE1.
class ActiveEntitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = ShowProject::CreateEmpty();
    AddSequence(project_, "seqA", {{"a1", 1.0}, {"a2", 2.0}, {"a5", 5.0}});
    AddSequence(project_, "seqB", {{"b1", 1.0}, {"b2", 2.0}});
    Timecode& tc1 = AddTimecode(project_, "tc1", 0.0, 100.0);
    AddRange(tc1, "rng1", 0.0, 5.0);
    TimecodeTrack& trkA = AddTrack(tc1, "trkA", "seqA");
    AddEvent(trkA, "eA1", 10.0, "Go", "a5");
    AddEvent(trkA, "eA2", 20.0, "Top");
    AddEvent(trkA, "eA3", 30.0, "Goto");
    TimecodeTrack& trkB = AddTrack(tc1, "trkB", "seqB");
    AddEvent(trkB, "eB1", 15.0);
    AddEvent(trkB, "eB2", 25.0, "Goto", {}, EntityState::kDisabled);
    TimecodeTrack& trkD = AddTrack(tc1, "trkD", "seqB");
    AddEvent(trkD, "eD1", 50.0, "Goto", {}, EntityState::kDisabled);
    AddEvent(AddTrack(AddTimecode(project_, "tc2", 200.0, 300.0), "trkC", "seqA"), "eC1", 10.0);
    AddTimecode(project_, "tc3", 400.0, 500.0);
    AddEvent(AddTrack(AddTimecode(project_, "tc4", 600.0, 700.0, EntityState::kDisabled), "trkE",
                      "seqB"),
             "eE1", 1.0);
  }

  SelectionModel& Selection() { return project_.selection; }
  SelectionIdSet Ids(SelectionEntityKind kind) { return Selection().SelectedIds(kind); }
  std::string Primary(SelectionEntityKind kind) { return Selection().EffectivePrimaryId(kind); }

  ShowProject project_;
};

TEST_F(ActiveEntitiesTest, TopEventAfterCueFiveEventSelectsCueFive) {
  SelectSingleEvent(project_, {"trkA", "eA2"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});
  EXPECT_EQ(Ids(kTrackKind), SelectionIdSet{"trkA"});
  EXPECT_EQ(Primary(kTimecodeKind), "tc1");
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});
  EXPECT_EQ(Selection().PrimaryId(kCueKind), "a5");
  for (SelectionEntityKind kind : {kTrackKind, kSequenceKind, kCueKind}) {
    EXPECT_TRUE(Selection().IsEventDerived(kind));
  }
  EXPECT_EQ(project_.timecodes[0].rememberedTrackId, "trkA");
}

TEST_F(ActiveEntitiesTest, CascadeOverSeveralEventsCollectsTracksSequencesAndActiveCues) {
  SelectEventsFromEntries(project_, {{"trkA", "eA3"}, {"trkB", "eB1"}, {"trkC", "eC1"}}, "eB1");
  EXPECT_EQ(Ids(kTrackKind), (SelectionIdSet{"trkA", "trkB", "trkC"}));
  EXPECT_EQ(Selection().PrimaryId(kTrackKind), "trkB");
  EXPECT_EQ(Ids(kSequenceKind), (SelectionIdSet{"seqA", "seqB"}));
  EXPECT_EQ(Selection().PrimaryId(kSequenceKind), "seqB");
  EXPECT_EQ(Ids(kCueKind), (SelectionIdSet{"a1", "a2", "b1"}));
  EXPECT_EQ(Selection().PrimaryId(kCueKind), "b1");
  EXPECT_EQ(Primary(kTimecodeKind), "tc1");
}

TEST_F(ActiveEntitiesTest, ReactivatingTheActiveTimecodeKeepsTrackEventAndCue) {
  SetActiveTimecode(project_, "tc1");
  EXPECT_EQ(Primary(kTrackKind), "trkA");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA1"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});
  SetActiveTrack(project_, "trkB");
  Selection().SetSingle(kRegionKind, "rng1");
  Selection().SetSingle(kNativeKind, "mr-1");
  SetActiveTimecode(project_, "tc1");
  EXPECT_TRUE(Ids(kRegionKind).empty());
  EXPECT_TRUE(Ids(kNativeKind).empty());
  EXPECT_EQ(Primary(kTrackKind), "trkB");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB1"});
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqB"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"b1"});

  SetActiveTimecode(project_, "tc2");
  SetActiveTimecode(project_, "tc1");  // comes back to its remembered track
  EXPECT_EQ(Primary(kTrackKind), "trkB");
}

TEST_F(ActiveEntitiesTest, TimecodeWithoutTracksKeepsOnlyTheSequence) {
  SetActiveTimecode(project_, "tc1");
  SetActiveTimecode(project_, "tc3");
  EXPECT_EQ(Primary(kTimecodeKind), "tc3");
  EXPECT_TRUE(Ids(kTrackKind).empty());
  EXPECT_TRUE(Ids(kEventKind).empty());
  EXPECT_TRUE(Ids(kCueKind).empty());
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
  SetActiveTimecode(project_, "missing");
  EXPECT_TRUE(Ids(kTimecodeKind).empty());
}

TEST_F(ActiveEntitiesTest, HiddenOrAllDisabledTrackGetsNoEvent) {
  for (const char* trackId : {"trkD", "trkE"}) {
    SelectSingleEvent(project_, {"trkA", "eA1"});
    SetActiveTrack(project_, trackId);
    EXPECT_EQ(Primary(kTrackKind), trackId);
    EXPECT_TRUE(Ids(kEventKind).empty()) << trackId;
    EXPECT_TRUE(Ids(kCueKind).empty()) << trackId;
    EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqB"}) << trackId;
  }
  SetActiveTrack(project_, "missing");
  EXPECT_TRUE(Ids(kTrackKind).empty());
}

TEST_F(ActiveEntitiesTest, CursorRuleFallsBackToTheEarliestEnabledEvent) {
  const std::vector<std::tuple<const char*, double, const char*>> cases = {
      {"trkA", 5.0, "eA1"},  // before the first event
      {"trkA", 25.0, "eA2"},
      {"trkB", 40.0, "eB1"},  // the later event is disabled
      {"trkC", 215.0, "eC1"},
  };
  for (const auto& [trackId, cursor, eventId] : cases) {
    SetActiveTrack(project_, Selection(), trackId, cursor);
    EXPECT_EQ(Ids(kEventKind), SelectionIdSet{eventId}) << trackId << " at " << cursor;
  }
}

// A cursor put on an event's absolute time gives back a relative time that may fall an ulp short
// of the event's position once the timecode's offset is taken off.
TEST_F(ActiveEntitiesTest, CursorOnAnEventOfAnOffsetTimecodeSelectsThatEvent) {
  const Timecode& timecode = project_.timecodes[1];  // tc2 at 200
  TimecodeTrack& track = project_.timecodes[1].tracks[0];
  track.events[0].positionSeconds = 1.1;
  AddEvent(track, "eC2", 2.2);
  for (const Event& event : track.events) {
    const double cursor = timecode.offsetSeconds + event.positionSeconds;
    EXPECT_EQ(FindEnabledTrackEventAtOrBefore(track, cursor - timecode.offsetSeconds), &event)
        << event.id;
    SetActiveTrack(project_, Selection(), "trkC", cursor);
    EXPECT_EQ(Ids(kEventKind), SelectionIdSet{event.id});
  }
}

TEST_F(ActiveEntitiesTest, ResolveTimecodeAtCursor) {
  EXPECT_TRUE(ResolveActiveTimecodeAtCursor(project_, Selection(), "missing", 5.0));
  EXPECT_TRUE(ResolveActiveTimecodeAtCursor(project_, Selection(), "tc3", 450.0));
  EXPECT_TRUE(Ids(kTimecodeKind).empty());

  EXPECT_TRUE(ResolveActiveTimecodeAtCursor(project_, Selection(), "tc1", 22.0));
  EXPECT_EQ(Primary(kTrackKind), "trkA");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});

  // Outside and nothing remembered: the track of the earliest enabled event.
  project_.timecodes[0].rememberedTrackId.clear();
  project_.timecodes[0].tracks[1].events[0].positionSeconds = 2.0;
  EXPECT_FALSE(ResolveActiveTimecodeAtCursor(project_, Selection(), "tc1", 150.0));
  EXPECT_EQ(Primary(kTrackKind), "trkB");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB1"});
}

TEST_F(ActiveEntitiesTest, EqualPositionsPreferTheFirstInTrackOrder) {
  TimecodeTrack& track = project_.timecodes[0].tracks[0];
  track.events[1].positionSeconds = 10.0;  // eA2 beside eA1
  track.events[1].token = "Go";
  track.events[1].cueId = "a2";
  EXPECT_EQ(FindEnabledTrackEventAtOrBefore(track, 12.0)->id, "eA1");
  EXPECT_EQ(ResolveActiveCueForTrackAtPosition(project_, track, 12.0), "a5");
  EXPECT_EQ(FindEnabledTrackEventAtOrBefore(track, 9.0), nullptr);
  EXPECT_EQ(ResolveActiveCueForTrackAtPosition(project_, track, 9.0), "");
}

TEST_F(ActiveEntitiesTest, ActiveCueCountsAnEventWithinTheTolerance) {
  TimecodeTrack& track = project_.timecodes[0].tracks[0];
  track.events[0].positionSeconds = 10.0 + 1e-9;
  EXPECT_EQ(ResolveActiveCueForTrackAtPosition(project_, track, 10.0), "a5");
  track.events[0].positionSeconds = 10.0 + 2e-9;
  EXPECT_EQ(ResolveActiveCueForTrackAtPosition(project_, track, 10.0), "");
  // Disabled events still fire their cue.
  track.events[0].state = EntityState::kDisabled;
  EXPECT_EQ(ResolveActiveCueForTrackAtPosition(project_, track, 11.0), "a5");
  EXPECT_EQ(ResolveActiveCueForTrackAtPosition(project_, project_.timecodes[0].tracks[2], 50.0),
            "b1");  // eD1 follows eB2's cue 2 and wraps to cue 1
}

TEST_F(ActiveEntitiesTest, ClearSelectedEventsUndoesOnlyWhatTheCascadeSelected) {
  SelectEventsFromEntries(project_, {{"trkA", "eA1"}, {"trkB", "eB1"}, {"trkC", "eC1"}}, "eB1");
  ClearSelectedEvents(project_);
  EXPECT_TRUE(Ids(kEventKind).empty());
  EXPECT_EQ(Ids(kTrackKind), SelectionIdSet{"trkB"});
  EXPECT_TRUE(Ids(kSequenceKind).empty());
  EXPECT_TRUE(Ids(kCueKind).empty());

  Selection().SetSelection(kTrackKind, {"trkA", "trkB", "trkC"}, "trkA", "trkA");
  Selection().SetSingle(kSequenceKind, "seqA");
  Selection().SetSingle(kEventKind, "eA1");
  ClearSelectedEvents(project_);
  EXPECT_EQ(Ids(kTrackKind), (SelectionIdSet{"trkA", "trkB", "trkC"}));
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
}

TEST_F(ActiveEntitiesTest, RemovingTheLastEventClearsAndOtherwiseRecascades) {
  SelectEventsFromEntries(project_, {{"trkA", "eA1"}, {"trkB", "eB1"}}, "eA1");
  RemoveEventFromSelection(project_, "eA1");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB1"});
  EXPECT_EQ(Ids(kTrackKind), SelectionIdSet{"trkB"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"b1"});
  RemoveEventFromSelection(project_, "nope");
  RemoveEventFromSelection(project_, "eB1");
  EXPECT_TRUE(Ids(kEventKind).empty());
  EXPECT_TRUE(Ids(kCueKind).empty());
}

TEST_F(ActiveEntitiesTest, PlaybackKeepsTheUsersSequenceButFollowsADerivedOne) {
  SetActiveCue(project_, "b2");
  SelectPlaybackEvent(project_, {"trkA", "eA2"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqB"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"b2"});

  SelectSingleEvent(project_, {"trkB", "eB1"});
  SelectPlaybackEvent(project_, {"trkA", "eA2"});
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});
}

TEST_F(ActiveEntitiesTest, RangeSelectionComparesRelativePositionsAcrossTimecodes) {
  Selection().SetSelection(kTrackKind, {"trkA", "trkC"}, "trkA", "trkA");
  SelectEventRangeAcrossActiveTracks(project_, "eA1", {"trkA", "eA3"});
  EXPECT_EQ(Ids(kEventKind), (SelectionIdSet{"eA1", "eA2", "eA3", "eC1"}));
  EXPECT_EQ(Selection().PrimaryId(kEventKind), "eA3");
  EXPECT_EQ(Selection().AnchorId(kEventKind), "eA1");

  SelectEventRangeAcrossActiveTracks(project_, "", {"trkB", "eB1"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB1"});
  SelectEventRangeAcrossActiveTracks(project_, "gone", {"trkA", "eA2"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});
  SelectEventRangeAcrossActiveTracks(project_, "eA1", {"trkA", "gone"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});
}

TEST_F(ActiveEntitiesTest, SelectingFromEntriesKeepsOnlyValidOnes) {
  SelectEventsFromEntries(project_, {{"trkA", "gone"}, {"trkB", "eA1"}, {"trkB", "eB2"}}, "x");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB2"});
  EXPECT_EQ(Selection().PrimaryId(kEventKind), "eB2");
  SelectEventsFromEntries(project_, {}, "");
  EXPECT_TRUE(Ids(kEventKind).empty());
}

TEST_F(ActiveEntitiesTest, SequenceChoosesActiveRememberedOrFirstCue) {
  SetActiveSequence(project_, "seqA");
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a1"});
  SetActiveCue(project_, "a5");
  EXPECT_EQ(project_.sequences[0].rememberedCueId, "a5");
  SetActiveSequence(project_, "seqB");
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"b1"});
  SetActiveSequence(project_, "seqA");
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});  // remembered
  Selection().SetSingle(kCueKind, "a2");
  SetActiveSequence(project_, "seqA");
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a2"});  // active cue of this sequence
  RememberSelectedCueForActiveSequence(project_, Selection());
  EXPECT_EQ(project_.sequences[0].rememberedCueId, "a2");

  SetActiveSequence(project_, "gone");
  EXPECT_TRUE(Ids(kSequenceKind).empty());
  EXPECT_TRUE(Ids(kCueKind).empty());
  SetActiveCue(project_, "b2");
  EXPECT_EQ(Primary(kSequenceKind), "seqB");
  SetActiveCue(project_, "gone");
  EXPECT_TRUE(Ids(kCueKind).empty());
}

TEST_F(ActiveEntitiesTest, SequenceAtCursorTakesTheFirstBoundTrackWithACue) {
  // trkA comes first: its eA3 at 30 wraps to cue 1, although trkC's eC1 fires cue 2.
  SetActiveSequence(project_, Selection(), "seqA", 212.0);
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a1"});
  SetActiveSequence(project_, Selection(), "seqA", 15.0);
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});
  SetActiveSequence(project_, Selection(), "seqA", 1.0);
  EXPECT_TRUE(Ids(kCueKind).empty());
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
}

TEST_F(ActiveEntitiesTest, RegionActivationSelectsItsTimecodeAndDropsTracks) {
  SetActiveTrack(project_, "trkA");
  Selection().SetSingle(kNativeKind, "mr-1");
  SetActiveTimeRange(project_, "rng1");
  EXPECT_EQ(Primary(kRegionKind), "rng1");
  EXPECT_EQ(Primary(kTimecodeKind), "tc1");
  EXPECT_TRUE(Ids(kTrackKind).empty());
  EXPECT_TRUE(Ids(kNativeKind).empty());
  SetActiveTimeRange(project_, "gone");
  EXPECT_TRUE(Ids(kRegionKind).empty());
}

TEST_F(ActiveEntitiesTest, ActiveReadersAndSequenceRepair) {
  SetActiveTimecode(project_, "tc1");
  EXPECT_EQ(TrackIdAtPositionInActiveTimecode(project_, 1), "trkA");
  EXPECT_EQ(TrackIdAtPositionInActiveTimecode(project_, 3), "trkD");
  EXPECT_EQ(TrackIdAtPositionInActiveTimecode(project_, 4), "");
  EXPECT_EQ(TrackIdAtPositionInActiveTimecode(project_, 0), "");
  EXPECT_EQ(GetActiveTrack(project_)->id, "trkA");

  Selection().SetSingle(kSequenceKind, "deleted");
  Sequence* sequence = GetActiveSequence(project_);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->id, "seqA");  // the active track's sequence
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
}

TEST_F(ActiveEntitiesTest, SanitizeDropsWhatNamesDeletedRecords) {
  Selection().SetSelection(kTrackKind, {"trkA", "trkB"}, "trkB", "trkB");
  Selection().SetSelection(kRegionKind, {"rng1", "rngGone"}, "rng1", "rng1");
  Selection().SetSelection(kEventKind, {"eA1", "eB1", "evtGone"}, "evtGone", "eA1");
  Selection().SetSelection(kCueKind, {"a1", "cueGone"}, "cueGone", "cueGone");
  Selection().SetSelection(kNativeKind, {"mrGone"}, "mrGone", "mrGone");
  project_.timecodes[0].tracks.erase(project_.timecodes[0].tracks.begin() + 1);  // trkB
  int notifications = 0;
  Selection().Subscribe([&notifications] { ++notifications; });

  SanitizeRuntimeState(project_);
  EXPECT_TRUE(Ids(kTrackKind).empty());
  EXPECT_EQ(Ids(kRegionKind), (SelectionIdSet{"rng1", "rngGone"}));  // only the active one counts
  EXPECT_EQ(Primary(kTimecodeKind), "tc1");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA1"});  // eB1 went with its track
  EXPECT_EQ(Selection().PrimaryId(kEventKind), "");
  EXPECT_EQ(Selection().AnchorId(kEventKind), "eA1");
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a1"});
  EXPECT_EQ(Selection().PrimaryId(kCueKind), "");
  EXPECT_TRUE(Ids(kNativeKind).empty());
  EXPECT_GT(notifications, 0);
  EXPECT_TRUE(test::CheckModelInvariants(project_));
}

TEST_F(ActiveEntitiesTest, SanitizeSelectsTheActiveTracksSequenceAsDerived) {
  Selection().SetSingle(kTrackKind, "trkB");
  SanitizeRuntimeState(project_);
  EXPECT_EQ(Primary(kTimecodeKind), "tc1");
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqB"});
  EXPECT_TRUE(Selection().IsEventDerived(kSequenceKind));
}

}  // namespace
}  // namespace vlt3
