/*
 * Tests the code that turns timed show events into REAPER markers. A small show model is built,
 * and the tests compare the marker text, positions, lanes and visibility derived from it with
 * expected values. Two further groups check which stored GUIDs count as projections and the text
 * signatures that sum up marker state. Only the signature tests use the host fixture, because the
 * full signature also reads the current project's start offset and markers; the rest pass the
 * project start as an argument or need none.
 */
#include "reaper/event_projection.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/show_fixture.h"
#include "reaper_host_fixture.h"
#include "support/comma_locale.h"

namespace vlt3::reaper {
namespace {

using vlt3::test::AddEvent;
using vlt3::test::AddSequence;
using vlt3::test::AddTimecode;
using vlt3::test::AddTrack;

TEST(ParseStrictCueNumberTest, AcceptsWholeFiniteNumbersInEveryLocale) {
  struct Case {
    const char* text;
    bool accepted;
    double value;
  };
  // The whole string must be one finite number: space on either side, trailing letters and
  // overflow (1e999) are all refused. Hex is allowed, but a sign after the 0x prefix is not.
  // "12,5" stays refused even where the comma is the decimal separator.
  const Case cases[] = {
      {"12.5", true, 12.5},   {"1e1", true, 10.0}, {"-3", true, -3.0},  {"+0.25", true, 0.25},
      {"0x10", true, 16.0},   {" 12.5", false, 0}, {"12.5 ", false, 0}, {"12.5\t", false, 0},
      {"12.5x", false, 0},    {"", false, 0},      {"inf", false, 0},   {"nan", false, 0},
      {"1e999", false, 0},    {"12,5", false, 0},  {"--1", false, 0},   {"+", false, 0},
      {"INFINITY", false, 0}, {".5", true, 0.5},   {"0x-1", false, 0},  {"-0x-3", false, 0},
  };
  for (const bool comma : {false, true}) {
    vlt3::test::ScopedCommaLocale locale;
    if (comma && !locale.IsActive()) continue;
    if (!comma) std::setlocale(LC_ALL, "C");
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (comma ? " (comma locale)" : ""));
      // A sentinel no row expects as a result: refused input must leave the output argument
      // untouched.
      double number = -77;
      EXPECT_EQ(ParseStrictCueNumber(c.text, number), c.accepted);
      EXPECT_DOUBLE_EQ(number, c.accepted ? c.value : -77);
    }
    // Parsing must leave the process-wide locale as it found it.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  }
}

// A show with one sequence of two cues and one timecode of one track.
class ProjectionModelTest : public testing::Test {
 protected:
  void SetUp() override {
    model = ShowProject::CreateEmpty();
    model.EnsureDefaults();
    Sequence& sequence = AddSequence(model, "seq-1", {{"cue-1", 12.5}});
    sequence.cues[0].name = "Intro";
    sequence.name = "Songs";
    Timecode& timecode = AddTimecode(model, "tc-1", 10, 600);
    TimecodeTrack& track = AddTrack(timecode, "trk-1", "seq-1");
    track.name = "Track 1";
  }
  Timecode& TimecodeOne() { return model.timecodes[0]; }
  TimecodeTrack& Track() { return model.timecodes[0].tracks[0]; }
  // Needs an active display profile in the model, so call it only after SetUp has filled in the
  // defaults.
  DisplayProfile& Profile() { return *FindActiveDisplayProfile(model); }

