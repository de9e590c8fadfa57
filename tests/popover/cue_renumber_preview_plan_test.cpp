#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "popover/add_cues_popover.h"

namespace vlt3 {
namespace {

struct PlanCase {
  const char* name;
  double start;
  double step;
  std::uint64_t count;
  int result;
  std::vector<double> numbers;  // expected out on success
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kMaxCount = std::numeric_limits<std::uint64_t>::max();

class CueRenumberPreviewPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CueRenumberPreviewPlanTest, PlansOrRefusesLeavingOutUntouched) {
  const PlanCase& c = GetParam();
  const std::vector<double> before = {42.0, 43.0};
  std::vector<double> out = before;
  ASSERT_EQ(BuildCueRenumberPreviewPlan(c.start, c.step, c.count, out), c.result);
  if (c.result != kCueRenumberPlanOk) {
    EXPECT_EQ(out, before);
    EXPECT_EQ(out.capacity(), before.capacity());
    return;
  }
  ASSERT_EQ(out.size(), c.numbers.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_DOUBLE_EQ(out[i], c.numbers[i]) << i;
}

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

TEST(CueRenumberPreviewPlanTest, CountZeroEmptiesTheOutVector) {
  std::vector<double> out = {1.0, 2.0};
  EXPECT_EQ(BuildCueRenumberPreviewPlan(1.0, 1.0, 0, out), kCueRenumberPlanOk);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace vlt3
