/*
 * Checks how selecting one kind of record in a show pulls the others along: an event brings its
 * track, timecode, sequence and the cue in force, and a track or timecode brings an event. The
 * fixture tests run single commands on a small hand-built show and compare the ids left in the
 * project's selection model. The random test then runs a command on one copy of a show and a
 * straightforward version of the same rule on a second copy, and compares both selections as text
 * after each step. Commands build on the selection and remembered ids left by earlier ones, so the
 * order of calls inside a test matters.
 */
#include "model/active_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "model/event_targets.h"
#include "model/model_lookups.h"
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
  // Event positions are relative to their timecode's offset, so eC1 at 10 in tc2 lies at 200 + 10
  // = 210 on the show's clock. The tests reach records by index (timecodes[1] is tc2, tc1's
  // tracks[2] is trkD), so a new record must go after the existing ones. Each reference returned
  // by a helper is finished with before another record joins the same list, because a growing list
  // may move its elements.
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
  // Tests that care about the stored primary call PrimaryId instead, since that one can be empty
  // while ids of the kind are still selected, as the sanitize test expects.
  std::string Primary(SelectionEntityKind kind) { return Selection().EffectivePrimaryId(kind); }

  ShowProject project_;
};

// The cue selected is the one in force at the event's position. eA2 at 20 carries no cue id, and
// a5, fired by eA1 at 10, must come out.
TEST_F(ActiveEntitiesTest, TopEventAfterCueFiveEventSelectsCueFive) {
  SelectSingleEvent(project_, {"trkA", "eA2"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});
  EXPECT_EQ(Ids(kTrackKind), SelectionIdSet{"trkA"});
  EXPECT_EQ(Primary(kTimecodeKind), "tc1");
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});
  EXPECT_EQ(Selection().PrimaryId(kCueKind), "a5");
  // The derived mark records that the cascade chose these selections and not the user; clearing
  // events and playback both depend on it.
  for (SelectionEntityKind kind : {kTrackKind, kSequenceKind, kCueKind}) {
    EXPECT_TRUE(Selection().IsEventDerived(kind));
  }
  // Selecting an event also updates its timecode's remembered track, which decides where a later
  // activation of tc1 lands.
  EXPECT_EQ(project_.timecodes[0].rememberedTrackId, "trkA");
}

// Each event contributes the cue in force at its own position: eA3 wraps to a1, eB1 gives b1 and
// eC1 gives a2. The preferred event eB1 supplies the primary of every derived kind, and the
// timecode comes from it alone, so tc2 is not selected although trkC is.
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
  // Nothing is remembered yet, so the first track, trkA, is taken with its earliest enabled event
  // eA1, which fires a5.
  SetActiveTimecode(project_, "tc1");
  EXPECT_EQ(Primary(kTrackKind), "trkA");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA1"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});
  SetActiveTrack(project_, "trkB");
  // The region and native marker are planted to show that activating the already active timecode
  // still clears those two kinds, while track, event, sequence and cue stay as trkB left them.
  Selection().SetSingle(kRegionKind, "rng1");
  Selection().SetSingle(kNativeKind, "mr-1");
  SetActiveTimecode(project_, "tc1");
  EXPECT_TRUE(Ids(kRegionKind).empty());
  EXPECT_TRUE(Ids(kNativeKind).empty());
  EXPECT_EQ(Primary(kTrackKind), "trkB");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB1"});
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqB"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"b1"});

  // Leaving tc1 for tc2 and returning takes the full activation path, which goes by the remembered
  // track; going by the first track would give trkA.
  SetActiveTimecode(project_, "tc2");
  SetActiveTimecode(project_, "tc1");  // comes back to its remembered track
  EXPECT_EQ(Primary(kTrackKind), "trkB");
}

// Activating tc1 first leaves a track, event, cue and sequence behind, so the empty sets after tc3
// prove that they were cleared. The sequence stays, because no track of tc3 can replace it. An
// unknown timecode id ends with no timecode selected at all.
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

// Two different reasons lead to the same result: the single event of trkD is disabled, while eE1
// is enabled but trkE lies in a disabled timecode and so is not visible. The sequence still
// follows the track in both cases.
TEST_F(ActiveEntitiesTest, HiddenOrAllDisabledTrackGetsNoEvent) {
  for (const char* trackId : {"trkD", "trkE"}) {
    // Puts an event and cue a5 in place first, so that the empty sets below show a real clearing
    // on each pass.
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
  // Cursors are absolute: 215 on trkC is 215 - 200 = 15 relative, past eC1 at 10. At 25 on trkA
  // the latest event not after the cursor is eA2 at 20. At 5 there is none, so the earliest
  // enabled event steps in.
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
  // Adding 200 to 1.1 and taking it off again can miss 1.1 by up to about 1.4e-14, because doubles
  // near 200 are spaced about 2.8e-14 apart. An exact comparison could then pass over the event
  // under the cursor; the lookup's small tolerance absorbs the error.
  const Timecode& timecode = project_.timecodes[1];  // tc2 at 200
  TimecodeTrack& track = project_.timecodes[1].tracks[0];
  track.events[0].positionSeconds = 1.1;
  // eC2 is added before the loop takes the address of any event, because growing the list can move
  // its elements.
  AddEvent(track, "eC2", 2.2);
  for (const Event& event : track.events) {
    const double cursor = timecode.offsetSeconds + event.positionSeconds;
    EXPECT_EQ(FindEnabledTrackEventAtOrBefore(track, cursor - timecode.offsetSeconds), &event)
        << event.id;
    SetActiveTrack(project_, Selection(), "trkC", cursor);
    EXPECT_EQ(Ids(kEventKind), SelectionIdSet{event.id});
  }
}

// The return value tells whether the cursor lies inside the timecode. An unknown timecode and one
// without tracks both give true and leave the selection as it was.
TEST_F(ActiveEntitiesTest, ResolveTimecodeAtCursor) {
  EXPECT_TRUE(ResolveActiveTimecodeAtCursor(project_, Selection(), "missing", 5.0));
  EXPECT_TRUE(ResolveActiveTimecodeAtCursor(project_, Selection(), "tc3", 450.0));
  EXPECT_TRUE(Ids(kTimecodeKind).empty());

  // Inside tc1 with nothing remembered, the first track is used, and eA2 at 20 is its latest
  // enabled event not after 22. This call also makes trkA the remembered track, which is why the
  // next step has to clear it.
  EXPECT_TRUE(ResolveActiveTimecodeAtCursor(project_, Selection(), "tc1", 22.0));
  EXPECT_EQ(Primary(kTrackKind), "trkA");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});

  // Outside and nothing remembered: the track of the earliest enabled event.
  project_.timecodes[0].rememberedTrackId.clear();
  // Moves eB1 to 2, ahead of eA1 at 10, so that the earliest event and the first track point to
  // different tracks.
  project_.timecodes[0].tracks[1].events[0].positionSeconds = 2.0;
  // The cursor at 150 is past tc1's end of 100, so the position is ignored and trkB gets its
  // earliest enabled event.
  EXPECT_FALSE(ResolveActiveTimecodeAtCursor(project_, Selection(), "tc1", 150.0));
  EXPECT_EQ(Primary(kTrackKind), "trkB");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB1"});
}

