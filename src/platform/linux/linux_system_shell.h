// The Linux bodies of the About popover's system calls, and the pieces their tests reach.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vlt3 {

// One entry of the system's interface list, as far as the address list reads it.
struct LocalInterfaceAddress {
  bool ipv4 = false;
  bool up = false;
  bool loopback = false;
  std::array<std::uint8_t, 4> octets{};
};

// Up, not loopback, IPv4, in list order and without repeats; "127.0.0.1" when none is left.
std::vector<std::string> SelectLocalIpv4Addresses(const std::vector<LocalInterfaceAddress>& list);

// Starts `opener` (looked up on PATH) with the address as its one argument; the child's id, or
// -1 when it could not be started. The caller reaps it.
pid_t SpawnUrlOpener(const char* opener, const std::string& url);

}  // namespace vlt3
