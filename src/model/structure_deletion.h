#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Deleting timecodes, tracks, sequences and regions with what depends on them. Context forms
// retire every removed identity. Cues made for deleted events and sequences left without tracks,
// cues and user content go too; native markers/regions bound to a deleted track lose the binding.
namespace vlt3 {

struct TimecodeDeleteResult {
  bool changed = false;
  std::vector<std::string> deletedIds;
  std::vector<std::string> skippedIds;
  std::string primaryTimecodeId;  // where the selection moved
  std::string status;
  std::string firstError;
  // The call stopped after changing the model; the caller drops its copy.
  bool failed = false;
};

struct TrackDeleteResult {
  bool changed = false;
  std::vector<std::string> deletedIds;
  std::vector<std::string> skippedIds;
  std::string primaryTrackId;
  std::string status;
  std::string firstError;
  bool failed = false;
};

struct SequenceDeleteResult {
  bool changed = false;
  std::vector<std::string> deletedIds;
  std::vector<std::string> skippedIds;
  std::string primarySequenceId;
  std::string status;
  std::string firstError;
  bool failed = false;
};

// "<base>, 1 sequence and 3 cues"; counts of 0 are left out.
std::string FormatDeleteStatus(std::string_view base, std::size_t sequences, std::size_t cues);

// Locked and disabled timecodes are skipped; the selection moves to the timecode now at the
// first deleted place.
TimecodeDeleteResult DeleteSelectedTimecodes(ShowProject& project, ModelMutationContext& context,
                                             SelectionModel& selection);
// Track ids in the order they are shown. Locked and disabled tracks, and tracks of locked or
// disabled timecodes, are skipped; when no selected track is left, a surviving track of the first
// deleted track's timecode is selected.
TrackDeleteResult DeleteSelectedTracks(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection,
                                       const std::vector<std::string>& trackIds);
// Deletes the track whatever its state.
ModelMutationResult DeleteTrackById(ShowProject& project, ModelMutationContext& context,
                                    std::string_view trackId);
// The tracks that used a deleted sequence are unbound and their events lose targets and hints.
SequenceDeleteResult DeleteSelectedSequences(ShowProject& project, ModelMutationContext& context,
                                             SelectionModel& selection);
SequenceDeleteResult DeleteSelectedSequences(ShowProject& project, SelectionModel& selection);
ModelMutationResult DeleteSequenceById(ShowProject& project, std::string_view sequenceId);
// Removes every region with the id; the events inside stay.
void DeleteTimeRange(ShowProject& project, std::string_view rangeId);

}  // namespace vlt3
