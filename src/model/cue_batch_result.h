#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model_mutation_result.h"

namespace vlt3 {

// The outcome of one edit applied to the selected cues of a sequence. The status is written only
// when a cue was skipped (or the batch could not start); otherwise the caller words the outcome.
struct CueBatchMutationResult {
  bool changed = false;
  std::vector<std::string> editedIds;
  std::vector<std::string> skippedIds;
  std::string primaryCueId;  // the selection's effective primary cue, read at the end
  std::string status;
  std::string firstError;
};

// Adds the id to the skipped list, keeping the first refusal text.
void SkipCue(CueBatchMutationResult& batch, const std::string& cueId, std::string_view reason);
// An error skips the cue; an accepted change lists it as edited; an accepted no-op adds nothing.
void MergeMutationResult(CueBatchMutationResult& batch, const std::string& cueId,
                         const ModelMutationResult& result);
// Writes the summary when cues were skipped and no status is set yet.
void FinishBatchStatus(CueBatchMutationResult& batch, std::string_view verb);

}  // namespace vlt3
