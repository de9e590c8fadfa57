/*
 * Turns the bytes and closings of one connection into one event per call, for the caller to send
 * or act on. Bytes pass through the decoder to ProcessBody, which works by phase. A table from the
 * peer is only parked in pending_; a separate CommitPending call applies it to the current model,
 * hands the candidate to the commit hook and builds the reply. Fail closes the connection state,
 * while Refused leaves everything as it was. Neither touches pending_, which has to be dropped or
 * detached on its own.
 */
#include "sync/sync_session.h"

#include <utility>

#include "sync/sync_apply.h"
#include "sync/sync_fold.h"
#include "sync/sync_mailbox.h"
#include "sync/wire_text.h"

namespace vlt3::reaper {
namespace {

using Kind = SyncServerEventKind;
using Phase = SyncSessionPhase;

SyncServerEvent Refused(std::string reason) {
  return MakeSyncEvent(Kind::kRefused, std::move(reason));
}

// The peer id is not looked at: a counter of 0 with neither key is how a table says it builds on
// no earlier generation.
bool IsEmptyHead(const SyncAppliedHead& head) {
  return head.appliedCounter == 0 && !head.generationKey && !head.resultKey;
}

// A connection whose table waits for its commit still counts as open, so no other connection can
// begin until then.
bool IsOpenPhase(Phase phase) { return phase != Phase::kIdle && phase != Phase::kClosed; }

// A missing hook gives status 1 with empty texts, because calling an empty std::function would
// throw.
SyncRandomResult CallRandom(const SyncRandomHook& hook, SyncRandomPurpose purpose) {
  if (!hook) return SyncRandomResult{1, {}, {}};
  return hook(purpose);
}

}  // namespace

SyncServerSession::SyncServerSession(SyncServerHooks hooks) : hooks_(std::move(hooks)) {}

// Leaves pending_ alone, so a parked generation outlives this call unless the caller drops it, as
// Stop and CommitPending do.
void SyncServerSession::ClearConnection() {
  decoder_.Reset();
  phase_ = Phase::kClosed;
  connection_ = 0;
  projectIdentity_.clear();
  helloSchema_ = 0;
  open_.reset();
  sessionPeer_.reset();
  fresh_ = false;
}

SyncServerEvent SyncServerSession::Fail(std::string reason, std::string detail) {
  ClearConnection();
  return MakeSyncEvent(Kind::kFailed, std::move(reason), std::move(detail));
}

// Starts from idle or closed only. Whatever the last connection left, a parked generation and half
// a frame included, is dropped here so that none of it reaches the new client.
SyncServerEvent SyncServerSession::BeginConnection(std::uint64_t handle) {
  if (IsOpenPhase(phase_)) return Refused("busy");
  connection_ = handle;
  projectIdentity_.clear();
  helloSchema_ = 0;
  open_.reset();
  sessionPeer_.reset();
  fresh_ = false;
  pending_.reset();
  decoder_.Reset();
  phase_ = Phase::kAwaitingHello;
  return {};
}

// A wrong handle closes the session, while bytes that come during a pending commit are refused
// without reaching the decoder, so the caller still holds them and has to offer them again after
// CommitPending.
SyncServerEvent SyncServerSession::ReceiveBytes(std::uint64_t handle, std::string_view bytes) {
  if (handle != connection_) return Fail("exact_tab_mismatch");
  if (phase_ == Phase::kCommitPending) return Refused("commit_pending");
  if (phase_ != Phase::kAwaitingHello && phase_ != Phase::kAwaitingOpen &&
      phase_ != Phase::kAwaitingFirstTable && phase_ != Phase::kAwaitingTable) {
    return Refused("session_closed");
  }
  SyncFrameResult frame = decoder_.Push(bytes);
  if (frame.tag == SyncFrameTag::need_more) return {};
  // The two sides take turns, so a body must end exactly where the received bytes end. A complete
  // frame followed by 3 more bytes fails the session, and its body is not processed.
  if (frame.tag == SyncFrameTag::body && frame.rest.empty()) {
    decoder_.Reset();
    return ProcessBody(handle, frame.body);
  }
  if (frame.tag == SyncFrameTag::body) {
    return Fail("malformed_frame",
                std::to_string(frame.rest.size()) + " bytes came with the frame after its body");
  }
  return Fail("malformed_frame", frame.refusal);
}

SyncServerEvent SyncServerSession::ProcessBody(std::uint64_t handle, const std::string& body) {
  switch (phase_) {
    case Phase::kAwaitingHello: {
      const SyncControlResult hello = DecodeSyncControl(SyncSender::kPeer, body);
      if (hello.tag != SyncControlTag::hello) return Fail("expected_hello");
      // The schema is kept, not judged here: the peer still gets its PROJECT answer, and a
      // mismatch fails at OPEN.
      helloSchema_ = hello.schema;
      if (!hooks_.projectIdentity) return Fail("project_identity_hook");
      const SyncProjectIdentityResult identity = hooks_.projectIdentity(handle);
      if (identity.status != 0 || identity.identity.empty()) {
        return Fail("project_identity", identity.error);
      }
      projectIdentity_ = identity.identity;
      phase_ = Phase::kAwaitingOpen;
      SyncControlResult project;
      project.tag = SyncControlTag::project;
      project.schema = kSyncSchema;
      project.projectIdentity = projectIdentity_;
      return SendControl(project);
    }
    case Phase::kAwaitingOpen: {
      const SyncControlResult open = DecodeSyncControl(SyncSender::kPeer, body);
      if (open.tag != SyncControlTag::open || !hooks_.currentProduct) {
        return Fail("expected_open");
      }
      if (helloSchema_ != kSyncSchema) {
        return Fail("schema_ahead", "MA reads schema " + std::to_string(helloSchema_) +
                                        ", this build reads " + std::to_string(kSyncSchema));
      }
      const std::optional<ShowProject> model = hooks_.currentProduct(handle);
      if (!model) return Fail("current_product");
      const SyncBootstrapSnapshot snapshot = SnapshotSyncBootstrap(*model, open.peerId);
      if (open.peerId && snapshot.head && snapshot.head->peerId != *open.peerId) {
        return Fail("peer_mailbox");
      }
      open_ = open;
      const SyncRandomResult nonce =
          CallRandom(hooks_.randomText, SyncRandomPurpose::bootstrap_nonce);
      if (!IsUsableRandomResult(nonce)) return Fail("bootstrap_nonce", nonce.error);
      const SyncEncodeResult encoded = EncodeSyncBootstrapSection(
          snapshot.head, nonce.value, snapshot.fullRows, snapshot.mailbox);
      if (encoded.status != 0) return Fail("bootstrap_encode", LastSyncWireRefusal());
      // A stored head ties the session to the peer that OPEN named. Without one the session is
      // fresh, and the first table must then carry an empty parent head.
      if (snapshot.head) {
        sessionPeer_ = open.peerId;
        fresh_ = false;
      } else {
        sessionPeer_.reset();
        fresh_ = true;
      }
      phase_ = Phase::kAwaitingFirstTable;
      return SendBody(encoded);
    }
    case Phase::kAwaitingFirstTable:
    case Phase::kAwaitingTable: {
      SyncWireResult wire = DecodeSyncWire(SyncSender::kPeer, body);
      if (wire.tag != SyncWireTag::table || !wire.tableParentHead || !wire.tableRequest) {
        return Fail("expected_table", LastSyncWireRefusal());
      }
      // An empty parent head is taken from whichever peer sends it. A parent with, say, counter 4
      // needs a session peer, and the request must name that same peer.
      if (!IsEmptyHead(*wire.tableParentHead)) {
        if (!sessionPeer_) return Fail("fresh_peer");
        if (*sessionPeer_ != wire.tableRequest->peerId) return Fail("session_peer");
      }
      // Nothing is applied yet. The handle is stored with the generation so that CommitPending can
      // check that it still serves the same project.
      pending_ = PendingGeneration{std::move(*wire.tableParentHead), std::move(*wire.tableRequest),
                                   std::move(wire.changeSection), true, handle};
      phase_ = Phase::kCommitPending;
      return MakeSyncEvent(Kind::kCommitPending);
    }
    default:
      return Fail("session_state");
  }
}

SyncServerEvent SyncServerSession::SendControl(const SyncControlResult& control) {
  const SyncEncodeResult encoded = EncodeSyncControl(control);
  if (encoded.status != 0) return Fail("control_encode");
  return SendBody(encoded);
}

SyncServerEvent SyncServerSession::SendBody(const SyncEncodeResult& encoded) {
  SyncEncodeResult frame = EncodeFrame(encoded.text);
  if (frame.status != 0) return Fail("frame_encode");
  SyncServerEvent event = MakeSyncEvent(Kind::kSend);
  event.bytes = std::move(frame.text);
  return event;
}

// The end of input does not cancel a table that waits for its commit: it is detached, so it is
// still applied but gets no reply. In the other phases the decoder decides between a clean close,
// a last body and a broken frame.
SyncServerEvent SyncServerSession::FinishInput(std::uint64_t handle) {
  if (handle != connection_) return Fail("exact_tab_mismatch");
  if (phase_ == Phase::kCommitPending) {
    if (pending_) pending_->attached = false;
    return {};
  }
  SyncFrameResult frame = decoder_.Finish();
  if (frame.tag == SyncFrameTag::closed) {
    ClearConnection();
    return MakeSyncEvent(Kind::kSessionClosed);
  }
  if (frame.tag == SyncFrameTag::body) {
    decoder_.Reset();
    return ProcessBody(handle, frame.body);
  }
  return Fail("malformed_frame", frame.refusal);
}

SyncServerEvent SyncServerSession::CloseConnection(bool /*unused*/) {
  if (phase_ == Phase::kCommitPending && pending_) {
    // The empty event leaves the phase at commit pending; CommitPending later clears the
    // connection.
    pending_->attached = false;
    return {};
  }
  ClearConnection();
  return MakeSyncEvent(Kind::kSessionClosed);
}

SyncServerEvent SyncServerSession::CommitPending(std::uint64_t handle) {
  if (!HasCommitPending()) return Refused("no_complete_table");
  if (handle != connection_ || handle != pending_->projectHandle) {
    pending_.reset();
    return Fail("exact_tab_mismatch");
  }
  if (!hooks_.currentProduct || !hooks_.randomText || !hooks_.candidateCommit) {
    pending_.reset();
    return Fail("product_hooks");
  }
  // Moved out before anything can fail, so no return below leaves a generation behind to be
  // applied twice.
  PendingGeneration generation = std::move(*pending_);
  pending_.reset();
  // The model is fetched anew, because the product may have been edited since BOOTSTRAP was sent.
  const std::optional<ShowProject> model = hooks_.currentProduct(handle);
  if (!model) return Fail("current_product");
  SyncBufferApplyResult applied = ApplySyncBuffer(*model, generation.parentHead, generation.request,
                                                  generation.change, hooks_.randomText);
  if (applied.status == SyncApplyStatus::kResultKeyUnavailable) {
    return Fail("result_key", applied.detail);
  }
  if (applied.status == SyncApplyStatus::kRefused) {
    return Fail(applied.reasonCode.empty() ? "generation_refused" : applied.reasonCode,
                applied.detail);
  }
  if (!applied.appliedHead) return Fail("missing_applied_head");
  // Other statuses that get this far carry a head but nothing to store, so the commit hook is
  // skipped and the peer is still answered.
  if (applied.status == SyncApplyStatus::kApplied) {
    if (!applied.candidate) return Fail("missing_product_candidate");
    const SyncCandidateCommitResult committed =
        hooks_.candidateCommit(handle, std::move(*applied.candidate), applied.showChanged);
    if (committed.status != 0) return Fail("generation_commit", committed.error);
  }
  const SyncAppliedHead head = *applied.appliedHead;
  sessionPeer_ = head.peerId;
  fresh_ = false;

  // From here on the generation stands. Trouble with the reply is therefore reported as a
  // committed generation with a reason, not as a failure, and the connection is closed.
  const auto committedAndClosed = [&](std::string reason, std::string detail) {
    ClearConnection();
    SyncServerEvent event =
        MakeSyncEvent(Kind::kGenerationCommitted, std::move(reason), std::move(detail));
    event.head = head;
    return event;
  };
  if (applied.bootstrapRequired || !generation.attached) return committedAndClosed({}, {});
  const SyncRandomResult nonce = CallRandom(hooks_.randomText, SyncRandomPurpose::reply_nonce);
  if (!IsUsableRandomResult(nonce)) return committedAndClosed("reply_nonce", nonce.error);
  const SyncEncodeResult reply = EncodeSyncReply(head, nonce.value, applied.answerTree);
  if (reply.status != 0) return committedAndClosed("reply_encode", LastSyncWireRefusal());
  phase_ = Phase::kAwaitingTable;
  SyncServerEvent event = SendBody(reply);
  // Set even when framing the reply failed, since the commit has already happened.
  event.head = head;
  return event;
}

// Works on the model through the hooks passed in and needs no connection. Its failures are built
// directly, not through Fail, which would close a session that may belong to another peer.
SyncServerEvent SyncServerSession::ResetPeerState(std::uint64_t handle, const std::string& peerId,
                                                  const SyncAppliedHead& head,
                                                  const SyncServerHooks& hooks) {
  if (head.peerId != peerId) return Refused("expected_head_peer");
  // A peer with an open session or a parked generation keeps its state, as its next table builds
  // on the head that a reset would remove.
  if ((sessionPeer_ == peerId && IsOpenPhase(phase_)) ||
      (pending_ && pending_->request.peerId == peerId)) {
    return Refused("peer_active");
  }
  if (!hooks.currentProduct || !hooks.candidateCommit) {
    return MakeSyncEvent(Kind::kFailed, "product_hooks");
  }
  const std::optional<ShowProject> model = hooks.currentProduct(handle);
  if (!model) return MakeSyncEvent(Kind::kFailed, "current_product");
  SyncResetResult reset = ResetSyncPeer(*model, peerId, head);
  if (reset.status != SyncResetStatus::kReset || !reset.model) return Refused("head_mismatch");
  const SyncCandidateCommitResult committed =
      hooks.candidateCommit(handle, std::move(*reset.model), false);
  if (committed.status != 0) {
    return MakeSyncEvent(Kind::kFailed, "reset_commit", committed.error);
  }
  return MakeSyncEvent(Kind::kPeerReset);
}

void SyncServerSession::Stop() {
  pending_.reset();
  ClearConnection();
}

// Busy means open for another handle, waiting for a commit, or waiting for the table of a fresh
// peer whose id is not known yet. With the same handle and a known peer between tables, the peer
// id is returned; during HELLO and OPEN the answer is neither busy nor a peer.
SyncProductDisposition SyncServerSession::ProductDisposition(std::uint64_t handle) const {
  SyncProductDisposition disposition;
  const bool waiting = phase_ == Phase::kAwaitingFirstTable || phase_ == Phase::kAwaitingTable;
  disposition.busy =
      (IsOpenPhase(phase_) && (handle != connection_ || phase_ == Phase::kCommitPending)) ||
      (fresh_ && waiting);
  if (!disposition.busy && sessionPeer_ && waiting) disposition.peerId = sessionPeer_;
  return disposition;
}

}  // namespace vlt3::reaper
