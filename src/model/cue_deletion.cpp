/*
 * Removes cues in three ways: the selected cues of one sequence, one cue by id, and a sweep over
 * candidate ids that spares cues in use. The first two read the cue numbers while the cues still
 * exist, turn the events that target them into hints, erase the cues and then put selection and
 * remembered cue in order. The sweep needs no hints because it skips a cue that an event still
 * targets. With a context, an id is marked deleted there after its cue has left the sequence,
 * under the id of the owning sequence.
 */
#include "model/cue_deletion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <unordered_map>

#include "model/cue_number_planning.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kRetireFailedText[] = "Unable to retire Cue identity";
constexpr char kNotInSequenceText[] = "Selected cue is not in the active sequence";
constexpr char kNoLongerExistsText[] = "Selected cue no longer exists";

// Events targeting a deleted cue keep its sequence and number as a hint.
void RetargetEventsToHints(ShowProject& project, const std::string& sequenceId,
                           const std::unordered_map<std::string, double>& numbersById,
                           std::vector<std::string>* retargetedEventIds) {
  // The walk covers the tracks of all timecodes, because the cue list belongs to a sequence and
  // events in different timecodes may target the same cue.
  for (Timecode& timecode : project.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      for (Event& event : track.events) {
        if (event.cueId.empty()) {
          continue;
        }
        const auto deleted = numbersById.find(event.cueId);
        if (deleted == numbersById.end()) {
          continue;
        }
        // The number comes from the map, not from the cue, so the map must be filled before the
        // cue is erased. `deleted` points into the map, so clearing the event's own id afterwards
        // does not disturb it.
        event.cue_target_hint = CueTargetHint{sequenceId, deleted->second};
        event.cueId.clear();
        if (retargetedEventIds != nullptr) {
          retargetedEventIds->push_back(event.id);
        }
      }
    }
  }
}

// Returns the number of cues when the id is absent; PlanDeletion tests for that value.
std::size_t IndexOfCue(const Sequence& sequence, std::string_view cueId) {
  for (std::size_t i = 0; i < sequence.cues.size(); ++i) {
    if (sequence.cues[i].id == cueId) {
      return i;
    }
  }
  return sequence.cues.size();
}

// `lowestIndex` is the position of the first deleted cue before erasing, so the same position now
// holds the cue that followed the gap. Deleting 2 and 3 from cues 1, 2, 3, 4 gives index 1, which
// is now cue 4. Deleting only 4 gives index 3, capped to 2, which is cue 3.
void SelectAfterDeletion(SelectionModel& selection, Sequence& sequence, std::size_t lowestIndex,
                         CueDeleteResult& result) {
  selection.SetSingle(SelectionEntityKind::kSequence, sequence.id);
  selection.Clear(SelectionEntityKind::kCue);
  if (sequence.cues.empty()) {
    sequence.rememberedCueId.clear();
    return;
  }
  const std::string& cueId = sequence.cues[std::min(lowestIndex, sequence.cues.size() - 1)].id;
  selection.SetSingle(SelectionEntityKind::kCue, cueId);
  sequence.rememberedCueId = cueId;
  result.selectedCueId = cueId;
}

// Name and times are judged by their authored marks, but trigger, follow time, command and notes
// by their stored values, so these four count as content even when no mark is set.
bool CarriesUserContent(const Cue& cue) {
  return IsCueNameAuthored(cue) || IsCueFadeAuthored(cue) || IsCueFadeOutAuthored(cue) ||
         IsCueDelayAuthored(cue) || IsCueDelayOutAuthored(cue) || cue.trigger != CueTrigger::kGo ||
         std::fabs(cue.followTime) > kModelEpsilon || !cue.command.empty() || !cue.notes.empty();
}

// The ids to delete in cue order and the numbers events will remember them by.
struct DeletionPlan {
  std::vector<std::string> ids;
  std::unordered_map<std::string, double> numbersById;
  std::size_t lowestIndex = 0;
};

