// Update checks: automatic at most once a day and on demand, run as a job on a worker of its own
// and collected by the 1 s timer without ever waiting on it.
#include <chrono>
#include <string>
#include <utility>

#include "main_window/main_window.h"
#include "reaper/reaper_api.h"

namespace vlt3 {

namespace {

constexpr char kLastCheckKey[] = "vlt3_update_last_check_epoch";
constexpr std::int64_t kAutomaticCheckIntervalSeconds = 86400;
constexpr char kCheckRunningText[] = "An update check is already running";
constexpr char kCheckNotStartedText[] = "Could not start the update check";
constexpr char kCheckingText[] = "Checking for updates...";
constexpr char kCheckFailedText[] = "Update check failed unexpectedly";

// Shares nothing with the window: it compares the release server's manifest with this build.
updates::UpdateCheckResult RunProductionUpdateCheck(const std::atomic<bool>& cancel) {
  return updates::CheckForProductionUpdate(updates::kProductUpdateVersion, &cancel);
}

// A stored time in the future counts as due, so a clock set back cannot stop the checks.
bool IsAutomaticUpdateCheckDue(std::int64_t lastCheck, std::int64_t now) {
  return !(lastCheck > 0 && lastCheck <= now && now - lastCheck < kAutomaticCheckIntervalSeconds);
}

}  // namespace

void MainWindow::SetUpdateCheckSeams(UpdateCheckSeams seams) {
  updateCheckSeams_ = std::move(seams);
}

std::int64_t MainWindow::UpdateCheckNow() const {
  if (updateCheckSeams_.clock) return updateCheckSeams_.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void MainWindow::StartUpdateCheck(bool manual) {
  if (updateCheckRunner_.IsRunning()) {
    if (manual) SetStatusMessage(kCheckRunningText);
    return;
  }
  updateCheckManual_ = manual;
  updateCheckPending_ = true;
  updates::UpdateCheckJob job = updateCheckSeams_.job
                                    ? *updateCheckSeams_.job
                                    : updates::UpdateCheckJob(RunProductionUpdateCheck);
  if (!updateCheckRunner_.TryStart(std::move(job))) {
    updateCheckManual_ = false;
    updateCheckPending_ = false;
    updates::UpdateCheckResult failed;
    failed.status = updates::kUpdateStatusFailed;
    failed.message = kCheckNotStartedText;
    lastUpdateCheckResult_ = std::move(failed);
    SetStatusMessage(kCheckNotStartedText);
    return;
  }
  if (manual) SetStatusMessage(kCheckingText);
}

void MainWindow::PollUpdateCheck() {
  if (updateCheckPending_) {
    updateCheckPending_ = false;
    RefreshOpenAboutPopover();
  }
  const std::int64_t now = UpdateCheckNow();
  if (std::optional<updates::UpdateCheckResult> result =
          updateCheckRunner_.Poll(kCheckFailedText)) {
    const bool manual = updateCheckManual_;
    updateCheckManual_ = false;
    lastUpdateCheckEpoch_ = now;
    lastUpdateCheckResult_ = std::move(*result);
    reaper::SetExtState(section_, kLastCheckKey, std::to_string(now).c_str(), true);
    if (manual || lastUpdateCheckResult_->status == updates::kUpdateStatusAvailable) {
      SetStatusMessage(lastUpdateCheckResult_->message.c_str());
    }
    RefreshOpenAboutPopover();
  }
  if (!updateCheckRunner_.IsRunning() && checkUpdatesAutomatically_ &&
      IsAutomaticUpdateCheckDue(lastUpdateCheckEpoch_, now)) {
    StartUpdateCheck(false);
  }
}

}  // namespace vlt3
