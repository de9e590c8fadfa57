/*
 * Checks how a list of network interfaces becomes the list of local IPv4 addresses. The first test
 * feeds the filter a hand-built table, so that each reason for dropping an entry is exercised
 * whatever machine runs it. The second asks the real system and can therefore check only general
 * properties of the answer.
 */
#include "platform/windows/local_ipv4_addresses.h"

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vlt3::platform {
namespace {

INTERFACE_INFO Entry(const char* address, ULONG flags, short family = AF_INET) {
  INTERFACE_INFO entry{};
  entry.iiFlags = flags;
  entry.iiAddress.AddressIn.sin_family = family;
  ::inet_pton(AF_INET, address, &entry.iiAddress.AddressIn.sin_addr);
  // The address is written as IPv4 even when another family is given, so such an entry can be
  // dropped only for its family.
  return entry;
}

// 40 entries, more than the 32 a fixed buffer held: the last ones must count too.
TEST(LocalIpv4AddressesTest, FiltersAndDeduplicatesInSystemOrder) {
  std::vector<INTERFACE_INFO> entries;
  entries.push_back(Entry("127.0.0.1", IFF_UP | IFF_LOOPBACK));
  entries.push_back(Entry("192.168.1.20", IFF_UP));
  entries.push_back(Entry("10.0.0.5", 0));                 // down
  entries.push_back(Entry("10.0.0.6", IFF_UP, AF_INET6));  // not IPv4
  entries.push_back(Entry("127.12.0.1", IFF_UP));          // loopback range, not flagged
  entries.push_back(Entry("192.168.1.20", IFF_UP));        // listed already
  for (int i = 0; i < 32; ++i) {
    // The last part runs from 1 to 8 and starts over, so eight addresses come four times each.
    entries.push_back(Entry(("172.16.0." + std::to_string(i % 8 + 1)).c_str(), IFF_UP));
  }
  entries.push_back(Entry("198.51.100.7", IFF_UP | IFF_MULTICAST));
  entries.push_back(Entry("0.0.0.0", IFF_UP));
  ASSERT_EQ(entries.size(), 40u);

  const std::vector<std::string> expected = {
      "192.168.1.20", "172.16.0.1", "172.16.0.2", "172.16.0.3",   "172.16.0.4", "172.16.0.5",
      "172.16.0.6",   "172.16.0.7", "172.16.0.8", "198.51.100.7", "0.0.0.0"};
  EXPECT_EQ(FilterLocalIpv4Addresses(entries.data(), entries.size()), expected);
  // The first entry alone is loopback: the filter itself adds no fallback.
  EXPECT_TRUE(FilterLocalIpv4Addresses(entries.data(), 1).empty());
  EXPECT_TRUE(FilterLocalIpv4Addresses(nullptr, 0).empty());
}

TEST(LocalIpv4AddressesTest, TheSystemListHoldsDistinctDottedAddresses) {
  const std::vector<std::string> addresses = CollectLocalIpv4Addresses();
  ASSERT_FALSE(addresses.empty());
  for (const std::string& address : addresses) {
    in_addr parsed{};
    EXPECT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), address), 1) << address;
    // Loopback shows only as the fallback, alone.
    if ((ntohl(parsed.s_addr) >> 24) == 127) {
      EXPECT_EQ(addresses, std::vector<std::string>{"127.0.0.1"});
    }
  }
}

}  // namespace
}  // namespace vlt3::platform
