/*
 * Parks timer ids and one merged load request while a question scope is alive, and hands them
 * back, emptying its store, once the outermost scope has ended.
 */
#include "main_window/question_gate.h"

#include <algorithm>
#include <utility>

namespace vlt3 {

bool QuestionGate::DeferTimer(std::uint64_t timerId) {
  if (!IsOpen()) return false;
  if (std::find(timers_.begin(), timers_.end(), timerId) == timers_.end()) {
    timers_.push_back(timerId);
  }
  return true;
}

bool QuestionGate::DeferLoad(const DeferredLoadRequest& request) {
  if (!IsOpen()) return false;
  if (!load_) {
    load_ = request;
  } else {
    // A flag once asked for survives later requests: a state reset followed by a plain load still
    // resets.
    load_->reloadAfterReaperUndoRedo |= request.reloadAfterReaperUndoRedo;
    load_->stateReset |= request.stateReset;
    load_->skipMarkerAdoption |= request.skipMarkerAdoption;
  }
  return true;
}

std::vector<std::uint64_t> QuestionGate::TakeDeferredTimers() {
  if (IsOpen()) return {};
  return std::exchange(timers_, {});
}

std::optional<DeferredLoadRequest> QuestionGate::TakeDeferredLoad() {
  if (IsOpen()) return std::nullopt;
  return std::exchange(load_, std::nullopt);
}

}  // namespace vlt3
