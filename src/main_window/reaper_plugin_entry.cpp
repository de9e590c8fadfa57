// The one symbol the shared library exports: REAPER's entry point.
#include "main_window/extension_entry.h"

extern "C" REAPER_PLUGIN_DLL_EXPORT int ReaperPluginEntry(REAPER_PLUGIN_HINSTANCE instance,
                                                          reaper_plugin_info_t* rec) {
  return vlt3::ExtensionEntry(instance, rec);
}
