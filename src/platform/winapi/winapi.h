// The Win32-style window interface of the portable UI code. On Windows the functions are user32
// and gdi32 themselves. Elsewhere each is a function pointer of the same name, bound once at load
// through the resolver the host serves under kWinApiResolverName; a function the host lacks stays
// a no-op that answers 0, null or false, so a call never jumps through null.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/winapi/winapi_types.h"

struct reaper_plugin_info_t;

namespace vlt3::winapi {

// The name under which the host's GetFunc serves the resolver of window functions.
inline constexpr const char* kWinApiResolverName = "vlt3_winapi_GetFunc";

using Resolver = void* (*)(const char* name);
using LogSink = std::function<void(const std::string& line)>;

struct BindResult {
  int bound = 0;
  std::vector<std::string> missing;  // names the provider did not serve (left as no-ops)
};

#ifndef _WIN32
#define VLT3_WINAPI(name, ret, params) using name##Fn = ret(*) params;
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_WINAPI
#endif

// Binds every window function through the resolver; a missing name is logged and keeps its no-op.
// A null resolver resets all to no-ops. On Windows nothing is bound and nothing is missing.
BindResult BindWinApi(Resolver resolver, const LogSink& log = {});

// Fetches the resolver from the host's GetFunc and binds; false when the host serves none.
bool BindWinApiFromHost(reaper_plugin_info_t* rec, const LogSink& log = {},
                        BindResult* result = nullptr);

// The names of every window function, in the order of the list.
const std::vector<const char*>& WinApiFunctionNames();

}  // namespace vlt3::winapi

#ifndef _WIN32
#define VLT3_WINAPI(name, ret, params) extern vlt3::winapi::name##Fn name;
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_WINAPI
#endif
