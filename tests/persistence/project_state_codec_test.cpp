/*
 * Pins down the text form of a project and checks that a show survives a save and a load. The
 * first part compares exact lines for fixed shows and covers number limits, colour order,
 * mailboxes and authored names. The second part draws edits from seeded generators and applies
 * them through ExpectEditReloadsAsSaved, which demands that the text written after an edit loads
 * back to itself and that a refused edit leaves the text alone. The last test skips the edits and
 * fills the model with random loadable values. Equality is mostly judged on text, so some loaded
 * fields are also compared one by one.
 */
#include "persistence/project_state_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/cue_creation.h"
#include "model/cue_edits.h"
#include "model/cue_numbering.h"
#include "model/event_batch_edits.h"
#include "model/event_bindings.h"
#include "model/event_creation.h"
#include "model/event_edits.h"
#include "model/event_group_moves.h"
#include "model/event_host_edits.h"
#include "model/event_track_moves.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/product_id_source.h"
#include "model/property_edits.h"
#include "model/regions.h"
#include "model/show_fixture.h"
#include "model/structure_creation.h"
#include "model/structure_deletion.h"
#include "model/structure_duplication.h"
#include "model/track_batch_edits.h"
#include "model/track_order.h"
#include "model/track_sequence_binding.h"
#include "model/validation_policies.h"
#include "persistence/state_authored_fields.h"
#include "persistence/state_text_builder.h"
#include "support/comma_locale.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

// Has 22 characters. Mailbox keys are built from this text plus a suffix, and one test changes
// just the first character to get more keys of the same length.
const std::string kKey22 = "0123456789abcdefABCDEF";

// Splits at line feeds and drops them. The text must end with a line feed, as serialized text
// does, because the next line is taken to start one past the feed just found.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The first line that starts with the prefix, or "".
std::string LineStartingWith(const std::string& text, const std::string& prefix) {
  // Asking rfind to search from position 0 lets it match at the start alone, so this is a plain
  // prefix test that doesn't scan the rest of a line.
  for (const std::string& line : Lines(text)) {
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return "";
}

// Leaves the right side empty, unlike the name cell in RichMailbox, which carries a value and a
// right side that differ.
Release4BufferCell Cell(std::string value) { return Release4BufferCell{std::move(value), {}}; }

// Callers depend on the order and links of these rows. The track row names TC1 as its parent and
// follows that row; one test erases the first row to leave the track without its parent, another
// adds a cell to rows[1], and the round trip looks at rows[2]. A further row therefore belongs at
// the end.
Release4PeerMailbox RichMailbox() {
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 7;
  mailbox.generationKey = kKey22 + "-G";
  mailbox.resultKey = kKey22;
  Release4BufferRow timecode;
  timecode.kind = ProductObjectKind::kTimecode;
  timecode.identity = "TC1";
  timecode.presence = Release4BufferCell{"~n", "object"};
  timecode.cells["name"] = Release4BufferCell{"Song", "Song|2"};
  timecode.cells["offset"] = Cell("12.5");
  Release4BufferRow track;
  track.kind = ProductObjectKind::kTrack;
  track.identity = "TR1";
  track.parentIdentity = "TC1";
  track.cells["index"] = Cell("1");
  Release4BufferRow paused;
  paused.kind = ProductObjectKind::kTimecode;
  paused.identity = "TC2";
  paused.presence = Cell("paused");
  mailbox.rows = {timecode, track, paused};
  return mailbox;
}

// Two timecodes with regions, memberships, coloured tracks, events with cue ids, hints and
// fade overrides, bindings of every kind, a display profile and a mailbox with a paused row.
ShowProject RichModel() {
  ShowProject project = ShowProject::CreateEmpty();
  project.project_id = "ProjectSyncId0000000001";
  // Holds a pipe, a backslash and a line feed at once, three characters that can't stand as they
  // are inside a field and are written with a backslash escape.
  project.project_name = "Tour | 2025\\final\nv2";
  project.next_generated_id = 42;
  project.next_timecode_name_ordinal = 3;
  project.next_sequence_name_ordinal = 4;
  project.bindings = {{"reaper", "project_guid", "{P-1}"}};

  DisplayProfile profile;
  profile.id = "display-stage";
  profile.name = "Stage";
  profile.projectionMode = EventProjectionMode::kNone;
  profile.overlayFill = true;
  profile.overlayDurationStyle = OverlayDurationStyle::kStyle2;
  profile.overlayLabelFields = 63;
  profile.nativeEventScope = NativeProjectionEventScope::kActiveTimecode;
  profile.nativeLaneMode = NativeProjectionLaneMode::kSharedLane;
  profile.nativeImportEnabled = true;
  // Goes in after the profile that CreateEmpty supplies, so the stage profile has index 1 when a
  // test looks it up.
  project.display_profiles.push_back(profile);
  project.active_display_profile_id = "display-stage";

  Sequence main;
  main.id = "seq-1";
  main.name = "Main";
  main.notes = "line one\nline two";
  Cue first;
  first.id = "cue-1";
  first.number = 1;
  first.name = "Intro";
  first.fade = 2.5;
  first.fadeOut = 0;
  first.delay = 0.25;
  first.trigger = CueTrigger::kTime;
  first.followTime = 1.75;
  first.command = "Go+ Executor 1.1";
  first.notes = "warm";
  Cue second;
  second.id = "cue-2";
  second.number = 2.5;
  // Marks fade as authored although it still has its default of 0. The written names therefore
  // can't come from the values alone: the line of cue-2 ends in fade.
  second.authoredFields = {"fade"};
  main.cues = {first, second};
  Sequence other;
  other.id = "seq-2";
  other.name = "Sequence 2";
  project.sequences = {main, other};

  NativeMarkerRegion verse;
  verse.id = "mr-1";
  verse.guid = "{G-1}";
  verse.kind = NativeMarkerRegionKind::kRegion;
  verse.name = "Verse, \"one\"";
  verse.displayNumber = 3;
  verse.startSeconds = 10;
  verse.endSeconds = 40;
  // The text holds this colour with its first and third bytes exchanged and the top byte kept:
  // 0x01336699 becomes 0x01996633, which is written as 26830387. The displayed colour 0x01AABBCC
  // likewise becomes 0x01CCBBAA, written as 30194602.
  verse.customColor = 0x01336699;
  verse.displayedColor = 0x01AABBCC;
  verse.laneNumber = 2;
  verse.uiSelected = true;
  verse.state = EntityState::kLocked;
  verse.trackId = "track-2";
  verse.carriedText = "carried|text";
  // Starts as a copy of the region, and just the fields set below differ. Colours, lane, lock and
  // carried text stay shared, so a value added to verse also reaches mr-2 unless it is reset here.
  // Both times are set together because a marker is a point.
  NativeMarkerRegion drop = verse;
  drop.id = "mr-2";
  drop.guid = "{G-2}";
  drop.kind = NativeMarkerRegionKind::kMarker;
  drop.name = "Drop";
  drop.startSeconds = drop.endSeconds = 50;
  drop.trackId.clear();
  drop.hidden = true;
  drop.visible = false;
  project.native_marker_regions = {verse, drop};

  Timecode song;
  song.id = "tc-1";
  song.name = "Song";
  song.frameRate = 25;
  song.offsetSeconds = 5;
  song.endSeconds = 185.5;
  song.manualBounds = true;
  song.notes = "opener";
  song.bindings = {{"reaper", "timecode_guid", "{T-1}"}};
  song.ranges.push_back(
      TimeRange{"rng-1", "Chorus", 12, 8.25, 0x00FF0000, EntityState::kDisabled, {}});
  // Lists both native entries, the region and the marker. An event that names a native region, as
  // evt-1 does with mr-1, names one its own timecode lists here.
  song.markerRegionMemberships = {{"mr-1"}, {"mr-2"}};
  TimecodeTrack lights;
  lights.id = "track-1";
  lights.name = "Lights";
  lights.sequenceId = "seq-1";
  lights.color = 0x000000FF;
  lights.defaultToken = "Go";
  lights.cueAssignmentMode = TrackCueAssignmentMode::kStaticNumber;
  lights.staticCueNumber = 2.5;
  lights.reaperTrackGuid = "{RT-1}";
  lights.overlayExtend = true;
  lights.notes = "front";
  lights.bindings = {{"reaper", "track_guid", "{TR-1}"}};
  Event go;
  go.id = "evt-1";
  go.positionSeconds = 6;
  go.token = "Go";
  go.cueId = "cue-1";
  // The event lies at 5 + 6 = 11 seconds, between the 10 and 40 of the region it names, so the
  // stored link agrees with the times.
  go.nativeRegionId = "mr-1";
  go.fadeOverwrite = 1.5;
  go.bindings = {{"reaper", "event_projection_marker_guid", "{M-1}"},
                 {"reaper", "event_projection_region_guid", "{R-1}"}};
  Event waiting;
  waiting.id = "evt-2";
  // Is written as 1e-05 and so covers the exponent form, while the 1234567.891 of evt-3 covers a
  // number with many digits before the point.
  waiting.positionSeconds = 0.00001;
  waiting.token = "Goto";
  // The cues of seq-1 are numbered 1 and 2.5, so 7.125 names no cue. Such a target is kept as a
  // sequence and a number, and the cueId field of the line stays empty.
  waiting.cue_target_hint = CueTargetHint{"seq-1", 7.125};
  waiting.state = EntityState::kLocked;
  Event off;
  off.id = "evt-3";
  off.positionSeconds = 1234567.891;
  off.token = "Off";
  lights.events = {go, waiting, off};
  TimecodeTrack spare;
  spare.id = "track-2";
  spare.reaperTrackGuid = "*";
  song.tracks = {lights, spare};

  Timecode second_song;
  second_song.id = "tc-2";
  second_song.offsetSeconds = 200;
  second_song.endSeconds = 400;
  second_song.state = EntityState::kLocked;
  TimecodeTrack fx;
  fx.id = "track-3";
  fx.name = "FX";
  fx.sequenceId = "seq-2";
  Event flash;
  flash.id = "evt-4";
  flash.positionSeconds = 30;
  flash.token = "Flash On";
  flash.state = EntityState::kDisabled;
  fx.events = {flash};
  second_song.tracks = {fx};
  project.timecodes = {song, second_song};

  project.release4_mailboxes[kKey22 + "-P"] = RichMailbox();
  return project;
}

// Reports a failed load with EXPECT and goes on, because the ASSERT macros of gtest return without
// a value and can't be used in a function that returns a project. The status is both the failure
// message here and, through the optional pointer, something the caller can compare.
ShowProject Load(const std::string& text, std::string* statusOut = nullptr) {
  ShowProject project;
  std::string status;
  EXPECT_TRUE(ProjectStateCodec::Deserialize(text, project, status)) << status;
  if (statusOut != nullptr) *statusOut = status;
  return project;
}

// Even an empty project writes its counters and one display profile. Changing a default, a field
// or the order of fields breaks this text, and saved shows still hold the former layout, so such a
// change concerns the reader and the schema number as well as the writer.
TEST(ProjectStateCodecTest, EmptyProjectGoldenText) {
  EXPECT_EQ(ProjectStateCodec::Serialize(ShowProject::CreateEmpty()),
            "VLT3_STATE_V1\n"
            "meta|schema_version|18\n"
            "meta|project_id|project-root\n"
            "meta|project_name|Veltrac3 Project\n"
            "meta|next_generated_id|1\n"
            "meta|next_timecode_name_ordinal|1\n"
            "meta|next_sequence_name_ordinal|1\n"
            "meta|active_display_profile_id|display-default\n"
            "display_profile|display-default|Default|1|0|1|0|7|1|1|1|7|0|0|0|0\n");
}

TEST(ProjectStateCodecTest, RichModelRoundTripsByteForByte) {
  const ShowProject rich = RichModel();
  const std::string first = ProjectStateCodec::Serialize(rich);
  std::string status;
  const ShowProject loaded = Load(first, &status);
  EXPECT_EQ(status, "Loaded project model from REAPER project state");
  // Equal texts alone don't prove that a field survived: one that the writer leaves out is missing
  // from both. The checks that follow therefore compare loaded values with those set in RichModel.
  EXPECT_EQ(ProjectStateCodec::Serialize(loaded), first);

  EXPECT_EQ(loaded.project_name, rich.project_name);
  ASSERT_EQ(loaded.release4_mailboxes.size(), 1u);
  const Release4PeerMailbox& mailbox = loaded.release4_mailboxes.begin()->second;
  EXPECT_EQ(mailbox.appliedCounter, 7u);
  ASSERT_EQ(mailbox.rows.size(), 3u);
  EXPECT_EQ(mailbox.rows[0].cells.at("name").rightSide, std::optional<std::string>("Song|2"));
  EXPECT_EQ(mailbox.rows[2].presence->value, "paused");
  const Timecode& song = loaded.timecodes[0];
  EXPECT_EQ(song.tracks[0].color, 0x000000FF);
  EXPECT_EQ(song.ranges[0].color, 0x00FF0000);
  EXPECT_EQ(loaded.native_marker_regions[0].customColor, 0x01336699);
  EXPECT_EQ(loaded.native_marker_regions[0].carriedText, "carried|text");
  EXPECT_EQ(song.tracks[0].events[1].cue_target_hint->cueNumber, 7.125);
  EXPECT_EQ(song.tracks[0].events[0].bindings.size(), 2u);
  EXPECT_EQ(loaded.display_profiles[1].projectionMode, EventProjectionMode::kNone);
  EXPECT_TRUE(loaded.selection.SelectedIds(SelectionEntityKind::kEvent).empty());
}

// Sequence, cue, range, timecode, track and event lines end with the authored names in
// alphabetical order, worked out from the values as well as from the stored set. RichModel stores
// no names for cue-1, yet fadeOut is listed because its 0 differs from the unset -1, while
// delayOut, still at -1, is not. The name Sequence 2 and the token Goto are not listed either,
// unlike Main and Go.
TEST(ProjectStateCodecTest, FieldEncodings) {
  const std::string text = ProjectStateCodec::Serialize(RichModel());
  const struct {
    const char* prefix;
    const char* line;
  } cases[] = {
      {"meta|project_name|", "meta|project_name|Tour \\| 2025\\\\final\\nv2"},
      {"binding|project|", "binding|project|ProjectSyncId0000000001|reaper|project_guid|{P-1}"},
      {"display_profile|display-stage|",
       "display_profile|display-stage|Stage|0|1|1|2|63|1|1|1|7|3|1|0|1"},
      {"sequence|seq-1|", "sequence|seq-1|Main|line one\\nline two|name,notes"},
      {"cue|seq-1|cue-1|",
       "cue|seq-1|cue-1|1|Intro|2.5|0|0.25|-1|2|1.75|Go+ Executor 1.1|warm|"
       "command,delay,fade,fadeOut,followTime,name,notes,trigger"},
      {"cue|seq-1|cue-2|", "cue|seq-1|cue-2|2.5||0|-1|0|-1|0|0|||fade"},
      {"sequence|seq-2|", "sequence|seq-2|Sequence 2||"},
      {"native_marker_region|mr-1|",
       "native_marker_region|mr-1|{G-1}|1|Verse, \"one\"|3|10|40|26830387|30194602|2|0|1|1|2|"
       "track-2|carried\\|text"},
      {"range|", "range|tc-1|rng-1|Chorus|12|8.25|255|1|durationSeconds,name,startSeconds"},
      {"timecode|tc-1|",
       "timecode|tc-1|Song|25|5|185.5|1|0|opener|endSeconds,frameRate,name,notes,offsetSeconds"},
      {"binding|timecode|", "binding|timecode|tc-1|reaper|timecode_guid|{T-1}"},
      {"timecode|tc-2|", "timecode|tc-2||30|200|400|0|2||endSeconds,offsetSeconds"},
      {"track|tc-1|track-1|",
       "track|tc-1|track-1|Lights|seq-1|16711680|0|Go|front|{RT-1}|1|8|2.5|"
       "defaultToken,name,notes,sequenceId,staticCueNumber"},
      {"binding|track|", "binding|track|track-1|reaper|track_guid|{TR-1}"},
      {"event|track-1|evt-1|",
       "event|track-1|evt-1|6|Go|cue-1|||mr-1|1.5|0|cueId,fadeOverwrite,positionSeconds,token"},
      {"event|track-1|evt-2|",
       "event|track-1|evt-2|1e-05|Goto||seq-1|7.125||-1|2|cueId,positionSeconds"},
      {"event|track-1|evt-3|",
       "event|track-1|evt-3|1234567.891|Off|||||-1|0|positionSeconds,token"},
  };
  // LineStartingWith gives an empty string when nothing matches, so a record that isn't written at
  // all fails here too. It returns the first match, so each prefix has to carry enough ids to
  // single out one record.
  for (const auto& c : cases) EXPECT_EQ(LineStartingWith(text, c.prefix), c.line) << c.prefix;
  // "4:R4B1" and "1:3" in upper-case hex open the buffer of three rows.
  EXPECT_EQ(LineStartingWith(text, "release4_mailbox|")
                .rfind("release4_mailbox|" + kKey22 + "-P|7|" + kKey22 + "-G|" + kKey22 +
                           "|343A52344231313A33",
                       0),
            0u);
}

TEST(ProjectStateCodecTest, FingerprintIgnoresMailboxesOnly) {
  const ShowProject rich = RichModel();
  // Removes the mailboxes from a copy and leaves the rest as it was, so the equality below shows
  // that they don't enter the fingerprint. The same text is hashed again by hand further down.
  ShowProject withoutMailboxes = rich;
  withoutMailboxes.release4_mailboxes.clear();
  ShowProject renamed = rich;
  renamed.timecodes[0].name = "Song B";

  const std::string fingerprint = ProjectStateCodec::ComputeFingerprint(rich);
  EXPECT_EQ(fingerprint.size(), 16u);
  EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(ProjectStateCodec::ComputeFingerprint(withoutMailboxes), fingerprint);
  // A changed name has to change the fingerprint; without this check, a constant result would pass
  // the comparison above.
  EXPECT_NE(ProjectStateCodec::ComputeFingerprint(renamed), fingerprint);
  // FNV-1a 64 of the mailbox-free text.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : ProjectStateCodec::Serialize(withoutMailboxes)) {
    // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed, which
    // would flip the upper bits of the hash as well. The product wraps modulo 2^64, as unsigned
    // arithmetic does.
    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
  }
  // Room for sixteen digits and the closing zero. The format pads with zeros on the left, so a
  // small hash still gives sixteen digits, the size checked above.
  char expected[17];
  std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(hash));
  EXPECT_EQ(fingerprint, expected);
}

