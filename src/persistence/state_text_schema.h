#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_words.h"

// What the writer and the reader of the model state text share.
namespace vlt3 {

inline constexpr int kStateTextSchemaVersion = 18;
inline constexpr int kOldestStateTextSchemaVersion = 17;

// Backslash, "|", line feed and carriage return are escaped; every other byte stays.
void AppendEscapedStateText(std::string& out, std::string_view text);
// The same text written at `out`, which has room for twice the text; returns its end. Inline
// for the short texts without escapes that most ids, names and tokens are (below).
inline char* WriteEscapedStateText(char* out, std::string_view text);

// The fields of one record line: split at every unescaped "|", escapes undone. Fields are views
// into the line, or into storage of this object for fields that held escapes; they stay valid
// until the next Split.
class StateLineFields {
 public:
  // False for a backslash before anything but "\\", "|", "n" or "r", or at the end.
  bool Split(std::string_view line);
  // Splits the first line of `text` (up to its first line feed) in the same pass that finds
  // where the line ends; returns the line's length. `wellFormed` is as Split's result.
  std::size_t SplitFirstLine(std::string_view text, bool& wellFormed);
  std::size_t Count() const { return count_; }
  // True when the line held escapes: its fields may then view storage of this object.
  bool HeldEscapes() const { return heldEscapes_; }
  std::string_view operator[](std::size_t index) const { return views_[index]; }

 private:
  template <bool kStopAtLineFeed>
  std::size_t SplitFields(std::string_view text, bool& wellFormed);
  bool SplitWithEscapes(std::string_view line);

  // Storage that the split grows before each chunk of bytes to hold as many more fields as the
  // chunk can end, so no field checks for room; its first `count_` views are the fields.
  static constexpr std::size_t kRoomPerChunk = 16;
  std::vector<std::string_view> views_ = std::vector<std::string_view>(2 * kRoomPerChunk);
  std::size_t count_ = 0;
  std::vector<std::string> unescaped_;
  bool heldEscapes_ = false;
};

namespace state_text_escaping {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

constexpr bool IsEscapedByte(char c) { return c == '\\' || c == '|' || c == '\n' || c == '\r'; }

// The high bit of every byte of the word (in memory order on a little-endian machine) that may
// need an escape, and of no byte before the first such byte. "\\" and "|" differ only in 0x20;
// the line feed and the carriage return are below 0x0E, as only a few control bytes are.
// A flagged byte that needs no escape is merely copied by the byte loop.
constexpr std::uint64_t CandidateByteMask(std::uint64_t word) {
  const std::uint64_t barOrBackslash = (word | kOnes * 0x20) ^ (kOnes * '|');
  const std::uint64_t belowCarriageReturn = (word - kOnes * 0x0E) & ~word;
  return (((barOrBackslash - kOnes) & ~barOrBackslash) | belowCarriageReturn) & (kOnes * 0x80);
}

using text_words::Load;

// Any text: the bytes before the first that may need an escape copied at once, the rest one by
// one.
char* WriteEscapedText(char* out, std::string_view text);

}  // namespace state_text_escaping

// Always inlined: a call would take the writer's line cursor out of its register.
[[gnu::always_inline]] inline char* WriteEscapedStateText(char* out, std::string_view text) {
  using namespace state_text_escaping;
  const std::size_t size = text.size();
  const char* const in = text.data();
  if constexpr (std::endian::native == std::endian::little) {
    // Two overlapping loads cover a short text, stored as they are when nothing needs an escape.
    if (size >= 8 && size <= 16) {
      const auto head = Load<std::uint64_t>(in);
      const auto tail = Load<std::uint64_t>(in + size - 8);
      if ((CandidateByteMask(head) | CandidateByteMask(tail)) == 0) {
        std::memcpy(out, &head, sizeof head);
        std::memcpy(out + size - 8, &tail, sizeof tail);
        return out + size;
      }
    } else if (size >= 4 && size < 8) {
      const auto head = Load<std::uint32_t>(in);
      const auto tail = Load<std::uint32_t>(in + size - 4);
      if (CandidateByteMask(head | std::uint64_t{tail} << 32) == 0) {
        std::memcpy(out, &head, sizeof head);
        std::memcpy(out + size - 4, &tail, sizeof tail);
        return out + size;
      }
    } else if (size < 4) {
      if (size == 0) return out;
      // The first, middle and last bytes cover one to three.
      const char first = in[0];
      const char middle = in[size / 2];
      const char last = in[size - 1];
      if (!IsEscapedByte(first) && !IsEscapedByte(middle) && !IsEscapedByte(last)) {
        out[0] = first;
        out[size / 2] = middle;
        out[size - 1] = last;
        return out + size;
      }
    }
  }
  return WriteEscapedText(out, text);
}

// Schema 18 stores colour words with the lowest and the third byte exchanged; the exchange is
// its own inverse.
inline std::int32_t ExchangeStateColorBytes(std::int32_t word) {
  const auto bits = static_cast<std::uint32_t>(word);
  const std::uint32_t exchanged =
      (bits & 0xFF00FF00u) | ((bits & 0x000000FFu) << 16) | ((bits >> 16) & 0x000000FFu);
  return static_cast<std::int32_t>(exchanged);
}

}  // namespace vlt3
