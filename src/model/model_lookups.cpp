/*
 * Finds model records by id in three ways. Plain lookups walk the project in order and stop at the
 * first match, so their cost grows with the model. EventIdIndex walks once, keeps pointers to each
 * event it takes in with its track and timecode, and then answers by hash. The overloads taking a
 * ModelMutationContext read a recorded position instead and confirm that the id is still there.
 * Results are pointers into the project or into the index's own place list, apart from
 * FindTrackIdForEvent, which copies a string. Overloads for a mutable project mostly run the const
 * search and cast the result back.
 */
#include "model/model_lookups.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// Removing const is sound here only because callers reach the record through a project they hold
// as non-const. Null passes through unchanged.
template <typename T>
T* Mutable(const T* record) {
  return const_cast<T*>(record);
}

// A live index record of the kind, or null.
const ProductIdentityRecord* LiveRecord(const ModelMutationContext& context, std::string_view id,
                                        ProductObjectKind kind) {
  // The kind must match because the position numbers mean different things per kind: position[1]
  // is a track index for an event but a cue index for a cue.
  const ProductIdentityRecord* record = context.Find(id);
  if (record == nullptr || !record->live || record->kind != kind) {
    return nullptr;
  }
  return record;
}

// Bounds-checked element access for positions that may no longer fit the collection. Item keeps
// the collection's constness, so a const project yields const pointers. The cast on nullptr gives
// both returns the same type, which auto deduction requires.
template <typename Collection>
auto* At(Collection& items, std::int64_t position) {
  using Item = std::remove_reference_t<decltype(items[0])>;
  if (position < 0 || static_cast<std::uint64_t>(position) >= items.size()) {
    return static_cast<Item*>(nullptr);
  }
  return &items[static_cast<std::size_t>(position)];
}

// Guards against a recorded position that now holds another record: the slot exists but its id
// differs, so the answer is null rather than the wrong record.
template <typename Record>
const Record* IfIdMatches(const Record* record, std::string_view id) {
  return (record != nullptr && record->id == id) ? record : nullptr;
}

// One body serves both constnesses: Project deduces as const or not, and Place must hold pointers
// to match. The keys are views of the ids inside the events, not of the strings in eventIds, so
// the map may outlive the set but not a change to the events.
template <typename Place, typename Project>
std::unordered_map<std::string_view, Place> LocateFirstEventsIn(Project& project,
                                                                const SelectionIdSet& eventIds) {
  std::unordered_map<std::string_view, Place> places;
  // Without wanted ids the walk over the model is skipped altogether.
  if (eventIds.empty()) {
    return places;
  }
  places.reserve(eventIds.size());
  for (auto& timecode : project.timecodes) {
    for (auto& track : timecode.tracks) {
      for (auto& event : track.events) {
        if (eventIds.contains(event.id)) {
          // emplace leaves an existing key alone, so with a repeated id the first event in model
          // order stays.
          places.emplace(event.id, Place{&timecode, &track, &event});
        }
      }
    }
  }
  return places;
}

}  // namespace

// An empty id has no special treatment here, unlike in FindNativeMarkerRegion: it would match the
// first timecode whose id is empty.
const Timecode* FindTimecode(const ShowProject& project, std::string_view id) {
  for (const Timecode& timecode : project.timecodes) {
    if (timecode.id == id) {
      return &timecode;
    }
  }
  return nullptr;
}

// as_const selects the const overload; without it this function would call itself without end. The
// other mutable overloads follow the same pattern.
Timecode* FindTimecode(ShowProject& project, std::string_view id) {
  return Mutable(FindTimecode(std::as_const(project), id));
}

const TimeRange* FindTimeRange(const ShowProject& project, std::string_view id) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimeRange& range : timecode.ranges) {
      if (range.id == id) {
        return &range;
      }
    }
  }
  return nullptr;
}

TimeRange* FindTimeRange(ShowProject& project, std::string_view id) {
  return Mutable(FindTimeRange(std::as_const(project), id));
}

const TimecodeTrack* FindTrack(const ShowProject& project, std::string_view id) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.id == id) {
        return &track;
      }
    }
  }
  return nullptr;
}

TimecodeTrack* FindTrack(ShowProject& project, std::string_view id) {
  return Mutable(FindTrack(std::as_const(project), id));
}

const Event* FindEvent(const ShowProject& project, std::string_view id) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (event.id == id) {
          return &event;
        }
      }
    }
  }
  return nullptr;
}

Event* FindEvent(ShowProject& project, std::string_view id) {
  return Mutable(FindEvent(std::as_const(project), id));
}

