#include "project_file.h"

#include <algorithm>

namespace vlt3::host {
namespace {

constexpr size_t kBase64LineLength = 128;

struct FrameRatePreset {
  int preset;
  int base;
  int drop;
};
constexpr FrameRatePreset kTimeModePresets[] = {{0, 24, 2}, {1, 24, 0}, {2, 25, 0}, {3, 30, 1},
                                                {4, 30, 2}, {5, 30, 0}, {6, 75, 0}, {7, 48, 0},
                                                {8, 50, 0}, {9, 60, 0}};

std::string LinePrefix(const RppNode& node) {
  return "line " + std::to_string(node.sourceLine) + ": ";
}

std::string JoinTokens(const std::vector<std::string>& tokens) {
  std::string line;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) line += ' ';
    line += tokens[i];
  }
  return line;
}

bool ReadMarkerLine(const RppNode& node, const std::vector<std::string>& t, HostMarker* marker,
                    int* flags, std::string* error) {
  if (t.size() < 5) {
    *error = LinePrefix(node) + "MARKER needs an index, a position, a name and flags";
    return false;
  }
  if (!TryParseRppInt(t[1], &marker->number)) {
    *error = LinePrefix(node) + "MARKER index is not a whole number: '" + t[1] + "'";
    return false;
  }
  if (!TryParseRppDouble(t[2], &marker->start)) {
    *error = LinePrefix(node) + "MARKER position is not a number: '" + t[2] + "'";
    return false;
  }
  marker->end = marker->start;
  marker->name = t[3];
  if (!TryParseRppInt(t[4], flags)) {
    *error = LinePrefix(node) + "MARKER flags are not a whole number: '" + t[4] + "'";
    return false;
  }
  marker->isRegion = (*flags & 1) != 0;
  marker->selected = (*flags & 8) != 0;
  marker->hidden = (*flags & 16) != 0;
  if (t.size() > 5 && !TryParseRppInt(t[5], &marker->color)) {
    *error = LinePrefix(node) + "MARKER colour is not a whole number: '" + t[5] + "'";
    return false;
  }
  if (t.size() > 7) marker->colorOrder = t[7];
  if (t.size() > 8 && !TryParseGuid(t[8], &marker->guid)) {
    *error = LinePrefix(node) + "MARKER GUID is malformed: '" + t[8] + "'";
    return false;
  }
  if (t.size() > 10 && !TryParseRppInt(t[10], &marker->lane)) {
    *error = LinePrefix(node) + "MARKER lane is not a whole number: '" + t[10] + "'";
    return false;
  }
  if (marker->lane < 0) {
    *error = LinePrefix(node) + "MARKER lane is negative: '" + t[10] + "'";
    return false;
  }
  return true;
}

bool ReadRulerLane(const RppNode& node, const std::vector<std::string>& t, HostRulerLane* lane,
                   std::string* error) {
  int index = 0;
  int flags = 0;
  if (t.size() < 3 || !TryParseRppInt(t[1], &index) || !TryParseRppInt(t[2], &flags)) {
    *error = LinePrefix(node) + "RULERLANE needs a whole-number index and flags";
    return false;
  }
  lane->hidden = (flags & 1) != 0;
  lane->locked = (flags & 2) != 0;
  lane->defaultFor = (flags >> 2) & 3;
  if (t.size() > 3) lane->name = t[3];
  if (t.size() > 4 && !TryParseRppInt(t[4], &lane->color)) {
    *error = LinePrefix(node) + "RULERLANE colour is not a whole number: '" + t[4] + "'";
    return false;
  }
  if (t.size() > 5 && !TryParseRppInt(t[5], &lane->timebase)) {
    *error = LinePrefix(node) + "RULERLANE timebase is not a whole number: '" + t[5] + "'";
    return false;
  }
  for (size_t i = 6; i < t.size(); ++i) {
    GUID guid{};
    if (i == 7 && TryParseGuid(t[i], &guid)) {
      lane->guid = guid;
      continue;
    }
    lane->extraFields.push_back(t[i]);
  }
  return true;
}

bool ReadTrack(const RppNode& block, HostTrack* track, std::mt19937_64& random) {
  std::vector<std::string> head = TokenizeRppLine(block.line);
  bool hasGuid = head.size() > 1 && TryParseGuid(head[1], &track->guid);
  for (const RppNode& child : block.children) {
    if (child.isBlock) continue;
    std::vector<std::string> t = TokenizeRppLine(child.line);
    if (t.empty()) continue;
    if (t[0] == "NAME") {
      track->name = t.size() > 1 ? t[1] : "";
    } else if (t[0] == "SEL") {
      int sel = 0;
      track->selected = t.size() > 1 && TryParseRppInt(t[1], &sel) && (sel & 1) != 0;
    } else if (t[0] == "TRACKID" && !hasGuid) {
      hasGuid = t.size() > 1 && TryParseGuid(t[1], &track->guid);
    }
  }
  if (!hasGuid) track->guid = MakeGuid(random);
  track->block = block;
  return true;
}

