#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "sync/sync_bodies.h"

// What passes between the MA update server and the main window: the hooks the window fills,
// their results, and the event every server call returns.
namespace vlt3::reaper {

struct SyncProjectIdentityResult {
  std::int32_t status = 1;
  std::string identity;
  std::string error;
};

enum class SyncRandomPurpose : std::int32_t {
  bootstrap_nonce = 0,
  reply_nonce = 1,
  result_key = 2,
  product_id = 3,
};

// The purpose's name; empty for any other value.
std::string_view SyncRandomPurposeName(SyncRandomPurpose purpose);

struct SyncRandomResult {
  std::int32_t status = 1;
  std::string value;
  std::string error;
};

// Status 0 and exactly 22 characters of [0-9A-Za-z].
bool IsUsableRandomResult(const SyncRandomResult& result);

struct SyncCandidateCommitResult {
  std::int32_t status = 1;
  std::string error;
};

using SyncRandomHook = std::function<SyncRandomResult(SyncRandomPurpose)>;

struct SyncServerHooks {
  std::function<SyncProjectIdentityResult(std::uint64_t)> projectIdentity;
  std::function<std::optional<ShowProject>(std::uint64_t)> currentProduct;
  SyncRandomHook randomText;
  std::function<SyncCandidateCommitResult(std::uint64_t, ShowProject, bool)> candidateCommit;
};

// 22 characters of [0-9A-Za-z] from the operating system's random source.
SyncRandomResult SystemRandomText(SyncRandomPurpose purpose);

enum class SyncServerEventKind : std::int32_t {
  kNothing = 0,
  kSend = 1,
  kCommitPending = 2,
  kGenerationCommitted = 3,
  kPeerReset = 4,
  kSessionClosed = 5,
  kRefused = 6,
  kFailed = 7,
};

// Something the window may show that does not change what the pass did: a client connected
// (detail: its IPv4 address), a further client turned away (detail: its address), an accept
// failure that left the listener and any client as they were (detail: the system's text).
struct SyncServerNotice {
  std::string code;
  std::string detail;

  bool operator==(const SyncServerNotice&) const = default;
};

inline constexpr char kNoticeClientConnected[] = "client_connected";
inline constexpr char kNoticeClientRefused[] = "client_refused";
inline constexpr char kNoticeAcceptError[] = "accept_error";

struct SyncServerEvent {
  SyncServerEventKind kind = SyncServerEventKind::kNothing;
  std::string bytes;
  std::optional<SyncAppliedHead> head;
  std::string reason;
  std::string detail;
  // Server passes only: what else happened during the pass, in order.
  std::vector<SyncServerNotice> notices;
};

inline SyncServerEvent MakeSyncEvent(SyncServerEventKind kind, std::string reason = {},
                                     std::string detail = {}) {
  SyncServerEvent event;
  event.kind = kind;
  event.reason = std::move(reason);
  event.detail = std::move(detail);
  return event;
}

}  // namespace vlt3::reaper
