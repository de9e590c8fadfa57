// Keeping the model's selection in step with REAPER: events under the edit cursor or play
// position or inside the time selection become the selected events, the active track's
// previous and next event are reached by moving the edit cursor, and the active track is
// mirrored to and from REAPER's track selection. Positions are extension time.
#pragma once

#include <string>
#include <vector>

#include "model/selection_model.h"
#include "model/show_project.h"

namespace vlt3::reaper_sync {

// Below this distance from the cursor an event is exactly under it.
inline constexpr double kExactHitSeconds = 0.005;
// The follow pass's tolerance for cursor and time-selection moves.
inline constexpr double kFollowSelectionToleranceSeconds = 0.001;

struct FollowSelectionSignature {
  double position = 0;  // the play position while REAPER plays, else the edit cursor
  bool hasTimeSelection = false;
  double selectionStart = 0;
  double selectionEnd = 0;
};

struct FollowSelectionResult {
  std::vector<EventSelectionEntry> entries;
  std::string primaryEventId;
  std::string exactHitTrackId;  // set only when the cursor sat on one event
};

struct NavigationResult {
  bool found = false;
  std::string eventId;
  std::string trackId;
  double position = 0;  // absolute
};

struct TrackSyncResult {
  bool changed = false;
  std::string trackId;
};

bool ShouldConsumeFollowSelectionInput(bool hasPrevious, const FollowSelectionSignature& previous,
                                       const FollowSelectionSignature& current, double tolerance);

FollowSelectionResult ComputeFollowSelection(const ShowProject& model, double position,
                                             bool hasTimeSelection, double selectionStart,
                                             double selectionEnd);
void ApplyFollowSelection(ShowProject& model, const FollowSelectionResult& result);

// The active track's latest enabled event at or before the position (ties: first in track
// order); null when none.
const Event* FindActiveTrackEventAtCursor(const ShowProject& model, double position);

// Selects the active track's event next to `from` (which may be null) in the direction (-1, +1),
// passing over disabled events as following does, and moves REAPER's edit cursor there.
NavigationResult NavigateActiveTrackEvent(ShowProject& model, const Event* from, int direction);

void SelectReaperTrackForActiveTrack(const ShowProject& model);
TrackSyncResult SyncReaperTrackToModel(ShowProject& model);

}  // namespace vlt3::reaper_sync
