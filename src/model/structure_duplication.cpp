/*
 * Builds copies of selected timecodes, sequences and tracks and appends them to the project under
 * fresh ids. Each duplicate call first snapshots its sources into plans, then reserves ids for the
 * planned records in one flat list, and only then appends and publishes the copies, parent before
 * child. Plans remember positions in that list, so the order in which reservations are listed must
 * match the order in which ids are read back. Old-to-new id maps carry links between copied
 * events, cues and sequences. The selection moves to the copies once all of them are published.
 */
#include "model/structure_duplication.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/active_entities.h"
#include "model/colour_palettes.h"
#include "model/cue_number_planning.h"
#include "model/cue_numbering.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/structure_batch.h"
#include "model/structure_creation.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Limits both the number read from a name and the search for a free one. A last word of 100000
// counts as plain text, so "Intro copy 100000" becomes "Intro copy 100000 copy".
constexpr int kMaxCopyNumber = 99999;

using NameSet = std::unordered_set<std::string_view>;
using IdMap = std::unordered_map<std::string, std::string>;

// The number of a numbered copy's last word, when it is one from 1 to 99999.
std::optional<int> CopyNumber(std::string_view word) {
  // Emptiness needs its own test because all_of is true for an empty range; a text ending in a
  // space gives such a word. Requiring digits also rejects signs.
  if (word.empty() ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // A digit string too long for 64 bits sets error instead of wrapping. Leading zeros are
  // accepted, so "007" reads as 7.
  if (error != std::errc() || end != word.data() + word.size() || value < 1 ||
      value > static_cast<std::uint64_t>(kMaxCopyNumber)) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// The copy-name rule after trimming: "<text><suffix>", or "<base> <n>" counting on from a
// numbered copy.
std::string NumberedCopyName(std::string_view text, std::string_view suffix, const NameSet& inUse) {
  std::string base;
  int start = 1;
  const std::size_t space = text.rfind(' ');
  // Without a space there is no number, so the substr(0, space) calls below run only with a real
  // position.
  const std::optional<int> number =
      space == std::string_view::npos ? std::nullopt : CopyNumber(text.substr(space + 1));
  // "Intro copy 3" gives base "Intro copy" and start 4. "Scene 3" has a number but no suffix
  // before it, so it falls through and becomes "Scene 3 copy".
  if (number && EndsWith(text.substr(0, space), suffix)) {
    base = std::string(text.substr(0, space));
    start = *number + 1;
  } else if (EndsWith(text, suffix)) {
    base = std::string(text);
    // The unnumbered name counts as the first copy, so "Intro copy" continues with "Intro copy 2".
    start = 2;
  } else {
    // A plain name tries the bare suffix first: "Intro" gives "Intro copy", and only if that is
    // taken does the numbering below begin.
    base = std::string(text) + std::string(suffix);
    if (!inUse.contains(base)) {
      return base;
    }
  }
  // Start is still 1 only when the bare suffix was taken; the max turns that into 2, so no copy is
  // ever numbered 1.
  const int first = std::max(start, 2);
  for (int n = first; n <= kMaxCopyNumber; ++n) {
    std::string candidate = base + " " + std::to_string(n);
    if (!inUse.contains(candidate)) {
      return candidate;
    }
  }
  // Reached when every number from first up is taken, or when first is already 100000. The name
  // returned here is not checked against inUse, so callers can't rely on names being unique.
  return base + " " + std::to_string(first);
}

// Compares against the tracks of all timecodes, not just the owner's. The set is rebuilt on each
// call and holds views into the project, so it sees copies appended earlier in the same batch.
// Unlike NextCopyDisplayName, it doesn't trim the name and uses a capitalised suffix.
std::string TrackCopyName(const ShowProject& project, const std::string& name) {
  NameSet inUse;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      inUse.insert(track.name);
    }
  }
  return NumberedCopyName(name.empty() ? std::string_view("Track") : std::string_view(name),
                          " Copy", inUse);
}

// Unnamed sequences count as "Sequence" both as a source and among the names in use, so copying
// one gives "Sequence copy" when that is free.
std::string SequenceNameForCopy(const Sequence& sequence) {
  return sequence.name.empty() ? std::string("Sequence") : sequence.name;
}

