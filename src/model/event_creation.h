#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Creating events together with their target cues: one event, a series at a fixed step, and a
// paste of copied events onto the target track and its neighbours; with the checks the window
// runs before it creates anything. Positions are relative to the offset of the track's timecode
// unless named absolute.
namespace vlt3 {

// A series holds at most this many events.
inline constexpr std::int32_t kMaxAddedEvents = 100;

// One copied event, placed relative to the paste anchor and to the target track.
struct LanePasteItem {
  double positionOffsetSeconds = 0.0;
  std::int32_t laneOffset = 0;  // 0 the target track, negative above, positive below
  std::string token;            // empty: the destination track's default
  bool hasCopiedCue = false;    // use cueNumber as it is; otherwise the track's assignment mode
  std::optional<double> cueNumber;
  std::optional<double> fadeOverride;
};

struct LanePastePlanEntry {
  std::size_t itemIndex = 0;
  std::string trackId;
  double absoluteSeconds = 0.0;
};

struct LanePastePlan {
  std::string status;  // the refusal, empty when the paste may go ahead
  std::vector<LanePastePlanEntry> entries;
  std::size_t skippedCount = 0;  // items whose position is not editable
  std::size_t trackCount = 0;    // distinct destination tracks
};

// Creates an event whose cue is the one at the number in the track's sequence, created (and
// marked as made for the event) when missing. No number, a token that cannot target a cue or no
// sequence: an event without a cue. Null when nothing was created; `cueCreated` says whether a
// cue was made. The plain form leaves the model as it was when the cue cannot be made.
Event* AddEventWithCue(ShowProject& project, std::string_view trackId, double positionSeconds,
                       std::string_view token, std::optional<double> cueNumber,
                       bool* cueCreated = nullptr);
// Checks everything before the first change; reserves the event's and the cue's ids together.
Event* AddEventWithCue(ShowProject& project, ModelMutationContext& context,
                       std::string_view trackId, double positionSeconds, std::string_view token,
                       std::optional<double> cueNumber, bool* cueCreated = nullptr);

// Why no event may be created at the position; empty when one may.
std::string EventCreateRefusal(const ShowProject& project, std::string_view trackId,
                               double positionSeconds);
// Whether an event of the track falls into the same hundredth of a second.
bool TrackHasEventAtPosition(const ShowProject& project, std::string_view trackId,
                             double positionSeconds);

std::string AddedEventIntervalRefusal(double stepSeconds, std::int32_t count);
// At most 100 positions; positions the track already has are skipped and counted.
std::vector<double> PlanAddedEventPositions(const ShowProject& project, std::string_view trackId,
                                            double startSeconds, double stepSeconds,
                                            std::int32_t count, int* duplicateCount = nullptr);
std::string AddedEventPositionsRefusal(const ShowProject& project, std::string_view trackId,
                                       const std::vector<double>& positions);
// All or nothing: the ids of the created events in position order, empty when nothing was
// created. Positions sharing a missing cue number share one new cue. `cueNumbers` has one entry
// per position; missing entries mean none.
std::vector<std::string> AddEventsAtPositions(ShowProject& project, ModelMutationContext& context,
                                              std::string_view trackId,
                                              const std::vector<double>& positions,
                                              std::string_view token,
                                              const std::vector<std::optional<double>>& cueNumbers);

// One lane offset per copied event, relative to the anchor track (or the topmost copied track);
// none when the tracks are not all of one timecode. An empty list gives an empty plan.
std::optional<std::vector<std::int32_t>> PlanEventCopyLaneOffsets(
    const ShowProject& project, const std::vector<std::string>& trackIds,
    std::string_view anchorTrackId);
LanePastePlan PlanLanePaste(const ShowProject& project, std::string_view targetTrackId,
                            double anchorAbsoluteSeconds, const std::vector<LanePasteItem>& items);
// All or nothing: the pasted events, which become the event selection; empty when nothing was
// pasted.
std::vector<EventSelectionEntry> PasteEventsOnLanes(ShowProject& project,
                                                    ModelMutationContext& context,
                                                    const LanePastePlan& plan,
                                                    const std::vector<LanePasteItem>& items);

}  // namespace vlt3
