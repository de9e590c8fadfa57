#include "views/cell_edit_commit.h"

namespace vlt3::ui {

CellEditCommitOutcome ApplyCommittedCellText(ShowProject& /*project*/,
                                             const CellEditCommitTarget& /*target*/,
                                             const std::string& /*text*/,
                                             const CellEditCommitInputs& /*inputs*/) {
  return {};
}

TableCellApplyResult ToTableCellApplyResult(const EventBatchMutationResult& result) {
  return {result.changed, result.status};
}

TableCellApplyResult ToTableCellApplyResult(const TrackBatchMutationResult& result) {
  return {result.changed, result.status};
}

TableCellApplyResult ToTableCellApplyResult(const CueBatchMutationResult& result) {
  return {result.changed, result.status};
}

TableCellApplyResult ToTableCellApplyResult(const ModelMutationResult& result) {
  return {result.changed, result.error};
}

TableCellApplyResult ApplyEventCueFadeSourceValue(ShowProject& /*project*/,
                                                  const SelectionIdSet& /*event_ids*/,
                                                  double /*fade_in*/, double /*fade_out*/,
                                                  bool& out_skipped) {
  out_skipped = false;
  return {};
}

const Cue* ResolveEventFadeCue(const ShowProject& /*project*/, const Event& /*event*/,
                               const std::string& /*track_id*/) {
  return nullptr;
}

std::vector<std::string> ResolveTrackTargetsForCell(
    const std::vector<std::string>& selected_in_visual_order, const std::string& track_id) {
  (void)selected_in_visual_order;
  return {track_id};
}

}  // namespace vlt3::ui
