// The navigator controller on the demo show in the simulated REAPER host: its rows, clicks and
// double clicks on them, the rename, the footer and section buttons with their undo points, the
// REAPER action that selects the events of the selected tracks, and edits whose commit fails.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "loaded_window_fixture.h"
#include "model/active_entities.h"
#include "reaper/shortcuts.h"
#include "reaper/state_commit.h"
#include "support/comma_locale.h"
#include "support/fixed_metrics_backend.h"

namespace vlt3 {
namespace {

// The right and bottom edges are outside, as is usual for Win32 rectangles, so a point on the
// border of two touching rectangles belongs to just one.
bool Inside(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

// The tests tell rows apart by their kind number: 0 is the active timecode at the top, 1 an entry
// in the list of timecodes, 2 a section header, 3 a track and 4 a marker or region.
class NavigatorControllerTest : public test::LoadedWindowTest {
 protected:
  void SetUp() override { OpenProjectFile(VLT3_DEMO_PROJECT); }

  NavigatorView& View() { return Window().Navigator(); }

  // The window painted: the navigator's rows and buttons are where the user sees them.
  void Layout() {
    InvalidateRect(Window().GetHwnd(), nullptr, FALSE);
    host_->Windows().PaintInvalidWindows();
  }

  // Both kind and label are needed, as "Opening song" is the top row and a list entry too. The
  // result is -1 when there is no such row. An index holds only until the rows change, so the
  // tests ask again after edits.
  int RowIndex(int kind, const std::string& label) {
    for (int index = 0; index < View().RowCount(); ++index) {
      if (View().RowAt(index)->kind == kind && View().RowAt(index)->label == label) return index;
    }
    return -1;
  }

  // The first point along the middle of the row that the predicate accepts.
  std::optional<POINT> PointOnRow(int index, const std::function<bool(POINT)>& accept) {
    // Painting comes first because the row's rectangle is taken from the last layout.
    Layout();
    const RECT row = View().RowRect(index);
    // The outermost pixels are left out, so a hit never depends on which row or border owns the
    // edge.
    for (int x = row.left + 1; x < row.right - 1; ++x) {
      const POINT point{x, (row.top + row.bottom) / 2};
      if (accept(point)) return point;
    }
    return std::nullopt;
  }
  // A point on the row away from its name and its buttons, and from the shell's collapse button
  // drawn over the first row.
  POINT PlainPoint(int index) {
    // The hit tests report a miss in two ways: part 0 for the row's buttons, a negative index for
    // the section buttons.
    const std::optional<POINT> point = PointOnRow(index, [&](POINT p) {
      return !Inside(View().NameEditRect(index), p) && View().HitTestRowAction(p).part == 0 &&
             !Inside(Window().NavigatorCollapseButtonRect(), p) &&
             View().HitTestSectionAddButton(p) < 0 && View().HitTestSectionCollapseButton(p) < 0;
    });
    EXPECT_TRUE(point.has_value()) << "row " << index;
    // With no free point the expectation above has already failed; the fallback avoids reading an
    // empty optional.
    return point.value_or(POINT{-1, -1});
  }
  POINT NamePoint(int index) {
    // Unlike PlainPoint this does not paint, so the caller must call Layout first for the name's
    // rectangle to be current.
    const RECT name = View().NameEditRect(index);
    return POINT{(name.left + name.right) / 2, (name.top + name.bottom) / 2};
  }

  // Presses as the user makes them, through the host's window system; false when no window
  // took the press.
  bool Press(POINT point, bool twice) {
    // The press goes in as screen coordinates, while the view's rectangles are relative to the
    // window, hence the conversion after the paint.
    Layout();
    POINT screen = point;
    ClientToScreen(Window().GetHwnd(), &screen);
    return host_->Windows().Click(screen, windowing::MouseButton::kLeft, twice).ok;
  }
  bool Click(POINT point) { return Press(point, false); }
  bool DoubleClick(POINT point) { return Press(point, true); }

  std::vector<std::string> SelectedIds(SelectionEntityKind kind) {
    const SelectionIdSet& ids = Model().selection.SelectedIds(kind);
    return {ids.begin(), ids.end()};
  }
  // Gives the id of the first track with this name in any timecode, or an empty string. After a
  // rename it has to be asked with the new name.
  std::string TrackId(const std::string& name) {
    for (const Timecode& timecode : Model().timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        if (track.name == name) return track.id;
      }
    }
    return "";
  }
  bool RunAction(const char* name) { return host_->RunAction(host_->LookupCommand(name)); }

  // What REAPER holds of the projection: marker names and places.
  std::vector<std::string> MarkerTexts() {
    std::vector<std::string> texts;
    for (const host::HostMarker* marker : Project().markers) {
      // The start is written with six decimals, so smaller shifts do not show in a comparison of
      // these texts.
      texts.push_back(marker->name + "@" + std::to_string(marker->start));
    }
    return texts;
  }
};

TEST_F(NavigatorControllerTest, RowsOfTheDemoShow) {
  ASSERT_EQ(Model().timecodes.size(), 2u);
  std::vector<std::pair<int, std::string>> rows;
  for (int index = 0; index < View().RowCount(); ++index) {
    // Marker and region rows are left out here; other tests look at them by label.
    if (View().RowAt(index)->kind != 4) {
      rows.emplace_back(View().RowAt(index)->kind, View().RowAt(index)->label);
    }
  }
  // The active timecode comes first with its own sections, then the list of all timecodes, where
  // it appears a second time.
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "Opening song"},    {2, "TRACKS"},       {3, "Front wash"},
      {2, "MARKERS/REGIONS"}, {1, "Opening song"}, {1, "Encore"}};
  EXPECT_EQ(rows, expected);
  const NavigatorRow* track = View().RowAt(RowIndex(3, "Front wash"));
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->caption, reaper::GetActionShortcutText("_VLT3_SelectTrack1"));
  // Two empty texts would also be equal, so the shortcut itself has to be there for the line above
  // to mean something.
  EXPECT_FALSE(track->caption.empty());
  EXPECT_EQ(View().RowAt(0)->caption, "Timecode");
  EXPECT_EQ(View().RowAt(RowIndex(1, "Opening song"))->metaText, "00:00:00.00");
  EXPECT_EQ(View().RowAt(RowIndex(1, "Encore"))->metaText.front(), '+');
}

