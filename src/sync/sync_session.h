#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sync/sync_bodies.h"
#include "sync/sync_control.h"
#include "sync/sync_frames.h"
#include "sync/sync_hooks.h"
#include "sync/sync_tree_types.h"

// The protocol state machine of one connection: HELLO -> PROJECT, OPEN -> BOOTSTRAP, then
// TABLE -> REPLY rounds. Never touches a socket; every call returns at once.
namespace vlt3::reaper {

enum class SyncSessionPhase : std::int32_t {
  kIdle = 0,
  kAwaitingHello = 1,
  kAwaitingOpen = 2,
  kAwaitingFirstTable = 3,
  kCommitPending = 4,
  kAwaitingTable = 5,
  kClosed = 6,
};

// The schema of the protocol this build reads.
inline constexpr std::uint64_t kSyncSchema = 1;

struct SyncProductDisposition {
  std::optional<std::string> peerId;
  bool busy = false;
};

class SyncServerSession {
 public:
  struct PendingGeneration {
    SyncAppliedHead parentHead;
    SyncRequest request;
    std::vector<SyncTreeNode> change;
    bool attached = true;
    std::uint64_t projectHandle = 0;
  };

  explicit SyncServerSession(SyncServerHooks hooks = {});

  SyncServerEvent BeginConnection(std::uint64_t handle);
  SyncServerEvent ReceiveBytes(std::uint64_t handle, std::string_view bytes);
  SyncServerEvent FinishInput(std::uint64_t handle);
  SyncServerEvent CloseConnection(bool unused = false);
  SyncServerEvent CommitPending(std::uint64_t handle);
  SyncServerEvent ResetPeerState(std::uint64_t handle, const std::string& peerId,
                                 const SyncAppliedHead& head, const SyncServerHooks& hooks);
  void Stop();

  SyncSessionPhase Phase() const { return phase_; }
  bool HasCommitPending() const {
    return phase_ == SyncSessionPhase::kCommitPending && pending_.has_value();
  }
  SyncProductDisposition ProductDisposition(std::uint64_t handle) const;

  // For the server, which keeps a dead generation from outliving its connection.
  void DropPendingGeneration() { pending_.reset(); }
  void DetachPendingGeneration() {
    if (pending_) pending_->attached = false;
  }
  void ClearConnection();
  // Bytes of a frame that has begun but not ended.
  bool HasPartialFrame() const { return decoder_.HoldsPartialFrame(); }
  std::size_t FrameBytesWithin(std::string_view bytes) const {
    return decoder_.FrameBytesWithin(bytes);
  }

 private:
  SyncServerEvent ProcessBody(std::uint64_t handle, const std::string& body);
  SyncServerEvent SendControl(const SyncControlResult& control);
  SyncServerEvent SendBody(const SyncEncodeResult& encoded);
  SyncServerEvent Fail(std::string reason, std::string detail = {});

  SyncServerHooks hooks_;
  SyncFrameDecoder decoder_;
  SyncSessionPhase phase_ = SyncSessionPhase::kIdle;
  std::uint64_t connection_ = 0;
  std::string projectIdentity_;
  std::uint64_t helloSchema_ = 0;
  std::optional<SyncControlResult> open_;
  std::optional<std::string> sessionPeer_;
  bool fresh_ = false;
  std::optional<PendingGeneration> pending_;
};

}  // namespace vlt3::reaper
