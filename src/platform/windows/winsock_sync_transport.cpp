/*
 * Serves one TCP client at a time over IPv4, with non-blocking sockets driven by the caller's
 * polling. Open must succeed first; after that Poll takes in pending connections and then reads
 * from the current client, while Send writes to that same client. The two socket handles are the
 * shared state: INVALID_SOCKET means absent, and both Poll and Send drop the client when its
 * connection fails. Nothing here locks, so calls on one transport must not overlap.
 */
#include "platform/windows/winsock_sync_transport.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace vlt3::reaper {
namespace {

using sync_server_detail::TransportPoll;
using sync_server_detail::TransportSend;

// These limits bound one poll, so a busy peer can't hold the caller: 16 reads of 65536 bytes take
// in at most 1048576 bytes.
constexpr int kAcceptsPerPoll = 4;
constexpr int kReceivesPerPoll = 16;
constexpr std::size_t kReceiveChunk = 65536;
// A vanished console is noticed within about two minutes instead of hours.
constexpr ULONG kKeepAliveIdleMs = 60000;
constexpr ULONG kKeepAliveIntervalMs = 10000;

bool IsNoProgress(int code) {
  return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS || code == WSAEALREADY;
}

// Errors that belong to one pending connection, not to the listener: the next accept may
// well succeed.
bool IsPassingAcceptError(int code) {
  return code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAENETDOWN ||
         code == WSAEINTR;
}

// Takes the handle by reference to mark it invalid, so a second call does nothing and can't close
// a handle value that Windows has since given out again.
void ShutAndClose(SOCKET& socket) {
  if (socket == INVALID_SOCKET) return;
  ::shutdown(socket, SD_BOTH);
  ::closesocket(socket);
  socket = INVALID_SOCKET;
}

bool MakeNonBlocking(SOCKET socket, std::string& error) {
  u_long on = 1;
  if (::ioctlsocket(socket, FIONBIO, &on) != 0) {
    error = WinSockSyncServerSocketError("ioctlsocket", ::WSAGetLastError());
    return false;
  }
  return true;
}

// On false the socket is still open and the caller must close it, as Poll does.
bool PrepareClient(SOCKET socket, std::string& error) {
  if (!MakeNonBlocking(socket, error)) return false;
  const BOOL on = TRUE;
  if (::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0) {
    error = WinSockSyncServerSocketError("setsockopt(SO_KEEPALIVE)", ::WSAGetLastError());
    return false;
  }
  // The timing is a refinement: a system that refuses it still probes at its own pace.
  tcp_keepalive timing{1, kKeepAliveIdleMs, kKeepAliveIntervalMs};
  DWORD returned = 0;
  ::WSAIoctl(socket, SIO_KEEPALIVE_VALS, &timing, sizeof timing, nullptr, 0, &returned, nullptr,
             nullptr);
  return true;
}

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return {};
  return text;
}

class WinSockSyncServerTransport final : public sync_server_detail::Transport {
 public:
  WinSockSyncServerTransport() = default;
  ~WinSockSyncServerTransport() override { Close(); }
  WinSockSyncServerTransport(const WinSockSyncServerTransport&) = delete;
  WinSockSyncServerTransport& operator=(const WinSockSyncServerTransport&) = delete;

  bool Open(std::uint16_t port, SyncBindAddress address, std::string& error) override;
  void Close() override;
  bool Listening() const override { return listener_ != INVALID_SOCKET; }
  std::uint16_t BoundPort() const override { return port_; }
  TransportPoll Poll(std::uint64_t receiveLimit) override;
  bool ClientConnected() const override { return client_ != INVALID_SOCKET; }
  TransportSend Send(std::string_view bytes) override;
  void CloseClient() override { ShutAndClose(client_); }

 private:
  SOCKET listener_ = INVALID_SOCKET;
  SOCKET client_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  bool started_ = false;
};

bool WinSockSyncServerTransport::Open(std::uint16_t port, SyncBindAddress address,
                                      std::string& error) {
  error.clear();
  Close();
  WSADATA data{};
  const int startup = ::WSAStartup(MAKEWORD(2, 2), &data);
  if (startup != 0) {
    error = WinSockSyncServerSocketError("WSAStartup", startup);
    return false;
  }
  // Set before any socket exists: if a later step fails, the next Close still balances this
  // WSAStartup.
  started_ = true;
  SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    error = WinSockSyncServerSocketError("socket", ::WSAGetLastError());
    return false;
  }
  // Reads the error code before closesocket, which could replace it. The listener_ field isn't set
  // yet, so Close would not find this handle and it must be closed here.
  const auto fail = [&](const char* call) {
    error = WinSockSyncServerSocketError(call, ::WSAGetLastError());
    ::closesocket(socket);
    return false;
  };
  // The handle must not leak into processes REAPER starts.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  u_long on = 1;
  if (::ioctlsocket(socket, FIONBIO, &on) != 0) return fail("ioctlsocket");
  // Exclusive, so no other process can bind the port beside us and take the console.
  const BOOL exclusive = TRUE;
  // Has to precede bind, which is where the exclusive claim on the port is made.
  if (::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&exclusive), sizeof exclusive) != 0) {
    return fail("setsockopt(SO_EXCLUSIVEADDRUSE)");
  }
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(port);
  bound.sin_addr.s_addr =
      htonl(address == SyncBindAddress::kLoopback ? INADDR_LOOPBACK : INADDR_ANY);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
    return fail("bind");
  }
  if (::listen(socket, 1) != 0) return fail("listen");
  // With port 0 Windows picks a free port at bind, so the number is read back rather than taken
  // from the argument.
  sockaddr_in actual{};
  int length = sizeof actual;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&actual), &length) != 0) {
    return fail("getsockname");
  }
  listener_ = socket;
  port_ = ntohs(actual.sin_port);
  return true;
}

