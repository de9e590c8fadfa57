/*
 * Looks up events by id together with their track, timecode and cue, puts them in time order and
 * turns them into clipboard items; it also reads REAPER's own markers and regions. The resolved
 * sources are the common currency: the sort, the state check and the item builder all take them.
 * They hold pointers into the model, so they must be used up before the model's containers change.
 */
#include "main_window/clipboard_sources.h"

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "main_window/native_marker_region_mapping.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/selection_id_positions.h"
#include "model/tolerant_order.h"
#include "reaper/event_projection.h"
#include "reaper/native_markers.h"

namespace vlt3 {

namespace {

ResolvedEventClipboardSource MakeSource(const Timecode& timecode, const TimecodeTrack& track,
                                        const Event& event, const Cue* cue) {
  ResolvedEventClipboardSource source;
  source.event = &event;
  source.track = &track;
  source.timecode = &timecode;
  source.cue = cue;
  // Event positions count from the start of their timecode: an offset of 3600 and a position of
  // 12.5 give 3612.5.
  source.absoluteSeconds = timecode.offsetSeconds + event.positionSeconds;
  return source;
}

// The cue each id names, as FindCue finds it, indexed when first asked: copying many events
// that target cues then reads the sequences once instead of once per event.
class CueLookup {
 public:
  explicit CueLookup(const ShowProject& model) : model_(model) {}
  const Cue* Find(std::string_view id) {
    if (id.empty()) return nullptr;
    if (!indexed_) {
      // Set before the walk, so a model without cues is not walked again on the next call.
      indexed_ = true;
      for (const Sequence& sequence : model_.sequences) {
        // try_emplace keeps the first cue when an id occurs twice. The keys may be views into the
        // cue ids, so the model must stay unchanged while the lookup lives.
        for (const Cue& cue : sequence.cues) cues_.try_emplace(cue.id, &cue);
      }
    }
    const auto found = cues_.find(id);
    return found == cues_.end() ? nullptr : found->second;
  }

 private:
  const ShowProject& model_;
  bool indexed_ = false;
  std::unordered_map<std::string_view, const Cue*> cues_;
};

}  // namespace

std::optional<ResolvedEventClipboardSource> ResolveEventClipboardSource(const ShowProject& model,
                                                                        std::string_view eventId) {
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (event.id != eventId) continue;
        // The cue stays null both for an event without a cue id and for an id that FindCue does
        // not resolve.
        return MakeSource(timecode, track, event,
                          event.cueId.empty() ? nullptr : FindCue(model, event.cueId));
      }
    }
  }
  return std::nullopt;
}

std::vector<ResolvedEventClipboardSource> ResolveEventClipboardSources(
    const ShowProject& model, const SelectionIdSet& eventIds) {
  std::vector<ResolvedEventClipboardSource> sources;
  if (eventIds.empty()) return sources;
  sources.reserve(eventIds.size());
  const SelectionIdPositions selected(eventIds);
  std::vector<bool> found(eventIds.size(), false);
  // The last match is handed to each lookup as its starting point; a miss leaves it unchanged.
  std::size_t previous = SelectionIdPositions::kNone;
  CueLookup cues(model);
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        const std::size_t index = selected.FindAfter(previous, event.id);
        if (index == SelectionIdPositions::kNone) continue;
        // Moves on for a repeated id too, before the duplicate is dropped below.
        previous = index;
        // The first event with an id wins, as a search for that id would find it.
        if (found[index]) continue;
        found[index] = true;
        sources.push_back(MakeSource(timecode, track, event, cues.Find(event.cueId)));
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
  // Relative to the anchor, so a paste can place it anew: 12.5 with the anchor at 10 is stored as
  // 2.5, and an event before the anchor gets a negative offset.
  item.offsetSeconds = source.absoluteSeconds - anchorSeconds;
  item.laneOffset = laneOffset;
  item.token = source.event->token;
  // The cue travels as its number text, not as its id or pointer, so the item does not depend on
  // the model it was copied from.
  if (source.cue != nullptr) item.cueNumberText = FormatCueNumber(source.cue->number);
  const double fade = source.event->fadeOverwrite;
  // A zero fade is a real override and is kept; a negative, infinite or NaN one leaves the item
  // without an override.
  if (std::isfinite(fade) && fade >= 0.0) item.fadeOverride = fade;
  return item;
}

std::vector<NativeMarkerRegion> ReadObservedNativeMarkerRegionsFromReaper(
    const ShowProject& model) {
  std::vector<NativeMarkerRegion> observed;
  if (!reaper::IsNativeMarkerRegionApiAvailable()) return observed;
  // Collected before the enumeration, so that markers which merely mirror the model's events are
  // not read back as independent ones.
  const reaper::NativeMarkerRegionGuidSet projected =
      reaper::CollectEventProjectionNativeGuids(model);
  for (const reaper::NativeMarkerRegionProperties& item : reaper::EnumerateNativeMarkerRegions()) {
    if (item.guid.empty() || projected.contains(item.guid)) continue;
    observed.push_back(ToModelMarkerRegion(item, std::string(), nullptr));
  }
  return observed;
}

}  // namespace vlt3
