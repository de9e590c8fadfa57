#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "sync/sync_bodies.h"
#include "sync/sync_hooks.h"
#include "sync/sync_tree_types.h"

// Applying a peer's TABLE to a copy of the model: lineage against the peer's mailbox, the
// change cells through the model's own operations, the answer and the next mailbox record.
namespace vlt3::reaper {

// A project keeps at most this many peer mailboxes; a fresh peer beyond them is refused until
// the user resets one.
inline constexpr std::size_t kSyncMaxPeerMailboxes = 8;

inline constexpr char kLineageRefusal[] = "invalid_parent_or_request_lineage";
inline constexpr char kMailboxLimitRefusal[] = "peer_mailbox_limit";
inline constexpr char kIdentityIndexRefusal[] = "invalid_product_identity_index";

enum class SyncApplyStatus : std::int32_t {
  kApplied = 0,
  kAlreadyApplied = 1,
  kRefused = 2,
  kResultKeyUnavailable = 3,
};

struct SyncBufferApplyResult {
  SyncApplyStatus status = SyncApplyStatus::kRefused;
  std::optional<ShowProject> candidate;
  std::vector<SyncTreeNode> answerTree;
  bool projectionChanged = false;
  // The candidate differs from the given model in more than the peer's mailbox: its commit is
  // an undo point. Set whenever the projection changed.
  bool showChanged = false;
  std::optional<SyncAppliedHead> appliedHead;
  bool bootstrapRequired = false;
  std::string reasonCode;
  std::string detail;
};

// The head equals the mailbox's head member by member.
bool IsExactHead(const SyncAppliedHead& head, const std::string& peerId,
                 const Release4PeerMailbox& mailbox);

// The ids a peer may give to objects it creates: 22 characters of [0-9A-Za-z], optionally
// followed by "-" and a canonical decimal from 1 to 999,999,999. Other ids may still name
// existing objects.
bool IsPeerCreatableId(std::string_view id);

SyncBufferApplyResult ApplySyncBuffer(const ShowProject& product, const SyncAppliedHead& parent,
                                      const SyncRequest& request,
                                      const std::vector<SyncTreeNode>& change,
                                      const SyncRandomHook& random);

}  // namespace vlt3::reaper
