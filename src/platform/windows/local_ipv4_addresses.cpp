/*
 * Lists the machine's own IPv4 addresses by asking WinSock for its interface table. The collecting
 * function starts WinSock, opens a socket for the query, reads the raw entries and passes them to
 * a filter that makes no system query, then closes both again. Failures after the start end in an
 * empty list, which becomes the loopback address.
 */
#include "platform/windows/local_ipv4_addresses.h"

#include <ws2tcpip.h>

#include <algorithm>

namespace vlt3::platform {
namespace {

constexpr std::size_t kFirstEntryCount = 32;
// A machine with more interfaces than this is not one the list is read on.
constexpr std::size_t kMaxEntryCount = 4096;

// The system's interface list, grown until it fits; empty when it cannot be read.
std::vector<INTERFACE_INFO> ReadInterfaceList(SOCKET socket) {
  // Tries 32, 128, 512 and 2048 entries; the next step, 8192, is past the limit. WSAEFAULT means
  // the buffer was too small, and any other error ends the loop.
  for (std::size_t count = kFirstEntryCount; count <= kMaxEntryCount; count *= 4) {
    std::vector<INTERFACE_INFO> entries(count);
    DWORD returned = 0;
    const DWORD bytes = static_cast<DWORD>(entries.size() * sizeof(INTERFACE_INFO));
    if (::WSAIoctl(socket, SIO_GET_INTERFACE_LIST, nullptr, 0, entries.data(), bytes, &returned,
                   nullptr, nullptr) == 0) {
      // The call reports bytes, so they are turned into a count of filled entries.
      entries.resize(std::min<std::size_t>(returned / sizeof(INTERFACE_INFO), entries.size()));
      return entries;
    }
    if (::WSAGetLastError() != WSAEFAULT) break;
  }
  return {};
}

}  // namespace

std::vector<std::string> FilterLocalIpv4Addresses(const INTERFACE_INFO* entries,
                                                  std::size_t count) {
  std::vector<std::string> addresses;
  for (std::size_t i = 0; i < count; ++i) {
    const INTERFACE_INFO& entry = entries[i];
    if ((entry.iiFlags & IFF_UP) == 0 || entry.iiAddress.AddressIn.sin_family != AF_INET) continue;
    const in_addr address = entry.iiAddress.AddressIn.sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[22] = {};
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) continue;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.emplace_back(text);
    }
  }
  return addresses;
}

std::vector<std::string> CollectLocalIpv4Addresses() {
  WSADATA data{};
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return {};
  std::vector<std::string> addresses;
  // The socket serves just as the handle for the query; nothing is sent through it.
  const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket != INVALID_SOCKET) {
    const std::vector<INTERFACE_INFO> entries = ReadInterfaceList(socket);
    addresses = FilterLocalIpv4Addresses(entries.data(), entries.size());
    ::closesocket(socket);
  }
  ::WSACleanup();
  if (addresses.empty()) addresses.emplace_back("127.0.0.1");
  return addresses;
}

}  // namespace vlt3::platform
