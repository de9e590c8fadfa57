/*
 * Tests how regions, kept as a start and a duration in a timecode's own seconds, decide which
 * events they hold and where an event may be placed. The tests build small shows with the fixture
 * helpers, call the model functions and read the result back through references or a snapshot of
 * the model. Containment is the shared rule: the contained-event list and the state command must
 * agree with it. Position checks also take in the native regions attached to a timecode, which are
 * stored in absolute seconds and must be shifted first.
 */
#include "model/regions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/show_fixture.h"
#include "model/validation_policies.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddTimecode;
using test::AddTrack;
using test::Attach;
using test::SnapshotModel;
using test::StoredRegion;

// Not-a-number compares false with everything, so a plain range check can let it through; the
// tests expect an explicit refusal for it and for infinity.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The interval is half open: start 2 plus duration 3 holds 2 and 4.99 but not 5, so of two
// adjoining regions only the later one holds an event on their border. A region of zero duration
// therefore holds nothing, not even an event at its own start.
TEST(RegionsTest, ARegionContainsItsStartButNotItsEnd) {
  const TimeRange range{.id = "rng-1", .startSeconds = 2, .durationSeconds = 3};
  EXPECT_TRUE(IsEventContainedInTimeRange(range, Event{.positionSeconds = 2}));
  EXPECT_TRUE(IsEventContainedInTimeRange(range, Event{.positionSeconds = 4.99}));
  EXPECT_FALSE(IsEventContainedInTimeRange(range, Event{.positionSeconds = 5}));
  EXPECT_FALSE(IsEventContainedInTimeRange(range, Event{.positionSeconds = 1.99}));
  const TimeRange empty{.id = "rng-2", .startSeconds = 2, .durationSeconds = 0};
  EXPECT_FALSE(IsEventContainedInTimeRange(empty, Event{.positionSeconds = 2}));
}

// Region bounds are sums of hundredths: 0.1 + 0.2 lands just above 0.3, 1.1 + 2.2 just above 3.3.
// Times within the model's tolerance are the same time, so an event at the shown end stays
// outside and one a rounding below the start stays inside, for the lock command as for the check.
TEST(RegionsTest, BoundsHoldWhereTheirSumIsNotExact) {
  // The expected inside value drives three checks per case: the containment function, the size of
  // the contained-event list and the state the event has after the region is locked.
  struct Case {
    double start;
    double duration;
    double position;
    bool inside;
  };
  // The last column brackets the tolerance below the start: 1e-12 early still counts as inside,
  // 2e-9 early does not. 0.29 shows that a real hundredth before the end is not swallowed by it.
  const std::vector<Case> cases = {
      {0.1, 0.2, 0.3, false},        {1.1, 2.2, 3.3, false},     {0.1, 0.2, 0.29, true},
      {0.1, 0.2, 0.1 - 1e-12, true}, {100.1, 0.2, 100.3, false}, {0.1, 0.2, 0.1 - 2e-9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.duration << " at " << c.position);
    // Each case gets its own show, because locking the region changes the event's state and would
    // carry over into the next case.
    ShowProject project = ShowProject::CreateEmpty();
    Timecode& timecode = AddTimecode(project, "tc-1", 0, 1000);
    AddRange(timecode, "rng-1", c.start, c.duration);
    // Held by reference, so the check after the lock command reads the stored event and not an
    // earlier copy.
    const Event& event = AddEvent(AddTrack(timecode, "track-1"), "evt-1", c.position);
    EXPECT_EQ(IsEventContainedInTimeRange(timecode.ranges[0], event), c.inside);
    EXPECT_EQ(GetTimeRangeContainedEvents(project, "rng-1").size(), c.inside ? 1u : 0u);
    SetTimeRangeState(project, "rng-1", EntityState::kLocked);
    EXPECT_EQ(event.state, c.inside ? EntityState::kLocked : EntityState::kNormal);
  }
  // The position check must draw the same line: with a locked region of 0.1 + 0.2, 0.3 is free and
  // 0.29 is refused. A null reason pointer is accepted in both outcomes.
  ShowProject project = ShowProject::CreateEmpty();
  AddRange(AddTimecode(project, "tc-1", 0, 1000), "rng-1", 0.1, 0.2, EntityState::kLocked);
  EXPECT_TRUE(IsTimecodePositionEditableForNormalEvent(project, "tc-1", 0.3, nullptr));
  EXPECT_FALSE(IsTimecodePositionEditableForNormalEvent(project, "tc-1", 0.29, nullptr));
}

