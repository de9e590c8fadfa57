/*
 * Lists the machine's IPv4 addresses and opens links with the desktop's opener. The address list
 * is made in two steps: the system's interface entries are copied into plain records, then a
 * separate function filters and formats them. Opening a link starts a child process without
 * waiting for it, so its id is stored and collected by a later call.
 */
#include "platform/linux/linux_system_shell.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "main_window/system_shell.h"

extern char** environ;

namespace vlt3 {

namespace {

constexpr char kLoopbackAddress[] = "127.0.0.1";

// Openers not yet reaped; the desktop's opener usually ends at once, so each later call collects
// what has ended without waiting.
std::vector<pid_t>& PendingOpeners() {
  static std::vector<pid_t> pending;
  return pending;
}

void ReapEndedOpeners() {
  std::vector<pid_t>& pending = PendingOpeners();
  // waitpid gives 0 while the child still runs. The child's id or -1 both mean there is nothing
  // left to wait for, so the entry goes.
  std::erase_if(pending, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

std::vector<std::string> SelectLocalIpv4Addresses(const std::vector<LocalInterfaceAddress>& list) {
  std::vector<std::string> addresses;
  for (const LocalInterfaceAddress& entry : list) {
    if (!entry.ipv4 || !entry.up || entry.loopback) continue;
    std::string text;
    for (std::size_t i = 0; i < entry.octets.size(); ++i) {
      if (i > 0) text += '.';
      text += std::to_string(entry.octets[i]);
    }
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.push_back(std::move(text));
    }
  }
  if (addresses.empty()) addresses.emplace_back(kLoopbackAddress);
  return addresses;
}

std::vector<std::string> CollectLocalIpv4Addresses() {
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return {kLoopbackAddress};
  std::vector<LocalInterfaceAddress> list;
  for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    LocalInterfaceAddress address;
    address.ipv4 = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
    address.up = (entry->ifa_flags & IFF_UP) != 0;
    address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    if (address.ipv4) {
      sockaddr_in ipv4{};
      std::memcpy(&ipv4, entry->ifa_addr, sizeof ipv4);
      std::memcpy(address.octets.data(), &ipv4.sin_addr.s_addr, address.octets.size());
    }
    list.push_back(address);
  }
  ::freeifaddrs(interfaces);
  return SelectLocalIpv4Addresses(list);
}

pid_t SpawnUrlOpener(const char* opener, const std::string& url) {
  std::string program = opener;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  // No shell is involved, so characters such as & or ; in the address reach the opener unchanged.
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

bool OpenUrlWithSystemShell(const std::string& url) {
  ReapEndedOpeners();
  const pid_t pid = SpawnUrlOpener("xdg-open", url);
  if (pid < 0) return false;
  PendingOpeners().push_back(pid);
  return true;
}

}  // namespace vlt3
