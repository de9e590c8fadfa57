// The host's window system: headless and served as SWELL on Linux and macOS, REAPER's windows as
// real Win32 windows on Windows. The host's REAPER side reaches it by the same names on both.
#pragma once

#ifdef _WIN32
#include "host/win32/win32_window_system.h"
#else
#include "host/windowing/window_system.h"
#endif