// tc-1 at offset 100: a locked region 10+5, a normal region 30+10 lying inside an attached hidden
// native region (absolute 132-135), an odd-state region 60+5, and a membership whose native region
// is gone; tc-2 holds no region.
ShowProject BuildProject() {
  ShowProject project = ShowProject::CreateEmpty();
  NativeMarkerRegion hidden = StoredRegion("mr-1", "{G1}", 132, 135);
  hidden.hidden = true;
  project.native_marker_regions.push_back(hidden);
  // In the timecode's time this region covers 50 to 55 (150 - 100 to 155 - 100). It is neither
  // hidden nor locked, so it must not block a position such as 52.
  project.native_marker_regions.push_back(StoredRegion("mr-2", "{G2}", 150, 155));
  Timecode& timecode = AddTimecode(project, "tc-1", 100, 200);
  Attach(timecode, "mr-1");
  Attach(timecode, "mr-2");
  Attach(timecode, "mr-gone");
  AddRange(timecode, "rng-1", 10, 5, EntityState::kLocked);
  AddRange(timecode, "rng-2", 30, 10);
  AddRange(timecode, "rng-3", 60, 5, static_cast<EntityState>(5));
  AddTrack(timecode, "track-1");
  AddTrack(AddTimecode(project, "tc-2", 0, 10), "track-2");
  return project;
}

