#include "model/event_host_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/event_editability.h"
#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/native_mirror.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::EventAt;

using Ids = std::vector<std::string>;

// seq-1 {cue-1 (1), cue-2 (2), cue-3 (3)}
// tc-1 (10-100 s): region rng-1 locked at 20 s for 10 s (absolute 30-40 s); attached native
//   regions mr-1 (50-60 s), mr-2 (70-80 s) and mr-3 (85-90 s, hidden)
//   track-1 (seq-1): evt-1 at 5 (cue-1), evt-2 at 10, evt-3 at 15, evt-4 at 77 (inside mr-3),
//     evt-5 at 30, evt-6 at 45 (cue-3), evt-7 at 46 (cue-3), evt-8 at 0; all "Goto"
// tc-2 (200-300 s): track-2 (no sequence): evt-9 at 1, evt-12 (locked) at 2;
//   track-4 (disabled): evt-11 at 3
// tc-3 (400-500 s, locked): track-3: evt-10 at 1
ShowProject HostEditShow() {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1", {{"cue-1", 1.0}, {"cue-2", 2.0}, {"cue-3", 3.0}});
  Timecode& first = test::AddTimecode(project, "tc-1", 10.0, 100.0);
  test::AddRange(first, "rng-1", 20.0, 10.0, EntityState::kLocked);
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "{G-1}", 50.0, 60.0));
  project.native_marker_regions.push_back(test::StoredRegion("mr-2", "{G-2}", 70.0, 80.0));
  project.native_marker_regions.push_back(test::StoredRegion("mr-3", "{G-3}", 85.0, 90.0));
  project.native_marker_regions.back().hidden = true;
  for (const char* id : {"mr-1", "mr-2", "mr-3"}) {
    test::Attach(first, id);
  }
  TimecodeTrack& track = test::AddTrack(first, "track-1", "seq-1");
  test::AddEvent(track, "evt-1", 5.0, "Goto", "cue-1");
  test::AddEvent(track, "evt-2", 10.0);
  test::AddEvent(track, "evt-3", 15.0);
  test::AddEvent(track, "evt-4", 77.0);
  test::AddEvent(track, "evt-5", 30.0);
  test::AddEvent(track, "evt-6", 45.0, "Goto", "cue-3");
  test::AddEvent(track, "evt-7", 46.0, "Goto", "cue-3");
  test::AddEvent(track, "evt-8", 0.0);
  Timecode& second = test::AddTimecode(project, "tc-2", 200.0, 300.0);
  TimecodeTrack& plain = test::AddTrack(second, "track-2");
  test::AddEvent(plain, "evt-9", 1.0);
  test::AddEvent(plain, "evt-12", 2.0, "Goto", {}, EntityState::kLocked);
  test::AddEvent(test::AddTrack(second, "track-4", {}, EntityState::kDisabled), "evt-11", 3.0);
  Timecode& locked = test::AddTimecode(project, "tc-3", 400.0, 500.0, EntityState::kLocked);
  test::AddEvent(test::AddTrack(locked, "track-3"), "evt-10", 1.0);
  RefreshEventNativeRegionMemberships(project);
  return project;
}

EventHostEdit Move(std::string id, double absoluteSeconds) {
  return {.eventId = std::move(id), .positionSeconds = absoluteSeconds};
}

EventHostEdit Retoken(std::string id, std::string token) {
  return {.eventId = std::move(id), .token = std::move(token)};
}

EventHostEdit NameCue(std::string id, std::string name) {
  return {.eventId = std::move(id), .cueName = std::move(name)};
}

