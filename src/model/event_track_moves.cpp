/*
 * Moves an event between tracks in two forms. One finds its records by walking the project and
 * keeps the event's id; the other goes through the mutation context's identity records and gives
 * the event a new id. Both run their editability checks first, then remap the cue for the
 * destination sequence, insert the event by position, grow the target timecode and refresh the
 * native region memberships. The context form can still refuse after the lists have changed, so it
 * keeps the former lists until the new identities are published.
 */
#include "model/event_track_moves.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "model/active_entities.h"
#include "model/editability.h"
#include "model/event_editability.h"
#include "model/event_edits.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/regions.h"
#include "model/timecode_bounds.h"
#include "model/track_sequence_binding.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kEventMissingText[] = "Selected event no longer exists";
constexpr char kChooseTrackText[] = "Choose a target track";

// Fields set earlier, such as the source track id, stay in the refused result.
EventTrackMoveResult& Refuse(EventTrackMoveResult& result, std::string status) {
  result.refused = true;
  result.status = std::move(status);
  return result;
}

// Prefers the reason given by the check and falls back only when the check left none, so a refusal
// has a text to show.
std::string OrDefault(std::string reason, const char* fallback) {
  return reason.empty() ? std::string(fallback) : std::move(reason);
}

std::string MovedStatus(const TimecodeTrack& target) {
  return "Moved event to track '" + target.name + "'";
}

// The place is counted in cue number order, not in stored order. Without a sequence there is no
// place.
std::optional<std::size_t> CueOrdinal(const Sequence* sequence, std::string_view cueId) {
  if (sequence == nullptr) {
    return std::nullopt;
  }
  return PositionOfCueId(SortedCuesByNumber(*sequence), cueId);
}

// Where the moved event's cue stands before the move and what the destination offers; the two
// flavours fill it through their own lookups.
struct CueRemapView {
  const Sequence* currentSequence = nullptr;  // the sequence holding the event's cue
  const Sequence* destination = nullptr;      // the target track's sequence
  bool cueInDestination = false;
};

// A cue the destination already holds is kept. Otherwise the cue at the same zero-based place
// takes over: if the event fires cue 5 of a sequence numbered 1, 2, 5, its place is 2, so a
// destination numbered 10, 20, 30, 40 gives cue 30, while a destination with two cues leaves the
// event without a cue of its own.
void RemapMovedEventTarget(Event& moved, const CueRemapView& view) {
  moved.cue_target_hint.reset();
  if (!EventTokenCanTargetCue(moved.token)) {
    moved.cueId.clear();
    return;
  }
  if (moved.cueId.empty() || view.cueInDestination) {
    return;
  }
  // Must be read before the next line clears the cue id, which is the key of this lookup.
  const std::optional<std::size_t> ordinal = CueOrdinal(view.currentSequence, moved.cueId);
  moved.cueId.clear();
  if (view.destination != nullptr && ordinal && *ordinal < view.destination->cues.size()) {
    moved.cueId = SortedCuesByNumber(*view.destination)[*ordinal]->id;
  }
}

// Finds the cue's sequence by searching all of them; the first one holding the id counts. For an
// event without a cue only the destination is filled, which is enough because the remap returns
// before it reads the other fields.
CueRemapView PlainRemapView(const ShowProject& project, const Event& event,
                            const TimecodeTrack& target) {
  CueRemapView view;
  if (!target.sequenceId.empty()) {
    view.destination = FindSequence(project, target.sequenceId);
  }
  if (event.cueId.empty()) {
    return view;
  }
  for (const Sequence& sequence : project.sequences) {
    if (SequenceContainsCueId(sequence, event.cueId)) {
      view.currentSequence = &sequence;
      break;
    }
  }
  view.cueInDestination =
      view.destination != nullptr && SequenceContainsCueId(*view.destination, event.cueId);
  return view;
}

