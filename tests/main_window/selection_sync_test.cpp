// The window's selection kept in step with REAPER's, in the simulated host on a show whose events
// are projected as markers (or, with projection off, following the cursor and time selection):
// the 60 ms passes, playback crossings, the deselect undo point and the time selection action.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "loaded_window_fixture.h"
#include "model/active_entities.h"

namespace vlt3 {
namespace {

Event MakeEvent(const std::string& id, double position) {
  Event event;
  event.id = id;
  event.positionSeconds = position;
  event.token = "Go";
  return event;
}

// Lights: ev-1, ev-2, ev-3 at 1, 2 and 3 s; Video: ev-4 at 1.5 s and ev-5 at 1 s.
ShowProject SyncShow(EventProjectionMode mode) {
  ShowProject show = ShowProject::CreateEmpty();
  show.display_profiles.front().projectionMode = mode;
  Timecode timecode;
  timecode.id = "tc-a";
  timecode.name = "Song";
  TimecodeTrack lights;
  lights.id = "tr-a";
  lights.name = "Lights";
  for (int n = 1; n <= 3; ++n) lights.events.push_back(MakeEvent("ev-" + std::to_string(n), n));
  TimecodeTrack video;
  video.id = "tr-b";
  video.name = "Video";
  // ev-5 shares 1 s with ev-1, which gives two events at one position; ev-4 falls between ev-1 and
  // ev-2.
  video.events.push_back(MakeEvent("ev-5", 1.0));
  video.events.push_back(MakeEvent("ev-4", 1.5));
  timecode.tracks.push_back(lights);
  timecode.tracks.push_back(video);
  show.timecodes.push_back(timecode);
  return show;
}

std::vector<std::string> Ids(const SelectionIdSet& set) { return {set.begin(), set.end()}; }

class SelectionSyncTest : public test::LoadedWindowTest {
 protected:
  std::vector<std::string> SelectedEvents() {
    return Ids(Model().selection.SelectedIds(SelectionEntityKind::kEvent));
  }
  // The first entry becomes the primary, so order matters to callers. The test for an empty list
  // keeps front() from being called on nothing.
  void Select(const std::vector<EventSelectionEntry>& entries) {
    SelectEventsFromEntries(Model(), entries, entries.empty() ? "" : entries.front().eventId);
  }
  bool RunAction(const char* name) { return host_->RunAction(host_->LookupCommand(name)); }
};

TEST_F(SelectionSyncTest, SelectedEventsSelectTheirMarkersAndTheCursorGoesToThePrimary) {
  OpenOn(SyncShow(EventProjectionMode::kMarkersAndRegions));
  // Later lines use MarkerOf without a null check, so a missing marker has to stop the test here.
  for (const char* id : {"ev-1", "ev-2", "ev-3", "ev-4"}) ASSERT_NE(MarkerOf(id), nullptr) << id;
  SyncPass();

  // ev-3 is listed second but named as primary; the cursor ending at 3.0 and not 2.0 shows that it
  // follows the primary.
  SelectEventsFromEntries(Model(), {{"tr-a", "ev-2"}, {"tr-a", "ev-3"}}, "ev-3");
  SyncPass();
  EXPECT_FALSE(MarkerOf("ev-1")->selected);
  EXPECT_TRUE(MarkerOf("ev-2")->selected);
  EXPECT_TRUE(MarkerOf("ev-3")->selected);
  EXPECT_FALSE(MarkerOf("ev-4")->selected);
  EXPECT_DOUBLE_EQ(Project().cursor, 3.0);
  // REAPER's answer to the push is not taken back as a change.
  SyncPass();
  EXPECT_EQ(SelectedEvents(), (std::vector<std::string>{"ev-2", "ev-3"}));
}

TEST_F(SelectionSyncTest, MarkersSelectedInReaperSelectTheirEventsWithinOnePass) {
  OpenOn(SyncShow(EventProjectionMode::kMarkersAndRegions));
  SyncPass();
  // The flags are written straight into the host's markers, as a selection made in REAPER; ev-1
  // and ev-4 lie on different tracks.
  MarkerOf("ev-1")->selected = true;
  MarkerOf("ev-4")->selected = true;
  SyncPass();
  EXPECT_EQ(SelectedEvents(), (std::vector<std::string>{"ev-1", "ev-4"}));
  EXPECT_EQ(Model().selection.FocusedSurface(), SelectionFocusedSurface::kArrangeView);

  for (host::HostMarker* marker : Project().markers) marker->selected = false;
  SyncPass();
  EXPECT_TRUE(SelectedEvents().empty());
  // Deselecting in REAPER leaves no undo point from the extension, unlike the gesture tested
  // further down.
  EXPECT_EQ(UndoPointsLabelled("VLT3: Deselect events"), 0);
}

TEST_F(SelectionSyncTest, WithoutProjectionTheSelectionFollowsCursorAndTimeSelection) {
  OpenOn(SyncShow(EventProjectionMode::kNone));
  SyncPass();
  // Once the track is active, ev-1 is selected and the pass moves the cursor to its position at 1
  // s.
  SetActiveTrack(Model(), "tr-a");
  SyncPass();
  // The extension's primary moved REAPER's cursor, which is not read back as input.
  EXPECT_DOUBLE_EQ(Project().cursor, 1.0);
  EXPECT_EQ(SelectedEvents(), std::vector<std::string>{"ev-1"});

  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> events;
  };
  // Each step starts from the state the one before left, so the order counts. At 2.5 the latest
  // event of the active track is ev-2 at 2 s; the nudge to 2.5005 is 0.5 ms and changes nothing.
  // Taking the range away keeps the events it had selected.
  const std::vector<Step> steps = {
      {"cursor moved", [this] { Project().cursor = 2.5; }, {"ev-2"}},
      {"cursor moved by 1 ms or less", [this] { Project().cursor = 2.5005; }, {"ev-2"}},
      {"time selection",
       [this] {
         // From 1.5 to 3.5 s the range holds ev-2 and ev-3; ev-4 at 1.5 s is on the other track
         // and stays out.
         Project().selectionStart = 1.5;
         Project().selectionEnd = 3.5;
       },
       {"ev-2", "ev-3"}},
      {"time selection removed",
       [this] { Project().selectionStart = Project().selectionEnd = 0; },
       {"ev-2", "ev-3"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    SyncPass();
    EXPECT_EQ(SelectedEvents(), step.events);
  }
}

TEST_F(SelectionSyncTest, DuringPlaybackTheSelectionMovesAtEachCrossingOnTheActiveTrack) {
  OpenOn(SyncShow(EventProjectionMode::kMarkersAndRegions));
  SyncPass();
  Select({{"tr-a", "ev-1"}});
  SyncPass();
  ASSERT_DOUBLE_EQ(Project().cursor, 1.0);
  host_->Play();
  std::vector<std::string> seen = SelectedEvents();
  // From 1.0 to 3.3 s takes about 39 steps of 0.06 s; the limit of 60 keeps a stalled play
  // position from looping forever.
  for (int step = 0; step < 60 && Project().playPosition < 3.3; ++step) {
    host_->Advance(0.06);
    const std::vector<std::string> now = SelectedEvents();
    ASSERT_EQ(now.size(), 1u);
    // A pass without a change adds nothing, so the list ends up as the sequence of crossings.
    if (now != std::vector<std::string>{seen.back()}) seen.push_back(now.front());
  }
  host_->Stop();
  // ev-4 and ev-5 lie on the other track.
  EXPECT_EQ(seen, (std::vector<std::string>{"ev-1", "ev-2", "ev-3"}));
  EXPECT_TRUE(MarkerOf("ev-3")->selected);
  EXPECT_FALSE(MarkerOf("ev-2")->selected);
}

TEST_F(SelectionSyncTest, AGestureThatDeselectsEventsIsOneUndoPoint) {
  OpenOn(SyncShow(EventProjectionMode::kMarkersAndRegions));
  SyncPass();
  struct Case {
    const char* name;
    std::vector<EventSelectionEntry> before;
    std::vector<EventSelectionEntry> after;
    int undoPoints;
  };
  // Swapping one single event for another costs no undo point although ev-1 is deselected, and
  // neither does adding one; going from two events to one or none costs one.
  const std::vector<Case> cases = {
      {"another single event", {{"tr-a", "ev-1"}}, {{"tr-a", "ev-3"}}, 0},
      {"one more event", {{"tr-a", "ev-1"}}, {{"tr-a", "ev-1"}, {"tr-a", "ev-2"}}, 0},
      {"all deselected", {{"tr-a", "ev-1"}, {"tr-a", "ev-2"}}, {}, 1},
      {"narrowed to one", {{"tr-a", "ev-1"}, {"tr-a", "ev-2"}}, {{"tr-a", "ev-2"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.before);
    // The marker of ev-1 must be selected before the gesture, or finding it deselected afterwards
    // would prove nothing.
    SyncPass();
    ASSERT_TRUE(MarkerOf("ev-1")->selected);
    const std::size_t points = Project().undo.size();
    const std::size_t snapshots = Window().UndoStack().size();
    const ShowProject before = Model();
    if (c.after.empty()) {
      ClearSelectedEvents(Model());
    } else {
      Select(c.after);
    }
    Window().CommitEventSelectionGesture(before);
    EXPECT_EQ(Project().undo.size(), points + static_cast<std::size_t>(c.undoPoints));
    ASSERT_EQ(Window().UndoStack().size(), snapshots + static_cast<std::size_t>(c.undoPoints));
    if (c.undoPoints == 1) {
      EXPECT_EQ(Project().undo.back().description, "VLT3: Deselect events");
      EXPECT_EQ(Window().UndoStack().back().label, "VLT3: Deselect events");
      EXPECT_TRUE(Window().UndoStack().back().selectionOnly);
      // No pass runs between the commit and this check, so the commit itself has to push the
      // deselection to REAPER.
      EXPECT_FALSE(MarkerOf("ev-1")->selected);
    }
  }
}

TEST_F(SelectionSyncTest, TimeSelectionToSelectedEvents) {
  OpenOn(SyncShow(EventProjectionMode::kMarkersAndRegions));
  SyncPass();
  struct Case {
    const char* name;
    std::vector<EventSelectionEntry> selected;
    double timeOffset;
    std::string status;
  };
  const char* kTwoPositions = "Select Events at two or more different positions";
  // ev-1 and ev-5 are two events, but both lie at 1 s. With a time offset of 1.5 s, ev-1 would
  // land at 1.0 - 1.5 = -0.5 s, before the project starts.
  const std::vector<Case> refusals = {
      {"nothing selected", {}, 0.0, kTwoPositions},
      {"one event", {{"tr-a", "ev-2"}}, 0.0, kTwoPositions},
      {"one position", {{"tr-a", "ev-1"}, {"tr-b", "ev-5"}}, 0.0, kTwoPositions},
      {"before the project start",
       {{"tr-a", "ev-1"}, {"tr-a", "ev-3"}},
       1.5,
       "The selected Events have no valid REAPER time range"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    Select(c.selected);
    Project().timeOffset = c.timeOffset;
    const std::size_t points = Project().undo.size();
    // The action counts as run even when it refuses; the reason shows in the status message.
    ASSERT_TRUE(RunAction("VLT3_SetTimeSelectionToSelectedEvents"));
    EXPECT_EQ(Window().StatusMessage(), c.status);
    EXPECT_EQ(Project().undo.size(), points);
    EXPECT_EQ(Project().selectionEnd, 0.0);
    Project().timeOffset = 0.0;
  }

  Select({{"tr-a", "ev-1"}, {"tr-a", "ev-3"}, {"tr-b", "ev-4"}});
  const std::size_t snapshots = Window().UndoStack().size();
  ASSERT_TRUE(RunAction("VLT3_SetTimeSelectionToSelectedEvents"));
  EXPECT_EQ(Window().StatusMessage(), "Time selection set to selected Events");
  // The range runs from the earliest to the latest selected position, across tracks: of 1, 3 and
  // 1.5 s these are 1 and 3.
  EXPECT_DOUBLE_EQ(Project().selectionStart, 1.0);
  EXPECT_DOUBLE_EQ(Project().selectionEnd, 3.0);
  EXPECT_EQ(UndoPointsLabelled("VLT3: Set time selection to selected events"), 1);
  ASSERT_EQ(Window().UndoStack().size(), snapshots + 1);
  EXPECT_TRUE(Window().UndoStack().back().selectionOnly);
  // REAPER's answer to the new time selection is not taken for input.
  SyncPass();
  // ev-2 at 2 s lies inside the new range and still stays unselected.
  EXPECT_EQ(SelectedEvents(), (std::vector<std::string>{"ev-1", "ev-3", "ev-4"}));

  // Already in place: nothing changes in REAPER, and the outcome reads the same.
  Window().SetStatusMessage("");
  const std::size_t points = Project().undo.size();
  ASSERT_TRUE(RunAction("VLT3_SetTimeSelectionToSelectedEvents"));
  EXPECT_EQ(Window().StatusMessage(), "Time selection set to selected Events");
  EXPECT_EQ(Project().undo.size(), points);
  // Still one above the count from before the first run, so the repeat added no snapshot.
  EXPECT_EQ(Window().UndoStack().size(), snapshots + 1);
}

}  // namespace
}  // namespace vlt3
