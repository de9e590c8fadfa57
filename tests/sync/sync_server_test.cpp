/*
 * Exercises the sync server over real loopback sockets from a single thread: a test alternates
 * ServeNext passes with short bounded reads on its peer, so neither side can block the other. The
 * ServerTest fixture runs a server on project 1 of a HookHost and gives it a clock that tests move
 * by hand, so deadlines of many seconds are reached without waiting. Handshake brings a peer from
 * HELLO to its BOOTSTRAP, after which tests send tables, break the protocol or edit the model. The
 * guard tests bracket such an edit with Begin, Fold and End, in that order, and check whether the
 * peer may stay connected.
 */
#include "sync/sync_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "support/comma_locale.h"
#include "support/model_invariants.h"
#include "support/sync_test_peer.h"
#include "support/test_sockets.h"
#include "sync/model_projection.h"
#include "sync/sync_mailbox.h"
#include "sync_show_fixture.h"
#include "sync_test_doubles.h"

namespace vlt3::reaper {
namespace {

using test::GenerationKey;
using test::HookHost;
using test::kPeerId;
using test::Row;
using test::TableBody;
using vlt3::test::CloseTestSocket;
using vlt3::test::ConnectTestSocket;
using vlt3::test::kNoTestSocket;
using vlt3::test::OpenTestSocket;
using vlt3::test::ReceiveTestBytes;
using vlt3::test::SendTestBytes;
using vlt3::test::SetTestSocketNonBlocking;
using vlt3::test::SetTestSocketOption;
using vlt3::test::SyncTestPeer;
using vlt3::test::TestSocket;
using vlt3::test::WaitForTestSocket;
using Kind = SyncServerEventKind;
using K = SyncNodeKind;

#ifdef _WIN32
// Sits between the name of the failed call and its error number. Tests match a detail such as
// "recv failed with errno " as a prefix only, because the number behind it depends on the
// platform.
constexpr std::string_view kSocketFailure = " failed with WSA error ";
#else
constexpr std::string_view kSocketFailure = " failed with errno ";
#endif

// Bounds the polling loops. With kWaitMs as the wait in each round, a condition that is never met
// gives up after about 400 * 5 ms = 2 s instead of hanging the run.
constexpr int kPumpRounds = 400;
constexpr int kWaitMs = 5;

// A cell holds the old value left of the bar and the wanted one right of it. The cue row comes
// after the row of its sequence, which changes no cell itself.
const std::string kRename =
    Row(K::kSequence, "seq-a", {}) + Row(K::kCue, "cue-1", {{"name", "Cue 1|Renamed"}});

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(test::ApplyShow()); }

  // Puts the model into the host and serves it. A test that needs another model than SetUp's first
  // resets server_ and then calls this again, because both servers would work on the same host_.
  void Start(ShowProject model, std::uint64_t inboundCap = kSyncMaxIncomingFrameBytes) {
    host_.projects[1] = std::move(model);
    SyncServerOptions options;
    // Time moves only when a test changes now_, so a slow machine cannot run into a deadline by
    // accident.
    options.clock = [this] { return now_; };
    options.inboundCap = inboundCap;
    // Port 0 lets the system pick a free port, which keeps parallel runs apart; the real number is
    // read back through BoundPort.
    SyncServerStartResult started =
        StartSyncServer({true, 0, SyncBindAddress::kLoopback}, host_.Hooks(), std::move(options));
    ASSERT_EQ(started.status, 0) << started.detail;
    ASSERT_TRUE(started.listening);
    server_ = std::move(started.server);
    port_ = server_->BoundPort();
    ASSERT_NE(port_, 0);
  }

  // Serves passes until the peer holds a frame or a pass reports something; bounded.
  std::optional<std::string> Pump(SyncTestPeer& peer, std::uint64_t handle = 1) {
    for (int round = 0; round < kPumpRounds; ++round) {
      SyncServerEvent event = ServeNext(*server_, handle);
      for (const SyncServerNotice& notice : event.notices) notices_.push_back(notice);
      if (event.kind != Kind::kNothing) events_.push_back(event);
      peer.ReadAvailable(kWaitMs);
      // The frame is looked at before the event, so a pass that both answers and reports something
      // returns the answer here, and the event is found only in events_.
      if (std::optional<std::string> frame = peer.TakeFrame()) return frame;
      if (event.kind != Kind::kNothing) return std::nullopt;
    }
    return std::nullopt;
  }

  // Serves until a pass reports something other than nothing; bounded.
  SyncServerEvent PumpEvent(SyncTestPeer& peer, std::uint64_t handle = 1) {
    for (int round = 0; round < kPumpRounds; ++round) {
      SyncServerEvent event = ServeNext(*server_, handle);
      for (const SyncServerNotice& notice : event.notices) notices_.push_back(notice);
      // Received bytes stay in the peer, since no frame is taken here. A test can therefore get
      // the event first and fetch the REPLY with TakeFrame afterwards.
      peer.ReadAvailable(kWaitMs);
      if (event.kind != Kind::kNothing) return event;
    }
    // Running out of rounds gives a default event, whose kind is kNothing, so the caller's check
    // of the kind fails rather than the loop running on.
    return {};
  }

  SyncWireResult Handshake(SyncTestPeer& peer, const std::string& open = "OPEN\t~n") {
    // These are EXPECTs because gtest's ASSERT macros need a function that returns void. A failed
    // step therefore does not stop the caller, and tests that build on the BOOTSTRAP assert its
    // tag themselves.
    EXPECT_TRUE(peer.Connect(port_));
    EXPECT_TRUE(peer.SendFrame("HELLO\t1"));
    const std::optional<std::string> project = Pump(peer);
    EXPECT_EQ(project, std::optional<std::string>("PROJECT\t1\tproject-1"));
    // The default OPEN yields a BOOTSTRAP without a head. Opening with kPeerId instead brings back
    // the head that the project holds for that peer.
    EXPECT_TRUE(peer.SendFrame(open));
    const std::optional<std::string> bootstrap = Pump(peer);
    EXPECT_TRUE(bootstrap.has_value());
    return DecodeSyncWire(SyncSender::kServer, bootstrap.value_or(""));
  }

