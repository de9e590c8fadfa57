#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/show_project.h"

namespace vlt3 {

// What the index knows of one id. Positions are -1 where a level does not apply:
// timecode (tc), sequence (seq), track (tc, track), event (tc, track, event), cue (seq, cue).
struct ProductIdentityRecord {
  ProductObjectKind kind = ProductObjectKind::kTimecode;
  std::string ownerId;  // sequence of a cue, timecode of a track, track of an event
  bool live = false;    // false: reserved only (not yet created, or retired)
  std::array<std::int64_t, 3> position = {-1, -1, -1};
};

struct ProductIdentityReservation {
  ProductObjectKind kind = ProductObjectKind::kTimecode;
  std::string ownerId;
  // When set, the owner is the id generated for that earlier reservation of the same batch.
  std::optional<std::size_t> ownerIndex;
};

enum class ProductIdentityClass : std::uint8_t {
  kFree = 0,
  kLive = 1,
  kReserved = 2,
  kConflict = 3,  // held for another kind or owner
  kInvalid = 4,   // invalid context, or an empty id or one holding a NUL byte
};

// Returns a fresh candidate product id, or nothing when none can be made.
using ProductIdGenerator = std::function<std::optional<std::string>()>;

inline constexpr std::size_t kProductIdLength = 22;

// Index of product identities over one model. A reserved or retired id is never handed out again
// while the context lives; positions stay right only while every insertion and removal is
// reported through MarkCreated and MarkDeleted.
class ModelMutationContext {
 public:
  ModelMutationContext(const ShowProject& project, ProductIdGenerator generator);

  bool IsValid() const { return valid_; }
  const ProductIdentityRecord* Find(std::string_view id) const;
  ProductIdentityClass Classify(std::string_view id, ProductObjectKind kind,
                                std::string_view ownerId) const;
  // Records the id as reserved when it is free; the id's form is not checked.
  ProductIdentityClass ReserveExactProductId(std::string_view id, ProductObjectKind kind,
                                             std::string_view ownerId);
  static bool IsCanonicalReaperProductId(std::string_view id);
  // All or nothing: either every reservation gets an id (in order) or nothing is recorded.
  std::optional<std::vector<std::string>> ReserveProductIds(
      const std::vector<ProductIdentityReservation>& reservations);
  std::optional<std::string> ReserveProductId(ProductObjectKind kind, std::string_view ownerId);
  // Publishes a reserved id after its object was added to the project.
  bool MarkCreated(const ShowProject& project, std::string_view id, ProductObjectKind kind,
                   std::string_view ownerId);
  // Publishes reserved ids whose objects were all added to one level (the owner's children of
  // the kind) before this call, as MarkCreated would publish each in turn, re-indexing the level
  // once instead of once per id. Stops at the first record that is not reserved for the owner's
  // kind; false then, or when an object is not found in the level (its id stays unpublished).
  bool MarkCreatedTogether(const ShowProject& project, const std::vector<std::string>& ids,
                           ProductObjectKind kind, std::string_view ownerId);
  // Publishes the reserved ids of the track's events from `first` on, appended there together, as
  // MarkCreated would publish each right after its append. Stops before the first event it cannot
  // publish that way, leaving its record as it was; returns the index it stopped at.
  std::size_t MarkAppendedEventsCreated(const ShowProject& project, std::string_view trackId,
                                        std::size_t first);
  // Retires a live id after its object was removed from the project; the id stays reserved.
  bool MarkDeleted(const ShowProject& project, std::string_view id, ProductObjectKind kind,
                   std::string_view ownerId);
  // Retires live ids whose objects were all removed from one level (the owner's children of the
  // kind) before this call, as MarkDeleted would retire each in turn, re-indexing the level once
  // instead of once per id. Stops at the first record that is not live for the owner's kind;
  // false then.
  bool MarkDeletedTogether(const ShowProject& project, const std::vector<std::string>& ids,
                           ProductObjectKind kind, std::string_view ownerId);
  // Tests: every later publication fails, as one whose object is not found does.
  void FailPublicationsForTesting() { failPublications_ = true; }

 private:
  struct Entry {
    std::string id;
    std::size_t hash = 0;
    ProductIdentityRecord record;
  };

  ProductIdentityRecord* FindMutable(std::string_view id);
  // Like FindMutable, but tries the entry after the one published last before probing.
  ProductIdentityRecord* FindToPublish(std::string_view id);
  // The slot holding the id, or the empty slot where it would go.
  std::size_t SlotOf(std::string_view id, std::size_t hash) const;
  // Makes room for `count` records without the table growing on the way.
  void ReserveRecords(std::size_t count);
  // Adds the record unless the id is held already; false then, changing nothing.
  bool TryAdd(std::string_view id, ProductIdentityRecord record);
  // Takes back the newest records, newest first, leaving the table as it was before them.
  void RemoveNewest(std::size_t count);
  void Insert(const std::string& id, ProductObjectKind kind, const std::string& ownerId,
              std::array<std::int64_t, 3> position);
  void ReindexTimecodes(const ShowProject& project);
  void ReindexTracks(const ShowProject& project, std::size_t timecodeIndex);
  void ReindexEvents(const ShowProject& project, std::size_t timecodeIndex, std::size_t trackIndex);
  void ReindexSequences(const ShowProject& project);
  void ReindexCues(const ShowProject& project, std::size_t sequenceIndex);
  // Gives the objects of one level (and below) their current positions.
  void ReindexSiblings(const ShowProject& project, ProductObjectKind kind,
                       std::string_view ownerId);
  void SetPosition(const std::string& id, ProductObjectKind kind, std::string_view ownerId,
                   std::array<std::int64_t, 3> position);

  // Records in the order they were added; a deque keeps their addresses while it grows.
  std::deque<Entry> entries_;
  // Open addressing over `entries_`, with the hash's low half beside each slot so that a probe
  // past another id touches no entry. Flat slots spare a heap node per id, and growing walks the
  // cached hashes, not the ids.
  struct Slot {
    std::uint32_t entry = 0;  // 0: empty, otherwise the entry's index plus one
    std::uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
  // A batch publishes its ids in the order it reserved them, so the entry after the one published
  // last is usually the next one asked for: checking it first spares a cache-missing probe.
  std::size_t nextToPublish_ = 0;
  ProductIdGenerator generator_;
  bool valid_ = true;
  bool failPublications_ = false;
};

}  // namespace vlt3
