// REAPER's docking and screenset functions, served by name over the host's window system (the
// headless one, or real Win32 windows on Windows). Each answers 0, -1 or nothing without one.
#include "host/host_window_system.h"

namespace vlt3::windowing {
namespace {

WindowSystem* S() { return WindowSystem::Current(); }

void DockWindowAddEx(HWND w, const char* name, const char* ident, bool allowShow) {
  if (WindowSystem* s = S()) s->DockWindowAddEx(w, name, ident, allowShow);
}
void DockWindowRemove(HWND w) {
  if (WindowSystem* s = S()) s->DockWindowRemove(w);
}
void DockWindowActivate(HWND w) {
  if (WindowSystem* s = S()) s->DockWindowActivate(w);
}
int DockIsChildOfDock(HWND w, bool* floating) {
  if (floating) *floating = false;
  WindowSystem* s = S();
  return s ? s->DockIsChildOfDock(w, floating) : -1;
}
void screenset_registerNew(char* id, ScreensetCallback callback, void* param) {
  if (WindowSystem* s = S()) s->RegisterScreenset(id, callback, param);
}
void screenset_unregister(char* id) {
  if (WindowSystem* s = S()) s->UnregisterScreenset(id);
}

}  // namespace

const std::map<std::string, void*, std::less<>>& ReaperWindowFunctionTable() {
  static const std::map<std::string, void*, std::less<>> kTable = {
      {"DockWindowAddEx", reinterpret_cast<void*>(&DockWindowAddEx)},
      {"DockWindowRemove", reinterpret_cast<void*>(&DockWindowRemove)},
      {"DockWindowActivate", reinterpret_cast<void*>(&DockWindowActivate)},
      {"DockIsChildOfDock", reinterpret_cast<void*>(&DockIsChildOfDock)},
      {"screenset_registerNew", reinterpret_cast<void*>(&screenset_registerNew)},
      {"screenset_unregister", reinterpret_cast<void*>(&screenset_unregister)},
  };
  return kTable;
}

}  // namespace vlt3::windowing
