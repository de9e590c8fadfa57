#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/product_identity_index.h"
#include "model/show_project.h"

// Adoption of edits made in REAPER to the markers that project events: moves, token and cue
// changes and cue names, validated and applied as one batch.
namespace vlt3 {

// One edit of one event, as read back from its projection marker.
struct EventHostEdit {
  std::string eventId;
  std::optional<double> positionSeconds;    // absolute project seconds
  std::optional<std::string> token;         // any spelling the token vocabulary accepts
  std::optional<std::string> cueId;         // empty removes the target
  std::optional<std::string> cueNameCueId;  // absent: the edit's resulting target cue
  std::optional<std::string> cueName;
};

// The work a batch did; a batch builds its indexes once.
struct EventHostEditBatchStats {
  std::uint64_t indexBuilds = 1;
  std::uint64_t eventsIndexed = 0;
  std::uint64_t timecodeExpansions = 0;
  std::uint64_t membershipRefreshes = 0;
  std::uint64_t membershipEventsVisited = 0;
};

struct EventHostEditBatchResult {
  bool changed = false;
  std::vector<std::string> acceptedEventIds;  // input order, each id once
  std::vector<std::string> changedEventIds;   // the accepted ids whose edit changed something
  std::vector<std::string> rejectedEventIds;  // input order, each id once
  std::string status;
};

// Refused edits change nothing; the others apply. Timecodes widen to take in moved events, their
// other content keeping its absolute time. A passed stats record is overwritten.
EventHostEditBatchResult ApplyEventHostEdits(ShowProject& project,
                                             const std::vector<EventHostEdit>& edits,
                                             EventHostEditBatchStats* stats = nullptr);
// The same after checking that the context is valid; a batch creates no ids.
EventHostEditBatchResult ApplyEventHostEdits(ShowProject& project, ModelMutationContext& context,
                                             const std::vector<EventHostEdit>& edits,
                                             EventHostEditBatchStats* stats = nullptr);

}  // namespace vlt3
