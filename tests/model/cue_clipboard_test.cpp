/*
 * Checks copying selected cues into a clipboard payload and pasting a payload into a sequence. A
 * copy stores each number as an offset from a whole base; a paste plans numbers from the target's
 * selection, adds a cue where the number is free and selects the cue already there where it is
 * not. The paste tests run through the plain form and the form with a ModelMutationContext, by way
 * of one fixture that checks the invariants after each paste. The last test compares random pastes
 * with a number plan worked out beforehand.
 */
#include "model/cue_clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/cue_listing.h"
#include "model/cue_number_planning.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// seq-2 holds x so that a test can select a cue outside the sequence it copies from. x also adds
// one to the CountCues() total.
ShowProject WithCues(std::vector<std::pair<std::string, double>> cues) {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1", std::move(cues));
  test::AddSequence(project, "seq-2", {{"x", 5.75}});
  return project;
}

CueClipboardItem Item(double relativeNumber) {
  CueClipboardItem item;
  item.relativeNumber = relativeNumber;
  return item;
}

CueClipboardPayload Payload(std::vector<double> offsets) {
  CueClipboardPayload payload;
  for (const double offset : offsets) {
    payload.items.push_back(Item(offset));
  }
  return payload;
}

// The base is the lowest selected number rounded down: 5.5 gives 5, so b is stored as 0.5 and a,
// at 7, as 2. Items come in number order, b before a, although a is the primary cue. x is selected
// too but belongs to seq-2, which leaves two items.
TEST(CueClipboardTest, CopiesOffsetsFromAWholeBase) {
  ShowProject project = WithCues({{"a", 7}, {"b", 5.5}, {"c", 12}});
  Cue& b = *FindCue(project, "b");
  b.name = "Cue 5.5";  // the default name, never set by the user
  b.fade = 2.0;        // a fade nobody marked as authored
  project.selection.SetSelection(SelectionEntityKind::kCue, {"a", "b", "x"}, "a", "a");
  CueClipboardPayload payload = BuildCueClipboardPayload(project, project.selection, "seq-1");
  EXPECT_EQ(payload.baseNumber, 5.0);
  ASSERT_EQ(payload.items.size(), 2u);
  EXPECT_EQ(payload.items[0].relativeNumber, 0.5);
  EXPECT_EQ(payload.items[1].relativeNumber, 2.0);
  // The fade counts as authored because of its value, even without a flag on the cue. The name
  // does not, since it equals the default for 5.5, though its text is still copied.
  EXPECT_EQ(payload.items[0].authoredFields, (AuthoredFieldSet{"fade"}));
  EXPECT_EQ(payload.items[0].name, "Cue 5.5");

  project.selection.SetSingle(SelectionEntityKind::kCue, "c");
  payload = BuildCueClipboardPayload(project, project.selection, "seq-1");
  EXPECT_EQ(payload.baseNumber, 12.0);
  ASSERT_EQ(payload.items.size(), 1u);
  EXPECT_EQ(payload.items[0].relativeNumber, 0.0);

  project.selection.SetSingle(SelectionEntityKind::kCue, "x");
  EXPECT_TRUE(BuildCueClipboardPayload(project, project.selection, "seq-1").items.empty());
  EXPECT_TRUE(BuildCueClipboardPayload(project, project.selection, "").items.empty());
}

// Pastes through the plain or the context form.
class CuePasteTest : public ::testing::TestWithParam<bool> {
 protected:
  // The invariants are checked here and not in the tests, so refused pastes are covered as well as
  // those that change the project.
  CuePasteResult Paste(ShowProject& project, const CueClipboardPayload& payload,
                       const std::string& sequence = "seq-1") {
    CuePasteResult result;
    if (GetParam()) {
      ModelMutationContext context(project, ids_);
      result = PasteCueClipboardPayload(project, context, project.selection, sequence, payload);
    } else {
      result = PasteCueClipboardPayload(project, project.selection, sequence, payload);
    }
    EXPECT_TRUE(test::CheckModelInvariants(project));
    return result;
  }

  // One counter for every context of a test, so ids stay unique across pastes.
  ProductIdGenerator ids_ = test::NumberedProductIds();
};

