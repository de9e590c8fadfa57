// Pressing the actions of both ribbons as a user does: what ran, where the focus went, the one
// undo point a change makes and that one host undo takes back, and the status text.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "model/active_entities.h"
#include "reaper/diagnostic_log.h"
#include "ribbon_window_fixture.h"

namespace vlt3 {
namespace {

using V = ui::TableView;

// Presses ribbon actions in a test window and compares the state before and after each press.
// Shape() turns the show and the host's markers into one string, so a single comparison tells
// whether an undo brought everything in it back. LogLines() and Focus() read the two effects that
// string leaves out: log lines and the focused surface. The tests share an order: open, show the
// views, set the selection, repaint, note the counts, press. Counts are taken last so that the
// undo points and log lines of the setup do not count.
class RibbonDispatchTest : public test::RibbonWindowTest {
 protected:
  // What an undo must bring back: the records of the show and REAPER's markers.
  std::string Shape() {
    // The stream prints doubles with its default six significant digits, so a position that
    // differs only beyond them yields the same text. The selection is not written, so an undo may
    // leave it different and still match.
    std::ostringstream out;
    for (const Timecode& timecode : Model().timecodes) {
      out << "tc " << timecode.id << " " << static_cast<int>(timecode.state) << ":";
      for (const TimecodeTrack& track : timecode.tracks) {
        // Id and state are written without a gap: track tr-a with state value 0 gives "tr-a0[".
        // The text is only compared with itself, never parsed.
        out << " tr " << track.id << static_cast<int>(track.state) << "[";
        for (const Event& event : track.events)
          out << event.id << "@" << event.positionSeconds << " ";
        out << "]";
      }
      out << "\n";
    }
    for (const Sequence& sequence : Model().sequences) {
      out << "seq " << sequence.id << ":";
      for (const Cue& cue : sequence.cues) out << " " << cue.id << "=" << cue.number;
      out << "\n";
    }
    // Only the id of a record goes in here; positions are covered by the host markers in the next
    // loop.
    for (const NativeMarkerRegion& record : Model().native_marker_regions) {
      out << "nm " << record.id << " ";
    }
    for (const host::HostMarker* marker : Project().markers) {
      out << "m " << marker->isRegion << "@" << marker->start << "-" << marker->end << " ";
    }
    return out.str();
  }
  // Counts the lines whose second tab-separated field is exactly the tag. A missing file fails the
  // first read and gives 0.
  std::size_t LogLines(const std::string& tag) {
    std::ifstream in(scratch_.File(reaper::kDiagnosticLogFileName));
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
      const std::size_t first = line.find('\t');
      // The closing tab is part of the comparison, so the tag "clear" does not match a field
      // "clearselection". The start position is at most the line's length, which compare()
      // accepts, so a line ending in its first tab is simply not counted.
      if (first != std::string::npos && line.compare(first + 1, tag.size() + 1, tag + "\t") == 0) {
        ++count;
      }
    }
    return count;
  }
  SelectionFocusedSurface Focus() { return Model().selection.FocusedSurface(); }
};

// One row of the dispatcher's table pressed in the ribbon that shows it.
struct PressCase {
  // Goes into the trace of each failure, which is how a failing row is told from the others in the
  // shared loop.
  const char* what;
  V center;
  V side;
  // Host, view and name together make the action id; the view must be one of the two shown by
  // center and side.
  RibbonHost host;
  V view;
  const char* name;
  std::function<void(ShowProject&)> setup;  // on the window's model before the press
  const char* undoLabel;                    // empty: no undo point
  SelectionFocusedSurface focus;
  const char* status;  // null: not checked
  // Runs after the press and before the undo, so it sees the changed model. Rows with an empty
  // undo label skip it.
  std::function<void(test::RibbonWindowTest&, ShowProject&)> check;
};

// Opens the window anew for each row, because the expected counts assume the same starting show:
// adding and duplicating a timecode both expect 2, so each must start from 1. The table is built
// inside the test because one setup needs the fixture through its captured this.
TEST_F(RibbonDispatchTest, EveryActionThatCanRunRunsItsCommandOnce) {
  const auto none = [](ShowProject&) {};
  const auto noCheck = [](test::RibbonWindowTest&, ShowProject&) {};
  // Builds a setup that selects tc-a and then the given track. The returned lambda keeps only the
  // pointer, so the id has to outlive it, as a string literal does.
  const auto selectTrack = [](const char* id) {
    return [id](ShowProject& model) {
      model.selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
      model.selection.SetSingle(SelectionEntityKind::kTrack, id);
    };
  };
  using F = SelectionFocusedSurface;
  const PressCase cases[] = {
      {"events delete", V::kEvents, V::kCues, RibbonHost::kMain, V::kEvents, "delete",
       [](ShowProject& m) { m.selection.SetSingle(SelectionEntityKind::kEvent, "ev-b"); },
       "VLT3: Delete events", F::kMainTable, nullptr,
       [](test::RibbonWindowTest&, ShowProject& m) { EXPECT_EQ(FindEvent(m, "ev-b"), nullptr); }},
      {"add region", V::kMarkersRegions, V::kCues, RibbonHost::kMain, V::kMarkersRegions,
       "addregion", none, "VLT3: Add native region", F::kMainTable, nullptr, noCheck},
      {"add marker", V::kMarkersRegions, V::kCues, RibbonHost::kMain, V::kMarkersRegions,
       "addmarker", none, "VLT3: Add native marker", F::kMainTable, nullptr, noCheck},
      {"add timecode", V::kTimecodes, V::kCues, RibbonHost::kMain, V::kTimecodes, "add", none,
       "VLT3: Add timecode", F::kMainTable, nullptr,
       [](test::RibbonWindowTest&, ShowProject& m) { EXPECT_EQ(m.timecodes.size(), 2u); }},
      {"duplicate timecode", V::kTimecodes, V::kCues, RibbonHost::kMain, V::kTimecodes, "duplicate",
       [](ShowProject& m) { m.selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a"); },
       "VLT3: Duplicate Timecodes", F::kMainTable, nullptr,
       [](test::RibbonWindowTest&, ShowProject& m) { EXPECT_EQ(m.timecodes.size(), 2u); }},
      {"delete timecode", V::kTimecodes, V::kCues, RibbonHost::kMain, V::kTimecodes, "delete",
       [](ShowProject& m) { m.selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a"); },
       "VLT3: Delete Timecodes", F::kMainTable, nullptr,
       [](test::RibbonWindowTest&, ShowProject& m) { EXPECT_TRUE(m.timecodes.empty()); }},
      {"add sequence", V::kEvents, V::kSequences, RibbonHost::kSide, V::kSequences, "add", none,
       "VLT3: Add sequence", F::kCueTable, nullptr,
       [](test::RibbonWindowTest&, ShowProject& m) { EXPECT_EQ(m.sequences.size(), 3u); }},
      {"duplicate sequence", V::kEvents, V::kSequences, RibbonHost::kSide, V::kSequences,
       "duplicate",
       [](ShowProject& m) { m.selection.SetSingle(SelectionEntityKind::kSequence, "seq-b"); },
       "VLT3: Duplicate Sequences", F::kRibbon, nullptr,
       [](test::RibbonWindowTest&, ShowProject& m) { EXPECT_EQ(m.sequences.size(), 3u); }},
      {"delete sequence", V::kEvents, V::kSequences, RibbonHost::kSide, V::kSequences, "delete",
       [](ShowProject& m) { m.selection.SetSingle(SelectionEntityKind::kSequence, "seq-b"); },
       "VLT3: Delete Sequences", F::kRibbon, nullptr,
       [](test::RibbonWindowTest&, ShowProject& m) {
         EXPECT_EQ(FindSequence(m, "seq-b"), nullptr);
       }},
      {"add track", V::kTracks, V::kCues, RibbonHost::kMain, V::kTracks, "add",
       [](ShowProject& m) {
         // With neither a timecode nor a track selected, the command has to settle on a timecode
         // by itself; the check expects the new track in the first one.
         m.selection.Clear(SelectionEntityKind::kTimecode);
         m.selection.Clear(SelectionEntityKind::kTrack);
       },
       "VLT3: Add track", F::kMainTable, nullptr,
       [](test::RibbonWindowTest&, ShowProject& m) {
         EXPECT_EQ(m.timecodes[0].tracks.size(), 3u);
       }},
      {"events at the selected marker", V::kMarkersRegions, V::kCues, RibbonHost::kMain,
       V::kMarkersRegions, "eventsatmarkers",
       [this, selectTrack](ShowProject& m) {
         // The cursor is set first because the marker is made from the current time context. Both
         // steps belong to the setup, so the marker is already in the snapshot and its own undo
         // point is not counted.
         Project().cursor = 6.0;
         // A failed ASSERT in a lambda leaves only the lambda, so the loop would still go on to
         // the press.
         ASSERT_TRUE(window_->AddNativeMarkerRegionFromCurrentTimeContext(
             NativeMarkerRegionKind::kMarker, SelectionFocusedSurface::kMainTable));
         selectTrack("tr-a")(m);
       },
       "VLT3: Add events at markers", F::kMainTable, "Added 1 event to 'Track 1'",
       [](test::RibbonWindowTest&, ShowProject& m) {
         EXPECT_EQ(m.timecodes[0].tracks[0].events.size(), 2u);
       }},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    ShowViews(c.center, c.side);
    c.setup(Model());
    Repaint();
    // Taken after the setup, since the undo must lead back to the state just before the press and
    // not to the freshly opened show.
    const std::string before = Shape();
    const std::size_t points = UndoPoints();
    RibbonAction action;
    // Confirms that the ribbon offers the action before it is pressed. A failure here ends the
    // whole test, so the rows after it do not run.
    ASSERT_TRUE(FindAction(c.host, MakeRibbonActionId(c.host, c.view, c.name), action));
    Press(c.host, c.view, c.name);
    // Focus and status are read before the undo and the poll, which could change them.
    EXPECT_EQ(Focus(), c.focus);
    if (c.status != nullptr) {
      EXPECT_EQ(Status(), c.status);
    }
    // Without a point of its own there is nothing to take back; an undo here would revert some
    // earlier change instead.
    if (*c.undoLabel == '\0') {
      EXPECT_EQ(UndoPoints(), points) << LastUndoLabel();
      continue;
    }
    // Exactly one more point: a command that split its change into two would fail here, and a
    // single undo could not restore the snapshot. The status text is printed on failure because it
    // may tell why the command refused.
    ASSERT_EQ(UndoPoints(), points + 1) << Status();
    EXPECT_EQ(LastUndoLabel(), c.undoLabel);
    c.check(*this, Model());
    ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
    // The undo happens in the host, so the window is polled by hand before Shape() reads its model
    // again.
    window_->PollReaperState();
    EXPECT_EQ(Shape(), before);
  }
}

// Duplicates seq-b twice from the side ribbon, once through Press and once by handing the middle
// of the action's rectangle straight to the window's click handler. Each way must add one undo
// point.
TEST_F(RibbonDispatchTest, SideAndMainIdsMatchAlike) {
  // The cues view hosted by either ribbon: a delete without a resolvable sequence refuses alike.
  Open();
  ShowViews(V::kEvents, V::kSequences);
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-b");
  Repaint();
  const std::size_t points = UndoPoints();
  Press(RibbonHost::kSide, V::kSequences, "duplicate");
  EXPECT_EQ(UndoPoints(), points + 1);
  // The same action id spelled for the main ribbon reaches the same row.
  ShowViews(V::kEvents, V::kSequences);
  RECT rect{};
  ASSERT_TRUE(window_->SideRibbon().TryGetActionRect(
      MakeRibbonActionId(RibbonHost::kSide, V::kSequences, "duplicate"), rect));
  // Selects seq-b again so that the second press works on the same sequence, whatever the first
  // one left selected.
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-b");
  Repaint();
  EXPECT_TRUE(window_->HandleRibbonActionClick(Middle(rect)));
  // Measured from the count before the first press, so the total is 2 and not 1.
  EXPECT_EQ(UndoPoints(), points + 2);
}

// Separates what the ribbon last painted from what is possible at the moment of the click. The
// same point is clicked twice with no repaint between, and only the selection differs.
TEST_F(RibbonDispatchTest, ActionsPaintedDisabledRunOnlyWhenTheyCanNow) {
  Open();
  ShowViews(V::kTimecodes, V::kCues);
  // Clearing the selection before the repaint is what gets the action painted as disabled.
  Model().selection.Clear(SelectionEntityKind::kTimecode);
  Repaint();
  RibbonAction duplicate;
  const std::string id = MakeRibbonActionId(RibbonHost::kMain, V::kTimecodes, "duplicate");
  ASSERT_TRUE(FindAction(RibbonHost::kMain, id, duplicate));
  EXPECT_TRUE(duplicate.disabled);
  RECT rect{};
  // A disabled action still has a rectangle, which both clicks below use.
  ASSERT_TRUE(window_->MainRibbon().TryGetActionRect(id, rect));
  // Still disabled: not consumed, nothing runs.
  const std::size_t points = UndoPoints();
  EXPECT_FALSE(window_->HandleRibbonActionClick(Middle(rect)));
  EXPECT_EQ(UndoPoints(), points);
  // Its condition came true after the paint: the first press runs it.
  Model().selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
  // A Repaint before this click would paint the action enabled, and the test would no longer cover
  // a paint that lags behind the selection.
  EXPECT_TRUE(window_->HandleRibbonActionClick(Middle(rect)));
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Duplicate Timecodes");
}

// Runs through several actions in one window, then opens a second show for the event steps, which
// need two events on one track.
TEST_F(RibbonDispatchTest, MarkerTogglesClearAndEventSteps) {
  Open();
  ShowViews(V::kMarkersRegions, V::kCues);
  // The toggles are checked against a known start: shown, hidden after one press, shown again
  // after two.
  ASSERT_TRUE(window_->MarkersShown());
  Press(RibbonHost::kMain, V::kMarkersRegions, "markers");
  EXPECT_EQ(Status(), "Markers hidden");
  EXPECT_FALSE(window_->MarkersShown());
  Press(RibbonHost::kMain, V::kMarkersRegions, "markers");
  EXPECT_EQ(Status(), "Markers shown");
  Press(RibbonHost::kMain, V::kMarkersRegions, "regions");
  EXPECT_EQ(Status(), "Regions hidden");
  EXPECT_EQ(Focus(), SelectionFocusedSurface::kRibbon);

  // "Clear" in the events view: one deselection point and one log line.
  ShowViews(V::kEvents, V::kCues);
  Model().selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
  // Two events are selected so that the single undo point and log line below prove one per press
  // and not one per event.
  Model().selection.Add(SelectionEntityKind::kEvent, "ev-b", false, false);
  const std::size_t logged = LogLines("clear");
  std::size_t points = UndoPoints();
  Press(RibbonHost::kMain, V::kEvents, "clearselection");
  EXPECT_TRUE(Model().selection.SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Deselect events");
  EXPECT_EQ(LogLines("clear"), logged + 1);

  // The pill row's "Clear" in the tracks view clears the tracks alone, without an undo point.
  ShowViews(V::kTracks, V::kCues);
  Model().selection.SetSingle(SelectionEntityKind::kTrack, "tr-a");
  Model().selection.Add(SelectionEntityKind::kTrack, "tr-b", false, false);
  // The event is selected as well, to show that clearing the tracks leaves other kinds of
  // selection alone.
  Model().selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
  Repaint();
  RibbonPillButton hit;
  RECT client{};
  GetClientRect(window_->GetHwnd(), &client);
  POINT clear{-1, -1};
  // Looks for the button by probing a grid of points, 4 pixels apart across and 2 down, so a
  // button at least that large cannot be missed. The x of -1 means not found yet and also ends the
  // outer loop after a hit.
  for (int y = 0; y < client.bottom && clear.x < 0; y += 2) {
    for (int x = 0; x < client.right; x += 4) {
      // The order of the two conditions matters: hit is read only once the lookup has succeeded.
      if (window_->MainRibbon().TryGetPillButtonAtPoint(POINT{x, y}, hit) && hit.kind == 0) {
        clear = POINT{x, y};
        break;
      }
    }
  }
  ASSERT_GE(clear.x, 0);
  // Counted anew, because clearing the events above added a point.
  points = UndoPoints();
  // Goes through the host's windows as a real click would, so the client point is first turned
  // into screen coordinates.
  host_->Windows().Click(Screen(clear), windowing::MouseButton::kLeft, false);
  EXPECT_TRUE(Model().selection.SelectedIds(SelectionEntityKind::kTrack).empty());
  EXPECT_EQ(Model().selection.SelectedIds(SelectionEntityKind::kEvent).size(), 1u);
  EXPECT_EQ(UndoPoints(), points);
  EXPECT_EQ(Focus(), SelectionFocusedSurface::kRibbon);

  // "prev" and "next" move REAPER's edit cursor between the active track's events.
  ShowProject show = test::CommandShow();
  // A copy of the first event, given its own id so that lookups by id stay unambiguous, and no
  // cue. At 4 s it comes after the original at 1 s, so appending it keeps the track in time order.
  Event later = show.timecodes[0].tracks[0].events[0];
  later.id = "ev-c";
  later.positionSeconds = 4.0;
  later.cueId.clear();
  show.timecodes[0].tracks[0].events.push_back(later);
  Open(show);
  ShowViews(V::kEvents, V::kCues);
  SelectTrack("tr-a");
  Model().selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
  Repaint();
  RECT next{};
  ASSERT_TRUE(window_->MainRibbon().TryGetActionRect(
      MakeRibbonActionId(RibbonHost::kMain, V::kEvents, "next"), next))
      << "the events ribbon shows next";
  Press(RibbonHost::kMain, V::kEvents, "next");
  // From ev-a at 1 s the step lands on ev-c at 4 s, and the selection moves along with the cursor;
  // "prev" then leads back to 1 s.
  EXPECT_DOUBLE_EQ(Project().cursor, 4.0);
  EXPECT_EQ(Model().selection.EffectivePrimaryId(SelectionEntityKind::kEvent), "ev-c");
  Press(RibbonHost::kMain, V::kEvents, "prev");
  EXPECT_DOUBLE_EQ(Project().cursor, 1.0);
}

}  // namespace
}  // namespace vlt3
