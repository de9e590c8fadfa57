#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/model_lookups.h"
#include "model/product_identity_index.h"
#include "model/show_project.h"
#include "model/track_batch_result.h"

// Shared by the batch commands that duplicate and delete tracks.
namespace vlt3 {

// A requested track that may be edited, with its timecode; valid until the model changes.
struct RequestedTrack {
  std::string id;
  const TimecodeTrack* track = nullptr;
  const Timecode* timecode = nullptr;
};

// The requested tracks, each once and in list order, that exist and whose timecode and own state
// are normal; the others are skipped into the result with their refusal.
template <typename Result>
std::vector<RequestedTrack> CollectEditableTracks(const ShowProject& project,
                                                  const ModelMutationContext& context,
                                                  const std::vector<std::string>& trackIds,
                                                  Result& result) {
  std::vector<RequestedTrack> editable;
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : trackIds) {
    if (!seen.insert(id).second) {
      continue;
    }
    const ProductIdentityRecord* record = context.Find(id);
    const TimecodeTrack* track = FindTrack(project, context, id);
    const Timecode* timecode =
        record == nullptr ? nullptr : FindTimecode(project, context, record->ownerId);
    if (track == nullptr || timecode == nullptr) {
      SkipTrack(result, id, kTrackNoLongerExistsText);
    } else if (timecode->state != EntityState::kNormal) {
      SkipTrack(result, id, "Owning timecode is locked or disabled");
    } else if (track->state != EntityState::kNormal) {
      SkipTrack(result, id, "Track is locked or disabled");
    } else {
      editable.push_back({id, track, timecode});
    }
  }
  return editable;
}

// Ends a batch that stopped after changing the model: the caller drops its copy.
template <typename Result>
Result& StopBatch(Result& result, std::string status) {
  result.status = std::move(status);
  result.failed = true;
  return result;
}

}  // namespace vlt3
