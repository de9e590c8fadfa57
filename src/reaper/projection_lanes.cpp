/*
 * Sorts REAPER's ruler lanes and the observed markers into owned, foreign and free lanes, then
 * gives each projected track a lane number based on that picture. Discovery comes first, and its
 * sets steer the search for numbers, which climbs from lane 1. The number found goes into the
 * artifact and its desired marker record alike, so that both agree when the marker is written.
 * REAPER is only read here; the lane records built at the end are for the caller to compare and
 * write.
 */
#include "reaper/projection_lanes.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/active_entities.h"
#include "model/model_lookups.h"

namespace vlt3::reaper {

ProjectionLaneDiscovery DiscoverProjectionLanes(
    const NativeMarkerRegionGuidSet& projectionGuids,
    const NativeMarkerRegionGuidSet& recordedLaneGuids,
    const std::vector<NativeMarkerRegionProperties>& observed,
    const NativeMarkerRegionGuidSet& extraLaneGuids) {
  return DiscoverProjectionLanes(
      [&](const std::string& guid) { return projectionGuids.count(guid) > 0; }, recordedLaneGuids,
      observed, extraLaneGuids);
}

// The markers are sorted before the lanes are read, because an extra lane counts as owned only if
// no foreign marker was found on it. The test is a callback so that a caller can keep its GUIDs in
// a container of its own.
ProjectionLaneDiscovery DiscoverProjectionLanes(
    const std::function<bool(const std::string&)>& isProjectionGuid,
    const NativeMarkerRegionGuidSet& recordedLaneGuids,
    const std::vector<NativeMarkerRegionProperties>& observed,
    const NativeMarkerRegionGuidSet& extraLaneGuids) {
  ProjectionLaneDiscovery discovery;
  discovery.laneCount = GetRulerLaneCount();
  for (const NativeMarkerRegionProperties& object : observed) {
    if (object.laneNumber < 0) continue;
    discovery.markersByLane[object.laneNumber].push_back(&object);
    // An object without a GUID cannot be matched to an event, so it counts as the user's and marks
    // its lane as foreign.
    if (object.guid.empty() || !isProjectionGuid(object.guid)) {
      discovery.foreignLanes.insert(object.laneNumber);
    }
  }
  for (int32_t lane = 0; lane < discovery.laneCount; ++lane) {
    RulerLaneProperties properties;
    // A lane that cannot be read is left out altogether, so it is neither owned nor offered as
    // free. With a lane count of -1 the loop does not run and both sets stay empty.
    if (!GetRulerLaneProperties(lane, properties)) continue;
    const std::string& guid = properties.guid;
    if (!guid.empty() && (recordedLaneGuids.count(guid) ||
                          (extraLaneGuids.count(guid) && !discovery.foreignLanes.count(lane)))) {
      discovery.ownedLanes.insert(lane);
    }
    // Moved only now, because `guid` above refers into this record.
    discovery.lanes.emplace(lane, std::move(properties));
  }
  return discovery;
}

namespace {

// The next usable lane number from `counter` upwards, -1 when there is none.
int32_t TakeLaneNumber(const ProjectionLaneDiscovery* discovery, int32_t limit, int32_t& counter) {
  // Moves `counter` past each number it hands out, so no two tracks get the same lane. Example
  // with four lanes, where 1 holds a user's marker, 2 is owned and 3 has a user's name: the first
  // call skips 1 and returns 2, the next skips 3 and returns 4, a lane yet to be made.
  if (!discovery) return counter++;
  for (int32_t candidate = counter;; ++candidate) {
    const bool beyondLanes = discovery->laneCount >= 0 && candidate >= discovery->laneCount;
    const bool owned = discovery->ownedLanes.count(candidate) > 0;
    auto lane = discovery->lanes.find(candidate);
    const bool freeLane = lane != discovery->lanes.end() && lane->second.name.empty() &&
                          !discovery->foreignLanes.count(candidate);
    if (beyondLanes || owned || freeLane) {
      counter = candidate + 1;
      return candidate;
    }
    // Tested after the candidate itself, so the limit is still tried. It ends the search when the
    // lane count is unknown; with a known count the search stops at the first number past the
    // lanes.
    if (candidate >= limit) return -1;
  }
}

}  // namespace

ProjectionLaneAssignment AssignProjectionLanes(
    const ShowProject& model, const DisplayProfile& profile,
    const ProjectionLaneDiscovery* discovery,
    std::vector<EventNativeProjectionArtifact>& artifacts) {
  ProjectionLaneAssignment assignment;
  if (profile.nativeLaneMode != NativeProjectionLaneMode::kLanePerTrack) {
    for (EventNativeProjectionArtifact& artifact : artifacts) {
      artifact.lane = 0;
      artifact.desired.laneNumber = 0;
    }
    return assignment;
  }
  assignment.ordinaryLane = 0;

  // Kept in the timecode's own track order, so lane numbers rise with it. A track without an
  // artifact gets no lane, and without an enabled active timecode the list stays empty.
  std::vector<const TimecodeTrack*> listed;
  const Timecode* active = FindTimecode(model, GetActiveTimecodeId(model));
  if (active && active->state != EntityState::kDisabled) {
    std::unordered_set<std::string_view> projectedTracks;
    for (const EventNativeProjectionArtifact& artifact : artifacts) {
      if (artifact.timecodeId == active->id) projectedTracks.insert(artifact.trackId);
    }
    for (const TimecodeTrack& track : active->tracks) {
      if (track.state != EntityState::kDisabled && projectedTracks.count(track.id)) {
        listed.push_back(&track);
      }
    }
  }
  std::unordered_set<std::string_view> listedIds;
  for (const TimecodeTrack* track : listed) listedIds.insert(track->id);
  // True for an empty artifact list too, so no shared lane is made when nothing is projected.
  const bool allListed = std::all_of(artifacts.begin(), artifacts.end(), [&](const auto& artifact) {
    return listedIds.count(artifact.trackId) > 0;
  });

  const int32_t laneCount = discovery ? std::max(discovery->laneCount, 1) : 1;
  const int32_t limit = static_cast<int32_t>(listed.size()) + (allListed ? 0 : 1) + laneCount;
  int32_t counter = 1;  // lane 0 is never a track lane
  bool failed = false;
  std::unordered_map<std::string_view, int32_t> laneOfTrack;
  for (const TimecodeTrack* track : listed) {
    TrackLane lane;
    lane.name = ShortenRulerLaneName(track->name.empty() ? track->id : track->name);
    lane.trackId = track->id;
    lane.color = track->color;
    lane.laneNumber = TakeLaneNumber(discovery, limit, counter);
    if (lane.laneNumber < 0) failed = true;
    // The key is a view of the model's track id, not of `lane.trackId`, which is moved away on the
    // next line.
    laneOfTrack[track->id] = lane.laneNumber;
    assignment.lanes.push_back(std::move(lane));
  }
  if (!allListed && !failed) {
    TrackLane other;
    other.name = kOtherTimecodesLaneName;
    other.laneNumber = TakeLaneNumber(discovery, limit, counter);
    if (other.laneNumber < 0) failed = true;
    assignment.otherLane = other.laneNumber;
    assignment.lanes.push_back(std::move(other));
  }
  // A partial assignment is of no use, so the lanes are dropped and the artifacts keep the numbers
  // they came with.
  if (failed) {
    assignment.failed = true;
    assignment.lanes.clear();
    assignment.otherLane = -1;
    return assignment;
  }
  for (EventNativeProjectionArtifact& artifact : artifacts) {
    auto lane = laneOfTrack.find(artifact.trackId);
    const int32_t number = lane != laneOfTrack.end()   ? lane->second
                           : assignment.otherLane >= 1 ? assignment.otherLane
                                                       : 0;
    artifact.lane = number;
    artifact.desired.laneNumber = number;
  }
  return assignment;
}

RulerLaneProperties BuildDesiredRulerLaneProperties(const TrackLane& lane) {
  RulerLaneProperties properties;
  properties.index = lane.laneNumber;
  properties.name = lane.name;
  properties.color = lane.color == 0 ? 0 : lane.color | kReaperCustomColorFlag;
  properties.hidden = lane.hidden;
  properties.locked = false;
  properties.visible = !lane.hidden;
  // The comparison skips a negative default or timebase, so -1 leaves lane 0's default role to be
  // set separately.
  properties.defaultValue = lane.laneNumber == 0 ? -1 : 0;
  properties.timebase = -1;
  return properties;
}

// Either proof is enough: the number covers a lane whose GUID is not known yet, and an empty GUID
// matches nothing.
bool IsOwnedProjectionLane(int32_t laneNumber, const std::string& laneGuid,
                           const NativeMarkerRegionGuidSet& ownedLaneGuids,
                           const std::set<int32_t>& ownedLaneNumbers) {
  return ownedLaneNumbers.count(laneNumber) > 0 ||
         (!laneGuid.empty() && ownedLaneGuids.count(laneGuid) > 0);
}

}  // namespace vlt3::reaper
