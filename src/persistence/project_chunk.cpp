/*
 * Converts between plain texts and the prefixed hex lines of a project block. Writing goes from a
 * chunk spec through AppendHexEncodedChunkLines, which encodes each line in place, to a finished
 * list of lines. Reading pulls lines from REAPER's context, and CollectProjectChunkLine sorts them
 * by prefix until the end line; the result is still hex, and HexDecode is a separate step. The
 * collected hex and the kept lines have separate caps and flags, so one can be dropped while the
 * other survives.
 */
#include "persistence/project_chunk.h"

#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {
namespace {

constexpr std::array<char, 16> kHexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
// Two digits a byte: 268435456 bytes of text make 536870912 digits.
constexpr std::size_t kMaxHexLength = kMaxProjectStateTextBytes * 2;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlankOrLineEnd(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrLineEnd(text.back())) text.remove_suffix(1);
  return text;
}

// Trailing blanks stay, because the prefixes end in one: the line of an empty text is the prefix
// alone and would not be recognised without its blank.
std::string_view StripLineEnds(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A hostile block could repeat hex lines without end; past the cap the hex is dropped for good.
void AppendBoundedHex(std::string& hex, bool& tooLarge, std::string_view more) {
  if (tooLarge) return;
  if (hex.size() + more.size() > kMaxHexLength) {
    tooLarge = true;
    // The swap gives up the storage, which clearing the string need not do.
    std::string().swap(hex);
    return;
  }
  hex.append(more);
}

// Two digits a byte, written at `out`.
void WriteHex(char* out, std::string_view bytes) {
  for (const char c : bytes) {
    // Without the cast a byte above 0x7f could be negative where char is signed, and the shift
    // would give an index outside the digit table.
    const auto byte = static_cast<unsigned char>(c);
    *out++ = kHexDigits[byte >> 4];
    *out++ = kHexDigits[byte & 0x0f];
  }
}

}  // namespace

std::string HexEncode(std::string_view bytes) {
  std::string hex(bytes.size() * 2, '\0');
  WriteHex(hex.data(), bytes);
  return hex;
}

bool HexDecode(std::string_view hex, std::string& out) {
  // On failure `out` is empty or holds the bytes before the bad digit, so it counts only when the
  // result is true.
  out.clear();
  if (hex.size() % 2 != 0) return false;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>((high << 4) | low));
  }
  return true;
}

bool IsProjectChunkFirstLine(std::string_view line) {
  if (!StartsWith(line, kProjectChunkOpenLine)) return false;
  if (line.size() == kProjectChunkOpenLine.size()) return true;
  const char next = line[kProjectChunkOpenLine.size()];
  return IsBlankOrLineEnd(next) || next == '>';
}

bool TryParseSelectionUndoStep(std::string_view digits, std::uint64_t& step) {
  if (digits.empty()) return false;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. After 1844674407370955161 a 5 still fits and gives
    // the 64-bit maximum, while a 6 is refused.
    if (value > (kMax - digit) / 10) return false;
    value = value * 10 + digit;
  }
  step = value;
  return true;
}

bool CollectProjectChunkLine(std::string_view line, bool isUndo, ProjectChunkContents& contents) {
  if (Trim(line) == kProjectChunkCloseLine) return false;
  line = StripLineEnds(line);
  if (StartsWith(line, kProjectStateHexPrefix)) {
    AppendBoundedHex(contents.stateHex, contents.stateHexTooLarge,
                     line.substr(kProjectStateHexPrefix.size()));
  } else if (StartsWith(line, kProjectUiStateHexPrefix)) {
    AppendBoundedHex(contents.uiHex, contents.uiHexTooLarge,
                     line.substr(kProjectUiStateHexPrefix.size()));
  } else if (isUndo && StartsWith(line, kSelectionUndoStepPrefix)) {
    std::uint64_t step = 0;
    if (TryParseSelectionUndoStep(line.substr(kSelectionUndoStepPrefix.size()), step)) {
      contents.selectionUndoStep = step;
    }
  }
  return true;
}

