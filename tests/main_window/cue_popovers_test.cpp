// The cue follow, notes, assign-cues and cue renumber popovers driven in the host: opened from
// their cells, filled in by clicks and typing, applied as one undo point each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cue_cell_popover_fixture.h"
#include "model/model_lookups.h"

namespace vlt3 {
namespace {

// Column indexes depend on the table they are used with. kCueNotesColumn and kEventCueFollowColumn
// are both 7, but the first is looked up in the side pane's cue table and the second in the
// centre's event table. The cell popover ids end in the column as well, as in "-4" for cue follow
// and "-0" for the cue number.
constexpr int kCueNumberColumn = 0;
constexpr int kCueFollowColumn = 4;
constexpr int kCueNotesColumn = 7;
constexpr int kEventCueFollowColumn = 7;
constexpr int kTrackNewCueColumn = 8;
// The arrow is spelled as UTF-8 bytes, so the expected text doesn't depend on the encoding of the
// source file.
const char kArrow[] = " \xE2\x86\x92 ";

// Adds to the shared fixture what the cue popovers need: a show with cues in the side pane,
// selection helpers, and two readers that look at the open popover's request together with its
// live state.
class CuePopoverTest : public test::KeypadCuePopoverTest {
 protected:
  // Must run first in each test. The extra track is added before the show is opened, since the
  // assignment test needs a third track to select. The sequence is selected because renumbering
  // refuses to open without one.
  void OpenCues() {
    ShowProject show = test::KeypadCueShow();
    TimecodeTrack extra;
    extra.id = "tr-d";
    extra.name = "Spots";
    show.timecodes[0].tracks.push_back(extra);
    OpenShow(show);
    window_->SetSidePaneWidth(640);
    host_->Windows().Advance(300);
    Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
    Repaint();
  }
  ViewContainer& Cues() { return window_->SideContainer(); }
  void SelectCues(const std::vector<std::string>& ids) {
    // The first id is also passed for both single-id arguments, so the list must not be empty:
    // front() on an empty vector is undefined.
    Model().selection.SetSelection(SelectionEntityKind::kCue,
                                   SelectionIdSet(ids.begin(), ids.end()), ids.front(),
                                   ids.front());
    Repaint();
  }
  // Looks the cue up again on each call, so a test reads the model as it is after an apply or an
  // undo. The id must exist, because the result is dereferenced without a check.
  const Cue& CueOf(const std::string& id) { return *FindCue(Model(), id); }
  // Gives the text the preview line has at this moment. A line with a provider is computed from
  // the current popover state, so chips and typed text show up here without applying anything; a
  // line without one gives its fixed text.
  std::string Preview(const std::string& id) {
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      const auto* line = std::get_if<PopoverPreviewLine>(&primitive.value);
      if (line != nullptr && line->id == id) {
        return line->textProvider ? line->textProvider(window_->Popovers().State()) : line->text;
      }
    }
    // A marker instead of an empty string, so a missing line can't be mistaken for a preview that
    // is empty.
    return "<no preview>";
  }
  // A button counts as disabled through its fixed flag or through its callback, which is asked
  // with the current popover state. An id that matches no button gives false.
  bool FooterButtonDisabled(const std::string& buttonId) {
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (const auto* footer = std::get_if<PopoverActionFooter>(&primitive.value)) {
        for (const PopoverFooterButton& button : footer->buttons) {
          if (button.id != buttonId) continue;
          return button.disabled ||
                 (button.disabledWhen && button.disabledWhen(window_->Popovers().State()));
        }
      }
    }
    return false;
  }
};

