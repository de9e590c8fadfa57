/*
 * Checks how the transport wrappers translate between REAPER's project times and the extension's
 * times, which include the project start offset. Reads add the offset and writes subtract it,
 * while grid and measure queries leave it out. Other tests take functions away or feed in values
 * that are not finite and expect the caller's fallback or a zero offset. The simulated project's
 * fields are read directly, so an error made equally in both directions still shows.
 */
#include "reaper/transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "persistence/project_state_store.h"
#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

class TransportTest : public test::ReaperHostTest {};

TEST_F(TransportTest, PositionsAreInExtensionTime) {
  Project().timeOffset = 3600;
  Project().cursor = 10;
  // The argument is the value returned on failure. Here 10 in the project plus the offset of 3600
  // gives 3610.
  EXPECT_EQ(GetCursorPosition(-1), 3610);
  EXPECT_TRUE(SetEditCursorPosition(3625, false, false));
  EXPECT_EQ(Project().cursor, 25);
  EXPECT_EQ(GetCurrentMarkPosition(-1), 3625);
  host.Play();
  // Play starts at the cursor, so two seconds on from 25 is 27 in the project and 3627 with the
  // offset.
  host.Advance(2);
  EXPECT_EQ(GetPlayState() & 1, 1);
  EXPECT_EQ(GetPlayPosition(-1), 3627);
  EXPECT_EQ(GetCurrentMarkPosition(-1), 3627);
  host.Stop();
  // Once stopped, the mark position falls back to the edit cursor, which playing did not move.
  EXPECT_EQ(GetCurrentMarkPosition(-1), 3625);

  ASSERT_TRUE(SetTimeSelection(3610, 3620, false));
  EXPECT_EQ(Project().selectionStart, 10);
  double start = 0, end = 0;
  EXPECT_TRUE(GetTimeSelection(&start, &end));
  EXPECT_EQ(start, 3610);
  EXPECT_EQ(end, 3620);
  // Clearing sets both ends to the given time, which leaves a selection of no length.
  ASSERT_TRUE(ClearTimeSelection(3615));
  EXPECT_FALSE(GetTimeSelection(&start, &end));  // start equal to end: none
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  // With the last argument true the loop range is written: 3601 less 3600 leaves a loop end of 1.
  EXPECT_TRUE(SetTimeSelection(3600, 3601, true));
  EXPECT_EQ(Project().loopEnd, 1);

  EXPECT_EQ(GetProjectStartOffset(false, -1), 3600);
  EXPECT_EQ(SnapToGrid(3.3, -1), 3.5);  // 120 bpm: a beat every half second, no offset
  // A measure lasts two seconds here, so 5 falls in index 2, from 4 to 6, and index 3 starts at 6.
  EXPECT_EQ(GetMeasureIndexAtTime(5, -1), 2);
  EXPECT_EQ(GetMeasureStartTime(3, -1), 6);
}

TEST_F(TransportTest, AnOffsetThatIsNotFiniteCountsAsZero) {
  for (double offset :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(offset);
    // The round before ended while playing, so the transport is stopped before the cursor is set
    // again.
    host.Stop();
    Project().cursor = 10;
    host.SetCallResult("GetProjectTimeOffset", offset);
    EXPECT_EQ(GetCursorPosition(-1), 10);
    // Asked for the offset itself, the wrapper returns the caller's fallback and not zero.
    EXPECT_EQ(GetProjectStartOffset(false, 7), 7);
    EXPECT_EQ(GetProjectStartOffset(true, 8), 8);

    // Writes subtract nothing either, so REAPER is never handed a time it refuses.
    ASSERT_TRUE(SetEditCursorPosition(12, false, false));
    EXPECT_EQ(Project().cursor, 12);
    ASSERT_TRUE(SetTimeSelection(3, 5, false));
    double start = 0, end = 0;
    ASSERT_TRUE(GetTimeSelection(&start, &end));
    EXPECT_EQ(Project().selectionStart, 3);
    EXPECT_EQ(end, 5);
    ASSERT_TRUE(ClearTimeSelection(4));
    EXPECT_EQ(Project().selectionStart, 4);
    EXPECT_EQ(Project().selectionEnd, 4);

    host.Play();
    host.Advance(1);
    // One second of play from the cursor at 12 gives 13, with nothing added.
    EXPECT_EQ(GetPlayPosition(-1), 13);
    EXPECT_EQ(GetCurrentMarkPosition(-1), 13);
  }
}

TEST_F(TransportTest, PositionsUseTheOffsetUnroundedToAFrame) {
  Project().timeOffset = 100.02;  // between two frames at 30 fps
  Project().cursor = 10;
  // At 30 fps 100.02 is 3000.6 frames, which rounds to frame 3001, or 100 and a thirtieth.
  EXPECT_NEAR(GetProjectStartOffset(true, -1), 100 + 1.0 / 30, 1e-9);
  EXPECT_EQ(GetProjectStartOffset(false, -1), 100.02);
  EXPECT_EQ(GetCursorPosition(-1), 110.02);
  // Taking off the exact offset leaves 10.5; the rounded one would leave about 10.487 and shift
  // the cursor.
  ASSERT_TRUE(SetEditCursorPosition(110.52, false, false));
  EXPECT_NEAR(Project().cursor, 10.5, 1e-9);
}

