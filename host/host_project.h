// The simulated host's in-memory REAPER project: tracks, markers and regions, ruler lanes,
// time map, transport, project ext-state and undo history.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reaper/sdk/reaper_plugin.h"
#include "rpp_document.h"

namespace vlt3::host {

std::string FormatGuid(const GUID& guid);
bool TryParseGuid(std::string_view text, GUID* guid);
#ifndef _WIN32
// Windows' guiddef.h has its own.
bool operator==(const GUID& a, const GUID& b);
#endif

// REAPER matches ext-state section and key names without regard to ASCII case. Names order as
// their upper-case forms do, which is how project files write them.
struct ExtStateNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using ExtStateKeys = std::map<std::string, std::string, ExtStateNameLess>;
// Section -> key -> value; a name keeps the spelling it was first stored with.
using ExtStateMap = std::map<std::string, ExtStateKeys, ExtStateNameLess>;

// ASCII letters upper-cased, every other byte kept.
std::string UpperAscii(std::string_view text);

struct HostTrack {
  GUID guid{};
  std::string name;
  bool selected = false;
  // Lane geometry in the arrange view ("I_TCPY", "I_WNDH"); unset follows the default stacking.
  std::optional<double> laneTop;
  std::optional<double> laneHeight;
  RppNode block;  // the <TRACK block as read; NAME, SEL and TRACKID are rewritten on save
  // The GUID the track was read with: a TRACKID line that names another one is kept as it stands.
  GUID guidAsRead{};  // GetTrackGUID answers null for it, as for a track REAPER cannot identify.
  bool guidUnreadable = false;
};

// The fields of a MARKER line the host does not model, where they are not the usual ones; each
// as the file spells it, quotes included, and written back so.
struct HostMarkerKeptFields {
  std::string afterColor = "1";  // the field between the colour and the byte order
  std::string afterGuid = "0";   // the field between the GUID and the lane
  std::string afterLane;         // the rest of the line after the lane
  std::string endLine;           // the rest of a region's end line after its flags
};

struct HostMarker {
  GUID guid{};
  bool isRegion = false;
  int number = 1;  // the number REAPER displays
  double start = 0;
  double end = 0;
  std::string name;
  int color = 0;
  int lane = 0;
  bool selected = false;
  bool hidden = false;
  std::string colorOrder = "B";   // how the file spells the colour's byte order: B or R
  int otherFlags = 0;             // flag bits the host does not model, kept as read
  bool hasFieldAfterGuid = true;  // REAPER 7 writes it; files of REAPER 6 and older do not
  std::shared_ptr<const HostMarkerKeptFields> kept;  // none: the usual fields
  bool unreadable = false;                           // fault for tests: REAPER cannot read its GUID
  bool unreachable = false;  // fault for tests: REAPER hands out no handle for it
};

// Where a project's marker records live: in blocks the project owns, so that the markers of a
// file take one allocation, and a record keeps its address, which is REAPER's handle to it,
// while the list around it changes.
class HostMarkerStore {
 public:
  HostMarkerStore() = default;
  // Records are handed out by address: a copy would hand out the original's.
  HostMarkerStore(const HostMarkerStore&) = delete;
  HostMarkerStore& operator=(const HostMarkerStore&) = delete;
  HostMarkerStore(HostMarkerStore&&) = default;
  HostMarkerStore& operator=(HostMarkerStore&&) = default;

  // A record with the default values; one released before is taken first.
  HostMarker* Make();
  // The record may be handed out again.
  void Release(HostMarker* marker);
  // Room for count more records in one block.
  void Reserve(size_t count);

