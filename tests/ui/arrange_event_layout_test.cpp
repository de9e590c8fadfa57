/*
 * Checks, on hand-built data without a window, how events become marker geometry on an arrange
 * view: time-to-pixel mapping, lane choice, range culling, grouping, label placement and hit
 * testing. The helpers build a small show, three stacked lanes and a 60 s view, and a test changes
 * just what its case is about before running the layout. Nothing is shared between tests, since
 * the helpers return fresh values. The expected pixels follow from the scale in the standard
 * options, 1200 px for 60 s, so 20 px per second.
 */
#include "ui/arrange_event_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace vlt3 {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// One timecode at offset 0 with a track bound to the second REAPER track, on an overlay profile.
ShowProject MakeShow() {
  ShowProject project;
  // Defaults come first because front() on the next lines needs at least one display profile in
  // the list. The mode set there matters too: under kMarkersAndRegions the layout returns no
  // items.
  project.EnsureDefaults();
  project.display_profiles.front().projectionMode = EventProjectionMode::kNone;
  project.display_profiles.front().overlayLabelFields = kEventTextToken;
  Timecode timecode;
  timecode.id = "tc-1";
  timecode.name = "Show";
  TimecodeTrack track;
  track.id = "tr-1";
  track.name = "Lights";
  track.reaperTrackGuid = "{GUID-B}";
  timecode.tracks.push_back(track);
  project.timecodes.push_back(timecode);
  return project;
}

// Appends to the first track of the first timecode without sorting, so tests can index the items
// in the order they added the events. The position counts from the timecode's start, not from the
// view's.
void AddEvent(ShowProject& project, const char* id, double position, const char* token = "Go+") {
  Event event;
  event.id = id;
  event.positionSeconds = position;
  event.token = token;
  project.timecodes[0].tracks[0].events.push_back(event);
}

// Each lane is index, top, height and GUID. They stack without gaps from 0 to 200, the band used
// by Options(), and the track from MakeShow lands on the middle one, from 60 to 140.
std::vector<ArrangeTrackExtent> Lanes() {
  return {{0, 0, 60, "{GUID-A}"}, {1, 60, 80, "{GUID-B}"}, {2, 140, 60, "{GUID-C}"}};
}

ArrangeEventLayoutOptions Options() {
  ArrangeEventLayoutOptions options;
  options.viewStart = 0;
  options.viewEnd = 60;
  options.width = 1200;
  options.bandTop = 0;
  options.bandBottom = 200;
  return options;
}

std::vector<ArrangeEventLayoutItem> Layout(const ShowProject& project,
                                           const ArrangeEventLayoutOptions& options = Options(),
                                           ArrangeEventLayoutWork* work = nullptr) {
  return BuildArrangeEventLayout(project, project.display_profiles.front(), Lanes(), options, work);
}

// Results are not clamped to the view: 61 s gives 1220, beyond the 1200 px width. A non-finite
// input, a zero width or an empty range gives 0, while a quotient too large for an int saturates
// at its limits instead of overflowing the conversion.
TEST(ArrangeEventLayoutTest, TimeToPixelCases) {
  struct Case {
    double time, start, end;
    int width;
    int expected;
  };
  const Case cases[] = {
      {30, 0, 60, 1200, 600},
      {0.025, 0, 60, 1200, 1},  // 0.5 rounds away from zero
      {-0.025, 0, 60, 1200, -1},
      {61, 0, 60, 1200, 1220},
      {kNan, 0, 60, 1200, 0},
      {30, kInf, 60, 1200, 0},
      {30, 0, 60, 0, 0},
      {30, 60, 60, 1200, 0},
      {1e300, 0, 1e-300, 1200, INT_MAX},
      {-1e300, 0, 1e-300, 1200, INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(ArrangeTimeToPixel(c.time, c.start, c.end, c.width), c.expected);
  }
}

TEST(ArrangeEventLayoutTest, PixelToTimeAndDraggedPositionCases) {
  EXPECT_DOUBLE_EQ(ArrangePixelToTime(600, 0, 60, 1200), 30.0);
  // An empty range or a zero width falls back to the view's start, 10 here, whereas a NaN start
  // comes back as NaN, so callers have to be ready for it.
  EXPECT_DOUBLE_EQ(ArrangePixelToTime(600, 10, 10, 1200), 10.0);
  EXPECT_DOUBLE_EQ(ArrangePixelToTime(600, 10, 20, 0), 10.0);
  EXPECT_TRUE(std::isnan(ArrangePixelToTime(600, kNan, 20, 1200)));
  // Mouse 610 with the marker grabbed 10 px right of its line: pixel 600 is 30 s of view time;
  // project start offset 5 and timecode offset 20 give 15 s inside the timecode.
  EXPECT_DOUBLE_EQ(ArrangeDraggedEventLocalPosition(610, 10, 0, 60, 1200, 20, 5), 15.0);
  // A NaN project offset counts as 0: 30 s of view time minus the timecode's 20 gives 10.
  EXPECT_DOUBLE_EQ(ArrangeDraggedEventLocalPosition(610, 10, 0, 60, 1200, 20, kNan), 10.0);
}

TEST(ArrangeEventLayoutTest, VisibleLaneFilterCases) {
  const std::vector<ArrangeTrackExtent> extents = {
      {0, -60, 60, "a"},  // ends at the top edge
      {1, -10, 20, "b"},  // reaches into the view
      {2, 100, 0, "c"},   // no height
      {-1, 20, 20, "d"},  // negative index with a GUID
      {-1, 20, 20, ""},   // negative index without a GUID is usable
      {3, 200, 20, "e"},  // starts at the bottom edge
  };
  const auto visible = FilterVisibleArrangeTrackExtents(extents, 200);
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0].guid, "b");
  EXPECT_EQ(visible[1].guid, "");
  // Lane "b" spans -10 to 10 and so crosses pixel 0, yet a view of height 0 still yields no lanes.
  EXPECT_TRUE(FilterVisibleArrangeTrackExtents(extents, 0).empty());
}