TEST_F(CuePopoverTest, TwoSelectedCuesGetOneFollowAndTheFollowFieldIsTriedAfterTheTimeField) {
  OpenCues();
  SelectCues({"cue-1", "cue-2"});
  ASSERT_TRUE(window_->OpenCueFollowPopoverForResolvedCell(
      Cues(), "side", Cell(Cues(), kCueFollowColumn, "cue-1")));
  // The id is built from the view name, the row and the column. The row is read from the cell
  // itself, so the test doesn't depend on where cue-1 is listed.
  EXPECT_EQ(OpenId(), "cell-cue-follow-side-" +
                          std::to_string(Cell(Cues(), kCueFollowColumn, "cue-1").row) + "-4");
  // Typed in the follow row, then "Time" chosen: its own field untouched, the follow row's text
  // applies.
  ClickPopover("cue-follow.follow", PopoverPrimitivePart::kBody);
  TypeIntoPopoverField("cue-follow.follow.value", "cue-follow.follow.value.field", "2.5");
  ClickPopover("cue-follow.time", PopoverPrimitivePart::kBody);
  // Counted after the typing and the row clicks, so the difference checked below belongs to the
  // apply click alone.
  const std::size_t points = UndoPoints();
  ClickPopover("cue-follow.footer", PopoverPrimitivePart::kButton, "cue-follow.apply");

  EXPECT_FALSE(window_->Popovers().IsOpen());
  // The popover was opened from cue-1's cell, yet both selected cues take the trigger and the 2.5
  // seconds, in one undo point.
  for (const char* id : {"cue-1", "cue-2"}) {
    EXPECT_EQ(CueOf(id).trigger, CueTrigger::kTime) << id;
    EXPECT_DOUBLE_EQ(CueOf(id).followTime, 2.5) << id;
  }
  // cue-3 isn't in the selection and must keep its trigger.
  EXPECT_EQ(CueOf("cue-3").trigger, CueTrigger::kGo);
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set cue follows");

  // Opened again, the popover starts from the values just stored. Applying them unchanged reports
  // this in the status and adds no undo point, which is why the count is still points + 1.
  ASSERT_TRUE(window_->OpenCueFollowPopoverForResolvedCell(
      Cues(), "side", Cell(Cues(), kCueFollowColumn, "cue-1")));
  ClickPopover("cue-follow.footer", PopoverPrimitivePart::kButton, "cue-follow.apply");
  EXPECT_EQ(Status(), "Cue follow is already set");
  EXPECT_EQ(UndoPoints(), points + 1);
}

TEST_F(CuePopoverTest, AnEventRowSetsItsTargetCuesFollow) {
  OpenCues();
  ui::EventTableColumnVisibility visibility = Center().Table().EventColumnVisibility();
  // The cue follow column is switched on so that the event row has a cell to open the popover
  // from.
  visibility.cueFollow = true;
  Center().Table().SetEventColumnVisibility(visibility);
  SelectEvents({"ev-a"});
  ASSERT_TRUE(window_->OpenCueFollowPopoverForResolvedCell(
      Center(), "center", Cell(Center(), kEventCueFollowColumn, "ev-a")));
  ClickPopover("cue-follow.follow", PopoverPrimitivePart::kBody);
  const std::size_t points = UndoPoints();
  ClickPopover("cue-follow.footer", PopoverPrimitivePart::kButton, "cue-follow.apply");
  // The event row is only the way in: the change lands on the cue that ev-a targets, which is
  // cue-1, and the undo label differs from the one used for cue rows.
  EXPECT_EQ(CueOf("cue-1").trigger, CueTrigger::kFollow);
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set event cue follow");
  // Compares the model in memory with the one read back from storage, so an apply that changed
  // only the window's copy would fail here.
  EXPECT_EQ(CueOf("cue-1").trigger, StoredModel().sequences[0].cues[0].trigger);

  // An event on a track without a sequence has no target cue and opens nothing.
  VirtualTable::CellHitResult loose = Cell(Center(), kEventCueFollowColumn, "ev-a");
  // A real hit on ev-a is reused with only the entity id replaced, so the refusal comes from the
  // event and not from an invalid cell position.
  loose.entityId = "ev-b";
  EXPECT_FALSE(window_->OpenCueFollowPopoverForResolvedCell(Center(), "center", loose));
}

TEST_F(CuePopoverTest, NotesKeepLineBreaksAsCarriageReturnLineFeed) {
  OpenCues();
  SelectCues({"cue-2"});
  ASSERT_TRUE(window_->OpenNotesPopoverForResolvedCell(Cues(), "side",
                                                       Cell(Cues(), kCueNotesColumn, "cue-2")));
  // The repaint comes before the check for the active edit field, and the keys typed below rely on
  // that field being active.
  Repaint();
  ASSERT_EQ(window_->Popovers().ActiveEditKey(), "notes.text") << "the notes open for typing";
  host_->Windows().Type("Haze");
  // Return with Shift held puts a line break into the text, and the popover stays open for the
  // next word.
  host_->Windows().Key(VK_RETURN, windowing::Modifiers{.shift = true});
  host_->Windows().Type("low");
  const std::size_t points = UndoPoints();
  ClickPopover("notes.footer", PopoverPrimitivePart::kButton, "apply");
  EXPECT_EQ(CueOf("cue-2").notes, "Haze\r\nlow");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Edit cue note");

  // Applying the reopened note untouched must count as no change. This shows that the stored
  // "\r\n" survives the way into the edit field and back; otherwise the comparison would find a
  // difference and add an undo point.
  ASSERT_TRUE(window_->OpenNotesPopoverForResolvedCell(Cues(), "side",
                                                       Cell(Cues(), kCueNotesColumn, "cue-2")));
  ClickPopover("notes.footer", PopoverPrimitivePart::kButton, "apply");
  EXPECT_EQ(Status(), "Cue notes are already set");
  EXPECT_EQ(UndoPoints(), points + 1);
}

