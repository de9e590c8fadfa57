#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/product_identity_index.h"
#include "model/show_project.h"

namespace vlt3 {

// Plain lookups walk the model and return the first record with the id, or null.
Timecode* FindTimecode(ShowProject& project, std::string_view id);
const Timecode* FindTimecode(const ShowProject& project, std::string_view id);
TimeRange* FindTimeRange(ShowProject& project, std::string_view id);
const TimeRange* FindTimeRange(const ShowProject& project, std::string_view id);
TimecodeTrack* FindTrack(ShowProject& project, std::string_view id);
const TimecodeTrack* FindTrack(const ShowProject& project, std::string_view id);
Event* FindEvent(ShowProject& project, std::string_view id);
const Event* FindEvent(const ShowProject& project, std::string_view id);
Sequence* FindSequence(ShowProject& project, std::string_view id);
const Sequence* FindSequence(const ShowProject& project, std::string_view id);
Cue* FindCue(ShowProject& project, std::string_view id);
const Cue* FindCue(const ShowProject& project, std::string_view id);
Cue* FindCueInSequence(Sequence& sequence, std::string_view id);
const Cue* FindCueInSequence(const Sequence& sequence, std::string_view id);
// An empty id or GUID finds nothing.
NativeMarkerRegion* FindNativeMarkerRegion(ShowProject& project, std::string_view id);
const NativeMarkerRegion* FindNativeMarkerRegion(const ShowProject& project, std::string_view id);
NativeMarkerRegion* FindNativeMarkerRegionByGuid(ShowProject& project, std::string_view guid);
const NativeMarkerRegion* FindNativeMarkerRegionByGuid(const ShowProject& project,
                                                       std::string_view guid);
Timecode* FindTimecodeForTrack(ShowProject& project, std::string_view trackId);
const Timecode* FindTimecodeForTrack(const ShowProject& project, std::string_view trackId);
Timecode* FindTimecodeForRange(ShowProject& project, std::string_view rangeId);
const Timecode* FindTimecodeForRange(const ShowProject& project, std::string_view rangeId);
// Empty when no track holds the event, or the event id is empty.
std::string FindTrackIdForEvent(const ShowProject& project, std::string_view eventId);

// Where one event lies; the pointers hold until the model changes.
struct EventPlace {
  const Timecode* timecode = nullptr;
  const TimecodeTrack* track = nullptr;
  const Event* event = nullptr;
};
struct MutableEventPlace {
  Timecode* timecode = nullptr;
  TimecodeTrack* track = nullptr;
  Event* event = nullptr;
};
// The first event of each wanted id with its track and timecode, found in one walk over the model,
// so that operations on many events stay linear. Ids that name no event are absent.
std::unordered_map<std::string_view, EventPlace> LocateFirstEvents(const ShowProject& project,
                                                                   const SelectionIdSet& eventIds);
std::unordered_map<std::string_view, MutableEventPlace> LocateFirstEvents(
    ShowProject& project, const SelectionIdSet& eventIds);

// The first event of each id with its track and timecode, found in one walk over the model and
// answered by hash: the one lookup index a command over many events builds per model state. The
// places hold until the model changes.
class EventIdIndex {
 public:
  // Below this many wanted ids a tree lookup per event is cheaper than hashing every event.
  static constexpr std::size_t kFewIds = 16;

  // Every event of the model.
  explicit EventIdIndex(const ShowProject& project);
  // At least the events with the wanted ids; a few wanted ids spare hashing every event.
  EventIdIndex(const ShowProject& project, const SelectionIdSet& wantedIds);

  // Null for an id no event has.
  const EventPlace* Find(std::string_view id) const;
  // The same answer, trying the place after `previous` (an earlier answer, or null) first: ids
  // asked for in model order are answered without hashing.
  const EventPlace* FindAfter(const EventPlace* previous, std::string_view id) const;
  MutableEventPlace FindMutable(ShowProject& project, std::string_view id) const;
  bool IsEmpty() const { return places_.empty(); }
  // One place per distinct id, the first event with it, in model order.
  const std::vector<EventPlace>& Places() const { return places_; }
  // The place's index in Places(); the place must be one of them.
  std::size_t IndexOf(const EventPlace& place) const {
    return static_cast<std::size_t>(&place - places_.data());
  }
  // The later events whose id an indexed event already has, in model order.
  const std::vector<EventPlace>& Repeats() const { return repeats_; }

 private:
  // Builds its index in the same walk that copies the ids.
  friend class CachedEventIndex;
  EventIdIndex() = default;

  void Reserve(std::size_t count);
  void Add(const Timecode& timecode, const TimecodeTrack& track, const Event& event);
  // The same with the id's hash already computed.
  void AddHashed(const Timecode& timecode, const TimecodeTrack& track, const Event& event,
                 std::size_t hash);
  // Fetches the slot an id with the hash probes first, for an AddHashed a few events later.
  void PrefetchSlot([[maybe_unused]] std::size_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
#endif
  }
  std::size_t SlotOf(std::string_view id, std::size_t hash) const;

  std::vector<EventPlace> places_;
  std::vector<EventPlace> repeats_;
  // Open addressing over `places_`: 0 marks an empty slot, otherwise the place's index plus one.
  // Flat slots avoid one heap node per event, which dominated the cost on large shows.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint32_t> hashes_;
};

// The active profile, else the first; null only without profiles. The mutable form runs
// EnsureDefaults first, so it always finds one.
DisplayProfile* FindActiveDisplayProfile(ShowProject& project);
const DisplayProfile* FindActiveDisplayProfile(const ShowProject& project);

// Context-aware lookups answer from the index only: a live record of the kind whose recorded
// position still holds that id. No fallback search.
Timecode* FindTimecode(ShowProject& project, const ModelMutationContext& context,
                       std::string_view id);
const Timecode* FindTimecode(const ShowProject& project, const ModelMutationContext& context,
                             std::string_view id);
TimecodeTrack* FindTrack(ShowProject& project, const ModelMutationContext& context,
                         std::string_view id);
const TimecodeTrack* FindTrack(const ShowProject& project, const ModelMutationContext& context,
                               std::string_view id);
Event* FindEvent(ShowProject& project, const ModelMutationContext& context, std::string_view id);
const Event* FindEvent(const ShowProject& project, const ModelMutationContext& context,
                       std::string_view id);
Sequence* FindSequence(ShowProject& project, const ModelMutationContext& context,
                       std::string_view id);
const Sequence* FindSequence(const ShowProject& project, const ModelMutationContext& context,
                             std::string_view id);
Cue* FindCue(ShowProject& project, const ModelMutationContext& context, std::string_view id);
const Cue* FindCue(const ShowProject& project, const ModelMutationContext& context,
                   std::string_view id);

// Both bounds inclusive within the model tolerance; false for a non-finite time.
bool TimecodeContainsAbsoluteTime(const Timecode& timecode, double seconds);

}  // namespace vlt3