TEST(ProjectStateCodecTest, ColourByteOrderOfSchema17And18) {
  // Puts the same record lines under either schema number, so a difference between the two loads
  // comes from the number alone.
  const auto text = [](const char* schema) {
    return test::StateText({"native_marker_region|mr-1|{G}|0|M|1|5|5|255|16711680|-1|0|1|0|0||",
                            "timecode|tc-1||30|0|3600|0|0||", "range|tc-1|rng-1||0|0|255|0|",
                            "track|tc-1|tr-1|||255|0|Goto||*|0|1|1|"},
                           schema);
  };
  // Under 17 the stored 255 is taken as it stands. Under 18 its first and third bytes change
  // places, which gives 0x00FF0000, and the stored 16711680 becomes 255. Tracks, ranges and both
  // colours of a native entry follow the same rule.
  const ShowProject v17 = Load(text("17"));
  EXPECT_EQ(v17.timecodes[0].tracks[0].color, 255);
  EXPECT_EQ(v17.timecodes[0].ranges[0].color, 255);
  EXPECT_EQ(v17.native_marker_regions[0].customColor, 255);
  EXPECT_EQ(v17.native_marker_regions[0].displayedColor, 0x00FF0000);
  const ShowProject v18 = Load(text("18"));
  EXPECT_EQ(v18.timecodes[0].tracks[0].color, 0x00FF0000);
  EXPECT_EQ(v18.timecodes[0].ranges[0].color, 0x00FF0000);
  EXPECT_EQ(v18.native_marker_regions[0].customColor, 0x00FF0000);
  EXPECT_EQ(v18.native_marker_regions[0].displayedColor, 255);
  // A schema 17 text is written back as schema 18 with the colours exchanged.
  const std::string rewritten = ProjectStateCodec::Serialize(v17);
  // The schema number and the byte order have to change together. The track colour loaded as 255
  // goes out as 16711680 beside the number 18, so the next load turns it back into 255; with only
  // one of the two changed, the colour would be different after each save.
  EXPECT_EQ(LineStartingWith(rewritten, "meta|schema_version|"), "meta|schema_version|18");
  EXPECT_EQ(LineStartingWith(rewritten, "track|"), "track|tc-1|tr-1|||16711680|0|Goto||*|0|1|1|");
  EXPECT_EQ(ProjectStateCodec::Serialize(Load(rewritten)), rewritten);
}

TEST(ProjectStateCodecTest, ProjectionOffSurvivesSaveAndReload) {
  ShowProject project = ShowProject::CreateEmpty();
  // Off is written as 0, as the stage profile in FieldEncodings shows. A reader that took 0 for a
  // missing value and put the default in its place would turn projection on again at the next
  // load, so both modes are tried.
  project.display_profiles[0].projectionMode = EventProjectionMode::kNone;
  const ShowProject loaded = Load(ProjectStateCodec::Serialize(project));
  EXPECT_EQ(loaded.display_profiles[0].projectionMode, EventProjectionMode::kNone);
  project.display_profiles[0].projectionMode = EventProjectionMode::kMarkersAndRegions;
  EXPECT_EQ(Load(ProjectStateCodec::Serialize(project)).display_profiles[0].projectionMode,
            EventProjectionMode::kMarkersAndRegions);
}

// Which native region holds an event depends on REAPER's project time offset, which the text
// does not carry: a reload keeps the stored regions as they were, held or not.
TEST(ProjectStateCodecTest, EventNativeRegionsReloadAsStored) {
  // With a project offset of 3600, evt-1 lies at 3600 + 45 - 3600 = 45 on REAPER's timeline,
  // inside both mr-1 (40 to 50) and mr-2 (30 to 60). The loaded show has no such offset, so a
  // reader that worked out the regions afresh would look for the event at 3645 and find neither.
  ShowProject project = ShowProject::CreateEmpty();
  project.native_time_offset_seconds = 3600;
  Timecode& timecode = test::AddTimecode(project, "tc-1", 3600, 7200);
  TimecodeTrack& track = test::AddTrack(timecode, "track-1");
  test::AddEvent(track, "evt-1", 45);  // at 3645, 45 on REAPER's timeline
  test::AddEvent(track, "evt-2", 90);
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "{G-1}", 40, 50));
  project.native_marker_regions.push_back(test::StoredRegion("mr-2", "{G-2}", 30, 60));
  test::Attach(timecode, "mr-1");
  test::Attach(timecode, "mr-2");
  // Held by the later region, which it lay in first.
  track.events[0].nativeRegionId = "mr-2";
  // Returns false because nothing had to change: mr-2 still holds the event, so it isn't replaced
  // by mr-1, which holds it too. The region of evt-2 is set after this call, since 90 lies outside
  // mr-1 and the refresh is not meant to judge that link.
  ASSERT_FALSE(RefreshEventNativeRegionMemberships(project));
  // A region that does not hold the event on any timeline loads all the same.
  track.events[1].nativeRegionId = "mr-1";
  const std::string text = ProjectStateCodec::Serialize(project);

  ShowProject loaded;
  std::string status;
  ASSERT_TRUE(ProjectStateCodec::Deserialize(text, loaded, status)) << status;
  EXPECT_EQ(test::EventAt(loaded, "evt-1").nativeRegionId, "mr-2");
  EXPECT_EQ(test::EventAt(loaded, "evt-2").nativeRegionId, "mr-1");
  // The second text must carry both stored links again, including the one that no timeline
  // supports.
  EXPECT_EQ(ProjectStateCodec::Serialize(loaded), text);
}

TEST(ProjectStateCodecTest, WrittenMailboxesAreNeverDroppedOnReading) {
  ShowProject project = ShowProject::CreateEmpty();
  // Serves as the model for the mailboxes below, each of which changes one thing in a copy, so
  // that whether it is written can be put down to that one change.
  const Release4PeerMailbox good = RichMailbox();
  const auto add = [&](const std::string& peer, const Release4PeerMailbox& mailbox) {
    project.release4_mailboxes[peer] = mailbox;
  };
  add(kKey22 + "-P", good);
  // The counter is 0 and both keys are empty, as in a mailbox to which nothing has been applied.
  // This one is left out of the text.
  Release4PeerMailbox fresh = good;
  fresh.appliedCounter = 0;
  fresh.generationKey.clear();
  fresh.resultKey.clear();
  add("A123456789abcdefABCDEF-P", fresh);
  // A cue or track may be named "object"; such a mailbox is written and read back.
  Release4PeerMailbox specialValue = good;
  specialValue.rows[1].cells["name"] = Cell("object");
  add("B123456789abcdefABCDEF-P", specialValue);
  // Erasing the first row removes TC1, which the track row still names as its parent. A mailbox
  // with such a row is left out of the text.
  Release4PeerMailbox orphan = good;
  orphan.rows.erase(orphan.rows.begin());
  add("C123456789abcdefABCDEF-P", orphan);
  add("not-a-peer", good);
  Release4PeerMailbox second = good;
  // This is 2^53 - 1, the top of the range in which a double can tell every whole number from its
  // neighbours. It has to come back digit for digit.
  second.appliedCounter = 9007199254740991ULL;
  add("D123456789abcdefABCDEF-P", second);

  const std::string text = ProjectStateCodec::Serialize(project);
  std::string status;
  const ShowProject loaded = Load(text, &status);
  EXPECT_EQ(status, "Loaded project model from REAPER project state");
  // Six mailboxes went in and three come back. The fresh one, the one with the orphaned track and
  // the one under not-a-peer are left out by the writer, not lost by the reader: the status is the
  // plain success text and saving again gives the same text.
  ASSERT_EQ(loaded.release4_mailboxes.size(), 3u);
  EXPECT_EQ(loaded.release4_mailboxes.count(kKey22 + "-P"), 1u);
  EXPECT_EQ(loaded.release4_mailboxes.at("B123456789abcdefABCDEF-P").rows[1].cells.at("name").value,
            "object");
  EXPECT_EQ(loaded.release4_mailboxes.at("D123456789abcdefABCDEF-P").appliedCounter,
            9007199254740991ULL);
  EXPECT_EQ(ProjectStateCodec::Serialize(loaded), text);
}

