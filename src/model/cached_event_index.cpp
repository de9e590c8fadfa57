/*
 * Builds, rechecks and hands out an index of every event, laid out as parallel lists in model
 * order. An event's ordinal, its running number across all timecodes and tracks, selects its id,
 * position and chain facts, while a place stands for a distinct id and maps to an ordinal through
 * ordinalOfPlace_. The constructor and Refresh must walk the model in the same order, or the
 * recorded list shapes and ordinals no longer line up. IndexEveryEvent ties them together: it
 * reuses the held index when Refresh accepts the model and builds a new one otherwise.
 */
#include "model/cached_event_index.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "model/cue_timeline.h"
#include "model/event_prefetch.h"
#include "model/model_revision.h"
#include "model/text_words.h"

namespace vlt3 {

CachedEventIndex::CachedEventIndex(const ShowProject& project) {
  const std::size_t eventCount = project.CountEvents();
  index_.Reserve(eventCount);
  // Room for generated ids ("evt-" and a number) without regrowing; longer ids grow it.
  constexpr std::size_t kTypicalIdBytes = 16;
  idBytes_.reserve(eventCount * kTypicalIdBytes);
  idEnds_.reserve(eventCount);
  positions_.reserve(eventCount);
  chainFacts_.reserve(eventCount);
  ordinalOfPlace_.reserve(eventCount);
  // Shapes are recorded from the outside in, each list before what it contains, and Refresh
  // consumes them in exactly this sequence.
  shapes_.push_back({project.timecodes.data(), project.timecodes.size()});
  // Each id probes the table at a random place, which misses the cache once the table outgrows
  // it: the ids a few events ahead are hashed first and their slots fetched while the current
  // one is added.
  constexpr std::size_t kSlotsAhead = 8;
  std::array<std::size_t, kSlotsAhead> hashesAhead{};  // by event index modulo kSlotsAhead
  const auto hashAhead = [&](const std::vector<Event>& events, std::size_t e) {
    if (e < events.size()) {
      hashesAhead[e % kSlotsAhead] = std::hash<std::string_view>{}(events[e].id);
      index_.PrefetchSlot(hashesAhead[e % kSlotsAhead]);
    }
  };
  for (const Timecode& timecode : project.timecodes) {
    shapes_.push_back({timecode.tracks.data(), timecode.tracks.size()});
    for (const TimecodeTrack& track : timecode.tracks) {
      shapes_.push_back({track.events.data(), track.events.size()});
      // Fills the window for the first eight events; hashAhead ignores indices past the end of a
      // short track.
      for (std::size_t e = 0; e < kSlotsAhead; ++e) {
        hashAhead(track.events, e);
      }
      for (std::size_t e = 0; e < track.events.size(); ++e) {
        const Event& event = track.events[e];
        // Read before the next call, which writes event e + 8 into the same entry: event 3 and
        // event 11 both use entry 3.
        const std::size_t hash = hashesAhead[e % kSlotsAhead];
        hashAhead(track.events, e + kSlotsAhead);
        const std::size_t placeCount = index_.Places().size();
        index_.AddHashed(timecode, track, event, hash);
        // The place list grows only for an id not met before, and idEnds_.size() is still this
        // event's ordinal here. Ids a, a, b give ordinalOfPlace_ {0, 2}.
        if (index_.Places().size() > placeCount) {
          ordinalOfPlace_.push_back(idEnds_.size());
        }
        idBytes_ += event.id;
        // Ends alone are enough to cut the ids apart: "evt-1" and "evt-12" store 5 and 11, so the
        // second is the 6 bytes from 5.
        idEnds_.push_back(idBytes_.size());
        positions_.push_back(event.positionSeconds);
        chainFacts_.push_back(ChainFactsOf(event));
      }
    }
  }
}

CachedEventIndex::ChainFacts CachedEventIndex::ChainFactsOf(const Event& event) {
  ChainFacts facts;
  facts.joinsChain = CanEventJoinCueChain(event);
  if (!event.cueId.empty()) {
    cueIds_.emplace_back(event.cueId);
    // Taken after the append, so the slot counts from one and 0 stays free to mean no cue id.
    facts.cueIdSlot = static_cast<std::uint32_t>(cueIds_.size());
  }
  return facts;
}

// On false the positions, chain facts and cue ids may be only partly renewed, so the index must
// then be replaced, as IndexEveryEvent does. On true the ids are unchanged, so the places and any
// ranks remain valid.
bool CachedEventIndex::Refresh(const ShowProject& project) {
  // ChainFactsOf appends, so without this the cue ids of every earlier check would pile up.
  cueIds_.clear();
  auto shape = shapes_.begin();
  const auto sameShape = [&](const auto& list) {
    // Checking the sizes also bounds the walk below: with equal list lengths the ordinal cannot
    // run past the stored ids.
    if (shape == shapes_.end() || shape->data != list.data() || shape->size != list.size()) {
      return false;
    }
    ++shape;
    return true;
  };
  std::size_t ordinal = 0;
  if (!sameShape(project.timecodes)) {
    return false;
  }
  for (const Timecode& timecode : project.timecodes) {
    if (!sameShape(timecode.tracks)) {
      return false;
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      if (!sameShape(track.events)) {
        return false;
      }
      for (std::size_t e = 0; e < track.events.size(); ++e) {
        if (e + kEventsFetchedAhead < track.events.size()) {
          PrefetchCueTargetFields(track.events[e + kEventsFetchedAhead]);
        }
        const Event& event = track.events[e];
        if (!SameText(event.id, IdAt(ordinal))) {
          return false;
        }
        positions_[ordinal] = event.positionSeconds;
        chainFacts_[ordinal++] = ChainFactsOf(event);
      }
    }
  }
  return true;
}

// Guesses that the caller goes through the ids in place order and tries the place after `previous`
// before a hash lookup. A right guess is the same answer Find gives, as each id has one place.
// `previous` must be null or a place of this index.
const EventPlace* CachedEventIndex::FindAfter(const EventPlace* previous,
                                              std::string_view id) const {
  if (previous != nullptr) {
    const std::size_t next = index_.IndexOf(*previous) + 1;
    if (next < ordinalOfPlace_.size() && SameText(IdAt(ordinalOfPlace_[next]), id)) {
      return &index_.Places()[next];
    }
  }
  return index_.Find(id);
}

// The view points into idBytes_, which only the constructor appends to, so the views kept in
// idOfRank_ stay valid.
std::string_view CachedEventIndex::IdAt(std::size_t ordinal) const {
  const std::size_t start = ordinal == 0 ? 0 : idEnds_[ordinal - 1];
  return std::string_view(idBytes_).substr(start, idEnds_[ordinal] - start);
}

// Sorts the places by id once and stores the order both ways. Places with ids b, a, c get
// rankOfPlace_ {1, 0, 2} and idOfRank_ {a, b, c}. Later calls return at once.
void CachedEventIndex::RankIds() {
  if (!rankOfPlace_.empty() || ordinalOfPlace_.empty()) {
    return;
  }
  struct Ranked {
    PrefixedId id;
    std::uint32_t place;
    bool operator<(const Ranked& other) const { return id < other.id; }
  };
  std::vector<Ranked> ranked;
  ranked.reserve(ordinalOfPlace_.size());
  for (std::size_t place = 0; place < ordinalOfPlace_.size(); ++place) {
    ranked.push_back({PrefixedId(IdAt(ordinalOfPlace_[place])), static_cast<std::uint32_t>(place)});
  }
  // The places' ids are distinct, so any sort gives the one order.
  std::sort(ranked.begin(), ranked.end());
  rankOfPlace_.resize(ranked.size());
  idOfRank_.reserve(ranked.size());
  for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
    rankOfPlace_[ranked[rank].place] = static_cast<std::uint32_t>(rank);
    idOfRank_.push_back(ranked[rank].id.id);
  }
}