// Each click decides two things, the view in the center and the surface that has the focus: a
// track row shows events and keeps the focus in the navigator, a section header shows its table
// and moves the focus there.
TEST_F(NavigatorControllerTest, ClicksSelectTracksAndShowTheirViews) {
  const int track = RowIndex(3, "Front wash");
  ASSERT_TRUE(Click(PlainPoint(track)));
  EXPECT_EQ(SelectedIds(SelectionEntityKind::kTrack),
            std::vector<std::string>{TrackId("Front wash")});
  EXPECT_EQ(Model().selection.FocusedSurface(), SelectionFocusedSurface::kNavigator);
  EXPECT_EQ(Window().CenterContainer().ActiveView(), ui::TableView::kEvents);
  // The row is looked up again instead of reusing the index, since a click can change the rows, as
  // the one on "Encore" below does.
  EXPECT_TRUE(View().RowAt(RowIndex(3, "Front wash"))->selected);

  ASSERT_TRUE(Click(PlainPoint(RowIndex(2, "TRACKS"))));
  EXPECT_EQ(Window().CenterContainer().ActiveView(), ui::TableView::kTracks);
  EXPECT_EQ(Model().selection.FocusedSurface(), SelectionFocusedSurface::kMainTable);

  ASSERT_TRUE(Click(PlainPoint(RowIndex(1, "Encore"))));
  // Clicking a list entry makes that timecode active, so the first row and the track rows now
  // belong to it, while the center stays on the tracks view.
  EXPECT_EQ(GetActiveTimecodeId(Model()), Model().timecodes[1].id);
  EXPECT_EQ(Window().CenterContainer().ActiveView(), ui::TableView::kTracks);
  EXPECT_EQ(View().RowAt(0)->label, "Encore");
  EXPECT_NE(RowIndex(3, "Movers"), -1);
}

TEST_F(NavigatorControllerTest, AMarkerClickedInTheNavigatorIsSelectedInReaper) {
  const int row = RowIndex(4, "Lights up");
  ASSERT_GE(row, 0);
  ASSERT_TRUE(Click(PlainPoint(row)));
  EXPECT_EQ(Window().CenterContainer().ActiveView(), ui::TableView::kMarkersRegions);
  ASSERT_EQ(SelectedIds(SelectionEntityKind::kNativeMarkerRegion).size(), 1u);
  // Lets simulated time pass so that the selection can travel from the window to REAPER.
  host_->Windows().Advance(60);
  for (const host::HostMarker* marker : Project().markers) {
    SCOPED_TRACE(marker->name);
    // Checks the others as well: selecting one marker has to deselect the rest in REAPER.
    EXPECT_EQ(marker->selected, marker->name == "Lights up");
  }
  // REAPER's own selection of the other one comes back within a pass.
  for (host::HostMarker* marker : Project().markers) marker->selected = marker->name == "Verse";
  host_->Windows().Advance(60);
  EXPECT_TRUE(View().RowAt(RowIndex(4, "Verse"))->selected);
  EXPECT_FALSE(View().RowAt(RowIndex(4, "Lights up"))->selected);
}