// A cue numbered 1.5 and named Cue 1.5 has the name its number gives it, so the name field is
// written empty and the text must still be stable over a reload. Once name is in the authored set
// the same characters are written out in full, because the name then counts as chosen.
TEST(ProjectStateCodecTest, DefaultCueNameIsWrittenAsTheReaderLoadsIt) {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence sequence;
  sequence.id = "seq-1";
  Cue cue;
  cue.id = "cue-1";
  cue.number = 1.5;
  cue.name = "Cue 1.5";
  sequence.cues.push_back(cue);
  project.sequences.push_back(sequence);

  const std::string text = ProjectStateCodec::Serialize(project);
  EXPECT_EQ(LineStartingWith(text, "cue|"), "cue|seq-1|cue-1|1.5||0|-1|0|-1|0|0|||");
  EXPECT_EQ(ProjectStateCodec::Serialize(Load(text)), text);

  project.sequences[0].cues[0].authoredFields = {"name"};
  EXPECT_EQ(LineStartingWith(ProjectStateCodec::Serialize(project), "cue|"),
            "cue|seq-1|cue-1|1.5|Cue 1.5|0|-1|0|-1|0|0|||name");
}

// Cues and events whose trailing fields hold their defaults are the most common lines; each of
// those fields set on its own, -0 included, is written as it is.
TEST(ProjectStateCodecTest, EachTrailingFieldAwayFromItsDefaultIsWritten) {
  // This show is only written and never loaded, so its six cues can share the number 2 and its
  // track can hint at seq-1 without having a sequence of its own.
  ShowProject project = ShowProject::CreateEmpty();
  Sequence sequence;
  sequence.id = "seq-1";
  const auto addCue = [&sequence](const char* id, const std::function<void(Cue&)>& change) {
    Cue cue;
    cue.id = id;
    cue.number = 2;
    change(cue);
    sequence.cues.push_back(cue);
  };
  addCue("c-default", [](Cue&) {});
  addCue("c-fadeOut", [](Cue& cue) { cue.fadeOut = 0; });
  // In a comparison -0 equals 0, so delay is not listed as authored, but the sign is still
  // written. A shortcut for default values that tested with == alone would turn this field into 0.
  addCue("c-delay", [](Cue& cue) { cue.delay = -0.0; });
  addCue("c-delayOut", [](Cue& cue) { cue.delayOut = 1.25; });
  addCue("c-trigger", [](Cue& cue) { cue.trigger = CueTrigger::kFollow; });
  addCue("c-followTime", [](Cue& cue) { cue.followTime = -0.0; });
  project.sequences.push_back(sequence);
  TimecodeTrack track;
  track.id = "tr-1";
  const auto addEvent = [&track](const char* id, const std::function<void(Event&)>& change) {
    Event event;
    event.id = id;
    event.positionSeconds = 1.5;
    event.token = "Goto";
    change(event);
    track.events.push_back(event);
  };
  addEvent("e-default", [](Event&) {});
  addEvent("e-hint", [](Event& event) { event.cue_target_hint = CueTargetHint{"seq-1", 3.5}; });
  addEvent("e-region", [](Event& event) { event.nativeRegionId = "mr-1"; });
  // An unset fade is -1, so -0 counts as an override and is listed as fadeOverwrite. The -2 of the
  // next event is written as it is but not listed.
  addEvent("e-fade", [](Event& event) { event.fadeOverwrite = -0.0; });
  addEvent("e-fade2", [](Event& event) { event.fadeOverwrite = -2; });
  addEvent("e-state", [](Event& event) { event.state = EntityState::kLocked; });
  Timecode timecode;
  timecode.id = "tc-1";
  timecode.tracks.push_back(track);
  project.timecodes.push_back(timecode);

  const std::string text = ProjectStateCodec::Serialize(project);
  // Each line differs from the default one in a single trailing field and, where the change counts
  // as authored, in the list at its end. The hint fills two fields, the sequence and the number,
  // and is listed as cueId.
  for (const char* line : {
           "cue|seq-1|c-default|2||0|-1|0|-1|0|0|||",
           "cue|seq-1|c-fadeOut|2||0|0|0|-1|0|0|||fadeOut",
           "cue|seq-1|c-delay|2||0|-1|-0|-1|0|0|||",
           "cue|seq-1|c-delayOut|2||0|-1|0|1.25|0|0|||delayOut",
           "cue|seq-1|c-trigger|2||0|-1|0|-1|1|0|||trigger",
           "cue|seq-1|c-followTime|2||0|-1|0|-1|0|-0|||",
           "event|tr-1|e-default|1.5|Goto|||||-1|0|positionSeconds",
           "event|tr-1|e-hint|1.5|Goto||seq-1|3.5||-1|0|cueId,positionSeconds",
           "event|tr-1|e-region|1.5|Goto||||mr-1|-1|0|positionSeconds",
           "event|tr-1|e-fade|1.5|Goto|||||-0|0|fadeOverwrite,positionSeconds",
           "event|tr-1|e-fade2|1.5|Goto|||||-2|0|positionSeconds",
           "event|tr-1|e-state|1.5|Goto|||||-1|2|positionSeconds",
       }) {
    // The line feeds on both sides make the whole line count. Without the closing one, a default
    // line followed by stray authored names would pass as well.
    EXPECT_NE(text.find("\n" + std::string(line) + "\n"), std::string::npos) << line;
  }
}

// Cue and event lines open with their parent's id, and a mailbox line ends with its buffer:
// either may be longer than the room a line starts with.
TEST(ProjectStateCodecTest, LongParentIdsAndMailboxesReloadAsSaved) {
  ShowProject project = ShowProject::CreateEmpty();
  // Makes the parent ids of the cue and event lines over 3000 characters long, so the long part
  // comes first and the short fields have to follow it intact.
  const std::string tail(3000, 'q');
  Release4PeerMailbox mailbox = RichMailbox();
  // Adds rows until the buffer is long. The last of them, Sequence 199, is looked up after the
  // load, which shows that the end of the buffer was not cut off.
  for (int i = 0; i < 200; ++i) {
    Release4BufferRow row;
    row.kind = ProductObjectKind::kSequence;
    row.identity = "SQ" + std::to_string(i);
    row.cells["name"] = Cell("Sequence " + std::to_string(i));
    mailbox.rows.push_back(row);
  }
  project.release4_mailboxes[kKey22 + "-P"] = mailbox;
  Sequence sequence;
  sequence.id = "seq-" + tail;
  Cue cue;
  cue.id = "cue-1";
  cue.number = 1;
  sequence.cues.push_back(cue);
  project.sequences.push_back(sequence);
  TimecodeTrack track;
  track.id = "track-" + tail;
  Event event;
  event.id = "evt-1";
  event.positionSeconds = 2;
  event.token = "Goto";
  track.events.push_back(event);
  Timecode timecode;
  timecode.id = "tc-1";
  timecode.tracks.push_back(track);
  project.timecodes.push_back(timecode);

  const std::string text = ProjectStateCodec::Serialize(project);
  EXPECT_EQ(LineStartingWith(text, "cue|"), "cue|seq-" + tail + "|cue-1|1||0|-1|0|-1|0|0|||");
  EXPECT_EQ(LineStartingWith(text, "event|"),
            "event|track-" + tail + "|evt-1|2|Goto|||||-1|0|positionSeconds");
  const ShowProject loaded = Load(text);
  ASSERT_EQ(loaded.release4_mailboxes.size(), 1u);
  const std::vector<Release4BufferRow>& rows = loaded.release4_mailboxes.begin()->second.rows;
  // Must hold before the last row is read; a shorter list would make the next check look at
  // another row or at none.
  ASSERT_EQ(rows.size(), mailbox.rows.size());
  EXPECT_EQ(rows.back().cells.at("name").value, "Sequence 199");
  EXPECT_EQ(ProjectStateCodec::Serialize(loaded), text);
}

// The writer keeps the texts of the sets it has written; with more sets than it keeps, sets
// that share their first slot and names of its own beside the model's, each line still holds
// its own record's names.
TEST(ProjectStateCodecTest, EachRecordKeepsItsOwnAuthoredNamesHoweverManySetsAShowHolds) {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence sequence;
  sequence.id = "seq-1";
  constexpr std::size_t kKnown = AuthoredFieldSet::kKnownCount;
  for (std::uint32_t i = 0; i < 400; ++i) {
    Cue cue;
    cue.id = "cue-" + std::to_string(i);
    cue.number = 1 + i;
    // Scatters neighbouring values of i over the possible sets: the product wraps at 32 bits and
    // the shift keeps its top kKnown bits, one for each known name. For i = 0 the set is empty;
    // for i = 1 the product is 0x9E3779B1. The shift needs kKnown to be between 1 and 32.
    const std::uint32_t bits = (i * 2654435761u) >> (32 - kKnown);
    for (std::size_t name = 0; name < kKnown; ++name) {
      if ((bits >> name & 1u) != 0) cue.authoredFields.insert(AuthoredFieldSet::kKnownNames[name]);
    }
    // These two names don't come from the known list, and the second also has a pipe that must be
    // escaped. For some values, such as 77, both are added to the same cue.
    if (i % 7 == 0) cue.authoredFields.insert("zeta");
    if (i % 11 == 0) cue.authoredFields.insert("a|b");
    // Repeats of earlier sets, which are written from the kept texts.
    if (i % 3 == 0 && i > 0) cue.authoredFields = sequence.cues[i / 3].authoredFields;
    // By now a cue whose i is divisible by 3 has the set of cue i / 3 in place of its own draw,
    // zeta and a|b included: cue 9 has that of cue 3, which has that of cue 1. Cue 0 is excepted,
    // as no earlier cue was stored when it was built.
    sequence.cues.push_back(cue);
  }
  project.sequences.push_back(sequence);

  const std::vector<std::string> lines = Lines(ProjectStateCodec::Serialize(project));
  std::size_t cueLines = 0;
  for (const std::string& line : lines) {
    if (line.rfind("cue|", 0) != 0) continue;
    // Pairs lines with cues by position, which relies on cues being written in the order they are
    // stored. The count after the loop shows that no cue was left out.
    const Cue& cue = sequence.cues[cueLines++];
    std::string names;
    // Takes the effective names, as the writer does, and not just the stored set. They are joined
    // by commas in the order they are visited, and the pipe in a|b is escaped by hand to match the
    // text.
    EffectiveCueAuthoredFields(cue).ForEachName([&names](std::string_view name) {
      if (!names.empty()) names.push_back(',');
      names += name == "a|b" ? std::string("a\\|b") : std::string(name);
    });
    // The pipe in front ties the match to the whole last field, so a line with an extra name ahead
    // of the right ones fails. For an empty set the line need only end in a pipe.
    EXPECT_TRUE(line.ends_with("|" + names)) << line << " should end with " << names;
  }
  EXPECT_EQ(cueLines, sequence.cues.size());
}

TEST(ProjectStateCodecTest, TimesBeyondTenDigitsSurviveAReload) {
  // REAPER times carry more than ten digits; rounded independently, the event at the region's
  // start would fall outside the region and the saved show would no longer load.
  ShowProject project = ShowProject::CreateEmpty();
  NativeMarkerRegion region;
  region.id = "mr-1";
  region.guid = "{G-1}";
  region.kind = NativeMarkerRegionKind::kRegion;
  // The event starts at 9.8765432156 + 2.5 = 12.3765432156, exactly here. Cut to ten digits, the
  // region would start at 12.37654322 and the offset would be 9.876543216, which puts the event at
  // 12.376543216, four billionths of a second too early. The numbers have to keep their full
  // digits for the link to hold.
  region.startSeconds = 12.3765432156;
  region.endSeconds = 20;
  project.native_marker_regions.push_back(region);
  Timecode timecode;
  timecode.id = "tc-1";
  timecode.offsetSeconds = 9.8765432156;
  timecode.markerRegionMemberships = {{"mr-1"}};
  TimecodeTrack track;
  track.id = "track-1";
  Event event;
  event.id = "evt-1";
  event.positionSeconds = 2.5;
  event.token = "Goto";
  event.nativeRegionId = "mr-1";
  track.events.push_back(event);
  timecode.tracks.push_back(track);
  project.timecodes.push_back(timecode);

  const std::string text = ProjectStateCodec::Serialize(project);
  // The offset appears with all eleven digits, and it is the one authored name because frame rate
  // and end still have their defaults of 30 and 3600.
  EXPECT_EQ(LineStartingWith(text, "timecode|"),
            "timecode|tc-1||30|9.8765432156|3600|0|0||offsetSeconds");
  const ShowProject loaded = Load(text);
  EXPECT_EQ(loaded.timecodes[0].offsetSeconds, 9.8765432156);
  EXPECT_EQ(loaded.timecodes[0].tracks[0].events[0].nativeRegionId, "mr-1");
  EXPECT_EQ(ProjectStateCodec::Serialize(loaded), text);
}