const Sequence* FindSequence(const ShowProject& project, std::string_view id) {
  for (const Sequence& sequence : project.sequences) {
    if (sequence.id == id) {
      return &sequence;
    }
  }
  return nullptr;
}

Sequence* FindSequence(ShowProject& project, std::string_view id) {
  return Mutable(FindSequence(std::as_const(project), id));
}

// Sequences are searched in project order, so if two of them hold a cue with this id, the cue of
// the earlier sequence is returned. Use FindCueInSequence when the sequence matters.
const Cue* FindCue(const ShowProject& project, std::string_view id) {
  for (const Sequence& sequence : project.sequences) {
    if (const Cue* cue = FindCueInSequence(sequence, id)) {
      return cue;
    }
  }
  return nullptr;
}

Cue* FindCue(ShowProject& project, std::string_view id) {
  return Mutable(FindCue(std::as_const(project), id));
}

const Cue* FindCueInSequence(const Sequence& sequence, std::string_view id) {
  for (const Cue& cue : sequence.cues) {
    if (cue.id == id) {
      return &cue;
    }
  }
  return nullptr;
}

Cue* FindCueInSequence(Sequence& sequence, std::string_view id) {
  return Mutable(FindCueInSequence(std::as_const(sequence), id));
}

const NativeMarkerRegion* FindNativeMarkerRegion(const ShowProject& project, std::string_view id) {
  if (id.empty()) {
    return nullptr;
  }
  for (const NativeMarkerRegion& marker : project.native_marker_regions) {
    if (marker.id == id) {
      return &marker;
    }
  }
  return nullptr;
}

NativeMarkerRegion* FindNativeMarkerRegion(ShowProject& project, std::string_view id) {
  return Mutable(FindNativeMarkerRegion(std::as_const(project), id));
}

const NativeMarkerRegion* FindNativeMarkerRegionByGuid(const ShowProject& project,
                                                       std::string_view guid) {
  // Without this check an empty argument would match the first entry that has no GUID.
  if (guid.empty()) {
    return nullptr;
  }
  for (const NativeMarkerRegion& marker : project.native_marker_regions) {
    if (marker.guid == guid) {
      return &marker;
    }
  }
  return nullptr;
}

NativeMarkerRegion* FindNativeMarkerRegionByGuid(ShowProject& project, std::string_view guid) {
  return Mutable(FindNativeMarkerRegionByGuid(std::as_const(project), guid));
}

// Returns the owner of the first matching track, so it agrees with FindTrack on the same id.
const Timecode* FindTimecodeForTrack(const ShowProject& project, std::string_view trackId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.id == trackId) {
        return &timecode;
      }
    }
  }
  return nullptr;
}

Timecode* FindTimecodeForTrack(ShowProject& project, std::string_view trackId) {
  return Mutable(FindTimecodeForTrack(std::as_const(project), trackId));
}

const Timecode* FindTimecodeForRange(const ShowProject& project, std::string_view rangeId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimeRange& range : timecode.ranges) {
      if (range.id == rangeId) {
        return &timecode;
      }
    }
  }
  return nullptr;
}

Timecode* FindTimecodeForRange(ShowProject& project, std::string_view rangeId) {
  return Mutable(FindTimecodeForRange(std::as_const(project), rangeId));
}

// Returns a copy, so the result stays valid after the model changes. An event on a track whose own
// id is empty gives the same empty string as an event that was not found.
std::string FindTrackIdForEvent(const ShowProject& project, std::string_view eventId) {
  if (eventId.empty()) {
    return {};
  }
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (event.id == eventId) {
          return track.id;
        }
      }
    }
  }
  return {};
}

std::unordered_map<std::string_view, EventPlace> LocateFirstEvents(const ShowProject& project,
                                                                   const SelectionIdSet& eventIds) {
  return LocateFirstEventsIn<EventPlace>(project, eventIds);
}

std::unordered_map<std::string_view, MutableEventPlace> LocateFirstEvents(
    ShowProject& project, const SelectionIdSet& eventIds) {
  return LocateFirstEventsIn<MutableEventPlace>(project, eventIds);
}

// Keeps pointers into the project, which must outlive the index and keep its timecodes, tracks and
// events in place.
EventIdIndex::EventIdIndex(const ShowProject& project) {
  Reserve(project.CountEvents());
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        Add(timecode, track, event);
      }
    }
  }
}

EventIdIndex::EventIdIndex(const ShowProject& project, const SelectionIdSet& wantedIds) {
  // From 16 wanted ids on, the whole model is indexed, so Find can then also answer for ids that
  // were not wanted.
  if (wantedIds.size() >= kFewIds) {
    *this = EventIdIndex(project);
    return;
  }
  // Runs even for an empty set, since SlotOf needs a non-empty table: with no slots its mask would
  // wrap round and the probe would read out of bounds.
  Reserve(wantedIds.size());
  if (wantedIds.empty()) {
    return;
  }
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (wantedIds.contains(event.id)) {
          Add(timecode, track, event);
        }
      }
    }
  }
}

