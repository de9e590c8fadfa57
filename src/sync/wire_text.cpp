#include "sync/wire_text.h"

#include "persistence/release4_buffer.h"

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

constexpr bool EscapedBytesAgree() {
  for (int code = 0; code < 256; ++code) {
    if (kByteClasses.escaped[code] != IsEscapedByte(static_cast<char>(code))) return false;
  }
  return true;
}
static_assert(EscapedBytesAgree(), "IsEscapedByte must name the bytes of the escape table");

}  // namespace

bool IsWellFormedUtf8(std::string_view text) { return vlt3::IsWellFormedUtf8(text); }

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

void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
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
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!kByteClasses.special[static_cast<unsigned char>(text[i])]) continue;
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
