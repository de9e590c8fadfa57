#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_lookups.h"
#include "model/prefixed_id.h"
#include "model/selection_model.h"
#include "model/show_project.h"

namespace vlt3 {

// The index of every event (EventIdIndex) of one model state, kept in the model's
// EventIndexCache and reused by later commands while the model still matches it. Writers assign
// event fields directly and the model keeps no revision, so every use first compares the model
// with what the index was built from: the address and length of the timecode list and of every
// track and event list, and every event's id (against one copy of all ids). Whatever the index
// answers (which event is the first with an id, the repeats, the order of the ids) follows from
// those alone, so an index that still matches answers as a new one would. Positions and what the
// cue chain reads are copied afresh in every check; all else is read from the model itself.
class CachedEventIndex {
 public:
  explicit CachedEventIndex(const ShowProject& project);

  // Whether the model still has the lists and ids this index was built from. The same walk copies
  // every event's position and chain facts, since writers may change events without the index
  // noticing.
  bool Refresh(const ShowProject& project);
  // Its places hold while the model matches.
  const EventIdIndex& Index() const { return index_; }
  // The place's event's position as of the build or the last Refresh, so the event's own until the
  // next write; one compact list spares a cache miss per event on large shows.
  double PositionOf(const EventPlace& place) const {
    return positions_[ordinalOfPlace_[index_.IndexOf(place)]];
  }
  // What the cue chain walks read of one event, by its model-order ordinal: copied in the walk
  // that checks the ids, so the chain walks need not fetch the event's later cache lines again.
  struct ChainFacts {
    std::uint32_t cueIdSlot = 0;  // the event's cue id's place in CueIdAt plus one, 0 for none
    bool joinsChain = false;      // as CanEventJoinCueChain
  };
  const ChainFacts& ChainFactsAt(std::size_t ordinal) const { return chainFacts_[ordinal]; }
  // The cue ids are packed as they are copied: reading an event's own bytes later missed the
  // cache once per event with a cue id.
  const PrefixedId& CueIdAt(const ChainFacts& facts) const { return cueIds_[facts.cueIdSlot - 1]; }
  double PositionAt(std::size_t ordinal) const { return positions_[ordinal]; }
  // As Index().FindAfter, with the guess checked against this index's copy of the ids instead of
  // the event's own, which a walk in model order would otherwise fetch a second time.
  const EventPlace* FindAfter(const EventPlace* previous, std::string_view id) const;

  // The set of the ids of places of Index(), `placeOf(item)` giving each item's place. From the
  // second large set on, it is read off the ids' ranks in byte order, sorted once per model state,
  // instead of a sort of its ids per command; the first one sorts its own ids, so a model that
  // changes before every command pays for no more than that one sort.
  template <typename Range, typename PlaceOf>
  SelectionIdSet IdSetOf(const Range& items, PlaceOf placeOf);

 private:
  struct ListShape {
    const void* data = nullptr;
    std::size_t size = 0;
  };

  std::string_view IdAt(std::size_t ordinal) const;
  // Adds the event's cue id to cueIds_.
  ChainFacts ChainFactsOf(const Event& event);
  // The distinct ids' order, on the first set that needs it.
  void RankIds();
  SelectionIdSet IdSetOfMarked(const std::vector<bool>& markedRanks, std::size_t atMost) const;

  std::vector<ListShape> shapes_;  // the timecodes, then per timecode its tracks, then events
  std::string idBytes_;            // every event's id in model order
  std::vector<std::size_t> idEnds_;
  std::vector<double> positions_;       // every event's position in model order
  std::vector<ChainFacts> chainFacts_;  // every event's, in model order
  std::vector<PrefixedId> cueIds_;      // the non-empty ones, in model order
  EventIdIndex index_;
  std::vector<std::size_t> ordinalOfPlace_;  // the model-order ordinal of each place's event
  std::vector<std::uint32_t> rankOfPlace_;   // empty until RankIds
  std::vector<std::string_view> idOfRank_;
  bool sortedOnce_ = false;  // a large set was built by sorting its ids
};

// The index of every event of the project: the cached one while the model matches it, else a new
// one, kept for the next command. It holds until the model changes; the shared pointer keeps it
// alive when a nested command replaces the cached one.
std::shared_ptr<CachedEventIndex> IndexEveryEvent(const ShowProject& project);

template <typename Range, typename PlaceOf>
SelectionIdSet CachedEventIndex::IdSetOf(const Range& items, PlaceOf placeOf) {
  const std::size_t placeCount = index_.Places().size();
  // A few ids sort faster than a walk over the ranks of every id.
  constexpr std::size_t kRanksPerId = 8;
  const bool few = std::size(items) * kRanksPerId < placeCount;
  if (few || (rankOfPlace_.empty() && !sortedOnce_)) {
    sortedOnce_ = sortedOnce_ || !few;
    std::vector<std::string_view> ids;
    ids.reserve(std::size(items));
    for (const auto& item : items) {
      ids.push_back(IdAt(ordinalOfPlace_[index_.IndexOf(*placeOf(item))]));
    }
    return MakeSelectionIdSet(ids);
  }
  RankIds();
  std::vector<bool> marked(placeCount, false);
  for (const auto& item : items) {
    marked[rankOfPlace_[index_.IndexOf(*placeOf(item))]] = true;
  }
  return IdSetOfMarked(marked, std::size(items));
}

}  // namespace vlt3
