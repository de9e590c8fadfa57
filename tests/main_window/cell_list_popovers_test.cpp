// The list popovers of the sequence, REAPER track, "Extend" and event track cells, chosen as a
// user chooses them; each change one REAPER undo point that one host undo takes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_popover_fixture.h"
#include "main_window/cell_popover_texts.h"
#include "popover/popover_builder_test_support.h"

namespace vlt3 {
namespace {

using ui::TableView;

// Checks the status texts on their own first, then drives the list popovers through the window: a
// click on a cell's affordance opens the list, a click on a row makes the choice, and the test
// reads back the model, the status and the undo history. OpenShow comes before any click, because
// it builds and paints the window the clicks land in. Undo points and markers are recorded before
// the change they are later compared with. Extend is opened from a pinned hit instead of a click
// on the table.
TEST(CellPopoverTexts, MovedEventsCountsAndCutsTheTrackNameAtACharacter) {
  EXPECT_EQ(MovedEventsStatusText(1, 0, "Track 2"), "Moved 1 event to 'Track 2'");
  EXPECT_EQ(MovedEventsStatusText(3, 0, "Track 2"), "Moved 3 events to 'Track 2'");
  EXPECT_EQ(MovedEventsStatusText(1, 1, "Track 2"),
            "Moved 1 event(s) to 'Track 2'; skipped 1 event(s)");
  // 200 two-byte characters make a name of 400 bytes, too long for the text. The 18 bytes run up
  // to and including the opening quote, and 18 + 86 x 2 = 190; one more character would make 192.
  // The closing quote is lost with the rest of the name.
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\xC3\xA9";  // "é"
  const std::string cut = MovedEventsStatusText(1, 0, name);
  EXPECT_EQ(cut.size(), 190u) << "18 bytes of text, then 86 whole characters";
  EXPECT_EQ(cut.substr(cut.size() - 2), "\xC3\xA9");
}

// The text is picked in order: any change reports its count and drops the refusal, no change with
// skips gives the refusal or else the skipped count, and no change without skips says the state
// was already set.
TEST(CellPopoverTexts, AStateChangeThatChangedNothingSaysWhy) {
  struct Case {
    int changed;
    int skipped;
    const char* refusal;
    const char* text;
  };
  const Case cases[] = {
      {2, 0, "", "Set 2 event(s) to locked"},
      {2, 1, "Event no longer exists", "Set 2 event(s) to locked; skipped 1 item(s)"},
      {0, 0, "", "Selected event(s) already locked"},
      // Every target refused: the refusal, not a claim that nothing needed doing.
      {0, 2, "Event no longer exists", "Event no longer exists"},
      {0, 2, "", "Skipped 2 event(s)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        StateSelectionStatusText(c.changed, c.skipped, "event(s)", EntityState::kLocked, c.refusal),
        c.text);
  }
}

class CellListPopoversTest : public test::CellPopoverTest {};

TEST_F(CellListPopoversTest, ASequenceChosenOnOneOfThreeSelectedTracksSetsAllThree) {
  OpenShow();
  ShowView(TableView::kTracks);
  SelectOnly(SelectionEntityKind::kTrack, {"tr-a", "tr-b", "tr-c"});
  const std::vector<std::string> markers = Markers();
  const std::size_t points = UndoPoints();
  // The clicked track is one of the selected ones, so the choice applies to the whole selection
  // and not to tr-b alone.
  Click(Affordance("tr-b", 4));
  ASSERT_EQ(OpenId(), IdOf("cell-sequence", "tr-b", 4));
  const auto& list =
      testing::ItemOf<PopoverInsetList>(window_->Popovers().Request(), "track-sequence.list");
  // "None" plus the show's two sequences. Asserted, because the indexing below needs all three
  // rows.
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.rows[0].label, "None");
  EXPECT_EQ(list.rows[2].label, "Spare");

  ClickListRow("track-sequence.list", "seq-b");
  EXPECT_FALSE(window_->Popovers().IsOpen());
  for (const char* id : {"tr-a", "tr-b", "tr-c"}) {
    EXPECT_EQ(FindTrack(Model(), id)->sequenceId, "seq-b") << id;
  }
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set track sequence");

