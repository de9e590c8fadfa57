/*
 * Turns project text into a HostProject and back, keeping what the host does not model. Reading
 * scans the text into lines, fills records for markers, lanes, tracks and ext state, and leaves a
 * document whose nodes tell where each kind stood. Writing walks that document, puts the records
 * back at those places and copies other lines as they are. The field readers share one pattern:
 * they return false with a message in `error` that names the source line, and the first failure
 * ends the read. Base64 helpers carry ext-state values that no plain line can hold.
 */
#include "project_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace vlt3::host {
namespace {

// A multiple of 4, so each full line is whole base64 groups, 96 bytes of the value. The reader
// joins the lines before decoding and doesn't depend on this length.
constexpr size_t kBase64LineLength = 128;

struct FrameRatePreset {
  int preset;
  int base;
  int drop;
};
// Columns are the preset number, the frame base and the drop mode, where 1 is drop frame and 2 is
// 1000/1001 non-drop. Reading looks up by preset and writing by base and mode, so each pair may
// occur only once.
constexpr FrameRatePreset kTimeModePresets[] = {{0, 24, 2}, {1, 24, 0}, {2, 25, 0}, {3, 30, 1},
                                                {4, 30, 2}, {5, 30, 0}, {6, 75, 0}, {7, 48, 0},
                                                {8, 50, 0}, {9, 60, 0}};

std::string LinePrefix(int line) { return "line " + std::to_string(line) + ": "; }
std::string LinePrefix(const RppNode& node) { return LinePrefix(node.sourceLine); }

using Tokens = std::vector<std::string_view>;

// The first `count` fields of a line alone: the rest of a long line is never taken apart.
void TokenizeFirstFields(std::string_view line, size_t count, Tokens* t,
                         bool* unclosedQuote = nullptr) {
  // The tokens are views, so the line's text has to outlive them. The list can be reused from line
  // to line to save allocations.
  TokenizeRppLineInto(line.substr(0, RppFieldStart(line, count)), t, unclosedQuote);
}

// How many fields of a project line the reader takes; 0 for lines it keeps without reading.
size_t FieldsReadOf(std::string_view head) {
  if (head == "MARKER") return 12;  // the lane's is the last modelled; what follows is kept whole
  // Unlike the others, a lane line is read to its end, because its unmodelled fields are kept one
  // by one in `extraFields`.
  if (head == "RULERLANE") return std::numeric_limits<size_t>::max();
  if (head == "TIMEMODE") return 6;
  if (head == "TEMPO") return 4;
  if (head == "SELECTION" || head == "SELECTION2") return 3;
  if (head == "PROJOFFS" || head == "CURSOR") return 2;
  return 0;
}

// Joins fields that are already quoted as they must be.
std::string JoinTokens(const std::vector<std::string>& tokens) {
  std::string line;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) line += ' ';
    line += tokens[i];
  }
  return line;
}

// A field as it stands in the file, for error texts; huge fields are cut short.
std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  if (text.size() <= kShown) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, kShown)) + "...'";
}

// Compares the whole tag, not just its start: "<BIN KEY" and "<BIN" match "BIN", but "<BINARY"
// doesn't, since a blank or the end has to follow.
bool IsTag(const RppNode& node, std::string_view tag) {
  std::string_view line = node.line;
  if (!node.isBlock || line.size() < tag.size() + 1 || line.substr(1, tag.size()) != tag) {
    return false;
  }
  return line.size() == tag.size() + 1 || line[tag.size() + 1] == ' ' ||
         line[tag.size() + 1] == '\t';
}

// `t` must hold at least the line's first token, which the messages quote. A missing field, a
// number out of range and a text that is no number each get a message of their own.
bool ReadNumberField(int line, const Tokens& t, size_t index, const char* what, double* value,
                     std::string* error) {
  if (index >= t.size()) {
    *error = LinePrefix(line) + std::string(t[0]) + " needs " + what;
    return false;
  }
  if (!TryParseRppDouble(t[index], value)) {
    *error = LinePrefix(line) + std::string(t[0]) + " " + what +
             (IsRppNumberOutOfRange(t[index]) ? " is out of range: " : " is not a number: ") +
             Quoted(t[index]);
    return false;
  }
  return true;
}

bool ReadIntField(int line, const Tokens& t, size_t index, const char* what, int* value,
                  std::string* error) {
  if (index >= t.size()) {
    *error = LinePrefix(line) + std::string(t[0]) + " needs " + what;
    return false;
  }
  if (!TryParseRppInt(t[index], value)) {
    *error = LinePrefix(line) + std::string(t[0]) + " " + what +
             (IsRppIntOutOfRange(t[index]) ? " is out of range: " : " is not a whole number: ") +
             Quoted(t[index]);
    return false;
  }
  return true;
}

// Why a text that `CanWriteRppToken` refuses is refused: the save could only write it with its
// backticks turned into apostrophes.
constexpr char kNoSavedLineCanHoldIt[] =
    " needs quotes but holds all three quote characters, so no saved line can hold it";

// A bare field may hold a carriage return, which a save must quote.
bool ReadTextField(int line, std::string_view text, std::string_view what, std::string* into,
                   std::string* error) {
  if (!CanWriteRppToken(text)) {
    *error = LinePrefix(line) + std::string(what) + kNoSavedLineCanHoldIt + ": " + Quoted(text);
    return false;
  }
  into->assign(text.data(), text.size());
  return true;
}

// A field the host keeps without modelling it, to be written where fields may follow it: quoted as
// it must be, or, where no quoting can hold it, as the line spells it with an open quote closed.
std::string KeptField(std::string_view text, const Tokens& t, size_t index) {
  // Takes both the line and its tokens: the token is the unquoted value, while the raw spelling is
  // needed when that value can't be quoted again.
  if (CanWriteRppToken(t[index])) return QuoteRppToken(t[index]);
  std::string raw(RppFieldText(text, RppFieldStart(text, index)));
  const char quote = raw.empty() ? ' ' : raw.front();
  const bool quoted = quote == '"' || quote == '\'' || quote == '`';
  // A field that is just one quote character has equal first and last characters yet is still
  // open, hence the size test. A closing quote is added because an open one would swallow the
  // fields written after it.
  if (quoted && (raw.size() == 1 || raw.back() != quote)) raw += quote;
  return raw;
}