TEST_F(CuePopoverTest, ThreeSelectedTracksGetOneCueAssignment) {
  OpenCues();
  Center().SetActiveView(ui::TableView::kTracks);
  // The first track is the anchor of the selection, while the popover below is opened from tr-b's
  // cell. All three tracks get the assignment, so it follows the selection and not the clicked row
  // alone.
  Model().selection.SetSelection(SelectionEntityKind::kTrack,
                                 SelectionIdSet{"tr-a", "tr-b", "tr-d"}, "tr-a", "tr-a");
  Repaint();
  ASSERT_TRUE(window_->OpenAssignCuesPopoverForResolvedCell(
      Center(), "center", Cell(Center(), kTrackNewCueColumn, "tr-b")));
  // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
  // the row and column open.
  EXPECT_EQ(OpenId().rfind("cell-assign-cues-center-", 0), 0u);
  ClickPopover("track-new-cue-number.static", PopoverPrimitivePart::kBody);
  TypeIntoPopoverField("track-new-cue-number.static.fields",
                       "track-new-cue-number.static.cue.field", "7a");
  // The click on the row leaves the text field before the footer button is asked for its state.
  ClickPopover("track-new-cue-number.static", PopoverPrimitivePart::kBody);
  // "7a" has a trailing letter and is no cue number, so Apply is blocked until the text is
  // replaced by 12.5.
  EXPECT_TRUE(FooterButtonDisabled("track-new-cue-number.apply"));
  TypeIntoPopoverField("track-new-cue-number.static.fields",
                       "track-new-cue-number.static.cue.field", "12.5");
  ClickPopover("track-new-cue-number.static", PopoverPrimitivePart::kBody);
  EXPECT_FALSE(FooterButtonDisabled("track-new-cue-number.apply"));
  const std::size_t points = UndoPoints();
  ClickPopover("track-new-cue-number.footer", PopoverPrimitivePart::kButton,
               "track-new-cue-number.apply");
  // The mode and the number are separate fields of the track, so both are checked on each selected
  // track.
  for (const char* id : {"tr-a", "tr-b", "tr-d"}) {
    EXPECT_EQ(FindTrack(Model(), id)->cueAssignmentMode, TrackCueAssignmentMode::kStaticNumber)
        << id;
    EXPECT_DOUBLE_EQ(FindTrack(Model(), id)->staticCueNumber, 12.5) << id;
  }
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set cue assignment");

  // The chip "next-in-seq" under "auto".
  ASSERT_TRUE(window_->OpenAssignCuesPopoverForResolvedCell(
      Center(), "center", Cell(Center(), kTrackNewCueColumn, "tr-b")));
  // The tracks now hold a static number, so this also covers changing from one mode to another.
  // tr-d is checked because it is neither the clicked cell nor the anchor.
  ClickPopover("track-new-cue-number.auto", PopoverPrimitivePart::kBody);
  ClickPopover("track-new-cue-number.auto.presets.primary", PopoverPrimitivePart::kChip,
               "track-new-cue-number.auto.preset.next-in-seq");
  ClickPopover("track-new-cue-number.footer", PopoverPrimitivePart::kButton,
               "track-new-cue-number.apply");
  EXPECT_EQ(FindTrack(Model(), "tr-d")->cueAssignmentMode, TrackCueAssignmentMode::kNextInSequence);
}

