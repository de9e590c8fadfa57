/*
 * Checks that track ids and flat indices, counted from zero across all timecodes, map to each
 * other in both directions.
 */
#include "sync/flat_track_index.h"

#include <gtest/gtest.h>

namespace vlt3::reaper {
namespace {

TEST(FlatTrackIndexTest, CountsTracksAcrossTimecodesInModelOrder) {
  ShowProject project;
  project.timecodes.resize(3);
  project.timecodes[0].tracks.resize(2);
  project.timecodes[0].tracks[0].id = "a";
  project.timecodes[0].tracks[1].id = "b";
  // Timecode 1 stays without tracks and adds nothing to the count, so "c" gets 2 + 0 + 0 = 2.
  project.timecodes[2].tracks.resize(1);
  project.timecodes[2].tracks[0].id = "c";

  EXPECT_EQ(FindFlatTrackIndex(project, "a"), 0);
  EXPECT_EQ(FindFlatTrackIndex(project, "b"), 1);
  EXPECT_EQ(FindFlatTrackIndex(project, "c"), 2);
  EXPECT_EQ(FindFlatTrackIndex(project, "missing"), -1);
  // An empty id gives -1, like an unknown one.
  EXPECT_EQ(FindFlatTrackIndex(project, ""), -1);
  EXPECT_EQ(FindTrackIdByFlatIndex(project, 0), "a");
  EXPECT_EQ(FindTrackIdByFlatIndex(project, 2), "c");
}

}  // namespace
}  // namespace vlt3::reaper
