/*
 * Holds the editing and lookup logic of the simulated project, along with GUID text conversion,
 * undo snapshots and the making of an empty project. The marker list holds pointers to records
 * owned by markerStore, and markerIndex answers searches by handle, GUID and number. Inserting,
 * erasing, moving and renumbering through the project's methods keep that index in step. Appending
 * is noticed by the changed length, while code that edits entries in place must call
 * InvalidateMarkerIndex. Snapshots copy tracks and markers by value, and restoring matches them to
 * live objects by GUID.
 */
#include "host_project.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vlt3::host {
namespace {

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte two hex digits make, by the pair's two bytes (first one high), -1 for pairs that are
// not two hex digits; a table, as files hold a GUID on every marker line.
struct HexPairTable {
  // Wider than a byte so that -1 stays apart from 255. "4F" has the bytes 0x34 and 0x46, so
  // value[0x3446] is 0x4F.
  short value[1 << 16];
  constexpr HexPairTable() : value() {
    for (int high = 0; high < 256; ++high) {
      for (int low = 0; low < 256; ++low) {
        const int h = HexValue(static_cast<char>(high));
        const int l = HexValue(static_cast<char>(low));
        value[(high << 8) | low] = static_cast<short>(h < 0 || l < 0 ? -1 : (h << 4) | l);
      }
    }
  }
};
constexpr HexPairTable kHexPairs;

// Done by hand so that the locale plays no part and the bytes of UTF-8 sequences pass unchanged.
unsigned char UpperAsciiByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// Moving an item out leaves a null in the pool, so two saved tracks with the same GUID get two
// different objects.
std::unique_ptr<HostTrack> ReuseOrMake(std::vector<std::unique_ptr<HostTrack>>& pool,
                                       const GUID& guid) {
  for (auto& item : pool) {
    if (item && item->guid == guid) return std::move(item);
  }
  return std::make_unique<HostTrack>();
}

constexpr size_t kMarkerBlockRecords = 64;

}  // namespace

#ifndef _WIN32
bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::equal(a.Data4, a.Data4 + 8, b.Data4);
}
#endif

std::string FormatGuid(const GUID& g) {
  // {8-4-4-4-12} in upper-case hex digits, written directly: files hold one per marker.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "{00000000-0000-0000-0000-000000000000}";
  // Fills from the last digit backwards, leaving leading zeros in place: put(10, 0x2F, 4) writes
  // "002F".
  auto put = [&](size_t at, unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
      text[at + static_cast<size_t>(i)] = kDigits[value & 15];
      value >>= 4;
    }
  };
  put(1, g.Data1, 8);
  put(10, g.Data2, 4);
  put(15, g.Data3, 4);
  static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) put(kByteAt[i], g.Data4[i], 2);
  return text;
}

