#include "persistence/state_text_schema.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vlt3 {
namespace {

using state_text_escaping::CandidateByteMask;
using state_text_escaping::Load;

// How many leading bytes of the text (at least eight) need no escape, eight at a time; a few
// that need none may be counted out.
std::size_t CountPlainBytes(std::string_view text) {
  std::size_t plain = 0;
  for (; plain + 8 <= text.size(); plain += 8) {
    if (const std::uint64_t candidates =
            CandidateByteMask(Load<std::uint64_t>(text.data() + plain));
        candidates != 0) {
      return plain + static_cast<std::size_t>(std::countr_zero(candidates)) / 8;
    }
  }
  if (plain == text.size()) return plain;
  // The last eight bytes, overlapping the words already looked at.
  return CandidateByteMask(Load<std::uint64_t>(text.data() + text.size() - 8)) == 0 ? text.size()
                                                                                    : plain;
}

}  // namespace

char* state_text_escaping::WriteEscapedText(char* out, std::string_view text) {
  std::size_t plain = 0;
  if (std::endian::native == std::endian::little && text.size() >= 8) {
    plain = CountPlainBytes(text);
    std::memcpy(out, text.data(), plain);
    out += plain;
  }
  for (const char c : text.substr(plain)) {
    switch (c) {
      case '\\':
      case '|':
        *out++ = '\\';
        *out++ = c;
        break;
      case '\n':
        *out++ = '\\';
        *out++ = 'n';
        break;
      case '\r':
        *out++ = '\\';
        *out++ = 'r';
        break;
      default:
        *out++ = c;
        break;
    }
  }
  return out;
}

void AppendEscapedStateText(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.resize(start + 2 * text.size());
  char* const end = WriteEscapedStateText(out.data() + start, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

bool StateLineFields::Split(std::string_view line) {
  bool wellFormed = true;
  SplitFields<false>(line, wellFormed);
  return wellFormed;
}

std::size_t StateLineFields::SplitFirstLine(std::string_view text, bool& wellFormed) {
  return SplitFields<true>(text, wellFormed);
}

template <bool kStopAtLineFeed>
std::size_t StateLineFields::SplitFields(std::string_view text, bool& wellFormed) {
  heldEscapes_ = false;
  wellFormed = true;
  const char* const data = text.data();
  // The fields go through locals, which stay in registers; stores through the members were
  // reloaded after every field. Fields are kept by pointers and the room checked against a
  // precomputed end: each chunk's check and each field then take a few instructions fewer.
  std::string_view* fields = views_.data();
  std::string_view* out = fields;
  // Past this field the next chunk might not fit.
  std::string_view* lastRoomy = fields + (views_.size() - kRoomPerChunk);
  const char* fieldStart = data;
  const auto makeRoom = [&] {
    if (out > lastRoomy) {
      const auto count = static_cast<std::size_t>(out - fields);
      views_.resize(2 * (count + kRoomPerChunk));
      fields = views_.data();
      out = fields + count;
      lastRoomy = fields + (views_.size() - kRoomPerChunk);
    }
  };
  const auto endField = [&](const char* end) {
    *out++ = std::string_view(fieldStart, static_cast<std::size_t>(end - fieldStart));
    fieldStart = end + 1;
  };
  // A backslash or the line feed stops the plain split: a line with a backslash is split again
  // with its escapes undone (rare: only texts that hold "|", "\\" or line breaks).
  const auto stopAt = [&](std::size_t stop) {
    if (data[stop] != '\\') {
      endField(data + stop);
      count_ = static_cast<std::size_t>(out - fields);
      return stop;
    }
    std::size_t lineEnd = text.size();
    if constexpr (kStopAtLineFeed) lineEnd = std::min(text.find('\n', stop), text.size());
    wellFormed = SplitWithEscapes(text.substr(0, lineEnd));
    return lineEnd;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: one comparison per byte searched for, and each "|" found ends a
  // field.
  const __m128i bar = _mm_set1_epi8('|');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (; i + 16 <= text.size(); i += 16) {
    makeRoom();
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    auto bars = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, bar)));
    __m128i stopBytes = _mm_cmpeq_epi8(chunk, backslash);
    if constexpr (kStopAtLineFeed) {
      stopBytes = _mm_or_si128(stopBytes, _mm_cmpeq_epi8(chunk, lineFeed));
    }
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(stopBytes));
    if (stops != 0) bars &= (1u << std::countr_zero(stops)) - 1;
    for (; bars != 0; bars &= bars - 1) endField(data + i + std::countr_zero(bars));
    if (stops != 0) return stopAt(i + static_cast<std::size_t>(std::countr_zero(stops)));
  }
#endif
  for (; i < text.size(); ++i) {
    const char c = data[i];
    if (c == '|') {
      makeRoom();
      endField(data + i);
    } else if (c == '\\' || (kStopAtLineFeed && c == '\n')) {
      makeRoom();
      return stopAt(i);
    }
  }
  makeRoom();
  endField(data + text.size());
  count_ = static_cast<std::size_t>(out - fields);
  return text.size();
}

bool StateLineFields::SplitWithEscapes(std::string_view line) {
  count_ = 0;
  heldEscapes_ = true;
  // Escaped fields are unescaped into storage first; views into it are taken only once it has
  // stopped growing.
  struct Span {
    std::size_t start;
    std::size_t end;
    bool escaped;
  };
  std::vector<Span> spans;
  std::size_t start = 0;
  bool escaped = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      if (i + 1 >= line.size()) return false;
      const char next = line[i + 1];
      if (next != '\\' && next != '|' && next != 'n' && next != 'r') return false;
      escaped = true;
      ++i;
    } else if (line[i] == '|') {
      spans.push_back({start, i, escaped});
      start = i + 1;
      escaped = false;
    }
  }
  spans.push_back({start, line.size(), escaped});
  if (views_.size() < spans.size()) views_.resize(spans.size());
  std::size_t escapedCount = 0;
  for (const Span& span : spans) escapedCount += span.escaped ? 1 : 0;
  if (unescaped_.size() < escapedCount) unescaped_.resize(escapedCount);
  std::size_t next = 0;
  for (const Span& span : spans) {
    const std::string_view raw = line.substr(span.start, span.end - span.start);
    if (!span.escaped) {
      views_[count_++] = raw;
      continue;
    }
    std::string& field = unescaped_[next++];
    field.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        field.push_back(raw[i]);
        continue;
      }
      switch (raw[++i]) {
        case 'n':
          field.push_back('\n');
          break;
        case 'r':
          field.push_back('\r');
          break;
        default:
          field.push_back(raw[i]);
          break;
      }
    }
    views_[count_++] = field;
  }
  return true;
}

}  // namespace vlt3