// Takes the cue's sequence from the owner in its identity record instead of searching. An id that
// is unknown or belongs to something other than a cue leaves the current sequence null, so the
// remap finds no place and clears the id. A cue whose record is not live does not count as held by
// the destination, even when the destination owns it.
CueRemapView IndexedRemapView(const ShowProject& project, const ModelMutationContext& context,
                              const Event& event, const TimecodeTrack& target) {
  CueRemapView view;
  if (!target.sequenceId.empty()) {
    view.destination = FindSequence(project, context, target.sequenceId);
  }
  const ProductIdentityRecord* cue = event.cueId.empty() ? nullptr : context.Find(event.cueId);
  if (cue == nullptr || cue->kind != ProductObjectKind::kCue) {
    return view;
  }
  view.currentSequence = FindSequence(project, context, cue->ownerId);
  view.cueInDestination =
      view.destination != nullptr && cue->live && cue->ownerId == view.destination->id;
  return view;
}

// Appends the event and sorts the track stably by position, so it follows any event already at
// its position.
void InsertByPosition(std::vector<Event>& events, Event moved) {
  events.push_back(std::move(moved));
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.positionSeconds < b.positionSeconds;
  });
}

// The event selection with one id exchanged for another; primary and anchor follow.
void RenameSelectedEvent(SelectionModel& selection, const std::string& oldId,
                         const std::string& newId) {
  constexpr SelectionEntityKind kEventKind = SelectionEntityKind::kEvent;
  if (!selection.Contains(kEventKind, oldId)) {
    return;
  }
  SelectionIdSet ids = selection.SelectedIds(kEventKind);
  ids.erase(oldId);
  ids.insert(newId);
  // A primary or anchor that is some other event passes through unchanged; only the old id is
  // exchanged.
  auto follow = [&](const std::string& id) { return id == oldId ? newId : id; };
  selection.SetSelection(kEventKind, std::move(ids), follow(selection.PrimaryId(kEventKind)),
                         follow(selection.AnchorId(kEventKind)));
}

// The moved event keeps its time from its timecode's start; a shorter target timecode grows to
// hold it, as it does for an event created there, instead of leaving it past its end.
void GrowTimecodeToHold(ShowProject& project, const Timecode& timecode, double positionSeconds) {
  const double absolute = timecode.offsetSeconds + positionSeconds;
  // Only the end is tested. With an offset of 10 and an effective end of 40, an event at position
  // 35 lies at 45, so the bounds are asked to take in the single point 45.
  if (absolute > EffectiveTimecodeEnd(timecode) + kModelEpsilon) {
    ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, timecode.id, false, absolute,
                                                       absolute);
  }
}

}  // namespace