 private:
  // A block is filled up to its capacity and never beyond, so its records never move.
  std::vector<std::vector<HostMarker>> blocks_;
  std::vector<HostMarker*> released_;
};

struct GuidHash {
  size_t operator()(const GUID& guid) const;
};
struct GuidEqual {
  bool operator()(const GUID& a, const GUID& b) const { return a == b; }
};

// Lookups into a project's marker list that do not walk it: handle to index, GUID to marker,
// the numbers in use per kind. Rebuilt whenever the list changed behind the project's back
// (a different length); indexes after a change are refreshed lazily from where it happened.
struct HostMarkerIndex {
  size_t indexedSize = 0;
  bool built = false;
  size_t slotsValidTo = 0;  // slots of positions below are right
  std::unordered_map<const void*, size_t> slots;
  // The last handle answered: callers read many values of one marker in a row.
  const void* lastHandle = nullptr;
  size_t lastSlot = 0;
  std::unordered_map<GUID, HostMarker*, GuidHash, GuidEqual> byGuid;
  // Files may repeat a GUID: how many markers carry each, so a lookup never guesses.
  std::unordered_map<GUID, int, GuidHash, GuidEqual> guidUses;
  std::map<int, int> usedNumbers[2];  // number -> markers using it; [1] for regions
  int firstFree[2] = {1, 1};          // lowest positive number not in use
};

// Ruler lane; index 0 is the ordinary lane (RULERLANE 1 in the file).
struct HostRulerLane {
  GUID guid{};
  std::string name;
  int color = 0;
  bool hidden = false;
  bool locked = false;
  int defaultFor = 0;  // 1: default marker lane, 2: default region lane
  int timebase = -1;
  int otherFlags = 0;                    // flag bits the host does not model, kept as read
  std::vector<std::string> extraFields;  // fields after the ones modelled, kept as read
};

// What an undo point restores.
struct ProjectSnapshot {
  std::vector<HostTrack> tracks;
  std::vector<HostMarker> markers;
  std::vector<HostRulerLane> lanes;
  double timeOffset = 0;
  int frameBase = 30;
  int frameDrop = 0;
  double selectionStart = 0;
  double selectionEnd = 0;
  double loopStart = 0;
  double loopEnd = 0;
};

struct UndoPoint {
  std::string description;
  int flags = 0;
  ProjectSnapshot state;
  bool hasConfig = false;  // the project-config savers were asked for this point
  std::vector<std::string> configLines;
};

enum PlayStateBits { kPlaying = 1, kPaused = 2, kRecording = 4 };

struct HostProject {
  std::string path;  // empty for a project never saved
  bool dirty = false;
  int changeCount = 0;

  std::vector<std::unique_ptr<HostTrack>> tracks;
  std::vector<HostMarker*> markers;  // REAPER's index order; the records live in markerStore
  HostMarkerStore markerStore;
  std::vector<HostRulerLane> lanes;
  // Faults for tests: REAPER's marker count falls short of its list by this many, and no
  // marker's GUID can be read.
  int markerCountShortfall = 0;
  bool markerGuidReadsFail = false;

  double timeOffset = 0;
  // Project config variables reached through projectconfig_var_addr.
  int frameBase = 30;
  int frameDrop = 0;
  double tempo = 120;
  int timeSignatureNum = 4;
  int timeSignatureDenom = 4;
  int rulerMode = 1;

  double cursor = 0;
  // The arrange view's time range, linear over the arrange window's client width.
  double arrangeViewStart = 0;
  double arrangeViewEnd = 60;
  double selectionStart = 0;
  double selectionEnd = 0;
  double loopStart = 0;
  double loopEnd = 0;
  int playState = 0;
  double playPosition = 0;

  ExtStateMap extState;

  std::vector<UndoPoint> undo;  // undo[0] is the state the project was opened or made with
  size_t undoPosition = 0;
  int undoBlockDepth = 0;
  int undoBlockFlags = 0;

  RppDocument document;  // everything the host does not model, kept for saving

  ProjectSnapshot TakeSnapshot() const;
  void RestoreSnapshot(const ProjectSnapshot& snapshot);
  // Keeps markers in REAPER's order: by position, equal positions in the order they came.
  void SortMarkers();
  int FindMarkerIndex(const HostMarker* marker) const;
  int FindTrackIndex(const HostTrack* track) const;
  int NextFreeMarkerNumber(bool isRegion) const;
  bool IsMarkerNumberUsed(bool isRegion, int number, const HostMarker* except) const;
  // The marker behind a handle, null when it is no marker of this project; never dereferences
  // a handle it does not know.
  HostMarker* FindMarkerByHandle(const void* handle) const;
  HostMarker* FindMarkerByGuid(const GUID& guid) const;
  // True when more than one marker or region carries the GUID.
  bool IsMarkerGuidShared(const GUID& guid) const;
  // Inserts at REAPER's place for its start: after the markers at the same position.
  HostMarker* InsertMarker(HostMarker marker);
  // A new record with the default values at the list's end, for lists built in REAPER's order
  // (or sorted after).
  HostMarker* AppendMarker();
  void EraseMarker(size_t index);
  // Puts a marker whose start changed back into REAPER's order, as SortMarkers would.
  void RepositionMarker(HostMarker* marker);
  void SetMarkerNumber(HostMarker* marker, int number);
  // For code that edits the list's entries in place.
  void InvalidateMarkerIndex() const { markerIndex.built = false; }
  mutable HostMarkerIndex markerIndex;
  double FrameRate(bool* dropFrame) const;
  void MarkChanged();
};

// A fresh project: default ruler lanes, 30 fps, 120 bpm and an empty document.
std::unique_ptr<HostProject> MakeEmptyProject(std::mt19937_64& random, std::string_view version);
GUID MakeGuid(std::mt19937_64& random);
// The default marker lane (0) and default region lane (1) of REAPER 7.62 and newer.
std::vector<HostRulerLane> MakeDefaultRulerLanes(std::mt19937_64& random);

}  // namespace vlt3::host
