/*
 * Checks cue number edits on small hand-built shows: picking a number between two neighbours,
 * renumbering one cue, applying an explicit plan, and renumbering a selection from a start and a
 * step. The fixtures start from NumberingShow and send edits through a helper that also checks the
 * model invariants; the tests then compare cue order, event targets and status texts. A mutation
 * context belongs to the project it was built from, so the project has to exist first, and a test
 * that replaces the project must replace the context as well.
 */
#include "model/cue_numbering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/cue_listing.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/comma_locale.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(InsertCueNumberBetweenTest, PicksTheCoarsestNumberThatFits) {
  struct Case {
    double lower;
    double upper;
    double expected;
  };
  // An upper of -1 means there is no upper neighbour, and an expected -1 means no number fits.
  // Whole numbers are preferred, then tenths, hundredths and thousandths: between 1 and 3 the
  // answer is 2, between 1.25 and 1.26 it is 1.251, and between 1.999 and 2 there is no thousandth
  // left. An upper equal to the lower does not bound the result, so 2 and 2 give 3.
  const Case cases[] = {
      {1, 3, 2},        {1.5, 3, 2},          {1, 2, 1.1},      {1, 1.5, 1.1},
      {1.1, 1.2, 1.11}, {1.25, 1.26, 1.251},  {1.2, 1.3, 1.21}, {3, 3.002, 3.001},
      {1.999, 2, -1},   {3, 3.001, -1},       {5, -1, 6},       {2, 2, 3},
      {0, 0.5, 0.1},    {9999.5, -1, 9999.6}, {9999, -1, -1},   {kNaN, 3, -1},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(InsertCueNumberBetween(c.lower, c.upper), c.expected)
        << "between " << c.lower << " and " << c.upper;
  }
}

// seq-1 {cue-1 (1), cue-2 (2), cue-3 (3)}, seq-2 {cue-9 (5)}
// tc-1 track-1 (seq-1): evt-1 "Go" hint seq-1 #4, evt-2 "Go" hint seq-1 #5, evt-3 "Goto" cue-1,
//   evt-4 "Off" hint seq-1 #4 (cannot target, stays waiting only until its token changes)
ShowProject NumberingShow() {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1", {{"cue-1", 1.0}, {"cue-2", 2.0}, {"cue-3", 3.0}});
  test::AddSequence(project, "seq-2", {{"cue-9", 5.0}});
  Timecode& timecode = test::AddTimecode(project, "tc-1", 0.0, 100.0);
  TimecodeTrack& track = test::AddTrack(timecode, "track-1", "seq-1");
  // Numbers 4 and 5 are free in seq-1, so both events start out waiting. The 5 held by cue-9 is in
  // seq-2 and must not satisfy the second hint.
  test::AddEvent(track, "evt-1", 1.0, "Go").cue_target_hint = CueTargetHint{"seq-1", 4.0};
  test::AddEvent(track, "evt-2", 2.0, "Go").cue_target_hint = CueTargetHint{"seq-1", 5.0};
  test::AddEvent(track, "evt-3", 3.0, "Goto", "cue-1");
  project.next_generated_id = 50;
  return project;
}

// Runs the same edit through the plain or the context form.
class SetCueNumberTest : public ::testing::TestWithParam<bool> {
 protected:
  ModelMutationResult Set(std::string_view cueId, double number) {
    // The context is built on the first edit and then kept, so later edits in a test run on
    // lookups that earlier edits had to keep current. Rebuilding it per call would hide a stale
    // lookup. In the plain form it stays empty, which is how a test can tell the two forms apart.
    if (!context_ && GetParam()) {
      context_.emplace(project_, test::NumberedProductIds());
    }
    ModelMutationResult result = GetParam() ? SetCueNumber(project_, *context_, cueId, number)
                                            : SetCueNumber(project_, cueId, number);
    EXPECT_TRUE(test::CheckModelInvariants(project_));
    return result;
  }
  // The id must exist, since the pointer is dereferenced unchecked. An edit can re-sort the cues,
  // so look the cue up again afterwards instead of keeping the reference.
  const Cue& CueById(std::string_view id) { return *FindCue(project_, id); }

  ShowProject project_ = NumberingShow();
  std::optional<ModelMutationContext> context_;
};

