/*
 * Serves one client at a time, driven by repeated calls to ServeNext. A pass polls the transport,
 * stores new bytes, then alternates between sending the waiting frame and feeding input to the
 * session, whose events decide whether the pass goes on or the connection ends. The state is
 * shared in Impl, including stopwatches that are checked when a pass runs out of work. Model
 * changes from the caller's side run as begin, fold and end; while that guard is open, passes
 * neither read nor send, so a begin that succeeds needs its end.
 */
#include "sync/sync_server.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "platform/windows/winsock_sync_transport.h"
#else
#include "sync/posix_sync_transport.h"
#endif
#include "sync/sync_fold.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_session.h"

namespace vlt3::reaper {

using sync_server_detail::Transport;
using sync_server_detail::TransportPoll;
using sync_server_detail::TransportSend;
using Kind = SyncServerEventKind;

namespace {

// Bounds how long one call can keep its caller: after 16 rounds of sending or reading, the pass
// returns an empty event and the rest waits for the next call.
constexpr int kRoundsPerPass = 16;

// The server's side of an open product commit, matched to the caller's guard through `id`. Peer
// and busy state are taken once at begin, so the fold uses them as they were then.
struct GuardRecord {
  std::uint64_t id = 0;
  std::uint64_t handle = 0;
  std::optional<std::string> peerId;
  bool busy = false;
};

// One armed deadline: when it started.
struct Stopwatch {
  bool armed = false;
  std::uint64_t since = 0;

  // Arming again keeps the first start, so a condition that holds over many passes is timed from
  // its beginning.
  void Arm(std::uint64_t now) {
    if (!armed) since = now;
    armed = true;
  }
  void Disarm() { armed = false; }
  // A limit of 0 switches the deadline off. Armed at 1000 with a limit of 500, it expires from
  // 1500 on.
  bool Expired(std::uint64_t now, std::uint64_t limit) const {
    return armed && limit != 0 && now - since >= limit;
  }
};

}  // namespace

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

struct SyncServer::Impl {
  SyncServerHooks hooks;
  SyncServerSession session;
  std::unique_ptr<Transport> transport;
  std::function<std::uint64_t()> clock;
  SyncServerOptions options;
  bool stopped = false;
  std::uint64_t boundHandle = 0;
  bool bound = false;
  // Received bytes not yet given to the session start at `inboundOffset`; the consumed front is
  // dropped only once it outweighs the rest, so many small frames cost linear time.
  std::string inbound;
  std::size_t inboundOffset = 0;
  std::string outbound;
  std::uint64_t sendOffset = 0;
  // The head that goes with the frame in `outbound`. While it is set, the caller has not yet been
  // told of that commit, so the paths for deadlines, a closed client and send errors report it as
  // they close the connection.
  std::optional<SyncAppliedHead> reportHead;
  bool activityArmed = false;
  std::uint64_t lastActivity = 0;
  Stopwatch handshake;
  Stopwatch frame;
  Stopwatch overflow;
  Stopwatch sendStall;
  std::optional<GuardRecord> openGuard;
  std::uint64_t nextGuardId = 1;
  std::vector<SyncServerNotice> notices;

  // `hooks` is declared before `session`, so the copy is made before the argument is moved into
  // the session. With the two members swapped, the copy would come from a moved-from object.
  Impl(SyncServerHooks h, std::unique_ptr<Transport> t, SyncServerOptions o)
      : hooks(h), session(std::move(h)), transport(std::move(t)), options(std::move(o)) {
    clock = options.clock ? options.clock : SteadyMilliseconds;
  }

  // Resets what belongs to one connection, reportHead included, so a head still to be reported
  // must be taken out before this runs. The guard, the notices and the session are not touched.
  void ClearBuffers() {
    bound = false;
    inbound.clear();
    inbound.shrink_to_fit();
    inboundOffset = 0;
    outbound.clear();
    outbound.shrink_to_fit();
    sendOffset = 0;
    reportHead.reset();
    activityArmed = false;
    lastActivity = 0;
    handshake.Disarm();
    frame.Disarm();
    overflow.Disarm();
    sendStall.Disarm();
  }

  void Touch() {
    activityArmed = true;
    lastActivity = clock();
  }