TEST(ArrangeEventLayoutTest, ProjectionModeAndViewCasesGiveNothing) {
  ShowProject project = MakeShow();
  AddEvent(project, "ev-1", 10);
  // The counters start above zero so that the 0 expected below shows the layout resets them even
  // when it returns early.
  ArrangeEventLayoutWork work{5, 5};
  project.display_profiles.front().projectionMode = EventProjectionMode::kMarkersAndRegions;
  EXPECT_TRUE(Layout(project, Options(), &work).empty());
  EXPECT_EQ(work.eventsConsidered, 0);
  project.display_profiles.front().projectionMode = EventProjectionMode::kNone;
  ArrangeEventLayoutOptions empty = Options();
  empty.viewStart = empty.viewEnd = 10;
  EXPECT_TRUE(Layout(project, empty).empty());
  ArrangeEventLayoutOptions narrow = Options();
  narrow.width = 0;
  EXPECT_TRUE(Layout(project, narrow).empty());
  // The same show with the standard options gives its item, so the empty results above come from
  // the changed mode, range and width and not from the show.
  EXPECT_EQ(Layout(project).size(), 1u);
}

TEST(ArrangeEventLayoutTest, RangeEdgesKeepOneNanosecondOfSlack) {
  struct Case {
    double position;
    bool kept;
  };
  const Case cases[] = {{60 + 1e-9, true}, {60 + 2e-9, false}, {-1e-9, true}, {-2e-9, false}};
  for (const Case& c : cases) {
    ShowProject project = MakeShow();
    AddEvent(project, "ev-1", c.position);
    ArrangeEventLayoutWork work;
    SCOPED_TRACE(c.position);
    EXPECT_EQ(Layout(project, Options(), &work).size(), c.kept ? 1u : 0u);
    // The event is counted as considered even when it is culled; the in-range count covers just
    // the ones kept.
    EXPECT_EQ(work.eventsConsidered, 1);
    EXPECT_EQ(work.eventsInRange, c.kept ? 1 : 0);
  }
}

// Both "*" and an empty GUID pick the topmost usable lane, by top and not by list order. A GUID
// that matches no lane yields no item rather than falling back to another lane.
TEST(ArrangeEventLayoutTest, LaneByGuidAndStarCases) {
  struct Case {
    const char* guid;
    std::vector<ArrangeTrackExtent> lanes;
    int lane;  // -2: no item
  };
  const Case cases[] = {
      {"{GUID-B}", Lanes(), 1},
      {"*", Lanes(), 0},
      {"", {{3, 40, 30, "x"}, {1, 40, 30, "y"}, {2, 90, 30, "z"}}, 1},  // equal tops: lower index
      {"*", {{0, 10, 0, "a"}, {1, 50, 30, "b"}}, 1},                    // unusable lane skipped
      {"{GUID-Z}", Lanes(), -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guid);
    ShowProject project = MakeShow();
    project.timecodes[0].tracks[0].reaperTrackGuid = c.guid;
    AddEvent(project, "ev-1", 10);
    // Called directly because Layout() is fixed to the standard lanes.
    const auto items =
        BuildArrangeEventLayout(project, project.display_profiles.front(), c.lanes, Options());
    if (c.lane == -2) {
      EXPECT_TRUE(items.empty());
    } else {
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].laneTrackIndex, c.lane);
    }
  }
}

