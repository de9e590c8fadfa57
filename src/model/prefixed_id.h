#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vlt3 {

// An id with its first sixteen bytes as two big-endian numbers, zero-padded: comparing the
// numbers first orders ids mostly without a byte-wise compare, which dominated sorting the ids of a
// select-all command on a large show. Sixteen bytes hold a generated id ("evt-" and a number)
// whole. The order is the ids' ascending byte order.
struct PrefixedId {
  static constexpr std::size_t kHeldBytes = 16;

  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::string_view id;

  explicit PrefixedId(std::string_view text)
      : high(Packed(text, 0)), low(Packed(text, 8)), id(text) {}
  bool operator<(const PrefixedId& other) const {
    if (high != other.high) {
      return high < other.high;
    }
    if (low != other.low) {
      return low < other.low;
    }
    // Equal numbers with both ids held whole: the shorter is the other's prefix, padded with the
    // zero bytes the longer one holds there.
    if (id.size() <= kHeldBytes && other.id.size() <= kHeldBytes) {
      return id.size() < other.id.size();
    }
    return id < other.id;
  }
  // The same id, told apart by the numbers and sizes without reading an id held whole again.
  bool IsSame(const PrefixedId& other) const {
    return high == other.high && low == other.low && id.size() == other.id.size() &&
           (id.size() <= kHeldBytes || id == other.id);
  }

  // The eight bytes from `from` as one big-endian number, zero bytes past the end.
  static std::uint64_t Packed(std::string_view text, std::size_t from) {
    if (from >= text.size()) {
      return 0;
    }
    const std::size_t count = std::min<std::size_t>(8, text.size() - from);
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < count; ++i) {
      packed = (packed << 8) | static_cast<unsigned char>(text[from + i]);
    }
    return count == 8 ? packed : packed << (8 * (8 - count));
  }
};

}  // namespace vlt3
