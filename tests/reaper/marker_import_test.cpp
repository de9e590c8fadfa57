/*
 * Checks how REAPER markers become timecode events with cues: first the parsing of a marker's
 * name, then the import into a show model, then the one-time conversion of old markers. An import
 * takes the observed markers, a display profile, a set of excluded GUIDs and the project time
 * offset, picks a track, finds or makes the cue and binds the new event to the marker's GUID. That
 * GUID is what keeps a later import from making the event twice. The import runs in a plain form
 * and in one that draws its ids from a mutation context, and several tests put both through the
 * same markers.
 */
#include "reaper/marker_import.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "model/active_entities.h"
#include "model/event_edits.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "persistence/project_state_codec.h"
#include "reaper/event_projection.h"
#include "support/comma_locale.h"

namespace vlt3::reaper {
namespace {

using vlt3::test::AddSequence;
using vlt3::test::AddTimecode;
using vlt3::test::AddTrack;
using vlt3::test::ObservedMarker;
using vlt3::test::ObservedRegion;

// One marker name and the parts expected from it; an empty optional means the name gave no usable
// value.
struct ParseCase {
  const char* name;
  // The marker's own number, which stands in for a missing cue number when it lies in 1 to 9999.
  int number;
  std::optional<double> cueNumber;
  const char* cueName;
  const char* token;
  std::optional<double> fade;
  std::optional<double> delay;
  const char* command;
};

TEST(ParseVeltracMarkerTextTest, ReadsTheMarkerNameGrammarInEveryLocale) {
  const std::nullopt_t none = std::nullopt;
  // The trailing "1/0.5" is fade/delay and beats [fade=2] in the first case. A leading number
  // counts as a cue number only when it is above 0, ends cleanly and is not too long: "12345",
  // "1.2345", "12.5x" and "12." stay in the name, and the marker's number is used instead. Off,
  // Top, Kill and On take no cue, so number, name and fade are dropped with it. An unknown token
  // such as <flash> is removed and reads as Goto. Bracket text without "=" is a command, an
  // unknown key is ignored, and a bad fade or delay is left unset.
  const ParseCase cases[] = {
      {"<Go> 12.5 Intro [fade=2] [cmd=Preset 3.1] 1/0.5", 4, 12.5, "Intro", "Go", 1.0, 0.5,
       "Preset 3.1"},
      {"7", 3, 7.0, "Marker 3", "Goto", none, none, ""},
      {"", 3, 3.0, "Marker 3", "Goto", none, none, ""},
      {"", 0, none, "", "Goto", none, none, ""},
      {"12345 Intro", 3, 3.0, "12345 Intro", "Goto", none, none, ""},
      {"1.2345 Intro", 3, 3.0, "1.2345 Intro", "Goto", none, none, ""},
      {"12.5x", 3, 3.0, "12.5x", "Goto", none, none, ""},
      {"12. Intro", 3, 3.0, "12. Intro", "Goto", none, none, ""},
      {"0 Intro", 3, 3.0, "0 Intro", "Goto", none, none, ""},
      {"<OFF> 5 Blackout [fade=1] [x]", 3, none, "", "Off", none, none, ""},
      {"<flash> 5", 3, 5.0, "Marker 3", "Goto", none, none, ""},
      {"<top> 5 X", 3, none, "", "Top", none, none, ""},
      {"<Kill> 5 X", 3, none, "", "Kill", none, none, ""},
      {"<on> 5 X", 3, none, "", "On", none, none, ""},
      {"Intro", 1, 1.0, "Intro", "Goto", none, none, ""},
      {"Intro", 9999, 9999.0, "Intro", "Goto", none, none, ""},
      {"Intro", 10000, none, "Intro", "Goto", none, none, ""},
      {"\"\"", 3, 3.0, "Marker 3", "Goto", none, none, ""},
      {"  \"<go> 9 Quoted\"  ", 3, 9.0, "Quoted", "Go", none, none, ""},
      {"Intro < 5", 3, 3.0, "Intro < 5", "Goto", none, none, ""},
      {"[fade=-1] X", 3, 3.0, "X", "Goto", none, none, ""},
      {"[fade=abc] X", 3, 3.0, "X", "Goto", none, none, ""},
      {"[fade=inf] X", 3, 3.0, "X", "Goto", none, none, ""},
      {"[fade=1,5] X", 3, 3.0, "X", "Goto", none, none, ""},
      {"[fade=] X", 3, 3.0, "X", "Goto", 0.0, none, ""},
      {"[fade=+2] [delay=+-1] X", 3, 3.0, "X", "Goto", 2.0, none, ""},
      {"[ FADE = 2.5 ] [delay=0.25] X", 3, 3.0, "X", "Goto", 2.5, 0.25, ""},
      {"[Go To 5] X", 3, 3.0, "X", "Goto", none, none, "Go To 5"},
      {"[colour=red] X", 3, 3.0, "X", "Goto", none, none, ""},
      {"Intro 2/", 3, 3.0, "Intro", "Goto", 2.0, 0.0, ""},
      {"Intro 0.5/1.25", 3, 3.0, "Intro", "Goto", 0.5, 1.25, ""},
      {"Intro 1/2/3", 3, 3.0, "Intro 1/2/3", "Goto", none, none, ""},
      {"Intro -1/2", 3, 3.0, "Intro -1/2", "Goto", none, none, ""},
      {"4 {Lights} Intro", 0, 4.0, "Intro", "Goto", none, none, ""},
  };
  // Numbers are written with a point whatever the locale, so 12.5 must parse and "[fade=1,5]" must
  // be refused in both rounds.
  for (const bool comma : {false, true}) {
    vlt3::test::ScopedCommaLocale locale;
    // Where no comma locale can be activated, that round is skipped rather than failed.
    if (comma && !locale.IsActive()) continue;
    // The locale object exists in this round too, so "C" is set over it.
    if (!comma) std::setlocale(LC_ALL, "C");
    for (const ParseCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (comma ? " (comma locale)" : ""));
      const NativeMarkerEventParseResult result = ParseVeltracMarkerText(c.name, c.number);
      EXPECT_EQ(result.cueNumber, c.cueNumber);
      EXPECT_EQ(result.cueName, c.cueName);
      EXPECT_EQ(result.token, c.token);
      EXPECT_EQ(result.fade, c.fade);
      EXPECT_EQ(result.delay, c.delay);
      EXPECT_EQ(result.command, c.command);
    }
  }
  // The track name is taken from the braces, without them, and is cut out of the cue name.
  EXPECT_EQ(ParseVeltracMarkerText("4 {Lights} Intro", 0).trackName, "Lights");
  // tokenText keeps the spelling typed in the marker, while token holds the normalized "Off".
  EXPECT_EQ(ParseVeltracMarkerText("<OFF> 5", 0).tokenText, "OFF");
}

// Timecode tc-1 from 10 s to 70 s with tracks "Lights" and "Video", both on sequence seq-1;
// timecode tc-2 later in the list.
class MarkerImportTest : public testing::Test {
 protected:
  void SetUp() override {
    model = ShowProject::CreateEmpty();
    model.EnsureDefaults();
    AddSequence(model, "seq-1");
    // Both tracks are added through this reference before tc-2 joins the list, since growing the
    // list may move its elements.
    Timecode& timecode = AddTimecode(model, "tc-1", 10, 70);
    AddTrack(timecode, "trk-1", "seq-1").name = "Lights";
    AddTrack(timecode, "trk-2", "seq-1").name = "Video";
    // Named "Lights" like trk-1, so a search by name that strayed into the other timecode would
    // put the event here.
    AddTrack(AddTimecode(model, "tc-2", 100, 200), "trk-3", "seq-1").name = "Lights";
    profile.nativeImportEnabled = true;
  }
  // Builds a plain marker at a time in REAPER's seconds, not relative to the timecode; tc-1 starts
  // at 10, so 12.5 with no time offset becomes position 2.5.
  NativeMarkerRegion Marker(std::string guid, double at, std::string name, int number = 1) {
    NativeMarkerRegion marker = ObservedMarker(std::move(guid), at, std::move(name));
    marker.displayNumber = number;
    return marker;
  }
  // The track must exist, as the lookup result is not checked for null.
  std::vector<std::string> EventIdsOn(const std::string& trackId) {
    std::vector<std::string> ids;
    for (const Event& event : FindTrack(model, trackId)->events) ids.push_back(event.id);
    return ids;
  }
  // The count check reports a mismatch but does not stop, so the track needs at least one event
  // for front(). The reference points into the model and lasts only until that event list changes.
  const Event& OnlyEvent(const std::string& trackId) {
    const std::vector<Event>& events = FindTrack(model, trackId)->events;
    EXPECT_EQ(events.size(), 1u);
    return events.front();
  }