// Walks the records rather than the id set, so the result follows project order whatever order the
// set iterates in. An id carried by several records is listed once, and selected ids without a
// record drop out.
template <typename Records>
std::vector<std::string> OrderedSelectedIds(const Records& records, const SelectionIdSet& ids) {
  std::vector<std::string> ordered;
  std::unordered_set<std::string_view> seen;
  for (const auto& record : records) {
    if (ids.contains(record.id) && seen.insert(record.id).second) {
      ordered.push_back(record.id);
    }
  }
  return ordered;
}

// The pointer refers to the value inside the map and is null when the key has no entry; callers
// take null to mean the source was not copied.
const std::string* Lookup(const IdMap& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

SelectionIdSet AsIdSet(const std::vector<std::string>& ids) {
  return SelectionIdSet(ids.begin(), ids.end());
}

// A sequence and its cues to copy, with the indices of their id reservations.
struct SequencePlan {
  // A full copy rather than a pointer, because appending to the project's vectors can move the
  // source records.
  Sequence copy;
  std::string name;
  // The cue at index c takes the id at reservation + 1 + c.
  std::size_t reservation = 0;
};

// Holds a timecode with its tracks and events; the sequences these use are planned separately so
// that a shared one is copied once.
struct TimecodePlan {
  Timecode copy;
  std::string name;
  std::size_t reservation = 0;
  // Runs parallel to copy.tracks: event e of track k takes the id at trackReservations[k] + 1 + e.
  std::vector<std::size_t> trackReservations;
};

// Has no name field because the name is chosen only when the copy is about to be appended, after
// earlier copies are in the project.
struct TrackPlan {
  TimecodeTrack copy;
  std::string timecodeId;
  std::size_t reservation = 0;
};

// Lists the reservation of a sequence followed by one per cue.
void ListSequenceReservations(SequencePlan& plan,
                              std::vector<ProductIdentityReservation>& reservations) {
  // Taken before the push so that it is the sequence's own index, which the cue entries then give
  // as their owner.
  plan.reservation = reservations.size();
  reservations.push_back({ProductObjectKind::kSequence, "", std::nullopt});
  for (std::size_t c = 0; c < plan.copy.cues.size(); ++c) {
    reservations.push_back({ProductObjectKind::kCue, "", plan.reservation});
  }
}

// Lists the reservation of a track followed by one per event; returns the track's index.
std::size_t ListTrackReservations(const TimecodeTrack& track, ProductIdentityReservation owner,
                                  std::vector<ProductIdentityReservation>& reservations) {
  const std::size_t index = reservations.size();
  // The caller has filled in the track's owner, either as the index of a timecode reserved in the
  // same list or as the id of an existing timecode. The events always refer to the track by index,
  // since it has no id yet.
  reservations.push_back(std::move(owner));
  for (std::size_t e = 0; e < track.events.size(); ++e) {
    reservations.push_back({ProductObjectKind::kEvent, "", index});
  }
  return index;
}

// Ids are later read by position without bounds checks, so a result of a different length is
// treated as a failed reservation.
bool HasAllIds(const std::optional<std::vector<std::string>>& ids,
               const std::vector<ProductIdentityReservation>& reservations) {
  return ids && ids->size() == reservations.size();
}

// Gives the copy and its cues their new ids, sorted by number. A cue's made-for event follows
// into the copied event, or is dropped when that event was not copied.
Sequence BuildSequenceCopy(SequencePlan& plan, const std::vector<std::string>& ids,
                           const IdMap& eventMap, IdMap& cueMap) {
  // Empties the plan's copy, so a caller that needs the source id must read it beforehand.
  Sequence copy = std::move(plan.copy);
  copy.id = ids[plan.reservation];
  copy.name = plan.name;
  // A remembered cue would still be one of the source sequence.
  copy.rememberedCueId.clear();
  for (std::size_t c = 0; c < copy.cues.size(); ++c) {
    Cue& cue = copy.cues[c];
    // The old id is the map key, so this must come before cue.id is overwritten.
    cueMap[cue.id] = ids[plan.reservation + 1 + c];
    cue.id = ids[plan.reservation + 1 + c];
    const std::string* madeFor = Lookup(eventMap, cue.madeForEventId);
    cue.madeForEventId = madeFor == nullptr ? std::string() : *madeFor;
  }
  // Sorting must wait until the loop is done, because ids are matched to cues by their original
  // positions.
  SortSequenceCuesByNumberInternal(copy);
  return copy;
}

// Records are appended one at a time, each published right after, so every publication reports
// exactly one insertion at the end of its level. Each returns the failure text, or null.
const char* AppendPublishedSequence(ShowProject& project, ModelMutationContext& context,
                                    Sequence sequence, const char* sequenceFailure,
                                    const char* cueFailure) {
  // Detaches the cues so that the sequence is published empty and each cue can then be reported as
  // its own insertion.
  std::vector<Cue> cues = std::move(sequence.cues);
  sequence.cues.clear();
  const std::string sequenceId = sequence.id;
  project.sequences.push_back(std::move(sequence));
  if (!context.MarkCreated(project, sequenceId, ProductObjectKind::kSequence, "")) {
    return sequenceFailure;
  }
  std::vector<Cue>& appended = project.sequences.back().cues;
  appended.reserve(cues.size());
  for (Cue& cue : cues) {
    appended.push_back(std::move(cue));
    const std::string& cueId = appended.back().id;  // reserved: stays put
    if (!context.MarkCreated(project, cueId, ProductObjectKind::kCue, sequenceId)) {
      return cueFailure;
    }
  }
  return nullptr;
}

// The timecode must already exist, as the lookup result is used without a null check. Pass
// eventIds to collect the ids of the published events in order, or null when they aren't needed.
const char* AppendPublishedTrack(ShowProject& project, ModelMutationContext& context,
                                 const std::string& timecodeId, TimecodeTrack track,
                                 std::vector<std::string>* eventIds) {
  std::vector<Event> events = std::move(track.events);
  track.events.clear();
  const std::string trackId = track.id;
  Timecode* timecode = FindTimecode(project, context, timecodeId);
  timecode->tracks.push_back(std::move(track));
  if (!context.MarkCreated(project, trackId, ProductObjectKind::kTrack, timecodeId)) {
    return "Couldn't publish Track identity";
  }
  // The events go in together; any the index cannot publish that way are taken back out and
  // appended one at a time as below.
  std::vector<Event>& appended = timecode->tracks.back().events;
  appended = std::move(events);
  // Returns how many events from the front were published; those stay in place and only the tail
  // is retried.
  const std::size_t published = context.MarkAppendedEventsCreated(project, trackId, 0);
  if (eventIds != nullptr) {
    eventIds->reserve(eventIds->size() + appended.size());
    for (std::size_t e = 0; e < published; ++e) {
      eventIds->push_back(appended[e].id);
    }
  }
  // With 5 events and 3 published, the last 2 move back into events and appended shrinks to 3.
  // Shrinking keeps the vector's capacity, so appending those 2 again doesn't reallocate.
  events.assign(std::make_move_iterator(appended.begin() + static_cast<std::ptrdiff_t>(published)),
                std::make_move_iterator(appended.end()));
  appended.resize(published);
  for (Event& event : events) {
    appended.push_back(std::move(event));
    const std::string& eventId = appended.back().id;  // reserved: stays put
    if (!context.MarkCreated(project, eventId, ProductObjectKind::kEvent, trackId)) {
      return "Couldn't publish Event identity";
    }
    if (eventIds != nullptr) {
      eventIds->push_back(eventId);
    }
  }
  return nullptr;
}

// Retargets a copied event: cues and hints follow into the copied sequences; a cue id without a
// copy there would point outside its track's sequence and is dropped.
void RemapCopiedEventTarget(Event& event, const IdMap& cueMap, const IdMap& sequenceMap) {
  // A hint survives only if its sequence was copied too; otherwise the event would point from the
  // copy back to an original.
  if (event.cue_target_hint) {
    if (const std::string* sequenceId = Lookup(sequenceMap, event.cue_target_hint->sequenceId)) {
      event.cue_target_hint->sequenceId = *sequenceId;
    } else {
      event.cue_target_hint.reset();
    }
  }
  if (!event.cueId.empty()) {
    const std::string* cueId = Lookup(cueMap, event.cueId);
    // The cue is also dropped when the event's token can't target one, even if a copy of the cue
    // exists.
    event.cueId =
        (cueId != nullptr && EventTokenCanTargetCue(event.token)) ? *cueId : std::string();
  }
}

// Needs complete cue and sequence maps, so every sequence copy must be built first. Uses up the
// plan's copy.
Timecode BuildTimecodeCopy(ShowProject& project, TimecodePlan& plan,
                           const std::vector<std::string>& ids, const IdMap& cueMap,
                           const IdMap& sequenceMap) {
  Timecode copy = std::move(plan.copy);
  copy.id = ids[plan.reservation];
  copy.name = plan.name;
  // Remembered tracks and bindings belong to the source and are not carried over, here or on the
  // tracks and events below.
  copy.rememberedTrackId.clear();
  copy.bindings.clear();
  for (TimeRange& range : copy.ranges) {
    // Ranges are not part of the reservation list, so their ids come straight from the project.
    range.id = project.AllocateId("rng");
  }
  SortTimeRangesByStart(copy.ranges);
  for (std::size_t k = 0; k < copy.tracks.size(); ++k) {
    TimecodeTrack& track = copy.tracks[k];
    const std::size_t trackReservation = plan.trackReservations[k];
    track.id = ids[trackReservation];
    track.bindings.clear();
    if (!track.sequenceId.empty()) {
      // A track whose sequence could not be found when planning has no entry here, and its copy
      // ends up without a sequence.
      const std::string* sequenceId = Lookup(sequenceMap, track.sequenceId);
      track.sequenceId = sequenceId == nullptr ? std::string() : *sequenceId;
    }
    for (std::size_t e = 0; e < track.events.size(); ++e) {
      Event& event = track.events[e];
      event.id = ids[trackReservation + 1 + e];
      event.bindings.clear();
      RemapCopiedEventTarget(event, cueMap, sequenceMap);
    }
  }
  return copy;
}

}  // namespace

