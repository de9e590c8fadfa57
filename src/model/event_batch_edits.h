#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/event_batch_result.h"
#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// One edit applied to many events at once: each event goes through its single-event setter, and
// the outcome is gathered in one batch record. Event ids are taken in the set's order, position
// edits in the vector's order. A refused event is skipped with its reason; the others keep their
// changes (the caller edits a copy of the model and commits it as a whole).
namespace vlt3 {

// One requested move; the position is relative to the offset the event's timecode has when the
// batch starts, which an earlier move of the batch may widen.
struct EventPositionEdit {
  std::string eventId;
  double positionSeconds = 0.0;
};

// Sets the state of the first event with the id, whatever its editability. Making an event normal
// also makes normal the regions around it that were in its old state.
ModelMutationResult SetEventState(ShowProject& project, std::string_view eventId,
                                  EntityState state);

// No editability test: locked and disabled events can always be given a new state.
EventBatchMutationResult SetSelectedEventStates(ShowProject& project,
                                                const SelectionIdSet& eventIds, EntityState state);

// Each event must be editable for a normal edit before its setter runs.
EventBatchMutationResult SetSelectedEventTokens(ShowProject& project,
                                                const SelectionIdSet& eventIds,
                                                std::string_view token);
EventBatchMutationResult SetSelectedEventFadeOverrides(ShowProject& project,
                                                       const SelectionIdSet& eventIds,
                                                       double seconds);
EventBatchMutationResult SetSelectedEventEffectiveDurations(ShowProject& project,
                                                            const SelectionIdSet& eventIds,
                                                            double seconds);
EventBatchMutationResult SetSelectedEventCueIds(ShowProject& project,
                                                const SelectionIdSet& eventIds,
                                                std::string_view cueId);
EventBatchMutationResult SetSelectedEventPositions(ShowProject& project,
                                                   const std::vector<EventPositionEdit>& edits);
// The context-aware setter checks each event itself.
EventBatchMutationResult SetSelectedEventPositions(ShowProject& project,
                                                   ModelMutationContext& context,
                                                   const std::vector<EventPositionEdit>& edits);

// Edits of the cues the events effectively fire: each such cue is edited once, and the events
// firing it succeed or fail together.
EventBatchMutationResult SetSelectedEventTargetCueDelayInOut(ShowProject& project,
                                                             const SelectionIdSet& eventIds,
                                                             double delaySeconds,
                                                             double delayOutSeconds);
// The delay pair cleared (unset), as a blank cell asks.
EventBatchMutationResult ClearSelectedEventTargetCueDelayInOut(ShowProject& project,
                                                               const SelectionIdSet& eventIds);
EventBatchMutationResult SetSelectedEventTargetCueTriggers(ShowProject& project,
                                                           const SelectionIdSet& eventIds,
                                                           CueTrigger trigger);
EventBatchMutationResult SetSelectedEventTargetCueFollowTimes(ShowProject& project,
                                                              const SelectionIdSet& eventIds,
                                                              double seconds);
EventBatchMutationResult SetSelectedEventTargetCueCommands(ShowProject& project,
                                                           const SelectionIdSet& eventIds,
                                                           const std::string& command);
EventBatchMutationResult SetSelectedEventTargetCueNotes(ShowProject& project,
                                                        const SelectionIdSet& eventIds,
                                                        const std::string& notes);
EventBatchMutationResult SetSelectedEventTargetCueNames(ShowProject& project,
                                                        const SelectionIdSet& eventIds,
                                                        const std::string& name);

}  // namespace vlt3
