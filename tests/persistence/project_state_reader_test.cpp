#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/event_tokens.h"
#include "model/native_mirror.h"
#include "persistence/project_state_codec.h"
#include "persistence/state_text_builder.h"

namespace vlt3 {
namespace {

std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(VLT3_FIXTURES_DIR) + "/persistence/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << "missing fixture " << name;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A model that a failed load must leave exactly as it was.
ShowProject CallerModel() {
  ShowProject project = ShowProject::CreateEmpty();
  project.project_name = "Caller";
  Timecode timecode;
  timecode.id = "tc-caller";
  project.timecodes.push_back(timecode);
  return project;
}

constexpr const char* kLoaded = "Loaded project model from REAPER project state";
constexpr const char* kOmitted =
    "Loaded project model from REAPER project state"
    "; omitted malformed Release 4 mailbox entry: ";

std::string Omitted(const std::string& reason) { return kOmitted + reason; }

std::string ShapeRefusal(const std::string& type) {
  return "Project model has unsupported " + type +
         " record shape; recreate saved Veltrac3 project state for schema 18";
}

TEST(ProjectStateReaderTest, FixtureTable) {
  struct Case {
    const char* fixture;
    bool loads;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"valid_show.txt", true, kLoaded},
      // Header and meta lines.
      {"empty_text.txt", false, "Project model has unknown format"},
      {"header_with_carriage_return.txt", false, "Project model has unknown format"},
      {"leading_blank_line.txt", false, "Project model has unknown format"},
      {"wrong_header.txt", false, "Project model has unknown format"},
      {"schema_version_19.txt", false,
       "Project model schema version 19 is not supported; only schemas 17 and 18 are accepted"},
      {"schema_version_with_carriage_return.txt", false,
       "Project model has invalid schema version"},
      {"schema_version_twice.txt", false, "Project model has duplicate schema version"},
      {"record_before_schema_version.txt", false,
       "Project model records appear before schema version"},
      {"timecode_ordinal_zero.txt", false, "Project model has invalid next Timecode name ordinal"},
      {"timecode_ordinal_before_schema_version.txt", false,
       "Project model has unsupported Timecode name counter metadata"},
      {"sequence_ordinal_twice.txt", false,
       "Project model has unsupported Sequence name counter metadata"},
      {"next_generated_id_negative.txt", false, "Project model has invalid next generated id"},
      {"next_generated_id_beyond_64_bits.txt", false,
       "Project model has invalid next generated id"},
      {"unknown_meta_key.txt", false, "Project model has unsupported meta key"},
      {"meta_with_four_fields.txt", false, ShapeRefusal("meta")},
      {"missing_schema_version.txt", false,
       "Project model is missing schema version; recreate saved Veltrac3 project state"},
      {"missing_sequence_ordinal.txt", false, "Project model is missing generated-name metadata"},
      // Line shapes and record kinds.
      {"escape_backslash_t.txt", false, "Project model has malformed escape sequence"},
      {"escape_at_line_end.txt", false, "Project model has malformed escape sequence"},
      {"cue_truncated_to_13_fields.txt", false, ShapeRefusal("cue")},
      {"event_truncated_line.txt", false, ShapeRefusal("event")},
      {"unknown_record_type.txt", false, "Project model has unsupported record type"},
      // Parents and bindings.
      {"cue_before_its_sequence.txt", false, "Project model has cue with missing parent sequence"},
      {"event_with_missing_track.txt", false, "Project model has event with missing parent track"},
      {"range_with_missing_timecode.txt", false,
       "Project model has range with missing parent timecode"},
      {"membership_with_missing_timecode.txt", false,
       "Project model has marker/region membership with missing parent timecode"},
      {"track_with_missing_timecode.txt", false,
       "Project model has track with missing parent timecode"},
      {"binding_with_missing_event.txt", false, "Project model has binding with missing event"},
      {"binding_with_missing_track.txt", false, "Project model has binding with missing track"},
      {"binding_with_missing_timecode.txt", false,
       "Project model has binding with missing timecode"},
      {"binding_of_a_sequence.txt", false, "Project model has unsupported sequence binding record"},
      {"binding_of_a_cue.txt", false, "Project model has unsupported cue binding record"},
      {"binding_of_unknown_entity.txt", false, "Project model has unsupported binding entity type"},
      // Numbers and enumerations.
      {"cue_number_not_a_number.txt", false, "Project model has invalid cue number"},
      {"cue_number_with_comma.txt", false, "Project model has invalid cue number"},
      {"event_position_inf.txt", false, "Project model has invalid event position"},
      {"event_position_nan.txt", false, "Project model has invalid event position"},
      {"timecode_end_overflows.txt", false, "Project model has invalid timecode end"},
      {"timecode_frame_rate_underflows.txt", false,
       "Project model has invalid timecode frame rate"},
      {"timecode_offset_empty.txt", false, "Project model has invalid timecode offset"},
      {"track_color_beyond_32_bits.txt", false, "Project model has invalid track color"},
      {"native_display_number_fraction.txt", false,
       "Project model has invalid native marker/region display number"},
      {"timecode_manual_bounds_flag_2.txt", false,
       "Project model has invalid timecode manual bounds flag"},
      {"event_state_3.txt", false, "Project model has invalid event state"},
      {"cue_trigger_3.txt", false, "Project model has invalid cue trigger"},
      {"track_cue_assignment_mode_9.txt", false,
       "Project model has invalid track cue assignment mode"},
      {"display_profile_projection_mode_3.txt", false,
       "Project model has invalid display profile projection mode"},
      {"display_profile_event_scope_4.txt", false,
       "Project model has invalid display profile native Event scope"},
      {"display_profile_label_fields_negative.txt", false,
       "Project model has invalid display profile overlay label fields"},
      {"display_profile_native_text_fields_beyond_32_bits.txt", false,
       "Project model has invalid display profile native text fields"},
      // Tokens and cue targets.
      {"track_default_token_empty.txt", false, "Project model has empty track default token"},
      {"track_default_token_lower_case.txt", false,
       "Project model has unsupported track default token"},
      {"event_token_empty.txt", false, "Project model has empty event token"},
      {"event_token_unsupported.txt", false, "Project model has unsupported event token"},
      {"event_hint_without_number.txt", false, "Project model has incomplete cue_target_hint"},
      {"event_hint_four_decimals.txt", false, "Project model has invalid cue_target_hint"},
      {"event_cue_id_and_hint.txt", false,
       "Project model event has both cue_id and cue_target_hint"},
      {"event_token_off_with_cue.txt", false,
       "Project model event token cannot target stored cue data"},
      // Load validation: ids, references, ranges and texts.
      {"display_profile_empty_id.txt", false, "Project model has empty display profile id"},
      {"display_profile_id_twice.txt", false, "Project model has duplicate display profile id"},
      {"active_display_profile_missing.txt", false,
       "Project model has missing active display profile"},
      {"sequence_empty_id.txt", false, "Project model has sequence with empty id"},
      {"sequence_name_with_comma.txt", false, "Project model has invalid sequence name"},
      {"sequence_id_equals_project_id.txt", false, "Project model has duplicate entity id"},
      {"cue_number_not_at_stored_precision.txt", false, "Project model has invalid cue number"},
      {"cue_number_twice_in_sequence.txt", false, "Project model has duplicate cue number"},
      {"cue_fade_out_negative.txt", false, "Project model has invalid cue fade out"},
      {"cue_fade_negative.txt", false, "Project model has invalid cue fade"},
      {"cue_command_with_tab.txt", false, "Project model has invalid cue command"},
      {"cue_notes_with_control_character.txt", false, "Project model has invalid cue notes"},
      {"native_guid_empty.txt", false, "Project model has invalid native marker/region GUID"},
      {"native_guid_twice.txt", false, "Project model has invalid native marker/region GUID"},
      {"native_marker_with_duration.txt", false,
       "Project model has invalid native marker duration"},
      {"native_start_after_end.txt", false,
       "Project model has invalid native marker/region time bounds"},
      {"native_display_number_below_minus_one.txt", false,
       "Project model has invalid native marker/region display number"},
      {"native_lane_below_minus_one.txt", false,
       "Project model has invalid native marker/region lane number"},
      {"native_name_with_tab.txt", false, "Project model has invalid native marker/region name"},
      {"native_bound_to_missing_track.txt", false,
       "Project model has native marker/region with missing track binding"},
      {"timecode_end_equals_offset.txt", false, "Project model has invalid timecode bounds"},
      {"timecode_frame_rate_zero.txt", false, "Project model has invalid timecode frame rate"},
      {"timecode_offset_negative.txt", false, "Project model has invalid timecode offset"},
      {"timecode_name_with_question_mark.txt", false, "Project model has invalid timecode name"},
      {"range_empty_id.txt", false, "Project model has range with empty id"},
      {"range_duration_negative.txt", false, "Project model has invalid range duration"},
      {"membership_of_missing_native.txt", false,
       "Project model has marker/region membership with missing native marker/region"},
      {"membership_twice.txt", false, "Project model has duplicate marker/region membership"},
      {"track_with_missing_sequence.txt", false, "Project model has track with missing sequence"},
      {"track_static_cue_number_zero.txt", false,
       "Project model has invalid track static cue number"},
      {"track_and_event_share_id.txt", false, "Project model has duplicate entity id"},
      {"event_empty_id.txt", false, "Project model has event with empty id"},
      {"event_position_negative.txt", false, "Project model has invalid event position"},
      {"event_hint_for_available_cue.txt", false,
       "Project model has stale cue_target_hint for an available cue"},
      {"event_cue_missing.txt", false, "Project model has event with missing cue target"},
      {"event_cue_in_other_sequence.txt", false,
       "Project model has event cue target outside track sequence"},
      {"event_native_region_missing.txt", false,
       "Project model has event with missing native region"},
      // Whether the region still holds the event depends on REAPER's time offset: the model
      // load settles it.
      {"event_native_region_stale.txt", true, kLoaded},
      {"event_fade_override_negative.txt", false, "Project model has invalid event fade override"},
      // Malformed mailboxes are left out; the rest of the show loads.
      {"mailbox_peer_id_invalid.txt", true, Omitted("invalid peer id")},
      {"mailbox_counter_zero.txt", true, Omitted("invalid applied counter")},
      {"mailbox_counter_leading_zero.txt", true, Omitted("invalid applied counter")},
      {"mailbox_counter_beyond_2_pow_53.txt", true, Omitted("invalid applied counter")},
      {"mailbox_generation_key_invalid.txt", true, Omitted("invalid generation key")},
      {"mailbox_result_key_invalid.txt", true, Omitted("invalid result key")},
      {"mailbox_buffer_lower_case_hex.txt", true, Omitted("invalid buffer hex")},
      {"mailbox_buffer_hostile_length.txt", true, Omitted("invalid buffer row")},
      {"mailbox_buffer_length_beyond_64_bits.txt", true, Omitted("invalid buffer row")},
      {"mailbox_buffer_row_count_hostile.txt", true, Omitted("invalid buffer row kind")},
      {"mailbox_before_schema_version.txt", true, Omitted("record appears before schema version")},
      {"mailbox_with_five_fields.txt", true, Omitted("malformed record shape")},
      {"mailbox_peer_twice.txt", true, Omitted("duplicate peer entry")},
      // Rows that no BOOTSTRAP could carry back to the peer.
      {"mailbox_buffer_pause_statement.txt", true, Omitted("invalid presence cell")},
      {"mailbox_buffer_identity_not_utf8.txt", true, Omitted("invalid row identity")},
  };
  const std::string before = ProjectStateCodec::Serialize(CallerModel());
  for (const Case& c : cases) {
    ShowProject project = CallerModel();
    std::string status;
    const bool loaded = ProjectStateCodec::Deserialize(ReadFixture(c.fixture), project, status);
    EXPECT_EQ(loaded, c.loads) << c.fixture;
    EXPECT_EQ(status, c.status) << c.fixture;
    if (c.loads) {
      EXPECT_EQ(project.project_name, "Show") << c.fixture;
      EXPECT_EQ(project.CountEvents(), 1u) << c.fixture;
    } else {
      EXPECT_EQ(ProjectStateCodec::Serialize(project), before) << c.fixture;
    }
  }
}

// A text of many malformed mailbox lines gives a message of a few: the first entries by name,
// the rest counted.
TEST(ProjectStateReaderTest, ManyOmittedMailboxEntriesAreCountedNotListed) {
  const std::string fixture = ReadFixture("mailbox_peer_id_invalid.txt");
  const std::string line =
      "release4_mailbox|peer|1|BBBBBBBBBBBBBBBBBBBBBB-G|CCCCCCCCCCCCCCCCCCCCCC|"
      "343A52344231313A30\n";
  const size_t at = fixture.find(line);
  ASSERT_NE(at, std::string::npos);
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += line;
  std::string text = fixture;
  text.replace(at, line.size(), lines);
  ShowProject project = CallerModel();
  std::string status;
  ASSERT_TRUE(ProjectStateCodec::Deserialize(text, project, status)) << status.substr(0, 200);
  std::string expected = kLoaded;
  for (int i = 0; i < 5; ++i)
    expected += "; omitted malformed Release 4 mailbox entry: invalid peer id";
  expected += "; and 99995 more malformed Release 4 mailbox entries omitted";
  EXPECT_EQ(status, expected);
}

using test::StateText;

ShowProject LoadOrFail(const std::string& text) {
  ShowProject project;
  std::string status;
  EXPECT_TRUE(ProjectStateCodec::Deserialize(text, project, status)) << status;
  return project;
}

TEST(ProjectStateReaderTest, RepairsAndSkips) {
  // Lines of earlier releases are skipped; the last line needs no line feed.
  std::string text = StateText({"sync_journal|1|2", "peer_update_progress",
                                "meta|peer_mailbox_revision|4", "", "sequence|seq-1|||"});
  text += "timecode|tc-1||30|0|3600|0|0||";
  ShowProject project = LoadOrFail(text);
  EXPECT_EQ(project.project_id, "project-root");
  EXPECT_EQ(project.project_name, "Veltrac3 Project");
  EXPECT_EQ(project.next_generated_id, 1u);
  ASSERT_EQ(project.display_profiles.size(), 1u);
  EXPECT_EQ(project.active_display_profile_id, "display-default");
  EXPECT_EQ(project.timecodes.size(), 1u);

  // An empty project id falls back to the default.
  project = LoadOrFail(StateText({"meta|project_id|"}));
  EXPECT_EQ(project.project_id, "project-root");
}

TEST(ProjectStateReaderTest, ReadsNumbersLikeTheCLibrary) {
  const std::string profile = "display_profile|p|P|1|0|1|0|7|1|1|1|7|0|0|0|0";
  struct Case {
    const char* position;
    double expected;
  };
  const std::vector<Case> cases = {{" 5", 5.0},   {"0x10", 16.0}, {"+2.5", 2.5},
                                   {"1e1", 10.0}, {".5", 0.5},    {"3.", 3.0}};
  for (const Case& c : cases) {
    ShowProject project = LoadOrFail(StateText({
        "timecode|tc-1||30|0|3600|0|0||",
        "track|tc-1|tr-1|||0|0|Goto||*|0|1|1|",
        std::string("event|tr-1|ev-1|") + c.position + "|Goto|||||-1|0|",
    }));
    ASSERT_EQ(project.CountEvents(), 1u) << c.position;
    EXPECT_DOUBLE_EQ(project.timecodes[0].tracks[0].events[0].positionSeconds, c.expected)
        << c.position;
  }
}

TEST(ProjectStateReaderTest, DisplayProfileModesAndScopes) {
  struct Case {
    const char* projection;
    const char* scope;
    EventProjectionMode mode;
    NativeProjectionEventScope eventScope;
  };
  const std::vector<Case> cases = {
      {"0", "0", EventProjectionMode::kNone, NativeProjectionEventScope::kAllTimecodes},
      {"1", "3", EventProjectionMode::kMarkersAndRegions,
       NativeProjectionEventScope::kActiveTimecode},
      {"2", "2", EventProjectionMode::kMarkersAndRegions,
       NativeProjectionEventScope::kAllTimecodes},
  };
  for (const Case& c : cases) {
    ShowProject project = LoadOrFail(StateText({std::string("display_profile|p|P|") + c.projection +
                                                "|0|1|0|7|1|1|1|7|" + c.scope + "|0|0|0"}));
    ASSERT_EQ(project.display_profiles.size(), 1u);
    EXPECT_EQ(project.display_profiles[0].projectionMode, c.mode) << c.projection;
    EXPECT_EQ(project.display_profiles[0].nativeEventScope, c.eventScope) << c.scope;
  }
}

TEST(ProjectStateReaderTest, CueTargetsAndNames) {
  ShowProject project = LoadOrFail(StateText({
      "sequence|seq-1|Main||",
      "sequence|seq-2|Other||",
      "cue|seq-1|cue-2|2|Cue 2|0|-1|0|-1|0|0|||",
      "cue|seq-1|cue-3|3|Cue 3|0|-1|0|-1|0|0|||name",
      "timecode|tc-1||30|0|3600|0|0||",
      "track|tc-1|tr-1|||0|0|Goto||*|0|1|1|",
      "track|tc-1|tr-2||seq-1|0|0|Go+||*|0|1|1|",
      "event|tr-1|ev-1|1|Goto||seq-2|5||-1|0|",
      "event|tr-2|ev-2|1|Go+||seq-1|4||-1|0|",
  }));
  ASSERT_EQ(project.CountEvents(), 2u);
  const Sequence& main = project.sequences[0];
  EXPECT_EQ(main.cues[0].name, "");  // default name, not authored
  EXPECT_EQ(main.cues[1].name, "Cue 3");
  EXPECT_EQ(main.cues[1].authoredFields.count("name"), 1u);
  const TimecodeTrack& plain = project.timecodes[0].tracks[0];
  const TimecodeTrack& bound = project.timecodes[0].tracks[1];
  EXPECT_FALSE(plain.events[0].cue_target_hint.has_value());  // outside the track's sequence
  ASSERT_TRUE(bound.events[0].cue_target_hint.has_value());
  EXPECT_EQ(bound.events[0].cue_target_hint->cueNumber, 4.0);
  EXPECT_EQ(bound.defaultToken, "Go");
  EXPECT_EQ(bound.events[0].token, "Go");
  EXPECT_EQ(bound.authoredFields.count("defaultToken"), 1u);
}

// Which region holds an event depends on REAPER's project time offset, which the text does not
// carry: the reader keeps the stored regions, and the model load's refresh settles them.
TEST(ProjectStateReaderTest, NativeRegionsAreKeptAsStoredForTheLoadToSettle) {
  ShowProject project = LoadOrFail(StateText({
      "native_marker_region|mr-a|{A}|1|A|1|4|20|0|0|-1|0|1|0|0||",
      "native_marker_region|mr-b|{B}|1|B|2|6|20|0|0|-1|0|1|0|0||",
      "native_marker_region|mr-c|{C}|1|C|3|6.0000000001|20|0|0|-1|0|1|0|0||",
      "native_marker_region|mr-m|{M}|0|M|4|8|8|0|0|-1|0|1|0|0||",
      "timecode|tc-1||30|2|3600|0|0||",
      "timecode_marker_region|tc-1|mr-a",
      "timecode_marker_region|tc-1|mr-c",
      "timecode_marker_region|tc-1|mr-b",
      "timecode_marker_region|tc-1|mr-m",
      "track|tc-1|tr-1|||0|0|Goto||*|0|1|1|",
      "event|tr-1|ev-kept|5|Goto||||mr-a|-1|0|",
      "event|tr-1|ev-latest|5|Goto|||||-1|0|",
      "event|tr-1|ev-early|3|Goto|||||-1|0|",
      "event|tr-1|ev-none|1|Goto|||||-1|0|",
  }));
  const auto& events = project.timecodes[0].tracks[0].events;
  const auto regions = [&] {
    std::vector<std::string> ids;
    for (const Event& event : events) ids.push_back(event.nativeRegionId);
    return ids;
  };
  EXPECT_EQ(regions(), (std::vector<std::string>{"mr-a", "", "", ""}));
  EXPECT_EQ(project.schema_version, 18);

  ASSERT_TRUE(RefreshEventNativeRegionMemberships(project));
  // The stored region still holds the first; the second takes the latest start, tied to the
  // smaller id.
  EXPECT_EQ(regions(), (std::vector<std::string>{"mr-a", "mr-b", "mr-a", ""}));
}

// A record type alone on the line after a run of its records ends the run that the reader
// looks ahead through to reserve room, and is refused as a record without fields.
TEST(ProjectStateReaderTest, TypeAloneAfterARunIsRefused) {
  for (const auto& [fixture, type] : std::vector<std::pair<const char*, const char*>>{
           {"event_type_alone_after_an_event.txt", "event"},
           {"cue_type_alone_after_a_cue.txt", "cue"},
       }) {
    ShowProject project = CallerModel();
    std::string status;
    EXPECT_FALSE(ProjectStateCodec::Deserialize(ReadFixture(fixture), project, status)) << fixture;
    EXPECT_EQ(status, ShapeRefusal(type)) << fixture;
    EXPECT_EQ(project.project_name, "Caller") << fixture;
  }
}

// An event's cue is checked against its track's sequence whether the cue, the sequence or an id
// the event shares is read before the event or after it.
TEST(ProjectStateReaderTest, EventCueChecksHoldInEveryRecordOrder) {
  const std::string sequences = "sequence|seq-1|||\nsequence|seq-2|||";
  const std::string cue1 = "cue|seq-1|cue-1|1||0|-1|0|-1|0|0|||";
  const std::string cue2 = "cue|seq-2|cue-2|1||0|-1|0|-1|0|0|||";
  const std::string timecode = "timecode|tc-1||30|0|3600|0|0||";
  const std::string track = "track|tc-1|tr-1||seq-1|0|0|Goto||*|0|1|1|";
  const std::string plain = "event|tr-1|ev-0|1|Goto|cue-1||||-1|0|";
  const auto event = [](const std::string& cue) {
    return "event|tr-1|ev-1|2|Goto|" + cue + "||||-1|0|";
  };
  const std::string outside = "Project model has event cue target outside track sequence";
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string status;  // empty: loads
  };
  const std::vector<Case> cases = {
      {"cues first", {sequences, cue1, timecode, track, plain, event("cue-1")}, ""},
      {"cue after its event", {sequences, timecode, track, plain, event("cue-1"), cue1}, ""},
      {"sequence after its track", {timecode, track, sequences, cue1, plain, event("cue-1")}, ""},
      {"cue of another sequence first",
       {sequences, cue1, cue2, timecode, track, plain, event("cue-2")},
       outside},
      {"cue of another sequence after its event",
       {sequences, cue1, timecode, track, plain, event("cue-2"), cue2},
       outside},
      {"cue never read",
       {sequences, cue1, timecode, track, plain, event("cue-9")},
       "Project model has event with missing cue target"},
      {"event id shared with a later cue",
       {sequences, cue1, timecode, track, plain, event("cue-1"),
        "cue|seq-2|ev-1|2||0|-1|0|-1|0|0|||"},
       "Project model has duplicate entity id"},
      {"event id the project's id",
       {"meta|project_id|ev-1", sequences, cue1, timecode, track, plain, event("cue-1")},
       "Project model has duplicate entity id"},
  };
  for (const Case& c : cases) {
    ShowProject project = CallerModel();
    std::string status;
    const bool loaded = ProjectStateCodec::Deserialize(StateText(c.lines), project, status);
    EXPECT_EQ(loaded, c.status.empty()) << c.name;
    EXPECT_EQ(status, c.status.empty() ? std::string(kLoaded) : c.status) << c.name;
    if (loaded) {
      ASSERT_EQ(project.CountEvents(), 2u) << c.name;
      EXPECT_EQ(project.timecodes[0].tracks[0].events[1].cueId, "cue-1") << c.name;
    } else {
      EXPECT_EQ(project.project_name, "Caller") << c.name;
    }
  }
}

