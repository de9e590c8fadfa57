#include "ui/arrange_tooltip.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace vlt3::ui {
namespace {

TEST(ArrangeTooltipText, TimeIsLocaleFreeAndTheCutKeepsWholeCharacters) {
  EXPECT_EQ(FormatArrangeTooltipText("Drums", 12.3456, "GO", "Cue 1"),
            "Drums | 12.346s | GO Cue 1");
  EXPECT_EQ(FormatArrangeTooltipText("", 0.0, "", ""), " | 0.000s |  ");
  // A comma-decimal locale, where one is installed, changes nothing.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
      std::setlocale(LC_NUMERIC, "German_Germany.1252") != nullptr) {
    EXPECT_EQ(FormatArrangeTooltipText("T", 1.5, "x", "y"), "T | 1.500s | x y");
  }
  std::setlocale(LC_NUMERIC, previous.c_str());

  // 254 bytes before "é": a cut at 255 bytes would keep half of it.
  const std::string name = std::string(242, 'a');  // + " | 1.000s | " (12 bytes)
  const std::string text = FormatArrangeTooltipText(name, 1.0, "\xC3\xA9\xC3\xA9", "");
  EXPECT_EQ(text, name + " | 1.000s | ");
  EXPECT_LE(text.size(), kArrangeTooltipMaxBytes);
  const std::string ascii = FormatArrangeTooltipText(std::string(400, 'b'), 1.0, "", "");
  EXPECT_EQ(ascii, std::string(255, 'b'));
}

TEST(ArrangeTooltipPlacement, FlipsAtTheClientEdgesAndStaysInTheWorkArea) {
  const RECT client{0, 0, 1000, 600};
  struct Case {
    int anchorX, pointerY, width, height, x, y;
  };
  for (const Case& c : {
           Case{100, 100, 200, 30, 116, 116},  // room to the right and below
           Case{900, 100, 200, 30, 692, 116},  // near the right edge: left of the event's x
           Case{100, 570, 200, 30, 116, 528},  // near the bottom: above the pointer
           Case{100, 100, 0, 0, 116, 116},     // no reported size: 260 x 40
           Case{750, 100, 0, 0, 482, 116},     // 750 + 260 + 16 > 996
           Case{10, 5, 990, 590, 4, 4},        // flipped past the left and top: held 4 px in
       }) {
    const TooltipPoint point =
        PlaceArrangeTooltip(c.anchorX, c.pointerY, c.width, c.height, client);
    EXPECT_EQ(point.x, c.x) << c.anchorX << "," << c.pointerY;
    EXPECT_EQ(point.y, c.y) << c.anchorX << "," << c.pointerY;
  }
  const RECT work{0, 0, 1280, 1024};
  const TooltipPoint inside = FitTooltipIntoWorkArea({1200, 1000}, 200, 30, work);
  EXPECT_EQ(inside.x, 1080);
  EXPECT_EQ(inside.y, 994);
  const TooltipPoint held = FitTooltipIntoWorkArea({-50, -20}, 200, 30, work);
  EXPECT_EQ(held.x, 0);
  EXPECT_EQ(held.y, 0);
  const TooltipPoint wide = FitTooltipIntoWorkArea({100, 100}, 2000, 30, work);
  EXPECT_EQ(wide.x, 0);  // wider than the work area: its left edge wins
}

}  // namespace
}  // namespace vlt3::ui
