/*
 * Fits the event batch record to the shared batch helpers, choosing the list of updated ids and
 * the wording for events.
 */
#include "model/event_batch_result.h"

#include "model/batch_result.h"

namespace vlt3 {

void SkipEvent(EventBatchMutationResult& batch, const std::string& eventId,
               std::string_view reason) {
  SkipBatchItem(batch, eventId, reason);
}

void MergeMutationResult(EventBatchMutationResult& batch, const std::string& eventId,
                         const ModelMutationResult& result) {
  MergeBatchItemResult(batch, batch.updatedIds, eventId, result);
}

void FinishBatchStatus(EventBatchMutationResult& batch, std::string_view verb) {
  // Call this after the last event, because the updated count is read here.
  FinishStatusBarBatchStatus(batch, batch.updatedIds.size(), "Selected events could not be edited",
                             verb, " event(s); skipped ", " event(s)");
}

}  // namespace vlt3