  void CloseClient() {
    if (transport) transport->CloseClient();
  }

  // Ends the connection without a word to the session's caller.
  void DropConnection() {
    session.DropPendingGeneration();
    session.ClearConnection();
    CloseClient();
    ClearBuffers();
  }

  SyncServerEvent FailConnection(std::string reason, std::string detail = {}) {
    DropConnection();
    return MakeSyncEvent(Kind::kFailed, std::move(reason), std::move(detail));
  }

  // Ends the connection but returns a commit event, not a failure, since the generation stands
  // even if its answer was not fully sent; the reason tells how the connection ended.
  SyncServerEvent CloseWithHead(std::string reason, std::string detail = {}) {
    SyncServerEvent event =
        MakeSyncEvent(Kind::kGenerationCommitted, std::move(reason), std::move(detail));
    event.head = reportHead;
    DropConnection();
    return event;
  }

  SyncServerEvent CloseDisconnected() {
    // The session is asked to finish before the socket goes, as it may answer with a failure,
    // which is then passed on in place of the plain close.
    SyncServerEvent finished = session.FinishInput(bound ? boundHandle : 0);
    if (finished.kind == Kind::kFailed) {
      DropConnection();
      return finished;
    }
    CloseClient();
    ClearBuffers();
    return MakeSyncEvent(Kind::kSessionClosed);
  }

  // Runs where a pass has nothing more to do, after what the client sent has been read: a
  // late pass must not blame the client for the server's own delay.
  SyncServerEvent TimeoutOrIdle() {
    if (std::optional<SyncServerEvent> expired = CheckDeadlines()) return *expired;
    if (!bound || !activityArmed || options.idleTimeoutMs == 0 ||
        clock() - lastActivity < options.idleTimeoutMs) {
      return {};
    }
    std::optional<SyncAppliedHead> head = std::move(reportHead);
    // A commit still pending is detached here, not dropped as DropConnection would do, so a silent
    // client does not cost it.
    if (session.HasCommitPending()) {
      session.DetachPendingGeneration();
    } else {
      session.ClearConnection();
    }
    CloseClient();
    ClearBuffers();
    SyncServerEvent event =
        MakeSyncEvent(head ? Kind::kGenerationCommitted : Kind::kSessionClosed, "timeout");
    event.head = std::move(head);
    return event;
  }

  // A generation committed before the connection ends is still said as committed.
  SyncServerEvent EndForDeadline(std::string reason, std::string detail) {
    if (reportHead) return CloseWithHead(std::move(reason), std::move(detail));
    return FailConnection(std::move(reason), std::move(detail));
  }

  // The deadlines that keep one slow or silent client from holding the only slot.
  std::optional<SyncServerEvent> CheckDeadlines() {
    if (!bound) return std::nullopt;
    const std::uint64_t now = clock();
    const SyncSessionPhase phase = session.Phase();
    // The handshake stopwatch is not disarmed when the handshake ends, so it counts only in these
    // two phases. The checks below run in a fixed order, and when several deadlines have passed,
    // the first one gives the reason.
    const bool handshaking =
        phase == SyncSessionPhase::kAwaitingHello || phase == SyncSessionPhase::kAwaitingOpen;
    if (handshaking && handshake.Expired(now, options.handshakeDeadlineMs)) {
      return EndForDeadline("handshake_timeout", "HELLO and OPEN did not arrive within " +
                                                     std::to_string(options.handshakeDeadlineMs) +
                                                     " ms");
    }
    if (overflow.Expired(now, options.drainDeadlineMs)) {
      return EndForDeadline("inbound_overflow",
                            "the client kept sending without reading the answers");
    }
    if (sendStall.Expired(now, options.sendStallDeadlineMs)) {
      return EndForDeadline("send_stall", "the client read nothing of a waiting frame within " +
                                              std::to_string(options.sendStallDeadlineMs) + " ms");
    }
    if (frame.Expired(now, options.frameDeadlineMs)) {
      return EndForDeadline("frame_timeout", "a started frame did not end within " +
                                                 std::to_string(options.frameDeadlineMs) + " ms");
    }
    return std::nullopt;
  }

  std::size_t InboundSize() const { return inbound.size() - inboundOffset; }