  Undo();
  EXPECT_EQ(FindTrack(Model(), "tr-a")->sequenceId, "seq-a");
  EXPECT_EQ(FindTrack(Model(), "tr-b")->sequenceId, "");
  EXPECT_EQ(StoredModel().timecodes[0].tracks[2].sequenceId, "");
  EXPECT_EQ(Markers(), markers);
}

TEST_F(CellListPopoversTest, ReaperTracksAreNumberedByTheirPlaceAndAllStoresAStar) {
  ShowProject show = test::CellPopoverShow();
  show.EnsureDefaults();
  show.display_profiles.front().projectionMode = EventProjectionMode::kNone;
  OpenShow(show);
  host_->AddTrack(&Project(), "Music");
  // A track whose GUID cannot be read is left out of the list but still takes its place in the
  // count, so the unnamed track after it is number 3, not 2.
  host_->AddTrack(&Project(), "Hidden")->guidUnreadable = true;
  const host::HostTrack* third = host_->AddTrack(&Project(), "");
  ShowView(TableView::kTracks);
  Click(Affordance("tr-a", 7));
  ASSERT_EQ(OpenId(), IdOf("cell-reaper-track", "tr-a", 7));
  const auto& list =
      testing::ItemOf<PopoverInsetList>(window_->Popovers().Request(), "track-reaper-track.list");
  std::vector<std::string> labels;
  for (const PopoverInsetListRow& row : list.rows) labels.push_back(row.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"All", "1: Music", "3: Track 3"}));
  EXPECT_TRUE(list.rows[0].selectedByDefault);

  // The row's id is the track's formatted GUID, and the model stores that same text.
  const std::string guid = host::FormatGuid(third->guid);
  ClickListRow("track-reaper-track.list", guid);
  EXPECT_EQ(FindTrack(Model(), "tr-a")->reaperTrackGuid, guid);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set REAPER track");

  Click(Affordance("tr-a", 7));
  ClickListRow("track-reaper-track.list", "reaper-track.all");
  EXPECT_EQ(FindTrack(Model(), "tr-a")->reaperTrackGuid, "*");
  EXPECT_EQ(StoredModel().timecodes[0].tracks[0].reaperTrackGuid, "*");
  // The two choices are separate undo points, so one undo goes from "*" back to the GUID and not
  // to the start.
  Undo();
  EXPECT_EQ(FindTrack(Model(), "tr-a")->reaperTrackGuid, guid);
}

TEST_F(CellListPopoversTest, ExtendSwitchesOnAndOffFromItsPill) {
  OpenShow();
  const std::size_t points = UndoPoints();
  const VirtualTable::CellHitResult hit = PinnedHit(TableView::kTracks, 9, "tr-a");
  ASSERT_TRUE(window_->OpenTrackOverlayExtendPopoverForResolvedCell(Center(), nullptr, hit));
  // The null host becomes "table" in the id; 0 and 9 are the row and column of the pinned hit.
  EXPECT_EQ(OpenId(), "cell-track-extend-table-0-9");
  EXPECT_EQ(window_->Popovers().AnchorRect().left, hit.cellRect.left);
  ClickListRow("track-overlay-extend.list", "track-overlay-extend.on");
  EXPECT_TRUE(FindTrack(Model(), "tr-a")->overlayExtend);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set track Extend");

  ASSERT_TRUE(window_->OpenTrackOverlayExtendPopoverForResolvedCell(Center(), nullptr, hit));
  ClickListRow("track-overlay-extend.list", "track-overlay-extend.off");
  EXPECT_FALSE(FindTrack(Model(), "tr-a")->overlayExtend);
  EXPECT_EQ(UndoPoints(), points + 2);
  // On and off each made an undo point, so one undo takes back only the off.
  Undo();
  EXPECT_TRUE(FindTrack(Model(), "tr-a")->overlayExtend);
}

TEST_F(CellListPopoversTest, MovingTwoEventsOfWhichOneIsLockedMovesOneWithOneUndoPoint) {
  ShowProject show = test::CellPopoverShow();
  // Index 1 is ev-c because CellPopoverShow appends it to Track 1 right after ev-a.
  show.timecodes[0].tracks[0].events[1].state = EntityState::kLocked;  // ev-c
  OpenShow(show);
  SelectOnly(SelectionEntityKind::kEvent, {"ev-a", "ev-c"});
  const std::vector<std::string> markers = Markers();
  const std::size_t points = UndoPoints();
  Click(Affordance("ev-a", 1));
  ASSERT_EQ(OpenId(), IdOf("cell-event-track", "ev-a", 1));
  const auto& list =
      testing::ItemOf<PopoverInsetList>(window_->Popovers().Request(), "event-track.list");
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_TRUE(list.rows[0].selectedByDefault);

  ClickListRow("event-track.list", "tr-b");
  EXPECT_EQ(Status(), "Moved 1 event(s) to 'Track 2'; skipped 1 event(s)");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Move Events to Track");
  // Track 2 held ev-b and ev-e and gains only ev-a; the locked ev-c stays on Track 1.
  EXPECT_EQ(FindTrack(Model(), "tr-b")->events.size(), 3u);
  EXPECT_NE(FindEvent(Model(), "ev-c"), nullptr);
  EXPECT_EQ(FindTrackIdForEvent(Model(), "ev-c"), "tr-a");
  EXPECT_EQ(Markers().size(), markers.size());

  Undo();
  EXPECT_EQ(FindTrackIdForEvent(Model(), "ev-a"), "tr-a");
  EXPECT_EQ(FindTrack(Model(), "tr-b")->events.size(), 2u);
  EXPECT_EQ(Markers(), markers);
}

// The clicked event is on tr-b already, so choosing tr-b is answered by the status alone and
// records no undo point.
TEST_F(CellListPopoversTest, TheTrackEveryTargetUsesAlreadyChangesNothing) {
  OpenShow();
  const std::size_t points = UndoPoints();
  Click(Affordance("ev-b", 1));
  ClickListRow("event-track.list", "tr-b");
  EXPECT_EQ(Status(), "Selected events already use that track");
  EXPECT_EQ(UndoPoints(), points);
}

}  // namespace
}  // namespace vlt3
