/*
 * Checks how AssignProjectionLanes hands ruler lanes to projected events, and how a lane record is
 * built and its owner told. The fixture holds an active timecode with two tracks and a second
 * timecode with one, and turns their events into artifacts. The assignment returns its lanes and
 * also writes lane numbers into the artifacts, so the tests read both. What REAPER already has
 * comes in as a discovery, which is either null or filled in by hand.
 */
#include "reaper/projection_lanes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/show_fixture.h"

namespace vlt3::reaper {
namespace {

using vlt3::test::AddEvent;
using vlt3::test::AddTimecode;
using vlt3::test::AddTrack;

// One artifact per event of the model, as the desired projection makes them.
class ProjectionLanesTest : public testing::Test {
 protected:
  void SetUp() override {
    model = ShowProject::CreateEmpty();
    model.EnsureDefaults();
    Timecode& a = AddTimecode(model, "tc-a", 0, 600);
    AddEvent(AddTrack(a, "trk-1"), "ev-1", 1.0).state = EntityState::kNormal;
    AddEvent(AddTrack(a, "trk-2"), "ev-2", 2.0);
    AddEvent(AddTrack(AddTimecode(model, "tc-b", 0, 600), "trk-3"), "ev-3", 3.0);
    // At 20 characters this name is too long for a lane and comes back as "Percussion sec."; the
    // 14-character name below is kept whole.
    model.timecodes[0].tracks[0].name = "Percussion section 2";
    model.timecodes[0].tracks[1].name = "Fourteen bytes";
    SetActiveTimecode(model, "tc-a");
  }
  // Follows model order, so indexes 0, 1 and 2 are ev-1, ev-2 and ev-3. Entity state is not looked
  // at: events of a disabled timecode get an artifact too.
  std::vector<EventNativeProjectionArtifact> Artifacts() {
    std::vector<EventNativeProjectionArtifact> artifacts;
    for (const Timecode& timecode : model.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          EventNativeProjectionArtifact& artifact = artifacts.emplace_back();
          artifact.timecodeId = timecode.id;
          artifact.trackId = track.id;
          artifact.eventId = event.id;
        }
      }
    }
    return artifacts;
  }
  static RulerLaneProperties NamedLane(int32_t index, const char* name, const char* guid) {
    RulerLaneProperties lane;
    lane.index = index;
    lane.name = name;
    lane.guid = guid;
    return lane;
  }
  // The pointer is not checked, so EnsureDefaults must have run first, as SetUp sees to.
  DisplayProfile& Profile() { return *FindActiveDisplayProfile(model); }

  ShowProject model;
};

TEST_F(ProjectionLanesTest, WithoutDiscoveryLanesCountFromOne) {
  // A track without projected events gets no lane.
  AddTrack(model.timecodes[0], "trk-empty");
  std::vector<EventNativeProjectionArtifact> artifacts = Artifacts();
  const ProjectionLaneAssignment assignment =
      AssignProjectionLanes(model, Profile(), nullptr, artifacts);
  // Two tracks of the active timecode plus one lane shared by the events of other timecodes: 2 + 1
  // = 3.
  ASSERT_EQ(assignment.lanes.size(), 3u);
  EXPECT_EQ(assignment.ordinaryLane, 0);
  EXPECT_EQ(assignment.lanes[0].name, "Percussion sec.");
  EXPECT_EQ(assignment.lanes[1].name, "Fourteen bytes");
  EXPECT_EQ(assignment.lanes[2].name, "other tcs");
  // A lane number, not an index: the lane at index 2 has number 3, because lane 0 is the ordinary
  // one.
  EXPECT_EQ(assignment.otherLane, 3);
  EXPECT_EQ(artifacts[0].lane, 1);
  EXPECT_EQ(artifacts[1].desired.laneNumber, 2);
  EXPECT_EQ(artifacts[2].lane, 3);

  // The same artifacts go in again, still numbered 1, 2 and 3, so the zeros below show that shared
  // mode overwrites earlier numbers.
  Profile().nativeLaneMode = NativeProjectionLaneMode::kSharedLane;
  const ProjectionLaneAssignment shared =
      AssignProjectionLanes(model, Profile(), nullptr, artifacts);
  EXPECT_TRUE(shared.lanes.empty());
  EXPECT_EQ(shared.ordinaryLane, -1);
  for (const auto& artifact : artifacts) {
    EXPECT_EQ(artifact.lane, 0);
    EXPECT_EQ(artifact.desired.laneNumber, 0);
  }

  Profile().nativeLaneMode = NativeProjectionLaneMode::kLanePerTrack;
  // The artifacts still name both tracks of tc-a, but a disabled timecode gets no track lanes,
  // which leaves only the common one.
  model.timecodes[0].state = EntityState::kDisabled;
  const ProjectionLaneAssignment inactive =
      AssignProjectionLanes(model, Profile(), nullptr, artifacts);
  ASSERT_EQ(inactive.lanes.size(), 1u);
  EXPECT_EQ(inactive.lanes[0].name, "other tcs");
  std::vector<EventNativeProjectionArtifact> none;
  EXPECT_TRUE(AssignProjectionLanes(model, Profile(), nullptr, none).lanes.empty());
}