  // With 100 bytes buffered, taking 40 only moves the offset, since 40 is not above 50. Taking 20
  // more makes it 60, so the front is erased and 40 bytes remain at offset 0.
  void ConsumeInbound(std::size_t count) {
    inboundOffset += count;
    if (inboundOffset == inbound.size()) {
      inbound.clear();
      inboundOffset = 0;
    } else if (inboundOffset > inbound.size() / 2) {
      inbound.erase(0, inboundOffset);
      inboundOffset = 0;
    }
  }

  void TrackInbound() {
    if (InboundSize() > options.inboundCap) {
      overflow.Arm(clock());
    } else {
      overflow.Disarm();
    }
  }

  std::optional<SyncServerEvent> Consume(SyncServerEvent event) {
    switch (event.kind) {
      case Kind::kSend:
        // Nothing unsent is overwritten here, since a round feeds the session only once `outbound`
        // is empty. The head waits in reportHead until the last byte of the frame has been sent.
        outbound = std::move(event.bytes);
        sendOffset = 0;
        reportHead = std::move(event.head);
        return std::nullopt;
      case Kind::kNothing:
      case Kind::kCommitPending:
      case Kind::kPeerReset:
        return std::nullopt;
      case Kind::kGenerationCommitted:
      case Kind::kSessionClosed:
        CloseClient();
        ClearBuffers();
        return event;
      case Kind::kRefused: {
        std::string reason = event.reason.empty() ? "session_refused" : event.reason;
        return FailConnection(std::move(reason), std::move(event.detail));
      }
      case Kind::kFailed:
        DropConnection();
        return event;
    }
    return std::nullopt;
  }

