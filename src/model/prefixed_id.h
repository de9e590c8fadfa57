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
    return id < other.id;
  }

  static std::uint64_t Packed(std::string_view text, std::size_t from) {
    unsigned char bytes[8] = {};
    if (from < text.size()) {
      std::memcpy(bytes, text.data() + from, std::min<std::size_t>(8, text.size() - from));
    }
    std::uint64_t packed = 0;
    for (const unsigned char byte : bytes) {
      packed = (packed << 8) | byte;
    }
    return packed;
  }
};

}  // namespace vlt3
