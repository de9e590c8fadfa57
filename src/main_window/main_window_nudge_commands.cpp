// Moving the selected events in time: by the ribbon's nudge step, or so that the earliest lands
// on the edit cursor with the others keeping their distances. Each is one model commit.
#include <cstddef>
#include <string>
#include <vector>

#include "main_window/clipboard_sources.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/event_batch_edits.h"
#include "model/event_edits.h"
#include "model/event_targets.h"
#include "model/native_mirror.h"
#include "reaper/transport.h"

namespace vlt3 {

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
  // Targets are absolute: a move before a timecode's offset widens it, and the relative
  // positions of the events after it change with the offset.
  struct NudgeTarget {
    std::string eventId;
    const Timecode* timecode = nullptr;
    double absoluteSeconds = 0.0;
  };
  std::vector<NudgeTarget> targets;
  const std::vector<ResolvedEventClipboardSource> found =
      ResolveEventClipboardSources(model_, selected);
  const ShowProject before = model_;
  for (const ResolvedEventClipboardSource& source : found) {
    if (IsEventClipboardSourceNormal(source)) {
      targets.push_back(
          NudgeTarget{source.event->id, source.timecode, source.absoluteSeconds + signedStep});
    }
  }
  std::size_t moved = 0;
  for (const NudgeTarget& target : targets) {
    const double position = target.absoluteSeconds - target.timecode->offsetSeconds;
    if (SetEventPositionInBatch(model_, *scope.Context(), target.eventId, position).changed) {
      ++moved;
    }
  }
  if (moved > 0) RefreshEventNativeRegionMemberships(model_);
  const char* refusal = nullptr;
  if (found.empty()) {
    refusal = "Selected events no longer exist";
  } else if (targets.empty()) {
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
  std::vector<EventPositionEdit> edits;
  edits.reserve(timeline.size());
  for (const SelectedEventTimelineItem& item : timeline) {
    edits.push_back(EventPositionEdit{item.eventId, item.positionSeconds + delta});
  }
  const EventBatchMutationResult result =
      SetSelectedEventPositions(model_, *scope.Context(), edits);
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
