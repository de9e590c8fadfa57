// The wire's text scanners, which pass plain bytes a block at a time, against byte-by-byte rules:
// UTF-8 validity as the shared rule judges it, escaping and unescaping as the escape table says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "persistence/release4_buffer.h"
#include "sync/wire_text.h"

namespace {

using vlt3::reaper::IsEscapedByte;

std::string EscapeByteByByte(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (!IsEscapedByte(c)) {
      out.push_back(c);
      continue;
    }
    const auto code = static_cast<unsigned char>(c);
    out += {'%', kHex[code >> 4], kHex[code & 15]};
  }
  return out;
}

// Unescapes byte by byte; false where the wire refuses the text.
bool UnescapeByteByByte(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0' || (IsEscapedByte(c) && c != '%')) return false;
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    bool known = false;
    for (int code = 0; code < 128 && !known; ++code) {
      const char byte = static_cast<char>(code);
      if (IsEscapedByte(byte) && text.substr(i, 3) == EscapeByteByByte(std::string(1, byte))) {
        out.push_back(byte);
        known = true;
      }
    }
    if (!known) return false;
    i += 2;
  }
  return vlt3::IsWellFormedUtf8(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (vlt3::reaper::IsWellFormedUtf8(text) != vlt3::IsWellFormedUtf8(text)) std::abort();
  if (vlt3::reaper::EncodeEscaped(text) != EscapeByteByByte(text)) std::abort();
  std::string fast;
  std::string slow;
  const bool read = vlt3::reaper::DecodeEscaped(text, fast);
  if (read != UnescapeByteByByte(text, slow) || (read && fast != slow)) std::abort();
  if (vlt3::IsWellFormedUtf8(text)) {
    if (!vlt3::reaper::DecodeEscaped(vlt3::reaper::EncodeEscaped(text), fast) || fast != text) {
      std::abort();
    }
  }
  std::size_t lineFeeds = 0;
  for (const char c : text) lineFeeds += c == '\n' ? 1 : 0;
  if (vlt3::reaper::CountByte(text, '\n') != lineFeeds) std::abort();
  return 0;
}
