/*
 * Checks moving a set of selected events by one shared time delta, as an all-or-nothing step
 * across timecodes. Most tests start from the show that GroupShow builds, call
 * MoveEventsByAbsoluteDelta, and then compare the status text, the id lists and the stored
 * positions. Calls expected to change nothing are mostly checked with a text snapshot of the whole
 * model taken just before the call. A table of cases covers refusals and moves already at their
 * limit, while a seeded random test compares the result with a separately computed rule. Event
 * positions count from their timecode's start, whereas regions and timecode bounds are absolute
 * seconds, so expected values often need the start added.
 */
#include "model/event_group_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/native_mirror.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using Ids = std::vector<std::string>;

// tc-1 (10-100 s): region rng-1 disabled at 50 s for 10 s (absolute 60-70 s)
//   track-1: evt-1 at 2, evt-2 at 5; track-2 (locked): evt-3 at 1
// tc-2 (200-300 s): track-3: evt-4 at 0, evt-5 at 90
// tc-3 (400-500 s, locked): track-4: evt-6 at 1
ShowProject GroupShow() {
  // Each timecode and track is filled before the next one of its kind is added, so no reference is
  // used after the list it points into has grown. Keep that order when extending the show.
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& first = test::AddTimecode(project, "tc-1", 10.0, 100.0);
  test::AddRange(first, "rng-1", 50.0, 10.0, EntityState::kDisabled);
  TimecodeTrack& track = test::AddTrack(first, "track-1");
  test::AddEvent(track, "evt-1", 2.0);
  test::AddEvent(track, "evt-2", 5.0);
  test::AddEvent(test::AddTrack(first, "track-2", {}, EntityState::kLocked), "evt-3", 1.0);
  TimecodeTrack& other =
      test::AddTrack(test::AddTimecode(project, "tc-2", 200.0, 300.0), "track-3");
  test::AddEvent(other, "evt-4", 0.0);
  test::AddEvent(other, "evt-5", 90.0);
  Timecode& locked = test::AddTimecode(project, "tc-3", 400.0, 500.0, EntityState::kLocked);
  test::AddEvent(test::AddTrack(locked, "track-4"), "evt-6", 1.0);
  return project;
}

// Gives seconds from the start of the owning timecode, not absolute time: evt-1 reads 2 here
// although it lies at 12 s.
double PositionOf(const ShowProject& project, std::string_view id) {
  return test::EventAt(project, id).positionSeconds;
}

TEST(EventGroupMovesTest, GroupStopsWhereItsEarliestEventReachesZero) {
  ShowProject project = GroupShow();
  ASSERT_TRUE(test::CheckModelInvariants(project));
  // The counters start at 4 so that the later checks tell a reset from an addition: a call that
  // added to them would leave 5 index builds instead of 1.
  EventHostEditBatchStats stats{.indexBuilds = 4, .membershipRefreshes = 4};
  // evt-1 lies 2 s after the start, so the requested -3 is cut to -2 for both events and their 3 s
  // spacing survives: 2 and 5 become 0 and 3. The ids go in as evt-2, evt-1 and are expected back
  // in sorted order.
  const EventGroupMoveResult result =
      MoveEventsByAbsoluteDelta(project, {"evt-2", "evt-1"}, -3.0, &stats);
  EXPECT_TRUE(result.changed);
  EXPECT_DOUBLE_EQ(result.appliedDeltaSeconds, -2.0);
  EXPECT_EQ(result.status, "Moved 2 Event(s)");
  EXPECT_EQ(result.requestedEventIds, (Ids{"evt-1", "evt-2"}));
  EXPECT_EQ(result.movedEventIds, (Ids{"evt-1", "evt-2"}));
  EXPECT_TRUE(result.refusedEventIds.empty());
  EXPECT_DOUBLE_EQ(PositionOf(project, "evt-1"), 0.0);
  EXPECT_DOUBLE_EQ(PositionOf(project, "evt-2"), 3.0);
  // A move changes positions inside the timecode; reaching zero must not drag the start back.
  EXPECT_DOUBLE_EQ(project.timecodes[0].offsetSeconds, 10.0);
  EXPECT_EQ(stats.indexBuilds, 1u);
  // The index covers all six events of the show, while the membership refresh visits just the
  // three of tc-1. That count includes evt-3, which is neither selected nor editable.
  EXPECT_EQ(stats.eventsIndexed, 6u);
  EXPECT_EQ(stats.timecodeExpansions, 1u);
  EXPECT_EQ(stats.membershipRefreshes, 1u);
  EXPECT_EQ(stats.membershipEventsVisited, 3u);
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

TEST(EventGroupMovesTest, OneLockedTargetRefusesTheWholeGroup) {
  ShowProject project = GroupShow();
  const std::string before = test::SnapshotModel(project);
  // With +50, evt-1 would land at 10 + 2 + 50 = 62 s and evt-2 at 65 s, both within the region
  // disabled from 60 to 70 s. Unlike a limit at zero, a blocked target does not shorten the delta;
  // it cancels the move.
  const EventGroupMoveResult result = MoveEventsByAbsoluteDelta(project, {"evt-1", "evt-2"}, 50.0);
  EXPECT_EQ(result.status, "Target position is not editable");
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.appliedDeltaSeconds, 0.0);
  EXPECT_EQ(result.refusedEventIds, (Ids{"evt-1", "evt-2"}));
  EXPECT_TRUE(result.requestedEventIds.empty());
  EXPECT_TRUE(result.movedEventIds.empty());
  EXPECT_EQ(test::SnapshotModel(project), before);
}

