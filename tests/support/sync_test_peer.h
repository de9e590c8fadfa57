#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/test_sockets.h"

// A console stand-in for end-to-end tests of the MA update server: one TCP client on
// 127.0.0.1 that writes frames ("<length>\n<body>") and reads the server's frames back. The
// socket is non-blocking, every wait is a short bounded poll, and the peer owns and closes it.
namespace vlt3::test {

class SyncTestPeer {
 public:
  SyncTestPeer() = default;
  ~SyncTestPeer();
  SyncTestPeer(const SyncTestPeer&) = delete;
  SyncTestPeer& operator=(const SyncTestPeer&) = delete;

  // A receive buffer size of 0 keeps the system's default.
  bool Connect(std::uint16_t port, int receiveBufferBytes = 0);
  bool IsConnected() const { return fd_ != kNoTestSocket; }
  void Close();
  // Closes with a reset instead of an orderly end, as a crashed or unplugged console does.
  void Reset();

  static std::string Frame(std::string_view body);
  // Writes everything, waiting at most a bounded time for room; false when it could not.
  bool SendAll(std::string_view bytes);
  bool SendFrame(std::string_view body) { return SendAll(Frame(body)); }
  // Writes what the socket takes now; the count written.
  std::size_t TrySend(std::string_view bytes);

  // Reads what has arrived, waiting up to `waitMs` for the first byte. False once the server
  // closed the connection (everything before the close is kept).
  bool ReadAvailable(int waitMs = 0);
  // The next complete frame body from what was read.
  std::optional<std::string> TakeFrame();
  // Runs `serve` (one service pass of whatever hosts the server, such as a timer tick) and reads,
  // until a whole frame has arrived or the server closed; at most `rounds` times.
  std::optional<std::string> ServeUntilFrame(const std::function<void()>& serve, int rounds = 400,
                                             int waitMs = 5);
  // The same until the server has closed the connection; true once it has.
  bool ServeUntilClosed(const std::function<void()>& serve, int rounds = 400, int waitMs = 5);
  bool HasSeenClose() const { return closedByServer_; }
  const std::string& Received() const { return received_; }

 private:
  TestSocket fd_ = kNoTestSocket;
  std::string received_;
  bool closedByServer_ = false;
};

}  // namespace vlt3::test
