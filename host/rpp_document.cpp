#include "rpp_document.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vlt3::host {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

std::string_view TrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return text.substr(start);
}

std::string_view TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

// Trailing blanks are kept: note lines may end in them.
std::string_view DropCarriageReturn(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

void WriteNode(const RppNode& node, int depth, const std::string& eol, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += node.line;
  out += eol;
  if (!node.isBlock) return;
  for (const RppNode& child : node.children) WriteNode(child, depth + 1, eol, out);
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += '>';
  out += eol;
}

std::string LineNumberPrefix(int line) { return "line " + std::to_string(line) + ": "; }

// Where a bare token that goes on at least to i ends: at the next blank or the line's end.
// Eight bytes at a time, as tokens such as GUIDs and plug-in data run long.
size_t BareTokenEnd(const char* data, size_t i, size_t size) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    while (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, data + i, 8);
      // The lowest flagged byte of each test is a true match, so the lowest of both is the blank.
      uint64_t hit = zeroBytes(word ^ (kOnes * ' ')) | zeroBytes(word ^ (kOnes * '\t'));
      if (hit != 0) return i + static_cast<size_t>(std::countr_zero(hit) >> 3);
      i += 8;
    }
  }
  while (i < size && !IsBlank(data[i])) ++i;
  return i;
}

#if defined(__SSE2__)
// Bit k set when byte k of the 64 at data is a blank.
uint64_t BlankBits64(const char* data) {
  const __m128i spaces = _mm_set1_epi8(' ');
  const __m128i tabs = _mm_set1_epi8('\t');
  uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, spaces), _mm_cmpeq_epi8(bytes, tabs));
    mask |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hits))) << (16 * k);
  }
  return mask;
}
#endif

// Bit k set when byte k of the `length` (at most 64) at data is a blank; the bits from length on
// are set too, as the end of a line ends a token as a blank does.
uint64_t BlankMask(const char* data, size_t length) {
#if defined(__SSE2__)
  if (length == 64) return BlankBits64(data);
  // Nothing past the line may be read: the text may end there.
  char padded[64] = {};
  std::memcpy(padded, data, length);
  return BlankBits64(padded) | (~uint64_t{0} << length);
#else
  uint64_t mask = 0;
  for (size_t k = 0; k < 64; ++k) {
    if (k >= length || IsBlank(data[k])) mask |= uint64_t{1} << k;
  }
  return mask;
#endif
}

struct TokenAt {
  std::string_view token;
  size_t next;  // where the search for the next token starts
  bool unclosed;
};

// One token from position i, which holds no blank. Returned whole rather than through pointers:
// the caller reads it at once.
inline TokenAt NextToken(const char* data, size_t size, size_t i) {
  char c = data[i];
  if (IsQuote(c)) {
    const void* close = std::memchr(data + i + 1, c, size - i - 1);
    if (!close) return {std::string_view(data + i + 1, size - i - 1), size, true};
    size_t end = static_cast<size_t>(static_cast<const char*>(close) - data);
    return {std::string_view(data + i + 1, end - i - 1), end + 1, false};
  }
  size_t end = BareTokenEnd(data, i + 1, size);
  return {std::string_view(data + i, end - i), end, false};
}

}  // namespace

