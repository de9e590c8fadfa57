// The state, colour and token popovers driven as a user drives them, and the state edit the
// ribbon shares: what the model, REAPER's undo history and markers and the status bar then hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cell_popover_fixture.h"
#include "platform/gfx/bitmap.h"
#include "popover/popover_builder_test_support.h"

namespace vlt3 {
namespace {

using ui::TableView;

// Opens the state, colour and token popovers, mostly by clicking a table cell's affordance, then
// clicks inside them and reads the results back from the model, the undo history, the host's
// markers and the status bar. A click on one selected row is expected to act on the whole
// selection of that kind. Tests count undo points before the edit and expect one more for each
// commit and none for a refusal. Shows are altered before they are opened where a test needs a
// locked event from the start.
constexpr char kLock[] = "lock-disable.lock";
constexpr char kDisable[] = "lock-disable.disable";

class CellEditPopoversTest : public test::CellPopoverTest {
 protected:
  // The event must exist; the lookup result is read unchecked.
  EntityState StateOf(const char* eventId) { return FindEvent(Model(), eventId)->state; }
  void ClickStateToggle(const char* toggle) {
    ClickPopover("lock-disable.toggles", PopoverPrimitivePart::kToggle, toggle);
  }
  // A REAPER marker at 2 s, added as the ribbon adds it, shown in the markers/regions view.
  std::string AddReaperMarker() {
    // The marker is placed at the edit cursor, so the cursor is set first.
    Project().cursor = 2.0;
    EXPECT_TRUE(window_->AddNativeMarkerRegionFromCurrentTimeContext(
        NativeMarkerRegionKind::kMarker, SelectionFocusedSurface::kMainTable));
    Repaint();
    // Relies on the add leaving the new marker as the primary selection, which is how its id is
    // found.
    return Model().selection.EffectivePrimaryId(SelectionEntityKind::kNativeMarkerRegion);
  }
  // Looks the marker up in the host's project by the GUID text of the model's record, so a test
  // can compare both sides. Gives null when the model has no such record or the host no such
  // marker.
  const host::HostMarker* Reaper(const std::string& id) {
    const NativeMarkerRegion* record = FindNativeMarkerRegion(Model(), id);
    for (const host::HostMarker* marker : Project().markers) {
      if (record != nullptr && host::FormatGuid(marker->guid) == record->guid) return marker;
    }
    return nullptr;
  }
};

TEST_F(CellEditPopoversTest, LockingTwoOfThreeThenAllThreeToggleBackToNormal) {
  ShowProject show = test::CellPopoverShow();
  // One of the three starts locked, which makes the selection mixed.
  show.timecodes[0].tracks[0].events[2].state = EntityState::kLocked;  // ev-d
  OpenShow(show);
  SelectOnly(SelectionEntityKind::kEvent, {"ev-a", "ev-c", "ev-d"});
  const std::size_t points = UndoPoints();
  Click(Affordance("ev-a", 100));
  ASSERT_EQ(OpenId(), IdOf("cell-state", "ev-a", 100));
  ClickStateToggle(kLock);
  EXPECT_FALSE(window_->Popovers().IsOpen());
  // In a mixed selection the toggle locks what is not yet locked and counts only those: two of
  // three, as ev-d already was.
  EXPECT_EQ(Status(), "Set 2 event(s) to locked");
  for (const char* id : {"ev-a", "ev-c", "ev-d"}) EXPECT_EQ(StateOf(id), EntityState::kLocked);
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set entity state");

  // Now that the three are locked, the same toggle means unlock. It is clicked on another row to
  // show that the selection counts, not the row.
  Click(Affordance("ev-c", 100));
  ClickStateToggle(kLock);
  EXPECT_EQ(Status(), "Set 3 event(s) to normal");
  for (const char* id : {"ev-a", "ev-c", "ev-d"}) EXPECT_EQ(StateOf(id), EntityState::kNormal);
  EXPECT_EQ(UndoPoints(), points + 2);
  Undo();
  // One undo takes back only the second toggle, so the events are locked again and not in their
  // first state.
  EXPECT_EQ(StateOf("ev-a"), EntityState::kLocked);
}

TEST_F(CellEditPopoversTest, TheStateEditTakesTracksInDisplayOrderAndRefusesStatelessViews) {
  OpenShow();
  const std::size_t points = UndoPoints();
  SelectOnly(SelectionEntityKind::kTrack, {"tr-c", "tr-a"});
  // Called directly, as the ribbon does, with the row that was acted on. That row is in the
  // selection, so both selected tracks change and tr-b stays normal.
  EXPECT_TRUE(window_->ApplyStateSelection(TableView::kTracks, "tr-c", kDisable));
  EXPECT_EQ(Status(), "Set 2 track(s) to disabled");
  EXPECT_EQ(FindTrack(Model(), "tr-a")->state, EntityState::kDisabled);
  EXPECT_EQ(FindTrack(Model(), "tr-b")->state, EntityState::kNormal);
  // A track outside the selection is edited alone.
  EXPECT_TRUE(window_->ApplyStateSelection(TableView::kTracks, "tr-b", kLock));
  EXPECT_EQ(Status(), "Set 1 track(s) to locked");
  EXPECT_EQ(UndoPoints(), points + 2);

  struct Case {
    TableView view;
    SelectionEntityKind kind;
    // Null leaves the selection of this kind empty.
    const char* selected;
    const char* status;
  };
  const Case cases[] = {
      {TableView::kSequences, SelectionEntityKind::kSequence, "seq-a",
       "State is not available for this selection"},
      {TableView::kCues, SelectionEntityKind::kCue, "cue-1",
       "State is not available for this selection"},
      {TableView::kEvents, SelectionEntityKind::kEvent, nullptr,
       "Select one or more items before changing state"},
  };
  for (const Case& c : cases) {
    Model().selection.Clear(c.kind);
    if (c.selected != nullptr) Model().selection.SetSingle(c.kind, c.selected);
    // True means the toggle was handled, even though the outcome is only a message in the status
    // bar.
    EXPECT_TRUE(window_->ApplyStateSelection(c.view, "", kLock));
    EXPECT_EQ(Status(), c.status);
  }
  // An unknown toggle id is the one call here that returns false.
  EXPECT_FALSE(window_->ApplyStateSelection(TableView::kEvents, "ev-a", "lock-disable.other"));
  // Still the two track edits from above: neither the three messages nor the unknown toggle made
  // an undo point.
  EXPECT_EQ(UndoPoints(), points + 2);
}

TEST_F(CellEditPopoversTest, AReaperMarkersDisableHidesItInTheHost) {
  OpenShow();
  const std::string id = AddReaperMarker();
  ASSERT_NE(Reaper(id), nullptr);
  ASSERT_EQ(Center().ActiveView(), TableView::kMarkersRegions);
  // Its colour cell toggles its popover as the other cells do.
  Click(Affordance(id, 5));
  ASSERT_EQ(OpenId(), IdOf("cell-color", id, 5));
  WatchDismiss();
  Click(Affordance(id, 5));
  // One dismissal with reason 1, so the second click closed the popover and did not open it again.
  EXPECT_EQ(dismissed_, std::vector<int>{1});

  Click(Affordance(id, 7));
  ASSERT_EQ(OpenId(), IdOf("cell-marker-region-state", id, 7));
  ClickStateToggle(kDisable);
  EXPECT_TRUE(FindNativeMarkerRegion(Model(), id)->hidden) << Status();
  // The flag is checked in the model and on the host's own marker, since the edit has to reach
  // both.
  EXPECT_TRUE(Reaper(id)->hidden);
}

TEST_F(CellEditPopoversTest, ASwatchColoursTheSelectedTracksInDisplayOrderWithOneUndoPoint) {
  OpenShow();
  ShowView(TableView::kTracks);
  // Selected in reverse, and the click goes to the middle row, so neither selection order nor the
  // clicked row can explain why tr-a gets the colour.
  SelectOnly(SelectionEntityKind::kTrack, {"tr-c", "tr-b", "tr-a"});
  const std::size_t points = UndoPoints();
  Click(Affordance("tr-b", 1));
  ASSERT_EQ(OpenId(), IdOf("cell-color", "tr-b", 1));
  EXPECT_EQ(window_->Popovers().Request().title, "Track Color");
  const std::uint32_t first = FirstSwatch(1);
  ClickSwatch(first);
  // Tracks of one timecode keep distinct colours: the first in display order takes it.
  EXPECT_EQ(FindTrack(Model(), "tr-a")->color, static_cast<int>(first));
  EXPECT_NE(FindTrack(Model(), "tr-b")->color, static_cast<int>(first));
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set track color");
  EXPECT_TRUE(window_->Popovers().IsOpen()) << "a swatch leaves the popover open";

  const std::uint32_t second = FirstSwatch(2);
  ClickSwatch(second);
  EXPECT_EQ(FindTrack(Model(), "tr-a")->color, static_cast<int>(second));
  // The popover is still the first one, yet the second swatch is a commit of its own with its own
  // undo point.
  EXPECT_EQ(UndoPoints(), points + 2);
}

TEST_F(CellEditPopoversTest, ARegionsColourIsItsOwnUndoPoint) {
  OpenShow();
  // Opened through the window with a hit made for the region's colour cell, in place of a click.
  ASSERT_TRUE(window_->OpenColorPopoverForResolvedCell(
      Center(), nullptr, PinnedHit(TableView::kMarkersRegions, 5, "rg-a")));
  EXPECT_EQ(window_->Popovers().Request().title, "Region Color");
  ClickSwatch(FirstSwatch(1));
  EXPECT_EQ(FindTimeRange(Model(), "rg-a")->color, static_cast<int>(FirstSwatch(1)));
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set region color");
}

TEST_F(CellEditPopoversTest, CustomColoursGoThroughTheHostsChooserAndPaintRed) {
  OpenShow();
  const std::string id = AddReaperMarker();
  // Copied as a value, because the marker itself changes when the colour is set.
  const int hostColorBefore = Reaper(id)->color;
  Model().selection.SetSingle(SelectionEntityKind::kNativeMarkerRegion, id);
  Repaint();
  RECT pill{};
  ASSERT_TRUE(window_->MainRibbon().TryGetPillRect("regions.color", pill));
  // The middle of the pill, used again for the second opening below.
  const POINT at{(pill.left + pill.right) / 2, (pill.top + pill.bottom) / 2};
  ASSERT_TRUE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                           RibbonHost::kMain, TableView::kMarkersRegions, at));
  EXPECT_EQ(window_->Popovers().Request().title, "Marker/Region Color");
  // The mask drops bits above the 24 colour bits, because the chooser is given a plain colour.
  const int initial = FindNativeMarkerRegion(Model(), id)->displayedColor & 0xFFFFFF;