TEST_F(NavigatorControllerTest, DoubleClicksSelectATracksEventsAndClearThem) {
  const POINT point = PlainPoint(RowIndex(3, "Front wash"));
  ASSERT_TRUE(DoubleClick(point));
  EXPECT_EQ(SelectedIds(SelectionEntityKind::kEvent).size(), 4u);
  // Counted after the first double click, so the one extra point below belongs to the deselection
  // alone.
  const std::size_t points = Project().undo.size();

  ASSERT_TRUE(DoubleClick(point));
  EXPECT_TRUE(SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_EQ(Project().undo.size(), points + 1);
  EXPECT_EQ(Project().undo.back().description, "VLT3: Deselect events");

  FindTrack(Model(), TrackId("Front wash"))->state = EntityState::kDisabled;
  // The state was written straight into the model, so the rows have to be rebuilt before the
  // navigator shows the track as disabled.
  Window().RebuildNavigatorRows();
  ASSERT_TRUE(DoubleClick(PlainPoint(RowIndex(3, "Front wash"))));
  EXPECT_TRUE(SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_EQ(Window().StatusMessage(),
            "Track 'Front wash' is disabled; enable it to select its events");

  // The section header is no double-click target.
  Layout();
  // Called directly because the return value is what matters: false means the navigator leaves the
  // double click alone.
  EXPECT_FALSE(Window().HandleNavigatorDoubleClick(PlainPoint(RowIndex(2, "TRACKS"))));
}

TEST_F(NavigatorControllerTest, RenamesCommitOneUndoPoint) {
  const int track = RowIndex(3, "Front wash");
  ASSERT_TRUE(Click(PlainPoint(track)));
  // The shell paints the navigator after every input: its name rects come from that paint.
  Layout();
  // VK_F1 + 1 is F2. End and four backspaces then remove "wash", and typing "spots" makes "Front
  // spots".
  host_->Windows().Key(VK_F1 + 1);
  ASSERT_TRUE(Window().IsNavigatorRenameActive());
  host_->Windows().Key(VK_END);
  for (int erase = 0; erase < 4; ++erase) host_->Windows().Key(VK_BACK);
  host_->Windows().Type("spots");
  host_->Windows().Key(VK_RETURN);
  EXPECT_FALSE(Window().IsNavigatorRenameActive());
  EXPECT_EQ(FindTrack(Model(), TrackId("Front spots"))->name, "Front spots");
  EXPECT_EQ(Project().undo.back().description, "VLT3: Rename track");
  // The saved project must hold the new name too, not just the live model.
  EXPECT_EQ(FindTrack(StoredModel(), TrackId("Front spots"))->name, "Front spots");
  EXPECT_NE(RowIndex(3, "Front spots"), -1);

  // A double click on a timecode's name renames it; Escape keeps the name.
  const int timecode = RowIndex(1, "Encore");
  Layout();
  ASSERT_TRUE(Window().HandleNavigatorDoubleClick(NamePoint(timecode)));
  ASSERT_TRUE(Window().IsNavigatorRenameActive());
  // Counted with the editor already open, so the check after Escape shows that giving up the
  // rename adds no undo point.
  const std::size_t points = Project().undo.size();
  host_->Windows().Key(VK_ESCAPE);
  EXPECT_FALSE(Window().IsNavigatorRenameActive());
  EXPECT_EQ(Model().timecodes[1].name, "Encore");
  EXPECT_EQ(Project().undo.size(), points);
}

// The steps build on each other, each starting from the row where the one before it stopped. Up on
// the first row is still handled but stays put, and Down passes over the "TRACKS" header. Left and
// Right are not handled and leave the focus alone.
TEST_F(NavigatorControllerTest, KeysMoveTheFocusedRowAndSelectIt) {
  ASSERT_TRUE(Click(PlainPoint(RowIndex(3, "Front wash"))));
  struct Step {
    const char* name;
    int key;
    bool handled;
    int kind;  // of the focused row afterwards
    std::string label;
  };
  const std::vector<Step> steps = {
      {"Home", VK_HOME, true, 0, "Opening song"},
      {"Up on the first row", VK_UP, true, 0, "Opening song"},
      {"Down over the section header", VK_DOWN, true, 3, "Front wash"},
      {"Left", VK_LEFT, false, 3, "Front wash"},
      {"Right", VK_RIGHT, false, 3, "Front wash"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Layout();
    // The handler is called directly to get at its return value; the End key below takes the full
    // way through the host.
    EXPECT_EQ(Window().HandleNavigatorKeyDown(static_cast<unsigned>(step.key)), step.handled);
    const NavigatorRow* row = View().RowAt(Window().FocusedNavigatorRow());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, step.kind);
    EXPECT_EQ(row->label, step.label);
    // Moving onto a track with the keys has to select it, just as a click does.
    if (step.kind == 3) {
      EXPECT_TRUE(row->selected);
    }
  }
  // The last row is the list entry of the other timecode, which becomes the active one. Keys
  // reach the navigator through REAPER's accelerator while the window has the focus.
  Layout();
  host_->Windows().Key(VK_END);
  // Reaching the list entry with a key activates its timecode, which in turn changes the rows, so
  // the first row is now "Encore".
  EXPECT_EQ(GetActiveTimecodeId(Model()), Model().timecodes[1].id);
  EXPECT_EQ(View().RowAt(0)->label, "Encore");
}

TEST_F(NavigatorControllerTest, PageKeysMoveByTheRowsThatFitAndStopAtTheEnds) {
  // One timecode, so that its own list entry is the last row.
  ShowProject show = StoredModel();
  show.timecodes.resize(1);
  Timecode& song = show.timecodes[0];
  // The current size goes into each id and name, so the added tracks stay distinct however many
  // the show started with.
  while (song.tracks.size() < 14) {
    TimecodeTrack track;
    track.id = "tr-extra-" + std::to_string(song.tracks.size());
    track.name = "Extra " + std::to_string(song.tracks.size());
    song.tracks.push_back(track);
  }
  // SetUp has already opened the demo project. It is closed here so that the changed show can be
  // opened in its place.
  TearDown();
  OpenOn(show);
  ASSERT_TRUE(Click(PlainPoint(RowIndex(0, "Opening song"))));
  std::vector<int> selectable;
  for (int index = 0; index < View().RowCount(); ++index) {
    // Headers cannot take the focus, so pages are counted over the remaining rows only.
    if (View().RowAt(index)->kind != 2) selectable.push_back(index);
  }
  // The checks below need more than 11 and at most 21 such rows: a second page must run past the
  // end from index 10, and two pages up from the last row must reach the first. Only the lower
  // bound is asserted, so adding many more tracks would break the expectations.
  ASSERT_GT(selectable.size(), 12u);
  // 260 px of rows at 96 DPI: ten rows a page.
  const auto page = [this](unsigned key) {
    testing::FixedMetricsDrawingBackend backend;
    // Paints at a fixed size before each key, since the page length follows from the last painted
    // viewport: 260 pixels for ten rows is 26 pixels a row.
    View().Paint(backend, RECT{0, 0, 260, 282}, ui::ThemeManager::Get().colors, 96);
    EXPECT_EQ(View().Viewport().bottom - View().Viewport().top, 260);
    return Window().HandleNavigatorKeyDown(key);
  };
  ASSERT_TRUE(page(VK_NEXT));
  EXPECT_EQ(Window().FocusedNavigatorRow(), selectable[10]);
  ASSERT_TRUE(page(VK_NEXT));
  EXPECT_EQ(Window().FocusedNavigatorRow(), selectable.back());
  ASSERT_TRUE(page(VK_PRIOR));
  // Ten rows up from the last index, size - 1, is size - 11. With 18 rows that is from 17 to 7.
  EXPECT_EQ(Window().FocusedNavigatorRow(), selectable[selectable.size() - 11]);
  ASSERT_TRUE(page(VK_PRIOR));
  EXPECT_EQ(Window().FocusedNavigatorRow(), selectable.front());
}

TEST_F(NavigatorControllerTest, ShortcutTextsFollowReapersKeys) {
  const std::string before = View().RowAt(RowIndex(3, "Front wash"))->caption;
  host_->AddShortcut(host_->LookupCommand("VLT3_SelectTrack1"), "Ctrl+Alt+F9");
  const std::string after = reaper::GetActionShortcutText("_VLT3_SelectTrack1");
  // Makes sure the new key really alters the text; otherwise an old caption would pass the last
  // check.
  ASSERT_NE(after, before);
  // No rebuild is asked for here: as time passes the window has to notice the changed key by
  // itself.
  host_->Windows().Advance(300);
  EXPECT_EQ(View().RowAt(RowIndex(3, "Front wash"))->caption, after);
}

TEST_F(NavigatorControllerTest, FooterAddsATimecodeAsOneUndoPoint) {
  Layout();
  const RECT footer = View().FooterActionRect();
  ASSERT_FALSE(ui::IsRectEmpty(footer));
  const std::size_t snapshots = Window().UndoStack().size();
  ASSERT_TRUE(Click(POINT{(footer.left + footer.right) / 2, (footer.top + footer.bottom) / 2}));
  EXPECT_EQ(Model().timecodes.size(), 3u) << Window().StatusMessage();
  EXPECT_EQ(StoredModel().timecodes.size(), 3u);
  EXPECT_EQ(Project().undo.back().description, "VLT3: Add timecode");
  // The window keeps its own undo snapshots beside REAPER's points, and one edit must add one to
  // each.
  EXPECT_EQ(Window().UndoStack().size(), snapshots + 1);
  EXPECT_EQ(RowIndex(1, Model().timecodes[2].name) >= 0, true);
  // The load count must not move afterwards: a load would mean that the window took its own commit
  // for an outside change.
  const int loads = Window().LoadCount();
  host_->Windows().Advance(300);
  EXPECT_EQ(Window().LoadCount(), loads);
}

TEST_F(NavigatorControllerTest, SelectAllEventsOfTheSelectedTracks) {
  const std::string front = TrackId("Front wash");
  const std::string movers = TrackId("Movers");
  // The command reads the project's stored show first: each case stores its own.
  const auto store = [this](const std::function<void(ShowProject&)>& edit) {
    // Starts from what the case before it stored, so the edits add up. "Front wash" is still
    // disabled when "Movers" loses its events, which is why that case finds nothing to select.
    ShowProject stored = StoredModel();
    edit(stored);
    std::int32_t count = -1;
    std::string status;
    // An assert inside a lambda leaves only the lambda; the case itself would go on and fail at
    // its own checks.
    ASSERT_TRUE(reaper::CommitProjectStateChangeForProject(host::Host::Handle(&Project()), stored,
                                                           "Seed show", &count, &status))
        << status;
  };
  struct Case {
    const char* name;
    std::vector<std::string> tracks;
    std::function<void(ShowProject&)> edit;
    std::string status;
    std::size_t events;
  };
  const std::vector<Case> cases = {
      {"one track", {front}, [](ShowProject&) {}, "Selected 4 events", 4},
      {"two tracks", {front, movers}, [](ShowProject&) {}, "Selected 7 events", 7},
      {"one disabled track",
       {front},
       [&](ShowProject& show) { FindTrack(show, front)->state = EntityState::kDisabled; },
       "The selected track is disabled",
       0},
      {"tracks without events",
       {front, movers},
       [&](ShowProject& show) { FindTrack(show, movers)->events.clear(); },
       "The selected tracks have no events",
       0},
      {"no track",
       {},
       [](ShowProject& show) {
         for (Timecode& timecode : show.timecodes) timecode.tracks.clear();
       },
       "Select a track first",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.edit);
    // Events selected by the previous case are dropped, so the count below comes from this action
    // alone.
    ClearSelectedEvents(Model());
    // The first track of the case is made the primary one; without tracks both the set and the
    // primary are empty.
    Model().selection.SelectTracks(SelectionIdSet(c.tracks.begin(), c.tracks.end()),
                                   c.tracks.empty() ? "" : c.tracks.front(), "");
    const std::size_t points = Project().undo.size();
    ASSERT_TRUE(RunAction("VLT3_SelectTrackEvents"));
    EXPECT_EQ(Window().StatusMessage(), c.status);
    EXPECT_EQ(SelectedIds(SelectionEntityKind::kEvent).size(), c.events);
    // Selecting events this way must leave REAPER's undo history as it was, whether or not
    // anything was selected.
    EXPECT_EQ(Project().undo.size(), points);
  }
}

// A comma locale would turn a length printed through the C library into "32,0s"; the caption has
// to keep its point.
TEST_F(NavigatorControllerTest, LengthsReadTheSameInACommaLocale) {
  test::ScopedCommaLocale comma;
  if (!comma.IsActive()) GTEST_SKIP() << "no comma locale on this machine";
  // The captions are made when the rows are built, so they must be built again once the locale is
  // in force.
  Window().RebuildNavigatorRows();
  bool verse = false;
  for (int index = 0; index < View().RowCount(); ++index) {
    const NavigatorRow* row = View().RowAt(index);
    if (row->kind == 4 && row->label == "Verse") {
      verse = true;
      EXPECT_EQ(row->caption, "32.0s");
    }
  }
  // Without this flag the test would also pass if the row were missing and nothing had been
  // compared.
  EXPECT_TRUE(verse);
}

// Each edit runs twice: first with REAPER refusing the save, when everything must be as before,
// then with the save working, when exactly one undo point must appear. The undo at the end gives
// the next case the same start.
TEST_F(NavigatorControllerTest, EditsWhoseCommitFailsLeaveNothingBehind) {
  const auto sectionAdd = [this] {
    const int header = RowIndex(2, "TRACKS");
    // The hit test answers with the index of the header whose add button is under the point, so
    // comparing with the header rules out another section's button.
    const std::optional<POINT> point =
        PointOnRow(header, [&](POINT p) { return View().HitTestSectionAddButton(p) == header; });
    return point && Click(*point);
  };
  const auto rowButton = [this](int part) {
    const int track = RowIndex(3, "Front wash");
    // The buttons show while the pointer is over the row.
    Layout();
    const RECT row = View().RowRect(track);
    // The hover is set after a paint and the search for the button paints again, so the buttons
    // are laid out by the time they are hit-tested.
    View().UpdateHover(POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
    const std::optional<POINT> point =
        PointOnRow(track, [&](POINT p) { return View().HitTestRowAction(p).part == part; });
    // With no such button on the row the result is false, so the case fails at its assert instead
    // of clicking somewhere else.
    return point && Click(*point);
  };
  const auto footer = [this] {
    Layout();
    const RECT rect = View().FooterActionRect();
    return Click(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  };
  struct Case {
    const char* label;
    std::function<bool()> act;
  };
  const std::vector<Case> cases = {
      {"VLT3: Add timecode", footer},
      {"VLT3: Add track", sectionAdd},
      {"VLT3: Toggle navigator lock", [&] { return rowButton(1); }},
      {"VLT3: Toggle navigator disable", [&] { return rowButton(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string model = ProjectStateCodec::Serialize(Model());
    const std::string stored = ProjectStateCodec::Serialize(StoredModel());
    // Marker names and places stand for what REAPER itself holds, which the serialized models
    // would not show.
    const std::vector<std::string> markers = MarkerTexts();
    const std::size_t snapshots = Window().UndoStack().size();
    const int rows = View().RowCount();
    host_->FailCall("SetProjExtState");
    // True means only that the click was taken; that the commit failed is seen in the checks that
    // follow.
    ASSERT_TRUE(c.act());
    host_->ClearCallFault("SetProjExtState");
    EXPECT_EQ(ProjectStateCodec::Serialize(Model()), model);
    // The baseline must equal the restored model too, not only the live copy.
    EXPECT_EQ(ProjectStateCodec::Serialize(Window().Baseline()), model);
    EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), stored);
    EXPECT_EQ(MarkerTexts(), markers);
    EXPECT_EQ(Window().UndoStack().size(), snapshots);
    EXPECT_EQ(UndoPointsLabelled(c.label), 0);
    EXPECT_EQ(View().RowCount(), rows);
    // A commit left open after the failure would still be there when the next edit begins.
    EXPECT_FALSE(Window().OpenProductCommit().has_value());
    EXPECT_EQ(Window().StatusMessage(), "Failed to save project model");

    // The same edit with REAPER taking it.
    ASSERT_TRUE(c.act());
    // Shows that the action really changes the model, without which the comparisons after the
    // failed run would prove nothing.
    EXPECT_NE(ProjectStateCodec::Serialize(Model()), model);
    EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), ProjectStateCodec::Serialize(Model()));
    EXPECT_EQ(UndoPointsLabelled(c.label), 1);
    EXPECT_EQ(Window().UndoStack().size(), snapshots + 1);
    const int loads = Window().LoadCount();
    host_->Windows().Advance(300);
    // As time passes, the window must not load its own commit back in.
    EXPECT_EQ(Window().LoadCount(), loads);
    // Undone again, so that the next case starts from the demo show.
    ASSERT_TRUE(Window().TryHandleReaperUndoCommand());
    EXPECT_EQ(ProjectStateCodec::Serialize(Model()), model);
  }
}

}  // namespace
}  // namespace vlt3