  void ExpectFreshBootstrapLikeFirst(const SyncWireResult& first) {
    SyncTestPeer fresh;
    const SyncWireResult again = Handshake(fresh);
    ASSERT_EQ(again.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();
    EXPECT_EQ(again.bootstrapHead, first.bootstrapHead);
    EXPECT_EQ(again.fullSection, first.fullSection);
    EXPECT_EQ(again.answerSection, first.answerSection);
    EXPECT_EQ(host_.commits, 0);
    // There is only one client slot, so the close has to be served before returning; otherwise the
    // next peer would be refused as a second client.
    fresh.Close();
    EXPECT_EQ(PumpEvent(fresh).kind, Kind::kSessionClosed);
  }

  // The server's hooks and clock reach into host_ and now_. Members are destroyed in reverse
  // order, so keeping both declared before server_ makes the server go first.
  HookHost host_;
  std::uint64_t now_ = 1000;
  std::unique_ptr<SyncServer> server_;
  std::uint16_t port_ = 0;
  std::vector<SyncServerEvent> events_;
  std::vector<SyncServerNotice> notices_;
};

TEST_F(ServerTest, HandshakeThenTableCommitsAndTheReplyLeavesBeforeTheEvent) {
  SyncTestPeer peer;
  const SyncWireResult bootstrap = Handshake(peer);
  ASSERT_EQ(bootstrap.tag, SyncWireTag::bootstrap);
  EXPECT_FALSE(bootstrap.bootstrapHead.has_value());
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.front(), (SyncServerNotice{kNoticeClientConnected, "127.0.0.1"}));

  // The empty head matches a BOOTSTRAP that carried none: this is the peer's first table, so there
  // is no earlier result to refer to.
  ASSERT_TRUE(peer.SendFrame(TableBody({}, kRename)));
  const SyncServerEvent committed = PumpEvent(peer);
  ASSERT_EQ(committed.kind, Kind::kGenerationCommitted) << committed.reason;
  EXPECT_EQ(committed.reason, "");
  ASSERT_TRUE(committed.head.has_value());
  EXPECT_EQ(host_.commits, 1);
  EXPECT_EQ(FindCue(host_.projects[1], "cue-1")->name, "Renamed");
  // The whole REPLY was on the wire when the pass reported the commit.
  peer.ReadAvailable(kWaitMs);
  const std::optional<std::string> reply = peer.TakeFrame();
  ASSERT_TRUE(reply.has_value());
  const SyncWireResult decoded = DecodeSyncWire(SyncSender::kServer, *reply);
  ASSERT_EQ(decoded.tag, SyncWireTag::reply);
  EXPECT_EQ(decoded.replyHead, committed.head);
  // A commit does not end the session; the same peer may go on with its next table.
  EXPECT_TRUE(server_->SessionInFlight());
}