  // The answer is queued before the click, as the fake chooser takes it while the click is
  // handled. An empty answer stands for Cancel.
  host_->Windows().QueueColorAnswer(std::nullopt);
  ClickPopover("color-picker.footer", PopoverPrimitivePart::kButton, "custom");
  EXPECT_TRUE(window_->Popovers().IsOpen()) << "a cancelled chooser keeps the popover";
  ASSERT_EQ(host_->Windows().ShownColorChoosers().size(), 1u);
  EXPECT_EQ(host_->Windows().ShownColorChoosers()[0].initial, static_cast<COLORREF>(initial));

  // Counted after the cancelled chooser, so the single new point belongs to the accepted colour.
  const std::size_t points = UndoPoints();
  host_->Windows().QueueColorAnswer(0xFF0000);
  ClickPopover("color-picker.footer", PopoverPrimitivePart::kButton, "custom");
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_EQ(FindNativeMarkerRegion(Model(), id)->customColor & 0xFFFFFF, 0xFF0000);
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set marker/region color");
  // Only a change is asked for here, as the host's stored value may hold more than the plain
  // colour.
  EXPECT_NE(Reaper(id)->color, hostColorBefore);

  // Red in the table's cell and in the pill.
  Repaint();
  LICE_MemBitmap shot;
  ASSERT_TRUE(host_->Windows().TryCapture(window_->GetHwnd(), &shot));
  // Counts pure red pixels in a rectangle clipped to the captured bitmap. Rows are stepped by the
  // bitmap's row span, which can be wider than its width, and the mask leaves out the top byte of
  // a pixel.
  auto redIn = [&](const RECT& rect) {
    int red = 0;
    for (int y = std::max(0, rect.top); y < rect.bottom && y < shot.getHeight(); ++y) {
      for (int x = std::max(0, rect.left); x < rect.right && x < shot.getWidth(); ++x) {
        red += (shot.getBits()[y * shot.getRowSpan() + x] & 0xFFFFFFu) == 0xFF0000u;
      }
    }
    return red;
  };
  EXPECT_GT(redIn(Cell(id, 5)), 10);
  // Asked for again, since the repaint may have laid the pill out anew.
  ASSERT_TRUE(window_->MainRibbon().TryGetPillRect("regions.color", pill));
  EXPECT_GT(redIn(pill), 10);

