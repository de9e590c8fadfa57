/*
 * Applies one change to many selected events and gathers each outcome in a single batch record.
 * Event edits run through RunEditableEventBatch, which tests editability and then calls the
 * single-event setter. Cue edits run through RunTargetCueBatch, which first groups the events by
 * the cue they fire and then calls the cue setter once per cue. The public functions mainly choose
 * the setter and the verb for the status text. State changes and the moves that take a context
 * keep their own loops without the editability test. Each batch ends with FinishBatchStatus, once
 * its lists are complete.
 */
#include "model/event_batch_edits.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/cue_edits.h"
#include "model/event_editability.h"
#include "model/event_edits.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/regions.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kEventMissingText[] = "Selected event no longer exists";

// Runs the setter on every item whose event passes the normal-editability test.
template <typename Items, typename EventIdOf, typename Apply>
EventBatchMutationResult RunEditableEventBatch(ShowProject& project, const Items& items,
                                               EventIdOf eventIdOf, std::string_view verb,
                                               Apply apply) {
  EventBatchMutationResult batch;
  for (const auto& item : items) {
    const std::string& eventId = eventIdOf(item);
    // Tested right before this item's setter and not for all items up front, so the answer
    // reflects what earlier items of the batch changed.
    NormalEditability editability = GetEventNormalEditability(project, eventId);
    if (!editability.editable) {
      SkipEvent(batch, eventId, editability.reason);
      continue;
    }
    MergeMutationResult(batch, eventId, apply(item));
  }
  FinishBatchStatus(batch, verb);
  return batch;
}

template <typename Apply>
EventBatchMutationResult RunEditableEventBatch(ShowProject& project, const SelectionIdSet& eventIds,
                                               std::string_view verb, Apply apply) {
  return RunEditableEventBatch(
      project, eventIds, [](const std::string& id) -> const std::string& { return id; }, verb,
      apply);
}

const std::string& EditEventId(const EventPositionEdit& edit) { return edit.eventId; }

// The positions asked for were taken against the offsets the batch started from, while an earlier
// edit of the batch may widen an event's timecode to an earlier start.
class StartOffsets {
 public:
  // Build this before the first setter runs. An event listed in several edits is located once, and
  // one that cannot be found gets no entry.
  StartOffsets(ShowProject& project, const std::vector<EventPositionEdit>& edits) {
    SelectionIdSet ids;
    for (const EventPositionEdit& edit : edits) {
      ids.insert(edit.eventId);
    }
    for (const auto& [id, place] : LocateFirstEvents(project, ids)) {
      if (place.timecode != nullptr) {
        // The pointer gives the live offset later, while the number beside it keeps the old one.
        // The pointer holds only as long as the project's timecodes stay where they are in memory.
        starts_.emplace(std::string(id), Start{place.timecode, place.timecode->offsetSeconds});
      }
    }
  }

  // The edit's position relative to the event's timecode as it is now.
  double PositionNow(const EventPositionEdit& edit) const {
    const auto found = starts_.find(edit.eventId);
    if (found == starts_.end()) {
      // With no recorded start there is nothing to correct, so the position goes on as asked.
      return edit.positionSeconds;
    }
    const double offsetNow = found->second.timecode->offsetSeconds;
    const double offsetThen = found->second.offset;
    // The absolute time is what must stay fixed. With a start offset of 10, position 5 means 15;
    // if an earlier move widened the timecode to start at 8, the result is 5 + (10 - 8) = 7, and 8
    // + 7 is 15 again.
    return offsetNow == offsetThen ? edit.positionSeconds
                                   : edit.positionSeconds + (offsetThen - offsetNow);
  }

 private:
  struct Start {
    const Timecode* timecode = nullptr;
    double offset = 0.0;
  };
  std::unordered_map<std::string, Start> starts_;
};

