#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The only way the MA update server reaches the network: a non-blocking TCP listener that
// holds at most one client, polled from the UI thread.
namespace vlt3::reaper {

// Where the listener binds: every IPv4 interface (the console is another machine) or the
// loopback interface only.
enum class SyncBindAddress : std::int32_t { kAny = 0, kLoopback = 1 };

namespace sync_server_detail {

struct TransportPoll {
  bool accepted = false;
  bool closed = false;
  std::string bytes;
  // A receive or send failure on the client; it ends the client.
  std::string error;
  // Dotted IPv4 address of the client accepted in this poll.
  std::string peerAddress;
  // Addresses of further clients turned away in this poll.
  std::vector<std::string> refusedPeers;
  // An accept failure that is not a passing condition; the listener and client stay.
  std::string acceptError;
};

struct TransportSend {
  std::uint64_t count = 0;
  std::string error;
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual bool Open(std::uint16_t port, SyncBindAddress address, std::string& error) = 0;
  virtual void Close() = 0;
  virtual bool Listening() const = 0;
  virtual std::uint16_t BoundPort() const = 0;
  // Accepts, then reads at most `receiveLimit` bytes; 0 reads nothing, so the client's bytes
  // stay in the system until the caller has room.
  virtual TransportPoll Poll(std::uint64_t receiveLimit) = 0;
  virtual bool ClientConnected() const = 0;
  virtual TransportSend Send(std::string_view bytes) = 0;
  virtual void CloseClient() = 0;
};

// What one poll reads at most.
inline constexpr std::uint64_t kTransportPollBytes = 16 * 65536;

}  // namespace sync_server_detail
}  // namespace vlt3::reaper