// Sizes the table to a power of two at least twice the count, with a minimum of 16; a count of 20
// gives 64 slots. SlotOf relies on the power of two for its mask. This clears the slots but not
// places_, so places already stored must be taken out first and added again.
void EventIdIndex::Reserve(std::size_t count) {
  std::size_t capacity = 16;
  while (capacity < count * 2) {
    capacity *= 2;
  }
  places_.reserve(count);
  slots_.assign(capacity, 0);
  hashes_.assign(capacity, 0);
}

// Linear probing: returns the slot holding the id, or the empty slot where it would go. With 16
// slots, a hash of 31 starts at slot 15 and continues at slot 0. The loop ends because AddHashed
// keeps at least half the slots empty.
std::size_t EventIdIndex::SlotOf(std::string_view id, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const auto shortHash = static_cast<std::uint32_t>(hash);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots_[slot];
    // The stored low 32 bits of the hash screen out most string comparisons, but different ids can
    // share them, so the id itself decides.
    if (entry == 0 || (hashes_[slot] == shortHash && places_[entry - 1].event->id == id)) {
      return slot;
    }
  }
}

void EventIdIndex::Add(const Timecode& timecode, const TimecodeTrack& track, const Event& event) {
  AddHashed(timecode, track, event, std::hash<std::string_view>{}(event.id));
}

void EventIdIndex::AddHashed(const Timecode& timecode, const TimecodeTrack& track,
                             const Event& event, std::size_t hash) {
  // Must come before SlotOf, because growing replaces the table and a slot found earlier would
  // mean nothing. With 16 slots and 8 places, the next call reserves for 17 and gets 64 slots, so
  // adding the places back cannot trigger another growth. They return in their old order, which
  // keeps places_ in model order. Growth moves the places, so pointers from an earlier Find no
  // longer hold.
  if (places_.size() * 2 >= slots_.size()) {
    // Grows only when the count given to Reserve was short.
    std::vector<EventPlace> places = std::move(places_);
    Reserve(places.size() * 2 + 1);
    for (const EventPlace& place : places) {
      Add(*place.timecode, *place.track, *place.event);
    }
  }
  const std::size_t slot = SlotOf(event.id, hash);
  // An occupied slot means the id matched, since SlotOf skips slots taken by other ids.
  if (slots_[slot] != 0) {
    // A later event with a repeated id; the first one answers.
    repeats_.push_back({&timecode, &track, &event});
    return;
  }
  places_.push_back({&timecode, &track, &event});
  // Taken after the push, so the size is the new place's index plus one: the first place is stored
  // as 1, leaving 0 to mean empty.
  slots_[slot] = static_cast<std::uint32_t>(places_.size());
  hashes_[slot] = static_cast<std::uint32_t>(hash);
}

const EventPlace* EventIdIndex::Find(std::string_view id) const {
  const std::uint32_t entry = slots_[SlotOf(id, std::hash<std::string_view>{}(id))];
  return entry == 0 ? nullptr : &places_[entry - 1];
}

// Suits callers that walk events in model order. With places a, b, c and previous at a, asking for
// b is one comparison, while asking for c falls back to the hash. The bound check keeps the last
// place from reading past the end. A non-null previous must point into this index's places_.
const EventPlace* EventIdIndex::FindAfter(const EventPlace* previous, std::string_view id) const {
  // The index holds one place per id, so a place with the id is the answer.
  if (previous != nullptr && previous + 1 < places_.data() + places_.size() &&
      previous[1].event->id == id) {
    return previous + 1;
  }
  return Find(id);
}

// The project parameter shows that the caller may change the records the index points into.
MutableEventPlace EventIdIndex::FindMutable(ShowProject& /*project*/, std::string_view id) const {
  // The project argument is not checked against the index: the records returned belong to the
  // project the index was built from, so the caller must pass that same one.
  const EventPlace* place = Find(id);
  if (place == nullptr) {
    return {};
  }
  return {Mutable(place->timecode), Mutable(place->track), Mutable(place->event)};
}

// An active id that matches no profile falls back to the first profile instead of failing.
const DisplayProfile* FindActiveDisplayProfile(const ShowProject& project) {
  for (const DisplayProfile& profile : project.display_profiles) {
    if (profile.id == project.active_display_profile_id) {
      return &profile;
    }
  }
  return project.display_profiles.empty() ? nullptr : &project.display_profiles.front();
}