ProjectChunkContents ReadProjectChunk(ProjectStateContext& context, bool isUndo,
                                      std::string_view firstLine) {
  ProjectChunkContents contents;
  contents.lines.emplace_back(StripLineEnds(firstLine));
  std::array<char, kProjectChunkLineBufferSize> buffer{};
  std::size_t bodyBytes = 0;
  for (;;) {
    buffer.fill('\0');
    if (context.GetLine(buffer.data(), static_cast<int>(buffer.size())) != 0) break;
    // The forced terminator keeps the view built below inside the buffer.
    buffer.back() = '\0';
    const std::string_view line(buffer.data());
    // The end line leaves the loop here, so it is not among the kept lines.
    if (!CollectProjectChunkLine(line, isUndo, contents)) break;
    // Reading goes on after the lines were dropped, so that the hex is still collected and the
    // context is left behind the block's end line. The cap below is 603979776 bytes, an eighth
    // more than the largest hex.
    if (contents.linesTooLarge) continue;
    bodyBytes += line.size();
    // The line prefixes on top of the largest hex the store takes.
    if (bodyBytes > kMaxHexLength + kMaxHexLength / 8) {
      contents.linesTooLarge = true;
      contents.lines.clear();
      contents.lines.shrink_to_fit();
      continue;
    }
    contents.lines.emplace_back(StripLineEnds(line));
  }
  return contents;
}

void AppendHexChunkLines(std::vector<std::string>& lines, std::string_view prefix,
                         std::string_view hex) {
  if (hex.empty()) {
    lines.emplace_back(prefix);
    return;
  }
  // The last line takes what is left: 5000 digits give lines of 2048, 2048 and 904.
  for (std::size_t at = 0; at < hex.size(); at += kProjectChunkHexPerLine) {
    std::string line(prefix);
    line.append(hex.substr(at, kProjectChunkHexPerLine));
    lines.push_back(std::move(line));
  }
}

void AppendHexEncodedChunkLines(std::vector<std::string>& lines, std::string_view prefix,
                                std::string_view bytes) {
  static_assert(kProjectChunkHexPerLine % 2 == 0, "a line holds whole bytes");
  if (bytes.empty()) {
    lines.emplace_back(prefix);
    return;
  }
  constexpr std::size_t kBytesPerLine = kProjectChunkHexPerLine / 2;
  lines.reserve(lines.size() + (bytes.size() + kBytesPerLine - 1) / kBytesPerLine + 2);
  for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
    const std::string_view part = bytes.substr(at, kBytesPerLine);
    std::string line(prefix.size() + part.size() * 2, '\0');
    prefix.copy(line.data(), prefix.size());
    WriteHex(line.data() + prefix.size(), part);
    lines.push_back(std::move(line));
  }
}

std::vector<std::string> BuildProjectChunkLines(const ProjectChunkSpec& chunk) {
  std::vector<std::string> lines;
  lines.emplace_back(kProjectChunkOpenLine);
  if (chunk.selectionUndoStep) {
    // A 64-bit number has at most 20 digits, so the conversion cannot run out of room. It writes
    // no terminator, hence the length taken from its end pointer.
    std::array<char, 24> digits{};
    const auto end =
        std::to_chars(digits.data(), digits.data() + digits.size(), *chunk.selectionUndoStep).ptr;
    lines.push_back(std::string(kSelectionUndoStepPrefix) +
                    std::string(digits.data(), static_cast<std::size_t>(end - digits.data())));
  }
  AppendHexEncodedChunkLines(lines, kProjectStateHexPrefix, chunk.stateText);
  if (chunk.uiText) AppendHexEncodedChunkLines(lines, kProjectUiStateHexPrefix, *chunk.uiText);
  lines.emplace_back(kProjectChunkCloseLine);
  return lines;
}

void AppendHexChunks(ProjectStateContext* context, const char* prefix, std::string_view text) {
  if (!context || !prefix || !*prefix) return;
  std::vector<std::string> lines;
  AppendHexEncodedChunkLines(lines, prefix, text);
  // The line is an argument and not the format, so a percent sign in it is written as it stands.
  for (const std::string& line : lines) context->AddLine("%s", line.c_str());
}

}  // namespace vlt3
