// The timecode and duration keypads and the multi-event time popover, driven in the host: a
// click on a time or duration cell, the keypad's chips, its dismissals, and the "Set" of several
// selected events as one previewed transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cue_cell_popover_fixture.h"
#include "model/model_lookups.h"
#include "popover/popover_measure.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// Clicks time and fade cells, which start an in-place edit and open a keypad over it, and follows
// how the two end together or apart. With several events selected and one of them clicked, the
// time cell opens the multi-event popover instead. There a start and a step give a preview line,
// and Set moves the events in one undoable transaction. Positions are then read from the model,
// the stored copy and the host's markers. Clock advances give the window time to notice changes
// made in the host.
constexpr int kTimeColumn = 2;
constexpr int kEventFadeColumn = 5;
// Events and cues are separate tables, so the fade column has its own index in each.
constexpr int kCueFadeColumn = 2;
constexpr char kMultiStart[] = "timecode-multi.start";
constexpr char kMultiStartField[] = "timecode-multi.start.field";

class CellKeypadTest : public test::KeypadCuePopoverTest {
 protected:
  ViewContainer& Events() { return window_->CenterContainer(); }
  ViewContainer& Cues() { return window_->SideContainer(); }
  std::string EditorText() {
    ViewContainer::ActiveEditSnapshot snapshot;
    // The placeholder makes a missing edit readable in a failed comparison.
    return Events().TryGetActiveEditSnapshot(snapshot) ? snapshot.text : "<no edit>";
  }
  // Rebuilds the id the popover is expected to have from the host, the event's present row and the
  // column. The row is looked up at the time of the call, so the id follows the table's order.
  std::string KeypadIdOf(const std::string& eventId, int column) {
    return "cell-keypad-center-0-" + std::to_string(Cell(Events(), column, eventId).row) + "-" +
           std::to_string(column);
  }
  // Finds the section header by its fixed prefix, since its position in the popover may vary, and
  // gives an empty string when there is none.
  std::string FormatLine() {
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (const auto* header = std::get_if<PopoverSectionHeader>(&primitive.value)) {
        if (header->title.rfind("Timecode format: ", 0) == 0) return header->title;
      }
    }
    return "";
  }
  std::string Preview() {
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (const auto* line = std::get_if<PopoverPreviewLine>(&primitive.value)) {
        // A line with a provider is computed from the popover's live state, so it follows the
        // typed start and the chosen step; otherwise its fixed text counts.
        return line->textProvider ? line->textProvider(window_->Popovers().State()) : line->text;
      }
    }
    return "";
  }
  // Opens the multi-event time popover on the first event's time cell.
  void OpenMultiTime(const std::vector<std::string>& ids) {
    // At least one id is needed, as the first one names the cell that is clicked.
    SelectEvents(ids);
    ClickCellAffordance(Events(), kTimeColumn, ids.front());
    ASSERT_EQ(OpenId(), KeypadIdOf(ids.front(), kTimeColumn));
    ASSERT_TRUE(PopoverHas(kMultiStart));
  }
  void ChooseStep(const std::string& chip) {
    ClickPopover("timecode-multi.step", PopoverPrimitivePart::kChip, chip);
  }
  void PressSet() { ClickPopover("timecode-multi.footer", PopoverPrimitivePart::kButton, "set"); }
};

TEST_F(CellKeypadTest, ATimeCellOpensTheKeypadWhoseChipsTypeIntoTheEditor) {
  OpenShow();
  SelectEvents({"ev-a"});
  ClickCellAffordance(Events(), kTimeColumn, "ev-a");
  ASSERT_TRUE(Events().HasActiveEdit());
  EXPECT_EQ(OpenId(), KeypadIdOf("ev-a", kTimeColumn));
  EXPECT_EQ(FormatLine(), "Timecode format: 30 frames");
  EXPECT_FALSE(PopoverHas(kMultiStart)) << "one selected event has the single keypad";

  ClickPopover("timecode-single.symbols", PopoverPrimitivePart::kChip,
               "timecode-single.symbols.chip.1");
  ClickPopover("timecode-single.symbols", PopoverPrimitivePart::kChip,
               "timecode-single.symbols.chip.2");
  EXPECT_TRUE(Events().HasActiveEdit());
  const std::string text = EditorText();
  // The two chips each added a letter at the end of the editor's text, and the edit was still
  // active after both clicks.
  EXPECT_EQ(text.substr(text.size() - 2), "ms") << text;

  // An unselected event's time among other selected events: the single keypad too.
  host_->Windows().Key(VK_ESCAPE);
  SelectEvents({"ev-c", "ev-d"});
  ClickCellAffordance(Events(), kTimeColumn, "ev-a");
  EXPECT_EQ(OpenId(), KeypadIdOf("ev-a", kTimeColumn));
  EXPECT_FALSE(PopoverHas(kMultiStart));
}