// With eA1 and eA2 both at 10, the event listed first wins both the event lookup and the cue
// lookup, hence a5 and not a2. At 9 both lookups come back empty; falling back to the earliest
// event is done by track activation, not by these functions.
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

// The tolerance is 1e-9 and inclusive: an event at 10 + 1e-9 already counts at position 10, one at
// 10 + 2e-9 does not.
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

// After a cascade, the derived tracks shrink to the primary one, trkB, while derived sequences and
// cues disappear. In the second half the same kinds are selected directly, without the derived
// mark, so clearing the events leaves them alone.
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

// Removing one of several events runs the cascade again for the rest, so trkA and a5 go together
// with eA1. An id that is not selected changes nothing. Removing the last event takes the same
// path as clearing all events.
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
  // Choosing a cue by hand selects its sequence too, and neither carries the derived mark.
  // Playback may then move the event selection but has to put seqB and b2 back.
  SetActiveCue(project_, "b2");
  SelectPlaybackEvent(project_, {"trkA", "eA2"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqB"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"b2"});

  // A cascade from a chosen event marks sequence and cue as derived, so the next playback event is
  // free to replace them.
  SelectSingleEvent(project_, {"trkB", "eB1"});
  SelectPlaybackEvent(project_, {"trkA", "eA2"});
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});
}

// The range runs from 10 to 30 in relative time, so eC1 at relative 10 belongs to it although its
// absolute time is 210. The clicked event becomes primary and the starting event stays the anchor,
// from which a further range can be drawn.
TEST_F(ActiveEntitiesTest, RangeSelectionComparesRelativePositionsAcrossTimecodes) {
  Selection().SetSelection(kTrackKind, {"trkA", "trkC"}, "trkA", "trkA");
  SelectEventRangeAcrossActiveTracks(project_, "eA1", {"trkA", "eA3"});
  EXPECT_EQ(Ids(kEventKind), (SelectionIdSet{"eA1", "eA2", "eA3", "eC1"}));
  EXPECT_EQ(Selection().PrimaryId(kEventKind), "eA3");
  EXPECT_EQ(Selection().AnchorId(kEventKind), "eA1");

  // An empty or unknown anchor turns the call into a plain single selection. An unknown clicked
  // event leaves everything as it was, so eA2 is still selected after the last call.
  SelectEventRangeAcrossActiveTracks(project_, "", {"trkB", "eB1"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB1"});
  SelectEventRangeAcrossActiveTracks(project_, "gone", {"trkA", "eA2"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});
  SelectEventRangeAcrossActiveTracks(project_, "eA1", {"trkA", "gone"});
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eA2"});
}

// The first entry names no existing event and the second pairs eA1 with a track that does not hold
// it, so both are dropped. A disabled event is accepted. As the preferred id matches nothing, the
// first valid entry becomes primary. An empty list still clears the old selection.
TEST_F(ActiveEntitiesTest, SelectingFromEntriesKeepsOnlyValidOnes) {
  SelectEventsFromEntries(project_, {{"trkA", "gone"}, {"trkB", "eA1"}, {"trkB", "eB2"}}, "x");
  EXPECT_EQ(Ids(kEventKind), SelectionIdSet{"eB2"});
  EXPECT_EQ(Selection().PrimaryId(kEventKind), "eB2");
  SelectEventsFromEntries(project_, {}, "");
  EXPECT_TRUE(Ids(kEventKind).empty());
}

// The cue is looked for in a fixed order: the active cue if it belongs to the sequence, then the
// remembered cue, then the first one. seqB gets b1 because the active a5 is not one of its cues
// and nothing is remembered for it.
TEST_F(ActiveEntitiesTest, SequenceChoosesActiveRememberedOrFirstCue) {
  SetActiveSequence(project_, "seqA");
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a1"});
  SetActiveCue(project_, "a5");
  EXPECT_EQ(project_.sequences[0].rememberedCueId, "a5");
  SetActiveSequence(project_, "seqB");
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"b1"});
  SetActiveSequence(project_, "seqA");
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});  // remembered
  // Setting the cue through the selection model bypasses the remembered id, which is still a5
  // here; the active a2 must win over it.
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
  // At 15, trkC is still 185 seconds short of its own start, so trkA's eA1 decides. At 1 no bound
  // track has fired a cue, and the cue is cleared instead of falling back to the first one, unlike
  // the call without a cursor.
  SetActiveSequence(project_, Selection(), "seqA", 15.0);
  EXPECT_EQ(Ids(kCueKind), SelectionIdSet{"a5"});
  SetActiveSequence(project_, Selection(), "seqA", 1.0);
  EXPECT_TRUE(Ids(kCueKind).empty());
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
}

