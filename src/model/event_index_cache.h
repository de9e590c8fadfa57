#pragma once

#include <memory>
#include <utility>

namespace vlt3 {

class CachedEventIndex;

// Where a model object keeps the lookup index of its events between commands (see
// cached_event_index.h). A copy or a move starts empty and an assignment empties the target: the
// index belongs to the one model object it was built from, and an undo copy never shares it.
class EventIndexCache {
 public:
  EventIndexCache() noexcept = default;
  EventIndexCache(const EventIndexCache& /*other*/) noexcept {}
  EventIndexCache(EventIndexCache&& /*other*/) noexcept {}
  EventIndexCache& operator=(const EventIndexCache& /*other*/) noexcept {
    held_.reset();
    return *this;
  }
  EventIndexCache& operator=(EventIndexCache&& /*other*/) noexcept {
    held_.reset();
    return *this;
  }
  ~EventIndexCache() = default;

  const std::shared_ptr<CachedEventIndex>& Held() const { return held_; }
  // Filled by readers of a const model: only the UI thread ever reads a model.
  void Hold(std::shared_ptr<CachedEventIndex> index) const { held_ = std::move(index); }

 private:
  mutable std::shared_ptr<CachedEventIndex> held_;
};

}  // namespace vlt3
