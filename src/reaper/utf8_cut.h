// Cutting texts to a byte length without splitting a UTF-8 character.
#pragma once

#include <cstddef>
#include <string_view>

namespace vlt3::reaper {

// The longest prefix of at most `maxBytes` bytes that does not end inside a UTF-8 sequence.
// Bytes that are not UTF-8 are cut like single characters.
std::string_view CutAtUtf8Boundary(std::string_view text, std::size_t maxBytes);

// The text without a last UTF-8 sequence that the end of the text cut short.
std::string_view DropCutUtf8Tail(std::string_view text);

}  // namespace vlt3::reaper