TEST_F(CuePopoverTest, RenumberPreviewsChipsAndAppliesAsOneUndoPoint) {
  OpenCues();
  SelectCues({"cue-1", "cue-2", "cue-3"});
  ASSERT_TRUE(window_->OpenCueRenumberPopoverForResolvedCell(
      Cues(), "side", Cell(Cues(), kCueNumberColumn, "cue-1")));
  // The left half of the preview lists the current numbers. It stays the same through all the
  // steps below, since nothing is written before Apply; only the right half follows the chips and
  // fields.
  const std::string old = std::string("1 \xC2\xB7 2 \xC2\xB7 3") + kArrow;
  EXPECT_EQ(Preview("cue-renumber.preview"), old + "1 \xC2\xB7 2 \xC2\xB7 3");

  // Chips rebuild their own popover from inside its callback.
  ClickPopover("cue-renumber.step", PopoverPrimitivePart::kChip, "cue-renumber.step.preset.10");
  // A chip step moves to the next multiple of the step instead of adding it: from 1 with step 10
  // the numbers are 1, 10, 20 and not 1, 11, 21.
  EXPECT_EQ(Preview("cue-renumber.preview"), old + "1 \xC2\xB7 10 \xC2\xB7 20");
  ClickPopover("cue-renumber.start", PopoverPrimitivePart::kChip,
               "cue-renumber.start.preset.next-num");
  ClickPopover("cue-renumber.step", PopoverPrimitivePart::kChip, "cue-renumber.step.preset.0-5");
  EXPECT_EQ(Preview("cue-renumber.preview"), old + "1 \xC2\xB7 1.5 \xC2\xB7 2");
  // The typed start takes over from the start chip, while the 0.5 chip still sets the step: 2,
  // 2.5, 3. The numbers 2 and 3 are in use, but by cues that are being renumbered themselves, so
  // this is no collision.
  TypeIntoPopoverField("cue-renumber.start", "cue-renumber.start.field", "2");
  ClickPopover("cue-renumber.preview", PopoverPrimitivePart::kBody);
  EXPECT_EQ(Preview("cue-renumber.preview"), old + "2 \xC2\xB7 2.5 \xC2\xB7 3");
  TypeIntoPopoverField("cue-renumber.start", "cue-renumber.start.field", "20");
  // With both fields typed the step is simply added: 20, 25, 30. The click on the preview line
  // that follows leaves the field before the text is read.
  TypeIntoPopoverField("cue-renumber.step", "cue-renumber.step.field", "5");
  ClickPopover("cue-renumber.preview", PopoverPrimitivePart::kBody);
  EXPECT_EQ(Preview("cue-renumber.preview"), old + "20 \xC2\xB7 25 \xC2\xB7 30");
  EXPECT_FALSE(FooterButtonDisabled("cue-renumber.apply"));

  const std::size_t points = UndoPoints();
  ClickPopover("cue-renumber.footer", PopoverPrimitivePart::kButton, "cue-renumber.apply");
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_DOUBLE_EQ(CueOf("cue-1").number, 20.0);
  EXPECT_DOUBLE_EQ(CueOf("cue-2").number, 25.0);
  EXPECT_DOUBLE_EQ(CueOf("cue-3").number, 30.0);
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Renumber cues");

  // One undo must bring back every number, since the three changes were made as one point. Time is
  // advanced before the model is read again.
  ASSERT_TRUE(host_->Undo(&Project()));
  host_->Windows().Advance(300);
  EXPECT_DOUBLE_EQ(CueOf("cue-1").number, 1.0);
  EXPECT_DOUBLE_EQ(CueOf("cue-3").number, 3.0);
}

TEST_F(CuePopoverTest, RenumberNeedsASequenceAndSelectedCues) {
  OpenCues();
  // The two preconditions are taken away one at a time. OpenCues left seq-a selected, so with the
  // cues cleared only the missing cue selection can be reported.
  Model().selection.Clear(SelectionEntityKind::kCue);
  EXPECT_FALSE(window_->OpenCueRenumberPopoverAtAnchor(RECT{10, 10, 40, 30},
                                                       "ribbon.side.cues.renumber", [](RECT& r) {
                                                         r = RECT{10, 10, 40, 30};
                                                         return true;
                                                       }));
  EXPECT_EQ(Status(), "Select one or more cues to renumber");
  // Now neither a sequence nor a cue is selected, and the message is about the sequence: that
  // check comes before the one for cues.
  Model().selection.Clear(SelectionEntityKind::kSequence);
  EXPECT_FALSE(window_->OpenCueRenumberPopoverAtAnchor(RECT{10, 10, 40, 30}, "x", {}));
  EXPECT_EQ(Status(), "Select a sequence before renumbering cues");
}

TEST_F(CuePopoverTest, TheNumberCellOpensRenumberAndASecondClickClosesIt) {
  OpenCues();
  SelectCues({"cue-2"});
  ClickCellAffordance(Cues(), kCueNumberColumn, "cue-2");
  // Built while the popover is open, from the same cell that was clicked; the "-0" at the end is
  // the number column.
  const std::string id = "cell-cue-renumber-side-" +
                         std::to_string(Cell(Cues(), kCueNumberColumn, "cue-2").row) + "-0";
  ASSERT_EQ(OpenId(), id);
  // A single cue starts from its own number, so the preview maps 2 to 2.
  EXPECT_EQ(Preview("cue-renumber.preview"), std::string("2") + kArrow + "2");
  // The same click that opened the popover must now close it and not open it afresh.
  ClickCellAffordance(Cues(), kCueNumberColumn, "cue-2");
  EXPECT_FALSE(window_->Popovers().IsOpen());

  // A notes cell opens its popover by a click too.
  ClickCellAffordance(Cues(), kCueNotesColumn, "cue-2");
  EXPECT_EQ(OpenId().rfind("cell-notes-side-", 0), 0u) << OpenId();
}

}  // namespace
}  // namespace vlt3
