/*
 * Checks how the bounds of a timecode may be set or expanded, and that its content keeps its
 * absolute time meanwhile. Events and regions are stored relative to the timecode's offset, so
 * each change of the offset needs an opposite shift of the content. Most tests start from the same
 * small project, call one bounds function and read the result back through small accessors. A
 * table covers refused input, and a sweep tries requests very close to the edges where tolerances
 * matter.
 */
#include "model/timecode_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddTimecode;
using test::AddTrack;
using test::Attach;

// NaN compares false with everything, so a plain test for a negative time would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Timecode "tc" from 10 to 70 with a region at relative 2 and an event at relative 3.
ShowProject BuildProject(EntityState state = EntityState::kNormal) {
  // In absolute time the region starts at 10 + 2 = 12 and the event lies at 10 + 3 = 13; the
  // expected values below rest on these two sums.
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc", 10.0, 70.0, state);
  AddRange(timecode, "rng", 2.0, 1.0);
  AddEvent(AddTrack(timecode, "trk"), "evt", 3.0);
  return project;
}

const Timecode& TheTimecode(const ShowProject& project) { return project.timecodes.front(); }
// Gives the stored position, relative to the offset. The first track must have an event, since
// front() on an empty vector is undefined.
double EventPosition(const ShowProject& project) {
  return TheTimecode(project).tracks.front().events.front().positionSeconds;
}
// Also relative to the offset, and needs at least one region.
double RangeStart(const ShowProject& project) {
  return TheTimecode(project).ranges.front().startSeconds;
}

TEST(TimecodeBoundsTest, StartAfterFirstEventStopsAtTheEvent) {
  ShowProject project = BuildProject();
  // The region at absolute 12 would otherwise be the earliest content and stop the start before
  // the event does.
  project.timecodes.front().ranges.clear();
  // Start 20 is requested, but the event at 13 may not fall before the timecode, so the offset
  // ends at 13 and the request still counts as a change without error. The last flag asks for the
  // editability test.
  const ModelMutationResult result =
      SetTimecodeBoundsInternal(project, "tc", 20.0, 70.0, true, true);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.error, "");
  EXPECT_DOUBLE_EQ(TheTimecode(project).offsetSeconds, 13.0);
  EXPECT_DOUBLE_EQ(EventPosition(project), 0.0);  // absolute 13 kept
  EXPECT_TRUE(TheTimecode(project).manualBounds);
}

TEST(TimecodeBoundsTest, ExpansionKeepsAbsoluteTimesOfContent) {
  ShowProject project = BuildProject();
  // The request is the single point 5. The offset drops from 10 to 5, so the content gains 5: the
  // event goes from 3 to 8 and the region from 2 to 7, leaving them at 13 and 12 absolute. The end
  // stays at 70.
  const ModelMutationResult result =
      ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, "tc", true, 5.0, 5.0);
  EXPECT_TRUE(result.changed);
  EXPECT_DOUBLE_EQ(TheTimecode(project).offsetSeconds, 5.0);
  EXPECT_DOUBLE_EQ(TheTimecode(project).endSeconds, 70.0);
  EXPECT_DOUBLE_EQ(EventPosition(project), 8.0);
  EXPECT_DOUBLE_EQ(RangeStart(project), 7.0);
  // Unlike setting the bounds in the test above, expansion does not mark them as manual.
  EXPECT_FALSE(TheTimecode(project).manualBounds);
}

TEST(TimecodeBoundsTest, ExpansionOfTimecodeWithoutLengthUsesOneHour) {
  ShowProject project = ShowProject::CreateEmpty();
  // Start and end are both 0. The expansion then gives the timecode 3600 seconds instead of ending
  // it at the requested 30.
  AddTimecode(project, "tc", 0.0, 0.0);
  EXPECT_TRUE(
      ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, "tc", true, 20.0, 30.0).changed);
  EXPECT_DOUBLE_EQ(TheTimecode(project).offsetSeconds, 0.0);
  EXPECT_DOUBLE_EQ(TheTimecode(project).endSeconds, 3600.0);
}

TEST(TimecodeBoundsTest, ContainedRangeChangesNothing) {
  ShowProject project = BuildProject();
  // 20 to 30 lies inside 10 to 70, which is a success without a change, not a refusal.
  const ModelMutationResult result =
      ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, "tc", true, 20.0, 30.0);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.error, "");
}

struct RefusalCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Start and end are absolute times handed to the function under test.
  double start;
  double end;
  bool expand;  // through the expansion instead of the bounds rule
  EntityState state;
  // False skips the locked or disabled check; the times are still validated.
  bool testEditability;
  const char* error;
};

