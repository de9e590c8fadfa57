/*
 * Checks the pills of the tracks (view 1), regions and markers (view 2) and timecodes (view 3)
 * views. Each row edits a new test show, selects ids and lists the exact pills expected from the
 * presentation. A single id gives pills for that entity, or none when it is stale; several ids
 * give a Selection pill followed by merged values. Locks, stale ids, frame rates and unset colours
 * are the edge cases the rows keep apart.
 */
#include "ribbon_model/view_ribbon_pills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ribbon_test_show.h"

namespace vlt3 {
namespace {

using test::PillCase;
using test::RunPillCases;
using test::Select;

constexpr SelectionEntityKind kTracks = SelectionEntityKind::kTrack;
constexpr SelectionEntityKind kTimecodes = SelectionEntityKind::kTimecode;
constexpr SelectionEntityKind kMarkers = SelectionEntityKind::kNativeMarkerRegion;
// Compared as exact text with the built pills, so the dashes and spaces must agree with the marker
// used there.
constexpr char kMixed[] = "\u2014 mixed \u2014";

std::string Mixed(const std::string& head, const std::string& tail) { return head + kMixed + tail; }

// A track without a sequence keeps its Sequence pill with "-", and a track without a colour gets
// the focus outline colour, #3366CC, as its indicator.
TEST(TrackRibbonPillsTest, CaseTable) {
  RunPillCases({
      {"nothing selected", 1, 0, [](ShowProject&, RibbonRuntimeState&) {}, {}},
      {"one track with a sequence",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kTracks, {"t1"}); },
       {"- Track=Drums w1 bold ind1#FF0000",
        "tracks.sequence Sequence=Main w0 edit bold icon3016"}},
      {"the side ribbon on the tracks view shows the same",
       1,
       1,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kTracks, {"t1"}); },
       {"- Track=Drums w1 bold ind1#FF0000",
        "tracks.sequence Sequence=Main w0 edit bold icon3016"}},
      {"no colour and no sequence",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kTracks, {"t2"}); },
       {"- Track=Bass w1 bold ind1#3366CC", "tracks.sequence Sequence=- w0 edit bold icon3016"}},
      {"a locked track is read-only",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // tracks[1] is "t2". The lock adds "ro" and "muted" to the Sequence pill; the Track pill
         // has no edit flag and stays as it was.
         p.timecodes[0].tracks[1].state = EntityState::kLocked;
         Select(p, kTracks, {"t2"});
       },
       {"- Track=Bass w1 bold ind1#3366CC",
        "tracks.sequence Sequence=- w0 ro edit bold muted icon3016"}},
      {"a locked timecode makes its track read-only",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The state of the track itself is untouched here, so the read-only flag has to come from
         // the timecode that owns it.
         p.timecodes[0].state = EntityState::kLocked;
         Select(p, kTracks, {"t1"});
       },
       {"- Track=Drums w1 bold ind1#FF0000",
        "tracks.sequence Sequence=Main w0 ro edit bold muted icon3016"}},
      {"a deleted sequence leaves the track pill alone",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // An id that matches no sequence drops the Sequence pill. That differs from an empty id,
         // which keeps the pill with "-".
         p.timecodes[0].tracks[0].sequenceId = "gone";
         Select(p, kTracks, {"t1"});
       },
       {"- Track=Drums w1 bold ind1#FF0000"}},
      {"a stale single id",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kTracks, {"zz"}); },
       {}},
      {"two tracks, one with a sequence",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Drums against Bass and "seq1" against no sequence both differ, so both pills are mixed.
         // The name becomes an editable pill of its own, where a single track shows it in the
         // Track pill.
         Select(p, kTracks, {"t1", "t2"});
       },
       {"- Selection=2 tracks w3 muted dots2#3366CC",
        Mixed("tracks.name Name=", " w2 edit muted icon3005"),
        Mixed("tracks.sequence Sequence=", " w0 edit muted icon3016")}},
      {"two locked tracks of one name without sequences",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // With no sequence on either track the Sequence pill disappears, while one track alone
         // would show "-". Both tracks are locked, yet the name stays editable: with several ids
         // the lock does not make the pill read-only.
         p.timecodes[0].tracks[0].name = "Bass";
         p.timecodes[0].tracks[0].sequenceId.clear();
         p.timecodes[0].tracks[0].state = EntityState::kLocked;
         p.timecodes[0].tracks[1].state = EntityState::kLocked;
         Select(p, kTracks, {"t1", "t2"});
       },
       {"- Selection=2 tracks w3 muted dots2#3366CC",
        "tracks.name Name=Bass w2 edit bold icon3005"}},
      {"one name, a stale third id",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The two real tracks agree on Bass and on having no sequence. The stale id still raises
         // the count and the dots to 3, turns the name into mixed and brings back a mixed Sequence
         // pill.
         p.timecodes[0].tracks[0].name = "Bass";
         p.timecodes[0].tracks[0].sequenceId.clear();
         Select(p, kTracks, {"t1", "t2", "zz"});
       },
       {"- Selection=3 tracks w3 muted dots3#3366CC",
        Mixed("tracks.name Name=", " w2 edit muted icon3005"),
        Mixed("tracks.sequence Sequence=", " w0 edit muted icon3016")}},
  });
}

