/*
 * Deletes timecodes, tracks, sequences and regions and repairs what referred to them: native
 * marker bindings, event cue targets, track-to-sequence bindings and the selection. The batch
 * commands work out which records are doomed while the model is intact, remove them, and only then
 * choose a new selection and write a status. Where a caller's mutation context is passed in, a
 * record is first taken out of the project and its id is then retired through that context. A
 * failed retirement ends the call at once, with earlier removals still in place. Deleting
 * timecodes or tracks also sweeps up cues and sequences that nothing uses any more.
 */
#include "model/structure_deletion.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "model/active_entities.h"
#include "model/cue_deletion.h"
#include "model/default_names.h"
#include "model/event_deletion.h"
#include "model/model_lookups.h"
#include "model/structure_batch.h"
#include "model/structure_duplication.h"
#include "model/track_sequence_binding.h"

namespace vlt3 {

namespace {

using IdSet = std::unordered_set<std::string>;

// Uses the singular for exactly 1: a count of 1 gives "1 cue", 3 gives "3 cues".
std::string CountPhrase(std::size_t count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

// A sequence that keeps nothing of the user's once no track uses it.
bool IsContentFreeSequence(const Sequence& sequence) {
  // One remaining cue, a note, an authored field or a name outside the default pattern is enough
  // to keep the sequence. Unreferenced cues therefore have to be deleted before this is asked, or
  // their sequence still counts as having content.
  return sequence.cues.empty() && !IsAuthoredField(sequence.authoredFields, "name") &&
         (sequence.name.empty() || IsDefaultSequenceDisplayName(sequence.name)) &&
         sequence.notes.empty() && sequence.authoredFields.empty();
}

// Collects the sequence ids that tracks in the project still name, so it gives the remaining use
// only when called after the doomed tracks have been erased. Tracks without a sequence add
// nothing, which keeps the empty id out of the set.
IdSet SequencesOfRemainingTracks(const ShowProject& project) {
  IdSet used;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (!track.sequenceId.empty()) {
        used.insert(track.sequenceId);
      }
    }
  }
  return used;
}

// A native marker/region bound to a deleted track would keep a binding no load accepts.
void UnbindNativeEntriesFromTracks(ShowProject& project, const IdSet& trackIds) {
  for (NativeMarkerRegion& entry : project.native_marker_regions) {
    // Entries without a track are passed over, and a matching entry loses only its binding; the
    // marker or region itself stays.
    if (!entry.trackId.empty() && trackIds.contains(entry.trackId)) {
      entry.trackId.clear();
    }
  }
}

// Drops the events from the event selection in one pass with one notification, leaving what
// removing them one at a time leaves: that would move the rest of a large sorted selection for
// each of them.
void DropEventsFromSelection(SelectionModel& selection, const std::vector<Event>& events) {
  SelectionBucket& bucket = selection.BucketRef(SelectionEntityKind::kEvent);
  if (bucket.ids.empty()) {
    return;
  }
  // The views point into `events`, so the set must not outlive the caller's vector. Building it
  // once makes each lookup cheap, however many events the track held.
  std::unordered_set<std::string_view> gone;
  gone.reserve(events.size());
  for (const Event& event : events) {
    if (!event.id.empty()) {
      gone.insert(event.id);
    }
  }
  // When none of the events was selected, the function ends here and observers are not notified.
  if (erase_if(bucket.ids, [&](const std::string& id) { return gone.contains(id); }) == 0) {
    return;
  }
  bucket.eventDerived = false;
  bucket.Normalize();
  selection.NotifyObservers();
}

// Removes the orphans among the sequences the deleted tracks used: no remaining track names them
// and they carry nothing of the user's. Returns the failure text, empty on success.
std::string RemoveOrphanSequences(ShowProject& project, ModelMutationContext& context,
                                  SelectionModel& selection, const IdSet& usedByDeleted,
                                  const char* retireFailure) {
  // Taken once up front; removing a sequence changes no track, so the set stays right for the
  // whole loop.
  const IdSet used = SequencesOfRemainingTracks(project);
  // Walks from the back so that erasing entry `s` shifts only entries already visited.
  for (std::size_t s = project.sequences.size(); s-- > 0;) {
    const Sequence& sequence = project.sequences[s];
    if (!usedByDeleted.contains(sequence.id) || used.contains(sequence.id) ||
        !IsContentFreeSequence(sequence)) {
      continue;
    }
    // Copied because the erase below invalidates `sequence`, while the id is still needed to
    // retire the identity.
    const std::string id = sequence.id;
    selection.Remove(SelectionEntityKind::kSequence, id);
    project.sequences.erase(project.sequences.begin() + static_cast<std::ptrdiff_t>(s));
    if (!context.MarkDeleted(project, id, ProductObjectKind::kSequence, "")) {
      return retireFailure;
    }
  }
  return {};
}

// Events elsewhere may still name a deleted sequence or its cues; such targets would dangle.
bool DropTargetsIntoDeletedSequences(ShowProject& project, const IdSet& sequenceIds,
                                     const IdSet& cueIds) {
  bool changed = false;
  for (Timecode& timecode : project.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      for (Event& event : track.events) {
        // The cue id and the hint are checked separately, since an event may carry either one: the
        // first is matched against the deleted cues, the second against the deleted sequences. The
        // event itself stays on its track.
        if (!event.cueId.empty() && cueIds.contains(event.cueId)) {
          event.cueId.clear();
          changed = true;
        }
        if (event.cue_target_hint && sequenceIds.contains(event.cue_target_hint->sequenceId)) {
          event.cue_target_hint.reset();
          changed = true;
        }
      }
    }
  }
  return changed;
}

