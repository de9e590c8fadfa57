// What the multi-event target popover's Apply does to the model, one function per mode, each
// inside the caller's product commit: clear the targets, assign (creating missing cues), reassign
// the existing targets in timeline order, or renumber the target cues.
#pragma once

#include <string>

#include "main_window/event_target_cue_plans.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

namespace vlt3 {

inline constexpr char kSelectedTargetsInOrderText[] =
    "Selected targets are already in timeline order";
inline constexpr char kNoEditableTargetCuesToReassignText[] = "No editable target cues to reassign";
inline constexpr char kSelectedCuesUseThoseNumbersText[] =
    "Selected cues already use those numbers";
inline constexpr char kTargetCueNoLongerExistsText[] = "Target cue no longer exists";

struct EventTargetApplyOutcome {
  bool changed = false;  // commit the edit
  std::string status;
};

// Clears the targets the events name and retires the cues made for them.
EventTargetApplyOutcome ClearSelectedEventTargets(ShowProject& project,
                                                  ModelMutationContext& context,
                                                  const SelectionIdSet& eventIds);

// Gives each planned event its cue, creating missing cues (made for that event); stops at a cue
// that cannot be created and keeps what it did. Cues made for an event that lost them retire.
EventTargetApplyOutcome ApplyAssignCuePlan(ShowProject& project, ModelMutationContext& context,
                                           const MultiTargetCuePlan& plan);

// Within each sequence, the events' targets sorted by number go to the events in timeline order.
// Refusals of the model are counted and named.
EventTargetApplyOutcome ApplyReassignTargetsInTimelineOrder(ShowProject& project,
                                                            ModelMutationContext& context,
                                                            const SelectionIdSet& eventIds);

// Renumbers the plan's cues and pins the events that follow them; a refused renumbering leaves
// the model as it was and reports changed false with the refusal.
EventTargetApplyOutcome ApplyRenumberCuePlan(ShowProject& project, ModelMutationContext& context,
                                             const MultiTargetCuePlan& plan);

}  // namespace vlt3
