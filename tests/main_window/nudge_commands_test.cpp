// Nudging the selected events by the ribbon's step and moving them to the edit cursor, end to
// end: one REAPER undo point each that one host undo takes back, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipboard_fixture.h"

namespace vlt3 {
namespace {

// Runs the nudge and move-to-cursor commands on an open window and compares status text, undo
// points and event positions. Each test opens a show, sets the selection and then the step or
// cursor, and calls the command. A successful command returns true, while a refusal returns false,
// explains itself in the status and adds no undo point.
class NudgeCommandsTest : public test::ClipboardCommandsTest {
 protected:
  // The lookup result is dereferenced unchecked, so the id must exist in the current model.
  double PositionOf(const char* eventId) { return FindEvent(Model(), eventId)->positionSeconds; }
};

TEST_F(NudgeCommandsTest, ThreeEventsRightByOneFrameAndOneHostUndoRestores) {
  Open(test::ClipboardShow());
  ASSERT_EQ(window_->RibbonTools().nudgeStepText, "1f");
  SelectEvents({"ev-a", "ev-b", "ev-c"});
  const std::size_t points = UndoPoints();
  ASSERT_TRUE(window_->NudgeSelectedEvents(1)) << Status();
  EXPECT_EQ(Status(), "Nudged 3 events right by 1f");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Nudge Events Right");
  // The model keeps event times in hundredths of a second.
  EXPECT_NEAR(PositionOf("ev-a"), 1.03, 1e-9);
  EXPECT_NEAR(PositionOf("ev-b"), 2.03, 1e-9);
  EXPECT_NEAR(PositionOf("ev-c"), 3.03, 1e-9);
  // The new time must have reached the stored model too, not just the one the window works on.
  EXPECT_NEAR(FindEvent(StoredModel(), "ev-c")->positionSeconds, 3.03, 1e-9);
  EXPECT_FALSE(ReloadsAtNextPoll());
  Undo();
  EXPECT_EQ(PositionOf("ev-a"), 1.0);
  EXPECT_EQ(PositionOf("ev-c"), 3.0);

  window_->RibbonTools().nudgeStepText = "0.5 s";
  // The undo put ev-b back at 2.0, so half a second to the left gives 1.5.
  SelectEvents({"ev-b"});
  ASSERT_TRUE(window_->NudgeSelectedEvents(-1)) << Status();
  EXPECT_EQ(Status(), "Nudged 1 event left by 0.5 s");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Nudge Events Left");
  EXPECT_EQ(PositionOf("ev-b"), 1.5);
}

TEST_F(NudgeCommandsTest, RefusalsAndALockedEventAmongNormalOnes) {
  ShowProject show = test::ClipboardShow();
  show.timecodes[0].tracks[0].events[0].positionSeconds = 0.0;         // ev-a at the project start
  show.timecodes[0].tracks[2].events[0].state = EntityState::kLocked;  // ev-c
  Open(show);
  const std::size_t points = UndoPoints();
  struct Case {
    std::string step;
    int direction;
    std::vector<std::string> events;
    const char* status;
  };
  // A direction of 0 is refused with the same text as a step of zero. The cases share one show and
  // one undo baseline, which works because no refusal may change either.
  const std::vector<Case> refused = {
      {"0", 1, {"ev-b"}, "Choose a positive nudge step"},
      {"1f", 0, {"ev-b"}, "Choose a positive nudge step"},
      {"1f", 1, {}, "Select one or more events to nudge"},
      {"1f", 1, {"ev-gone"}, "Selected events no longer exist"},
      {"1f", 1, {"ev-c"}, "Selected events are locked or disabled"},
      {"1f", -1, {"ev-a"}, "Selected events are already at the start"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.status);
    window_->RibbonTools().nudgeStepText = c.step;
    SelectEvents(c.events);
    EXPECT_FALSE(window_->NudgeSelectedEvents(c.direction));
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(UndoPoints(), points);
  }
  EXPECT_EQ(PositionOf("ev-a"), 0.0);

  window_->RibbonTools().nudgeStepText = "1s";
  SelectEvents({"ev-b", "ev-c"});
  ASSERT_TRUE(window_->NudgeSelectedEvents(1));
  // Only the event that moved is counted: ev-b goes from 2.0 to 3.0, while the locked ev-c stays
  // at 3.0 without stopping the command.
  EXPECT_EQ(Status(), "Nudged 1 event right by 1s");
  EXPECT_EQ(PositionOf("ev-b"), 3.0);
  EXPECT_EQ(PositionOf("ev-c"), 3.0);
}

TEST_F(NudgeCommandsTest, MoveToCursorKeepsTheSpacing) {
  ShowProject show = test::ClipboardShow();
  show.timecodes[0].tracks[1].events[0].state = EntityState::kDisabled;  // ev-b
  Open(show);
  SelectEvents({"ev-a", "ev-c"});
  // The earliest selected event lands on the cursor and the others shift equally: ev-a goes from
  // 1.0 to 10.0, a shift of 9, so ev-c goes from 3.0 to 12.0.
  Project().cursor = 10.0;
  const std::size_t points = UndoPoints();
  ASSERT_TRUE(window_->MoveSelectedEventsToCursor()) << Status();
  EXPECT_EQ(Status(), "Moved 2 events to cursor");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Move Events to Cursor");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(PositionOf("ev-a"), 10.0);
  EXPECT_EQ(PositionOf("ev-c"), 12.0);

  // With the cursor unchanged the shift is zero, so the repeat is refused and leaves no empty undo
  // point.
  EXPECT_FALSE(window_->MoveSelectedEventsToCursor());
  EXPECT_EQ(Status(), "Selected events are already at the cursor");
  EXPECT_EQ(UndoPoints(), points + 1);

  // The disabled event is the earliest: it anchors the move and is skipped.
  SelectEvents({"ev-b", "ev-c"});
  Project().cursor = 20.0;
  ASSERT_TRUE(window_->MoveSelectedEventsToCursor()) << Status();
  EXPECT_EQ(Status(), "Moved 1 event(s); skipped 1 locked/disabled event(s)");
  // The shift is measured from ev-b at 2.0, so it is 18 and takes ev-c from 12.0 to 30.0.
  // Anchoring on ev-c itself would have given 20.0.
  EXPECT_EQ(PositionOf("ev-c"), 30.0);
  EXPECT_EQ(PositionOf("ev-b"), 2.0);

  SelectEvents({});
  EXPECT_FALSE(window_->MoveSelectedEventsToCursor());
  EXPECT_EQ(Status(), "Select one or more events to move");
  // An id that matches no event gets a different message from an empty selection.
  SelectEvents({"ev-gone"});
  EXPECT_FALSE(window_->MoveSelectedEventsToCursor());
  EXPECT_EQ(Status(), "Selected events no longer exist");
}

}  // namespace
}  // namespace vlt3