TEST_F(CellKeypadTest, DismissReasonsDecideWhetherTheEditLives) {
  OpenShow();
  struct Case {
    // Of the six reasons only kOutsideOrCancel ends the edit; with the others the user can go on
    // typing in the cell.
    PopoverDismissReason reason;
    bool editLives;
  };
  const std::vector<Case> cases = {
      {PopoverDismissReason::kOutsideOrCancel, false}, {PopoverDismissReason::kEscape, true},
      {PopoverDismissReason::kFocusLost, true},        {PopoverDismissReason::kToggled, true},
      {PopoverDismissReason::kAnchorLost, true},       {PopoverDismissReason::kProgram, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reason));
    // Most cases leave their edit alive, and it would otherwise run on into the next round.
    if (Events().HasActiveEdit()) Events().AbortActiveEdit();
    SelectEvents({"ev-a"});
    ClickCellAffordance(Events(), kTimeColumn, "ev-a");
    ASSERT_EQ(OpenId(), KeypadIdOf("ev-a", kTimeColumn));
    window_->Popovers().Close(c.reason);
    EXPECT_EQ(Events().HasActiveEdit(), c.editLives);
  }
  // Reason 0 after an Apply ends the edit: the multi-event "Set" closes it so.
  Events().AbortActiveEdit();
  OpenMultiTime({"ev-a", "ev-c"});
  PressSet();
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_FALSE(Events().HasActiveEdit());
}

TEST_F(CellKeypadTest, TheEndOfAnEditClosesOnlyKeypads) {
  OpenShow();
  SelectEvents({"ev-a"});
  ClickCellAffordance(Events(), kTimeColumn, "ev-a");
  ASSERT_TRUE(window_->Popovers().IsOpen());
  // The key ends the edit, and the end of the edit closes the keypad. This differs from closing
  // the popover with kEscape, which leaves the edit alive.
  host_->Windows().Key(VK_ESCAPE);
  EXPECT_FALSE(Events().HasActiveEdit());
  EXPECT_FALSE(window_->Popovers().IsOpen());

  // Another cell popover stays when an edit ends.
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
  Model().selection.SetSingle(SelectionEntityKind::kCue, "cue-1");
  ASSERT_TRUE(
      window_->OpenCueRenumberPopoverForResolvedCell(Cues(), "side", Cell(Cues(), 0, "cue-1")));
  // Called directly, as no edit is open: the renumber popover is a cell popover but no keypad, so
  // it must stay.
  window_->CloseOpenCellKeypadPopover();
  EXPECT_EQ(OpenId(),
            "cell-cue-renumber-side-" + std::to_string(Cell(Cues(), 0, "cue-1").row) + "-0");
}

TEST_F(CellKeypadTest, OnlyAnEventsFadeOffersTheFadeSource) {
  OpenShow();
  SelectEvents({"ev-a"});
  ClickCellAffordance(Events(), kEventFadeColumn, "ev-a");
  ASSERT_EQ(OpenId(), KeypadIdOf("ev-a", kEventFadeColumn));
  EXPECT_TRUE(PopoverHas("fade-delay.source.cue"));
  EXPECT_TRUE(PopoverHas("fade-delay.source.override"));
  host_->Windows().Key(VK_ESCAPE);

  ClickCellAffordance(Cues(), kCueFadeColumn, "cue-1");
  ASSERT_TRUE(Cues().HasActiveEdit());
  // Only the start of the id is compared, which leaves the row and column open.
  EXPECT_EQ(OpenId().rfind("cell-keypad-side-5-", 0), 0u) << OpenId();
  EXPECT_TRUE(PopoverHas("fade-delay.symbols"));
  EXPECT_FALSE(PopoverHas("fade-delay.source.cue"));
}

