/*
 * Turns the window's UI state into compact text and back, in three formats. Layout preferences are
 * eight comma-separated integers; column state is a "v3" token list looked up here by key; project
 * settings are "v1" pairs whose values are backslash-escaped. Numbers in stored text pass through
 * TryParseWhole, which writes its result on success alone, so bad input leaves defaults standing.
 * The functions keep no state between calls, and the token helpers return views into the caller's
 * text, which must outlive them.
 */
#include "main_window/ui_state_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace vlt3 {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `value` is left alone on failure; ParseLayoutPrefs depends on that to keep the preset default in
// the slot where reading stopped.
template <typename T>
bool TryParseWhole(std::string_view text, T& value) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Stops empty text, a lone sign and a second sign such as "+-5".
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  // Read the magnitude unsigned, so the most negative value is accepted too.
  using Unsigned = std::make_unsigned_t<T>;
  Unsigned magnitude = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, magnitude);
  // Trailing text fails, so "12px" and "12 " are no numbers; a magnitude too large for the
  // unsigned type comes back as an error code.
  if (error != std::errc() || end != last) return false;
  constexpr Unsigned kMax = static_cast<Unsigned>(std::numeric_limits<T>::max());
  if (negative) {
    // For int, kMax is 2147483647 and the lowest value's magnitude is one more, so "-2147483648"
    // passes here while "2147483648" fails below.
    if (magnitude > kMax + 1) return false;
    // The lowest value comes from the limits, because its magnitude does not fit T and so cannot
    // be cast and then negated.
    value = magnitude == kMax + 1 ? std::numeric_limits<T>::min()
                                  : static_cast<T>(-static_cast<T>(magnitude));
  } else {
    if (magnitude > kMax) return false;
    value = static_cast<T>(magnitude);
  }
  return true;
}

// The ";"-separated tokens that hold an "=", split at their first "=".
struct Token {
  std::string_view key;
  std::string_view value;
};

// Nothing is unescaped here, unlike in ParseProjectUiStateText. The leading "v3" holds no "=" and
// drops out without a special case.
std::vector<Token> ColumnStateTokens(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t start = 0;
  // After a final ";" `start` equals the size: substr then gives an empty token, and the next
  // `start` ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view token = text.substr(start, end - start);
    std::size_t equals = token.find('=');
    if (equals != std::string_view::npos) {
      tokens.push_back({token.substr(0, equals), token.substr(equals + 1)});
    }
    start = end + 1;
  }
  return tokens;
}

// Gives at least one piece: empty text yields one empty view, and "a,,b" yields an empty middle
// piece, which the number readers reject.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Both indexes must lie inside the list, and `to` counts after the removal: moving 3 to 1 in a b c
// d gives a d b c.
void MoveWidth(std::vector<int>& widths, std::size_t from, std::size_t to) {
  int width = widths[from];
  widths.erase(widths.begin() + static_cast<std::ptrdiff_t>(from));
  widths.insert(widths.begin() + static_cast<std::ptrdiff_t>(to), width);
}

}  // namespace

bool TryParseWholeInt(std::string_view text, int& value) { return TryParseWhole(text, value); }

bool TryParseWholeInt64(std::string_view text, std::int64_t& value) {
  return TryParseWhole(text, value);
}