TEST(ProjectStateCodecTest, EveryFiniteTimeReadsBackToTheSameText) {
  // REAPER may hand over any finite time, one below the smallest normal double included; the
  // reader refuses such a number, so it must reach the text as the zero of its sign.
  struct Case {
    double value;
    double loaded;
  };
  // The smallest normal double is where the text changes behaviour: this value comes back as it
  // is, while the smaller 1e-310 comes back as zero. The largest finite double closes the range at
  // the other end.
  const double kSmallestNormal = std::numeric_limits<double>::min();
  const double kLargest = std::numeric_limits<double>::max();
  const Case cases[] = {
      {0.0, 0.0},
      {-0.0, -0.0},
      {kSmallestNormal, kSmallestNormal},
      {1e-310, 0.0},
      {std::numeric_limits<double>::denorm_min(), 0.0},
      {-1e-310, -0.0},
      {0.1 + 0.2, 0.1 + 0.2},
      {0.0009765625, 0.0009765625},
      {9999999.9995, 9999999.9995},
      {kLargest, kLargest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ShowProject project = ShowProject::CreateEmpty();
    NativeMarkerRegion marker;
    marker.id = "mr-1";
    marker.guid = "{G-1}";
    // A marker is a point, so its start and end get the same value. That value also goes into the
    // event's position below, so times are tested in two kinds of record.
    marker.startSeconds = marker.endSeconds = c.value;
    project.native_marker_regions.push_back(marker);
    Timecode timecode;
    timecode.id = "tc-1";
    TimecodeTrack track;
    track.id = "track-1";
    Event event;
    event.id = "evt-1";
    event.token = "Goto";
    event.positionSeconds = c.value;
    track.events.push_back(event);
    timecode.tracks.push_back(track);
    project.timecodes.push_back(timecode);

    const std::string text = ProjectStateCodec::Serialize(project);
    ShowProject loaded;
    std::string status;
    ASSERT_TRUE(ProjectStateCodec::Deserialize(text, loaded, status)) << status << "\n" << text;
    for (const double time : {loaded.native_marker_regions[0].startSeconds,
                              loaded.timecodes[0].tracks[0].events[0].positionSeconds}) {
      EXPECT_EQ(time, c.loaded);
      // Needed beside the equality above, because -0 and 0 compare as equal and a lost sign would
      // go unseen.
      EXPECT_EQ(std::signbit(time), std::signbit(c.loaded));
    }
    // Compares the second text with the first, in which a tiny time already stands as zero. The
    // reload can therefore differ from the original model and still be stable.
    EXPECT_EQ(ProjectStateCodec::Serialize(loaded), text);
  }
}

// A time below the smallest normal reaches the text as 0; a timecode's end there must still
// come back after its offset, or the show never loads again.
TEST(ProjectStateCodecTest, ATimecodeEndBelowTheSmallestNormalStaysAfterItsOffset) {
  const double kTiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    double offset;
    double end;
  };
  // In the first two cases and the last, the end is a tiny number that would be written as 0
  // beside an offset of 0 or -0. In the third both are tiny and would both become 0. Either way
  // the timecode would end where it starts.
  const Case cases[] = {{0.0, kTiny}, {0.0, 1e-310}, {kTiny, 1e-310}, {-0.0, 1e-310}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << " " << c.end);
    ShowProject project = ShowProject::CreateEmpty();
    test::AddTimecode(project, "tc-1", 0, 60);
    // Goes through the model's own edit, which must accept these bounds and keep the end exactly
    // as given. What keeps offset and end apart therefore has to happen on the way through the
    // text.
    ASSERT_TRUE(SetTimecodeBounds(project, "tc-1", c.offset, c.end, true).error.empty());
    ASSERT_EQ(project.timecodes[0].endSeconds, c.end);

    const std::string text = ProjectStateCodec::Serialize(project);
    ShowProject loaded;
    std::string status;
    ASSERT_TRUE(ProjectStateCodec::Deserialize(text, loaded, status)) << status;
    // Checks the order and not the value, since an end this small can't come back unchanged. The
    // second save must then give the same text, so the correction is made once and doesn't move
    // the end further at each save.
    EXPECT_LT(loaded.timecodes[0].offsetSeconds, loaded.timecodes[0].endSeconds);
    EXPECT_EQ(ProjectStateCodec::Serialize(loaded), text);
  }
}

TEST(ProjectStateCodecTest, NumberTextIgnoresACommaLocale) {
  const ShowProject rich = RichModel();
  // Written before the locale changes, so it is the yardstick both for writing and for reading
  // under the comma locale.
  const std::string reference = ProjectStateCodec::Serialize(rich);
  test::ScopedCommaLocale comma;
  // Has to be tested at run time because the set of installed locales differs between machines.
  // Without such a locale the checks below would pass while testing nothing.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma decimal locale on this machine";
  EXPECT_EQ(ProjectStateCodec::Serialize(rich), reference);
  const ShowProject loaded = Load(reference);
  // A reader that followed the locale would stop at the point and give 185 here, so the numbers
  // chosen all have digits after it.
  EXPECT_EQ(loaded.timecodes[0].endSeconds, 185.5);
  EXPECT_EQ(loaded.timecodes[0].tracks[0].events[2].positionSeconds, 1234567.891);
  EXPECT_EQ(loaded.sequences[0].cues[1].number, 2.5);
  EXPECT_EQ(ProjectStateCodec::Serialize(loaded), reference);
}

// Whatever typed or peer value a property edit takes, binding, batch or reorder accepts, the show
// it leaves must save and load back as it was; a refusal leaves the saved text as it was.
// The refusal text of an edit of the show, empty when it was made.
using ShowEdit = std::function<std::string(ShowProject&)>;

// Makes one edit: a refused edit leaves the text as it was, and the text the show then writes
// loads back to itself. That text goes to `after`.
void ExpectEditReloadsAsSaved(ShowProject& project, const ShowEdit& edit, std::string& after) {
  // The text before the edit is the only witness of what a refused edit touched. State that isn't
  // written, such as the selection, may change without being noticed here.
  const std::string before = ProjectStateCodec::Serialize(project);
  const std::string refusal = edit(project);
  // Assigned before the first ASSERT, so the caller has the text even when a check fails. It goes
  // out through a parameter because the ASSERT macros need a function that returns void.
  after = ProjectStateCodec::Serialize(project);
  if (!refusal.empty()) {
    ASSERT_EQ(after, before) << refusal;
  }
  // Loads into a fresh project and leaves the edited one alone, so the next edit starts from the
  // model as the edits made it and not from one tidied by the reader. A refused edit gets this
  // check as well.
  ShowProject loaded;
  std::string status;
  ASSERT_TRUE(ProjectStateCodec::Deserialize(after, loaded, status)) << status << "\n" << after;
  ASSERT_EQ(ProjectStateCodec::Serialize(loaded), after);
}

// `steps` edits drawn at random from `edits`, each reloading as saved and leaving the model sound,
// and the identity index too when one is given.
void ExpectRandomEditsReloadAsSaved(ShowProject& project, const std::vector<ShowEdit>& edits,
                                    std::mt19937& random, int round, int steps,
                                    const ModelMutationContext* context = nullptr) {
  // The generator is passed by reference and moves on with every draw, so a failing step can be
  // repeated only by replaying the ones before it. The project also carries over from step to
  // step, which lets later edits meet what earlier ones left behind.
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(::testing::Message() << "round " << round << " step " << step);
    std::string after;
    // A fatal failure inside a helper leaves only that helper. This macro passes it on, so the
    // walk stops at the first bad step and the trace names its round and number.
    ASSERT_NO_FATAL_FAILURE(
        ExpectEditReloadsAsSaved(project, edits[random() % edits.size()], after));
    ASSERT_TRUE(test::CheckModelInvariants(project));
    // The index has to agree with the model after refused edits too, since the next edit finds its
    // records through it.
    if (context != nullptr) {
      ASSERT_TRUE(context->IsValid());
    }
  }
}

TEST(ProjectStateCodecTest, EditedShowsReloadAsTheyWereSaved) {
  using namespace test;
  const double kInf = std::numeric_limits<double>::infinity();
  // Mixes usable values with infinities, NaN, -0, negatives and values close to a rounding edge,
  // such as 0.004 and 0.006 on either side of half a hundredth. Which of them an edit refuses is
  // not stated here; both outcomes are checked.
  const std::vector<double> numbers = {
      0,           -0.0, -1,    0.004, 0.006, 0.0005,       1e-9,      12.3456, 9999.999, 9999.9996,
      1209600.004, 2e6,  1e300, kInf,  -kInf, std::nan(""), 0.1 + 0.2, 29.97,   35,       130};
  // Besides plain names these hold the field separator and the escape character, control
  // characters, a byte that is never valid in UTF-8 (\xff), a valid two-byte letter repeated, a
  // three-byte sequence cut after two bytes (\xe2\x82), and a lower-case spelling of a token.
  const std::vector<std::string> texts = {"",
                                          "Keys",
                                          "a|b\\c",
                                          "tab\there",
                                          "line\nbreak",
                                          "\x01",
                                          "\xff",
                                          "\xc3\xa9t\xc3\xa9",
                                          "\xe2\x82",
                                          "go",
                                          "Flash On",
                                          "*",
                                          std::string(2000, 'x')};
  const std::vector<int> colors = {0, -1, 0x12E012, 0x0112E012, INT32_MIN, INT32_MAX, 0xE07912};
  // The last id belongs to no record, so some edits are sure to have nothing to work on and must
  // leave the text unchanged.
  const std::vector<std::string> trackIds = {"track-A", "track-B", "track-C", "track-D", "gone"};
  const std::vector<std::string> sequenceIds = {"seq-1", "seq-2", "seq-3", "", "gone"};
  const std::vector<std::string> timecodeIds = {"tc-1", "tc-2"};
  const std::vector<std::string> rangeIds = {"rng-1", "rng-2"};

  // A fixed seed gives the same numbers in every run. Where one call draws several arguments,
  // though, the compiler chooses which is drawn first, so two compilers may walk through different
  // edits.
  std::mt19937 random(29);
  // Divides by the size of the list, so the list must not be empty.
  auto pick = [&random](const auto& values) { return values[random() % values.size()]; };
  // Gives zero to three ids, in which the same track can appear twice and gone can appear among
  // real ones, so batches meet empty, repeated and partly unknown input.
  auto someTracks = [&] {
    std::vector<std::string> ids;
    for (int k = static_cast<int>(random() % 4); k > 0; --k) ids.push_back(pick(trackIds));
    return ids;
  };
  // Draws 0 to 3, one more than the 0 to 2 used in the test of loadable shows, so a state outside
  // that set has to be refused or else still reload.
  auto state = [&random] { return static_cast<EntityState>(random() % 4); };
  auto single = [](const ModelMutationResult& result) { return result.error; };
  // A batch counts as refused only if it edited no track at all. When some were edited and others
  // skipped, the text may change and only the reload is checked.
  auto batch = [](const TrackBatchMutationResult& result) {
    return result.editedIds.empty() ? result.status : std::string();
  };
  const std::vector<ShowEdit> edits = {
      [&](ShowProject& p) { return single(SetTrackName(p, pick(trackIds), pick(texts))); },
      [&](ShowProject& p) { return single(SetTrackNotes(p, pick(trackIds), pick(texts))); },
      [&](ShowProject& p) { return single(SetTimecodeName(p, pick(timecodeIds), pick(texts))); },
      [&](ShowProject& p) { return single(SetTimeRangeName(p, pick(rangeIds), pick(texts))); },
      [&](ShowProject& p) { return single(SetSequenceNotes(p, pick(sequenceIds), pick(texts))); },
      [&](ShowProject& p) { return single(SetTrackDefaultToken(p, pick(trackIds), pick(texts))); },
      [&](ShowProject& p) {
        return single(SetTrackReaperTrackGuid(p, pick(trackIds), pick(texts)));
      },
      [&](ShowProject& p) { return single(SetTrackColor(p, pick(trackIds), pick(colors))); },
      [&](ShowProject& p) { return single(SetTimeRangeColor(p, pick(rangeIds), pick(colors))); },
      [&](ShowProject& p) {
        // Covers 0 to 8, where 8 is the number written for a static cue number. The number
        // argument is drawn for every mode, including those that may have no use for it.
        const auto mode = static_cast<TrackCueAssignmentMode>(random() % 9);
        return single(SetTrackCueAssignment(p, pick(trackIds), mode, pick(numbers)));
      },
      [&](ShowProject& p) {
        return single(SetTimecodeOffset(p, pick(timecodeIds), pick(numbers)));
      },
      [&](ShowProject& p) { return single(SetTimecodeEnd(p, pick(timecodeIds), pick(numbers))); },
      [&](ShowProject& p) {
        return single(SetTimecodeOffsetPreserveLocalContent(p, pick(timecodeIds), pick(numbers)));
      },
      [&](ShowProject& p) { return single(SetTimeRangeStart(p, pick(rangeIds), pick(numbers))); },
      [&](ShowProject& p) { return single(SetTimeRangeEnd(p, pick(rangeIds), pick(numbers))); },
      [&](ShowProject& p) {
        return single(SetTimeRangeDuration(p, pick(rangeIds), pick(numbers)));
      },
      [&](ShowProject& p) { return single(SetTimeRangeState(p, pick(rangeIds), state())); },
      [&](ShowProject& p) { return single(SetTimecodeState(p, pick(timecodeIds), state())); },
      [&](ShowProject& p) { return batch(SetSelectedTrackStates(p, someTracks(), state())); },
      [&](ShowProject& p) {
        return batch(SetSelectedTrackSequenceIds(p, someTracks(), pick(sequenceIds)));
      },
      [&](ShowProject& p) { return batch(SetSelectedTrackColors(p, someTracks(), pick(colors))); },
      [&](ShowProject& p) {
        // Any skipped track turns this into a refusal, so a reorder has to be all or nothing: if
        // one track can't move, the order in the text must be as it was.
        const auto direction = random() % 2 ? TrackMoveDirection::kUp : TrackMoveDirection::kDown;
        const TrackReorderResult result = MoveSelectedTracks(p, someTracks(), direction);
        return result.skippedIds.empty() ? std::string() : result.status;
      },
      [&](ShowProject& p) {
        // The selection is replaced between the two texts that are compared. A refused delete must
        // still leave them equal, which holds because the selection is not part of the text.
        p.selection.SetSelection(SelectionEntityKind::kSequence,
                                 {pick(sequenceIds), pick(sequenceIds)}, "", "");
        const SequenceDeleteResult result = DeleteSelectedSequences(p, p.selection);
        return result.changed ? std::string() : result.status;
      },
      [&](ShowProject& p) { return single(DeleteSequenceById(p, pick(sequenceIds))); },
      [&](ShowProject& p) {
        // The outcome is not looked at, and an empty refusal skips the comparison with the text
        // before. The reload is still checked.
        DeleteTimeRange(p, pick(rangeIds));
        return std::string();
      },
  };

  // Each round starts from the same show but goes on with the same generator, so the 60 rounds of
  // 30 steps take different paths. Starting afresh keeps deletes from wearing the show down to
  // nothing.
  for (int round = 0; round < 60; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    AddSequence(project, "seq-1", {{"cue-1", 1}, {"cue-2", 2}, {"cue-3", 3}});
    AddSequence(project, "seq-2", {{"cue-10", 10}, {"cue-20", 20}});
    AddSequence(project, "seq-3");
    Timecode& song = AddTimecode(project, "tc-1", 100, 200);
    // The reference is used for its events before the next track is added to the song, because
    // growing the list of tracks may move them.
    TimecodeTrack& lead = AddTrack(song, "track-A", "seq-1");
    AddEvent(lead, "evt-1", 20, "Go", "cue-2");
    AddEvent(lead, "evt-2", 15, "Flash On");
    // No cue in seq-1 has the number 5, so this event waits on a hint. Edits that change or delete
    // the sequence have to deal with it as well as with the real cue links of the other events.
    AddEvent(lead, "evt-3", 35).cue_target_hint = CueTargetHint{"seq-1", 5};
    AddEvent(AddTrack(song, "track-B", "seq-1"), "evt-4", 32, "Goto", "cue-3");
    AddTrack(song, "track-C", "seq-2");
    AddRange(song, "rng-1", 30, 10);
    Timecode& intro = AddTimecode(project, "tc-2", 0, 60);
    AddEvent(AddTrack(intro, "track-D", "seq-2"), "evt-5", 4, "Go", "cue-10");
    AddRange(intro, "rng-2", 1, 5);
    project.native_marker_regions.push_back(StoredRegion("mr-1", "{G-1}", 128, 136));
    // Reaches the timecode through its index and not through song, since adding tc-2 may have
    // moved it.
    Attach(project.timecodes[0], "mr-1");
    PutNativeEntriesUnderTimeOffset(project, 2);
    // Comes last, when events, regions and time offset are in place, so the edits start from
    // region links that fit the times.
    RefreshEventNativeRegionMemberships(project);

    ASSERT_NO_FATAL_FAILURE(ExpectRandomEditsReloadAsSaved(project, edits, random, round, 30));
  }
}

