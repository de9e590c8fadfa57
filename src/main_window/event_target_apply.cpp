/*
 * Carries out a target edit on the project and reports it as a changed flag plus a status text for
 * the user. The assign, reassign and renumber paths work from a plan or an item list built before
 * the first edit, then change events one at a time through SetEventCueId, while clearing uses one
 * batch call. Clearing and assigning retire cues made for an event after the events have been
 * repointed. Renumbering is the one path that rolls the project back on a refusal.
 */
#include "main_window/event_target_apply.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/cue_creation.h"
#include "model/cue_numbering.h"
#include "model/default_names.h"
#include "model/event_batch_edits.h"
#include "model/event_deletion.h"
#include "model/event_edits.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "popover/cue_plan_preview.h"

namespace vlt3 {
namespace {

// The sequence's cue at the number (within 1e-9); the model keeps a sequence's cues sorted.
Cue* FindCueAtNumber(Sequence& sequence, double number) {
  const auto less = [](const Cue& cue, double value) { return cue.number < value; };
  // Searching from just below the number lands on the first cue that could still match, so a
  // stored value a hair under it is not skipped. For 2 among cues 1, 2 and 3 this stops at cue 2,
  // and the check after it confirms the match. The returned pointer refers into sequence.cues, so
  // use it before cues are added or removed.
  auto it =
      std::lower_bound(sequence.cues.begin(), sequence.cues.end(), number - kModelEpsilon, less);
  if (it != sequence.cues.end() && std::fabs(it->number - number) <= kModelEpsilon) return &*it;
  // A sequence out of order is searched whole rather than misread.
  const auto found = std::find_if(sequence.cues.begin(), sequence.cues.end(), [&](const Cue& cue) {
    return std::fabs(cue.number - number) <= kModelEpsilon;
  });
  return found == sequence.cues.end() ? nullptr : &*found;
}

std::string CountText(int count) { return std::to_string(count); }

}  // namespace

EventTargetApplyOutcome ClearSelectedEventTargets(ShowProject& project,
                                                  ModelMutationContext& context,
                                                  const SelectionIdSet& eventIds) {
  EventTargetApplyOutcome outcome;
  const std::vector<SelectedEventTimelineItem> events =
      BuildSelectedTargetCapableEvents(project, eventIds, false);
  if (events.empty()) {
    outcome.status = kNoTargetCapableSelectedEventsText;
    return outcome;
  }
  std::vector<std::string> ids;
  for (const SelectedEventTimelineItem& item : events) ids.push_back(item.eventId);
  std::vector<std::pair<std::string, std::string>> named;  // event id, its own cue id
  // The cues are noted before the batch clears the targets, because afterwards the events no
  // longer name them.
  for (auto& [eventId, cueId] : OwnCueIdsOfItems(project, events)) {
    if (!cueId.empty()) named.emplace_back(eventId, std::move(cueId));
  }
  // Sorting by event id, then cue id, makes the order of retiring independent of the order in
  // which the pairs were returned.
  std::sort(named.begin(), named.end());
  // An empty cue id is what clears the target. If the batch changes nothing, the events keep their
  // cues and none is retired.
  const EventBatchMutationResult batch =
      SetSelectedEventCueIds(project, SelectionIdSet(ids.begin(), ids.end()), "");
  if (batch.changed) {
    for (const auto& [eventId, cueId] : named) {
      RetireCueMadeForEvent(project, context, eventId, cueId);
    }
  }
  outcome.changed = batch.changed;
  outcome.status = batch.status;
  return outcome;
}

EventTargetApplyOutcome ApplyAssignCuePlan(ShowProject& project, ModelMutationContext& context,
                                           const MultiTargetCuePlan& plan) {
  EventTargetApplyOutcome outcome;
  int changedEvents = 0;
  int createdCues = 0;
  bool stopped = false;
  // Retiring waits until the loop is over, so a cue that one event gives up can still be found by
  // number for a later assignment.
  std::vector<std::pair<std::string, std::string>> replaced;  // event id, the cue it named
  for (const PlannedEventCueAssignment& assignment : plan.assignments) {
    if (!assignment.number) continue;
    Sequence* sequence = FindSequence(project, context, assignment.sequenceId);
    if (sequence == nullptr) continue;
    const double number = *assignment.number;
    std::string cueId;
    // The lookup is repeated for each assignment, so a cue created a moment ago is reused. Three
    // events planned on a missing cue 5 create one cue: the first event makes it and the other two
    // find it.
    if (const Cue* existing = FindCueAtNumber(*sequence, number)) {
      cueId = existing->id;
    } else {
      Cue* created = CreateCue(project, context, assignment.sequenceId, number,
                               "Cue " + FormatCueNumber(number));
      if (created == nullptr) {
        // Leaving the loop here keeps the earlier assignments and created cues but skips the
        // retiring below, so cues that were replaced so far stay in the project.
        outcome.status = "Unable to create cue " + FormatCueNumber(number);
        stopped = true;
        break;
      }
      // The mark ties the cue to the event that caused its creation, even when later events in the
      // plan share it. It is written through the pointer right away, before another creation can
      // move the cues.
      created->madeForEventId = assignment.eventId;
      cueId = created->id;
      ++createdCues;
    }
    // The old cue must be read before SetEventCueId overwrites it. An event without a target, or
    // already on this cue, has nothing to retire.
    const Event* event = FindEvent(project, context, assignment.eventId);
    if (event != nullptr && !event->cueId.empty() && event->cueId != cueId) {
      replaced.emplace_back(assignment.eventId, event->cueId);
    }
    const ModelMutationResult result = SetEventCueId(project, context, assignment.eventId, cueId);
    // An error does not end the loop. The remaining events are still tried, and the last error is
    // the one reported.
    if (!result.error.empty()) {
      outcome.status = result.error;
    } else if (result.changed) {
      ++changedEvents;
    }
  }
  if (!stopped) {
    for (const auto& [eventId, cueId] : replaced) {
      RetireCueMadeForEvent(project, context, eventId, cueId);
    }
  }
  // A created cue counts as a change by itself, so the edit is committed even if no event ended up
  // pointing to it.
  outcome.changed = changedEvents > 0 || createdCues > 0;
  // A status set above, from a failed creation or an error, takes precedence over the summary,
  // even when changed is true.
  if (outcome.status.empty()) {
    if (!outcome.changed) {
      outcome.status = "Nothing changed: the selected events already have these targets (" +
                       FormatCuesPreview(plan.previewEntries, 0, true) +
                       "). Pick another start cue, or Static # to put them all on one cue";
    } else {
      outcome.status = "Assigned targets for " + CountText(changedEvents) + " event(s)";
      if (createdCues > 0) outcome.status += "; created " + CountText(createdCues) + " cue(s)";
    }
  }
  return outcome;
}

EventTargetApplyOutcome ApplyReassignTargetsInTimelineOrder(ShowProject& project,
                                                            ModelMutationContext& context,
                                                            const SelectionIdSet& eventIds) {
  EventTargetApplyOutcome outcome;
  const std::vector<SelectedEventTimelineItem> items =
      BuildSelectedTargetCapableEvents(project, eventIds, true);
  int reassigned = 0;
  int refused = 0;
  std::string firstRefusal;
  // The keys are views of the items' sequence ids and the values point at the items, so items must
  // stay alive and unmodified while this map is in use.
  std::unordered_map<std::string_view, std::vector<const SelectedEventTimelineItem*>> bySequence;
  for (const SelectedEventTimelineItem& item : items) {
    if (!item.sequenceId.empty() && !item.target.cueId.empty()) {
      bySequence[item.sequenceId].push_back(&item);
    }
  }
  for (const std::string& sequenceId : SequenceIdsInTimelineOrder(items)) {
    const auto members = bySequence.find(sequenceId);
    if (members == bySequence.end()) continue;
    struct Target {
      std::string cueId;
      double number;
    };
    // The targets are copied into their own list so that sorting them leaves the members in
    // timeline order. Pairing the two lists by index then hands out the cues.
    std::vector<Target> targets;
    for (const SelectedEventTimelineItem* item : members->second) {
      targets.push_back({item->target.cueId, item->target.cueNumber});
    }
    // Events holding cues 3, 1 and 2 in timeline order receive 1, 2 and 3. Duplicates are kept, so
    // 2, 1, 1 becomes 1, 1, 2. Numbers within the tolerance count as equal and fall back to the
    // cue id, which keeps the result repeatable.
    std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
      if (std::fabs(a.number - b.number) > kModelEpsilon) return a.number < b.number;
      return a.cueId < b.cueId;
    });
    for (std::size_t j = 0; j < targets.size(); ++j) {
      const ModelMutationResult result =
          SetEventCueId(project, context, members->second[j]->eventId, targets[j].cueId);
      if (!result.error.empty()) {
        // The post-increment makes the test true for the first refusal alone, so its text is kept
        // and later ones are just counted.
        if (refused++ == 0) firstRefusal = result.error;
      } else if (result.changed) {
        ++reassigned;
      }
    }
  }
  outcome.changed = reassigned > 0;
  // Partial success reports both counts, such as "Reassigned targets for 3 event(s); 1 refused".
  // The model's own refusal text is shown when nothing was reassigned.
  if (reassigned > 0) {
    outcome.status = "Reassigned targets for " + CountText(reassigned) + " event(s)";
    if (refused > 0) outcome.status += "; " + CountText(refused) + " refused";
  } else if (refused > 0) {
    outcome.status = firstRefusal;
  } else if (items.empty()) {
    outcome.status = kNoEditableTargetCuesToReassignText;
  } else {
    outcome.status = kSelectedTargetsInOrderText;
  }
  return outcome;
}

