// REAPER's markers and regions of the current project (REAPER 7.71 and newer): reading,
// lookup by GUID, selection, checked writes, batch creation with rollback, deletion and lane
// moves. Times are REAPER timeline seconds, without the project time offset.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"

namespace vlt3::reaper {

struct NativeMarkerRegionProperties {
  std::string guid;
  NativeMarkerRegionKind kind = NativeMarkerRegionKind::kMarker;
  std::string name;
  int32_t number = -1;  // REAPER's displayed number; -1 unknown, or on creation: REAPER chooses
  int32_t index = -1;   // position in REAPER's marker list; -1 unknown
  double start = 0;
  double end = 0;  // equal to start for a marker
  int32_t customColor = 0;
  int32_t displayedColor = 0;  // read only
  int32_t laneNumber = -1;     // 0 is REAPER's ordinary lane; -1 unknown
  bool hidden = false;
  bool visible = true;  // read only
  bool uiSelected = false;
};

using NativeMarkerRegionGuidSet = std::set<std::string, std::less<>>;

// REAPER's custom-colour flag, set on every non-zero colour the extension writes.
inline constexpr int32_t kReaperCustomColorFlag = 0x1000000;

// A colour word (0xRRGGBB with the flag, 0 for REAPER's default) as REAPER stores it:
// ColorToNative (r, g, b) with the flag. Without ColorToNative it is passed as it is.
int32_t ToReaperNativeColor(int32_t color);
// What REAPER stores back to a colour word: the low 24 bits through ColorFromNative, the flag
// kept; 0 stays 0.
int32_t FromReaperNativeColor(int32_t native);

// REAPER offers the functions every read needs.
bool IsNativeMarkerRegionApiAvailable();

// In REAPER's order; objects that cannot be read are left out, and `allRead` (when given)
// tells whether there were any, so that no caller takes an unreadable object for a deleted
// one. Without the read functions the list is empty and `allRead` false.
std::vector<NativeMarkerRegionProperties> EnumerateNativeMarkerRegions(bool* allRead = nullptr);
// The same without the read-only and list facts (index, displayed colour, visible, selected,
// left at their defaults), for callers that compare what REAPER stores.
std::vector<NativeMarkerRegionProperties> EnumerateStoredNativeMarkerRegions(
    bool* allRead = nullptr);
bool GetStoredNativeMarkerRegionByGuid(std::string_view guid,
                                       NativeMarkerRegionProperties& properties);

// A stored reading the extension made up right after its own writes (every object once, in any
// order), kept for the next reading of it. Not kept when REAPER's object count differs.
void KeepStoredNativeMarkerRegionReading(std::vector<NativeMarkerRegionProperties> objects);
// After the extension's own step that changes no marker (its undo point, its model save): a
// kept reading made at `changeCountBefore` stays good.
void CarryKeptNativeMarkerRegionReadingOver(int32_t changeCountBefore);
bool HasKeptNativeMarkerRegionReading();
void DropKeptNativeMarkerRegionReadings();
// The kept reading, taken once, while nothing has changed REAPER's project since; else a fresh
// stored reading. Either way in no particular order.
// `complete` (when given) tells whether every object was read.
std::vector<NativeMarkerRegionProperties> TakeKeptOrReadStoredNativeMarkerRegions(
    bool* complete = nullptr);
// A complete stored reading of what REAPER holds now, kept for the next projection pass, so that
// a pass after nothing but the extension's own commits reads no marker.
void HandCompleteNativeMarkerRegionReadingToNextPass(
    std::vector<NativeMarkerRegionProperties> objects);
// The same for the projection pass, from the reading kept for it.
std::vector<NativeMarkerRegionProperties> TakeReadingForPassOrReadStoredNativeMarkerRegions(
    bool* allRead);
// Whether the object is selected in REAPER; false when it cannot be found.
bool IsNativeMarkerRegionSelected(std::string_view guid);
std::vector<std::string> EnumerateNativeMarkerRegionGuids(bool* allRead = nullptr);

// `properties` is filled only on success.
bool GetNativeMarkerRegionByGuid(std::string_view guid, NativeMarkerRegionProperties& properties);

bool GetNativeMarkerRegionSelection(NativeMarkerRegionGuidSet& guids);
// Selects exactly the objects in the set. With a non-empty undo label the change becomes one
// REAPER undo point with its own selection undo step; `undoPointWithoutChange` makes that
// point even when nothing changed.
bool SetNativeMarkerRegionSelection(const NativeMarkerRegionGuidSet& guids, const char* undoLabel,
                                    bool undoPointWithoutChange);

// Writes the record to the object with its GUID and checks the result by reading it back. A
// marker never becomes a region or back.
bool SetNativeMarkerRegionProperties(const NativeMarkerRegionProperties& properties);

// Creates the requested objects, matching each new REAPER object to its request; on any
// mismatch everything created is deleted again and the call fails. What was there before is
// read first, and a project with an object that cannot be read is refused before anything is
// created; `existingGuids` only adds to that reading, so a stale set cannot make a rollback
// delete an object that was there.
bool CreateNativeMarkerRegions(const std::vector<NativeMarkerRegionProperties>& requests,
                               std::vector<NativeMarkerRegionProperties>& created);
bool CreateNativeMarkerRegions(const std::vector<NativeMarkerRegionProperties>& requests,
                               const NativeMarkerRegionGuidSet& existingGuids,
                               std::vector<NativeMarkerRegionProperties>& created);
bool CreateNativeMarkerRegion(const NativeMarkerRegionProperties& request,
                              NativeMarkerRegionProperties* created);

bool DeleteNativeMarkerRegionByGuid(std::string_view guid);
bool SetNativeMarkerRegionLane(std::string_view guid, int32_t lane);

}  // namespace vlt3::reaper
