// The platform's colour chooser, shown modally over a window. Colours pass in and out as the
// show model keeps them, 0xRRGGBB; each build converts to its chooser's own packing.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi_types.h"

namespace vlt3::platform {

// True with `chosen` set when the user confirmed a colour. The chooser offers and updates 16
// custom colours kept for the life of the process (all zero at first).
bool ChooseColorDialog(HWND parent, int initial, int& chosen);

// Win32's COLORREF holds red in the low byte; the model's 0xRRGGBB holds it in the third.
constexpr std::uint32_t ColorRefFromRgb(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}
constexpr std::uint32_t RgbFromColorRef(std::uint32_t colorRef) {
  return ColorRefFromRgb(colorRef);
}

}  // namespace vlt3::platform
