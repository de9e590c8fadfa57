// The pure pieces of the editing commands: the strict integer reader of typed cells, the two
// mappings between the model's marker/region mirror and REAPER's record, where a new region
// goes, the track that events made from markers land on, and the status text cut.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "main_window/command_status_text.h"
#include "main_window/marker_event_target.h"
#include "main_window/native_marker_region_mapping.h"
#include "main_window/region_add_span.h"
#include "main_window/strict_int_text.h"
#include "support/comma_locale.h"

namespace vlt3 {
namespace {

// Blanks around the number and one sign are accepted; anything left over after the digits refuses
// the whole text.
TEST(StrictIntTextTest, ReadsTheWholeTextWithinItsBounds) {
  struct Case {
    const char* text;
    int minimum;
    bool ok;
    int value;
  };
  // The minimum is inclusive: "-1" passes with minimum -1 and fails with 0. INT_MAX is still read,
  // while one more is refused instead of wrapping round. Refused rows expect 99, the value set
  // before the call.
  const std::vector<Case> cases = {
      {"12", 0, true, 12},          {"  12\t", 0, true, 12},
      {"+7", 0, true, 7},           {"-1", -1, true, -1},
      {"-1", 0, false, 99},         {"-2", -1, false, 99},
      {"12a", 0, false, 99},        {"1 2", 0, false, 99},
      {"", 0, false, 99},           {"   ", 0, false, 99},
      {"+", 0, false, 99},          {"+-1", -1, false, 99},
      {"--1", -5, false, 99},       {"0x10", 0, false, 99},
      {"1.5", 0, false, 99},        {"2147483647", 0, true, INT_MAX},
      {"2147483648", 0, false, 99}, {"99999999999999999999999", 0, false, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A preset that no accepted row produces, so the check below shows that a refused text leaves
    // the output untouched.
    int value = 99;
    EXPECT_EQ(ParseStrictInt(c.text, c.minimum, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST(NativeMarkerRegionMappingTest, RoundTripKeepsWhatOnlyTheModelHolds) {
  // Every field gets a value that differs from what a new record would normally hold, so one that
  // is dropped on the way shows up. The stored end of 9.0 disagrees with the start on purpose.
  NativeMarkerRegion record;
  record.id = "mr-4";
  record.guid = "{G}";
  record.kind = NativeMarkerRegionKind::kMarker;
  record.name = "Verse";
  record.displayNumber = 3;
  record.startSeconds = 4.5;
  record.endSeconds = 9.0;  // a marker's end is its start on REAPER's side
  record.customColor = 0x1000000 | 0x123456;
  record.displayedColor = 0x654321;
  record.laneNumber = 2;
  record.hidden = true;
  record.visible = false;
  record.uiSelected = true;
  record.state = EntityState::kLocked;
  record.trackId = "tr-a";
  record.carriedText = "kept";

  const reaper::NativeMarkerRegionProperties bridge = ToBridgeMarkerRegionProperties(record);
  EXPECT_EQ(bridge.guid, "{G}");
  EXPECT_EQ(bridge.number, 3);
  EXPECT_EQ(bridge.index, -1);
  // The kind decides the end: for a marker the start of 4.5 is sent, not the stored 9.0.
  EXPECT_EQ(bridge.end, 4.5);
  EXPECT_EQ(bridge.laneNumber, 2);
  EXPECT_TRUE(bridge.hidden);
  EXPECT_FALSE(bridge.visible);
  EXPECT_TRUE(bridge.uiSelected);

  // State, track id and carried text have no place in the bridge record. They come from the
  // previous model record, passed as the last argument; without it they would be lost on each
  // refresh from REAPER.
  const NativeMarkerRegion back = ToModelMarkerRegion(bridge, "mr-4", &record);
  EXPECT_EQ(back.state, EntityState::kLocked);
  EXPECT_EQ(back.trackId, "tr-a");
  EXPECT_EQ(back.carriedText, "kept");
  EXPECT_EQ(back.startSeconds, 4.5);
  EXPECT_EQ(back.endSeconds, 4.5);
  EXPECT_EQ(back.customColor, record.customColor);

  reaper::NativeMarkerRegionProperties region = bridge;
  region.kind = NativeMarkerRegionKind::kRegion;
  region.end = 12.0;
  // With no previous record the model-only fields take their defaults. As this one is a region,
  // its own end of 12.0 is kept.
  const NativeMarkerRegion fresh = ToModelMarkerRegion(region, "mr-9", nullptr);
  EXPECT_EQ(fresh.id, "mr-9");
  EXPECT_EQ(fresh.endSeconds, 12.0);
  EXPECT_EQ(fresh.state, EntityState::kNormal);
  EXPECT_TRUE(fresh.trackId.empty());
}

// The timecode begins at 100 s of project time. Its content ends at 24 s, set by the event, since
// the range ends at 2 + 5 = 7 s; in project time that end is 124 s.
Timecode SpanTimecode() {
  Timecode timecode;
  timecode.id = "tc";
  timecode.offsetSeconds = 100.0;
  TimecodeTrack track;
  Event last;
  last.positionSeconds = 24.0;
  track.events.push_back(last);
  timecode.tracks.push_back(track);
  TimeRange range;
  range.startSeconds = 2.0;
  range.durationSeconds = 5.0;
  timecode.ranges.push_back(range);
  return timecode;
}

TEST(RegionAddSpanTest, SelectionOrCursorBecomeTheSpan) {
  struct Case {
    const char* name;
    RegionAddTimeContext context;
    bool ok;
    double start;
    double length;
    const char* error;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Context times are project times and spans are relative to the offset of 100: 110 to 112.5
  // becomes start 10, length 2.5, and 95 to 103 is cut to 0 to 3. Without a selection the length
  // is 10 s, shortened to what is left before the content end: at 120 that is 24 - 20 = 4. At or
  // past the end the full 10 s apply again.
  const std::vector<Case> cases = {
      {"selection inside", {true, 110.0, 112.5, 0.0}, true, 10.0, 2.5, ""},
      {"selection cut at the offset", {true, 95.0, 103.0, 0.0}, true, 0.0, 3.0, ""},
      {"selection before the offset",
       {true, 90.0, 100.0, 0.0},
       false,
       0,
       0,
       "Time selection is outside the active timecode"},
      {"selection not finite",
       {true, nan, 103.0, 0.0},
       false,
       0,
       0,
       "Choose a non-empty time selection for the region"},
      {"cursor 4 s before the last event", {false, 0, 0, 120.0}, true, 20.0, 4.0, ""},
      {"cursor well before the end", {false, 0, 0, 101.0}, true, 1.0, 10.0, ""},
      {"cursor after the content", {false, 0, 0, 130.0}, true, 30.0, 10.0, ""},
      {"cursor at the content end", {false, 0, 0, 124.0}, true, 24.0, 10.0, ""},
      {"cursor before the offset",
       {false, 0, 0, 99.0},
       false,
       0,
       0,
       "Move the edit cursor inside the active timecode"},
      {"cursor not finite",
       {false, 0, 0, nan},
       false,
       0,
       0,
       "Move the edit cursor inside the active timecode"},
  };
  const Timecode timecode = SpanTimecode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new span for each row, so the zeros expected for refused rows can't be left over from the
    // row before.
    RegionAddSpan span;
    std::string error;
    EXPECT_EQ(TryResolveRegionAddSpan(timecode, c.context, span, error), c.ok);
    EXPECT_EQ(error, c.error);
    EXPECT_DOUBLE_EQ(span.start, c.start);
    EXPECT_DOUBLE_EQ(span.length, c.length);
  }
}

TEST(MarkerEventTargetTest, ActiveTrackThenRememberedThenFirstUsable) {
  ShowProject model = ShowProject::CreateEmpty();
  Timecode timecode;
  timecode.id = "tc";
  for (const char* id : {"t1", "t2", "t3"}) {
    TimecodeTrack track;
    track.id = id;
    timecode.tracks.push_back(track);
  }
  model.timecodes.push_back(timecode);
  EXPECT_EQ(ResolveMarkerEventTargetTrack(model), nullptr) << "no active timecode";

  model.selection.SetSingle(SelectionEntityKind::kTimecode, "tc");
  // Selecting the timecode makes it active without an active track. Nothing is remembered yet
  // either, so the first track is taken.
  EXPECT_EQ(ResolveMarkerEventTargetTrack(model)->id, "t1");
  model.timecodes[0].rememberedTrackId = "t3";
  EXPECT_EQ(ResolveMarkerEventTargetTrack(model)->id, "t3");
  // The remembered t3 and the first track are now disabled, so both earlier choices drop out and
  // the search moves on to t2.
  model.timecodes[0].tracks[2].state = EntityState::kDisabled;
  model.timecodes[0].tracks[0].state = EntityState::kDisabled;
  model.timecodes[0].tracks[1].state = EntityState::kLocked;
  EXPECT_EQ(ResolveMarkerEventTargetTrack(model)->id, "t2") << "locked tracks count";
  model.timecodes[0].tracks[1].state = EntityState::kDisabled;
  EXPECT_EQ(ResolveMarkerEventTargetTrack(model), nullptr);
  // t1 is still disabled here. The state is looked at only when the track has to be searched for,
  // not when the user has made one active.
  model.selection.SetSingle(SelectionEntityKind::kTrack, "t1");
  EXPECT_EQ(ResolveMarkerEventTargetTrack(model)->id, "t1") << "the active track, whatever state";
}

TEST(CommandStatusTextTest, CutsOnACharacterBoundaryAndWritesAPoint) {
  const std::string name(300, 'x');
  // The limit counts the terminating zero, so 256 leaves room for 255 bytes of text.
  EXPECT_EQ(FitStatusText(name, 256).size(), 255u);
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";  // 300 bytes of two-byte characters
  // The single leading "a" shifts the pairs so that the 255-byte cut falls between two characters:
  // 1 + 127 * 2 = 255.
  const std::string cut = FitStatusText("a" + accented, 256);
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(static_cast<unsigned char>(cut.back()), 0xA9u) << "ends after a whole character";
  EXPECT_EQ(FitStatusText("short", 256), "short");

  // Holds a comma-decimal locale until the end of the test, so the two results below show that the
  // point doesn't depend on the locale.
  test::ScopedCommaLocale comma;
  EXPECT_EQ(FormatSeconds3(12.5), "12.500");
  EXPECT_EQ(FormatSeconds3(0.0004), "0.000");
}

}  // namespace
}  // namespace vlt3