// Unbinds every track that uses one of the sequences. Returns the failure text, empty on success.
std::string UnbindTracksFromSequences(ShowProject& project, const ModelMutationContext& context,
                                      const IdSet& sequenceIds, bool& changed) {
  // The ids are gathered first so that no track list is being iterated while the bindings are
  // cleared.
  std::vector<std::string> trackIds;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (sequenceIds.contains(track.sequenceId)) {
        trackIds.push_back(track.id);
      }
    }
  }
  for (const std::string& trackId : trackIds) {
    const ModelMutationResult cleared =
        ClearTrackSequenceForDeletedSequence(project, context, trackId);
    // Accumulates into the caller's flag, so a change made before a later track fails is still
    // reported. Tracks already unbound stay unbound on failure.
    changed = changed || cleared.changed;
    if (!cleared.error.empty()) {
      return cleared.error;
    }
  }
  return {};
}

// Reads the cues from the sequences themselves, so it has to run while those sequences are still
// in the project; afterwards the result would be empty.
IdSet CueIdsOf(const ShowProject& project, const IdSet& sequenceIds) {
  IdSet cueIds;
  for (const Sequence& sequence : project.sequences) {
    if (sequenceIds.contains(sequence.id)) {
      for (const Cue& cue : sequence.cues) {
        cueIds.insert(cue.id);
      }
    }
  }
  return cueIds;
}

// The selection after a timecode delete: the timecode now at `index` (or the last) with its
// remembered track (or its first) and that track's sequence.
void SelectTimecodeAfterDelete(ShowProject& project, const ModelMutationContext& context,
                               SelectionModel& selection, std::size_t index,
                               TimecodeDeleteResult& result) {
  // Track, region and event selections are dropped even when another timecode takes over, because
  // they may name records that went with the deleted ones.
  selection.Clear(SelectionEntityKind::kTrack);
  selection.Clear(SelectionEntityKind::kRegion);
  selection.Clear(SelectionEntityKind::kEvent);
  if (project.timecodes.empty()) {
    selection.Clear(SelectionEntityKind::kTimecode);
    return;
  }
  // `index` is the lowest position that was deleted. With A, B, C, D and B and C deleted, index 1
  // now holds D. With only D deleted, index 3 is clamped to 2 and C is chosen.
  Timecode& timecode = project.timecodes[std::min(index, project.timecodes.size() - 1)];
  selection.SetSingle(SelectionEntityKind::kTimecode, timecode.id);
  result.primaryTimecodeId = timecode.id;
  const TimecodeTrack* track = timecode.rememberedTrackId.empty()
                                   ? nullptr
                                   : FindTrack(project, context, timecode.rememberedTrackId);
  // A remembered id that no longer resolves is treated like none at all, and the first track takes
  // its place.
  if (track == nullptr && !timecode.tracks.empty()) {
    track = &timecode.tracks.front();
  }
  if (track == nullptr) {
    return;
  }
  // Stores the track actually chosen, so a stale remembered id is replaced. If that track has no
  // sequence, the sequence selection is left as it was.
  timecode.rememberedTrackId = track->id;
  selection.SetSingle(SelectionEntityKind::kTrack, track->id);
  if (!track->sequenceId.empty()) {
    selection.SetSingle(SelectionEntityKind::kSequence, track->sequenceId);
  }
}

}  // namespace