bool ReadExtState(const RppNode& block, ExtStateMap* state, std::string* error) {
  for (const RppNode& section : block.children) {
    if (!section.isBlock) continue;
    std::string sectionName = RppBlockTag(section);
    auto& keys = (*state)[sectionName];
    for (const RppNode& entry : section.children) {
      if (entry.isBlock) {
        std::vector<std::string> t = TokenizeRppLine(entry.line);
        if (RppBlockTag(entry) != "BIN" || t.size() < 2) continue;
        std::string text;
        for (const RppNode& line : entry.children) text += line.line;
        std::string value;
        if (!TryDecodeBase64(text, &value)) {
          *error = LinePrefix(entry) + "ext-state value " + sectionName + "/" + t[1] +
                   " is not valid base64";
          return false;
        }
        keys[t[1]] = value;
        continue;
      }
      std::vector<std::string> t = TokenizeRppLine(entry.line);
      if (t.empty()) continue;
      std::string value;
      if (t.size() == 2) {
        value = t[1];
      } else if (t.size() > 2) {
        size_t keyEnd = entry.line.find(' ');
        size_t valueStart = entry.line.find_first_not_of(' ', keyEnd);
        value = entry.line.substr(valueStart);
      }
      keys[t[0]] = value;
    }
  }
  return true;
}

void ApplyTimeMode(const std::vector<std::string>& t, HostProject* project) {
  int value = 0;
  if (t.size() > 1 && TryParseRppInt(t[1], &value)) project->rulerMode = value;
  int preset = -1;
  if (t.size() > 2 && TryParseRppInt(t[2], &preset)) {
    for (const auto& p : kTimeModePresets) {
      if (p.preset == preset) {
        project->frameBase = p.base;
        project->frameDrop = p.drop;
      }
    }
  }
  if (t.size() > 4 && TryParseRppInt(t[4], &value) && value > 0) {
    project->frameBase = value;
    project->frameDrop = 0;
    if (t.size() > 5 && TryParseRppInt(t[5], &value)) project->frameDrop = value;
  }
}

std::string MarkerLine(const HostMarker& m, bool endLine) {
  int flags = (m.isRegion ? 1 : 0) | (m.selected ? 8 : 0) | (m.hidden ? 16 : 0);
  std::vector<std::string> t = {"MARKER", std::to_string(m.number),
                                FormatRppNumber(endLine ? m.end : m.start),
                                endLine ? "\"\"" : QuoteRppToken(m.name), std::to_string(flags)};
  if (!endLine) {
    t.push_back(std::to_string(m.color));
    t.push_back("1");
    t.push_back(m.colorOrder.empty() ? "B" : QuoteRppToken(m.colorOrder));
    t.push_back(FormatGuid(m.guid));
    t.push_back("0");
    if (m.lane != 0) t.push_back(std::to_string(m.lane));
  }
  return JoinTokens(t);
}

std::string RulerLaneLine(const HostRulerLane& lane, int index) {
  int flags = (lane.hidden ? 1 : 0) | (lane.locked ? 2 : 0) | ((lane.defaultFor & 3) << 2);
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

RppNode TrackBlock(const HostTrack& track) {
  RppNode block = track.block;
  std::string guid = FormatGuid(track.guid);
  block.isBlock = true;
  block.line = "<TRACK " + guid;
  bool hasName = false, hasSel = false, hasId = false;
  for (RppNode& child : block.children) {
    if (child.isBlock) continue;
    std::vector<std::string> t = TokenizeRppLine(child.line);
    if (t.empty()) continue;
    if (t[0] == "NAME" && !hasName) {
      child.line = "NAME " + QuoteRppToken(track.name);
      hasName = true;
    } else if (t[0] == "SEL" && !hasSel) {
      int sel = 0;
      if (t.size() > 1) TryParseRppInt(t[1], &sel);
      sel = track.selected ? (sel | 1) : (sel & ~1);
      child.line = "SEL " + std::to_string(sel);
      hasSel = true;
    } else if (t[0] == "TRACKID" && !hasId) {
      child.line = "TRACKID " + guid;
      hasId = true;
    }
  }
  auto insertAt = [&](size_t index, std::string line) {
    RppNode node;
    node.line = std::move(line);
    block.children.insert(block.children.begin() + static_cast<long>(index), node);
  };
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
    if (keys.empty()) continue;
    RppNode sectionNode;
    sectionNode.isBlock = true;
    sectionNode.line = "<" + UpperAscii(section);
    for (const auto& [key, value] : keys) {
      bool allQuotes = value.find('"') != std::string::npos &&
                       value.find('\'') != std::string::npos &&
                       value.find('`') != std::string::npos;
      bool multiLine = value.find_first_of("\r\n") != std::string::npos;
      bool edgeBlank = !value.empty() && (value.back() == ' ' || value.back() == '\t');
      RppNode entry;
      if (multiLine || allQuotes || edgeBlank) {
        entry.isBlock = true;
        entry.line = "<BIN " + QuoteRppToken(UpperAscii(key));
        std::string encoded = EncodeBase64(value);
        for (size_t i = 0; i < encoded.size(); i += kBase64LineLength) {
          RppNode line;
          line.line = encoded.substr(i, kBase64LineLength);
          entry.children.push_back(line);
        }
      } else {
        entry.line = QuoteRppToken(UpperAscii(key)) + " " + QuoteRppToken(value);
      }
      sectionNode.children.push_back(entry);
    }
    block.children.push_back(sectionNode);
  }
  return block;
}

}  // namespace

