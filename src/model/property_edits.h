#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/show_project.h"

// Single-property edits of timecodes, tracks, regions and sequences, the project's display frame
// rate and the active display profile. An id that names no record of the kind changes nothing
// and is no error; a refusal changes nothing.
namespace vlt3 {

inline constexpr char kInvalidNameText[] =
    "Invalid name: use alphanumeric, allowed symbols, single line";
inline constexpr char kInvalidNotesText[] = "Notes must not contain tabs or control characters";
inline constexpr char kTrackColorInUseText[] =
    "Color is already used by another track of this timecode";

// Timecodes. The bounds setters keep every region and event at its absolute time and widen the
// requested bounds to that content.
ModelMutationResult SetTimecodeName(ShowProject& project, std::string_view timecodeId,
                                    const std::string& name);
ModelMutationResult SetTimecodeName(ShowProject& project, const ModelMutationContext& context,
                                    std::string_view timecodeId, const std::string& name);
ModelMutationResult SetTimecodeNotes(ShowProject& project, std::string_view timecodeId,
                                     const std::string& notes);
// Disabling drops the timecode's events from the selection.
ModelMutationResult SetTimecodeState(ShowProject& project, std::string_view timecodeId,
                                     EntityState state);
ModelMutationResult SetTimecodeFrameRate(ShowProject& project, std::string_view timecodeId,
                                         double frameRate);
// Keeps the length; the offset cannot pass the earliest content.
ModelMutationResult SetTimecodeOffset(ShowProject& project, std::string_view timecodeId,
                                      double offsetSeconds);
ModelMutationResult SetTimecodeEnd(ShowProject& project, std::string_view timecodeId,
                                   double endSeconds);
ModelMutationResult SetTimecodeBounds(ShowProject& project, std::string_view timecodeId,
                                      double startSeconds, double endSeconds, bool manualBounds);
// Back to automatic bounds: at least an hour from the offset, covering the content.
ModelMutationResult ClearTimecodeManualBounds(ShowProject& project, std::string_view timecodeId);
ModelMutationResult ExpandTimecodeBoundsToContainAbsoluteRange(ShowProject& project,
                                                               std::string_view timecodeId,
                                                               double timeA, double timeB);
// Moves the timecode and its content together (relative positions stay).
ModelMutationResult SetTimecodeOffsetPreserveLocalContent(ShowProject& project,
                                                          std::string_view timecodeId,
                                                          double offsetSeconds);
ModelMutationResult SetTimecodeOffsetPreserveLocalContent(ShowProject& project,
                                                          const ModelMutationContext& context,
                                                          std::string_view timecodeId,
                                                          double offsetSeconds);

// Tracks.
ModelMutationResult SetTrackName(ShowProject& project, std::string_view trackId,
                                 const std::string& name);
ModelMutationResult SetTrackName(ShowProject& project, const ModelMutationContext& context,
                                 std::string_view trackId, const std::string& name);
ModelMutationResult SetTrackNotes(ShowProject& project, std::string_view trackId,
                                  const std::string& notes);
// Disabling drops the track's events from the selection.
ModelMutationResult SetTrackState(ShowProject& project, std::string_view trackId,
                                  EntityState state);
// Stores the canonical spelling.
ModelMutationResult SetTrackDefaultToken(ShowProject& project, std::string_view trackId,
                                         std::string_view token);
ModelMutationResult SetTrackReaperTrackGuid(ShowProject& project, std::string_view trackId,
                                            const std::string& reaperTrackGuid);
// Refused when another track of the same timecode already has the colour.
ModelMutationResult SetTrackColor(ShowProject& project, std::string_view trackId, int color);
ModelMutationResult SetTrackOverlayExtend(ShowProject& project, std::string_view trackId,
                                          bool overlayExtend);
// Without a number the static cue number stays; a given one is rounded to three decimals.
ModelMutationResult SetTrackCueAssignment(ShowProject& project, std::string_view trackId,
                                          TrackCueAssignmentMode mode,
                                          std::optional<double> staticCueNumber = std::nullopt);

// Regions. The start edit keeps the region's end.
ModelMutationResult SetTimeRangeStart(ShowProject& project, std::string_view rangeId,
                                      double startSeconds);
ModelMutationResult SetTimeRangeDuration(ShowProject& project, std::string_view rangeId,
                                         double durationSeconds);
ModelMutationResult SetTimeRangeName(ShowProject& project, std::string_view rangeId,
                                     const std::string& name);
ModelMutationResult SetTimeRangeColor(ShowProject& project, std::string_view rangeId, int color);

// Sequences carry no state and have no editability rule.
ModelMutationResult SetSequenceName(ShowProject& project, std::string_view sequenceId,
                                    const std::string& name);
ModelMutationResult SetSequenceName(ShowProject& project, const ModelMutationContext& context,
                                    std::string_view sequenceId, const std::string& name);
ModelMutationResult SetSequenceNotes(ShowProject& project, std::string_view sequenceId,
                                     const std::string& notes);

// Every timecode takes the rate, whatever its state.
ModelMutationResult SetProjectFrameRateForDisplay(ShowProject& project, double frameRate);
// Replaces the active profile (else the first) with the given one, which must carry its id.
ModelMutationResult SetActiveDisplayProfile(ShowProject& project, const DisplayProfile& profile);

}  // namespace vlt3
