/*
 * Lists the stored peers with their applied counters and gives each a reset button. The full peer
 * id is embedded in the button's action id, and the request's action handler cuts it out again and
 * passes it to the caller's callback. The visible label is shortened and plays no part in that
 * path.
 */
#include "popover/peer_sync_state_popover.h"

#include <string_view>
#include <utility>

#include "popover/popover_list_builder.h"

namespace vlt3 {

namespace {

constexpr std::size_t kShownPeerBytes = 8;
constexpr std::string_view kResetPrefix = "peer-sync-state.reset.";

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string ShortPeerLabel(const std::string& peerId) {
  // Past this check, byte 8 exists and can be inspected. For "abcdefg" followed by a two-byte
  // character, byte 8 is a continuation byte, so the cut moves back to 7 and the label becomes
  // "abcdefg...".
  if (peerId.size() <= kShownPeerBytes) return peerId;
  // Peer ids come from the console; a cut inside a UTF-8 sequence would leave invalid text.
  std::size_t cut = kShownPeerBytes;
  while (cut > 0 && IsUtf8Continuation(peerId[cut])) --cut;
  return peerId.substr(0, cut) + "...";
}

PopoverOpenRequest BuildPeerSyncStatePopoverRequest(PeerSyncStatePopoverContext context) {
  PopoverPrimitiveListBuilder builder;
  if (context.rows.empty()) {
    builder.Add(
        PopoverStatusRow{.id = "peer-sync-state.empty", .label = "Stored peers", .value = "None"});
  }
  // Peers with the same first bytes can show the same label, so the item ids use the whole peer id
  // to stay distinct.
  for (const PeerSyncStateRow& row : context.rows) {
    builder.Add(PopoverInlineSettingsRow{
        .id = "peer-sync-state.row." + row.peerId,
        .label = ShortPeerLabel(row.peerId) + "  #" + std::to_string(row.appliedCounter),
        .button = PopoverInlineButton{.id = std::string(kResetPrefix) + row.peerId,
                                      .label = "Reset sync state",
                                      .style = 0,
                                      .compact = true}});
  }

  PopoverOpenRequest request;
  request.id = std::move(context.popoverId);
  request.title = "MA Peer Sync State";
  request.anchor = context.anchor;
  request.preferredWidth = 320;
  request.preferredHeight = 180;
  request.primitives = std::move(builder.primitives);
  request.preferAbove = true;
  // Without a callback no handler is installed, though the buttons are still shown.
  if (context.onResetPeer) {
    request.onFieldAction = [onResetPeer = std::move(context.onResetPeer)](
                                const std::string&, const std::string& actionId,
                                PopoverPrimitiveState&) {
      // Returning false leaves actions with another prefix unhandled. The peer id is everything
      // after the prefix, so dots inside it survive.
      if (!actionId.starts_with(kResetPrefix)) return false;
      onResetPeer(actionId.substr(kResetPrefix.size()));
      return true;
    };
  }
  return request;
}

}  // namespace vlt3
