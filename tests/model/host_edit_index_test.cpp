/*
 * Checks the per-timecode index used for host edits: whether a time lies in a locked interval, and
 * the one-step widening of a timecode's bounds. Intervals may be added in any order but are
 * finalized before the first lookup. The widening writes through the index into the project's own
 * timecode, so the project has to stay alive and in place while the index is used.
 */
#include "model/host_edit_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "model/show_fixture.h"

namespace vlt3 {
namespace {

TEST(HostEditIndexTest, LockTestSeesIntervalsHiddenUnderALongerOne) {
  HostEditTimecodeIndex index;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  AddHostEditLockedInterval(index, 40.0, 45.0);
  AddHostEditLockedInterval(index, 20.0, 30.0);
  // The interval 10-100 covers both shorter ones. At 50 the nearest earlier start is 40, whose
  // interval ended at 45, so looking at that neighbour alone would wrongly answer unlocked.
  AddHostEditLockedInterval(index, 10.0, 100.0);
  AddHostEditLockedInterval(index, 200.0, 200.0);  // empty
  AddHostEditLockedInterval(index, nan, 300.0);
  AddHostEditLockedInterval(index, 250.0, std::numeric_limits<double>::infinity());
  FinalizeHostEditLockedIntervals(index);
  ASSERT_EQ(index.lockedIntervals.size(), 3u);
  // Intervals are half-open: 10.0 is locked, 100.0 is not. A NaN time is in none.
  const std::vector<std::pair<double, bool>> cases = {{9.99, false},  {10.0, true},  {35.0, true},
                                                      {50.0, true},   {99.99, true}, {100.0, false},
                                                      {200.0, false}, {nan, false}};
  for (const auto& [time, locked] : cases) {
    EXPECT_EQ(HostEditPositionIsLocked(index, time), locked) << time;
  }
  EXPECT_FALSE(HostEditPositionIsLocked(HostEditTimecodeIndex{}, 10.0));
}

TEST(HostEditIndexTest, ExpansionRunsOnlyWhenRequestedAndOnlyGrows) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = test::AddTimecode(project, "tc-1", 10.0, 10.0);  // no length
  test::AddEvent(test::AddTrack(timecode, "track-1"), "evt-1", 5.0);
  EventHostEditBatchStats stats;
  HostEditIndexes indexes = BuildHostEditIndexes(project, nullptr, false, stats);
  HostEditTimecodeIndex& index = indexes.timecodes[0];
  EXPECT_FALSE(ExpandHostEditTimecodeBoundsOnce(index));

  index.expansionRequested = true;
  index.requestedStart = 20.0;
  index.requestedEnd = 30.0;
  // The timecode has zero length, so it first gets 3600 s from its offset: 10 + 3600 = 3610, which
  // already covers the request for 20-30.
  EXPECT_TRUE(ExpandHostEditTimecodeBoundsOnce(index));
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 10.0);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 3610.0);

  // Moving the offset from 10 to 7 adds 3 to the event's position, 5 to 8, so its absolute time
  // stays 15.
  index.requestedStart = 7.0;
  EXPECT_TRUE(ExpandHostEditTimecodeBoundsOnce(index));
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 7.0);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 3610.0);
  EXPECT_DOUBLE_EQ(timecode.tracks[0].events[0].positionSeconds, 8.0);
  EXPECT_FALSE(ExpandHostEditTimecodeBoundsOnce(index));
}

}  // namespace
}  // namespace vlt3
