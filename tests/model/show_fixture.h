#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model_lookups.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Small builders for hand-made show models in the model tests. Each returns a reference into the
// project that stays valid until the same collection grows again.
namespace vlt3::test {

// "<prefix><number>". Appended rather than `prefix + std::to_string(n)`, which trips GCC 12's
// -Wrestrict in optimised builds.
inline std::string NumberedId(std::string_view prefix, int number) {
  std::string id(prefix);
  id += std::to_string(number);
  return id;
}

inline Sequence& AddSequence(ShowProject& project, std::string id,
                             std::vector<std::pair<std::string, double>> cues = {}) {
  Sequence& sequence = project.sequences.emplace_back();
  sequence.id = std::move(id);
  for (auto& [cueId, number] : cues) {
    Cue& cue = sequence.cues.emplace_back();
    cue.id = std::move(cueId);
    cue.number = number;
  }
  return sequence;
}

inline Timecode& AddTimecode(ShowProject& project, std::string id, double offsetSeconds,
                             double endSeconds, EntityState state = EntityState::kNormal) {
  Timecode& timecode = project.timecodes.emplace_back();
  timecode.id = std::move(id);
  timecode.offsetSeconds = offsetSeconds;
  timecode.endSeconds = endSeconds;
  timecode.state = state;
  return timecode;
}

inline TimecodeTrack& AddTrack(Timecode& timecode, std::string id, std::string sequenceId = {},
                               EntityState state = EntityState::kNormal) {
  TimecodeTrack& track = timecode.tracks.emplace_back();
  track.id = std::move(id);
  track.sequenceId = std::move(sequenceId);
  track.state = state;
  return track;
}

inline Event& AddEvent(TimecodeTrack& track, std::string id, double positionSeconds,
                       std::string token = "Goto", std::string cueId = {},
                       EntityState state = EntityState::kNormal) {
  Event& event = track.events.emplace_back();
  event.id = std::move(id);
  event.positionSeconds = positionSeconds;
  event.token = std::move(token);
  event.cueId = std::move(cueId);
  event.state = state;
  return event;
}

inline TimeRange& AddRange(Timecode& timecode, std::string id, double startSeconds,
                           double durationSeconds, EntityState state = EntityState::kNormal) {
  TimeRange& range = timecode.ranges.emplace_back();
  range.id = std::move(id);
  range.startSeconds = startSeconds;
  range.durationSeconds = durationSeconds;
  range.state = state;
  return range;
}

// An entry as REAPER reports it: no id, no track, state normal.
inline NativeMarkerRegion ObservedRegion(std::string guid, double startSeconds, double endSeconds,
                                         std::string name = {}) {
  NativeMarkerRegion entry;
  entry.guid = std::move(guid);
  entry.kind = NativeMarkerRegionKind::kRegion;
  entry.name = std::move(name);
  entry.startSeconds = startSeconds;
  entry.endSeconds = endSeconds;
  return entry;
}

inline NativeMarkerRegion ObservedMarker(std::string guid, double atSeconds,
                                         std::string name = {}) {
  NativeMarkerRegion entry = ObservedRegion(std::move(guid), atSeconds, atSeconds, std::move(name));
  entry.kind = NativeMarkerRegionKind::kMarker;
  return entry;
}

inline NativeMarkerRegion StoredRegion(std::string id, std::string guid, double startSeconds,
                                       double endSeconds) {
  NativeMarkerRegion entry = ObservedRegion(std::move(guid), startSeconds, endSeconds);
  entry.id = std::move(id);
  return entry;
}

// The show's native entries where REAPER reports them under a project time offset: the same
// places in the timecodes' base.
inline void PutNativeEntriesUnderTimeOffset(ShowProject& project, double timeOffset) {
  project.native_time_offset_seconds = timeOffset;
  for (NativeMarkerRegion& entry : project.native_marker_regions) {
    entry.startSeconds -= timeOffset;
    entry.endSeconds -= timeOffset;
  }
}

inline void Attach(Timecode& timecode, std::string entryId) {
  timecode.markerRegionMemberships.push_back({std::move(entryId)});
}

// The first event with the id; throws when there is none, so the test fails rather than crashes.
inline const Event& EventAt(const ShowProject& project, std::string_view id) {
  const Event* event = FindEvent(project, id);
  if (event == nullptr) {
    throw std::runtime_error("no event " + std::string(id));
  }
  return *event;
}

// One selection entry per event of the model, in model order.
inline std::vector<EventSelectionEntry> EveryEntry(const ShowProject& project) {
  std::vector<EventSelectionEntry> entries;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        entries.push_back({track.id, event.id});
      }
    }
  }
  return entries;
}

}  // namespace vlt3::test