TEST_F(TransportTest, MarkPositionIsTheCursorUnlessPlayingWithAFinitePlayPosition) {
  Project().timeOffset = 100;
  Project().cursor = 10;
  host.Play();
  host.Advance(3);
  EXPECT_EQ(GetCurrentMarkPosition(-1), 113);
  host.Pause();  // paused: the play state has no playing bit
  EXPECT_NE(GetPlayState() & 2, 0);
  EXPECT_EQ(GetCurrentMarkPosition(-1), 110);
  // Pausing again resumes play in REAPER, so the cursor is now used because the play position is
  // not a number.
  host.Pause();
  host.SetCallResult("GetPlayPosition", std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(GetCurrentMarkPosition(-1), 110);
  host.RemoveFunction("GetPlayPosition");
  Refetch();
  EXPECT_EQ(GetCurrentMarkPosition(-1), 110);
}

TEST_F(TransportTest, EachWrapperFallsBackWithoutItsFunction) {
  struct Case {
    const char* removed;
    std::function<void()> check;
  };
  // These start with values that no fallback leaves in place, so the checks for zero and for empty
  // text prove that the wrapper wrote to them.
  double start = 1, end = 1;
  char text[16] = "stale";
  // The fallbacks are mostly negative numbers that the simulated project would not produce, so a
  // real result cannot be taken for one.
  const Case cases[] = {
      {"GetCursorPosition", [] { EXPECT_EQ(GetCursorPosition(-5), -5); }},
      {"GetCursorPosition", [] { EXPECT_EQ(GetCurrentMarkPosition(-6), -6); }},
      {"GetPlayPosition", [] { EXPECT_EQ(GetPlayPosition(-5), -5); }},
      {"GetPlayState", [] { EXPECT_EQ(GetPlayState(), 0); }},
      {"SetEditCurPos", [] { EXPECT_FALSE(SetEditCursorPosition(1, false, false)); }},
      {"GetProjectTimeOffset", [] { EXPECT_EQ(GetProjectStartOffset(true, -2), -2); }},
      {"GetProjectTimeOffset",
       [this] {
         Project().cursor = 4;
         EXPECT_EQ(GetCursorPosition(-5), 4);  // no offset to add
       }},
      {"SnapToGrid", [] { EXPECT_EQ(SnapToGrid(3.3, -1), -1); }},
      {"TimeMap2_timeToBeats", [] { EXPECT_EQ(GetMeasureIndexAtTime(5, -1), -1); }},
      {"TimeMap_GetMeasureInfo", [] { EXPECT_EQ(GetMeasureStartTime(3, -1), -1); }},
      {"GetSet_LoopTimeRange2",
       [&] {
         EXPECT_FALSE(GetTimeSelection(&start, &end));
         EXPECT_EQ(start + end, 0);
         EXPECT_FALSE(SetTimeSelection(1, 2, false));
         EXPECT_FALSE(SetTimeSelectionWithUndo("VLT3: Select", 1, 2));
         EXPECT_FALSE(ClearTimeSelection(1));
       }},
      {"format_timestr_pos",
       [&] {
         FormatTime(1, text, sizeof(text), 0);
         EXPECT_STREQ(text, "");
       }},
      {"Undo_DoUndo2", [] { EXPECT_FALSE(DoUndo()); }},
      {"Undo_DoRedo2", [] { EXPECT_FALSE(DoRedo()); }},
  };
  for (const Case& c : cases) {
    host.RemoveFunction(c.removed);
    // Removal takes effect only after the wrappers fetch their functions again. The same call in
    // the next round picks up the function restored at the end of this one.
    Refetch();
    SCOPED_TRACE(c.removed);
    c.check();
    host.RestoreFunction(c.removed);
  }
  Refetch();
  EXPECT_EQ(GetMeasureStartTime(-1, -9), -9);  // a negative measure never reaches REAPER
}

TEST_F(TransportTest, TimeSelectionWithUndoIsOnePointWithASelectionStep) {
  const std::uint64_t stepBefore = ProjectStateStore::SelectionUndoStep(nullptr);
  ASSERT_TRUE(SetTimeSelectionWithUndo("VLT3: Select events", 2, 4));
  // One point was there from the start, and the selection adds the second.
  ASSERT_EQ(Project().undo.size(), 2u);
  EXPECT_EQ(Project().undo.back().description, "VLT3: Select events");
  EXPECT_EQ(Project().undo.back().flags, 8);
  const std::uint64_t step = ProjectStateStore::SelectionUndoStep(nullptr);
  EXPECT_GT(step, stepBefore);
  ASSERT_TRUE(SetTimeSelectionWithUndo("", 5, 6));  // no description: no undo point
  EXPECT_EQ(Project().undo.size(), 2u);
  EXPECT_EQ(Project().selectionStart, 5);
  EXPECT_EQ(ProjectStateStore::SelectionUndoStep(nullptr), step);

  EXPECT_TRUE(DoUndo());
  // Undo returns to the state of the first point, and redo to that of the second, which starts at
  // 2. The selection from 5 to 6 had no point of its own, so neither brings it back.
  EXPECT_EQ(Project().selectionStart, 0);
  EXPECT_TRUE(DoRedo());
  EXPECT_EQ(Project().selectionStart, 2);
  EXPECT_FALSE(DoRedo());
}

TEST_F(TransportTest, FormatTimeAsksReaper) {
  char text[32];
  FormatTime(75.25, text, sizeof(text), 0);
  // 75.25 seconds are one minute and 15.25 seconds.
  EXPECT_STREQ(text, "1:15.250");
  FormatTime(1, nullptr, 0, 0);  // no buffer: nothing written
  char untouched[4] = "abc";
  FormatTime(1, untouched, 0, 0);  // a buffer of no size is not written either
  EXPECT_STREQ(untouched, "abc");
}

}  // namespace
}  // namespace vlt3::reaper