  ShowProject model;
  DisplayProfile profile;
};

TEST_F(MarkerImportTest, MakesOneEventWithItsCueAndBindingPerMarker) {
  const std::vector<NativeMarkerRegion> markers = {
      Marker("{A}", 12.5, "<Go> 12.5 Intro [fade=2] [cmd=Preset 3.1] 1/0.5")};
  const NativeMarkerEventImportResult result =
      ImportNativeMarkersAsEvents(model, markers, profile, {}, 0.0);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.importedCount, 1);
  EXPECT_EQ(result.skippedCount, 0);
  const Event& event = OnlyEvent("trk-1");
  // 12.5 s on the timeline minus the timecode's start at 10 s.
  EXPECT_DOUBLE_EQ(event.positionSeconds, 2.5);
  EXPECT_EQ(event.token, "Go");
  ASSERT_EQ(event.bindings.size(), 1u);
  // The import binding records where the event came from; it differs from the projection binding
  // that the conversion leaves.
  EXPECT_EQ(event.bindings[0].type, kNativeMarkerImportGuidBinding);
  EXPECT_EQ(event.bindings[0].value, "{A}");
  const Cue* cue = FindCue(model, event.cueId);
  ASSERT_NE(cue, nullptr);
  EXPECT_DOUBLE_EQ(cue->number, 12.5);
  EXPECT_EQ(cue->name, "Intro");
  // The trailing 1/0.5 wins over [fade=2].
  EXPECT_DOUBLE_EQ(cue->fade, 1.0);
  EXPECT_DOUBLE_EQ(cue->delay, 0.5);
  EXPECT_EQ(cue->command, "Preset 3.1");

