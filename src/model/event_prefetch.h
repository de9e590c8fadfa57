#pragma once

#include <cstddef>

#include "model/show_project.h"

namespace vlt3 {

// Walks over a long track read each event's record, whose lines come from memory one event after
// another on a large show: the lines of an event this far ahead are asked for while the current
// one is read.
inline constexpr std::size_t kEventsFetchedAhead = 16;

// Asks the processor for the cache line at `address`, to be read soon.
inline void PrefetchLine([[maybe_unused]] const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#endif
}

// The lines of an event that resolving its cue target reads: the id and position, the token and
// cue id, and the hint's flag (an optional's flag lies at its end).
inline void PrefetchCueTargetFields(const Event& event) {
  PrefetchLine(&event.id);
  PrefetchLine(&event.cueId);
  PrefetchLine(reinterpret_cast<const char*>(&event.cue_target_hint + 1) - 1);
}

}  // namespace vlt3