// One timecode gives a name and an offset pill; several give the Selection pill and a merged
// offset but no name pill. The offset of 10 s at 25 fps reads 00:00:10.00, where the last two
// digits are frames.
TEST(TimecodeRibbonPillsTest, CaseTable) {
  RunPillCases({
      {"nothing selected", 3, 0, [](ShowProject&, RibbonRuntimeState&) {}, {}},
      {"one timecode",
       3,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kTimecodes, {"tc1"}); },
       {"timecodes.name Timecode=Show w2 edit bold icon3005",
        "timecodes.offset Offset=00:00:10.00 w4 edit bold num icon3005"}},
      {"one locked timecode",
       3,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The lock makes both pills read-only and muted but leaves their edit flag and values in
         // place.
         p.timecodes[0].state = EntityState::kLocked;
         Select(p, kTimecodes, {"tc1"});
       },
       {"timecodes.name Timecode=Show w2 ro edit bold muted icon3005",
        "timecodes.offset Offset=00:00:10.00 w4 ro edit bold muted num icon3005"}},
      {"equal offsets at different rates differ in text",
       3,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Both offsets are now 10 s, but "tc2" has a frame rate of 0 and so prints differently
         // from 00:00:10.00. The result is mixed because the formatted texts are compared, not the
         // seconds.
         p.timecodes[1].offsetSeconds = 10;
         Select(p, kTimecodes, {"tc1", "tc2"});
       },
       {"- Selection=2 timecodes w3 muted dots2#3366CC",
        Mixed("timecodes.offset Offset=", " w4 edit muted icon3005")}},
      {"two locked timecodes sharing an offset stay clickable",
       3,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Offset and frame rate must both match for the texts to be equal. As with tracks,
         // locking every selected timecode does not make the merged pill read-only.
         p.timecodes[1].offsetSeconds = 10;
         p.timecodes[1].frameRate = 25;
         p.timecodes[0].state = EntityState::kLocked;
         p.timecodes[1].state = EntityState::kLocked;
         Select(p, kTimecodes, {"tc1", "tc2"});
       },
       {"- Selection=2 timecodes w3 muted dots2#3366CC",
        "timecodes.offset Offset=00:00:10.00 w4 edit bold num icon3005"}},
      {"all ids stale",
       3,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // When no id can be found there is no offset to show and its pill is left out, but the
         // Selection pill still counts both ids.
         Select(p, kTimecodes, {"x", "y"});
       },
       {"- Selection=2 timecodes w3 muted dots2#3366CC"}},
  });
}

