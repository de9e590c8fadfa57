// The one export SWELL's Linux loader calls: attach with SWELL's lookup (before
// ReaperPluginEntry), detach at the final unload. macOS's loader calls it with no lookup.
#ifndef _WIN32

#include "platform/winapi/winapi.h"

extern "C" __attribute__((visibility("default"))) int SWELL_dllMain(HINSTANCE module, DWORD reason,
                                                                    void* lookup) {
  return vlt3::winapi::AttachSwell(module, reason, lookup);
}

#endif
