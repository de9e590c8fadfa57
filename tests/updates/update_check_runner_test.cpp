/*
 * Checks that a job started on the runner never blocks the caller, hands over its result once and
 * can be cancelled. The tests steer the job with promises rather than by timing, so they know
 * whether it is still running at each check. Waits are bounded where a broken runner could
 * otherwise stall the test.
 */
#include "updates/update_check_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace vlt3::updates {
namespace {

using std::chrono::milliseconds;

// Polls the way the window's timer does, with a bounded number of ticks.
std::optional<UpdateCheckResult> PollUntilDone(UpdateCheckRunner* runner) {
  // Gives the job at least 5000 x 1 ms, about 5 seconds, and then returns nullopt, which the
  // callers assert against.
  for (int tick = 0; tick < 5000; ++tick) {
    if (auto result = runner->Poll("Update check failed unexpectedly")) return result;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return std::nullopt;
}

TEST(UpdateCheckRunner, PollNeverWaitsForTheJob) {
  UpdateCheckRunner runner;
  EXPECT_FALSE(runner.Poll("x").has_value());

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(runner.TryStart([released](const std::atomic<bool>&) {
    released.wait();
    UpdateCheckResult result;
    result.status = kUpdateStatusUpToDate;
    result.message = "Veltrac3 is up to date";
    return result;
  }));
  // The job cannot finish before the release below, so a blocking poll would hang here.
  EXPECT_FALSE(runner.Poll("x").has_value());
  EXPECT_TRUE(runner.IsRunning());
  // A second job is refused while the first is pending, so its empty result cannot replace the one
  // checked below.
  EXPECT_FALSE(runner.TryStart([](const std::atomic<bool>&) { return UpdateCheckResult{}; }));

  release.set_value();
  const auto result = PollUntilDone(&runner);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->message, "Veltrac3 is up to date");
  EXPECT_FALSE(runner.IsRunning());
  // The result was handed over by the successful poll, so a further poll finds nothing.
  EXPECT_FALSE(runner.Poll("x").has_value());
}

TEST(UpdateCheckRunner, JobExceptionBecomesTheFailureText) {
  UpdateCheckRunner runner;
  ASSERT_TRUE(runner.TryStart(
      [](const std::atomic<bool>&) -> UpdateCheckResult { throw std::runtime_error("boom"); }));
  const auto result = PollUntilDone(&runner);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->status, kUpdateStatusFailed);
  // The reported text is the one passed to Poll; the exception's own "boom" does not show.
  EXPECT_EQ(result->message, "Update check failed unexpectedly");
  EXPECT_TRUE(result->manifest.version.empty());
}

TEST(UpdateCheckRunner, WaitAndDiscardCancelsTheRunningJob) {
  std::promise<void> started;
  auto started_future = started.get_future();
  // Declared outside the block, like the promise, because the job writes to it and must not
  // outlive it.
  bool saw_cancel = false;
  {
    UpdateCheckRunner runner;
    ASSERT_TRUE(runner.TryStart([&started, &saw_cancel](const std::atomic<bool>& cancel) {
      // Tells the test that the job is running, so the cancel below reaches a job at work and not
      // one that has yet to begin.
      started.set_value();
      // Bounded: gives up after 10 s if no one cancels.
      for (int i = 0; i < 10000 && !cancel.load(); ++i)
        std::this_thread::sleep_for(milliseconds(1));
      saw_cancel = cancel.load();
      return UpdateCheckResult{};
    }));
    ASSERT_EQ(started_future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    runner.WaitAndDiscard();
    EXPECT_FALSE(runner.IsRunning());
    EXPECT_FALSE(runner.Poll("x").has_value());
  }
  EXPECT_TRUE(saw_cancel);
}

}  // namespace
}  // namespace vlt3::updates