// Walks the show from BuildProject through free, refused and invalid positions, checking both the
// answer and its text.
TEST(RegionsTest, PositionEditability) {
  const ShowProject project = BuildProject();
  struct Case {
    const char* name;
    std::string timecodeId;
    double position;
    bool editable;
    const char* reason;
  };
  // Positions are in the timecode's time. 9.996 is rounded to hundredths first, giving 10.00, the
  // start of the locked region. 33 and 35 are absolute 133 and 135 and are refused even though the
  // normal region 30 to 40 also covers them. 35 shows that a native region still blocks at its
  // end, while the timecode's own region frees its end at 15.
  const std::vector<Case> cases = {
      {"outside every region", "tc-1", 20, true, ""},
      {"beyond the timecode's end", "tc-1", 5000, true, ""},
      {"inside a locked region", "tc-1", 12, false, "Containing region is locked or disabled"},
      {"at a locked region's end", "tc-1", 15, true, ""},
      {"rounded into a locked region", "tc-1", 9.996, false,
       "Containing region is locked or disabled"},
      {"inside a hidden native region", "tc-1", 33, false,
       "Containing region is locked or disabled"},
      {"at a hidden native region's end", "tc-1", 35, false,
       "Containing region is locked or disabled"},
      {"inside a normal native region", "tc-1", 52, true, ""},
      {"inside a region of unknown state", "tc-1", 61, false, "Containing region is not editable"},
      {"not a time", "tc-1", kNaN, false, "Event position must be a valid time"},
      {"infinite", "tc-1", kInf, false, "Event position must be a valid time"},
      {"missing timecode", "tc-9", 1, false, "Target timecode no longer exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with leftover text, so the cases expecting an empty reason prove that a successful
    // check clears the string.
    std::string reason = "stale";
    EXPECT_EQ(IsTimecodePositionEditableForNormalEvent(project, c.timecodeId, c.position, &reason),
              c.editable);
    EXPECT_EQ(reason, c.reason);
  }
  // The track variant finds the timecode through the track and then gives the same refusal for 12.
  // A track that is not in the show has its own message, and 12 is free on track-2 because its
  // timecode holds no region.
  std::string reason;
  EXPECT_FALSE(IsTrackPositionEditableForNormalEvent(project, "track-1", 12, &reason));
  EXPECT_EQ(reason, "Containing region is locked or disabled");
  EXPECT_FALSE(IsTrackPositionEditableForNormalEvent(project, "track-9", 12, &reason));
  EXPECT_EQ(reason, "Target track no longer belongs to a timecode");
  EXPECT_TRUE(IsTrackPositionEditableForNormalEvent(project, "track-2", 12, nullptr));
}

// Native regions hold REAPER's timeline seconds; the project time offset takes them to the
// timecode's time, whichever its sign.
TEST(RegionsTest, NativeRegionsRefuseWhereTheyLieAfterTheProjectTimeOffset) {
  // The answers must not depend on the offset: the hidden region still covers 32 to 35, so 33 is
  // refused and 31 is free. It is only 3 seconds wide, so a shift wrong by 20 or 100 seconds would
  // move it clear of 33.
  for (const double timeOffset : {100.0, -20.0}) {
    SCOPED_TRACE(timeOffset);
    ShowProject project = BuildProject();
    test::PutNativeEntriesUnderTimeOffset(project, timeOffset);
    std::string reason;
    EXPECT_FALSE(IsTimecodePositionEditableForNormalEvent(project, "tc-1", 33, &reason));
    EXPECT_EQ(reason, "Containing region is locked or disabled");
    EXPECT_TRUE(IsTimecodePositionEditableForNormalEvent(project, "tc-1", 31, &reason));
    EXPECT_TRUE(IsTimecodePositionEditableForNormalEvent(project, "tc-1", 52, &reason));
  }
}

// Results follow the stored order of tracks and of events within a track, not time: evt-3 at 4
// comes before evt-1 at 2. evt-2 at 5 is left out because it sits on the end, 2 + 3.
TEST(RegionsTest, ContainedEventsInTrackThenEventOrder) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  AddRange(timecode, "rng-1", 2, 3);
  TimecodeTrack& first = AddTrack(timecode, "track-1");
  AddEvent(first, "evt-3", 4);
  AddEvent(first, "evt-1", 2);
  AddEvent(first, "evt-2", 5);
  AddEvent(AddTrack(timecode, "track-2"), "evt-4", 3);

  const std::vector<TimeRangeContainedEvent> events = GetTimeRangeContainedEvents(project, "rng-1");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].eventId, "evt-3");
  EXPECT_EQ(events[1].eventId, "evt-1");
  EXPECT_EQ(events[2].eventId, "evt-4");
  EXPECT_EQ(events[2].trackId, "track-2");
  EXPECT_EQ(events[2].timecodeId, "tc-1");
  EXPECT_DOUBLE_EQ(events[2].positionSeconds, 3);
  // An empty or unknown region id gives an empty list.
  EXPECT_TRUE(GetTimeRangeContainedEvents(project, "").empty());
  EXPECT_TRUE(GetTimeRangeContainedEvents(project, "rng-9").empty());
}

TEST(RegionsTest, RegionEnd) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  AddRange(timecode, "rng-1", 10, 5);
  AddRange(timecode, "rng-2", 30, 5, EntityState::kLocked);
  // Taken after both regions are added, and read again below to see the stored duration change.
  const TimeRange& range = timecode.ranges[0];
  // The snapshot proves that a refused end leaves the whole model as it was, not just the region.
  const std::string before = SnapshotModel(project);
  EXPECT_EQ(SetTimeRangeEnd(project, "rng-1", kInf).error, "Region end must be a valid time");
  EXPECT_EQ(SetTimeRangeEnd(project, "rng-1", kNaN).error, "Region end must be a valid time");
  // An end equal to the start is refused too, so this command cannot produce a region of zero
  // duration.
  EXPECT_EQ(SetTimeRangeEnd(project, "rng-1", 10).error, "Region end must be after start");
  EXPECT_EQ(SetTimeRangeEnd(project, "rng-2", 40).error, "Region is locked or disabled");
  EXPECT_EQ(SnapshotModel(project), before);
  // An unknown region id is not reported as an error.
  EXPECT_EQ(SetTimeRangeEnd(project, "rng-9", 40).error, "");

  // The end is rounded to hundredths before the duration is taken: 12.504 becomes 12.50, and 12.50
  // - 10 leaves 2.5.
  EXPECT_TRUE(SetTimeRangeEnd(project, "rng-1", 12.504).changed);
  EXPECT_DOUBLE_EQ(range.durationSeconds, 2.5);
  // An end past the 14-day ceiling stops there.
  EXPECT_TRUE(SetTimeRangeEnd(project, "rng-1", 2e6).changed);
  // The start stays at 10 and only the duration is cut, so that their sum meets the ceiling.
  EXPECT_DOUBLE_EQ(range.startSeconds + range.durationSeconds, kMaxTimeSeconds);
}

