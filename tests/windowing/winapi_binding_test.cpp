/*
 * Checks how the extension binds to SWELL: which names it asks for, with which types, and what
 * happens when names or the whole lookup are absent. The declared signatures are reduced to return
 * size and parameter count and compared with a hand-written table, then the resolved names are
 * compared with those the host serves. The other tests bind through different lookup functions or
 * through the module's entry point. The binding is shared by the whole process, so a test sets the
 * state it needs before it relies on it.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "platform/winapi/winapi.h"

namespace vlt3::test {
namespace {

// Left undefined, so a type that is not a pointer to a function fails to compile.
template <typename F>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  // sizeof(void) is not valid, so void is given 0, the value the table uses for it. The if
  // constexpr drops the sizeof branch in that case.
  static constexpr size_t kReturnSize = [] {
    if constexpr (std::is_void_v<R>) {
      return size_t{0};
    } else {
      return sizeof(R);
    }
  }();
  static constexpr size_t kArity = sizeof...(A);
};

// Holds sizes and counts, not full types: two handle types of 8 bytes look the same here.
struct Declared {
  size_t returnSize;
  size_t arity;
};

// What the interface declares, name by name.
const std::map<std::string, Declared>& InterfaceSignatures() {
  // The included list expands VLT3_SWELL once per function, and each expansion becomes a map entry
  // made from the name and its Fn type. A function added to the list is therefore covered without
  // a change here.
  static const std::map<std::string, Declared> kDeclared = {
#define VLT3_SWELL(name, ret, params) \
  {#name,                             \
   {Signature<vlt3::winapi::name##Fn>::kReturnSize, Signature<vlt3::winapi::name##Fn>::kArity}},
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_SWELL
  };
  return kDeclared;
}

// SWELL's served names with their return size (0 = void) and parameter count, as the platform
// sheet lists them.
struct SheetEntry {
  const char* name;
  size_t returnSize;
  size_t arity;
};
// On a 64-bit build 8 stands for a handle, pointer or pointer-sized integer, 4 for an int, 2 for a
// short and 1 for a bool. IsChild returns 4 bytes while IsWindow returns 1, so the two cannot be
// declared alike.
constexpr SheetEntry kSheet[] = {
    {"SWELL_CreateDialog", 8, 5},
    {"DestroyWindow", 0, 1},
    {"IsWindow", 1, 1},
    {"IsWindowVisible", 1, 1},
    {"IsChild", 4, 2},
    {"ShowWindow", 0, 2},
    {"SetWindowPos", 0, 7},
    {"GetClientRect", 0, 2},
    {"GetWindowRect", 1, 2},
    {"ClientToScreen", 0, 2},
    {"ScreenToClient", 0, 2},
    {"GetParent", 8, 1},
    {"GetDlgItem", 8, 2},
    {"SetDlgItemText", 1, 3},
    {"GetDlgItemText", 1, 4},
    {"GetWindowTextLength", 4, 1},
    {"GetWindowLong", 8, 2},
    {"SetWindowLong", 8, 3},
    {"DefWindowProc", 8, 4},
    {"SendMessage", 8, 4},
    {"PostMessage", 1, 4},
    {"SetTimer", 8, 4},
    {"KillTimer", 1, 2},
    {"InvalidateRect", 1, 3},
    {"UpdateWindow", 0, 1},
    {"BeginPaint", 8, 2},
    {"EndPaint", 1, 2},
    {"GetDC", 8, 1},
    {"ReleaseDC", 0, 2},
    {"SWELL_CreateMemContext", 8, 3},
    {"SWELL_DeleteGfxContext", 0, 1},
    {"SWELL_GetCtxFrameBuffer", 8, 1},
    {"CreateSolidBrush", 8, 1},
    {"CreatePen", 8, 3},
    {"CreateFont", 8, 14},
    {"GetStockObject", 8, 1},
    {"SelectObject", 8, 2},
    {"DeleteObject", 0, 1},
    {"SetTextColor", 0, 2},
    {"SetBkColor", 0, 2},
    {"SetBkMode", 0, 2},
    {"SWELL_FillRect", 0, 3},
    {"Rectangle", 0, 5},
    {"Ellipse", 0, 5},
    {"RoundRect", 0, 7},
    {"MoveToEx", 0, 4},
    {"LineTo", 0, 3},
    {"SWELL_Polygon", 0, 3},
    {"SetPixel", 0, 4},
    {"SWELL_DrawText", 4, 5},
    {"GetTextMetrics", 1, 2},
    {"SWELL_PushClipRegion", 0, 1},
    {"SWELL_PopClipRegion", 0, 1},
    {"SWELL_SetClipRegion", 0, 2},
    {"BitBlt", 0, 9},
    {"StretchBlt", 0, 11},
    {"SetFocus", 0, 1},
    {"GetFocus", 8, 0},
    {"GetCapture", 8, 0},
    {"SetCapture", 8, 1},
    {"ReleaseCapture", 0, 0},
    {"GetAsyncKeyState", 2, 1},
    {"CreatePopupMenu", 8, 0},
    {"SWELL_InsertMenu", 0, 5},
    {"CheckMenuItem", 1, 3},
    {"EnableMenuItem", 1, 3},
    {"GetMenuItemCount", 4, 1},
    {"DestroyMenu", 0, 1},
    {"TrackPopupMenu", 4, 7},
    {"OpenClipboard", 1, 1},
    {"CloseClipboard", 0, 0},
    {"EmptyClipboard", 0, 0},
    {"SetClipboardData", 0, 2},
    {"GetClipboardData", 8, 1},
    {"GlobalAlloc", 8, 2},
    {"GlobalLock", 8, 1},
    {"GlobalUnlock", 0, 1},
    {"GlobalFree", 0, 1},
    {"GlobalSize", 4, 1},
    {"SWELL_LoadCursor", 8, 1},
    {"SWELL_SetCursor", 0, 1},
    {"GetCursorPos", 0, 1},
    {"GetSystemMetrics", 4, 1},
    {"SWELL_GetViewPort", 0, 3},
    {"BrowseForSaveFile", 1, 6},
    {"SWELL_ChooseColor", 1, 4},
    {"SWELL_MakeSetCurParms", 0, 7},
    {"SWELL_MakeControl", 8, 9},
    {"SWELL_SetClassName", 0, 2},
    {"WindowFromPoint", 8, 1},
};

// Win32 names that SWELL serves under another name or not at all.
constexpr const char* kNeverServed[] = {
    "RegisterClass",    "CreateWindowEx", "CreateDialogParam", "GetWindowLongPtr",
    "SetWindowLongPtr", "CallWindowProc", "GetWindowText",     "SetWindowText",
    "DrawText",         "FillRect",       "Polygon",           "GetTextExtentPoint32",
    "SaveDC",           "RestoreDC",      "IntersectClipRect", "GetKeyState",
    "AppendMenu",       "LoadCursor",     "SetCursor",         "GetUpdateRect",
    "RedrawWindow",     "GetPixel",       "GetDlgCtrlID",      "vlt3_winapi_GetFunc",
};

// Every name the extension resolves is one the sheet lists, declared with the sheet's return
// size and parameter count, and the host serves exactly those names.
TEST(SwellBindingTest, ResolvedNamesAndTypesAreSwellsAndTheHostServesExactlyThose) {
  std::map<std::string, SheetEntry> sheet;
  // Keyed by std::string, so that names match by their text and not by the address of the literal.
  for (const SheetEntry& entry : kSheet) sheet.emplace(entry.name, entry);
  std::set<std::string> resolved;
  for (const char* name : winapi::WinApiFunctionNames()) {
    resolved.insert(name);
    auto it = sheet.find(name);
    // Stops the test here, because the lines below read through the iterator.
    ASSERT_NE(it, sheet.end()) << name << " is not a name SWELL serves";
    const Declared& declared = InterfaceSignatures().at(name);
    EXPECT_EQ(declared.returnSize, it->second.returnSize) << name;
    EXPECT_EQ(declared.arity, it->second.arity) << name;
  }
  std::set<std::string> served;
  for (const auto& [name, function] : windowing::SwellFunctionTable()) served.insert(name);
  // Comparing whole sets catches both a name the host lacks and one it serves that the extension
  // does not resolve.
  EXPECT_EQ(served, resolved);
  // Has to exist before the loop, so that the failed lookups are recorded in its UnknownNames.
  windowing::WindowSystem system;
  for (const char* name : kNeverServed) {
    EXPECT_EQ(windowing::SwellLookup(name), nullptr) << name;
    EXPECT_EQ(resolved.count(name), 0u) << name;
  }
  // A lookup with a null name returns the marker, by which the binder recognizes SWELL's function.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(windowing::SwellLookup(nullptr)),
            winapi::kSwellLookupMarker);
  EXPECT_EQ(system.UnknownNames().count("CreateWindowEx"), 1u);
}

TEST(SwellBindingTest, UnboundFunctionsAreSafeNoOpsThatReportFailure) {
  // Clears whatever an earlier test in the same process has bound.
  winapi::BindWinApi(nullptr);
  EXPECT_FALSE(winapi::IsBound());
  RECT r{1, 2, 3, 4};
  EXPECT_EQ(CreateWindowEx(0, "Edit", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // Returns void, so a caller can tell the failure only by the rectangle keeping its old values.
  GetClientRect(nullptr, &r);
  EXPECT_EQ(r.right, 3);  // untouched
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetDC(nullptr), nullptr);
  SWELL_PushClipRegion(nullptr);
}

// Answers the marker and three names, which stands for a host that serves just part of the
// interface.
void* OnlyWindowsAndMessages(const char* name) {
  if (name == nullptr) return reinterpret_cast<void*>(winapi::kSwellLookupMarker);
  std::string n = name;
  if (n == "SWELL_CreateDialog" || n == "IsWindow" || n == "DestroyWindow") {
    return windowing::SwellLookup(name);
  }
  return nullptr;
}

// The reverse case: real functions for real names, but no marker.
void* WithoutTheMarker(const char* name) {
  return name == nullptr ? nullptr : windowing::SwellLookup(name);
}

TEST(SwellBindingTest, MissingNamesAreLoggedAndALookupWithoutTheMarkerBindsNothing) {
  windowing::WindowSystem system;
  std::vector<std::string> log;
  winapi::BindResult result = winapi::BindWinApi(
      &OnlyWindowsAndMessages, [&](const std::string& line) { log.push_back(line); });
  // The three served names are bound even though the others are not; each of those gives one entry
  // in missing and one log line.
  EXPECT_EQ(result.bound, 3);
  EXPECT_EQ(result.missing.size(), winapi::WinApiFunctionNames().size() - 3);
  EXPECT_EQ(log.size(), result.missing.size());
  EXPECT_NE(log.front().find("is not served"), std::string::npos);
  // Shows that a partial binding works, since IsWindow is among the three.
  EXPECT_TRUE(IsWindow(system.MainWindow()));

  log.clear();
  // Binding again over a working binding: the failed attempt must also clear the three functions
  // bound before.
  result =
      winapi::BindWinApi(&WithoutTheMarker, [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(result.bound, 0);
  EXPECT_FALSE(winapi::IsBound());
  // The window still exists; false comes from the function being unbound.
  EXPECT_FALSE(IsWindow(system.MainWindow()));
  // A single line about the marker, not one for each name.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log.front().find("marker"), std::string::npos);
}

// SWELL's loader: attach with the lookup binds, attach without one (macOS) keeps the module and
// binds nothing, detach resets.
TEST(SwellBindingTest, TheEntryPointBindsOnAttachAndResetsOnDetach) {
  windowing::WindowSystem system;
  winapi::BindWinApi(nullptr);
  // Attaching with no lookup still returns 1, which keeps the module loaded although nothing is
  // bound.
  EXPECT_EQ(SWELL_dllMain(nullptr, winapi::kSwellAttach, nullptr), 1);
  EXPECT_FALSE(winapi::IsBound());
  EXPECT_EQ(SWELL_dllMain(nullptr, winapi::kSwellAttach,
                          reinterpret_cast<void*>(&windowing::SwellLookup)),
            1);
  EXPECT_TRUE(winapi::IsBound());
  // With the full lookup no name is left over, the counterpart of the partial binding tested
  // above.
  EXPECT_TRUE(winapi::LastBind().missing.empty());
  EXPECT_TRUE(IsWindow(system.MainWindow()));
  EXPECT_EQ(SWELL_dllMain(nullptr, winapi::kSwellDetach, nullptr), 1);
  EXPECT_FALSE(winapi::IsBound());
  // system is still alive, so this false shows that detaching took the function away.
  EXPECT_FALSE(IsWindow(system.MainWindow()));
}

TEST(SwellBindingTest, ReapersGetFuncServesNoWindowFunction) {
  host::Host host;
  // Window functions come through SWELL's lookup alone; GetFunc answers null for them and serves
  // the docking and screenset calls checked below.
  for (const char* name : {"vlt3_winapi_GetFunc", "IsWindow", "SWELL_CreateDialog"}) {
    EXPECT_EQ(host.Info()->GetFunc(name), nullptr) << name;
  }
  for (const char* name : {"DockWindowAddEx", "DockWindowRemove", "DockWindowActivate",
                           "DockIsChildOfDock", "screenset_registerNew", "screenset_unregister"}) {
    EXPECT_NE(host.Info()->GetFunc(name), nullptr) << name;
  }
}

// A destroyed window is gone for IsWindow, read as SWELL's one-byte bool.
TEST(SwellBindingTest, OneByteReturnsTellADestroyedWindowFromALiveOne) {
  windowing::WindowSystem system;
  // Binds for itself, as earlier tests may have left the functions unbound.
  SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
  // These checks run at compile time. A one-byte result leaves the rest of the return register
  // undefined, so a declaration with a 4-byte type could read a false as true.
  static_assert(std::is_same_v<decltype(IsWindow(nullptr)), bool>);
  static_assert(std::is_same_v<decltype(GetWindowRect(nullptr, nullptr)), bool>);
  static_assert(std::is_same_v<decltype(SetDlgItemText(nullptr, 0, "")), BOOL> &&
                sizeof(BOOL) == 1);
  static_assert(std::is_void_v<decltype(GetClientRect(nullptr, nullptr))>);
  // The lambda captures nothing, so it converts to the plain function pointer expected as the
  // dialog procedure.
  HWND window = SWELL_CreateDialog(
      nullptr, nullptr, system.MainWindow(),
      [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR { return DefWindowProc(w, m, wp, lp); },
      0);
  ASSERT_NE(window, nullptr);
  RECT rect{};
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(GetWindowRect(window, &rect));
  DestroyWindow(window);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(GetWindowRect(window, &rect));
  // Leaves the process unbound, so no later test inherits this binding.
  winapi::BindWinApi(nullptr);
}

}  // namespace
}  // namespace vlt3::test
