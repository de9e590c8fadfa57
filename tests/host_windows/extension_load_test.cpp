// The built reaper_veltrac3.dll loaded with LoadLibraryW under a REAPER stand-in that records
// registrations: the entry succeeds, registers what REAPER needs, and the null-record unload
// takes back everything it registered.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/extension_library.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {
namespace {

struct Registration {
  std::string name;
  void* record;
};

// What plugin_register was given, in order, and the command ids it handed out.
struct Recorder {
  std::vector<Registration> calls;
  int nextCommand = 40000;
  HWND mainWindow = nullptr;
};

Recorder* g_recorder = nullptr;

int PluginRegister(const char* name, void* record) {
  if (name == nullptr) return 0;
  g_recorder->calls.push_back({name, record});
  if (std::strcmp(name, "command_id") == 0) return ++g_recorder->nextCommand;
  return 1;
}

HWND GetMainHwnd() { return g_recorder->mainWindow; }

// The MA server stays off: no listener on the default port races other programs.
const char* GetExtState(const char* section, const char* key) {
  if (section != nullptr && key != nullptr && std::strcmp(section, "Veltrac3") == 0 &&
      std::strcmp(key, "vlt3_ma_server_enabled") == 0) {
    return "0";
  }
  return "";
}

void* GetFunc(const char* name) {
  if (name == nullptr) return nullptr;
  static const std::map<std::string, void*> kServed = {
      {"plugin_register", reinterpret_cast<void*>(&PluginRegister)},
      {"GetMainHwnd", reinterpret_cast<void*>(&GetMainHwnd)},
      {"GetExtState", reinterpret_cast<void*>(&GetExtState)},
  };
  const auto found = kServed.find(name);
  return found == kServed.end() ? nullptr : found->second;
}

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
  void SetUp() override {
    g_recorder = &recorder_;
    recorder_.mainWindow = CreateWindowExW(0, L"STATIC", L"REAPER", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                           600, nullptr, nullptr, nullptr, nullptr);
    info_.caller_version = REAPER_PLUGIN_VERSION;
    info_.hwnd_main = recorder_.mainWindow;
    info_.Register = &PluginRegister;
    info_.GetFunc = &GetFunc;
  }
  void TearDown() override {
    if (recorder_.mainWindow != nullptr) DestroyWindow(recorder_.mainWindow);
    g_recorder = nullptr;
  }

  Recorder recorder_;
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
  for (const Registration& call : recorder_.calls) ++counts[call.name];
  // 26 actions on Windows (no diagnostic-log action), each with its default key.
  EXPECT_EQ(counts["command_id"], 26);
  EXPECT_EQ(counts["gaccel"], 26);
  for (const char* hook : {"projectconfig", "toggleaction", "accelerator", "hookcommand2",
                           "hookcommand", "hookcustommenu"}) {
    EXPECT_EQ(counts[hook], 1) << hook;
  }

  EXPECT_EQ(entry(instance, nullptr), 0);
  const auto live = Live(recorder_.calls);
  for (const auto& [name, record] : live) ADD_FAILURE() << "still registered: " << name;
  library.reset();
}

}  // namespace
}  // namespace vlt3