std::vector<RppNode> NodesFromLines(const std::vector<std::string>& lines) {
  RppNode holder;
  std::vector<RppNode*> stack = {&holder};
  for (const std::string& raw : lines) {
    size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    std::string line = raw.substr(start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line == ">") {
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

ProjectFileReadResult ReadProjectDocument(RppDocument document, std::mt19937_64& random) {
  ProjectFileReadResult result;
  auto project = std::make_unique<HostProject>();
  project->lanes.clear();
  std::vector<RppNode>& children = document.root.children;
  std::vector<RppNode> kept;
  kept.reserve(children.size());
  HostMarker* openRegion = nullptr;
  const RppNode* openRegionNode = nullptr;
  bool sawLanes = false;

  for (size_t i = 0; i < children.size(); ++i) {
    RppNode& node = children[i];
    std::vector<std::string> t = TokenizeRppLine(node.line);
    std::string head = t.empty() ? "" : t[0];
    if (openRegion && head != "MARKER") {
      result.error = LinePrefix(*openRegionNode) + "region " + std::to_string(openRegion->number) +
                     " has no end line";
      return result;
    }
    if (head == "MARKER") {
      HostMarker marker;
      int flags = 0;
      if (!ReadMarkerLine(node, t, &marker, &flags, &result.error)) return result;
      if (openRegion) {
        if (!marker.isRegion || marker.number != openRegion->number) {
          result.error = LinePrefix(*openRegionNode) + "region " +
                         std::to_string(openRegion->number) + " has no end line";
          return result;
        }
        if (marker.start < openRegion->start) {
          result.error = LinePrefix(node) + "region " + std::to_string(openRegion->number) +
                         " ends before it starts";
          return result;
        }
        openRegion->end = marker.start;
        openRegion = nullptr;
        kept.push_back(std::move(node));
        continue;
      }
      if (t.size() <= 8) marker.guid = MakeGuid(random);
      project->markers.push_back(std::make_unique<HostMarker>(marker));
      if (marker.isRegion) {
        openRegion = project->markers.back().get();
        openRegionNode = &node;
      }
      kept.push_back(std::move(node));
    } else if (head == "RULERLANE") {
      HostRulerLane lane;
      if (!ReadRulerLane(node, t, &lane, &result.error)) return result;
      if (lane.guid == GUID{}) lane.guid = MakeGuid(random);
      project->lanes.push_back(lane);
      sawLanes = true;
      kept.push_back(std::move(node));
    } else if (head == "PROJOFFS") {
      if (t.size() > 1) TryParseRppDouble(t[1], &project->timeOffset);
      kept.push_back(std::move(node));
    } else if (head == "TIMEMODE") {
      ApplyTimeMode(t, project.get());
      kept.push_back(std::move(node));
    } else if (head == "TEMPO") {
      if (t.size() > 1) TryParseRppDouble(t[1], &project->tempo);
      if (t.size() > 2) TryParseRppInt(t[2], &project->timeSignatureNum);
      if (t.size() > 3) TryParseRppInt(t[3], &project->timeSignatureDenom);
      if (project->tempo <= 0) project->tempo = 120;
      if (project->timeSignatureNum <= 0) project->timeSignatureNum = 4;
      if (project->timeSignatureDenom <= 0) project->timeSignatureDenom = 4;
      kept.push_back(std::move(node));
    } else if (head == "CURSOR") {
      if (t.size() > 1) TryParseRppDouble(t[1], &project->cursor);
      kept.push_back(std::move(node));
    } else if (head == "SELECTION" || head == "SELECTION2") {
      double start = 0, end = 0;
      if (t.size() > 2 && TryParseRppDouble(t[1], &start) && TryParseRppDouble(t[2], &end)) {
        (head == "SELECTION" ? project->selectionStart : project->loopStart) = start;
        (head == "SELECTION" ? project->selectionEnd : project->loopEnd) = end;
      }
      kept.push_back(std::move(node));
    } else if (node.isBlock && RppBlockTag(node) == "TRACK") {
      auto track = std::make_unique<HostTrack>();
      ReadTrack(node, track.get(), random);
      project->tracks.push_back(std::move(track));
      kept.push_back(std::move(node));
    } else if (node.isBlock && RppBlockTag(node) == "EXTSTATE") {
      if (!ReadExtState(node, &result.fileExtState, &result.error)) return result;
      kept.push_back(std::move(node));
    } else {
      kept.push_back(std::move(node));
    }
  }
  if (openRegion) {
    result.error = LinePrefix(*openRegionNode) + "region " + std::to_string(openRegion->number) +
                   " has no end line";
    return result;
  }
  // What the tracks hold now lives in their records; the document keeps one placeholder each.
  for (RppNode& node : kept) {
    if (node.isBlock && RppBlockTag(node) == "TRACK") node.children.clear();
  }
  children = std::move(kept);
  // Files from before ruler lanes get REAPER's two default lanes.
  if (!sawLanes) project->lanes = MakeDefaultRulerLanes(random);
  int laneCount = static_cast<int>(project->lanes.size());
  for (const auto& marker : project->markers) {
    if (marker->lane >= laneCount) {
      result.error = "marker " + std::to_string(marker->number) + " lies on ruler lane " +
                     std::to_string(marker->lane) + ", but the project has " +
                     std::to_string(laneCount) + " lane(s)";
      return result;
    }
  }
  project->SortMarkers();
  project->document = std::move(document);
  result.project = std::move(project);
  result.ok = true;
  return result;
}

ProjectFileReadResult ReadProjectText(std::string_view text, std::mt19937_64& random) {
  RppParseResult parsed = ParseRpp(text);
  if (!parsed.ok) {
    ProjectFileReadResult result;
    result.error = parsed.error;
    return result;
  }
  return ReadProjectDocument(std::move(parsed.document), random);
}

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
    for (const auto& marker : project.markers) {
      RppNode node;
      node.line = MarkerLine(*marker, false);
      children.push_back(node);
      if (marker->isRegion) {
        node.line = MarkerLine(*marker, true);
        children.push_back(node);
      }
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
    std::string tag = RppBlockTag(node);
    std::vector<std::string> t =
        node.isBlock ? std::vector<std::string>{} : TokenizeRppLine(node.line);
    std::string head = t.empty() ? "" : t[0];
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
      emitMarkers();
      children.push_back(node);
    } else if (head == "PROJOFFS") {
      hasOffset = true;
      if (t.size() < 2) t.resize(2);
      t[1] = FormatRppNumber(project.timeOffset);
      children.push_back(RppNode{JoinTokens(t), false, {}, 0});
    } else if (head == "TIMEMODE") {
      hasTimeMode = true;
      std::vector<std::string> defaults = {"TIMEMODE", "1", "5", "-1", "30", "0"};
      for (size_t i = t.size(); i < defaults.size(); ++i) t.push_back(defaults[i]);
      for (const auto& p : kTimeModePresets) {
        if (p.base == project.frameBase && p.drop == project.frameDrop) {
          t[2] = std::to_string(p.preset);
        }
      }
      t[4] = std::to_string(project.frameBase);
      t[5] = std::to_string(project.frameDrop);
      children.push_back(RppNode{JoinTokens(t), false, {}, 0});
    } else if (head == "CURSOR") {
      hasCursor = true;
      children.push_back(RppNode{"CURSOR " + FormatRppNumber(project.cursor), false, {}, 0});
    } else if (head == "SELECTION" || head == "SELECTION2") {
      bool loop = head == "SELECTION2";
      (loop ? hasLoop : hasSelection) = true;
      children.push_back(
          RppNode{head + " " + FormatRppNumber(loop ? project.loopStart : project.selectionStart) +
                      " " + FormatRppNumber(loop ? project.loopEnd : project.selectionEnd),
                  false,
                  {},
                  0});
    } else {
      children.push_back(node);
    }
  }
  emitExtState();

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
  children.insert(children.begin(), missing.begin(), missing.end());
  return WriteRpp(out);
}

std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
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
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes->push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return bits < 6;
}

}  // namespace vlt3::host