// From b at 2, offsets 0.5 and 1.5 give 2.5 and 3.5, both free before 5 (placement 0). Offsets 0
// and 1 would land on 2 and 3, which are taken, so steps of 0.1 give 2.1 and 2.2 (placement 1).
// Between 1 and 1.001 there is no room at three decimals, so the cues go past the last one, to 2
// and 3 (placement 2).
TEST_P(CuePasteTest, PlacesNumbersAfterTheSelection) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> cues;
    SelectionIdSet selected;
    std::vector<double> offsets;
    std::vector<double> after;
    std::int32_t placement;
    std::size_t pasted;
    // Counts reused cues too: pasting onto 1, 2 and 3 where 1 and 3 exist adds one cue and selects
    // three.
    std::size_t selectedCount;
  };
  const Case cases[] = {
      {"relative", {{"a", 1}, {"b", 2}, {"c", 5}}, {"b"}, {0.5, 1.5}, {1, 2, 2.5, 3.5, 5}, 0, 2, 2},
      {"stepped", {{"a", 1}, {"b", 2}, {"c", 3}}, {"b"}, {0, 1}, {1, 2, 2.1, 2.2, 3}, 1, 2, 2},
      {"at the end", {{"a", 1}, {"b", 1.001}}, {"a"}, {0, 1}, {1, 1.001, 2, 3}, 2, 2, 2},
      {"onto existing cues", {{"a", 1}, {"c", 3}}, {}, {0, 1, 2}, {1, 2, 3}, 0, 1, 3},
      {"only existing cues", {{"a", 1}, {"b", 2}}, {}, {0, 1}, {1, 2}, 0, 0, 2},
  };
  for (const Case& c : cases) {
    ShowProject project = WithCues(c.cues);
    for (Cue& cue : project.sequences[0].cues) {
      cue.name = "Kept " + cue.id;
    }
    project.selection.SetSelection(SelectionEntityKind::kCue, c.selected, "", "");
    // An event is selected as well, to show that a paste drops that selection. The cue selection
    // set just before stays in place and still steers the plan.
    project.selection.SetSingle(SelectionEntityKind::kEvent, "evt-1");
    CueClipboardPayload payload = Payload(c.offsets);
    for (CueClipboardItem& item : payload.items) {
      item.name = "Pasted";
      // The flag marks the name as one to restore. A default name without it gives way to the
      // default for the new number, as CarriesTheCopiedProperties shows.
      item.authoredFields = {"name"};
    }
    const CuePasteResult result = Paste(project, payload);
    EXPECT_EQ(test::CueNumbersOf(project.sequences[0]), c.after) << c.name;
    EXPECT_EQ(result.placement, c.placement) << c.name;
    EXPECT_EQ(result.pastedCueIds.size(), c.pasted) << c.name;
    EXPECT_EQ(result.selectedCueIds.size(), c.selectedCount) << c.name;
    EXPECT_EQ(result.changed, c.pasted > 0) << c.name;
    for (const Cue& cue : project.sequences[0].cues) {
      const bool pasted = std::find(result.pastedCueIds.begin(), result.pastedCueIds.end(),
                                    cue.id) != result.pastedCueIds.end();
      EXPECT_EQ(cue.name, pasted ? "Pasted" : "Kept " + cue.id) << c.name;
    }
    const SelectionModel& selection = project.selection;
    EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kCue),
              SelectionIdSet(result.selectedCueIds.begin(), result.selectedCueIds.end()))
        << c.name;
    EXPECT_EQ(selection.PrimaryId(SelectionEntityKind::kCue), result.selectedCueIds.front())
        << c.name;
    EXPECT_EQ(selection.PrimaryId(SelectionEntityKind::kSequence), "seq-1") << c.name;
    EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kEvent).empty()) << c.name;
  }
}

