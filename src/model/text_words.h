#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Short texts (ids, record types, field sets) read a word at a time, inline: the hash and the
// comparison a load makes for every record, and the event index's check of every id, where
// std::hash and memcmp are calls that go byte by byte or dispatch on the length.
namespace vlt3 {
namespace text_words {

inline constexpr std::uint64_t kSeed = 0xA0761D6478BD642FULL;
inline constexpr std::uint64_t kSecond = 0xE7037ED1A0B428DBULL;
inline constexpr std::uint64_t kThird = 0x8EBC6AF09C88C6E3ULL;

// The high and low halves of the 128-bit product, folded.
inline std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  const std::uint64_t aLow = a & 0xFFFFFFFFu;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu;
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
  const std::uint64_t low = (lowLow & 0xFFFFFFFFu) | (middle << 32);
  const std::uint64_t high = aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
  return low ^ high;
#endif
}

template <typename Word>
Word Load(const char* bytes) {
  Word word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace text_words

// Every bit depends on every byte and on the length. Values differ between builds and machines
// and are never stored.
inline std::uint64_t HashIdText(std::string_view text) {
  using namespace text_words;
  const char* in = text.data();
  std::size_t size = text.size();
  std::uint64_t state = kSeed ^ size;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  if (size > 16) {
    // Sixteen bytes at a time; the last sixteen bytes of the text, read overlapping, close it.
    const char* const last = in + size - 16;
    for (; in < last; in += 16) {
      state = Mix(Load<std::uint64_t>(in) ^ kSecond, Load<std::uint64_t>(in + 8) ^ state);
    }
    first = Load<std::uint64_t>(last);
    second = Load<std::uint64_t>(last + 8);
  } else if (size >= 8) {
    first = Load<std::uint64_t>(in);
    second = Load<std::uint64_t>(in + size - 8);
  } else if (size >= 4) {
    first = Load<std::uint32_t>(in);
    second = Load<std::uint32_t>(in + size - 4);
  } else if (size > 0) {
    // The first, middle and last bytes cover one to three.
    first = std::uint64_t{static_cast<unsigned char>(in[0])} << 16 |
            std::uint64_t{static_cast<unsigned char>(in[size / 2])} << 8 |
            static_cast<unsigned char>(in[size - 1]);
  }
  return Mix(kThird ^ size, Mix(first ^ kSecond, second ^ state));
}

// Equal texts, compared eight bytes at a time; the last word overlaps the one before.
inline bool SameText(std::string_view a, std::string_view b) {
  using namespace text_words;
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      if (Load<std::uint64_t>(x + i) != Load<std::uint64_t>(y + i)) return false;
    }
    return Load<std::uint64_t>(x + size - 8) == Load<std::uint64_t>(y + size - 8);
  }
  if (size >= 4) {
    return ((Load<std::uint32_t>(x) ^ Load<std::uint32_t>(y)) |
            (Load<std::uint32_t>(x + size - 4) ^ Load<std::uint32_t>(y + size - 4))) == 0;
  }
  return size == 0 || (x[0] == y[0] && x[size / 2] == y[size / 2] && x[size - 1] == y[size - 1]);
}

}  // namespace vlt3
