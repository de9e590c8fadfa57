#include "sync/wire_text.h"

#include <cstring>

#include "persistence/release4_buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vlt3::reaper {
namespace {

struct Escape {
  char byte;
  const char* text;
};

constexpr Escape kEscapes[] = {{'\t', "%09"}, {'\n', "%0A"}, {'\r', "%0D"}, {'%', "%25"},
                               {'@', "%40"},  {'|', "%7C"},  {'~', "%7E"}};

// The escape for a byte, or null when the byte travels as it is.
const char* EscapeFor(char byte) {
  switch (byte) {
    case '\t':
      return "%09";
    case '\n':
      return "%0A";
    case '\r':
      return "%0D";
    case '%':
      return "%25";
    case '@':
      return "%40";
    case '|':
      return "%7C";
    case '~':
      return "%7E";
    default:
      return nullptr;
  }
}

// Per byte: whether the writer escapes it, and whether the reader stops at it (an escape's
// "%", or a byte no text may carry unescaped).
struct ByteClasses {
  bool escaped[256] = {};
  bool special[256] = {};
};

constexpr ByteClasses MakeByteClasses() {
  ByteClasses classes;
  for (const Escape& entry : kEscapes) {
    classes.escaped[static_cast<unsigned char>(entry.byte)] = true;
    classes.special[static_cast<unsigned char>(entry.byte)] = true;
  }
  classes.special[0] = true;
  return classes;
}

constexpr ByteClasses kByteClasses = MakeByteClasses();

// The first byte at or after `from` that the reader stops at, or the text's size. Sixteen bytes
// at a time pass when none of them is at most CR, "%", "@", "|" or "~"; a block that holds one is
// then read byte by byte against the table, so the result is the table's exactly.
std::size_t NextSpecial(std::string_view text, std::size_t from) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = from;
#if defined(__SSE2__)
  const __m128i lowest = _mm_set1_epi8('\r');
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i at_sign = _mm_set1_epi8('@');
  const __m128i tilde = _mm_set1_epi8('~');
  const __m128i two = _mm_set1_epi8(2);
  while (text.size() - at >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, lowest), block);
    // "|" and "~" differ only in the bit of value 2.
    const __m128i bar = _mm_cmpeq_epi8(_mm_or_si128(block, two), tilde);
    const __m128i marks =
        _mm_or_si128(_mm_cmpeq_epi8(block, percent), _mm_cmpeq_epi8(block, at_sign));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, bar), marks));
    if (mask != 0) {
      for (unsigned rest = static_cast<unsigned>(mask); rest != 0; rest &= rest - 1) {
        const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(rest));
        if (kByteClasses.special[bytes[candidate]]) return candidate;
      }
    }
    at += 16;
  }
#endif
  for (; at < text.size(); ++at) {
    if (kByteClasses.special[bytes[at]]) return at;
  }
  return text.size();
}

constexpr bool EscapedBytesAgree() {
  for (int code = 0; code < 256; ++code) {
    if (kByteClasses.escaped[code] != IsEscapedByte(static_cast<char>(code))) return false;
  }
  return true;
}
static_assert(EscapedBytesAgree(), "IsEscapedByte must name the bytes of the escape table");

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
#if !defined(__SSE2__)
  return vlt3::IsWellFormedUtf8(text);
#else
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    // Plain ASCII, most of any body, sixteen bytes at a time while none is high or NUL.
    const __m128i zero = _mm_setzero_si128();
    while (text.size() - at >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      const int stops = _mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, zero)));
      if (stops != 0) {
        at += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stops)));
        break;
      }
      at += 16;
    }
    if (at == text.size()) break;
    const unsigned char lead = bytes[at];
    if (lead == 0) return false;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    // One character at a time, each judged by the shared rule; a lead byte that starts none is
    // refused by it as well.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view character = text.substr(at, length);
    if (character.size() != length || !vlt3::IsWellFormedUtf8(character)) return false;
    at += length;
  }
  return true;
#endif
}

bool ParseCanonicalUnsigned(std::string_view text, std::uint64_t maximum, std::uint64_t& value) {
  std::uint64_t parsed = 0;
  if (!vlt3::ParseCanonicalUnsigned(text, maximum, parsed, true)) return false;
  value = parsed;
  return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::size_t CountByte(std::string_view text, char byte) {
  std::size_t count = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    const void* found = std::memchr(at, byte, static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t start = 0;
  // The reader's stops are the escaped bytes and NUL, which travels as it is.
  for (std::size_t i = NextSpecial(text, 0); i < text.size(); i = NextSpecial(text, i + 1)) {
    if (!kByteClasses.escaped[static_cast<unsigned char>(text[i])]) continue;
    out.append(text.substr(start, i - start));
    out.append(EscapeFor(text[i]), 3);
    start = i + 1;
  }
  out.append(text.substr(start));
}

std::string EncodeEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

bool DecodeEscaped(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t i = NextSpecial(text, 0); i < text.size(); i = NextSpecial(text, i + 1)) {
    if (text[i] != '%') return false;
    if (text.size() - i < 3) return false;
    const std::string_view escape = text.substr(i, 3);
    const Escape* known = nullptr;
    for (const Escape& entry : kEscapes) {
      if (escape == entry.text) known = &entry;
    }
    if (known == nullptr) return false;
    out.append(text.substr(start, i - start));
    out.push_back(known->byte);
    i += 2;
    start = i + 1;
  }
  out.append(text.substr(start));
  return IsWellFormedUtf8(out);
}

std::string& WireRefusalSlot() {
  thread_local std::string slot;
  return slot;
}

void Refuse(std::string text) { WireRefusalSlot() = std::move(text); }

std::string LastSyncWireRefusal() { return WireRefusalSlot(); }

}  // namespace vlt3::reaper
