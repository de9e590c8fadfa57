// A small REAPER extension for the host's tests: it keeps one project ext-state value in its
// own project chunk, counts load-begins in global ext-state and answers one action.
#include <cstdio>
#include <cstring>
#include <string>

#include "reaper/sdk/reaper_functions.h"

namespace sdk = vlt3::reaper::sdk;

namespace {

// ReaperPluginEntry fills these pointers and registers the callbacks only when all are set, which
// is why the callbacks use them without a null check.
sdk::PluginRegisterFn g_register = nullptr;
sdk::GetProjExtStateFn g_getProjExtState = nullptr;
sdk::SetProjExtStateFn g_setProjExtState = nullptr;
sdk::GetCurrentProjectInLoadSaveFn g_inLoadSave = nullptr;
sdk::GetExtStateFn g_getExtState = nullptr;
sdk::SetExtStateFn g_setExtState = nullptr;
int g_actionId = 0;

// The counter is kept as text. A key that is unset or holds no number leaves count at 0, so the
// first call stores "1".
void BumpGlobalCounter(const char* key) {
  int count = 0;
  std::sscanf(g_getExtState("Fixture", key), "%d", &count);
  std::string text = std::to_string(count + 1);
  g_setExtState("Fixture", key, text.c_str(), false);
}

// Without a value no chunk is written at all. The value goes through %s, so percent signs in it
// are not taken as format codes.
void Save(ProjectStateContext* ctx, bool isUndo, project_config_extension_t*) {
  char value[4096] = {};
  if (g_getProjExtState(g_inLoadSave(), "Fixture", "value", value, sizeof(value)) <= 0) return;
  ctx->AddLine("<FIXTURE%s", isUndo ? " UNDO" : "");
  ctx->AddLine("VALUE %s", value);
  // An empty inner block, which makes ProcessLine tell an inner closing line from its own.
  ctx->AddLine("<NESTED");
  ctx->AddLine(">");
  ctx->AddLine(">");
}

void BeginLoad(bool isUndo, project_config_extension_t*) {
  // Clears the old value first, because a project without a chunk has no VALUE line to replace it.
  g_setProjExtState(g_inLoadSave(), "Fixture", "value", "");
  BumpGlobalCounter(isUndo ? "undo_loads" : "file_loads");
}

bool ProcessLine(const char* line, ProjectStateContext* ctx, bool, project_config_extension_t*) {
  // Comparing eight characters accepts both "<FIXTURE" and "<FIXTURE UNDO". False leaves the line
  // unclaimed; true is returned after the block has been read to its end.
  if (std::strncmp(line, "<FIXTURE", 8) != 0) return false;
  char buffer[4096];
  int depth = 0;
  while (ctx->GetLine(buffer, sizeof(buffer)) == 0) {
    if (buffer[0] == '<') ++depth;
    // With the chunk from Save, "<NESTED" raises depth to 1, the first ">" finds 1 and lowers it
    // to 0, and the second finds 0 and ends the loop.
    if (std::strcmp(buffer, ">") == 0 && depth-- == 0) break;
    if (std::strncmp(buffer, "VALUE ", 6) == 0) {
      g_setProjExtState(g_inLoadSave(), "Fixture", "value", buffer + 6);
    }
  }
  return true;
}

// Registered and removed by its address, so it must exist for as long as the extension is loaded.
project_config_extension_t g_config = {&ProcessLine, &Save, &BeginLoad, nullptr};

bool HookCommand2(KbdSectionInfo*, int command, int, int, int, HWND__*) {
  if (command != g_actionId) return false;
  BumpGlobalCounter("action_runs");
  return true;
}

// Nothing checks that T fits the named function; the caller must pair them correctly.
template <typename T>
T Fetch(reaper_plugin_info_t* rec, const char* name) {
  return reinterpret_cast<T>(rec->GetFunc(name));
}

}  // namespace

// Called with a record to load and with null to unload. Returning 0 on load declines it, and that
// happens before anything is registered.
extern "C" REAPER_PLUGIN_DLL_EXPORT int ReaperPluginEntry(REAPER_PLUGIN_HINSTANCE,
                                                          reaper_plugin_info_t* rec) {
  if (!rec) {
    if (g_register) {
      g_register("-hookcommand2", reinterpret_cast<void*>(&HookCommand2));
      g_register("-projectconfig", &g_config);
    }
    return 0;
  }
  if (rec->caller_version != REAPER_PLUGIN_VERSION || !rec->GetFunc) return 0;
  g_register = Fetch<sdk::PluginRegisterFn>(rec, "plugin_register");
  g_getProjExtState = Fetch<sdk::GetProjExtStateFn>(rec, "GetProjExtState");
  g_setProjExtState = Fetch<sdk::SetProjExtStateFn>(rec, "SetProjExtState");
  g_inLoadSave = Fetch<sdk::GetCurrentProjectInLoadSaveFn>(rec, "GetCurrentProjectInLoadSave");
  g_getExtState = Fetch<sdk::GetExtStateFn>(rec, "GetExtState");
  g_setExtState = Fetch<sdk::SetExtStateFn>(rec, "SetExtState");
  rec->GetFunc("FixtureOnlyFunctionThatReaperLacks");
  if (!g_register || !g_getProjExtState || !g_setProjExtState || !g_inLoadSave || !g_getExtState ||
      !g_setExtState) {
    return 0;
  }
  // The id is stored before the hook is registered, since HookCommand2 compares commands with it.
  g_actionId = rec->Register("command_id", const_cast<char*>("FIXTURE_ACTION"));
  rec->Register("projectconfig", &g_config);
  rec->Register("hookcommand2", reinterpret_cast<void*>(&HookCommand2));
  return 1;
}
