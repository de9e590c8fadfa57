/*
 * Serves one TCP client at a time on non-blocking IPv4 sockets, so the calls on them return
 * without waiting for the network. Open builds the listener and publishes it only once every step
 * has worked. Each Poll first takes pending connections, keeping one and refusing the rest, and
 * then reads from the kept client up to the caller's limit. Send makes a single attempt and
 * reports how much went out. The two descriptors are the whole connection state: -1 means none,
 * and a failing read or write closes the client on the spot.
 */
#include "sync/posix_sync_transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

// macOS has SO_NOSIGPIPE instead.
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace vlt3::reaper {
namespace {

using sync_server_detail::TransportPoll;
using sync_server_detail::TransportSend;

constexpr int kAcceptsPerPoll = 4;
// Bounds one Poll to 16 reads of 65536 bytes, 1 MiB in all, so a fast sender cannot hold the
// caller in the loop.
constexpr int kReceivesPerPoll = 16;
constexpr std::size_t kReceiveChunk = 65536;
// A vanished console is noticed within about two minutes instead of hours.
constexpr int kKeepAliveIdleSeconds = 60;
// With 60 idle seconds and 6 probes 10 seconds apart, a silent peer is given up after 60 + 6 * 10
// = 120 seconds.
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 6;

// An interrupted call counts as "nothing yet" too: it is not repeated on the spot but left to the
// caller's next Poll or Send.
bool IsWouldBlock(int error) {
  return error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS ||
         error == EALREADY;
}

// Errors that belong to one pending connection, not to the listener: the next accept may
// well succeed.
bool IsPassingAcceptError(int error) {
  switch (error) {
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
#ifdef ENONET
    case ENONET:
#endif
      return true;
    default:
      return false;
  }
}

// Takes the descriptor by reference and leaves -1 in it, so a second call does nothing and cannot
// close a number the system has since given to another file.
void ShutAndClose(int& fd) {
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  fd = -1;
}

bool MakeNonBlocking(int fd, std::string& error) {
  // The present flags are read first because F_SETFL replaces the whole set; O_NONBLOCK is added
  // to them.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) {
    error = PosixSyncServerSocketError("fcntl(F_GETFL)", errno);
    return false;
  }
  if (::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    error = PosixSyncServerSocketError("fcntl(F_SETFL)", errno);
    return false;
  }
  return true;
}

bool SetIntOption(int fd, int level, int name, int value, const char* label, std::string& error) {
  if (::setsockopt(fd, level, name, &value, sizeof value) < 0) {
    error = PosixSyncServerSocketError(label, errno);
    return false;
  }
  return true;
}

// On false the descriptor is still open and stays the caller's to close.
bool PrepareClient(int fd, std::string& error) {
  if (!MakeNonBlocking(fd, error)) return false;
#ifdef SO_NOSIGPIPE
  if (!SetIntOption(fd, SOL_SOCKET, SO_NOSIGPIPE, 1, "setsockopt(SO_NOSIGPIPE)", error)) {
    return false;
  }
#endif
  if (!SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1, "setsockopt(SO_KEEPALIVE)", error)) {
    return false;
  }
#if defined(TCP_KEEPIDLE)
  const int idleOption = TCP_KEEPIDLE;
#elif defined(TCP_KEEPALIVE)
  // macOS has the idle time under this name; like TCP_KEEPIDLE it counts in seconds.
  const int idleOption = TCP_KEEPALIVE;
#endif
  return SetIntOption(fd, IPPROTO_TCP, idleOption, kKeepAliveIdleSeconds,
                      "setsockopt(TCP_KEEPIDLE)", error) &&
         SetIntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds,
                      "setsockopt(TCP_KEEPINTVL)", error) &&
         SetIntOption(fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes, "setsockopt(TCP_KEEPCNT)",
                      error);
}

// A close-on-exec socket for the next pending connection, or -1 with errno set.
int AcceptCloseOnExec(int listener, sockaddr_in& address) {
  socklen_t length = sizeof address;
#if defined(__linux__)
  return ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
#else
  const int fd = ::accept(listener, reinterpret_cast<sockaddr*>(&address), &length);
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}

// A close-on-exec TCP socket, or -1 with errno set.
int OpenCloseOnExecSocket() {
#if defined(SOCK_CLOEXEC)
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
#else
  const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}

// An address that cannot be written as text comes back as an empty string, which does not stop the
// connection from being taken.
std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return {};
  return text;
}

}  // namespace

std::string PosixSyncServerSocketError(const char* call, int error) {
  std::string text = std::string(call) + " failed with errno " + std::to_string(error);
  const char* message = std::strerror(error);
  if (message != nullptr && *message != '\0') text += std::string(": ") + message;
  return text;
}