// `lowestIndex` starts at the cue count so that the first id found lowers it: in cues 1, 2, 3, 4
// the ids of 2 and 4 sit at 1 and 3, which gives 1. An id that is not in the sequence gets no
// number, and the callers erase by `numbersById`.
DeletionPlan PlanDeletion(const Sequence& sequence, std::vector<std::string> ids) {
  DeletionPlan plan;
  plan.lowestIndex = sequence.cues.size();
  for (const std::string& id : ids) {
    const std::size_t index = IndexOfCue(sequence, id);
    if (index < sequence.cues.size()) {
      plan.numbersById.emplace(id, sequence.cues[index].number);
      plan.lowestIndex = std::min(plan.lowestIndex, index);
    }
  }
  plan.ids = std::move(ids);
  return plan;
}

}  // namespace

CueDeleteResult DeleteSelectedCues(ShowProject& project, SelectionModel& selection,
                                   std::string_view sequenceId) {
  CueDeleteResult result;
  result.sequenceId = std::string(sequenceId);
  Sequence* sequence = FindSequence(project, sequenceId);
  if (sequence == nullptr) {
    result.message = "Select a Sequence first";
    return result;
  }
  // This is a copy, so it keeps the ids as they were when SelectAfterDeletion later replaces the
  // cue selection.
  const SelectionIdSet selected = selection.SelectedIds(SelectionEntityKind::kCue);
  DeletionPlan plan = PlanDeletion(*sequence, OrderedSelectedCueIds(project, sequenceId, selected));
  if (plan.ids.empty()) {
    result.message = "Select cue(s) to delete";
    return result;
  }
  for (const std::string& id : selected) {
    if (!plan.numbersById.contains(id)) {
      result.skippedCueIds.push_back(id);
      // Only the first skipped id sets the refusal text; later ones are just listed.
      if (result.firstRefusal.empty()) {
        result.firstRefusal =
            FindCue(project, id) != nullptr ? kNotInSequenceText : kNoLongerExistsText;
      }
    }
  }
  RetargetEventsToHints(project, sequence->id, plan.numbersById, &result.retargetedEventIds);
  // Must follow PlanDeletion, which needs the cues in place to read their numbers and positions.
  std::erase_if(sequence->cues, [&](const Cue& cue) { return plan.numbersById.contains(cue.id); });
  result.deletedCueIds = plan.ids;
  result.changed = true;
  SelectAfterDeletion(selection, *sequence, plan.lowestIndex, result);
  const std::size_t deleted = result.deletedCueIds.size();
  const std::size_t skipped = result.skippedCueIds.size();
  if (skipped == 0) {
    result.message = deleted == 1 ? "Deleted cue" : "Deleted selected cues";
  } else if (!sequence->cues.empty()) {
    result.message = "Deleted " + std::to_string(deleted) + " cue(s); skipped " +
                     std::to_string(skipped) + " unavailable cue(s)";
  } else {
    result.message = "Deleted cue(s); some selected cues were unavailable";
  }
  return result;
}

CueDeleteResult DeleteSelectedCues(ShowProject& project, ModelMutationContext& context,
                                   SelectionModel& selection, std::string_view sequenceId) {
  CueDeleteResult result;
  result.sequenceId = std::string(sequenceId);
  Sequence* sequence = FindSequence(project, context, sequenceId);
  if (sequence == nullptr) {
    result.message = "Select a Sequence first";
    return result;
  }
  const SelectionIdSet selected = selection.SelectedIds(SelectionEntityKind::kCue);
  std::vector<std::string> ids;
  // Walking the sequence rather than the selection yields the ids in cue order and leaves out
  // selected cues of other sequences.
  for (const Cue& cue : sequence->cues) {
    if (selected.contains(cue.id)) {
      ids.push_back(cue.id);
    }
  }
  DeletionPlan plan = PlanDeletion(*sequence, std::move(ids));
  if (plan.ids.empty()) {
    result.message = "Select cue(s) to delete";
    return result;
  }
  for (const std::string& id : selected) {
    if (plan.numbersById.contains(id)) {
      continue;
    }
    result.skippedCueIds.push_back(id);
    if (result.firstRefusal.empty()) {
      const ProductIdentityRecord* record = context.Find(id);
      // A live cue record means the cue still exists, and since it was not found in this sequence
      // it must belong elsewhere. A retired or absent record counts as gone.
      const bool elsewhere =
          record != nullptr && record->live && record->kind == ProductObjectKind::kCue;
      result.firstRefusal = elsewhere ? kNotInSequenceText : kNoLongerExistsText;
    }
  }
  const std::string ownerId = sequence->id;
  RetargetEventsToHints(project, ownerId, plan.numbersById, &result.retargetedEventIds);
  result.changed = !result.retargetedEventIds.empty();
  // Runs from the back so that an erase does not shift the cues still to be visited. The test
  // comes before the decrement, so the unsigned index handles position 0 and an empty list.
  for (std::size_t i = sequence->cues.size(); i-- > 0;) {
    if (!plan.numbersById.contains(sequence->cues[i].id)) {
      continue;
    }
    // The id is copied because the erase destroys the cue that holds it.
    const std::string id = sequence->cues[i].id;
    sequence->cues.erase(sequence->cues.begin() + static_cast<std::ptrdiff_t>(i));
    // Set before MarkDeleted, so a failure there still reports that the project changed.
    result.changed = true;
    if (!context.MarkDeleted(project, id, ProductObjectKind::kCue, ownerId)) {
      result.message = kRetireFailedText;
      return result;
    }
    // Inserting at the front undoes the backward walk: erasing 3 and then 2 lists them as 2, 3.
    result.deletedCueIds.insert(result.deletedCueIds.begin(), id);
  }
  SelectAfterDeletion(selection, *sequence, plan.lowestIndex, result);
  result.message = result.deletedCueIds.size() == 1 ? "Deleted cue" : "Deleted selected cues";
  return result;
}

