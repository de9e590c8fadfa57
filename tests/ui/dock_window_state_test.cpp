/*
 * Checks the two stored forms of a dock window's state and the sizing of its first placement. The
 * text form holds left, top, right, bottom and the docked flag; the binary form is a 24-byte
 * screenset block. Both parsers return an empty optional for input they refuse, so callers must
 * test the result before using it.
 */
#include "ui/dock_window_state.h"

#include <gtest/gtest.h>

#include <string>

namespace vlt3::ui {
namespace {

TEST(DockWindowStateTest, StateTextAcceptsOnlyFiveIntegersInRange) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // Width and height are differences that must not be taken in 32 bits: 2147483000 to -2147483000
  // is -4294966000, which would wrap to an acceptable-looking 1296.
  const Case cases[] = {
      {"10,20,810,620,0", true},
      {"10,20,810,620,1", true},
      {"10,20,200,620,0", false},                 // width 190
      {"0,0,32769,600,0", false},                 // width 32769
      {"0,0,32768,600,0", true},                  // width 32768
      {"0,0,800,199,0", false},                   // height 199
      {"0,0,800,32768,0", true},                  //
      {"0,0,800,600,2", false},                   // docked flag out of range
      {"0,0,800,600", false},                     // four numbers
      {"0,0,800,600,0,0", false},                 // six numbers
      {"0,0,800,600,0 ", false},                  // trailing text
      {"0,0,99999999999,600,0", false},           // overflowing number
      {"-2147483648,0,2147483647,600,0", false},  // width past 64-bit-safe range check
      {"2147483000,0,-2147483000,600,0", false},  // wraps in 32 bits
      {"a,0,800,600,0", false},
      {"", false},
      {"1.5,0,800,600,0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDockWindowState(c.text).has_value(), c.accepted);
  }
}

TEST(DockWindowStateTest, StateTextRoundTrips) {
  const DockStoredState state{RECT{-40, 25, 1160, 845}, true};
  const std::string text = FormatDockWindowState(state);
  EXPECT_EQ(text, "-40,25,1160,845,1");
  const auto back = ParseDockWindowState(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->placement.left, -40);
  EXPECT_EQ(back->placement.bottom, 845);
  EXPECT_TRUE(back->docked);
}

TEST(DockWindowStateTest, ScreensetBlockIsLittleEndianAndNeedsTwentyFourBytes) {
  unsigned char bytes[24];
  WriteDockScreensetBlock({RECT{1, -2, 0x01020304, 700}, kDockFlagOpen | kDockFlagDocked, -7},
                          bytes);
  // The third field, right, starts at byte 8 with its low byte 0x04 first. The top value -2 starts
  // at byte 4 as 0xFE.
  EXPECT_EQ(bytes[8], 0x04);
  EXPECT_EQ(bytes[11], 0x01);
  EXPECT_EQ(bytes[4], 0xFE);
  const auto block = ReadDockScreensetBlock(bytes, sizeof(bytes));
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->placement.top, -2);
  EXPECT_EQ(block->placement.right, 0x01020304);
  EXPECT_EQ(block->flags, 3);
  EXPECT_EQ(block->extra, -7);
  EXPECT_FALSE(ReadDockScreensetBlock(bytes, 20).has_value());
  EXPECT_FALSE(ReadDockScreensetBlock(nullptr, 24).has_value());
}

TEST(DockWindowStateTest, FirstPlacementFitsNinetyPercentCentred) {
  RECT placement{0, 0, 3000, 400};
  ASSERT_TRUE(FitDockPlacementIntoWorkArea(RECT{0, 25, 1920, 1080}, 1.0, &placement));
  // 90 percent of 1920 is 1728, leaving 96 on either side. The height of 400 is below 90 percent
  // of 1055 and stays, so top becomes 25 + 327 = 352.
  EXPECT_EQ(placement.right - placement.left, 1728);
  EXPECT_EQ(placement.bottom - placement.top, 400);
  EXPECT_EQ(placement.left, 96);
  EXPECT_EQ(placement.top, 25 + (1055 - 400) / 2);
  RECT unchanged{0, 0, 800, 600};
  // A work area only 399 wide is refused, and the caller's rectangle is left as it was.
  EXPECT_FALSE(FitDockPlacementIntoWorkArea(RECT{0, 0, 399, 1000}, 1.0, &unchanged));
  EXPECT_EQ(unchanged.right, 800);
}

}  // namespace
}  // namespace vlt3::ui
