// What the clipboards and the nudge read of the model: copied events as they are found, in the
// order the commands take them, and REAPER's markers and regions as the model mirrors them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/main_window.h"
#include "model/selection_model.h"
#include "model/show_project.h"

namespace vlt3 {

// One event found in the model; the references point into the model it was found in.
struct ResolvedEventClipboardSource {
  const Event* event = nullptr;
  const TimecodeTrack* track = nullptr;
  const Timecode* timecode = nullptr;
  const Cue* cue = nullptr;  // the cue the event's cue id names, if any
  double absoluteSeconds = 0.0;
};

// The first event with the id, timecodes, tracks and events in model order.
std::optional<ResolvedEventClipboardSource> ResolveEventClipboardSource(const ShowProject& model,
                                                                        std::string_view eventId);
// Every id that resolves, in one walk of the model; ids that name no event are left out.
std::vector<ResolvedEventClipboardSource> ResolveEventClipboardSources(
    const ShowProject& model, const SelectionIdSet& eventIds);
// By absolute time; times within 1e-9 s by event id.
void SortEventClipboardSources(std::vector<ResolvedEventClipboardSource>& sources);

// The event, its track and its timecode are all in the normal state.
bool IsEventClipboardSourceNormal(const ResolvedEventClipboardSource& source);

// The copied form of the event at `anchorSeconds` on the given lane.
MainWindow::EventClipboardItem MakeEventClipboardItem(const ResolvedEventClipboardSource& source,
                                                      double anchorSeconds,
                                                      std::int32_t laneOffset);

// REAPER's markers and regions that have a GUID, in REAPER's order, as unattached normal
// records; the model's own projection of its events is not among them. Empty without the
// marker/region API.
std::vector<NativeMarkerRegion> ReadObservedNativeMarkerRegionsFromReaper(const ShowProject& model);

}  // namespace vlt3
