/*
 * Builds one fixed show in memory from hand-written literals, with links between entities made by
 * id strings: events name cues, tracks name sequences, and a timecode lists its markers and
 * regions. Children are filled in first and then copied into their parent, so each local must be
 * complete before it is added. The paint test addresses timecodes, tracks and table rows by index,
 * so order and positions here are part of what it checks.
 */
#include "views_test_show.h"

namespace vlt3::test {
namespace {

// Sets only the common fields; callers change state or fade on the returned event before putting
// it in a track.
Event MakeEvent(const char* id, double position, const char* token, const char* cueId) {
  Event event;
  event.id = id;
  event.positionSeconds = position;
  event.token = token;
  event.cueId = cueId;
  return event;
}

Cue MakeCue(const char* id, double number, const char* name) {
  Cue cue;
  cue.id = id;
  cue.number = number;
  cue.name = name;
  return cue;
}

// The guid is the id in braces, so "nr1" gives "{nr1}". Markers pass the same value for start and
// end.
NativeMarkerRegion MakeNative(const char* id, NativeMarkerRegionKind kind, const char* name,
                              int number, double start, double end) {
  NativeMarkerRegion entry;
  entry.id = id;
  entry.guid = std::string("{") + id + "}";
  entry.kind = kind;
  entry.name = name;
  entry.displayNumber = number;
  entry.startSeconds = start;
  entry.endSeconds = end;
  return entry;
}

}  // namespace

ShowProject MakeViewsTestShow() {
  ShowProject show = ShowProject::CreateEmpty();

  Sequence songs;
  songs.id = "sq1";
  songs.name = "Songs";
  Cue c1 = MakeCue("c1", 1, "Intro");
  c1.fade = 2.0;
  Cue c2 = MakeCue("c2", 2, "");
  c2.delay = 0.5;
  c2.trigger = CueTrigger::kFollow;
  // Half a nanosecond: not equal to zero, yet it reads as zero at millisecond precision.
  c2.followTime = 0.0000000005;
  Cue c3 = MakeCue("c3", 3.5, "");
  c3.fadeOut = 1.5;
  c3.command = "Go+ Seq 2";
  c3.notes = "line1\nline2";
  c3.trigger = CueTrigger::kTime;
  c3.followTime = 90.0;
  songs.cues = {c1, c2, c3};
  Sequence unnamed;
  unnamed.id = "sq2";
  unnamed.cues = {MakeCue("c4", 10, "Hit")};
  Sequence unused;
  unused.id = "sq3";
  unused.name = "Unused";
  show.sequences = {songs, unnamed, unused};

  Timecode main;
  main.id = "tc1";
  main.name = "Main";
  main.frameRate = 25.0;
  main.offsetSeconds = 10.0;
  main.endSeconds = 100.0;
  TimeRange verse;
  verse.id = "rg1";
  verse.name = "Verse";
  verse.startSeconds = 0.0;
  verse.durationSeconds = 4.0;
  main.ranges = {verse};
  // Links by id to entries added near the end; "nu1" and "nu2" are left out, which keeps them
  // unassigned.
  main.markerRegionMemberships = {{"nr1"}, {"nm1"}};
  TimecodeTrack lights;
  lights.id = "trA";
  lights.name = "Lights";
  lights.color = 0xFF0000;
  lights.sequenceId = "sq1";
  lights.reaperTrackGuid = "*";
  Event e5 = MakeEvent("e5", 2.0, "Flash On", "");
  e5.fadeOverwrite = 0.25;
  lights.events = {MakeEvent("e1", 1.0, "Goto", "c1"), e5, MakeEvent("e2", 5.5, "Goto", ""),
                   MakeEvent("e6", 12.0, "Goto", "")};
  TimecodeTrack lower;
  lower.id = "trB";
  // Differs from the first track's name only in case, so a case-insensitive comparison would treat
  // the two as equal.
  lower.name = "lights";
  lower.color = 0x00FF00;
  lower.sequenceId = "sq1";
  lower.reaperTrackGuid = "{G1}";
  lower.cueAssignmentMode = TrackCueAssignmentMode::kStaticNumber;
  lower.staticCueNumber = 12.5;
  lower.defaultToken = "";
  lower.overlayExtend = true;
  Event e3 = MakeEvent("e3", 3.0, "Goto", "c2");
  e3.state = EntityState::kDisabled;
  lower.events = {e3};
  main.tracks = {lights, lower};

  Timecode second;
  second.id = "tc2";
  second.name = "Second";
  second.frameRate = 0.0;
  second.offsetSeconds = 3600.0;
  second.endSeconds = 3700.0;
  second.state = EntityState::kLocked;
  TimecodeTrack video;
  video.id = "trC";
  video.name = "Video";
  video.sequenceId = "sq2";
  video.reaperTrackGuid = "{MISSING}";
  video.state = EntityState::kLocked;
  video.cueAssignmentMode = TrackCueAssignmentMode::kNone;
  video.defaultToken = "Go";
  // Same position as e5. The paint test expects positions 1.0, 2.0, 2.0, 3.0 in its first four
  // rows, with this locked event third.
  Event e4 = MakeEvent("e4", 2.0, "Go", "c4");
  e4.state = EntityState::kLocked;
  video.events = {e4};
  second.tracks = {video};
  show.timecodes = {main, second};

  NativeMarkerRegion chorus =
      MakeNative("nr1", NativeMarkerRegionKind::kRegion, "Chorus", 3, 20.0, 30.0);
  chorus.customColor = 0x112233;
  chorus.laneNumber = 1;
  NativeMarkerRegion hidden = MakeNative("nm1", NativeMarkerRegionKind::kMarker, "", 7, 12.0, 12.0);
  hidden.displayedColor = 0x445566;
  hidden.hidden = true;
  NativeMarkerRegion loose =
      MakeNative("nu2", NativeMarkerRegionKind::kRegion, "Loose", -1, 8000.0, 8010.0);
  NativeMarkerRegion stray =
      MakeNative("nu1", NativeMarkerRegionKind::kMarker, "", -1, 9000.0, 9000.0);
  show.native_marker_regions = {chorus, hidden, loose, stray};
  // Above every number used in the ids here, the highest being 6.
  show.next_generated_id = 100;
  return show;
}

// "{G1}" matches the second track's binding, while "{MISSING}" must stay out of this list.
std::vector<ui::ReaperTrackOption> ViewsTestTrackOptions() {
  return {{"{G1}", "Drums"}, {"{G2}", "Bass"}};
}

}  // namespace vlt3::test
