#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/show_project.h"

// Binding a track to the sequence whose cues its "Go" and "Goto" events fire.
namespace vlt3 {

// Cues by ascending number; equal numbers keep their order in the sequence. A target carried to
// another sequence keeps its place in this order.
std::vector<const Cue*> SortedCuesByNumber(const Sequence& sequence);
// The place of the cue with the id in that order; none for an empty or unknown id.
std::optional<std::size_t> PositionOfCueId(const std::vector<const Cue*>& cues,
                                           std::string_view cueId);

// An empty sequence id unbinds. When the sequence really changes, each event's cue is carried to
// the cue at the same place (in cue-number order) of the new sequence, or cleared when there is
// none. Rebinding the same sequence keeps the events' targets and waiting cue hints. Events whose
// token cannot target a cue lose any target either way.
ModelMutationResult SetTrackSequenceId(ShowProject& project, std::string_view trackId,
                                       std::string_view sequenceId);
// The same through the context's index; it selects the new sequence instead of activating it.
ModelMutationResult SetTrackSequenceId(ShowProject& project, const ModelMutationContext& context,
                                       std::string_view trackId, std::string_view sequenceId);

// Clears the track's sequence and every target and hint of its events, whatever its state.
ModelMutationResult ClearTrackSequenceForDeletedSequence(ShowProject& project,
                                                         const ModelMutationContext& context,
                                                         std::string_view trackId);

}  // namespace vlt3