// The pastes build on each other in one project. With nothing selected, offsets count from 1: the
// first paste adds cue 2 and reuses 1 and 3, the next finds 1 and adds nothing, and the third adds
// 1.5 and 1.7.
TEST_P(CuePasteTest, ReportsWhatItDid) {
  ShowProject project = WithCues({{"a", 1}, {"c", 3}});
  const bool context = GetParam();
  EXPECT_EQ(Paste(project, Payload({0, 1, 2})).message,
            context ? "Pasted cues" : "Pasted 1 cue(s); selected 2 existing cue(s)");
  // A paste leaves its cues selected, and the next one would plan its numbers from them, so the
  // selection is cleared in between.
  project.selection.Clear(SelectionEntityKind::kCue);
  EXPECT_EQ(Paste(project, Payload({0})).message, context ? "Selected cues" : "Selected cue");
  project.selection.Clear(SelectionEntityKind::kCue);
  EXPECT_EQ(Paste(project, Payload({0.5, 0.7})).message,
            context ? "Pasted cues" : "Pasted 2 cue(s)");
  project.selection.Clear(SelectionEntityKind::kCue);
  // Two items with the same offset cannot both have a number, so the whole paste is refused.
  EXPECT_EQ(Paste(project, Payload({0, 0})).message, "Couldn't paste cues here");
  EXPECT_EQ(Paste(project, Payload({})).message, "Cue clipboard is empty");
  EXPECT_EQ(Paste(project, Payload({0}), "seq-404").message, "Select a Sequence first");

  // The plain form names the faulty field for a bad number, name or command, while the context
  // form answers all three with one text.
  CueClipboardPayload bad = Payload({kNaN});
  EXPECT_EQ(Paste(project, bad).message,
            context ? "Invalid Cue clipboard payload" : "Invalid clipboard cue number");
  bad = Payload({0});
  bad.items[0].name = "a|b";
  EXPECT_EQ(Paste(project, bad).message,
            context ? "Invalid Cue clipboard payload" : "Invalid clipboard cue name");
  bad = Payload({0});
  bad.items[0].command = "Go\t1";
  EXPECT_EQ(Paste(project, bad).message,
            context ? "Invalid Cue clipboard payload" : "Invalid clipboard cue command");
  // Five cues in seq-1 (1, 1.5, 1.7, 2 and 3) and x in seq-2: the refused pastes added none.
  EXPECT_EQ(project.CountCues(), 6u);
}

// Copied from base 5, the cues have offsets 0.5 and 2, so from t at 1 they land on 1.5 and 3.
TEST_P(CuePasteTest, CarriesTheCopiedProperties) {
  ShowProject source = WithCues({{"a", 5.5}, {"b", 7}});
  Cue& a = *FindCue(source, "a");
  a.name = "Cue 5.5";  // a stored default name
  a.fade = 2.0;
  a.delay = 1.0;
  a.delayOut = 3.0;
  Cue& b = *FindCue(source, "b");
  b.name = "Outro";
  b.trigger = CueTrigger::kTime;
  b.followTime = 4.0;
  b.command = "Go Exec 2";
  b.notes = "line one\nline two";
  b.authoredFields = {"name", "trigger", "followTime", "command", "notes"};
  source.selection.SetSelection(SelectionEntityKind::kCue, {"a", "b"}, "a", "a");
  const CueClipboardPayload payload = BuildCueClipboardPayload(source, source.selection, "seq-1");

  ShowProject target = WithCues({{"t", 1}});
  target.selection.SetSingle(SelectionEntityKind::kCue, "t");
  const CuePasteResult result = Paste(target, payload);
  ASSERT_EQ(result.pastedCueIds.size(), 2u);
  const Cue& first = *FindCue(target, result.pastedCueIds[0]);
  EXPECT_EQ(first.number, 1.5);
  // The stored name was the default for 5.5, so it is not carried over as text and the cue shows
  // the default for its new number.
  EXPECT_EQ(GetCueDisplayName(first), "Cue 1.5");
  EXPECT_EQ(first.fade, 2.0);
  // -1 stands for an out time that was not set; it stays that way although the fade beside it is
  // restored.
  EXPECT_EQ(first.fadeOut, -1.0);
  EXPECT_EQ(first.delay, 1.0);
  EXPECT_EQ(first.delayOut, 3.0);
  const Cue& second = *FindCue(target, result.pastedCueIds[1]);
  EXPECT_EQ(second.number, 3.0);
  EXPECT_EQ(GetCueDisplayName(second), "Outro");
  EXPECT_EQ(second.trigger, CueTrigger::kTime);
  EXPECT_EQ(second.followTime, 4.0);
  EXPECT_EQ(second.command, "Go Exec 2");
  EXPECT_EQ(second.notes, "line one\nline two");
  EXPECT_TRUE(IsAuthoredField(second.authoredFields, "followTime"));
}

