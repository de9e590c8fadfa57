/*
 * Removes events from their tracks, and finds or retires the cues made for them. A cue counts as
 * made for an event when its madeForEventId equals the event's id; the collecting and the retiring
 * functions both rest on that test. DeleteEvent leaves cues alone, so cue ids have to be collected
 * while the events are still on their tracks. Retiring takes just the two ids and also works once
 * the event is gone.
 */
#include "model/event_deletion.h"

#include <algorithm>
#include <unordered_map>

#include "model/cue_deletion.h"
#include "model/cue_numbering.h"
#include "model/model_lookups.h"

namespace vlt3 {

namespace {

// Accepts a null cue, so a failed lookup can be passed straight in. For cue c1 made for e1, a call
// with e2 returns early and a call with e1 goes on to the deletion.
void RetireIfMadeFor(ShowProject& project, ModelMutationContext* context, const Cue* cue,
                     std::string_view eventId) {
  // An empty made-for id marks a cue created any other way: never retired.
  if (cue == nullptr || eventId.empty() || cue->madeForEventId != eventId) {
    return;
  }
  DeleteUnreferencedCuesInternal(project, context, {cue->id});
}

using CuesById = std::unordered_map<std::string_view, const Cue*>;

// The first cue of each id over all sequences.
CuesById IndexCuesById(const ShowProject& project) {
  // Keys are views into the cues' own id strings and values point at the cues, so the map holds
  // only while the sequences and their cues stay unchanged.
  CuesById cues;
  for (const Sequence& sequence : project.sequences) {
    for (const Cue& cue : sequence.cues) {
      cues.emplace(cue.id, &cue);
    }
  }
  return cues;
}

// Adds the own cues of the track's accepted events that were made for them.
template <typename Accept>
void CollectCuesMadeForEvents(const CuesById& cues, const TimecodeTrack& track, Accept accept,
                              std::unordered_set<std::string>& cueIds) {
  for (const Event& event : track.events) {
    if (event.cueId.empty() || !accept(event)) {
      continue;
    }
    const auto cue = cues.find(event.cueId);
    // If e1 and e2 both target c1 and c1 was made for e1, only e1 contributes it.
    if (cue != cues.end() && cue->second->madeForEventId == event.id) {
      cueIds.insert(event.cueId);
    }
  }
}

}  // namespace

void DeleteEvent(ShowProject& project, std::string_view eventId) {
  // The view may point into an event that is erased below; the copy keeps the id usable for the
  // remaining tracks and the selection.
  const std::string id(eventId);
  for (Timecode& timecode : project.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      if (std::erase_if(track.events, [&](const Event& event) { return event.id == id; }) > 0) {
        project.selection.Remove(SelectionEntityKind::kEvent, id);
      }
    }
  }
}

std::unordered_set<std::string> CueIdsReferencedByEvents(const ShowProject& project,
                                                         const SelectionIdSet& eventIds) {
  std::unordered_set<std::string> cueIds;
  if (eventIds.empty()) {
    return cueIds;
  }
  const CuesById cues = IndexCuesById(project);
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      CollectCuesMadeForEvents(
          cues, track, [&](const Event& event) { return eventIds.contains(event.id); }, cueIds);
    }
  }
  return cueIds;
}

std::unordered_set<std::string> CueIdsReferencedByTrackEvents(
    const ShowProject& project, const std::vector<const TimecodeTrack*>& tracks) {
  std::unordered_set<std::string> cueIds;
  const CuesById cues = IndexCuesById(project);
  for (const TimecodeTrack* track : tracks) {
    CollectCuesMadeForEvents(
        cues, *track, [](const Event&) { return true; }, cueIds);
  }
  return cueIds;
}

void RetireCueMadeForEvent(ShowProject& project, std::string_view eventId, std::string_view cueId) {
  if (!cueId.empty()) {
    RetireIfMadeFor(project, nullptr, FindCue(project, cueId), eventId);
  }
}

void RetireCueMadeForEvent(ShowProject& project, ModelMutationContext& context,
                           std::string_view eventId, std::string_view cueId) {
  if (!cueId.empty()) {
    RetireIfMadeFor(project, &context, FindCue(project, context, cueId), eventId);
  }
}

void SortSequenceCuesByNumber(Sequence& sequence) { SortSequenceCuesByNumberInternal(sequence); }

}  // namespace vlt3