EventTargetApplyOutcome ApplyRenumberCuePlan(ShowProject& project, ModelMutationContext& context,
                                             const MultiTargetCuePlan& plan) {
  EventTargetApplyOutcome outcome;
  std::vector<CueRenumberEdit> edits;
  for (const PlannedCueRenumber& entry : plan.renumbers) {
    if (entry.number) edits.push_back({entry.cueId, *entry.number});
  }
  // The model can refuse after storing some numbers: a refusal puts the whole model back.
  ShowProject before = project;
  const CueRenumberResult renumbered = RenumberCues(project, context, edits);
  // These two texts tell a harmless no-op from a refusal, since changed is false in both cases.
  // They must match the wording RenumberCues returns; otherwise a no-op would be taken for a
  // refusal and the assignments below would be skipped.
  if (!renumbered.changed && renumbered.status != "Cue number unchanged" &&
      renumbered.status != "Cue numbers unchanged") {
    project = std::move(before);
    outcome.status = renumbered.status;
    return outcome;
  }
  std::string status;
  int assigned = 0;
  // Assignments follow the renumbering because they look cues up by their new numbers. If cue 1
  // becomes 10, an event planned on 10 finds it only now.
  for (const PlannedEventCueAssignment& assignment : plan.assignments) {
    if (!assignment.number) continue;
    Sequence* sequence = FindSequence(project, context, assignment.sequenceId);
    const Cue* cue = sequence == nullptr ? nullptr : FindCueAtNumber(*sequence, *assignment.number);
    if (cue == nullptr) {
      // A missing cue or a refused event does not undo the renumbering; the loop goes on with the
      // next assignment.
      status = kTargetCueNoLongerExistsText;
      continue;
    }
    const ModelMutationResult result = SetEventCueId(project, context, assignment.eventId, cue->id);
    if (!result.error.empty()) {
      status = result.error;
    } else if (result.changed) {
      ++assigned;
    }
  }
  if (renumbered.renumberedCueIds.empty() && assigned == 0) {
    outcome.status = kSelectedCuesUseThoseNumbersText;
    return outcome;
  }
  outcome.changed = true;
  // The renumbering's own status replaces a problem noted in the loop. The assignment count is
  // then appended after "; ", or stands alone when there is no earlier text.
  if (!renumbered.renumberedCueIds.empty()) status = renumbered.status;
  if (assigned > 0) {
    if (!status.empty()) status += "; ";
    status += "assigned targets for " + CountText(assigned) + " event(s)";
  }
  outcome.status = std::move(status);
  return outcome;
}

}  // namespace vlt3