// One row of the table of moves that leave the model as it was. The flag refused picks which list
// must hold the ids: true expects them all in refusedEventIds with requestedEventIds empty, false
// expects the reverse.
struct MoveCase {
  const char* name;
  std::function<void(ShowProject&)> prepare;
  SelectionIdSet ids;
  double delta;
  std::string status;
  double applied;
  bool refused;
};

// GoogleTest finds this overload by argument type and prints the case name in its output; without
// it the parameter would appear as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class GroupMoveOutcomeTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(GroupMoveOutcomeTest, ReportsAndChangesNothing) {
  const MoveCase& c = GetParam();
  ShowProject project = GroupShow();
  // Rows that need no special setup pass nullptr, and calling an empty std::function would throw.
  if (c.prepare) {
    c.prepare(project);
  }
  // Taken after prepare has run, so that the setup's own edits do not count as changes made by the
  // move.
  const std::string before = test::SnapshotModel(project);
  const EventGroupMoveResult result = MoveEventsByAbsoluteDelta(project, c.ids, c.delta);
  EXPECT_EQ(result.status, c.status);
  EXPECT_FALSE(result.changed);
  EXPECT_DOUBLE_EQ(result.appliedDeltaSeconds, c.applied);
  EXPECT_TRUE(result.movedEventIds.empty());
  // Both id lists are expected in the set's own iteration order.
  const Ids all(c.ids.begin(), c.ids.end());
  EXPECT_EQ(result.refusedEventIds, c.refused ? all : Ids{});
  EXPECT_EQ(result.requestedEventIds, c.refused ? Ids{} : all);
  EXPECT_EQ(test::SnapshotModel(project), before);
}