// A region and a track exclude each other: activating the region drops the track and native marker
// selections, just as the event cascade drops regions.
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
  // Positions count from 1, so 3 is trkD. Both 0 and 4 lie outside tc1's three tracks and give an
  // empty id.
  EXPECT_EQ(TrackIdAtPositionInActiveTimecode(project_, 1), "trkA");
  EXPECT_EQ(TrackIdAtPositionInActiveTimecode(project_, 3), "trkD");
  EXPECT_EQ(TrackIdAtPositionInActiveTimecode(project_, 4), "");
  EXPECT_EQ(TrackIdAtPositionInActiveTimecode(project_, 0), "");
  EXPECT_EQ(GetActiveTrack(project_)->id, "trkA");

  // A selected sequence that exists is returned as it is, even when the active track uses another.
  // The getter repairs the selection just when the selected id names nothing, as the next step
  // shows.
  Selection().SetSingle(kSequenceKind, "seqB");  // not the active track's
  ASSERT_NE(GetActiveSequence(project_), nullptr);
  EXPECT_EQ(GetActiveSequence(project_)->id, "seqB");
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqB"});

  Selection().SetSingle(kSequenceKind, "deleted");
  Sequence* sequence = GetActiveSequence(project_);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->id, "seqA");  // the active track's sequence
  // Reading the active sequence also writes the repaired id back, so this getter can change the
  // selection.
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqA"});
}

