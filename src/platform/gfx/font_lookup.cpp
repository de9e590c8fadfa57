#include "platform/gfx/font_lookup.h"

namespace vlt3::gfx {
bool TryFindFontFace(const FontSpec&, FontFaceLocation*) { return false; }
}  // namespace vlt3::gfx
