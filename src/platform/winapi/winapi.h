// The window interface of the portable UI code. On Windows it is user32 and gdi32 themselves.
// On macOS and Linux it is SWELL, reached as REAPER delivers it: on Linux SWELL's loader calls the
// module's exported SWELL_dllMain with SWELL's lookup by name; on macOS the application delegate
// answers swellGetAPPAPIFunc with the same lookup. Each served function is a pointer of SWELL's
// name and type, bound once; until then (or when SWELL lacks the name) it is a no-op answering 0,
// null or false, so a call never jumps through null. The Win32 names the UI uses where SWELL has
// another name or none are thin forwarders below, with SWELL's types.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/winapi/winapi_types.h"

namespace vlt3::winapi {

// SWELL's lookup: the function of that exact name, or null; lookup(nullptr) answers the marker.
using Lookup = void* (*)(const char* name);
inline constexpr uintptr_t kSwellLookupMarker = 0x100;
inline constexpr DWORD kSwellAttach = 1;
inline constexpr DWORD kSwellDetach = 0;

using LogSink = std::function<void(const std::string& line)>;

struct BindResult {
  int bound = 0;
  std::vector<std::string> missing;  // names the lookup did not serve (left as no-ops)
};

#ifndef _WIN32
#define VLT3_SWELL(name, ret, params) using name##Fn = ret(*) params;
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_SWELL
#endif

// Binds every window function through SWELL's lookup; a missing name is logged and keeps its
// no-op. A null lookup, or one that does not answer the marker, resets all to no-ops. On Windows
// nothing is bound and nothing is missing.
BindResult BindWinApi(Lookup lookup, const LogSink& log = {});

// What SWELL_dllMain does: attach with a lookup binds, detach (or attach without one, as the
// macOS loader calls it) leaves the delegate's lookup or nothing. Always 1: the module stays.
int AttachSwell(HINSTANCE module, DWORD reason, void* lookup);

// The macOS road: asks the application delegate for SWELL's lookup and binds. Elsewhere it does
// nothing. True when the window layer is bound.
bool BindFromApplication();

// Whether SWELL's lookup has been bound, and how the last bind went.
bool IsBound();
const BindResult& LastBind();

// The served names, in the order of the list.
const std::vector<const char*>& WinApiFunctionNames();

#ifndef _WIN32
// The module's dialog resource list: the head SWELL_CreateDialog is given. Records are prepended
// by DialogResource objects, which must outlive every window made from them.
SWELL_DialogResourceIndex* ModuleDialogResources();

class DialogResource {
 public:
  DialogResource(const char* resid, const char* title, int windowTypeFlags,
                 void (*createFunc)(HWND, int), int width, int height);
  ~DialogResource();
  DialogResource(const DialogResource&) = delete;
  DialogResource& operator=(const DialogResource&) = delete;

 private:
  SWELL_DialogResourceIndex record_{};
};
#endif

}  // namespace vlt3::winapi

#ifndef _WIN32
#define VLT3_SWELL(name, ret, params) extern vlt3::winapi::name##Fn name;
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_SWELL

// The Linux entry SWELL's loader calls before ReaperPluginEntry (exported by each module that
// links vlt3_swell_entry).
extern "C" int SWELL_dllMain(HINSTANCE module, DWORD reason, void* lookup);

// Win32 names SWELL serves under another name or not at all.
inline LONG_PTR GetWindowLongPtr(HWND window, int index) { return GetWindowLong(window, index); }
inline LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
  return SetWindowLong(window, index, value);
}
inline int GetDlgCtrlID(HWND window) { return static_cast<int>(GetWindowLong(window, GWL_ID)); }
inline LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam) {
  return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}
inline BOOL SetWindowText(HWND window, const char* text) { return SetDlgItemText(window, 0, text); }
// The length copied, as Win32 answers; 0 (and an empty buffer) on failure.
int GetWindowText(HWND window, char* buffer, int size);
inline int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  return SWELL_DrawText(dc, text, length, rect, static_cast<int>(format));
}
inline void FillRect(HDC dc, const RECT* rect, HBRUSH brush) { SWELL_FillRect(dc, rect, brush); }
inline void Polygon(HDC dc, POINT* points, int count) { SWELL_Polygon(dc, points, count); }
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
// Negative while the key is down, as Win32 answers.
inline short GetKeyState(int key) { return static_cast<short>(GetAsyncKeyState(key)); }
inline void AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  SWELL_InsertMenu(menu, GetMenuItemCount(menu), flags | MF_BYPOSITION, id, text);
}
inline HCURSOR LoadCursor(HINSTANCE, const char* id) { return SWELL_LoadCursor(id); }
inline void SetCursor(HCURSOR cursor) { SWELL_SetCursor(cursor); }
// SWELL has no window classes: a registered class is remembered here, and CreateWindowEx takes
// SWELL's road, SWELL_CreateDialog from the module's resources (WM_CREATE's lParam still points
// at a CREATESTRUCT) or SWELL_MakeControl for "Edit", "Static" and "Button".
ATOM RegisterClass(const WNDCLASS* windowClass);
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* param);
#endif
