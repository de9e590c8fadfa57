// The navigator's rows built from a show: the sections and their order, track shortcut texts,
// marker and region labels and lengths, offset texts, and the unassigned entry.
#include "main_window/navigator_rows.h"

#include <gtest/gtest.h>

#include "model/active_entities.h"
#include "support/comma_locale.h"

namespace vlt3 {
namespace {

// Checks the rows that BuildNavigatorRows makes from shows assembled in memory, and the length
// texts of FormatNavigatorLength. Show and Native supply the input, Options supplies predictable
// callbacks, and OfKind picks out the rows of one numeric kind. In the expected values, kind 0 is
// the timecode header, 1 a timecode list entry, 2 a section heading, 3 a track, 4 an attached
// marker or region and 5 the unassigned entry.
NativeMarkerRegion Native(const std::string& id, NativeMarkerRegionKind kind, int number,
                          double start, double end, const std::string& name = "") {
  NativeMarkerRegion entry;
  entry.id = id;
  entry.guid = "{" + id + "}";
  entry.kind = kind;
  entry.displayNumber = number;
  entry.startSeconds = start;
  entry.endSeconds = end;
  entry.name = name;
  return entry;
}

// One timecode with `tracks` tracks and the given markers attached to it (ids may repeat).
ShowProject Show(int tracks, const std::vector<NativeMarkerRegion>& natives,
                 const std::vector<std::string>& attached) {
  ShowProject show = ShowProject::CreateEmpty();
  Timecode timecode;
  timecode.id = "tc-a";
  timecode.name = "Song";
  timecode.frameRate = 25.0;
  for (int n = 1; n <= tracks; ++n) {
    TimecodeTrack track;
    track.id = "tr-" + std::to_string(n);
    track.name = "Track " + std::to_string(n);
    timecode.tracks.push_back(track);
  }
  // Ids are attached without looking them up in natives, so a test can pass a repeated id or one
  // that names no region.
  for (const std::string& id : attached) timecode.markerRegionMemberships.push_back({id});
  show.timecodes.push_back(timecode);
  show.native_marker_regions = natives;
  return show;
}

// The cursor callback hands back its fallback, so the builder's own default time shows in the
// texts. The shortcut callback answers for any number, so a limit on which tracks get a shortcut
// has to come from the builder.
NavigatorRowsOptions Options() {
  NavigatorRowsOptions options;
  options.fallbackColor = 0x123456;
  options.cursor = [](double fallback) { return fallback; };
  options.trackShortcut = [](int number) { return "Shift+" + std::to_string(number); };
  return options;
}

// The result points into rows, so that vector must outlive it and stay unchanged. Passing a
// temporary works only when the result is used up in the same expression, as in the size and empty
// checks below.
std::vector<const NavigatorRow*> OfKind(const std::vector<NavigatorRow>& rows, int kind) {
  std::vector<const NavigatorRow*> found;
  for (const NavigatorRow& row : rows) {
    if (row.kind == kind) found.push_back(&row);
  }
  return found;
}

TEST(NavigatorRows, AShowWithoutTimecodesHasNoRows) {
  ShowProject show = ShowProject::CreateEmpty();
  // The marker is there to show that a native region alone, with no timecode, does not even
  // produce an unassigned entry.
  show.native_marker_regions.push_back(Native("n-1", NativeMarkerRegionKind::kMarker, 1, 2, 2));
  EXPECT_TRUE(BuildNavigatorRows(show, Options()).empty());
}

TEST(NavigatorRows, SectionsInOrderAndShortcutsOnTheFirstNineTracks) {
  const std::vector<NavigatorRow> rows = BuildNavigatorRows(Show(11, {}, {}), Options());
  std::vector<int> kinds;
  for (const NavigatorRow& row : rows) kinds.push_back(row.kind);
  std::vector<int> expected = {0, 2};
  // One header, one heading and eleven tracks fill indexes 0 to 12, which puts the second heading
  // at 13 and the timecode list entry at 14.
  expected.insert(expected.end(), 11, 3);
  expected.insert(expected.end(), {2, 1});
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(rows[0].caption, "Timecode");
  EXPECT_EQ(rows[1].label, "TRACKS");
  EXPECT_EQ(rows[13].label, "MARKERS/REGIONS");
  const std::vector<const NavigatorRow*> tracks = OfKind(rows, 3);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    SCOPED_TRACE(i);
    // The index is zero-based: 8 is track 9 and expects "Shift+9", while 9 is track 10 and expects
    // no caption.
    EXPECT_EQ(tracks[i]->caption, i < 9 ? "Shift+" + std::to_string(i + 1) : "");
    EXPECT_TRUE(tracks[i]->showStateButtons);
    EXPECT_EQ(tracks[i]->indicator.color, 0x123456u);
  }
}

TEST(NavigatorRows, MarkerAndRegionRows) {
  const std::vector<NativeMarkerRegion> natives = {
      Native("n-1", NativeMarkerRegionKind::kMarker, 3, 4, 4),
      Native("n-2", NativeMarkerRegionKind::kMarker, -1, 5, 5),
      Native("n-3", NativeMarkerRegionKind::kRegion, 2, 10, 12.5),
      Native("n-4", NativeMarkerRegionKind::kRegion, 4, 20, 20, "Chorus"),
      Native("n-5", NativeMarkerRegionKind::kMarker, 9, 5000, 5000),
  };
  // n-1 attached twice; n-5 attached nowhere and past the timecode's end.
  const ShowProject show = Show(1, natives, {"n-1", "n-2", "n-3", "n-1", "n-4", "missing"});
  struct Expected {
    std::string id;
    std::string label;
    std::string caption;
    PrimitiveIndicatorKind indicator;
  };
  // A number of -1 drops out of the label, and a name replaces kind and number altogether. The
  // caption is end minus start, 12.5 - 10 = 2.5, and stays empty for a region of zero length.
  const std::vector<Expected> expected = {
      {"n-1", "Marker 3", "", PrimitiveIndicatorKind::kTriangle},
      {"n-2", "Marker", "", PrimitiveIndicatorKind::kTriangle},
      {"n-3", "Region 2", "2.5s", PrimitiveIndicatorKind::kBar},
      {"n-4", "Chorus", "", PrimitiveIndicatorKind::kBar},
  };
  test::ScopedCommaLocale comma;
  const std::vector<NavigatorRow> rows = BuildNavigatorRows(show, Options());
  const std::vector<const NavigatorRow*> markers = OfKind(rows, 4);
  // Six memberships give four rows: the second n-1 and the unknown id add none. This must stop the
  // test on a mismatch, because the loop indexes markers by the size of expected.
  ASSERT_EQ(markers.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(markers[i]->markerRegionId, expected[i].id);
    EXPECT_EQ(markers[i]->label, expected[i].label);
    EXPECT_EQ(markers[i]->caption, expected[i].caption);
    EXPECT_EQ(markers[i]->indicator.kind, expected[i].indicator);
    EXPECT_EQ(markers[i]->indicator.color, 0x5A80A0u);
  }
  const std::vector<const NavigatorRow*> unassigned = OfKind(rows, 5);
  ASSERT_EQ(unassigned.size(), 1u);
  EXPECT_EQ(unassigned[0]->label, "Unassigned markers/regions");
  // The caption counts the regions attached to no timecode, here only n-5.
  EXPECT_EQ(unassigned[0]->caption, "1");

  // Filters and a collapsed section leave rows out.
  NavigatorRowsOptions noRegions = Options();
  noRegions.showRegions = false;
  EXPECT_EQ(OfKind(BuildNavigatorRows(show, noRegions), 4).size(), 2u);
  NavigatorRowsOptions collapsed = Options();
  collapsed.markersExpanded = false;
  collapsed.tracksExpanded = false;
  EXPECT_TRUE(OfKind(BuildNavigatorRows(show, collapsed), 4).empty());
  EXPECT_TRUE(OfKind(BuildNavigatorRows(show, collapsed), 3).empty());
}

TEST(NavigatorRows, NumberTextsReadTheSameInACommaLocale) {
  test::ScopedCommaLocale comma;
  // Without a comma locale a decimal point would be printed anyway, so a pass would prove nothing.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma locale on this machine";
  EXPECT_EQ(FormatNavigatorLength(2.5), "2.5s");
  EXPECT_EQ(FormatNavigatorLength(32.0), "32.0s");
  // Lengths are rounded to one decimal, so 0.04 still gives a text.
  EXPECT_EQ(FormatNavigatorLength(0.04), "0.0s");
}

TEST(NavigatorRows, OffsetTextsAndTheTimecodeList) {
  ShowProject show = Show(1, {}, {});
  Timecode second;
  second.id = "tc-b";
  second.name = "Encore";
  second.frameRate = 25.0;
  second.offsetSeconds = -3600.0;
  show.timecodes.push_back(second);
  show.timecodes[0].offsetSeconds = 0.0;
  // Activating the second timecode shows that the header follows the active one and not the first
  // in the show.
  SetActiveTimecode(show, "tc-b");

  const std::vector<NavigatorRow> rows = BuildNavigatorRows(show, Options());
  EXPECT_EQ(rows[0].timecodeId, "tc-b");
  EXPECT_EQ(rows[0].metaLabel, "-01:00:00.00");
  // The cursor falls back to the offset: no time into the timecode.
  EXPECT_EQ(rows[0].metaText, "00:00:00.00");
  const std::vector<const NavigatorRow*> list = OfKind(rows, 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->metaText, "00:00:00.00");
  // The list keeps the show's order, tc-a before tc-b, and only the selected flag marks the active
  // timecode.
  EXPECT_FALSE(list[0]->selected);
  EXPECT_EQ(list[1]->metaText, "-01:00:00.00");
  EXPECT_TRUE(list[1]->selected);
}

}  // namespace
}  // namespace vlt3