  // The next chooser offers the custom colour chosen before.
  ASSERT_TRUE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                           RibbonHost::kMain, TableView::kMarkersRegions, at));
  // Cancelled once more: this round only looks at what the chooser was offered.
  host_->Windows().QueueColorAnswer(std::nullopt);
  ClickPopover("color-picker.footer", PopoverPrimitivePart::kButton, "custom");
  const std::vector<COLORREF>& custom = host_->Windows().ShownColorChoosers().back().customColors;
  // The chooser's custom palette has 16 entries, the size of the Windows colour dialog's.
  ASSERT_EQ(custom.size(), 16u);
  EXPECT_NE(std::find(custom.begin(), custom.end(), 0xFF0000u), custom.end());
  EXPECT_EQ(host_->Windows().ShownColorChoosers().back().initial, 0xFF0000u);
}

TEST_F(CellEditPopoversTest, ATokenChipSetsTheSelectedEventsWithOneUndoPoint) {
  OpenShow();
  SelectOnly(SelectionEntityKind::kEvent, {"ev-a", "ev-c", "ev-d"});
  const std::size_t points = UndoPoints();
  // The click goes to the second of the three events, and the chip still sets them all.
  Click(Affordance("ev-c", 3));
  ASSERT_EQ(OpenId(), IdOf("cell-token", "ev-c", 3));
  EXPECT_EQ(window_->Popovers().Request().title, "Event Token");
  ClickToken("Flash On");
  EXPECT_FALSE(window_->Popovers().IsOpen());
  for (const char* id : {"ev-a", "ev-c", "ev-d"})
    EXPECT_EQ(FindEvent(Model(), id)->token, "Flash On");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set event tokens");
  Undo();
  // The token before the edit was "Go", so the undo restored it and did not clear it.
  EXPECT_EQ(FindEvent(Model(), "ev-c")->token, "Go");
}