// The fields of a MARKER start line the host does not model, where they are not the usual ones.
void KeepMarkerFields(std::string_view text, const Tokens& t, HostMarker* marker) {
  marker->hasFieldAfterGuid = t.size() > 9;
  // Most markers have the usual values, "1" at index 6, "0" at index 9 and nothing from index 11
  // on. They carry no extra record, and MarkerLine writes those same values when `kept` is null.
  if ((t.size() <= 6 || t[6] == "1") && (t.size() <= 9 || t[9] == "0") && t.size() <= 11) {
    marker->kept.reset();
    return;
  }
  auto kept = std::make_shared<HostMarkerKeptFields>();
  if (t.size() > 6) kept->afterColor = KeptField(text, t, 6);
  if (t.size() > 9) kept->afterGuid = KeptField(text, t, 9);
  if (t.size() > 11) kept->afterLane = text.substr(RppFieldStart(text, 11));
  marker->kept = std::move(kept);
}

// The rest of a region's end line after its flags, kept with the region.
void KeepEndLineFields(std::string_view text, HostMarker* region) {
  // Fields 0 to 4 are the head, number, position, name and flags, so what follows starts at index
  // 5. The start line may already have made a record; it is copied and not changed in place, since
  // the pointer may be shared.
  const size_t rest = RppFieldStart(text, 5);
  if (rest >= text.size()) return;
  auto kept = region->kept ? std::make_shared<HostMarkerKeptFields>(*region->kept)
                           : std::make_shared<HostMarkerKeptFields>();
  kept->endLine.assign(text.substr(rest));
  region->kept = std::move(kept);
}

// Field order: number 1, position 2, name 3, flags 4, colour 5, byte order 7, GUID 8, lane 10;
// fields 6, 9 and those from 11 on are kept unread. Those after the flags may be missing. A
// failure can leave `marker` half filled, so the caller must drop it then.
bool ReadMarkerLine(int line, std::string_view text, const Tokens& t, bool unclosedQuote,
                    HostMarker* marker, bool* hasGuid, std::string* error) {
  if (t.size() < 5) {
    *error =
        LinePrefix(line) + (unclosedQuote ? "MARKER has a quote that is never closed"
                                          : "MARKER needs an index, a position, a name and flags");
    return false;
  }
  if (!ReadIntField(line, t, 1, "index", &marker->number, error)) return false;
  if (marker->number < 0) {
    *error = LinePrefix(line) + "MARKER index is negative: " + Quoted(t[1]);
    return false;
  }
  if (!ReadNumberField(line, t, 2, "position", &marker->start, error)) return false;
  // A region counts as empty until its end line has been read; for a plain marker this value
  // stays.
  marker->end = marker->start;
  if (!ReadTextField(line, t[3], "MARKER name", &marker->name, error)) return false;
  int flags = 0;
  if (!ReadIntField(line, t, 4, "flags", &flags, error)) return false;
  SetMarkerFlags(flags, marker);
  if (t.size() > 5 && !ReadIntField(line, t, 5, "colour", &marker->color, error)) return false;
  if (t.size() > 7) {
    if (t[7] != "B" && t[7] != "R") {
      *error = LinePrefix(line) + "MARKER colour byte order is neither B nor R: " + Quoted(t[7]);
      return false;
    }
    marker->colorOrder.assign(t[7].data(), t[7].size());
  }
  *hasGuid = t.size() > 8;
  if (*hasGuid && !TryParseGuid(t[8], &marker->guid)) {
    *error = LinePrefix(line) + "MARKER GUID is malformed: " + Quoted(t[8]);
    return false;
  }
  if (t.size() > 10 && !ReadIntField(line, t, 10, "lane", &marker->lane, error)) return false;
  if (marker->lane < 0) {
    *error = LinePrefix(line) + "MARKER lane is negative: " + Quoted(t[10]);
    return false;
  }
  KeepMarkerFields(text, t, marker);
  return true;
}

// Bit 1 is hidden, bit 2 is locked, and 12 covers the two bits of `defaultFor`. Flags of 41 (32 +
// 8 + 1) give a hidden lane with defaultFor 2 and leave 32 in `otherFlags` for the save.
constexpr int kLaneModelledFlags = 1 | 2 | 12;

bool ReadRulerLane(int line, const Tokens& t, int expectedIndex, HostRulerLane* lane, bool* hasGuid,
                   std::string* error) {
  int index = 0;
  int flags = 0;
  if (t.size() < 3 || !TryParseRppInt(t[1], &index) || !TryParseRppInt(t[2], &flags)) {
    *error = LinePrefix(line) + "RULERLANE needs a whole-number index and flags";
    return false;
  }
  // Lanes are numbered from 1 without gaps, and markers refer to them by position, so a skipped or
  // repeated number is refused instead of being renumbered.
  if (index != expectedIndex) {
    *error = LinePrefix(line) + "RULERLANE " + std::to_string(index) + " is out of order: lane " +
             std::to_string(expectedIndex) + " comes next";
    return false;
  }
  lane->hidden = (flags & 1) != 0;
  lane->locked = (flags & 2) != 0;
  lane->defaultFor = (flags >> 2) & 3;
  lane->otherFlags = flags & ~kLaneModelledFlags;
  if (t.size() > 3 && !ReadTextField(line, t[3], "RULERLANE name", &lane->name, error)) {
    return false;
  }
  if (t.size() > 4 && !ReadIntField(line, t, 4, "colour", &lane->color, error)) return false;
  if (t.size() > 5 && !ReadIntField(line, t, 5, "timebase", &lane->timebase, error)) return false;
  *hasGuid = false;
  for (size_t i = 6; i < t.size(); ++i) {
    GUID guid{};
    // The GUID is recognised only at index 7. Field 6 and those from 8 on go to `extraFields` in
    // order, and RulerLaneLine relies on this: it writes the first one before the GUID and the
    // rest after it.
    if (i == 7 && TryParseGuid(t[i], &guid)) {
      lane->guid = guid;
      *hasGuid = true;
      continue;
    }
    if (!ReadTextField(line, t[i], "RULERLANE field", &lane->extraFields.emplace_back(), error)) {
      return false;
    }
  }
  return true;
}