  SyncServerEvent Pass(std::uint64_t handle) {
    if (!transport || !transport->Listening() || stopped) return {};
    if (openGuard) {
      // Time spent under an open guard is not the client's silence, so it is kept out of the idle
      // timeout.
      Touch();
      return {};
    }
    if (bound && handle != boundHandle) return FailConnection("exact_tab_mismatch");

    // Received bytes beyond the cap stay in the system until the session has caught up.
    const std::uint64_t limit =
        InboundSize() > options.inboundCap ? 0 : sync_server_detail::kTransportPollBytes;
    TransportPoll poll = transport->Poll(limit);
    for (std::string& address : poll.refusedPeers) {
      notices.push_back({kNoticeClientRefused, std::move(address)});
    }
    if (!poll.acceptError.empty()) notices.push_back({kNoticeAcceptError, poll.acceptError});
    if (poll.accepted) {
      SyncServerEvent begun = session.BeginConnection(handle);
      if (begun.kind == Kind::kRefused) {
        CloseClient();
        return MakeSyncEvent(Kind::kFailed, begun.reason.empty() ? "accept_refused" : begun.reason,
                             begun.detail);
      }
      // Has to run before the lines below, because it clears `bound` and disarms the stopwatches,
      // and before the polled bytes are stored, or the first bytes of the new client would be
      // lost.
      ClearBuffers();
      boundHandle = handle;
      bound = true;
      Touch();
      handshake.Arm(clock());
      notices.push_back({kNoticeClientConnected, poll.peerAddress});
    }
    // Bytes count as activity once the session takes them, not while they wait behind a frame
    // the client does not read.
    if (!poll.bytes.empty()) {
      if (InboundSize() == 0) {
        // Nothing waits: the received bytes become the inbound buffer without a copy.
        inbound.swap(poll.bytes);
        inboundOffset = 0;
      } else {
        inbound.append(poll.bytes);
      }
      TrackInbound();
    }
    bool peerClosed = poll.closed;

    // Sending comes first in each round, so the session gets no further input while an answer is
    // still waiting.
    for (int round = 0; round < kRoundsPerPass; ++round) {
      if (!outbound.empty()) {
        if (peerClosed || !transport->ClientConnected()) {
          // A receive failure also closes the client; it is said as a failure, not a close.
          if (!poll.error.empty()) {
            if (reportHead) return CloseWithHead("socket_io", poll.error);
            return FailConnection("socket_io", poll.error);
          }
          if (reportHead) return CloseWithHead("client_closed");
          return CloseDisconnected();
        }
        const std::string_view rest = std::string_view(outbound).substr(sendOffset);
        TransportSend sent = transport->Send(rest);
        if (!sent.error.empty()) {
          if (reportHead) return CloseWithHead("send_failure", sent.error);
          return FailConnection("send_failure", sent.error);
        }
        if (sent.count > rest.size()) return FailConnection("send_count");
        // What waits behind the frame is timed as a started frame would be.
        if (InboundSize() != 0) frame.Arm(clock());
        // Sending nothing starts the stall time, and sending even one byte ends it; what remains
        // goes out on a later pass, from sendOffset on.
        if (sent.count == 0) {
          sendStall.Arm(clock());
          return TimeoutOrIdle();
        }
        sendStall.Disarm();
        sendOffset += sent.count;
        Touch();
        if (sendOffset < outbound.size()) return TimeoutOrIdle();
        outbound.clear();
        sendOffset = 0;
        std::optional<SyncAppliedHead> head = std::move(reportHead);
        // Moving from an optional leaves it engaged, so without this reset a later close would
        // report the same commit again.
        reportHead.reset();
        // The commit is reported only once the transport has taken the whole frame. The connection
        // stays open, and input already received waits for the next pass.
        if (head) {
          SyncServerEvent event = MakeSyncEvent(Kind::kGenerationCommitted);
          event.head = std::move(head);
          return event;
        }
        continue;
      }
      if (InboundSize() == 0) {
        if (!poll.error.empty()) return FailConnection("socket_io", poll.error);
        if (!peerClosed) return TimeoutOrIdle();
        SyncServerEvent event;
        // The client has closed and all its input has been used. A commit already pending is
        // detached and carried out now; otherwise ending the input may itself produce one, which
        // is then committed in the same round.
        if (session.HasCommitPending()) {
          session.DetachPendingGeneration();
          event = session.CommitPending(boundHandle);
        } else {
          event = session.FinishInput(boundHandle);
          if (session.HasCommitPending()) event = session.CommitPending(boundHandle);
        }
        if (std::optional<SyncServerEvent> result = Consume(std::move(event))) return *result;
        // The close has been dealt with. Left set, it would make the next round give up an answer
        // produced here without trying to send it.
        peerClosed = false;
        continue;
      }
      SyncServerEvent event;
      std::size_t given = 0;
      const std::string_view pending = std::string_view(inbound).substr(inboundOffset);
      // Whole pieces of the frame, never a byte past its end: what follows is the next frame's.
      while (given < pending.size()) {
        const std::string_view rest = pending.substr(given);
        const std::size_t piece = std::max<std::size_t>(1, session.FrameBytesWithin(rest));
        event = session.ReceiveBytes(boundHandle, rest.substr(0, piece));
        given += piece;
        if (event.kind != Kind::kNothing) break;
      }
      // `pending` is a view of `inbound`, which this call may clear or shift, so it must not be
      // used from here on.
      ConsumeInbound(given);
      Touch();
      TrackInbound();
      // Each piece counts as activity for the idle timeout but does not restart the frame's own
      // time, so a client sending byte by byte cannot stretch that deadline.
      if (session.HasPartialFrame()) {
        frame.Arm(clock());
      } else {
        frame.Disarm();
      }
      if (event.kind == Kind::kCommitPending) {
        if (peerClosed) session.DetachPendingGeneration();
        event = session.CommitPending(boundHandle);
      }
      if (event.kind == Kind::kSend || event.kind == Kind::kFailed) frame.Disarm();
      if (std::optional<SyncServerEvent> result = Consume(std::move(event))) return *result;
    }
    return {};
  }