// A name that is blank after trimming gives way to the fallback, and a blank fallback to "Item".
// The names in use are compared as given, without trimming.
std::string NextCopyDisplayName(std::string_view name, const std::vector<std::string>& namesInUse,
                                std::string_view fallback) {
  std::string_view text = TrimTypedText(name);
  if (text.empty()) {
    text = TrimTypedText(fallback);
  }
  if (text.empty()) {
    text = "Item";
  }
  const NameSet inUse(namesInUse.begin(), namesInUse.end());
  return NumberedCopyName(text, " copy", inUse);
}

std::vector<std::string> OrderedSelectedTimecodeIds(const ShowProject& project,
                                                    const SelectionIdSet& ids) {
  return OrderedSelectedIds(project.timecodes, ids);
}

std::vector<std::string> OrderedSelectedSequenceIds(const ShowProject& project,
                                                    const SelectionIdSet& ids) {
  return OrderedSelectedIds(project.sequences, ids);
}

// Copies the timecodes together with the sequences their tracks use, so the copies don't share
// cues with the originals. No record is appended until the reservation has succeeded; a failure
// after that can leave earlier copies in the project.
TimecodeDuplicateResult DuplicateSelectedTimecodes(ShowProject& project,
                                                   ModelMutationContext& context,
                                                   SelectionModel& selection) {
  TimecodeDuplicateResult result;
  const std::vector<std::string> selected =
      OrderedSelectedTimecodeIds(project, selection.SelectedIds(SelectionEntityKind::kTimecode));
  if (selected.empty()) {
    result.status = "Select a Timecode to duplicate";
    return result;
  }
  std::vector<std::string> names;
  for (const Timecode& timecode : project.timecodes) {
    names.push_back(timecode.name);
  }
  std::vector<TimecodePlan> timecodePlans;
  std::vector<std::string> referencedSequences;
  std::unordered_set<std::string> seenSequences;
  for (const std::string& id : selected) {
    const Timecode* timecode = FindTimecode(project, context, id);
    if (timecode == nullptr) {
      SkipTrack(result, id, "Selected timecode no longer exists");
      continue;
    }
    TimecodePlan& plan = timecodePlans.emplace_back();
    plan.copy = *timecode;
    plan.name = NextCopyDisplayName(timecode->name, names, timecode->name);
    // Makes the new name count for the next plan: two timecodes both called "Show" become "Show
    // copy" and "Show copy 2".
    names.push_back(plan.name);
    for (const TimecodeTrack& track : timecode->tracks) {
      // A sequence used by several tracks or timecodes is listed once, at its first use, so their
      // copies share one copied sequence.
      if (!track.sequenceId.empty() && seenSequences.insert(track.sequenceId).second) {
        referencedSequences.push_back(track.sequenceId);
      }
    }
  }
  if (timecodePlans.empty()) {
    result.status = result.firstError;
    return result;
  }

  std::vector<std::string> sequenceNames;
  for (const Sequence& sequence : project.sequences) {
    sequenceNames.push_back(SequenceNameForCopy(sequence));
  }
  std::vector<SequencePlan> sequencePlans;
  for (const std::string& id : referencedSequences) {
    const Sequence* sequence = FindSequence(project, context, id);
    if (sequence == nullptr) {
      continue;  // its tracks' copies lose the sequence
    }
    SequencePlan& plan = sequencePlans.emplace_back();
    plan.copy = *sequence;
    plan.name = NextCopyDisplayName(SequenceNameForCopy(*sequence), sequenceNames, "Sequence");
    sequenceNames.push_back(plan.name);
  }

  // Sequences come first. One sequence with 2 cues takes indices 0 to 2, the next timecode 3, its
  // first track 4, and that track's events start at 5.
  std::vector<ProductIdentityReservation> reservations;
  for (SequencePlan& plan : sequencePlans) {
    ListSequenceReservations(plan, reservations);
  }
  for (TimecodePlan& plan : timecodePlans) {
    plan.reservation = reservations.size();
    reservations.push_back({ProductObjectKind::kTimecode, "", std::nullopt});
    for (const TimecodeTrack& track : plan.copy.tracks) {
      plan.trackReservations.push_back(ListTrackReservations(
          track, {ProductObjectKind::kTrack, "", plan.reservation}, reservations));
    }
  }
  const std::optional<std::vector<std::string>> ids = context.ReserveProductIds(reservations);
  if (!HasAllIds(ids, reservations)) {
    result.status = "Couldn't reserve Timecode identities";
    return result;
  }

  // Cues refer to events and events refer to cues, so neither can be finished first with new ids
  // unknown. Because all ids are already reserved, the event map can be filled before any event
  // copy exists.
  IdMap eventMap;
  for (const TimecodePlan& plan : timecodePlans) {
    for (std::size_t k = 0; k < plan.copy.tracks.size(); ++k) {
      const std::vector<Event>& events = plan.copy.tracks[k].events;
      for (std::size_t e = 0; e < events.size(); ++e) {
        eventMap[events[e].id] = (*ids)[plan.trackReservations[k] + 1 + e];
      }
    }
  }
  IdMap cueMap;
  IdMap sequenceMap;
  for (SequencePlan& plan : sequencePlans) {
    // Saved now because BuildSequenceCopy moves the plan's copy away and changes its id.
    const std::string sourceId = plan.copy.id;
    Sequence copy = BuildSequenceCopy(plan, *ids, eventMap, cueMap);
    sequenceMap[sourceId] = copy.id;
    if (const char* failure = AppendPublishedSequence(project, context, std::move(copy),
                                                      "Couldn't publish Sequence identity",
                                                      "Couldn't publish Cue identity")) {
      return StopBatch(result, failure);
    }
  }
  for (TimecodePlan& plan : timecodePlans) {
    Timecode copy = BuildTimecodeCopy(project, plan, *ids, cueMap, sequenceMap);
    // The timecode is published without tracks; each track is then appended and published under
    // it.
    std::vector<TimecodeTrack> tracks = std::move(copy.tracks);
    copy.tracks.clear();
    const std::string timecodeId = copy.id;
    project.timecodes.push_back(std::move(copy));
    if (!context.MarkCreated(project, timecodeId, ProductObjectKind::kTimecode, "")) {
      return StopBatch(result, "Couldn't publish Timecode identity");
    }
    for (TimecodeTrack& track : tracks) {
      if (const char* failure =
              AppendPublishedTrack(project, context, timecodeId, std::move(track), nullptr)) {
        return StopBatch(result, failure);
      }
    }
    result.createdIds.push_back(timecodeId);
    result.changed = true;
  }

  // At least one plan existed and every failure has returned, so createdIds can't be empty here.
  const std::string& first = result.createdIds.front();
  selection.SetSelection(SelectionEntityKind::kTimecode, AsIdSet(result.createdIds), first, first);
  // The track, region and event choices were made before the copies existed, so they can't belong
  // to them.
  ClearActiveTrack(selection);
  ClearActiveTimeRange(selection);
  ClearSelectedEvents(selection);
  result.status =
      result.createdIds.size() == 1 ? "Duplicated timecode" : "Duplicated selected timecodes";
  return result;
}

