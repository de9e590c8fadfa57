#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/show_project.h"
#include "sync/sync_bodies.h"

// Keeping a peer's mailbox honest outside a TABLE: local edits folded in as pending cells, and
// a mailbox forgotten when the peer asks with the exact head it holds.
namespace vlt3::reaper {

// A bound peer that never answers would otherwise keep a row for every object the user makes and
// deletes: past this many rows of objects gone from the projection, the mailbox keeps only the
// peer's pause markers and the session ends, so the peer reads the show from a fresh BOOTSTRAP.
inline constexpr std::size_t kSyncMaxGoneMailboxRows = 1000;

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
