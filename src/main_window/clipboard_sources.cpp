#include "main_window/clipboard_sources.h"

#include <cmath>

#include "main_window/native_marker_region_mapping.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/tolerant_order.h"
#include "reaper/event_projection.h"
#include "reaper/native_markers.h"

namespace vlt3 {

namespace {

ResolvedEventClipboardSource MakeSource(const ShowProject& model, const Timecode& timecode,
                                        const TimecodeTrack& track, const Event& event) {
  ResolvedEventClipboardSource source;
  source.event = &event;
  source.track = &track;
  source.timecode = &timecode;
  source.cue = event.cueId.empty() ? nullptr : FindCue(model, event.cueId);
  source.absoluteSeconds = timecode.offsetSeconds + event.positionSeconds;
  return source;
}

}  // namespace

std::optional<ResolvedEventClipboardSource> ResolveEventClipboardSource(const ShowProject& model,
                                                                        std::string_view eventId) {
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (event.id == eventId) return MakeSource(model, timecode, track, event);
      }
    }
  }
  return std::nullopt;
}

std::vector<ResolvedEventClipboardSource> ResolveEventClipboardSources(
    const ShowProject& model, const SelectionIdSet& eventIds) {
  std::vector<ResolvedEventClipboardSource> sources;
  if (eventIds.empty()) return sources;
  SelectionIdSet found;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        // The first event with an id wins, as a search for that id would find it.
        if (!eventIds.contains(event.id) || found.contains(event.id)) continue;
        found.insert(event.id);
        sources.push_back(MakeSource(model, timecode, track, event));
      }
    }
  }
  return sources;
}

void SortEventClipboardSources(std::vector<ResolvedEventClipboardSource>& sources) {
  StableSortWithTolerance(
      sources, [](const ResolvedEventClipboardSource& s) { return s.absoluteSeconds; },
      [](const ResolvedEventClipboardSource& a, const ResolvedEventClipboardSource& b) {
        return a.event->id < b.event->id;
      });
}

bool IsEventClipboardSourceNormal(const ResolvedEventClipboardSource& source) {
  return source.event->state == EntityState::kNormal &&
         source.track->state == EntityState::kNormal &&
         source.timecode->state == EntityState::kNormal;
}

MainWindow::EventClipboardItem MakeEventClipboardItem(const ResolvedEventClipboardSource& source,
                                                      double anchorSeconds,
                                                      std::int32_t laneOffset) {
  MainWindow::EventClipboardItem item;
  item.offsetSeconds = source.absoluteSeconds - anchorSeconds;
  item.laneOffset = laneOffset;
  item.token = source.event->token;
  if (source.cue != nullptr) item.cueNumberText = FormatCueNumber(source.cue->number);
  const double fade = source.event->fadeOverwrite;
  if (std::isfinite(fade) && fade >= 0.0) item.fadeOverride = fade;
  return item;
}

std::vector<NativeMarkerRegion> ReadObservedNativeMarkerRegionsFromReaper(
    const ShowProject& model) {
  std::vector<NativeMarkerRegion> observed;
  if (!reaper::IsNativeMarkerRegionApiAvailable()) return observed;
  const reaper::NativeMarkerRegionGuidSet projected =
      reaper::CollectEventProjectionNativeGuids(model);
  for (const reaper::NativeMarkerRegionProperties& item : reaper::EnumerateNativeMarkerRegions()) {
    if (item.guid.empty() || projected.contains(item.guid)) continue;
    observed.push_back(ToModelMarkerRegion(item, std::string(), nullptr));
  }
  return observed;
}

}  // namespace vlt3
