/*
 * Shifts a selected set of events by one shared time difference. The public functions hand the
 * work to a short-lived object that indexes the project, checks each event where it stands, limits
 * the delta for the whole group, and checks each target. Writing to the project starts only after
 * the last refusal point, so a refused move leaves it untouched. The write phase widens timecodes
 * first, then shifts events, then refreshes region memberships, and the project is noted as
 * changed only if something was.
 */
#include "model/event_group_moves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "model/host_edit_index.h"
#include "model/model_revision.h"
#include "model/timecode_bounds.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

bool IsValidTime(double seconds) { return std::isfinite(seconds) && seconds >= 0.0; }

// The refusal of one event before the move, or none.
std::optional<std::string> CheckBeforeMove(const HostEditTimecodeIndex& index,
                                           const HostEditEventContext& context) {
  const Timecode& timecode = *index.timecode;
  const Event& event = *context.event;
  if (!IsValidTime(timecode.offsetSeconds) || timecode.state != EntityState::kNormal) {
    return "Owning timecode is locked, disabled, or invalid";
  }
  if (context.track->state != EntityState::kNormal) {
    return "Owning track is locked or disabled";
  }
  if (event.state != EntityState::kNormal) {
    return "Event is locked or disabled";
  }
  // Event positions are relative to their timecode, while region locks are looked up in absolute
  // time: offset 10 and position 2.5 give 12.5. Two finite values can still overflow when added,
  // so the sum is checked too.
  const double absolute = timecode.offsetSeconds + event.positionSeconds;
  if (!IsValidTime(event.positionSeconds) || !IsValidTime(absolute)) {
    return "Event position must be a valid time";
  }
  if (HostEditPositionIsLocked(index, absolute)) {
    return "Containing region is locked or disabled";
  }
  return std::nullopt;
}

// How far the expansion will push the timecode's content from its start: content lying before the
// offset (an attached region REAPER moved there) pulls the start back to it.
double ExpansionShift(const HostEditTimecodeIndex& index) {
  const double offset = index.timecode->offsetSeconds;
  // With an offset of 10 and content starting at 8 the shift is 2; with content starting at 12, or
  // with no content, it is 0.
  return index.hasContent && index.contentStart < offset ? offset - index.contentStart : 0.0;
}

// The delta that keeps every position within [0, ceiling] and never turns the move around: a
// position already past the ceiling would otherwise send a forward move backwards.
double LimitDelta(double roundedDelta, double smallest, double largest, double ceiling) {
  // With a ceiling of 100 and the largest position at 98, a delta of 5 becomes 2; at 105 the room
  // is -5, and the outer max turns that into 0. Backwards, a smallest position of 2 turns -5 into
  // -2.
  if (roundedDelta >= 0.0) {
    return std::max(0.0, std::min(ceiling - largest, roundedDelta));
  }
  return std::min(0.0, std::max(-smallest, roundedDelta));
}

// Serves one move: Run hands its result away, and the project and id set are borrowed from the
// caller for that time.
class GroupMove {
 public:
  GroupMove(ShowProject& project, const SelectionIdSet& eventIds, double delta)
      : project_(project), eventIds_(eventIds), delta_(delta) {}

  EventGroupMoveResult Run(EventHostEditBatchStats* stats) {
    Move();
    if (refused_) {
      // A refusal can come after the delta and requested ids were filled in, so both are taken
      // back here.
      result_.appliedDeltaSeconds = 0.0;
      result_.requestedEventIds.clear();
      result_.refusedEventIds.assign(eventIds_.begin(), eventIds_.end());
    }
    if (stats != nullptr) {
      *stats = stats_;
    }
    return std::move(result_);
  }

 private:
  void Refuse(std::string text) {
    refused_ = true;
    result_.status = std::move(text);
  }