  // Every GUID is bound now; a repeated GUID in one list imports once.
  const NativeMarkerEventImportResult again = ImportNativeMarkersAsEvents(
      model, {markers[0], Marker("{B}", 20, "5"), Marker("{B}", 21, "6")}, profile, {}, 0.0);
  // {A} is already bound and the second {B} repeats the first, which makes one import and two
  // skips.
  EXPECT_EQ(again.importedCount, 1);
  EXPECT_EQ(again.skippedCount, 2);
}

// A marker is imported once: the event the user deletes afterwards does not come back with the
// next import (the model load imports at every load), in either form, nor through a conversion.
TEST_F(MarkerImportTest, AnImportedEventTheUserDeletedIsNotImportedAgain) {
  const std::vector<NativeMarkerRegion> markers = {Marker("{A}", 12.5, "<Go> 12.5 Intro")};
  ASSERT_EQ(ImportNativeMarkersAsEvents(model, markers, profile, {}, 0.0).importedCount, 1);
  ASSERT_TRUE(DeleteEventById(model, OnlyEvent("trk-1").id).changed);
  // Copied before the repeated imports below, so the stored show holds just the import and the
  // deletion.
  const ShowProject deleted = model;

  // The binding went away with the event, so the model itself has to remember that {A} was
  // imported.
  EXPECT_EQ(ImportNativeMarkersAsEvents(model, markers, profile, {}, 0.0).importedCount, 0);
  ModelMutationContext context(model, vlt3::test::NumberedProductIds());
  EXPECT_EQ(ImportNativeMarkersAsEvents(model, context, markers, profile, {}, 0.0).importedCount,
            0);
  // The conversion writes another kind of binding but honours the same memory of imported GUIDs.
  EXPECT_EQ(
      compat::vltr2::ConvertMarkersToEvents(model, context, markers, profile, 0.0).importedCount,
      0);
  EXPECT_TRUE(EventIdsOn("trk-1").empty());

  // Stored and read back, the show still knows the marker.
  ShowProject reloaded;
  std::string status;
  ASSERT_TRUE(
      ProjectStateCodec::Deserialize(ProjectStateCodec::Serialize(deleted), reloaded, status))
      << status;
  EXPECT_EQ(ImportNativeMarkersAsEvents(reloaded, markers, profile, {}, 0.0).importedCount, 0);
}

