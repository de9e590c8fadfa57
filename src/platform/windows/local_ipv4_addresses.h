#pragma once

#include <cstddef>
#include <string>
#include <vector>

// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
// clang-format on

namespace vlt3::platform {

// The dotted IPv4 addresses of the entries that are up, of family AF_INET and outside
// 127.0.0.0/8, in the order given, each once.
std::vector<std::string> FilterLocalIpv4Addresses(const INTERFACE_INFO* entries, std::size_t count);

// The machine's IPv4 addresses for the About popover, in the order the system reports its
// interfaces; "127.0.0.1" alone when there is none, nothing when WinSock cannot start.
std::vector<std::string> CollectLocalIpv4Addresses();

}  // namespace vlt3::platform