// The track's record takes the block's children; the document keeps the <TRACK line alone.
bool ReadTrack(RppNode& block, HostTrack* track, std::mt19937_64& random, std::string* error) {
  // A GUID on the <TRACK line wins over a TRACKID line, and a track with neither gets a new one.
  // For each of NAME and SEL the first line counts; later ones stay in the block untouched.
  bool hasGuid = false;
  {
    std::string_view head = block.line;
    size_t rest = RppRestAfterFirstToken(head);
    hasGuid = TryParseGuid(FirstRppToken(head.substr(rest)), &track->guid);
  }
  bool hasName = false, hasSel = false;
  Tokens t;
  for (const RppNode& child : block.children) {
    // Skips nested blocks, so a NAME or SEL line inside one isn't taken for the track's own.
    if (child.isBlock) continue;
    std::string_view head = FirstRppToken(child.line);
    if (head == "NAME" && !hasName) {
      TokenizeFirstFields(child.line, 2, &t);
      if (t.size() > 1 &&
          !ReadTextField(child.sourceLine, t[1], "track name", &track->name, error)) {
        return false;
      }
      hasName = true;
    } else if (head == "SEL" && !hasSel) {
      TokenizeFirstFields(child.line, 2, &t);
      int sel = 0;
      if (!ReadIntField(child.sourceLine, t, 1, "state", &sel, error)) return false;
      track->selected = (sel & 1) != 0;
      hasSel = true;
    } else if (head == "TRACKID" && !hasGuid) {
      TokenizeFirstFields(child.line, 2, &t);
      hasGuid = t.size() > 1 && TryParseGuid(t[1], &track->guid);
    }
  }
  if (!hasGuid) track->guid = MakeGuid(random);
  // Remembered so that TrackBlock can tell a TRACKID line that named this track from one that held
  // some other GUID, even after `guid` has changed.
  track->guidAsRead = track->guid;
  track->block.isBlock = true;
  track->block.line = block.line;
  track->block.sourceLine = block.sourceLine;
  track->block.children = std::move(block.children);
  block.children.clear();
  return true;
}

// `lines` holds the keys of this section met in the current block, and `keys` those from earlier
// blocks too. The two checks therefore tell a repeat within the block, reported with its first
// line, from one across blocks. Both compare names without case.
bool StoreExtStateValue(const RppNode& entry, const std::string& sectionName, std::string key,
                        std::string value, ExtStateKeys& keys,
                        std::map<std::string, int, ExtStateNameLess>& lines, std::string* error) {
  if (!CanWriteRppToken(key)) {
    *error = LinePrefix(entry) + "ext-state key " + sectionName + "/" + key + kNoSavedLineCanHoldIt;
    return false;
  }
  if (!lines.count(key) && keys.count(key)) {
    *error = LinePrefix(entry) + "ext-state key " + sectionName + "/" + key +
             " repeats a key of an earlier <EXTSTATE block (names ignore case)";
    return false;
  }
  auto [at, added] = lines.emplace(key, entry.sourceLine);
  if (!added) {
    // REAPER matches names without regard to case, so the file would lose one of the two.
    *error = LinePrefix(entry) + "ext-state key " + sectionName + "/" + key +
             " repeats the key of line " + std::to_string(at->second) + " (names ignore case)";
    return false;
  }
  keys.insert_or_assign(std::move(key), std::move(value));
  return true;
}

bool ReadExtState(const RppNode& block, ExtStateMap* state, std::string* error) {
  // Kept outside the section loop, so that a section opened twice in one block, even spelled in
  // another case, still has its repeated keys found.
  std::map<std::string, std::map<std::string, int, ExtStateNameLess>, ExtStateNameLess> seen;
  Tokens t;
  for (const RppNode& section : block.children) {
    if (!section.isBlock) {
      *error = LinePrefix(section) + "EXTSTATE holds a line outside any section";
      return false;
    }
    std::string sectionName = RppBlockTag(section);
    // A block line cannot quote its tag, and a carriage return at the end of the written line
    // would be taken as part of its line end.
    if (sectionName.find('\r') != std::string::npos) {
      *error = LinePrefix(section) + "ext-state section name holds a carriage return";
      return false;
    }
    auto& lines = seen[sectionName];
    ExtStateKeys* keys = nullptr;
    auto keysOf = [&]() -> ExtStateKeys& {
      // The section is made in the map when its first value is stored, so a section without
      // entries leaves no trace in `state`.
      if (!keys) keys = &(*state)[sectionName];
      return *keys;
    };
    for (const RppNode& entry : section.children) {
      if (entry.isBlock) {
        TokenizeFirstFields(entry.line, 2, &t);
        if (!IsTag(entry, "BIN") || t.size() < 2) {
          *error = LinePrefix(entry) + "ext-state section " + sectionName +
                   " holds a block that is no <BIN KEY value";
          return false;
        }
        std::string key(t[1]);
        std::string text;
        for (const RppNode& line : entry.children) {
          if (line.isBlock) {
            *error =
                LinePrefix(line) + "ext-state value " + sectionName + "/" + key + " holds a block";
            return false;
          }
          // The pieces are joined before decoding, because a line may end in the middle of a
          // 4-character group.
          text += line.line;
        }
        std::string value;
        if (!TryDecodeBase64(text, &value)) {
          *error = LinePrefix(entry) + "ext-state value " + sectionName + "/" + key +
                   " is not valid base64";
          return false;
        }
        if (!StoreExtStateValue(entry, sectionName, std::move(key), std::move(value), keysOf(),
                                lines, error)) {
          return false;
        }
        continue;
      }
      TokenizeFirstFields(entry.line, 3, &t);
      if (t.empty()) continue;
      // A value of one token is that token; a longer one is the rest of the line as written.
      std::string value;
      // Three fields are enough to tell the cases apart. `KEY "a b"` has two tokens and gives the
      // value a b without quotes; `KEY a b` has three and also gives a b, cut from the raw line so
      // that its inner blanks survive. A key alone gets an empty value.
      if (t.size() == 2) {
        value = std::string(t[1]);
      } else if (t.size() > 2) {
        value = entry.line.substr(RppRestAfterFirstToken(entry.line));
      }
      if (!StoreExtStateValue(entry, sectionName, std::string(t[0]), std::move(value), keysOf(),
                              lines, error)) {
        return false;
      }
    }
  }
  return true;
}

