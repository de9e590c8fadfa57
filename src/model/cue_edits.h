/*
 * Declares the setters that give one cue, or the selected cues of one sequence, a new name, time,
 * trigger, command or notes. Single-cue calls return a ModelMutationResult, while batches take a
 * SelectionModel and a sequence id and return a CueBatchMutationResult. The project is changed in
 * place; the selection and the context are const, so a batch leaves the caller's selection as it
 * was. Fade and delay each have a main and an out value that can be set together or cleared.
 * Trigger and follow time depend on each other, so the order of those two calls matters.
 */
#pragma once

#include <string>
#include <string_view>

#include "model/cue_batch_result.h"
#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Edits of cue properties other than the number. Plain forms find the cue by walking the model,
// context forms through the product identity index (they reserve nothing). A setter given an id
// that names no cue reports no change and no error. Times are clamped to 0..1209600 s and rounded
// to 0.01 s; an out time of -1 means "not set".
namespace vlt3 {

ModelMutationResult SetCueName(ShowProject& project, std::string_view cueId,
                               const std::string& name);
// The second argument picks the overload: a ModelMutationContext here, the cue id in the plain
// form. The context is const, unlike in SetCueNumber, which re-sorts the cues and then has to
// refresh the index.
ModelMutationResult SetCueName(ShowProject& project, const ModelMutationContext& context,
                               std::string_view cueId, const std::string& name);

// By the limits above, 2.346 is stored as 2.35, -3 as 0 and 2000000 as 1209600, which is 14 days.
ModelMutationResult SetCueFade(ShowProject& project, std::string_view cueId, double seconds);
ModelMutationResult SetCueFade(ShowProject& project, const ModelMutationContext& context,
                               std::string_view cueId, double seconds);
// Both halves go in with one call; a fade of 2 with an out value of -1 leaves the out half unset.
// The pair has no context form for a single cue, so a caller holding a context sets the halves
// with SetCueFade and SetCueFadeOut.
ModelMutationResult SetCueFadeInOut(ShowProject& project, std::string_view cueId,
                                    double fadeSeconds, double fadeOutSeconds);
// -1 or any negative value above it clears the out value.
ModelMutationResult SetCueFadeOut(ShowProject& project, const ModelMutationContext& context,
                                  std::string_view cueId, double seconds);
// Plain form only; a caller with a context gets the same by passing -1 to SetCueFadeOut.
ModelMutationResult ClearCueFadeOut(ShowProject& project, std::string_view cueId);
// Clearing differs from setting zero: 0 is a time like any other, while a cleared value counts as
// not set.
ModelMutationResult ClearCueFadeInOut(ShowProject& project, std::string_view cueId);

ModelMutationResult SetCueDelay(ShowProject& project, std::string_view cueId, double seconds);
ModelMutationResult SetCueDelay(ShowProject& project, const ModelMutationContext& context,
                                std::string_view cueId, double seconds);
// The delay counterpart of SetCueFadeInOut, with -1 again leaving the out half unset.
ModelMutationResult SetCueDelayInOut(ShowProject& project, std::string_view cueId,
                                     double delaySeconds, double delayOutSeconds);
// Context form only; plain callers set the out value through SetCueDelayInOut, which also needs
// the main delay, or unset it with ClearCueDelayOut.
ModelMutationResult SetCueDelayOut(ShowProject& project, const ModelMutationContext& context,
                                   std::string_view cueId, double seconds);
ModelMutationResult ClearCueDelayOut(ShowProject& project, std::string_view cueId);
ModelMutationResult ClearCueDelayInOut(ShowProject& project, std::string_view cueId);

// Go also resets the follow time.
ModelMutationResult SetCueTrigger(ShowProject& project, std::string_view cueId, CueTrigger trigger);
// To change both trigger and follow time, set the trigger first. In the other order a cue that is
// still Go refuses the time, and a later switch to Go discards a time already set.
ModelMutationResult SetCueTrigger(ShowProject& project, const ModelMutationContext& context,
                                  std::string_view cueId, CueTrigger trigger);
// Refused on a Go cue.
ModelMutationResult SetCueFollowTime(ShowProject& project, std::string_view cueId, double seconds);
// The cue needs a trigger other than Go before this call can succeed.
ModelMutationResult SetCueFollowTime(ShowProject& project, const ModelMutationContext& context,
                                     std::string_view cueId, double seconds);
ModelMutationResult SetCueCommand(ShowProject& project, std::string_view cueId,
                                  const std::string& command);
ModelMutationResult SetCueCommand(ShowProject& project, const ModelMutationContext& context,
                                  std::string_view cueId, const std::string& command);
ModelMutationResult SetCueNotes(ShowProject& project, std::string_view cueId,
                                const std::string& notes);
ModelMutationResult SetCueNotes(ShowProject& project, const ModelMutationContext& context,
                                std::string_view cueId, const std::string& notes);

// Batches over the selected cues of one sequence, in ascending number order. Selected cues of
// other sequences, or that no longer exist, are skipped. Nothing is rolled back: the caller edits
// a copy of the model.
CueBatchMutationResult SetSelectedCueNames(ShowProject& project, const SelectionModel& selection,
                                           const std::string& sequenceId, const std::string& name);
// One name goes to the whole batch; the signature has no place for a series. A selection that
// spans several sequences needs one call per sequence id.
CueBatchMutationResult SetSelectedCueNames(ShowProject& project,
                                           const ModelMutationContext& context,
                                           const SelectionModel& selection,
                                           const std::string& sequenceId, const std::string& name);
CueBatchMutationResult SetSelectedCueFadeInOut(ShowProject& project,
                                               const SelectionModel& selection,
                                               const std::string& sequenceId, double fadeSeconds,
                                               double fadeOutSeconds);
// Unlike the single-cue pair setter, the batch pair setter does have a context form.
CueBatchMutationResult SetSelectedCueFadeInOut(ShowProject& project,
                                               const ModelMutationContext& context,
                                               const SelectionModel& selection,
                                               const std::string& sequenceId, double fadeSeconds,
                                               double fadeOutSeconds);
CueBatchMutationResult SetSelectedCueDelayInOut(ShowProject& project,
                                                const SelectionModel& selection,
                                                const std::string& sequenceId, double delaySeconds,
                                                double delayOutSeconds);
// The selected cues' fade or delay pairs cleared (unset), as a blank cell asks.
CueBatchMutationResult ClearSelectedCueFadeInOut(ShowProject& project,
                                                 const SelectionModel& selection,
                                                 const std::string& sequenceId);
// Clearing needs its own call because the setter cannot express it for the main value: a negative
// delay would be clamped to 0, which is a set time.
CueBatchMutationResult ClearSelectedCueDelayInOut(ShowProject& project,
                                                  const SelectionModel& selection,
                                                  const std::string& sequenceId);
CueBatchMutationResult SetSelectedCueDelayInOut(ShowProject& project,
                                                const ModelMutationContext& context,
                                                const SelectionModel& selection,
                                                const std::string& sequenceId, double delaySeconds,
                                                double delayOutSeconds);
CueBatchMutationResult SetSelectedCueTriggers(ShowProject& project, const SelectionModel& selection,
                                              const std::string& sequenceId, CueTrigger trigger);
// As for a single cue, a caller that changes triggers and follow times runs this batch before
// SetSelectedCueFollowTimes.
CueBatchMutationResult SetSelectedCueTriggers(ShowProject& project,
                                              const ModelMutationContext& context,
                                              const SelectionModel& selection,
                                              const std::string& sequenceId, CueTrigger trigger);
CueBatchMutationResult SetSelectedCueFollowTimes(ShowProject& project,
                                                 const SelectionModel& selection,
                                                 const std::string& sequenceId, double seconds);
CueBatchMutationResult SetSelectedCueFollowTimes(ShowProject& project,
                                                 const ModelMutationContext& context,
                                                 const SelectionModel& selection,
                                                 const std::string& sequenceId, double seconds);
CueBatchMutationResult SetSelectedCueCommands(ShowProject& project, const SelectionModel& selection,
                                              const std::string& sequenceId,
                                              const std::string& command);
CueBatchMutationResult SetSelectedCueCommands(ShowProject& project,
                                              const ModelMutationContext& context,
                                              const SelectionModel& selection,
                                              const std::string& sequenceId,
                                              const std::string& command);
CueBatchMutationResult SetSelectedCueNotes(ShowProject& project, const SelectionModel& selection,
                                           const std::string& sequenceId, const std::string& notes);
CueBatchMutationResult SetSelectedCueNotes(ShowProject& project,
                                           const ModelMutationContext& context,
                                           const SelectionModel& selection,
                                           const std::string& sequenceId, const std::string& notes);

}  // namespace vlt3
