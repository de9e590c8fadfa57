#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace vlt3 {

// A hash index from id texts to small values for one load: open addressing with the hash kept
// in each slot, so a probe rarely touches key text and no entry allocates. The keys are views;
// the texts must outlive the index.
template <typename Value>
class TextIdIndex {
 public:
  explicit TextIdIndex(std::size_t expected = 0) { Rehash(SlotsFor(expected)); }

  // Adds the key when it is absent. Returns the stored value and whether it was added.
  std::pair<Value*, bool> Insert(std::string_view key, const Value& value) {
    if ((size_ + 1) * 2 > slots_.size()) Rehash(slots_.size() * 2);
    const std::uint64_t hash = Hash(key);
    for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      Slot& slot = slots_[i];
      if (!slot.used) {
        slot = Slot{hash, key, value, true};
        ++size_;
        return {&slot.value, true};
      }
      if (slot.hash == hash && slot.key == key) return {&slot.value, false};
    }
  }

  const Value* Find(std::string_view key) const {
    const std::uint64_t hash = Hash(key);
    for (std::size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (!slot.used) return nullptr;
      if (slot.hash == hash && slot.key == key) return &slot.value;
    }
  }

  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view key;
    Value value{};
    bool used = false;
  };

  static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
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
      if (!slot.used) continue;
      std::size_t i = slot.hash & Mask();
      while (slots_[i].used) i = (i + 1) & Mask();
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace vlt3
