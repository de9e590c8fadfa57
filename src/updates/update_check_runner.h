#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "updates/update_check.h"

namespace vlt3::updates {

// One check's work. It runs on a worker of its own and must share nothing with the caller; it
// should end early once `cancel` becomes true.
using UpdateCheckJob = std::function<UpdateCheckResult(const std::atomic<bool>& cancel)>;

// The handle of at most one running or finished check, used from one thread only.
class UpdateCheckRunner {
 public:
  UpdateCheckRunner() = default;
  UpdateCheckRunner(const UpdateCheckRunner&) = delete;
  UpdateCheckRunner& operator=(const UpdateCheckRunner&) = delete;
  ~UpdateCheckRunner();

  bool IsRunning() const { return handle_.valid(); }

  // Launches the job at once on its own worker. False when a check is already held or the
  // worker could not be started.
  bool TryStart(UpdateCheckJob job);

  // Never blocks: no result while nothing runs or the check has not finished. A job that ended
  // with an exception gives a failed result with `failure_text`.
  std::optional<UpdateCheckResult> Poll(std::string_view failure_text);

  // Asks a running check to stop, waits until it has ended and drops its result.
  void WaitAndDiscard();

 private:
  std::future<UpdateCheckResult> handle_;
  std::shared_ptr<std::atomic<bool>> cancel_;
};

}  // namespace vlt3::updates