TEST_P(SetCueNumberTest, RefusesBadNumbersAndAcceptsItsOwn) {
  struct Case {
    double number;
    std::string error;
  };
  // Numbers are rounded to thousandths before they are compared: 2.0004 becomes 2, which cue-2
  // holds, while 1.0004 becomes cue-1's own 1 and is accepted as no change. 0 and 10000 lie just
  // outside the range at either end.
  const Case cases[] = {{2.0004, kCueNumberTakenText},
                        {0.0, kCueNumberRangeText},
                        {10000.0, kCueNumberRangeText},
                        {kNaN, kCueNumberRangeText},
                        {1.0004, ""}};
  // The cases share one show, which works because none of them may change it.
  for (const Case& c : cases) {
    const ModelMutationResult result = Set("cue-1", c.number);
    EXPECT_EQ(result.error, c.error) << c.number;
    EXPECT_FALSE(result.changed) << c.number;
  }
  // An unknown cue is a silent no-op: nothing changes and there is no error text either.
  const ModelMutationResult unknown = Set("cue-404", 7.0);
  EXPECT_FALSE(unknown.changed);
  EXPECT_EQ(unknown.error, "");
  EXPECT_EQ(test::CueNumbersOf(project_.sequences[0]), (std::vector<double>{1, 2, 3}));
}

TEST_P(SetCueNumberTest, ResortsAndLetsTheDefaultNameFollow) {
  Cue& named = *FindCue(project_, "cue-3");
  named.name = "Cue 3";  // a default name stored by an older writer, not authored
  // 2.5 puts cue-1 between cue-2 at 2 and cue-3 at 3, so the order in the sequence has to change
  // along with the number.
  ASSERT_TRUE(Set("cue-1", 2.5).changed);
  EXPECT_EQ(test::CueIdsOf(project_.sequences[0]),
            (std::vector<std::string>{"cue-2", "cue-1", "cue-3"}));
  EXPECT_EQ(GetCueDisplayName(CueById("cue-1")), "Cue 2.5");

  ASSERT_TRUE(Set("cue-3", 7.0).changed);
  // The stored text equals the default for the old number 3 and is not marked as authored, so the
  // edit clears it and the display name is derived from 7. Left in place it would go on showing
  // "Cue 3".
  EXPECT_EQ(CueById("cue-3").name, "");
  EXPECT_EQ(GetCueDisplayName(CueById("cue-3")), "Cue 7");

  // A name the user typed, even one that reads like the default, stays.
  Cue& authored = *FindCue(project_, "cue-2");
  authored.name = "Cue 2";
  // This entry is what sets a typed name apart from a stored default; the text alone cannot.
  authored.authoredFields.insert("name");
  ASSERT_TRUE(Set("cue-2", 6.0).changed);
  EXPECT_EQ(GetCueDisplayName(CueById("cue-2")), "Cue 2");
  // Compares addresses, not contents: after the re-sorts the context lookup must still reach the
  // same cue object as the plain lookup by id.
  if (context_) {
    for (const char* id : {"cue-1", "cue-2", "cue-3"}) {
      EXPECT_EQ(FindCue(project_, *context_, id), FindCue(project_, id)) << id;
    }
  }
}

TEST_P(SetCueNumberTest, BindsEventsWaitingForTheNewNumber) {
  // Giving cue-3 the number 4 fulfils evt-1's hint: the event takes the cue's id and drops the
  // hint. evt-2 waits for 5 and keeps waiting, and evt-3, already bound by id, is untouched.
  ASSERT_TRUE(Set("cue-3", 4.0).changed);
  const Event& waiting = *FindEvent(project_, "evt-1");
  EXPECT_EQ(waiting.cueId, "cue-3");
  EXPECT_FALSE(waiting.cue_target_hint.has_value());
  const Event& other = *FindEvent(project_, "evt-2");
  EXPECT_EQ(other.cueId, "");
  ASSERT_TRUE(other.cue_target_hint.has_value());
  EXPECT_EQ(other.cue_target_hint->cueNumber, 5.0);
  EXPECT_EQ(FindEvent(project_, "evt-3")->cueId, "cue-1");

  // The cue moves on; the event follows it by id.
  ASSERT_TRUE(Set("cue-3", 8.0).changed);
  EXPECT_EQ(FindEvent(project_, "evt-1")->cueId, "cue-3");
}

