#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/batch_result.h"
#include "model/model_mutation_result.h"

namespace vlt3 {

// The outcome of one edit applied to several tracks. The status is written only when a track was
// skipped; otherwise the caller words the outcome itself.
struct TrackBatchMutationResult {
  bool changed = false;
  std::vector<std::string> editedIds;
  std::vector<std::string> skippedIds;
  std::string status;
  std::string firstError;
};

inline constexpr char kTrackNoLongerExistsText[] = "Selected track no longer exists";

// Adds the id to the result's skipped list, keeping the first refusal text; for every track
// result that lists skipped ids.
template <typename TrackResult>
void SkipTrack(TrackResult& result, const std::string& trackId, std::string_view reason) {
  SkipBatchItem(result, trackId, reason);
}
// An error skips the track; an accepted change lists it as edited; an accepted no-op adds nothing.
void MergeMutationResult(TrackBatchMutationResult& batch, const std::string& trackId,
                         const ModelMutationResult& result);
// Writes the summary when tracks were skipped and no status is set yet.
void FinishBatchStatus(TrackBatchMutationResult& batch, std::string_view verb);

}  // namespace vlt3
