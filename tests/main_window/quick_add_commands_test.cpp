// The quick adds, events at selected REAPER markers and the conversion of Veltrac 2 markers, each
// one undo point under its label that one host undo takes back.
#include <gtest/gtest.h>

#include <string>

#include "editing_commands_fixture.h"
#include "model/active_entities.h"

namespace vlt3 {
namespace {

class QuickAddCommandsTest : public test::EditingCommandsTest {
 protected:
  // A REAPER marker (or region) the model mirrors, at REAPER time `start`.
  std::string AddMirroredMarker(double start, bool region = false) {
    // Uses the window's own command, which takes its place from the cursor and, for a region, from
    // the time selection, here two seconds long.
    Project().cursor = start;
    if (region) {
      Project().selectionStart = start;
      Project().selectionEnd = start + 2.0;
    }
    EXPECT_TRUE(window_->AddNativeMarkerRegionFromCurrentTimeContext(
        region ? NativeMarkerRegionKind::kRegion : NativeMarkerRegionKind::kMarker,
        SelectionFocusedSurface::kMainTable))
        << Status();
    // The time selection is cleared so that it cannot leak into the next call or into the command
    // under test.
    Project().selectionStart = Project().selectionEnd = 0.0;
    // The command leaves the new item as the primary selection, and that is where its id is read
    // from. Later selections in the test do not affect the returned copy.
    return Model().selection.EffectivePrimaryId(SelectionEntityKind::kNativeMarkerRegion);
  }
};

TEST_F(QuickAddCommandsTest, QuickAddEventIsOneUndoPoint) {
  Open();
  SelectTrack("tr-a");
  Project().cursor = 8.0;
  const std::size_t points = UndoPoints();
  window_->QuickAddEventAtCursor();
  // The track starts with one event. This add brings a new cue with it, while the next one, at
  // 9.000, finds a cue to use, so the two differ in status and in undo label.
  EXPECT_EQ(Status(), "Added event+cue to 'Track 1' at 8.000");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Add event + cue");
  EXPECT_EQ(EventCount("tr-a"), 2u);
  Project().cursor = 9.0;
  window_->QuickAddEventAtCursor();
  EXPECT_EQ(Status(), "Added event+existing cue to 'Track 1' at 9.000");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Add event + existing cue");
  EXPECT_EQ(UndoPoints(), points + 2);
  // One host undo takes back the second add alone, from three events to two. Adding again then
  // gives the same status as before, so the undone add left nothing that would change the outcome.
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_EQ(EventCount("tr-a"), 2u);
  window_->QuickAddEventAtCursor();
  EXPECT_EQ(Status(), "Added event+existing cue to 'Track 1' at 9.000");

  // An "Off" token never asks for a cue; "Go" without a number says so.
  ShowProject show = test::CommandShow();
  show.timecodes[0].tracks[0].defaultToken = "Off";
  Open(show);
  SelectTrack("tr-a");
  Project().cursor = 8.0;
  window_->QuickAddEventAtCursor();
  EXPECT_EQ(Status(), "Added event to 'Track 1' at 8.000");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Add event");
  show.timecodes[0].tracks[0].defaultToken = "Go";
  // No sequence, no events and the repeat mode leave the track nothing to take a cue number from.
  // The event is still added, and the status gives the reason why it has no cue.
  show.timecodes[0].tracks[0].sequenceId.clear();
  show.timecodes[0].tracks[0].events.clear();
  show.timecodes[0].tracks[0].cueAssignmentMode = TrackCueAssignmentMode::kRepeat;
  Open(show);
  SelectTrack("tr-a");
  Project().cursor = 8.0;
  window_->QuickAddEventAtCursor();
  EXPECT_EQ(Status(), "Added event to 'Track 1' at 8.000 (cue assignment produced no cue number)");
}

TEST_F(QuickAddCommandsTest, QuickAddCueGoesAfterTheSelectedCue) {
  ShowProject bare = test::CommandShow();
  // Removing the sequences alone would leave tracks and events pointing at ids that no longer
  // exist, so those references are cleared with them.
  bare.sequences.clear();
  for (TimecodeTrack& track : bare.timecodes[0].tracks) {
    track.sequenceId.clear();
    for (Event& event : track.events) event.cueId.clear();
  }
  Open(bare);
  window_->QuickAddCueAtCursor();
  EXPECT_EQ(Status(), "No active sequence - select a sequence first");
  Open();
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
  Model().selection.SetSingle(SelectionEntityKind::kCue, "cue-3");
  // Both counts are taken after the selections are made, so the difference of one belongs to the
  // add itself.
  const std::size_t points = UndoPoints();
  const std::size_t cues = Model().CountCues();
  window_->QuickAddCueAtCursor();
  EXPECT_EQ(Model().CountCues(), cues + 1) << Status();
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Add cue");
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_EQ(Model().CountCues(), cues);
}

TEST_F(QuickAddCommandsTest, EventsAtSelectedMarkersSkipThoseThatHaveOne) {
  Open();
  const std::string first = AddMirroredMarker(1.0);  // Track 1 has ev-a here
  const std::string second = AddMirroredMarker(5.0);
  const std::string region = AddMirroredMarker(6.0, true);
  const std::string twin = AddMirroredMarker(5.0);
  ASSERT_FALSE(first.empty());
  SelectTrack("tr-a");
  // Four items at 1.0, 5.0, 6.0 and again 5.0. The first already has ev-a, the second and the
  // region get new events, and the twin then finds the one just made at 5.0: two added, two
  // skipped.
  Model().selection.SetSelection(SelectionEntityKind::kNativeMarkerRegion,
                                 {first, second, region, twin}, first, first);
  const std::size_t points = UndoPoints();
  window_->AddEventsAtSelectedMarkers();
  EXPECT_EQ(Status(), "Added 2 events to 'Track 1' (2 markers already had one)");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Add events at markers");
  EXPECT_EQ(EventCount("tr-a"), 3u);
  // The new events become the selection and the centre switches to the events table, so the result
  // is in view at once.
  EXPECT_EQ(Model().selection.SelectedIds(SelectionEntityKind::kEvent).size(), 2u);
  EXPECT_EQ(window_->CenterContainer().ActiveView(), ui::TableView::kEvents);
  // The markers are still selected after the first run, and each now has an event on the track, so
  // the second run has nothing to add.
  window_->AddEventsAtSelectedMarkers();
  EXPECT_EQ(Status(), "Every selected marker already has an event on this track");
  // Both events came in one undo point, so one undo goes from three straight back to one.
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_EQ(EventCount("tr-a"), 1u);

  // Two selected tracks leave the target unclear, and the command refuses; the check comes before
  // anything is added.
  Model().selection.SelectTracks({"tr-a", "tr-b"}, "tr-a", "tr-a");
  window_->AddEventsAtSelectedMarkers();
  EXPECT_EQ(Status(), "Select one track to add events at markers");
  SelectTrack("tr-a");
  Model().selection.Clear(SelectionEntityKind::kNativeMarkerRegion);
  window_->AddEventsAtSelectedMarkers();
  EXPECT_EQ(Status(), "Select one or more markers first");
}

TEST_F(QuickAddCommandsTest, ConversionOnlyInAnUnauthoredProject) {
  ShowProject empty = test::CommandShow();
  // Events and cues are what count as authored work here. The timecode, its tracks and the empty
  // sequences stay, and the conversion is still offered.
  for (TimecodeTrack& track : empty.timecodes[0].tracks) track.events.clear();
  for (Sequence& sequence : empty.sequences) sequence.cues.clear();
  Open(empty);
  EXPECT_FALSE(window_->CanConvertVeltrac2Markers());
  Model().selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
  // The name has the old form: a token in angle brackets, then a cue number and a label. Before
  // this marker exists there is nothing to convert, and the command is not offered.
  host_->AddMarker(&Project(), false, 3.0, 3.0, "<Go> 3 Old", -1, 0);
  EXPECT_TRUE(window_->CanConvertVeltrac2Markers());
  std::string error;
  EXPECT_TRUE(host_->PickExtensionsMenuItem("Veltrac3/Convert Veltrac 2 markers to Events", &error))
      << error;
  EXPECT_EQ(LastUndoLabel(), "VLT3: Convert Veltrac 2 markers") << Status();
  EXPECT_EQ(Model().CountEvents(), 1u) << Status();
  // The converted event itself makes the project an authored one, so the same conversion cannot be
  // run twice.
  EXPECT_FALSE(window_->CanConvertVeltrac2Markers());
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_EQ(Model().CountEvents(), 0u);

  Open();
  // The action can be run even when the conversion is not available; it then changes nothing and
  // says why in the status.
  ASSERT_TRUE(Run("VLT3_ConvertVeltrac2MarkersToEvents"));
  EXPECT_EQ(Status(), "Veltrac 2 conversion is available only in a new marker project");
}

}  // namespace
}  // namespace vlt3
