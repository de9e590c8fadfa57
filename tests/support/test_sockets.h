#pragma once

// The few socket calls the test peers make, over BSD sockets or WinSock.
#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstddef>
#include <cstdint>

namespace vlt3::test {

#ifdef _WIN32
using TestSocket = SOCKET;
inline constexpr TestSocket kNoTestSocket = INVALID_SOCKET;
inline constexpr int kTestNoSignal = 0;
#else
using TestSocket = int;
inline constexpr TestSocket kNoTestSocket = -1;
inline constexpr int kTestNoSignal = MSG_NOSIGNAL;
#endif

// A TCP socket, WinSock started for the process first; kNoTestSocket on failure.
inline TestSocket OpenTestSocket() {
#ifdef _WIN32
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return kNoTestSocket;
  return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
#else
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
}

inline void CloseTestSocket(TestSocket socket) {
#ifdef _WIN32
  ::closesocket(socket);
#else
  ::close(socket);
#endif
}

inline bool SetTestSocketNonBlocking(TestSocket socket) {
#ifdef _WIN32
  u_long on = 1;
  return ::ioctlsocket(socket, FIONBIO, &on) == 0;
#else
  return ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL, 0) | O_NONBLOCK) == 0;
#endif
}

inline bool SetTestSocketOption(TestSocket socket, int level, int name, int value) {
  return ::setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value) ==
         0;
}

inline bool ConnectTestSocket(TestSocket socket, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Bytes sent, or -1.
inline long SendTestBytes(TestSocket socket, const char* data, std::size_t length) {
  return static_cast<long>(
      ::send(socket, data, static_cast<int>(length > 1u << 30 ? 1u << 30 : length), kTestNoSignal));
}

// Bytes read, 0 at the peer's end, or -1.
inline long ReceiveTestBytes(TestSocket socket, char* data, std::size_t length) {
  return static_cast<long>(::recv(socket, data, static_cast<int>(length), 0));
}

// Whether the last failed call only found no room or no data yet.
inline bool TestSocketWouldBlock() {
#ifdef _WIN32
  return ::WSAGetLastError() == WSAEWOULDBLOCK;
#else
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
#endif
}

// Waits at most `waitMs` for the socket to become readable (or writable).
inline void WaitForTestSocket(TestSocket socket, bool forWriting, int waitMs) {
#ifdef _WIN32
  WSAPOLLFD wait{socket, static_cast<SHORT>(forWriting ? POLLOUT : POLLIN), 0};
  ::WSAPoll(&wait, 1, waitMs);
#else
  pollfd wait{socket, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  ::poll(&wait, 1, waitMs);
#endif
}

}  // namespace vlt3::test