// Works in any state, also when called twice: the destructor and Open both rely on that. The
// sockets go before WSACleanup, since they can't be used once WinSock is shut down.
void WinSockSyncServerTransport::Close() {
  ShutAndClose(client_);
  ShutAndClose(listener_);
  port_ = 0;
  if (started_) {
    ::WSACleanup();
    started_ = false;
  }
}

TransportPoll WinSockSyncServerTransport::Poll(std::uint64_t receiveLimit) {
  TransportPoll poll;
  for (int attempt = 0; attempt < kAcceptsPerPoll && listener_ != INVALID_SOCKET; ++attempt) {
    sockaddr_in address{};
    int length = sizeof address;
    SOCKET socket = ::accept(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    if (socket == INVALID_SOCKET) {
      const int code = ::WSAGetLastError();
      if (IsNoProgress(code)) break;
      if (IsPassingAcceptError(code)) continue;
      poll.acceptError = WinSockSyncServerSocketError("accept", code);
      break;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    std::string error;
    if (!PrepareClient(socket, error)) {
      poll.acceptError = error;
      ShutAndClose(socket);
      break;
    }
    // The first client keeps its place; a newcomer is accepted only to be closed at once and
    // reported by address. Reading comes after this loop, so a client whose disconnect has not
    // been read yet still counts as connected.
    if (client_ == INVALID_SOCKET) {
      client_ = socket;
      poll.accepted = true;
      poll.peerAddress = AddressText(address);
    } else {
      poll.refusedPeers.push_back(AddressText(address));
      ShutAndClose(socket);
    }
  }

  std::vector<char> buffer(kReceiveChunk);
  // A spent limit must stop the loop before recv: a request for 0 bytes could return 0 and look
  // like a disconnect. With a limit of 100000 the first round asks for 65536 and, if all arrive,
  // the second for 34464.
  for (int round = 0; round < kReceivesPerPoll && client_ != INVALID_SOCKET && receiveLimit > 0;
       ++round) {
    const int want = static_cast<int>(std::min<std::uint64_t>(receiveLimit, kReceiveChunk));
    const int got = ::recv(client_, buffer.data(), want, 0);
    if (got > 0) {
      poll.bytes.append(buffer.data(), static_cast<std::size_t>(got));
      receiveLimit -= static_cast<std::uint64_t>(got);
      continue;
    }
    if (got < 0) {
      const int code = ::WSAGetLastError();
      if (IsNoProgress(code)) break;
      poll.error = WinSockSyncServerSocketError("recv", code);
    }
    // Reached with got at 0, an orderly close by the peer with no error text, or after a real
    // failure. Bytes read in earlier rounds stay in poll.bytes and still reach the caller.
    poll.closed = true;
    ShutAndClose(client_);
    break;
  }
  return poll;
}

TransportSend WinSockSyncServerTransport::Send(std::string_view bytes) {
  TransportSend result;
  if (bytes.empty()) return result;
  if (client_ == INVALID_SOCKET) {
    result.error = "sync client is not connected";
    return result;
  }
  // send takes an int length, so longer data is cut at INT_MAX; even below that it may take only a
  // part, and count tells the caller how much went out.
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
  const int sent = ::send(client_, bytes.data(), length, 0);
  if (sent < 0) {
    const int code = ::WSAGetLastError();
    // A full send buffer isn't a failure: no error text is set and the client stays connected.
    if (IsNoProgress(code)) return result;
    result.error = WinSockSyncServerSocketError("send", code);
    ShutAndClose(client_);
    return result;
  }
  result.count = static_cast<std::uint64_t>(sent);
  return result;
}

}  // namespace

std::string WinSockSyncServerSocketError(const char* call, int code) {
  return std::string(call) + " failed with WSA error " + std::to_string(code);
}

std::unique_ptr<sync_server_detail::Transport> MakeWinSockSyncServerTransport() {
  return std::make_unique<WinSockSyncServerTransport>();
}

}  // namespace vlt3::reaper
