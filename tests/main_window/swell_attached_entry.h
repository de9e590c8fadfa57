#pragma once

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

}  // namespace vlt3
