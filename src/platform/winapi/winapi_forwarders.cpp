// The Win32-named forwarders over SWELL's functions, for the calls SWELL serves under another
// name or not at all.
#ifndef _WIN32

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/winapi/winapi.h"

namespace {

// What CreateWindowEx needs of a registered class. A record without a proc can be registered, but
// no window is made from it.
struct ClassRecord {
  WNDPROC proc = nullptr;
  std::unique_ptr<std::string> name;  // SWELL keeps the pointer it is given for GetClassName
};

// Keyed by exact name, so case matters here, unlike for the built-in controls. std::less<> lets
// CreateWindowEx search with a string_view without building a string.
std::map<std::string, ClassRecord, std::less<>>& Classes() {
  static std::map<std::string, ClassRecord, std::less<>> classes;
  return classes;
}

bool IsBuiltInControl(const char* className) {
  for (const char* builtIn : {"Edit", "Static", "Button"}) {
    if (strcasecmp(className, builtIn) == 0) return true;
  }
  return false;
}

}  // namespace

int GetWindowText(HWND window, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  // Item 0 stands for the window itself, here and in the SetDlgItemText calls below.
  if (!GetDlgItemText(window, 0, buffer, size)) {
    buffer[0] = '\0';
    return 0;
  }
  // Guarantees an end for strlen: with size 5 the text is at most 4 bytes. The answer counts UTF-8
  // bytes, not characters.
  buffer[size - 1] = '\0';
  return static_cast<int>(std::strlen(buffer));
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
  if (size == nullptr) return FALSE;
  RECT rect{0, 0, 0, 0};
  // DT_CALCRECT measures into rect instead of drawing, and DT_NOPREFIX makes an ampersand count as
  // an ordinary character.
  const int height = SWELL_DrawText(dc, text != nullptr ? text : "", length, &rect,
                                    static_cast<int>(DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX));
  size->cx = rect.right - rect.left;
  size->cy = rect.bottom - rect.top;
  return height > 0 ? TRUE : FALSE;
}

ATOM RegisterClass(const WNDCLASS* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      *windowClass->lpszClassName == '\0' || IsBuiltInControl(windowClass->lpszClassName)) {
    return 0;
  }
  auto [it, added] = Classes().try_emplace(windowClass->lpszClassName);
  // A second registration under the same name answers 0 and leaves the first procedure in force.
  if (!added) return 0;
  it->second.proc = windowClass->lpfnWndProc;
  it->second.name = std::make_unique<std::string>(windowClass->lpszClassName);
  // The count already includes the new class, so the first gets 0xC001 and the second 0xC002.
  // CreateWindowEx finds classes by name, not by this number.
  return static_cast<ATOM>(0xC000 + Classes().size());
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId,
                    HINSTANCE /*instance*/, void* param) {
  if (className == nullptr) return nullptr;
  const bool child = (style & WS_CHILD) != 0;
  const bool visible = (style & WS_VISIBLE) != 0;
  // As in Win32, the menu argument carries the control id when the window is a child.
  const int id = child ? static_cast<int>(reinterpret_cast<intptr_t>(menuOrId)) : 0;
  if (IsBuiltInControl(className)) {
    if (!child || parent == nullptr) return nullptr;
    // Must come before SWELL_MakeControl, which takes its parent and scaling from here; scale 1
    // and offset 0 leave the caller's coordinates unchanged.
    SWELL_MakeSetCurParms(1.0f, 1.0f, 0.0f, 0.0f, parent, false, false);
    // Visibility is turned round: WS_CHILD alone becomes 0xC0000000, while WS_CHILD with
    // WS_VISIBLE (0x42000000) becomes 0x40000000.
    const DWORD controlStyle = (style & ~WS_VISIBLE) | (visible ? 0 : SWELL_NOT_WS_VISIBLE);
    HWND control = SWELL_MakeControl(title != nullptr ? title : "", id, className,
                                     static_cast<int>(controlStyle), x, y, width, height,
                                     static_cast<int>(exStyle));
    // SWELL's edit field ignores the text it is made with.
    if (control != nullptr && title != nullptr && *title != '\0') {
      SetDlgItemText(control, 0, title);
    }
    return control;
  }
  auto it = Classes().find(std::string_view(className));
  if (it == Classes().end() || it->second.proc == nullptr) return nullptr;
  if (child && parent == nullptr) return nullptr;
  // Lives only for this call, so a window procedure must copy what it needs from it during
  // creation and not keep the pointer.
  CREATESTRUCT create{};
  create.lpCreateParams = param;
  create.hMenu = menuOrId;
  create.hwndParent = parent;
  create.cx = width;
  create.cy = height;
  create.x = x;
  create.y = y;
  create.style = static_cast<LONG>(style);
  create.lpszName = title;
  create.lpszClass = it->second.name->c_str();
  create.dwExStyle = exStyle;
  // A child needs resource id 0 and a parent; an owned top-level window id 0x400000 | resizable.
  const char* resid =
      child || parent == nullptr ? nullptr : MAKEINTRESOURCE(kSwellTopLevelResource | 1);
  HWND window = SWELL_CreateDialog(vlt3::winapi::ModuleDialogResources(), resid, parent,
                                   reinterpret_cast<DLGPROC>(it->second.proc),
                                   reinterpret_cast<LPARAM>(&create));
  if (window == nullptr) return nullptr;
  // The class name, id, title and position are applied after creation, so a WM_CREATE handler
  // should take them from the CREATESTRUCT.
  SWELL_SetClassName(window, it->second.name->c_str());
  if (child) SetWindowLong(window, GWL_ID, id);
  if (title != nullptr && *title != '\0') SetDlgItemText(window, 0, title);
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // Shown last, so the window appears with its title and place already set. The earlier calls can
  // run the window's procedure, which may destroy it, hence the checks before showing and
  // returning.
  if (visible && IsWindow(window)) ShowWindow(window, SW_SHOWNA);
  return IsWindow(window) ? window : nullptr;
}

#endif  // _WIN32
