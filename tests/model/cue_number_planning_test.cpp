/*
 * Checks how free cue numbers are found for inserting, pasting and renumbering, on a grid of
 * thousandths. Tables pin the rules case by case, then two seeded random tests cover crowded
 * sequences. The first checks properties a plan must have, such as ascending order inside the gap;
 * the second demands the same result as an integer restatement of the paste rules in the
 * thousandths namespace. The closing tests cover the order of selected ids and suffix matching.
 */
#include "model/cue_number_planning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/show_fixture.h"
#include "model/validation_policies.h"

namespace vlt3 {
namespace {

// Ids count from 1 in the order given, so numbers[i] belongs to "cue-<i+1>". The random test
// relies on this to turn an index into an id.
ShowProject WithCues(std::vector<double> numbers) {
  ShowProject project = ShowProject::CreateEmpty();
  std::vector<std::pair<std::string, double>> cues;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    cues.emplace_back("cue-" + std::to_string(i + 1), numbers[i]);
  }
  test::AddSequence(project, "seq-1", std::move(cues));
  return project;
}

TEST(CueNumberPlanningTest, InsertAfterTheSelection) {
  struct Case {
    const char* name;
    std::vector<double> cues;
    SelectionIdSet selected;
    std::optional<double> expected;
  };
  // After 2 the next whole number is taken by cue 3, so a tenth is tried and gives 2.1. Between 1
  // and 1.001 no thousandth is free, and after 9999.999 the range is used up; both give no number.
  const Case cases[] = {
      {"between", {1, 2, 3}, {"cue-2"}, 2.1},
      {"after the last", {1, 2, 3}, {"cue-3"}, 4.0},
      {"nothing selected", {1, 2, 3}, {}, 4.0},
      {"empty sequence", {}, {}, 1.0},
      {"no room", {1, 1.001}, {"cue-1"}, std::nullopt},
      {"past the last number", {9999.999}, {"cue-1"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const ShowProject project = WithCues(c.cues);
    EXPECT_EQ(PlanCueInsertNumberAfterSelection(project, "seq-1", c.selected), c.expected)
        << c.name;
  }
  const ShowProject project = WithCues({1, 2});
  // An empty selection means append in a sequence that exists, but an unknown sequence gives no
  // plan at all.
  EXPECT_EQ(PlanCueInsertNumberAfterSelection(project, "seq-404", {}), std::nullopt);
  EXPECT_EQ(PlanPastedCueNumbers(project, "seq-404", {}, {1.0}), std::nullopt);
  EXPECT_EQ(PlanCueAtEndIntegerNumber(project.sequences[0]), 3.0);
  // Only a selection holding the last cue counts as at the end; an empty one does not, even though
  // an insert would then append.
  EXPECT_TRUE(IsCueSelectionAtSequenceEnd(project, "seq-1", {"cue-2"}));
  EXPECT_FALSE(IsCueSelectionAtSequenceEnd(project, "seq-1", {"cue-1"}));
  EXPECT_FALSE(IsCueSelectionAtSequenceEnd(project, "seq-1", {}));
  EXPECT_FALSE(IsCueSelectionAtSequenceEnd(project, "seq-404", {"cue-2"}));
  EXPECT_FALSE(IsCueSelectionAtSequenceEnd(project, "", {"cue-2"}));
}

TEST(CueNumberPlanningTest, RenumberStartPresets) {
  const ShowProject project = WithCues({1, 2.35, 3});
  struct Case {
    SelectionIdSet selected;
    CueRenumberStartPreset preset;
    std::optional<double> expected;
  };
  // The presets count on from the cue before the first selected one. For cue-3 that is 2.35,
  // giving 3, 2.4, 2.36 and 2.351; cue-1 has none before it, so they count from 0. kCustom returns
  // the first selected cue's own number.
  const Case cases[] = {
      {{"cue-3"}, CueRenumberStartPreset::kNextWholeNumber, 3.0},
      {{"cue-3"}, CueRenumberStartPreset::kNextTenth, 2.4},
      {{"cue-3"}, CueRenumberStartPreset::kNextHundredth, 2.36},
      {{"cue-3"}, CueRenumberStartPreset::kNextThousandth, 2.351},
      {{"cue-3"}, CueRenumberStartPreset::kCustom, 3.0},
      {{"cue-1", "cue-3"}, CueRenumberStartPreset::kNextWholeNumber, 1.0},
      {{"cue-1"}, CueRenumberStartPreset::kNextTenth, 0.1},
      {{"cue-1"}, CueRenumberStartPreset::kNextHundredth, 0.01},
      {{"cue-1"}, CueRenumberStartPreset::kNextThousandth, 0.001},
      {{"cue-1"}, CueRenumberStartPreset::kCustom, 1.0},
      {{"cue-1"}, static_cast<CueRenumberStartPreset>(5), std::nullopt},
      {{}, CueRenumberStartPreset::kCustom, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> start =
        ResolveCueRenumberStartPreset(project, "seq-1", c.selected, c.preset);
    // Stops on a mismatch, so the expected value can be dereferenced below whenever a start was
    // returned.
    ASSERT_EQ(start.has_value(), c.expected.has_value()) << static_cast<int>(c.preset);
    if (start) {
      EXPECT_DOUBLE_EQ(*start, *c.expected) << static_cast<int>(c.preset);
    }
  }
  EXPECT_EQ(
      ResolveCueRenumberStartPreset(project, "seq-404", {"cue-1"}, CueRenumberStartPreset::kCustom),
      std::nullopt);
}

TEST(CueNumberPlanningTest, PasteTriesRelativeThenSteppedThenTheEnd) {
  struct Case {
    const char* name;
    std::vector<double> cues;
    SelectionIdSet selected;
    std::vector<double> offsets;
    std::optional<std::vector<double>> numbers;
    // Compared only when a plan exists; the 0 in the cases without one is filler.
    std::int32_t placement;
  };
  // Offsets 0.5 and 1.5 are added to the anchor's whole number 2, and 2.5 and 3.5 fit below 5.
  // Offsets 0 and 1 fail there, since 2 is not above the anchor and 3 is taken, so steps of a
  // tenth are used. With no gap at all the pattern moves behind the highest cue. Without a
  // selection it counts from 0 and may repeat existing numbers.
  const Case cases[] = {
      {"relative", {1, 2, 5}, {"cue-2"}, {0.5, 1.5}, std::vector<double>{2.5, 3.5}, 0},
      {"stepped", {1, 2, 3}, {"cue-2"}, {0, 1}, std::vector<double>{2.1, 2.2}, 1},
      {"at the end", {1, 1.001}, {"cue-1"}, {0, 1}, std::vector<double>{2, 3}, 2},
      {"relative without selection", {1, 2, 3}, {}, {0, 1}, std::vector<double>{1, 2}, 0},
      {"coinciding offsets", {1, 2, 3}, {}, {0, 0}, std::nullopt, 0},
      {"no offsets", {1}, {}, {}, std::nullopt, 0},
      {"no room anywhere", {9999.9}, {"cue-1"}, {0, 0.3, 0.6}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const ShowProject project = WithCues(c.cues);
    const std::optional<PastedCueNumberPlan> plan =
        PlanPastedCueNumbers(project, "seq-1", c.selected, c.offsets);
    ASSERT_EQ(plan.has_value(), c.numbers.has_value()) << c.name;
    if (plan) {
      EXPECT_EQ(plan->numbers, *c.numbers) << c.name;
      EXPECT_EQ(plan->placement, c.placement) << c.name;
    }
  }
}

// Random sequences crowded at both ends of the number range: whatever a plan proposes must be
// valid three-decimal numbers, ascending, clear of the existing cues where its placement says so.
TEST(CueNumberPlanningTest, RandomPlansStayInsideTheirGap) {
  std::mt19937 rng(20261215);
  // The engine's output is fixed by the standard, so seed and modulo give the same draws with
  // every standard library.
  const auto below = [&](unsigned n) { return static_cast<int>(rng() % n); };
  const auto pick = [&] {
    // The four equally likely ranges are 0.001 to 3.000, 9997.000 to 9999.999, the whole numbers 1
    // to 20, and the full range.
    switch (below(4)) {
      case 0:
        return (1 + below(3000)) / 1000.0;
      case 1:
        return 9999.999 - below(3000) / 1000.0;
      case 2:
        return 1.0 + below(20);
      default:
        return (1 + below(9999999)) / 1000.0;
    }
  };
  // The tolerance is needed because most thousandths have no exact double, so n * 1000 can miss
  // the whole number slightly.
  const auto onGrid = [](double n) {
    return IsValidCueNumber(n) && std::fabs(n * 1000.0 - std::round(n * 1000.0)) < 1e-6;
  };
  for (int round = 0; round < 3000; ++round) {
    // The set sorts the numbers, so the ids rise with them and the last selected index is also the
    // highest selected number.
    std::set<double> distinct;
    for (int i = below(6); i > 0; --i) {
      distinct.insert(pick());
    }
    const std::vector<double> numbers(distinct.begin(), distinct.end());
    ShowProject project = WithCues(numbers);
    SelectionIdSet selected;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (below(3) == 0) {
        selected.insert("cue-" + std::to_string(i + 1));
        last = i;
      }
    }
    const double anchor = last ? numbers[*last] : 0.0;
    const bool hasNext = last && *last + 1 < numbers.size();
    const double next = hasNext ? numbers[*last + 1] : 0.0;
    const double highest = numbers.empty() ? 0.0 : numbers.back();
    SCOPED_TRACE(testing::Message() << "round " << round);

    if (const std::optional<double> n =
            PlanCueInsertNumberAfterSelection(project, "seq-1", selected)) {
      EXPECT_TRUE(onGrid(*n)) << *n;
      // Without a selection the insert appends, so it must clear the highest cue instead of the
      // anchor. The margin of 1e-9 is far below one step of 0.001.
      EXPECT_GT(*n, (last ? anchor : highest) + 1e-9);
      EXPECT_TRUE(!hasNext || *n < next - 1e-9) << *n;
    }

    std::set<double> copied;
    for (int i = 1 + below(4); i > 0; --i) {
      copied.insert(pick());
    }
    std::vector<double> offsets;
    for (const double number : copied) {
      // Offsets are taken from the whole number under the lowest copied cue, which keeps its
      // decimals: copies 2.5 and 4 give 0.5 and 2.
      offsets.push_back(number - std::floor(*copied.begin()));
    }
    const std::optional<PastedCueNumberPlan> plan =
        PlanPastedCueNumbers(project, "seq-1", selected, offsets);
    // Having no plan is a valid outcome here; whether it is the right one is decided by the
    // comparison test further down.
    if (!plan) {
      continue;
    }
    ASSERT_EQ(plan->numbers.size(), offsets.size());
    // A plan at the end must clear the highest cue, the other placements only the anchor, and
    // those must also stay below the next cue.
    double previous = plan->placement == kPastePlacementAtEnd ? highest : anchor;
    for (const double n : plan->numbers) {
      EXPECT_TRUE(onGrid(n)) << n;
      EXPECT_GT(n, previous + 1e-9);
      EXPECT_TRUE(plan->placement == kPastePlacementAtEnd || !hasNext || n < next - 1e-9) << n;
      previous = n;
    }
    // Stepping needs a selected cue to start from.
    EXPECT_TRUE(plan->placement != kPastePlacementStepped || last.has_value());
  }
}

// The paste rules restated over whole thousandths, where no rounding can blur a gap of one
// step: random sequences crowded at the ends of the range, in any stored order, must get the same
// placement and the same numbers, including no plan where the restatement finds none.
namespace thousandths {

constexpr long kLast = 9999999;

bool Valid(long n) { return n >= 1 && n <= kLast; }

// Finds the next number after a and below b, or -1 if there is none; a b that is not above a means
// no upper bound. For 2000 and 3000 the next whole number is taken, so the smaller steps lead to
// 2100.
long Between(long a, long b) {
  const bool hasUpper = b > 0 && b > a;
  const long whole = (a / 1000 + 1) * 1000;
  if ((!hasUpper || whole < b) && Valid(whole)) {
    return whole;
  }
  // Starts with the finest decimal place that a already uses: 2350 steps by 10 and 2351 by 1.
  long step = a % 10 != 0 ? 1 : a % 100 != 0 ? 10 : a % 1000 != 0 ? 100 : 1000;
  // Reached only when the next whole number is beyond the range: 9999500 still has room for
  // 9999600.
  if (!hasUpper) {
    return Valid(a + step) ? a + step : -1;
  }
  // Each round tries a step ten times finer. From 5000 towards 5002 only the step of 1 fits,
  // giving 5001; towards 5001 none does.
  for (; step >= 1; step /= 10) {
    if (a + step < b && Valid(a + step)) {
      return a + step;
    }
  }
  return -1;
}

// Both bounds are exclusive and the numbers must rise strictly, so repeated or descending offsets
// fail, as does an empty list.
bool Fit(const std::vector<long>& numbers, long anchor, std::optional<long> upper) {
  std::set<long> distinct(numbers.begin(), numbers.end());
  long previous = anchor;
  for (const long n : numbers) {
    if (!Valid(n) || n <= previous || (upper && n >= *upper)) {
      return false;
    }
    previous = n;
  }
  return !numbers.empty() && distinct.size() == numbers.size();
}

// Returns the numbers with their placement: 0 relative, 1 stepped, 2 at the end. The first that
// fits wins, so the order of the attempts is part of the rule. The cues must be ascending, because
// the neighbour and the highest cue are read by position.
std::optional<std::pair<std::vector<long>, int>> Plan(const std::vector<long>& cues,
                                                      std::optional<std::size_t> last,
                                                      const std::vector<long>& offsets) {
  const long anchor = last ? cues[*last] : 0;
  std::optional<long> upper;
  if (last && *last + 1 < cues.size()) {
    upper = cues[*last + 1];
  }
  const auto shifted = [&](long base) {
    std::vector<long> numbers;
    for (const long offset : offsets) {
      numbers.push_back(base + offset);
    }
    return numbers;
  };
  // Tries the anchor's own whole number, then the next one. For anchor 2350 an offset of 100 gives
  // 2100, which is too low, and then 3100.
  for (const long base : {anchor / 1000 * 1000, anchor / 1000 * 1000 + 1000}) {
    if (Fit(shifted(base), anchor, upper)) {
      return std::pair(shifted(base), 0);
    }
  }
  if (last) {
    std::vector<long> numbers;
    // Each number found is the lower bound for the next, so 2000 before 3000 yields 2100, then
    // 2200. Only the count of offsets matters here, not their values.
    for (long previous = anchor; numbers.size() < offsets.size();) {
      previous = Between(previous, upper.value_or(-1));
      if (!Valid(previous) || (upper && previous >= *upper)) {
        break;
      }
      numbers.push_back(previous);
    }
    if (numbers.size() == offsets.size() && Fit(numbers, anchor, upper)) {
      return std::pair(numbers, 1);
    }
  }
  const long highest = cues.empty() ? 0 : cues.back();
  // The first whole number above the highest cue, or 1000 in an empty sequence; 1001 gives 2000.
  const long end = (highest / 1000 + 1) * 1000;
  if (Valid(end) && Fit(shifted(end), highest, std::nullopt)) {
    return std::pair(shifted(end), 2);
  }
  return std::nullopt;
}

}  // namespace thousandths

TEST(CueNumberPlanningTest, RandomPastePlansMatchTheRulesOverWholeThousandths) {
  std::mt19937 rng(20261216);
  const auto below = [&](unsigned n) { return static_cast<long>(rng() % n); };
  const auto pick = [&]() -> long {
    switch (below(5)) {
      case 0:
        return 1 + below(3000);
      case 1:
        return thousandths::kLast - below(3000);
      case 2:
        return 1000 * (1 + below(20));
      case 3:
        return 5000 + below(40);  // neighbours one step apart
      default:
        return 1 + below(thousandths::kLast);
    }
  };
  for (int round = 0; round < 20000; ++round) {
    std::set<long> distinct;
    for (long i = below(7); i > 0; --i) {
      distinct.insert(pick());
    }
    const std::vector<long> cues(distinct.begin(), distinct.end());
    std::vector<std::pair<std::string, double>> stored;
    for (std::size_t i = 0; i < cues.size(); ++i) {
      stored.emplace_back("cue-" + std::to_string(i + 1), static_cast<double>(cues[i]) / 1000.0);
    }
    // The ids were assigned in ascending order before the shuffle, so they still match the indexes
    // in cues while the stored order is arbitrary.
    std::shuffle(stored.begin(), stored.end(), rng);
    ShowProject project = ShowProject::CreateEmpty();
    test::AddSequence(project, "seq-1", std::move(stored));
    SelectionIdSet selected;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < cues.size(); ++i) {
      if (below(3) == 0) {
        selected.insert("cue-" + std::to_string(i + 1));
        last = i;
      }
    }
    std::vector<long> offsets;
    for (long offset = below(1000), i = 1 + below(4); i > 0; --i) {
      offsets.push_back(offset);
      // One offset in six repeats the one before, which rules out the relative and end placements;
      // the others grow by up to 10 or up to 2000 steps.
      offset += below(6) == 0 ? 0 : below(2) == 0 ? 1 + below(10) : 1 + below(2000);
    }
    // Two or more reversed offsets can no longer fit as a pattern, but stepping may still place
    // them.
    if (below(10) == 0) {
      std::reverse(offsets.begin(), offsets.end());
    }
    std::vector<double> relative;
    for (const long offset : offsets) {
      relative.push_back(static_cast<double>(offset) / 1000.0);
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    const auto expected = thousandths::Plan(cues, last, offsets);
    const std::optional<PastedCueNumberPlan> plan =
        PlanPastedCueNumbers(project, "seq-1", selected, relative);
    ASSERT_EQ(plan.has_value(), expected.has_value());
    if (!plan) {
      continue;
    }
    EXPECT_EQ(plan->placement, expected->second);
    std::vector<double> numbers;
    for (const long n : expected->first) {
      numbers.push_back(static_cast<double>(n) / 1000.0);
    }
    // An exact comparison: the planner has to return the same doubles as dividing whole
    // thousandths by 1000.
    EXPECT_EQ(plan->numbers, numbers);
  }
}

TEST(CueNumberPlanningTest, OrderedSelectedCueIdsFollowNumbersThenStoredOrder) {
  ShowProject project = ShowProject::CreateEmpty();
  // The numbers of b and c differ by 5e-10 and count as equal, so b stays ahead because it is
  // stored first.
  test::AddSequence(project, "seq-1", {{"a", 3}, {"b", 2.0000000005}, {"c", 2}, {"d", 1}});
  test::AddSequence(project, "seq-2", {{"e", 9}, {"f", 4}});
  const SelectionIdSet all = {"a", "b", "c", "d", "e", "f", "gone"};
  EXPECT_EQ(OrderedSelectedCueIds(project, "seq-1", all),
            (std::vector<std::string>{"d", "b", "c", "a"}));
  // An empty sequence id takes in the cues of both sequences, while an unknown id below gives
  // none. The missing "gone" is left out either way.
  EXPECT_EQ(OrderedSelectedCueIds(project, "", all),
            (std::vector<std::string>{"d", "b", "c", "a", "f", "e"}));
  EXPECT_TRUE(OrderedSelectedCueIds(project, "seq-404", all).empty());
}

// Case matters, an empty suffix matches, and a suffix longer than the text is simply no match.
TEST(CueNumberPlanningTest, EndsWithComparesBytes) {
  EXPECT_TRUE(EndsWith("Show copy", " copy"));
  EXPECT_TRUE(EndsWith("copy", ""));
  EXPECT_FALSE(EndsWith("Show Copy", " copy"));
  EXPECT_FALSE(EndsWith("py", "copy"));
}

}  // namespace
}  // namespace vlt3
