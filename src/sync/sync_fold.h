#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/show_project.h"
#include "sync/sync_bodies.h"

// Keeping a peer's mailbox honest outside a TABLE: local edits folded in as pending cells, and
// a mailbox forgotten when the peer asks with the exact head it holds.
namespace vlt3::reaper {

struct SyncFoldResult {
  ShowProject model;
  bool projectionChanged = false;
};

// `current` supplies the mailboxes and the project id; `after` everything else. With
// `reportOnly` the mailbox is left alone and only whether the projection changed is reported;
// without it a change is reported only when the mailbox could not take all of it.
SyncFoldResult FoldActiveProductChange(const ShowProject& current,
                                       const std::optional<std::string>& peerId, bool reportOnly,
                                       const ShowProject& before, const ShowProject& after);

enum class SyncResetStatus : std::int32_t { kReset = 0, kNoMailbox = 1, kHeadMismatch = 2 };

struct SyncResetResult {
  SyncResetStatus status = SyncResetStatus::kHeadMismatch;
  std::optional<ShowProject> model;
};

SyncResetResult ResetSyncPeer(const ShowProject& current, const std::string& peerId,
                              const SyncAppliedHead& head);

}  // namespace vlt3::reaper