// An item the paste could not carry over whole is refused before anything changes, rather than
// pasted without the value it cannot take.
TEST_P(CuePasteTest, RefusesItemsItCannotCarryWhole) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    void (*spoil)(CueClipboardItem&);
  };
  // Each case spoils one value. In the last one, the byte 0xC3 opens a two-byte UTF-8 character
  // whose second byte is absent.
  const Case cases[] = {
      {"fade", [](CueClipboardItem& i) { i.fade = kNaN; }},
      {"fade out", [](CueClipboardItem& i) { i.fadeOut = kInf; }},
      {"delay", [](CueClipboardItem& i) { i.delay = -kInf; }},
      {"delay out", [](CueClipboardItem& i) { i.delayOut = kNaN; }},
      {"follow time", [](CueClipboardItem& i) { i.followTime = kInf; }},
      {"trigger", [](CueClipboardItem& i) { i.trigger = static_cast<CueTrigger>(7); }},
      {"notes with a tab", [](CueClipboardItem& i) { i.notes = "a\tb"; }},
      {"notes cut inside a character", [](CueClipboardItem& i) { i.notes = "caf\xC3"; }},
  };
  for (const Case& c : cases) {
    ShowProject project = WithCues({{"a", 1}, {"b", 2}});
    project.selection.SetSingle(SelectionEntityKind::kCue, "a");
    // From a at 1 the items would get 1.5 and 1.7, both free before 2, so the numbers give no
    // cause for refusal. Just the second item is spoiled: a paste that checked each item while
    // adding it would already have left the first one behind.
    CueClipboardPayload payload = Payload({0.5, 0.7});
    for (CueClipboardItem& item : payload.items) {
      item.trigger = CueTrigger::kTime;
      item.authoredFields = {"fade", "fadeOut", "delay", "delayOut", "followTime", "notes"};
    }
    c.spoil(payload.items[1]);
    const CuePasteResult result = Paste(project, payload);
    EXPECT_EQ(result.message, "Invalid Cue clipboard payload") << c.name;
    EXPECT_FALSE(result.changed) << c.name;
    EXPECT_TRUE(result.pastedCueIds.empty()) << c.name;
    EXPECT_EQ(test::CueIdsOf(project.sequences[0]), (std::vector<std::string>{"a", "b"})) << c.name;
    EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kCue), "a") << c.name;
  }
}

// The five flags alone decide what a paste restores: values beside a missing flag are not taken.
TEST_P(CuePasteTest, RestoresPairsOnlyWhenFlagged) {
  struct Case {
    const char* name;
    AuthoredFieldSet flags;
    double fade, fadeOut, delay, delayOut;
  };
  // The item holds the same four values in each case, 2, 3, 1 and 4, and the flags alone differ.
  // One flag of a pair is enough to bring back both halves: fade alone restores 2 and 3, and so
  // does fadeOut alone. An unflagged pair ends at 0 and -1.
  const Case cases[] = {
      {"no flag", {}, 0, -1, 0, -1},
      {"fade flags", {"fade"}, 2, 3, 0, -1},
      {"fade out flag alone", {"fadeOut"}, 2, 3, 0, -1},
      {"delay flags", {"delay", "delayOut"}, 0, -1, 1, 4},
  };
  for (const Case& c : cases) {
    ShowProject project = WithCues({{"a", 1}});
    CueClipboardPayload payload = Payload({0.5});
    CueClipboardItem& item = payload.items[0];
    item.fade = 2;
    item.fadeOut = 3;
    item.delay = 1;
    item.delayOut = 4;
    item.authoredFields = c.flags;
    const CuePasteResult result = Paste(project, payload);
    ASSERT_EQ(result.pastedCueIds.size(), 1u) << c.name;
    const Cue& cue = *FindCue(project, result.pastedCueIds[0]);
    EXPECT_EQ(cue.fade, c.fade) << c.name;
    EXPECT_EQ(cue.fadeOut, c.fadeOut) << c.name;
    EXPECT_EQ(cue.delay, c.delay) << c.name;
    EXPECT_EQ(cue.delayOut, c.delayOut) << c.name;
    // The expected out time is -1 where the pair was not restored, so its sign tells whether the
    // cue should count as having authored times.
    EXPECT_EQ(IsCueFadeAuthored(cue) || IsCueFadeOutAuthored(cue), c.fadeOut >= 0) << c.name;
    EXPECT_EQ(IsCueDelayAuthored(cue) || IsCueDelayOutAuthored(cue), c.delayOut >= 0) << c.name;
  }
}

