/*
 * Checks the plan that turns a start, a step and a count into cue numbers, first alone and then
 * against the real renumbering. A table of cases covers rounding, both ends of the range and
 * unusable steps, and requires a refused plan to leave the output vector as it was. The last test
 * then runs many starts, steps and counts through both the plan and RenumberSelectedCues on a
 * fresh project. There the numbers must agree exactly, and a refusal must change no cue.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "model/cue_numbering.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "popover/add_cues_popover.h"

namespace vlt3 {
namespace {

// For a refused plan numbers stays empty and is not compared. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits or underscores.
struct PlanCase {
  const char* name;
  double start;
  double step;
  std::uint64_t count;
  int result;
  std::vector<double> numbers;  // expected out on success
};

// GoogleTest finds this by its name and signature and prints the case's name in failures instead
// of a dump of its bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

class CueRenumberPreviewPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CueRenumberPreviewPlanTest, PlansOrRefusesLeavingOutUntouched) {
  const PlanCase& c = GetParam();
  // Two values that no case expects, so any write to the output on refusal shows.
  const std::vector<double> before = {42.0, 43.0};
  std::vector<double> out = before;
  ASSERT_EQ(BuildCueRenumberPreviewPlan(c.start, c.step, c.count, out), c.result);
  if (c.result != kCueRenumberPlanOk) {
    EXPECT_EQ(out, before);
    // An unchanged capacity shows that a refusal reserved no memory in the caller's vector, which
    // matters for counts near 2^64.
    EXPECT_EQ(out.capacity(), before.capacity());
    return;
  }
  ASSERT_EQ(out.size(), c.numbers.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_DOUBLE_EQ(out[i], c.numbers[i]) << i;
}

// Steps are rounded to thousandths before they are multiplied: 0.0015 becomes 0.002, so the third
// number is 1.004, while rounding only the sum would give 1.003. A step of 0.0004 rounds to zero
// and is refused. The highest number is 9999.999, so 9999.5 + 2 * 0.25 = 10000 is too large. With
// one cue the step is not used, and with none the start is not what decides the success shown
// here.
INSTANTIATE_TEST_SUITE_P(
    Plans, CueRenumberPreviewPlanTest,
    ::testing::Values(
        PlanCase{"HalfSteps", 1.0, 0.5, 3, kCueRenumberPlanOk, {1.0, 1.5, 2.0}},
        PlanCase{"StepRoundedUp", 1.0, 0.0015, 3, kCueRenumberPlanOk, {1.0, 1.002, 1.004}},
        PlanCase{"StepRoundsToZero", 1.0, 0.0004, 3, kCueRenumberPlanInvalidStep, {}},
        PlanCase{"ZeroStep", 1.0, 0.0, 3, kCueRenumberPlanInvalidStep, {}},
        PlanCase{"NaNStep", 1.0, kNaN, 3, kCueRenumberPlanInvalidStep, {}},
        PlanCase{"InfiniteStep", 1.0, kInf, 3, kCueRenumberPlanInvalidStep, {}},
        PlanCase{"PastTheTop", 9999.5, 0.25, 3, kCueRenumberPlanOutOfRange, {}},
        PlanCase{"StartZero", 0.0, 1.0, 3, kCueRenumberPlanOutOfRange, {}},
        PlanCase{"StartNaN", kNaN, 1.0, 3, kCueRenumberPlanOutOfRange, {}},
        PlanCase{"CountZero", 1.0, 1.0, 0, kCueRenumberPlanOk, {}},
        // 4 * 0.001 + 9999.995 is 9999.999000000002 before rounding.
        PlanCase{"TopBoundaryAfterRounding",
                 9999.995,
                 0.001,
                 5,
                 kCueRenumberPlanOk,
                 {9999.995, 9999.996, 9999.997, 9999.998, 9999.999}},
        PlanCase{"OneTooMany", 9999.995, 0.001, 6, kCueRenumberPlanOutOfRange, {}},
        PlanCase{"HugeStepSingleCue", 5.0, 1e300, 1, kCueRenumberPlanOk, {5.0}},
        // One cue is renumbered to the start whatever the step field holds.
        PlanCase{"NaNStepSingleCue", 5.0, kNaN, 1, kCueRenumberPlanOk, {5.0}},
        PlanCase{"ZeroStepSingleCue", 5.0, 0.0, 1, kCueRenumberPlanOk, {5.0}},
        PlanCase{"TinyStepSingleCue", 5.0, 0.0004, 1, kCueRenumberPlanOk, {5.0}},
        PlanCase{"HugeStepTwoCues", 5.0, 1e300, 2, kCueRenumberPlanOutOfRange, {}},
        PlanCase{"LargestCount", 1.0, 0.001, kMaxCount, kCueRenumberPlanOutOfRange, {}},
        PlanCase{"LargestCountTinyStart",
                 0.001,
                 0.001,
                 std::uint64_t{1} << 63,
                 kCueRenumberPlanOutOfRange,
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A count of zero is a success, so the old contents are replaced by an empty list, unlike a
// refusal, which keeps them.
TEST(CueRenumberPreviewPlanTest, CountZeroEmptiesTheOutVector) {
  std::vector<double> out = {1.0, 2.0};
  EXPECT_EQ(BuildCueRenumberPreviewPlan(1.0, 1.0, 0, out), kCueRenumberPlanOk);
  EXPECT_TRUE(out.empty());
}

// What the popover previews for a typed start and step is what renumbering that many selected
// cues then stores, and a refused preview is a renumbering that changes nothing.
TEST(CueRenumberPreviewPlanTest, PreviewMatchesWhatRenumberingStores) {
  // The values lie around half a thousandth and around both ends of the range, where two separate
  // roundings would first disagree. With four counts, 14 starts and 16 steps the loops run 896
  // combinations.
  const double starts[] = {0.0005, 0.001,    0.0014,   1.0,       1.0004,  2.5,  9990.0,
                           9999.5, 9999.995, 9999.999, 9999.9995, 10000.0, -1.0, kNaN};
  const double steps[] = {-1.0, 0.0,  0.0004, 0.0005, 0.00049999, 0.001, 0.0015, 0.0025,
                          0.1,  0.25, 0.3333, 1.0,    10.0,       1e300, kNaN,   kInf};
  for (const std::uint64_t count : {1u, 2u, 3u, 6u}) {
    for (const double start : starts) {
      for (const double step : steps) {
        // Renumbering changes the project, so each combination builds its own, with cues numbered
        // from 100 upward and all of them selected.
        ShowProject project = ShowProject::CreateEmpty();
        std::vector<std::pair<std::string, double>> cues;
        SelectionIdSet ids;
        for (std::uint64_t i = 0; i < count; ++i) {
          const std::string id = test::NumberedId("cue-", static_cast<int>(i));
          cues.emplace_back(id, 100.0 + static_cast<double>(i));
          ids.insert(id);
        }
        Sequence& sequence = test::AddSequence(project, "seq-1", std::move(cues));
        project.selection.SetSelection(SelectionEntityKind::kCue, ids, "", "");
        // Taken before renumbering, since these are the numbers a refusal has to leave in place.
        std::vector<double> before;
        for (const Cue& cue : sequence.cues) before.push_back(cue.number);
        ModelMutationContext context(project, test::NumberedProductIds());

        std::vector<double> preview;
        const int planned = BuildCueRenumberPreviewPlan(start, step, count, preview);
        const CueRenumberResult applied =
            RenumberSelectedCues(project, context, project.selection, "seq-1", start, step);

        std::vector<double> after;
        for (const Cue& cue : project.sequences[0].cues) after.push_back(cue.number);
        const std::string where = "start " + std::to_string(start) + " step " +
                                  std::to_string(step) + " count " + std::to_string(count) + ": " +
                                  applied.status;
        if (planned == kCueRenumberPlanOk) {
          ASSERT_EQ(after.size(), preview.size()) << where;
          // Compared exactly and not within a tolerance, so preview and renumbering must round in
          // the same way.
          for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], preview[i]) << where;
        } else {
          EXPECT_EQ(after, before) << where;
          EXPECT_FALSE(applied.changed) << where;
          // Only a range refusal has a fixed text to match. A refused step must give a different
          // status, so the user is not told that the range was the problem.
          if (planned == kCueRenumberPlanOutOfRange) {
            EXPECT_EQ(applied.status, kCueNumberRangeText) << where;
          } else {
            EXPECT_NE(applied.status, kCueNumberRangeText) << where;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vlt3
