// The Win32 types, constants and text flags the UI toolkit's headers name. They come from the
// Win32-style interface; the few declared below are the same declarations, used only while a
// build lacks that interface.
#pragma once

#include <cstdint>

#include "platform/gfx/rect.h"

#if __has_include("platform/winapi/winapi_types.h")
#include "platform/winapi/winapi_types.h"
#else
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HFONT;
typedef unsigned int COLORREF;
typedef struct tagPOINT {
  int x, y;
} POINT;
constexpr unsigned int DT_CENTER = 0x0001;
constexpr unsigned int DT_RIGHT = 0x0002;
constexpr unsigned int DT_VCENTER = 0x0004;
constexpr unsigned int DT_BOTTOM = 0x0008;
constexpr unsigned int DT_SINGLELINE = 0x0020;
constexpr unsigned int DT_CALCRECT = 0x0400;
constexpr unsigned int DT_NOPREFIX = 0x0800;
constexpr unsigned int DT_END_ELLIPSIS = 0x8000;
#endif
