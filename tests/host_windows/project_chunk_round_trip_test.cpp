// The built reaper_veltrac3.dll saves and loads its project chunk through a context laid out as
// REAPER's Windows build lays it out (MSVC: one destructor slot). A declaration whose calls land
// one slot off writes nothing and reads nothing here, and the context records the wrong calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/extension_library.h"
#include "host/msvc_project_state_context.h"
#include "model/structure_creation.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {
namespace {

// The one open project, its ext-state, and the project-config record the extension registered.
struct Reaper {
  int projectTag = 0;
  std::map<std::pair<std::string, std::string>, std::string> extState;
  std::vector<std::pair<std::string, void*>> registrations;
  int nextCommand = 40000;
  HWND mainWindow = nullptr;

  ReaProject* Project() { return reinterpret_cast<ReaProject*>(&projectTag); }
  std::string State(const char* key) const {
    const auto found = extState.find({kProjectStateSection, key});
    return found == extState.end() ? std::string() : found->second;
  }
};

Reaper* g_reaper = nullptr;

int PluginRegister(const char* name, void* record) {
  if (name == nullptr) return 0;
  g_reaper->registrations.emplace_back(name, record);
  if (std::strcmp(name, "command_id") == 0) return ++g_reaper->nextCommand;
  return 1;
}

HWND GetMainHwnd() { return g_reaper->mainWindow; }

// The MA server stays off: no listener on the default port races other programs.
const char* GetExtState(const char* section, const char* key) {
  if (section != nullptr && key != nullptr && std::strcmp(section, "Veltrac3") == 0 &&
      std::strcmp(key, "vlt3_ma_server_enabled") == 0) {
    return "0";
  }
  return "";
}

ReaProject* EnumProjects(int index, char* path, int size) {
  if (path != nullptr && size > 0) path[0] = '\0';
  return index == -1 || index == 0 ? g_reaper->Project() : nullptr;
}

void MarkProjectDirty(ReaProject*) {}

int GetProjExtState(ReaProject* project, const char* section, const char* key, char* buffer,
                    int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (project != g_reaper->Project() || section == nullptr || key == nullptr) return 0;
  const auto found = g_reaper->extState.find({section, key});
  if (found == g_reaper->extState.end()) return 0;
  if (buffer != nullptr && size > 0) {
    const std::size_t count = std::min(found->second.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, found->second.data(), count);
    buffer[count] = '\0';
  }
  return static_cast<int>(found->second.size());
}

int SetProjExtState(ReaProject* project, const char* section, const char* key, const char* value) {
  if (project != g_reaper->Project() || section == nullptr || key == nullptr) return 0;
  if (value == nullptr || *value == '\0') {
    g_reaper->extState.erase({section, key});
  } else {
    g_reaper->extState[{section, key}] = value;
  }
  return 1;
}

void* GetFunc(const char* name) {
  if (name == nullptr) return nullptr;
  static const std::map<std::string, void*> kServed = {
      {"plugin_register", reinterpret_cast<void*>(&PluginRegister)},
      {"GetMainHwnd", reinterpret_cast<void*>(&GetMainHwnd)},
      {"GetExtState", reinterpret_cast<void*>(&GetExtState)},
      {"EnumProjects", reinterpret_cast<void*>(&EnumProjects)},
      {"MarkProjectDirty", reinterpret_cast<void*>(&MarkProjectDirty)},
      {"GetProjExtState", reinterpret_cast<void*>(&GetProjExtState)},
      {"SetProjExtState", reinterpret_cast<void*>(&SetProjExtState)},
  };
  const auto found = kServed.find(name);
  return found == kServed.end() ? nullptr : found->second;
}

// A show whose text spans several hex lines of the block.
std::string ShowText() {
  ShowProject show = ShowProject::CreateEmpty();
  show.project_name = "Round trip";
  for (int i = 1; i <= 24; ++i) CreateTimecode(show, "Timecode " + std::to_string(i));
  return ProjectStateCodec::Serialize(show);
}

class ProjectChunkRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reaper = &reaper_;
    reaper_.mainWindow = CreateWindowExW(0, L"STATIC", L"REAPER", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                         600, nullptr, nullptr, nullptr, nullptr);
    reaper_.extState[{kProjectStateSection, kProjectStateKey}] = ShowText();
    reaper_.extState[{kProjectStateSection, kProjectUiStateKey}] = "ui state of the project";
    info_.caller_version = REAPER_PLUGIN_VERSION;
    info_.hwnd_main = reaper_.mainWindow;
    info_.Register = &PluginRegister;
    info_.GetFunc = &GetFunc;

