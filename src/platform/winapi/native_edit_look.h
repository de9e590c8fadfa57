// How the macOS-side edit helpers reach an edit's look through the window interface: the window
// system records these on its EDIT controls (compact single-line look, text and background
// colours), as AppKit keeps them on its text fields.
#pragma once

#include "platform/winapi/winapi_types.h"

namespace vlt3::winapi {

// wParam: 1 compact, 0 not.
inline constexpr UINT kEditMessageSetCompact = WM_USER + 0x7E01;
// wParam: text colour, lParam: background colour (native colour words).
inline constexpr UINT kEditMessageSetColors = WM_USER + 0x7E02;

}  // namespace vlt3::winapi