// The same for building and copying the structure: copies of timecodes, tracks and sequences,
// shared sequences, locked and disabled records among them, and names and bounds at the edges.
TEST(ProjectStateCodecTest, CreatedAndCopiedStructureReloadsAsSaved) {
  using namespace test;
  const double kInf = std::numeric_limits<double>::infinity();
  // Some values lie 5e-10 to either side of 3600, the end a timecode has when none is set, and
  // others far above it. Bounds drawn as a pair may thus be equal, reversed or almost equal.
  const std::vector<double> times = {
      0,       -0.0,     1e-9,         5e-10,        0.004,
      12.3456, 3599.995, 3600 - 5e-10, 3600 + 5e-10, 1209600.004,
      1e15,    1e300,    kInf,         std::nan(""), std::numeric_limits<double>::max()};
  // Several names already look like the result of a copy or of automatic naming, with a number,
  // with leading zeros or with a high count, so a copy has to find a free name beside them. The
  // last entry is built with a length because a plain literal would end at its zero byte.
  const std::vector<std::string> texts = {"",
                                          "Intro copy",
                                          "Intro copy 99999",
                                          " Pad ",
                                          "Track 3",
                                          "REAPER Timecode 1",
                                          "Sequence",
                                          "Kick Copy",
                                          "x copy 007",
                                          "a|b\\c",
                                          "tab\there",
                                          "line\nbreak",
                                          "cr\rlf",
                                          "\xff",
                                          "\xc3\xa9 copy",
                                          std::string(2000, 'y'),
                                          std::string("n\0l", 3)};
  const std::vector<std::string> tokens = {"Go", "Goto", "Off", "Flash On"};

  for (int round = 0; round < 40; ++round) {
    // The seed is the round number, so a failing round can be run by itself without the rounds
    // before it.
    std::mt19937 random(round);
    auto pick = [&random](const auto& values) { return values[random() % values.size()]; };
    ShowProject project = ShowProject::CreateEmpty();
    ModelMutationContext context(project, NumberedProductIds());
    // Refers to the selection inside the project, so an edit selects in the same show that it then
    // changes.
    SelectionModel& selection = project.selection;
    // Gives the otherwise empty show a first structure, so the early steps have something to copy,
    // rename and delete.
    ASSERT_TRUE(EnsureDefaultProjectStructure(project, context));
    // Ids of every record of a kind, plus one that names none.
    auto ids = [&](auto&& each) {
      // The id that matches nothing also keeps the list from being empty, which pick relies on.
      // The list is built anew at each call, so it follows what earlier steps created and deleted.
      std::vector<std::string> found = {"gone"};
      for (const Timecode& timecode : project.timecodes) each(timecode, found);
      return found;
    };
    auto timecodeId = [&] {
      return pick(ids([](const Timecode& t, auto& out) { out.push_back(t.id); }));
    };
    auto trackId = [&] {
      return pick(ids([](const Timecode& t, auto& out) {
        for (const TimecodeTrack& track : t.tracks) out.push_back(track.id);
      }));
    };
    auto eventId = [&] {
      return pick(ids([](const Timecode& t, auto& out) {
        for (const TimecodeTrack& track : t.tracks) {
          for (const Event& event : track.events) out.push_back(event.id);
        }
      }));
    };
    auto sequenceId = [&] {
      // The deletes below can leave the show without sequences, and picking from an empty list
      // would divide by zero.
      return project.sequences.empty() ? std::string("gone") : pick(project.sequences).id;
    };
    auto state = [&random] { return static_cast<EntityState>(random() % 3); };
    // The calls report in different result types. This helper and the next two turn each into the
    // refusal text that the check expects, with an empty text for an edit that was made.
    auto created = [](const ModelCreateResult& result) {
      return result.created ? std::string() : result.message;
    };
    auto copied = [](const auto& result) { return result.changed ? std::string() : result.status; };
    auto single = [](const ModelMutationResult& result) { return result.error; };
    const std::vector<ShowEdit> edits = {
        [&](ShowProject& p) { return created(AddTimecodeToProject(p, context, selection)); },
        [&](ShowProject& p) {
          return created(AddTrackToTimecode(p, context, selection, timecodeId()));
        },
        [&](ShowProject& p) { return created(AddSequenceToProject(p, context, selection)); },
        [&](ShowProject& p) {
          return created(
              AddRegionToTimecode(p, selection, timecodeId(), pick(times), pick(times), 0));
        },
        [&](ShowProject& p) {
          // Asks for cue 1, 2 or 3, or for none. With so few numbers the same cue is soon asked
          // for again, so both new and existing cues are met.
          const std::optional<double> number =
              random() % 2 ? std::optional<double>(1 + random() % 3) : std::nullopt;
          return AddEventWithCue(p, context, trackId(), 1 + random() % 50, pick(tokens), number)
                     ? std::string()
                     : std::string("no event");
        },
        [&](ShowProject& p) {
          // The two draws may give the same timecode twice, or the id that names none, so the copy
          // also has to cope with repeated and unknown ids.
          selection.SetSelection(SelectionEntityKind::kTimecode, {timecodeId(), timecodeId()}, "",
                                 "");
          return copied(DuplicateSelectedTimecodes(p, context, selection));
        },
        [&](ShowProject& p) {
          selection.SetSelection(SelectionEntityKind::kSequence, {sequenceId(), sequenceId()}, "",
                                 "");
          return copied(DuplicateSelectedSequences(p, context, selection));
        },
        [&](ShowProject& p) {
          return copied(DuplicateSelectedTracks(p, context, selection, {trackId(), trackId()}));
        },
        [&](ShowProject& p) {
          return single(SetTimecodeName(p, context, timecodeId(), pick(texts)));
        },
        [&](ShowProject& p) { return single(SetTrackName(p, context, trackId(), pick(texts))); },
        [&](ShowProject& p) {
          return single(SetSequenceName(p, context, sequenceId(), pick(texts)));
        },
        [&](ShowProject& p) { return single(SetTrackNotes(p, trackId(), pick(texts))); },
        [&](ShowProject& p) { return single(SetTrackReaperTrackGuid(p, trackId(), pick(texts))); },
        [&](ShowProject& p) { return single(SetTimecodeState(p, timecodeId(), state())); },
        [&](ShowProject& p) { return single(SetTrackState(p, trackId(), state())); },
        [&](ShowProject& p) { return single(SetEventState(p, eventId(), state())); },
        [&](ShowProject& p) {
          return single(SetTimecodeBounds(p, timecodeId(), pick(times), pick(times), true));
        },
        [&](ShowProject& p) {
          return single(
              SetTimecodeOffsetPreserveLocalContent(p, context, timecodeId(), pick(times)));
        },
        [&](ShowProject& p) { return single(SetTimecodeFrameRate(p, timecodeId(), pick(times))); },
        [&](ShowProject& p) {
          // Only three ids are possible, so later calls often ask for one that is taken and have
          // to be refused without a trace in the text. The same goes for the tracks below.
          return single(CreateTimecodeWithId(p, context, "ext-tc-" + std::to_string(random() % 3),
                                             pick(texts), pick(times)));
        },
        [&](ShowProject& p) {
          return single(CreateTrackWithId(p, context, timecodeId(),
                                          "ext-track-" + std::to_string(random() % 3), pick(texts),
                                          sequenceId()));
        },
        [&](ShowProject& p) {
          selection.SetSelection(SelectionEntityKind::kTimecode, {timecodeId(), timecodeId()}, "",
                                 "");
          return copied(DeleteSelectedTimecodes(p, context, selection));
        },
        [&](ShowProject& p) {
          return copied(DeleteSelectedTracks(p, context, selection, {trackId(), trackId()}));
        },
        [&](ShowProject& p) { return single(DeleteTrackById(p, context, trackId())); },
        [&](ShowProject& p) {
          DeleteTimeRange(p, pick(ids([](const Timecode& t, auto& out) {
                            for (const TimeRange& range : t.ranges) out.push_back(range.id);
                          })));
          return std::string();
        },
        [&](ShowProject& p) {
          selection.SetSelection(SelectionEntityKind::kSequence, {sequenceId(), sequenceId()}, "",
                                 "");
          return copied(DeleteSelectedSequences(p, context, selection));
        },
        [&](ShowProject& p) {
          const auto direction = random() % 2 ? TrackMoveDirection::kUp : TrackMoveDirection::kDown;
          const TrackReorderResult result =
              MoveSelectedTracks(p, {trackId(), trackId()}, direction);
          return result.skippedIds.empty() ? std::string() : result.status;
        },
    };
    // Runs 40 steps on a show that can grow through copies of copies and shrink again through
    // deletes, and each state along the way is saved and loaded.
    ASSERT_NO_FATAL_FAILURE(ExpectRandomEditsReloadAsSaved(project, edits, random, round, 40));
  }
}

