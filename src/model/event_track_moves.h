#pragma once

#include <string>
#include <string_view>

#include "model/product_identity_index.h"
#include "model/show_project.h"

// Moving an event onto another track of the project. The event keeps its position relative to its
// timecode; its target cue follows into the destination track's sequence by its place in cue
// number order, and its cue target hint is dropped.
namespace vlt3 {

struct EventTrackMoveResult {
  bool changed = false;
  bool refused = false;  // the status says why
  std::string sourceTrackId;
  std::string movedEventId;  // the new product id; set by the context form only
  std::string status;        // empty when nothing happened
};

// The event keeps its id; a selected event stays selected and the selection cascades from it.
EventTrackMoveResult MoveEventToTrack(ShowProject& project, std::string_view eventId,
                                      std::string_view targetTrackId);
// The event gets a new product id owned by the target track; a selected event stays selected
// under it, with primary and anchor following. A refusal leaves the project as it was.
EventTrackMoveResult MoveEventToTrack(ShowProject& project, ModelMutationContext& context,
                                      std::string_view eventId, std::string_view targetTrackId);

}  // namespace vlt3
