/*
 * A TCP client whose incoming bytes collect in received_ until TakeFrame cuts whole frames off the
 * front. Connect clears that buffer and the close flag, so one object can serve several
 * connections in turn, while Close keeps both. The Serve methods alternate the caller's server
 * pass with a read on the same thread.
 */
#include "support/sync_test_peer.h"

#include <charconv>

namespace vlt3::test {
namespace {

// At most 200 waits of 10 ms, about 2 s in all; rounds that send something count too.
constexpr int kSendWaitRounds = 200;
constexpr int kSendWaitMs = 10;

}  // namespace

SyncTestPeer::~SyncTestPeer() { Close(); }

void SyncTestPeer::Close() {
  if (fd_ != kNoTestSocket) {
    CloseTestSocket(fd_);
    fd_ = kNoTestSocket;
  }
}

void SyncTestPeer::Reset() {
  if (fd_ == kNoTestSocket) return;
  // Lingering for 0 seconds makes the close drop unsent data and send a reset.
  const linger abort{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
  Close();
}

bool SyncTestPeer::Connect(std::uint16_t port, int receiveBufferBytes) {
  Close();
  received_.clear();
  closedByServer_ = false;
  fd_ = OpenTestSocket();
  if (fd_ == kNoTestSocket) return false;
  // Set before connecting, because TCP agrees its window scaling during the handshake.
  if (receiveBufferBytes > 0) SetTestSocketOption(fd_, SOL_SOCKET, SO_RCVBUF, receiveBufferBytes);
  if (!ConnectTestSocket(fd_, port)) {
    Close();
    return false;
  }
  // Only now, so that the connect itself blocks and gives a plain yes or no.
  SetTestSocketNonBlocking(fd_);
  return true;
}

std::string SyncTestPeer::Frame(std::string_view body) {
  // The length counts the bytes of the body alone: "abc" becomes "3\nabc".
  return std::to_string(body.size()) + "\n" + std::string(body);
}

std::size_t SyncTestPeer::TrySend(std::string_view bytes) {
  if (fd_ == kNoTestSocket || bytes.empty()) return 0;
  const long sent = SendTestBytes(fd_, bytes.data(), bytes.size());
  return sent > 0 ? static_cast<std::size_t>(sent) : 0;
}

bool SyncTestPeer::SendAll(std::string_view bytes) {
  for (int round = 0; round < kSendWaitRounds && !bytes.empty(); ++round) {
    if (fd_ == kNoTestSocket) return false;
    const long sent = SendTestBytes(fd_, bytes.data(), bytes.size());
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && !TestSocketWouldBlock()) return false;
    WaitForTestSocket(fd_, true, kSendWaitMs);
  }
  return bytes.empty();
}

bool SyncTestPeer::ReadAvailable(int waitMs) {
  if (fd_ == kNoTestSocket) return !closedByServer_;
  if (waitMs > 0) WaitForTestSocket(fd_, false, waitMs);
  char buffer[65536];
  // The bound keeps a server that never stops sending from holding the loop: 256 reads of 64 KiB
  // are at most 16 MiB.
  for (int round = 0; round < 256; ++round) {
    const long got = ReceiveTestBytes(fd_, buffer, sizeof buffer);
    if (got > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0 || !TestSocketWouldBlock()) {
      closedByServer_ = true;
      return false;
    }
    break;
  }
  return true;
}

// From "3\nabc2\nd" this takes "abc" and leaves "2\nd", which stays until its second body byte
// arrives. A malformed length also gives nullopt and leaves the buffer as it is.
std::optional<std::string> SyncTestPeer::TakeFrame() {
  const std::size_t lineFeed = received_.find('\n');
  if (lineFeed == std::string::npos) return std::nullopt;
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(received_.data(), received_.data() + lineFeed, length);
  if (error != std::errc() || end != received_.data() + lineFeed) return std::nullopt;
  if (received_.size() < lineFeed + 1 + length) return std::nullopt;
  std::string body = received_.substr(lineFeed + 1, length);
  received_.erase(0, lineFeed + 1 + length);
  return body;
}

std::optional<std::string> SyncTestPeer::ServeUntilFrame(const std::function<void()>& serve,
                                                         int rounds, int waitMs) {
  for (int round = 0; round < rounds; ++round) {
    // Checked before the close flag, so a frame sent just before the server closed is still
    // returned.
    if (std::optional<std::string> frame = TakeFrame()) return frame;
    if (closedByServer_) return std::nullopt;
    serve();
    ReadAvailable(waitMs);
  }
  // The last round's read may have completed a frame.
  return TakeFrame();
}

bool SyncTestPeer::ServeUntilClosed(const std::function<void()>& serve, int rounds, int waitMs) {
  for (int round = 0; round < rounds && !closedByServer_; ++round) {
    serve();
    ReadAvailable(waitMs);
  }
  return closedByServer_;
}

}  // namespace vlt3::test