// A marker without a name of its own names the cue after the marker's number only when the
// import makes that cue; the user's cue of that number keeps its name.
TEST_F(MarkerImportTest, AMarkerWithoutANameKeepsTheNameOfAnExistingCue) {
  Sequence& sequence = model.sequences.front();
  for (const auto& [id, number, name] :
       {std::tuple{"cue-3", 3.0, "Intro"}, std::tuple{"cue-7", 7.0, "Outro"},
        std::tuple{"cue-8", 8.0, "Break"}}) {
    Cue& cue = sequence.cues.emplace_back();
    cue.id = id;
    cue.number = number;
    cue.name = name;
  }
  // {A} has no text, so its number 3 picks cue 3. {B} types 7, which beats its marker number 4,
  // but gives no name. {C} types a name and so renames cue 8. {D} finds no cue 6, so one is made
  // and named after the marker.
  const NativeMarkerEventImportResult result =
      ImportNativeMarkersAsEvents(model,
                                  {Marker("{A}", 20, "", 3), Marker("{B}", 21, "7", 4),
                                   Marker("{C}", 22, "8 Chorus", 5), Marker("{D}", 23, "", 6)},
                                  profile, {}, 0.0);
  EXPECT_EQ(result.importedCount, 4);
  EXPECT_EQ(FindCue(model, "cue-3")->name, "Intro");
  EXPECT_EQ(FindCue(model, "cue-7")->name, "Outro");
  EXPECT_EQ(FindCue(model, "cue-8")->name, "Chorus");  // named in the marker
  const std::vector<Event>& events = FindTrack(model, "trk-1")->events;
  ASSERT_EQ(events.size(), 4u);
  // events[3] belongs to {D}, the last marker in the list.
  EXPECT_EQ(FindCue(model, events[3].cueId)->name, "Marker 6");  // a cue the import made
}

TEST_F(MarkerImportTest, ChoosesTracksByBracesThenTheActiveTrack) {
  SetActiveTrack(model, "trk-2");
  // {Lights} picks trk-1 although trk-2 is active. {Nowhere} matches no track and falls back to
  // the active one, as does the marker without braces; neither is skipped.
  const NativeMarkerEventImportResult result = ImportNativeMarkersAsEvents(
      model,
      {Marker("{A}", 20, "1 {Lights}"), Marker("{B}", 21, "2 {Nowhere}"), Marker("{C}", 22, "3")},
      profile, {}, 0.0);
  EXPECT_EQ(result.importedCount, 3);
  EXPECT_EQ(EventIdsOn("trk-1").size(), 1u);
  EXPECT_EQ(EventIdsOn("trk-2").size(), 2u);
}