// The reader remembers the authored-field sets it has read; more sets than it remembers, read
// in turn and again in the other order, each load whole.
TEST(ProjectStateReaderTest, ManyAuthoredFieldSetsEachLoadWhole) {
  constexpr int kSets = 80;
  std::vector<std::string> lines = {"timecode|tc-1||30|0|3600|0|0||",
                                    "track|tc-1|tr-1|||0|0|Goto||*|0|1|1|"};
  const auto setText = [](int set) {
    return "custom-" + std::to_string(set) + (set % 2 == 0 ? ",notes" : "");
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kSets; ++i) {
      const int set = pass == 0 ? i : kSets - 1 - i;
      lines.push_back("event|tr-1|ev-" + std::to_string(pass) + "-" + std::to_string(i) +
                      "|1|Goto|||||-1|0|" + setText(set));
    }
  }
  const ShowProject project = LoadOrFail(StateText(lines));
  const std::vector<Event>& events = project.timecodes.at(0).tracks.at(0).events;
  ASSERT_EQ(events.size(), 2u * kSets);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kSets; ++i) {
      const int set = pass == 0 ? i : kSets - 1 - i;
      AuthoredFieldSet expected = {"positionSeconds", "custom-" + std::to_string(set)};
      if (set % 2 == 0) expected.insert("notes");
      EXPECT_EQ(events[static_cast<std::size_t>(pass * kSets + i)].authoredFields, expected)
          << setText(set);
    }
  }
}

