#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text rules every part of the MA update protocol shares: well-formed UTF-8, canonical
// unsigned numbers, TAB splitting, the seven-byte escape table, and the per-thread text that
// says why the last body or tree section was refused.
namespace vlt3::reaper {

// Who sent a text: the grandMA3 plug-in or this extension.
enum class SyncSender : std::int32_t { kPeer = 0, kServer = 1 };

// 2^53 - 1: the largest counter or integer the protocol carries.
inline constexpr std::uint64_t kSyncMaxCanonicalUnsigned = 9007199254740991ULL;
// The protocol's own bound on a frame or body length.
inline constexpr std::uint64_t kSyncMaxBodyBytes = 999999999ULL;

// RFC 3629 exactly, and no NUL byte.
bool IsWellFormedUtf8(std::string_view text);

// Digits only, no leading zero ("0" alone is canonical), value at most `maximum`.
bool ParseCanonicalUnsigned(std::string_view text, std::uint64_t maximum, std::uint64_t& value);

// Cuts at every separator, keeping empty parts: n separators give n + 1 parts.
std::vector<std::string_view> Split(std::string_view text, char separator);

// How often `byte` occurs in `text`, found with memchr rather than byte by byte.
std::size_t CountByte(std::string_view text, char byte);

// A byte the wire carries only as a "%" escape: TAB, LF, CR, "%", "@", "|" and "~". Inline, as
// sorting and writing ids ask it of every byte.
constexpr bool IsEscapedByte(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  constexpr std::uint64_t kLow = (1ULL << '\t') | (1ULL << '\n') | (1ULL << '\r') | (1ULL << '%');
  constexpr std::uint64_t kHigh =
      (1ULL << ('@' - 64)) | (1ULL << ('|' - 64)) | (1ULL << ('~' - 64));
  if (code < 64) return (kLow >> code) & 1;
  return code < 128 && ((kHigh >> (code - 64)) & 1);
}
std::string EncodeEscaped(std::string_view text);
void AppendEscaped(std::string& out, std::string_view text);
bool DecodeEscaped(std::string_view text, std::string& out);

std::string& WireRefusalSlot();
void Refuse(std::string text);
std::string LastSyncWireRefusal();

}  // namespace vlt3::reaper
