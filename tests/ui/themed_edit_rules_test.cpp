#include "ui/themed_edit_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace vlt3::ui {
namespace {

TEST(ThemedEditColours, MixAndTintByTheBaseLuma) {
  EXPECT_EQ(MixColorPercent(0x000000, 0xFFFFFF, 50), 0x7F7F7Fu);
  EXPECT_EQ(MixColorPercent(0x0A141E, 0x646464, 10), 0x131C25u);
  EXPECT_EQ(MixColorPercent(0x123456, 0xABCDEF, 0), 0x123456u);
  // Light base: 10 darker, 3 % towards the hover colour; dark base: 8 darker, 2 %.
  EXPECT_EQ(ThemedEditTint(MakeColor(240, 240, 240), MakeColor(255, 0, 0)),
            MakeColor(230, 223, 223));
  EXPECT_EQ(ThemedEditTint(MakeColor(32, 32, 32), MakeColor(0, 0, 255)), MakeColor(23, 23, 28));
  EXPECT_EQ(ThemedEditTint(MakeColor(5, 0, 0), 0), 0u);  // clamped at 0
  EXPECT_EQ(kThemedEditErrorFrame, MakeColor(200, 40, 40));
}

TEST(ThemedEditPlacement, AlignsAndScrollsTheCaretInside) {
  struct Case {
    EditAlignment alignment;
    bool focused;
    int caret;
    int width;
    int x;
  };
  // A text rectangle from 10 to 110.
  for (const Case& c : {
           Case{EditAlignment::kLeft, false, 0, 40, 10},
           Case{EditAlignment::kCenter, false, 0, 40, 40},
           Case{EditAlignment::kCenter, false, 0, 99, 10},  // half a pixel of room: left
           Case{EditAlignment::kRight, false, 0, 40, 70},
           Case{EditAlignment::kLeft, false, 300, 300, 10},    // unfocused: never scrolled
           Case{EditAlignment::kLeft, true, 300, 300, -190},   // end of text at the right edge
           Case{EditAlignment::kLeft, true, 150, 300, -42},    // caret 2 px inside the right
           Case{EditAlignment::kLeft, true, 0, 300, 10},       // first character at the left edge
           Case{EditAlignment::kRight, true, 999, 300, -190},  // caret past the end: clamped
       }) {
    EditTextPlacement placement;
    placement.left = 10;
    placement.right = 110;
    placement.alignment = c.alignment;
    placement.focused = c.focused;
    placement.caretOffset = c.caret;
    EXPECT_EQ(ThemedEditTextX(placement, c.width), c.x) << c.caret << " " << c.width;
  }
}

TEST(ThemedEditPlacement, ClicksLandOnTheNearerBoundary) {
  const std::vector<int> offsets = {0, 10, 20, 30};
  const std::pair<int, int> cases[] = {{-1, 0}, {5, 0},  {9, 0},  {10, 1}, {19, 1},
                                       {20, 2}, {34, 3}, {35, 3}, {100, 3}};
  for (const auto& [x, index] : cases) EXPECT_EQ(CaretIndexFromX(x, 5, offsets), index) << x;
  EXPECT_EQ(CaretIndexFromX(50, 5, {0}), 0);
}

TEST(ThemedEditPlacement, TextTopByContextAndFont) {
  EXPECT_EQ(ThemedEditTextTop(0, 20, 13, 1, false), 3);
  EXPECT_EQ(ThemedEditTextTop(0, 20, 13, 0, false), 4);
  EXPECT_EQ(ThemedEditTextTop(0, 20, 13, 0, true), 3);
  EXPECT_EQ(ThemedEditTextTop(0, 20, 13, 2, true), 4);
  EXPECT_EQ(ThemedEditTextTop(5, 10, 13, 1, false), 5);  // taller font: no lift
}

TEST(CellEditorRules, AdornmentsFitOrGoPrefixFirst) {
  struct Case {
    int available, prefix, suffix, text;
    bool showPrefix, showSuffix;
  };
  for (const Case& c : {
           Case{100, 20, 30, 40, true, true},
           Case{100, 20, 30, 60, true, false},  // the prefix fits with the text alone
           Case{100, 0, 30, 80, false, false},  // a suffix never shows without room for all
           Case{100, 20, 30, 90, false, false},
           Case{100, 0, 0, 200, false, false},
           Case{-5, 0, 0, 0, false, false},
           Case{50, 0, 10, 40, false, true},
       }) {
    const AdornmentFit fit = FitEditAdornments(c.available, c.prefix, c.suffix, c.text);
    EXPECT_EQ(fit.prefix, c.showPrefix) << c.available << " " << c.text;
    EXPECT_EQ(fit.suffix, c.showSuffix) << c.available << " " << c.text;
  }
}

TEST(CellEditorRules, ScrollingAndVerticalStepsStayInTheText) {
  EXPECT_EQ(ScrolledFirstVisibleLine(10, 4, 2, 3), 5);
  EXPECT_EQ(ScrolledFirstVisibleLine(10, 4, 8, 3), 6);
  EXPECT_EQ(ScrolledFirstVisibleLine(10, 4, 0, -3), 0);
  EXPECT_EQ(ScrolledFirstVisibleLine(3, 4, 0, 1), -1);  // everything visible
  // Lines "hello", "ab", "123456" (CR LF between them).
  const std::vector<EditLine> lines = {{0, 5}, {7, 2}, {11, 6}};
  EXPECT_EQ(CaretAfterVerticalStep(lines, 3, +1), 9);   // column 3 shortened to "ab"'s end
  EXPECT_EQ(CaretAfterVerticalStep(lines, 8, +1), 12);  // column 1 kept
  EXPECT_EQ(CaretAfterVerticalStep(lines, 14, -1), 9);
  EXPECT_EQ(CaretAfterVerticalStep(lines, 0, -1), 0);    // first line: stays
  EXPECT_EQ(CaretAfterVerticalStep(lines, 17, +1), 17);  // last line: stays
}

}  // namespace
}  // namespace vlt3::ui
