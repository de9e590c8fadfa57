// When update checks start by themselves and on demand, what they store and what they show,
// on the window's 1 s timer with an injected clock and job.
#include <gtest/gtest.h>

#include "status_popover_fixture.h"

namespace vlt3::test {
namespace {

// A fixed time makes the one-day limit exact to the second and lets the stored epoch be compared
// as text.
constexpr std::int64_t kNow = 1'800'000'000;

// kHeld keeps the job unfinished until the test releases it; kUnlaunchable hands the window an
// empty job.
enum class Job { kUpToDate, kNewer, kFailed, kHeld, kUnlaunchable };
enum class Step { kNone, kCheckNow, kCheckNowWhileRunning };

struct ScheduleCase {
  const char* name;
  const char* automatic;  // "vlt3_check_updates_automatically"
  std::string storedEpoch;
  Job job;
  Step step;
  int launches;             // checks started once everything has run
  std::string status;       // the status bar afterwards; empty: as before the first tick
  std::string storedAfter;  // "vlt3_update_last_check_epoch" afterwards
};

TEST_F(StatusPopoverTest, UpdateCheckScheduling) {
  const std::string now = std::to_string(kNow);
  // A check is due once 86400 seconds have passed: an epoch of 1799913601 is one second too
  // recent, 1799913600 is due. An epoch in the future also counts as due. A failed check still
  // stores the time, but one that never launched leaves the stored value alone. Automatic checks
  // report only a newer release, while a check on demand reports every outcome.
  const ScheduleCase cases[] = {
      {"never checked", "1", "0", Job::kUpToDate, Step::kNone, 1, "", now},
      {"a day less a second ago", "1", std::to_string(kNow - 86399), Job::kUpToDate, Step::kNone, 0,
       "", std::to_string(kNow - 86399)},
      {"a day ago", "1", std::to_string(kNow - 86400), Job::kUpToDate, Step::kNone, 1, "", now},
      {"in the future", "1", std::to_string(kNow + 5), Job::kUpToDate, Step::kNone, 1, "", now},
      {"automatic off", "0", "0", Job::kUpToDate, Step::kNone, 0, "", "0"},
      {"automatic off, check now", "0", "0", Job::kUpToDate, Step::kCheckNow, 1,
       "Veltrac3 is up to date", now},
      {"automatic off, check now fails", "0", "0", Job::kFailed, Step::kCheckNow, 1,
       "Could not check for updates", now},
      {"check now while one runs", "1", "0", Job::kHeld, Step::kCheckNowWhileRunning, 1,
       "An update check is already running", now},
      {"automatic finds a newer release", "1", "0", Job::kNewer, Step::kNone, 1,
       "Version 6.1.0 is available", now},
      {"automatic fails quietly", "1", "0", Job::kFailed, Step::kNone, 1, "", now},
      {"cannot launch", "0", "0", Job::kUnlaunchable, Step::kCheckNow, 0,
       "Could not start the update check", "0"},
  };
  for (const ScheduleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings must be stored before the window starts, because the rows describe what an
    // earlier run left behind.
    Start(nullptr, {{"vlt3_check_updates_automatically", c.automatic},
                    {"vlt3_update_last_check_epoch", c.storedEpoch}});
    ScriptedUpdateCheck check;
    check.result = c.job == Job::kNewer ? NewerReleaseResult() : UpToDateResult();
    if (c.job == Job::kFailed) {
      check.result = updates::UpdateCheckResult{};
      check.result.message = "Could not check for updates";
    }
    if (c.job == Job::kHeld) *check.released = false;
    MainWindow::UpdateCheckSeams seams;
    seams.job = c.job == Job::kUnlaunchable ? updates::UpdateCheckJob{} : check.Job();
    seams.clock = [] { return kNow; };
    window_->SetUpdateCheckSeams(std::move(seams));
    // Quiet rows compare with this text at the end, so any message from an automatic check would
    // fail them.
    const std::string before = window_->StatusMessage();

    host_->Windows().Advance(1000);  // the first 1 s tick
    const bool startedAtFirstTick = window_->IsUpdateCheckRunning();
    // Rows that check on demand have the automatic setting off, so at this point a running check
    // can only come from the timer.
    EXPECT_EQ(startedAtFirstTick,
              (c.step == Step::kNone && c.launches == 1) || c.step == Step::kCheckNowWhileRunning);
    if (c.step == Step::kCheckNowWhileRunning) {
      // The second request is refused with a message and launches nothing, so the count stays at
      // 1. That message also survives the end of the quiet automatic check.
      window_->StartUpdateCheck(true);
      EXPECT_EQ(window_->StatusMessage(), c.status);
      *check.released = true;
    } else if (c.step == Step::kCheckNow) {
      window_->StartUpdateCheck(true);
      // An empty job fails at once, so the progress text is not expected for it.
      if (c.job != Job::kUnlaunchable) {
        EXPECT_EQ(window_->StatusMessage(), "Checking for updates...");
      }
    }
    FinishUpdateCheck();
    host_->Windows().Advance(1000);  // no second check when one just ended

    // The clock has not moved since the check stored its time, so the second tick finds zero
    // seconds passed and must not add a launch.
    EXPECT_EQ(*check.launches, c.launches);
    EXPECT_EQ(window_->StatusMessage(), c.status.empty() ? before : c.status);
    EXPECT_EQ(GlobalValue("vlt3_update_last_check_epoch"), c.storedAfter);
    if (c.job == Job::kUnlaunchable) {
      // A launch failure still leaves a result behind, marked failed, although no job ran and no
      // time was stored.
      ASSERT_TRUE(window_->LastUpdateCheckResult().has_value());
      EXPECT_EQ(window_->LastUpdateCheckResult()->status, updates::kUpdateStatusFailed);
    }
    if (c.job == Job::kNewer) {
      // The About popover must show the automatic check's result without another check being
      // started.
      window_->ActivateStatusBarItem("menu.about", RECT{10, 570, 80, 590});
      host_->Windows().Advance(1);
      ASSERT_EQ(OpenPopoverId(), "status.about");
      EXPECT_EQ(Item<PopoverInlineSettingsRow>("about.updates.download-row").label,
                "Version 6.1.0");
      EXPECT_EQ(Item<PopoverStatusRow>("about.updates.status").value, "Version 6.1.0 is available");
    }
  }
}

}  // namespace
}  // namespace vlt3::test