RppScanResult ScanRpp(std::string_view text) {
  RppScanResult result;
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    text.remove_prefix(3);
  }
  if (TrimRight(TrimLeft(text)).empty()) {
    result.error = "the file is empty";
    return result;
  }
  size_t firstEnd = text.find('\n');
  result.lineEnding =
      (firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r') ? "\r\n"
                                                                                         : "\n";

  std::vector<RppLine>& lines = result.lines;
  std::vector<size_t> stack;  // indexes of the open blocks
  bool rootClosed = false;
  int lineNumber = 0;
  const char* data = text.data();
  size_t size = text.size();
  size_t pos = 0;
  while (pos < size) {
    const void* newline = std::memchr(data + pos, '\n', size - pos);
    size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - data) : size;
    std::string_view raw(data + pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (std::memchr(raw.data(), '\0', raw.size()) != nullptr) {
      result.error = LineNumberPrefix(lineNumber) + "the line holds a NUL byte";
      return result;
    }
    std::string_view line = DropCarriageReturn(TrimLeft(raw));
    if (TrimRight(line).empty()) continue;
    if (line.back() == '\r') {
      // A line feed would take it for part of the line ending when the file is read again.
      result.error = LineNumberPrefix(lineNumber) + "the line ends in a stray carriage return";
      return result;
    }
    if (rootClosed) {
      result.error = LineNumberPrefix(lineNumber) + "text after the end of the project";
      return result;
    }
    if (stack.empty()) {
      line = TrimRight(line);
      if (line.find('\r') != std::string_view::npos) {
        result.error = LineNumberPrefix(lineNumber) +
                       "lines end in a carriage return alone; a project file ends its lines in "
                       "LF or CR LF";
        return result;
      }
      if (line.substr(0, 15) != "<REAPER_PROJECT" || (line.size() > 15 && !IsBlank(line[15]))) {
        result.error = LineNumberPrefix(lineNumber) +
                       "not a REAPER project file: the first line must open <REAPER_PROJECT";
        return result;
      }
      // Line counts give a first guess at the size, so the list seldom grows.
      lines.reserve(std::min<size_t>(size / 16 + 16, size_t{1} << 20));
      lines.push_back(RppLine{line, lineNumber, true, 0});
      stack.push_back(0);
      continue;
    }
    if (line.front() == '>' && TrimRight(line).size() == 1) {
      lines[stack.back()].end = lines.size();
      stack.pop_back();
      if (stack.empty()) rootClosed = true;
      continue;
    }
    bool isBlock = line.front() == '<';
    if (!isBlock && stack.size() == 1 && line.starts_with("MARKER")) ++result.rootMarkerLines;
    lines.push_back(RppLine{line, lineNumber, isBlock, lines.size() + 1});
    if (isBlock) {
      if (static_cast<int>(stack.size()) >= kMaxRppNesting) {
        result.error = LineNumberPrefix(lineNumber) + "blocks nest deeper than " +
                       std::to_string(kMaxRppNesting) + " levels";
        return result;
      }
      stack.push_back(lines.size() - 1);
    }
  }
  if (stack.empty() && !rootClosed) {  // only blank lines, carriage returns among them
    result.error = "the file is empty";
    return result;
  }
  if (!rootClosed) {
    const RppLine& open = lines[stack.back()];
    result.error = LineNumberPrefix(open.sourceLine) + "block " +
                   std::string(FirstRppToken(open.text)) + " is never closed";
    return result;
  }
  result.ok = true;
  return result;
}

RppNode MakeRppNode(const std::vector<RppLine>& lines, size_t index) {
  const RppLine& line = lines[index];
  RppNode node;
  node.line.assign(line.text.data(), line.text.size());
  node.isBlock = line.isBlock;
  node.sourceLine = line.sourceLine;
  if (!line.isBlock) return node;
  size_t count = 0;
  for (size_t i = index + 1; i < line.end; i = lines[i].end) ++count;
  node.children.reserve(count);
  for (size_t i = index + 1; i < line.end; i = lines[i].end) {
    node.children.push_back(MakeRppNode(lines, i));
  }
  return node;
}

RppParseResult ParseRpp(std::string_view text) {
  RppParseResult result;
  RppScanResult scan = ScanRpp(text);
  if (!scan.ok) {
    result.error = std::move(scan.error);
    return result;
  }
  result.document.root = MakeRppNode(scan.lines, 0);
  result.document.lineEnding = std::move(scan.lineEnding);
  result.ok = true;
  return result;
}

namespace {

// The bytes WriteNode appends, so that the text is made in one allocation.
size_t WrittenSize(const RppNode& node, int depth, size_t eol) {
  size_t size = static_cast<size_t>(depth) * 2 + node.line.size() + eol;
  if (!node.isBlock) return size;
  for (const RppNode& child : node.children) size += WrittenSize(child, depth + 1, eol);
  return size + static_cast<size_t>(depth) * 2 + 1 + eol;
}

}  // namespace

std::string WriteRpp(const RppDocument& document) {
  std::string out;
  out.reserve(WrittenSize(document.root, 0, document.lineEnding.size()));
  WriteNode(document.root, 0, document.lineEnding, out);
  return out;
}

void TokenizeRppLineInto(std::string_view line, std::vector<std::string_view>* tokens,
                         bool* unclosedQuote) {
  tokens->clear();
  bool unclosed = false;
  const char* data = line.data();
  const size_t size = line.size();
  // Tokens are found from a mask of the blanks of 64 bytes at a time: where one ends no longer
  // waits on finding where the one before it ended. A window never starts inside a token.
  size_t window = 0;
  while (window < size) {
    const size_t length = std::min<size_t>(64, size - window);
    const uint64_t blanks = BlankMask(data + window, length);
    uint64_t starts = ~blanks & ~(~blanks << 1);
    size_t next = window + 64;
    while (starts != 0) {
      const int offset = std::countr_zero(starts);
      const size_t start = window + static_cast<size_t>(offset);
      if (IsQuote(data[start])) {
        TokenAt at = NextToken(data, size, start);
        tokens->push_back(at.token);
        unclosed = unclosed || at.unclosed;
        if (at.next >= window + length) {
          next = at.next;
          break;
        }
        // The window goes on after the closing quote; what follows it starts a token, blank
        // before it or not.
        const int resume = static_cast<int>(at.next - window);
        starts &= ~uint64_t{0} << resume;
        starts |= ~blanks & (uint64_t{1} << resume);
        continue;
      }
      const uint64_t blanksAfter = blanks & (~uint64_t{0} << offset);
      if (blanksAfter == 0) {
        // The token runs on past the window: the next window starts with it, unless it did so
        // already and is longer than a window.
        if (offset > 0) {
          next = start;
        } else {
          next = BareTokenEnd(data, window + 64, size);
          tokens->emplace_back(data + start, next - start);
        }
        break;
      }
      tokens->emplace_back(data + start,
                           static_cast<size_t>(std::countr_zero(blanksAfter) - offset));
      starts &= starts - 1;
    }
    window = next;
  }
  if (unclosedQuote) *unclosedQuote = unclosed;
}