// The stale ids are planted before trkB is erased, and they show that kinds are treated
// differently. Losing the active track empties the track selection although trkA still exists.
// Events and cues lose just the ids that are gone, together with a primary that named one, while
// an anchor that still exists survives.
TEST_F(ActiveEntitiesTest, SanitizeDropsWhatNamesDeletedRecords) {
  Selection().SetSelection(kTrackKind, {"trkA", "trkB"}, "trkB", "trkB");
  Selection().SetSelection(kRegionKind, {"rng1", "rngGone"}, "rng1", "rng1");
  Selection().SetSelection(kEventKind, {"eA1", "eB1", "evtGone"}, "evtGone", "eA1");
  Selection().SetSelection(kCueKind, {"a1", "cueGone"}, "cueGone", "cueGone");
  Selection().SetSelection(kNativeKind, {"mrGone"}, "mrGone", "mrGone");
  project_.timecodes[0].tracks.erase(project_.timecodes[0].tracks.begin() + 1);  // trkB
  int notifications = 0;
  // The callback refers to a local counter, so it must not be called once the test body has
  // returned.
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

// Starting from a lone track, the repair fills in its timecode and sequence. The sequence is
// marked derived, so clearing events or playback may replace it later.
TEST_F(ActiveEntitiesTest, SanitizeSelectsTheActiveTracksSequenceAsDerived) {
  Selection().SetSingle(kTrackKind, "trkB");
  SanitizeRuntimeState(project_);
  EXPECT_EQ(Primary(kTimecodeKind), "tc1");
  EXPECT_EQ(Ids(kSequenceKind), SelectionIdSet{"seqB"});
  EXPECT_TRUE(Selection().IsEventDerived(kSequenceKind));
}

// The selection rules checked against a plain form of each rule on random shows: shared
// sequences, repeated positions, locked and disabled records, empty tracks and ids that share
// their leading bytes. Each show runs a series of commands on one model, so indexes kept between
// commands are exercised too; after each command the whole selection must match.
namespace plain {

// Describe walks this array, so a kind left out of it would drop out of the comparison between the
// two models.
constexpr SelectionEntityKind kKinds[] = {kTimecodeKind, kTrackKind, kRegionKind, kNativeKind,
                                          kSequenceKind, kCueKind,   kEventKind};

// Finds the cue in force on a track at a relative time by scanning all its events, with no
// assumption that they are sorted. The state of an event is not looked at, so disabled events
// count too. The result is empty for a track without an existing sequence.
std::string ActiveCue(const ShowProject& project, const TimecodeTrack& track, double relative) {
  if (track.sequenceId.empty()) {
    return {};
  }
  const Sequence* sequence = FindSequence(project, track.sequenceId);
  if (sequence == nullptr) {
    return {};
  }
  const Event* best = nullptr;
  std::string bestCue;
  for (const Event& event : track.events) {
    // Negating the comparison also skips a position that is not a number, which a plain
    // greater-than test would let through.
    if (!(event.positionSeconds <= relative + 1e-9)) {
      continue;
    }
    const EffectiveEventTarget target = ResolveEffectiveEventTarget(project, track, event);
    // An event that resolves to no cue does not end the previous one: the cue of an earlier event
    // stays in force past it.
    if (target.cueId.empty()) {
      continue;
    }
    // The strict comparison keeps the first listed event when positions are equal. The tolerance
    // applies to the cursor and not between events, so 1.0 + 5e-10 beats 1.0.
    if (best == nullptr || event.positionSeconds > best->positionSeconds) {
      best = &event;
      bestCue = target.cueId;
    }
  }
  // The winning cue must belong to the track's own sequence. If it does not, the result is empty;
  // the search does not go back to an earlier event.
  for (const Cue& cue : sequence->cues) {
    if (!bestCue.empty() && cue.id == bestCue) {
      return bestCue;
    }
  }
  return {};
}

TimecodeTrack* TrackOfEvent(ShowProject& project, const std::string& eventId) {
  const std::string trackId = FindTrackIdForEvent(project, eventId);
  return trackId.empty() ? nullptr : FindTrack(project, trackId);
}

// Rebuilds track, timecode, sequence and cue selections from the selected events. With no events
// selected it changes nothing, so clearing is the caller's job. The focus event supplies the
// primaries; a focus that is empty or not selected gives way to the effective primary.
void Cascade(ShowProject& project, SelectionModel& selection, std::string focus) {
  const SelectionIdSet selected = selection.SelectedIds(kEventKind);
  if (selected.empty()) {
    return;
  }
  if (focus.empty() || !selected.contains(focus)) {
    focus = selection.EffectivePrimaryId(kEventKind);
  }
  SelectionIdSet tracks;
  SelectionIdSet sequences;
  SelectionIdSet cues;
  for (const std::string& id : selected) {
    // Selected ids may name events that no longer exist; these are skipped. A track found here
    // also means that the event exists, so the FindEvent result below can be dereferenced.
    const TimecodeTrack* track = TrackOfEvent(project, id);
    if (track == nullptr) {
      continue;
    }
    tracks.insert(track->id);
    if (!track->sequenceId.empty()) {
      sequences.insert(track->sequenceId);
    }
    const std::string cue = ActiveCue(project, *track, FindEvent(project, id)->positionSeconds);
    if (!cue.empty()) {
      cues.insert(cue);
    }
  }
  TimecodeTrack* focusTrack = TrackOfEvent(project, focus);
  const std::string focusTrackId = focusTrack != nullptr ? focusTrack->id : std::string();
  // This can be empty while other selected events have sequences. The kind is then selected with
  // an empty primary and anchor.
  const std::string focusSequenceId =
      focusTrack != nullptr ? focusTrack->sequenceId : std::string();
  const std::string focusCue =
      focusTrack != nullptr
          ? ActiveCue(project, *focusTrack, FindEvent(project, focus)->positionSeconds)
          : std::string();
  // If none of the selected ids exists, the track selection is left alone, whereas sequences and
  // cues are cleared in that case.
  if (!tracks.empty()) {
    selection.SetSelection(kTrackKind, tracks, focusTrackId, focusTrackId);
  }
  selection.Clear(kRegionKind);
  if (focusTrack != nullptr) {
    Timecode* timecode = FindTimecodeForTrack(project, focusTrackId);
    selection.SetSingle(kTimecodeKind, timecode->id);
    timecode->rememberedTrackId = focusTrackId;
  }
  if (!sequences.empty()) {
    selection.SetSelection(kSequenceKind, sequences, focusSequenceId, focusSequenceId);
  } else {
    selection.Clear(kSequenceKind);
  }
  if (!cues.empty()) {
    selection.SetSelection(kCueKind, cues, focusCue, focusCue);
  } else {
    selection.Clear(kCueKind);
  }
  // The marks go on after the selections have been written, and even when a kind ended up empty.
  // ClearEvents and the playback step read them later.
  for (SelectionEntityKind kind : {kTrackKind, kSequenceKind, kCueKind}) {
    selection.SetEventDerived(kind, true);
  }
}

// The lookup yields an empty track id for an unknown event, which would equal an empty track id in
// the entry; the two checks for emptiness rule that match out.
bool IsValidEntry(ShowProject& project, const EventSelectionEntry& entry) {
  return !entry.trackId.empty() && !entry.eventId.empty() &&
         FindTrackIdForEvent(project, entry.eventId) == entry.trackId;
}

void SelectSingle(ShowProject& project, const EventSelectionEntry& entry) {
  if (IsValidEntry(project, entry)) {
    project.selection.SetSingle(kEventKind, entry.eventId);
    Cascade(project, project.selection, entry.eventId);
  }
}

// Undoes a cascade: a kind is touched just when it carries the derived mark. Tracks shrink to
// their primary instead of vanishing, so a track stays active after its events are deselected.
void ClearEvents(SelectionModel& selection) {
  selection.Clear(kEventKind);
  if (selection.IsEventDerived(kTrackKind)) {
    selection.SetSingle(kTrackKind, selection.EffectivePrimaryId(kTrackKind));
  }
  if (selection.IsEventDerived(kSequenceKind)) {
    selection.Clear(kSequenceKind);
  }
  if (selection.IsEventDerived(kCueKind)) {
    selection.Clear(kCueKind);
  }
}

void FromEntries(ShowProject& project, const std::vector<EventSelectionEntry>& entries,
                 const std::string& preferred) {
  // Clearing comes before the entries are checked, so a list without a valid entry still deselects
  // the old events.
  ClearEvents(project.selection);
  const EventSelectionEntry* first = nullptr;
  const EventSelectionEntry* match = nullptr;
  for (const EventSelectionEntry& entry : entries) {
    if (!IsValidEntry(project, entry)) {
      continue;
    }
    project.selection.Add(kEventKind, entry.eventId, false, false);
    if (first == nullptr) {
      first = &entry;
    }
    if (match == nullptr && entry.eventId == preferred) {
      match = &entry;
    }
  }
  // The first valid entry with the preferred id wins, otherwise the first valid entry of all. The
  // choice has to wait until the loop is done, because the preferred event may come last.
  const EventSelectionEntry* primary = match != nullptr ? match : first;
  if (primary != nullptr) {
    project.selection.SetPrimary(kEventKind, primary->eventId);
    project.selection.SetAnchor(kEventKind, primary->eventId);
    Cascade(project, project.selection, primary->eventId);
  }
}

// Differs from ActiveCue in passing over disabled events; locked ones still count. Among equal
// positions the first listed wins.
const Event* AtOrBefore(const TimecodeTrack& track, double relative) {
  const Event* best = nullptr;
  for (const Event& event : track.events) {
    if (event.state != EntityState::kDisabled && event.positionSeconds <= relative + 1e-9 &&
        (best == nullptr || event.positionSeconds > best->positionSeconds)) {
      best = &event;
    }
  }
  return best;
}

const Event* Earliest(const TimecodeTrack& track) {
  const Event* best = nullptr;
  for (const Event& event : track.events) {
    if (event.state != EntityState::kDisabled &&
        (best == nullptr || event.positionSeconds < best->positionSeconds)) {
      best = &event;
    }
  }
  return best;
}

// Settles everything below a chosen track. The caller must have selected the track already, since
// this function does so itself just through Cascade, when an event is found. Without atCursor the
// absolute time is ignored.
void Contract(ShowProject& project, SelectionModel& selection, TimecodeTrack& track, bool atCursor,
              double absolute) {
  double offset = 0.0;
  if (Timecode* timecode = FindTimecodeForTrack(project, track.id)) {
    selection.SetSingle(kTimecodeKind, timecode->id);
    timecode->rememberedTrackId = track.id;
    // The offset turns the absolute cursor into track time: cursor 101 with offset 100 looks for
    // events up to 1.
    offset = timecode->offsetSeconds;
  }
  if (!track.sequenceId.empty()) {
    selection.SetSingle(kSequenceKind, track.sequenceId);
  } else {
    selection.Clear(kSequenceKind);
    selection.Clear(kCueKind);
  }
  if (IsTrackVisible(project, track)) {
    const Event* event = atCursor ? AtOrBefore(track, absolute - offset) : nullptr;
    // Covers both a call without a cursor and a cursor that lies before the first enabled event.
    if (event == nullptr) {
      event = Earliest(track);
    }
    if (event != nullptr) {
      const std::string id = event->id;
      selection.SetSingle(kEventKind, id);
      Cascade(project, selection, id);
      return;
    }
  }
  // Reached for a track that is not visible or has no enabled event. The sequence chosen above
  // stays selected, but without an event there is no cue to show.
  selection.Clear(kEventKind);
  selection.Clear(kCueKind);
}

}  // namespace plain

// A single engine feeds every random choice, so adding or removing one roll changes all shows and
// commands after it. Roll gives 0 to sides - 1 and needs at least one side, so Pick needs a
// non-empty list. Chance(30) holds for rolls 0 to 29.
struct Dice {
  std::mt19937 engine;
  int Roll(int sides) { return std::uniform_int_distribution<int>(0, sides - 1)(engine); }
  bool Chance(int percent) { return Roll(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Roll(static_cast<int>(items.size())))];
  }
};