// Copies sequences with their cues only. Tracks and events keep pointing at the originals.
SequenceDuplicateResult DuplicateSelectedSequences(ShowProject& project,
                                                   ModelMutationContext& context,
                                                   SelectionModel& selection) {
  SequenceDuplicateResult result;
  const std::vector<std::string> selected =
      OrderedSelectedSequenceIds(project, selection.SelectedIds(SelectionEntityKind::kSequence));
  if (selected.empty()) {
    result.status = "Select a Sequence to duplicate";
    return result;
  }
  std::vector<std::string> names;
  for (const Sequence& sequence : project.sequences) {
    names.push_back(SequenceNameForCopy(sequence));
  }
  std::vector<SequencePlan> plans;
  std::vector<ProductIdentityReservation> reservations;
  for (const std::string& id : selected) {
    const Sequence* sequence = FindSequence(project, context, id);
    if (sequence == nullptr) {
      SkipTrack(result, id, "Selected sequence no longer exists");
      continue;
    }
    SequencePlan& plan = plans.emplace_back();
    plan.copy = *sequence;
    plan.name = NextCopyDisplayName(SequenceNameForCopy(*sequence), names, "Sequence");
    names.push_back(plan.name);
    // Sequences are the only top-level records here, so they can be reserved while planning
    // instead of in a second pass.
    ListSequenceReservations(plan, reservations);
  }
  if (plans.empty()) {
    result.status = result.firstError;
    return result;
  }
  const std::optional<std::vector<std::string>> ids = context.ReserveProductIds(reservations);
  if (!HasAllIds(ids, reservations)) {
    result.status = "Couldn't reserve sequence identities";
    return result;
  }
  IdMap cueMap;
  for (SequencePlan& plan : plans) {
    // No event refers to the copies, so no cue of them was made for one.
    Sequence copy = BuildSequenceCopy(plan, *ids, IdMap(), cueMap);
    const std::string copyId = copy.id;
    if (const char* failure = AppendPublishedSequence(project, context, std::move(copy),
                                                      "Couldn't publish sequence identity",
                                                      "Couldn't publish cue identity")) {
      return StopBatch(result, failure);
    }
    result.createdIds.push_back(copyId);
    result.changed = true;
  }
  const std::string& first = result.createdIds.front();
  selection.SetSelection(SelectionEntityKind::kSequence, AsIdSet(result.createdIds), first, first);
  selection.Clear(SelectionEntityKind::kCue);
  ClearActiveTrack(selection);
  ClearActiveTimeRange(selection);
  ClearSelectedEvents(selection);
  result.status =
      result.createdIds.size() == 1 ? "Duplicated sequence" : "Duplicated selected sequences";
  return result;
}

