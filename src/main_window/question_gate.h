// Work that must wait while the window holds a question open in a modal message box. REAPER's
// message box runs the window loop, so the window's timers keep firing inside it; their periodic
// work and any nested load would change the live model under the question, and the answer would
// then act on a copy taken before. Deferred work is remembered once and runs after the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vlt3 {

struct DeferredLoadRequest {
  bool reloadAfterReaperUndoRedo = false;
  bool stateReset = false;
  bool skipMarkerAdoption = false;
};

class QuestionGate {
 public:
  // Holds the question open for its lifetime; scopes nest.
  class Scope {
   public:
    explicit Scope(QuestionGate& gate) : gate_(gate) { ++gate_.depth_; }
    ~Scope() { --gate_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    QuestionGate& gate_;
  };

  bool IsOpen() const { return depth_ > 0; }
  // True when the timer's work must wait; each id is remembered once, in first-deferred order.
  bool DeferTimer(std::uint64_t timerId);
  // True when the load must wait; requests made while open merge into one (their flags or-ed).
  bool DeferLoad(const DeferredLoadRequest& request);
  bool HasDeferredWork() const { return !timers_.empty() || load_.has_value(); }
  // Empty while the question is still open.
  std::vector<std::uint64_t> TakeDeferredTimers();
  std::optional<DeferredLoadRequest> TakeDeferredLoad();

 private:
  int depth_ = 0;
  std::vector<std::uint64_t> timers_;
  std::optional<DeferredLoadRequest> load_;
};

}  // namespace vlt3