// Ids that share leading bytes, are prefixes of each other, reach past sixteen bytes or hold
// bytes above 0x7f.
std::vector<std::string> IdPool(const std::string& letter) {
  std::vector<std::string> ids;
  for (const std::string& base :
       {letter, letter + "-", letter + "-0000000000000000-", std::string("\xc3\xa9") + letter}) {
    // Four beginnings and eight endings give 32 ids for each letter. Ids such as 1, 10, 100 and 1a
    // test that lookups compare the whole id and not just its start.
    for (const char* suffix : {"", "1", "10", "100", "1a", "2", "9", "1\xff"}) {
      if (!(base + suffix).empty()) {
        ids.push_back(base + suffix);
      }
    }
  }
  return ids;
}

// Builds a show whose records are deliberately irregular. Event, track and cue ids are taken from
// the back of shuffled pools and removed, which keeps them unique. At most 12 tracks with 8 events
// each would need 96 event ids while the pool holds 64, so the loops also stop when it runs dry.
ShowProject RandomShow(Dice& dice) {
  ShowProject project = ShowProject::CreateEmpty();
  std::vector<std::string> eventIds = IdPool("e");
  std::vector<std::string> moreEventIds = IdPool("f");
  eventIds.insert(eventIds.end(), moreEventIds.begin(), moreEventIds.end());
  std::vector<std::string> trackIds = IdPool("t");
  std::vector<std::string> cueIds = IdPool("c");
  std::shuffle(eventIds.begin(), eventIds.end(), dice.engine);
  std::shuffle(trackIds.begin(), trackIds.end(), dice.engine);
  std::shuffle(cueIds.begin(), cueIds.end(), dice.engine);
  const std::vector<double> numbers = {1.0, 2.0, 2.5, 3.0, 5.0};
  std::vector<std::string> sequenceIds;
  for (int s = 0, count = dice.Roll(4); s < count; ++s) {
    Sequence& sequence = test::AddSequence(project, test::NumberedId("s", s));
    sequenceIds.push_back(sequence.id);
    for (double number : numbers) {
      if (dice.Chance(50) && !cueIds.empty()) {
        Cue& cue = sequence.cues.emplace_back();
        cue.id = cueIds.back();
        cueIds.pop_back();
        cue.number = number;
      }
    }
  }
  // Adds an unbound track and one naming a missing sequence to the possible cases, and keeps the
  // list non-empty when no sequence was rolled.
  sequenceIds.push_back("");
  sequenceIds.push_back("sGone");
  // The values sit around the 1e-9 tolerance: 1.0 + 5e-10 counts as reached at 1.0, while 2.0 +
  // 2e-9 is not reached at 2.0. Repeated entries make equal positions on one track more frequent.
  const std::vector<double> positions = {0.0, 1.0, 1.0, 1.0 + 5e-10, 2.0, 2.0 + 2e-9, 3.0, 7.5};
  const std::vector<std::string> tokens = {"Go", "Goto", "Goto", "Top", "Off"};
  const std::vector<EntityState> states = {EntityState::kNormal, EntityState::kNormal,
                                           EntityState::kNormal, EntityState::kDisabled,
                                           EntityState::kLocked};
  for (int t = 0, count = 1 + dice.Roll(3); t < count; ++t) {
    const double offset = dice.Pick(std::vector<double>{0.0, 0.0, 100.0, 0.1});
    // One timecode in five on average gets an end equal to its offset, so that just a cursor
    // exactly on the offset is inside it.
    Timecode& timecode =
        test::AddTimecode(project, test::NumberedId("tc", t), offset,
                          offset + (dice.Chance(80) ? 50.0 : 0.0), dice.Pick(states));
    if (dice.Chance(50)) {
      test::AddRange(timecode, test::NumberedId("r", t), 0.0, 5.0);
    }
    for (int k = 0, tracks = dice.Roll(5); k < tracks && !trackIds.empty(); ++k) {
      TimecodeTrack& track =
          test::AddTrack(timecode, trackIds.back(), dice.Pick(sequenceIds), dice.Pick(states));
      trackIds.pop_back();
      const Sequence* sequence =
          track.sequenceId.empty() ? nullptr : FindSequence(project, track.sequenceId);
      for (int e = 0, events = dice.Roll(9); e < events && !eventIds.empty(); ++e) {
        std::string cueId;
        if (sequence != nullptr && !sequence->cues.empty() && dice.Chance(40)) {
          cueId = dice.Pick(sequence->cues).id;
        }
        Event& event = test::AddEvent(track, eventIds.back(), dice.Pick(positions),
                                      dice.Pick(tokens), cueId, dice.Pick(states));
        eventIds.pop_back();
        // The hint asks for cue number 4.0, which is missing from the numbers above, so it matches
        // no cue of any generated sequence.
        if (cueId.empty() && dice.Chance(10)) {
          event.cue_target_hint = CueTargetHint{track.sequenceId, 4.0};
        }
      }
    }
  }
  return project;
}

