#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Creating timecodes, tracks, sequences and regions: one at a time, as a project's default
// structure, or as the user's create commands. Plain building blocks take ids from
// ShowProject::AllocateId; context forms reserve and publish product ids. A returned record
// pointer stays valid until its list next changes.
namespace vlt3 {

// The outcome of a user's create command; `message` is shown in the status bar.
struct ModelCreateResult {
  bool created = false;
  std::string id;
  std::string message;
  // The command stopped after changing the model; the caller drops its copy.
  bool failed = false;
};

inline constexpr double kNewTimecodeLengthSeconds = 3600.0;

// "<base> <largest counted suffix + 1>", at most 127 bytes. A name counts when it is the base, a
// blank and a whole decimal number from 1 that leaves room for one more.
std::string NextDefaultName(std::string_view base, const std::vector<std::string>& existingNames);
// The first free whole hour from one hour on; 0 for a project without timecodes.
double ComputeNextTimecodeOffset(const ShowProject& project);
// Stable sort by start (starts within 1e-9 count as equal), shorter regions first on a tie.
void SortTimeRangesByStart(std::vector<TimeRange>& ranges);

// An empty name takes the next generated name ("REAPER Timecode 1", "REAPER Sequence 1"). A
// timecode is refused when the next free hour is too far out to end after its offset.
Timecode* CreateTimecode(ShowProject& project, std::string_view name);
Sequence* CreateSequence(ShowProject& project, std::string_view name);
// Null when no timecode has the id; names and sequence ids are not checked.
TimecodeTrack* CreateTrack(ShowProject& project, std::string_view timecodeId, std::string_view name,
                           std::string_view sequenceId);
// Negative or non-numeric start and duration become 0; the timecode's regions are sorted again.
TimeRange* CreateTimeRange(ShowProject& project, std::string_view timecodeId, std::string_view name,
                           double startSeconds, double durationSeconds);
// The track's sequence, created (and selected) when it has none. Null for an unknown track.
Sequence* EnsureTrackHasSequence(ShowProject& project, std::string_view trackId);
// One timecode, track and sequence for an empty project; one sequence for a project whose
// timecodes have no tracks and which has no sequence. Returns whether it created anything.
bool EnsureDefaultProjectStructure(ShowProject& project);
// The track id may be any outside id that no record uses.
ModelMutationResult CreateTrackWithId(ShowProject& project, std::string_view timecodeId,
                                      std::string_view trackId, std::string_view name,
                                      std::string_view sequenceId);

Timecode* CreateTimecode(ShowProject& project, ModelMutationContext& context,
                         std::string_view name);
Sequence* CreateSequence(ShowProject& project, ModelMutationContext& context,
                         std::string_view name);
// The timecode must be in the normal state.
TimecodeTrack* CreateTrack(ShowProject& project, ModelMutationContext& context,
                           std::string_view timecodeId, std::string_view name,
                           std::string_view sequenceId);
// Binds a new sequence without changing the selection.
Sequence* EnsureTrackHasSequence(ShowProject& project, ModelMutationContext& context,
                                 std::string_view trackId);
// On a failed publication nothing the call appended stays in the model.
bool EnsureDefaultProjectStructure(ShowProject& project, ModelMutationContext& context);

// Creation under ids chosen by the console peer. Repeating a creation that already happened is a
// no-op; an id that another record uses, or that is not 1 to 64 bytes without control characters
// or '|', is refused.
ModelMutationResult CreateTimecodeWithId(ShowProject& project, ModelMutationContext& context,
                                         std::string_view id, std::string_view name,
                                         double offsetSeconds);
ModelMutationResult CreateSequenceWithId(ShowProject& project, ModelMutationContext& context,
                                         std::string_view id, std::string_view name);
ModelMutationResult CreateTrackWithId(ShowProject& project, ModelMutationContext& context,
                                      std::string_view timecodeId, std::string_view trackId,
                                      std::string_view name, std::string_view sequenceId);

// User commands: create, select the new record in `selection` and report.
ModelCreateResult AddTimecodeToProject(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection);
ModelCreateResult AddTrackToTimecode(ShowProject& project, ModelMutationContext& context,
                                     SelectionModel& selection, std::string_view timecodeId);
ModelCreateResult AddSequenceToProject(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection);
// Start and duration are relative seconds; a colour of 0 picks a distinct one.
ModelCreateResult AddRegionToTimecode(ShowProject& project, SelectionModel& selection,
                                      std::string_view timecodeId, double startSeconds,
                                      double durationSeconds, int color);

}  // namespace vlt3
