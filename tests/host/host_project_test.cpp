#include "host/host_project.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vlt3::host {
namespace {

TEST(HostProjectTest, ReadsGuidsInEitherCaseAndRefusesAnyMisplacedCharacter) {
  GUID guid{};
  ASSERT_TRUE(TryParseGuid("{9E93B833-C300-4AB1-92E3-6E938A2DF27B}", &guid));
  EXPECT_EQ(guid.Data1, 0x9E93B833u);
  EXPECT_EQ(guid.Data2, 0xC300u);
  EXPECT_EQ(guid.Data3, 0x4AB1u);
  EXPECT_EQ(guid.Data4[0], 0x92u);
  EXPECT_EQ(guid.Data4[7], 0x7Bu);
  GUID lower{};
  ASSERT_TRUE(TryParseGuid("{9e93b833-c300-4ab1-92e3-6e938a2df27b}", &lower));
  EXPECT_EQ(FormatGuid(lower), "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}");

  std::mt19937_64 random(3);
  for (int i = 0; i < 20; ++i) {
    const GUID made = MakeGuid(random);
    GUID read{};
    ASSERT_TRUE(TryParseGuid(FormatGuid(made), &read));
    EXPECT_TRUE(read == made);
  }

  // Every position of a good GUID, spoilt in turn with a byte that does not belong there.
  const std::string good = "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}";
  for (size_t at = 0; at < good.size(); ++at) {
    for (char bad : {'G', 'g', '-', '{', ' ', '\0', '/', ':', '@', '`'}) {
      if (good[at] == bad) continue;
      std::string text = good;
      text[at] = bad;
      GUID untouched{};
      EXPECT_FALSE(TryParseGuid(text, &untouched)) << text;
    }
  }
  for (const char* text :
       {"", "{}", "9E93B833-C300-4AB1-92E3-6E938A2DF27B", "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}}",
        "{9E93B833C3004AB192E36E938A2DF27B}"}) {
    EXPECT_FALSE(TryParseGuid(text, &guid)) << text;
  }
}

}  // namespace
}  // namespace vlt3::host