TEST(EventHostEditsTest, MixedBatch) {
  ShowProject project = HostEditShow();
  ASSERT_TRUE(test::CheckModelInvariants(project));
  ASSERT_EQ(EventAt(project, "evt-4").nativeRegionId, "mr-3");
  ASSERT_EQ(EventAt(project, "evt-6").nativeRegionId, "mr-1");

  const std::vector<EventHostEdit> edits = {
      Move("evt-1", 4.0),   // before the offset
      Move("evt-2", 35.0),  // into the locked region
      Retoken("evt-3", "Top"),
      Move("evt-3", 27.0),     // two edits for one event
      Retoken("evt-4", "Go"),  // lies in a hidden native region
      {.eventId = "evt-5", .token = "Go", .cueId = "cue-2"},
      NameCue("evt-6", "Intro"),  // both name cue-3, differently
      NameCue("evt-7", "Outro"),
      Move("evt-8", 75.0),  // into mr-2
      {.eventId = "evt-9", .token = "Flash On", .cueId = "cue-1"},
  };
  EventHostEditBatchStats stats{.indexBuilds = 7, .eventsIndexed = 7};
  const EventHostEditBatchResult result = ApplyEventHostEdits(project, edits, &stats);

  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.acceptedEventIds, (Ids{"evt-1", "evt-5", "evt-8"}));
  EXPECT_EQ(result.changedEventIds, (Ids{"evt-1", "evt-5", "evt-8"}));
  EXPECT_EQ(result.rejectedEventIds, (Ids{"evt-2", "evt-3", "evt-4", "evt-6", "evt-7", "evt-9"}));
  EXPECT_EQ(result.status, "Accepted 3 Event edit(s); rejected 6");
  EXPECT_EQ(stats.indexBuilds, 1u);
  EXPECT_EQ(stats.eventsIndexed, 12u);
  EXPECT_EQ(stats.timecodeExpansions, 1u);
  EXPECT_EQ(stats.membershipRefreshes, 1u);
  EXPECT_EQ(stats.membershipEventsVisited, 12u);

  const Timecode& timecode = project.timecodes[0];
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 4.0);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 100.0);
  EXPECT_DOUBLE_EQ(timecode.ranges[0].startSeconds, 26.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-1").positionSeconds, 0.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-2").positionSeconds, 16.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-3").positionSeconds, 21.0);
  EXPECT_EQ(EventAt(project, "evt-3").token, "Goto");
  EXPECT_EQ(EventAt(project, "evt-4").token, "Goto");
  EXPECT_EQ(EventAt(project, "evt-5").token, "Go");
  EXPECT_EQ(EventAt(project, "evt-5").cueId, "cue-2");
  EXPECT_EQ(FindCue(project, "cue-3")->name, "");
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-8").positionSeconds, 71.0);
  EXPECT_EQ(EventAt(project, "evt-8").nativeRegionId, "mr-2");
  EXPECT_EQ(EventAt(project, "evt-6").nativeRegionId, "mr-1");
  EXPECT_EQ(EventAt(project, "evt-4").nativeRegionId, "mr-3");
  EXPECT_EQ(EventAt(project, "evt-1").nativeRegionId, "");
  EXPECT_EQ(EventAt(project, "evt-9").token, "Goto");
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

struct RefusalCase {
  const char* name;
  EventHostEdit edit;
  std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class HostEditRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HostEditRefusalTest, RefusesTheEditAndChangesNothing) {
  ShowProject project = HostEditShow();
  const std::string before = test::SnapshotModel(project);
  const EventHostEditBatchResult result = ApplyEventHostEdits(project, {GetParam().edit});
  EXPECT_FALSE(result.changed);
  EXPECT_TRUE(result.acceptedEventIds.empty());
  EXPECT_EQ(result.rejectedEventIds, Ids{GetParam().edit.eventId});
  EXPECT_EQ(result.status, "Rejected 1 Event edit(s): " + GetParam().text);
  EXPECT_EQ(test::SnapshotModel(project), before);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Texts, HostEditRefusalTest,
    ::testing::Values(
        RefusalCase{"Missing", Retoken("evt-404", "Go"), "Selected event no longer exists"},
        RefusalCase{"LockedTimecode", Retoken("evt-10", "Go"),
                    "Owning timecode is locked or disabled"},
        RefusalCase{"DisabledTrack", Retoken("evt-11", "Go"), "Owning track is locked or disabled"},
        RefusalCase{"LockedEvent", Retoken("evt-12", "Go"), "Event is locked or disabled"},
        RefusalCase{"EmptyToken", Retoken("evt-5", ""), "Event token must not be empty"},
        RefusalCase{"UnknownToken", Retoken("evt-5", "go"), "Event token is not supported"},
        RefusalCase{"NoSequence",
                    {.eventId = "evt-9", .cueId = "cue-1"},
                    "Target cue requires an owning sequence"},
        RefusalCase{"ForeignCue",
                    {.eventId = "evt-5", .cueId = "cue-404"},
                    "Target cue must belong to the event sequence"},
        RefusalCase{"BadCueName", NameCue("evt-1", "bad,name"),
                    "Invalid name: use alphanumeric, allowed symbols, single line"},
        RefusalCase{"NameWithoutTargetingToken",
                    {.eventId = "evt-1", .token = "Top", .cueName = "X"},
                    "Cue name requires a target Cue"},
        RefusalCase{"NameWithoutCue", NameCue("evt-8", "X"), "Cue name requires a target Cue"},
        RefusalCase{"NameOfForeignCue",
                    {.eventId = "evt-1", .cueNameCueId = "cue-404", .cueName = "X"},
                    "Cue name target must belong to the event sequence"},
        RefusalCase{"NaNPosition", Move("evt-5", kNaN), "Event position must be a valid time"},
        RefusalCase{"NegativePosition", Move("evt-5", -1.0), "Event position must be a valid time"},
        RefusalCase{"BeyondTimeCeiling", Move("evt-5", 10.0 + 1209600.5),
                    "Event position must be a valid time"},
        RefusalCase{"AtLockedRegionStart", Move("evt-5", 30.0), "Target position is not editable"},
        RefusalCase{"JustBeforeHiddenRegion", Move("evt-5", 85.0 - 0.5e-9),
                    "Target position is not editable"},
        // Stored on the 0.01 s grid, these land on the region's start.
        RefusalCase{"RoundsIntoLockedRegion", Move("evt-5", 29.996),
                    "Target position is not editable"},
        RefusalCase{"RoundsIntoHiddenRegion", Move("evt-5", 84.995),
                    "Target position is not editable"}),
    [](const auto& info) { return info.param.name; });

