/*
 * Changes which sequence a track is bound to and carries the cue targets of its events along. Both
 * setters find the track, refuse it when it is not editable, look up the old and new sequence into
 * a Rebinding and pass that to BindTrack, which walks the events and sets the track's sequence id.
 * EventRebinder does the carrying: a target's index among the old cues sorted by number picks the
 * cue at the same index in the new sequence. The function for deleted sequences needs no lookup of
 * a sequence and simply empties the targets and the binding.
 */
#include "model/track_sequence_binding.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/editability.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Cue numbers are doubles, so they match within kModelEpsilon rather than exactly; the first match
// in the list wins.
std::optional<std::size_t> PositionOfCueNumber(const std::vector<const Cue*>& cues, double number) {
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (std::fabs(cues[i]->number - number) <= kModelEpsilon) {
      return i;
    }
  }
  return std::nullopt;
}

// Reports whether there was anything to clear, so that callers can add the answer to their changed
// flag.
bool ClearCueId(Event& event) {
  if (event.cueId.empty()) {
    return false;
  }
  event.cueId.clear();
  return true;
}

bool DropHint(Event& event) {
  if (!event.cue_target_hint) {
    return false;
  }
  event.cue_target_hint.reset();
  return true;
}

// A null oldSequence means the track had no sequence or its id was not found; a null newSequence
// means the track is being unbound.
struct Rebinding {
  const Sequence* oldSequence = nullptr;
  const Sequence* newSequence = nullptr;
  // The plain form also finds the cue of a track whose sequence is gone in any sequence.
  bool searchEverySequence = false;
};

// Sorts both cue lists once per track instead of once per event. It keeps references to the
// project and the Rebinding and pointers to their cues, so it must not outlive them, and no cue
// may be added or removed while it is in use.
class EventRebinder {
 public:
  EventRebinder(const ShowProject& project, const Rebinding& rebinding)
      : project_(project), rebinding_(rebinding) {
    if (rebinding.oldSequence != nullptr) {
      oldCues_ = SortedCuesByNumber(*rebinding.oldSequence);
    }
    if (rebinding.newSequence != nullptr) {
      newCues_ = SortedCuesByNumber(*rebinding.newSequence);
    }
  }

  // The event's cue carried to the new sequence by its place in cue-number order.
  bool Rebind(Event& event) const {
    // The position must be read before the hint is dropped, since a waiting hint may be the only
    // thing that gives it.
    const std::optional<std::size_t> position = CurrentPosition(event);
    bool changed = DropHint(event);
    // With old cues 1, 2, 5 and new cues 10, 20, 30, an event on cue 5 has position 2 and goes to
    // cue 30. If the new sequence had only 10 and 20, position 2 would be past the end and the
    // target is cleared.
    if (position && *position < newCues_.size()) {
      const std::string& cueId = newCues_[*position]->id;
      if (event.cueId != cueId) {
        event.cueId = cueId;
        changed = true;
      }
      return changed;
    }
    // ClearCueId stands first so that it runs even when dropping the hint has already set changed.
    return ClearCueId(event) || changed;
  }

 private:
  std::optional<std::size_t> CurrentPosition(const Event& event) const {
    const Sequence* oldSequence = rebinding_.oldSequence;
    if (oldSequence == nullptr) {
      return rebinding_.searchEverySequence ? PositionInFirstHoldingSequence(event.cueId)
                                            : std::nullopt;
    }
    // A cue id takes precedence over a hint: if the id is not in the old sequence, the event has
    // no position, even when a hint is waiting.
    if (!event.cueId.empty()) {
      return PositionOfCueId(oldCues_, event.cueId);
    }
    // A waiting hint on the old sequence goes by the cue that has its number.
    if (event.cue_target_hint && event.cue_target_hint->sequenceId == oldSequence->id) {
      return PositionOfCueNumber(oldCues_, event.cue_target_hint->cueNumber);
    }
    return std::nullopt;
  }

  std::optional<std::size_t> PositionInFirstHoldingSequence(std::string_view cueId) const {
    if (cueId.empty()) {
      return std::nullopt;
    }
    // Sequences are tried in project order, and the position is counted in the first one that
    // holds the cue.
    for (const Sequence& sequence : project_.sequences) {
      for (const Cue& cue : sequence.cues) {
        if (cue.id == cueId) {
          return PositionOfCueId(SortedCuesByNumber(sequence), cueId);
        }
      }
    }
    return std::nullopt;
  }

  const ShowProject& project_;
  const Rebinding& rebinding_;
  std::vector<const Cue*> oldCues_;
  std::vector<const Cue*> newCues_;
};

// Applies the binding to the track's events and the track; returns whether anything changed.
bool BindTrack(const ShowProject& project, TimecodeTrack& track, std::string_view sequenceId,
               const Rebinding& rebinding) {
  // Must be worked out before the track's sequence id is overwritten below.
  const bool bindingChanges = track.sequenceId != sequenceId;
  const EventRebinder rebinder(project, rebinding);
  bool changed = false;
  for (Event& event : track.events) {
    if (!EventTokenCanTargetCue(event.token)) {
      // Two separate |= statements make both calls run; joined with ||, a cleared cue id would
      // leave the hint in place.
      changed |= ClearCueId(event);
      changed |= DropHint(event);
    } else if (bindingChanges) {
      changed |= rebinder.Rebind(event);
    } else if (event.cue_target_hint && event.cue_target_hint->sequenceId != track.sequenceId) {
      // Only hints on the track's own sequence can still be bound to a cue.
      changed |= DropHint(event);
    }
  }
  if (bindingChanges) {
    track.sequenceId = std::string(sequenceId);
    changed = true;
  }
  return changed;
}

}  // namespace