TEST_F(MarkerImportTest, SkipsWhatHasNoPlace) {
  struct Case {
    const char* what;
    NativeMarkerRegion marker;
    double offset;
  };
  // Times are checked after adding the offset, against a span whose start has a tolerance of 1e-6:
  // 2e-6 before 10 is out, and 65 + 6 = 71 lies past the end at 70.
  const Case cases[] = {
      {"a region", ObservedRegion("{R}", 20, 30, "5"), 0.0},
      {"no GUID", Marker("", 20, "5"), 0.0},
      {"excluded", Marker("{X}", 20, "5"), 0.0},
      {"before the offset", Marker("{E}", 10 - 2e-6, "5"), 0.0},
      {"at the end", Marker("{L}", 70 + 1e-6, "5"), 0.0},
      {"past the end through the offset", Marker("{O}", 65, "5"), 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case may leave anything behind, so they can share one model.
    ShowProject before = model;
    const NativeMarkerEventImportResult result =
        ImportNativeMarkersAsEvents(model, {c.marker}, profile, {"{X}"}, c.offset);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.skippedCount, 1);
    EXPECT_EQ(model.CountEvents(), 0u);
  }
  // At the offset within 1e-6 and a non-finite offset, which counts as 0, still land.
  EXPECT_EQ(ImportNativeMarkersAsEvents(model, {Marker("{S}", 10 - 5e-7, "5")}, profile, {},
                                        std::numeric_limits<double>::quiet_NaN())
                .importedCount,
            1);
  // An active track outside the import timecode's visible tracks takes nothing.
  model.selection.SelectTimecodes({"tc-1"}, "tc-1", "tc-1");
  // trk-3 belongs to tc-2 while tc-1 is the selected timecode.
  model.selection.SelectTracks({"trk-3"}, "trk-3", "trk-3");
  EXPECT_EQ(
      ImportNativeMarkersAsEvents(model, {Marker("{T}", 30, "6")}, profile, {}, 0.0).skippedCount,
      1);
  // With the import switched off, markers are not even counted as skipped. The marker names an
  // existing track, so the switch alone holds it back.
  profile.nativeImportEnabled = false;
  const NativeMarkerEventImportResult off =
      ImportNativeMarkersAsEvents(model, {Marker("{U}", 30, "7 {Lights}")}, profile, {}, 0.0);
  EXPECT_FALSE(off.changed);
  EXPECT_EQ(off.importedCount + off.skippedCount, 0);
}

// A marker taken as lying at the timecode's start, just before it, lands at the start: the
// timecode and the events already on it stay where they were.
TEST_F(MarkerImportTest, AMarkerJustBeforeTheStartLandsOnIt) {
  // An event already on the track shows whether the timecode's start was shifted, as that would
  // change its position.
  FindTrack(model, "trk-1")
      ->events.push_back(Event{.id = "ev-old", .positionSeconds = 5, .token = "Goto"});
  // Both forms have to start from the same show, so the model is reset from this copy in each
  // round.
  const ShowProject untouched = model;
  for (const bool throughContext : {false, true}) {
    SCOPED_TRACE(throughContext ? "through a context" : "plain");
    model = untouched;
    ModelMutationContext context(model, vlt3::test::NumberedProductIds());
    const std::vector<NativeMarkerRegion> markers = {Marker("{S}", 10 - 5e-7, "5")};
    const NativeMarkerEventImportResult result =
        throughContext ? ImportNativeMarkersAsEvents(model, context, markers, profile, {}, 0.0)
                       : ImportNativeMarkersAsEvents(model, markers, profile, {}, 0.0);
    EXPECT_EQ(result.importedCount, 1);
    const Timecode& timecode = *FindTimecode(model, "tc-1");
    // Compared exactly, because a start pulled back to the marker would differ by just 5e-7, which
    // a tolerant comparison could hide.
    EXPECT_EQ(timecode.offsetSeconds, 10.0);
    EXPECT_EQ(timecode.endSeconds, 70.0);
    ASSERT_EQ(timecode.tracks.front().events.size(), 2u);
    // The new event is appended behind the old one although it is earlier: the list order is not
    // time order here.
    EXPECT_EQ(timecode.tracks.front().events[0].positionSeconds, 5.0);
    // The marker lies 5e-7 before the start and is set to exactly 0 instead of a negative
    // position.
    EXPECT_EQ(timecode.tracks.front().events[1].positionSeconds, 0.0);
  }
}