TEST(EventHostEditsTest, EmptyAndIdleBatches) {
  ShowProject project = HostEditShow();
  EventHostEditBatchStats stats{.indexBuilds = 9, .timecodeExpansions = 9};
  EventHostEditBatchResult result = ApplyEventHostEdits(project, {}, &stats);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.status, "");
  EXPECT_TRUE(result.acceptedEventIds.empty() && result.rejectedEventIds.empty());
  EXPECT_EQ(stats.indexBuilds, 1u);
  EXPECT_EQ(stats.timecodeExpansions, 0u);

  // Only an id: accepted, nothing changed, no refresh. The end of a locked region is free.
  result = ApplyEventHostEdits(project, {{.eventId = "evt-5"}, Move("evt-3", 40.0)}, &stats);
  EXPECT_EQ(result.acceptedEventIds, (Ids{"evt-5", "evt-3"}));
  EXPECT_EQ(result.changedEventIds, (Ids{"evt-3"}));
  EXPECT_EQ(result.status, "Accepted 2 Event edit(s)");
  EXPECT_EQ(stats.membershipRefreshes, 1u);
  result = ApplyEventHostEdits(project, {{.eventId = "evt-5"}}, &stats);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.changedEventIds, Ids{});
  EXPECT_EQ(stats.membershipRefreshes, 0u);

  // A marker reported where its event already lies: accepted, and no change to commit.
  result = ApplyEventHostEdits(project, {Move("evt-2", 20.0)});
  EXPECT_EQ(result.acceptedEventIds, Ids{"evt-2"});
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.changedEventIds, Ids{});
}

TEST(EventHostEditsTest, MovesWidenTheTimecodeAndReportEveryMoveChanged) {
  ShowProject project = HostEditShow();
  const EventHostEditBatchResult result =
      ApplyEventHostEdits(project, {Move("evt-2", 25.0), Move("evt-1", 6.0), Move("evt-5", 130.0)});
  EXPECT_EQ(result.changedEventIds, (Ids{"evt-2", "evt-1", "evt-5"}));
  const Timecode& timecode = project.timecodes[0];
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 6.0);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 130.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-2").positionSeconds, 19.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-1").positionSeconds, 0.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-5").positionSeconds, 124.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-8").positionSeconds, 4.0);
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

// REAPER reports a dragged marker at any time, while the event is stored on the 0.01 s grid from
// the timecode's start: a timecode widened to the time reported would end before its event.
TEST(EventHostEditsTest, MovesPastTheEndStayInsideTheTimecode) {
  for (const double time : {135.006, 120.0 + 2.0 / 30.0, 1209599.996}) {
    SCOPED_TRACE(time);
    ShowProject project = HostEditShow();
    ASSERT_TRUE(ApplyEventHostEdits(project, {Move("evt-2", 12.0), Move("evt-5", time)}).changed);
    const Timecode& timecode = project.timecodes[0];
    EXPECT_DOUBLE_EQ(EventAt(project, "evt-2").positionSeconds, 2.0);
    EXPECT_NEAR(timecode.offsetSeconds + EventAt(project, "evt-5").positionSeconds, time, 0.005);
    EXPECT_LE(timecode.offsetSeconds + EventAt(project, "evt-5").positionSeconds,
              timecode.endSeconds);
  }
}