// The same for the edits of sequences, cues, events, their bindings, the display profile and the
// native marker/region mirror, with names that look like default names and times at the edges.
TEST(ProjectStateCodecTest, CueAndEventEditsReloadAsTheyWereSaved) {
  using namespace test;
  const double kInf = std::numeric_limits<double>::infinity();
  // Holds values at several edges at once: 0.0004 and 0.0005 around half a thousandth, 9999.999
  // and 10000 around the end of the cue numbers, 1e-310 below the smallest normal double, and a
  // value with fifteen digits.
  const std::vector<double> numbers = {0,
                                       -0.0,
                                       -1,
                                       -0.5,
                                       0.001,
                                       0.0004,
                                       0.0005,
                                       1e-300,
                                       1e-310,
                                       1.0005,
                                       2.5,
                                       3,
                                       9999.999,
                                       10000,
                                       1e7,
                                       1209600,
                                       1209600.004,
                                       1e300,
                                       kInf,
                                       -kInf,
                                       std::nan(""),
                                       0.1 + 0.2,
                                       12.3456789012345};
  // Names of the form Cue 2.5 match what a cue's number gives and may be written as empty, so
  // renaming and renumbering have to agree on them. The entry \\n is a backslash and an n, not a
  // line feed, and has to come back as two characters. The one with a comma resembles a list of
  // authored names.
  const std::vector<std::string> texts = {"",
                                          "Keys",
                                          "Cue 1",
                                          "Cue 2.5",
                                          "Cue 3",
                                          "Cue ",
                                          "REAPER Sequence 1",
                                          "Sequence 2",
                                          "a|b\\c",
                                          "\\n",
                                          "|",
                                          "tab\there",
                                          "line\nbreak",
                                          "cr\rreturn",
                                          "\x01",
                                          "\xff",
                                          "\xc3\xa9t\xc3\xa9",
                                          "go",
                                          "Goto",
                                          "Go",
                                          "Flash On",
                                          "name,fade",
                                          std::string(300, 'x')};
  const std::vector<std::string> cueIds = {"cue-1", "cue-2", "cue-3", "cue-10", "", "gone"};
  const std::vector<std::string> eventIds = {"evt-1", "evt-2", "evt-3", "evt-4", "evt-5"};
  const std::vector<std::string> sequenceIds = {"seq-1", "seq-2", "seq-3", "gone"};
  const std::vector<std::string> trackIds = {"track-A", "track-B", "track-D"};
  // Used for bindings and also for the carried text of a native entry, so separators, line feeds
  // and carriage returns reach the text in fields other than names.
  const std::vector<std::string> guids = {"", "{G-1}", "a|b\\c", "line\nbreak", "cr\rreturn"};

  std::mt19937 random(31);
  auto pick = [&random](const auto& values) { return values[random() % values.size()]; };
  // Collects the cues that exist now, including those made by earlier steps, and adds one fixed id
  // that may be empty, unknown or deleted by then.
  auto anyCue = [&](ShowProject& p) -> std::string {
    std::vector<std::string> ids;
    for (const Sequence& sequence : p.sequences) {
      for (const Cue& cue : sequence.cues) ids.push_back(cue.id);
    }
    ids.push_back(pick(cueIds));
    return pick(ids);
  };
  // Starts with the fixed ids, so an event that was deleted can still be asked for, and adds those
  // now in the show. Events that still exist from the start are listed twice and are drawn more
  // often.
  auto anyEvent = [&](ShowProject& p) -> std::string {
    std::vector<std::string> ids = eventIds;
    for (const Timecode& timecode : p.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) ids.push_back(event.id);
      }
    }
    return pick(ids);
  };
  auto single = [](const ModelMutationResult& result) { return result.error; };
  const std::vector<ShowEdit> edits = {
      [&](ShowProject& p) { return single(SetCueName(p, anyCue(p), pick(texts))); },
      [&](ShowProject& p) { return single(SetCueNumber(p, anyCue(p), pick(numbers))); },
      [&](ShowProject& p) { return single(SetCueFade(p, anyCue(p), pick(numbers))); },
      [&](ShowProject& p) {
        // Draws both times on their own, so a valid one can come with an invalid one. If the pair
        // is refused for either, neither may have been stored.
        return single(SetCueFadeInOut(p, anyCue(p), pick(numbers), pick(numbers)));
      },
      [&](ShowProject& p) { return single(ClearCueFadeOut(p, anyCue(p))); },
      [&](ShowProject& p) {
        return single(SetCueDelayInOut(p, anyCue(p), pick(numbers), pick(numbers)));
      },
      [&](ShowProject& p) { return single(ClearCueDelayInOut(p, anyCue(p))); },
      [&](ShowProject& p) {
        return single(SetCueTrigger(p, anyCue(p), static_cast<CueTrigger>(random() % 3)));
      },
      [&](ShowProject& p) { return single(SetCueFollowTime(p, anyCue(p), pick(numbers))); },
      [&](ShowProject& p) { return single(SetCueCommand(p, anyCue(p), pick(texts))); },
      [&](ShowProject& p) { return single(SetCueNotes(p, anyCue(p), pick(texts))); },
      [&](ShowProject& p) {
        // Cue 2.5 and Cue 3 can meet the very number they name, or another one, and Cue 1.0 is
        // close to the usual form but spelled differently.
        const std::vector<std::string> names = {"", "Keys", "Cue 2.5", "Cue 3", "Cue 1.0"};
        CreateCue(p, pick(sequenceIds), pick(numbers), pick(names));
        return std::string();
      },
      [&](ShowProject& p) {
        CreateSequence(p, "");
        return std::string();
      },
      [&](ShowProject& p) { return single(SetSequenceName(p, pick(sequenceIds), pick(texts))); },
      [&](ShowProject& p) { return single(SetEventToken(p, anyEvent(p), pick(texts))); },
      [&](ShowProject& p) { return single(SetEventCueId(p, anyEvent(p), anyCue(p))); },
      [&](ShowProject& p) { return single(SetEventFadeOverride(p, anyEvent(p), pick(numbers))); },
      [&](ShowProject& p) { return single(SetEventPosition(p, anyEvent(p), pick(numbers))); },
      [&](ShowProject& p) {
        // Calls the model's AddEvent, which takes the project first; the fixture helper of the
        // same name takes a track. The result is not examined, so only the reload is checked.
        AddEvent(p, pick(trackIds), pick(numbers), pick(texts), anyCue(p));
        return std::string();
      },
      [&](ShowProject& p) { return single(DeleteEventById(p, anyEvent(p))); },
      [&](ShowProject& p) {
        // Bindings hold REAPER's GUIDs, never typed text.
        return single(
            SetEventExternalBinding(p, anyEvent(p), pick(guids), pick(guids), pick(guids)));
      },
      [&](ShowProject& p) { return single(SetTimecodeFrameRate(p, "tc-1", pick(numbers))); },
      [&](ShowProject& p) { return single(SetTimecodeNotes(p, "tc-2", pick(texts))); },
      [&](ShowProject& p) { return single(SetProjectFrameRateForDisplay(p, pick(numbers))); },
      [&](ShowProject& p) {
        // Profile names are not typed text: the store's control-character gate is not theirs.
        const std::vector<std::string> names = {"", "Keys", "a|b\\c", "line\nbreak", "\xff"};
        // Changes a copy of the first profile, so the fields not touched here keep valid values,
        // and a refused profile leaves the stored one as it was.
        DisplayProfile profile = p.display_profiles.front();
        profile.name = pick(names);
        profile.projectionMode = static_cast<EventProjectionMode>(random() % 2);
        profile.overlayFill = random() % 2;
        // The six fields make up the values 0 to 63, so 64 to 69 carry a bit beyond them. The
        // drawn mask has to be refused or else reload as saved.
        profile.overlayLabelFields = static_cast<EventDisplayTextFields>(random() % 70);
        profile.nativeTextFields = static_cast<EventDisplayTextFields>(random() % 70);
        profile.nativeEventScope = static_cast<NativeProjectionEventScope>(random() % 2);
        profile.nativeImportEnabled = random() % 2;
        return single(SetActiveDisplayProfile(p, profile));
      },
      [&](ShowProject& p) {
        // Start and end are separate draws and may be reversed, infinite or NaN. The entry always
        // has the same id, so after the first success later calls replace it.
        NativeMarkerRegion entry = StoredRegion("mr-2", "{G-2}", pick(numbers), pick(numbers));
        entry.kind = static_cast<NativeMarkerRegionKind>(random() % 2);
        entry.name = pick(texts);
        entry.carriedText = pick(guids);
        // Turns 32 random bits into a colour, negative numbers included, so the exchange of bytes
        // in the text has to keep the top byte too.
        entry.customColor = static_cast<int>(random());
        entry.displayedColor = static_cast<int>(random());
        entry.displayNumber = static_cast<int>(random() % 5) - 1;
        return single(UpsertNativeMarkerRegion(p, entry));
      },
  };

  for (int round = 0; round < 60; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    AddSequence(project, "seq-1", {{"cue-1", 1}, {"cue-2", 2}, {"cue-3", 3}});
    AddSequence(project, "seq-2", {{"cue-10", 10}});
    AddSequence(project, "seq-3");
    Timecode& song = AddTimecode(project, "tc-1", 100, 200);
    TimecodeTrack& lead = AddTrack(song, "track-A", "seq-1");
    AddEvent(lead, "evt-1", 20, "Go", "cue-2");
    AddEvent(lead, "evt-2", 15, "Flash On");
    AddEvent(lead, "evt-3", 35).cue_target_hint = CueTargetHint{"seq-1", 5};
    AddEvent(AddTrack(song, "track-B", "seq-1"), "evt-4", 32, "Goto", "cue-3");
    Timecode& intro = AddTimecode(project, "tc-2", 0, 60);
    AddEvent(AddTrack(intro, "track-D", "seq-2"), "evt-5", 4, "Go", "cue-10");
    // On the timeline evt-3 lies at 100 + 35 = 135 and evt-4 at 132, both inside this region from
    // 128 to 136, so the refresh below has links to set.
    project.native_marker_regions.push_back(StoredRegion("mr-1", "{G-1}", 128, 136));
    Attach(project.timecodes[0], "mr-1");
    RefreshEventNativeRegionMemberships(project);

    // Has its own loop because each text is also searched for control characters. The cast there
    // matters: where char is signed, a byte such as \xc3 would be negative and count as one. Line
    // feeds are exempt since they end the lines.
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " step " << step);
      std::string after;
      ASSERT_NO_FATAL_FAILURE(ExpectEditReloadsAsSaved(project, pick(edits), after));
      // The store refuses a text with control characters other than line feeds.
      ASSERT_EQ(
          std::count_if(after.begin(), after.end(),
                        [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
          0)
          << after;
    }
  }
}