std::vector<std::string> AllIds(const ShowProject& project, SelectionEntityKind kind) {
  // An unknown and an empty id are put in for every kind, so commands regularly get ids that name
  // nothing, and Pick has something to choose from even in an empty show.
  std::vector<std::string> ids = {"gone", ""};
  for (const Timecode& timecode : project.timecodes) {
    if (kind == kTimecodeKind) ids.push_back(timecode.id);
    for (const TimeRange& range : timecode.ranges) {
      if (kind == kRegionKind) ids.push_back(range.id);
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      if (kind == kTrackKind) ids.push_back(track.id);
      for (const Event& event : track.events) {
        if (kind == kEventKind) ids.push_back(event.id);
      }
    }
  }
  for (const Sequence& sequence : project.sequences) {
    if (kind == kSequenceKind) ids.push_back(sequence.id);
    for (const Cue& cue : sequence.cues) {
      if (kind == kCueKind) ids.push_back(cue.id);
    }
  }
  return ids;
}

// Prints ids, primary, anchor and derived mark of each kind plus the remembered tracks and cues.
// Two models count as equal when these texts match, so state that a command writes elsewhere has
// to be added here to be compared.
std::string Describe(const ShowProject& project) {
  std::string text;
  for (SelectionEntityKind kind : plain::kKinds) {
    const SelectionBucket& bucket = project.selection.Bucket(kind);
    text += std::to_string(static_cast<int>(kind)) + ":{";
    for (const std::string& id : bucket.ids) {
      text += id + ",";
    }
    text += "} p=" + bucket.primaryId + " a=" + bucket.anchorId +
            (bucket.eventDerived ? " derived\n" : "\n");
  }
  for (const Timecode& timecode : project.timecodes) {
    text += timecode.id + " remembers " + timecode.rememberedTrackId + "\n";
  }
  for (const Sequence& sequence : project.sequences) {
    text += sequence.id + " remembers " + sequence.rememberedCueId + "\n";
  }
  return text;
}