// The preset is applied first and an explicit rate then overrides it. "TIMEMODE 1 0 -1 30 1" first
// sets 24 with mode 2 from preset 0, then ends at 30 with mode 1. A preset of -1 leaves the rate
// as it was.
bool ReadTimeMode(int line, const Tokens& t, HostProject* project, std::string* error) {
  int value = 0;
  if (!ReadIntField(line, t, 1, "ruler mode", &value, error)) return false;
  project->rulerMode = value;
  if (t.size() > 2) {
    int preset = -1;
    if (!ReadIntField(line, t, 2, "frame-rate preset", &preset, error)) return false;
    bool known = preset == -1;
    for (const auto& p : kTimeModePresets) {
      if (p.preset == preset) {
        project->frameBase = p.base;
        project->frameDrop = p.drop;
        known = true;
      }
    }
    if (!known) {
      *error = LinePrefix(line) + "TIMEMODE frame-rate preset " + std::to_string(preset) +
               " is none of REAPER's (0 to 9, or -1)";
      return false;
    }
  }
  if (t.size() > 4) {
    if (!ReadIntField(line, t, 4, "frame rate", &value, error)) return false;
    // 0 or less: the preset alone sets the rate.
    if (value > 0) {
      // An explicit rate without a drop field means 0, even when the preset had set another mode.
      int drop = 0;
      if (t.size() > 5 && !ReadIntField(line, t, 5, "drop-frame mode", &drop, error)) return false;
      if (drop < 0 || drop > 2) {
        *error = LinePrefix(line) + "TIMEMODE drop-frame mode " + std::to_string(drop) +
                 " is none of 0, 1 (drop frame) or 2 (non-drop, 1000/1001)";
        return false;
      }
      project->frameBase = value;
      project->frameDrop = drop;
    }
  }
  return true;
}

bool ReadTempo(int line, const Tokens& t, HostProject* project, std::string* error) {
  if (!ReadNumberField(line, t, 1, "bpm", &project->tempo, error)) return false;
  if (project->tempo <= 0) {
    *error = LinePrefix(line) + "TEMPO must be above 0 bpm: " + Quoted(t[1]);
    return false;
  }
  // Both parts of the time signature are optional and keep the project's values when missing:
  // "TEMPO 120 3" changes the beats per measure and leaves the beat unit alone.
  int* fields[] = {&project->timeSignatureNum, &project->timeSignatureDenom};
  const char* names[] = {"beats per measure", "beat unit"};
  for (size_t i = 0; i < 2 && i + 2 < t.size(); ++i) {
    if (!ReadIntField(line, t, i + 2, names[i], fields[i], error)) return false;
    if (*fields[i] <= 0) {
      *error = LinePrefix(line) + "TEMPO " + names[i] + " must be above 0: " + Quoted(t[i + 2]);
      return false;
    }
  }
  return true;
}

void AppendWholeNumber(std::string& line, int value) {
  // The longest int, "-2147483648", takes 11 characters, so the conversion can't run out of room.
  // No terminator is written; the end comes from the returned pointer.
  char digits[16];
  line.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
}

// Built in one string, field after field: files hold many of these lines.
std::string MarkerLine(const HostMarker& m, bool endLine) {
  // Puts the flags together as SetMarkerFlags takes them apart: a selected region gives 1 + 8 = 9,
  // plus any unmodelled bits. A region's end line carries the same number and flags with an empty
  // name, and the reader needs the region bit and the number there to pair the two lines.
  int flags = (m.isRegion ? 1 : 0) | (m.selected ? 8 : 0) | (m.hidden ? 16 : 0) | m.otherFlags;
  std::string line = "MARKER ";
  line.reserve(96 + (endLine ? 0 : m.name.size()));
  AppendWholeNumber(line, m.number);
  line += ' ';
  line += FormatRppNumber(endLine ? m.end : m.start);
  line += ' ';
  line += endLine ? "\"\"" : QuoteRppToken(m.name);
  line += ' ';
  AppendWholeNumber(line, flags);
  const HostMarkerKeptFields* kept = m.kept.get();
  if (endLine) {
    if (kept && !kept->endLine.empty()) {
      line += ' ';
      line += kept->endLine;
    }
    return line;
  }
  line += ' ';
  AppendWholeNumber(line, m.color);
  line += ' ';
  line += kept ? kept->afterColor : "1";
  line += ' ';
  line += m.colorOrder.empty() ? "B" : QuoteRppToken(m.colorOrder);
  line += ' ';
  line += FormatGuid(m.guid);
  // Fields are found by position, so a later one forces those before it to be written. A marker on
  // lane 2 without a kept record ends in "0 2" after its GUID, and kept text after the lane makes
  // even lane 0 appear.
  const bool laneField = m.lane != 0 || (kept && !kept->afterLane.empty());
  if (m.hasFieldAfterGuid || laneField) {
    line += ' ';
    line += kept ? kept->afterGuid : "0";
  }
  if (laneField) {
    line += ' ';
    AppendWholeNumber(line, m.lane);
  }
  if (kept && !kept->afterLane.empty()) {
    line += ' ';
    line += kept->afterLane;
  }
  return line;
}

// `index` counts from 0 and the file from 1. The GUID has to land at field 7, where the reader
// looks for it, so a "0" fills field 6 when no extra field was kept.
std::string RulerLaneLine(const HostRulerLane& lane, int index) {
  int flags = (lane.hidden ? 1 : 0) | (lane.locked ? 2 : 0) | ((lane.defaultFor & 3) << 2) |
              lane.otherFlags;
  std::vector<std::string> t = {"RULERLANE",
                                std::to_string(index + 1),
                                std::to_string(flags),
                                QuoteRppToken(lane.name),
                                std::to_string(lane.color),
                                std::to_string(lane.timebase)};
  t.push_back(lane.extraFields.empty() ? "0" : QuoteRppToken(lane.extraFields[0]));
  t.push_back(FormatGuid(lane.guid));
  for (size_t i = 1; i < lane.extraFields.size(); ++i) {
    t.push_back(QuoteRppToken(lane.extraFields[i]));
  }
  return JoinTokens(t);
}

// The fields of a line from `index` on, as the line spells them, after a blank; empty when the
// line has no such field.
std::string FieldsFrom(std::string_view line, size_t index) {
  const size_t start = RppFieldStart(line, index);
  if (start >= line.size()) return {};
  std::string rest = " ";
  rest += line.substr(start);
  return rest;
}

// Field `index` of a line, unquoted, as the readers take it.
std::string_view FieldToken(std::string_view line, size_t index) {
  return FirstRppToken(line.substr(RppFieldStart(line, index)));
}