TEST(RegionsTest, LockingARegionLocksTheEventsInsideOnly) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  AddRange(timecode, "rng-1", 2, 3);
  TimecodeTrack& first = AddTrack(timecode, "track-1");
  AddEvent(first, "evt-1", 2);
  AddEvent(first, "evt-2", 5);
  // Locked before the region is, so that the unlock further down can show this earlier lock being
  // lost. evt-4 below lies at 3, within the region's numbers but in another timecode, and must
  // stay untouched.
  AddEvent(AddTrack(timecode, "track-2"), "evt-3", 4.5, "Go", "", EntityState::kLocked);
  AddEvent(AddTrack(AddTimecode(project, "tc-2", 0, 100), "track-3"), "evt-4", 3);
  // These references are taken only once all events are in place, so they do not rely on storage
  // staying put while it grows.
  const Event& inside = *FindEvent(project, "evt-1");
  const Event& after = *FindEvent(project, "evt-2");
  const Event& alsoInside = *FindEvent(project, "evt-3");
  const Event& otherTimecode = *FindEvent(project, "evt-4");

  // A state value outside the accepted ones is refused before anything is written; the region
  // stays normal.
  EXPECT_EQ(SetTimeRangeState(project, "rng-1", static_cast<EntityState>(3)).error,
            "Region state is invalid");
  EXPECT_EQ(project.timecodes[0].ranges[0].state, EntityState::kNormal);

  ModelMutationResult result = SetTimeRangeState(project, "rng-1", EntityState::kLocked);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(project.timecodes[0].ranges[0].state, EntityState::kLocked);
  EXPECT_EQ(inside.state, EntityState::kLocked);
  EXPECT_EQ(alsoInside.state, EntityState::kLocked);
  EXPECT_EQ(after.state, EntityState::kNormal);
  EXPECT_EQ(otherTimecode.state, EntityState::kNormal);
  // Repeating the command reports no change when the region and all events inside already have the
  // state.
  EXPECT_FALSE(SetTimeRangeState(project, "rng-1", EntityState::kLocked).changed);
  // An event unlocked on its own inside the locked region is locked again, and that is a change.
  FindEvent(project, "evt-1")->state = EntityState::kNormal;
  EXPECT_TRUE(SetTimeRangeState(project, "rng-1", EntityState::kLocked).changed);
  EXPECT_EQ(inside.state, EntityState::kLocked);

  // Unlocking makes every event inside normal, also one locked on its own.
  EXPECT_TRUE(SetTimeRangeState(project, "rng-1", EntityState::kNormal).changed);
  EXPECT_EQ(inside.state, EntityState::kNormal);
  EXPECT_EQ(alsoInside.state, EntityState::kNormal);

  // The lock command needs no editability, even in a locked timecode.
  project.timecodes[0].state = EntityState::kLocked;
  EXPECT_TRUE(SetTimeRangeState(project, "rng-1", EntityState::kDisabled).changed);
  EXPECT_EQ(inside.state, EntityState::kDisabled);
  EXPECT_FALSE(SetTimeRangeState(project, "rng-9", EntityState::kLocked).changed);

  // A region holding no event changes on its own.
  AddRange(project.timecodes[1], "rng-2", 50, 5);
  EXPECT_TRUE(SetTimeRangeState(project, "rng-2", EntityState::kLocked).changed);
  EXPECT_EQ(project.timecodes[1].ranges[0].state, EntityState::kLocked);
}

}  // namespace
}  // namespace vlt3