TEST(ArrangeEventLayoutTest, GeometryOfOneMarker) {
  ShowProject project = MakeShow();
  project.timecodes[0].offsetSeconds = 5;
  project.timecodes[0].tracks[0].color = 0x112233;
  AddEvent(project, "ev-1", 10);
  ArrangeEventLayoutOptions options = Options();
  options.projectStartOffset = 3;
  options.dpi = 192;
  const auto items = Layout(project, options);
  ASSERT_EQ(items.size(), 1u);
  const ArrangeEventLayoutItem& item = items[0];
  // Timecode offset plus local position minus project start: 5 + 10 - 3 = 12 s, which at 20 px per
  // second is x 240. The dpi does not enter into x.
  EXPECT_DOUBLE_EQ(item.viewTime, 12.0);
  EXPECT_EQ(item.x, 240);
  EXPECT_EQ(item.color, 0x112233);
  EXPECT_EQ(item.laneTop, 60);
  EXPECT_EQ(item.laneBottom, 140);
  // At 192 dpi the overlay lengths double: the lane inset goes from 2 to 4 px, the gap between
  // line and label from 5 to 10, the label from 180 by 30 to 360 by 60. The lane's own top and
  // bottom are already pixels and stay as given.
  EXPECT_EQ(item.innerTop, 64);
  EXPECT_EQ(item.innerBottom, 136);
  EXPECT_EQ(item.lineTop, 64);
  EXPECT_EQ(item.labelLeft, 240 + 10);
  EXPECT_EQ(item.labelRight, 250 + 360);
  EXPECT_EQ(item.labelTop, 64);
  EXPECT_EQ(item.labelBottom, 64 + 60);
  EXPECT_EQ(item.labelText, "Go+");

  // An extended marker's line runs over the whole band, 0 to 200, without the lane's inset. A
  // track colour of 0 means no colour set, so the default is used instead of black.
  project.timecodes[0].tracks[0].overlayExtend = true;
  project.timecodes[0].tracks[0].color = 0;
  const auto extended = Layout(project, options);
  EXPECT_EQ(extended[0].lineTop, 0);
  EXPECT_EQ(extended[0].lineBottom, 200);
  EXPECT_EQ(extended[0].color, kArrangeDefaultEventColor);
}

// The chosen fields are joined with spaces, and no fields at all falls back to the token. The
// cue's name becomes the secondary text unless the label already holds it. kEventTextTimecodeId
// prints the timecode's name, "Show", and not its id "tc-1".
TEST(ArrangeEventLayoutTest, LabelFieldsCases) {
  struct Case {
    EventDisplayTextFields fields;
    const char* token;
    const char* label;
    const char* secondary;
  };
  const Case cases[] = {
      {kEventTextToken, "Goto", "Goto", "Opening"},
      {kEventTextToken | kEventTextCueNumber | kEventTextCueName, "Goto", "Goto 2.5 Opening", ""},
      {kEventTextTrackName | kEventTextTimecodeId, "Goto", "Lights Show", "Opening"},
      {kEventTextToken, "Empty", "Empty", ""},  // an empty token fires no cue
      {kEventTextSequenceName, "Goto", "Main", "Opening"},
      {0, "Goto", "Goto", "Opening"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ShowProject project = MakeShow();
    Sequence sequence;
    sequence.id = "sq-1";
    sequence.name = "Main";
    Cue cue;
    cue.id = "cu-1";
    cue.number = 2.5;
    cue.name = "Opening";
    cue.authoredFields.insert("name");
    sequence.cues.push_back(cue);
    // push_back stores a copy, so the cue has to be in the sequence before this line.
    project.sequences.push_back(sequence);
    project.timecodes[0].tracks[0].sequenceId = "sq-1";
    AddEvent(project, "ev-1", 10, c.token);
    // The event must exist before it can be given its cue. The cue is found by id within the
    // sequence that the track names.
    project.timecodes[0].tracks[0].events[0].cueId = "cu-1";
    project.display_profiles.front().overlayLabelFields = c.fields;
    const auto items = Layout(project);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].labelText, c.label);
    EXPECT_EQ(items[0].secondaryText, c.secondary);
  }
}

