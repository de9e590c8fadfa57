#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model_mutation_result.h"

namespace vlt3 {

// The outcome of one edit applied to several events. The status is written only when an event was
// skipped; otherwise the caller words the outcome itself.
struct EventBatchMutationResult {
  bool changed = false;
  std::vector<std::string> updatedIds;  // in processing order
  std::vector<std::string> skippedIds;  // in processing order
  std::string status;
  std::string firstError;
};

// Adds the id to the skipped list, keeping the first refusal text.
void SkipEvent(EventBatchMutationResult& batch, const std::string& eventId,
               std::string_view reason);
// An error skips the event; an accepted change lists it as updated; an accepted no-op adds
// nothing.
void MergeMutationResult(EventBatchMutationResult& batch, const std::string& eventId,
                         const ModelMutationResult& result);
// Writes the summary when events were skipped and no status is set yet.
void FinishBatchStatus(EventBatchMutationResult& batch, std::string_view verb);

}  // namespace vlt3
