#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the writer and the reader of the model state text share.
namespace vlt3 {

inline constexpr int kStateTextSchemaVersion = 18;
inline constexpr int kOldestStateTextSchemaVersion = 17;

// Backslash, "|", line feed and carriage return are escaped; every other byte stays.
void AppendEscapedStateText(std::string& out, std::string_view text);
// The same text written at `out`, which has room for twice the text; returns its end.
char* WriteEscapedStateText(char* out, std::string_view text);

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
  std::size_t Count() const { return views_.size(); }
  // True when the line held escapes: its fields may then view storage of this object.
  bool HeldEscapes() const { return heldEscapes_; }
  std::string_view operator[](std::size_t index) const { return views_[index]; }

 private:
  template <bool kStopAtLineFeed>
  std::size_t SplitFields(std::string_view text, bool& wellFormed);
  bool SplitWithEscapes(std::string_view line);

  std::vector<std::string_view> views_;
  std::vector<std::string> unescaped_;
  bool heldEscapes_ = false;
};

// Schema 18 stores colour words with the lowest and the third byte exchanged; the exchange is
// its own inverse.
inline std::int32_t ExchangeStateColorBytes(std::int32_t word) {
  const auto bits = static_cast<std::uint32_t>(word);
  const std::uint32_t exchanged =
      (bits & 0xFF00FF00u) | ((bits & 0x000000FFu) << 16) | ((bits >> 16) & 0x000000FFu);
  return static_cast<std::int32_t>(exchanged);
}

}  // namespace vlt3