  // Does its work once; after it, passes return empty events. An open guard is forgotten, so
  // ending that guard later is answered as stale.
  void Stop() {
    if (stopped) return;
    session.Stop();
    if (transport) transport->Close();
    ClearBuffers();
    openGuard.reset();
    stopped = true;
  }
};

// These members are defined after Impl because unique_ptr needs the complete type wherever it may
// destroy one. A default-built or moved-from server holds no Impl, so the functions below test for
// that before they use it.
SyncServer::SyncServer() = default;
SyncServer::SyncServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SyncServer::~SyncServer() {
  if (impl_) impl_->Stop();
}
SyncServer::SyncServer(SyncServer&&) noexcept = default;
SyncServer& SyncServer::operator=(SyncServer&& other) noexcept {
  if (this != &other) {
    if (impl_) impl_->Stop();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

bool SyncServer::Listening() const {
  return impl_ && impl_->transport && impl_->transport->Listening();
}

std::uint16_t SyncServer::BoundPort() const {
  return impl_ && impl_->transport ? impl_->transport->BoundPort() : 0;
}

bool SyncServer::SessionInFlight() const {
  if (!impl_) return false;
  const SyncSessionPhase phase = impl_->session.Phase();
  return phase != SyncSessionPhase::kIdle && phase != SyncSessionPhase::kClosed;
}

SyncServerStartResult StartSyncServer(const SyncServerConfig& config, SyncServerHooks hooks) {
  return StartSyncServer(config, std::move(hooks), SyncServerOptions{});
}

SyncServerStartResult StartSyncServer(const SyncServerConfig& config, SyncServerHooks hooks,
                                      SyncServerOptions options) {
#ifdef _WIN32
  std::unique_ptr<Transport> transport =
      options.makeTransport ? options.makeTransport() : MakeWinSockSyncServerTransport();
#else
  std::unique_ptr<Transport> transport =
      options.makeTransport ? options.makeTransport()
                            : std::unique_ptr<Transport>(new PosixSyncServerTransport());
#endif
  SyncServerStartResult result;
  // The server is built before anything can fail, so the result holds one even when syncing is
  // disabled or the port cannot be opened. Only `listening` tells that it accepts clients.
  result.server = std::make_unique<SyncServer>(std::make_unique<SyncServer::Impl>(
      std::move(hooks), std::move(transport), std::move(options)));
  if (!config.enabled) {
    result.reason = "disabled";
    return result;
  }
  Transport* opened = result.server->impl()->transport.get();
  if (opened == nullptr) {
    result.status = 1;
    result.reason = "bind_failure";
    result.detail = "sync transport is unavailable";
    return result;
  }
  if (!opened->Open(config.port, config.bindAddress, result.detail)) {
    result.status = 1;
    result.reason = "bind_failure";
    return result;
  }
  result.listening = true;
  return result;
}

SyncServerEvent ServeNext(SyncServer& server, std::uint64_t handle) {
  SyncServer::Impl* impl = server.impl();
  if (impl == nullptr) return {};
  SyncServerEvent event = impl->Pass(handle);
  event.notices = std::move(impl->notices);
  impl->notices.clear();
  return event;
}

void StopSyncServer(SyncServer& server) {
  if (server.impl() != nullptr) server.impl()->Stop();
}

SyncServerEvent ResetSyncServerPeerState(SyncServer& server, std::uint64_t handle,
                                         const std::string& peerId, const SyncAppliedHead& head,
                                         const SyncServerHooks& hooks) {
  SyncServer::Impl* impl = server.impl();
  if (impl == nullptr) return MakeSyncEvent(Kind::kFailed, "server");
  if (impl->openGuard) return MakeSyncEvent(Kind::kRefused, "product_guard");
  if (impl->bound && impl->boundHandle != handle) {
    return impl->FailConnection("exact_tab_mismatch");
  }
  return impl->session.ResetPeerState(handle, peerId, head, hooks);
}

SyncServerProductGuardResult BeginSyncServerProductCommit(SyncServer& server, std::uint64_t handle,
                                                          const ShowProject* model) {
  SyncServerProductGuardResult result;
  SyncServer::Impl* impl = server.impl();
  if (impl == nullptr) {
    result.reason = "server";
    return result;
  }
  if (impl->openGuard) {
    result.reason = "product_guard_busy";
    return result;
  }
  // A client bound to another handle is dropped and the commit goes on, whereas a pass or a reset
  // with the wrong handle fails. clientDropped stays set even if one of the later checks refuses
  // the commit.
  if (impl->bound && impl->boundHandle != handle) {
    impl->DropConnection();
    result.clientDropped = true;
  }
  if (!impl->hooks.currentProduct || !impl->hooks.randomText) {
    result.reason = "product_hooks";
    return result;
  }
  std::optional<ShowProject> copy;
  if (model == nullptr) {
    copy = impl->hooks.currentProduct(handle);
    if (!copy) {
      result.reason = "current_product";
      return result;
    }
    model = &*copy;
  }
  const SyncProductDisposition disposition = impl->session.ProductDisposition(handle);
  SyncRandomHook random = impl->hooks.randomText;
  ProductIdGenerator generator = [random]() -> std::optional<std::string> {
    const SyncRandomResult id = random(SyncRandomPurpose::product_id);
    if (!IsUsableRandomResult(id)) return std::nullopt;
    return id.value;
  };
  auto context = std::make_shared<ModelMutationContext>(*model, std::move(generator));
  if (!context->IsValid()) {
    result.reason = "product_identity_index";
    return result;
  }
  GuardRecord record;
  record.id = impl->nextGuardId++;
  record.handle = handle;
  record.peerId = disposition.peerId;
  record.busy = disposition.busy;
  // An answer that carries a committed head is still being sent, so the peer is withheld and the
  // record marked busy. The fold then judges the change by comparing projections itself.
  if (impl->reportHead) {
    record.peerId.reset();
    record.busy = true;
  }
  // Set only after the last check that can refuse, so a failed begin leaves no guard behind to
  // hold up the passes.
  impl->openGuard = record;
  result.status = 0;
  result.guard = SyncServerProductGuard{record.id, false};
  result.context = std::move(context);
  result.peerId = record.peerId;
  result.busy = record.busy;
  return result;
}

SyncServerProductFoldResult FoldSyncServerProductChange(SyncServer& server,
                                                        const SyncServerProductGuard& guard,
                                                        const ShowProject& current,
                                                        const ShowProject& before,
                                                        const ShowProject& after) {
  SyncServerProductFoldResult result;
  SyncServer::Impl* impl = server.impl();
  if (impl == nullptr) {
    result.reason = "server";
    return result;
  }
  if (guard.ended || guard.id == 0 || !impl->openGuard || impl->openGuard->id != guard.id) {
    result.reason = "product_guard";
    return result;
  }
  const GuardRecord& record = *impl->openGuard;
  SyncFoldResult folded =
      FoldActiveProductChange(current, record.peerId, record.busy, before, after);
  // Busy with no peer to fold for: the full projections of before and after are compared here, and
  // the outcome replaces what the fold said about a change.
  if (record.busy && !record.peerId) {
    const SyncBufferSnapshotResult was = SnapshotSyncBuffer(before, std::nullopt);
    const SyncBufferSnapshotResult now = SnapshotSyncBuffer(after, std::nullopt);
    folded.projectionChanged = was.projection != now.projection;
  }
  result.status = 0;
  result.model = std::move(folded.model);
  result.projectionChanged = folded.projectionChanged;
  return result;
}

SyncServerProductEndResult EndSyncServerProductCommit(SyncServer& server,
                                                      SyncServerProductGuard& guard, bool committed,
                                                      bool projectionChanged) {
  SyncServerProductEndResult result;
  SyncServer::Impl* impl = server.impl();
  if (impl == nullptr) {
    result.error = "server";
    return result;
  }
  // Ending the same guard twice succeeds and does nothing more, so the client cannot be dropped by
  // a repeated call.
  if (guard.ended) {
    result.status = 0;
    return result;
  }
  const auto drop = [&](const char* reason) {
    // Read first, because DropConnection clears `bound`. The session is reset even when no client
    // is bound, but only a bound one is reported as dropped.
    const bool hadClient = impl->bound;
    impl->DropConnection();
    if (hadClient) {
      result.clientDropped = true;
      result.dropReason = reason;
    }
  };
  if (guard.id == 0 || !impl->openGuard || impl->openGuard->id != guard.id) {
    drop("stale_guard");
    impl->openGuard.reset();
    result.error = "stale or foreign Product guard";
    return result;
  }
  // A client keeps its connection only if the commit was given up or left the projection as it
  // was. Passes resume once the guard is cleared below.
  if (committed && projectionChanged) drop("product_changed");
  impl->openGuard.reset();
  guard.ended = true;
  result.status = 0;
  return result;
}

}  // namespace vlt3::reaper
