#include "support/sync_test_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace vlt3::test {
namespace {

constexpr int kSendWaitRounds = 200;
constexpr int kSendWaitMs = 10;

}  // namespace

SyncTestPeer::~SyncTestPeer() { Close(); }

void SyncTestPeer::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void SyncTestPeer::Reset() {
  if (fd_ < 0) return;
  const linger abort{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  Close();
}

bool SyncTestPeer::Connect(std::uint16_t port, int receiveBufferBytes) {
  Close();
  received_.clear();
  closedByServer_ = false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (receiveBufferBytes > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    Close();
    return false;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
  return true;
}

std::string SyncTestPeer::Frame(std::string_view body) {
  return std::to_string(body.size()) + "\n" + std::string(body);
}

std::size_t SyncTestPeer::TrySend(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return 0;
  const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return sent > 0 ? static_cast<std::size_t>(sent) : 0;
}

bool SyncTestPeer::SendAll(std::string_view bytes) {
  for (int round = 0; round < kSendWaitRounds && !bytes.empty(); ++round) {
    if (fd_ < 0) return false;
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    pollfd wait{fd_, POLLOUT, 0};
    ::poll(&wait, 1, kSendWaitMs);
  }
  return bytes.empty();
}

bool SyncTestPeer::ReadAvailable(int waitMs) {
  if (fd_ < 0) return !closedByServer_;
  if (waitMs > 0) {
    pollfd wait{fd_, POLLIN, 0};
    ::poll(&wait, 1, waitMs);
  }
  char buffer[65536];
  for (int round = 0; round < 256; ++round) {
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      closedByServer_ = true;
      return false;
    }
    break;
  }
  return true;
}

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
    if (std::optional<std::string> frame = TakeFrame()) return frame;
    if (closedByServer_) return std::nullopt;
    serve();
    ReadAvailable(waitMs);
  }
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
