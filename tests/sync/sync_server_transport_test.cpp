/*
 * Runs a sync server one pass at a time against a scripted transport, then checks the POSIX socket
 * transport and the random text source on their own. In the scripted tests a Fixture holds the
 * clock, the host and the server. A test queues what the next poll brings and what the next sends
 * accept, moves the clock, and reads the event that ServeNext returns, so the queues have to be
 * filled before the pass that uses them. The socket tests work over loopback with bounded polling
 * loops and are not built on Windows.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sync/posix_sync_transport.h"
#endif

#include "support/sync_test_peer.h"
#include "sync/sync_server.h"
#include "sync_test_doubles.h"

namespace vlt3::reaper {
namespace {

using sync_server_detail::TransportPoll;
using sync_server_detail::TransportSend;
using Kind = SyncServerEventKind;

// The server's callbacks capture this object, so a Fixture has to stay where it was built; a copy
// or move would leave them pointing at the old one. Members are destroyed in reverse order, so the
// server goes first, while the host and the clock still exist.
struct Fixture {
  test::HookHost host;
  // Borrowed: the server owns the transport, and this is set when it calls makeTransport. Tests
  // use it right after construction, so the start itself has to create the transport.
  test::ScriptedTransport* transport = nullptr;
  std::unique_ptr<SyncServer> server;
  std::uint64_t now = 1000;

  explicit Fixture(std::uint64_t inboundCap = kSyncMaxIncomingFrameBytes) {
    host.projects[1] = test::ApplyShow();
    SyncServerOptions options;
    options.clock = [this] { return now; };
    options.inboundCap = inboundCap;
    options.makeTransport = [this] {
      auto made = std::make_unique<test::ScriptedTransport>();
      transport = made.get();
      return made;
    };
    server =
        StartSyncServer({true, 1, SyncBindAddress::kAny}, host.Hooks(), std::move(options)).server;
  }
};

TransportPoll Accepted(std::string bytes = {}) {
  TransportPoll poll;
  poll.accepted = true;
  poll.peerAddress = "192.0.2.7";
  poll.bytes = std::move(bytes);
  return poll;
}

// The accept error arrives between HELLO and OPEN of a client that is already bound. It has to
// come out as a notice in an event of kind kNothing, and the later BOOTSTRAP shows that the
// session went on.
TEST(SyncServerTransportTest, AcceptErrorsNeverEndTheBoundClient) {
  Fixture f;
  f.transport->polls.push_back(Accepted(test::SyncTestPeerFrame("HELLO\t1")));
  TransportPoll failing;
  failing.acceptError = "accept failed with errno 24: Too many open files";
  f.transport->polls.push_back(failing);
  f.transport->polls.push_back(
      TransportPoll{false, false, test::SyncTestPeerFrame("OPEN\t~n"), {}, {}, {}, {}});

  const SyncServerEvent connected = ServeNext(*f.server, 1);
  EXPECT_EQ(connected.kind, Kind::kNothing);
  EXPECT_EQ(connected.notices,
            (std::vector<SyncServerNotice>{{kNoticeClientConnected, "192.0.2.7"}}));
  const SyncServerEvent error = ServeNext(*f.server, 1);
  EXPECT_EQ(error.kind, Kind::kNothing);
  EXPECT_EQ(error.notices,
            (std::vector<SyncServerNotice>{{kNoticeAcceptError, failing.acceptError}}));
  EXPECT_TRUE(f.server->SessionInFlight());
  EXPECT_EQ(ServeNext(*f.server, 1).kind, Kind::kNothing);
  EXPECT_NE(f.transport->sent.find("BOOTSTRAP"), std::string::npos);
}

// The scripted result answers the first send, the one that HELLO causes. A count above the bytes
// offered and an error text end the connection for different reasons, while zero bytes without an
// error only means that there is no room yet.
TEST(SyncServerTransportTest, SendResults) {
  struct Case {
    const char* what;
    TransportSend send;
    Kind kind;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"more than offered", {1u << 30, {}}, Kind::kFailed, "send_count"},
      {"send failure", {0, "send failed with errno 104"}, Kind::kFailed, "send_failure"},
      {"would block", {0, {}}, Kind::kNothing, ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.transport->polls.push_back(Accepted(test::SyncTestPeerFrame("HELLO\t1")));
    f.transport->sends.push_back(c.send);
    const SyncServerEvent event = ServeNext(*f.server, 1);
    EXPECT_EQ(event.kind, c.kind) << c.what;
    EXPECT_EQ(event.reason, c.reason) << c.what;
  }
}

// The server's own pass may come late (REAPER busy, a long edit): what the client sent in time
// is read before a deadline is judged.
TEST(SyncServerTransportTest, DeadlinesJudgeTheClientAfterWhatHasArrived) {
  using K = SyncNodeKind;
  const std::string table = test::SyncTestPeerFrame(
      test::TableBody({}, test::Row(K::kSequence, "seq-a", {}) +
                              test::Row(K::kCue, "cue-1", {{"name", "Cue 1|Renamed"}})));
  const std::string handshake =
      test::SyncTestPeerFrame("HELLO\t1") + test::SyncTestPeerFrame("OPEN\t~n");
  struct Case {
    const char* what;
    std::vector<std::string> early;  // polls before the late pass
    std::uint64_t late;
    std::string arrived;  // what the late pass finds
    Kind kind;
  };
  // Both waits equal their deadline exactly. In the second case the first 20 bytes of the table
  // start the frame, and the rest turns up in the very pass that finds the deadline reached; it
  // still has to complete the frame and commit.
  const std::vector<Case> cases = {
      {"the handshake", {""}, kSyncServerHandshakeDeadlineMs, handshake, Kind::kNothing},
      {"the end of a started frame",
       {handshake, table.substr(0, 20)},
       kSyncServerFrameDeadlineMs,
       table.substr(20),
       Kind::kGenerationCommitted},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (std::size_t i = 0; i < c.early.size(); ++i) {
      TransportPoll poll = i == 0 ? Accepted(c.early[i]) : TransportPoll{};
      if (i != 0) poll.bytes = c.early[i];
      f.transport->polls.push_back(poll);
      EXPECT_EQ(ServeNext(*f.server, 1).kind, Kind::kNothing) << c.what;
    }
    f.now += c.late;
    TransportPoll arrived;
    arrived.bytes = c.arrived;
    f.transport->polls.push_back(arrived);
    const SyncServerEvent event = ServeNext(*f.server, 1);
    EXPECT_EQ(event.kind, c.kind) << c.what << ": " << event.reason << " " << event.detail;
    EXPECT_TRUE(f.server->SessionInFlight()) << c.what;
    EXPECT_NE(f.transport->sent.find("BOOTSTRAP"), std::string::npos) << c.what;
  }
}

// A committed generation is said as committed however the connection ends before its REPLY
// has left.
TEST(SyncServerTransportTest, ADeadlineAfterACommitStillReportsTheHead) {
  using K = SyncNodeKind;
  struct Case {
    const char* what;
    std::uint64_t inboundCap;
    std::size_t flood;  // bytes the client goes on sending without reading the REPLY
    std::uint64_t later;
    const char* reason;
  };
  // The first case sends 1000 bytes against a cap of 64. They are digits, which may start a length
  // prefix, so the first stray byte is not itself a framing error. The second sends nothing extra
  // and fails on the unread REPLY alone.
  const std::vector<Case> cases = {
      {"inbound overflow", 64, 1000, kSyncServerDrainDeadlineMs, "inbound_overflow"},
      {"send stall", kSyncMaxIncomingFrameBytes, 0, kSyncServerSendStallDeadlineMs, "send_stall"},
  };
  for (const Case& c : cases) {
    Fixture f(c.inboundCap);
    f.transport->polls.push_back(
        Accepted(test::SyncTestPeerFrame("HELLO\t1") + test::SyncTestPeerFrame("OPEN\t~n")));
    EXPECT_EQ(ServeNext(*f.server, 1).kind, Kind::kNothing) << c.what;
    TransportPoll table;
    table.bytes = test::SyncTestPeerFrame(test::TableBody(
                      {}, test::Row(K::kSequence, "seq-a", {}) +
                              test::Row(K::kCue, "cue-1", {{"name", "Cue 1|Renamed"}}))) +
                  std::string(c.flood, '9');
    f.transport->polls.push_back(table);
    f.transport->sends = {{0, {}}, {0, {}}};
    // The table is committed in this pass, yet the event says kNothing: the REPLY is still queued
    // because the scripted sends take no bytes, and the commit is reported once the outcome of the
    // connection is known.
    EXPECT_EQ(ServeNext(*f.server, 1).kind, Kind::kNothing) << c.what;
    EXPECT_EQ(f.host.commits, 1) << c.what;
    f.now += c.later;
    // No poll is queued here; the passing of time ends the connection. The kind stays
    // kGenerationCommitted and only the reason tells how it ended, so the caller still learns the
    // new head.
    const SyncServerEvent event = ServeNext(*f.server, 1);
    EXPECT_EQ(event.kind, Kind::kGenerationCommitted) << c.what << ": " << event.reason;
    EXPECT_EQ(event.reason, c.reason) << c.what << ": " << event.detail;
    ASSERT_TRUE(event.head.has_value()) << c.what;
    EXPECT_EQ(event.head->appliedCounter, 1u) << c.what;
    EXPECT_FALSE(f.server->SessionInFlight()) << c.what;
  }
}

// After OPEN the BOOTSTRAP waits for the client; each step is one later pass. A client that takes
// none of it for the stall deadline loses the slot however it trickles bytes; one that takes a
// little at each pass keeps it; what it sends meanwhile is timed as a started frame.
TEST(SyncServerTransportTest, AWaitingFrameMustMakeProgress) {
  struct Step {
    std::uint64_t later;
    std::uint64_t taken;  // bytes of the BOOTSTRAP the client takes in the pass
    std::string arrived;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Kind kind;  // of the last step; the steps before it report nothing
    const char* reason;
  };
  const std::uint64_t stall = kSyncServerSendStallDeadlineMs;
  // With a stall deadline of 30000 ms the first case is alive at 29999 and fails at 30000. In the
  // second, the byte at 20000 does not restart the timer, so it fails at 30000 too. The third gets
  // to 40000 because 8 bytes leave at each pass. The fourth also keeps sending, but the 9 that
  // came at 10000 starts a frame that is still unfinished at 40000, which is 30000 ms later.
  const std::vector<Case> cases = {
      {"takes nothing", {{0, 0, ""}, {stall - 1, 0, ""}, {1, 0, ""}}, Kind::kFailed, "send_stall"},
      {"takes nothing and trickles a byte every 20 s",
       {{0, 0, ""}, {20000, 0, "9"}, {stall - 20000, 0, ""}},
       Kind::kFailed,
       "send_stall"},
      {"takes a little at every pass",
       {{0, 8, ""}, {20000, 8, ""}, {20000, 8, ""}},
       Kind::kNothing,
       ""},
      {"takes a little at every pass and trickles a byte",
       {{0, 8, ""}, {10000, 8, "9"}, {10000, 8, ""}, {stall - 10000, 8, ""}},
       Kind::kFailed,
       "frame_timeout"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.transport->polls.push_back(Accepted(test::SyncTestPeerFrame("HELLO\t1")));
    ASSERT_EQ(ServeNext(*f.server, 1).kind, Kind::kNothing) << c.what;
    SyncServerEvent event;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      f.now += step.later;
      TransportPoll arrived;
      arrived.bytes = (i == 0 ? test::SyncTestPeerFrame("OPEN\t~n") : "") + step.arrived;
      f.transport->polls.push_back(arrived);
      // Replaces the script instead of adding to it, so a result left over from an earlier pass
      // cannot count as progress now.
      f.transport->sends = {{step.taken, {}}};
      event = ServeNext(*f.server, 1);
      if (i + 1 < c.steps.size()) {
        EXPECT_EQ(event.kind, Kind::kNothing) << c.what << " step " << i << ": " << event.reason;
      }
    }
    EXPECT_EQ(event.kind, c.kind) << c.what << ": " << event.reason << " " << event.detail;
    EXPECT_EQ(event.reason, c.reason) << c.what;
    EXPECT_EQ(f.server->SessionInFlight(), c.kind == Kind::kNothing) << c.what;
    if (std::string(c.reason) == "send_stall") {
      EXPECT_EQ(event.detail, "the client read nothing of a waiting frame within 30000 ms");
    }
  }
}

// The transport reports a receive failure as a closed client with the system's text.
TEST(SyncServerTransportTest, AReceiveFailureEndsTheConnectionAsAFailure) {
  struct Case {
    const char* what;
    std::vector<TransportSend> sends;
  };
  // A send result of zero keeps the PROJECT queued when the reset arrives. Output still waiting
  // must not hide the failure or delay it, so both cases expect the same event.
  const std::vector<Case> cases = {
      {"nothing left to send", {}},
      {"the PROJECT still waiting for room", {{0, {}}}},
  };
  const std::string failure = "recv failed with errno 104: Connection reset by peer";
  for (const Case& c : cases) {
    Fixture f;
    f.transport->polls.push_back(Accepted(test::SyncTestPeerFrame("HELLO\t1")));
    for (const TransportSend& send : c.sends) f.transport->sends.push_back(send);
    EXPECT_EQ(ServeNext(*f.server, 1).kind, Kind::kNothing) << c.what;
    TransportPoll reset;
    reset.closed = true;
    reset.error = failure;
    f.transport->polls.push_back(reset);
    const SyncServerEvent event = ServeNext(*f.server, 1);
    EXPECT_EQ(event.kind, Kind::kFailed) << c.what;
    EXPECT_EQ(event.reason, "socket_io") << c.what;
    EXPECT_EQ(event.detail, failure) << c.what;
    EXPECT_FALSE(f.server->SessionInFlight()) << c.what;
  }
}

#ifndef _WIN32
TEST(PosixSyncServerTransportTest, SendsAndPolls) {
  PosixSyncServerTransport transport;
  std::string error;
  ASSERT_TRUE(transport.Open(0, SyncBindAddress::kLoopback, error)) << error;
  EXPECT_NE(transport.BoundPort(), 0);
  EXPECT_EQ(transport.Send("x").error, "sync client is not connected");
  EXPECT_EQ(transport.Send("").count, 0u);

  // Asks for a port that the first transport still holds, so bind has to fail and leave this one
  // not listening. The error number differs between systems, so only the start of the text is
  // compared.
  PosixSyncServerTransport taken;
  EXPECT_FALSE(taken.Open(transport.BoundPort(), SyncBindAddress::kLoopback, error));
  EXPECT_FALSE(taken.Listening());
  EXPECT_EQ(error.rfind("bind failed with errno ", 0), 0u) << error;

  // Data and the close arrive together.
  {
    // Leaving the block destroys the peer before the first poll; the loop below relies on that for
    // closed to become true.
    vlt3::test::SyncTestPeer peer;
    ASSERT_TRUE(peer.Connect(transport.BoundPort()));
    ASSERT_TRUE(peer.SendAll("hello"));
  }
  std::string bytes;
  bool accepted = false;
  bool closed = false;
  // Accept, data and close may be spread over several polls, so each is gathered across rounds.
  // The limit of 200 keeps a close that is never reported from hanging the test.
  for (int round = 0; round < 200 && !closed; ++round) {
    const TransportPoll poll = transport.Poll(sync_server_detail::kTransportPollBytes);
    accepted = accepted || poll.accepted;
    bytes += poll.bytes;
    closed = poll.closed;
    if (!closed) vlt3::test::SyncTestPeer().ReadAvailable(0);
  }
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(closed);
  EXPECT_EQ(bytes, "hello");
  EXPECT_FALSE(transport.ClientConnected());
}

// The server's sockets of this process: the listener and the accepted client, by local port.
std::vector<int> ServerSockets(std::uint16_t port) {
  std::vector<int> sockets;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return sockets;
  while (const dirent* entry = ::readdir(dir)) {
    // atoi turns the entries . and .. into 0, so the fd <= 2 test drops them along with the
    // standard streams.
    const int fd = std::atoi(entry->d_name);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // getsockname fails for descriptors that are not sockets, such as the one behind dir. The
    // test's own peer is a socket as well, but has a different local port, whereas an accepted
    // socket shares the port of its listener.
    if (fd <= 2 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    if (address.sin_family == AF_INET && ntohs(address.sin_port) == port) sockets.push_back(fd);
  }
  ::closedir(dir);
  return sockets;
}

TEST(PosixSyncServerTransportTest, SocketsAreCloseOnExecAndTheClientKeepsAlive) {
  PosixSyncServerTransport transport;
  std::string error;
  ASSERT_TRUE(transport.Open(0, SyncBindAddress::kLoopback, error)) << error;
  vlt3::test::SyncTestPeer peer;
  ASSERT_TRUE(peer.Connect(transport.BoundPort()));
  bool accepted = false;
  for (int round = 0; round < 200 && !accepted; ++round) {
    accepted = transport.Poll(0).accepted;
    if (!accepted) peer.ReadAvailable(5);
  }
  ASSERT_TRUE(accepted);
  int clients = 0;
  for (const int fd : ServerSockets(transport.BoundPort())) {
    // Without this flag a program started by the host process would inherit the socket and could
    // hold the port or the connection open.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
    int listening = 0;
    socklen_t length = sizeof listening;
    ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length);
    if (listening != 0) {
      // Asked for loopback, the listener must not be reachable from another machine.
      sockaddr_in address{};
      length = sizeof address;
      ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
      EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
      continue;
    }
    ++clients;
    int keepAlive = 0;
    length = sizeof keepAlive;
    ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &length);
    EXPECT_NE(keepAlive, 0);
    // TCP_KEEPIDLE counts seconds: probing starts after one idle minute, where the usual Linux
    // default is 7200.
    int idle = 0;
    length = sizeof idle;
    ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length);
    EXPECT_EQ(idle, 60);
  }
  // Keeps the loop from passing with nothing checked, for example when /proc cannot be read and
  // the list is empty.
  EXPECT_EQ(clients, 1);
}

#endif

TEST(SyncRandomTextTest, SystemSourceGivesUsableText) {
  const SyncRandomResult first = SystemRandomText(SyncRandomPurpose::product_id);
  const SyncRandomResult second = SystemRandomText(SyncRandomPurpose::product_id);
  EXPECT_TRUE(IsUsableRandomResult(first)) << first.error;
  EXPECT_NE(first.value, second.value);
  EXPECT_EQ(SyncRandomPurposeName(SyncRandomPurpose::result_key), "result_key");
  EXPECT_EQ(SyncRandomPurposeName(static_cast<SyncRandomPurpose>(9)), "");
}

// Nonces, result keys and product ids go on the wire and into stored ids as they are: only 22
// characters of [0-9A-Za-z] will do, and every one of those must, or a session fails at random.
TEST(SyncRandomTextTest, UsableTextIsTwentyTwoLettersOrDigits) {
  // One character short of a valid length, so the character put in front decides alone.
  const std::string tail(21, 'k');
  struct Case {
    std::string value;
    int status;
    bool usable;
  };
  // The refused characters are the direct ASCII neighbours of the three ranges: / and : around the
  // digits, @ and [ around the capitals, the backquote and the opening brace around the small
  // letters. The last row has lengths 21 and 23, then a well-formed text that its nonzero status
  // makes unusable.
  const std::vector<Case> cases = {
      {"0" + tail, 0, true},  {"9" + tail, 0, true},   {"A" + tail, 0, true},
      {"Z" + tail, 0, true},  {"a" + tail, 0, true},   {"z" + tail, 0, true},
      {"/" + tail, 0, false}, {":" + tail, 0, false},  {"@" + tail, 0, false},
      {"[" + tail, 0, false}, {"`" + tail, 0, false},  {"{" + tail, 0, false},
      {tail, 0, false},       {tail + "kk", 0, false}, {"0" + tail, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUsableRandomResult({c.status, c.value, {}}), c.usable)
        << c.value << " status " << c.status;
  }
}

}  // namespace
}  // namespace vlt3::reaper
