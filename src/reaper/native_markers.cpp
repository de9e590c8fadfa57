/*
 * Reads, creates, changes and deletes the markers and regions of REAPER's current project through
 * the function pointers in g_reaper, whose presence is tested before they are called. The GUID is
 * the lasting identity of an object here: handles and list indexes are fetched anew for use, and
 * an object without a readable GUID is not reported. Writes are announced through
 * NoteNativeMarkerRegionWrite before they are made, and property writes are judged by reading the
 * object back. Creation finds its new objects by comparing GUIDs before and after, and deletes
 * them again if any step fails. Two kept readings can spare a caller a full enumeration; each is
 * handed out once, and only while the marks taken with it still hold.
 */
#include "reaper/native_markers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "model/validation_policies.h"
#include "persistence/project_state_store.h"
#include "reaper/reaper_api.h"
#include "reaper/reaper_functions.h"
#include "reaper/reaper_numbers.h"
#include "reaper/ruler_lanes.h"
#include "reaper/state_commit.h"
#include "reaper/undo_block.h"
#include "reaper/utf8_cut.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

// In seconds. Times up to a microsecond apart count as equal, so a small rounding of a stored
// position does not make a read-back fail.
constexpr double kTimeTolerance = 1e-6;

// The reading helpers below call these pointers unchecked, so public entry points ask here first.
// All four are needed together, as one object's reading uses the lookup, the values and the texts.
bool HasReadSet() {
  return g_reaper.GetNumRegionsOrMarkers && g_reaper.GetRegionOrMarker &&
         g_reaper.GetRegionOrMarkerInfo_Value && g_reaper.GetSetRegionOrMarkerInfo_String;
}

// Includes the read set because a write needs the object looked up first and its result read back
// afterwards.
bool HasWriteSet() { return HasReadSet() && g_reaper.SetRegionOrMarkerInfo_Value; }

// Only 24 colour bits and the flag are a colour; anything else is passed on as it is.
bool IsColorWord(int32_t color) {
  // Zero is excluded as well, so "no custom colour" passes through both conversions unchanged.
  return color != 0 && (color & ~(kReaperCustomColorFlag | 0xFFFFFF)) == 0;
}

}  // namespace

