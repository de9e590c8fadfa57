/*
 * Fits the shared batch helpers to track edits: merging collects accepted changes in editedIds,
 * and finishing counts that list, so FinishBatchStatus belongs after the last merge.
 */
#include "model/track_batch_result.h"

namespace vlt3 {

void MergeMutationResult(TrackBatchMutationResult& batch, const std::string& trackId,
                         const ModelMutationResult& result) {
  MergeBatchItemResult(batch, batch.editedIds, trackId, result);
}

void FinishBatchStatus(TrackBatchMutationResult& batch, std::string_view verb) {
  FinishStatusBarBatchStatus(batch, batch.editedIds.size(), "Selected tracks could not be edited",
                             verb, " track(s); skipped ", " locked/disabled track(s)");
}

}  // namespace vlt3