// Runs each test of the fixture twice, with false for the plain form and true for the context
// form.
INSTANTIATE_TEST_SUITE_P(PlainAndContext, SetCueNumberTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Context" : "Plain"; });

class RenumberCuesTest : public ::testing::Test {
 protected:
  CueRenumberResult Renumber(const std::vector<CueRenumberEdit>& plan) {
    CueRenumberResult result = RenumberCues(project_, context_, plan);
    EXPECT_TRUE(test::CheckModelInvariants(project_));
    return result;
  }

  // Members are initialized in declaration order and context_ is built from project_, so project_
  // has to stay first.
  ShowProject project_ = NumberingShow();
  ModelMutationContext context_{project_, test::NumberedProductIds()};
};

// Each cue takes the number the other still holds. Applied one at a time, the first step would
// collide, so the plan has to be judged by the numbers left once all of it is in place.
TEST_F(RenumberCuesTest, SwapsNumbersOfCuesInThePlan) {
  const CueRenumberResult result = Renumber({{"cue-1", 2.0}, {"cue-2", 1.0}});
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.status, "Renumbered 2 cue(s)");
  // Ids come back in plan order, not in the new cue order. sequenceId stays empty for an explicit
  // plan; renumbering a selection fills it in.
  EXPECT_EQ(result.renumberedCueIds, (std::vector<std::string>{"cue-1", "cue-2"}));
  EXPECT_EQ(result.sequenceId, "");
  EXPECT_EQ(test::CueIdsOf(project_.sequences[0]),
            (std::vector<std::string>{"cue-2", "cue-1", "cue-3"}));
  EXPECT_EQ(FindCue(project_, context_, "cue-1"), FindCue(project_, "cue-1"));
}

TEST_F(RenumberCuesTest, RefusesBeforeAnyChange) {
  struct Case {
    const char* name;
    std::vector<CueRenumberEdit> plan;
    std::string status;
  };
  // A collision is with a cue outside the plan: 3 belongs to cue-3. A duplicate arises inside the
  // plan after rounding, as 1.0004 and 1.0001 both become 1. The cases share one show, so a
  // refusal that applied part of its plan would also upset the cases after it.
  const Case cases[] = {
      {"empty", {}, "Select cue(s) to renumber"},
      {"collision", {{"cue-1", 3.0}}, "Cue 3 already exists in this sequence"},
      {"duplicates",
       {{"cue-1", 1.0004}, {"cue-2", 1.0001}},
       "Renumber would create duplicate cue numbers"},
      {"same cue twice", {{"cue-1", 7.0}, {"cue-1", 8.0}}, "Invalid cue renumber plan"},
      {"unknown cue", {{"cue-404", 7.0}}, "Invalid cue renumber plan"},
      {"bad number", {{"cue-1", 10000.0}}, kCueNumberRangeText},
  };
  for (const Case& c : cases) {
    const CueRenumberResult result = Renumber(c.plan);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_FALSE(result.changed) << c.name;
    EXPECT_TRUE(result.renumberedCueIds.empty()) << c.name;
    EXPECT_EQ(test::CueNumbersOf(project_.sequences[0]), (std::vector<double>{1, 2, 3})) << c.name;
    EXPECT_EQ(test::CueNumbersOf(project_.sequences[1]), (std::vector<double>{5})) << c.name;
  }
}

TEST(RenumberCuesOrderTest, TheFirstSequenceOfTheProjectDecidesTheRefusal) {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-b", {{"cue-b1", 1.0}, {"cue-b2", 2.0}});
  test::AddSequence(project, "seq-a", {{"cue-a1", 1.0}, {"cue-a2", 2.0}});
  ModelMutationContext context(project, test::NumberedProductIds());
  // The plan names seq-a first, and seq-a sorts first by id; seq-b leads the project.
  const CueRenumberResult result =
      RenumberCues(project, context, {{"cue-a1", 2.0}, {"cue-b1", 3.0}, {"cue-b2", 3.0000000001}});
  // seq-a on its own would be refused because cue-a2 already holds 2. In seq-b both cues round to
  // 3, which is the duplicate error, and that one is reported because seq-b comes first in the
  // project.
  EXPECT_EQ(result.status, "Renumber would create duplicate cue numbers");
  EXPECT_FALSE(result.changed);
}