// The reader remembers the last few token texts it has read; a show uses more, each read in
// turn and again in the other order, and each event keeps its own token and cue.
TEST(ProjectStateReaderTest, ManyTokenTextsEachLoadAsTheirToken) {
  struct Case {
    std::string text;
    std::string token;
  };
  std::vector<Case> cases = {{"Go+", "Go"},
                             {"Swap", "Swap On"},
                             {"SwapOn", "Swap On"},
                             {"Temp", "Temp On"},
                             {"TempOn", "Temp On"},
                             {"Black", "Black On"},
                             {"BlackOn", "Black On"},
                             {"Flash", "Flash On"},
                             {"FlashOn", "Flash On"},
                             {"SwapOff", "Swap Off"},
                             {"TempOff", "Temp Off"},
                             {"BlackOff", "Black Off"},
                             {"FlashOff", "Flash Off"}};
  for (const std::string_view token : kEventTokens) {
    cases.push_back({std::string(token), std::string(token)});
  }
  std::vector<std::string> lines = {
      "sequence|seq-1|Main||", "cue|seq-1|cue-1|1|Cue 1|0|-1|0|-1|0|0|||",
      "timecode|tc-1||30|0|3600|0|0||", "track|tc-1|tr-1||seq-1|0|0|Goto||*|0|1|1|"};
  const auto caseAt = [&](int pass, std::size_t i) -> const Case& {
    return cases[pass == 0 ? i : cases.size() - 1 - i];
  };
  const auto targetsCue = [](const Case& c) { return c.token == "Go" || c.token == "Goto"; };
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = caseAt(pass, i);
      lines.push_back("event|tr-1|ev-" + std::to_string(pass) + "-" + std::to_string(i) + "|1|" +
                      c.text + "|" + (targetsCue(c) ? "cue-1" : "") + "||||-1|0|");
    }
  }
  const ShowProject project = LoadOrFail(StateText(lines));
  const std::vector<Event>& events = project.timecodes.at(0).tracks.at(0).events;
  ASSERT_EQ(events.size(), 2 * cases.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = caseAt(pass, i);
      const Event& event = events[static_cast<std::size_t>(pass) * cases.size() + i];
      EXPECT_EQ(event.token, c.token) << c.text;
      EXPECT_EQ(event.cueId, targetsCue(c) ? "cue-1" : "") << c.text;
    }
  }
}

}  // namespace
}  // namespace vlt3