std::vector<std::string> TokenizeRppLine(std::string_view line, bool* unclosedQuote) {
  std::vector<std::string_view> views;
  TokenizeRppLineInto(line, &views, unclosedQuote);
  return std::vector<std::string>(views.begin(), views.end());
}

std::string_view FirstRppToken(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size()) return {};
  return NextToken(line.data(), line.size(), i).token;
}

size_t RppFieldStart(std::string_view line, size_t index) {
  size_t i = 0;
  for (size_t field = 0;; ++field) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || field == index) return i;
    i = NextToken(line.data(), line.size(), i).next;
  }
}

std::string_view RppFieldText(std::string_view line, size_t start) {
  if (start >= line.size()) return {};
  return line.substr(start, NextToken(line.data(), line.size(), start).next - start);
}

size_t RppRestAfterFirstToken(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size()) return line.size();
  i = NextToken(line.data(), line.size(), i).next;
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i;
}

std::string RppBlockTag(const RppNode& node) {
  if (!node.isBlock || node.line.empty()) return {};
  size_t end = 1;
  while (end < node.line.size() && !IsBlank(node.line[end])) ++end;
  return node.line.substr(1, end - 1);
}

bool CanWriteRppToken(std::string_view text) {
  if (text.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos) return false;
  bool needsQuotes = text.empty() || IsQuote(text.front()) ||
                     text.find_first_of(" \t\r") != std::string_view::npos;
  bool allQuotes = text.find('"') != std::string_view::npos &&
                   text.find('\'') != std::string_view::npos &&
                   text.find('`') != std::string_view::npos;
  return !(needsQuotes && allQuotes);
}

std::string QuoteRppToken(std::string_view input) {
  // A line feed cannot live in a line; callers refuse such texts, so this only keeps the file
  // well formed.
  std::string flat(input);
  for (char& c : flat) {
    if (c == '\n' || c == '\0') c = ' ';
  }
  std::string_view text = flat;
  bool needs = text.empty() || IsQuote(text.front()) ||
               text.find_first_of(" \t\r") != std::string_view::npos;
  if (!needs) return std::string(text);
  for (char quote : {'"', '\'', '`'}) {
    if (text.find(quote) == std::string_view::npos) {
      return std::string(1, quote) + std::string(text) + std::string(1, quote);
    }
  }
  // Unreachable for texts CanWriteRppToken allows; backticks become apostrophes, as REAPER's
  // older writers did.
  std::string copy(text);
  for (char& c : copy) {
    if (c == '`') c = '\'';
  }
  return "`" + copy + "`";
}

std::string QuoteRppLineStart(std::string_view text) {
  if (!text.empty() && (text.front() == '<' || text == ">")) {
    for (char quote : {'"', '\'', '`'}) {
      if (text.find(quote) == std::string_view::npos) {
        return std::string(1, quote) + std::string(text) + std::string(1, quote);
      }
    }
  }
  return QuoteRppToken(text);
}

std::string JoinRppTokens(const std::vector<std::string>& tokens) {
  std::string line;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) line += ' ';
    line += i == 0 ? QuoteRppLineStart(tokens[i]) : QuoteRppToken(tokens[i]);
  }
  return line;
}

std::string FormatRppNumber(double value) {
  if (!std::isfinite(value)) return "0";
  // The longest fixed text of a double is some 330 characters (denormals, 1e308).
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  std::string text(buffer, end);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

bool TryParseRppDouble(std::string_view text, double* value) {
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  // from_chars is exact, and libstdc++'s is fast on the longest shortest-round-trip texts too.
  double parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

bool IsRppNumberOutOfRange(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  return ec == std::errc::result_out_of_range && end == text.data() + text.size();
}

bool IsRppIntOutOfRange(std::string_view text) {
  int parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  return ec == std::errc::result_out_of_range && end == text.data() + text.size();
}

bool TryParseRppInt(std::string_view text, int* value) {
  if (text.empty()) return false;
  // Most are a few plain digits, which cannot overflow an int below ten of them.
  if (text.size() <= 9) {
    unsigned parsed = 0;
    bool digits = true;
    for (char c : text) {
      const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
      digits = digits && digit <= 9;
      parsed = parsed * 10 + digit;
    }
    if (digits) {
      *value = static_cast<int>(parsed);
      return true;
    }
  }
  int parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

}  // namespace vlt3::host
