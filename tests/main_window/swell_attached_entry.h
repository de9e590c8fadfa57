#pragma once

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/extension_entry.h"
#include "platform/winapi/winapi.h"

namespace vlt3 {

// The host hands SWELL's lookup only to a module it loads; an entry called in process is bound
// first, as REAPER's loader would.
inline int EnterWithSwell(reaper_plugin_info_t* rec) {
  SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
  return ExtensionEntry(nullptr, rec);
}

// No MA update server listening on every interface from a test, and none racing other tests
// for its port; a value the test stored itself is kept.
inline void QuietMaServer(host::Host& host) {
  auto section = host.GlobalExtState().find("Veltrac3");
  if (section != host.GlobalExtState().end() && section->second.count("vlt3_ma_server_enabled"))
    return;
  host.SetGlobalExtState("Veltrac3", "vlt3_ma_server_enabled", "0", false);
}

}  // namespace vlt3
