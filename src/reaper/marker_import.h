// Plain REAPER markers whose names describe an event ("<Go> 12.5 Intro [fade=2] 1/0.5"), typed
// by hand or left by the older generation of the product: reading those names, and turning
// the markers into events with their cues. Only the model is changed; REAPER is not touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/product_identity_index.h"
#include "model/show_project.h"
#include "reaper/native_markers.h"

namespace vlt3::reaper {

inline constexpr char kNativeMarkerImportGuidBinding[] = "native_marker_import_guid";

struct NativeMarkerEventParseResult {
  std::optional<double> cueNumber;
  std::string cueName;
  std::string token = "Goto";
  std::optional<double> fade;
  std::optional<double> delay;
  std::string trackName;
  std::string command;
  std::string tokenText;
};

struct NativeMarkerEventImportResult {
  bool changed = false;
  int32_t importedCount = 0;
  // Markers and regions passed over, those whose event could not be made included.
  int32_t skippedCount = 0;
  // The id source gave no id for an event; a run through a mutation context then keeps nothing.
  bool eventCreationFailed = false;
};

NativeMarkerEventParseResult ParseVeltracMarkerText(std::string_view name, int markerNumber);

// The shared body; edits `project` in place. A marker that cannot become an event is skipped
// and the run goes on; only a failed id reservation through the context sets
// `eventCreationFailed`.
NativeMarkerEventImportResult ImportNativeMarkersAsEventsWithBinding(
    ShowProject& project, const std::vector<NativeMarkerRegion>& markers,
    const DisplayProfile& profile, const NativeMarkerRegionGuidSet& excludedGuids,
    double timeOffsetSeconds, std::string_view bindingSystem, std::string_view bindingType,
    ModelMutationContext* context);

// Nothing unless the profile's native import switch is on.
NativeMarkerEventImportResult ImportNativeMarkersAsEvents(
    ShowProject& project, const std::vector<NativeMarkerRegion>& markers,
    const DisplayProfile& profile, const NativeMarkerRegionGuidSet& excludedGuids,
    double timeOffsetSeconds);
// All or nothing with respect to the id source: when it fails, the project stays as it was.
NativeMarkerEventImportResult ImportNativeMarkersAsEvents(
    ShowProject& project, ModelMutationContext& context,
    const std::vector<NativeMarkerRegion>& markers, const DisplayProfile& profile,
    const NativeMarkerRegionGuidSet& excludedGuids, double timeOffsetSeconds);

}  // namespace vlt3::reaper

namespace vlt3::reaper::compat::vltr2 {

// Converted markers become the projection markers of their new events and leave the model's
// mirror of plain markers. Runs whatever the profile's import switch says.
NativeMarkerEventImportResult ConvertMarkersToEvents(ShowProject& project,
                                                     ModelMutationContext& context,
                                                     const std::vector<NativeMarkerRegion>& markers,
                                                     const DisplayProfile& profile,
                                                     double timeOffsetSeconds);

}  // namespace vlt3::reaper::compat::vltr2
