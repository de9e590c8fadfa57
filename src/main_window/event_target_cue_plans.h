// Cue numbers for several selected events at once, computed without changing the model: assign a
// run of numbers to the events in timeline order, or renumber the cues they already fire. Every
// preview, the Apply button's state, the suggested start number and Apply itself compute a plan
// from the current model, the selected events and the live popover state.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/event_targets.h"
#include "model/multi_cue_plans.h"
#include "model/selection_model.h"
#include "model/show_project.h"
#include "popover/cue_plan_preview.h"
#include "popover/cue_target_popovers.h"
#include "popover/popover_state.h"

namespace vlt3 {

inline constexpr char kNoTargetCapableSelectedEventsText[] = "No target-capable selected events";
inline constexpr char kNoEditableSelectedTargetEventsText[] = "No editable selected target events";
inline constexpr char kNoEditableTargetCuesToRenumberText[] = "No editable target cues to renumber";
inline constexpr char kEnterStartCueNumberText[] = "Enter start cue number";
inline constexpr char kEnterCueStepText[] = "Enter cue step";
inline constexpr char kNoAvailableCueNumberText[] = "No available cue number";

struct PlannedEventCueAssignment {
  std::string eventId;
  std::string sequenceId;
  std::optional<double> number;  // none: the event gets no number
};

struct PlannedCueRenumber {
  std::string cueId;
  std::string sequenceId;
  std::optional<double> number;  // none: the cue keeps its number
};

struct MultiTargetCuePlan {
  bool ok = true;
  std::string message;  // why not; empty when ok
  // One entry per planned event, in plan order: the number (NaN for none) and whether the
  // event's sequence already has a cue with it.
  CuePlan previewEntries;
  std::vector<PlannedEventCueAssignment> assignments;
  std::vector<PlannedCueRenumber> renumbers;
  int skippedCount = 0;             // selected target-capable events that take no part
  bool messageStandsAlone = false;  // shown without the "Cues: " prefix
};

// One numbering group of the popover: the chosen start and step chips and their field texts.
struct CueNumberingInputs {
  std::string startPreset;
  std::string startText;
  std::string stepPreset;
  std::string stepText;
};

// The given events that exist and can target a cue, by project time (ties within 1e-9 by id);
// with `editableOnly` only those a normal edit may change.
std::vector<SelectedEventTimelineItem> BuildSelectedTargetCapableEvents(
    const ShowProject& project, const SelectionIdSet& eventIds, bool editableOnly);

// The cue id each item's event names itself (empty when it names none), by event id: one walk
// over the model, the first event of each id.
std::unordered_map<std::string, std::string> OwnCueIdsOfItems(
    const ShowProject& project, const std::vector<SelectedEventTimelineItem>& items);

// The distinct non-empty sequence ids of the items, in order of first appearance.
std::vector<std::string> SequenceIdsInTimelineOrder(
    const std::vector<SelectedEventTimelineItem>& items);

// Where an insert of new cues for the first sequence's editable events would start, and with
// which step; none without such events or when the start is no valid cue number.
std::optional<MultiCueInsertPlan> ResolveAssignCreateInsertPlan(const ShowProject& project,
                                                                const SelectionIdSet& eventIds);

// Numbers the items sequence by sequence; `mode` is "assign" or "renumber" and names the
// control groups prefix + "." + mode + ".start" / ".step" whose chosen chips and typed texts in
// `state` take precedence over `inputs`.
MultiTargetCuePlan BuildCuePlanForSequenceItems(const ShowProject& project,
                                                const std::vector<SelectedEventTimelineItem>& items,
                                                const std::set<std::string>& excludedEventIds,
                                                std::string_view prefix, std::string_view mode,
                                                const CueNumberingInputs& inputs,
                                                const PopoverPrimitiveState& state);

MultiTargetCuePlan BuildAssignCreateCuePlan(const ShowProject& project,
                                            const SelectionIdSet& eventIds, std::string_view prefix,
                                            const CueTargetPopoverContext& context,
                                            const PopoverPrimitiveState& state);

// Also pins events whose derived target is renumbered, and refuses a number that another cue of
// the sequence, not itself renumbered, already has.
MultiTargetCuePlan BuildRenumberCuePlan(const ShowProject& project, const SelectionIdSet& eventIds,
                                        std::string_view prefix,
                                        const CueTargetPopoverContext& context,
                                        const PopoverPrimitiveState& state);

CueNumberingInputs AssignNumberingInputs(const CueTargetPopoverContext& context);
CueNumberingInputs RenumberNumberingInputs(const CueTargetPopoverContext& context);

}  // namespace vlt3
