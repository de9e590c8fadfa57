// Windows: RECT from the system headers, without their DrawText macro, so the cached font's
// DrawText member keeps its name in every file that sees it.
#pragma once

#include <windows.h>
#undef DrawText
