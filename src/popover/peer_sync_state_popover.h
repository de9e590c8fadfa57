#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "popover/popover_request.h"

namespace vlt3 {

// One peer whose MA update mailbox the show keeps.
struct PeerSyncStateRow {
  std::string peerId;
  std::uint64_t appliedCounter = 0;
};

struct PeerSyncStatePopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId = "popover.v2.peer-sync-state";
  std::vector<PeerSyncStateRow> rows;
  std::function<void(const std::string& peerId)> onResetPeer;  // gets the whole peer id
};

PopoverOpenRequest BuildPeerSyncStatePopoverRequest(PeerSyncStatePopoverContext context);

// The peer id as a row shows it: whole up to 8 bytes, else cut at the last character boundary
// within 8 bytes and followed by "...".
std::string ShortPeerLabel(const std::string& peerId);

}  // namespace vlt3