bool TryParseGuid(std::string_view text, GUID* guid) {
  // {8-4-4-4-12}
  if (text.size() != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
      text[24] != '-' || text[37] != '}') {
    return false;
  }
  int invalid = 0;  // turns negative when a pair holds a byte that is no hex digit
  auto byteAt = [&](size_t at) {
    const int value =
        kHexPairs.value[(static_cast<unsigned>(static_cast<unsigned char>(text[at])) << 8) |
                        static_cast<unsigned char>(text[at + 1])];
    // -1 has every bit set, so one bad pair keeps invalid negative through the later ORs, and a
    // single test at the end covers all 16 pairs.
    invalid |= value;
    return static_cast<unsigned>(value & 0xFF);
  };
  const unsigned data1 = (byteAt(1) << 24) | (byteAt(3) << 16) | (byteAt(5) << 8) | byteAt(7);
  const unsigned data2 = (byteAt(10) << 8) | byteAt(12);
  const unsigned data3 = (byteAt(15) << 8) | byteAt(17);
  static constexpr size_t kData4At[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  // Gathered in a whole number: bytes stored one by one and read back at once would stall.
  uint64_t data4 = 0;
  for (size_t at : kData4At) data4 = (data4 << 8) | byteAt(at);
  // Nothing is written to *guid before this test, so a failed parse leaves the caller's value as
  // it was.
  if (invalid < 0) return false;
  guid->Data1 = data1;
  guid->Data2 = static_cast<unsigned short>(data2);
  guid->Data3 = static_cast<unsigned short>(data3);
  // The first pair read sits in the top byte, so index 0 shifts by 56 and index 7 by 0.
  for (size_t i = 0; i < 8; ++i) guid->Data4[i] = static_cast<unsigned char>(data4 >> (56 - 8 * i));
  return true;
}

// Names that differ only in ASCII case compare as equal, so a map holds them as one key. When one
// name is a prefix of the other, the shorter comes first: "Key" before "key2".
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

// Takes two draws from the generator, so the same seed and order of calls give the same GUIDs.
GUID MakeGuid(std::mt19937_64& random) {
  GUID guid{};
  uint64_t a = random();
  uint64_t b = random();
  guid.Data1 = static_cast<unsigned int>(a >> 32);
  guid.Data2 = static_cast<unsigned short>(a >> 16);
  guid.Data3 = static_cast<unsigned short>((a & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<unsigned char>(b >> (i * 8));
  // Sets the top two bits to 10, the variant that goes with version 4: 0xFF becomes 0xBF.
  guid.Data4[0] = static_cast<unsigned char>((guid.Data4[0] & 0x3F) | 0x80);
  return guid;
}

// Later edits to the project don't reach the copies. Tempo, cursor and ext-state are not part of a
// snapshot, so restoring one leaves them alone.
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
  std::vector<HostMarker*> oldMarkers = std::move(markers);
  markers.clear();
  for (const HostMarker& saved : snapshot.markers) {
    HostMarker* marker = nullptr;
    for (HostMarker*& old : oldMarkers) {
      if (old && old->guid == saved.guid) {
        marker = old;
        // Marks the record as claimed: a second saved marker with the same GUID takes another one,
        // and the release loop below skips it.
        old = nullptr;
        break;
      }
    }
    if (!marker) marker = markerStore.Make();
    *marker = saved;
    markers.push_back(marker);
  }
  for (HostMarker* old : oldMarkers) {
    if (old) markerStore.Release(old);
  }
  // Needed even when the number of markers is unchanged, since EnsureMarkerIndex notices only a
  // different length.
  InvalidateMarkerIndex();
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
  // A list already in order keeps its index, which spares the next lookup a rebuild.
  if (std::is_sorted(markers.begin(), markers.end(), earlier)) return;
  std::stable_sort(markers.begin(), markers.end(), earlier);
  InvalidateMarkerIndex();
}

namespace {

int KindSlot(bool isRegion) { return isRegion ? 1 : 0; }

// Numbers are counted, as several markers may share one. With 1, 2 and 4 in use firstFree is 3;
// counting 3 moves it past 4 to 5.
void CountNumber(HostMarkerIndex& index, bool isRegion, int number) {
  const int kind = KindSlot(isRegion);
  ++index.usedNumbers[kind][number];
  if (number == index.firstFree[kind]) {
    while (index.usedNumbers[kind].count(index.firstFree[kind])) ++index.firstFree[kind];
  }
}

void UncountNumber(HostMarkerIndex& index, bool isRegion, int number) {
  const int kind = KindSlot(isRegion);
  auto used = index.usedNumbers[kind].find(number);
  if (used == index.usedNumbers[kind].end()) return;
  // While another marker still uses the number, it stays taken.
  if (--used->second > 0) return;
  index.usedNumbers[kind].erase(used);
  // Only a positive number can become the first free one. If firstFree is 5 and the last marker
  // numbered 2 goes, it drops to 2.
  if (number > 0 && number < index.firstFree[kind]) index.firstFree[kind] = number;
}

void RebuildMarkerIndex(const HostProject& project) {
  HostMarkerIndex& index = project.markerIndex;
  index.slots.clear();
  index.byGuid.clear();
  index.guidUses.clear();
  for (int kind = 0; kind < 2; ++kind) {
    index.usedNumbers[kind].clear();
    index.firstFree[kind] = 1;
  }
  for (size_t i = 0; i < project.markers.size(); ++i) {
    HostMarker* marker = project.markers[i];
    index.slots[marker] = i;
    index.byGuid.try_emplace(marker->guid, marker);  // the first in REAPER's order answers
    ++index.guidUses[marker->guid];
    CountNumber(index, marker->isRegion, marker->number);
  }
  index.slotsValidTo = project.markers.size();
  index.indexedSize = project.markers.size();
  index.built = true;
}

// Compares lengths only; a replaced entry or a changed GUID or number passes unnoticed.
void EnsureMarkerIndex(const HostProject& project) {
  if (!project.markerIndex.built || project.markerIndex.indexedSize != project.markers.size()) {
    RebuildMarkerIndex(project);
  }
}

// -1 when the handle is no marker of the project.
int FindSlot(const HostProject& project, const void* handle) {
  // Tries the cheapest source first: the last answer, the slot map, the map refreshed from
  // slotsValidTo, then a full rebuild. Each candidate is checked against the list by holds(), so
  // an outdated slot leads to the next step and not to a wrong index. The handle is compared as an
  // address and not dereferenced.
  if (!handle) return -1;
  EnsureMarkerIndex(project);
  HostMarkerIndex& index = project.markerIndex;
  auto holds = [&](size_t slot) {
    return slot < project.markers.size() && project.markers[slot] == handle;
  };
  if (handle == index.lastHandle && holds(index.lastSlot)) {
    return static_cast<int>(index.lastSlot);
  }
  auto slot = index.slots.find(handle);
  if (slot != index.slots.end() && holds(slot->second)) {
    index.lastHandle = handle;
    index.lastSlot = slot->second;
    return static_cast<int>(slot->second);
  }
  // After an insertion at 1, a marker formerly at 3 is at 4 while its entry still says 3. holds()
  // rejects that, and this loop rewrites the entries from 1 on.
  for (size_t i = index.slotsValidTo; i < project.markers.size(); ++i) {
    index.slots[project.markers[i]] = i;
  }
  index.slotsValidTo = project.markers.size();
  slot = index.slots.find(handle);
  if (slot != index.slots.end() && holds(slot->second)) return static_cast<int>(slot->second);
  // The list was edited in place behind the index.
  RebuildMarkerIndex(project);
  slot = index.slots.find(handle);
  return slot != index.slots.end() && holds(slot->second) ? static_cast<int>(slot->second) : -1;
}

// The range includes `to`. RepositionMarker shifts just the entries between the old and the new
// place, so those are the ones to rewrite.
void RefreshSlots(HostProject& project, size_t from, size_t to) {
  for (size_t i = from; i <= to && i < project.markers.size(); ++i) {
    project.markerIndex.slots[project.markers[i]] = i;
  }
}

}  // namespace

size_t GuidHash::operator()(const GUID& guid) const {
  uint64_t low = 0;
  std::memcpy(&low, guid.Data4, sizeof(low));
  const uint64_t high = (static_cast<uint64_t>(guid.Data1) << 32) |
                        (static_cast<uint64_t>(guid.Data2) << 16) | guid.Data3;
  // Without the multiplication, a GUID whose two halves are equal would always hash as zero.
  return std::hash<uint64_t>()(high ^ (low * 0x9E3779B97F4A7C15ull));
}

int HostProject::FindMarkerIndex(const HostMarker* marker) const { return FindSlot(*this, marker); }

HostMarker* HostProject::FindMarkerByHandle(const void* handle) const {
  const int slot = FindSlot(*this, handle);
  return slot < 0 ? nullptr : markers[static_cast<size_t>(slot)];
}

// The indexed marker is the answer if it is still listed and still carries the GUID. Otherwise the
// list is walked, for instance after the indexed one of two markers sharing a GUID was erased; a
// hit there rebuilds the index. A GUID nobody carries costs a full walk.
HostMarker* HostProject::FindMarkerByGuid(const GUID& guid) const {
  EnsureMarkerIndex(*this);
  auto found = markerIndex.byGuid.find(guid);
  if (found != markerIndex.byGuid.end() && FindSlot(*this, found->second) >= 0 &&
      found->second->guid == guid) {
    return found->second;
  }
  for (HostMarker* marker : markers) {
    if (marker->guid == guid) {
      RebuildMarkerIndex(*this);
      return marker;
    }
  }
  return nullptr;
}

bool HostProject::IsMarkerGuidShared(const GUID& guid) const {
  EnsureMarkerIndex(*this);
  auto uses = markerIndex.guidUses.find(guid);
  return uses != markerIndex.guidUses.end() && uses->second > 1;
}

HostMarker* HostProject::InsertMarker(HostMarker marker) {
  // Must come before the list grows: afterwards the length would differ and the index would be
  // rebuilt instead of amended.
  EnsureMarkerIndex(*this);
  HostMarker* added = markerStore.Make();
  *added = std::move(marker);
  // Relies on a sorted list: with starts 1, 2, 2, 5 a new marker at 2 goes to slot 3.
  auto at = std::upper_bound(markers.begin(), markers.end(), added->start,
                             [](double position, const auto& m) { return position < m->start; });
  const size_t slot = static_cast<size_t>(at - markers.begin());
  markers.insert(at, added);
  markerIndex.slots[added] = slot;
  // Markers behind the new one have moved by one, so their entries count as outdated until
  // FindSlot refreshes them.
  markerIndex.slotsValidTo = std::min(markerIndex.slotsValidTo, slot);
  // If the GUID is already indexed, the marker held there stays the one that answers.
  markerIndex.byGuid.try_emplace(added->guid, added);
  ++markerIndex.guidUses[added->guid];
  CountNumber(markerIndex, added->isRegion, added->number);
  markerIndex.indexedSize = markers.size();
  return added;
}

// A slot past the end is ignored. The GUID and number are taken out of the index before the record
// is released, because Release resets its fields.
void HostProject::EraseMarker(size_t slot) {
  if (slot >= markers.size()) return;
  EnsureMarkerIndex(*this);
  HostMarker* marker = markers[slot];
  markerIndex.slots.erase(marker);
  auto byGuid = markerIndex.byGuid.find(marker->guid);
  // With a shared GUID the entry may belong to another marker, which must stay findable.
  if (byGuid != markerIndex.byGuid.end() && byGuid->second == marker) {
    markerIndex.byGuid.erase(byGuid);
  }
  auto uses = markerIndex.guidUses.find(marker->guid);
  if (uses != markerIndex.guidUses.end() && --uses->second <= 0) markerIndex.guidUses.erase(uses);
  UncountNumber(markerIndex, marker->isRegion, marker->number);
  markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(slot));
  markerStore.Release(marker);
  markerIndex.slotsValidTo = std::min(markerIndex.slotsValidTo, slot);
  markerIndex.indexedSize = markers.size();
}

// Leaves the index alone; the changed length makes the next lookup rebuild it. The caller should
// fill in the GUID and number before that lookup, or the defaults get indexed.
HostMarker* HostProject::AppendMarker() {
  HostMarker* added = markerStore.Make();
  markers.push_back(added);
  return added;
}

HostMarker* HostMarkerStore::Make() {
  if (!released_.empty()) {
    // The record released last is handed out first, so a handle kept from an erased marker may
    // come to name a new one.
    HostMarker* marker = released_.back();
    released_.pop_back();
    *marker = HostMarker();
    return marker;
  }
  // A new block starts before the current one would have to grow. When blocks_ itself grows, the
  // inner vectors move but their storage stays where it is, and so do the records.
  if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(kMarkerBlockRecords);
  }
  return &blocks_.back().emplace_back();
}