TEST(RenumberCuesOrderTest, APlanOverTwoSequencesSortsAndReindexesBoth) {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-a", {{"cue-a1", 1.0}, {"cue-a2", 2.0}});
  test::AddSequence(project, "seq-b", {{"cue-b1", 1.0}, {"cue-b2", 2.0}});
  ModelMutationContext context(project, test::NumberedProductIds());
  // Both cues take 3, which is allowed because numbers need to be unique only within a sequence.
  ASSERT_TRUE(RenumberCues(project, context, {{"cue-a1", 3.0}, {"cue-b1", 3.0}}).changed);
  EXPECT_EQ(test::CueIdsOf(project.sequences[0]), (std::vector<std::string>{"cue-a2", "cue-a1"}));
  EXPECT_EQ(test::CueIdsOf(project.sequences[1]), (std::vector<std::string>{"cue-b2", "cue-b1"}));
  for (const char* id : {"cue-a1", "cue-a2", "cue-b1", "cue-b2"}) {
    EXPECT_EQ(FindCue(project, context, id), FindCue(project, id)) << id;
  }
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST_F(RenumberCuesTest, ReportsWhatChanged) {
  // The unchanged text is singular for a plan of one cue and plural for a longer one.
  CueRenumberResult result = Renumber({{"cue-1", 1.0}});
  EXPECT_EQ(result.status, "Cue number unchanged");
  EXPECT_FALSE(result.changed);
  result = Renumber({{"cue-1", 1.0}, {"cue-2", 2.0}});
  EXPECT_EQ(result.status, "Cue numbers unchanged");

  result = Renumber({{"cue-1", 7.5}});
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.status, "Renumbered cue to 7.5");

  // cue-2 already has 2, so it is left out of both the count and the id list. The other two are
  // listed in plan order, although cue-1 was moved to 7.5 just before.
  result = Renumber({{"cue-2", 2.0}, {"cue-3", 4.0}, {"cue-1", 9.0}});
  EXPECT_EQ(result.status, "Renumbered 2 cue(s)");
  EXPECT_EQ(result.renumberedCueIds, (std::vector<std::string>{"cue-3", "cue-1"}));
  EXPECT_EQ(FindEvent(project_, "evt-1")->cueId, "cue-3");  // waited for 4
}

TEST_F(RenumberCuesTest, FormatsNumbersUnderACommaLocale) {
  test::ScopedCommaLocale locale;
  if (!locale.IsActive()) {
    GTEST_SKIP() << "no comma decimal locale on this machine";
  }
  // Status texts must keep the decimal point even where the locale would print 7,25. The second
  // call relies on the first, which gave 7.25 to cue-1.
  EXPECT_EQ(Renumber({{"cue-1", 7.25}}).status, "Renumbered cue to 7.25");
  EXPECT_EQ(Renumber({{"cue-2", 7.25}}).status, "Cue 7.25 already exists in this sequence");
}

class RenumberSelectedCuesTest : public ::testing::Test {
 protected:
  RenumberSelectedCuesTest() {
    // The selection includes cue-9 of seq-2, so a renumber has to narrow it to the requested
    // sequence. cue-2 is also passed separately, and a later test expects it as the remembered
    // cue.
    project_.selection.SetSelection(SelectionEntityKind::kCue, {"cue-1", "cue-2", "cue-3", "cue-9"},
                                    "cue-2", "cue-2");
  }
  // A template, so that one helper takes a plain number, an optional that may be empty, or a
  // preset kind as the step.
  template <typename Step>
  CueRenumberResult Renumber(double start, Step step, const std::string& sequence = "seq-1") {
    CueRenumberResult result =
        RenumberSelectedCues(project_, context_, project_.selection, sequence, start, step);
    EXPECT_TRUE(test::CheckModelInvariants(project_));
    return result;
  }
  void SelectOnly(SelectionIdSet ids) {
    project_.selection.SetSelection(SelectionEntityKind::kCue, std::move(ids), "", "");
  }

  ShowProject project_ = NumberingShow();
  ModelMutationContext context_{project_, test::NumberedProductIds()};
};