// Appends only the counts above zero. "Deleted track" with 1 sequence and 3 cues becomes "Deleted
// track, 1 sequence and 3 cues"; with 0 and 2 it becomes "Deleted track, 2 cues"; with 0 and 0 the
// base is returned unchanged.
std::string FormatDeleteStatus(std::string_view base, std::size_t sequences, std::size_t cues) {
  std::vector<std::string> phrases;
  if (sequences > 0) {
    phrases.push_back(CountPhrase(sequences, "sequence", "sequences"));
  }
  if (cues > 0) {
    phrases.push_back(CountPhrase(cues, "cue", "cues"));
  }
  std::string text(base);
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    // The first phrase follows a comma and the second follows "and", whichever of the two counts
    // happens to come first.
    text += (i == 0 ? ", " : " and ") + phrases[i];
  }
  return text;
}

// Deletes the selected timecodes that are in the normal state, with their tracks and events, then
// the cues and sequences left without use. Missing, locked or disabled timecodes are skipped with
// a reason and do not stop the others. If none qualifies, the model is untouched and the first
// skip reason becomes the status.
TimecodeDeleteResult DeleteSelectedTimecodes(ShowProject& project, ModelMutationContext& context,
                                             SelectionModel& selection) {
  TimecodeDeleteResult result;
  const std::vector<std::string> selected =
      OrderedSelectedTimecodeIds(project, selection.SelectedIds(SelectionEntityKind::kTimecode));
  if (selected.empty()) {
    result.status = "Select a Timecode to delete";
    return result;
  }
  // The status reports the difference between these totals and those at the end, so they must be
  // taken before anything is removed.
  const std::size_t sequencesBefore = project.sequences.size();
  const std::size_t cuesBefore = project.CountCues();
  IdSet doomed;
  IdSet usedByDeleted;
  std::vector<const TimecodeTrack*> doomedTracks;
  for (const std::string& id : selected) {
    const Timecode* timecode = FindTimecode(project, context, id);
    if (timecode == nullptr) {
      SkipTrack(result, id, "Selected timecode no longer exists");
      continue;
    }
    if (timecode->state != EntityState::kNormal) {
      SkipTrack(result, id, "Timecode is locked or disabled");
      continue;
    }
    doomed.insert(id);
    for (const TimecodeTrack& track : timecode->tracks) {
      if (!track.sequenceId.empty()) {
        usedByDeleted.insert(track.sequenceId);
      }
      // These pointers lead into the project's own track lists and are valid only until the first
      // timecode is erased.
      doomedTracks.push_back(&track);
    }
  }
  if (doomed.empty()) {
    result.status = result.firstError;
    return result;
  }
  // Has to run before the removal loop, while the doomed tracks can still be read. Only cues that
  // events on these tracks referred to become candidates, so a sequence holding other cues keeps
  // them and survives.
  const IdSet candidates = CueIdsReferencedByTrackEvents(project, doomedTracks);

  // Each timecode leaves the model before its identities are retired, so retiring does not
  // re-index the records being removed.
  std::size_t lowestIndex = project.timecodes.size();
  for (std::size_t t = project.timecodes.size(); t-- > 0;) {
    if (!doomed.contains(project.timecodes[t].id)) {
      continue;
    }
    // The loop runs downwards, so the last value assigned is the lowest deleted position, which
    // the new selection starts from.
    lowestIndex = t;
    // Moved into a local so that the ids of the timecode, its tracks and its events remain
    // readable for the retirements after the erase.
    Timecode removed = std::move(project.timecodes[t]);
    project.timecodes.erase(project.timecodes.begin() + static_cast<std::ptrdiff_t>(t));
    result.changed = true;
    // Before any retirement can stop the call: a binding to a track that is gone never loads.
    IdSet removedTracks;
    for (const TimecodeTrack& track : removed.tracks) {
      removedTracks.insert(track.id);
    }
    UnbindNativeEntriesFromTracks(project, removedTracks);
    for (const TimecodeTrack& track : removed.tracks) {
      for (const Event& event : track.events) {
        if (!context.MarkDeleted(project, event.id, ProductObjectKind::kEvent, track.id)) {
          return StopBatch(result, "Unable to retire Event identity");
        }
      }
      if (!context.MarkDeleted(project, track.id, ProductObjectKind::kTrack, removed.id)) {
        return StopBatch(result, "Unable to retire Track identity");
      }
    }
    if (!context.MarkDeleted(project, removed.id, ProductObjectKind::kTimecode, "")) {
      return StopBatch(result, "Unable to retire Timecode identity");
    }
    // Inserting at the front undoes the backward walk: deleting positions 1 and 3 visits 3 first,
    // yet the ids end up in project order.
    result.deletedIds.insert(result.deletedIds.begin(), removed.id);
  }
  // Comes before the orphan check, because a sequence still holding cues is not considered free of
  // content.
  DeleteUnreferencedCuesInternal(project, &context, candidates);
  if (std::string failure = RemoveOrphanSequences(project, context, selection, usedByDeleted,
                                                  "Unable to retire Sequence identity");
      !failure.empty()) {
    return StopBatch(result, std::move(failure));
  }
  // Runs only once every retirement has succeeded; a stopped batch returns earlier, without
  // choosing a new selection.
  SelectTimecodeAfterDelete(project, context, selection, lowestIndex, result);
  result.status = FormatDeleteStatus(
      result.deletedIds.size() == 1 ? "Deleted timecode" : "Deleted selected timecodes",
      sequencesBefore - project.sequences.size(), cuesBefore - project.CountCues());
  return result;
}