// Each copy is added at the end of its source's timecode. Unlike in a timecode copy, it keeps its
// sequence, cue targets and hints: no sequence is duplicated, so these still refer to existing
// records.
TrackDuplicateResult DuplicateSelectedTracks(ShowProject& project, ModelMutationContext& context,
                                             SelectionModel& selection,
                                             const std::vector<std::string>& trackIds) {
  TrackDuplicateResult result;
  const std::vector<RequestedTrack> requestedTracks =
      CollectEditableTracks(project, context, trackIds, result);
  std::vector<TrackPlan> plans;
  plans.reserve(requestedTracks.size());
  std::vector<ProductIdentityReservation> reservations;
  std::size_t reservationCount = 0;
  for (const RequestedTrack& requested : requestedTracks) {
    // One id for the track and one for each of its events, matching what ListTrackReservations
    // adds.
    reservationCount += 1 + requested.track->events.size();
  }
  reservations.reserve(reservationCount);
  for (const RequestedTrack& requested : requestedTracks) {
    TrackPlan& plan = plans.emplace_back();
    // Copied before anything is appended, because adding a track to the same timecode can
    // reallocate its tracks and leave requested.track dangling.
    plan.copy = *requested.track;
    plan.timecodeId = requested.timecode->id;
    plan.reservation = ListTrackReservations(
        *requested.track, {ProductObjectKind::kTrack, plan.timecodeId, std::nullopt}, reservations);
  }
  if (plans.empty()) {
    result.status = result.firstError;
    return result;
  }
  std::optional<std::vector<std::string>> ids = context.ReserveProductIds(reservations);
  if (!HasAllIds(ids, reservations)) {
    result.status = "Couldn't reserve Track identities";
    return result;
  }
  // Gathers the events of all copied tracks so that they can be selected together at the end.
  std::vector<std::string> eventIds;
  for (TrackPlan& plan : plans) {
    // AppendPublishedTrack relies on the timecode being there.
    if (FindTimecode(project, context, plan.timecodeId) == nullptr) {
      return StopBatch(result, "Owning timecode no longer exists");
    }
    TimecodeTrack copy = std::move(plan.copy);
    copy.id = (*ids)[plan.reservation];
    // Name and colour are worked out just before appending, so each copy takes the previous ones
    // into account: two tracks called "Kick" become "Kick Copy" and "Kick Copy 2".
    copy.name = TrackCopyName(project, copy.name);
    copy.color = GenerateDistinctTrackColor(project, plan.timecodeId);
    copy.bindings.clear();
    for (std::size_t e = 0; e < copy.events.size(); ++e) {
      copy.events[e].id = std::move((*ids)[plan.reservation + 1 + e]);  // each used once
      copy.events[e].bindings.clear();
    }
    if (const char* failure =
            AppendPublishedTrack(project, context, plan.timecodeId, std::move(copy), &eventIds)) {
      return StopBatch(result, failure);
    }
    // Only event ids were moved out of the list; the track's own id was copied and is still
    // readable.
    result.createdIds.push_back((*ids)[plan.reservation]);
    result.changed = true;
  }

  const std::string first = result.createdIds.front();
  result.primaryTrackId = first;
  selection.SetSelection(SelectionEntityKind::kTrack, AsIdSet(result.createdIds), first, first);
  selection.Clear(SelectionEntityKind::kRegion);
  // The copies may lie in several timecodes; the one owning the first copy becomes the selected
  // one and remembers that track.
  if (const ProductIdentityRecord* record = context.Find(first)) {
    if (Timecode* timecode = FindTimecode(project, context, record->ownerId)) {
      selection.SetSingle(SelectionEntityKind::kTimecode, timecode->id);
      timecode->rememberedTrackId = first;
    }
  }
  // If the first copy has no sequence, the sequence selection stays as it was.
  if (const TimecodeTrack* copy = FindTrack(project, context, first);
      copy != nullptr && !copy->sequenceId.empty()) {
    selection.SetSingle(SelectionEntityKind::kSequence, copy->sequenceId);
  }
  // Copied tracks may hold no events, and front() on an empty vector is undefined.
  if (eventIds.empty()) {
    selection.Clear(SelectionEntityKind::kEvent);
  } else {
    selection.SetSelection(SelectionEntityKind::kEvent, AsIdSet(eventIds), eventIds.front(),
                           eventIds.front());
  }
  result.status = result.createdIds.size() == 1 ? "Duplicated track" : "Duplicated selected tracks";
  return result;
}

}  // namespace vlt3