// Works on a copy of the block kept at reading and replaces just the modelled fields. Each
// rewritten line gets its remaining fields back through FieldsFrom, so data the host doesn't know
// survives a save.
RppNode TrackBlock(const HostTrack& track) {
  RppNode block = track.block;
  std::string guid = FormatGuid(track.guid);
  block.isBlock = true;
  {
    // A GUID the line holds is the track's; other fields are kept after it.
    const std::string_view head = track.block.line;
    GUID read{};
    const bool hadGuid = TryParseGuid(FieldToken(head, 1), &read);
    // With "<TRACK {GUID} X" the kept part starts at field 2, after the old GUID. If field 1 is
    // something else, it is kept as well and moves behind the new GUID.
    block.line = "<TRACK " + guid + FieldsFrom(head, hadGuid ? 2 : 1);
  }
  bool hasName = false, hasSel = false, hasId = false;
  for (RppNode& child : block.children) {
    if (child.isBlock) continue;
    const std::string_view head = FirstRppToken(child.line);
    if (head == "NAME" && !hasName) {
      child.line = "NAME " + QuoteRppToken(track.name) + FieldsFrom(child.line, 2);
      hasName = true;
    } else if (head == "SEL" && !hasSel) {
      // Only the lowest bit is the host's. A SEL of 3 becomes 2 when the track is no longer
      // selected, and a missing or unreadable number counts as 0.
      int sel = 0;
      TryParseRppInt(FieldToken(child.line, 1), &sel);
      sel = track.selected ? (sel | 1) : (sel & ~1);
      child.line = "SEL " + std::to_string(sel) + FieldsFrom(child.line, 2);
      hasSel = true;
    } else if (head == "TRACKID" && !hasId) {
      // Written from the model only where it named the track's own GUID.
      GUID named{};
      if (TryParseGuid(FieldToken(child.line, 1), &named) && named == track.guidAsRead) {
        child.line = "TRACKID " + guid + FieldsFrom(child.line, 2);
      }
      // Set even when the line was left alone, so that a track whose TRACKID names another GUID
      // doesn't get a second such line.
      hasId = true;
    }
  }
  auto insertAt = [&](size_t index, std::string line) {
    RppNode node;
    node.line = std::move(line);
    block.children.insert(block.children.begin() + static_cast<long>(index), node);
  };
  // The three checks must stay in this order. Each one leaves at least one more child in the
  // block, found or inserted, so positions 1 and 2 exist when they are used.
  if (!hasName) insertAt(0, "NAME " + QuoteRppToken(track.name));
  if (!hasSel) insertAt(1, std::string("SEL ") + (track.selected ? "1" : "0"));
  if (!hasId) insertAt(2, "TRACKID " + guid);
  return block;
}

RppNode ExtStateBlock(const ExtStateMap& state) {
  RppNode block;
  block.isBlock = true;
  block.line = "<EXTSTATE";
  // REAPER writes names upper-cased; the map's order is already theirs.
  for (const auto& [section, keys] : state) {
    // A section without keys is left out, and WriteProjectText drops the whole block if no section
    // remains.
    if (keys.empty()) continue;
    RppNode sectionNode;
    sectionNode.isBlock = true;
    sectionNode.line = "<" + UpperAscii(section);
    for (const auto& [key, value] : keys) {
      bool multiLine = value.find_first_of("\r\n") != std::string::npos;
      bool edgeBlank = !value.empty() && (value.back() == ' ' || value.back() == '\t');
      RppNode entry;
      // Three kinds of value can't go on a plain line and are written as base64: those with a line
      // break, those no quoting can hold, and those ending in a blank or tab. An empty value takes
      // the plain form.
      if (multiLine || !CanWriteRppToken(value) || edgeBlank) {
        entry.isBlock = true;
        entry.line = "<BIN " + QuoteRppToken(UpperAscii(key));
        std::string encoded = EncodeBase64(value);
        for (size_t i = 0; i < encoded.size(); i += kBase64LineLength) {
          RppNode line;
          line.line = encoded.substr(i, kBase64LineLength);
          entry.children.push_back(line);
        }
      } else {
        entry.line = QuoteRppLineStart(UpperAscii(key)) + " " + QuoteRppToken(value);
      }
      sectionNode.children.push_back(entry);
    }
    block.children.push_back(sectionNode);
  }
  return block;
}

}  // namespace

constexpr int kMarkerModelledFlags = 1 | 8 | 16;

// Also keeps the bits the host has no meaning for: 13 is 8 + 4 + 1, a selected region with 4 left
// in `otherFlags`, which MarkerLine adds back.
void SetMarkerFlags(int flags, HostMarker* marker) {
  marker->isRegion = (flags & 1) != 0;
  marker->selected = (flags & 8) != 0;
  marker->hidden = (flags & 16) != 0;
  marker->otherFlags = flags & ~kMarkerModelledFlags;
}