// The same for the edits made through the identity index (the console peer, the create, series
// and paste commands) and for marker edits adopted from REAPER, around a locked region, a locked
// event and the time ceiling. A call that refuses or creates nothing leaves the show as it was.
TEST(ProjectStateCodecTest, IndexedEventEditsAndMarkerAdoptionReloadAsSaved) {
  using namespace test;
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::nan("");
  // Relative to a timecode, and absolute for the marker edits (tc-1 starts at 100).
  const std::vector<double> relative = {0,           -0.0,   -1,   -100.004, 0.004, 9.995,
                                        29.996,      39.996, 40,   12.3456,  130,   1209600,
                                        1209600.004, 1e300,  kInf, -kInf,    kNaN,  0.1 + 0.2};
  // Gives places on REAPER's timeline: 129.996 and 139.996 are the start of tc-1, 100, plus the
  // 29.996 and 39.996 of the list above, a hair before the start and the end of the locked region.
  // In that list, -100.004 would lead to 100 - 100.004 = -0.004, before zero.
  const std::vector<double> absolute = {0,       99.995,  100, 129.996,    130,     139.996,
                                        140.004, 150.005, 205, 1e-9,       1209700, 1209800.5,
                                        kInf,    kNaN,    -1,  101.0 / 3.0};
  // Besides no number at all there is one close to cue 2, the 5 for which evt-3 waits, a 7.5 that
  // neither sequence has at the start, and 0 and 10000 at the outer ends.
  const std::vector<std::optional<double>> cueNumbers = {std::nullopt, 1, 2.0004, 5, 7.5, 0, 1e4};
  const std::vector<std::string> tokens = {"", "Go", "goto", "Flash On", "Off", "Bogus", "Top"};
  const std::vector<std::string> names = {"", "Intro", "Cue 2", "Cue 5", "tab\there", "a|b\\c"};
  const std::vector<std::string> cueIds = {"", "cue-1", "cue-2", "cue-10", "gone"};
  const std::vector<std::string> trackIds = {"track-A", "track-B", "track-C", "track-D", "gone"};

  std::mt19937 random(47);
  auto pick = [&random](const auto& values) { return values[random() % values.size()]; };
  auto chance = [&random] { return random() % 2 == 0; };
  // The fixed ids remain in the list after their events are gone, and evt-7 is locked, so refusals
  // stay likely throughout a round.
  auto anyEvent = [&](const ShowProject& p) {
    std::vector<std::string> ids = {"evt-1", "evt-6", "evt-7", "gone"};
    for (const Timecode& timecode : p.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) ids.push_back(event.id);
      }
    }
    return pick(ids);
  };
  auto anyCue = [&](const ShowProject& p) {
    std::vector<std::string> ids = cueIds;
    for (const Sequence& sequence : p.sequences) {
      for (const Cue& cue : sequence.cues) ids.push_back(cue.id);
    }
    return pick(ids);
  };
  auto single = [](const ModelMutationResult& result) { return result.error; };
  // These calls tell by what they return whether anything was made. The fixed text stands for the
  // refusal, so a call that makes nothing must leave the show's text alone; a new cue without its
  // event would be caught.
  auto created = [](bool made) { return made ? std::string() : std::string("nothing made"); };

  for (int round = 0; round < 40; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    AddSequence(project, "seq-1", {{"cue-1", 1}, {"cue-2", 2}, {"cue-3", 3}});
    AddSequence(project, "seq-2", {{"cue-10", 10}});
    Timecode& song = AddTimecode(project, "tc-1", 100, 200);
    AddRange(song, "rng-1", 30, 10, EntityState::kLocked);
    TimecodeTrack& lead = AddTrack(song, "track-A", "seq-1");
    AddEvent(lead, "evt-1", 20, "Go", "cue-2");
    AddEvent(lead, "evt-2", 15, "Flash On");
    AddEvent(lead, "evt-3", 45).cue_target_hint = CueTargetHint{"seq-1", 5};
    TimecodeTrack& mid = AddTrack(song, "track-B", "seq-1");
    AddEvent(mid, "evt-4", 32, "Goto", "cue-3");  // inside the locked region
    AddEvent(mid, "evt-6", 50, "Goto", "cue-3");
    AddEvent(mid, "evt-7", 60, "Goto", {}, EntityState::kLocked);
    AddTrack(song, "track-C", "seq-2");
    Timecode& intro = AddTimecode(project, "tc-2", 0, 60);
    AddEvent(AddTrack(intro, "track-D", "seq-2"), "evt-5", 4, "Go", "cue-10");
    project.native_marker_regions.push_back(StoredRegion("mr-1", "{G-1}", 128, 136));
    Attach(project.timecodes[0], "mr-1");
    RefreshEventNativeRegionMemberships(project);
    // Built after the show is complete, because the fixture helpers write into the project without
    // going through the index. From here on, the edits pass this context.
    ModelMutationContext context(project, NumberedProductIds());
    ASSERT_TRUE(context.IsValid());

    const std::vector<ShowEdit> edits = {
        [&](ShowProject& p) {
          return single(SetEventToken(p, context, anyEvent(p), pick(tokens)));
        },
        [&](ShowProject& p) { return single(SetEventCueId(p, context, anyEvent(p), anyCue(p))); },
        [&](ShowProject& p) { return single(ClearEventTarget(p, context, anyEvent(p))); },
        [&](ShowProject& p) {
          return single(SetEventFadeOverride(p, context, anyEvent(p), pick(relative)));
        },
        [&](ShowProject& p) {
          return single(SetEventPosition(p, context, anyEvent(p), pick(relative)));
        },
        [&](ShowProject& p) { return single(DeleteEventById(p, context, anyEvent(p))); },
        [&](ShowProject& p) {
          return created(AddEvent(p, context, pick(trackIds), pick(relative), pick(tokens),
                                  anyCue(p)) != nullptr);
        },
        [&](ShowProject& p) {
          // Draws from evt-0 to evt-11, of which evt-1 to evt-7 exist at the start. A taken id
          // must be refused, while an id freed by a delete may be used again.
          return single(AddEventWithId(p, context, pick(trackIds),
                                       "evt-" + std::to_string(random() % 12), pick(relative),
                                       pick(tokens), anyCue(p)));
        },
        [&](ShowProject& p) {
          return created(AddEventWithCue(p, context, pick(trackIds), pick(relative), pick(tokens),
                                         pick(cueNumbers)) != nullptr);
        },
        [&](ShowProject& p) {
          std::vector<double> positions;
          std::vector<std::optional<double>> numbers;
          // Fills positions and cue numbers in step, so that entry k of one belongs to entry k of
          // the other. There is at least one entry, and a position may occur twice.
          for (int k = static_cast<int>(random() % 4) + 1; k > 0; --k) {
            positions.push_back(pick(relative));
            numbers.push_back(pick(cueNumbers));
          }
          return created(
              !AddEventsAtPositions(p, context, pick(trackIds), positions, pick(tokens), numbers)
                   .empty());
        },
        [&](ShowProject& p) {
          std::vector<LanePasteItem> items;
          for (int k = static_cast<int>(random() % 3) + 1; k > 0; --k) {
            // The lane offset is -1, 0 or 1, so a paste on the first or last track can point past
            // the edge. Dividing by 4 spreads the usable offsets and leaves infinities and NaN as
            // they are. A cue number may be present even when the item says it has no copied cue.
            items.push_back(
                {.positionOffsetSeconds = pick(relative) / 4,
                 .laneOffset = static_cast<std::int32_t>(random() % 3) - 1,
                 .token = pick(tokens),
                 .hasCopiedCue = chance(),
                 .cueNumber = pick(cueNumbers),
                 .fadeOverride = chance() ? std::optional<double>(pick(relative)) : std::nullopt});
          }
          // The plan is made from the show as it is now and used at once with the same items. An
          // edit between the two calls could remove the tracks or move the events on which the
          // plan was based.
          const LanePastePlan plan = PlanLanePaste(p, pick(trackIds), pick(absolute), items);
          return created(!PasteEventsOnLanes(p, context, plan, items).empty());
        },
        [&](ShowProject& p) {
          std::vector<EventHostEdit> marks;
          for (int k = static_cast<int>(random() % 3) + 1; k > 0; --k) {
            // Each field is set or left out by its own draw, so an edit can be empty, can carry a
            // cue name without a cue, and can aim at the same event as another edit in the batch.
            EventHostEdit& edit = marks.emplace_back();
            edit.eventId = anyEvent(p);
            if (chance()) edit.positionSeconds = pick(absolute);
            if (random() % 4 == 0) edit.token = pick(tokens);
            if (random() % 4 == 0) edit.cueId = anyCue(p);
            if (random() % 3 == 0) edit.cueName = pick(names);
            if (random() % 4 == 0) edit.cueNameCueId = anyCue(p);
          }
          const EventHostEditBatchResult result = ApplyEventHostEdits(p, context, marks, nullptr);
          // Counts as a refusal only when there were rejections and nothing was accepted. A partly
          // accepted batch may change the text and is checked by its reload.
          return created(!result.acceptedEventIds.empty() || result.rejectedEventIds.empty());
        },
        [&](ShowProject& p) { return single(SetCueName(p, context, anyCue(p), pick(names))); },
        [&](ShowProject& p) {
          return single(SetCueFadeOut(p, context, anyCue(p), pick(relative)));
        },
        [&](ShowProject& p) {
          return single(
              SetCueTrigger(p, context, anyCue(p), static_cast<CueTrigger>(random() % 3)));
        },
        [&](ShowProject& p) {
          return single(SetCueFollowTime(p, context, anyCue(p), pick(relative)));
        },
    };

    ASSERT_NO_FATAL_FAILURE(
        ExpectRandomEditsReloadAsSaved(project, edits, random, round, 40, &context));
  }
}

// Renumbers and group and track moves, through the identity index: cue numbers at the ends of the
// range and at thousandths, steps that run past the last number, collisions with cues left out of
// the plan, and moves against a locked region, a locked event, a region REAPER pulled before a
// timecode's start and the time ceiling. Two timecodes share a sequence.
TEST(ProjectStateCodecTest, RenumbersAndMovesReloadAsSaved) {
  using namespace test;
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::nan("");
  // The values come in close pairs around half a thousandth, such as 1.0004 and 1.0005, so two
  // different inputs may end up as one number. At the top, 9999.9994 is nearer to 9999.999 than to
  // 10000.
  const std::vector<double> numbers = {0.001, 0.0005, 0.0004, 1,    1.0004,   1.0005,   2,
                                       2.999, 3,      4,      9999, 9999.998, 9999.999, 9999.9994,
                                       1e4,   0,      -1,     kInf, kNaN,     0.1 + 0.2};
  const std::vector<std::optional<double>> steps = {
      std::nullopt, 0, 0.0004, 0.0005, 0.001, 0.01, 0.1, 0.5, 1, 10, 5000, 1e300, kInf, kNaN, -1};
  // Against the timecode that starts at 100, -25 takes the event at 15 to 10 seconds before its
  // start. The large values reach beyond the end of the timecodes, and the last one has no exact
  // decimal form.
  const std::vector<double> deltas = {0,     0.004,  0.005, -0.005, 1,         -1,
                                      -25,   10,     30.5,  -1e7,   1209600,   1209700,
                                      1e300, -1e300, kInf,  kNaN,   0.1 + 0.2, -(0.1 + 0.2)};
  const std::vector<std::string> trackIds = {"track-A", "track-B", "track-C",
                                             "track-D", "track-E", "gone"};

  std::mt19937 random(53);
  auto pick = [&random](const auto& values) { return values[random() % values.size()]; };
  auto anyEvent = [&](const ShowProject& p) {
    std::vector<std::string> ids = {"evt-1", "gone"};
    for (const Timecode& timecode : p.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) ids.push_back(event.id);
      }
    }
    return pick(ids);
  };
  auto anyCue = [&](const ShowProject& p) {
    std::vector<std::string> ids = {"gone"};
    for (const Sequence& sequence : p.sequences) {
      for (const Cue& cue : sequence.cues) ids.push_back(cue.id);
    }
    return pick(ids);
  };
  // Draws one to four cues from the whole show, so the set may mix both sequences and contain an
  // id that doesn't exist, whichever sequence the renumbering is then asked for.
  auto someCues = [&](const ShowProject& p) {
    SelectionIdSet ids;
    for (int k = static_cast<int>(random() % 4) + 1; k > 0; --k) ids.insert(anyCue(p));
    return ids;
  };
  // Nothing may change unless the call reports a change.
  auto renumbered = [](const CueRenumberResult& r) { return r.changed ? std::string() : r.status; };

  for (int round = 0; round < 40; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    // Cues 2.999 and 3 are a thousandth apart, and 9999.998 leaves room for a single further step
    // of 0.001. Even small steps therefore collide with a neighbour or run out of numbers.
    AddSequence(project, "seq-1",
                {{"cue-1", 1}, {"cue-2", 2}, {"cue-3", 2.999}, {"cue-4", 3}, {"cue-5", 9999.998}});
    AddSequence(project, "seq-2", {{"cue-10", 0.001}, {"cue-11", 10}});
    Timecode& song = AddTimecode(project, "tc-1", 100, 200);
    AddRange(song, "rng-1", 30, 10, EntityState::kLocked);
    TimecodeTrack& lead = AddTrack(song, "track-A", "seq-1");
    AddEvent(lead, "evt-1", 20, "Go", "cue-2");
    AddEvent(lead, "evt-2", 15, "Flash On");
    AddEvent(lead, "evt-3", 45).cue_target_hint = CueTargetHint{"seq-1", 5};
    // Waits for 9999.999, a number no cue has yet but which a renumbering can produce. evt-10
    // below waits for 4 in the same sequence in the same way, so a renumbered cue may meet a
    // waiting event in another timecode.
    AddEvent(lead, "evt-8", 50).cue_target_hint = CueTargetHint{"seq-1", 9999.999};
    TimecodeTrack& mid = AddTrack(song, "track-B", "seq-1");
    AddEvent(mid, "evt-4", 32, "Goto", "cue-4");  // inside the locked region
    AddEvent(mid, "evt-6", 50, "Goto", "cue-5");
    AddEvent(mid, "evt-7", 60, "Goto", {}, EntityState::kLocked);
    AddTrack(song, "track-C", "seq-2");
    Timecode& intro = AddTimecode(project, "tc-2", 0, 60);
    AddEvent(AddTrack(intro, "track-D", "seq-2"), "evt-5", 4, "Go", "cue-10");
    // Ends at 1209850, and its event evt-9 lies at 300 + 1209500 = 1209800 on the timeline, so a
    // small move to the right already brings it near the far limits.
    Timecode& late = AddTimecode(project, "tc-3", 300, 1209850);
    TimecodeTrack& last = AddTrack(late, "track-E", "seq-1");
    AddEvent(last, "evt-9", 1209500, "Go", "cue-1");
    AddEvent(last, "evt-10", 10).cue_target_hint = CueTargetHint{"seq-1", 4};
    project.native_marker_regions.push_back(StoredRegion("mr-1", "{G-1}", 128, 136));
    project.native_marker_regions.push_back(StoredRegion("mr-3", "{G-3}", 310, 330));
    Attach(project.timecodes[0], "mr-1");
    Attach(project.timecodes[2], "mr-3");
    // Attached above while it lay inside tc-3, the region is now pulled to start at 260, 40
    // seconds before the timecode's own start of 300. The order matters, as it gives a link that
    // was made in range and then left it. evt-10, at 310, is still inside.
    ASSERT_TRUE(
        UpsertNativeMarkerRegion(project, StoredRegion("mr-3", "{G-3}", 260, 330)).error.empty());
    RefreshEventNativeRegionMemberships(project);
    ModelMutationContext context(project, NumberedProductIds());
    ASSERT_TRUE(context.IsValid());

    const std::vector<ShowEdit> edits = {
        [&](ShowProject& p) {
          // Up to three entries, in which a cue can come twice with different numbers, two cues
          // can get the same number, and an id can be unknown.
          std::vector<CueRenumberEdit> plan;
          for (int k = static_cast<int>(random() % 3) + 1; k > 0; --k) {
            plan.push_back({anyCue(p), pick(numbers)});
          }
          return renumbered(RenumberCues(p, context, plan));
        },
        [&](ShowProject& p) {
          // A selection of its own, so the project's selection is not involved. The sequence is
          // drawn separately from the cues, so some or all of the selected cues may belong to the
          // other one.
          SelectionModel selection;
          selection.SetSelection(SelectionEntityKind::kCue, someCues(p), {}, {});
          return renumbered(RenumberSelectedCues(
              p, context, selection, random() % 2 ? "seq-1" : "seq-2", pick(numbers), pick(steps)));
        },
        [&](ShowProject& p) {
          SelectionModel selection;
          selection.SetSelection(SelectionEntityKind::kCue, someCues(p), {}, {});
          return renumbered(RenumberSelectedCues(p, context, selection,
                                                 random() % 2 ? "seq-1" : "seq-2", pick(numbers),
                                                 static_cast<CuePresetKind>(random() % 12)));
        },
        [&](ShowProject& p) {
          SelectionIdSet ids;
          for (int k = static_cast<int>(random() % 4) + 1; k > 0; --k) ids.insert(anyEvent(p));
          const EventGroupMoveResult moved =
              MoveEventsByAbsoluteDelta(p, context, ids, pick(deltas), nullptr);
          return moved.changed ? std::string() : moved.status;
        },
        [&](ShowProject& p) {
          const EventTrackMoveResult moved =
              MoveEventToTrack(p, context, anyEvent(p), pick(trackIds));
          // The added word keeps the refusal from being empty. With an empty status the check
          // would take the call for a successful edit and would not compare the texts.
          return moved.changed ? std::string() : "unchanged " + moved.status;
        },
    };

    ASSERT_NO_FATAL_FAILURE(
        ExpectRandomEditsReloadAsSaved(project, edits, random, round, 40, &context));
  }
}

