/*
 * Drives the Winsock server transport over real loopback connections, with test peers as the
 * clients. Each entry of a table of cases gets a freshly opened transport. Nothing runs in the
 * background here: the cases call Poll through a bounded loop that adds each result to one running
 * record, and their checks read that record together with the transport's own state. A case
 * therefore has to poll after a peer connects, sends or closes before it can expect to see the
 * effect. A separate test fixes the wording of socket error texts.
 */
#include "platform/windows/winsock_sync_transport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/sync_test_peer.h"

namespace vlt3::reaper {
namespace {

using sync_server_detail::kTransportPollBytes;
using sync_server_detail::Transport;
using sync_server_detail::TransportPoll;
using vlt3::test::SyncTestPeer;

// Together these bound a wait: 200 rounds with a pause of 5 ms come to about one second of
// pausing.
constexpr int kRounds = 200;
constexpr int kWaitMs = 5;

// Polls until `done` holds or the rounds run out, gathering what the polls reported.
struct Gathered {
  int accepted = 0;
  bool closed = false;
  std::string bytes;
  // Addresses reported through peerAddress; those of peers turned away go to `refused`, so a case
  // can tell the two apart even though both are 127.0.0.1.
  std::vector<std::string> peers;
  std::vector<std::string> refused;
  std::vector<std::size_t> pollSizes;
};

// `done` is tested before each round, so a condition that already holds costs no poll. Running out
// of rounds is not reported, so the caller must check the outcome itself. `gathered` is added to
// and never reset, which lets several calls in one case build on each other.
void PollUntil(Transport& transport, Gathered& gathered, const std::function<bool()>& done,
               const std::function<void()>& between = {}) {
  for (int round = 0; round < kRounds && !done(); ++round) {
    if (between) between();
    TransportPoll poll = transport.Poll(kTransportPollBytes);
    gathered.accepted += poll.accepted ? 1 : 0;
    gathered.closed = gathered.closed || poll.closed;
    if (!poll.peerAddress.empty()) gathered.peers.push_back(poll.peerAddress);
    gathered.refused.insert(gathered.refused.end(), poll.refusedPeers.begin(),
                            poll.refusedPeers.end());
    // Empty polls are left out, so the number of entries is the number of polls that brought data.
    if (!poll.bytes.empty()) gathered.pollSizes.push_back(poll.bytes.size());
    gathered.bytes += poll.bytes;
    EXPECT_EQ(poll.error, "");
    EXPECT_EQ(poll.acceptError, "");
    SyncTestPeer().ReadAvailable(kWaitMs);  // a bounded pause for the loopback to move
  }
}

TEST(WinSockSyncServerTransportTest, EdgeCases) {
  struct Case {
    const char* what;
    std::function<void(Transport& transport)> run;
  };
  const std::vector<Case> cases = {
      {"port 0 reports the bound port until the close",
       [](Transport& transport) {
         EXPECT_NE(transport.BoundPort(), 0);
         transport.Close();
         EXPECT_EQ(transport.BoundPort(), 0);
         EXPECT_FALSE(transport.Listening());
       }},
      {"a taken port fails the bind and leaves no listener",
       [](Transport& transport) {
         std::unique_ptr<Transport> second = MakeWinSockSyncServerTransport();
         std::string error;
         EXPECT_FALSE(second->Open(transport.BoundPort(), SyncBindAddress::kAny, error));
         EXPECT_FALSE(second->Listening());
         // rfind from position 0 is a prefix test; the code after it is left open.
         EXPECT_EQ(error.rfind("bind failed with WSA error ", 0), 0u) << error;
         EXPECT_TRUE(transport.Listening());
       }},
      {"send with no client",
       [](Transport& transport) {
         EXPECT_EQ(transport.Send("x").error, "sync client is not connected");
         EXPECT_EQ(transport.Send("x").count, 0u);
         EXPECT_EQ(transport.Send("").error, "");
         EXPECT_EQ(transport.Send("").count, 0u);
       }},
      {"a second peer is closed at once and the first one keeps its connection",
       [](Transport& transport) {
         SyncTestPeer first, second;
         ASSERT_TRUE(first.Connect(transport.BoundPort()));
         Gathered gathered;
         // The first peer must hold the client place before the second connects, or it would not
         // be settled which of them is refused.
         PollUntil(transport, gathered, [&] { return gathered.accepted == 1; });
         ASSERT_TRUE(second.Connect(transport.BoundPort()));
         PollUntil(transport, gathered, [&] { return !gathered.refused.empty(); });
         EXPECT_TRUE(second.ServeUntilClosed([] {}, kRounds, kWaitMs));
         EXPECT_EQ(gathered.peers, std::vector<std::string>{"127.0.0.1"});
         EXPECT_EQ(gathered.refused, std::vector<std::string>{"127.0.0.1"});
         ASSERT_TRUE(first.SendAll("still here"));
         PollUntil(transport, gathered, [&] { return gathered.bytes.size() >= 10; });
         EXPECT_EQ(gathered.bytes, "still here");
         EXPECT_TRUE(transport.ClientConnected());
       }},
      // With a backlog of 1 the system holds few pending connections: the peers come one
      // after another, each turned away while the first is served.
      {"further peers are turned away while the first keeps its connection",
       [](Transport& transport) {
         SyncTestPeer peers[5];
         Gathered gathered;
         for (int i = 0; i < 5; ++i) {
           ASSERT_TRUE(peers[i].Connect(transport.BoundPort())) << i;
           // Waits until peer i has been dealt with before the next one connects: for i = 2 the
           // sum must reach 3, one accepted and two refused.
           PollUntil(transport, gathered, [&] {
             return gathered.accepted + static_cast<int>(gathered.refused.size()) > i;
           });
         }
         EXPECT_EQ(gathered.accepted, 1);
         EXPECT_EQ(gathered.refused.size(), 4u);
         EXPECT_TRUE(transport.ClientConnected());
         // Staying open can only be shown by the wait running out, so it gets 4 rounds instead of
         // 200.
         EXPECT_FALSE(peers[0].ServeUntilClosed([] {}, 4, kWaitMs));
         for (int i = 1; i < 5; ++i) {
           EXPECT_TRUE(peers[i].ServeUntilClosed([] {}, kRounds, kWaitMs)) << i;
         }
       }},
      {"2 MiB arrive over several polls of at most 1 MiB each",
       [](Transport& transport) {
         SyncTestPeer peer;
         ASSERT_TRUE(peer.Connect(transport.BoundPort()));
         std::string payload(2 << 20, '\0');
         // A period of 251 does not divide the power-of-two block sizes: 65536 % 251 is 25, so a
         // lost or swapped 64 KiB block changes the bytes compared.
         for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);
         std::string_view rest = payload;
         Gathered gathered;
         // Sender and receiver share this thread, so each round offers what is left, drops the
         // part TrySend took and then polls to make room for more.
         PollUntil(
             transport, gathered, [&] { return gathered.bytes.size() == payload.size(); },
             [&] { rest.remove_prefix(peer.TrySend(rest)); });
         // Compared as a bool so that a failure prints the size and not 2 MiB of bytes.
         EXPECT_TRUE(gathered.bytes == payload) << gathered.bytes.size();
         EXPECT_GE(gathered.pollSizes.size(), 2u);
         for (const std::size_t size : gathered.pollSizes) EXPECT_LE(size, 16u * 65536u);
       }},
      {"a peer that closes is reported closed",
       [](Transport& transport) {
         Gathered gathered;
         {
           // The inner scope destroys the peer before the first poll, so the connection, its three
           // bytes and the close must all be picked up afterwards.
           SyncTestPeer peer;
           ASSERT_TRUE(peer.Connect(transport.BoundPort()));
           ASSERT_TRUE(peer.SendAll("bye"));
         }
         PollUntil(transport, gathered, [&] { return gathered.closed; });
         EXPECT_EQ(gathered.accepted, 1);
         EXPECT_TRUE(gathered.closed);
         EXPECT_EQ(gathered.bytes, "bye");
         EXPECT_FALSE(transport.ClientConnected());
         EXPECT_TRUE(transport.Listening());
       }},
      {"sent bytes reach the peer, and a closed client refuses the next send",
       [](Transport& transport) {
         SyncTestPeer peer;
         ASSERT_TRUE(peer.Connect(transport.BoundPort()));
         Gathered gathered;
         PollUntil(transport, gathered, [&] { return gathered.accepted == 1; });
         // The 7 characters of PROJECT plus 2 bytes of framing make 9.
         EXPECT_EQ(transport.Send(SyncTestPeer::Frame("PROJECT")).count, 9u);
         EXPECT_EQ(peer.ServeUntilFrame([] {}, kRounds, kWaitMs),
                   std::optional<std::string>("PROJECT"));
         transport.CloseClient();
         EXPECT_FALSE(transport.ClientConnected());
         EXPECT_EQ(transport.Send("x").error, "sync client is not connected");
         EXPECT_TRUE(peer.ServeUntilClosed([] {}, kRounds, kWaitMs));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Transport> transport = MakeWinSockSyncServerTransport();
    std::string error;
    // Port 0 lets the system pick a free port. A failed ASSERT here ends the whole test, while one
    // inside a case's lambda only leaves that lambda and the next case still runs.
    ASSERT_TRUE(transport->Open(0, SyncBindAddress::kLoopback, error)) << error;
    c.run(*transport);
  }
}

TEST(WinSockSyncServerTransportTest, ErrorTextsNameTheCallAndTheSignedCode) {
  EXPECT_EQ(WinSockSyncServerSocketError("bind", 10013), "bind failed with WSA error 10013");
  EXPECT_EQ(WinSockSyncServerSocketError("WSAStartup", -1), "WSAStartup failed with WSA error -1");
}

}  // namespace
}  // namespace vlt3::reaper