void HostMarkerStore::Release(HostMarker* marker) {
  *marker = HostMarker();  // gives back a long name's memory at once
  released_.push_back(marker);
}

void HostMarkerStore::Reserve(size_t count) {
  // Looks at the last block alone and does not count released records. With 10 of 64 used,
  // Reserve(50) does nothing, while Reserve(100) starts a block of 100.
  if (!blocks_.empty() && blocks_.back().capacity() - blocks_.back().size() >= count) return;
  blocks_.emplace_back().reserve(std::max(count, kMarkerBlockRecords));
}

// Expects the other markers to be in order, as the binary searches run over them. With A at 1, B
// at 3 and C at 5, moving A to 4 finds C as the bound, rotates to B, A, C and refreshes slots 0
// and 1.
void HostProject::RepositionMarker(HostMarker* marker) {
  const int found = FindSlot(*this, marker);
  if (found < 0) return;
  const size_t slot = static_cast<size_t>(found);
  const double start = marker->start;
  auto begin = markers.begin();
  auto here = begin + static_cast<std::ptrdiff_t>(slot);
  if (slot > 0 && markers[slot - 1]->start > start) {
    // Left, behind the markers at the same position that were before it.
    auto to = std::upper_bound(begin, here, start,
                               [](double position, const auto& m) { return position < m->start; });
    std::rotate(to, here, here + 1);
    RefreshSlots(*this, static_cast<size_t>(to - begin), slot);
  } else if (slot + 1 < markers.size() && markers[slot + 1]->start < start) {
    // Right, before the markers at the same position that were after it.
    auto to = std::lower_bound(here + 1, markers.end(), start,
                               [](const auto& m, double position) { return m->start < position; });
    std::rotate(here, here + 1, to);
    RefreshSlots(*this, slot, static_cast<size_t>(to - begin) - 1);
  }
}

