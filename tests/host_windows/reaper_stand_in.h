// A REAPER stand-in for loading the DLL under Wine: it records what plugin_register is given,
// hands out command ids, answers GetMainHwnd, keeps the MA server off and holds one project's
// ext-state. One stand-in is current at a time, as REAPER is one per process.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::test {

struct Registration {
  std::string name;
  void* record;
};

struct ReaperStandIn {
  // Calls are kept in order, and "-" names that take a registration back are further entries, not
  // removals.
  std::vector<Registration> calls;
  int nextCommand = 40000;
  HWND mainWindow = nullptr;
  // Only the address counts: it serves as the project handle, which callers may compare but not
  // look into.
  int projectTag = 0;
  std::map<std::pair<std::string, std::string>, std::string> extState;

  ReaProject* Project() { return reinterpret_cast<ReaProject*>(&projectTag); }
};

// Returning a reference to the pointer lets start and stop assign through it.
inline ReaperStandIn*& CurrentReaperStandIn() {
  static ReaperStandIn* current = nullptr;
  return current;
}

namespace stand_in {

inline int PluginRegister(const char* name, void* record) {
  if (name == nullptr) return 0;
  CurrentReaperStandIn()->calls.push_back({name, record});
  // The counter goes up before it is returned, so the first command id is 40001. Other names get 1
  // for success.
  if (std::strcmp(name, "command_id") == 0) return ++CurrentReaperStandIn()->nextCommand;
  return 1;
}

inline HWND GetMainHwnd() { return CurrentReaperStandIn()->mainWindow; }

// The MA server stays off: no listener on the default port races other programs.
inline const char* GetExtState(const char* section, const char* key) {
  if (section != nullptr && key != nullptr && std::strcmp(section, "Veltrac3") == 0 &&
      std::strcmp(key, "vlt3_ma_server_enabled") == 0) {
    return "0";
  }
  return "";
}

inline ReaProject* EnumProjects(int index, char* path, int size) {
  if (path != nullptr && size > 0) path[0] = '\0';
  // Index -1 asks for the current project and 0 for the first tab, here the same one. Null for
  // other indexes ends a caller's enumeration. The path stays empty, as for a project never saved.
  return index == -1 || index == 0 ? CurrentReaperStandIn()->Project() : nullptr;
}

inline void MarkProjectDirty(ReaProject*) {}

inline int GetProjExtState(ReaProject* project, const char* section, const char* key, char* buffer,
                           int size) {
  // The buffer is emptied first, so a return without a value still leaves a valid string.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  ReaperStandIn& reaper = *CurrentReaperStandIn();
  if (project != reaper.Project() || section == nullptr || key == nullptr) return 0;
  const auto found = reaper.extState.find({section, key});
  if (found == reaper.extState.end()) return 0;
  if (buffer != nullptr && size > 0) {
    // One byte is kept for the terminator: with size 4, "abcdef" is copied as "abc", while the
    // return value is still the full length 6.
    const std::size_t count = std::min(found->second.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, found->second.data(), count);
    buffer[count] = '\0';
  }
  return static_cast<int>(found->second.size());
}

inline int SetProjExtState(ReaProject* project, const char* section, const char* key,
                           const char* value) {
  ReaperStandIn& reaper = *CurrentReaperStandIn();
  if (project != reaper.Project() || section == nullptr || key == nullptr) return 0;
  // An empty or null value removes the entry, so a later read returns 0 as for a key never set.
  if (value == nullptr || *value == '\0') {
    reaper.extState.erase({section, key});
  } else {
    reaper.extState[{section, key}] = value;
  }
  return 1;
}

inline void* GetFunc(const char* name) {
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

}  // namespace stand_in

// Makes `reaper` current with a main window of its own, and fills `info` with its entries.
inline void StartReaperStandIn(ReaperStandIn& reaper, reaper_plugin_info_t& info) {
  // The pointer is set first, so the functions work as soon as `info` hands them out.
  CurrentReaperStandIn() = &reaper;
  reaper.mainWindow = CreateWindowExW(0, L"STATIC", L"REAPER", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                      nullptr, nullptr, nullptr, nullptr);
  info.caller_version = REAPER_PLUGIN_VERSION;
  info.hwnd_main = reaper.mainWindow;
  info.Register = &stand_in::PluginRegister;
  info.GetFunc = &stand_in::GetFunc;
}

inline void StopReaperStandIn(ReaperStandIn& reaper) {
  if (reaper.mainWindow != nullptr) DestroyWindow(reaper.mainWindow);
  reaper.mainWindow = nullptr;
  CurrentReaperStandIn() = nullptr;
}

}  // namespace vlt3::test