// A marker that cannot become an event is only skipped, in both forms; the run goes on.
TEST_F(MarkerImportTest, ALockedTrackSkipsItsMarkerAndTheRunGoesOn) {
  FindTrack(model, "trk-1")->state = EntityState::kLocked;
  const std::vector<NativeMarkerRegion> markers = {Marker("{A}", 20, "1 {Lights}"),
                                                   Marker("{B}", 21, "2 {Video}")};
  for (const bool withContext : {false, true}) {
    SCOPED_TRACE(withContext ? "context" : "plain");
    // Each form works on its own copy, so the second does not meet GUIDs the first has bound.
    ShowProject work = model;
    ModelMutationContext context(work, vlt3::test::NumberedProductIds());
    const NativeMarkerEventImportResult result =
        withContext ? ImportNativeMarkersAsEvents(work, context, markers, profile, {}, 0.0)
                    : ImportNativeMarkersAsEvents(work, markers, profile, {}, 0.0);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.importedCount, 1);
    EXPECT_EQ(result.skippedCount, 1);
    // This flag is kept for a failing id source; a locked target is an ordinary skip, so callers
    // can keep the rest of the run.
    EXPECT_FALSE(result.eventCreationFailed);
    EXPECT_TRUE(FindTrack(work, "trk-1")->events.empty());
    EXPECT_EQ(FindTrack(work, "trk-2")->events.size(), 1u);
  }
  // With the whole timecode locked neither marker has a place, and the model reports no change.
  FindTimecode(model, "tc-1")->state = EntityState::kLocked;
  ModelMutationContext context(model, vlt3::test::NumberedProductIds());
  const NativeMarkerEventImportResult locked =
      ImportNativeMarkersAsEvents(model, context, markers, profile, {}, 0.0);
  EXPECT_FALSE(locked.changed);
  EXPECT_EQ(locked.skippedCount, 2);
  EXPECT_FALSE(locked.eventCreationFailed);
}

TEST_F(MarkerImportTest, AFailingIdSourceDropsTheWholeRun) {
  // Declared before the context, whose id source holds a reference to it.
  int calls = 0;
  ModelMutationContext context(model, [&calls]() -> std::optional<std::string> {
    // Two ids are handed out and the third request fails, so the run breaks off after work has
    // begun.
    if (++calls > 2) return std::nullopt;
    return vlt3::test::NumberedProductId(calls);
  });
  const ShowProject before = model;
  const NativeMarkerEventImportResult result = ImportNativeMarkersAsEvents(
      model, context, {Marker("{A}", 20, "1"), Marker("{B}", 21, "2")}, profile, {}, 0.0);
  EXPECT_TRUE(result.eventCreationFailed);
  EXPECT_FALSE(result.changed);
  // Nothing counts as imported, because the events and cues made before the failure are dropped
  // with the run.
  EXPECT_EQ(result.importedCount, 0);
  EXPECT_EQ(result.skippedCount, 1);
  EXPECT_EQ(model.CountEvents(), 0u);
  // A cue left over from the dropped run would show here even though no event is left.
  EXPECT_EQ(model.CountCues(), before.CountCues());
}

TEST_F(MarkerImportTest, ConversionBindsProjectionMarkersAndDropsThemFromTheMirror) {
  profile.nativeImportEnabled = false;  // ignored by the conversion
  // {A} lies within tc-1's 10 to 70 s and converts. {B} at 80 s is outside and {R} is a region,
  // which accounts for the two skips.
  const std::vector<NativeMarkerRegion> markers = {Marker("{A}", 20, "<Go> 3 Old"),
                                                   Marker("{B}", 80, "4 Outside"),
                                                   ObservedRegion("{R}", 30, 40, "Verse")};
  // The mirror has to hold the three entries first, so that the later check can see {A} leave it.
  ASSERT_TRUE(ReconcileNativeMarkerRegions(model, markers).error.empty());
  ASSERT_EQ(model.native_marker_regions.size(), 3u);
  ModelMutationContext context(model, vlt3::test::NumberedProductIds());
  const NativeMarkerEventImportResult result =
      compat::vltr2::ConvertMarkersToEvents(model, context, markers, profile, 0.0);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.importedCount, 1);
  EXPECT_EQ(result.skippedCount, 2);
  const Event& event = OnlyEvent("trk-1");
  // The event takes the marker over as its own projection marker, so later edits of that marker
  // belong to the event.
  EXPECT_EQ(FindProjectionGuids(event.bindings), std::vector<std::string>{"{A}"});
  std::vector<std::string> mirrored;
  for (const NativeMarkerRegion& entry : model.native_marker_regions) {
    mirrored.push_back(entry.guid);
  }
  // A marker that an event projects through is no longer the user's, so its mirror entry goes; the
  // skipped marker and region keep theirs.
  EXPECT_EQ(mirrored, (std::vector<std::string>{"{B}", "{R}"}));
}

}  // namespace
}  // namespace vlt3::reaper