// GoogleTest finds this by argument type and prints the case name in failures instead of the raw
// bytes of the struct. It has to stay in the namespace of RefusalCase.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class TimecodeBoundsRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TimecodeBoundsRefusalTest, RefusesWithTextAndChangesNothing) {
  const RefusalCase& c = GetParam();
  // The state is set while building, so a locked or disabled timecode still has its content and
  // the checks below can read it.
  ShowProject project = BuildProject(c.state);
  const ModelMutationResult result =
      c.expand ? ExpandTimecodeBoundsToContainAbsoluteRangeInternal(
                     project, "tc", c.testEditability, c.start, c.end)
               : SetTimecodeBoundsInternal(project, "tc", c.start, c.end, true, c.testEditability);
  EXPECT_EQ(result.error, c.error);
  EXPECT_FALSE(result.changed);
  // These are the values from BuildProject: a refusal may not leave a half-applied change, neither
  // in the bounds nor in the shifted content.
  EXPECT_DOUBLE_EQ(TheTimecode(project).offsetSeconds, 10.0);
  EXPECT_DOUBLE_EQ(TheTimecode(project).endSeconds, 70.0);
  EXPECT_DOUBLE_EQ(EventPosition(project), 3.0);
}

// Each row breaks one rule. The locked and disabled rows use valid times that would change the
// bounds, so only the state can refuse them. ExpandNaN turns the editability test off to show that
// times are validated regardless. EndNotAfterStart uses equal times, the limit case of an empty
// timecode.
INSTANTIATE_TEST_SUITE_P(
    Table, TimecodeBoundsRefusalTest,
    ::testing::Values(RefusalCase{"NegativeStart", -1.0, 70.0, false, EntityState::kNormal, true,
                                  "Timecode start must be a valid non-negative time"},
                      RefusalCase{"NaNStart", kNaN, 70.0, false, EntityState::kNormal, true,
                                  "Timecode start must be a valid non-negative time"},
                      RefusalCase{"InfiniteEnd", 0.0, kInf, false, EntityState::kNormal, true,
                                  "Timecode end must be a valid non-negative time"},
                      RefusalCase{"EndNotAfterStart", 30.0, 30.0, false, EntityState::kNormal, true,
                                  "Timecode end must be after start"},
                      RefusalCase{"LockedTimecode", 0.0, 80.0, false, EntityState::kLocked, true,
                                  "Timecode is locked or disabled"},
                      RefusalCase{"ExpandNegative", -2.0, 5.0, true, EntityState::kNormal, true,
                                  "Timecode bounds expansion must use valid non-negative times"},
                      RefusalCase{"ExpandNaN", 5.0, kNaN, true, EntityState::kNormal, false,
                                  "Timecode bounds expansion must use valid non-negative times"},
                      RefusalCase{"ExpandDisabled", 0.0, 90.0, true, EntityState::kDisabled, true,
                                  "Timecode is locked or disabled"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimecodeBoundsTest, EditabilityTestCanBeSkipped) {
  // The timecode is locked, yet expansion to 0 and 90 goes through because the flag after the id
  // is false.
  ShowProject project = BuildProject(EntityState::kLocked);
  const ModelMutationResult result =
      ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, "tc", false, 0.0, 90.0);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.changed);
  EXPECT_DOUBLE_EQ(TheTimecode(project).offsetSeconds, 0.0);
  EXPECT_DOUBLE_EQ(TheTimecode(project).endSeconds, 90.0);
}

TEST(TimecodeBoundsTest, UnknownTimecodeIsNoError) {
  ShowProject project = BuildProject();
  // The times here would be refused for an existing timecode, so an empty error shows that an
  // unknown id is settled before the times are validated.
  for (const ModelMutationResult& result :
       {SetTimecodeBoundsInternal(project, "nope", -1.0, kNaN, false, true),
        ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, "nope", true, kNaN, -1.0)}) {
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.error, "");
  }
}

TEST(TimecodeBoundsTest, ShiftSnapsOnlyTinyNegativesToZero) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 10.0);
  TimecodeTrack& track = AddTrack(timecode, "trk");
  AddEvent(track, "a", 1.0);
  AddEvent(track, "b", 1.0 - 1.5e-7);
  AddRange(timecode, "rng", 1.0, 1.0);
  // Event a lands at -5e-8 and is snapped to exactly 0, while b lands at -2e-7 and must stay
  // negative. The snapping limit therefore lies between these two, and larger negatives are not
  // hidden.
  ShiftTimecodeLocalContent(timecode, -(1.0 + 5e-8));
  EXPECT_EQ(track.events[0].positionSeconds, 0.0);
  EXPECT_NEAR(track.events[1].positionSeconds, -2e-7, 1e-12);
  EXPECT_EQ(timecode.ranges[0].startSeconds, 0.0);
  ShiftTimecodeLocalContent(timecode, 5e-10);  // below the tolerance: nothing moves
  EXPECT_EQ(track.events[0].positionSeconds, 0.0);
}