  void Move() {
    if (eventIds_.empty()) {
      result_.status = "No events selected";
      return;
    }
    if (!std::isfinite(delta_)) {
      return Refuse("Event move must use a valid time delta");
    }
    HostEditIndexes indexes = BuildHostEditIndexes(project_, &eventIds_, false, stats_);
    if (indexes.repeatedEventId) {
      return Refuse("Event group move requires unique Event IDs");
    }
    // This count relies on the index being built for the selected ids alone: fewer entries means
    // an event is gone. Past this check, the at() lookups below find their ids.
    if (indexes.events.size() < eventIds_.size()) {
      return Refuse("Selected event no longer exists");
    }
    std::vector<const HostEditEventContext*> group;
    group.reserve(eventIds_.size());
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -std::numeric_limits<double>::infinity();
    for (const std::string& id : eventIds_) {
      const HostEditEventContext& context = indexes.events.at(id);
      if (auto refusal = CheckBeforeMove(indexes.timecodes[context.timecodeIndex], context)) {
        return Refuse(std::move(*refusal));
      }
      smallest = std::min(smallest, context.event->positionSeconds);
      // Widening can raise a relative position before the delta is added, so the room up to the
      // ceiling is measured from the raised value.
      largest = std::max(largest, context.event->positionSeconds +
                                      ExpansionShift(indexes.timecodes[context.timecodeIndex]));
      group.push_back(&context);
    }
    const double ceiling = ClampTimeValue(std::numeric_limits<double>::max());
    const double applied = LimitDelta(QuantizeModelTimeSeconds(delta_), smallest, largest, ceiling);
    result_.appliedDeltaSeconds = applied;
    // Targets are checked for the whole group before anything is written. Expansions are only
    // requested here, since a later event may still refuse the move.
    for (const HostEditEventContext* context : group) {
      HostEditTimecodeIndex& index = indexes.timecodes[context->timecodeIndex];
      const double offset = index.timecode->offsetSeconds;
      const double position = context->event->positionSeconds + applied;
      const double absolute = position + offset;
      if (!std::isfinite(position) || position < -kModelEpsilon ||
          position + ExpansionShift(index) > ceiling + kModelEpsilon || !IsValidTime(absolute)) {
        return Refuse("Event move would create an invalid position");
      }
      if (HostEditPositionIsLocked(index, absolute)) {
        return Refuse("Target position is not editable");
      }
      RequestHostEditExpansion(index, absolute);
    }
    result_.requestedEventIds.assign(eventIds_.begin(), eventIds_.end());
    // Reached when the limit leaves no room or the delta rounds to nothing. Returning here drops
    // the requested expansions, so no timecode widens for a move that does not happen.
    if (std::fabs(applied) <= kModelEpsilon) {
      result_.status = "Event group is already at the move boundary";
      return;
    }
    std::vector<HostEditTimecodeIndex*> touched;
    for (HostEditTimecodeIndex& index : indexes.timecodes) {
      if (!index.expansionRequested) {
        continue;
      }
      touched.push_back(&index);
      ++stats_.timecodeExpansions;
      if (ExpandHostEditTimecodeBoundsOnce(index)) {
        result_.changed = true;
      }
    }
    for (const HostEditEventContext* context : group) {
      // The position is read again because widening may have shifted it. If the offset went from
      // 10 to 8, an event at 2.5 now stands at 4.5, still 12.5 in absolute time, and a delta of 1
      // stores 5.5.
      double position = context->event->positionSeconds + applied;
      if (position < 0.0 && position > -kShiftZeroSnapSeconds) {
        position = 0.0;
      }
      context->event->positionSeconds = position;
      result_.movedEventIds.push_back(context->event->id);
    }
    result_.changed = true;
    RefreshHostEditMemberships(touched, indexes.nativeEntries, stats_);
    result_.status = "Moved " + std::to_string(result_.movedEventIds.size()) + " Event(s)";
  }

  ShowProject& project_;
  const SelectionIdSet& eventIds_;
  double delta_;
  EventHostEditBatchStats stats_;
  EventGroupMoveResult result_;
  // Kept apart from the status text, which is also set for an empty selection and for a move
  // stopped at the boundary.
  bool refused_ = false;
};

}  // namespace

EventGroupMoveResult MoveEventsByAbsoluteDelta(ShowProject& project, const SelectionIdSet& eventIds,
                                               double deltaSeconds,
                                               EventHostEditBatchStats* stats) {
  EventGroupMoveResult result = GroupMove(project, eventIds, deltaSeconds).Run(stats);
  // Live drags move events without a commit until they end.
  if (result.changed) NoteModelChanged(project);
  return result;
}

EventGroupMoveResult MoveEventsByAbsoluteDelta(ShowProject& project, ModelMutationContext& context,
                                               const SelectionIdSet& eventIds, double deltaSeconds,
                                               EventHostEditBatchStats* stats) {
  if (!context.IsValid()) {
    EventGroupMoveResult result;
    result.status = "Product identity index is invalid";
    return result;
  }
  return MoveEventsByAbsoluteDelta(project, eventIds, deltaSeconds, stats);
}

}  // namespace vlt3
