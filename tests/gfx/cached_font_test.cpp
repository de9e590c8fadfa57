#include "platform/gfx/cached_font.h"