ModelMutationResult DeleteCueById(ShowProject& project, ModelMutationContext& context,
                                  std::string_view cueId) {
  const ProductIdentityRecord* record = context.Find(cueId);
  const Cue* cue = FindCue(project, context, cueId);
  // The record's owner id leads straight to the sequence, with no search through the others.
  Sequence* sequence = (record == nullptr || cue == nullptr)
                           ? nullptr
                           : FindSequence(project, context, record->ownerId);
  if (sequence == nullptr) {
    return {false, "Target Cue was not found"};
  }
  // Copied first because the caller's view may point at the id inside the cue that is about to be
  // erased.
  const std::string id(cueId);
  const std::string ownerId = sequence->id;
  RetargetEventsToHints(project, ownerId, {{id, cue->number}}, nullptr);
  sequence->cues.erase(sequence->cues.begin() +
                       static_cast<std::ptrdiff_t>(IndexOfCue(*sequence, id)));
  if (sequence->rememberedCueId == id) {
    sequence->rememberedCueId.clear();
  }
  project.selection.Remove(SelectionEntityKind::kCue, id);
  if (!context.MarkDeleted(project, id, ProductObjectKind::kCue, ownerId)) {
    return {false, kRetireFailedText};
  }
  return {true, {}};
}

void DeleteUnreferencedCues(ShowProject& project,
                            const std::unordered_set<std::string>& candidateCueIds) {
  DeleteUnreferencedCuesInternal(project, nullptr, candidateCueIds);
}

void DeleteUnreferencedCues(ShowProject& project, ModelMutationContext& context,
                            const std::unordered_set<std::string>& candidateCueIds) {
  DeleteUnreferencedCuesInternal(project, &context, candidateCueIds);
}

void DeleteUnreferencedCuesInternal(ShowProject& project, ModelMutationContext* context,
                                    const std::unordered_set<std::string>& candidateCueIds) {
  if (candidateCueIds.empty()) {
    return;
  }
  // Collected once for the whole sweep, which stays valid because deleting cues here does not
  // alter events. An event that has only a hint does not protect a cue.
  std::unordered_set<std::string> referenced;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (!event.cueId.empty()) {
          referenced.insert(event.cueId);
        }
      }
    }
  }
  for (Sequence& sequence : project.sequences) {
    for (std::size_t i = sequence.cues.size(); i-- > 0;) {
      const Cue& cue = sequence.cues[i];
      if (!candidateCueIds.contains(cue.id) || referenced.contains(cue.id) ||
          CarriesUserContent(cue)) {
        continue;
      }
      // `cue` refers into the vector and is not usable after the erase, so the id needed by the
      // later steps is copied now.
      const std::string id = cue.id;
      project.selection.Remove(SelectionEntityKind::kCue, id);
      sequence.cues.erase(sequence.cues.begin() + static_cast<std::ptrdiff_t>(i));
      if (context != nullptr) {
        context->MarkDeleted(project, id, ProductObjectKind::kCue, sequence.id);
      }
      if (sequence.rememberedCueId == id) {
        sequence.rememberedCueId.clear();
      }
    }
  }
}

}  // namespace vlt3
