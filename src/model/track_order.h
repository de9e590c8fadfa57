#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/show_project.h"

namespace vlt3 {

enum class TrackMoveDirection : std::uint8_t { kUp = 0, kDown = 1 };

struct TrackReorderResult {
  bool changed = false;
  std::vector<std::string> trackIds;  // in model order after the move
  std::vector<std::string> skippedIds;
  std::string primaryTrackId;
  std::string status;
  std::string firstError;
};

// Moves the selected tracks one step within their own timecodes; adjacent selected tracks move
// as a block, and a block at the edge stays. One missing or non-editable track stops the whole
// move. The selection ends on the moved tracks, whether or not anything moved.
TrackReorderResult MoveSelectedTracks(ShowProject& project,
                                      const std::vector<std::string>& trackIds,
                                      TrackMoveDirection direction);

}  // namespace vlt3
