/*
 * Drives the cue setters and their batch forms against a small two-sequence show, checking both
 * what a call reports and what it leaves in the cue. Single-cue tests compare the changed flag and
 * error text, then read the stored value and its authored mark, because either can change without
 * the other. Batch tests fill the project's selection, name one sequence and compare edited ids,
 * skipped ids and status. Steps within a test build on the state left by earlier steps, so
 * reordering them changes the expected results.
 */
#include "model/cue_edits.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

// SetCueFade clamps finite values that are out of range but refuses these two with an error, so
// they need cases of their own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// seq-1 {cue-1 (1), cue-2 (2), cue-3 (3)}, seq-2 {cue-9 (5)}
ShowProject CueShow() {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1", {{"cue-1", 1.0}, {"cue-2", 2.0}, {"cue-3", 3.0}});
  // Gives the batch tests a cue that exists but lies outside the sequence being edited.
  test::AddSequence(project, "seq-2", {{"cue-9", 5.0}});
  return project;
}

// Dereferences the lookup unchecked, so the id must exist. The reference points into the project,
// not to a copy.
const Cue& CueById(const ShowProject& project, std::string_view id) {
  return *FindCue(project, id);
}

// Tells three outcomes apart: changed, refused with an error text, and a no-op, which is unchanged
// with an empty error.
void ExpectResult(const ModelMutationResult& result, bool changed, const std::string& error,
                  const char* what) {
  EXPECT_EQ(result.changed, changed) << what;
  EXPECT_EQ(result.error, error) << what;
}

