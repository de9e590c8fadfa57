// The shown top-level window the edit tests place their EDIT controls on, and the theme colours
// they read back from the controls' pixels.
#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include "ui/theme_manager.h"

namespace vlt3::ui {

// Base, text, adornment, hover and focus colours, each told apart from the others.
inline void SetEditTestTheme(ColorWord text) {
  ThemeManager::Get().InitDpi(nullptr);
  ThemeColors& colors = ThemeManager::Get().colors;
  colors.colors[1] = MakeColor(240, 240, 240);
  colors.colors[3] = text;
  colors.colors[4] = MakeColor(90, 90, 90);
  colors.colors[8] = MakeColor(0, 0, 255);
  colors.colors[10] = MakeColor(0, 128, 0);
}

// A shown frame at (100, 100) of its own window class; null when it cannot be made.
inline HWND CreateEditTestFrame(const wchar_t* className, WNDPROC procedure, int width,
                                int height) {
  WNDCLASSW frameClass{};
  frameClass.lpfnWndProc = procedure;
  frameClass.hInstance = GetModuleHandleW(nullptr);
  frameClass.lpszClassName = className;
  RegisterClassW(&frameClass);
  return CreateWindowExW(0, className, L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, width,
                         height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace vlt3::ui