// Nothing in the project is written until the event has been found in its source track's list, the
// last point that can refuse, so a refusal needs no rollback.
EventTrackMoveResult MoveEventToTrack(ShowProject& project, std::string_view eventIdView,
                                      std::string_view targetTrackIdView) {
  // Own copies, because the views may point into the event that is moved out and erased below, and
  // both ids are needed after that.
  const std::string eventId(eventIdView);
  const std::string targetTrackId(targetTrackIdView);
  EventTrackMoveResult result;
  if (eventId.empty()) {
    return Refuse(result, kEventMissingText);
  }
  TimecodeTrack* target = targetTrackId.empty() ? nullptr : FindTrack(project, targetTrackId);
  if (target == nullptr) {
    return Refuse(result, kChooseTrackText);
  }
  result.sourceTrackId = FindTrackIdForEvent(project, eventId);
  if (result.sourceTrackId.empty()) {
    return Refuse(result, kEventMissingText);
  }
  // Moving to the track the event is already on is neither a change nor a refusal: the status
  // stays empty and only the source track id is filled in.
  if (result.sourceTrackId == targetTrackId) {
    return result;
  }
  const bool wasSelected = project.selection.Contains(SelectionEntityKind::kEvent, eventId);
  std::string reason;
  if (!IsEventEditableForNormalEdit(project, eventId, &reason)) {
    return Refuse(result, OrDefault(std::move(reason), "Selected event is not editable"));
  }
  if (!IsTrackEditableForNormalEdit(project, targetTrackId, &reason)) {
    return Refuse(result, OrDefault(std::move(reason), "Target track is not editable"));
  }
  const Event* event = FindEvent(project, eventId);
  if (event == nullptr) {
    return Refuse(result, kEventMissingText);
  }
  // The position is carried over unchanged, so the same number of seconds is tested against the
  // target track.
  if (!IsTrackPositionEditableForNormalEvent(project, targetTrackId, event->positionSeconds,
                                             &reason)) {
    return Refuse(result, OrDefault(std::move(reason), "Target position is not editable"));
  }
  TimecodeTrack* source = FindTrack(project, result.sourceTrackId);
  auto held = source == nullptr ? std::vector<Event>::iterator()
                                : std::find_if(source->events.begin(), source->events.end(),
                                               [&](const Event& e) { return e.id == eventId; });
  if (source == nullptr || held == source->events.end()) {
    return Refuse(result, kEventMissingText);
  }
  // Leaves a moved-from element in the list, which `event` may point at; from here only `moved`
  // and the position copied from it are read.
  Event moved = std::move(*held);
  // The view is built from the cue id while it is still set; the remap may clear or replace it.
  RemapMovedEventTarget(moved, PlainRemapView(project, moved, *target));
  const double position = moved.positionSeconds;
  source->events.erase(held);
  InsertByPosition(target->events, std::move(moved));
  result.changed = true;
  if (const Timecode* timecode = FindTimecodeForTrack(project, targetTrackId)) {
    GrowTimecodeToHold(project, *timecode, position);
  }
  RefreshEventNativeRegionMemberships(project);
  // Runs once the event sits in the target's list, so the cascade starts from its new track.
  if (wasSelected) {
    ApplyEventSelectionCascade(project, project.selection, eventId);
  }
  result.status = MovedStatus(*target);
  return result;
}