TEST_F(CellEditPopoversTest, ASingleEventIsRefusedWhenLockedAndTheSameTokenChangesNothing) {
  ShowProject show = test::CellPopoverShow();
  show.timecodes[0].tracks[1].events[1].state = EntityState::kLocked;  // ev-e
  OpenShow(show);
  const std::size_t points = UndoPoints();
  ASSERT_TRUE(window_->OpenTokenPopoverForResolvedCell(Center(), kCenterCellHost,
                                                       PinnedHit(TableView::kEvents, 3, "ev-e")));
  ClickToken("Off");
  EXPECT_FALSE(window_->Popovers().IsOpen());
  // Only that some reason is shown is fixed here, not its wording. The popover closes although the
  // edit was refused.
  EXPECT_FALSE(Status().empty());
  EXPECT_EQ(FindEvent(Model(), "ev-e")->token, "Go");

  SelectOnly(SelectionEntityKind::kEvent, {"ev-b"});
  Click(Affordance("ev-b", 3));
  // Choosing the token the event already has is no edit, so it must not add an undo point.
  ClickToken("Go");
  EXPECT_EQ(UndoPoints(), points) << "the token it already has";
  Click(Affordance("ev-b", 3));
  ClickToken("Top");
  EXPECT_EQ(FindEvent(Model(), "ev-b")->token, "Top");
  // For one event the label is in the singular; the edit of several uses "Set event tokens".
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set event token");
  // Counted from the start of the test, so the refused edit on ev-e and the unchanged token are
  // covered as well.
  EXPECT_EQ(UndoPoints(), points + 1);
}

TEST_F(CellEditPopoversTest, ATracksDefaultTokenOpensWithGotoAndSetsIt) {
  OpenShow();
  // With no default token stored, the popover has to choose the chip to highlight by itself.
  FindTrack(Model(), "tr-b")->defaultToken.clear();
  // The model was changed directly, so the tables are brought up to date before a cell is clicked.
  window_->SyncViewContainers();
  ShowView(TableView::kTracks);
  Click(Affordance("tr-b", 6));
  ASSERT_EQ(OpenId(), IdOf("cell-token", "tr-b", 6));
  EXPECT_EQ(window_->Popovers().Request().title, "Default Token");
  const auto& frequent =
      testing::ItemOf<PopoverTokenChipRow>(window_->Popovers().Request(), "event-token.frequent");
  // Exactly one chip is selected, and the next line pins it to the second one.
  EXPECT_EQ(testing::SelectedIds(frequent.chips).size(), 1u);
  EXPECT_TRUE(frequent.chips[1].selectedByDefault) << "Goto";
  ClickToken("Flash Off");
  EXPECT_EQ(FindTrack(Model(), "tr-b")->defaultToken, "Flash Off");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set default token");
}

}  // namespace
}  // namespace vlt3
