#include "model/cue_batch_result.h"

namespace vlt3 {

void SkipCue(CueBatchMutationResult& batch, const std::string& cueId, std::string_view reason) {
  batch.skippedIds.push_back(cueId);
  if (batch.firstError.empty()) {
    batch.firstError = std::string(reason);
  }
}

void MergeMutationResult(CueBatchMutationResult& batch, const std::string& cueId,
                         const ModelMutationResult& result) {
  if (!result.error.empty()) {
    SkipCue(batch, cueId, result.error);
    return;
  }
  if (result.changed) {
    batch.changed = true;
    batch.editedIds.push_back(cueId);
  }
}

void FinishBatchStatus(CueBatchMutationResult& batch, std::string_view verb) {
  if (!batch.status.empty() || batch.skippedIds.empty()) {
    return;
  }
  if (batch.editedIds.empty()) {
    batch.status =
        batch.firstError.empty() ? "Selected cues could not be edited" : batch.firstError;
    return;
  }
  batch.status = std::string(verb) + " " + std::to_string(batch.editedIds.size()) +
                 " cue(s); skipped " + std::to_string(batch.skippedIds.size()) + " cue(s)";
}

}  // namespace vlt3
