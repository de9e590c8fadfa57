// Moving the selected events in time: by the ribbon's nudge step, or so that the earliest lands
// on the edit cursor with the others keeping their distances. Each is one model commit.
#include <cstddef>
#include <optional>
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

bool MainWindow::MoveSelectedEvents(const char* emptyText, const SelectedEventsMove& move) {
  LoadProjectModelForCommand();
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  const SelectionIdSet& selected = GetSelectedEventIds(model_);
  if (selected.empty()) {
    SetStatusMessage(emptyText);
    return false;
  }
  // A commit this command opened holds the model as the command found it: no second copy. It
  // stays open until the commit below has used it.
  std::optional<ShowProject> ownBefore;
  const ShowProject* before = scope.Owns() ? scope.BeforeProduct() : nullptr;
  if (before == nullptr) before = &ownBefore.emplace(model_);
  std::string status;
  const char* label = move(*scope.Context(), selected, status);
  SetStatusMessage(status.c_str());
  if (label == nullptr) {
    model_ = *before;
    return false;
  }
  return HandleViewContainerEditCommitted(label, before, nullptr);
}

bool MainWindow::NudgeSelectedEvents(int direction) {
  double step = 0.0;
  if (direction == 0 || !TryGetNudgeStepSeconds(step)) {
    SetStatusMessage("Choose a positive nudge step");
    return false;
  }
  const std::string stepText = ribbonToolState_.nudgeStepText;
  const double signedStep = direction > 0 ? step : -step;
  return MoveSelectedEvents(
      "Select one or more events to nudge",
      [&](ModelMutationContext& context, const SelectionIdSet& selected,
          std::string& status) -> const char* {
        std::vector<AbsoluteEventMove> moves;
        const std::vector<ResolvedEventClipboardSource> found =
            ResolveEventClipboardSources(model_, selected);
        for (const ResolvedEventClipboardSource& source : found) {
          if (IsEventClipboardSourceNormal(source)) {
            moves.push_back(
                {source.event->id, source.timecode, source.absoluteSeconds + signedStep});
          }
        }
        const std::size_t moved = ApplyAbsoluteEventMoves(model_, context, moves).updatedIds.size();
        if (found.empty()) {
          status = "Selected events no longer exist";
        } else if (moves.empty()) {
          status = "Selected events are locked or disabled";
        } else if (moved == 0) {
          status = direction < 0 ? "Selected events are already at the start"
                                 : "Selected events did not move";
        } else {
          const char* way = direction < 0 ? "left" : "right";
          status = moved == 1
                       ? std::string("Nudged 1 event ") + way + " by " + stepText
                       : "Nudged " + std::to_string(moved) + " events " + way + " by " + stepText;
          return direction < 0 ? "VLT3: Nudge Events Left" : "VLT3: Nudge Events Right";
        }
        return nullptr;
      });
}

bool MainWindow::MoveSelectedEventsToCursor() {
  return MoveSelectedEvents(
      "Select one or more events to move",
      [&](ModelMutationContext& context, const SelectionIdSet& selected,
          std::string& status) -> const char* {
        const std::vector<SelectedEventTimelineItem> timeline =
            BuildSelectedEventTimeline(model_, selected);
        if (timeline.empty()) {
          status = "Selected events no longer exist";
          return nullptr;
        }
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
        const EventBatchMutationResult result = ApplyAbsoluteEventMoves(model_, context, moves);
        if (!result.changed) {
          status =
              result.status.empty() ? "Selected events are already at the cursor" : result.status;
          return nullptr;
        }
        const std::size_t moved = result.updatedIds.size();
        if (!result.skippedIds.empty()) {
          status = "Moved " + std::to_string(moved) + " event(s); skipped " +
                   std::to_string(result.skippedIds.size()) + " locked/disabled event(s)";
        } else {
          status = moved == 1 ? "Moved 1 event to cursor"
                              : "Moved " + std::to_string(moved) + " events to cursor";
        }
        return "VLT3: Move Events to Cursor";
      });
}

}  // namespace vlt3
