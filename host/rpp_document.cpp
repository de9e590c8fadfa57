#include "rpp_document.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vlt3::host {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

}  // namespace

RppParseResult ParseRpp(std::string_view text) {
  RppParseResult result;
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    text.remove_prefix(3);
  }
  if (TrimRight(TrimLeft(text)).empty()) {
    result.error = "the file is empty";
    return result;
  }
  size_t firstEnd = text.find('\n');
  result.document.lineEnding =
      (firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r') ? "\r\n"
                                                                                         : "\n";

  std::vector<RppNode*> stack;
  bool rootClosed = false;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (raw.find('\0') != std::string_view::npos) {
      result.error = LineNumberPrefix(lineNumber) + "the line holds a NUL byte";
      return result;
    }
    std::string_view line = DropCarriageReturn(TrimLeft(raw));
    if (TrimRight(line).empty()) continue;
    if (rootClosed) {
      result.error = LineNumberPrefix(lineNumber) + "text after the end of the project";
      return result;
    }
    if (stack.empty()) {
      line = TrimRight(line);
      if (line.substr(0, 15) != "<REAPER_PROJECT" || (line.size() > 15 && !IsBlank(line[15]))) {
        result.error = LineNumberPrefix(lineNumber) +
                       "not a REAPER project file: the first line must open <REAPER_PROJECT";
        return result;
      }
      RppNode& root = result.document.root;
      root.line = std::string(line);
      root.isBlock = true;
      root.sourceLine = lineNumber;
      stack.push_back(&root);
      continue;
    }
    if (TrimRight(line) == ">") {
      stack.pop_back();
      if (stack.empty()) rootClosed = true;
      continue;
    }
    RppNode node;
    node.line = std::string(line);
    node.sourceLine = lineNumber;
    node.isBlock = line.front() == '<';
    RppNode& added = stack.back()->children.emplace_back(std::move(node));
    if (added.isBlock) {
      if (static_cast<int>(stack.size()) >= kMaxRppNesting) {
        result.error = LineNumberPrefix(lineNumber) + "blocks nest deeper than " +
                       std::to_string(kMaxRppNesting) + " levels";
        return result;
      }
      stack.push_back(&added);
    }
  }
  if (stack.empty() && !rootClosed) {  // only blank lines, carriage returns among them
    result.error = "the file is empty";
    return result;
  }
  if (!rootClosed) {
    const RppNode* open = stack.back();
    result.error = LineNumberPrefix(open->sourceLine) + "block " + TokenizeRppLine(open->line)[0] +
                   " is never closed";
    return result;
  }
  result.ok = true;
  return result;
}

std::string WriteRpp(const RppDocument& document) {
  std::string out;
  WriteNode(document.root, 0, document.lineEnding, out);
  return out;
}

std::vector<std::string> TokenizeRppLine(std::string_view line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    char c = line[i];
    if (c == '"' || c == '\'' || c == '`') {
      size_t close = line.find(c, i + 1);
      if (close == std::string_view::npos) {
        tokens.emplace_back(line.substr(i + 1));
        break;
      }
      tokens.emplace_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      size_t end = i;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      tokens.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return tokens;
}

std::string RppBlockTag(const RppNode& node) {
  if (!node.isBlock || node.line.empty()) return {};
  size_t end = 1;
  while (end < node.line.size() && !IsBlank(node.line[end])) ++end;
  return node.line.substr(1, end - 1);
}

std::string QuoteRppToken(std::string_view input) {
  // A line cannot hold a line break, so a text that has one gets blanks in its place.
  std::string flat(input);
  for (char& c : flat) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::string_view text = flat;
  bool needs = text.empty() || text.front() == '"' || text.front() == '\'' || text.front() == '`' ||
               text.find(' ') != std::string_view::npos ||
               text.find('\t') != std::string_view::npos;
  if (!needs) return std::string(text);
  for (char quote : {'"', '\'', '`'}) {
    if (text.find(quote) == std::string_view::npos) {
      return std::string(1, quote) + std::string(text) + std::string(1, quote);
    }
  }
  // All three quote characters: the text cannot be quoted as it is, so backticks become
  // apostrophes, as REAPER's older writers did.
  std::string copy(text);
  for (char& c : copy) {
    if (c == '`') c = '\'';
  }
  return "`" + copy + "`";
}

std::string FormatRppNumber(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 14);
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
  double parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

bool TryParseRppInt(std::string_view text, int* value) {
  if (text.empty()) return false;
  int parsed = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

}  // namespace vlt3::host