// Removes one track and its events, finding the owning timecode through the track's identity
// record. It updates `project.selection`, not a selection supplied by a caller, and leaves the
// track's sequence and cues alone; DeleteSelectedTracks cleans those up. An error with `changed`
// set means the track is already gone from the model.
ModelMutationResult DeleteTrackById(ShowProject& project, ModelMutationContext& context,
                                    std::string_view trackId) {
  const ProductIdentityRecord* record = context.Find(trackId);
  const TimecodeTrack* track = FindTrack(project, context, trackId);
  Timecode* timecode =
      record == nullptr ? nullptr : FindTimecode(project, context, record->ownerId);
  if (track == nullptr || timecode == nullptr) {
    return {false, "Target Track was not found"};
  }
  // The view may refer to the track's own id, which the move below takes away, so later steps use
  // this copy.
  const std::string id(trackId);
  const std::string timecodeId = timecode->id;
  // The identity record holds the track's place within its timecode. It is read before the erase,
  // since the stored position describes the list as it was.
  const auto index = static_cast<std::ptrdiff_t>(record->position[1]);
  TimecodeTrack removed = std::move(timecode->tracks[static_cast<std::size_t>(index)]);
  timecode->tracks.erase(timecode->tracks.begin() + index);
  project.selection.Remove(SelectionEntityKind::kTrack, id);
  // `removed` still owns the events, so their ids can be matched although the track has left the
  // project.
  DropEventsFromSelection(project.selection, removed.events);
  UnbindNativeEntriesFromTracks(project, {id});
  if (!context.MarkDeleted(project, id, ProductObjectKind::kTrack, timecodeId)) {
    return {true, "Unable to retire Track identity"};
  }
  for (const Event& event : removed.events) {
    if (!context.MarkDeleted(project, event.id, ProductObjectKind::kEvent, id)) {
      return {true, "Unable to retire Event identity"};
    }
  }
  return {true, {}};
}

