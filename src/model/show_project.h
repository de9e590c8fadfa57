#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/authored_field_set.h"
#include "model/event_index_cache.h"
#include "model/selection_model.h"

namespace vlt3 {

// Every enumeration is stored in one unsigned byte; a stored value at or above the count is
// invalid (see validation_policies.h).

enum class EntityState : std::uint8_t { kNormal = 0, kDisabled = 1, kLocked = 2 };

enum class CueTrigger : std::uint8_t { kGo = 0, kFollow = 1, kTime = 2 };

enum class TrackCueAssignmentMode : std::uint8_t {
  kNone = 0,
  kInsert = 1,
  kRepeat = 2,
  kNextInSequence = 3,
  kNextNumber = 4,
  kPlusTenth = 5,
  kPlusHundredth = 6,
  kPlusThousandth = 7,
  kStaticNumber = 8,
};

enum class NativeMarkerRegionKind : std::uint8_t { kMarker = 0, kRegion = 1 };

enum class EventProjectionMode : std::uint8_t { kNone = 0, kMarkersAndRegions = 1 };

enum class OverlayDurationStyle : std::uint8_t { kStyle0 = 0, kStyle1 = 1, kStyle2 = 2 };

enum class EventOverlayTextSizePolicy : std::uint8_t { kPolicy0 = 0, kPolicy1 = 1 };

enum class NativeProjectionLaneMode : std::uint8_t { kLanePerTrack = 0, kSharedLane = 1 };

enum class NativeProjectionEventScope : std::uint8_t { kAllTimecodes = 0, kActiveTimecode = 1 };

// Objects that carry a product identity; regions, native markers/regions and display profiles
// have none.
enum class ProductObjectKind : std::uint8_t {
  kTimecode = 0,
  kTrack = 1,
  kEvent = 2,
  kSequence = 3,
  kCue = 4,
};

// Bit set of the parts of an event's text; valid below 64.
using EventDisplayTextFields = std::uint32_t;
inline constexpr EventDisplayTextFields kEventTextToken = 1u << 0;
inline constexpr EventDisplayTextFields kEventTextCueNumber = 1u << 1;
inline constexpr EventDisplayTextFields kEventTextCueName = 1u << 2;
inline constexpr EventDisplayTextFields kEventTextTrackName = 1u << 3;
inline constexpr EventDisplayTextFields kEventTextSequenceName = 1u << 4;
inline constexpr EventDisplayTextFields kEventTextTimecodeId = 1u << 5;

bool IsAuthoredField(const AuthoredFieldSet& fields, std::string_view field);
// Returns whether the set changed.
bool SetAuthoredField(AuthoredFieldSet& fields, std::string_view field, bool authored);

struct ExternalBinding {
  std::string system;
  std::string type;
  std::string value;
};

// A cue target named by sequence and number while no such cue exists.
struct CueTargetHint {
  std::string sequenceId;
  double cueNumber = 0.0;
};

struct Event {
  std::string id;
  double positionSeconds = 0.0;  // from the timecode's offset
  std::string token;
  std::string cueId;
  std::optional<CueTargetHint> cue_target_hint;  // never beside a non-empty cueId
  std::string nativeRegionId;
  double fadeOverwrite = -1.0;  // negative: none
  EntityState state = EntityState::kNormal;
  std::vector<ExternalBinding> bindings;
  AuthoredFieldSet authoredFields;
};

struct TimecodeTrack {
  std::string id;
  std::string name;
  std::string sequenceId;
  int color = 0;  // 24-bit RGB, 0 none
  EntityState state = EntityState::kNormal;
  std::string defaultToken = "Goto";
  TrackCueAssignmentMode cueAssignmentMode = TrackCueAssignmentMode::kInsert;
  double staticCueNumber = 1.0;
  std::string reaperTrackGuid;  // "*" or empty: every REAPER track
  bool overlayExtend = false;
  std::string notes;
  std::vector<ExternalBinding> bindings;
  std::vector<Event> events;
  AuthoredFieldSet authoredFields;
};

struct TimeRange {
  std::string id;
  std::string name;
  double startSeconds = 0.0;  // from the timecode's offset
  double durationSeconds = 0.0;
  int color = 0;
  EntityState state = EntityState::kNormal;
  AuthoredFieldSet authoredFields;
};

struct TimecodeMarkerRegionMembership {
  std::string nativeMarkerRegionId;
};

struct Timecode {
  std::string id;
  std::string name;
  double frameRate = 30.0;
  double offsetSeconds = 0.0;  // absolute
  double endSeconds = 3600.0;  // absolute
  bool manualBounds = false;
  EntityState state = EntityState::kNormal;
  std::string notes;
  std::vector<ExternalBinding> bindings;
  std::vector<TimeRange> ranges;
  std::vector<TimecodeMarkerRegionMembership> markerRegionMemberships;
  std::vector<TimecodeTrack> tracks;
  AuthoredFieldSet authoredFields;
  std::string rememberedTrackId;  // runtime only, never stored
};

struct Cue {
  std::string id;
  double number = 1.0;
  std::string name;
  double fade = 0.0;
  double fadeOut = -1.0;  // -1: not set
  double delay = 0.0;
  double delayOut = -1.0;  // -1: not set
  CueTrigger trigger = CueTrigger::kGo;
  double followTime = 0.0;
  std::string command;
  std::string notes;
  AuthoredFieldSet authoredFields;
  std::string madeForEventId;  // runtime only, never stored
};

struct Sequence {
  std::string id;
  std::string name;
  std::string notes;
  std::vector<Cue> cues;  // sorted by number, numbers unique
  AuthoredFieldSet authoredFields;
  std::string rememberedCueId;  // runtime only, never stored
};

// The model's mirror of one REAPER marker or region.
struct NativeMarkerRegion {
  std::string id;
  std::string guid;
  NativeMarkerRegionKind kind = NativeMarkerRegionKind::kMarker;
  std::string name;
  int displayNumber = -1;
  double startSeconds = 0.0;  // absolute
  double endSeconds = 0.0;    // absolute; equals the start for a marker
  int customColor = 0;
  int displayedColor = 0;
  int laneNumber = -1;
  bool hidden = false;
  bool visible = true;
  bool uiSelected = false;
  EntityState state = EntityState::kNormal;
  std::string trackId;
  std::string carriedText;  // kept as it is; the model never interprets it
};

struct DisplayProfile {
  std::string id;
  std::string name;
  EventProjectionMode projectionMode = EventProjectionMode::kMarkersAndRegions;
  bool overlayFill = false;
  bool overlayCenterLabel = true;
  OverlayDurationStyle overlayDurationStyle = OverlayDurationStyle::kStyle0;
  EventDisplayTextFields overlayLabelFields = 7;
  EventOverlayTextSizePolicy overlayTextSizePolicy = EventOverlayTextSizePolicy::kPolicy1;
  bool overlayStagger = true;
  bool overlaySplit = true;
  EventDisplayTextFields nativeTextFields = 7;
  NativeProjectionLaneMode nativeLaneMode = NativeProjectionLaneMode::kLanePerTrack;
  NativeProjectionEventScope nativeEventScope = NativeProjectionEventScope::kAllTimecodes;
  bool nativeImportEnabled = false;
};

// One value of a synced tree node: "~n", "~e", "object", "paused" or a plain value.
struct Release4BufferCell {
  std::string value;
  std::optional<std::string> rightSide;
};

// One stored node of a peer's last answer.
struct Release4BufferRow {
  ProductObjectKind kind = ProductObjectKind::kTimecode;
  std::string identity;
  std::string parentIdentity;  // empty for a root
  std::optional<Release4BufferCell> presence;
  std::map<std::string, Release4BufferCell> cells;
};

// The sync state of one grandMA3 peer.
struct Release4PeerMailbox {
  std::uint64_t appliedCounter = 0;
  std::string generationKey;
  std::string resultKey;
  std::vector<Release4BufferRow> rows;
};

inline constexpr int kShowSchemaVersion = 18;
inline constexpr char kDefaultProjectId[] = "project-root";
inline constexpr char kDefaultProjectName[] = "Veltrac3 Project";
inline constexpr char kDefaultDisplayProfileId[] = "display-default";
inline constexpr char kDefaultDisplayProfileName[] = "Default";

struct ShowProject;

// The number after an id's last hyphen; 0 when there is none that counts (not all digits, or
// past 64 bits).
std::uint64_t NumericIdSuffix(std::string_view id);
// The numeric suffixes of every id of the model that has one, sorted; those below `minimum` are
// left out, so a search for a free number from there sorts only what can block it.
std::vector<std::uint64_t> CollectIdSuffixes(const ShowProject& project, std::uint64_t minimum = 0);

// The whole show of one REAPER project; copied whole for every transactional edit.
struct ShowProject {
  int schema_version = kShowSchemaVersion;
  std::string project_id;
  std::string project_name;
  std::uint64_t next_generated_id = 1;
  std::uint64_t next_timecode_name_ordinal = 1;
  std::uint64_t next_sequence_name_ordinal = 1;
  std::string active_display_profile_id;
  std::vector<DisplayProfile> display_profiles;
  std::vector<ExternalBinding> bindings;
  std::vector<Sequence> sequences;
  std::vector<Timecode> timecodes;
  std::vector<NativeMarkerRegion> native_marker_regions;
  std::map<std::string, Release4PeerMailbox> release4_mailboxes;
  SelectionModel selection;
  // Runtime only, never stored: REAPER's project time offset. Native marker/region times are
  // REAPER's timeline seconds without it, timecode offsets and ends include it.
  double native_time_offset_seconds = 0.0;
  // Runtime only: never stored, compared or copied.
  EventIndexCache event_index_cache;

  static ShowProject CreateEmpty();
  void EnsureDefaults();
  // Returns "<prefix>-<n>" with the smallest n at or above next_generated_id that no id uses as
  // its numeric suffix, starting over from 1 when none is left below 2^64. Returns an empty
  // string, changing nothing, only when every number is held.
  std::string AllocateId(const char* prefix);

  std::size_t CountTracks() const;
  std::size_t CountEvents() const;
  std::size_t CountCues() const;
};

}  // namespace vlt3
