#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/product_identity_index.h"
#include "model/show_project.h"
#include "sync/sync_hooks.h"
#include "sync/sync_transport.h"

// The MA update server as the main window sees it: one listener, one client, one session,
// served a pass at a time from the window's timer, and the guard that brackets the window's
// own model edits.
namespace vlt3::reaper {

inline constexpr std::uint16_t kSyncServerDefaultPort = 48003;
inline constexpr std::uint64_t kSyncServerClientIdleTimeoutMs = 3600000;
// HELLO and OPEN must both have arrived this long after the client was accepted.
inline constexpr std::uint64_t kSyncServerHandshakeDeadlineMs = 30000;
// A frame that has begun must end within this time.
inline constexpr std::uint64_t kSyncServerFrameDeadlineMs = 30000;
// Received bytes held beyond the frame cap must drain within this time.
inline constexpr std::uint64_t kSyncServerDrainDeadlineMs = 30000;
// A frame waiting to be sent must make progress within this time.
inline constexpr std::uint64_t kSyncServerSendStallDeadlineMs = 30000;

struct SyncServerConfig {
  bool enabled = false;
  std::uint16_t port = kSyncServerDefaultPort;
  SyncBindAddress bindAddress = SyncBindAddress::kAny;
};

// What tests and benchmarks replace; the defaults are the production ones.
struct SyncServerOptions {
  std::function<std::uint64_t()> clock;  // empty: the steady clock
  std::function<std::unique_ptr<sync_server_detail::Transport>()> makeTransport;  // empty: POSIX
  std::uint64_t idleTimeoutMs = kSyncServerClientIdleTimeoutMs;
  std::uint64_t handshakeDeadlineMs = kSyncServerHandshakeDeadlineMs;
  std::uint64_t frameDeadlineMs = kSyncServerFrameDeadlineMs;
  std::uint64_t drainDeadlineMs = kSyncServerDrainDeadlineMs;
  std::uint64_t sendStallDeadlineMs = kSyncServerSendStallDeadlineMs;
  // Received bytes the server holds before it stops reading from the client.
  std::uint64_t inboundCap = kSyncMaxIncomingFrameBytes;
};

std::uint64_t SteadyMilliseconds();

class SyncServer {
 public:
  struct Impl;

  SyncServer();
  explicit SyncServer(std::unique_ptr<Impl> impl);
  ~SyncServer();
  SyncServer(SyncServer&&) noexcept;
  SyncServer& operator=(SyncServer&&) noexcept;
  SyncServer(const SyncServer&) = delete;
  SyncServer& operator=(const SyncServer&) = delete;

  bool Listening() const;
  std::uint16_t BoundPort() const;
  bool SessionInFlight() const;

  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

struct SyncServerStartResult {
  std::int32_t status = 0;  // 0 listening or disabled; 1 the listener could not be opened
  std::unique_ptr<SyncServer> server;
  bool listening = false;
  std::string reason;
  std::string detail;
};

SyncServerStartResult StartSyncServer(const SyncServerConfig& config, SyncServerHooks hooks);
SyncServerStartResult StartSyncServer(const SyncServerConfig& config, SyncServerHooks hooks,
                                      SyncServerOptions options);
SyncServerEvent ServeNext(SyncServer& server, std::uint64_t handle);
void StopSyncServer(SyncServer& server);
SyncServerEvent ResetSyncServerPeerState(SyncServer& server, std::uint64_t handle,
                                         const std::string& peerId, const SyncAppliedHead& head,
                                         const SyncServerHooks& hooks);

// The product commit guard.
struct SyncServerProductGuard {
  std::uint64_t id = 0;
  bool ended = false;
};

struct SyncServerProductGuardResult {
  std::int32_t status = 1;  // 0 opened, 1 refused
  SyncServerProductGuard guard;
  std::shared_ptr<ModelMutationContext> context;
  std::optional<std::string> peerId;
  bool busy = false;
  std::string reason;
  // Opening the guard ended a client connected for another project.
  bool clientDropped = false;
};

struct SyncServerProductFoldResult {
  std::int32_t status = 1;  // 0 folded, 1 refused
  std::optional<ShowProject> model;
  bool projectionChanged = false;
  std::string reason;
};

struct SyncServerProductEndResult {
  std::int32_t status = 1;  // 0 closed, 1 refused
  std::string error;
  // The client was disconnected so that it starts again from a fresh BOOTSTRAP; the reason
  // says why ("product_changed" or "stale_guard").
  bool clientDropped = false;
  std::string dropReason;
};

SyncServerProductGuardResult BeginSyncServerProductCommit(SyncServer& server, std::uint64_t handle,
                                                          const ShowProject* model);
SyncServerProductFoldResult FoldSyncServerProductChange(SyncServer& server,
                                                        const SyncServerProductGuard& guard,
                                                        const ShowProject& current,
                                                        const ShowProject& before,
                                                        const ShowProject& after);
SyncServerProductEndResult EndSyncServerProductCommit(SyncServer& server,
                                                      SyncServerProductGuard& guard, bool committed,
                                                      bool projectionChanged);

}  // namespace vlt3::reaper
