// Makes REAPER's markers and ruler lanes match the desired event projection and keeps the
// model's projection bindings true; the preview takes the same decisions and writes nothing.
#pragma once

#include <string>
#include <vector>

#include "model/show_project.h"
#include "reaper/native_markers.h"

namespace vlt3::reaper {

struct EventNativeProjectionResult {
  bool changed = false;  // REAPER or the bindings changed (apply) or would change (preview)
  std::string status;    // empty on success, else the first failure
  std::vector<std::string> createdGuids;
  std::vector<std::string> deletedGuids;
};

inline constexpr char kProjectionListIncompleteStatus[] =
    "Native marker/region list could not be read completely";

// `extraProjectionGuids`: markers the caller knows as the projection's although the model no
// longer binds them (those of the model before an edit); `extraLaneGuids`: lanes the caller
// knows as the projection's. Changes only the model's bindings; saving it is the caller's task.
EventNativeProjectionResult ReconcileEventNativeProjection(
    ShowProject& model, const NativeMarkerRegionGuidSet& extraProjectionGuids,
    const NativeMarkerRegionGuidSet& extraLaneGuids);
// The same, telling whether the model's bindings (or its default records) changed, so that a
// caller that stored the model just before need not store it again.
EventNativeProjectionResult ReconcileEventNativeProjection(
    ShowProject& model, const NativeMarkerRegionGuidSet& extraProjectionGuids,
    const NativeMarkerRegionGuidSet& extraLaneGuids, bool& modelChanged);
EventNativeProjectionResult PreviewEventNativeProjection(
    ShowProject& model, const NativeMarkerRegionGuidSet& extraProjectionGuids,
    const NativeMarkerRegionGuidSet& extraLaneGuids);

}  // namespace vlt3::reaper