TEST_F(RenumberSelectedCuesTest, StepsFromTheStartNumber) {
  struct Case {
    const char* name;
    double start;
    std::optional<double> step;
    std::optional<CuePresetKind> kind;
    std::vector<double> numbers;
  };
  // A numeric step is added to the previous number, while a preset moves to the next multiple of
  // its step. From 1.25, a step of 0.5 gives 1.75 and 2.25, but the half preset gives 1.5 and 2;
  // from 3, the ten preset gives 10 and 20.
  const Case cases[] = {
      {"step 0.5", 1.25, 0.5, std::nullopt, {1.25, 1.75, 2.25}},
      {"preset 0.5 falls on the grid",
       1.25,
       std::nullopt,
       CuePresetKind::kStepHalf,
       {1.25, 1.5, 2}},
      {"preset 0.1", 1.0, std::nullopt, CuePresetKind::kStepTenth, {1, 1.1, 1.2}},
      {"step 0.0005 rounds to 0.001", 4.0, 0.0005, std::nullopt, {4, 4.001, 4.002}},
      {"preset 10", 3.0, std::nullopt, CuePresetKind::kStepTen, {3, 10, 20}},
      // 9999.799 + 2 * 0.1 is 9999.999000000002 before rounding.
      {"step 0.1 up to the last number",
       9999.799,
       0.1,
       std::nullopt,
       {9999.799, 9999.899, 9999.999}},
  };
  for (const Case& c : cases) {
    // Each case needs the original numbers. Replacing the project also replaces its selection and
    // leaves the context describing the old cues, so both are set up again.
    project_ = NumberingShow();
    context_ = ModelMutationContext(project_, test::NumberedProductIds());
    SelectOnly({"cue-1", "cue-2", "cue-3", "cue-9"});
    const CueRenumberResult result =
        c.kind ? Renumber(c.start, *c.kind) : Renumber(c.start, c.step);
    EXPECT_TRUE(result.changed) << c.name << ": " << result.status;
    EXPECT_EQ(result.sequenceId, "seq-1") << c.name;
    EXPECT_EQ(test::CueNumbersOf(project_.sequences[0]), c.numbers) << c.name;
    EXPECT_EQ(test::CueIdsOf(project_.sequences[0]),
              (std::vector<std::string>{"cue-1", "cue-2", "cue-3"}))
        << c.name;
    EXPECT_EQ(test::CueNumbersOf(project_.sequences[1]), (std::vector<double>{5})) << c.name;
  }
}

TEST_F(RenumberSelectedCuesTest, ListsEveryCollectedCueAndRemembersTheSelection) {
  const CueRenumberResult result = Renumber(1.0, 1.0);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.status, "Cue numbers unchanged");
  // Here the collected cues are listed even though none changed, unlike an explicit plan, which
  // lists just the changed ones. The remembered cue is also updated without a number change.
  EXPECT_EQ(result.renumberedCueIds, (std::vector<std::string>{"cue-1", "cue-2", "cue-3"}));
  EXPECT_EQ(project_.sequences[0].rememberedCueId, "cue-2");

  SelectOnly({"cue-3"});
  // A single cue takes the start number, so the missing step does no harm; with three cues it is
  // an error.
  const CueRenumberResult single = Renumber(6.5, std::optional<double>());
  EXPECT_EQ(single.status, "Renumbered cue to 6.5");
  EXPECT_EQ(single.renumberedCueIds, (std::vector<std::string>{"cue-3"}));
}

TEST_F(RenumberSelectedCuesTest, RefusesBadStartsAndSteps) {
  struct Case {
    const char* name;
    double start;
    std::optional<double> step;
    std::string sequence;
    std::string status;
  };
  // 0.0004 rounds to 0 and so is below the smallest step. From 9999 a step of 1 would put the
  // second cue at 10000. A bad start is reported before an unknown sequence. The last row
  // succeeds: it reaches only cue-9, which takes 4.
  const Case cases[] = {
      {"no step", 1.0, std::nullopt, "seq-1", "Invalid step"},
      {"step 0", 1.0, 0.0, "seq-1", "Invalid step"},
      {"step NaN", 1.0, kNaN, "seq-1", "Invalid step"},
      {"step 0.0004", 1.0, 0.0004, "seq-1", "Step must be at least 0.001"},
      {"past the last number", 9999.0, 1.0, "seq-1", kCueNumberRangeText},
      {"start before sequence", 0.0, 1.0, "seq-404", kCueNumberRangeText},
      {"unknown sequence", 1.0, 1.0, "seq-404", "Select a Sequence first"},
      {"other sequence", 4.0, 1.0, "seq-2", "Renumbered cue to 4"},
  };
  for (const Case& c : cases) {
    const CueRenumberResult result = Renumber(c.start, c.step, c.sequence);
    EXPECT_EQ(result.status, c.status) << c.name;
    if (c.sequence == "seq-1") {
      EXPECT_FALSE(result.changed) << c.name;
      EXPECT_EQ(test::CueNumbersOf(project_.sequences[0]), (std::vector<double>{1, 2, 3}))
          << c.name;
    }
  }
  EXPECT_EQ(Renumber(1.0, CuePresetKind::kAuto).status, "Invalid step");
  // With only cue-9 selected, nothing is left to collect for seq-1.
  SelectOnly({"cue-9"});
  EXPECT_EQ(Renumber(1.0, 1.0).status, "Select cue(s) to renumber");
}

}  // namespace
}  // namespace vlt3
