/*
 * Compares the constants and record layouts of winapi_types.h with SWELL's numbers, written out as
 * literals. A wrong value would still compile and only show as a misread message, flag or field
 * when talking to the host, so each one is pinned here. The first test covers constants and the
 * color macros, the second sizes and field offsets.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "platform/winapi/winapi_types.h"

namespace vlt3::test {
namespace {

// The numbers where SWELL differs from Win32, as the platform sheet lists them.
TEST(SwellNumbersTest, NumbersThatDifferFromWin32AreSwells) {
  // long long holds negative indexes such as -25 as well as 0x80000000 without changing their
  // sign.
  struct Case {
    const char* name;
    long long value;
    long long swell;
  };
  // SWP_NOSIZE and SWP_NOMOVE have each other's Win32 values. RGB puts red in the high byte, so
  // pure red is 0xFF0000 and not 0x0000FF. Names with the value 0, such as WS_BORDER and
  // GMEM_MOVEABLE, add nothing to a set of flags and cannot be tested for with a bit mask.
  const Case cases[] = {
      {"EM_GETSEL", EM_GETSEL, 0xF0B0},
      {"EM_SETSEL", EM_SETSEL, 0xF0B1},
      {"EM_SCROLL", EM_SCROLL, 0xF0B5},
      {"EM_REPLACESEL", EM_REPLACESEL, 0xF0C2},
      {"EM_SETPASSWORDCHAR", EM_SETPASSWORDCHAR, 0xF0CC},
      {"SW_HIDE", SW_HIDE, 0},
      {"SW_SHOWNORMAL", SW_SHOWNORMAL, 2},
      {"SW_SHOWMINIMIZED", SW_SHOWMINIMIZED, 3},
      {"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED, 4},
      {"SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE, 1},
      {"SW_SHOW", SW_SHOW, 2},
      {"SW_SHOWNA", SW_SHOWNA, 1},
      {"SW_RESTORE", SW_RESTORE, 5},
      {"SW_SHOWDEFAULT", SW_SHOWDEFAULT, 2},
      {"SWP_NOSIZE", SWP_NOSIZE, 0x2},
      {"SWP_NOMOVE", SWP_NOMOVE, 0x1},
      {"SWP_NOZORDER | SWP_NOACTIVATE", SWP_NOZORDER | SWP_NOACTIVATE, 12},
      {"SWP_SHOWWINDOW", SWP_SHOWWINDOW, 0x10},
      {"SWP_NOCOPYBITS", SWP_NOCOPYBITS, 0},
      {"WS_VISIBLE", WS_VISIBLE, 0x02000000},
      {"SWELL_NOT_WS_VISIBLE", SWELL_NOT_WS_VISIBLE, 0x80000000LL},
      {"WS_BORDER", WS_BORDER, 0},
      {"GWL_HWNDPARENT", GWL_HWNDPARENT, -25},
      {"DWL_DLGPROC", DWL_DLGPROC, -8},
      {"TRANSPARENT", TRANSPARENT, 0},
      {"OPAQUE", OPAQUE, 1},
      {"NULL_BRUSH", NULL_BRUSH, 2},
      {"NULL_PEN", NULL_PEN, 1},
      {"SRCCOPY", SRCCOPY, 0},
      {"GMEM_MOVEABLE", GMEM_MOVEABLE, 0},
      {"GMEM_ZEROINIT", GMEM_ZEROINIT, 1},
      {"MAKEINTRESOURCE(0x400001)",
       static_cast<long long>(reinterpret_cast<uintptr_t>(MAKEINTRESOURCE(0x400001))), 0x400001},
      {"RGB(255, 0, 0)", RGB(255, 0, 0), 0xFF0000},
      {"GetRValue(0xFF0000)", GetRValue(0xFF0000), 255},
      // Equal on both, relied on here.
      {"GWL_USERDATA", GWL_USERDATA, -21},
      {"GWL_ID", GWL_ID, -12},
      {"GWL_WNDPROC", GWL_WNDPROC, -4},
      {"WM_CHAR", WM_CHAR, 0x102},
      {"MK_LBUTTON", MK_LBUTTON, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.swell) << c.name;
}

TEST(SwellNumbersTest, RecordsHaveSwellsLayout) {
  struct Case {
    const char* name;
    size_t value;
    size_t swell;
  };
  // The numbers hold for 8-byte pointers. In PAINTSTRUCT the one-byte fErase at 8 is padded so
  // that rcPaint starts at 12; its 16 bytes end at 28, rounded up to 32 for the leading handle. In
  // MSG the point at 36 ends at 44, rounded up to 48. In the dialog record two 4-byte sizes at 32
  // and 36 leave next aligned at 40.
  const Case cases[] = {
      {"sizeof(BOOL)", sizeof(BOOL), 1},
      {"sizeof(PAINTSTRUCT)", sizeof(PAINTSTRUCT), 32},
      {"PAINTSTRUCT.fErase", offsetof(PAINTSTRUCT, fErase), 8},
      {"PAINTSTRUCT.rcPaint", offsetof(PAINTSTRUCT, rcPaint), 12},
      {"sizeof(MSG)", sizeof(MSG), 48},
      {"MSG.pt", offsetof(MSG, pt), 36},
      {"sizeof(NMHDR)", sizeof(NMHDR), 24},
      {"sizeof(MINMAXINFO)", sizeof(MINMAXINFO), 40},
      {"sizeof(TEXTMETRIC)", sizeof(TEXTMETRIC), 20},
      {"sizeof(SWELL_DialogResourceIndex)", sizeof(SWELL_DialogResourceIndex), 48},
      {"resid", offsetof(SWELL_DialogResourceIndex, resid), 0},
      {"title", offsetof(SWELL_DialogResourceIndex, title), 8},
      {"windowTypeFlags", offsetof(SWELL_DialogResourceIndex, windowTypeFlags), 16},
      {"createFunc", offsetof(SWELL_DialogResourceIndex, createFunc), 24},
      {"width", offsetof(SWELL_DialogResourceIndex, width), 32},
      {"height", offsetof(SWELL_DialogResourceIndex, height), 36},
      {"next", offsetof(SWELL_DialogResourceIndex, next), 40},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.swell) << c.name;
}

}  // namespace
}  // namespace vlt3::test