TEST_F(CellKeypadTest, TheFormatLineNamesTheWholeFrameRateOrSeconds) {
  OpenShow();
  Project().frameDrop = 1;  // 29.97 drop frame
  Project().MarkChanged();
  // Lets the window's periodic poll pick up the project's new rate before the timecode is read.
  host_->Windows().Advance(300);
  ASSERT_NEAR(FindTimecode(Model(), "tc-a")->frameRate, 29.97, 0.001);
  SelectEvents({"ev-a"});
  ClickCellAffordance(Events(), kTimeColumn, "ev-a");
  // The rate is rounded to whole frames for display: 29.97 shows as 30.
  EXPECT_EQ(FormatLine(), "Timecode format: 30 frames");
  host_->Windows().Key(VK_ESCAPE);

  // A rate of zero means there are no frames to count in, so the line falls back to seconds.
  FindTimecode(Model(), "tc-a")->frameRate = 0.0;
  ClickCellAffordance(Events(), kTimeColumn, "ev-a");
  EXPECT_EQ(FormatLine(), "Timecode format: seconds");
}

TEST_F(CellKeypadTest, AHalfSecondStepIsOneUndoPointThatTheHostTakesBack) {
  OpenShow();
  OpenMultiTime({"ev-a", "ev-c", "ev-d"});
  TypeIntoPopoverField(kMultiStart, kMultiStartField, "10s");
  ChooseStep("timecode-multi.step.preset.2");
  // The preview names the first and the last time: three events from 10 s, half a second apart,
  // end at 10 + 2 * 0.5 = 11 s.
  EXPECT_EQ(Preview(), "Times: 00:00:10.00 -> 00:00:11.00");
  const std::size_t points = UndoPoints();
  PressSet();

  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_EQ(Status(), "Set times for 3 events");
  EXPECT_DOUBLE_EQ(Position("ev-a"), 10.0);
  EXPECT_DOUBLE_EQ(Position("ev-c"), 10.5);
  EXPECT_DOUBLE_EQ(Position("ev-d"), 11.0);
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set event times");
  // Also read from the stored copy, so the change is known to be saved and not just held in the
  // window's model.
  EXPECT_DOUBLE_EQ(FindEvent(StoredModel(), "ev-c")->positionSeconds, 10.5);
  ASSERT_NE(MarkerOf("ev-c"), nullptr);
  EXPECT_DOUBLE_EQ(MarkerOf("ev-c")->start, 10.5);

  ASSERT_TRUE(host_->Undo(&Project()));
  host_->Windows().Advance(300);
  EXPECT_DOUBLE_EQ(Position("ev-a"), 1.0);
  EXPECT_DOUBLE_EQ(Position("ev-c"), 3.0);
  EXPECT_DOUBLE_EQ(Position("ev-d"), 5.0);
  ASSERT_NE(MarkerOf("ev-c"), nullptr);
  // The undo must move the host's marker back as well, in step with the model.
  EXPECT_DOUBLE_EQ(MarkerOf("ev-c")->start, 3.0);
}

TEST_F(CellKeypadTest, AStaleOrRefusedSetChangesNothing) {
  OpenShow();
  OpenMultiTime({"ev-a", "ev-c"});
  ChooseStep("timecode-multi.step.preset.3");
  // An edit made elsewhere after the popover opened.
  FindCue(Model(), "cue-2")->name = "Elsewhere";
  const std::size_t points = UndoPoints();
  PressSet();
  EXPECT_EQ(Status(), "Action preview is stale; reopen it before applying");
  EXPECT_TRUE(window_->Popovers().IsOpen());
  EXPECT_DOUBLE_EQ(Position("ev-c"), 3.0);
  EXPECT_EQ(UndoPoints(), points);

  // A locked event among the selection: the batch's refusal.
  window_->Popovers().Close(PopoverDismissReason::kOutsideOrCancel);
  FindEvent(Model(), "ev-c")->state = EntityState::kLocked;
  OpenMultiTime({"ev-a", "ev-c", "ev-d"});
  ChooseStep("timecode-multi.step.preset.3");
  // No start is typed, so it is ev-a's own 1 s. The locked ev-c takes no slot, and ev-d as the
  // second movable event gets 2 s.
  EXPECT_EQ(Preview(), "Times: 00:00:01.00 -> 00:00:02.00; skipped 1");
  PressSet();
  EXPECT_TRUE(window_->Popovers().IsOpen());
  EXPECT_NE(Status().find("locked"), std::string::npos) << Status();
  // The preview only skips the locked event, but Set refuses the whole batch: ev-d stays at 5 s
  // although it is not locked itself.
  EXPECT_DOUBLE_EQ(Position("ev-d"), 5.0);
  EXPECT_EQ(UndoPoints(), points);
}