DisplayProfile* FindActiveDisplayProfile(ShowProject& project) {
  // Runs before the search, so the pointer returned refers to the profile list as EnsureDefaults
  // leaves it. This makes the mutable overload more than a lookup: it can change the project.
  project.EnsureDefaults();
  return Mutable(FindActiveDisplayProfile(std::as_const(project)));
}

// For a timecode, position[0] is its index in project.timecodes. Null can mean an unknown id, a
// record that is not live, another kind, or a position that no longer holds the id; callers cannot
// tell these apart.
const Timecode* FindTimecode(const ShowProject& project, const ModelMutationContext& context,
                             std::string_view id) {
  const ProductIdentityRecord* record = LiveRecord(context, id, ProductObjectKind::kTimecode);
  if (record == nullptr) {
    return nullptr;
  }
  return IfIdMatches(At(project.timecodes, record->position[0]), id);
}

Timecode* FindTimecode(ShowProject& project, const ModelMutationContext& context,
                       std::string_view id) {
  return Mutable(FindTimecode(std::as_const(project), context, id));
}

const TimecodeTrack* FindTrack(const ShowProject& project, const ModelMutationContext& context,
                               std::string_view id) {
  const ProductIdentityRecord* record = LiveRecord(context, id, ProductObjectKind::kTrack);
  if (record == nullptr) {
    return nullptr;
  }
  // Each level is bounds-checked before the next is read, as the parent's list may have shrunk
  // since the position was recorded. Only the final record's id is compared, not the parent's.
  const Timecode* timecode = At(project.timecodes, record->position[0]);
  if (timecode == nullptr) {
    return nullptr;
  }
  return IfIdMatches(At(timecode->tracks, record->position[1]), id);
}

TimecodeTrack* FindTrack(ShowProject& project, const ModelMutationContext& context,
                         std::string_view id) {
  return Mutable(FindTrack(std::as_const(project), context, id));
}

// Follows three levels: position[0] is the timecode, position[1] the track within it and
// position[2] the event within that track.
const Event* FindEvent(const ShowProject& project, const ModelMutationContext& context,
                       std::string_view id) {
  const ProductIdentityRecord* record = LiveRecord(context, id, ProductObjectKind::kEvent);
  if (record == nullptr) {
    return nullptr;
  }
  const Timecode* timecode = At(project.timecodes, record->position[0]);
  if (timecode == nullptr) {
    return nullptr;
  }
  const TimecodeTrack* track = At(timecode->tracks, record->position[1]);
  if (track == nullptr) {
    return nullptr;
  }
  return IfIdMatches(At(track->events, record->position[2]), id);
}

Event* FindEvent(ShowProject& project, const ModelMutationContext& context, std::string_view id) {
  return Mutable(FindEvent(std::as_const(project), context, id));
}

const Sequence* FindSequence(const ShowProject& project, const ModelMutationContext& context,
                             std::string_view id) {
  const ProductIdentityRecord* record = LiveRecord(context, id, ProductObjectKind::kSequence);
  if (record == nullptr) {
    return nullptr;
  }
  return IfIdMatches(At(project.sequences, record->position[0]), id);
}

Sequence* FindSequence(ShowProject& project, const ModelMutationContext& context,
                       std::string_view id) {
  return Mutable(FindSequence(std::as_const(project), context, id));
}

// Here position[0] indexes the sequences and position[1] the cues of that sequence.
const Cue* FindCue(const ShowProject& project, const ModelMutationContext& context,
                   std::string_view id) {
  const ProductIdentityRecord* record = LiveRecord(context, id, ProductObjectKind::kCue);
  if (record == nullptr) {
    return nullptr;
  }
  const Sequence* sequence = At(project.sequences, record->position[0]);
  if (sequence == nullptr) {
    return nullptr;
  }
  return IfIdMatches(At(sequence->cues, record->position[1]), id);
}

Cue* FindCue(ShowProject& project, const ModelMutationContext& context, std::string_view id) {
  return Mutable(FindCue(std::as_const(project), context, id));
}

// Compares in absolute seconds, with offsetSeconds as the start. As both ends count, a time of 20
// lies in a timecode running from 10 to 20 and also in one starting at 20, so a match need not be
// unique.
bool TimecodeContainsAbsoluteTime(const Timecode& timecode, double seconds) {
  // The comparisons below would reject NaN by themselves; this check also rules out an infinite
  // time when a bound is infinite.
  if (!std::isfinite(seconds)) {
    return false;
  }
  return timecode.offsetSeconds - kModelEpsilon <= seconds &&
         seconds <= timecode.endSeconds + kModelEpsilon;
}

}  // namespace vlt3