    std::string error;
    library_ = host::ExtensionLibrary::Open(VLT3_EXTENSION_DLL, &error);
    ASSERT_NE(library_, nullptr) << error;
    entry_ = reinterpret_cast<ReaperPluginEntryProc>(library_->Symbol("ReaperPluginEntry"));
    ASSERT_NE(entry_, nullptr);
    ASSERT_EQ(entry_(static_cast<HINSTANCE>(library_->Handle()), &info_), 1);
    for (const auto& [name, record] : reaper_.registrations) {
      if (name == "projectconfig") config_ = static_cast<project_config_extension_t*>(record);
    }
    ASSERT_NE(config_, nullptr);
  }
  void TearDown() override {
    if (entry_ != nullptr) entry_(static_cast<HINSTANCE>(library_->Handle()), nullptr);
    library_.reset();
    if (reaper_.mainWindow != nullptr) DestroyWindow(reaper_.mainWindow);
    g_reaper = nullptr;
  }

  Reaper reaper_;
  reaper_plugin_info_t info_{};
  std::unique_ptr<host::ExtensionLibrary> library_;
  ReaperPluginEntryProc entry_ = nullptr;
  project_config_extension_t* config_ = nullptr;
};

TEST_F(ProjectChunkRoundTrip, SavedBlockLoadsBackExactly) {
  for (const bool isUndo : {false, true}) {
    SCOPED_TRACE(isUndo ? "undo state" : "project file");
    const std::string state = reaper_.State(kProjectStateKey);
    const std::string ui = reaper_.State(kProjectUiStateKey);
    ASSERT_NE(state, "");

    host::MsvcProjectStateContext writer;
    config_->SaveExtensionConfig(writer.Context(), isUndo, config_);
    EXPECT_EQ(writer.Misuses(), std::vector<std::string>{});
    const std::vector<std::string>& block = writer.Written();
    ASSERT_GE(block.size(), 5u);
    EXPECT_EQ(block.front(), "<VELTRAC3");
    EXPECT_EQ(block.back(), ">");
    EXPECT_EQ(block[1].rfind(isUndo ? "SELECTION_UNDO_STEP " : "PROJECT_STATE_HEX ", 0), 0u)
        << block[1];

    config_->BeginLoadProjectState(isUndo, config_);
    EXPECT_EQ(reaper_.State(kProjectStateKey), "");
    host::MsvcProjectStateContext reader(std::vector<std::string>(block.begin() + 1, block.end()));
    EXPECT_TRUE(
        config_->ProcessExtensionLine(block.front().c_str(), reader.Context(), isUndo, config_));
    EXPECT_EQ(reader.Misuses(), std::vector<std::string>{});
    EXPECT_EQ(reader.LinesRead(), block.size() - 1);
    EXPECT_EQ(reaper_.State(kProjectStateKey), state);
    EXPECT_EQ(reaper_.State(kProjectUiStateKey), ui);

    host::MsvcProjectStateContext again;
    config_->SaveExtensionConfig(again.Context(), isUndo, config_);
    EXPECT_EQ(again.Written(), block);
  }
}

// Lines that do not open the block are not the extension's: it leaves them to REAPER.
TEST_F(ProjectChunkRoundTrip, OtherBlocksAreLeftToReaper) {
  host::MsvcProjectStateContext reader({"SOMETHING 1", ">"});
  EXPECT_FALSE(config_->ProcessExtensionLine("<OTHEREXT", reader.Context(), false, config_));
  EXPECT_EQ(reader.LinesRead(), 0u);
  EXPECT_EQ(reader.Misuses(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vlt3