// A region has name, start, length and colour pills; a marker has no length. The colour pill has
// an empty value, hence "Color= ", and carries its colour in the swatch. With no marker or region
// selected, the selected timecode is shown as the scope.
TEST(RegionRibbonPillsTest, CaseTable) {
  RunPillCases({
      {"nothing selected, no active timecode", 2, 0, [](ShowProject&, RibbonRuntimeState&) {}, {}},
      {"nothing selected: the scope",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kTimecodes, {"tc1"}); },
       {"- Markers/Regions=Show w1 bold"}},
      {"one region outside every timecode",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kMarkers, {"m1"}); },
       {"regions.name Region=Verse w1 edit bold icon3005 ind2#123456",
        "regions.start Start=00:01:15.250 w4 edit bold num icon3005",
        "regions.length Length=1m30.5s w8 edit bold icon3005",
        "regions.color Color= w5 edit bold icon3016 swatch#123456"}},
      {"an unnamed marker listed by a 25 fps timecode, default colour",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Membership in "tc1" switches the start from milliseconds to frames: 75.25 s is 1 min 15
         // s plus 0.25 * 25 = 6.25 frames, printed as 00:01:15.06. The 10 s offset of the timecode
         // is not added.
         p.timecodes[0].markerRegionMemberships.push_back({"m2"});
         Select(p, kMarkers, {"m2"});
       },
       {"regions.name Marker=Marker 4 w1 edit bold icon3005 ind3#5A80A0",
        "regions.start Start=00:01:15.06 w4 edit bold num icon3005",
        "regions.color Color= w5 edit bold icon3016 swatch#5A80A0"}},
      {"a marker without number, hidden, colour with empty low bits",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // A display number of -1 leaves the bare word Marker, and hidden makes the pills
         // read-only just as a lock does. The colour is not 0, so it counts as set and shows black
         // instead of the default. The high byte must be removed before Hex prints it, or the text
         // would be #1000000.
         p.native_marker_regions[1].displayNumber = -1;
         p.native_marker_regions[1].hidden = true;
         p.native_marker_regions[1].displayedColor = 0x01000000;
         Select(p, kMarkers, {"m2"});
       },
       {"regions.name Marker=Marker w1 ro edit bold muted icon3005 ind3#000000",
        "regions.start Start=00:01:15.250 w4 ro edit bold muted num icon3005",
        "regions.color Color= w5 ro edit bold muted icon3016 swatch#000000"}},
      {"a locked region ending before its start",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The end at 1 s lies before the start at 75.25 s; the length is held at 0s instead of
         // becoming negative.
         p.native_marker_regions[0].state = EntityState::kLocked;
         p.native_marker_regions[0].endSeconds = 1;
         Select(p, kMarkers, {"m1"});
       },
       {"regions.name Region=Verse w1 ro edit bold muted icon3005 ind2#123456",
        "regions.start Start=00:01:15.250 w4 ro edit bold muted num icon3005",
        "regions.length Length=0s w8 ro edit bold muted icon3005",
        "regions.color Color= w5 ro edit bold muted icon3016 swatch#123456"}},
      {"a stale single id",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kMarkers, {"zz"}); },
       {}},
      {"a region and a marker: the length has no id",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The marker has no length, so the pill shows the 1m30.5s of the region but loses its id
         // and edit flag. Both entries start at 75.25 s, which keeps the start editable with a
         // shared value.
         Select(p, kMarkers, {"m1", "m2"});
       },
       {"- Selection=2 markers/regions w3 muted dots2#3366CC",
        Mixed("regions.name Name=", " w2 edit muted icon3005"),
        "regions.start Start=00:01:15.250 w4 edit bold num icon3005", "- Length=1m30.5s w8 bold",
        Mixed("regions.color Color=", " w5 edit muted icon3016")}},
      {"two regions of one colour: a chip",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // With "m2" turned into a region of the same span, the length regains its id and edit
         // flag. The colour of "m1" is in customColor and that of "m2" in displayedColor, so
         // equality is judged on the resulting colour, not field by field. The name stays mixed,
         // as "m2" has none.
         p.native_marker_regions[1].kind = NativeMarkerRegionKind::kRegion;
         p.native_marker_regions[1].endSeconds = 165.75;
         p.native_marker_regions[1].displayedColor = 0x123456;
         Select(p, kMarkers, {"m1", "m2"});
       },
       {"- Selection=2 markers/regions w3 muted dots2#3366CC",
        Mixed("regions.name Name=", " w2 edit muted icon3005"),
        "regions.start Start=00:01:15.250 w4 edit bold num icon3005",
        "regions.length Length=1m30.5s w8 edit bold icon3005",
        "regions.color Color= w5 edit bold icon3016 swatch#123456"}},
      {"#5A80A0 against Default is mixed",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Both values have zero in their low 24 bits, yet the pill must be mixed: comparing those
         // bits alone would wrongly join an unset colour with a set one.
         p.native_marker_regions[0].customColor = 0;
         p.native_marker_regions[1].customColor = 0x01000000;
         Select(p, kMarkers, {"m1", "m2"});
       },
       {"- Selection=2 markers/regions w3 muted dots2#3366CC",
        Mixed("regions.name Name=", " w2 edit muted icon3005"),
        "regions.start Start=00:01:15.250 w4 edit bold num icon3005", "- Length=1m30.5s w8 bold",
        Mixed("regions.color Color=", " w5 edit muted icon3016")}},
      {"one stale id among two",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The stale id affects the length as a marker does: the value comes from "m1", without id
         // or edit flag. Name, start and colour have nothing to agree with and become mixed.
         Select(p, kMarkers, {"m1", "zz"});
       },
       {"- Selection=2 markers/regions w3 muted dots2#3366CC",
        Mixed("regions.name Name=", " w2 edit muted icon3005"),
        Mixed("regions.start Start=", " w4 edit muted icon3005"), "- Length=1m30.5s w8 bold",
        Mixed("regions.color Color=", " w5 edit muted icon3016")}},
      {"all ids stale",
       2,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Four ids give the count 4 but just three dots, so the dots stop at 3 while the label
         // keeps counting.
         Select(p, kMarkers, {"x", "y", "z", "w"});
       },
       {"- Selection=4 markers/regions w3 muted dots3#3366CC"}},
  });
}

}  // namespace
}  // namespace vlt3
