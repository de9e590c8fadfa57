#include "host_project.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace vlt3::host {
namespace {

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digit values by byte, -1 for the rest; a table, as GUIDs are random text.
struct HexTable {
  signed char value[256];
  constexpr HexTable() : value() {
    for (int i = 0; i < 256; ++i)
      value[i] = static_cast<signed char>(HexValue(static_cast<char>(i)));
  }
};
constexpr HexTable kHex;

unsigned char UpperAsciiByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

template <typename T>
std::unique_ptr<T> ReuseOrMake(std::vector<std::unique_ptr<T>>& pool, const GUID& guid) {
  for (auto& item : pool) {
    if (item && item->guid == guid) return std::move(item);
  }
  return std::make_unique<T>();
}

}  // namespace

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::equal(a.Data4, a.Data4 + 8, b.Data4);
}

std::string FormatGuid(const GUID& g) {
  char text[64];
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

bool TryParseGuid(std::string_view text, GUID* guid) {
  // {8-4-4-4-12}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  unsigned char bytes[16];
  size_t count = 0;
  for (size_t i = 1; i + 1 < text.size();) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    int high = kHex.value[static_cast<unsigned char>(text[i])];
    int low = kHex.value[static_cast<unsigned char>(text[i + 1])];
    if (high < 0 || low < 0) return false;
    bytes[count++] = static_cast<unsigned char>(high * 16 + low);
    i += 2;
  }
  GUID parsed{};
  parsed.Data1 = (static_cast<unsigned>(bytes[0]) << 24) | (static_cast<unsigned>(bytes[1]) << 16) |
                 (static_cast<unsigned>(bytes[2]) << 8) | bytes[3];
  parsed.Data2 = static_cast<unsigned short>((bytes[4] << 8) | bytes[5]);
  parsed.Data3 = static_cast<unsigned short>((bytes[6] << 8) | bytes[7]);
  for (size_t i = 0; i < 8; ++i) parsed.Data4[i] = bytes[8 + i];
  *guid = parsed;
  return true;
}

bool ExtStateNameLess::operator()(std::string_view a, std::string_view b) const {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    unsigned char x = UpperAsciiByte(a[i]);
    unsigned char y = UpperAsciiByte(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(UpperAsciiByte(c));
  return upper;
}

GUID MakeGuid(std::mt19937_64& random) {
  GUID guid{};
  uint64_t a = random();
  uint64_t b = random();
  guid.Data1 = static_cast<unsigned int>(a >> 32);
  guid.Data2 = static_cast<unsigned short>(a >> 16);
  guid.Data3 = static_cast<unsigned short>((a & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<unsigned char>(b >> (i * 8));
  guid.Data4[0] = static_cast<unsigned char>((guid.Data4[0] & 0x3F) | 0x80);
  return guid;
}

ProjectSnapshot HostProject::TakeSnapshot() const {
  ProjectSnapshot snapshot;
  snapshot.tracks.reserve(tracks.size());
  for (const auto& track : tracks) snapshot.tracks.push_back(*track);
  snapshot.markers.reserve(markers.size());
  for (const auto& marker : markers) snapshot.markers.push_back(*marker);
  snapshot.lanes = lanes;
  snapshot.timeOffset = timeOffset;
  snapshot.frameBase = frameBase;
  snapshot.frameDrop = frameDrop;
  snapshot.selectionStart = selectionStart;
  snapshot.selectionEnd = selectionEnd;
  snapshot.loopStart = loopStart;
  snapshot.loopEnd = loopEnd;
  return snapshot;
}

void HostProject::RestoreSnapshot(const ProjectSnapshot& snapshot) {
  // Objects that survive keep their handles, as REAPER's do across undo.
  std::vector<std::unique_ptr<HostTrack>> oldTracks = std::move(tracks);
  tracks.clear();
  for (const HostTrack& saved : snapshot.tracks) {
    auto track = ReuseOrMake(oldTracks, saved.guid);
    *track = saved;
    tracks.push_back(std::move(track));
  }
  std::vector<std::unique_ptr<HostMarker>> oldMarkers = std::move(markers);
  markers.clear();
  for (const HostMarker& saved : snapshot.markers) {
    auto marker = ReuseOrMake(oldMarkers, saved.guid);
    *marker = saved;
    markers.push_back(std::move(marker));
  }
  lanes = snapshot.lanes;
  timeOffset = snapshot.timeOffset;
  frameBase = snapshot.frameBase;
  frameDrop = snapshot.frameDrop;
  selectionStart = snapshot.selectionStart;
  selectionEnd = snapshot.selectionEnd;
  loopStart = snapshot.loopStart;
  loopEnd = snapshot.loopEnd;
}

void HostProject::SortMarkers() {
  auto earlier = [](const auto& a, const auto& b) { return a->start < b->start; };
  if (std::is_sorted(markers.begin(), markers.end(), earlier)) return;
  std::stable_sort(markers.begin(), markers.end(), earlier);
}

int HostProject::FindMarkerIndex(const HostMarker* marker) const {
  for (size_t i = 0; i < markers.size(); ++i) {
    if (markers[i].get() == marker) return static_cast<int>(i);
  }
  return -1;
}

int HostProject::FindTrackIndex(const HostTrack* track) const {
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].get() == track) return static_cast<int>(i);
  }
  return -1;
}

bool HostProject::IsMarkerNumberUsed(bool isRegion, int number, const HostMarker* except) const {
  for (const auto& marker : markers) {
    if (marker.get() != except && marker->isRegion == isRegion && marker->number == number) {
      return true;
    }
  }
  return false;
}

int HostProject::NextFreeMarkerNumber(bool isRegion) const {
  int number = 1;
  while (IsMarkerNumberUsed(isRegion, number, nullptr)) ++number;
  return number;
}

double HostProject::FrameRate(bool* dropFrame) const {
  if (dropFrame) *dropFrame = frameDrop == 1;
  if (frameBase <= 0) return 30;
  if (frameDrop != 0) return frameBase * 1000.0 / 1001.0;
  return frameBase;
}

void HostProject::MarkChanged() {
  dirty = true;
  ++changeCount;
}

std::unique_ptr<HostProject> MakeEmptyProject(std::mt19937_64& random, std::string_view version) {
  auto project = std::make_unique<HostProject>();
  RppNode& root = project->document.root;
  root.isBlock = true;
  root.line = "<REAPER_PROJECT 0.1 \"" + std::string(version) + "\" " +
              std::to_string(static_cast<long long>(std::time(nullptr)));
  for (const char* line : {"RIPPLE 0", "PROJOFFS 0 0 0", "TIMEMODE 1 5 -1 30 0 0 -1", "CURSOR 0",
                           "SMPTESYNC 0 30 100 40 1000 300 0 0 1 0 0", "TEMPO 120 4 4",
                           "SELECTION 0 0", "SELECTION2 0 0", "RULERHEIGHT 86 86"}) {
    RppNode node;
    node.line = line;
    root.children.push_back(node);
  }
  project->lanes = MakeDefaultRulerLanes(random);
  return project;
}

std::vector<HostRulerLane> MakeDefaultRulerLanes(std::mt19937_64& random) {
  HostRulerLane markerLane;
  markerLane.guid = MakeGuid(random);
  markerLane.defaultFor = 1;
  HostRulerLane regionLane;
  regionLane.guid = MakeGuid(random);
  regionLane.defaultFor = 2;
  return {markerLane, regionLane};
}

}  // namespace vlt3::host
