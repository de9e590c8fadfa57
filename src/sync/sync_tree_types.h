#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The records of a sync tree: nodes, their cells and the atoms on either side of a cell.
// Header-only so the state codec can read the pause rules that name them.
namespace vlt3::reaper {

// Values equal those of `ProductObjectKind`.
enum class SyncNodeKind : std::int32_t {
  kTimecode = 0,
  kTrack = 1,
  kEvent = 2,
  kSequence = 3,
  kCue = 4,
};

enum class SyncAtomKind : std::int32_t {
  kValue = 0,
  kEmpty = 1,   // "~e"
  kNull = 2,    // "~n"
  kObject = 3,  // "object"
  kPaused = 4,  // "paused"
};

struct SyncAtom {
  SyncAtomKind kind = SyncAtomKind::kValue;
  std::string text;  // value atoms only

  static SyncAtom Value(std::string text) { return {SyncAtomKind::kValue, std::move(text)}; }
  static SyncAtom Of(SyncAtomKind kind) { return {kind, {}}; }

  bool operator==(const SyncAtom&) const = default;
};

enum class SyncSlotKind : std::int32_t {
  kAbsent = 0,
  kPlain = 1,
  kChange = 2,
};

struct SyncSlot {
  SyncSlotKind kind = SyncSlotKind::kAbsent;
  SyncAtom atom;                   // the plain value, or a change cell's left side
  std::optional<SyncAtom> second;  // a change cell's right side

  static SyncSlot Plain(SyncAtom atom) { return {SyncSlotKind::kPlain, std::move(atom), {}}; }
  static SyncSlot Change(SyncAtom left, std::optional<SyncAtom> right = {}) {
    return {SyncSlotKind::kChange, std::move(left), std::move(right)};
  }

  bool IsStated() const { return kind != SyncSlotKind::kAbsent; }
  bool IsChange() const { return kind == SyncSlotKind::kChange; }

  bool operator==(const SyncSlot&) const = default;
};

struct SyncTreeNode {
  SyncNodeKind kind = SyncNodeKind::kTimecode;
  std::string identity;
  std::optional<std::uint64_t> handle;
  std::vector<SyncSlot> slots;  // slot 0 presence, slot i + 1 field i
  std::vector<SyncTreeNode> children;

  bool operator==(const SyncTreeNode&) const = default;
};

}  // namespace vlt3::reaper