TEST(TimecodeBoundsTest, ContentExtentCoversRegionsEventsAndAttachedEntries) {
  ShowProject project = BuildProject();
  // A timecode without content has no extent at all, rather than one from 0 to 0.
  EXPECT_FALSE(ComputeTimecodeContentAbsoluteBounds(project, Timecode{}).has_value());
  const auto plain = ComputeTimecodeContentAbsoluteBounds(project, TheTimecode(project));
  ASSERT_TRUE(plain.has_value());
  EXPECT_DOUBLE_EQ(plain->first, 12.0);   // region start
  EXPECT_DOUBLE_EQ(plain->second, 13.0);  // event, after the region's end
  // The stored entry runs backwards, from 100 to 4, and the extent must still come out ordered as
  // 4 to 100.
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "g1", 100.0, 4.0));
  Attach(project.timecodes.front(), "mr-1");
  // No entry is stored under this id; the attachment has to be ignored.
  Attach(project.timecodes.front(), "missing");
  const auto attached = ComputeTimecodeContentAbsoluteBounds(project, TheTimecode(project));
  ASSERT_TRUE(attached.has_value());
  EXPECT_DOUBLE_EQ(attached->first, 4.0);
  EXPECT_DOUBLE_EQ(attached->second, 100.0);
}

// Attached entries count at their REAPER time plus the project time offset, never below 0.
TEST(TimecodeBoundsTest, AttachedEntriesCountAfterTheProjectTimeOffset) {
  ShowProject project = BuildProject();
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "g1", 2.0, 16.0));
  Attach(project.timecodes.front(), "mr-1");
  struct Case {
    double timeOffset;
    double first;
    double second;
  };
  // The timecode's own content spans 12 to 13 and joins each result. With -5 the entry becomes -3
  // to 11: its start is held at 0, and the event at 13 supplies the end.
  for (const Case& c : {Case{0.0, 2.0, 16.0}, Case{10.0, 12.0, 26.0}, Case{-5.0, 0.0, 13.0}}) {
    SCOPED_TRACE(c.timeOffset);
    project.native_time_offset_seconds = c.timeOffset;
    const auto extent = ComputeTimecodeContentAbsoluteBounds(project, TheTimecode(project));
    ASSERT_TRUE(extent.has_value());
    EXPECT_DOUBLE_EQ(extent->first, c.first);
    EXPECT_DOUBLE_EQ(extent->second, c.second);
  }
}

// Requests a hair either side of the content's and the bounds' edges, with and without content:
// the timecode still ends after its offset, nothing lies before it, and every region and event
// keeps its absolute time.
TEST(TimecodeBoundsTest, RequestsAtTheToleranceKeepTheTimecodeSound) {
  // The offset, the region's start, the event and the end of the project from BuildProject, in
  // absolute time.
  const std::vector<double> edges = {10.0, 12.0, 13.0, 70.0};
  // Steps below, at and above 1e-9, the slack the checks below allow. With four edges this gives
  // 28 times, and 28 x 28 pairs for each of the four modes.
  const std::vector<double> hairs = {-2e-9, -1e-9, -5e-10, 0.0, 5e-10, 1e-9, 2e-9};
  std::vector<double> times;
  for (const double edge : edges) {
    for (const double hair : hairs) {
      times.push_back(edge + hair);
    }
  }
  for (const bool withContent : {true, false}) {
    for (const double start : times) {
      for (const double end : times) {
        for (const bool expand : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "content " << withContent << " expand " << expand
                                            << " start " << start << " end " << end);
          // Accepted requests change the project, so each combination starts from a new one.
          ShowProject project = BuildProject();
          // With nothing to hold the bounds back, a start close to the old end can take effect,
          // which is where the timecode could shrink to nothing.
          if (!withContent) {
            project.timecodes.front().ranges.clear();
            project.timecodes.front().tracks.front().events.clear();
          }
          const ModelMutationResult result =
              expand ? ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, "tc", true,
                                                                          start, end)
                     : SetTimecodeBoundsInternal(project, "tc", start, end, true, true);
          const Timecode& timecode = TheTimecode(project);
          // Setting bounds refuses an end at or before the start, however small the gap. Expansion
          // takes the two times in either order and goes on to the checks below.
          if (!expand && start >= end) {
            EXPECT_EQ(result.error, "Timecode end must be after start");
            EXPECT_FALSE(result.changed);
            continue;
          }
          ASSERT_EQ(result.error, "");
          ASSERT_TRUE(test::CheckModelInvariants(project));
          // Strict, even when the request is only 5e-10 long, such as 13 to 13 + 5e-10.
          EXPECT_LT(timecode.offsetSeconds, timecode.endSeconds);
          // The smaller and larger time are used because an expansion may have been given them
          // reversed.
          EXPECT_LE(timecode.offsetSeconds, std::min(start, end) + 1e-9);
          EXPECT_GE(timecode.endSeconds, std::max(start, end) - 1e-9);
          if (withContent) {
            // The sum of offset and relative position is compared, so a shift that does not match
            // the offset's move shows up here.
            EXPECT_NEAR(timecode.offsetSeconds + EventPosition(project), 13.0, 2e-9);
            EXPECT_NEAR(timecode.offsetSeconds + RangeStart(project), 12.0, 2e-9);
            EXPECT_GE(EventPosition(project), 0.0);
            EXPECT_GE(RangeStart(project), 0.0);
            // Content wins over the request: a start near 70 still leaves the region at 12 and the
            // event at 13 inside.
            EXPECT_LE(timecode.offsetSeconds, 12.0 + 1e-9);
            EXPECT_GE(timecode.endSeconds, 13.0 - 1e-9);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vlt3