// Deletes the editable tracks among `trackIds`, which need not be the selected ones, then the cues
// and sequences they leave unused. It afterwards repairs `selection`, moving it to a surviving
// neighbour if no selected track is left.
TrackDeleteResult DeleteSelectedTracks(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection,
                                       const std::vector<std::string>& trackIds) {
  TrackDeleteResult result;
  // Ids are kept as copies, because each deletion moves tracks within their timecode and would
  // make pointers to them unreliable.
  std::vector<std::pair<std::string, std::string>> doomed;  // track id, timecode id
  for (const RequestedTrack& requested :
       CollectEditableTracks(project, context, trackIds, result)) {
    doomed.emplace_back(requested.id, requested.timecode->id);
  }
  if (doomed.empty()) {
    result.status = result.firstError;
    return result;
  }
  const std::size_t sequencesBefore = project.sequences.size();
  const std::size_t cuesBefore = project.CountCues();
  // Filled completely before the fallback search, so that a track due for deletion later in the
  // batch cannot be picked as the fallback.
  IdSet doomedIds;
  for (const auto& [trackId, timecodeId] : doomed) {
    doomedIds.insert(trackId);
  }
  IdSet usedByDeleted;
  std::vector<const TimecodeTrack*> doomedTracks;
  for (const auto& [trackId, timecodeId] : doomed) {
    const TimecodeTrack* track = FindTrack(project, context, trackId);
    if (!track->sequenceId.empty()) {
      usedByDeleted.insert(track->sequenceId);
    }
    doomedTracks.push_back(track);
  }
  IdSet candidates = CueIdsReferencedByTrackEvents(project, doomedTracks);
  // The fallback is the first surviving track in the first affected timecode that keeps one. For
  // tracks A, B, C with A and B doomed it is C; if a timecode loses all its tracks, the next
  // doomed track's timecode is tried.
  std::string fallbackTrackId;
  std::string fallbackTimecodeId;
  for (const auto& [trackId, timecodeId] : doomed) {
    for (const TimecodeTrack& track : FindTimecode(project, context, timecodeId)->tracks) {
      if (!doomedIds.contains(track.id)) {
        fallbackTrackId = track.id;
        fallbackTimecodeId = timecodeId;
        break;
      }
    }
    if (!fallbackTrackId.empty()) {
      break;
    }
  }

  for (const auto& [trackId, timecodeId] : doomed) {
    const ModelMutationResult deleted = DeleteTrackById(project, context, trackId);
    result.changed = result.changed || deleted.changed;
    if (!deleted.error.empty()) {
      return StopBatch(result, deleted.error);
    }
    if (deleted.changed) {
      result.deletedIds.push_back(trackId);
    }
  }
  if (!result.changed) {
    return result;
  }

  // Sequences that have just lost their last track offer all their cues as candidates, not only
  // those the deleted events named. Without this, cues that no event ever used would keep such a
  // sequence from counting as an orphan.
  const IdSet used = SequencesOfRemainingTracks(project);
  for (const Sequence& sequence : project.sequences) {
    if (usedByDeleted.contains(sequence.id) && !used.contains(sequence.id)) {
      for (const Cue& cue : sequence.cues) {
        candidates.insert(cue.id);
      }
    }
  }
  DeleteUnreferencedCues(project, context, candidates);
  if (std::string failure = RemoveOrphanSequences(project, context, selection, usedByDeleted,
                                                  "Unable to retire orphan Sequence identity");
      !failure.empty()) {
    return StopBatch(result, std::move(failure));
  }

  // DeleteTrackById cleaned `project.selection`, while this prunes the selection passed in. Ids
  // that no longer resolve are removed in one pass, with a single notification and only if
  // something went.
  SelectionBucket& tracks = selection.BucketRef(SelectionEntityKind::kTrack);
  const std::size_t selectedBefore = tracks.ids.size();
  erase_if(tracks.ids,
           [&](const std::string& id) { return FindTrack(project, context, id) == nullptr; });
  if (tracks.ids.size() != selectedBefore) {
    tracks.Normalize();
    selection.NotifyObservers();
  }
  selection.Clear(SelectionEntityKind::kRegion);
  selection.Clear(SelectionEntityKind::kEvent);
  // If a selected track survived, it stays selected and the fallback is ignored. With neither a
  // survivor nor a fallback, the track selection stays empty.
  if (selection.SelectedIds(SelectionEntityKind::kTrack).empty() && !fallbackTrackId.empty()) {
    selection.SetSingle(SelectionEntityKind::kTrack, fallbackTrackId);
    if (Timecode* timecode = FindTimecode(project, context, fallbackTimecodeId)) {
      selection.SetSingle(SelectionEntityKind::kTimecode, timecode->id);
      // Records the choice on the timecode too, so that it remembers a track that still exists.
      timecode->rememberedTrackId = fallbackTrackId;
    }
    const TimecodeTrack* fallback = FindTrack(project, context, fallbackTrackId);
    if (fallback != nullptr && !fallback->sequenceId.empty()) {
      selection.SetSingle(SelectionEntityKind::kSequence, fallback->sequenceId);
    }
  }
  result.primaryTrackId = selection.EffectivePrimaryId(SelectionEntityKind::kTrack);
  result.status = FormatDeleteStatus(
      result.deletedIds.size() == 1 ? "Deleted track" : "Deleted selected tracks",
      sequencesBefore - project.sequences.size(), cuesBefore - project.CountCues());
  return result;
}