// Lets a row edit an event in place. The pointer from FindEvent is dereferenced directly, so the
// id must exist in the show.
Event& EventRef(ShowProject& project, std::string_view id) { return *FindEvent(project, id); }

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows with refused set to false are valid requests whose delta shrinks to nothing: 0.004 rounds
// to 0.00, and evt-4 at 0 holds back evt-1 although that one has 2 s of room in another timecode.
// InsideDisabledRegion shows that the starting place counts too: evt-2 at 55 lies at 65 s, and +20
// would take it clear of the region, yet it is refused. The closing lambda turns each name into
// part of a test name, so names must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, GroupMoveOutcomeTest,
    ::testing::Values(
        MoveCase{"NoIds", nullptr, {}, 1.0, "No events selected", 0.0, false},
        MoveCase{"NaNDelta",
                 nullptr,
                 {"evt-1"},
                 kNaN,
                 "Event move must use a valid time delta",
                 0.0,
                 true},
        MoveCase{"MissingId",
                 nullptr,
                 {"evt-1", "evt-404"},
                 1.0,
                 "Selected event no longer exists",
                 0.0,
                 true},
        MoveCase{"RepeatedId",
                 [](ShowProject& p) { test::AddEvent(p.timecodes[1].tracks[0], "evt-1", 7.0); },
                 {"evt-1"},
                 1.0,
                 "Event group move requires unique Event IDs",
                 0.0,
                 true},
        MoveCase{"LockedTimecode",
                 nullptr,
                 {"evt-1", "evt-6"},
                 1.0,
                 "Owning timecode is locked, disabled, or invalid",
                 0.0,
                 true},
        // A start before zero is no valid time, even where the event's own time lands after it.
        MoveCase{"NegativeTimecodeOffset",
                 [](ShowProject& p) { p.timecodes[0].offsetSeconds = -5.0; },
                 {"evt-2"},
                 1.0,
                 "Owning timecode is locked, disabled, or invalid",
                 0.0,
                 true},
        MoveCase{"LockedTrack",
                 nullptr,
                 {"evt-3"},
                 1.0,
                 "Owning track is locked or disabled",
                 0.0,
                 true},
        MoveCase{"LockedEvent",
                 [](ShowProject& p) { EventRef(p, "evt-2").state = EntityState::kLocked; },
                 {"evt-1", "evt-2"},
                 1.0,
                 "Event is locked or disabled",
                 0.0,
                 true},
        MoveCase{"NegativePosition",
                 [](ShowProject& p) { EventRef(p, "evt-2").positionSeconds = -1.0; },
                 {"evt-2"},
                 1.0,
                 "Event position must be a valid time",
                 0.0,
                 true},
        MoveCase{"InsideDisabledRegion",
                 [](ShowProject& p) { EventRef(p, "evt-2").positionSeconds = 55.0; },
                 {"evt-2"},
                 20.0,
                 "Containing region is locked or disabled",
                 0.0,
                 true},
        // A stored position past the ceiling never turns a forward move backwards.
        MoveCase{"PastTheCeiling",
                 [](ShowProject& p) { EventRef(p, "evt-2").positionSeconds = 1209601.0; },
                 {"evt-1", "evt-2"},
                 5.0,
                 "Event move would create an invalid position",
                 0.0,
                 true},
        MoveCase{"AtZero",
                 nullptr,
                 {"evt-4"},
                 -1.0,
                 "Event group is already at the move boundary",
                 0.0,
                 false},
        MoveCase{"ZeroHoldsBackOtherTimecodes",
                 nullptr,
                 {"evt-1", "evt-4"},
                 -1.0,
                 "Event group is already at the move boundary",
                 0.0,
                 false},
        MoveCase{"RoundsToZero",
                 nullptr,
                 {"evt-1"},
                 0.004,
                 "Event group is already at the move boundary",
                 0.0,
                 false},
        MoveCase{"AtTheCeiling",
                 [](ShowProject& p) { EventRef(p, "evt-5").positionSeconds = 1209600.0; },
                 {"evt-4", "evt-5"},
                 3.0,
                 "Event group is already at the move boundary",
                 0.0,
                 false}),
    [](const auto& info) { return info.param.name; });

TEST(EventGroupMovesTest, RoundsTheDeltaAndWidensOnlyTheMovedTimecode) {
  ShowProject project = GroupShow();
  // Half a hundredth rounds up to a whole one, so 0.005 is applied as 0.01; the table's 0.004 is
  // the counterpart that rounds away.
  EventGroupMoveResult result = MoveEventsByAbsoluteDelta(project, {"evt-1"}, 0.005);
  EXPECT_DOUBLE_EQ(result.appliedDeltaSeconds, 0.01);
  EXPECT_DOUBLE_EQ(PositionOf(project, "evt-1"), 2.01);

  // evt-5 goes from 90 to 110, which is 310 s absolute and past the old end of 300 s. The end
  // follows to 310 while the start stays, and tc-1, which has no moved event, keeps its bounds.
  result = MoveEventsByAbsoluteDelta(project, {"evt-5"}, 20.0);
  EXPECT_EQ(result.status, "Moved 1 Event(s)");
  EXPECT_DOUBLE_EQ(PositionOf(project, "evt-5"), 110.0);
  EXPECT_DOUBLE_EQ(project.timecodes[1].offsetSeconds, 200.0);
  EXPECT_DOUBLE_EQ(project.timecodes[1].endSeconds, 310.0);
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 100.0);
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

TEST(EventGroupMovesTest, RefreshesTheMovedEventsRegions) {
  ShowProject project = GroupShow();
  // The events start at 12 and 15 s, outside this region's 20 to 30 s, and land at 22 and 25 s
  // inside it. The test never refreshes memberships itself, so the ids checked below must come
  // from the move.
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "{G-1}", 20.0, 30.0));
  test::Attach(project.timecodes[0], "mr-1");
  const EventGroupMoveResult result = MoveEventsByAbsoluteDelta(project, {"evt-1", "evt-2"}, 10.0);
  ASSERT_EQ(result.status, "Moved 2 Event(s)");
  EXPECT_EQ(FindEvent(project, "evt-1")->nativeRegionId, "mr-1");
  EXPECT_EQ(FindEvent(project, "evt-2")->nativeRegionId, "mr-1");
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

