/*
 * Checks how table cells turn model values into the text an editor starts with, and how typed text
 * is written back. Each fixture test gets a fresh project, edits it through the appliers by column
 * number, and reads both the returned result and the model. A result carries a changed flag and a
 * message, so a refusal is checked by its flag, its text and, in places, the value left behind.
 * Several tests end with a check of the model invariants, because an edit can give the right value
 * and still leave the project inconsistent. The filter test at the end needs no project.
 */
#include "views/table_cell_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "support/comma_locale.h"
#include "support/model_invariants.h"
#include "ui/input_formatters.h"
#include "ui/value_formats.h"
#include "views_test_show.h"

namespace vlt3::ui {
namespace {

class CellEditTest : public ::testing::Test {
 protected:
  ShowProject show_ = test::MakeViewsTestShow();
  // Must stay declared after show_: members are initialized in declaration order, and this one is
  // built from the project.
  ModelMutationContext context_{show_, test::NumberedProductIds()};

  // The lookup result is dereferenced unchecked, so the id has to exist in the project.
  Cue& CueOf(const char* id) { return *FindCue(show_, id); }
  TableCellApplyResult ApplyCue(const char* id, int column, const std::string& text) {
    return ApplyCueCellValue(show_, CueOf(id), column, text);
  }
  // Finds the event and its track afresh on each call, so a test names just the event id and holds
  // no reference across edits. With absolute left false, typed times count from the timecode's own
  // start.
  TableCellApplyResult ApplyEvent(const char* id, int column, const std::string& text,
                                  bool absolute = false) {
    Event& event = *FindEvent(show_, id);
    return ApplyEventCellValue(show_, context_, event, FindTrackIdForEvent(show_, id), column, text,
                               absolute);
  }
};

TEST_F(CellEditTest, Descriptors) {
  EXPECT_EQ(GetTableCellEditDescriptor(TableView::kCues, 5).editorKind, 0);
  EXPECT_EQ(GetTableCellEditDescriptor(TableView::kCues, 5).activationKind, 0);
  EXPECT_EQ(GetTableCellEditDescriptor(TableView::kEvents, 4).activationKind, 1);
  EXPECT_EQ(GetTableCellEditDescriptor(TableView::kEvents, 4).editorKind, 2);
  // Popover columns have no start text or applier here.
  EXPECT_EQ(GetCueCellEditText(CueOf("c3"), 7), "");
  // Neither changed nor explained: an empty message sets this result apart from a refusal, which
  // gives a text.
  TableCellApplyResult none = ApplyCue("c3", 7, "notes");
  EXPECT_FALSE(none.changed);
  EXPECT_EQ(none.message, "");
}

TEST_F(CellEditTest, StartTexts) {
  const Event& e2 = *FindEvent(show_, "e2");
  // Override -1 and an implied cue without fade or fade out authored... cue 3.5 has a fade out.
  EXPECT_EQ(GetEventCellEditText(show_, e2, 5, 25, false), "0s/1.5s");
  const Event& e3 = *FindEvent(show_, "e3");
  EXPECT_EQ(GetEventCellEditText(show_, e3, 5, 25, false), "");
  // Works on a copy so that the project's e3 keeps its unset override. An override of 0.0 is a
  // real value and gives a text, while e3 itself starts empty.
  Event zero = e3;
  zero.fadeOverwrite = 0.0;
  EXPECT_EQ(GetEventCellEditText(show_, zero, 5, 25, false), FormatEditableTimeValue(0.0));
  EXPECT_EQ(GetEventCellEditText(show_, e3, 6, 25, false), "0.5s");
  EXPECT_EQ(GetEventCellEditText(show_, e2, 4, 25, false), "3.5");
  EXPECT_EQ(GetEventCellEditText(show_, e2, 10, 25, false), "");
  EXPECT_EQ(GetEventCellEditText(show_, e2, 8, 25, false), "Go+ Seq 2");
  // A delay authored at 0 formats to "-" and starts empty.
  Cue& c1 = CueOf("c1");
  c1.authoredFields.insert("delay");
  EXPECT_EQ(GetCueCellEditText(c1, 3), "");
  EXPECT_EQ(GetCueCellEditText(c1, 0), "1");
  EXPECT_EQ(GetCueCellEditText(c1, 1), "Intro");
  EXPECT_EQ(GetCueCellEditText(CueOf("c2"), 1), "");
  EXPECT_EQ(GetSequenceCellEditText(show_.sequences[0], 0), "Songs");
  EXPECT_EQ(GetTrackCellEditText(show_.timecodes[0].tracks[0], 2), "Lights");
  EXPECT_EQ(GetTrackCellEditText(show_.timecodes[0].tracks[0], 4), "");  // a popover column
}

TEST_F(CellEditTest, AbsoluteTimesAddAndSubtractTheOffset) {
  Timecode& main = show_.timecodes[0];
  // No attached markers before 60 s, which would widen the timecode back under the move.
  main.markerRegionMemberships.clear();
  // With an offset of 60, position 10 reads as 70 in absolute mode and stays 10 in relative mode.
  // The end is set to 200 so that the times used below lie inside the timecode.
  main.offsetSeconds = 60.0;
  main.endSeconds = 200.0;
  Event& e6 = *FindEvent(show_, "e6");
  e6.positionSeconds = 10.0;
  EXPECT_EQ(GetEventCellEditText(show_, e6, 2, 25, true), FormatTimecodeEditText(70.0, 25));
  EXPECT_EQ(GetEventCellEditText(show_, e6, 2, 25, false), FormatTimecodeEditText(10.0, 25));
  // 00:01:15.00 is 75 s absolute; less the offset of 60 it is stored as 15. The message also gives
  // the stored positions, 10 and 15, not the absolute ones.
  const TableCellApplyResult moved = ApplyEvent("e6", 2, "00:01:15.00", true);
  EXPECT_TRUE(moved.changed) << moved.message;
  // Looked up again by id, so the check does not depend on e6 still referring to the same event
  // after the move.
  EXPECT_DOUBLE_EQ(FindEvent(show_, "e6")->positionSeconds, 15.0);
  EXPECT_EQ(moved.message, "Event moved 10.000 -> 15.000");
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST_F(CellEditTest, EventMovedTextIsFormattedWithoutABufferOrTheLocale) {
  test::ScopedCommaLocale comma;
  // A far position from a damaged project would overrun a fixed 128-byte buffer.
  FindEvent(show_, "e6")->positionSeconds = 1e200;
  const TableCellApplyResult moved = ApplyEvent("e6", 2, "00:00:04.00");
  ASSERT_TRUE(moved.changed) << moved.message;
  // The double nearest 1e200 lies just below it, so its exact decimal form starts with a run of
  // nines and has 200 digits before the point. That is why the message must be longer than 200
  // characters.
  EXPECT_EQ(moved.message.rfind("Event moved 9999999999999999697", 0), 0u) << moved.message;
  EXPECT_GT(moved.message.size(), 200u);
  // The point in both numbers shows that the comma locale did not reach the formatting. The end of
  // the text also proves that nothing was cut off.
  EXPECT_NE(moved.message.find(".000 -> 4.000"), std::string::npos) << moved.message;
}

TEST_F(CellEditTest, LockedAndDisabledEventsAreRefusedBeforeAnySetter) {
  const TableCellApplyResult disabled = ApplyEvent("e3", 2, "00:00:09.00");
  EXPECT_FALSE(disabled.changed);
  EXPECT_FALSE(disabled.message.empty());
  // The changed flag alone would not show that the model was left alone, so the position is
  // compared as well.
  EXPECT_DOUBLE_EQ(FindEvent(show_, "e3")->positionSeconds, 3.0);
  const TableCellApplyResult locked = ApplyEvent("e4", 11, "4s");
  EXPECT_FALSE(locked.changed);
  EXPECT_FALSE(locked.message.empty());
}

// The rows run in order on one cue, so each starts from the number the row before it left. The
// refused texts keep 3.5, " 12.5 " is trimmed and stored, and the last row is refused and must
// therefore still find 12.5, not 3.5. A new row has to fit that sequence.
TEST_F(CellEditTest, CueNumberTexts) {
  struct Case {
    const char* text;
    bool changed;
    const char* message;  // null: any
    // The cue's number after the row has been applied, whether or not it was accepted.
    double number;
  };
  const Case cases[] = {
      {"", false, "Invalid cue number", 3.5},
      {"abc", false, "Invalid cue number", 3.5},
      {"12x", false, "Invalid cue number", 3.5},
      {"nan", false, "Invalid cue number", 3.5},
      {"inf", false, "Invalid cue number", 3.5},
      {"0x10", false, "Invalid cue number", 3.5},
      {"12,5", false, "Invalid cue number", 3.5},
      {" 12.5 ", true, nullptr, 12.5},
      {"2", false, nullptr, 12.5},  // cue 2 already has it
  };
  for (const Case& c : cases) {
    const TableCellApplyResult result = ApplyCue("c3", 0, c.text);
    EXPECT_EQ(result.changed, c.changed) << c.text;
    if (c.message != nullptr) {
      EXPECT_EQ(result.message, c.message) << c.text;
    }
    EXPECT_DOUBLE_EQ(CueOf("c3").number, c.number) << c.text;
  }
  // The table leaves the wording for a taken number open; here it is only required that the user
  // gets some reason.
  EXPECT_FALSE(ApplyCue("c3", 0, "2").message.empty());
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST_F(CellEditTest, CueNumberIsReadTheSameUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  // Without such a locale the test would pass even if the parser followed the locale, so it is
  // skipped rather than counted as a pass.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma-decimal locale on this machine";
  EXPECT_TRUE(ApplyCue("c3", 0, "12.5").changed);
  EXPECT_DOUBLE_EQ(CueOf("c3").number, 12.5);
  // The comma stays refused even where it is the locale's decimal sign, so a typed number means
  // the same on each machine.
  EXPECT_EQ(ApplyCue("c3", 0, "13,5").message, "Invalid cue number");
}

TEST_F(CellEditTest, FadeAndDelayTexts) {
  // The text before the slash is the fade and the text after it the fade out.
  ASSERT_TRUE(ApplyCue("c1", 2, "1s/3s").changed);
  EXPECT_DOUBLE_EQ(CueOf("c1").fade, 1.0);
  EXPECT_DOUBLE_EQ(CueOf("c1").fadeOut, 3.0);
  ASSERT_TRUE(ApplyCue("c1", 2, "4").changed);
  EXPECT_DOUBLE_EQ(CueOf("c1").fade, 4.0);
  // A single value also resets the earlier fade out of 3 to -1, the mark for none of its own,
  // instead of leaving the old one in place.
  EXPECT_DOUBLE_EQ(CueOf("c1").fadeOut, -1.0);
  // Blank clears both and marks them unauthored; it never sets 0 as authored.
  ASSERT_TRUE(ApplyCue("c1", 2, "  ").changed);
  EXPECT_DOUBLE_EQ(CueOf("c1").fade, 0.0);
  EXPECT_EQ(GetCueCellEditText(CueOf("c1"), 2), "");
  ASSERT_TRUE(ApplyCue("c2", 3, "").changed);
  EXPECT_EQ(GetCueCellEditText(CueOf("c2"), 3), "");
  ASSERT_TRUE(ApplyCue("c2", 3, "2s/1s").changed);
  EXPECT_DOUBLE_EQ(CueOf("c2").delayOut, 1.0);
  EXPECT_TRUE(ApplyCue("c2", 1, "Drop").changed);
  EXPECT_TRUE(ApplyCue("c2", 6, "Go+").changed);
  EXPECT_EQ(CueOf("c2").command, "Go+");
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST_F(CellEditTest, TargetTexts) {
  // Blank clears the event's own cue.
  const TableCellApplyResult cleared = ApplyEvent("e1", 4, " ");
  EXPECT_TRUE(cleared.changed) << cleared.message;
  // The next accepted edit of e1 therefore starts from an event without a cue.
  EXPECT_EQ(FindEvent(show_, "e1")->cueId, "");
  // A token that cannot target cues gives the popup's refusal.
  const TableCellApplyResult refused = ApplyEvent("e5", 4, "2");
  EXPECT_FALSE(refused.changed);
  EXPECT_FALSE(refused.message.empty());
  // An existing cue number is assigned.
  const TableCellApplyResult assigned = ApplyEvent("e1", 4, "2");
  EXPECT_TRUE(assigned.changed) << assigned.message;
  // The user types a cue number, but the event stores the cue's id.
  EXPECT_EQ(FindEvent(show_, "e1")->cueId, "c2");
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST_F(CellEditTest, TimecodeRegionAndSequenceAppliers) {
  Timecode& main = show_.timecodes[0];
  EXPECT_TRUE(ApplyTimecodeCellValue(show_, main, 1, "Opening").changed);
  EXPECT_EQ(show_.timecodes[0].name, "Opening");
  EXPECT_TRUE(ApplyTimecodeCellValue(show_, show_.timecodes[0], 4, "00:03:00.00").changed);
  EXPECT_DOUBLE_EQ(show_.timecodes[0].endSeconds, 180.0);
  // Used only up to the first region edit. After that the region is reached through show_ again,
  // because a reference into the list would dangle if an edit replaced or moved its elements.
  TimeRange& verse = show_.timecodes[0].ranges[0];
  EXPECT_EQ(GetRegionCellEditText(verse, show_.timecodes[0], 2), "00:00:00.00");
  EXPECT_EQ(GetRegionCellEditText(verse, show_.timecodes[0], 3), "00:00:04.00");
  EXPECT_TRUE(ApplyRegionCellValue(show_, show_.timecodes[0], verse, 9, "Bridge").changed);
  EXPECT_EQ(GetRegionCellEditText(show_.timecodes[0].ranges[0], show_.timecodes[0], 9), "Bridge");
  EXPECT_EQ(GetRegionCellEditText(show_.timecodes[0].ranges[0], show_.timecodes[0], 4),
            DurationInputFormatter::FormatCanonical(4.0));
  // The region ran from 0 to 4 s, so typing 6s in the duration column has to change the stored
  // duration to 6.
  EXPECT_TRUE(ApplyRegionCellValue(show_, show_.timecodes[0], show_.timecodes[0].ranges[0], 4, "6s")
                  .changed);
  EXPECT_DOUBLE_EQ(show_.timecodes[0].ranges[0].durationSeconds, 6.0);
  EXPECT_TRUE(ApplySequenceCellValue(show_, show_.sequences[2], 0, "Spare").changed);
  EXPECT_EQ(show_.sequences[2].name, "Spare");
  EXPECT_FALSE(ApplySequenceCellValue(show_, show_.sequences[2], 1, "x").changed);
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST(CellCharFilters, FollowTheirColumns) {
  const CellCharFilter timecodeStart = MakeTimecodeCellCharFilter(0);
  // A column may have no filter, so the value is tested before it is called.
  ASSERT_TRUE(timecodeStart);
  EXPECT_FALSE(timecodeStart('x'));
  EXPECT_TRUE(timecodeStart('5'));
  EXPECT_TRUE(timecodeStart(':'));
  EXPECT_TRUE(timecodeStart('f'));
  const CellCharFilter regionName = MakeRegionCellCharFilter(9);
  const CellCharFilter cueCommand = MakeCueCellCharFilter(6);
  const CellCharFilter cueName = MakeCueCellCharFilter(1);
  // Filters are compared by their answers over the ASCII range from 32 to 127, as two callables
  // cannot be compared directly.
  for (std::uint32_t c = 32; c < 128; ++c) EXPECT_EQ(regionName(c), cueCommand(c)) << c;
  // One differing character is enough. It shows that the name column has a rule of its own and
  // that the comparison above can tell filters apart.
  bool differs = false;
  for (std::uint32_t c = 32; c < 128; ++c) differs = differs || cueName(c) != cueCommand(c);
  EXPECT_TRUE(differs);
  EXPECT_FALSE(MakeEventCellCharFilter(2));  // the keypad formatter takes these
  EXPECT_FALSE(MakeEventCellCharFilter(5));
  EXPECT_TRUE(MakeRegionCellCharFilter(6)(' '));
  EXPECT_FALSE(MakeRegionCellCharFilter(6)('.'));
  EXPECT_TRUE(MakeEventCellCharFilter(4)('.'));
  // Number cells take every digit and nothing beside them.
  for (const CellCharFilter& number :
       {MakeCueCellCharFilter(0), MakeEventCellCharFilter(4), MakeRegionCellCharFilter(1)}) {
    for (std::uint32_t c = '0'; c <= '9'; ++c) EXPECT_TRUE(number(c)) << c;
    // In ASCII the digits are 48 to 57, with '/' at 47 and ':' at 58, so these two catch a range
    // that is off by one at either end.
    EXPECT_FALSE(number('/'));
    EXPECT_FALSE(number(':'));
  }
}

}  // namespace
}  // namespace vlt3::ui
