#include <type_traits>

#include "platform/winapi/winapi.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::winapi {
namespace {

#ifndef _WIN32
// The no-op a missing function keeps: 0, null or false, whatever it is asked.
template <typename F>
struct NoOp;
template <typename R, typename... A>
struct NoOp<R (*)(A...)> {
  static R Call(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
#endif

}  // namespace
}  // namespace vlt3::winapi

#ifndef _WIN32
#define VLT3_WINAPI(name, ret, params) \
  vlt3::winapi::name##Fn name = &vlt3::winapi::NoOp<vlt3::winapi::name##Fn>::Call;
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_WINAPI
#endif

namespace vlt3::winapi {

const std::vector<const char*>& WinApiFunctionNames() {
  static const std::vector<const char*> kNames = {
#define VLT3_WINAPI(name, ret, params) #name,
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_WINAPI
  };
  return kNames;
}

BindResult BindWinApi(Resolver resolver, const LogSink& log) {
  BindResult result;
#ifndef _WIN32
  auto bind = [&](const char* name, auto& pointer) {
    using Pointer = std::remove_reference_t<decltype(pointer)>;
    void* found = resolver ? resolver(name) : nullptr;
    if (found) {
      pointer = reinterpret_cast<Pointer>(found);
      ++result.bound;
      return;
    }
    pointer = &NoOp<Pointer>::Call;
    if (!resolver) return;
    result.missing.push_back(name);
    if (log) log(std::string("window function '") + name + "' is not served; it does nothing");
  };
#define VLT3_WINAPI(name, ret, params) bind(#name, ::name);
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_WINAPI
#else
  (void)resolver;
  (void)log;
#endif
  return result;
}

bool BindWinApiFromHost(reaper_plugin_info_t* rec, const LogSink& log, BindResult* result) {
#ifdef _WIN32
  (void)rec;
  (void)log;
  if (result) *result = {};
  return true;
#else
  Resolver resolver =
      rec && rec->GetFunc ? reinterpret_cast<Resolver>(rec->GetFunc(kWinApiResolverName)) : nullptr;
  if (!resolver) {
    if (log)
      log(std::string("the host serves no '") + kWinApiResolverName + "'; windows stay inert");
    BindResult reset = BindWinApi(nullptr, log);
    if (result) *result = reset;
    return false;
  }
  BindResult bound = BindWinApi(resolver, log);
  if (result) *result = bound;
  return true;
#endif
}

}  // namespace vlt3::winapi