  ShowProject model;
};

TEST_F(ProjectionModelTest, TextPartsFollowTheSelectedFields) {
  EffectiveEventTarget target;
  target.resolved = true;
  target.cueNumber = 12.5;
  target.cueDisplayName = "Intro";
  EffectiveEventTarget unresolved;
  const std::string sequenceName = "Songs";
  struct Case {
    const char* token;
    const EffectiveEventTarget* target;
    EventDisplayTextFields fields;
    const char* trackName;
    const char* text;
  };
  // Parts always join in the order token, cue number, cue name, track, sequence, timecode,
  // whichever bits are set. An unresolved or null target adds no cue parts, and an empty track
  // name adds no stray space. If nothing is left, the token stands in, or "Event" when the token
  // is "Empty" or blank.
  const Case cases[] = {
      {"Go", &target, 0x0F, "Track 1", "Go 12.5 Intro Track 1"},
      {"Go", &target, 0x3F, "Track 1", "Go 12.5 Intro Track 1 Songs tc-1"},
      {"Go", &target, 0, "Track 1", "Go"},
      {"Empty", &target, 0, "Track 1", "Event"},
      {"", &target, 0, "Track 1", "Event"},
      {"Go", &unresolved, 0x0F, "", "Go"},
      {"Empty", &unresolved, 0x06, "", "Event"},
      {"Go", nullptr, 0x0E, "Track 1", "Track 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Event event;
    event.token = c.token;
    Track().name = c.trackName;
    EXPECT_EQ(JoinProjectionTextParts(BuildProjectionTextParts(TimecodeOne(), Track(), event,
                                                               c.target, &sequenceName, c.fields)),
              c.text);
  }
  // Until now the unnamed timecode showed its id, tc-1; once it has a name, the same field shows
  // the name instead.
  TimecodeOne().name = "Show";
  Event event;
  event.token = "Go";
  const std::vector<ProjectionTextPart> parts = BuildProjectionTextParts(
      TimecodeOne(), Track(), event, &target, nullptr, kEventTextToken | kEventTextTimecodeId);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].field, ProjectionTextField::kTimecode);
  EXPECT_EQ(parts[1].text, "Show");
}

TEST_F(ProjectionModelTest, DesiredProjectionOrderTimesAndScope) {
  AddEvent(Track(), "ev-b", 5.0000000005, "Go", "cue-1");
  AddEvent(Track(), "ev-a", 5.0, "Go");
  // Marker time is timecode offset plus event position minus project start: 10 - 2 - 9 = -1, so
  // this event gets no marker.
  AddEvent(Track(), "ev-early", -2.0, "Go");  // before the project start
  // 10 - 1 - 9 = 0, and zero is still kept.
  AddEvent(Track(), "ev-start", -1.0, "Go");  // exactly at the project start
  // Would land at 2 s, inside the project, so only its disabled state keeps it out.
  AddEvent(Track(), "ev-off", 1.0, "Go", {}, EntityState::kDisabled);
  Track().color = 0x445566;
  // Index 0 is ev-b, the first event added, although it comes last in the sorted result.
  Track().events[0].bindings.push_back({"reaper", kProjectionMarkerGuidBinding, "{g}"});

  const std::vector<EventNativeProjectionArtifact> artifacts =
      BuildDesiredEventNativeProjection(model, Profile(), 9.0);
  ASSERT_EQ(artifacts.size(), 3u);
  EXPECT_EQ(artifacts[0].eventId, "ev-start");
  EXPECT_DOUBLE_EQ(artifacts[0].desired.start, 0.0);
  EXPECT_EQ(artifacts[1].eventId, "ev-a");  // positions within 1e-9 order by id
  EXPECT_EQ(artifacts[2].eventId, "ev-b");
  EXPECT_EQ(artifacts[2].boundGuid, "{g}");
  EXPECT_EQ(artifacts[2].desired.guid, "{g}");
  EXPECT_EQ(artifacts[2].desired.name, "Go 12.5 Intro");
  EXPECT_EQ(artifacts[2].desired.customColor, 0x445566);
  EXPECT_DOUBLE_EQ(artifacts[2].desired.start, 6.0000000005);
  for (const EventNativeProjectionArtifact& artifact : artifacts) {
    EXPECT_EQ(artifact.lane, 1);  // the active timecode's only track
    EXPECT_EQ(artifact.desired.laneNumber, 1);
    EXPECT_EQ(artifact.desired.number, -1);
    EXPECT_FALSE(artifact.desired.hidden);
  }

  // Out of scope: a second timecode while the first is active.
  Profile().nativeEventScope = NativeProjectionEventScope::kActiveTimecode;
  Timecode& second = AddTimecode(model, "tc-2", 100, 700);
  AddEvent(AddTrack(second, "trk-2"), "ev-2", 1.0, "Go");
  SetActiveTimecode(model, "tc-1");
  std::vector<EventNativeProjectionArtifact> scoped =
      BuildDesiredEventNativeProjection(model, Profile(), 0.0);
  // With the project start at 0, ev-early (8 s) and ev-start (9 s) both fit, joining ev-a, ev-b
  // and ev-2 at 101 s. Events outside the scope are still returned, but flagged hidden; ev-off
  // remains excluded.
  ASSERT_EQ(scoped.size(), 5u);
  EXPECT_TRUE(scoped.back().desired.hidden);
  EXPECT_FALSE(scoped.back().desired.visible);
  EXPECT_EQ(scoped.back().lane, 2);  // "other tcs"

  Profile().projectionMode = EventProjectionMode::kNone;
  EXPECT_TRUE(BuildDesiredEventNativeProjection(model, Profile(), 0.0).empty());
}