// Times REAPER may report around the edges of the timecode, of the locked region and at the start
// of the hidden one (whose end the host takes as free while the normal rule holds it): an accepted
// move lands within half a hundredth of the time, inside its timecode and where the event stays
// editable.
TEST(EventHostEditsTest, RandomMovesLandWhereTheEventStaysEditable) {
  std::mt19937 random(14);
  const double edges[] = {6.0, 10.0, 30.0, 40.0, 85.0, 100.0, 135.0};
  const std::vector<std::string> movable = {"evt-1", "evt-2", "evt-3", "evt-5", "evt-6", "evt-8"};
  for (int round = 0; round < 400; ++round) {
    ShowProject project = HostEditShow();
    std::vector<EventHostEdit> edits;
    for (const std::string& id : movable) {
      if (random() % 3 == 0) {
        const double jitter = static_cast<double>(random() % 1201) / 100000.0 - 0.006;
        edits.push_back(Move(id, edges[random() % std::size(edges)] + jitter));
      }
    }
    const EventHostEditBatchResult result = ApplyEventHostEdits(project, edits);
    const Timecode& timecode = project.timecodes[0];
    for (const EventHostEdit& edit : edits) {
      if (std::find(result.acceptedEventIds.begin(), result.acceptedEventIds.end(), edit.eventId) ==
          result.acceptedEventIds.end()) {
        continue;
      }
      SCOPED_TRACE(edit.eventId + " at " + std::to_string(*edit.positionSeconds));
      const double landing =
          timecode.offsetSeconds + EventAt(project, edit.eventId).positionSeconds;
      EXPECT_NEAR(landing, *edit.positionSeconds, 0.005 + 1e-9);
      EXPECT_GE(landing, timecode.offsetSeconds);
      EXPECT_LE(landing, timecode.endSeconds);
      EXPECT_TRUE(GetEventNormalEditability(project, edit.eventId).editable);
    }
  }
}

// A move that pulls the start back lengthens every other move's distance from it: an event that
// would then pass the time ceiling is refused rather than clamped to another time.
TEST(EventHostEditsTest, RefusesAMoveThatTheWidenedTimecodeCouldNotHold) {
  ShowProject project = HostEditShow();
  const EventHostEditBatchResult result =
      ApplyEventHostEdits(project, {Move("evt-1", 0.0), Move("evt-5", 1209605.0)});
  EXPECT_EQ(result.acceptedEventIds, Ids{"evt-1"});
  EXPECT_EQ(result.status, "Accepted 1 Event edit(s); rejected 1");
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 100.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-5").positionSeconds, 40.0);

  ASSERT_TRUE(ApplyEventHostEdits(project, {Move("evt-5", 1209600.0)}).changed);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-5").positionSeconds, 1209600.0);
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

// The same show with its native regions where REAPER reports them under a project time offset:
// the hidden region still refuses, a widening keeps the timecode's start, and moved events land
// in the regions at their new times.
TEST(EventHostEditsTest, NativeRegionsCountAfterTheProjectTimeOffset) {
  for (const double timeOffset : {45.0, -40.0}) {
    SCOPED_TRACE(timeOffset);
    ShowProject project = HostEditShow();
    test::PutNativeEntriesUnderTimeOffset(project, timeOffset);
    const EventHostEditBatchResult result =
        ApplyEventHostEdits(project, {Move("evt-2", 87.0), Move("evt-5", 130.0)});
    EXPECT_EQ(result.rejectedEventIds, Ids{"evt-2"});
    EXPECT_EQ(result.changedEventIds, Ids{"evt-5"});
    EXPECT_DOUBLE_EQ(project.timecodes[0].offsetSeconds, 10.0);
    EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 130.0);
    EXPECT_DOUBLE_EQ(EventAt(project, "evt-5").positionSeconds, 120.0);

    // A move into a native region puts the event in it, one out of it takes it out.
    ASSERT_TRUE(ApplyEventHostEdits(project, {Move("evt-6", 75.0), Move("evt-7", 65.0)}).changed);
    EXPECT_EQ(EventAt(project, "evt-6").nativeRegionId, "mr-2");
    EXPECT_EQ(EventAt(project, "evt-7").nativeRegionId, "");
    EXPECT_FALSE(RefreshEventNativeRegionMemberships(project));
  }
}

