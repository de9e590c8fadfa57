/*
 * Points the window functions at SWELL's code through a lookup by name, and keeps the module's
 * list of dialog resources. One function list is included repeatedly under different VLT3_SWELL
 * macros, so the pointers, their names and their binding stay in step. AttachSwell and
 * BindFromApplication both go through BindWinApi, which records its outcome in the shared State
 * that IsBound and LastBind read.
 */
#include <cstring>
#include <type_traits>

#include "platform/winapi/winapi.h"

#ifdef __APPLE__
// In winapi_binding_macos.cpp: the lookup the application delegate answers, or null.
void* ApplicationSwellLookup();
#endif

namespace vlt3::winapi {
namespace {

#ifndef _WIN32
// The no-op a missing function keeps: 0, null or false, whatever it is asked.
template <typename F>
struct NoOp;
// Takes the pointer type apart so that Call has exactly its signature and can be stored in that
// pointer without a cast.
template <typename R, typename... A>
struct NoOp<R (*)(A...)> {
  static R Call(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
#endif

struct BindState {
  bool bound = false;
  BindResult last;
};

BindState& State() {
  static BindState state;
  return state;
}

#ifndef _WIN32
SWELL_DialogResourceIndex*& ResourceHead() {
  static SWELL_DialogResourceIndex* head = nullptr;
  return head;
}
#endif

}  // namespace
}  // namespace vlt3::winapi

#ifndef _WIN32
#define VLT3_SWELL(name, ret, params) \
  vlt3::winapi::name##Fn name = &vlt3::winapi::NoOp<vlt3::winapi::name##Fn>::Call;
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_SWELL
#endif

namespace vlt3::winapi {

const std::vector<const char*>& WinApiFunctionNames() {
  static const std::vector<const char*> kNames = {
#ifndef _WIN32
#define VLT3_SWELL(name, ret, params) #name,
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_SWELL
#endif
  };
  return kNames;
}

BindResult BindWinApi(Lookup lookup, const LogSink& log) {
  BindResult result;
#ifndef _WIN32
  if (lookup != nullptr && reinterpret_cast<uintptr_t>(lookup(nullptr)) != kSwellLookupMarker) {
    if (log) log("the window layer's lookup does not answer SWELL's marker; windows stay inert");
    // From here a wrong lookup is handled as a null one: every pointer below goes back to its
    // no-op.
    lookup = nullptr;
  }
  auto bind = [&](const char* name, auto& pointer) {
    using Pointer = std::remove_reference_t<decltype(pointer)>;
    void* found = lookup ? lookup(name) : nullptr;
    if (found) {
      pointer = reinterpret_cast<Pointer>(found);
      ++result.bound;
      return;
    }
    // Written even when the pointer held a function from an earlier bind, so no stale address
    // survives. Without a lookup this is a plain reset, and no name is reported missing.
    pointer = &NoOp<Pointer>::Call;
    if (!lookup) return;
    result.missing.push_back(name);
    if (log) log(std::string("window function '") + name + "' is not served; it does nothing");
  };
#define VLT3_SWELL(name, ret, params) bind(#name, ::name);
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_SWELL
  // Names that were not served do not matter here; they show only in the result's missing list.
  State().bound = lookup != nullptr;
#else
  (void)lookup;
  (void)log;
  State().bound = true;
#endif
  State().last = result;
  return result;
}

int AttachSwell(HINSTANCE /*module*/, DWORD reason, void* lookup) {
  // Attaching without a lookup changes nothing, so an earlier binding stays. No log is passed, so
  // missing names must be read from LastBind.
  if (reason == kSwellAttach && lookup != nullptr) {
    BindWinApi(reinterpret_cast<Lookup>(lookup));
  } else if (reason == kSwellDetach) {
    BindWinApi(nullptr);
  }
  return 1;
}

bool BindFromApplication() {
#ifdef __APPLE__
  if (State().bound) return true;
  // A null lookup leaves bound false, so a later call asks the delegate again.
  BindWinApi(reinterpret_cast<Lookup>(ApplicationSwellLookup()));
  return State().bound;
#else
  // Linux: SWELL_dllMain has bound it before the extension's entry; Windows needs nothing.
  return State().bound;
#endif
}

bool IsBound() { return State().bound; }
const BindResult& LastBind() { return State().last; }

#ifndef _WIN32
SWELL_DialogResourceIndex* ModuleDialogResources() { return ResourceHead(); }

DialogResource::DialogResource(const char* resid, const char* title, int windowTypeFlags,
                               void (*createFunc)(HWND, int), int width, int height) {
  record_.resid = resid;
  record_.title = title;
  record_.windowTypeFlags = windowTypeFlags;
  record_.createFunc = createFunc;
  record_.width = width;
  record_.height = height;
  // The list links to the record inside this object, and the strings are kept as bare pointers, so
  // both must stay in place while listed.
  record_.next = ResourceHead();
  ResourceHead() = &record_;
}

DialogResource::~DialogResource() {
  // Walking the links rather than the records lets the head and a middle record be removed the
  // same way.
  for (SWELL_DialogResourceIndex** link = &ResourceHead(); *link != nullptr;
       link = &(*link)->next) {
    if (*link == &record_) {
      *link = record_.next;
      break;
    }
  }
}
#endif

}  // namespace vlt3::winapi
