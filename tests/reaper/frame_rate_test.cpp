/*
 * Checks how REAPER's project frame rate is read, matched to a preset and written back. Reading
 * yields a rate with a drop-frame flag and a validity flag, matching accepts small rounding
 * differences, and writing changes two project variables together. The fixture tests run against a
 * simulated REAPER whose project values are set or whose functions are removed beforehand.
 */
#include "reaper/frame_rate.h"

#include <gtest/gtest.h>

#include <limits>

#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

TEST(FrameRatePresetTest, MatchesReportedRatesToPresets) {
  struct Case {
    double fps;
    bool drop;
    const char* id;  // null: no match
  };
  // A rate matches within a small tolerance, but the drop flag must agree too: 60.01 finds 60,
  // while 29.85 is too far from 29.97 and 30 with drop has no preset.
  const Case cases[] = {{29.97, true, "29.97df"}, {29.975, false, "29.97nd"},
                        {23.98, false, "23.976"}, {29.85, false, nullptr},
                        {25.0, false, "25"},      {30.0, true, nullptr},
                        {24.0, false, "24"},      {60.01, false, "60"}};
  for (const Case& c : cases) {
    const ProjectFrameRatePreset* preset =
        FindMatchingProjectFrameRatePreset(ProjectFrameRate{c.fps, c.drop, true});
    if (c.id) {
      ASSERT_NE(preset, nullptr) << c.fps;
      EXPECT_STREQ(preset->id, c.id);
    } else {
      EXPECT_EQ(preset, nullptr) << c.fps;
    }
  }
  // The same 25 matched above; marked invalid, it matches nothing.
  EXPECT_EQ(FindMatchingProjectFrameRatePreset(ProjectFrameRate{25, false, false}), nullptr);
  int count = 0;
  const ProjectFrameRatePreset* presets = GetProjectFrameRatePresets(&count);
  ASSERT_EQ(count, 9);
  EXPECT_STREQ(presets[3].label, "29.97 DF");
  // Ids are case-sensitive: the stored id is "29.97df".
  EXPECT_EQ(FindProjectFrameRatePresetById("29.97DF"), nullptr);
}

class FrameRateTest : public test::ReaperHostTest {};

TEST_F(FrameRateTest, ReadsReapersRateOrTheFallback) {
  // Base 30 with drop value 1 means 29.97 drop-frame, not 30.
  Project().frameBase = 30;
  Project().frameDrop = 1;
  ProjectFrameRate rate = GetProjectFrameRate(25);
  EXPECT_NEAR(rate.framesPerSecond, 29.97, 0.001);
  EXPECT_TRUE(rate.dropFrame);
  EXPECT_TRUE(rate.valid);
  // A non-finite rate counts as unread, so the caller's 25 comes back marked invalid.
  host.SetCallResult("TimeMap_curFrameRate", std::numeric_limits<double>::infinity());
  rate = GetProjectFrameRate(25);
  EXPECT_EQ(rate.framesPerSecond, 25);
  EXPECT_FALSE(rate.valid);
  host.RemoveFunction("TimeMap_curFrameRate");
  Refetch();
  // A fallback of 0 is no usable rate either, so 30 takes its place.
  rate = GetProjectFrameRate(0);
  EXPECT_EQ(rate.framesPerSecond, 30);
  EXPECT_FALSE(rate.dropFrame);
  EXPECT_FALSE(rate.valid);
}

TEST_F(FrameRateTest, WritesBothVariablesOrNeither) {
  // 23.976 is stored as base 24 with drop value 2.
  ASSERT_TRUE(SetProjectFrameRate(*FindProjectFrameRatePresetById("23.976")));
  EXPECT_EQ(Project().frameBase, 24);
  EXPECT_EQ(Project().frameDrop, 2);
  EXPECT_TRUE(Project().dirty);

  host.HideProjectConfigVariable("projfrdrop");
  EXPECT_FALSE(SetProjectFrameRate(*FindProjectFrameRatePresetById("29.97df")));
  EXPECT_EQ(Project().frameBase, 24);  // the base was not written alone
  EXPECT_EQ(Project().frameDrop, 2);

  host.RemoveFunction("projectconfig_var_addr");
  Refetch();
  EXPECT_FALSE(SetProjectFrameRate(*FindProjectFrameRatePresetById("25")));
  EXPECT_EQ(Project().frameBase, 24);
}

}  // namespace
}  // namespace vlt3::reaper
