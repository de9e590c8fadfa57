// How a committed cell text becomes a change of the show, by view: single or batch, the undo
// label it carries, and the cue fade an event's Fade cell edits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/cue_batch_result.h"
#include "model/event_batch_result.h"
#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"
#include "model/track_batch_result.h"
#include "views/table_cell_edit.h"
#include "views/table_columns.h"

namespace vlt3::ui {

// What the commit reads of an edit session (a copy, taken at the commit's start).
struct CellEditCommitTarget {
  TableView view = TableView::kEvents;
  int column = -1;
  std::string entityId;
  double frameRate = 0.0;
  bool fadeTargetsEvent = false;
};

// Outcome of applying one committed text. An empty undo label means no undo point.
struct CellEditCommitOutcome {
  TableCellApplyResult result;
  std::string undoLabel;
  bool skipped = false;
  bool native = false;
};

using NativeMarkerRegionCellApplier = std::function<TableCellApplyResult(
    const std::string& entityId, int column, const std::string& text, double frameRate)>;

struct CellEditCommitInputs {
  ModelMutationContext* gateContext = nullptr;  // the open gate's context
  bool absoluteTimes = false;                   // the events table shows absolute times
  const std::vector<std::string>* selectedTrackIdsInVisualOrder = nullptr;  // tracks view
  const NativeMarkerRegionCellApplier* nativeApplier = nullptr;             // may be null or empty
};

// Applies an already normalised text to the show while the product edit gate is open.
CellEditCommitOutcome ApplyCommittedCellText(ShowProject& project,
                                             const CellEditCommitTarget& target,
                                             const std::string& text,
                                             const CellEditCommitInputs& inputs);

TableCellApplyResult ToTableCellApplyResult(const EventBatchMutationResult& result);
TableCellApplyResult ToTableCellApplyResult(const TrackBatchMutationResult& result);
TableCellApplyResult ToTableCellApplyResult(const CueBatchMutationResult& result);
TableCellApplyResult ToTableCellApplyResult(const ModelMutationResult& result);

// Sets the fade of each distinct cue the events resolve to, once, and clears the events' own
// fade overrides. `outSkipped` tells whether any event had no cue to take the fade.
TableCellApplyResult ApplyEventCueFadeSourceValue(ShowProject& project,
                                                  const SelectionIdSet& eventIds, double fadeIn,
                                                  double fadeOut, bool& outSkipped);

// The same with the cues' fades cleared (unset), as a blank Fade cell asks.
TableCellApplyResult ClearEventCueFadeSourceValue(ShowProject& project,
                                                  const SelectionIdSet& eventIds, bool& outSkipped);

// The cue whose fade an event's Fade cell edits: null for an empty track id, a missing track, or
// an effective target without an existing cue.
const Cue* ResolveEventFadeCue(const ShowProject& project, const Event& event,
                               const std::string& trackId);

// The tracks a track cell edit applies to: the selection in visual order when it holds the edited
// track among two or more, else the edited track alone.
std::vector<std::string> ResolveTrackTargetsForCell(
    const std::vector<std::string>& selectedInVisualOrder, const std::string& trackId);

}  // namespace vlt3::ui