// Mended: the anchor and the binding took different rates, so a timecode whose rate differs
// from the project's was refused as stale at every apply.
TEST_F(CellKeypadTest, ATimecodeAtAnotherRateThanTheProjectApplies) {
  OpenShow();
  // Makes sure the 25 set below really differs from the project's rate.
  ASSERT_DOUBLE_EQ(Project().FrameRate(nullptr), 30.0);
  FindTimecode(Model(), "tc-a")->frameRate = 25.0;
  OpenMultiTime({"ev-c", "ev-d"});
  EXPECT_EQ(FormatLine(), "Timecode format: 25 frames");
  TypeIntoPopoverField(kMultiStart, kMultiStartField, "7s");
  ChooseStep("timecode-multi.step.preset.3");
  PressSet();
  EXPECT_EQ(Status(), "Set times for 2 events");
  EXPECT_DOUBLE_EQ(Position("ev-c"), 7.0);
  EXPECT_DOUBLE_EQ(Position("ev-d"), 8.0);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set event times");
}

// Mended: with absolute times shown, the typed start is a project time; each event used to move
// by its own timecode's offset.
TEST_F(CellKeypadTest, WithAbsoluteTimesEveryEventLandsAtTheTypedTime) {
  OpenShow();
  // The current columns are read first and one flag is changed, so the other columns stay as they
  // are.
  ui::EventTableColumnVisibility visibility = Events().Table().EventColumnVisibility();
  visibility.absoluteTime = true;
  Events().Table().SetEventColumnVisibility(visibility);
  // Both timecodes are selected so that the table lists events of both.
  Model().selection.SetSelection(SelectionEntityKind::kTimecode, SelectionIdSet{"tc-a", "tc-b"},
                                 "tc-a", "tc-a");
  OpenMultiTime({"ev-a", "ev-e"});
  TypeIntoPopoverField(kMultiStart, kMultiStartField, "2m");
  PressSet();
  EXPECT_EQ(Status(), "Set times for 2 events");
  EXPECT_DOUBLE_EQ(Position("ev-a"), 120.0);
  // With no step chosen both events aim at project time 120 s. Positions are stored relative to
  // the event's timecode, so 20 here belongs to a timecode that begins 100 s into the project.
  EXPECT_DOUBLE_EQ(Position("ev-e"), 20.0);
}

// Mended: the start field was a narrow fixed field that cut the timecode it holds.
TEST_F(CellKeypadTest, TheStartFieldShowsItsWholeTimecodeAtEveryScale) {
  OpenShow();
  for (int percent : {100, 200}) {
    SCOPED_TRACE(percent);
    ui::ThemeManager::Get().SetUserScalePercent(percent, false);
    // Gives the window time to lay itself out at the new scale before the field is measured.
    host_->Windows().Advance(300);
    OpenMultiTime({"ev-a", "ev-c"});
    RECT field{};
    ASSERT_TRUE(window_->Popovers().TryGetPrimitivePartRect(
        kMultiStart, PopoverPrimitivePart::kField, kMultiStartField, field));
    // A small bitmap is enough, as it only serves to measure text and nothing is drawn on it.
    ui::SystemBitmap sheet(8, 8);
    ui::LiceDrawingBackend backend(&sheet);
    const int textWidth = popover_internal::MeasureBodyText(backend, "00:01:14.15");
    const int dpi = ui::ThemeManager::Get().GetDpi();
    // Beyond the text the field needs 16 pixels at 96 dpi, scaled with the display: at 192 dpi
    // that is 32.
    EXPECT_GE(field.right - field.left, textWidth + ui::MulDiv(16, dpi, 96));
    // This reason also ends the cell's edit, so the next scale starts without one.
    window_->Popovers().Close(PopoverDismissReason::kOutsideOrCancel);
  }
}

}  // namespace
}  // namespace vlt3