// Random payloads into crowded sequences: a paste never changes or drops a cue that was there,
// and every item ends at its planned number, either as a new cue carrying the item or as the cue
// already there, which is selected instead.
TEST_P(CuePasteTest, RandomPastesKeepEveryCueAndLandEveryItem) {
  // std::mt19937 yields the same values for a seed on every platform, and taking the remainder
  // keeps that true, which a standard distribution does not promise. A failing round therefore
  // comes back under the same number.
  std::mt19937 rng(20261216);
  const auto below = [&](unsigned n) { return static_cast<int>(rng() % n); };
  // Picks from crowded ranges: 0.001 to 3, 9997 to 9999.999 at the upper limit, whole numbers 1 to
  // 20, and 5 to 5.039, where cues lie so close that little room is left between them.
  const auto pick = [&] {
    switch (below(4)) {
      case 0:
        return (1 + below(3000)) / 1000.0;
      case 1:
        return (9999999 - below(3000)) / 1000.0;
      case 2:
        return 1.0 + below(20);
      default:
        return (5000 + below(40)) / 1000.0;
    }
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // The set drops repeated numbers and sorts the rest, so the ids c0, c1 and on follow the
    // number order.
    std::set<double> numbers;
    for (int i = below(7); i > 0; --i) {
      numbers.insert(pick());
    }
    std::vector<std::pair<std::string, double>> cues;
    for (const double number : numbers) {
      cues.emplace_back("c" + std::to_string(cues.size()), number);
    }
    ShowProject project = WithCues(cues);
    SelectionIdSet selected;
    for (const Cue& cue : project.sequences[0].cues) {
      if (below(3) == 0) {
        selected.insert(cue.id);
      }
    }
    project.selection.SetSelection(SelectionEntityKind::kCue, selected, "", "");
    for (Cue& cue : project.sequences[0].cues) {
      cue.name = "Kept " + cue.id;
      cue.authoredFields = {"name"};
      cue.command = "Go Exec 1";
    }
    CueClipboardPayload payload;
    // Offsets are counted in thousandths. The first is below 1, like that of a copied payload, and
    // about one step in six is 0, which gives two items the same offset.
    for (int offset = below(1000), i = 1 + below(4); i > 0; --i) {
      CueClipboardItem& item = payload.items.emplace_back();
      item.relativeNumber = offset / 1000.0;
      item.name = "Pasted " + std::to_string(i);
      item.authoredFields = {"name"};
      item.trigger = static_cast<CueTrigger>(below(3));
      item.notes = "from elsewhere";
      offset += below(6) == 0 ? 0 : 1 + below(1500);
    }
    const std::vector<Cue> before = project.sequences[0].cues;
    std::vector<double> offsets;
    for (const CueClipboardItem& item : payload.items) {
      offsets.push_back(item.relativeNumber);
    }
    // Planned before the paste, because the paste changes both the cues and the selection the plan
    // depends on.
    const std::optional<PastedCueNumberPlan> plan =
        PlanPastedCueNumbers(project, "seq-1", selected, offsets);
    const CuePasteResult result = Paste(project, payload);
    for (const Cue& old : before) {
      const Cue* now = FindCue(project, old.id);
      ASSERT_NE(now, nullptr) << old.id;
      EXPECT_EQ(now->number, old.number);
      EXPECT_EQ(now->name, old.name);
      EXPECT_EQ(now->command, old.command);
      // The items carry notes and the old cues have none, so notes here would mean that an item
      // was written into a cue it merely landed on.
      EXPECT_EQ(now->notes, "");
    }
    if (!plan) {
      EXPECT_EQ(result.message, "Couldn't paste cues here");
      EXPECT_EQ(project.sequences[0].cues.size(), before.size());
      continue;
    }
    EXPECT_EQ(project.sequences[0].cues.size(), before.size() + result.pastedCueIds.size());
    const std::set<std::string> pasted(result.pastedCueIds.begin(), result.pastedCueIds.end());
    std::vector<std::string> landed;
    for (std::size_t i = 0; i < payload.items.size(); ++i) {
      // The tolerance absorbs rounding in the doubles and is far smaller than the 0.001 between
      // neighbouring cue numbers.
      const auto at = std::find_if(
          project.sequences[0].cues.begin(), project.sequences[0].cues.end(),
          [&](const Cue& cue) { return std::fabs(cue.number - plan->numbers[i]) <= 1e-9; });
      ASSERT_NE(at, project.sequences[0].cues.end()) << plan->numbers[i];
      if (std::find(landed.begin(), landed.end(), at->id) == landed.end()) {
        landed.push_back(at->id);
      }
      if (pasted.contains(at->id)) {
        EXPECT_EQ(at->name, payload.items[i].name);
        EXPECT_EQ(at->trigger, payload.items[i].trigger);
        EXPECT_EQ(at->notes, payload.items[i].notes);
      }
    }
    EXPECT_EQ(result.selectedCueIds, landed);
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndContext, CuePasteTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Context" : "Plain"; });

}  // namespace
}  // namespace vlt3
