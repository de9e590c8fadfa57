#include "host/host_project.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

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

TEST(HostProjectTest, WritesGuidsWithEveryDigitInPlace) {
  EXPECT_EQ(FormatGuid(GUID{}), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(FormatGuid(GUID{0x1A, 0xB, 0xC00D, {0, 0xF, 0x10, 0xFF, 1, 2, 3, 0xE4}}),
            "{0000001A-000B-C00D-000F-10FF010203E4}");
}

// A marker's record is REAPER's handle to it: it stays put while markers around it come and go,
// and a record handed out again holds only the new marker's values.
TEST(HostProjectTest, MarkerRecordsKeepTheirPlaceWhileTheListChanges) {
  std::mt19937_64 random(4);
  auto project = MakeEmptyProject(random, "7.71/linux-x86_64");
  std::vector<std::pair<HostMarker*, GUID>> added;
  for (int i = 0; i < 300; ++i) {  // several of the store's blocks
    HostMarker marker;
    marker.guid = MakeGuid(random);
    marker.start = marker.end = static_cast<double>(random() % 1000);
    marker.name = "marker " + std::to_string(i) + " with a name too long for a short string";
    added.emplace_back(project->InsertMarker(marker), marker.guid);
  }
  for (const auto& [record, guid] : added) {
    ASSERT_TRUE(record->guid == guid);
    EXPECT_EQ(project->FindMarkerByHandle(record), record);
    EXPECT_EQ(project->markers[static_cast<size_t>(project->FindMarkerIndex(record))], record);
  }

  HostMarker* erased = added[7].first;
  project->EraseMarker(static_cast<size_t>(project->FindMarkerIndex(erased)));
  EXPECT_EQ(project->FindMarkerByHandle(erased), nullptr);
  HostMarker fresh;
  fresh.guid = MakeGuid(random);
  fresh.start = fresh.end = 5;
  HostMarker* reused = project->InsertMarker(fresh);
  EXPECT_EQ(reused, erased);
  EXPECT_EQ(reused->name, "");
  EXPECT_TRUE(project->FindMarkerByGuid(fresh.guid) == reused);
  EXPECT_EQ(project->FindMarkerByHandle(added[8].first), added[8].first);
}

}  // namespace
}  // namespace vlt3::host
