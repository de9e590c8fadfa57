#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/selection_model.h"

namespace vlt3 {

// The index of each id within a SelectionIdSet, for one walk over the model that asks of every
// record whether its id is selected, reading the records in model order instead of looking each
// selected id up in an index of the whole model. The set must outlive this unchanged; one walk at
// a time (the hash table is built on demand).
class SelectionIdPositions {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  explicit SelectionIdPositions(const SelectionIdSet& ids) : ids_(ids) {}

  std::size_t size() const { return ids_.size(); }

  // The same answer, trying the index after `previous` (an earlier answer, or kNone) first: a
  // show's event ids mostly ascend in model order, so a walk over the model that asks for the ids
  // of a large selection in turn is mostly answered without hashing.
  std::size_t FindAfter(std::size_t previous, std::string_view id) const {
    if (previous != kNone && previous + 1 < ids_.size() && ids_.begin()[previous + 1] == id) {
      return previous + 1;
    }
    return Find(id);
  }

  // The id's index in the set, or kNone.
  std::size_t Find(std::string_view id) const {
    if (slots_.empty()) {
      // A walk whose ids mostly follow each other asks here a few times: searching the sorted set
      // then costs less than hashing all of it. Past a share of the set, hashing pays.
      if (ids_.size() < kFewIds || searches_ < ids_.size() / kSearchesPerHashing) {
        ++searches_;
        const auto found = ids_.find(id);
        return found == ids_.end() ? kNone : static_cast<std::size_t>(found - ids_.begin());
      }
      BuildSlots();
    }
    const std::size_t hash = std::hash<std::string_view>{}(id);
    const std::size_t mask = slots_.size() - 1;
    const auto shortHash = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const Slot& probed = slots_[slot];
      if (probed.entry == 0) {
        return kNone;
      }
      if (probed.hash == shortHash && ids_.begin()[probed.entry - 1] == id) {
        return probed.entry - 1;
      }
    }
  }

 private:
  // Below this many ids a binary search of the set is cheaper than hashing every asked id.
  static constexpr std::size_t kFewIds = 16;
  // A search of the set costs about as much as hashing this many of its ids.
  static constexpr std::size_t kSearchesPerHashing = 16;

  void BuildSlots() const {
    std::size_t capacity = 16;
    while (capacity < ids_.size() + ids_.size() / 2) {
      capacity *= 2;
    }
    slots_.assign(capacity, Slot{});
    const std::size_t mask = capacity - 1;
    std::uint32_t index = 0;
    for (const std::string& id : ids_) {
      const std::size_t hash = std::hash<std::string_view>{}(id);
      std::size_t slot = hash & mask;
      // The ids are distinct: a free slot is all an insertion needs.
      while (slots_[slot].entry != 0) {
        slot = (slot + 1) & mask;
      }
      slots_[slot] = {static_cast<std::uint32_t>(hash), ++index};
    }
  }

  // Open addressing over the set: `entry` 0 marks an empty slot, otherwise the id's index plus
  // one; the hash beside it spares most comparisons of ids.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;
  };

  const SelectionIdSet& ids_;
  mutable std::vector<Slot> slots_;  // empty until searches have cost more than building it
  mutable std::size_t searches_ = 0;
};

}  // namespace vlt3
