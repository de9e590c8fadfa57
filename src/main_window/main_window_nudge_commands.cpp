// Moving the selected events in time: by the ribbon's nudge step, or so that the earliest lands
// on the edit cursor with the others keeping their distances. Each is one model commit.
#include <cstddef>
#include <string>
#include <vector>

#include "main_window/clipboard_sources.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/event_batch_edits.h"
#include "model/event_batch_result.h"
#include "model/event_edits.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "reaper/transport.h"

namespace vlt3 {

namespace {

// One event moved to an absolute time. A move before a timecode's offset widens the timecode and
// shifts the relative positions of its other events, so each target is made relative only when
// its turn comes.
struct AbsoluteEventMove {
  std::string eventId;
  const Timecode* timecode = nullptr;
  double absoluteSeconds = 0.0;
};

// The moves as one batch: each event's region is resolved again once, after the last move.
EventBatchMutationResult ApplyAbsoluteEventMoves(ShowProject& model, ModelMutationContext& context,
                                                 const std::vector<AbsoluteEventMove>& moves) {
  EventBatchMutationResult batch;
  for (const AbsoluteEventMove& move : moves) {
    MergeMutationResult(
        batch, move.eventId,
        SetEventPositionInBatch(model, context, move.eventId,
                                move.absoluteSeconds - move.timecode->offsetSeconds));
  }
  if (batch.changed) RefreshEventNativeRegionMemberships(model);
  FinishBatchStatus(batch, "Moved");
  return batch;
}

}  // namespace

bool MainWindow::NudgeSelectedEvents(int direction) {
  double step = 0.0;
  if (direction == 0 || !TryGetNudgeStepSeconds(step)) {
    SetStatusMessage("Choose a positive nudge step");
    return false;
  }
  const std::string stepText = ribbonToolState_.nudgeStepText;
  LoadProjectModelForCommand();
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  const SelectionIdSet selected = GetSelectedEventIds(model_);
  if (selected.empty()) {
    SetStatusMessage("Select one or more events to nudge");
    return false;
  }
  const double signedStep = direction > 0 ? step : -step;
  std::vector<AbsoluteEventMove> moves;
  const std::vector<ResolvedEventClipboardSource> found =
      ResolveEventClipboardSources(model_, selected);
  const ShowProject before = model_;
  for (const ResolvedEventClipboardSource& source : found) {
    if (IsEventClipboardSourceNormal(source)) {
      moves.push_back({source.event->id, source.timecode, source.absoluteSeconds + signedStep});
    }
  }
  const std::size_t moved =
      ApplyAbsoluteEventMoves(model_, *scope.Context(), moves).updatedIds.size();
  const char* refusal = nullptr;
  if (found.empty()) {
    refusal = "Selected events no longer exist";
  } else if (moves.empty()) {
    refusal = "Selected events are locked or disabled";
  } else if (moved == 0) {
    refusal =
        direction < 0 ? "Selected events are already at the start" : "Selected events did not move";
  }
  if (refusal != nullptr) {
    model_ = before;
    SetStatusMessage(refusal);
    return false;
  }
  const char* way = direction < 0 ? "left" : "right";
  const std::string status =
      moved == 1 ? std::string("Nudged 1 event ") + way + " by " + stepText
                 : "Nudged " + std::to_string(moved) + " events " + way + " by " + stepText;
  SetStatusMessage(status.c_str());
  return HandleViewContainerEditCommitted(
      direction < 0 ? "VLT3: Nudge Events Left" : "VLT3: Nudge Events Right", &before, nullptr);
}

bool MainWindow::MoveSelectedEventsToCursor() {
  LoadProjectModelForCommand();
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  const SelectionIdSet selected = GetSelectedEventIds(model_);
  if (selected.empty()) {
    SetStatusMessage("Select one or more events to move");
    return false;
  }
  const std::vector<SelectedEventTimelineItem> timeline =
      BuildSelectedEventTimeline(model_, selected);
  if (timeline.empty()) {
    SetStatusMessage("Selected events no longer exist");
    return false;
  }
  const ShowProject before = model_;
  const double delta = reaper::GetCursorPosition(0.0) - timeline.front().absoluteSeconds;
  std::vector<AbsoluteEventMove> moves;
  moves.reserve(timeline.size());
  const Timecode* timecode = nullptr;
  for (const SelectedEventTimelineItem& item : timeline) {
    if (timecode == nullptr || timecode->id != item.timecodeId) {
      timecode = FindTimecode(model_, item.timecodeId);
    }
    if (timecode != nullptr) {
      moves.push_back({item.eventId, timecode, item.absoluteSeconds + delta});
    }
  }
  const EventBatchMutationResult result = ApplyAbsoluteEventMoves(model_, *scope.Context(), moves);
  if (!result.changed) {
    model_ = before;
    SetStatusMessage(result.status.empty() ? "Selected events are already at the cursor"
                                           : result.status.c_str());
    return false;
  }
  const std::size_t moved = result.updatedIds.size();
  std::string status;
  if (!result.skippedIds.empty()) {
    status = "Moved " + std::to_string(moved) + " event(s); skipped " +
             std::to_string(result.skippedIds.size()) + " locked/disabled event(s)";
  } else {
    status = moved == 1 ? "Moved 1 event to cursor"
                        : "Moved " + std::to_string(moved) + " events to cursor";
  }
  SetStatusMessage(status.c_str());
  return HandleViewContainerEditCommitted("VLT3: Move Events to Cursor", &before, nullptr);
}

}  // namespace vlt3