// Walking the marks by rank yields the ids already sorted, and an item given twice sets the same
// mark, so the result meets what FromSortedUnique needs. `atMost` only sizes the reservation.
SelectionIdSet CachedEventIndex::IdSetOfMarked(const std::vector<bool>& markedRanks,
                                               std::size_t atMost) const {
  std::vector<std::string> ids;
  ids.reserve(std::min(atMost, markedRanks.size()));
  for (std::size_t rank = 0; rank < markedRanks.size(); ++rank) {
    if (markedRanks[rank]) {
      ids.emplace_back(idOfRank_[rank]);
    }
  }
  return SelectionIdSet::FromSortedUnique(std::move(ids));
}

std::shared_ptr<CachedEventIndex> IndexEveryEvent(const ShowProject& project) {
  const EventIndexCache& cache = project.event_index_cache;
  StillModelCache* still = StillCacheOf(project);
  // Checked once at this revision while the model was held still: it has not changed since.
  if (still != nullptr && still->eventIndexVerified && cache.Held() != nullptr) {
    return cache.Held();
  }
  // Refresh runs even when the index is kept, since it also renews the copied positions and chain
  // facts.
  if (cache.Held() == nullptr || !cache.Held()->Refresh(project)) {
    cache.Hold(std::make_shared<CachedEventIndex>(project));
  }
  // Set only after the held index matches the model; without a still cache every call checks
  // again.
  if (still != nullptr) still->eventIndexVerified = true;
  return cache.Held();
}

}  // namespace vlt3