// The old number must be uncounted before it is overwritten. Writing marker->number directly would
// leave the counts wrong.
void HostProject::SetMarkerNumber(HostMarker* marker, int number) {
  EnsureMarkerIndex(*this);
  UncountNumber(markerIndex, marker->isRegion, marker->number);
  marker->number = number;
  CountNumber(markerIndex, marker->isRegion, number);
}

int HostProject::FindTrackIndex(const HostTrack* track) const {
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].get() == track) return static_cast<int>(i);
  }
  return -1;
}

bool HostProject::IsMarkerNumberUsed(bool isRegion, int number, const HostMarker* except) const {
  EnsureMarkerIndex(*this);
  const auto& used = markerIndex.usedNumbers[KindSlot(isRegion)];
  auto found = used.find(number);
  if (found == used.end()) return false;
  // The exception lowers the limit only if that marker is in this list and so was counted. Two
  // markers numbered 3, one of them excepted, give 2 > 1 and the number is used; a single excepted
  // one gives 1 > 1 and it is free.
  const bool excepted = except && except->isRegion == isRegion && except->number == number &&
                        FindSlot(*this, except) >= 0;
  return found->second > (excepted ? 1 : 0);
}

int HostProject::NextFreeMarkerNumber(bool isRegion) const {
  EnsureMarkerIndex(*this);
  const int kind = KindSlot(isRegion);
  // A reference into the index, so the next call resumes from the number found here.
  int& number = markerIndex.firstFree[kind];
  while (markerIndex.usedNumbers[kind].count(number)) ++number;
  return number;
}

// A frameDrop of 1 reports drop-frame; any other nonzero value still gives the slowed rate,
// without the flag. A base of 30 then yields about 29.97 and 24 about 23.976. A base of zero or
// less falls back to 30.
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
  // The TEMPO line repeats HostProject's default tempo and time signature, so a change to one
  // needs the other.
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

// The order matters: index 0 is the ordinary lane and takes new markers, index 1 takes regions.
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