PosixSyncServerTransport::~PosixSyncServerTransport() { Close(); }

bool PosixSyncServerTransport::Open(std::uint16_t port, SyncBindAddress address,
                                    std::string& error) {
  error.clear();
  // Drops any earlier listener and client first, so a failed Open leaves the transport closed, not
  // on its old port.
  Close();
  int fd = OpenCloseOnExecSocket();
  if (fd < 0) {
    error = PosixSyncServerSocketError("socket", errno);
    return false;
  }
  // Until the end the new socket is held only in `fd`, so each failure closes it here. The callers
  // format errno before this runs, as close may overwrite it.
  const auto fail = [&](std::string text) {
    error = std::move(text);
    ::close(fd);
    return false;
  };
  std::string text;
  if (!MakeNonBlocking(fd, text)) return fail(text);
  // Lets a restart bind the port while connections of the previous run are still in TIME_WAIT.
  if (!SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1, "setsockopt(SO_REUSEADDR)", text)) {
    return fail(text);
  }
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(port);
  bound.sin_addr.s_addr =
      htonl(address == SyncBindAddress::kLoopback ? INADDR_LOOPBACK : INADDR_ANY);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) < 0) {
    return fail(PosixSyncServerSocketError("bind", errno));
  }
  if (::listen(fd, 1) < 0) return fail(PosixSyncServerSocketError("listen", errno));
  // Port 0 asks the system to choose a port, so the bound one is read back, not copied from the
  // argument.
  sockaddr_in actual{};
  socklen_t length = sizeof actual;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&actual), &length) < 0) {
    return fail(PosixSyncServerSocketError("getsockname", errno));
  }
  listener_ = fd;
  port_ = ntohs(actual.sin_port);
  return true;
}

void PosixSyncServerTransport::Close() {
  ShutAndClose(client_);
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
  }
  port_ = 0;
}

void PosixSyncServerTransport::CloseClient() { ShutAndClose(client_); }

TransportPoll PosixSyncServerTransport::Poll(std::uint64_t receiveLimit) {
  TransportPoll poll;
  for (int attempt = 0; attempt < kAcceptsPerPoll && listener_ >= 0; ++attempt) {
    sockaddr_in address{};
    int fd = AcceptCloseOnExec(listener_, address);
    if (fd < 0) {
      // errno is saved at once, before another call can change it.
      const int error = errno;
      if (IsWouldBlock(error)) break;
      if (IsPassingAcceptError(error)) continue;
      poll.acceptError = PosixSyncServerSocketError("accept", error);
      break;
    }
    std::string error;
    if (!PrepareClient(fd, error)) {
      poll.acceptError = error;
      ShutAndClose(fd);
      break;
    }
    if (client_ < 0) {
      client_ = fd;
      poll.accepted = true;
      poll.peerAddress = AddressText(address);
    } else {
      // An extra connection is accepted and then closed, so its peer learns of the refusal at once
      // and the caller gets its address.
      poll.refusedPeers.push_back(AddressText(address));
      ShutAndClose(fd);
    }
  }

  char buffer[kReceiveChunk];
  // A client accepted just above is read in the same call. With a limit of 100000, a full first
  // read takes 65536 bytes and the next asks for 34464.
  for (int round = 0; round < kReceivesPerPoll && client_ >= 0 && receiveLimit > 0; ++round) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(receiveLimit, kReceiveChunk));
    const ssize_t got = ::recv(client_, buffer, want, 0);
    if (got > 0) {
      poll.bytes.append(buffer, static_cast<std::size_t>(got));
      receiveLimit -= static_cast<std::uint64_t>(got);
      continue;
    }
    if (got == 0) {
      // Bytes read in earlier rounds stay in `poll.bytes`, so one result can carry both the last
      // data and the close.
      poll.closed = true;
      ShutAndClose(client_);
      break;
    }
    const int error = errno;
    if (IsWouldBlock(error)) break;
    poll.error = PosixSyncServerSocketError("recv", error);
    poll.closed = true;
    ShutAndClose(client_);
    break;
  }
  return poll;
}

TransportSend PosixSyncServerTransport::Send(std::string_view bytes) {
  TransportSend result;
  if (bytes.empty()) return result;
  if (client_ < 0) {
    result.error = "sync client is not connected";
    return result;
  }
  // The system may take only part of the bytes; `count` says how many, and the rest is the
  // caller's to send again. A zero count without an error means nothing could be taken now.
  const ssize_t sent = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent < 0) {
    const int error = errno;
    if (IsWouldBlock(error)) return result;
    result.error = PosixSyncServerSocketError("send", error);
    ShutAndClose(client_);
    return result;
  }
  result.count = static_cast<std::uint64_t>(sent);
  return result;
}

}  // namespace vlt3::reaper