TEST_F(ProjectionModelTest, CollectorsReadOnlyReaperProjectionBindings) {
  AddEvent(Track(), "ev-1", 1.0).bindings = {{"reaper", kProjectionMarkerGuidBinding, "{b}"},
                                             {"reaper", kProjectionMarkerGuidBinding, "{a}"},
                                             {"reaper", kProjectionMarkerGuidBinding, "{b}"},
                                             {"reaper", kProjectionMarkerGuidBinding, ""},
                                             {"other", kProjectionMarkerGuidBinding, "{x}"},
                                             {"reaper", kProjectionRegionGuidBinding, "{r}"}};
  AddEvent(Track(), "ev-2", 2.0, "Go", {}, EntityState::kDisabled).bindings = {
      {"reaper", kProjectionMarkerGuidBinding, "{c}"}};
  model.bindings = {{"reaper", kProjectionLaneGuidBinding, "{lane}"}, {"reaper", "other", "{no}"}};
  // Reads marker bindings only, in first-seen order: the repeated {b}, the empty value, the other
  // system's {x} and the region's {r} drop out.
  EXPECT_EQ(FindProjectionGuids(FindEvent(model, "ev-1")->bindings),
            (std::vector<std::string>{"{b}", "{a}"}));
  // The model-wide set also takes region GUIDs and those of disabled events, such as {c}.
  EXPECT_EQ(CollectEventProjectionNativeGuids(model),
            (NativeMarkerRegionGuidSet{"{a}", "{b}", "{c}", "{r}"}));
  EXPECT_EQ(CollectEventProjectionLaneGuids(model), (NativeMarkerRegionGuidSet{"{lane}"}));
}

class ProjectionSignatureTest : public test::ReaperHostTest {};

TEST_F(ProjectionSignatureTest, SignatureTextsInEveryLocale) {
  ShowProject model = ShowProject::CreateEmpty();
  // The project start line is present even when there are no markers at all.
  EXPECT_EQ(BuildNativeMarkerRegionSignature(model), "projectStart|0.000000000\n");

  Timecode& timecode = AddTimecode(model, "tc-1", 0, 600);
  // No host marker has this GUID, so the signature reports the binding as missing instead of
  // skipping it.
  AddEvent(AddTrack(timecode, "trk-1"), "ev-1", 1.0).bindings = {
      {"reaper", kProjectionMarkerGuidBinding, "{00000000-0000-0000-0000-000000000001}"}};
  host::HostMarker* user =
      host.AddMarker(host.CurrentProject(), true, 1.25, 2.5, "Verse", 4, 0x123);
  user->lane = 1;
  // Changes only the projectStart line; the region's own times stay 1.25 and 2.5.
  Project().timeOffset = 1.5;
  const std::string guid = host::FormatGuid(user->guid);
  // Times carry nine decimals and the colour is decimal, so 0x123 appears as 291. The region's
  // GUID comes from the host and has to be formatted at run time.
  const std::string expected =
      "projectStart|1.500000000\n"
      "projection|{00000000-0000-0000-0000-000000000001}|missing\n" +
      guid + "|R|Verse|4|1.250000000|2.500000000|291|1|0|";
  EXPECT_EQ(BuildNativeMarkerRegionSignature(model), expected);
  vlt3::test::ScopedCommaLocale comma;
  if (comma.IsActive()) {
    // A decimal comma here would make an unchanged project look different.
    EXPECT_EQ(BuildNativeMarkerRegionSignature(model), expected);
  }

  NativeMarkerRegionProperties marker;
  marker.guid = "{00000000-0000-0000-0000-000000000001}";
  marker.start = 0.5;
  marker.laneNumber = 3;
  marker.customColor = 0x10;
  marker.name = "Go 1";
  // Covers just the markers passed in, so neither the 1.5 s offset nor the host's region appears.
  // The colour gains REAPER's custom-colour flag 0x1000000: 16777216 + 16 = 16777232.
  EXPECT_EQ(
      BuildEventProjectionNativeObservationSignature(model, {marker}),
      "projection|{00000000-0000-0000-0000-000000000001}|M|0.500000000|3|16777232|0|4|Go 1\n");
}

}  // namespace
}  // namespace vlt3::reaper
