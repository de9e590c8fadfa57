// The thin layer under the native edit controls placed over the drawn surface: a handle
// wrapper, control creation, the surface an editor sits on, the themed-edit entry points, and
// the helpers that make native text fields behave like the rest of the window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/drawing_backend.h"
#include "ui/ui_win_types.h"

namespace vlt3::ui {

// The surface an editor sits on.
enum class ControlContext : int {
  kTableCell = 0,   // a table cell or a popover text field
  kRibbonPill = 1,  // an editor anchored outside the table, over a ribbon pill
};

// The US-layout capital letter of a macOS hardware key code 0-46, 0 for keys that are not
// letters.
extern const char kLetterByKeyCode[47];

// A window handle with the few operations the editors need. Owns nothing; every operation does
// nothing for a null handle.
class NativeControl {
 public:
  NativeControl() = default;
  explicit NativeControl(HWND window) : window_(window) {}

  HWND Handle() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }
  void Reset(HWND window = nullptr) { window_ = window; }

  void SetFont(HGDIOBJ font) const;
  void SetThemeClass(const wchar_t* applicationName, const wchar_t* idList) const;
  void Move(int x, int y, int width, int height, UINT flags) const;
  void Show(int command) const;
  // A null text is taken as "".
  void SetText(const char* text) const;

 private:
  HWND window_ = nullptr;
};

// A clipped child control, hidden unless `visible`; null when the class or parent is null or
// creation fails.
HWND CreateControl(DWORD exStyle, const char* className, const char* text, DWORD style, int x,
                   int y, int width, int height, HWND parent, int controlId, bool visible);
// CreateControl with class "EDIT" and ES_AUTOHSCROLL.
HWND CreateEdit(const char* text, int x, int y, int width, int height, HWND parent, int controlId,
                DWORD exStyle, DWORD style, bool visible);

// Themed edits draw themselves in the Windows build; here the field's own look and
// SetNativeEditColors serve, so these do nothing.
void InstallThemedEditSubclass(HWND edit, ControlContext context);
void PaintThemedEdit(HWND edit, HDC dc, ControlContext context);
void SetThemedEditPrefixText(HWND edit, const char* text);
void SetThemedEditSuffixText(HWND edit, const char* text);

// Native text field helpers. The two shortcut helpers have no native text views to serve here
// and answer false.
using LetterShortcutPredicate =
    std::function<bool(char letter, bool control, bool option, bool shift, bool command)>;
bool HandleNativeTextShortcut(MSG* message, HWND root);
bool NormalizeNativeLetterShortcut(MSG* message, const LetterShortcutPredicate& accepts);
void SetNativeEditCompact(HWND edit, bool compact);
void SetNativeEditColors(HWND edit, ColorWord textColor, ColorWord backgroundColor);
// Holds one process activity while asked to, so timers keep running in the background.
void HoldProcessResponsive(bool hold);
bool IsProcessResponsiveHeld();

}  // namespace vlt3::ui