// Works on copies of both event lists, swaps them in, then retires the old id and publishes the
// new one. Source track and target timecode come from the owner ids in the identity records, not
// from a walk.
EventTrackMoveResult MoveEventToTrack(ShowProject& project, ModelMutationContext& context,
                                      std::string_view eventIdView,
                                      std::string_view targetTrackIdView) {
  // The views may point into the records this move replaces.
  const std::string eventId(eventIdView);
  const std::string targetTrackId(targetTrackIdView);
  EventTrackMoveResult result;
  const Event* event = FindEvent(project, context, eventId);
  const ProductIdentityRecord* eventRecord = event == nullptr ? nullptr : context.Find(eventId);
  if (eventRecord != nullptr) {
    result.sourceTrackId = eventRecord->ownerId;
  }
  TimecodeTrack* source =
      eventRecord == nullptr ? nullptr : FindTrack(project, context, result.sourceTrackId);
  TimecodeTrack* target = FindTrack(project, context, targetTrackId);
  const ProductIdentityRecord* targetRecord =
      target == nullptr ? nullptr : context.Find(targetTrackId);
  const Timecode* targetTimecode =
      targetRecord == nullptr ? nullptr : FindTimecode(project, context, targetRecord->ownerId);
  // Each lookup above gives null when the one it depends on did, so the results can be tested
  // together here. A missing event is reported ahead of a missing track.
  if (event == nullptr) {
    return Refuse(result, kEventMissingText);
  }
  if (source == nullptr || target == nullptr || targetTimecode == nullptr) {
    return Refuse(result, kChooseTrackText);
  }
  if (result.sourceTrackId == targetTrackId) {
    return result;
  }
  std::string reason;
  if (!IsIndexedEventEditable(project, context, eventId, &reason)) {
    return Refuse(result, OrDefault(std::move(reason), "Selected event is not editable"));
  }
  // The target's timecode and track states are read directly, timecode first, so that the status
  // names the one that bars the move.
  if (targetTimecode->state != EntityState::kNormal) {
    return Refuse(result, "Owning timecode is locked or disabled");
  }
  if (target->state != EntityState::kNormal) {
    return Refuse(result, "Track is locked or disabled");
  }
  if (!IsTimecodePositionEditableForNormalEvent(project, *targetTimecode, event->positionSeconds,
                                                &reason)) {
    return Refuse(result, OrDefault(std::move(reason), "Target position is not editable"));
  }
  // Comes after the editability checks, so the refusals above reserve nothing.
  const std::optional<std::string> newId =
      context.ReserveProductId(ProductObjectKind::kEvent, targetTrackId);
  if (!newId) {
    return Refuse(result, "Unable to reserve a Product id for the moved Event");
  }

  // The candidate is the two event lists; they replace the live ones, and come back when the
  // identities cannot be published.
  const auto index = static_cast<std::ptrdiff_t>(eventRecord->position[2]);
  std::vector<Event> sourceEvents = source->events;
  std::vector<Event> targetEvents = target->events;
  // Sorting a target whose events are out of time order moves them, which publishing the moved
  // event as the last one would not report.
  const bool targetReordered = !std::is_sorted(
      targetEvents.begin(), targetEvents.end(),
      [](const Event& a, const Event& b) { return a.positionSeconds < b.positionSeconds; });
  // Taken by its place in the track's list, the third number of the record's position, and copied
  // so that the live list stays whole until the swap.
  Event moved = sourceEvents[static_cast<std::size_t>(index)];
  moved.id = *newId;
  RemapMovedEventTarget(moved, IndexedRemapView(project, context, moved, *target));
  const double position = moved.positionSeconds;
  sourceEvents.erase(sourceEvents.begin() + index);
  InsertByPosition(targetEvents, std::move(moved));
  // After the swaps the locals hold the former lists, ready for the rollback. Swapping vectors
  // keeps their elements in place, so `event` now points into `sourceEvents`.
  std::swap(source->events, sourceEvents);
  std::swap(target->events, targetEvents);

  // Publishing starts after the swap, when the live lists no longer hold the old id and already
  // hold the new one.
  const bool retired =
      context.MarkDeleted(project, eventId, ProductObjectKind::kEvent, result.sourceTrackId);
  // Re-placing the live record re-indexes its whole track.
  if (!retired || !context.MarkCreated(project, *newId, ProductObjectKind::kEvent, targetTrackId) ||
      (targetReordered &&
       !context.MarkCreated(project, *newId, ProductObjectKind::kEvent, targetTrackId))) {
    // The lists go back first, so that the event is on its source track again when its old id is
    // created anew. That is needed only if the old id had been retired.
    std::swap(source->events, sourceEvents);
    std::swap(target->events, targetEvents);
    if (retired) {
      context.MarkCreated(project, eventId, ProductObjectKind::kEvent, result.sourceTrackId);
    }
    return Refuse(result, "Unable to publish moved Event identities");
  }
  // Timecode bounds, selection and cue ownership change only past the last refusal, which is why
  // the rollback above deals with nothing but lists and identities.
  GrowTimecodeToHold(project, *targetTimecode, position);
  RenameSelectedEvent(project.selection, eventId, *newId);
  // A cue made for the event stays its own under the new id, so deleting or retargeting the moved
  // event still retires it.
  for (Sequence& sequence : project.sequences) {
    for (Cue& cue : sequence.cues) {
      if (cue.madeForEventId == eventId) {
        cue.madeForEventId = *newId;
      }
    }
  }
  RefreshEventNativeRegionMemberships(project);
  result.changed = true;
  result.movedEventId = *newId;
  result.status = MovedStatus(*target);
  return result;
}

}  // namespace vlt3