// At 20 px per second 10.0 s and 10.01 s give 200 and 200.2, both pixel 200. Both items stay in
// the result, but one alone is visible and speaks for the group: the first, unless another is
// hovered or selected. Its label becomes the count and its own text moves to the secondary line.
TEST(ArrangeEventLayoutTest, SamePixelEventsCollapseIntoOneGroup) {
  struct Case {
    const char* hovered;
    const char* selected;
    const char* representative;
  };
  const Case cases[] = {{"", "", "ev-1"}, {"ev-2", "", "ev-2"}, {"", "ev-2", "ev-2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.representative);
    ShowProject project = MakeShow();
    AddEvent(project, "ev-1", 10.0, "A");
    AddEvent(project, "ev-2", 10.01, "B");
    ArrangeEventLayoutOptions options = Options();
    SelectionIdSet selected;
    if (*c.selected != '\0') selected.insert(c.selected);
    // The options hold a pointer to the set, so the set has to outlive the Layout call.
    options.selectedEventIds = &selected;
    options.hoveredEventId = c.hovered;
    const auto items = Layout(project, options);
    ASSERT_EQ(items.size(), 2u);
    const ArrangeEventLayoutItem& shown = items[0].visible ? items[0] : items[1];
    EXPECT_NE(items[0].visible, items[1].visible);
    // A hidden member takes no label row from the events after it.
    EXPECT_FALSE((items[0].visible ? items[1] : items[0]).HasLabel());
    EXPECT_EQ(shown.eventId, c.representative);
    EXPECT_EQ(shown.groupCount, 2);
    EXPECT_EQ(shown.labelText, "2 events");
    EXPECT_EQ(shown.secondaryText, shown.eventId == "ev-1" ? "A" : "B");
    EXPECT_EQ(shown.hovered, *c.hovered != '\0');
    EXPECT_EQ(shown.selected, *c.selected != '\0');
  }
}

TEST(ArrangeEventLayoutTest, LabelsFlipAtTheMarginAndStopWhenRowsAreFull) {
  ShowProject project = MakeShow();
  AddEvent(project, "ev-a", 58);   // x 1160: label goes left
  AddEvent(project, "ev-b", 1.0);  // x 20
  AddEvent(project, "ev-c", 1.5);  // x 30: second row
  AddEvent(project, "ev-d", 2.0);  // x 40: lane of 80 px holds two rows of 30
  const auto items = Layout(project);
  ASSERT_EQ(items.size(), 4u);
  // To the right the label would span 1165 to 1345, past the 1200 px view, so it is mirrored to
  // the left of the line with the same 5 px gap.
  EXPECT_EQ(items[0].labelLeft, 1160 - 185);
  EXPECT_EQ(items[0].labelRight, 1160 - 5);
  EXPECT_EQ(items[1].labelLeft, 25);
  EXPECT_EQ(items[1].labelTop, 62);
  EXPECT_EQ(items[2].labelTop, 92);
  // Labels of ev-b, ev-c and ev-d overlap horizontally, so each needs its own row. Rows start at
  // 62 and 92; a third would run from 122 to 152, below the lane's inner bottom of 138, so ev-d
  // keeps its line and loses its label.
  EXPECT_FALSE(items[3].HasLabel());
  EXPECT_TRUE(items[3].visible);
}

TEST(ArrangeEventLayoutTest, HitTestCases) {
  std::vector<ArrangeEventLayoutItem> items(3);
  const int xs[] = {100, 97, 103};
  for (int i = 0; i < 3; ++i) {
    items[i].eventId = "ev-" + std::to_string(i);
    items[i].x = xs[i];
    items[i].lineTop = 10;
    items[i].lineBottom = 50;
  }
  // This marker sits exactly at x 100 and would win there if hidden items were not skipped.
  items[0].visible = false;
  struct Case {
    int x, y;
    const char* expected;
  };
  // The nearest line within 8 px wins, with 8 itself included: 89 is 8 from 97 and hits, 88 is 9
  // away and misses. At 100 both visible lines are 3 px off and the earlier item is taken.
  // Vertically the top, 10, belongs to the line and the bottom, 50, does not.
  const Case cases[] = {{100, 20, "ev-1"}, {105, 20, "ev-2"}, {89, 20, "ev-1"}, {88, 20, ""},
                        {111, 20, "ev-2"}, {112, 20, ""},     {100, 50, ""},    {100, 10, "ev-1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(HitTestArrangeEventLayout(items, c.x, c.y, 8).eventId, c.expected);
  }
}

// A Windows COLORREF keeps red in its low byte, so red and blue swap there, while SWELL's native
// colours have the same order as the track's RGB. Layout items carry the unconverted RGB, so the
// conversion must be applied once, when drawing.
TEST(ArrangeEventLayoutTest, TrackColourConvertsInOnePlace) {
  EXPECT_EQ(ArrangeNativeColorFromTrackRgb(0), kArrangeDefaultEventColor);
#ifdef _WIN32
  EXPECT_EQ(ArrangeNativeColorFromTrackRgb(0x112233), 0x332211);
#else
  EXPECT_EQ(ArrangeNativeColorFromTrackRgb(0x112233), 0x112233);
#endif
}

}  // namespace
}  // namespace vlt3
