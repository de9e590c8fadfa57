// The projection of events as REAPER markers the extension owns: the desired marker of each
// event, the text written into its name and how it is read back, the GUID bindings that tie
// events, the project and ruler lanes to REAPER objects, and the signature texts that tell
// the main window that markers or regions were edited in REAPER. Nothing here writes REAPER.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/event_bindings.h"
#include "model/event_targets.h"
#include "model/show_project.h"
#include "reaper/native_markers.h"

namespace vlt3::reaper {

inline constexpr char kReaperBindingSystem[] = "reaper";
inline constexpr char kProjectionMarkerGuidBinding[] = "event_projection_marker_guid";
inline constexpr char kProjectionRegionGuidBinding[] = "event_projection_region_guid";
inline constexpr char kProjectionLaneGuidBinding[] = "projection_lane_guid";
inline constexpr char kProjectionOriginLaneGuidBinding[] = "projection_origin_lane_guid";
// Project level: REAPER's project start offset the projection last placed its markers at.
inline constexpr char kProjectionStartOffsetBinding[] = "projection_start_offset";

// A projection marker this close to its desired place is in place: the reconcile leaves it where
// the user put it, and the adoption reads no move from it.
inline constexpr double kProjectionPlacementTolerance = 0.005;

// One desired projection marker.
struct EventNativeProjectionArtifact {
  std::string timecodeId;
  std::string trackId;
  std::string eventId;
  std::string boundGuid;  // the GUID the marker is known by; empty when none
  bool region = false;    // no event is projected as a region
  int32_t lane = -1;      // -1 until assigned
  // The event's place among all events of the model, counted over timecodes, tracks and
  // events in model order whatever their state, so that a pass finds it without its id.
  std::size_t eventOrdinal = 0;
  NativeMarkerRegionProperties desired;
};

enum class ProjectionTextField : int32_t {
  kToken = 0,
  kCueNumber = 1,
  kCueName = 2,
  kTrackName = 3,
  kSequenceName = 4,
  kTimecode = 5,
};

struct ProjectionTextPart {
  ProjectionTextField field = ProjectionTextField::kToken;
  std::string text;  // never empty
};

// The artifacts in projection order (timecodes, tracks, then events by position and id), with
// lanes assigned. Empty unless the profile projects markers.
std::vector<EventNativeProjectionArtifact> BuildDesiredEventNativeProjection(
    const ShowProject& model, const DisplayProfile& profile, double projectStartOffset);

// `target` and `sequenceName` may be null.
std::vector<ProjectionTextPart> BuildProjectionTextParts(const Timecode& timecode,
                                                         const TimecodeTrack& track,
                                                         const Event& event,
                                                         const EffectiveEventTarget* target,
                                                         const std::string* sequenceName,
                                                         EventDisplayTextFields fields);
// The marker name: the parts joined by spaces, cut to what REAPER hands back to a reader, so that
// a long text can be written and read back as it was written.
std::string JoinProjectionTextParts(const std::vector<ProjectionTextPart>& parts);
// Appends nothing for an empty text.
void AppendProjectionTextPart(std::vector<ProjectionTextPart>& parts, ProjectionTextField field,
                              std::string text);

// A cue number typed into a marker name: the whole text a finite decimal number, no white
// space around it; the same in every process locale. `number` is set only on success.
bool ParseStrictCueNumber(std::string_view text, double& number);

// The event's distinct projection marker GUIDs, in binding order.
std::vector<std::string> FindProjectionGuids(const std::vector<ExternalBinding>& bindings);
// Marker and region GUIDs of every event, whatever its state.
NativeMarkerRegionGuidSet CollectEventProjectionNativeGuids(const ShowProject& model);
// The same GUIDs, in binding order and as often as they are bound.
void VisitEventProjectionNativeGuids(const ShowProject& model,
                                     const std::function<void(const std::string&)>& visit);
// The ruler lanes the project records as owned by the projection.
NativeMarkerRegionGuidSet CollectEventProjectionLaneGuids(const ShowProject& model);
NativeMarkerRegionGuidSet CollectRecordedLaneGuids(const ShowProject& model);
// The event binding types that count as projection artefacts.
const ExternalBindingTypeSet& ProjectionBindingTypes();
// The recorded start offset of the projection's markers; none when not recorded or unreadable.
std::optional<double> FindProjectionStartOffset(const ShowProject& model);
// The text the offset is recorded as, read back to the same value.
std::string FormatProjectionStartOffset(double seconds);

// Texts that change whenever REAPER's markers and regions change: the whole list (empty when
// the marker API is unavailable), and the projection's markers alone (empty too when the model
// has no projection GUIDs). Equal objects keep REAPER's list order.
std::string BuildNativeMarkerRegionSignature(const ShowProject& model);
std::string BuildEventProjectionNativeObservationSignature(const ShowProject& model);
std::string BuildEventProjectionNativeObservationSignature(
    const ShowProject& model, const std::vector<NativeMarkerRegionProperties>& observed);

}  // namespace vlt3::reaper
