// Which REAPER ruler lanes the event projection uses: what lanes the project holds and which
// of them the projection owns (the discovery), and the lane of each desired marker (the
// assignment). In the per-track lane mode every projected track of the active timecode gets a
// lane of its own and the other timecodes share "other tcs"; lane 0 and lanes holding the
// user's markers are left to the user.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/show_project.h"
#include "reaper/event_projection.h"
#include "reaper/native_markers.h"
#include "reaper/ruler_lanes.h"

namespace vlt3::reaper {

inline constexpr char kOtherTimecodesLaneName[] = "other tcs";
inline constexpr char kUnusedLaneName[] = "unused";
// REAPER's lane default value that makes a lane the default for both markers and regions.
inline constexpr int32_t kDefaultLaneForMarkersAndRegions = 3;

struct ProjectionLaneDiscovery {
  int32_t laneCount = -1;                        // -1 when REAPER cannot say
  std::map<int32_t, RulerLaneProperties> lanes;  // every lane that could be read
  // Observed markers/regions with a lane of 0 or more, in list order; they point into the
  // list the discovery was made from.
  std::map<int32_t, std::vector<const NativeMarkerRegionProperties*>> markersByLane;
  std::set<int32_t> foreignLanes;  // lanes holding an object that is not the projection's
  std::set<int32_t> ownedLanes;
};

struct TrackLane {
  std::string name;
  std::string trackId;  // empty for "other tcs"
  int32_t color = 0;    // the track's 24-bit colour, 0 none
  int32_t laneNumber = -1;
  bool hidden = false;
};

struct ProjectionLaneAssignment {
  int32_t ordinaryLane = -1;  // 0 in the per-track mode
  std::vector<TrackLane> lanes;
  int32_t otherLane = -1;
  bool failed = false;
};

// A lane is owned when its GUID is recorded, or named by `extraLaneGuids` while it holds no
// foreign marker. `observed` must outlive the discovery.
ProjectionLaneDiscovery DiscoverProjectionLanes(
    const NativeMarkerRegionGuidSet& projectionGuids,
    const NativeMarkerRegionGuidSet& recordedLaneGuids,
    const std::vector<NativeMarkerRegionProperties>& observed,
    const NativeMarkerRegionGuidSet& extraLaneGuids);
ProjectionLaneDiscovery DiscoverProjectionLanes(
    const std::function<bool(const std::string&)>& isProjectionGuid,
    const NativeMarkerRegionGuidSet& recordedLaneGuids,
    const std::vector<NativeMarkerRegionProperties>& observed,
    const NativeMarkerRegionGuidSet& extraLaneGuids);

// Sets each artifact's lane and desired lane number. `discovery` may be null: lanes are then
// numbered from 1 without looking at REAPER.
ProjectionLaneAssignment AssignProjectionLanes(
    const ShowProject& model, const DisplayProfile& profile,
    const ProjectionLaneDiscovery* discovery,
    std::vector<EventNativeProjectionArtifact>& artifacts);

// The ruler-lane record a track lane is written and compared as.
RulerLaneProperties BuildDesiredRulerLaneProperties(const TrackLane& lane);

bool IsOwnedProjectionLane(int32_t laneNumber, const std::string& laneGuid,
                           const NativeMarkerRegionGuidSet& ownedLaneGuids,
                           const std::set<int32_t>& ownedLaneNumbers);

}  // namespace vlt3::reaper