bool TryParseListenerPort(std::string_view text, std::uint16_t& port) {
  int value = 0;
  // The range is checked as an int before narrowing; 65536 would otherwise wrap to 0 in 16 bits.
  if (!TryParseWholeInt(text, value) || value < 1 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

std::string SerializeLayoutPrefs(const MainWindowLayoutPrefs& prefs) {
  // Eight ints of at most 11 characters, seven commas and the terminator need 96 bytes, so the
  // text is not cut.
  char buffer[128];
  std::snprintf(buffer, sizeof(buffer), "%d,%d,%d,%d,%d,%d,%d,%d", prefs.navigatorVisible ? 1 : 0,
                std::clamp(prefs.navigatorWidth, kNavigatorMinWidth, kNavigatorMaxWidth),
                prefs.sidePaneVisible ? 1 : 0,
                std::clamp(prefs.sidePaneWidth, kSidePaneMinWidth, kSidePaneMaxWidth),
                prefs.layoutMode,
                std::clamp(prefs.portraitPaneSplit, kPortraitSplitMin, kPortraitSplitMax),
                std::clamp(prefs.portraitColumnSplit, kPortraitSplitMin, kPortraitSplitMax),
                std::clamp(prefs.statusBarMode, -1, 1));
  return buffer;
}

MainWindowLayoutPrefs ParseLayoutPrefs(std::string_view text) {
  // Fallbacks for the slots a shorter text does not reach, in the order SerializeLayoutPrefs
  // writes them.
  int values[8] = {1, 340, 1, 320, 0, 500, 500, -1};
  int scanned = 0;
  for (std::string_view piece : SplitAt(text, ',')) {
    // The count is tested first, so a ninth piece ends the loop before values[8] is touched. An
    // unreadable piece ends it too: "1,300,0,x,2" counts three and gives the defaults.
    if (scanned == 8 || !TryParseWholeInt(piece, values[scanned])) break;
    ++scanned;
  }
  MainWindowLayoutPrefs prefs;
  if (scanned < 4) return prefs;
  prefs.navigatorVisible = values[0] != 0;
  prefs.navigatorWidth = std::clamp(values[1], kNavigatorMinWidth, kNavigatorMaxWidth);
  prefs.sidePaneVisible = values[2] != 0;
  prefs.sidePaneWidth = std::clamp(values[3], kSidePaneMinWidth, kSidePaneMaxWidth);
  // As unsigned, a negative value becomes huge, so one comparison turns both -1 and 3 into 0.
  prefs.layoutMode = static_cast<unsigned>(values[4]) <= 2u ? values[4] : 0;
  prefs.portraitPaneSplit = std::clamp(values[5], kPortraitSplitMin, kPortraitSplitMax);
  prefs.portraitColumnSplit = std::clamp(values[6], kPortraitSplitMin, kPortraitSplitMax);
  prefs.statusBarMode = std::clamp(values[7], -1, 1);
  return prefs;
}

// Three spellings name the regions view; ReadSerializedColumnWidths looks at the spelling itself
// to learn the column order. `view` keeps its value when nothing matches.
bool TryParseColumnViewToken(std::string_view text, ui::TableView& view) {
  struct Entry {
    std::string_view token;
    ui::TableView view;
  };
  static constexpr Entry kTokens[] = {
      {"events", ui::TableView::kEvents},
      {"tracks", ui::TableView::kTracks},
      {"regions.color-name", ui::TableView::kMarkersRegions},
      {"regions.name-first", ui::TableView::kMarkersRegions},
      {"regions", ui::TableView::kMarkersRegions},
      {"timecodes", ui::TableView::kTimecodes},
      {"sequences", ui::TableView::kSequences},
      {"cues", ui::TableView::kCues},
  };
  for (const Entry& entry : kTokens) {
    if (text == entry.token) {
      view = entry.view;
      return true;
    }
  }
  return false;
}

const char* ColumnViewToken(ui::TableView view) {
  switch (view) {
    case ui::TableView::kTracks:
      return "tracks";
    case ui::TableView::kMarkersRegions:
      // The spelling whose widths ReadSerializedColumnWidths takes without moving them.
      return "regions.color-name";
    case ui::TableView::kTimecodes:
      return "timecodes";
    case ui::TableView::kSequences:
      return "sequences";
    case ui::TableView::kCues:
      return "cues";
    default:
      return "events";
  }
}

// The region column is noted when it is off, the others when they are on: region off with duration
// on gives "no-region,duration".
std::string EventColumnListText(const ui::EventTableColumnVisibility& visibility) {
  std::string list;
  auto add = [&list](bool on, const char* token) {
    if (!on) return;
    if (!list.empty()) list += ',';
    list += token;
  };
  add(!visibility.region, "no-region");
  add(visibility.duration, "duration");
  add(visibility.cueDelay, "delay");
  add(visibility.cueFollow, "follow");
  add(visibility.cueCommand, "cmd");
  add(visibility.cueNotes, "notes");
  add(visibility.absoluteTime, "absolute-time");
  return list.empty() ? "none" : list;
}

// Starts from the default visibility and sets each flag one way, so order and repeats do not
// matter; "none" and unknown tokens change nothing.
ui::EventTableColumnVisibility ReadEventColumnList(std::string_view list) {
  ui::EventTableColumnVisibility visibility;
  for (std::string_view token : SplitAt(list, ',')) {
    if (token == "cmd" || token == "command") visibility.cueCommand = true;
    if (token == "delay") visibility.cueDelay = true;
    if (token == "notes") visibility.cueNotes = true;
    if (token == "follow") visibility.cueFollow = true;
    if (token == "duration") visibility.duration = true;
    if (token == "no-region") visibility.region = false;
    if (token == "absolute-time") visibility.absoluteTime = true;
  }
  return visibility;
}

bool IsColumnStateText(std::string_view text) { return text.substr(0, 2) == "v3"; }

bool TryReadSerializedEventColumns(std::string_view text, ui::EventTableColumnVisibility& out) {
  for (const Token& token : ColumnStateTokens(text)) {
    if (token.key == "center.events.cuecols") {
      out = ReadEventColumnList(token.value);
      return true;
    }
  }
  return false;
}

std::vector<SerializedColumnWidths> ReadSerializedColumnWidths(std::string_view text,
                                                               std::string_view prefix) {
  std::vector<SerializedColumnWidths> result;
  for (const Token& token : ColumnStateTokens(text)) {
    // With prefix "center.", the key "center.tracks" leaves "tracks". A key such as
    // "center.events.cuecols" leaves "events.cuecols", which is no view token and is skipped
    // below.
    if (token.key.size() <= prefix.size() || token.key.substr(0, prefix.size()) != prefix) {
      continue;
    }
    std::string_view viewToken = token.key.substr(prefix.size());
    SerializedColumnWidths entry;
    if (!TryParseColumnViewToken(viewToken, entry.view)) continue;
    for (std::string_view piece : SplitAt(token.value, ',')) {
      int width = 0;
      if (TryParseWholeInt(piece, width) && width > 0) entry.widths.push_back(width);
    }
    if (entry.widths.size() == 11) {
      // Order matters, since the second move counts positions left by the first. Columns 0 to 10
      // under "regions" become 0 1 2 3 9 4 5 6 7 8 10, then 0 1 5 2 3 9 4 6 7 8 10.
      if (viewToken == "regions") MoveWidth(entry.widths, 9, 4);
      if (viewToken == "regions" || viewToken == "regions.name-first") {
        MoveWidth(entry.widths, 6, 2);
      }
    }
    if (!entry.widths.empty()) result.push_back(std::move(entry));
  }
  return result;
}

std::vector<SerializedSortMode> ReadSerializedEventSortModes(std::string_view text,
                                                             std::string_view prefix) {
  constexpr std::string_view kSuffix = ".sort";
  std::vector<SerializedSortMode> result;
  for (const Token& token : ColumnStateTokens(text)) {
    std::string_view key = token.key;
    // The length test comes first so that the subtraction below cannot wrap. For
    // "center.events.sort" and prefix "center." it is 18 - 7 - 5 = 6, which leaves "events".
    if (key.size() <= prefix.size() + kSuffix.size() || key.substr(0, prefix.size()) != prefix ||
        key.substr(key.size() - kSuffix.size()) != kSuffix) {
      continue;
    }
    SerializedSortMode entry;
    std::string_view viewToken =
        key.substr(prefix.size(), key.size() - prefix.size() - kSuffix.size());
    if (!TryParseColumnViewToken(viewToken, entry.view)) continue;
    if (token.value == "time") {
      entry.byTrack = false;
    } else if (token.value == "track") {
      entry.byTrack = true;
    } else {
      continue;
    }
    result.push_back(entry);
  }
  return result;
}

std::string EscapeProjectUiStateValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    // The backslash is escaped as well, or a value holding a backslash and then "n" would be read
    // back as a line feed.
    if (c == ';' || c == '=' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The key goes in unescaped and the parser does not unescape keys, so it must hold no ";", "=" or
// backslash.
void AppendProjectUiStateValue(std::string& text, std::string_view key, std::string_view value) {
  text += ';';
  text += key;
  text += '=';
  text += EscapeProjectUiStateValue(value);
}

std::string BuildProjectUiStateText(const ProjectUiSettings& settings) {
  std::string text = "v1";
  AppendProjectUiStateValue(text, "add.events.mode",
                            settings.addEventsMultiMode ? "multi" : "single");
  // An empty interval is written as "1s", because ApplyProjectUiStateText ignores an empty value
  // and would keep whatever was set before.
  AppendProjectUiStateValue(
      text, "add.events.interval",
      settings.addEventsIntervalText.empty() ? "1s" : settings.addEventsIntervalText);
  AppendProjectUiStateValue(text, "add.count",
                            std::to_string(std::clamp(settings.addCount, 1, 100)));
  return text;
}

std::vector<ProjectUiStatePair> ParseProjectUiStateText(std::string_view text) {
  // Splits at unescaped ";" and each token at its first unescaped "=", unescaping the value.
  std::vector<ProjectUiStatePair> pairs;
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // Steps over the escaped character, so an escaped ";" does not end the token. A backslash at
    // the very end has nothing to escape and counts as an ordinary character.
    if (i + 1 < text.size() && text[i] == '\\') {
      ++i;
      continue;
    }
    if (i == text.size() || text[i] == ';') {
      tokens.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  for (std::string_view token : tokens) {
    if (token.empty() || token == "v1") continue;
    std::size_t equals = std::string_view::npos;
    // Escaped characters are stepped over here too, so an escaped "=" does not split the token.
    for (std::size_t i = 0; i < token.size(); ++i) {
      if (token[i] == '\\') {
        ++i;
      } else if (token[i] == '=') {
        equals = i;
        break;
      }
    }
    if (equals == std::string_view::npos) continue;
    ProjectUiStatePair pair;
    pair.key = std::string(token.substr(0, equals));
    std::string_view raw = token.substr(equals + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\' || i + 1 == raw.size()) {
        pair.value += raw[i];
        continue;
      }
      char next = raw[++i];
      // Undoes EscapeProjectUiStateValue: "n" and "r" become control characters, and another
      // character stands for itself.
      pair.value += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

// Pairs are applied in text order, so the last usable one of a repeated key wins. A count of "500"
// becomes 100, while "abc" leaves the setting alone.
void ApplyProjectUiStateText(std::string_view text, ProjectUiSettings& settings) {
  for (const ProjectUiStatePair& pair : ParseProjectUiStateText(text)) {
    if (pair.key == "add.events.mode") {
      if (pair.value == "multi") settings.addEventsMultiMode = true;
      if (pair.value == "single") settings.addEventsMultiMode = false;
    } else if (pair.key == "add.events.interval") {
      if (!pair.value.empty() && pair.value.size() <= kMaxStoredIntervalBytes) {
        settings.addEventsIntervalText = pair.value;
      }
    } else if (pair.key == "add.count") {
      int count = 0;
      if (TryParseWholeInt(pair.value, count)) settings.addCount = std::clamp(count, 1, 100);
    }
  }
}

}  // namespace vlt3
