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
  std::string entity_id;
  double frame_rate = 0.0;
  bool fade_targets_event = false;
};

// Outcome of applying one committed text. An empty undo label means no undo point.
struct CellEditCommitOutcome {
  TableCellApplyResult result;
  std::string undo_label;
  bool skipped = false;
  bool native = false;
};

using NativeMarkerRegionCellApplier = std::function<TableCellApplyResult(
    const std::string& entity_id, int column, const std::string& text, double frame_rate)>;

struct CellEditCommitInputs {
  ModelMutationContext* gate_context = nullptr;  // the open gate's context
  bool absolute_times = false;                   // the events table shows absolute times
  const std::vector<std::string>* selected_track_ids_in_visual_order = nullptr;  // tracks view
  const NativeMarkerRegionCellApplier* native_applier = nullptr;  // may be null or empty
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
// fade overrides. `out_skipped` tells whether any event had no cue to take the fade.
TableCellApplyResult ApplyEventCueFadeSourceValue(ShowProject& project,
                                                  const SelectionIdSet& event_ids, double fade_in,
                                                  double fade_out, bool& out_skipped);

// The cue whose fade an event's Fade cell edits: null for an empty track id, a missing track, or
// an effective target without an existing cue.
const Cue* ResolveEventFadeCue(const ShowProject& project, const Event& event,
                               const std::string& track_id);

// The tracks a track cell edit applies to: the selection in visual order when it holds the edited
// track among two or more, else the edited track alone.
std::vector<std::string> ResolveTrackTargetsForCell(
    const std::vector<std::string>& selected_in_visual_order, const std::string& track_id);

}  // namespace vlt3::ui