// REAPER moving an attached region before the timecode's start leaves the bounds as they were;
// the move then pulls the start back, and every event of the timecode lies that much further
// from it. The group still stops where its latest event reaches the ceiling from the new start.
TEST(EventGroupMovesTest, StopsAtTheCeilingOfTheWidenedTimecode) {
  ShowProject project = ShowProject::CreateEmpty();
  TimecodeTrack& track =
      test::AddTrack(test::AddTimecode(project, "tc-1", 100.0, 1209700.0), "trk");
  test::AddEvent(track, "evt-1", 1209500.0);
  test::AddEvent(track, "evt-2", 10.0);
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "{G-1}", 100.0, 120.0));
  test::Attach(project.timecodes[0], "mr-1");
  // An empty error text means that the region update was taken. The start must still read 100
  // afterwards, or the move below would have nothing left to pull back.
  ASSERT_FALSE(UpsertNativeMarkerRegion(project, test::StoredRegion("mr-1", "{G-1}", 60.0, 120.0))
                   .error.size());
  ASSERT_DOUBLE_EQ(project.timecodes[0].offsetSeconds, 100.0);

  // Pulling the start from 100 to 60 puts evt-1 at 1209500 + 40 = 1209540, which leaves 60 s to
  // the ceiling, so 60 of the requested 100 is applied. evt-2 ends at 10 + 40 + 60 = 110.
  const EventGroupMoveResult result = MoveEventsByAbsoluteDelta(project, {"evt-1", "evt-2"}, 100.0);
  EXPECT_EQ(result.status, "Moved 2 Event(s)");
  EXPECT_DOUBLE_EQ(result.appliedDeltaSeconds, 60.0);
  EXPECT_DOUBLE_EQ(project.timecodes[0].offsetSeconds, 60.0);
  EXPECT_DOUBLE_EQ(PositionOf(project, "evt-1"), 1209600.0);
  EXPECT_DOUBLE_EQ(PositionOf(project, "evt-2"), 110.0);

  // Past the ceiling from the start the timecode would take: no move in either direction.
  ShowProject stuck = project;
  // Writing the field directly leaves the timecode's start at 60. A move would take it to 50 and
  // evt-1 to 1209610, and going back by 5 would still leave it 5 s too far.
  stuck.native_marker_regions[0].startSeconds = 50.0;
  const std::string before = test::SnapshotModel(stuck);
  for (const double delta : {5.0, -5.0}) {
    EXPECT_EQ(MoveEventsByAbsoluteDelta(stuck, {"evt-1"}, delta).status,
              "Event move would create an invalid position");
  }
  EXPECT_EQ(test::SnapshotModel(stuck), before);
}