// Deletes the selected sequences and retires the identities of their cues and of the sequences.
// Tracks and events that used them stay, but lose their bindings and targets. Sequences that no
// longer exist are skipped with a reason.
SequenceDeleteResult DeleteSelectedSequences(ShowProject& project, ModelMutationContext& context,
                                             SelectionModel& selection) {
  SequenceDeleteResult result;
  const std::vector<std::string> selected =
      OrderedSelectedSequenceIds(project, selection.SelectedIds(SelectionEntityKind::kSequence));
  if (selected.empty()) {
    result.status = "Select a Sequence to delete";
    return result;
  }
  IdSet doomed;
  for (const std::string& id : selected) {
    if (FindSequence(project, context, id) == nullptr) {
      SkipTrack(result, id, "Selected sequence no longer exists");
    } else {
      doomed.insert(id);
    }
  }
  if (doomed.empty()) {
    result.status = result.firstError;
    return result;
  }
  // Tracks are unbound while the sequences still exist, so that no track is left naming a removed
  // one. A failure here stops the batch before any sequence is erased.
  if (std::string failure = UnbindTracksFromSequences(project, context, doomed, result.changed);
      !failure.empty()) {
    return StopBatch(result, std::move(failure));
  }
  // The cue ids are read from the doomed sequences here, which is possible only before the loop
  // below removes them.
  if (DropTargetsIntoDeletedSequences(project, doomed, CueIdsOf(project, doomed))) {
    result.changed = true;
  }
  // Each sequence leaves the model before its identities are retired, so retiring its cues does
  // not re-index them one by one.
  std::size_t lowestIndex = project.sequences.size();
  for (std::size_t s = project.sequences.size(); s-- > 0;) {
    if (!doomed.contains(project.sequences[s].id)) {
      continue;
    }
    Sequence removed = std::move(project.sequences[s]);
    project.sequences.erase(project.sequences.begin() + static_cast<std::ptrdiff_t>(s));
    result.changed = true;
    for (const Cue& cue : removed.cues) {
      if (!context.MarkDeleted(project, cue.id, ProductObjectKind::kCue, removed.id)) {
        return StopBatch(result, "Unable to retire Cue identity");
      }
    }
    if (!context.MarkDeleted(project, removed.id, ProductObjectKind::kSequence, "")) {
      return StopBatch(result, "Unable to retire Sequence identity");
    }
    result.deletedIds.insert(result.deletedIds.begin(), removed.id);
    lowestIndex = s;
  }
  selection.Clear(SelectionEntityKind::kCue);
  if (project.sequences.empty()) {
    selection.Clear(SelectionEntityKind::kSequence);
  } else {
    // The sequence that moved into the lowest freed position is selected, or the last one if the
    // end of the list was deleted.
    const std::string& id =
        project.sequences[std::min(lowestIndex, project.sequences.size() - 1)].id;
    result.primarySequenceId = id;
    selection.SetSingle(SelectionEntityKind::kSequence, id);
  }
  result.status = result.deletedIds.size() == 1 ? "Deleted sequence" : "Deleted selected sequences";
  return result;
}