TEST(ActiveEntitiesRandomTest, SelectionRulesMatchTheirPlainForm) {
  // The fixed seed repeats the same run on a given standard library. The distributions may yield
  // other numbers on another one, which does no harm because both copies start from the same show.
  Dice dice{std::mt19937(20261215)};
  for (int show = 0; show < 200; ++show) {
    ShowProject fast = RandomShow(dice);
    // The copy is taken before any command, and from here on both models get the same arguments.
    // Ids are drawn from fast alone, which works because the two are compared equal at the end of
    // each step.
    ShowProject slow = fast;
    for (int step = 0; step < 16; ++step) {
      const std::vector<std::string> events = AllIds(fast, kEventKind);
      const std::vector<std::string> tracks = AllIds(fast, kTrackKind);
      std::vector<EventSelectionEntry> entries;
      // One list in three has 40 entries, the others 0 to 5, so both long lists with repeated
      // events and empty ones occur.
      for (int i = 0, count = dice.Roll(3) == 0 ? 40 : dice.Roll(6); i < count; ++i) {
        entries.push_back({dice.Pick(tracks), dice.Pick(events)});
        // About 70 percent of the entries get the track that really holds the event; the rest keep
        // a random one and are mostly invalid.
        if (dice.Chance(70)) {
          entries.back().trackId = FindTrackIdForEvent(fast, entries.back().eventId);
        }
      }
      const int op = dice.Roll(11);
      const std::string eventId = dice.Pick(events);
      const std::string trackId = dice.Pick(tracks);
      const double cursor = dice.Pick(std::vector<double>{-1.0, 0.0, 1.0, 2.0, 3.5, 101.0, 140.0});
      SCOPED_TRACE("show " + std::to_string(show) + " step " + std::to_string(step) + " op " +
                   std::to_string(op) + " before:\n" + Describe(fast));
      switch (op) {
        case 0:
          SelectEventsFromEntries(fast, entries, eventId);
          plain::FromEntries(slow, entries, eventId);
          break;
        case 1: {
          SelectionIdSet ids;
          for (const EventSelectionEntry& entry : entries) {
            ids.insert(entry.eventId);
          }
          // Writes the ids without checking them, so the cascade meets unknown and empty ids, and
          // a primary or focus that may not be among them.
          fast.selection.SetSelection(kEventKind, ids, eventId, eventId);
          slow.selection.SetSelection(kEventKind, ids, eventId, eventId);
          const std::string focus = dice.Pick(events);
          ApplyEventSelectionCascade(fast, fast.selection, focus);
          plain::Cascade(slow, slow.selection, focus);
          break;
        }
        case 2: {
          const std::string anchor = dice.Pick(events);
          const EventSelectionEntry clicked = {FindTrackIdForEvent(fast, eventId), eventId};
          SelectEventRangeAcrossActiveTracks(fast, anchor, clicked);
          // The plain range: selected tracks, the clicked and the anchor's track.
          const Event* a = anchor.empty() ? nullptr : FindEvent(slow, anchor);
          const Event* c = eventId.empty() ? nullptr : FindEvent(slow, eventId);
          // No usable anchor means a single selection. With a usable anchor but an unknown clicked
          // event, neither branch runs and the selection must stay as it is.
          if (anchor.empty() || a == nullptr) {
            if (c != nullptr) plain::SelectSingle(slow, clicked);
          } else if (c != nullptr) {
            // The scope is copied before FromEntries runs, because that call clears the events and
            // may shrink the selected tracks.
            SelectionIdSet scope = slow.selection.SelectedIds(kTrackKind);
            scope.insert(clicked.trackId);
            scope.insert(FindTrackIdForEvent(slow, anchor));
            // Both ends are widened by the tolerance, and the clicked event may lie before or
            // after the anchor. With events at 3.0 and 1.0 the range runs from 1.0 - 1e-9 to 3.0 +
            // 1e-9.
            const double low = std::min(a->positionSeconds, c->positionSeconds) - 1e-9;
            const double high = std::max(a->positionSeconds, c->positionSeconds) + 1e-9;
            std::vector<EventSelectionEntry> range;
            for (const Timecode& timecode : slow.timecodes) {
              for (const TimecodeTrack& track : timecode.tracks) {
                for (const Event& event : track.events) {
                  if (scope.contains(track.id) && event.positionSeconds >= low &&
                      event.positionSeconds <= high) {
                    range.push_back({track.id, event.id});
                  }
                }
              }
            }
            plain::FromEntries(slow, range, eventId);
            // FromEntries has just set the anchor to its primary event, so the original anchor has
            // to be put back afterwards.
            slow.selection.SetAnchor(kEventKind, anchor);
          }
          break;
        }
        case 3:
          RemoveEventFromSelection(fast, eventId);
          if (slow.selection.Contains(kEventKind, eventId)) {
            slow.selection.Remove(kEventKind, eventId);
            if (slow.selection.SelectedIds(kEventKind).empty()) {
              plain::ClearEvents(slow.selection);
            } else {
              plain::Cascade(slow, slow.selection, slow.selection.EffectivePrimaryId(kEventKind));
            }
          }
          break;
        case 4: {
          const bool atCursor = dice.Chance(50);
          if (atCursor) {
            SetActiveTrack(fast, fast.selection, trackId, cursor);
          } else {
            SetActiveTrack(fast, trackId);
          }
          slow.selection.SetSingle(kTrackKind, trackId);
          slow.selection.Clear(kRegionKind);
          slow.selection.Clear(kNativeKind);
          const std::string active = slow.selection.EffectivePrimaryId(kTrackKind);
          TimecodeTrack* track = active.empty() ? nullptr : FindTrack(slow, active);
          // An unknown track loses the track selection, and regions and native markers are already
          // gone by now, but timecode, event, sequence and cue remain.
          if (track == nullptr) {
            slow.selection.Clear(kTrackKind);
          } else {
            plain::Contract(slow, slow.selection, *track, atCursor, cursor);
          }
          break;
        }
        case 5: {
          const std::string timecodeId = dice.Pick(AllIds(fast, kTimecodeKind));
          const bool fastInside =
              ResolveActiveTimecodeAtCursor(fast, fast.selection, timecodeId, cursor);
          // Stays true for an unknown timecode or one without tracks, and nothing is selected in
          // that case.
          bool slowInside = true;
          Timecode* timecode = timecodeId.empty() ? nullptr : FindTimecode(slow, timecodeId);
          if (timecode != nullptr && !timecode->tracks.empty()) {
            // Both ends are inclusive: with offset 0 and end 50, the cursor 0 is inside and 101 is
            // outside.
            slowInside = timecode->offsetSeconds <= cursor && cursor <= timecode->endSeconds;
            TimecodeTrack* track = nullptr;
            for (TimecodeTrack& candidate : timecode->tracks) {
              if (candidate.id == timecode->rememberedTrackId) {
                track = &candidate;
                break;
              }
            }
            // The search across all tracks runs just when the cursor is outside and the remembered
            // track is missing. The strict comparison gives equal positions to the earlier track.
            if (track == nullptr && !slowInside) {
              const Event* earliest = nullptr;
              for (TimecodeTrack& candidate : timecode->tracks) {
                for (const Event& event : candidate.events) {
                  if (event.state != EntityState::kDisabled &&
                      (earliest == nullptr || event.positionSeconds < earliest->positionSeconds)) {
                    earliest = &event;
                    track = &candidate;
                  }
                }
              }
            }
            if (track == nullptr) {
              track = &timecode->tracks.front();
            }
            slow.selection.SetSingle(kTrackKind, track->id);
            // Outside the timecode the cursor is disregarded, so the track gets its earliest
            // enabled event.
            plain::Contract(slow, slow.selection, *track, slowInside, cursor);
          }
          EXPECT_EQ(fastInside, slowInside);
          break;
        }
        case 6: {
          const std::string sequenceId = dice.Pick(AllIds(fast, kSequenceKind));
          SetActiveSequence(fast, fast.selection, sequenceId, cursor);
          if (sequenceId.empty() || FindSequence(slow, sequenceId) == nullptr) {
            slow.selection.Clear(kSequenceKind);
            slow.selection.Clear(kCueKind);
            break;
          }
          slow.selection.SetSingle(kSequenceKind, sequenceId);
          std::string cue;
          for (const Timecode& timecode : slow.timecodes) {
            for (const TimecodeTrack& track : timecode.tracks) {
              // Once a cue is found, later tracks are passed over, so the first bound track with a
              // cue decides even if another fired more recently.
              if (cue.empty() && track.sequenceId == sequenceId) {
                cue = plain::ActiveCue(slow, track, cursor - timecode.offsetSeconds);
              }
            }
          }
          if (cue.empty()) {
            slow.selection.Clear(kCueKind);
          } else {
            slow.selection.SetSingle(kCueKind, cue);
          }
          break;
        }
        case 7: {
          const EventSelectionEntry entry = entries.empty() ? EventSelectionEntry{} : entries[0];
          SelectPlaybackEvent(fast, entry);
          // Both buckets are copied before the selection, because the cascade overwrites them and
          // marks them as derived. The test for a user's choice must therefore look at the copies.
          const SelectionBucket sequences = slow.selection.Bucket(kSequenceKind);
          const SelectionBucket cues = slow.selection.Bucket(kCueKind);
          plain::SelectSingle(slow, entry);
          if (!sequences.eventDerived && !sequences.ids.empty()) {
            slow.selection.SetSelection(kSequenceKind, sequences.ids, sequences.primaryId,
                                        sequences.anchorId);
          }
          if (!cues.eventDerived && !cues.ids.empty()) {
            slow.selection.SetSelection(kCueKind, cues.ids, cues.primaryId, cues.anchorId);
          }
          break;
        }
        case 8: {
          const std::string timecodeId = dice.Pick(AllIds(fast, kTimecodeKind));
          SetActiveTimecode(fast, timecodeId);
          // Has to be read before the timecode is selected below; afterwards it would hold for any
          // known id.
          const bool wasActive =
              !timecodeId.empty() && slow.selection.EffectivePrimaryId(kTimecodeKind) == timecodeId;
          Timecode* timecode = timecodeId.empty() ? nullptr : FindTimecode(slow, timecodeId);
          if (timecode == nullptr) {
            slow.selection.Clear(kTimecodeKind);
            break;
          }
          slow.selection.SetSingle(kTimecodeKind, timecodeId);
          slow.selection.Clear(kRegionKind);
          slow.selection.Clear(kNativeKind);
          // Reactivation stops here, with track, event, sequence and cue untouched; just the
          // region and native marker selections are cleared.
          if (wasActive) {
            break;
          }
          TimecodeTrack* track = nullptr;
          for (TimecodeTrack& candidate : timecode->tracks) {
            if (track == nullptr && candidate.id == timecode->rememberedTrackId) {
              track = &candidate;
            }
          }
          if (track == nullptr && !timecode->tracks.empty()) {
            track = &timecode->tracks.front();
          }
          // Without tracks the sequence selection is left standing, in line with the fixture test
          // for tc3.
          if (track == nullptr) {
            slow.selection.Clear(kTrackKind);
            slow.selection.Clear(kEventKind);
            slow.selection.Clear(kCueKind);
          } else {
            slow.selection.SetSingle(kTrackKind, track->id);
            plain::Contract(slow, slow.selection, *track, false, 0.0);
          }
          break;
        }
        case 9: {
          const std::string sequenceId = dice.Pick(AllIds(fast, kSequenceKind));
          SetActiveSequence(fast, sequenceId);
          Sequence* sequence = sequenceId.empty() ? nullptr : FindSequence(slow, sequenceId);
          if (sequence == nullptr) {
            slow.selection.Clear(kSequenceKind);
            slow.selection.Clear(kCueKind);
            break;
          }
          slow.selection.SetSingle(kSequenceKind, sequenceId);
          const auto holds = [&](const std::string& cueId) {
            return !cueId.empty() && std::any_of(sequence->cues.begin(), sequence->cues.end(),
                                                 [&](const Cue& cue) { return cue.id == cueId; });
          };
          std::string cue = slow.selection.EffectivePrimaryId(kCueKind);
          if (!holds(cue)) {
            cue = holds(sequence->rememberedCueId) ? sequence->rememberedCueId
                  : sequence->cues.empty()         ? std::string()
                                                   : sequence->cues.front().id;
          }
          // An empty cue here means that the sequence has no cues at all, so a remembered id would
          // name nothing and is dropped too.
          if (cue.empty()) {
            sequence->rememberedCueId.clear();
            slow.selection.Clear(kCueKind);
          } else {
            slow.selection.SetSingle(kCueKind, cue);
            sequence->rememberedCueId = cue;
          }
          break;
        }
        default:
          // The model changes under the selection: an event or a cue goes, an event takes
          // another id, or two tracks trade their events.
          for (ShowProject* project : {&fast, &slow}) {
            for (Timecode& timecode : project->timecodes) {
              for (TimecodeTrack& track : timecode.tracks) {
                if (!track.events.empty() && track.id == trackId) {
                  // The choice depends on the step number and the track id and not on the dice, so
                  // both models undergo exactly the same change.
                  if (step % 3 == 0) {
                    track.events.erase(track.events.begin());
                  } else if (step % 3 == 1) {
                    track.events.back().id += "x";
                  } else if (timecode.tracks.size() > 1) {
                    std::swap(timecode.tracks.front().events, timecode.tracks.back().events);
                  }
                }
              }
            }
            if (!project->sequences.empty() && !project->sequences.front().cues.empty() &&
                step % 2 == 0) {
              project->sequences.front().cues.pop_back();
            }
          }
          // Rolled once for the pair; a separate roll for each model would let them drift apart.
          if (dice.Chance(50)) {
            SanitizeRuntimeState(fast);
            SanitizeRuntimeState(slow);  // checked by its own tests; here it keeps both alike
          }
          break;
      }
      for (const Timecode& timecode : fast.timecodes) {
        for (const TimecodeTrack& track : timecode.tracks) {
          // The positions run from before the first possible event to after the last one at 7.5.
          // At 2.0 + 1e-9 the tolerance reaches just about to the event position 2.0 + 2e-9, which
          // tests that both sides round alike.
          for (double at : {-1.0, 1.0, 2.0, 2.0 + 1e-9, 9.0}) {
            ASSERT_EQ(ResolveActiveCueForTrackAtPosition(fast, track, at),
                      plain::ActiveCue(fast, track, at))
                << track.id << " at " << at;
          }
        }
      }
      // A fatal check ends the test at the first difference, because every later step would start
      // from two unequal selections.
      ASSERT_EQ(Describe(fast), Describe(slow));
    }
  }
}

}  // namespace
}  // namespace vlt3