std::vector<RppNode> NodesFromLines(const std::vector<std::string>& lines) {
  RppNode holder;
  // Holds the path of open blocks, with `holder` at the bottom. The pointers stay valid because a
  // block's child list grows only while that block is on top, when no pointer to one of its
  // children is on the stack.
  std::vector<RppNode*> stack = {&holder};
  for (const std::string& raw : lines) {
    size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    std::string line = raw.substr(start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line == ">") {
      // A ">" with no block open is ignored, as `holder` must not be popped. Blocks still open at
      // the end of the list just end there.
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    RppNode node;
    node.line = line;
    node.isBlock = line.front() == '<';
    RppNode& added = stack.back()->children.emplace_back(std::move(node));
    if (added.isBlock && stack.size() < static_cast<size_t>(kMaxRppNesting)) {
      stack.push_back(&added);
    }
  }
  return std::move(holder.children);
}

// Reads a single line by the same rules as a file. Nothing makes up for a missing GUID here:
// `hasGuid` comes back false and the caller has to act on it.
bool ReadMarkerLineText(int sourceLine, std::string_view line, HostMarker* marker, bool* hasGuid,
                        std::string* error) {
  Tokens t;
  bool unclosed = false;
  TokenizeFirstFields(line, FieldsReadOf("MARKER"), &t, &unclosed);
  return ReadMarkerLine(sourceLine, line, t, unclosed, marker, hasGuid, error);
}

// Walks the direct children of the project block once. Each line goes to its reader, and whatever
// has to be written back later gets a node in the document. The project is handed to the result at
// the very end, so after an error `ok` is not set and the half-built project is dropped. `random`
// supplies GUIDs for markers, lanes and tracks that have none.
ProjectFileReadResult ReadProjectText(std::string_view text, std::mt19937_64& random) {
  ProjectFileReadResult result;
  std::string& error = result.error;
  RppScanResult scan = ScanRpp(text);
  if (!scan.ok) {
    error = std::move(scan.error);
    return result;
  }
  const std::vector<RppLine>& lines = scan.lines;
  auto project = std::make_unique<HostProject>();
  // The list has to start empty because its size gives the number expected on the next RULERLANE
  // line.
  project->lanes.clear();
  RppDocument& document = project->document;
  document.lineEnding = std::move(scan.lineEnding);
  document.root.isBlock = true;
  document.root.line = lines[0].text;
  document.root.sourceLine = lines[0].sourceLine;
  std::vector<RppNode>& children = document.root.children;
  // Set between a region's start line and its end line. While it is set, the next child must be
  // the matching end line, and anything else is an error.
  HostMarker* openRegion = nullptr;
  int openRegionLine = 0;
  bool sawLanes = false;
  bool sawMarkers = false;
  int extensionsLine = 0;        // where the first <EXTENSIONS block opens
  std::vector<int> markerLines;  // by position in project->markers before sorting
  double lastStart = -std::numeric_limits<double>::infinity();
  bool inOrder = true;
  int highestLane = 0;
  Tokens t;
  // Room for every marker at once; a region's end line makes this an upper bound.
  project->markerStore.Reserve(scan.rootMarkerLines);
  project->markers.reserve(scan.rootMarkerLines);
  markerLines.reserve(scan.rootMarkerLines);

  // Lines of the project block are taken from the text; the document gets a node only for what
  // it keeps.
  for (size_t i = 1; i < lines.size(); i = lines[i].end) {
    const RppLine& line = lines[i];
    // A plain line is taken apart once; its first token says what it is. MARKER lines are
    // mostly read in one pass without the token list; the rest of them, and every error, go the
    // general way.
    bool unclosed = false;
    const bool plainMarkerHead =
        !line.isBlock && (line.text.starts_with("MARKER ") || line.text.starts_with("MARKER\t"));
    t.clear();
    const std::string_view head = plainMarkerHead ? "MARKER"
                                  : line.isBlock  ? std::string_view()
                                                  : FirstRppToken(line.text);
    if (!plainMarkerHead && !line.isBlock) {
      if (const size_t fields = FieldsReadOf(head)) {
        TokenizeFirstFields(line.text, fields, &t, &unclosed);
      }
    }
    const bool isMarker = plainMarkerHead || head == "MARKER";
    // Tries the quick reader first when the line starts plainly. If that declines, the line is
    // split and read again by ReadMarkerLine, which overwrites the fields and words the errors.
    auto readMarker = [&](HostMarker* into, bool* hasGuid) {
      if (plainMarkerHead) {
        if (TryReadPlainMarkerLine(line.text, into, hasGuid)) return true;
        TokenizeFirstFields(line.text, FieldsReadOf("MARKER"), &t, &unclosed);
      }
      return ReadMarkerLine(line.sourceLine, line.text, t, unclosed, into, hasGuid, &error);
    };
    if (openRegion && !isMarker) {
      error = LinePrefix(openRegionLine) + "region " + std::to_string(openRegion->number) +
              " has no end line";
      return result;
    }
    if (line.isBlock) {
      RppNode& node = children.emplace_back(MakeRppNode(lines, i));
      if (IsTag(node, "TRACK")) {
        auto track = std::make_unique<HostTrack>();
        // Moves the children into the track's record, so the document's node keeps just its first
        // line and marks where tracks begin.
        if (!ReadTrack(node, track.get(), random, &error)) return result;
        project->tracks.push_back(std::move(track));
      } else if (IsTag(node, "EXTSTATE")) {
        if (!ReadExtState(node, &result.fileExtState, &error)) return result;
      } else if (IsTag(node, "EXTENSIONS")) {
        if (extensionsLine != 0) {
          error = LinePrefix(node) + "a second <EXTENSIONS block; line " +
                  std::to_string(extensionsLine) + " opens the first";
          return result;
        }
        extensionsLine = node.sourceLine;
      }
      continue;
    }
    if (isMarker && openRegion) {
      // The end line of a region: read as a marker, but only its number and position count.
      HostMarker end;
      bool hasGuid = false;
      if (!readMarker(&end, &hasGuid)) return result;
      // Another marker or region in this place means the end line is missing, so the message names
      // the line where the region opened and not this one.
      if (!end.isRegion || end.number != openRegion->number) {
        error = LinePrefix(openRegionLine) + "region " + std::to_string(openRegion->number) +
                " has no end line";
        return result;
      }
      if (end.start < openRegion->start) {
        error = LinePrefix(line.sourceLine) + "region " + std::to_string(openRegion->number) +
                " ends before it starts";
        return result;
      }
      openRegion->end = end.start;
      KeepEndLineFields(line.text, openRegion);
      openRegion = nullptr;
      continue;
    }
    if (isMarker) {
      // Added to the project before it is read. That is harmless on failure, as the whole project
      // is then thrown away.
      HostMarker* marker = project->AppendMarker();
      bool hasGuid = false;
      if (!readMarker(marker, &hasGuid)) return result;
      // Markers are written from their records; the document keeps one placeholder for where.
      if (!sawMarkers) {
        sawMarkers = true;
        children.push_back(RppNode{"MARKER", false, {}, line.sourceLine});
      }
      if (!hasGuid) marker->guid = MakeGuid(random);
      // Noted on the way, so that the checks and the sort below need not walk the list again.
      inOrder = inOrder && marker->start >= lastStart;
      lastStart = marker->start;
      highestLane = std::max(highestLane, marker->lane);
      // Stays in step with `project->markers`, one entry per marker, so the lane check below can
      // name the line. End lines of regions add nothing.
      markerLines.push_back(line.sourceLine);
      if (marker->isRegion) {
        openRegion = marker;
        openRegionLine = line.sourceLine;
      }
      continue;
    }
    children.push_back(MakeRppNode(lines, i));
    if (head == "RULERLANE") {
      HostRulerLane lane;
      bool hasGuid = false;
      if (!ReadRulerLane(line.sourceLine, t, static_cast<int>(project->lanes.size()) + 1, &lane,
                         &hasGuid, &error)) {
        return result;
      }
      if (!hasGuid) lane.guid = MakeGuid(random);
      project->lanes.push_back(std::move(lane));
      sawLanes = true;
    } else if (head == "PROJOFFS") {
      if (!ReadNumberField(line.sourceLine, t, 1, "start time", &project->timeOffset, &error))
        return result;
    } else if (head == "TIMEMODE") {
      if (!ReadTimeMode(line.sourceLine, t, project.get(), &error)) return result;
    } else if (head == "TEMPO") {
      if (!ReadTempo(line.sourceLine, t, project.get(), &error)) return result;
    } else if (head == "CURSOR") {
      if (!ReadNumberField(line.sourceLine, t, 1, "position", &project->cursor, &error))
        return result;
    } else if (head == "SELECTION" || head == "SELECTION2") {
      double start = 0, end = 0;
      if (!ReadNumberField(line.sourceLine, t, 1, "start", &start, &error) ||
          !ReadNumberField(line.sourceLine, t, 2, "end", &end, &error)) {
        return result;
      }
      // Equal ends are accepted and mean no selection; WriteProjectText adds no line for such a
      // range when the file had none.
      if (end < start) {
        error = LinePrefix(line.sourceLine) + std::string(head) + " ends before it starts";
        return result;
      }
      (head == "SELECTION" ? project->selectionStart : project->loopStart) = start;
      (head == "SELECTION" ? project->selectionEnd : project->loopEnd) = end;
    }
  }
  if (openRegion) {
    error = LinePrefix(openRegionLine) + "region " + std::to_string(openRegion->number) +
            " has no end line";
    return result;
  }
  // Files from before ruler lanes get REAPER's two default lanes.
  if (!sawLanes) project->lanes = MakeDefaultRulerLanes(random);
  // Checked after the loop because lane lines may come later in the file than the markers that use
  // them. Valid lanes run from 0 to laneCount - 1, and the highest lane seen lets the loop be
  // skipped when it fits.
  int laneCount = static_cast<int>(project->lanes.size());
  for (size_t i = 0; highestLane >= laneCount && i < project->markers.size(); ++i) {
    const HostMarker* marker = project->markers[i];
    if (marker->lane >= laneCount) {
      error = "line " + std::to_string(markerLines[i]) + ": " +
              (marker->isRegion ? "region " : "marker ") + std::to_string(marker->number) +
              " lies on ruler lane " + std::to_string(marker->lane) + ", but the project has " +
              std::to_string(laneCount) + " lane(s)";
      return result;
    }
  }
  // Has to wait until the lane check is done, since sorting breaks the match with `markerLines`.
  // Equal positions count as sorted, so such files keep their order.
  if (!inOrder) project->SortMarkers();
  result.project = std::move(project);
  result.ok = true;
  return result;
}

// Gives the whole file in `text`, or false with a message that names the path; after a failure
// `text` is empty. The kind of file is checked on the opened descriptor and not on the path, so
// the file checked is the one that is read.
bool ReadProjectFileBytes(const std::string& path, std::string* text, std::string* error) {
  text->clear();
#ifdef _WIN32
  int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
#else
  // O_NONBLOCK keeps the open from waiting when the path is a pipe with no writer, so the check
  // for a regular file below is reached.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#endif
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = path + " is a folder, not a project file";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = path + " is not a regular file (a device, pipe or socket), so it cannot be a project";
    return false;
  }
  const std::string tooLarge = path + " is larger than 1 GiB, the most a project file may hold";
  if (static_cast<unsigned long long>(info.st_size) > kMaxProjectFileBytes) {
    *error = tooLarge;
    return false;
  }
  // The file may grow while it is read, so the limit holds for what is read too.
  text->resize(static_cast<size_t>(info.st_size) + 1);
  size_t filled = 0;
  while (true) {
    // The buffer starts one byte larger than the file, so an unchanged file of 100 bytes is read
    // into 101 and the next read finds the end without growing it. A growing file doubles the
    // buffer up to one byte past the limit, and filling that last byte proves the file too large.
    if (filled == text->size()) {
      if (text->size() > kMaxProjectFileBytes) {
        text->clear();
        *error = tooLarge;
        return false;
      }
      text->resize(std::min(text->size() * 2, kMaxProjectFileBytes + 1));
    }
    ssize_t got = ::read(fd, text->data() + filled, text->size() - filled);
    // A read broken off by a signal has delivered nothing and is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      text->clear();
      *error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  text->resize(filled);
  return true;
}

// Builds a new document from the old one's order and the current records; `project` isn't changed.
// Lines without a rule below are copied as they stand. `extensionLines` are raw text lines and are
// turned into nodes for the <EXTENSIONS block.
std::string WriteProjectText(const HostProject& project,
                             const std::vector<std::string>& extensionLines) {
  RppDocument out;
  out.lineEnding = project.document.lineEnding;
  out.root.isBlock = true;
  out.root.line = project.document.root.line;
  std::vector<RppNode>& children = out.root.children;

  bool lanesDone = false, markersDone = false, tracksDone = false, extensionsDone = false,
       extStateDone = false;
  const RppNode* extensionsNode = nullptr;
  for (const RppNode& node : project.document.root.children) {
    if (node.isBlock && RppBlockTag(node) == "EXTENSIONS") extensionsNode = &node;
  }

  // Each of these steps first calls the one before it and then runs at most once, which fixes the
  // order as lanes, markers, tracks, extensions, ext state. If a file has markers but no lane
  // lines, the lanes are thus written just ahead of the markers, and a later line of the same kind
  // adds nothing.
  auto emitLanes = [&] {
    if (lanesDone) return;
    lanesDone = true;
    for (size_t i = 0; i < project.lanes.size(); ++i) {
      RppNode node;
      node.line = RulerLaneLine(project.lanes[i], static_cast<int>(i));
      children.push_back(node);
    }
  };
  auto emitMarkers = [&] {
    emitLanes();
    if (markersDone) return;
    markersDone = true;
    children.reserve(children.size() + project.markers.size() * 2);
    for (const HostMarker* marker : project.markers) {
      children.push_back(RppNode{MarkerLine(*marker, false), false, {}, 0});
      if (marker->isRegion) children.push_back(RppNode{MarkerLine(*marker, true), false, {}, 0});
    }
  };
  auto emitTracks = [&] {
    emitMarkers();
    if (tracksDone) return;
    tracksDone = true;
    for (const auto& track : project.tracks) children.push_back(TrackBlock(*track));
  };
  auto emitExtensions = [&] {
    emitTracks();
    if (extensionsDone) return;
    extensionsDone = true;
    std::vector<RppNode> blocks = NodesFromLines(extensionLines);
    // The block is written if the file had one, even an empty one, or if there are lines to put
    // into it. Children kept from the file come first and the new ones follow.
    if (!extensionsNode && blocks.empty()) return;
    RppNode container;
    container.isBlock = true;
    container.line = "<EXTENSIONS";
    if (extensionsNode) container.children = extensionsNode->children;
    for (RppNode& block : blocks) container.children.push_back(std::move(block));
    children.push_back(std::move(container));
  };
  auto emitExtState = [&] {
    emitExtensions();
    if (extStateDone) return;
    extStateDone = true;
    RppNode block = ExtStateBlock(project.extState);
    if (!block.children.empty()) children.push_back(std::move(block));
  };

  bool hasOffset = false, hasTimeMode = false, hasCursor = false, hasSelection = false,
       hasLoop = false;
  for (const RppNode& node : project.document.root.children) {
    const std::string tag = RppBlockTag(node);
    // Only the first token says what a line is; the lines rewritten here are taken apart no
    // further than their modelled fields.
    const std::string head(node.isBlock ? std::string_view() : FirstRppToken(node.line));
    if (head == "RULERLANE") {
      emitLanes();
    } else if (head == "MARKER") {
      emitMarkers();
    } else if (tag == "TRACK") {
      emitTracks();
    } else if (tag == "EXTENSIONS") {
      emitExtensions();
    } else if (tag == "EXTSTATE") {
      emitExtState();
    } else if (tag == "PROJBAY") {
      // Markers that the old file didn't have, or had further down, are written before this block.
      emitMarkers();
      children.push_back(node);
    } else if (head == "PROJOFFS") {
      hasOffset = true;
      children.push_back(
          RppNode{"PROJOFFS " + FormatRppNumber(project.timeOffset) + FieldsFrom(node.line, 2),
                  false,
                  {},
                  0});
    } else if (head == "TIMEMODE") {
      hasTimeMode = true;
      constexpr size_t kFields = 6;
      std::vector<std::string> t =
          TokenizeRppLine(std::string_view(node.line).substr(0, RppFieldStart(node.line, kFields)));
      std::vector<std::string> defaults = {"TIMEMODE", "1", "5", "-1", "30", "0"};
      // Fills a short line up to six fields, so that indexes 2, 4 and 5 exist. For a rate of 25
      // with mode 0, "TIMEMODE 1" becomes "TIMEMODE 1 2 -1 25 0".
      for (size_t i = t.size(); i < defaults.size(); ++i) t.push_back(defaults[i]);
      // If no preset fits the rate, the old number stays. The explicit rate in fields 4 and 5 is
      // written as well and overrides the preset when the file is read.
      for (const auto& p : kTimeModePresets) {
        if (p.base == project.frameBase && p.drop == project.frameDrop) {
          t[2] = std::to_string(p.preset);
        }
      }
      t[4] = std::to_string(project.frameBase);
      t[5] = std::to_string(project.frameDrop);
      children.push_back(RppNode{JoinRppTokens(t) + FieldsFrom(node.line, kFields), false, {}, 0});
    } else if (head == "CURSOR") {
      hasCursor = true;
      children.push_back(RppNode{
          "CURSOR " + FormatRppNumber(project.cursor) + FieldsFrom(node.line, 2), false, {}, 0});
    } else if (head == "SELECTION" || head == "SELECTION2") {
      bool loop = head == "SELECTION2";
      (loop ? hasLoop : hasSelection) = true;
      children.push_back(
          RppNode{head + " " + FormatRppNumber(loop ? project.loopStart : project.selectionStart) +
                      " " + FormatRppNumber(loop ? project.loopEnd : project.selectionEnd) +
                      FieldsFrom(node.line, 3),
                  false,
                  {},
                  0});
    } else {
      children.push_back(node);
    }
  }
  // Writes whatever the old document had no place for. Through the chain of calls this one reaches
  // all five kinds.
  emitExtState();

  // Values the old document has no line for get one only if they differ from the plain case:
  // offset or cursor 0, 30 frames without drop, an empty range. An untouched project thus gains no
  // lines.
  std::vector<RppNode> missing;
  if (!hasOffset && project.timeOffset != 0) {
    missing.push_back(
        RppNode{"PROJOFFS " + FormatRppNumber(project.timeOffset) + " 0 0", false, {}, 0});
  }
  if (!hasTimeMode && (project.frameBase != 30 || project.frameDrop != 0)) {
    missing.push_back(RppNode{"TIMEMODE 1 -1 -1 " + std::to_string(project.frameBase) + " " +
                                  std::to_string(project.frameDrop),
                              false,
                              {},
                              0});
  }
  if (!hasCursor && project.cursor != 0) {
    missing.push_back(RppNode{"CURSOR " + FormatRppNumber(project.cursor), false, {}, 0});
  }
  if (!hasSelection && project.selectionEnd != project.selectionStart) {
    missing.push_back(RppNode{"SELECTION " + FormatRppNumber(project.selectionStart) + " " +
                                  FormatRppNumber(project.selectionEnd),
                              false,
                              {},
                              0});
  }
  if (!hasLoop && project.loopEnd != project.loopStart) {
    missing.push_back(RppNode{
        "SELECTION2 " + FormatRppNumber(project.loopStart) + " " + FormatRppNumber(project.loopEnd),
        false,
        {},
        0});
  }
  // Put in front of everything else, in the order they were collected, so these settings come
  // before lanes, markers and tracks.
  children.insert(children.begin(), missing.begin(), missing.end());
  return WriteRpp(out);
}

// Takes three bytes at a time as a 24-bit number and writes it as four 6-bit digits. A rest of one
// or two bytes is padded with '=': "Hi" is 0x486900, whose digits 18, 6 and 36 give "SGk=". Empty
// input gives an empty string.
std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because the size is unsigned: size - 2 would wrap round for inputs of
  // fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Blanks and line ends are skipped and the closing '=' may be missing, but a digit after '=' is
// refused. On failure `bytes` may hold what was decoded so far, so callers must go by the result.
bool TryDecodeBase64(std::string_view text, std::string* bytes) {
  bytes->clear();
  unsigned buffer = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else if (c == '=') {
      padding = true;
      continue;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      continue;
    } else {
      return false;
    }
    if (padding) return false;
    // The buffer is not cleared between groups. Old bits are shifted out at the top, which is well
    // defined for an unsigned value, and only the 8 bits just above the unused ones are taken.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes->push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // "SGk=" has three digits, 18 bits, which give 2 bytes and leave 2 bits over. A single digit in
  // the last group would leave 6, too few for a byte, so such a text is refused as cut off.
  return bits < 6;
}

}  // namespace vlt3::host