// Normal events only, so every move follows the plain rule: the delta rounded to hundredths,
// stopped where the earliest requested event reaches 0 or the latest the 14-day ceiling.
TEST(EventGroupMovesTest, RandomGroupsFollowThePlainRule) {
  // Fourteen days of 86400 seconds.
  constexpr double kCeiling = 1209600.0;
  std::mt19937 rng(20261215);
  // Gives a whole number from 0 to n - 1. The generator has a fixed seed and is shared by all
  // rounds, so adding or removing a draw changes every show that follows.
  const auto below = [&](unsigned n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 400; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    int number = 0;
    for (int t = 0; t < 2; ++t) {
      // One timecode in four starts at exactly 0; the rest start on a hundredth below 100 s.
      const double offset = below(4) == 0 ? 0.0 : below(10000) / 100.0;
      Timecode& timecode = test::AddTimecode(project, test::NumberedId("tc-", t), offset,
                                             offset + 100.0 + below(100));
      for (int k = 0; k < 2; ++k) {
        TimecodeTrack& track = test::AddTrack(timecode, test::NumberedId("track-", 2 * t + k));
        for (int e = 0; e < 3; ++e) {
          // About one event in ten sits at 0 and one in ten within 3 s of the ceiling, so that
          // groups often meet a limit.
          const int place = below(10);
          const double position =
              place == 0 ? 0.0 : (place == 1 ? kCeiling - below(300) / 100.0 : below(9000) / 100.0);
          test::AddEvent(track, test::NumberedId("evt-", ++number), position);
          // An event near the ceiling lies far beyond the initial end, so the end is stretched to
          // keep the starting show consistent.
          timecode.endSeconds = std::max(timecode.endSeconds, offset + position);
        }
      }
    }
    SelectionIdSet ids;
    for (int id = 1; id <= number; ++id) {
      if (below(3) == 0) {
        ids.insert(test::NumberedId("evt-", id));
      }
    }
    // Hundredths plus thousandths that round one way only.
    const int thousandths = (below(10) == 0 ? 200000000 : below(20000)) + below(5);
    // Most deltas stay near or below 20 s, but about one in ten is around 200000 s, enough to push
    // any backward group against zero.
    const double delta = (below(2) == 0 ? -1.0 : 1.0) * thousandths / 1000.0;
    // Rounding comes before the limits are applied: 12.344 becomes 12.34 and 12.346 becomes 12.35.
    const double rounded = std::round(delta * 100.0) / 100.0;

    // Absolute times are kept because they stay comparable even if a timecode's start were to
    // change.
    std::map<std::string, double> absoluteBefore;
    // The infinite starting values let the first selected event set both bounds. With no selection
    // they cancel out below, and that round ends before the value is used.
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -smallest;
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          absoluteBefore[event.id] = timecode.offsetSeconds + event.positionSeconds;
          if (ids.contains(event.id)) {
            smallest = std::min(smallest, event.positionSeconds);
            largest = std::max(largest, event.positionSeconds);
          }
        }
      }
    }
    // The earliest event limits the way back and the latest the way forward. With positions 3 and
    // 40, a delta of -5 becomes -3; with the latest 1.5 s below the ceiling, +20 becomes 1.5.
    const double applied = std::min(kCeiling - largest, std::max(-smallest, rounded));
    const std::string before = test::SnapshotModel(project);
    const EventGroupMoveResult result = MoveEventsByAbsoluteDelta(project, ids, delta);
    SCOPED_TRACE(testing::Message() << "round " << round << " delta " << delta);
    // Each event is drawn with a chance of one in three, so an empty selection does occur.
    if (ids.empty()) {
      EXPECT_EQ(result.status, "No events selected");
      continue;
    }
    EXPECT_EQ(result.requestedEventIds, Ids(ids.begin(), ids.end()));
    EXPECT_TRUE(result.refusedEventIds.empty());
    // A tolerance is used because subtracting positions near the ceiling can leave a tiny
    // remainder instead of an exact zero.
    if (std::fabs(applied) <= 1e-9) {
      EXPECT_EQ(result.status, "Event group is already at the move boundary");
      EXPECT_FALSE(result.changed);
      EXPECT_EQ(test::SnapshotModel(project), before);
      continue;
    }
    ASSERT_EQ(result.status, "Moved " + std::to_string(ids.size()) + " Event(s)");
    EXPECT_TRUE(result.changed);
    EXPECT_NEAR(result.appliedDeltaSeconds, applied, 1e-9);
    EXPECT_EQ(result.movedEventIds, Ids(ids.begin(), ids.end()));
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          // Selected events shift by the applied delta; the others must keep their absolute time,
          // even inside a timecode whose end was stretched.
          const double want = absoluteBefore[event.id] + (ids.contains(event.id) ? applied : 0.0);
          EXPECT_NEAR(timecode.offsetSeconds + event.positionSeconds, want, 1e-6) << event.id;
          EXPECT_GE(event.positionSeconds, 0.0) << event.id;
          EXPECT_LE(event.positionSeconds, kCeiling + 1e-9) << event.id;
          // Holds for unselected events too: a stretched end must still cover the whole timecode.
          EXPECT_LE(timecode.offsetSeconds + event.positionSeconds, timecode.endSeconds + 1e-9)
              << event.id;
        }
      }
    }
    ASSERT_TRUE(test::CheckModelInvariants(project));
  }
}

TEST(EventGroupMovesTest, InvalidContextMovesNothing) {
  ShowProject project = GroupShow();
  // The duplicate id must be in place before the context is built from the project. evt-2, the
  // event to be moved, is itself unique, so the refusal comes from the context as a whole.
  test::AddEvent(project.timecodes[1].tracks[0], "evt-1", 7.0);
  ModelMutationContext context(project, test::NumberedProductIds());
  ASSERT_FALSE(context.IsValid());
  EventHostEditBatchStats stats{.indexBuilds = 3};
  const EventGroupMoveResult result =
      MoveEventsByAbsoluteDelta(project, context, {"evt-2"}, 1.0, &stats);
  EXPECT_EQ(result.status, "Product identity index is invalid");
  // Still 3, the value set above: an invalid context returns before the counters are reset, unlike
  // the first test, where they were overwritten.
  EXPECT_EQ(stats.indexBuilds, 3u);
  EXPECT_DOUBLE_EQ(PositionOf(project, "evt-2"), 5.0);

  // The same request on an unaltered show succeeds, which ties the refusal above to the duplicate
  // id.
  ShowProject sound = GroupShow();
  ModelMutationContext valid(sound, test::NumberedProductIds());
  EXPECT_EQ(MoveEventsByAbsoluteDelta(sound, valid, {"evt-2"}, 1.0).status, "Moved 1 Event(s)");
}

}  // namespace
}  // namespace vlt3
