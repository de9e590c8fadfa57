/*
 * Creates native child controls and steers them with window messages. NativeControl forwards to a
 * handle it does not own, and CreateEdit goes through CreateControl, which settles the style bits.
 * The process hold is one pointer reached through ActivityToken, shared by the function that sets
 * it and the one that reads it.
 */
#include "ui/native_controls.h"

#include "platform/winapi/native_edit_look.h"
#include "platform/winapi/winapi.h"

namespace vlt3::ui {

// The position is the key code, so the order must not change: index 11 gives 'B' and 31 gives 'O'.
// Callers must keep the index within 0-46.
const char kLetterByKeyCode[47] = {'A', 'S', 'D', 'F', 'H', 'G', 'Z', 'X', 'C', 'V', 0,   'B',
                                   'Q', 'W', 'E', 'R', 'Y', 'T', 0,   0,   0,   0,   0,   0,
                                   0,   0,   0,   0,   0,   0,   0,   'O', 'U', 0,   'I', 'P',
                                   0,   'L', 'J', 0,   'K', 0,   0,   0,   0,   'N', 'M'};

void NativeControl::SetFont(HGDIOBJ font) const {
  if (window_ == nullptr || font == nullptr) return;
  SendMessage(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

#ifndef _WIN32
void NativeControl::SetThemeClass(const wchar_t* /*applicationName*/,
                                  const wchar_t* /*idList*/) const {}
#endif

void NativeControl::Move(int x, int y, int width, int height, UINT flags) const {
  if (window_ == nullptr) return;
  // A null insert-after handle equals HWND_TOP, so the control is also raised unless flags holds
  // SWP_NOZORDER.
  SetWindowPos(window_, nullptr, x, y, width, height, flags);
}

void NativeControl::Show(int command) const {
  if (window_ != nullptr) ShowWindow(window_, command);
}

void NativeControl::SetText(const char* text) const {
  if (window_ != nullptr) SetWindowText(window_, text != nullptr ? text : "");
}

HWND CreateControl(DWORD exStyle, const char* className, const char* text, DWORD style, int x,
                   int y, int width, int height, HWND parent, int controlId, bool visible) {
  if (className == nullptr || parent == nullptr) return nullptr;
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  // The visible argument overrules the style: WS_VISIBLE passed in style is removed when visible
  // is false.
  if (visible) {
    style |= WS_VISIBLE;
  } else {
    style &= ~WS_VISIBLE;
  }
  // For a child window the menu argument carries the control id; going through intptr_t widens the
  // int to pointer size before the cast.
  return CreateWindowEx(exStyle, className, text != nullptr ? text : "", style, x, y, width, height,
                        parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId)), nullptr,
                        nullptr);
}

HWND CreateEdit(const char* text, int x, int y, int width, int height, HWND parent, int controlId,
                DWORD exStyle, DWORD style, bool visible) {
  if (parent == nullptr) return nullptr;
  return CreateControl(exStyle, "EDIT", text, style | ES_AUTOHSCROLL, x, y, width, height, parent,
                       controlId, visible);
}

#ifndef _WIN32
void InstallThemedEditSubclass(HWND /*edit*/, ControlContext /*context*/) {}
void PaintThemedEdit(HWND /*edit*/, HDC /*dc*/, ControlContext /*context*/) {}
void SetThemedEditPrefixText(HWND /*edit*/, const char* /*text*/) {}
void SetThemedEditSuffixText(HWND /*edit*/, const char* /*text*/) {}
#endif

bool HandleNativeTextShortcut(MSG* /*message*/, HWND /*root*/) { return false; }

bool NormalizeNativeLetterShortcut(MSG* /*message*/, const LetterShortcutPredicate& /*accepts*/) {
  return false;
}

void SetNativeEditCompact(HWND edit, bool compact) {
  if (edit == nullptr) return;
  SendMessage(edit, winapi::kEditMessageSetCompact, compact ? 1 : 0, 0);
}

void SetNativeEditColors(HWND edit, ColorWord textColor, ColorWord backgroundColor) {
  if (edit == nullptr) return;
  SendMessage(edit, winapi::kEditMessageSetColors, static_cast<WPARAM>(textColor),
              static_cast<LPARAM>(backgroundColor));
}

namespace {
// The activity token; here no system call stands behind it.
const void*& ActivityToken() {
  static const void* token = nullptr;
  return token;
}
}  // namespace

// Holds do not nest: after two calls with true, one call with false ends the hold. The address of
// kActivity only serves as a non-null mark.
void HoldProcessResponsive(bool hold) {
  static const char kActivity = 0;
  const void*& token = ActivityToken();
  if (hold && token == nullptr) {
    token = &kActivity;
  } else if (!hold && token != nullptr) {
    token = nullptr;
  }
}

bool IsProcessResponsiveHeld() { return ActivityToken() != nullptr; }

}  // namespace vlt3::ui
