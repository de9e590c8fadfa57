#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Deleting cues. An event never keeps a cue id that names a deleted cue: it keeps a cue target
// hint (sequence and number) instead, and a cue created later at that number takes it back.
namespace vlt3 {

struct CueDeleteResult {
  bool changed = false;
  std::string sequenceId;
  std::vector<std::string> deletedCueIds;  // ascending number
  std::vector<std::string> retargetedEventIds;
  std::vector<std::string> skippedCueIds;
  std::string selectedCueId;  // empty when the sequence has no cues left
  std::string message;
  std::string firstRefusal;
};

CueDeleteResult DeleteSelectedCues(ShowProject& project, SelectionModel& selection,
                                   std::string_view sequenceId);
CueDeleteResult DeleteSelectedCues(ShowProject& project, ModelMutationContext& context,
                                   SelectionModel& selection, std::string_view sequenceId);
ModelMutationResult DeleteCueById(ShowProject& project, ModelMutationContext& context,
                                  std::string_view cueId);

// Deletes each candidate cue that no event targets by id and that carries nothing of the user's:
// no authored name, fade, fade out, delay or delay out, trigger Go, no follow time, command or
// notes. Unknown candidates are ignored.
void DeleteUnreferencedCues(ShowProject& project,
                            const std::unordered_set<std::string>& candidateCueIds);
void DeleteUnreferencedCues(ShowProject& project, ModelMutationContext& context,
                            const std::unordered_set<std::string>& candidateCueIds);
// The shared body; the context may be null.
void DeleteUnreferencedCuesInternal(ShowProject& project, ModelMutationContext* context,
                                    const std::unordered_set<std::string>& candidateCueIds);

}  // namespace vlt3