TEST_F(ProjectionLanesTest, DiscoveredLanesOfTheUserAreSkipped) {
  struct Case {
    const char* what;
    // New lanes are numbered from this count upwards; -1 stands for a count that could not be
    // learned.
    int32_t laneCount;
    std::vector<RulerLaneProperties> lanes;
    std::set<int32_t> foreign;
    std::set<int32_t> owned;
    std::vector<int32_t> numbers;  // empty: the assignment fails
  };
  // Expected numbers are in the order trk-1, trk-2, "other tcs". In the second row lane 1 is
  // foreign, lane 2 has a name and lane 4 has no record, so only lane 3 is taken and the other two
  // start at the count: 3, 5, 6. In the third row owned lane 1 comes first, then free lane 2, then
  // new lane 4, as lane 3 has no record.
  const Case cases[] = {
      {"lanes 1 and 2 are the user's: new lanes from 3",
       3,
       {NamedLane(0, "", "{0}"), NamedLane(1, "", "{1}"), NamedLane(2, "", "{2}")},
       {1, 2},
       {},
       {3, 4, 5}},
      {"an empty lane without user markers is taken",
       5,
       {NamedLane(1, "", "{1}"), NamedLane(2, "Mine", "{2}"), NamedLane(3, "", "{3}")},
       {1},
       {},
       {3, 5, 6}},
      {"an owned lane is reused even with a user marker on it",
       4,
       {NamedLane(1, "Old", "{1}"), NamedLane(2, "", "{2}")},
       {1},
       {1},
       {1, 2, 4}},
      {"an unknown lane count and no owned lane fail", -1, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectionLaneDiscovery discovery;
    discovery.laneCount = c.laneCount;
    // Keyed by lane index, so a lane below the count but absent from the row stays unknown to the
    // assignment.
    for (const RulerLaneProperties& lane : c.lanes) discovery.lanes[lane.index] = lane;
    discovery.foreignLanes = c.foreign;
    discovery.ownedLanes = c.owned;
    std::vector<EventNativeProjectionArtifact> artifacts = Artifacts();
    const ProjectionLaneAssignment assignment =
        AssignProjectionLanes(model, Profile(), &discovery, artifacts);
    std::vector<int32_t> numbers;
    for (const TrackLane& lane : assignment.lanes) numbers.push_back(lane.laneNumber);
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(assignment.failed, c.numbers.empty());
    if (c.numbers.empty()) {
      // 0 would be a real lane, so a failed assignment has to leave -1 here.
      EXPECT_EQ(artifacts[0].lane, -1);
    }
  }

  // With no "other tcs" lane to ask for, the track lanes alone must fail it.
  ProjectionLaneDiscovery unknown;
  unknown.laneCount = -1;
  std::vector<EventNativeProjectionArtifact> active = Artifacts();
  // Drops ev-3, the one event that would need the common lane.
  std::erase_if(active, [](const auto& artifact) { return artifact.timecodeId != "tc-a"; });
  const ProjectionLaneAssignment assignment =
      AssignProjectionLanes(model, Profile(), &unknown, active);
  EXPECT_TRUE(assignment.failed);
  EXPECT_TRUE(assignment.lanes.empty());
  EXPECT_EQ(active[0].lane, -1);
}

TEST(ProjectionLaneProperties, DesiredLaneRecordAndOwnership) {
  TrackLane lane{"Lights", "trk-1", 0x112233, 4, false};
  const RulerLaneProperties desired = BuildDesiredRulerLaneProperties(lane);
  EXPECT_EQ(desired.index, 4);
  // The colour gains a flag bit: 0x112233 + 0x1000000 = 0x1112233. Colour 0, further down, stays 0
  // without it.
  EXPECT_EQ(desired.color, 0x1112233);
  EXPECT_FALSE(desired.locked);
  EXPECT_EQ(desired.defaultValue, 0);
  EXPECT_EQ(desired.timebase, -1);
  // The same record moved to lane 0, where the default value becomes -1 instead of the 0 that lane
  // 4 got.
  lane.laneNumber = 0;
  lane.color = 0;
  EXPECT_EQ(BuildDesiredRulerLaneProperties(lane).defaultValue, -1);
  EXPECT_EQ(BuildDesiredRulerLaneProperties(lane).color, 0);

  EXPECT_TRUE(IsOwnedProjectionLane(3, "", {}, {3}));
  // Either match is enough: lane 5 is not among the owned numbers, but its GUID is among the
  // recorded ones.
  EXPECT_TRUE(IsOwnedProjectionLane(5, "{g}", {"{g}"}, {3}));
  EXPECT_FALSE(IsOwnedProjectionLane(5, "", {""}, {3}));
}

}  // namespace
}  // namespace vlt3::reaper
