#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "model/text_words.h"

namespace vlt3 {

// A hash index from id texts to small values for one load. The probed table holds only eight
// bytes a slot (32 bits of the hash and where the entry is), so a load's tens of thousands of ids
// stay within the cache; entries sit in insertion order beside it, and a key's text is compared
// only when the hash parts agree. The slot's hash bits also place it, so growing the table never
// hashes a key again. No entry allocates. The keys are views; the texts must outlive the index.
// A value pointer stays valid until the next insertion.
template <typename Value>
class TextIdIndex {
 public:
  explicit TextIdIndex(std::size_t expected = 0) {
    entries_.reserve(expected);
    slots_.resize(SlotsFor(expected));
  }

  // Adds the key when it is absent. Returns the stored value and whether it was added.
  std::pair<Value*, bool> Insert(std::string_view key, const Value& value) {
    return Insert(key, Tag(key), value);
  }
  // As above with the key's `Tag`, computed earlier.
  std::pair<Value*, bool> Insert(std::string_view key, std::uint32_t tag, const Value& value) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(slots_.size() * 2);
    for (std::size_t i = tag & Mask();; i = (i + 1) & Mask()) {
      Slot& slot = slots_[i];
      if (slot.entry == 0) {
        entries_.push_back(Entry{key, value});
        slot = Slot{tag, static_cast<std::uint32_t>(entries_.size())};
        return {&entries_.back().value, true};
      }
      if (slot.tag != tag) continue;
      Entry& entry = entries_[slot.entry - 1];
      if (SameText(entry.key, key)) return {&entry.value, false};
    }
  }

  const Value* Find(std::string_view key) const {
    const std::uint32_t tag = Tag(key);
    for (std::size_t i = tag & Mask();; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      if (slot.tag != tag) continue;
      const Entry& entry = entries_[slot.entry - 1];
      if (SameText(entry.key, key)) return &entry.value;
    }
  }

  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  // The hash bits a key is placed by.
  static std::uint32_t Tag(std::string_view key) {
    return static_cast<std::uint32_t>(HashIdText(key) >> 32);
  }
  // Asks the processor to fetch the slot a key with this tag is probed at first, so an insertion
  // a little later finds it in the cache.
  void Prefetch([[maybe_unused]] std::uint32_t tag) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&slots_[tag & Mask()], 1);
#endif
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t entry = 0;  // 1 + the entry's index; 0 for an empty slot
  };
  struct Entry {
    std::string_view key;
    Value value;
  };

  static std::size_t SlotsFor(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < expected * 2) slots *= 2;
    return slots;
  }
  std::size_t Mask() const { return slots_.size() - 1; }

  void Rehash(std::size_t slotCount) {
    std::vector<Slot> old(slotCount);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      std::size_t i = slot.tag & Mask();
      while (slots_[i].entry != 0) i = (i + 1) & Mask();
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
};

}  // namespace vlt3
