// REAPER's project-file syntax: a tree of lines and blocks, token quoting and number text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vlt3::host {

// One line of a project file; a block's first line starts with '<' and its children follow
// until the matching '>' line.
struct RppNode {
  std::string line;  // without indentation and line ending; for a block, its "<TAG ..." line
  bool isBlock = false;
  std::vector<RppNode> children;
  int sourceLine = 0;  // 1-based line in the file it was read from, 0 when made here
};

struct RppDocument {
  RppNode root;  // the <REAPER_PROJECT block
  std::string lineEnding = "\r\n";
};

struct RppParseResult {
  bool ok = false;
  std::string error;
  RppDocument document;
};

inline constexpr int kMaxRppNesting = 256;

// A line of a file as the structural pass finds it, a view into the text it was read from.
struct RppLine {
  std::string_view text;  // as RppNode::line
  int sourceLine = 0;
  bool isBlock = false;
  size_t end = 0;  // the index after the last line it holds; its own index + 1 for a plain line
};

struct RppScanResult {
  bool ok = false;
  std::string error;
  std::vector<RppLine> lines;  // in file order without the closing lines; [0] is the root
  std::string lineEnding = "\r\n";
  // Lines of the root block that start with MARKER, counted while each line is at hand: room
  // for the markers can then be made before they are read.
  size_t rootMarkerLines = 0;
};

// Checks a file's structure and finds its lines without copying any; ParseRpp's errors.
RppScanResult ScanRpp(std::string_view text);
// The node of lines[index] with all it holds.
RppNode MakeRppNode(const std::vector<RppLine>& lines, size_t index);

RppParseResult ParseRpp(std::string_view text);
std::string WriteRpp(const RppDocument& document);

// Splits a line into tokens by REAPER's quoting rules ("...", '...', `...`, or bare). A quote
// left open runs to the end of the line, as in REAPER; unclosedQuote tells when that happened.
std::vector<std::string> TokenizeRppLine(std::string_view line, bool* unclosedQuote = nullptr);
// The same tokens as views into the line, into a vector the caller may reuse.
void TokenizeRppLineInto(std::string_view line, std::vector<std::string_view>* tokens,
                         bool* unclosedQuote = nullptr);
// The first token of a line alone.
std::string_view FirstRppToken(std::string_view line);
// Where field `index` (0 for the first) of a line starts, its opening quote included; the line's
// size when the line has fewer fields.
size_t RppFieldStart(std::string_view line, size_t index);
// The field that starts at `start` as the line spells it, quotes included.
std::string_view RppFieldText(std::string_view line, size_t start);
// Where the text after the first token and the blanks that follow it starts.
size_t RppRestAfterFirstToken(std::string_view line);
// The tag of a block line ("<TRACK {..}" -> "TRACK"); empty for other lines.
std::string RppBlockTag(const RppNode& node);
// Quotes a token only when it must be: empty, containing a blank or a carriage return, or
// starting with a quote. A carriage return inside quotes reads back as it was.
std::string QuoteRppToken(std::string_view text);
// As QuoteRppToken, for the first token of a line, which must neither open nor close a block.
std::string QuoteRppLineStart(std::string_view text);
// False for a text no token can hold: one with a line feed or a NUL byte, or one that needs
// quoting and holds all three quote characters. Such names are refused where they come in.
bool CanWriteRppToken(std::string_view text);
// Joins tokens into a line, each quoted as it must be.
std::string JoinRppTokens(const std::vector<std::string>& tokens);
// Seconds as REAPER writes them: fixed notation, trailing zeros dropped; with as many digits as
// it takes to read back the very same number.
std::string FormatRppNumber(double value);
bool TryParseRppDouble(std::string_view text, double* value);
bool TryParseRppInt(std::string_view text, int* value);
// True for a text written as a number whose value the type cannot hold ("1e309" for a double,
// "4294967296" for an int): such a text is out of range rather than not a number.
bool IsRppNumberOutOfRange(std::string_view text);
bool IsRppIntOutOfRange(std::string_view text);

}  // namespace vlt3::host