TEST(EventHostEditsTest, TokenAndCueEdits) {
  ShowProject project = HostEditShow();
  project.timecodes[0].tracks[0].events[1].cue_target_hint = CueTargetHint{"seq-1", 9.0};
  project.timecodes[0].tracks[0].events[2].cue_target_hint = CueTargetHint{"seq-1", 8.0};
  const EventHostEditBatchResult result =
      ApplyEventHostEdits(project, {Retoken("evt-1", "FlashOn"),
                                    Retoken("evt-2", "Flash On"),
                                    {.eventId = "evt-5", .cueId = "cue-1"},
                                    {.eventId = "evt-6", .cueId = ""},
                                    {.eventId = "evt-7", .token = "Top", .cueId = ""},
                                    Move("evt-3", 26.0)});
  EXPECT_EQ(result.status, "Accepted 6 Event edit(s)");
  EXPECT_EQ(EventAt(project, "evt-1").token, "Flash On");
  EXPECT_EQ(EventAt(project, "evt-1").cueId, "");
  EXPECT_FALSE(EventAt(project, "evt-2").cue_target_hint.has_value());
  // Only a token or cue edit drops the hint; a move keeps it.
  ASSERT_TRUE(EventAt(project, "evt-3").cue_target_hint.has_value());
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-3").cue_target_hint->cueNumber, 8.0);
  EXPECT_EQ(EventAt(project, "evt-5").cueId, "cue-1");
  EXPECT_EQ(EventAt(project, "evt-6").cueId, "");
  EXPECT_EQ(EventAt(project, "evt-7").token, "Top");
  EXPECT_EQ(EventAt(project, "evt-7").cueId, "");
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

TEST(EventHostEditsTest, CueNamesAreStoredOnceAndVerbatim) {
  ShowProject project = HostEditShow();
  EventHostEditBatchResult result =
      ApplyEventHostEdits(project, {NameCue("evt-6", "Cue 3"), NameCue("evt-7", "Cue 3")});
  EXPECT_EQ(result.changedEventIds, (Ids{"evt-6", "evt-7"}));
  const Cue& cue = *FindCue(project, "cue-3");
  EXPECT_EQ(cue.name, "Cue 3");
  EXPECT_TRUE(IsAuthoredField(cue.authoredFields, "name"));

  // The name can name another cue of the sequence than the event's own.
  result = ApplyEventHostEdits(project,
                               {{.eventId = "evt-1", .cueNameCueId = "cue-2", .cueName = "Two"}});
  EXPECT_EQ(result.changedEventIds, Ids{"evt-1"});
  EXPECT_EQ(FindCue(project, "cue-2")->name, "Two");
  result = ApplyEventHostEdits(project, {NameCue("evt-6", "")});
  EXPECT_EQ(result.changedEventIds, Ids{"evt-6"});
  EXPECT_EQ(cue.name, "");
  EXPECT_FALSE(IsAuthoredField(cue.authoredFields, "name"));
}

// A move that pulls the start back sets the 0.01 s grid the other moves land on; when that move
// is then refused for a cue-name conflict, the others land on the old grid and must still stay
// out of the locked region (30-40 s), and a refused move names no cue.
TEST(EventHostEditsTest, MovesRefusedForCueNameConflictsSetNoLandingGrid) {
  ShowProject project = HostEditShow();
  const std::vector<EventHostEdit> edits = {
      {.eventId = "evt-6", .positionSeconds = 9.995, .cueName = "Intro"},
      NameCue("evt-7", "Outro"),
      Move("evt-2", 29.996),
      {.eventId = "evt-1", .positionSeconds = 29.997, .cueName = "First"},
  };
  const EventHostEditBatchResult result = ApplyEventHostEdits(project, edits);
  EXPECT_EQ(result.rejectedEventIds, (Ids{"evt-6", "evt-7", "evt-2", "evt-1"}));
  EXPECT_EQ(result.status, "Rejected 4 Event edit(s): Conflicting Cue names in Event edits");
  EXPECT_FALSE(result.changed);
  const Timecode& timecode = project.timecodes[0];
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 10.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-2").positionSeconds, 10.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-1").positionSeconds, 5.0);
  EXPECT_EQ(FindCue(project, "cue-1")->name, "");
  EXPECT_EQ(FindCue(project, "cue-3")->name, "");
  for (const char* id : {"evt-1", "evt-2"}) {
    EXPECT_TRUE(GetEventNormalEditability(project, id).editable) << id;
  }
}