// This form has no caller's context and retires no identities; it removes the sequences and
// repairs bindings, targets and selection.
SequenceDeleteResult DeleteSelectedSequences(ShowProject& project, SelectionModel& selection) {
  SequenceDeleteResult result;
  const SelectionIdSet& selectedIds = selection.SelectedIds(SelectionEntityKind::kSequence);
  const std::vector<std::string> selected = OrderedSelectedSequenceIds(project, selectedIds);
  if (selected.empty()) {
    result.status = "Select a Sequence to delete";
    return result;
  }
  // Goes through the raw selection, so that selected ids with no sequence behind them are reported
  // as skipped. This has to happen before the selection is altered.
  for (const std::string& id : selectedIds) {
    if (FindSequence(project, id) == nullptr) {
      SkipTrack(result, id, "Selected sequence no longer exists");
    }
  }
  const IdSet doomed(selected.begin(), selected.end());
  // A temporary context built from the current project, used only for unbinding the tracks. It is
  // not consulted after the sequences are erased, when its view of the project would be out of
  // date.
  const ModelMutationContext context(project, ProductIdGenerator());
  if (std::string failure = UnbindTracksFromSequences(project, context, doomed, result.changed);
      !failure.empty()) {
    return StopBatch(result, std::move(failure));
  }
  if (DropTargetsIntoDeletedSequences(project, doomed, CueIdsOf(project, doomed))) {
    result.changed = true;
  }
  std::size_t firstIndex = project.sequences.size();
  for (std::size_t s = 0; s < project.sequences.size(); ++s) {
    if (doomed.contains(project.sequences[s].id)) {
      firstIndex = std::min(firstIndex, s);
      // Ids and the lowest position are recorded before the erase, which destroys the matching
      // records. The forward walk already gives project order.
      result.deletedIds.push_back(project.sequences[s].id);
    }
  }
  std::erase_if(project.sequences,
                [&](const Sequence& sequence) { return doomed.contains(sequence.id); });
  result.changed = true;

  selection.Clear(SelectionEntityKind::kCue);
  if (project.sequences.empty()) {
    selection.Clear(SelectionEntityKind::kSequence);
    result.status = "Deleted selected sequences";
    return result;
  }
  const std::string next = project.sequences[std::min(firstIndex, project.sequences.size() - 1)].id;
  SetActiveSequence(project, selection, next);
  // Cleared again so that no cue is selected at the end, whatever activating the sequence did to
  // the cue selection.
  selection.Clear(SelectionEntityKind::kCue);
  result.primarySequenceId = selection.EffectivePrimaryId(SelectionEntityKind::kSequence);
  if (result.skippedIds.empty()) {
    result.status =
        result.deletedIds.size() == 1 ? "Deleted sequence" : "Deleted selected sequences";
  } else {
    // With 2 deleted and 1 missing, the status reads "Deleted 2 sequence(s); skipped 1 unavailable
    // sequence(s)".
    result.status = "Deleted " + std::to_string(result.deletedIds.size()) +
                    " sequence(s); skipped " + std::to_string(result.skippedIds.size()) +
                    " unavailable sequence(s)";
  }
  return result;
}

// Removes a single sequence and works on `project.selection`, choosing no replacement for it. An
// unknown id is an error and changes nothing. If unbinding fails, the sequence stays, and
// `changed` tells whether some tracks were already unbound.
ModelMutationResult DeleteSequenceById(ShowProject& project, std::string_view sequenceIdView) {
  // The view may be the sequence's own id, which the removal below moves and frees.
  const std::string sequenceId(sequenceIdView);
  if (FindSequence(project, sequenceId) == nullptr) {
    return {false, "Target Sequence was not found"};
  }
  // The tracks that used the sequence lose every target and hint into it, so its cues need no
  // retargeting one by one first.
  const IdSet doomed{sequenceId};
  // Needed twice, for the event targets and for the cue selection, and gathered here because the
  // cues vanish with the sequence.
  const IdSet cueIds = CueIdsOf(project, doomed);
  const ModelMutationContext context(project, ProductIdGenerator());
  ModelMutationResult result;
  if (std::string failure = UnbindTracksFromSequences(project, context, doomed, result.changed);
      !failure.empty()) {
    return {result.changed, std::move(failure)};
  }
  DropTargetsIntoDeletedSequences(project, doomed, cueIds);
  for (const std::string& cueId : cueIds) {
    project.selection.Remove(SelectionEntityKind::kCue, cueId);
  }
  std::erase_if(project.sequences,
                [&](const Sequence& sequence) { return sequence.id == sequenceId; });
  project.selection.Remove(SelectionEntityKind::kSequence, sequenceId);
  result.changed = true;
  return result;
}

// Removes the region from whichever timecode holds it. An id that matches no region leaves the
// region lists unchanged, and nothing is reported to the caller.
void DeleteTimeRange(ShowProject& project, std::string_view rangeIdView) {
  // The view may be the region's own id, which the removal moves and frees.
  const std::string rangeId(rangeIdView);
  // Decided before the removal, while the active region can still be looked up. An empty id is
  // never treated as active.
  const bool active = !rangeId.empty() && GetActiveTimeRangeId(project) == rangeId;
  for (Timecode& timecode : project.timecodes) {
    std::erase_if(timecode.ranges, [&](const TimeRange& range) { return range.id == rangeId; });
  }
  if (active) {
    // Deleting the active region empties the whole region selection; deleting another one takes
    // only its own id out and leaves the rest selected.
    project.selection.Clear(SelectionEntityKind::kRegion);
  } else {
    project.selection.Remove(SelectionEntityKind::kRegion, rangeId);
  }
}

}  // namespace vlt3