// Shows built field by field with every value the load accepts, not only those the edits make:
// times at the ends of the double range, -0, out times just off -1, counters near 2^64, ids,
// names and notes with escapes and line breaks, any colour word. Each must load and write the
// text it was loaded from.
TEST(ProjectStateCodecTest, AnyLoadableShowReloadsAsSaved) {
  using Policy = TextValidationPolicyId;
  const double kMax = std::numeric_limits<double>::max();
  const double kMinNormal = std::numeric_limits<double>::min();
  // Holds zero with both signs, a value below the smallest normal double, which is written as
  // zero, and both ends of the normal range. Negative times are left out, apart from -0.
  const std::vector<double> times = {0,     -0.0, 1e-300,  kMinNormal,       1e-310, 0.1 + 0.2,
                                     0.001, 2.5,  1209600, 12.3456789012345, 1e300,  kMax};
  // These fields use -1 for no time. The neighbours 5e-10 away from it have to keep their digits
  // and must not be taken for -1 in the text.
  const std::vector<double> outTimes = {-1, -1 - 5e-10, -1 + 5e-10, 0, 1e-300, 0.25};
  // The last number is 5e-10 above 3, far finer than a thousandth. It has to come back as it is,
  // neither rounded to 3 nor refused.
  const std::vector<double> cueNumbers = {0.001, 1, 1.5, 2.25, 123.456, 9999.999, 3.0000000005};
  // Numbers no cue above holds, for hints.
  const std::vector<double> hintNumbers = {4.5, 77, 0.002};
  // Not every text suits every field: the lambda further down picks those that a field's policy
  // accepts, while project names, profile names and bindings take any of them.
  const std::vector<std::string> texts = {
      "",         "Keys",      "Cue 1",     "Cue 2.25",    "REAPER Sequence 2",
      "a|b\\c",   "\\n",       "|",         "line\nbreak", "cr\rlf",
      "\xc3\xa9", "tab\there", "Go+ Seq 1", "name,fade",   "*"};
  // Ids with separators, backslashes and line breaks are used both where a record is defined and
  // where another refers to it, so escaping has to agree in both places.
  const std::vector<std::string> ids = {"x",        "id|bar", "id\\slash",
                                        "id\nline", "id\rcr", "\xc3\xa9"};
  const std::vector<std::string> tokens = {"Go", "Goto", "Flash On", "Black Off", "Temp On"};
  const std::vector<int> ints = {0, -1, 1, 255, 0x00FF0000, INT32_MIN, INT32_MAX};
  // 2^53 + 1 is the first whole number a double can't hold, so a counter that passed through a
  // double would come back as 2^53. The last value is the largest of 64 bits.
  const std::vector<std::uint64_t> counters = {1, 2, (std::uint64_t{1} << 53) + 1,
                                               std::numeric_limits<std::uint64_t>::max()};

  std::mt19937 random(47);
  auto pick = [&random](const auto& values) { return values[random() % values.size()]; };
  auto flag = [&random] { return random() % 2 == 0; };
  // Draws until the policy accepts a text, so a new policy used here must accept at least one
  // entry of the list, or the loop would not end.
  auto text = [&](Policy policy) {
    for (;;) {
      const std::string candidate = pick(texts);
      if (IsTextValidForPolicy(policy, candidate)) return candidate;
    }
  };
  int serial = 0;
  // The serial number makes each id unique although the middle part is drawn from a short list,
  // and it goes on counting across rounds.
  auto id = [&](const char* kind) { return kind + pick(ids) + std::to_string(++serial); };
  auto state = [&random] { return static_cast<EntityState>(random() % 3); };
  // Picks each known name with a chance of one in four, whatever the record holds, and at times
  // adds a name outside the known list. Names that don't belong to the kind of record have to
  // survive as well.
  auto authored = [&] {
    AuthoredFieldSet set;
    for (const std::string_view name : AuthoredFieldSet::kKnownNames) {
      if (random() % 4 == 0) set.insert(name);
    }
    if (random() % 8 == 0) set.insert("zzUnknown");
    return set;
  };
  auto bindings = [&] {
    std::vector<ExternalBinding> list;
    for (int k = static_cast<int>(random() % 3); k > 0; --k) {
      list.push_back({pick(texts), pick(texts), pick(texts)});
    }
    return list;
  };

  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    ShowProject project = ShowProject::CreateEmpty();
    project.project_id = id("project");
    // The added word keeps the project name from being empty when the empty text is drawn.
    project.project_name = pick(texts) + "Show";
    project.next_generated_id = pick(counters);
    project.next_timecode_name_ordinal = pick(counters);
    project.next_sequence_name_ordinal = pick(counters);
    project.bindings = bindings();
    if (flag()) project.release4_mailboxes[kKey22 + "-P"] = RichMailbox();
    // Removes the supplied profile so that just the drawn ones remain. The loop below makes one or
    // two, never none, because the active id is picked from them afterwards.
    project.display_profiles.clear();
    for (int k = 1 + static_cast<int>(random() % 2); k > 0; --k) {
      DisplayProfile& profile = project.display_profiles.emplace_back();
      profile.id = id("dp");
      profile.name = pick(texts);
      profile.projectionMode = static_cast<EventProjectionMode>(random() % 2);
      profile.overlayFill = flag();
      profile.overlayCenterLabel = flag();
      profile.overlayDurationStyle = static_cast<OverlayDurationStyle>(random() % 3);
      profile.overlayLabelFields = static_cast<EventDisplayTextFields>(random() % 64);
      profile.overlayTextSizePolicy = static_cast<EventOverlayTextSizePolicy>(random() % 2);
      profile.overlayStagger = flag();
      profile.overlaySplit = flag();
      profile.nativeTextFields = static_cast<EventDisplayTextFields>(random() % 64);
      profile.nativeLaneMode = static_cast<NativeProjectionLaneMode>(random() % 2);
      profile.nativeEventScope = static_cast<NativeProjectionEventScope>(random() % 2);
      profile.nativeImportEnabled = flag();
    }
    project.active_display_profile_id = pick(project.display_profiles).id;

    for (int k = static_cast<int>(random() % 3); k > 0; --k) {
      Sequence& sequence = project.sequences.emplace_back();
      sequence.id = id("seq");
      sequence.name = text(Policy::kGrandMAObjectName);
      sequence.notes = text(Policy::kNotesFreeText);
      sequence.authoredFields = authored();
      std::vector<double> numbers = cueNumbers;
      // Shuffling and cutting to at most three draws numbers without repeating any, and sorting
      // then puts the cues in ascending order.
      std::shuffle(numbers.begin(), numbers.end(), random);
      numbers.resize(random() % 4);
      std::sort(numbers.begin(), numbers.end());
      for (const double number : numbers) {
        Cue& cue = sequence.cues.emplace_back();
        cue.id = id("cue");
        cue.number = number;
        cue.name = text(Policy::kGrandMAObjectName);
        cue.fade = pick(times);
        cue.fadeOut = pick(outTimes);
        cue.delay = pick(times);
        cue.delayOut = pick(outTimes);
        cue.trigger = static_cast<CueTrigger>(random() % 3);
        cue.followTime = pick(times);
        cue.command = text(Policy::kCueCommand);
        cue.notes = text(Policy::kNotesFreeText);
        cue.authoredFields = authored();
      }
    }
    std::vector<std::string> regionIds;
    for (int k = static_cast<int>(random() % 3); k > 0; --k) {
      NativeMarkerRegion& entry = project.native_marker_regions.emplace_back();
      entry.id = id("mr");
      entry.guid = id("{G}");
      entry.kind = static_cast<NativeMarkerRegionKind>(random() % 2);
      entry.name = text(Policy::kCueCommand);
      // Raises the drawn number to at least -1, so that INT32_MIN doesn't get in; lane numbers
      // below are limited in the same way.
      entry.displayNumber = std::max(-1, pick(ints));
      entry.startSeconds = pick(times);
      // A marker has one time, so its end repeats its start. For a region the end is raised to the
      // start when the draw falls before it, which allows a region of no length.
      entry.endSeconds = entry.kind == NativeMarkerRegionKind::kMarker
                             ? entry.startSeconds
                             : std::max(entry.startSeconds, pick(times));
      entry.customColor = pick(ints);
      entry.displayedColor = pick(ints);
      entry.laneNumber = std::max(-1, pick(ints));
      entry.hidden = flag();
      entry.visible = flag();
      entry.uiSelected = flag();
      entry.state = state();
      entry.carriedText = pick(texts);
      // Remembers regions only. Markers can be listed in a timecode's memberships, but an event
      // below is never placed in one.
      if (entry.kind == NativeMarkerRegionKind::kRegion) regionIds.push_back(entry.id);
    }
    std::vector<std::string> trackIds;
    for (int k = 1 + static_cast<int>(random() % 2); k > 0; --k) {
      Timecode& timecode = project.timecodes.emplace_back();
      timecode.id = id("tc");
      timecode.name = text(Policy::kGrandMAObjectName);
      // The frame rate has to be above zero, so zeros and the tiny values in the list are raised
      // to 1e-300.
      timecode.frameRate = std::max(pick(times), 1e-300);
      // Keeps the largest double out, because doubling it in the repair below would give infinity.
      // At most 2e300 can come out of it.
      timecode.offsetSeconds = std::min(pick(times), 1e300);
      timecode.endSeconds = pick(times);
      // Draws that put the end at or before the offset are repaired: offset 2.5 with end 0.001
      // gets the end 6, and 0 with 0 gets 1. A tiny end above an offset of zero passes as it is,
      // which the test of ends below the smallest normal covers in isolation.
      if (!(timecode.offsetSeconds < timecode.endSeconds)) {
        timecode.endSeconds = timecode.offsetSeconds * 2 + 1;
      }
      timecode.manualBounds = flag();
      timecode.state = state();
      timecode.notes = text(Policy::kNotesFreeText);
      timecode.authoredFields = authored();
      timecode.bindings = bindings();
      for (int r = static_cast<int>(random() % 3); r > 0; --r) {
        TimeRange& range = timecode.ranges.emplace_back();
        range.id = id("rng");
        range.name = text(Policy::kGrandMAObjectName);
        range.startSeconds = pick(times);
        range.durationSeconds = pick(times);
        range.color = pick(ints);
        range.state = state();
        range.authoredFields = authored();
      }
      // Goes through the entries in order and takes each at most once, so a timecode lists no
      // entry twice.
      for (const NativeMarkerRegion& entry : project.native_marker_regions) {
        if (flag()) timecode.markerRegionMemberships.push_back({entry.id});
      }
      for (int t = static_cast<int>(random() % 3); t > 0; --t) {
        TimecodeTrack& track = timecode.tracks.emplace_back();
        track.id = id("track");
        trackIds.push_back(track.id);
        track.name = text(Policy::kGrandMAObjectName);
        // The pointer stays valid for the events below because no sequence is added any more. A
        // null pointer stands for a track without a sequence, whose events then get neither cue
        // nor hint.
        const Sequence* sequence = project.sequences.empty() || flag()
                                       ? nullptr
                                       : &project.sequences[random() % project.sequences.size()];
        if (sequence != nullptr) track.sequenceId = sequence->id;
        track.color = pick(ints);
        track.state = state();
        track.defaultToken = pick(tokens);
        track.notes = text(Policy::kNotesFreeText);
        track.reaperTrackGuid = pick(texts);
        track.overlayExtend = flag();
        track.cueAssignmentMode = static_cast<TrackCueAssignmentMode>(random() % 9);
        track.staticCueNumber = pick(cueNumbers);
        track.authoredFields = authored();
        track.bindings = bindings();
        for (int e = static_cast<int>(random() % 4); e > 0; --e) {
          Event& event = track.events.emplace_back();
          event.id = id("evt");
          event.positionSeconds = pick(times);
          event.token = pick(tokens);
          // Only these two tokens get a target. The cue comes from the track's own sequence, and a
          // hint uses a number from the separate list, so an event has one or the other and never
          // both.
          const bool targets = event.token == "Go" || event.token == "Goto";
          if (targets && sequence != nullptr) {
            if (!sequence->cues.empty() && flag()) {
              event.cueId = pick(sequence->cues).id;
            } else if (flag()) {
              event.cue_target_hint = CueTargetHint{sequence->id, pick(hintNumbers)};
            }
          }
          // Gathers those regions that belong to this very timecode. The event's time need not lie
          // inside the one picked, as links are loaded as they were stored.
          std::vector<std::string> members;
          for (const TimecodeMarkerRegionMembership& member : timecode.markerRegionMemberships) {
            if (std::find(regionIds.begin(), regionIds.end(), member.nativeMarkerRegionId) !=
                regionIds.end()) {
              members.push_back(member.nativeMarkerRegionId);
            }
          }
          if (!members.empty() && flag()) event.nativeRegionId = pick(members);
          event.fadeOverwrite = pick(outTimes);
          event.state = state();
          event.authoredFields = authored();
          event.bindings = bindings();
        }
      }
    }
    // Done in a second pass because the native entries are created before the tracks they can
    // name.
    for (NativeMarkerRegion& entry : project.native_marker_regions) {
      if (!trackIds.empty() && flag()) entry.trackId = pick(trackIds);
    }

    // Hides the lambda of the same name for the rest of the round.
    const std::string text = ProjectStateCodec::Serialize(project);
    ShowProject loaded;
    std::string status;
    ASSERT_TRUE(ProjectStateCodec::Deserialize(text, loaded, status)) << status << "\n" << text;
    ASSERT_EQ(ProjectStateCodec::Serialize(loaded), text);
    // Compares the loaded model with the one built by hand, so values that are adjusted in
    // writing, such as 1e-310, must not make a reloaded show look changed.
    EXPECT_EQ(ProjectStateCodec::ComputeFingerprint(loaded),
              ProjectStateCodec::ComputeFingerprint(project));
  }
}

}  // namespace
}  // namespace vlt3