// Groups the events by the cue they effectively fire, then applies the cue setter once per cue.
// The events of one cue share its outcome.
template <typename ApplyToCue>
EventBatchMutationResult RunTargetCueBatch(ShowProject& project, const SelectionIdSet& eventIds,
                                           std::string_view verb, ApplyToCue applyToCue) {
  EventBatchMutationResult batch;
  // An ordered map makes the cue edits run in order of cue id, so updated events come out grouped
  // by cue and not in selection order.
  std::map<std::string, std::vector<std::string>> eventsByCueId;
  {
    // This block only reads the project. The located places, resolved targets and cue id views all
    // end with it, before a cue setter can change what they refer to.
    const auto places = LocateFirstEvents(project, eventIds);
    // Filled when the first editable event turns up, so a selection with none skips the
    // project-wide work. One result serves the whole loop because nothing in the project is
    // modified in it.
    std::optional<EffectiveEventTargetMap> targets;
    std::unordered_set<std::string_view> cueIds;
    for (const std::string& eventId : eventIds) {
      const auto place = places.find(eventId);
      if (place == places.end()) {
        SkipEvent(batch, eventId, kEventMissingText);
        continue;
      }
      const MutableEventPlace& found = place->second;
      NormalEditability editability =
          GetEventNormalEditability(project, *found.timecode, *found.track, *found.event);
      if (!editability.editable) {
        SkipEvent(batch, eventId, editability.reason);
        continue;
      }
      if (!targets) {
        targets = ResolveEffectiveEventTargetsById(project);
        for (const Sequence& sequence : project.sequences) {
          for (const Cue& cue : sequence.cues) {
            cueIds.insert(cue.id);
          }
        }
      }
      // at() throws for an unknown key, so the resolved map must hold an entry for each located
      // event.
      const EffectiveEventTarget& target = targets->at(eventId);
      if (!target.resolved || target.cueId.empty()) {
        SkipEvent(batch, eventId, "Event has no target Cue");
        continue;
      }
      // A target can be resolved and still name a cue that is in no sequence, so the id is checked
      // against those gathered above.
      if (!cueIds.contains(target.cueId)) {
        SkipEvent(batch, eventId, "Event target Cue no longer exists");
        continue;
      }
      eventsByCueId[target.cueId].push_back(eventId);
    }
  }
  // With events a and b firing cue X and event c firing cue Y, the setter runs twice. If it
  // refuses X, a and b are both skipped with that text, while c can still be updated.
  for (const auto& [cueId, cueEventIds] : eventsByCueId) {
    const ModelMutationResult result = applyToCue(cueId);
    // An accepted edit that changes nothing takes neither branch, so its events are in neither
    // list.
    if (!result.error.empty()) {
      for (const std::string& eventId : cueEventIds) {
        SkipEvent(batch, eventId, result.error);
      }
    } else if (result.changed) {
      // Each event fires one cue, so no event is listed twice.
      batch.changed = true;
      batch.updatedIds.insert(batch.updatedIds.end(), cueEventIds.begin(), cueEventIds.end());
    }
  }
  FinishBatchStatus(batch, verb);
  return batch;
}

}  // namespace

ModelMutationResult SetEventState(ShowProject& project, std::string_view eventId,
                                  EntityState state) {
  const SelectionIdSet ids = {std::string(eventId)};
  const auto places = LocateFirstEvents(project, ids);
  // An unknown id counts as no change and no error, even when the state is invalid, because this
  // test comes first. SetSelectedEventStates therefore checks for missing events itself.
  if (places.empty()) {
    return {};
  }
  Timecode* timecode = places.begin()->second.timecode;
  Event* event = places.begin()->second.event;
  if (!IsValidEntityState(state)) {
    return {false, "Event state is invalid"};
  }
  // Kept from before the overwrite, since the loop below compares the regions with the old state.
  const EntityState previous = event->state;
  if (previous == state) {
    return {};
  }
  event->state = state;
  if (state == EntityState::kNormal) {
    // Unlocking (or enabling) an event frees the regions around it that were held the same way.
    for (TimeRange& range : timecode->ranges) {
      // Unlocking an event frees each locked region that contains it; a disabled region around the
      // same event stays disabled, because its state differs from the event's old one. Other
      // events in a freed region keep their own state.
      if (range.state == previous && IsEventContainedInTimeRange(range, *event)) {
        range.state = EntityState::kNormal;
      }
    }
  }
  return {true, {}};
}

EventBatchMutationResult SetSelectedEventStates(ShowProject& project,
                                                const SelectionIdSet& eventIds, EntityState state) {
  EventBatchMutationResult batch;
  const auto places = LocateFirstEvents(project, eventIds);
  for (const std::string& eventId : eventIds) {
    if (!places.contains(eventId)) {
      SkipEvent(batch, eventId, kEventMissingText);
      continue;
    }
    MergeMutationResult(batch, eventId, SetEventState(project, eventId, state));
  }
  FinishBatchStatus(batch, "Updated state for");
  return batch;
}

EventBatchMutationResult SetSelectedEventTokens(ShowProject& project,
                                                const SelectionIdSet& eventIds,
                                                std::string_view token) {
  return RunEditableEventBatch(project, eventIds, "Updated token for", [&](const std::string& id) {
    return SetEventToken(project, id, token);
  });
}

EventBatchMutationResult SetSelectedEventFadeOverrides(ShowProject& project,
                                                       const SelectionIdSet& eventIds,
                                                       double seconds) {
  return RunEditableEventBatch(project, eventIds, "Updated fade for", [&](const std::string& id) {
    return SetEventFadeOverride(project, id, seconds);
  });
}

