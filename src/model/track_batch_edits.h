#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/show_project.h"
#include "model/track_batch_result.h"

// One edit applied to several tracks. Missing and refused tracks are skipped and listed; the
// others are still edited.
namespace vlt3 {

// The ids in order of first occurrence, without repeats and without ids that name no track.
std::vector<std::string> UniqueExistingTrackIds(const ShowProject& project,
                                                const std::vector<std::string>& trackIds);

// The lock and unlock command: no editability check.
TrackBatchMutationResult SetSelectedTrackStates(ShowProject& project,
                                                const std::vector<std::string>& trackIds,
                                                EntityState state);
TrackBatchMutationResult SetSelectedTrackNames(ShowProject& project,
                                               const std::vector<std::string>& trackIds,
                                               const std::string& name);
TrackBatchMutationResult SetSelectedTrackSequenceIds(ShowProject& project,
                                                     const std::vector<std::string>& trackIds,
                                                     const std::string& sequenceId);
TrackBatchMutationResult SetSelectedTrackDefaultTokens(ShowProject& project,
                                                       const std::vector<std::string>& trackIds,
                                                       const std::string& token);
TrackBatchMutationResult SetSelectedTrackReaperTrackGuids(ShowProject& project,
                                                          const std::vector<std::string>& trackIds,
                                                          const std::string& reaperTrackGuid);
TrackBatchMutationResult SetSelectedTrackColors(ShowProject& project,
                                                const std::vector<std::string>& trackIds,
                                                int color);
TrackBatchMutationResult SetSelectedTrackOverlayExtends(ShowProject& project,
                                                        const std::vector<std::string>& trackIds,
                                                        bool overlayExtend);
TrackBatchMutationResult SetSelectedTrackCueAssignments(
    ShowProject& project, const std::vector<std::string>& trackIds, TrackCueAssignmentMode mode,
    std::optional<double> staticCueNumber = std::nullopt);

}  // namespace vlt3