// The model keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, while REAPER wants
// the platform's own order. The custom colour flag is carried across separately, since
// ColorToNative takes only the three components.
int32_t ToReaperNativeColor(int32_t color) {
  if (!IsColorWord(color) || !g_reaper.ColorToNative) return color;
  // 0xFF8000 is split into red 255, green 128 and blue 0; on Windows the native value is then
  // 0x0080FF.
  const int native =
      g_reaper.ColorToNative((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
  // The native value is cut to 24 bits so that only the caller's word decides whether the flag is
  // set.
  return (native & 0xFFFFFF) | (color & kReaperCustomColorFlag);
}

// The inverse of ToReaperNativeColor. Colours must pass through here on reading, or a colour just
// written would compare as different wherever the native order is not red, green, blue.
int32_t FromReaperNativeColor(int32_t native) {
  if (!IsColorWord(native) || !g_reaper.ColorFromNative) return native;
  int r = 0, g = 0, b = 0;
  g_reaper.ColorFromNative(native & 0xFFFFFF, &r, &g, &b);
  return (native & kReaperCustomColorFlag) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

namespace {

bool IsRegion(NativeMarkerRegionKind kind) { return kind == NativeMarkerRegionKind::kRegion; }

// A null project means the current one to REAPER, so a change of project tab changes what is read
// here.
double InfoValue(ProjectMarker* object, const char* key) {
  return g_reaper.GetRegionOrMarkerInfo_Value(nullptr, object, key);
}

// Any finite value other than zero counts as set; NaN and infinity give the fallback.
bool InfoFlag(ProjectMarker* object, const char* key, bool fallback) {
  const double value = InfoValue(object, key);
  return std::isfinite(value) ? value != 0 : fallback;
}

// On failure `text` keeps its old content. The buffer is static, so two calls must not overlap, as
// they could on two threads; the text is copied out before returning.
bool ReadMarkerString(ProjectMarker* object, const char* key, std::string& text) {
  // One buffer for every read, zero-filled each time: whole projects are read text by text.
  static std::array<char, kReaperTextBufferSize> buffer;
  buffer.fill('\0');
  if (!g_reaper.GetSetRegionOrMarkerInfo_String(nullptr, object, key, buffer.data(), false)) {
    return false;
  }
  // Guarantees an end to the text inside the buffer, as the string_view below searches for the
  // zero byte.
  buffer.back() = '\0';
  // A text that fills the buffer is taken as cut. With a buffer of 8 bytes, 6 bytes read are kept
  // as they are, while 7 go through DropCutUtf8Tail.
  const std::string_view read(buffer.data());
  // REAPER cuts a longer text to the buffer wherever the cut falls: a character it split would
  // make the name fail every text check, so it goes whole.
  text = read.size() + 1 < buffer.size() ? read : DropCutUtf8Tail(read);
  return true;
}

// Empty when the GUID cannot be read.
std::string ReadGuid(ProjectMarker* object) {
  std::string guid;
  if (!object || !ReadMarkerString(object, "GUID", guid)) return {};
  return guid;
}

// Fills a local object and moves it out only at the end, so `properties` is untouched when false
// is returned. With `storedOnly` the index, displayed colour, visibility and selection are not
// asked for and keep their defaults; a caller that needs one of them must use the full reading.
bool ReadNativeMarkerRegion(ProjectMarker* object, NativeMarkerRegionProperties& properties,
                            bool storedOnly = false) {
  if (!object || !HasReadSet()) return false;
  NativeMarkerRegionProperties read;
  read.guid = ReadGuid(object);
  if (read.guid.empty()) return false;
  read.kind = InfoValue(object, "B_ISREGION") != 0 ? NativeMarkerRegionKind::kRegion
                                                   : NativeMarkerRegionKind::kMarker;
  // An unreadable name does not cost the object: it is reported with an empty name, unlike an
  // unreadable GUID, which fails the reading.
  if (!ReadMarkerString(object, "P_NAME", read.name)) read.name.clear();
  const double start = InfoValue(object, "D_STARTPOS");
  read.start = std::isfinite(start) ? start : 0;
  const double end = InfoValue(object, "D_ENDPOS");
  read.end = std::isfinite(end) ? end : read.start;
  // Keeps end at or after start: a region read as 12 to 10 becomes 12 to 12, and a marker's end is
  // its start whatever REAPER reports.
  read.end = IsRegion(read.kind) ? std::max(read.start, read.end) : read.start;
  read.number = RoundReaperInteger(InfoValue(object, "I_NUMBER"), -1);
  read.customColor =
      FromReaperNativeColor(RoundReaperInteger(InfoValue(object, "I_CUSTOMCOLOR"), 0));
  read.laneNumber = RoundReaperInteger(InfoValue(object, "I_LANENUMBER"), -1);
  read.hidden = InfoFlag(object, "B_HIDDEN", false);
  if (!storedOnly) {
    read.index = RoundReaperInteger(InfoValue(object, "I_INDEX"), -1);
    read.displayedColor =
        FromReaperNativeColor(RoundReaperInteger(InfoValue(object, "I_DISPLAYEDCOLOR"), 0));
    read.visible = InfoFlag(object, "B_VISIBLE", true);
    read.uiSelected = InfoFlag(object, "B_UISEL", false);
  }
  properties = std::move(read);
  return true;
}

// REAPER may move an object in its list when its position changes, so handles are looked up
// again by GUID before every use.
ProjectMarker* FindByGuid(std::string_view guid) {
  if (guid.empty()) return nullptr;
  // A string_view need not end in a zero byte, but REAPER takes a C string. The index of -1 below
  // makes it search by GUID instead.
  const std::string text(guid);
  return g_reaper.GetRegionOrMarker(nullptr, -1, text.c_str());
}

// HasReadSet has to be tested here and not just inside ReadNativeMarkerRegion, because FindByGuid
// is evaluated as its argument and already calls REAPER.
bool ReadByGuid(std::string_view guid, NativeMarkerRegionProperties& properties) {
  return !guid.empty() && HasReadSet() && ReadNativeMarkerRegion(FindByGuid(guid), properties);
}

// REAPER's function serves for reading and writing and takes a mutable char pointer, hence the
// copy; the final `true` selects writing.
bool WriteMarkerString(ProjectMarker* object, const std::string& name) {
  NoteNativeMarkerRegionWrite();
  std::vector<char> buffer = MutableStringBuffer(name);
  return g_reaper.GetSetRegionOrMarkerInfo_String(nullptr, object, "P_NAME", buffer.data(), true);
}

// REAPER's own answer is not examined; the read-back decides.
bool WriteValueByGuid(std::string_view guid, const char* key, double value) {
  // Looked up for this one write, so false means that the object is gone, not that REAPER refused
  // the value.
  ProjectMarker* object = FindByGuid(guid);
  if (!object) return false;
  NoteNativeMarkerRegionWrite();
  g_reaper.SetRegionOrMarkerInfo_Value(nullptr, object, key, value);
  return true;
}

bool IsUsableTime(double seconds) { return std::isfinite(seconds) && seconds >= 0; }

// Checks a request and brings it into the form the read-back will have, leaving `normalized`
// untouched on failure. A number or lane of -1 is allowed and stands for "not specified"; anything
// lower is refused.
bool NormalizeWritableMarkerRegion(const NativeMarkerRegionProperties& properties,
                                   NativeMarkerRegionProperties& normalized) {
  if (!IsValidNativeMarkerRegionKind(properties.kind) || !IsUsableTime(properties.start) ||
      properties.number < -1 || properties.laneNumber < -1) {
    return false;
  }
  NativeMarkerRegionProperties result = properties;
  // Done before the end is checked, so a marker is never refused for whatever its unused end
  // contains.
  if (!IsRegion(result.kind)) result.end = result.start;
  // REAPER uses a custom colour only when the flag is set. Adding it here also lets the later
  // comparison with the read-back succeed; zero stays "no colour".
  if (result.customColor != 0) result.customColor |= kReaperCustomColorFlag;
  if (!IsUsableTime(result.end) || result.start > result.end) return false;
  normalized = std::move(result);
  return true;
}

// Written as a negated "within tolerance" so that NaN counts as different. 10.0000005 equals 10,
// while 10.00001 does not.
bool TimesDiffer(double a, double b) { return !(std::fabs(a - b) <= kTimeTolerance); }

// An unspecified number or lane (-1) matches whatever REAPER has. Selection is left out, so a
// selection that did not take does not fail a property write.
bool NativeMarkerRegionWritablePropertiesApplied(const NativeMarkerRegionProperties& expected,
                                                 const NativeMarkerRegionProperties& actual) {
  if (expected.kind != actual.kind || expected.name != actual.name) return false;
  if (TimesDiffer(expected.start, actual.start)) return false;
  if (IsRegion(expected.kind) && TimesDiffer(expected.end, actual.end)) return false;
  if (expected.number >= 0 && expected.number != actual.number) return false;
  if (expected.customColor != actual.customColor) return false;
  if (expected.laneNumber >= 0 && expected.laneNumber != actual.laneNumber) return false;
  return expected.hidden == actual.hidden;
}

// REAPER's AddProjectMarker2 sets no lane, hidden or selected state, so such requests are
// always written again after creation.
bool CreatedNativeMarkerRegionNeedsPostWrite(const NativeMarkerRegionProperties& desired,
                                             const NativeMarkerRegionProperties& created) {
  // Selection is compared here, unlike in the read-back check, so that a request for a selected
  // object does reach the write that selects it.
  return desired.kind != created.kind || desired.name != created.name ||
         TimesDiffer(desired.start, created.start) ||
         (IsRegion(desired.kind) && TimesDiffer(desired.end, created.end)) ||
         (desired.number >= 0 && desired.number != created.number) ||
         desired.customColor != created.customColor ||
         (desired.laneNumber >= 0 && desired.laneNumber != created.laneNumber) ||
         desired.hidden != created.hidden || desired.uiSelected != created.uiSelected;
}

// Compares what the creation call itself was given, apart from the colour. Colour, lane, hidden
// and selected state are left out because the post-write can still set them, and a difference
// there must not cause a rollback.
bool MatchesRequest(const NativeMarkerRegionProperties& request,
                    const NativeMarkerRegionProperties& object) {
  return request.kind == object.kind && !TimesDiffer(request.start, object.start) &&
         !(IsRegion(request.kind) && TimesDiffer(request.end, object.end)) &&
         request.name == object.name && (request.number < 0 || request.number == object.number);
}

// Goes by GUID because each deletion can shift the list indexes of the remaining objects.
void DeleteAll(const std::vector<NativeMarkerRegionProperties>& objects) {
  for (const NativeMarkerRegionProperties& object : objects) {
    DeleteNativeMarkerRegionByGuid(object.guid);
  }
}

NativeMarkerRegionGuidSet CollectExistingGuids(bool* allRead) {
  const std::vector<std::string> guids = EnumerateNativeMarkerRegionGuids(allRead);
  return NativeMarkerRegionGuidSet(guids.begin(), guids.end());
}

}  // namespace

bool IsNativeMarkerRegionApiAvailable() { return HasReadSet(); }

namespace {

// `allRead` separates an empty project (empty list, true) from one that could not be read (false).
// Objects that fail to read are skipped and the rest still returned, so a caller that acts on
// absence must check it.
std::vector<NativeMarkerRegionProperties> EnumerateNativeMarkerRegionsReading(bool* allRead,
                                                                              bool storedOnly) {
  std::vector<NativeMarkerRegionProperties> objects;
  if (allRead) *allRead = HasReadSet();
  if (!HasReadSet()) return objects;
  const int count = g_reaper.GetNumRegionsOrMarkers(nullptr);
  // Guarded because a negative count would turn into a huge size.
  if (count > 0) objects.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    NativeMarkerRegionProperties properties;
    if (ReadNativeMarkerRegion(g_reaper.GetRegionOrMarker(nullptr, index, nullptr), properties,
                               storedOnly)) {
      objects.push_back(std::move(properties));
    } else if (allRead) {
      *allRead = false;
    }
  }
  return objects;
}

// A reading of what REAPER stores, left by the extension right after its own writes, with what
// identified REAPER's state then. REAPER's change count moves with every change of the project;
// the extension's own writes, undo steps and loads move the other marks.
struct KeptStoredReading {
  bool valid = false;
  ReaProject* project = nullptr;
  // A negative count means that none is known; SameMarks never accepts it.
  int32_t changeCount = -1;
  std::uint64_t writeEpoch = 0;
  std::uint64_t restoreRevision = 0;
  std::uint64_t fileLoadRevision = 0;
  std::vector<NativeMarkerRegionProperties> objects;
};

// Filled by KeepStoredNativeMarkerRegionReading and emptied by the next
// TakeKeptOrReadStoredNativeMarkerRegions. It is separate from the slot below, so taking one
// leaves the other in place.
KeptStoredReading& KeptReading() {
  static KeptStoredReading kept;
  return kept;
}

// The reading the marker signature last used, handed on to the next projection pass.
KeptStoredReading& ReadingForNextPass() {
  static KeptStoredReading kept;
  return kept;
}

// Sets only the identifying marks; `valid` and `objects` are left to the caller.
void MarkNow(KeptStoredReading& mark) {
  mark.project = GetCurrentProjectHandle();
  mark.changeCount = GetProjectStateChangeCount(nullptr);
  mark.writeEpoch = NativeMarkerRegionWriteEpoch();
  mark.restoreRevision = ProjectStateStore::ProjectConfigRestoreRevision();
  mark.fileLoadRevision = ProjectStateStore::ProjectFileLoadRevision();
}

// The project is compared too, since two open projects can have the same change count.
bool SameMarks(const KeptStoredReading& a, const KeptStoredReading& b) {
  return a.changeCount >= 0 && a.project == b.project && a.changeCount == b.changeCount &&
         a.writeEpoch == b.writeEpoch && a.restoreRevision == b.restoreRevision &&
         a.fileLoadRevision == b.fileLoadRevision;
}

}  // namespace

std::vector<NativeMarkerRegionProperties> EnumerateNativeMarkerRegions(bool* allRead) {
  return EnumerateNativeMarkerRegionsReading(allRead, false);
}

std::vector<NativeMarkerRegionProperties> EnumerateStoredNativeMarkerRegions(bool* allRead) {
  return EnumerateNativeMarkerRegionsReading(allRead, true);
}

bool GetStoredNativeMarkerRegionByGuid(std::string_view guid,
                                       NativeMarkerRegionProperties& properties) {
  return !guid.empty() && HasReadSet() &&
         ReadNativeMarkerRegion(FindByGuid(guid), properties, true);
}

namespace {

// The slot is emptied first, so a refused reading leaves nothing rather than an older one. The
// list must be as long as REAPER's own count, which turns away a reading that skipped an object.
void Keep(KeptStoredReading& kept, std::vector<NativeMarkerRegionProperties> objects) {
  kept = KeptStoredReading{};
  if (!HasReadSet() || g_reaper.GetNumRegionsOrMarkers(nullptr) != static_cast<int>(objects.size()))
    return;
  MarkNow(kept);
  kept.objects = std::move(objects);
  kept.valid = kept.changeCount >= 0;
}

// Moves only the change count; the other marks stay, so a marker write in between still voids the
// reading. With 41 before and 43 now, a reading kept at 41 moves to 43, while one kept at 40 stays
// and will no longer match.
void CarryOver(KeptStoredReading& kept, int32_t changeCountBefore, int32_t changeCountNow) {
  if (kept.valid && kept.changeCount == changeCountBefore) kept.changeCount = changeCountNow;
}

// The kept reading, taken once, while nothing has changed REAPER's project since it was made.
std::optional<std::vector<NativeMarkerRegionProperties>> Take(KeptStoredReading& slot) {
  // Emptied whether or not the reading turns out usable. The reset is needed because moving from
  // the struct leaves its `valid` flag as it was.
  KeptStoredReading kept = std::move(slot);
  slot = KeptStoredReading{};
  if (!kept.valid) return std::nullopt;
  KeptStoredReading now;
  MarkNow(now);
  if (!SameMarks(kept, now)) return std::nullopt;
  return std::move(kept.objects);
}

}  // namespace

void KeepStoredNativeMarkerRegionReading(std::vector<NativeMarkerRegionProperties> objects) {
  Keep(KeptReading(), std::move(objects));
}

// For a caller whose own change to the project left the markers alone: it passes the count from
// before that change. Nothing here checks that claim, so a wrong call would keep an outdated
// reading alive.
void CarryKeptNativeMarkerRegionReadingOver(int32_t changeCountBefore) {
  if (!HasKeptNativeMarkerRegionReading()) return;
  const int32_t now = GetProjectStateChangeCount(nullptr);
  CarryOver(KeptReading(), changeCountBefore, now);
  CarryOver(ReadingForNextPass(), changeCountBefore, now);
}

// Tells only that a slot is filled; whether its marks still hold is decided when it is taken.
bool HasKeptNativeMarkerRegionReading() {
  return KeptReading().valid || ReadingForNextPass().valid;
}

void DropKeptNativeMarkerRegionReadings() {
  KeptReading() = KeptStoredReading{};
  ReadingForNextPass() = KeptStoredReading{};
}

// A kept reading reports itself complete because Keep compared its length with REAPER's count. It
// holds stored properties only, as does the enumeration used otherwise.
std::vector<NativeMarkerRegionProperties> TakeKeptOrReadStoredNativeMarkerRegions(bool* complete) {
  if (auto kept = Take(KeptReading())) {
    if (complete) *complete = true;
    return std::move(*kept);
  }
  return EnumerateStoredNativeMarkerRegions(complete);
}

// Unlike Keep, this does not compare the length with REAPER's count, so the caller must pass a
// complete reading, and one made before any further change: the marks are taken now, not when it
// was read.
void HandCompleteNativeMarkerRegionReadingToNextPass(
    std::vector<NativeMarkerRegionProperties> objects) {
  KeptStoredReading& kept = ReadingForNextPass();
  kept = KeptStoredReading{};
  MarkNow(kept);
  kept.objects = std::move(objects);
  kept.valid = kept.changeCount >= 0;
}

std::vector<NativeMarkerRegionProperties> TakeReadingForPassOrReadStoredNativeMarkerRegions(
    bool* allRead) {
  if (auto kept = Take(ReadingForNextPass())) {
    if (allRead) *allRead = true;
    return std::move(*kept);
  }
  return EnumerateStoredNativeMarkerRegions(allRead);
}

// Asks for the one flag directly instead of reading the whole object; a GUID that is not found
// counts as not selected.
bool IsNativeMarkerRegionSelected(std::string_view guid) {
  ProjectMarker* object = HasReadSet() ? FindByGuid(guid) : nullptr;
  return object != nullptr && InfoFlag(object, "B_UISEL", false);
}

// Reads only the GUID of each object, which is enough for telling new objects from old. `allRead`
// works as in the full enumeration.
std::vector<std::string> EnumerateNativeMarkerRegionGuids(bool* allRead) {
  std::vector<std::string> guids;
  if (allRead) *allRead = HasReadSet();
  if (!HasReadSet()) return guids;
  const int count = g_reaper.GetNumRegionsOrMarkers(nullptr);
  for (int index = 0; index < count; ++index) {
    std::string guid = ReadGuid(g_reaper.GetRegionOrMarker(nullptr, index, nullptr));
    if (!guid.empty()) {
      guids.push_back(std::move(guid));
    } else if (allRead) {
      *allRead = false;
    }
  }
  return guids;
}

bool GetNativeMarkerRegionByGuid(std::string_view guid, NativeMarkerRegionProperties& properties) {
  return ReadByGuid(guid, properties);
}

// True means that REAPER could be asked. The set is cleared even on failure, so no earlier
// selection survives in it.
bool GetNativeMarkerRegionSelection(NativeMarkerRegionGuidSet& guids) {
  guids.clear();
  if (!HasReadSet()) return false;
  const int count = g_reaper.GetNumRegionsOrMarkers(nullptr);
  for (int index = 0; index < count; ++index) {
    ProjectMarker* object = g_reaper.GetRegionOrMarker(nullptr, index, nullptr);
    if (!object) continue;
    const double selected = InfoValue(object, "B_UISEL");
    if (!std::isfinite(selected) || selected <= 0) continue;
    std::string guid = ReadGuid(object);
    if (!guid.empty()) guids.insert(std::move(guid));
  }
  return true;
}

// Makes `guids` the whole selection: objects outside it are deselected, and a GUID without an
// object is ignored. With a label, the undo block opens at the first real difference, so an
// unchanged selection adds no undo point unless `undoPointWithoutChange` asks for one.
bool SetNativeMarkerRegionSelection(const NativeMarkerRegionGuidSet& guids, const char* undoLabel,
                                    bool undoPointWithoutChange) {
  if (!HasWriteSet()) return false;
  const bool labelled = undoLabel && *undoLabel;
  ReaperUndoBlock block(nullptr, false);
  if (labelled) block.SetAbandonLabel(undoLabel);
  // The selection undo step ties the REAPER undo point to the extension's own snapshot.
  auto openBlock = [&block] {
    // The IsOpen test keeps this to one undo step however many objects change, and no step is
    // taken if the block did not open.
    if (!block.IsOpen() && block.Begin()) ProjectStateStore::AdvanceSelectionUndoStep(nullptr);
  };
  if (labelled && undoPointWithoutChange) openBlock();

  bool result = true;
  bool changed = false;
  const int count = g_reaper.GetNumRegionsOrMarkers(nullptr);
  for (int index = 0; index < count; ++index) {
    ProjectMarker* object = g_reaper.GetRegionOrMarker(nullptr, index, nullptr);
    const std::string guid = ReadGuid(object);
    if (guid.empty()) {
      result = false;
      continue;
    }
    const bool wanted = guids.count(guid) > 0;
    const bool current = InfoFlag(object, "B_UISEL", false);
    if (wanted == current) continue;
    if (labelled) openBlock();
    NoteNativeMarkerRegionWrite();
    // The handle and the running index stay usable through the loop because selecting changes no
    // position, which is what can reorder REAPER's list.
    g_reaper.SetRegionOrMarkerInfo_Value(nullptr, object, "B_UISEL", wanted ? 1 : 0);
    // A flag that did not take is remembered in the result, but the remaining objects are still
    // handled.
    const double readBack = InfoValue(object, "B_UISEL");
    if (!std::isfinite(readBack) || (readBack != 0) != wanted) result = false;
    changed = true;
  }
  if (changed) RefreshTimelineAfterNativeWrite();
  block.End(undoLabel);
  return result;
}

// Writes every property of an existing object and reports whether the read-back agrees. There is
// no rollback: after false, some of the properties may already be written.
bool SetNativeMarkerRegionProperties(const NativeMarkerRegionProperties& properties) {
  NativeMarkerRegionProperties normalized;
  if (properties.guid.empty() || !HasWriteSet() ||
      !NormalizeWritableMarkerRegion(properties, normalized)) {
    return false;
  }
  const std::string& guid = normalized.guid;
  NativeMarkerRegionProperties current;
  // The kind cannot be changed by writing, so a marker's GUID with a region's properties is
  // refused before anything is touched.
  if (!ReadByGuid(guid, current) || current.kind != normalized.kind) return false;
  // Comes before the first write, so a lane that cannot be made leaves the object as it was.
  if (!EnsureRulerLaneExists(normalized.laneNumber)) return false;
  ProjectMarker* object = FindByGuid(guid);
  if (!object || !WriteMarkerString(object, normalized.name)) return false;

  // A region moved right never has its start after its end, not even between the two writes.
  const bool endFirst = IsRegion(normalized.kind) && normalized.start > current.end;
  struct Write {
    const char* key;
    double value;
    bool wanted;
  };
  // A region at 10 to 12 moved to 20 to 25 gets its end first and is 10 to 25 in between. Moved to
  // 5 to 8 it gets its start first and is 5 to 12 in between. For a marker both values are the
  // same position.
  const Write writes[] = {
      {endFirst ? "D_ENDPOS" : "D_STARTPOS", endFirst ? normalized.end : normalized.start, true},
      {endFirst ? "D_STARTPOS" : "D_ENDPOS", endFirst ? normalized.start : normalized.end, true},
      // A negative number leaves REAPER's number as it is.
      {"I_NUMBER", static_cast<double>(normalized.number), normalized.number >= 0},
      {"I_LANENUMBER", static_cast<double>(normalized.laneNumber), true},
      {"I_CUSTOMCOLOR", static_cast<double>(ToReaperNativeColor(normalized.customColor)), true},
      {"B_UISEL", normalized.uiSelected ? 1.0 : 0.0, true},
      {"B_HIDDEN", normalized.hidden ? 1.0 : 0.0, true},
  };
  bool written = true;
  // Each write finds the object again, as the position written just before may have moved it in
  // REAPER's list.
  for (const Write& write : writes) {
    if (write.wanted && !WriteValueByGuid(guid, write.key, write.value)) {
      written = false;
      break;
    }
  }
  // Needed even when a write failed, since the name and perhaps other values have changed by then.
  RefreshTimelineAfterNativeWrite();
  if (!written) return false;
  NativeMarkerRegionProperties readBack;
  return ReadByGuid(guid, readBack) &&
         NativeMarkerRegionWritablePropertiesApplied(normalized, readBack);
}

namespace {

// `existingGuids` holds at least every object of a complete enumeration taken just before, so
// that nothing the user had can be taken for a new object and deleted by a rollback.
bool CreateAfterEnumeration(const std::vector<NativeMarkerRegionProperties>& requests,
                            const NativeMarkerRegionGuidSet& existingGuids,
                            std::vector<NativeMarkerRegionProperties>& created) {
  // All requests are checked before the first object is made, so an invalid one needs no rollback.
  std::vector<NativeMarkerRegionProperties> normalized(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (!NormalizeWritableMarkerRegion(requests[i], normalized[i])) return false;
  }

  // Stays in scope until the function returns, so the post-writes and any rollback fall within it
  // too.
  NativeMarkerRegionMutationBatch batch;
  std::vector<int> numbers;
  numbers.reserve(normalized.size());
  for (const NativeMarkerRegionProperties& request : normalized) {
    const bool region = IsRegion(request.kind);
    NoteNativeMarkerRegionWrite();
    // A number of -1 lets REAPER choose, and even a requested number may come back different. The
    // answer is the number given, not a GUID, which is why the objects have to be found again
    // below.
    const int number = g_reaper.AddProjectMarker2(
        nullptr, region, request.start, region ? request.end : -1, request.name.c_str(),
        request.number >= 0 ? request.number : -1, ToReaperNativeColor(request.customColor));
    // Leaves `numbers` shorter than the requests; the count check below then removes what was
    // already made.
    if (number < 0) break;
    numbers.push_back(number);
  }

  std::vector<NativeMarkerRegionProperties> made;
  // Whatever has a GUID that was not there before is taken as made by the loop above.
  for (const std::string& guid : EnumerateNativeMarkerRegionGuids()) {
    if (existingGuids.count(guid)) continue;
    NativeMarkerRegionProperties object;
    if (ReadByGuid(guid, object)) made.push_back(std::move(object));
  }
  if (numbers.size() != normalized.size() || made.size() != normalized.size()) {
    DeleteAll(made);
    return false;
  }

  // Each request takes the first unused new object of its kind with the number REAPER gave it.
  std::map<std::pair<NativeMarkerRegionKind, int>, std::vector<std::size_t>> groups;
  // The kind belongs to the key because a marker and a region can both have number 3. Several
  // markers can share a number as well, so each key holds a list, in REAPER's order.
  for (std::size_t i = 0; i < made.size(); ++i) {
    groups[{made[i].kind, made[i].number}].push_back(i);
  }
  std::vector<std::size_t> matched(normalized.size());
  for (std::size_t i = 0; i < normalized.size(); ++i) {
    auto group = groups.find({normalized[i].kind, numbers[i]});
    if (group == groups.end() || group->second.empty() ||
        !MatchesRequest(normalized[i], made[group->second.front()])) {
      DeleteAll(made);
      return false;
    }
    matched[i] = group->second.front();
    // Uses the object up, so that two requests can never be matched to the same one.
    group->second.erase(group->second.begin());
  }

  created.reserve(normalized.size());
  // Goes in request order, so `created[i]` answers `requests[i]` whatever order REAPER lists the
  // objects in.
  for (std::size_t i = 0; i < normalized.size(); ++i) {
    const NativeMarkerRegionProperties& object = made[matched[i]];
    NativeMarkerRegionProperties desired = normalized[i];
    // The GUID comes from the new object; one given in the request is not used.
    desired.guid = object.guid;
    if (CreatedNativeMarkerRegionNeedsPostWrite(desired, object)) {
      if (!SetNativeMarkerRegionProperties(desired)) {
        DeleteAll(made);
        created.clear();
        return false;
      }
    } else {
      RefreshTimelineAfterNativeWrite();
    }
    NativeMarkerRegionProperties readBack;
    // The earlier reading stands in if the object cannot be read again, which keeps the result as
    // long as the request list.
    created.push_back(ReadByGuid(object.guid, readBack) ? std::move(readBack) : object);
  }
  return true;
}

}  // namespace

// `created` is emptied at once and stays empty on failure. The caller's GUIDs are added to the
// fresh ones, which can only shrink the set of objects a rollback may delete.
bool CreateNativeMarkerRegions(const std::vector<NativeMarkerRegionProperties>& requests,
                               const NativeMarkerRegionGuidSet& existingGuids,
                               std::vector<NativeMarkerRegionProperties>& created) {
  created.clear();
  if (requests.empty()) return true;
  if (!g_reaper.AddProjectMarker2 || !HasWriteSet()) return false;
  // The caller's set may be stale; a fresh enumeration decides what was there before.
  bool allRead = false;
  NativeMarkerRegionGuidSet existing = CollectExistingGuids(&allRead);
  if (!allRead) return false;
  existing.insert(existingGuids.begin(), existingGuids.end());
  return CreateAfterEnumeration(requests, existing, created);
}

bool CreateNativeMarkerRegions(const std::vector<NativeMarkerRegionProperties>& requests,
                               std::vector<NativeMarkerRegionProperties>& created) {
  created.clear();
  if (requests.empty()) return true;
  if (!g_reaper.AddProjectMarker2 || !HasWriteSet()) return false;
  // An object that cannot be read now could read later and be taken for a new one, and then
  // be deleted by a rollback: such a project is refused before anything is created.
  bool allRead = false;
  const NativeMarkerRegionGuidSet existing = CollectExistingGuids(&allRead);
  if (!allRead) return false;
  return CreateAfterEnumeration(requests, existing, created);
}

bool CreateNativeMarkerRegion(const NativeMarkerRegionProperties& request,
                              NativeMarkerRegionProperties* created) {
  std::vector<NativeMarkerRegionProperties> made;
  if (!CreateNativeMarkerRegions({request}, made) || made.size() != 1) return false;
  if (created) *created = std::move(made.front());
  return true;
}

// REAPER deletes by list index, so the index is read right before the call. This takes the full
// reading, as a stored-only one does not contain the index.
bool DeleteNativeMarkerRegionByGuid(std::string_view guid) {
  if (guid.empty() || !g_reaper.DeleteProjectMarkerByIndex || !HasReadSet()) return false;
  NativeMarkerRegionProperties object;
  if (!ReadByGuid(guid, object) || object.index < 0) return false;
  NoteNativeMarkerRegionWrite();
  const bool deleted = g_reaper.DeleteProjectMarkerByIndex(nullptr, object.index);
  if (deleted) RefreshTimelineAfterNativeWrite();
  return deleted;
}

// Changes the lane alone. A negative lane is an error here, not "unspecified" as in the property
// write, and the lane is made if needed before it is assigned.
bool SetNativeMarkerRegionLane(std::string_view guid, int32_t lane) {
  if (lane < 0 || guid.empty() || !HasWriteSet()) return false;
  NativeMarkerRegionProperties current;
  if (!ReadByGuid(guid, current) || !EnsureRulerLaneExists(lane)) return false;
  if (!WriteValueByGuid(guid, "I_LANENUMBER", lane)) return false;
  RefreshTimelineAfterNativeWrite();
  NativeMarkerRegionProperties readBack;
  return ReadByGuid(guid, readBack) && readBack.kind == current.kind && readBack.laneNumber == lane;
}

}  // namespace vlt3::reaper
