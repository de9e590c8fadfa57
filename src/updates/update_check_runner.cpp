/*
 * Runs one update job at a time on a std::async worker and hands its result back through polling.
 * A valid future marks the slot as taken until Poll collects the result or WaitAndDiscard drops
 * it, so a finished but uncollected check still blocks a new start.
 */
#include "updates/update_check_runner.h"

#include <chrono>
#include <exception>
#include <utility>

namespace vlt3::updates {

UpdateCheckRunner::~UpdateCheckRunner() { WaitAndDiscard(); }

bool UpdateCheckRunner::TryStart(UpdateCheckJob job) {
  if (handle_.valid() || !job) return false;
  try {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The lambda holds its own share of the flag, so the reference given to the job outlives a
    // reset of cancel_.
    handle_ =
        std::async(std::launch::async, [job = std::move(job), cancel] { return job(*cancel); });
    cancel_ = std::move(cancel);
    return true;
  } catch (...) {
    handle_ = {};
    cancel_.reset();
    return false;
  }
}

std::optional<UpdateCheckResult> UpdateCheckRunner::Poll(std::string_view failure_text) {
  if (!handle_.valid()) return std::nullopt;
  if (handle_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
  std::future<UpdateCheckResult> handle = std::move(handle_);
  cancel_.reset();
  try {
    return handle.get();
  } catch (...) {
    UpdateCheckResult failed;
    failed.status = kUpdateStatusFailed;
    failed.message = std::string(failure_text);
    return failed;
  }
}

void UpdateCheckRunner::WaitAndDiscard() {
  if (!handle_.valid()) return;
  if (cancel_) cancel_->store(true);
  std::future<UpdateCheckResult> handle = std::move(handle_);
  cancel_.reset();
  try {
    handle.get();
  } catch (...) {
  }
}

}  // namespace vlt3::updates
