/*
 * Checks the track wrappers against a simulated project holding three tracks, which the fixture
 * adds before each test. Lookups by index, selection and GUID are compared with the host's own
 * data. The last test takes the REAPER functions away and expects each wrapper to return an empty
 * result.
 */
#include "reaper/tracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

class TracksTest : public test::ReaperHostTest {
 protected:
  void SetUp() override {
    ReaperHostTest::SetUp();
    for (const char* name : {"Music", "Click", "Lights"}) host.AddTrack(&Project(), name);
  }
};

TEST_F(TracksTest, ReadsTracksOfTheCurrentProject) {
  ASSERT_EQ(CountTracks(), 3);
  MediaTrack* lights = GetTrack(2);
  EXPECT_EQ(GetTrackName(lights), "Lights");
  EXPECT_EQ(GetTrackGUIDString(lights), host::FormatGuid(Project().tracks[2]->guid));
  // REAPER numbers tracks from one, so the track at index 2 reports 3.
  EXPECT_EQ(GetMediaTrackInfoValue(lights, "IP_TRACKNUMBER"), 3);
  EXPECT_EQ(GetSelectedTrack(0), nullptr);
  EXPECT_TRUE(SetOnlyTrackSelected(lights));
  EXPECT_EQ(GetSelectedTrack(0), lights);
  // Index 3 is one past the last of the three tracks and gives null.
  EXPECT_EQ(GetTrack(3), nullptr);
}

TEST_F(TracksTest, TrackIndexIsOneBasedAndGuidLookupIsExact) {
  EXPECT_EQ(GetReaperTrackIndex(GetTrack(0)), 1);
  EXPECT_EQ(GetReaperTrackIndex(GetTrack(2)), 3);
  // Zero stands for no track, which is free to use because real indexes start at one.
  EXPECT_EQ(GetReaperTrackIndex(nullptr), 0);

  std::string guid = GetTrackGUIDString(GetTrack(1));
  EXPECT_EQ(FindReaperTrackByGUID(guid), GetTrack(1));
  std::string lower = guid;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Makes sure the GUID holds at least one letter; with digits alone the lower-case lookup would
  // be the exact one.
  ASSERT_NE(lower, guid);
  EXPECT_EQ(FindReaperTrackByGUID(lower), nullptr);  // REAPER prints upper case
  EXPECT_EQ(FindReaperTrackByGUID(""), nullptr);
}

TEST_F(TracksTest, LongNamesAreReadWhole) {
  // A thousand characters would come back cut short if the name were read into a small fixed
  // buffer.
  std::string name(1000, 'n');
  Project().tracks[0]->name = name;
  EXPECT_EQ(GetTrackName(GetTrack(0)), name);
}

TEST_F(TracksTest, EachWrapperFallsBackWithoutItsFunction) {
  // The track is fetched first, because GetTrack itself returns null once its function is gone.
  MediaTrack* track = GetTrack(0);
  for (const char* name :
       {"CountTracks", "GetTrack", "GetSelectedTrack", "SetOnlyTrackSelected",
        "GetMediaTrackInfo_Value", "GetTrackGUID", "guidToString", "GetSetMediaTrackInfo_String"}) {
    host.RemoveFunction(name);
  }
  // The wrappers have to look up their functions again before they notice the removal.
  Refetch();
  EXPECT_EQ(CountTracks(), 0);
  EXPECT_EQ(GetTrack(0), nullptr);
  EXPECT_EQ(GetSelectedTrack(0), nullptr);
  EXPECT_FALSE(SetOnlyTrackSelected(track));
  EXPECT_EQ(GetMediaTrackInfoValue(track, "IP_TRACKNUMBER"), 0);
  EXPECT_EQ(GetTrackGUIDString(track), "");
  EXPECT_EQ(GetTrackName(track), "");
  EXPECT_EQ(FindReaperTrackByGUID("{00000000-0000-0000-0000-000000000000}"), nullptr);
  EXPECT_EQ(GetReaperTrackIndex(track), 0);
}

}  // namespace
}  // namespace vlt3::reaper
