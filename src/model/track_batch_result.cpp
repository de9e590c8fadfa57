#include "model/track_batch_result.h"

#include <cstdio>

namespace vlt3 {

void MergeMutationResult(TrackBatchMutationResult& batch, const std::string& trackId,
                         const ModelMutationResult& result) {
  if (!result.error.empty()) {
    SkipTrack(batch, trackId, result.error);
    return;
  }
  if (result.changed) {
    batch.changed = true;
    batch.editedIds.push_back(trackId);
  }
}

void FinishBatchStatus(TrackBatchMutationResult& batch, std::string_view verb) {
  if (!batch.status.empty() || batch.skippedIds.empty()) {
    return;
  }
  if (batch.editedIds.empty()) {
    batch.status =
        batch.firstError.empty() ? "Selected tracks could not be edited" : batch.firstError;
    return;
  }
  // The status bar takes at most 159 characters.
  char text[160];
  const std::string verbText(verb);
  std::snprintf(text, sizeof(text), "%s %d track(s); skipped %d locked/disabled track(s)",
                verbText.c_str(), static_cast<int>(batch.editedIds.size()),
                static_cast<int>(batch.skippedIds.size()));
  batch.status = text;
}

}  // namespace vlt3
