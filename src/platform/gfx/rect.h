#pragma once

// The Win32 rectangle the drawing calls take: right and bottom are exclusive. The Windows
// build takes it from the system headers; elsewhere this is the one definition, which the
// Win32-style interface shares.
#if defined(_WIN32)
#include "platform/gfx/rect_windows.h"
#else
#ifndef VLT3_HAVE_RECT
#define VLT3_HAVE_RECT 1
struct RECT {
  int left;
  int top;
  int right;
  int bottom;
};
#endif
#endif
