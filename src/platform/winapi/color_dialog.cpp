// The macOS and Linux chooser: SWELL's, which packs colours as the model does.
#include "platform/winapi/color_dialog.h"

#include "platform/winapi/winapi.h"

namespace vlt3::platform {
namespace {

constexpr int kCustomColorCount = 16;

}  // namespace

bool ChooseColorDialog(HWND parent, int initial, int& chosen) {
  static COLORREF customColors[kCustomColorCount] = {};
  COLORREF color = static_cast<COLORREF>(initial) & 0xFFFFFFu;
  if (!SWELL_ChooseColor(parent, &color, kCustomColorCount, customColors)) return false;
  chosen = static_cast<int>(color & 0xFFFFFFu);
  return true;
}

}  // namespace vlt3::platform