TEST(EventHostEditsTest, MembershipsFollowTheMovedEvents) {
  ShowProject project = HostEditShow();
  // mr-4 starts after mr-1 and covers its end: an event staying in mr-1 keeps mr-1; otherwise
  // the region that starts last wins.
  project.native_marker_regions.push_back(test::StoredRegion("mr-4", "{G-4}", 55.0, 72.0));
  test::Attach(project.timecodes[0], "mr-4");
  const EventHostEditBatchResult result =
      ApplyEventHostEdits(project, {Move("evt-6", 58.0), Move("evt-7", 65.0), Move("evt-5", 71.0),
                                    Move("evt-8", 52.0), Move("evt-2", 58.0)});
  ASSERT_EQ(result.status, "Accepted 5 Event edit(s)");
  EXPECT_EQ(EventAt(project, "evt-6").nativeRegionId, "mr-1");
  EXPECT_EQ(EventAt(project, "evt-2").nativeRegionId, "mr-4");
  EXPECT_EQ(EventAt(project, "evt-7").nativeRegionId, "mr-4");
  EXPECT_EQ(EventAt(project, "evt-5").nativeRegionId, "mr-2");
  EXPECT_EQ(EventAt(project, "evt-8").nativeRegionId, "mr-1");
  // The sweep gives what resolving each event alone gives.
  for (const TimecodeTrack& track : project.timecodes[0].tracks) {
    for (const Event& event : track.events) {
      const NativeMarkerRegion* region =
          ResolveEventNativeRegion(project, project.timecodes[0], event);
      EXPECT_EQ(event.nativeRegionId, region == nullptr ? "" : region->id) << event.id;
    }
  }
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

// Starts that differ by a rounding step are one start: the smaller id holds the event, as it does
// when the event is resolved alone, whichever of the two is listed or attached first.
TEST(EventHostEditsTest, MovedEventsTakeTheSmallerIdOfRegionsStartingTogether) {
  for (const bool laterFirst : {false, true}) {
    ShowProject project = HostEditShow();
    const double start = std::nextafter(61.3, 100.0);
    std::vector<NativeMarkerRegion> regions = {test::StoredRegion("mr-5", "{G-5}", 61.3, 66.0),
                                               test::StoredRegion("mr-6", "{G-6}", start, 66.0)};
    regions.push_back(test::StoredRegion("mr-7", "{G-7}", 61.3 + 5e-10, 66.0));
    if (laterFirst) {
      std::reverse(regions.begin(), regions.end());
    }
    for (const NativeMarkerRegion& region : regions) {
      project.native_marker_regions.push_back(region);
      test::Attach(project.timecodes[0], region.id);
    }
    const EventHostEditBatchResult result = ApplyEventHostEdits(project, {Move("evt-8", 63.0)});
    ASSERT_EQ(result.status, "Accepted 1 Event edit(s)");
    EXPECT_EQ(EventAt(project, "evt-8").nativeRegionId, "mr-5") << laterFirst;
    Event alone = EventAt(project, "evt-8");
    alone.nativeRegionId.clear();
    const NativeMarkerRegion* resolved =
        ResolveEventNativeRegion(project, project.timecodes[0], alone);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->id, "mr-5") << laterFirst;
  }
}

TEST(EventHostEditsTest, InvalidContextChangesNothing) {
  ShowProject project = HostEditShow();
  project.sequences[0].cues[1].id = "cue-1";  // two cues share an id
  ModelMutationContext context(project, test::NumberedProductIds());
  ASSERT_FALSE(context.IsValid());
  const std::string before = test::SnapshotModel(project);
  EventHostEditBatchStats stats{.indexBuilds = 5};
  const EventHostEditBatchResult result =
      ApplyEventHostEdits(project, context, {Move("evt-1", 4.0)}, &stats);
  EXPECT_EQ(result.status, "Product identity index is invalid");
  EXPECT_FALSE(result.changed);
  EXPECT_TRUE(result.acceptedEventIds.empty() && result.rejectedEventIds.empty());
  EXPECT_EQ(stats.indexBuilds, 5u);
  EXPECT_EQ(test::SnapshotModel(project), before);

  project.sequences[0].cues[1].id = "cue-2";
  ModelMutationContext valid(project, test::NumberedProductIds());
  EXPECT_EQ(ApplyEventHostEdits(project, valid, {Move("evt-1", 4.0)}).status,
            "Accepted 1 Event edit(s)");
}

}  // namespace
}  // namespace vlt3
