// The built reaper_veltrac3.dll loaded with LoadLibraryW under a REAPER stand-in that records
// registrations: the entry succeeds, registers what REAPER needs, and the null-record unload
// takes back everything it registered.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "host/extension_library.h"
#include "host_windows/reaper_stand_in.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {
namespace {

using test::Registration;

// The registrations still live after the calls: each name's "-" form takes one record back.
std::multimap<std::string, void*> Live(const std::vector<Registration>& calls) {
  std::multimap<std::string, void*> live;
  for (const Registration& call : calls) {
    if (call.name == "command_id") continue;  // REAPER has no unregistration for ids
    if (call.name.rfind('-', 0) == 0) {
      const auto range = live.equal_range(call.name.substr(1));
      for (auto it = range.first; it != range.second; ++it) {
        if (it->second == call.record) {
          live.erase(it);
          break;
        }
      }
    } else {
      live.emplace(call.name, call.record);
    }
  }
  return live;
}

class ExtensionLoad : public ::testing::Test {
 protected:
  void SetUp() override { test::StartReaperStandIn(reaper_, info_); }
  void TearDown() override { test::StopReaperStandIn(reaper_); }

  test::ReaperStandIn reaper_;
  reaper_plugin_info_t info_{};
};

TEST_F(ExtensionLoad, EntryRegistersAndNullRecordUnloadTakesEverythingBack) {
  std::string error;
  auto library = host::ExtensionLibrary::Open(VLT3_EXTENSION_DLL, &error);
  ASSERT_NE(library, nullptr) << error;
  auto entry = reinterpret_cast<ReaperPluginEntryProc>(library->Symbol("ReaperPluginEntry"));
  ASSERT_NE(entry, nullptr);
  // SWELL's entry is a Linux and macOS export only.
  EXPECT_EQ(library->Symbol("SWELL_dllMain"), nullptr);

  const auto instance = static_cast<HINSTANCE>(library->Handle());
  EXPECT_EQ(entry(instance, &info_), 1);
  std::map<std::string, int> counts;
  for (const Registration& call : reaper_.calls) ++counts[call.name];
  // 26 actions on Windows (no diagnostic-log action), each with its default key.
  EXPECT_EQ(counts["command_id"], 26);
  EXPECT_EQ(counts["gaccel"], 26);
  for (const char* hook : {"projectconfig", "toggleaction", "accelerator", "hookcommand2",
                           "hookcommand", "hookcustommenu"}) {
    EXPECT_EQ(counts[hook], 1) << hook;
  }

  EXPECT_EQ(entry(instance, nullptr), 0);
  const auto live = Live(reaper_.calls);
  for (const auto& [name, record] : live) ADD_FAILURE() << "still registered: " << name;
  library.reset();
}

}  // namespace
}  // namespace vlt3
