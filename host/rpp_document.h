// REAPER's project-file syntax: a tree of lines and blocks, token quoting and number text.
#pragma once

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

RppParseResult ParseRpp(std::string_view text);
std::string WriteRpp(const RppDocument& document);

// Splits a line into tokens by REAPER's quoting rules ("...", '...', `...`, or bare).
std::vector<std::string> TokenizeRppLine(std::string_view line);
// The tag of a block line ("<TRACK {..}" -> "TRACK"); empty for other lines.
std::string RppBlockTag(const RppNode& node);
// Quotes a token only when it must be: empty, containing a blank, or starting with a quote.
// Line breaks become blanks, since a token lives on one line.
std::string QuoteRppToken(std::string_view text);
// Seconds as REAPER writes them: at most 14 decimals, trailing zeros dropped.
std::string FormatRppNumber(double value);
bool TryParseRppDouble(std::string_view text, double* value);
bool TryParseRppInt(std::string_view text, int* value);

}  // namespace vlt3::host
