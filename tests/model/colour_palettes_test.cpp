/*
 * Pins the exact colours, as 0xRRGGBB integers, that the palette generators return and the order
 * they come in. The first tests call the generators directly with a list of colours to avoid; the
 * later ones go through a project, where the colours already on a timecode's tracks and regions
 * are what gets avoided. Because the expected values are literal, a change to the candidate order
 * shows up here.
 */
#include "model/colour_palettes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddRange;
using test::AddTimecode;
using test::AddTrack;
using ::testing::ElementsAre;

TEST(ColourPalettesTest, EmptyPalettesStartWithTheGoldenColours) {
  EXPECT_THAT(GenerateSaturatedDefaultColors({}, 3), ElementsAre(0x12E012, 0xE07912, 0x1250E0));
  EXPECT_THAT(GeneratePastelDefaultColors({}, 3), ElementsAre(0xE8FAB4, 0xFAB4DD, 0xB4DDFA));
  EXPECT_TRUE(GenerateSaturatedDefaultColors({}, 0).empty());
}

TEST(ColourPalettesTest, GenerationSkipsAvoidedColoursAndEndsWhenCandidatesRunOut) {
  // The avoided colour is compared by its low 24 bits.
  EXPECT_THAT(GenerateSaturatedDefaultColors({0x12E012 | 0x7F000000}, 2),
              ElementsAre(0xE07912, 0x1250E0));

  // Far more colours are requested than there are candidates, so the call has to stop by itself
  // and return a shorter list. The set then shows that no colour was repeated to fill it.
  const std::vector<int> many = GenerateSaturatedDefaultColors({}, 20000);
  EXPECT_GT(many.size(), 15u);
  EXPECT_LT(many.size(), 20000u);
  const std::set<int> distinct(many.begin(), many.end());
  EXPECT_EQ(distinct.size(), many.size());
  EXPECT_FALSE(distinct.contains(0));
  EXPECT_FALSE(distinct.contains(0xFFFFFF));
}

TEST(ColourPalettesTest, UsedColoursListTracksThenRegionsOnceEach) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  AddTrack(timecode, "track-1").color = 0x112233;
  // A colour of 0 is left out of the used list.
  AddTrack(timecode, "track-2").color = 0;
  AddTrack(timecode, "track-3").color = 0x01112233;  // same low 24 bits
  AddRange(timecode, "rng-1", 0, 1).color = 0x445566;
  // Repeats the colour of the first track, so it is not listed a second time.
  AddRange(timecode, "rng-2", 2, 1).color = 0x112233;

  EXPECT_THAT(GetUsedColorsForTimecode(project, "tc-1"), ElementsAre(0x112233, 0x445566));
  EXPECT_TRUE(GetUsedColorsForTimecode(project, "tc-9").empty());

  const TimecodeColorPalette palette = BuildTimecodeColorPalette(project, "tc-1", 2);
  EXPECT_THAT(palette.usedColors, ElementsAre(0x112233, 0x445566));
  // Neither used colour is among the first candidates, so both palettes begin as they do for an
  // empty list.
  EXPECT_THAT(palette.saturatedColors, ElementsAre(0x12E012, 0xE07912));
  EXPECT_THAT(palette.pastelColors, ElementsAre(0xE8FAB4, 0xFAB4DD));
}

TEST(ColourPalettesTest, PastelPaletteAvoidsTheSaturatedColoursJustMade) {
  ShowProject project = ShowProject::CreateEmpty();
  AddTimecode(project, "tc-1", 0, 100);
  const TimecodeColorPalette palette = BuildTimecodeColorPalette(project, "tc-1", 40);
  // Both sizes are asserted first, since an empty palette would let the loop below pass without
  // checking a colour.
  ASSERT_EQ(palette.saturatedColors.size(), 40u);
  ASSERT_EQ(palette.pastelColors.size(), 40u);
  const std::set<int> saturated(palette.saturatedColors.begin(), palette.saturatedColors.end());
  for (const int color : palette.pastelColors) {
    EXPECT_FALSE(saturated.contains(color)) << std::hex << color;
  }
}

TEST(ColourPalettesTest, AutomaticColours) {
  ShowProject project = ShowProject::CreateEmpty();
  // With no timecode, or an id that matches none, the result is the first colour of the palette.
  EXPECT_EQ(GenerateDistinctTrackColor(project), 0x12E012);
  EXPECT_EQ(GenerateDistinctTrackColor(project, "tc-missing"), 0x12E012);
  EXPECT_EQ(GenerateDistinctRegionColor(project, "tc-missing"), 0xE8FAB4);

  // Ids count from 1 and positions from 0, so "tc-17" is the timecode at index 16.
  for (int i = 0; i < 17; ++i) {
    AddTimecode(project, "tc-" + std::to_string(i + 1), 0, 100);
  }
  EXPECT_EQ(GenerateDistinctRegionColor(project, "tc-1"), 0xE8FAB4);
  AddTrack(project.timecodes[0], "track-1").color = 0x12E012;
  EXPECT_EQ(GenerateDistinctTrackColor(project, "tc-1"), 0xE07912);
  EXPECT_EQ(GenerateDistinctTrackColor(project), 0xE07912);
  // Another timecode does not avoid the first one's colours.
  EXPECT_EQ(GenerateDistinctTrackColor(project, "tc-16"), 0x12E012);
  // Index 16 starts at slot 1, hue 210.
  EXPECT_EQ(GenerateDistinctTrackColor(project, "tc-17"), 0xE07912);
  // Here the index is passed in, and the result follows it and not the timecode's own position,
  // which is 5.
  EXPECT_EQ(GenerateDistinctTrackColor(project.timecodes[5], 16), 0xE07912);
}

}  // namespace
}  // namespace vlt3
