#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Duplicating the selected timecodes, sequences and tracks. Every copied timecode, track, event,
// sequence and cue gets a reserved and published product id; copies are appended at the end of
// their lists. A copy never shares an outside binding with its source.
namespace vlt3 {

struct TimecodeDuplicateResult {
  bool changed = false;
  std::vector<std::string> createdIds;
  std::vector<std::string> skippedIds;
  std::string status;
  std::string firstError;
  // The call stopped after changing the model; the caller drops its copy.
  bool failed = false;
};

struct SequenceDuplicateResult {
  bool changed = false;
  std::vector<std::string> createdIds;
  std::vector<std::string> skippedIds;
  std::string status;
  std::string firstError;
  bool failed = false;
};

struct TrackDuplicateResult {
  bool changed = false;
  std::vector<std::string> createdIds;
  std::vector<std::string> skippedIds;
  std::string primaryTrackId;
  std::string status;
  std::string firstError;
  bool failed = false;
};

// "<name> copy", or the next free "<name> copy <n>" (n from 2 to 99999). The name is trimmed; a
// blank one takes the fallback, then "Item".
std::string NextCopyDisplayName(std::string_view name, const std::vector<std::string>& namesInUse,
                                std::string_view fallback);

// The ids of the set that name a timecode (sequence), in project order.
std::vector<std::string> OrderedSelectedTimecodeIds(const ShowProject& project,
                                                    const SelectionIdSet& ids);
std::vector<std::string> OrderedSelectedSequenceIds(const ShowProject& project,
                                                    const SelectionIdSet& ids);

// The copies lie over their sources; the sequences their tracks use are copied once per call and
// the copied events fire the copied cues.
TimecodeDuplicateResult DuplicateSelectedTimecodes(ShowProject& project,
                                                   ModelMutationContext& context,
                                                   SelectionModel& selection);
SequenceDuplicateResult DuplicateSelectedSequences(ShowProject& project,
                                                   ModelMutationContext& context,
                                                   SelectionModel& selection);
// Track ids in the order they are shown; the copies keep their sources' sequences and cues.
TrackDuplicateResult DuplicateSelectedTracks(ShowProject& project, ModelMutationContext& context,
                                             SelectionModel& selection,
                                             const std::vector<std::string>& trackIds);

}  // namespace vlt3