// A console may send its last TABLE and go: the edit is still taken, and its head is the one
// the console finds in its next BOOTSTRAP.
TEST_F(ServerTest, ATableFollowedByTheCloseIsStillCommitted) {
  SyncTestPeer peer;
  Handshake(peer);
  ASSERT_TRUE(peer.SendFrame(TableBody({}, kRename)));
  // No pass runs between the send and the close, so the server finds the table and the end of the
  // stream waiting together and must not let the close discard the table.
  peer.Close();
  const SyncServerEvent committed = PumpEvent(peer);
  ASSERT_EQ(committed.kind, Kind::kGenerationCommitted) << committed.reason;
  // The event reports the commit, not the disconnect: the reason stays empty although the slot is
  // already free when the event is returned.
  EXPECT_EQ(committed.reason, "");
  ASSERT_TRUE(committed.head.has_value());
  EXPECT_EQ(host_.commits, 1);
  EXPECT_EQ(FindCue(host_.projects[1], "cue-1")->name, "Renamed");
  EXPECT_FALSE(server_->SessionInFlight());

  SyncTestPeer again;
  const SyncWireResult bootstrap = Handshake(again, "OPEN\t" + kPeerId);
  ASSERT_EQ(bootstrap.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();
  EXPECT_EQ(bootstrap.bootstrapHead, committed.head);
}

TEST_F(ServerTest, TabSwitchEndsTheConnection) {
  SyncTestPeer peer;
  Handshake(peer);
  // The session was opened under handle 1. Serving it under handle 2 is how a change of the
  // project tab looks to the server.
  const SyncServerEvent event = PumpEvent(peer, 2);
  EXPECT_EQ(event.kind, Kind::kFailed);
  EXPECT_EQ(event.reason, "exact_tab_mismatch");
  EXPECT_FALSE(server_->SessionInFlight());
}

// Turning the server off must free the console's connection and the port at once.
TEST_F(ServerTest, AStoppedServerDropsItsClientAndListensNoMore) {
  SyncTestPeer peer;
  Handshake(peer);
  StopSyncServer(*server_);
  EXPECT_FALSE(server_->Listening());
  EXPECT_FALSE(server_->SessionInFlight());
  // No pass is served in this loop, so the close the peer sees can only come from StopSyncServer
  // itself.
  for (int round = 0; round < kPumpRounds && !peer.HasSeenClose(); ++round) {
    peer.ReadAvailable(kWaitMs);
  }
  EXPECT_TRUE(peer.HasSeenClose());
  SyncTestPeer late;
  EXPECT_FALSE(late.Connect(port_));
  // A stopped server can still be handed to ServeNext, which then reports nothing, so a caller's
  // polling need not know about the stop.
  EXPECT_EQ(ServeNext(*server_, 1).kind, Kind::kNothing);
}

TEST_F(ServerTest, APeerThatResetsTheConnectionEndsItAsASocketFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine closes a socket with a zero linger in order instead of resetting it";
#endif
  SyncTestPeer peer;
  Handshake(peer);
  peer.Reset();
  const SyncServerEvent event = PumpEvent(peer);
  EXPECT_EQ(event.kind, Kind::kFailed);
  EXPECT_EQ(event.reason, "socket_io");
  // Calling rfind with position 0 tests for a prefix: it yields 0 only if the detail starts with
  // the text.
  EXPECT_EQ(event.detail.rfind("recv" + std::string(kSocketFailure), 0), 0u) << event.detail;
  EXPECT_FALSE(server_->SessionInFlight());
  // The failure belongs to the one connection; the listener stays open for the next client.
  EXPECT_TRUE(server_->Listening());
}

TEST_F(ServerTest, BadClientsEndAloneAndTheServerStaysWhole) {
  SyncTestPeer first;
  // Taken before any bad client connects. After each case a fresh client must get exactly this
  // BOOTSTRAP again, which shows that nothing leaked into the model or the server.
  const SyncWireResult reference = Handshake(first);
  first.Close();
  EXPECT_EQ(PumpEvent(first).kind, Kind::kSessionClosed);

  struct Case {
    const char* what;
    std::function<SyncServerEvent(SyncTestPeer&)> act;
    Kind kind;
    const char* reason;
  };
  // Each act provokes one ending and returns the event that reports it. The cases share the server
  // and a clock that only moves forward, so they rely on time differences and not on absolute
  // values of now_.
  const std::vector<Case> cases = {
      {"malformed frame",
       [&](SyncTestPeer& peer) {
         Handshake(peer);
         // SendAll writes raw bytes, while SendFrame puts the length line in front. A frame is a
         // decimal length, a line feed and that many bytes, so "x" cannot be a length.
         peer.SendAll("x\n");
         return PumpEvent(peer);
       },
       Kind::kFailed, "malformed_frame"},
      {"closed inside a frame",
       [&](SyncTestPeer& peer) {
         Handshake(peer);
         // Announces 40 bytes but delivers only 6 before closing. Unlike a close between two
         // frames, this counts as a failure.
         peer.SendAll("40\nTABLE\t");
         peer.Close();
         return PumpEvent(peer);
       },
       Kind::kFailed, "malformed_frame"},
      {"length over the cap",
       [&](SyncTestPeer& peer) {
         Handshake(peer);
         // No body follows, so the refusal has to come from the announced length alone, before the
         // server waits for or stores any of it.
         peer.SendAll("999999999\n");
         return PumpEvent(peer);
       },
       Kind::kFailed, "malformed_frame"},
      {"silent past the handshake deadline",
       [&](SyncTestPeer& peer) {
         peer.Connect(port_);
         // Lets the server accept the connection while the clock still shows the old time. If now_
         // moved first, the connection would begin after the jump and the deadline would still lie
         // ahead.
         Pump(peer);
         now_ += kSyncServerHandshakeDeadlineMs;
         return PumpEvent(peer);
       },
       Kind::kFailed, "handshake_timeout"},
      {"HELLO only, past the handshake deadline",
       [&](SyncTestPeer& peer) {
         peer.Connect(port_);
         peer.SendFrame("HELLO\t1");
         // The PROJECT answer does not complete the handshake. Until OPEN arrives the peer is
         // still held to the handshake deadline.
         Pump(peer);
         now_ += kSyncServerHandshakeDeadlineMs;
         return PumpEvent(peer);
       },
       Kind::kFailed, "handshake_timeout"},
      {"a frame that never ends",
       [&](SyncTestPeer& peer) {
         Handshake(peer);
         peer.SendAll("50\nTABLE");
         // These passes make the server read the 5 of 50 announced bytes before the clock moves,
         // so that the frame counts as begun at the old time.
         for (int i = 0; i < 20; ++i) ServeNext(*server_, 1);
         now_ += kSyncServerFrameDeadlineMs;
         return PumpEvent(peer);
       },
       Kind::kFailed, "frame_timeout"},
      // Past the handshake nothing else frees the only slot from a console that went quiet.
      {"silent past the idle timeout after the bootstrap",
       [&](SyncTestPeer& peer) {
         Handshake(peer);
         // Checks both sides of the limit: 1 ms short of the timeout the session still stands, and
         // the next millisecond, which reaches it exactly, ends it. This is reported as a closed
         // session, not as a failure.
         now_ += kSyncServerClientIdleTimeoutMs - 1;
         EXPECT_EQ(ServeNext(*server_, 1).kind, Kind::kNothing);
         now_ += 1;
         return PumpEvent(peer);
       },
       Kind::kSessionClosed, "timeout"},
      {"a second client while one is connected",
       [&](SyncTestPeer& peer) {
         Handshake(peer);
         SyncTestPeer second;
         second.Connect(port_);
         // Drops the notices of the handshake, so that the refusal of the second client is the
         // only one left to compare.
         notices_.clear();
         for (int round = 0; round < kPumpRounds && notices_.empty(); ++round) {
           for (const SyncServerNotice& notice : ServeNext(*server_, 1).notices) {
             notices_.push_back(notice);
           }
           second.ReadAvailable(kWaitMs);
         }
         EXPECT_EQ(notices_, (std::vector<SyncServerNotice>{{kNoticeClientRefused, "127.0.0.1"}}));
         // Only reads, without serving: the refused socket was already closed by the pass that
         // gave the notice.
         for (int round = 0; round < kPumpRounds && !second.HasSeenClose(); ++round) {
           second.ReadAvailable(kWaitMs);
         }
         EXPECT_TRUE(second.HasSeenClose());
         EXPECT_TRUE(server_->SessionInFlight());
         // The first client kept its slot through all this, so it has to leave in order to end the
         // case and make room for the fresh peer that follows.
         peer.Close();
         return PumpEvent(peer);
       },
       Kind::kSessionClosed, ""},
  };
  for (const Case& c : cases) {
    SyncTestPeer peer;
    const SyncServerEvent event = c.act(peer);
    EXPECT_EQ(event.kind, c.kind) << c.what << ": " << event.reason << " " << event.detail;
    EXPECT_EQ(event.reason, c.reason) << c.what << ": " << event.detail;
    // Waits until the peer sees the server's close. Cases in which the peer closed its own side
    // skip the loop, because it is no longer connected.
    for (int round = 0; round < kPumpRounds && peer.IsConnected() && !peer.HasSeenClose();
         ++round) {
      peer.ReadAvailable(kWaitMs);
    }
    EXPECT_TRUE(!peer.IsConnected() || peer.HasSeenClose()) << c.what;
    EXPECT_TRUE(server_->Listening()) << c.what;
    // The case's peer object still exists here, so the fresh handshake succeeds only if the server
    // itself gave up the old connection.
    ExpectFreshBootstrapLikeFirst(reference);
  }
}

// A BOOTSTRAP far larger than the socket buffers, to a peer that writes but never reads.
TEST(ServerBackpressureTest, APeerThatNeverReadsIsCutOff) {
  ShowProject big = test::ApplyShow();
  // Adds 1496 cues with names of 2000 bytes each, which makes close to 3 MB of names alone.
  for (int n = 4; n < 1500; ++n) {
    Cue cue;
    cue.id = "cue-" + std::to_string(n);
    cue.number = n;
    cue.name = std::string(2000, 'n');
    big.sequences[0].cues.push_back(cue);
  }
  HookHost host;
  host.projects[1] = big;
  std::uint64_t now = 1000;
  SyncServerOptions options;
  options.clock = [&now] { return now; };
  // A low cap makes the overflow easy to reach: a single 64 KiB write of the flood is already 64
  // times as large.
  options.inboundCap = 1024;
  SyncServerStartResult started =
      StartSyncServer({true, 0, SyncBindAddress::kLoopback}, host.Hooks(), std::move(options));
  ASSERT_TRUE(started.listening);
  SyncServer& server = *started.server;

  SyncTestPeer peer;
  ASSERT_TRUE(peer.Connect(server.BoundPort(), 4096));
  ASSERT_TRUE(peer.SendFrame("HELLO\t1"));
  ASSERT_TRUE(peer.SendFrame("OPEN\t~n"));
  // Nines without a line feed form a length line that never ends, so no part of the flood can be
  // taken as a finished frame.
  const std::string flood(64 * 1024, '9');
  std::size_t written = 0;
  SyncServerEvent event;
  for (int round = 0; round < 400 && event.kind == Kind::kNothing; ++round) {
    written += peer.TrySend(flood);
    event = ServeNext(server, 1);
    // Brings the drain deadline into play once, in case the loop is still running by then. The
    // reason expected below is the overflow all the same.
    if (round == 100) now += kSyncServerDrainDeadlineMs;
  }
  // Shows that more than the 1024 bytes allowed really left the peer, so the cap was there to be
  // exceeded.
  EXPECT_GT(written, 1024u);
  EXPECT_EQ(event.kind, Kind::kFailed);
  EXPECT_EQ(event.reason, "inbound_overflow") << event.detail;
  EXPECT_EQ(host.commits, 0);
  EXPECT_TRUE(server.Listening());
}

// A console that reads at most a given number of bytes at a time: a blocking socket on
// 127.0.0.1 with a small receive buffer, every wait bounded by poll.
class MeteredPeer {
 public:
  // This object owns its socket, and leaving the scope is how the slow console hangs up. It must
  // not be copied, as two objects would then close the same handle.
  ~MeteredPeer() {
    if (fd_ != kNoTestSocket) CloseTestSocket(fd_);
  }
  bool Connect(std::uint16_t port, int receiveBufferBytes) {
    fd_ = OpenTestSocket();
    if (fd_ == kNoTestSocket) return false;
    // The receive buffer has to be set before connecting, because the window TCP offers its
    // partner is settled during the connection setup.
    SetTestSocketOption(fd_, SOL_SOCKET, SO_RCVBUF, receiveBufferBytes);
    return ConnectTestSocket(fd_, port);
  }
  bool Send(const std::string& bytes) {
    // A short write counts as failure. Send before the first Read, since Read leaves the socket in
    // non-blocking mode.
    return SendTestBytes(fd_, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  }
  // Reads at most `limit` bytes, waiting up to `waitMs` for them.
  void Read(std::size_t limit, int waitMs) {
    WaitForTestSocket(fd_, false, waitMs);
    // If the wait ended with nothing to read, a blocking receive would hang the test here.
    SetTestSocketNonBlocking(fd_);
    std::string buffer(limit, '\0');
    const long got = ReceiveTestBytes(fd_, buffer.data(), limit);
    // A closed connection, an error and having nothing to read all leave received_ as it is; the
    // caller's bounded loop notices that no frame came.
    if (got > 0) received_.append(buffer, 0, static_cast<std::size_t>(got));
  }
  // The next whole frame body.
  std::optional<std::string> TakeFrame() {
    const std::size_t lineFeed = received_.find('\n');
    if (lineFeed == std::string::npos) return std::nullopt;
    const std::size_t length = std::stoul(received_.substr(0, lineFeed));
    // Nothing is removed before the body is complete, so a partial frame waits for the next Read.
    // With "7\nPROJ" there are 6 - 1 - 1 = 4 of 7 bytes and the answer is nullopt; with
    // "7\nPROJECT" it is 9 - 1 - 1 = 7 and the body is returned.
    if (received_.size() - lineFeed - 1 < length) return std::nullopt;
    std::string body = received_.substr(lineFeed + 1, length);
    received_.erase(0, lineFeed + 1 + length);
    return body;
  }

 private:
  TestSocket fd_ = kNoTestSocket;
  std::string received_;
};

// Over real sockets, with a BOOTSTRAP of about 3 MB that no socket buffer holds: a console that
// reads nothing after OPEN loses the slot 30 s into the stall however it trickles bytes, a slow
// one that reads 64 KiB a second keeps its session to the end, and a fresh one is served at once
// afterwards.
TEST(ServerSendStallTest, AStalledPeerLosesTheSlotAndASlowOneKeepsIt) {
  ShowProject big = test::ApplyShow();
  for (int n = 4; n < 1500; ++n) {
    Cue cue;
    cue.id = "cue-" + std::to_string(n);
    cue.number = n;
    cue.name = std::string(2000, 'n');
    big.sequences[0].cues.push_back(cue);
  }
  HookHost host;
  host.projects[1] = big;
  std::uint64_t now = 1000;
  SyncServerOptions options;
  options.clock = [&now] { return now; };
  SyncServerStartResult started =
      StartSyncServer({true, 0, SyncBindAddress::kLoopback}, host.Hooks(), std::move(options));
  ASSERT_TRUE(started.listening);
  SyncServer& server = *started.server;

  {
    SyncTestPeer stalled;
    ASSERT_TRUE(stalled.Connect(server.BoundPort(), 4096));
    ASSERT_TRUE(stalled.SendFrame("HELLO\t1"));
    ASSERT_TRUE(stalled.SendFrame("OPEN\t~n"));
    // The passes fill every buffer on the way while the clock stands still; the peer reads
    // nothing.
    for (int pass = 0; pass < 40; ++pass) {
      ASSERT_EQ(ServeNext(server, 1).kind, Kind::kNothing);
      // Gives the system time to move bytes between the sockets, so that the next pass can push
      // more. Buffers that still had room after the clock moved would let the server make progress
      // and so put off the stall.
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
    }
    ASSERT_TRUE(server.SessionInFlight());
    now += 20000;
    // A single digit could begin a length line, so it is no protocol error. It tests whether bytes
    // coming in are mistaken for progress in sending.
    EXPECT_EQ(stalled.TrySend("9"), 1u);
    EXPECT_EQ(ServeNext(server, 1).kind, Kind::kNothing);
    // Completes the deadline counted from the start of the stall: 20 s have passed and this adds
    // the remaining 10 s. Had the byte above restarted the count, only 10 s would have run and the
    // pass would report nothing.
    now += kSyncServerSendStallDeadlineMs - 20000;
    const SyncServerEvent event = ServeNext(server, 1);
    EXPECT_EQ(event.kind, Kind::kFailed);
    EXPECT_EQ(event.reason, "send_stall") << event.detail;
    EXPECT_FALSE(server.SessionInFlight());
  }

  {
    MeteredPeer slow;
    ASSERT_TRUE(slow.Connect(server.BoundPort(), 16 * 1024));
    // Both frames go out in one write, so the server must take OPEN although this peer has not yet
    // read PROJECT.
    ASSERT_TRUE(slow.Send(SyncTestPeer::Frame("HELLO\t1") + SyncTestPeer::Frame("OPEN\t~n")));
    const std::uint64_t start = now;
    std::optional<std::string> bootstrap;
    // One turn stands for one second of the server's clock. About 3 MB at no more than 64 KiB a
    // turn takes at least 46 turns, so 400 only limits a transfer that does not get through.
    for (int second = 0; second < 400 && !bootstrap; ++second) {
      const SyncServerEvent event = ServeNext(server, 1);
      EXPECT_EQ(event.kind, Kind::kNothing) << "second " << second << ": " << event.reason;
      now += 1000;
      slow.Read(64 * 1024, kWaitMs);
      std::optional<std::string> frame = slow.TakeFrame();
      // PROJECT arrives ahead of the BOOTSTRAP and is skipped. The second TakeFrame gives nullopt
      // while the BOOTSTRAP is incomplete, and the loop goes on.
      if (frame && frame->rfind("PROJECT", 0) == 0) frame = slow.TakeFrame();
      bootstrap = std::move(frame);
    }
    ASSERT_TRUE(bootstrap.has_value());
    EXPECT_EQ(DecodeSyncWire(SyncSender::kServer, *bootstrap).tag, SyncWireTag::bootstrap);
    // The transfer has to last longer than the 30 s stall deadline; otherwise it would not show
    // that a slow but steady reader is spared.
    EXPECT_GT(now - start, 40000u);
    EXPECT_TRUE(server.SessionInFlight());
  }
  // The peer closed its socket at the end of the block above, but the server learns that only in a
  // pass. The slot must be free before the next peer connects, or that peer would be refused.
  for (int pass = 0; pass < kPumpRounds && server.SessionInFlight(); ++pass) {
    ServeNext(server, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(server.SessionInFlight());

  SyncTestPeer fresh;
  ASSERT_TRUE(fresh.Connect(server.BoundPort()));
  ASSERT_TRUE(fresh.SendFrame("HELLO\t1"));
  std::optional<std::string> project;
  for (int pass = 0; pass < kPumpRounds && !project; ++pass) {
    ServeNext(server, 1);
    fresh.ReadAvailable(kWaitMs);
    project = fresh.TakeFrame();
  }
  EXPECT_EQ(project, std::optional<std::string>("PROJECT\t1\tproject-1"));
  EXPECT_EQ(host.commits, 0);
}

TEST(ServerStartTest, DisabledAndBindFailure) {
  HookHost host;
  SyncServerStartResult disabled = StartSyncServer({false, 0, SyncBindAddress::kLoopback}, {});
  EXPECT_EQ(disabled.status, 0);
  EXPECT_EQ(disabled.reason, "disabled");
  // Even a disabled start hands out a server object, so callers can serve it like any other and
  // simply get nothing. It also needs no hooks.
  ASSERT_TRUE(disabled.server);
  EXPECT_FALSE(disabled.server->Listening());
  EXPECT_EQ(ServeNext(*disabled.server, 1).kind, Kind::kNothing);

  SyncServerStartResult first =
      StartSyncServer({true, 0, SyncBindAddress::kLoopback}, host.Hooks());
  ASSERT_TRUE(first.listening);
  // Asks for the very port the first server is holding, so the bind must fail.
  SyncServerStartResult second =
      StartSyncServer({true, first.server->BoundPort(), SyncBindAddress::kLoopback}, host.Hooks());
  EXPECT_NE(second.status, 0);
  EXPECT_FALSE(second.listening);
  EXPECT_EQ(second.reason, "bind_failure");
  EXPECT_EQ(second.detail.rfind("bind" + std::string(kSocketFailure), 0), 0u) << second.detail;
}

// The apply show with a mailbox for the peer, as an earlier session left it.
ShowProject ShowWithPeerMailbox() {
  ShowProject model = test::ApplyShow();
  Release4PeerMailbox mailbox;
  // The peer's next table has to refer to counter 4 and the two keys below, and it carries number
  // 5 itself.
  mailbox.appliedCounter = 4;
  mailbox.generationKey = GenerationKey('g');
  mailbox.resultKey = std::string(22, 'r');
  model.release4_mailboxes[kPeerId] = mailbox;
  return model;
}

TEST_F(ServerTest, GuardFoldsACueRenameIntoTheMailbox) {
  // SetUp already started a server on the plain show; it has to go before the host's model is
  // replaced.
  server_.reset();
  ShowProject model = ShowWithPeerMailbox();
  Start(model);
  SyncTestPeer peer;
  Handshake(peer, "OPEN\t" + kPeerId);

  // With no model passed, Begin asks the host's currentProduct hook for the one to work on.
  SyncServerProductGuardResult guard = BeginSyncServerProductCommit(*server_, 1, nullptr);
  ASSERT_EQ(guard.status, 0) << guard.reason;
  EXPECT_EQ(guard.peerId, kPeerId);
  EXPECT_FALSE(guard.busy);
  ASSERT_TRUE(guard.context && guard.context->IsValid());
  // Only one guard can be open. The refused second Begin leaves the first intact, as the Fold with
  // it further down shows.
  EXPECT_EQ(BeginSyncServerProductCommit(*server_, 1, nullptr).reason, "product_guard_busy");
  // While the guard is open a pass reads nothing.
  peer.SendFrame("HELLO\t1");
  EXPECT_EQ(ServeNext(*server_, 1).kind, Kind::kNothing);

  const ShowProject before = host_.projects[1];
  ShowProject after = before;
  FindCue(after, "cue-1")->name = "Edited";
  SyncServerProductFoldResult folded =
      FoldSyncServerProductChange(*server_, guard.guard, before, before, after);
  ASSERT_EQ(folded.status, 0);
  // False means the mailbox row can carry the edit to the peer, so the session may continue. The
  // caller passes this value on to End.
  EXPECT_FALSE(folded.projectionChanged);
  const Release4PeerMailbox& stored = folded.model->release4_mailboxes.at(kPeerId);
  bool found = false;
  for (const Release4BufferRow& row : stored.rows) {
    if (row.identity != "cue-1") continue;
    found = true;
    // The cell keeps the old name as its value and gets the user's name as its right side, the
    // same old and new pair that a table row writes as "Cue 1|Edited".
    EXPECT_EQ(row.cells.at("name").value, "Cue 1");
    EXPECT_EQ(row.cells.at("name").rightSide, std::optional<std::string>("Edited"));
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(
      FoldSyncServerProductChange(*server_, {guard.guard.id + 1, false}, before, before, after)
          .reason,
      "product_guard");

  SyncServerProductEndResult ended = EndSyncServerProductCommit(*server_, guard.guard, true, false);
  EXPECT_EQ(ended.status, 0);
  EXPECT_FALSE(ended.clientDropped);
  EXPECT_TRUE(guard.guard.ended);
  // Ending a guard twice does no harm: it is already marked as ended, so the call returns 0 and,
  // despite reporting a change this time, leaves the client connected.
  EXPECT_EQ(EndSyncServerProductCommit(*server_, guard.guard, true, true).status, 0);
  EXPECT_TRUE(server_->SessionInFlight());

  // A stale guard drops the client and says so.
  SyncServerProductGuard stale;
  SyncServerProductEndResult refused = EndSyncServerProductCommit(*server_, stale, true, true);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.error, "stale or foreign Product guard");
  EXPECT_TRUE(refused.clientDropped);
  EXPECT_FALSE(server_->SessionInFlight());

  // Nor does another guard's id end the open one as if it were its own.
  const SyncServerProductGuardResult open = BeginSyncServerProductCommit(*server_, 1, nullptr);
  ASSERT_EQ(open.status, 0) << open.reason;
  SyncServerProductGuard foreign{open.guard.id + 1, false};
  EXPECT_EQ(EndSyncServerProductCommit(*server_, foreign, true, false).status, 1);
  // A refused guard is not marked as ended, so its holder cannot mistake the refusal for a
  // completed End.
  EXPECT_FALSE(foreign.ended);
}

// A refused Begin leaves no guard behind: passes go on and the next Begin opens. While a guard
// is open a peer reset is refused and changes nothing.
TEST_F(ServerTest, GuardRefusalsLeaveNoGuardAndAnOpenGuardRefusesAReset) {
  ShowProject duplicated = test::ApplyShow();
  // Copies a cue into a second sequence, so its id occurs twice and no unambiguous index by id can
  // be built.
  duplicated.sequences[1].cues.push_back(duplicated.sequences[0].cues[0]);
  const struct {
    const char* what;
    void (*hooks)(SyncServerHooks&);
    const ShowProject* model;
    const char* reason;
  } cases[] = {
      {"no current-product hook", [](SyncServerHooks& h) { h.currentProduct = nullptr; }, nullptr,
       "product_hooks"},
      {"no random hook", [](SyncServerHooks& h) { h.randomText = nullptr; }, nullptr,
       "product_hooks"},
      {"no model for the project",
       [](SyncServerHooks& h) {
         h.currentProduct = [](std::uint64_t) -> std::optional<ShowProject> { return {}; };
       },
       nullptr, "current_product"},
      {"a model whose ids repeat", [](SyncServerHooks&) {}, &duplicated, "product_identity_index"},
  };
  for (const auto& c : cases) {
    // Each case changes its own copy of the hooks and runs a separate server on another free port;
    // the fixture's server is not involved.
    SyncServerHooks hooks = host_.Hooks();
    c.hooks(hooks);
    SyncServerStartResult started =
        StartSyncServer({true, 0, SyncBindAddress::kLoopback}, hooks, SyncServerOptions{});
    ASSERT_TRUE(started.server) << c.what;
    SyncServerProductGuardResult refused =
        BeginSyncServerProductCommit(*started.server, 1, c.model);
    EXPECT_EQ(refused.status, 1) << c.what;
    EXPECT_EQ(refused.reason, c.reason) << c.what;
    EXPECT_FALSE(refused.context) << c.what;
    // No guard is left open: a reset is not refused as guarded.
    const SyncServerEvent reset = ResetSyncServerPeerState(
        *started.server, 1, kPeerId, SyncAppliedHead{kPeerId, 1, {}, {}}, host_.Hooks());
    // The head passed here is arbitrary, so the reset may well be refused for another reason. Only
    // "product_guard" would show that the failed Begin left a guard open.
    EXPECT_NE(reset.reason, "product_guard") << c.what;
  }

  server_.reset();
  Start(ShowWithPeerMailbox());
  SyncServerProductGuardResult guard = BeginSyncServerProductCommit(*server_, 1, nullptr);
  ASSERT_EQ(guard.status, 0) << guard.reason;
  // The same head is used for the reset during the guard and for the one after it, so the open
  // guard alone explains why the first is refused.
  const SyncAppliedHead head =
      MailboxHead(kPeerId, host_.projects[1].release4_mailboxes.at(kPeerId));
  const SyncServerEvent guarded =
      ResetSyncServerPeerState(*server_, 1, kPeerId, head, host_.Hooks());
  EXPECT_EQ(guarded.kind, Kind::kRefused);
  EXPECT_EQ(guarded.reason, "product_guard");
  EXPECT_EQ(host_.commits, 0);
  EXPECT_EQ(host_.projects[1].release4_mailboxes.count(kPeerId), 1u);
  ASSERT_EQ(EndSyncServerProductCommit(*server_, guard.guard, false, false).status, 0);
  EXPECT_EQ(ResetSyncServerPeerState(*server_, 1, kPeerId, head, host_.Hooks()).kind,
            Kind::kPeerReset);
  EXPECT_EQ(host_.projects[1].release4_mailboxes.count(kPeerId), 0u);
}

TEST_F(ServerTest, GuardOnAFreshSessionReportsTheChangeAndDropsTheClient) {
  SyncTestPeer peer;
  Handshake(peer);
  SyncServerProductGuardResult guard = BeginSyncServerProductCommit(*server_, 1, nullptr);
  ASSERT_EQ(guard.status, 0);
  // A session opened without a peer id is reported as busy, unlike the one in the test above that
  // resumed a mailbox.
  EXPECT_TRUE(guard.busy);
  const ShowProject before = host_.projects[1];
  ShowProject after = before;
  FindCue(after, "cue-1")->name = "Edited";
  const SyncServerProductFoldResult folded =
      FoldSyncServerProductChange(*server_, guard.guard, before, before, after);
  // There is no mailbox that could hold the edit, so the change shows in the projection, and End
  // then drops the client.
  EXPECT_TRUE(folded.projectionChanged);
  const SyncServerProductEndResult ended =
      EndSyncServerProductCommit(*server_, guard.guard, true, folded.projectionChanged);
  EXPECT_EQ(ended.status, 0);
  EXPECT_TRUE(ended.clientDropped);
  EXPECT_EQ(ended.dropReason, "product_changed");
  // The close comes from End itself; no pass is served while waiting for it.
  for (int round = 0; round < kPumpRounds && !peer.HasSeenClose(); ++round) {
    peer.ReadAvailable(kWaitMs);
  }
  EXPECT_TRUE(peer.HasSeenClose());
}

// The user empties a cue's fade while the peer waits for its next TABLE. No answer can say that
// a timing is gone, so the peer must not stay on: only a fresh BOOTSTRAP tells it.
TEST_F(ServerTest, GuardDropsThePeerWhenTheMailboxCannotCarryTheEdit) {
  server_.reset();
  ShowProject model = ShowWithPeerMailbox();
  // Set before the server starts, so that the peer's first BOOTSTRAP shows a fade which the edit
  // can then take away.
  FindCue(model, "cue-1")->fade = 0.5;
  Start(model);
  SyncTestPeer peer;
  const SyncWireResult first = Handshake(peer, "OPEN\t" + kPeerId);
  ASSERT_EQ(first.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();

  SyncServerProductGuardResult guard = BeginSyncServerProductCommit(*server_, 1, nullptr);
  ASSERT_EQ(guard.status, 0) << guard.reason;
  ASSERT_EQ(guard.peerId, kPeerId);
  const ShowProject before = host_.projects[1];
  ShowProject after = before;
  FindCue(after, "cue-1")->fade = 0;
  const SyncServerProductFoldResult folded =
      FoldSyncServerProductChange(*server_, guard.guard, before, before, after);
  ASSERT_EQ(folded.status, 0) << folded.reason;
  // Stores the folded model between Fold and End, as a host would, so that the next BOOTSTRAP is
  // built from the edited cue.
  host_.projects[1] = *folded.model;
  const SyncServerProductEndResult ended =
      EndSyncServerProductCommit(*server_, guard.guard, true, folded.projectionChanged);
  EXPECT_EQ(ended.status, 0);
  EXPECT_TRUE(ended.clientDropped);
  EXPECT_FALSE(server_->SessionInFlight());

  SyncTestPeer again;
  const SyncWireResult next = Handshake(again, "OPEN\t" + kPeerId);
  ASSERT_EQ(next.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();
  EXPECT_NE(next.fullSection, first.fullSection);
}

// The peer is answered that its stale rename did not take, goes away, and the user renames the
// cue while no peer is on (nothing folds that). Back on, the peer must not be told by its next
// REPLY that the name it was told before still stands.
TEST_F(ServerTest, AReplyAfterAnEditMadeWhileNoPeerWasOnSaysWhatStands) {
  server_.reset();
  Start(ShowWithPeerMailbox());
  // The reference points into the host's project, which the commit below may replace, so it is
  // used only to build the head and not afterwards.
  const Release4PeerMailbox& mailbox = host_.projects[1].release4_mailboxes.at(kPeerId);
  // Names the stored result, counter 4 with its two keys, and then the new table's own counter 5
  // and key.
  test::TableHead head{mailbox.appliedCounter, mailbox.generationKey, mailbox.resultKey,
                       mailbox.appliedCounter + 1, GenerationKey('h')};
  SyncTestPeer first;
  Handshake(first, "OPEN\t" + kPeerId);
  // "Old" is not the cue's name, so the rename is stale and does not take. The table as a whole is
  // still committed: a commit says that the table was dealt with, not that each wish was granted.
  ASSERT_TRUE(first.SendFrame(TableBody(
      head, Row(K::kSequence, "seq-a", {}) + Row(K::kCue, "cue-1", {{"name", "Old|Wanted"}}))));
  const SyncServerEvent committed = PumpEvent(first);
  ASSERT_EQ(committed.kind, Kind::kGenerationCommitted) << committed.reason;
  ASSERT_TRUE(committed.head.has_value());
  first.Close();
  EXPECT_EQ(PumpEvent(first).kind, Kind::kSessionClosed);

  // Changes the model directly, without Begin, Fold and End, so the stored mailbox knows nothing
  // of the new name.
  FindCue(host_.projects[1], "cue-1")->name = "Offline";

  // Neither the stored answer in the BOOTSTRAP nor the one a repeated table gets back may say
  // the name the model no longer holds.
  const auto standingName = [](const std::vector<SyncTreeNode>& section) -> std::string {
    FlatTree answer;
    FlattenTree(section, {}, answer);
    const auto cue = answer.find("cue-1");
    if (cue == answer.end()) return "(not stated)";
    const SyncSlot& name = cue->second.node->slots[FieldSlot(K::kCue, "name")];
    return name.IsChange() ? name.second.value_or(name.atom).text : "(not stated)";
  };
  SyncTestPeer again;
  const SyncWireResult bootstrap = Handshake(again, "OPEN\t" + kPeerId);
  ASSERT_EQ(bootstrap.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();
  EXPECT_EQ(standingName(bootstrap.answerSection), "Offline");
  // The same head and rows as before make this a repeat. It is answered with the head of the first
  // commit and must not be applied again, but the answer has to follow the present model.
  ASSERT_TRUE(again.SendFrame(TableBody(
      head, Row(K::kSequence, "seq-a", {}) + Row(K::kCue, "cue-1", {{"name", "Old|Wanted"}}))));
  const std::optional<std::string> repeated = Pump(again);
  ASSERT_TRUE(repeated.has_value());
  const SyncWireResult repeatedReply = DecodeSyncWire(SyncSender::kServer, *repeated);
  ASSERT_EQ(repeatedReply.tag, SyncWireTag::reply) << LastSyncWireRefusal();
  EXPECT_EQ(repeatedReply.replyHead, committed.head);
  EXPECT_EQ(standingName(repeatedReply.answerSection), "Offline");
  EXPECT_EQ(FindCue(host_.projects[1], "cue-1")->name, "Offline");
  const SyncAppliedHead& told = *committed.head;
  // A new table without rows, built on the head the peer was told: counter 5 is the base and 6 its
  // own number. Whatever the reply states therefore comes from the server's side.
  ASSERT_TRUE(again.SendFrame(
      TableBody({told.appliedCounter, told.generationKey.value_or(""), told.resultKey.value_or(""),
                 told.appliedCounter + 1, GenerationKey('i')},
                "")));
  const std::optional<std::string> reply = Pump(again);
  ASSERT_TRUE(reply.has_value());
  const SyncWireResult decoded = DecodeSyncWire(SyncSender::kServer, *reply);
  ASSERT_EQ(decoded.tag, SyncWireTag::reply) << LastSyncWireRefusal();
  FlatTree answer;
  FlattenTree(decoded.answerSection, {}, answer);
  const auto cue = answer.find("cue-1");
  // Leaving the cue or its name out is fine here. The reply is only wrong if it states a name
  // other than the one in the model.
  if (cue != answer.end()) {
    const SyncSlot& name = cue->second.node->slots[FieldSlot(K::kCue, "name")];
    if (name.IsChange()) {
      EXPECT_EQ(name.second.value_or(name.atom).text, "Offline");
    }
  }
  again.Close();
}

// Every byte the escape table names and raw control bytes in texts, unset (-1) and boundary
// numbers, timecodes and tracks out of name order, a timecode without tracks, a track without a
// sequence whose event stays home, and an event without a cue.
ShowProject OddShow() {
  ShowProject show = ShowProject::CreateEmpty();
  Sequence sequence;
  sequence.id = "seq-odd";
  sequence.name = "a\tb|c~d@e%f";
  // Octal escapes end after three digits. Written as \x01, the escape would run on into the "c",
  // which is a hex digit too.
  Cue& low = sequence.cues.emplace_back(test::MakeCue("cue-low", 0.001, "\001ctl\177"));
  low.fadeOut = 0;
  low.command = "Go+ %";
  low.notes = "line\r\nnext";
  // Adding this cue may move the vector's storage and leave the reference "low" dangling, so the
  // first cue is filled in completely beforehand. Its name is the literal text "~e", which must
  // not be confused with the marker for an empty text.
  Cue& high = sequence.cues.emplace_back(test::MakeCue("cue-high", 9999.999, "~e"));
  high.delay = 2.5;
  high.trigger = CueTrigger::kTime;
  show.sequences.push_back(sequence);

  Timecode main;
  main.id = "tc-main";
  main.name = "\xC3\xA9";
  main.offsetSeconds = 3600.5;
  main.endSeconds = 14400;
  TimecodeTrack bound;
  bound.id = "tr-seq";
  bound.name = "object";
  bound.sequenceId = "seq-odd";
  bound.events.push_back(test::MakeEvent("ev-bare", 0, "Goto", ""));
  bound.events.push_back(test::MakeEvent("ev-cue", 7200.01, "Go", "cue-high"));
  bound.events.back().fadeOverwrite = 0.5;
  main.tracks.push_back(bound);
  TimecodeTrack loose;
  loose.id = "tr-loose";
  loose.name = "paused";
  // Its track has no sequence, so this event must not appear in the projection, yet it has to
  // survive the commit in the model.
  loose.events.push_back(test::MakeEvent("ev-home", 0, "Go", ""));
  main.tracks.push_back(loose);
  show.timecodes.push_back(main);
  Timecode bare;
  bare.id = "tc-empty";
  show.timecodes.push_back(bare);
  return show;
}

// The peer restates every cell it was shown, changing none.
std::string ConfirmingRows(std::vector<SyncTreeNode> nodes) {
  // A lambda cannot refer to itself by name, so it receives itself as an argument. That recursion
  // also needs the return type spelled out.
  const auto confirm = [](const auto& self, std::vector<SyncTreeNode>& forest) -> void {
    for (SyncTreeNode& node : forest) {
      node.slots.front() = SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kObject));
      for (std::size_t i = 1; i < node.slots.size(); ++i) {
        // A change with one value and no right side repeats what the peer was shown. The first
        // slot is set apart above because it stands for the node itself.
        node.slots[i] = SyncSlot::Change(node.slots[i].atom);
      }
      self(self, node.children);
    }
  };
  confirm(confirm, nodes);
  std::string rows;
  SerializeTreeNodes(nodes, 0, false, rows);
  return rows;
}

TEST_F(ServerTest, AnOddShowTravelsAsProjectedAndAConfirmingTableChangesNothing) {
  vlt3::test::ScopedCommaLocale comma;  // inactive on a machine without one; the bytes still hold
  server_.reset();
  const ShowProject model = OddShow();
  ASSERT_TRUE(vlt3::test::CheckModelInvariants(model));
  Start(model);
  SyncTestPeer peer;
  // Goes through the handshake by hand, because Handshake returns only the decoded result and this
  // test compares the raw bytes.
  ASSERT_TRUE(peer.Connect(port_));
  ASSERT_TRUE(peer.SendFrame("HELLO\t1"));
  ASSERT_TRUE(Pump(peer).has_value());
  ASSERT_TRUE(peer.SendFrame("OPEN\t~n"));
  const std::optional<std::string> bootstrap = Pump(peer);
  ASSERT_TRUE(bootstrap.has_value());
  // One leading space marks each level, and siblings come in order of their ids: cue-high stands
  // before cue-low although it was added later. The sequence name a<tab>b|c~d@e%f becomes
  // a%09b%7Cc%7Ed%40e%25f, while other control bytes and UTF-8 pass unchanged. An empty text is
  // ~e, the literal name "~e" is %7Ee, and tr-loose has no event line.
  const std::string full =
      "SQseq-odd\t\ta%09b%7Cc%7Ed%40e%25f\n"
      " CUcue-high\t\t9999.999\t%7Ee\t~e\t~e\t2.5\t-1\t2\t0\t~e\t~e\n"
      " CUcue-low\t\t0.001\t\001ctl\177\t0\t0\t~e\t~e\t0\t0\tGo+ %25\tline%0D%0Anext\n"
      "TCtc-empty\t\t~e\t0\t2\n"
      "TCtc-main\t\t\xC3\xA9\t3600.5\t1\n"
      " TRtr-loose\t\tpaused\t~e\t2\n"
      " TRtr-seq\t\tobject\tseq-odd\t1\n"
      "  EVev-bare\t\t0\tGoto\t~e\t-1\n"
      "  EVev-cue\t\t7200.01\tGo\tcue-high\t0.5\n";
  const std::size_t header = bootstrap->find('\n');
  ASSERT_NE(header, std::string::npos);
  // After the header line come the full section and one empty line, with nothing else in between
  // or behind.
  EXPECT_EQ(bootstrap->substr(header + 1), full + "\n");
  const SyncWireResult shown = DecodeSyncWire(SyncSender::kServer, *bootstrap);
  ASSERT_EQ(shown.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();

  ASSERT_TRUE(peer.SendFrame(TableBody({}, ConfirmingRows(shown.fullSection))));
  const SyncServerEvent committed = PumpEvent(peer);
  ASSERT_EQ(committed.kind, Kind::kGenerationCommitted) << committed.reason << committed.detail;
  // The table is committed, but it alters nothing the user could want to undo, so no undo point
  // may be made.
  EXPECT_EQ(host_.undoPoints, 0);
  ShowProject after = host_.projects[1];
  // The commit stores a mailbox for the peer. It is removed from the copy so that the comparison
  // covers the show itself, including the parts the projection leaves out.
  after.release4_mailboxes.clear();
  EXPECT_EQ(ProjectStateCodec::Serialize(after), ProjectStateCodec::Serialize(model));
  peer.ReadAvailable(kWaitMs);
  const std::optional<std::string> reply = peer.TakeFrame();
  ASSERT_TRUE(reply.has_value());
  const SyncWireResult answered = DecodeSyncWire(SyncSender::kServer, *reply);
  ASSERT_EQ(answered.tag, SyncWireTag::reply) << LastSyncWireRefusal();
  // Every cell was confirmed as it stands, so there is nothing for the server to correct.
  EXPECT_TRUE(answered.answerSection.empty());
}

}  // namespace
}  // namespace vlt3::reaper
