// The Windows chooser: COMDLG32's, which packs colours as COLORREF (red in the low byte).
#include <windows.h>
// After windows.h: the dialog header uses its types.
#include <commdlg.h>

#include "platform/winapi/color_dialog.h"

namespace vlt3::platform {
namespace {

constexpr int kCustomColorCount = 16;

}  // namespace

bool ChooseColorDialog(HWND parent, int initial, int& chosen) {
  static COLORREF customColors[kCustomColorCount] = {};
  CHOOSECOLORW record{};
  record.lStructSize = sizeof(record);
  record.hwndOwner = parent;
  record.rgbResult = ColorRefFromRgb(static_cast<std::uint32_t>(initial) & 0xFFFFFFu);
  record.lpCustColors = customColors;
  record.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!::ChooseColorW(&record)) return false;
  chosen = static_cast<int>(RgbFromColorRef(record.rgbResult) & 0xFFFFFFu);
  return true;
}

}  // namespace vlt3::platform