TEST(CueSettersTest, FadesAndDelaysAreClampedAndMarkedAuthored) {
  ShowProject project = CueShow();
  // An unknown id is a silent no-op, not an error, unlike a bad value on a known cue.
  ExpectResult(SetCueFade(project, "cue-404", 1.0), false, "", "unknown cue");
  ExpectResult(ClearCueFadeOut(project, "cue-404"), false, "", "unknown cue cleared");

  // Same value on a field not yet authored: only the mark changes.
  ExpectResult(SetCueFade(project, "cue-1", 0.0), true, "", "mark only");
  // Rounded to hundredths this is 0.00, which is already stored, and the call before has set the
  // mark, so nothing is left to change.
  ExpectResult(SetCueFade(project, "cue-1", 0.0000000001), false, "", "same value");
  struct Case {
    double seconds;
    double stored;
  };
  // Times are kept to hundredths, so 1.234 becomes 1.23; -3 is raised to 0 and 2e6 is cut to the
  // upper limit.
  for (const Case& c : {Case{1.234, 1.23}, Case{-3.0, 0.0}, Case{2e6, 1209600.0}}) {
    SetCueFade(project, "cue-1", c.seconds);
    EXPECT_DOUBLE_EQ(CueById(project, "cue-1").fade, c.stored) << c.seconds;
  }
  for (const double bad : {kNaN, kInf}) {
    ExpectResult(SetCueFade(project, "cue-1", bad), false, "Cue fade must be a valid time", "bad");
    ExpectResult(SetCueDelay(project, "cue-1", bad), false, "Cue delay must be a valid time",
                 "bad delay");
  }
  // The pair is checked before either half is written: 4.0 is valid, yet the fade stays 0 because
  // the out value is refused.
  ExpectResult(SetCueFadeInOut(project, "cue-2", 4.0, kNaN), false, "Cue fade must be a valid time",
               "bad out");
  EXPECT_EQ(CueById(project, "cue-2").fade, 0.0);

  // An out value equal to the in value is stored as not set, yet counts as the user's.
  ExpectResult(SetCueFadeInOut(project, "cue-2", 2.0, 2.0), true, "", "equal out");
  EXPECT_EQ(CueById(project, "cue-2").fadeOut, -1.0);
  EXPECT_TRUE(IsAuthoredField(CueById(project, "cue-2").authoredFields, "fadeOut"));
  // The fade is still 2 and the stored out value still -1, so the change reported here is the loss
  // of the fadeOut mark alone.
  ExpectResult(SetCueFadeInOut(project, "cue-2", 2.0, -5.0), true, "", "negative out");
  EXPECT_FALSE(IsAuthoredField(CueById(project, "cue-2").authoredFields, "fadeOut"));
  ExpectResult(SetCueDelayInOut(project, "cue-2", 1.0, 3.456), true, "", "delay pair");
  EXPECT_DOUBLE_EQ(CueById(project, "cue-2").delayOut, 3.46);

  ExpectResult(ClearCueDelayOut(project, "cue-2"), true, "", "clear out");
  EXPECT_FALSE(IsAuthoredField(CueById(project, "cue-2").authoredFields, "delayOut"));
  ExpectResult(ClearCueDelayOut(project, "cue-2"), false, "", "clear again");
  // Clearing the pair puts both values back to their unset forms, 0 for the in time and -1 for the
  // out time, and drops the marks.
  ExpectResult(ClearCueFadeInOut(project, "cue-2"), true, "", "clear pair");
  const Cue& cleared = CueById(project, "cue-2");
  EXPECT_EQ(cleared.fade, 0.0);
  EXPECT_EQ(cleared.fadeOut, -1.0);
  EXPECT_FALSE(IsAuthoredField(cleared.authoredFields, "fade"));
  SetCueDelayInOut(project, "cue-2", 1.0, 2.0);
  ExpectResult(ClearCueDelayInOut(project, "cue-2"), true, "", "clear delay pair");
  // The earlier steps marked fade and delay fields on this cue; an empty list shows that the
  // clears left no mark behind.
  EXPECT_TRUE(CueById(project, "cue-2").authoredFields.empty());
  ExpectResult(ClearCueFadeOut(project, "cue-2"), false, "", "nothing to clear");

  // The context forms that set only the out time are stricter than the pair setters: from -1 up to
  // 0 means unset, but below -1 is an error, whereas SetCueFadeInOut took -5 as unset.
  ModelMutationContext context(project, test::NumberedProductIds());
  ExpectResult(SetCueFadeOut(project, context, "cue-3", -0.5), false, "", "unset stays unset");
  // Stores a real out time first, so that the same -0.5 that was a no-op above now has something
  // to remove.
  SetCueFadeOut(project, context, "cue-3", 4.0);
  ExpectResult(SetCueFadeOut(project, context, "cue-3", -0.5), true, "", "unset");
  EXPECT_EQ(CueById(project, "cue-3").fadeOut, -1.0);
  EXPECT_FALSE(IsAuthoredField(CueById(project, "cue-3").authoredFields, "fadeOut"));
  ExpectResult(SetCueFadeOut(project, context, "cue-3", -1.5), false,
               "Cue fade must be a valid time or -1", "below -1");
  ExpectResult(SetCueDelayOut(project, context, "cue-3", kNaN), false,
               "Cue delay must be a valid time or -1", "delay out NaN");
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(CueSettersTest, TriggersAndFollowTimes) {
  ShowProject project = CueShow();
  // The trigger has to leave Go first, because a follow time is refused while the cue is on Go.
  ExpectResult(SetCueTrigger(project, "cue-1", CueTrigger::kTime), true, "", "time");
  ExpectResult(SetCueFollowTime(project, "cue-1", 3.0), true, "", "follow");
  EXPECT_TRUE(IsAuthoredField(CueById(project, "cue-1").authoredFields, "followTime"));
  // Only Go drops the follow time.
  ExpectResult(SetCueTrigger(project, "cue-1", CueTrigger::kFollow), true, "", "follow");
  EXPECT_EQ(CueById(project, "cue-1").followTime, 3.0);
  EXPECT_TRUE(IsAuthoredField(CueById(project, "cue-1").authoredFields, "followTime"));
  ExpectResult(SetCueTrigger(project, "cue-1", CueTrigger::kGo), true, "", "go");
  const Cue& cue = CueById(project, "cue-1");
  EXPECT_EQ(cue.followTime, 0.0);
  EXPECT_FALSE(IsAuthoredField(cue.authoredFields, "trigger"));
  EXPECT_FALSE(IsAuthoredField(cue.authoredFields, "followTime"));
  ExpectResult(SetCueFollowTime(project, "cue-1", 2.0), false,
               "Trigger Time is not applicable when Trigger is Go", "on go");
  // The cue is on Go, so both refusals could apply; the invalid number is reported ahead of the
  // trigger.
  ExpectResult(SetCueFollowTime(project, "cue-1", kNaN), false,
               "Cue follow time must be a valid time", "NaN first");
  ExpectResult(SetCueTrigger(project, "cue-1", static_cast<CueTrigger>(3)), false,
               "Cue trigger is invalid", "invalid");

  SetCueTrigger(project, "cue-2", CueTrigger::kTime);
  SetCueFollowTime(project, "cue-2", 1.0);
  // 0.004 rounds to 0.00, and a follow time of 0 counts as not set, so the mark goes together with
  // the value.
  ExpectResult(SetCueFollowTime(project, "cue-2", 0.004), true, "", "rounds to 0");
  EXPECT_EQ(CueById(project, "cue-2").followTime, 0.0);
  EXPECT_FALSE(IsAuthoredField(CueById(project, "cue-2").authoredFields, "followTime"));
}

TEST(CueSettersTest, NamesCommandsAndNotes) {
  ShowProject project = CueShow();
  // This is also the text the cue would show without a name. Typed by the user it is still stored
  // and marked.
  ExpectResult(SetCueName(project, "cue-3", "Cue 3"), true, "", "default text");
  EXPECT_EQ(CueById(project, "cue-3").name, "Cue 3");
  EXPECT_TRUE(IsCueNameAuthored(CueById(project, "cue-3")));
  // An empty name clears text and mark. The display name is then built from the number 3, so it
  // reads the same as before although nothing is stored.
  ExpectResult(SetCueName(project, "cue-3", ""), true, "", "empty");
  EXPECT_EQ(GetCueDisplayName(CueById(project, "cue-3")), "Cue 3");
  EXPECT_FALSE(IsAuthoredField(CueById(project, "cue-3").authoredFields, "name"));
  ExpectResult(SetCueName(project, "cue-3", "two\nlines"), false,
               "Invalid name: use alphanumeric, allowed symbols, single line", "bad name");

  // The texts differ because notes may span lines and commands may not; "first\nsecond" is
  // accepted as notes below.
  const std::string commandText = "Command must not contain tabs, newlines, or control characters";
  const std::string notesText = "Notes must not contain tabs or control characters";
  ExpectResult(SetCueCommand(project, "cue-1", "Go\tExec 1"), false, commandText, "tab command");
  ExpectResult(SetCueNotes(project, "cue-1", "a\tb"), false, notesText, "tab notes");
  ExpectResult(SetCueCommand(project, "cue-1", "Go Exec 1"), true, "", "command");
  ExpectResult(SetCueNotes(project, "cue-1", "first\nsecond"), true, "", "notes");
  EXPECT_TRUE(IsAuthoredField(CueById(project, "cue-1").authoredFields, "notes"));
  EXPECT_TRUE(IsAuthoredField(CueById(project, "cue-1").authoredFields, "command"));
  // A new text over an authored one changes the text alone.
  ExpectResult(SetCueCommand(project, "cue-1", "Go Exec 2"), true, "", "new command");
  ExpectResult(SetCueNotes(project, "cue-1", "third"), true, "", "new notes");
  // Empty text removes the mark along with the text, which is why the list of marks ends up empty.
  ExpectResult(SetCueCommand(project, "cue-1", ""), true, "", "empty command");
  ExpectResult(SetCueNotes(project, "cue-1", ""), true, "", "empty notes");
  EXPECT_TRUE(CueById(project, "cue-1").authoredFields.empty());
}

// GoogleTest builds a new fixture for each test, so selections and edits don't carry over from one
// test to the next.
class CueBatchTest : public ::testing::Test {
 protected:
  // The ids may name missing cues or cues of several sequences; the tests use that to provoke
  // skips.
  void Select(SelectionIdSet ids, std::string primary) {
    project_.selection.SetSelection(SelectionEntityKind::kCue, std::move(ids), primary, primary);
  }
  // The id lists are compared element by element, so the right ids in the wrong order fail as
  // well.
  static void ExpectBatch(const CueBatchMutationResult& batch, bool changed,
                          std::vector<std::string> edited, std::vector<std::string> skipped,
                          const std::string& status, const char* what) {
    EXPECT_EQ(batch.changed, changed) << what;
    EXPECT_EQ(batch.editedIds, edited) << what;
    EXPECT_EQ(batch.skippedIds, skipped) << what;
    EXPECT_EQ(batch.status, status) << what;
  }

  ShowProject project_ = CueShow();
};

TEST_F(CueBatchTest, SummariesAndTheirTexts) {
  Select({"cue-3", "cue-1", "cue-9"}, "cue-3");
  // Being a reference, this also sees the selections made by later Select calls.
  const SelectionModel& selection = project_.selection;
  CueBatchMutationResult batch =
      SetSelectedCueTriggers(project_, selection, "seq-1", CueTrigger::kFollow);
  // A partial success still counts as changed. The status only gives the counts; the reason for
  // the skip is in firstError.
  ExpectBatch(batch, true, {"cue-1", "cue-3"}, {"cue-9"}, "Updated 2 cue(s); skipped 1 cue(s)",
              "trigger");
  EXPECT_EQ(batch.firstError, "Selected cue is not in this sequence");
  EXPECT_EQ(batch.primaryCueId, "cue-3");

  batch = SetSelectedCueTriggers(project_, selection, "seq-2", CueTrigger::kFollow);
  ExpectBatch(batch, true, {"cue-9"}, {"cue-1", "cue-3"}, "Updated 1 cue(s); skipped 2 cue(s)",
              "the other sequence");

  // Nothing left to change: no lists, no status.
  Select({"cue-1", "cue-3"}, "cue-1");
  // Both cues got kFollow from the first batch. A cue that already has the value is neither edited
  // nor skipped.
  batch = SetSelectedCueTriggers(project_, selection, "seq-1", CueTrigger::kFollow);
  ExpectBatch(batch, false, {}, {}, "", "unchanged");
  batch = SetSelectedCueNames(project_, selection, "seq-1", "Intro");
  // The status stays empty when no cue was skipped; the counts appear for a mixed outcome.
  ExpectBatch(batch, true, {"cue-1", "cue-3"}, {}, "", "all renamed");
  batch = SetSelectedCueNames(project_, selection, "seq-1", "bad|name\n");
  // When every cue is refused, the status carries the error itself in place of counts.
  ExpectBatch(batch, false, {}, {"cue-1", "cue-3"},
              "Invalid name: use alphanumeric, allowed symbols, single line", "all refused");
  // This form without a context lists both cues as skipped for a bad value; the context form
  // tested below refuses the pair before listing any cue.
  batch = SetSelectedCueFadeInOut(project_, selection, "seq-1", kNaN, 1.0);
  ExpectBatch(batch, false, {}, {"cue-1", "cue-3"}, "Cue fade must be a valid time", "plain NaN");

  Select({"cue-2", "cue-404"}, "cue-2");
  batch = SetSelectedCueNotes(project_, selection, "seq-1", "note");
  ExpectBatch(batch, true, {"cue-2"}, {"cue-404"}, "Updated 1 cue(s); skipped 1 cue(s)", "gone");
  EXPECT_EQ(batch.firstError, "Selected cue no longer exists");

  // An empty id and an unknown one give the same answer, and the primary cue is still reported.
  for (const char* sequence : {"", "seq-404"}) {
    batch = SetSelectedCueCommands(project_, selection, sequence, "Go");
    ExpectBatch(batch, false, {}, {}, "No active sequence", sequence);
    EXPECT_EQ(batch.primaryCueId, "cue-2");
  }
  Select({}, "");
  batch = SetSelectedCueFollowTimes(project_, selection, "seq-1", 1.0);
  ExpectBatch(batch, false, {}, {}, "No cues selected", "none selected");
  EXPECT_TRUE(test::CheckModelInvariants(project_));
}

TEST_F(CueBatchTest, ContextFadeAndDelayBatchesCheckThePairFirst) {
  ModelMutationContext context(project_, test::NumberedProductIds());
  Select({"cue-1", "cue-2"}, "cue-1");
  const SelectionModel& selection = project_.selection;
  CueBatchMutationResult batch =
      SetSelectedCueFadeInOut(project_, context, selection, "seq-1", 1.0, -2.0);
  // The pair is refused up front, so no cue is listed and even the primary id stays empty,
  // although cue-1 is the primary selection.
  ExpectBatch(batch, false, {}, {}, "Cue fade must be a valid time or -1", "bad out");
  EXPECT_EQ(batch.primaryCueId, "");
  batch = SetSelectedCueDelayInOut(project_, context, selection, "seq-1", kInf, 1.0);
  ExpectBatch(batch, false, {}, {}, "Cue delay must be a valid time or -1", "bad in");

  batch = SetSelectedCueFadeInOut(project_, context, selection, "seq-1", 2.0, 3.0);
  ExpectBatch(batch, true, {"cue-1", "cue-2"}, {}, "", "fade pair");
  EXPECT_EQ(CueById(project_, "cue-2").fadeOut, 3.0);
  batch = SetSelectedCueDelayInOut(project_, context, selection, "seq-1", 1.0, 1.0);
  ExpectBatch(batch, true, {"cue-1", "cue-2"}, {}, "", "delay pair");
  // An out value equal to the in value is stored as -1 here too, as in the single-cue setter.
  EXPECT_EQ(CueById(project_, "cue-1").delayOut, -1.0);

  Select({"cue-1", "cue-9", "cue-404"}, "cue-9");
  batch = SetSelectedCueNames(project_, context, selection, "seq-1", "Name");
  // The first error belongs to the first skipped id, the missing cue-404. The primary, cue-9, is
  // reported although it was skipped itself.
  ExpectBatch(batch, true, {"cue-1"}, {"cue-404", "cue-9"}, "Renamed 1 cue(s); skipped 2 cue(s)",
              "context skips");
  EXPECT_EQ(batch.firstError, "Selected cue no longer exists");
  EXPECT_EQ(batch.primaryCueId, "cue-9");
  EXPECT_TRUE(test::CheckModelInvariants(project_));
}

}  // namespace
}  // namespace vlt3