// The pointers refer to the sequence's own cues, so the list is valid only until that vector
// changes.
std::vector<const Cue*> SortedCuesByNumber(const Sequence& sequence) {
  std::vector<const Cue*> cues;
  cues.reserve(sequence.cues.size());
  for (const Cue& cue : sequence.cues) {
    cues.push_back(&cue);
  }
  std::stable_sort(cues.begin(), cues.end(),
                   [](const Cue* a, const Cue* b) { return a->number < b->number; });
  return cues;
}

std::optional<std::size_t> PositionOfCueId(const std::vector<const Cue*>& cues,
                                           std::string_view cueId) {
  // Without this check an empty id would match a cue whose own id is empty.
  if (cueId.empty()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < cues.size(); ++i) {
    if (cues[i]->id == cueId) {
      return i;
    }
  }
  return std::nullopt;
}

ModelMutationResult SetTrackSequenceId(ShowProject& project, std::string_view trackId,
                                       std::string_view sequenceId) {
  TimecodeTrack* track = FindTrack(project, trackId);
  if (track == nullptr) {
    // An unknown track gives a default result without an error text, unlike
    // ClearTrackSequenceForDeletedSequence, which reports it.
    return {};
  }
  NormalEditability editability = GetTrackNormalEditability(project, trackId);
  if (!editability.editable) {
    // The fallback text keeps a refusal from going out without a reason.
    return {false, editability.reason.empty() ? std::string(kTrackNotEditableText)
                                              : std::move(editability.reason)};
  }
  Rebinding rebinding;
  rebinding.searchEverySequence = true;
  if (!sequenceId.empty()) {
    rebinding.newSequence = FindSequence(project, sequenceId);
    // The refusal comes before BindTrack, so an unknown sequence leaves the track and its events
    // untouched.
    if (rebinding.newSequence == nullptr) {
      return {false, "Selected sequence no longer exists"};
    }
  }
  if (!track->sequenceId.empty()) {
    // If the track's sequence is gone, this stays null and searchEverySequence lets the rebinder
    // look for each event's cue in the whole project.
    rebinding.oldSequence = FindSequence(project, track->sequenceId);
  }
  ModelMutationResult result;
  result.changed = BindTrack(project, *track, sequenceId, rebinding);
  // Unbinding, or a call that changed nothing, leaves the active sequence alone.
  if (result.changed && rebinding.newSequence != nullptr) {
    SetActiveSequence(project, std::string(sequenceId));
  }
  return result;
}

ModelMutationResult SetTrackSequenceId(ShowProject& project, const ModelMutationContext& context,
                                       std::string_view trackId, std::string_view sequenceId) {
  TimecodeTrack* track = FindTrack(project, context, trackId);
  const ProductIdentityRecord* record = context.Find(trackId);
  if (track == nullptr || record == nullptr) {
    return {};
  }
  // The track's index record names its owner, which is looked up as a timecode so that its state
  // can be checked as well as the track's.
  const Timecode* timecode = FindTimecode(project, context, record->ownerId);
  if (timecode == nullptr) {
    return {};
  }
  if (timecode->state != EntityState::kNormal) {
    return {false, "Owning timecode is locked or disabled"};
  }
  if (track->state != EntityState::kNormal) {
    return {false, "Track is locked or disabled"};
  }
  // searchEverySequence stays false here: if the old sequence is not found, a changed binding
  // clears the events' cue ids instead of searching for them.
  Rebinding rebinding;
  if (!sequenceId.empty()) {
    rebinding.newSequence = FindSequence(project, context, sequenceId);
    if (rebinding.newSequence == nullptr) {
      return {false, "Selected sequence no longer exists"};
    }
  }
  if (!track->sequenceId.empty()) {
    rebinding.oldSequence = FindSequence(project, context, track->sequenceId);
  }
  ModelMutationResult result;
  result.changed = BindTrack(project, *track, sequenceId, rebinding);
  if (result.changed && rebinding.newSequence != nullptr) {
    project.selection.SetSingle(SelectionEntityKind::kSequence, std::string(sequenceId));
  }
  return result;
}

// The track's current sequence id is not compared with anything, so a track bound to some other
// sequence would lose that binding too. The caller must pass only tracks of the deleted sequence.
ModelMutationResult ClearTrackSequenceForDeletedSequence(ShowProject& project,
                                                         const ModelMutationContext& context,
                                                         std::string_view trackId) {
  TimecodeTrack* track = FindTrack(project, context, trackId);
  if (track == nullptr) {
    return {false, "Selected track no longer exists"};
  }
  ModelMutationResult result;
  for (Event& event : track->events) {
    result.changed |= ClearCueId(event);
    result.changed |= DropHint(event);
  }
  if (!track->sequenceId.empty()) {
    track->sequenceId.clear();
    result.changed = true;
  }
  return result;
}

}  // namespace vlt3
