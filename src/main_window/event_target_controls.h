// The start and step controls of the multi-event target popover's two numbering groups, assign
// and renumber: what each control shows on every rebuild, read back from the live popover state
// so that chosen chips and typed texts survive, and the live previews of both plans.
#pragma once

#include <string>
#include <string_view>

#include "model/selection_model.h"
#include "model/show_project.h"
#include "popover/cue_target_popovers.h"
#include "popover/popover_state.h"

namespace vlt3 {

// The step chip a start chip goes with; "auto" takes the step of an insert at the events.
std::string DefaultAssignStepSpecForStartPreset(const ShowProject& project,
                                                const SelectionIdSet& eventIds,
                                                std::string_view startSpec);

// Fill one group's chips, field texts and preview of the context; a null state is a first build.
void ConfigureAssignCreateCueControls(const ShowProject& project, const SelectionIdSet& eventIds,
                                      std::string_view prefix, const PopoverPrimitiveState* state,
                                      CueTargetPopoverContext& context);
void ConfigureRenumberCueControls(const ShowProject& project, const SelectionIdSet& eventIds,
                                  std::string_view prefix, const PopoverPrimitiveState* state,
                                  CueTargetPopoverContext& context);

// The numbers the group's plan gives ("Cues: ..."), or why there are none.
std::string MultiTargetPreviewText(const ShowProject& project, const SelectionIdSet& eventIds,
                                   std::string_view prefix, const CueTargetPopoverContext& context,
                                   const PopoverPrimitiveState& state, bool renumber);

// Apply and Set are disabled while renumber mode is chosen and its plan cannot be applied.
bool RenumberModeDisablesApply(const ShowProject& project, const SelectionIdSet& eventIds,
                               std::string_view prefix, const CueTargetPopoverContext& context,
                               const PopoverPrimitiveState& state);

}  // namespace vlt3
