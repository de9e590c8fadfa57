/*
 * Hands the cue batch to the shared batch helpers, naming editedIds as the list for accepted
 * changes and its size as the success count, so that only the cue wording is set here.
 */
#include "model/cue_batch_result.h"

#include "model/batch_result.h"

namespace vlt3 {

void SkipCue(CueBatchMutationResult& batch, const std::string& cueId, std::string_view reason) {
  SkipBatchItem(batch, cueId, reason);
}

void MergeMutationResult(CueBatchMutationResult& batch, const std::string& cueId,
                         const ModelMutationResult& result) {
  MergeBatchItemResult(batch, batch.editedIds, cueId, result);
}

void FinishBatchStatus(CueBatchMutationResult& batch, std::string_view verb) {
  FinishStatusBarBatchStatus(batch, batch.editedIds.size(), "Selected cues could not be edited",
                             verb, " cue(s); skipped ", " cue(s)");
}

}  // namespace vlt3
