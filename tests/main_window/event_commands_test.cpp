// Event creation and deletion driven through the simulated REAPER host's actions: the model,
// the host's undo history and markers, and the status text of each outcome.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editing_commands_fixture.h"
#include "model/active_entities.h"
#include "support/comma_locale.h"

namespace vlt3 {
namespace {

// Drives the commands that create, select and delete events as REAPER actions, then compares the
// window's model, the project's stored text, the host's undo position and markers, and the status
// line. Most state is set up directly: tests write the selection into the live model and the
// cursor into the host project before running an action. The tests of the cue name editor also
// depend on paints and on host time, since the editor opens later than the command that asks for
// it. The constant is the column that editor must report.
constexpr int kCueNameColumn = 10;

class EventCommandsTest : public test::EditingCommandsTest {};

TEST_F(EventCommandsTest, CreateEventAtCursorIsOneUndoPointThatTheHostTakesBack) {
  Open();
  SelectTrack("tr-a");
  Project().cursor = 12.5;
  const std::size_t points = UndoPoints();
  // Baselines are taken before the action, so the checks do not depend on how many cues or markers
  // the show starts with.
  const std::size_t markers = Project().markers.size();
  const std::size_t cues = Model().CountCues();

  ASSERT_TRUE(Run("VLT3_CreateEventAtCursor"));
  EXPECT_EQ(Status(), "Added event+cue to 'Track 1' at 12.500");
  ASSERT_EQ(EventCount("tr-a"), 2u);
  // This reference points into the live model, so it is used only before the undo below removes
  // the event.
  const Event& created = FindTrack(Model(), "tr-a")->events.back();
  EXPECT_EQ(created.id.size(), 22u);
  EXPECT_EQ(created.cueId.size(), 22u);
  ASSERT_NE(FindCue(Model(), created.cueId), nullptr);
  // Track 1 assigns the static number 7, and the new event gets a cue of its own with that number.
  EXPECT_EQ(FindCue(Model(), created.cueId)->number, 7.0);
  EXPECT_EQ(Model().CountCues(), cues + 1);
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Create event + cue");
  EXPECT_EQ(Project().markers.size(), markers + 1);
  // The show starts with one event on each of its two tracks, so the stored count is now three.
  EXPECT_EQ(StoredModel().CountEvents(), 3u);
  EXPECT_FALSE(ReloadsAtNextPoll());

  // Undo goes through the host, as a user's would; the window must follow the restored project
  // state without the test polling for it.
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_EQ(EventCount("tr-a"), 1u);
  EXPECT_EQ(Model().CountCues(), cues);
  EXPECT_EQ(Project().markers.size(), markers);
  ASSERT_TRUE(host_->RunAction(host::kRedoCommand));
  EXPECT_EQ(EventCount("tr-a"), 2u);
  EXPECT_EQ(Project().markers.size(), markers + 1);
  // The window has already taken in the redone state, so a poll finds nothing new.
  EXPECT_FALSE(ReloadsAtNextPoll());
}

// Each refusal leaves the model, the stored state, REAPER's undo history and the extension's
// undo stack as they were.
TEST_F(EventCommandsTest, RefusedCreationsLeaveNothingBehind) {
  // undoPoint marks a refusal that comes after the REAPER undo block was opened: it leaves a point
  // labelled as failed. The other refusals come earlier and leave the undo position alone.
  struct Case {
    const char* name;
    double cursor;
    std::function<void()> arrange;
    std::string status;
    bool undoPoint;
  };
  // The first case puts the cursor 4 ms after the event at 1.000, which still counts as the same
  // position. The lambdas reach host_ and window_ through this, so they act on the session opened
  // for their own case.
  const std::vector<Case> cases = {
      {"same position", 1.004, [] {}, "No event added - 'Track 1' already has an event at 1.000",
       false},
      {"save fails", 20.0, [this] { host_->FailCall("SetProjExtState"); },
       "Project model save failed", true},
      {"no MA update server", 20.0, [this] { window_->StopRelease4SyncServer(); },
       "MA Update server is unavailable", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    SelectTrack("tr-a");
    Project().cursor = c.cursor;
    // Snapshots are taken after the selection is set and before the fault is arranged, so any
    // difference comes from the command.
    const std::string stored = StoredText();
    const std::string model = ProjectStateCodec::Serialize(Model());
    const std::size_t points = UndoPoints();
    c.arrange();
    ASSERT_TRUE(Run("VLT3_CreateEventAtCursor"));
    // The fault is armed just before the action and lifted just after it, so it covers that one
    // command.
    host_->ClearCallFault("SetProjExtState");
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(ProjectStateCodec::Serialize(Model()), model);
    EXPECT_EQ(StoredText(), stored);
    EXPECT_TRUE(window_->UndoStack().empty());
    // A commit left open here would mean that the refused command stopped halfway.
    EXPECT_FALSE(window_->OpenProductCommit().has_value());
    if (c.undoPoint) {
      EXPECT_EQ(LastUndoLabel(), "VLT3: Create event + cue (failed)");
    } else {
      EXPECT_EQ(UndoPoints(), points);
    }
  }
}

TEST_F(EventCommandsTest, TrackNumberActionsCreateAndSelect) {
  Open();
  // Only the timecode is selected: the numbered actions find their track by its place in the
  // active timecode, counted from 1.
  Model().selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
  Project().cursor = 3.0;
  ASSERT_TRUE(Run("VLT3_CreateEventOnTrack2"));
  EXPECT_EQ(Status(), "Added event to 'Track 2' at 3.000");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Create event");
  EXPECT_EQ(EventCount("tr-b"), 2u);
  ASSERT_TRUE(Run("VLT3_CreateEventOnTrack3"));
  EXPECT_EQ(Status(), "The active timecode has no track 3");
  ASSERT_TRUE(Run("VLT3_SelectTrack1"));
  EXPECT_EQ(Status(), "Selected track 1: Track 1");
  EXPECT_EQ(GetActiveTrackId(Model()), "tr-a");
  // ev-a lies at 1 s and the cursor at 3 s.
  EXPECT_EQ(GetPrimarySelectedEventId(Model()), "ev-a") << "its event at or before the cursor";

  // Selecting track 1 also selected its event, so both kinds are cleared to leave no active track.
  Model().selection.Clear(SelectionEntityKind::kTrack);
  Model().selection.Clear(SelectionEntityKind::kEvent);
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursor"));
  EXPECT_EQ(Status(), "No active track - select a track first");
}

TEST_F(EventCommandsTest, TheCueNameEditorOpensOnlyAfterTheTablePaintedTheEvent) {
  Open();
  SelectTrack("tr-a");
  // This paint comes before the event exists, so the table has no row for it yet.
  PaintCenterTable();
  Project().cursor = 5.0;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursorEditCueName"));
  // The command stores the new event's id here as a request; the editor opens later, from the
  // host's timer, once the row has been painted.
  const std::string id = window_->PendingCueNameEventId();
  ASSERT_FALSE(id.empty()) << Status();
  EXPECT_EQ(Status(), "Added event+cue to 'Track 1' at 5.000");
  host_->Windows().Advance(100);
  EXPECT_FALSE(window_->CenterContainer().HasActiveEdit()) << "not painted yet";
  PaintCenterTable();
  // Time must pass after the paint, because the pending request is looked at again only as host
  // time advances.
  host_->Windows().Advance(20);
  ASSERT_TRUE(window_->CenterContainer().HasActiveEdit()) << Status();
  EXPECT_EQ(window_->CenterContainer().Session().column, kCueNameColumn);
  EXPECT_EQ(window_->CenterContainer().Session().entityId, id);
  // The request is dropped once the editor is open, so it cannot open a second time.
  EXPECT_TRUE(window_->PendingCueNameEventId().empty());

  // A text entry already open: the action does nothing at all.
  const std::size_t events = EventCount("tr-a");
  Project().cursor = 6.0;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursorEditCueName"));
  EXPECT_EQ(EventCount("tr-a"), events);
  window_->CenterContainer().AbortActiveEdit();
}

TEST_F(EventCommandsTest, FromAnotherViewTheCueNameEditorOpensInTheEventsView) {
  Open();
  SelectTrack("tr-a");
  // The command starts from a view that has no cue name column for events and has to switch views
  // itself.
  window_->CenterContainer().SetActiveView(ui::TableView::kTracks);
  PaintCenterTable();
  Project().cursor = 5.0;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursorEditCueName"));
  EXPECT_EQ(window_->CenterContainer().ActiveView(), ui::TableView::kEvents);
  ASSERT_FALSE(window_->PendingCueNameEventId().empty()) << Status();
  // The new view must be painted before its row can be edited.
  PaintCenterTable();
  host_->Windows().Advance(20);
  EXPECT_TRUE(window_->CenterContainer().HasActiveEdit()) << Status();
  window_->CenterContainer().AbortActiveEdit();
}

TEST_F(EventCommandsTest, ThePendingCueNameEditGivesUpOrCancels) {
  Open();
  SelectTrack("tr-a");
  PaintCenterTable();
  Project().cursor = 6.0;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursorEditCueName"));
  ASSERT_FALSE(window_->PendingCueNameEventId().empty()) << Status();
  // No paint happens during these 675 units of host time, so the request runs out and is dropped.
  // In the test above it was still waiting after 100.
  host_->Windows().Advance(15 * 45);
  EXPECT_TRUE(window_->PendingCueNameEventId().empty());
  EXPECT_EQ(Status(), "Event added - its Cue name cannot be edited here");
  EXPECT_FALSE(window_->CenterContainer().HasActiveEdit());

  Project().cursor = 7.0;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursorEditCueName"));
  ASSERT_FALSE(window_->PendingCueNameEventId().empty()) << Status();
  // A known text shows whether the cancellation writes a status of its own.
  window_->SetStatusMessage("kept");
  // Leaving the events view by hand cancels the request, although the event itself stays.
  window_->CenterContainer().SetActiveView(ui::TableView::kTracks);
  host_->Windows().Advance(20);
  EXPECT_TRUE(window_->PendingCueNameEventId().empty());
  EXPECT_EQ(Status(), "kept") << "cancelled silently";

  // A track that assigns no cue.
  SelectTrack("tr-b");
  Project().cursor = 8.0;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursorEditCueName"));
  EXPECT_EQ(Status(), "Event added without a Cue - set the Track's Cue assignment to name Cues");
}

TEST_F(EventCommandsTest, DeleteSkipsLockedEventsAndRetiresOnlyTheCuesMadeForThem) {
  ShowProject show = test::CommandShow();
  Event locked;
  locked.id = "ev-c";
  locked.positionSeconds = 9.0;
  locked.token = "Go";
  // The locked event sits on the other track, so the deletion below spans two tracks.
  locked.state = EntityState::kLocked;
  show.timecodes[0].tracks[1].events.push_back(locked);
  Open(show);
  SelectTrack("tr-a");
  Project().cursor = 4.0;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursor"));
  // Both ids are copied as strings because the deletion removes the objects that hold them.
  const std::string created = FindTrack(Model(), "tr-a")->events.back().id;
  const std::string madeCue = FindTrack(Model(), "tr-a")->events.back().cueId;
  ASSERT_NE(FindCue(Model(), madeCue), nullptr);
  const std::size_t points = UndoPoints();

  Model().selection.SelectTracks({}, "", "");
  // The selection mixes an event with the authored cue-1, a locked event, and one whose cue was
  // made for it: two are deleted, one cue goes with them and one event is skipped.
  Model().selection.SetSelection(SelectionEntityKind::kEvent, {"ev-a", "ev-c", created}, "ev-a",
                                 "ev-a");
  ASSERT_TRUE(Run("VLT3_DeleteSelectedEvents"));
  EXPECT_EQ(Status(),
            "Deleted 2 event(s) and 1 cue(s) made for them; skipped 1 locked/disabled event(s)");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Delete events");
  EXPECT_EQ(FindEvent(Model(), "ev-a"), nullptr);
  EXPECT_EQ(FindEvent(Model(), created), nullptr);
  EXPECT_NE(FindEvent(Model(), "ev-c"), nullptr);
  EXPECT_EQ(FindCue(Model(), madeCue), nullptr) << "made for the deleted event";
  EXPECT_NE(FindCue(Model(), "cue-1"), nullptr) << "authored, referenced only by a deleted event";
  // The skipped event stays selected, while the ids of the deleted ones leave the selection.
  EXPECT_EQ(Model().selection.SelectedIds(SelectionEntityKind::kEvent), (SelectionIdSet{"ev-c"}));

  // One undo brings back the events and the retired cue together.
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_NE(FindEvent(Model(), "ev-a"), nullptr);
  EXPECT_NE(FindCue(Model(), madeCue), nullptr);

  Model().selection.SetSelection(SelectionEntityKind::kEvent, {"ev-b", "ev-c"}, "ev-b", "ev-b");
  ASSERT_TRUE(Run("VLT3_DeleteSelectedEvents"));
  // No cue was made for ev-b, so the status leaves out the part about cues.
  EXPECT_EQ(Status(), "Deleted 1 event(s); skipped 1 locked/disabled event(s)");

  // Nothing selected, ids that no longer exist and events that are all locked each get their own
  // message.
  for (const auto& [selection, text] : std::vector<std::pair<SelectionIdSet, std::string>>{
           {{}, "Select one or more events to delete"},
           {{"gone"}, "Selected events no longer exist"},
           {{"ev-c"}, "Selected events are locked or disabled"}}) {
    Model().selection.SetSelection(SelectionEntityKind::kEvent, selection, "", "");
    ASSERT_TRUE(Run("VLT3_DeleteSelectedEvents"));
    EXPECT_EQ(Status(), text);
  }
}

// A command acts on the project's stored state: a state that moved behind the window is read
// again first.
TEST_F(EventCommandsTest, ACommandReadsAStateThatMovedBehindTheWindow) {
  Open();
  ShowProject stored = StoredModel();
  FindTrack(stored, "tr-a")->name = "Renamed";
  // The state is written straight into the project, and the raised change count marks the project
  // as edited. No poll runs before the command, so the command has to notice this itself.
  Project().extState[kProjectStateSection][kProjectStateKey] = ProjectStateCodec::Serialize(stored);
  ++Project().changeCount;
  // The selection is made in the old model, and the expected status shows that it still holds
  // after the new state is read.
  SelectTrack("tr-a");
  Project().cursor = 4.0;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursor"));
  EXPECT_EQ(Status(), "Added event+cue to 'Renamed' at 4.000");
}

TEST_F(EventCommandsTest, SelectedTracksComeInTheOrderTheUserSees) {
  ShowProject show = test::CommandShow();
  Timecode other;
  other.id = "tc-b";
  other.name = "Other";
  TimecodeTrack elsewhere;
  elsewhere.id = "tr-c";
  elsewhere.name = "Elsewhere";
  other.tracks.push_back(elsewhere);
  show.timecodes.push_back(other);
  Open(show);
  Model().selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
  // The tracks are given in reverse, so the result shows the order of the rows and not the order
  // of selection.
  Model().selection.SelectTracks({"tr-b", "tr-a"}, "tr-b", "tr-b");
  EXPECT_EQ(window_->ResolveSelectedTrackIdsInVisualOrder(),
            (std::vector<std::string>{"tr-a", "tr-b"}));
  Model().selection.SelectTracks({"tr-c"}, "tr-c", "tr-c");
  // The timecode is set again after the track, so that tr-c lies outside the active timecode.
  Model().selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
  EXPECT_EQ(window_->ResolveSelectedTrackIdsInVisualOrder(), std::vector<std::string>{"tr-c"})
      << "not a row of the tracks view: model order";
}

// A long UTF-8 track name is cut on a character boundary, never read as a format, and positions
// print with a point under a comma locale.
TEST_F(EventCommandsTest, StatusTextsCutNamesWholeAndPrintAPointUnderAnyLocale) {
  ShowProject show = test::CommandShow();
  // The name grows to 4 + 99 * 3 = 301 bytes, more than the whole status may hold, so the cut
  // falls inside the run of three-byte characters. The leading format specifiers would be replaced
  // if the name were used as a format.
  std::string name = "%s%n";
  while (name.size() < 300) name += "\xE2\x82\xAC";  // three-byte characters
  show.timecodes[0].tracks[0].name = name;
  Open(show);
  // The locale holds to the end of the test, so it covers the second Open as well.
  test::ScopedCommaLocale comma;
  SelectTrack("tr-a");
  Project().cursor = 2.25;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursor"));
  const std::string& status = Status();
  EXPECT_LE(status.size(), 255u);
  EXPECT_EQ(status.rfind("Added event+cue to '%s%n", 0), 0u) << status;
  // What follows the known start is only three-byte characters, so a remainder would mean that one
  // was split.
  const std::string tail = status.substr(std::string("Added event+cue to '%s%n").size());
  EXPECT_EQ(tail.size() % 3, 0u) << "only whole characters";

  // The long name pushed the position out of the status, so a short name is needed to see how the
  // number prints.
  show.timecodes[0].tracks[0].name = "Track 1";
  Open(show);
  SelectTrack("tr-a");
  Project().cursor = 2.25;
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursor"));
  EXPECT_EQ(Status(), "Added event+cue to 'Track 1' at 2.250");
}

}  // namespace
}  // namespace vlt3
