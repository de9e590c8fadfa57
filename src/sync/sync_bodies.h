#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/sync_frames.h"
#include "sync/sync_tree_types.h"
#include "sync/wire_text.h"

// The message bodies after a session is open: BOOTSTRAP and REPLY from the server, TABLE from
// the peer.
namespace vlt3::reaper {

// The most heap the rows of one peer TABLE may take once read: with the frame itself, decoding a
// frame at the cap holds at most four times its bytes. A TABLE beyond it names more rows than
// any show holds, and is refused before a node is made.
inline constexpr std::uint64_t kSyncMaxTableTreeBytes = 3 * kSyncMaxIncomingFrameBytes;

struct SyncAppliedHead {
  std::string peerId;
  std::uint64_t appliedCounter = 0;
  std::optional<std::string> generationKey;
  std::optional<std::string> resultKey;

  bool operator==(const SyncAppliedHead&) const = default;
};

struct SyncRequest {
  std::string peerId;
  std::uint64_t counter = 0;
  std::string generationKey;

  bool operator==(const SyncRequest&) const = default;
};

enum class SyncWireTag : std::int32_t {
  bootstrap = 0,
  reply = 1,
  table = 2,
  malformed_wire_body = 3,
};

struct SyncWireResult {
  SyncWireTag tag = SyncWireTag::malformed_wire_body;
  std::optional<SyncAppliedHead> bootstrapHead;
  std::optional<SyncAppliedHead> replyHead;
  std::optional<SyncAppliedHead> tableParentHead;
  std::optional<SyncRequest> tableRequest;
  std::string nonce;
  std::vector<SyncTreeNode> fullSection;
  std::vector<SyncTreeNode> answerSection;
  std::vector<SyncTreeNode> changeSection;
};

// 22 alphanumerics, "-" and "P".
bool IsPeerId(std::string_view text);
// 22 alphanumerics, "-" and "G".
bool IsGenerationKey(std::string_view text);
// 22 alphanumerics: result keys and nonces.
bool IsResultKey(std::string_view text);
bool IsNonce(std::string_view text);

// Empties the wire refusal slot, then decodes; refusals leave their text there.
SyncWireResult DecodeSyncWire(SyncSender sender, std::string_view body);

// The unframed bodies (status 2 on refusal). Debug builds decode each again before it is handed
// out; release builds check its length and encoding.
SyncEncodeResult EncodeSyncBootstrap(const std::optional<SyncAppliedHead>& head,
                                     std::string_view nonce, const std::vector<SyncTreeNode>& full,
                                     const std::vector<SyncTreeNode>& answer);
// The same BOOTSTRAP from the rows of its full section, already written in canonical order.
SyncEncodeResult EncodeSyncBootstrapSection(const std::optional<SyncAppliedHead>& head,
                                            std::string_view nonce, std::string_view fullRows,
                                            const std::vector<SyncTreeNode>& answer);
SyncEncodeResult EncodeSyncReply(const SyncAppliedHead& head, std::string_view nonce,
                                 const std::vector<SyncTreeNode>& answer);

}  // namespace vlt3::reaper