EventBatchMutationResult SetSelectedEventEffectiveDurations(ShowProject& project,
                                                            const SelectionIdSet& eventIds,
                                                            double seconds) {
  return RunEditableEventBatch(
      project, eventIds, "Updated duration for",
      [&](const std::string& id) { return SetEventEffectiveDuration(project, id, seconds); });
}

EventBatchMutationResult SetSelectedEventCueIds(ShowProject& project,
                                                const SelectionIdSet& eventIds,
                                                std::string_view cueId) {
  return RunEditableEventBatch(project, eventIds, "Updated target for", [&](const std::string& id) {
    return SetEventCueId(project, id, cueId);
  });
}

EventBatchMutationResult SetSelectedEventPositions(ShowProject& project,
                                                   const std::vector<EventPositionEdit>& edits) {
  const StartOffsets starts(project, edits);
  return RunEditableEventBatch(
      project, edits, EditEventId, "Moved", [&](const EventPositionEdit& edit) {
        // PositionNow is called per edit, at the moment of its move, so it sees any widening by
        // the edits before it. Two edits of one event both count from the starting offset, and the
        // later one is applied last.
        return SetEventPosition(project, edit.eventId, starts.PositionNow(edit));
      });
}

EventBatchMutationResult SetSelectedEventPositions(ShowProject& project,
                                                   ModelMutationContext& context,
                                                   const std::vector<EventPositionEdit>& edits) {
  // Taken before the loop here too, because the positions are relative to the offsets from before
  // the first move.
  const StartOffsets starts(project, edits);
  EventBatchMutationResult batch;
  for (const EventPositionEdit& edit : edits) {
    MergeMutationResult(batch, edit.eventId,
                        SetEventPosition(project, context, edit.eventId, starts.PositionNow(edit)));
  }
  FinishBatchStatus(batch, "Moved");
  return batch;
}

EventBatchMutationResult SetSelectedEventTargetCueDelayInOut(ShowProject& project,
                                                             const SelectionIdSet& eventIds,
                                                             double delaySeconds,
                                                             double delayOutSeconds) {
  // A cue may also be fired by events outside the selection. They get the change too, since it is
  // stored in the cue, but only selected events are reported.
  return RunTargetCueBatch(project, eventIds, "Updated target Cue delay for",
                           [&](const std::string& cueId) {
                             return SetCueDelayInOut(project, cueId, delaySeconds, delayOutSeconds);
                           });
}

EventBatchMutationResult ClearSelectedEventTargetCueDelayInOut(ShowProject& project,
                                                               const SelectionIdSet& eventIds) {
  return RunTargetCueBatch(
      project, eventIds, "Updated target Cue delay for",
      [&](const std::string& cueId) { return ClearCueDelayInOut(project, cueId); });
}

EventBatchMutationResult SetSelectedEventTargetCueTriggers(ShowProject& project,
                                                           const SelectionIdSet& eventIds,
                                                           CueTrigger trigger) {
  return RunTargetCueBatch(
      project, eventIds, "Updated target Cue follow for",
      [&](const std::string& cueId) { return SetCueTrigger(project, cueId, trigger); });
}

EventBatchMutationResult SetSelectedEventTargetCueFollowTimes(ShowProject& project,
                                                              const SelectionIdSet& eventIds,
                                                              double seconds) {
  return RunTargetCueBatch(
      project, eventIds, "Updated target Cue follow for",
      [&](const std::string& cueId) { return SetCueFollowTime(project, cueId, seconds); });
}

EventBatchMutationResult SetSelectedEventTargetCueCommands(ShowProject& project,
                                                           const SelectionIdSet& eventIds,
                                                           const std::string& command) {
  return RunTargetCueBatch(
      project, eventIds, "Updated target Cue command for",
      [&](const std::string& cueId) { return SetCueCommand(project, cueId, command); });
}

EventBatchMutationResult SetSelectedEventTargetCueNotes(ShowProject& project,
                                                        const SelectionIdSet& eventIds,
                                                        const std::string& notes) {
  return RunTargetCueBatch(
      project, eventIds, "Updated target Cue notes for",
      [&](const std::string& cueId) { return SetCueNotes(project, cueId, notes); });
}

EventBatchMutationResult SetSelectedEventTargetCueNames(ShowProject& project,
                                                        const SelectionIdSet& eventIds,
                                                        const std::string& name) {
  return RunTargetCueBatch(
      project, eventIds, "Updated target Cue name for",
      [&](const std::string& cueId) { return SetCueName(project, cueId, name); });
}

}  // namespace vlt3
