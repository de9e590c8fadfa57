// The model's 0xRRGGBB and Win32's COLORREF differ in where red lies; the chooser converts both
// ways, so a colour survives the round trip and red stays red.
#include <gtest/gtest.h>

#include "platform/winapi/color_dialog.h"

namespace vlt3::platform {
namespace {

TEST(WindowsColorDialogTest, ModelColoursBecomeColorRefsAndBack) {
  struct Case {
    std::uint32_t rgb;
    COLORREF colorRef;
  };
  const Case cases[] = {
      {0xFF0000u, RGB(255, 0, 0)},
      {0x00FF00u, RGB(0, 255, 0)},
      {0x0000FFu, RGB(0, 0, 255)},
      {0x123456u, RGB(0x12, 0x34, 0x56)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorRefFromRgb(c.rgb), c.colorRef);
    EXPECT_EQ(RgbFromColorRef(c.colorRef), c.rgb);
  }
}

}  // namespace
}  // namespace vlt3::platform
