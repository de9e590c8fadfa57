// The Win32 types, constants and text flags the UI toolkit's headers name, from the Win32-style
// interface (RECT is the drawing library's, which that interface shares).
#pragma once

#include <cstdint>

#include "platform/gfx/rect.h"
#include "platform/winapi/winapi_types.h"
