/*
 * Checks the painters and width measurers of the small interface parts: pills, buttons, split
 * buttons, section headers, navigator rows, tab rows and indicators. Each test fills in a spec,
 * paints it into a recording backend and compares the recorded calls with positions worked out
 * from the same scaled distances. Most tests run at three dpi values, because each distance is
 * rounded on its own and sums must be built from rounded parts. Rectangles returned for hit areas
 * are filled with junk beforehand in several tests, which shows that unused ones are cleared.
 */
#include "ui/primitive_painters.h"

#include <gtest/gtest.h>

#include "support/recording_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using test::RecordingBackend;
using Op = RecordingBackend::Op;

// Scales a 96-dpi distance, rounding halves up: S(5, 144) is (720 + 48) / 96 = 8, where plain
// division would give 7. S(a) + S(b) can differ from S(a + b), so expectations below add the parts
// one by one.
int S(int n, int dpi) { return (n * dpi + 48) / 96; }

const ui::ThemeColors& Colors() { return ui::ThemeManager::Get().colors; }

// Compares edge by edge, since RECT has no equality operator, and so a failure names the edge that
// is off.
void ExpectRect(const RECT& actual, int left, int top, int right, int bottom) {
  EXPECT_EQ(actual.left, left);
  EXPECT_EQ(actual.top, top);
  EXPECT_EQ(actual.right, right);
  EXPECT_EQ(actual.bottom, bottom);
}

// The test parameter is the dpi, which reaches each test through dpi().
class PrimitivePaintersTest : public ::testing::TestWithParam<int> {
 protected:
  int dpi() const { return GetParam(); }
};

TEST_P(PrimitivePaintersTest, PillLabelLineValueAreaAndBounds) {
  const int d = dpi();
  const RECT pill{100, 50, 300, 50 + S(40, d)};
  PrimitivePillSpec look;
  look.label = "Fade";
  look.value = "2s";
  look.indicator = {PrimitiveIndicatorKind::kDot, 0x00FF00};
  RecordingBackend backend;
  PaintPrimitivePill(backend, pill, look, d);
  // The label is looked up by its first letter alone, the value by its whole text.
  const auto label = backend.Texts("F");
  ASSERT_EQ(label.size(), 1u);
  const int lineTop = 50 + S(4, d) - S(1, d);
  // Half a scaled pixel, but at least one: at 96 dpi the division gives 0 and the minimum applies,
  // while 144 and 192 both give 1.
  const int nudge = std::max(1, (d + 48) / 192);
  EXPECT_EQ(label[0].rect.top, lineTop + nudge);
  EXPECT_EQ(label[0].rect.bottom, lineTop + S(11, d) + nudge);
  EXPECT_EQ(label[0].color, Colors()[ui::kSecondaryText]);
  if (d == 96) {
    EXPECT_EQ(label[0].rect.top, 50 + 4);  // line T + 3 to T + 14, drawn one pixel lower
    EXPECT_EQ(label[0].rect.bottom, 50 + 15);
  }
  const auto values = backend.Texts("2s");
  ASSERT_EQ(values.size(), 1u);
  // The bounds helper has to match the painter; the painted text sits S(1) lower than the bounds
  // it returns.
  const RECT bounds = PrimitivePillValueBounds(pill, d, PrimitiveIndicatorKind::kDot);
  EXPECT_EQ(values[0].rect.left, bounds.left);
  EXPECT_EQ(values[0].rect.top, bounds.top + S(1, d));
  EXPECT_EQ(values[0].rect.right, bounds.right);
  EXPECT_TRUE(values[0].fit);
  EXPECT_EQ(values[0].flags, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // At 96 dpi the left edge is 100 + 8 padding + 8 dot + 4 gap = 120, the top is 50 + 11 + 4 - 1 =
  // 64 and the right edge is 300 - 8 = 292.
  ExpectRect(bounds, 100 + S(8, d) + S(8, d) + S(4, d), 50 + S(11, d) + S(4, d) - S(1, d),
             300 - S(8, d), pill.bottom);
  const auto circles = backend.Of(Op::kCircle);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].a, S(8, d));
  EXPECT_EQ(circles[0].color, 0x00FF00u);
}

TEST_P(PrimitivePaintersTest, PillValueStartsAfterTheIndicatorSlot) {
  const int d = dpi();
  const RECT pill{100, 50, 300, 50 + S(40, d)};
  // The slot of each kind and the gap after it; no indicator leaves neither.
  const std::pair<PrimitiveIndicatorKind, int> cases[] = {
      {PrimitiveIndicatorKind::kNone, 0},
      {PrimitiveIndicatorKind::kBar, S(5, d) + S(4, d)},
      {PrimitiveIndicatorKind::kDot, S(8, d) + S(4, d)},
      {PrimitiveIndicatorKind::kTriangle, S(8, d) + S(4, d)},
      {PrimitiveIndicatorKind::kArrow, S(18, d) + S(4, d)},
      {PrimitiveIndicatorKind::kLock, S(18, d) + S(4, d)},
      {PrimitiveIndicatorKind::kBlocked, S(18, d) + S(4, d)},
  };
  for (const auto& [kind, slot] : cases) {
    SCOPED_TRACE(static_cast<int>(kind));
    // The same left edge is asked of the helper here and of the painted text below, so the two
    // cannot drift apart. For a lock at 96 dpi it is 100 + 8 + 18 + 4 = 130.
    EXPECT_EQ(PrimitivePillValueBounds(pill, d, kind).left, 100 + S(8, d) + slot);
    PrimitivePillSpec look;
    look.value = "2s";
    look.indicator = {kind, 1};
    RecordingBackend backend;
    PaintPrimitivePill(backend, pill, look, d);
    const auto values = backend.Texts("2s");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].rect.left, 100 + S(8, d) + slot);
  }
}

TEST_P(PrimitivePaintersTest, PillDotsSwatchEditIconAndRightAlignedValue) {
  const int d = dpi();
  const RECT pill{0, 0, 200, S(40, d)};
  PrimitivePillSpec dots;
  dots.value = "3 cues";
  dots.dotCount = 4;
  dots.dotColor = 0x111111;
  dots.perDotColors = true;
  dots.dotColors[0] = 0xAA0000;
  dots.dotColors[1] = 0x00AA00;
  dots.dotColors[2] = 0x0000AA;
  RecordingBackend backend;
  PaintPrimitivePill(backend, pill, dots, d);
  const auto circles = backend.Of(Op::kCircle);
  ASSERT_EQ(circles.size(), 4u);
  EXPECT_EQ(circles[0].color, 0xAA0000u);
  EXPECT_EQ(circles[2].color, 0x0000AAu);
  // The fourth dot was given no colour of its own and falls back to dotColor.
  EXPECT_EQ(circles[3].color, 0x111111u);
  EXPECT_EQ(circles[1].x1 - circles[0].x1, S(6, d) + S(4, d));
  // Four dots have three gaps between them, then a double gap before the value: at 96 dpi 8 + 24 +
  // 12 + 8 = 52.
  const int afterDots = S(8, d) + 4 * S(6, d) + 3 * S(4, d) + 2 * S(4, d);
  EXPECT_EQ(backend.Texts("3 cues")[0].rect.left, afterDots);

  PrimitivePillSpec swatch;
  swatch.label = "Colour";
  swatch.showSwatch = true;
  swatch.swatchColor = 0x3366CC;
  swatch.value = "ignored";
  swatch.editable = true;
  swatch.interactive = true;
  swatch.hovered = true;
  RecordingBackend swatchBackend;
  PaintPrimitivePill(swatchBackend, pill, swatch, d);
  // A swatch takes the place of the value, so the value text must not be drawn at all.
  EXPECT_TRUE(swatchBackend.Texts("ignored").empty());
  const auto fill = swatchBackend.Of(Op::kRoundedFill);
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_EQ(fill[0].rect.right - fill[0].rect.left, S(28, d));
  EXPECT_EQ(fill[0].a, S(3, d));
  const auto outline = swatchBackend.Of(Op::kRoundedOutline);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].color, Colors()[ui::kStrongSeam]);
  EXPECT_EQ(outline[0].fillColor, 0x3366CCu);
  const auto icons = swatchBackend.Of(Op::kIcon);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].b, 3016);
  EXPECT_EQ(icons[0].a, S(12, d));
  // The edit icon is placed by its centre. At 96 dpi it spans 180 to 192, ending at the right
  // padding, so the centre is (2 * 192 - 12) / 2 = 186.
  EXPECT_EQ(icons[0].x1, (2 * (200 - S(8, d)) - S(12, d)) / 2);
  ASSERT_EQ(swatchBackend.Of(Op::kWash).size(), 1u);

  PrimitivePillSpec right;
  right.value = "25";
  right.alignValueRight = true;
  right.indicator = {PrimitiveIndicatorKind::kLock, 0xFFFFFF};
  right.dotCount = 2;
  RecordingBackend rightBackend;
  PaintPrimitivePill(rightBackend, pill, right, d);
  // With a lock and a right-aligned value no dots are painted, and the lock is not drawn as the
  // letter L.
  EXPECT_TRUE(rightBackend.Of(Op::kCircle).empty());
  EXPECT_TRUE(rightBackend.Texts("L").empty());
  EXPECT_NE(rightBackend.Texts("25")[0].flags & DT_RIGHT, 0u);
  const int valueWidth = 2 * 7;
  const int dotsWidth = 2 * S(6, d) + S(4, d) + 2 * S(4, d);
  // The minimum width still counts the dots: at 96 dpi 18 + 4 for the lock, 14 for two characters
  // of 7, 24 for the dots and 16 padding make 76.
  EXPECT_EQ(MeasurePrimitivePillMinWidth(rightBackend, right, d),
            S(18, d) + S(4, d) + valueWidth + dotsWidth + 2 * S(8, d));
}

TEST_P(PrimitivePaintersTest, PillWithNullTextsAndShortHeight) {
  const int d = dpi();
  PrimitivePillSpec look;
  look.label = "Name";
  RecordingBackend backend;
  PaintPrimitivePill(backend, RECT{0, 0, 120, S(14, d)}, look, d);
  EXPECT_EQ(backend.Texts("N").size(), 1u);
  const auto values = backend.Texts("");
  ASSERT_EQ(values.size(), 1u);
  // At 96 dpi the value area would start at 11 + 4 - 1 = 14, which is also the bottom of this
  // pill, so nothing is left for it. The label is still painted, and the unset value is drawn as
  // an empty text.
  EXPECT_GE(values[0].rect.top + 0, values[0].rect.bottom - S(1, d));  // empty value area
  PrimitivePillSpec empty;
  // With no texts, dots or indicator only the padding on both sides remains.
  EXPECT_EQ(MeasurePrimitivePillMinWidth(backend, empty, d), 2 * S(8, d));
}

TEST_P(PrimitivePaintersTest, PillLeadingDividerAndSwatchWidth) {
  const int d = dpi();
  const RECT pill{10, 5, 200, 5 + S(40, d)};
  PrimitivePillSpec look;
  look.value = "a value far wider than any swatch";
  look.showSwatch = true;
  // Both states are painted so that the divider shows up when asked for and not otherwise.
  for (const bool divider : {false, true}) {
    look.leadingDivider = divider;
    RecordingBackend backend;
    PaintPrimitivePill(backend, pill, look, d);
    const auto lines = backend.Of(Op::kLine);
    ASSERT_EQ(lines.size(), divider ? 1u : 0u);
    if (divider) {
      EXPECT_EQ(lines[0].x1, 10);
      EXPECT_EQ(lines[0].x2, 10);
      EXPECT_EQ(lines[0].y1, 5);
      EXPECT_EQ(lines[0].y2, pill.bottom);
      EXPECT_EQ(lines[0].color, Colors()[ui::kSeam]);
    }
  }
  // A swatch pill is measured by its swatch; the value text it never draws takes no room.
  RecordingBackend measure;
  // The loop leaves the divider switched on, so this also shows that a divider adds no width: at
  // 96 dpi 28 + 16 = 44.
  EXPECT_EQ(MeasurePrimitivePillMinWidth(measure, look, d), S(28, d) + 2 * S(8, d));
}

TEST_P(PrimitivePaintersTest, ButtonsInEachStyle) {
  const int d = dpi();
  const RECT rect{10, 10, 10 + S(120, d), 10 + S(26, d)};
  struct Case {
    int style;
    bool hovered;
    bool framed;
    ui::ColorWord fill;
    bool outlined;
    ui::ColorWord text;
  };
  const ui::ThemeColors& c = Colors();
  // The rows vary style, hover and frame together, so each expectation holds for that combination.
  // A hovered outlined button, for instance, has its text raised from the secondary to the main
  // colour.
  const Case cases[] = {
      {0, false, false, c[ui::kRaisedSurface], false, c[ui::kText]},
      {1, false, false, c[ui::kSurface], true, c[ui::kSecondaryText]},
      {2, true, false, c[ui::kSurface], true, c[ui::kText]},
      {3, false, true, c[ui::kRaisedSurface], true, c[ui::kSecondaryText]},
  };
  for (const Case& k : cases) {
    PrimitiveButtonSpec look;
    look.label = "Add";
    look.style = k.style;
    look.hovered = k.hovered;
    look.framed = k.framed;
    RecordingBackend backend;
    PaintPrimitiveButton(backend, rect, look, d);
    // The background has to be the first call, or it would cover what was drawn before it.
    EXPECT_EQ(backend.calls[0].color, k.fill) << k.style;
    EXPECT_EQ(backend.Of(Op::kOutline).size(), k.outlined ? 1u : 0u) << k.style;
    if (k.framed) {
      EXPECT_EQ(backend.Of(Op::kOutline)[0].color, c[ui::kStrongSeam]);
    }
    const auto label = backend.Texts("Add");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].color, k.text) << k.style;
    EXPECT_EQ(label[0].rect.left, 10 + S(11, d));
    EXPECT_EQ(backend.Of(Op::kWash).size(), k.hovered ? 1u : 0u);
  }
  PrimitiveButtonSpec plain;
  plain.label = "Add";
  RecordingBackend measure;
  // At 96 dpi this is 2 * 11 padding + 3 characters of 7 = 43.
  EXPECT_EQ(MeasurePrimitiveButtonWidth(measure, plain, d), 2 * S(11, d) + 3 * 7);
  plain.iconId = 3001;
  plain.dropArrow = true;
  plain.accentBar = true;
  // At 96 dpi: 11 + 8 + 21 for the text, 18 + 5 for the icon and its gap, 12 + 4 for the arrow and
  // its inset, 79 in all.
  EXPECT_EQ(MeasurePrimitiveButtonWidth(measure, plain, d),
            S(11, d) + S(8, d) + 3 * 7 + S(18, d) + S(5, d) + S(12, d) + S(4, d));
  // An icon-only button ignores label and arrow and has a fixed width, which compact then reduces
  // from 26 to 22.
  plain.iconOnly = true;
  EXPECT_EQ(MeasurePrimitiveButtonWidth(measure, plain, d), S(26, d));
  plain.compact = true;
  EXPECT_EQ(MeasurePrimitiveButtonWidth(measure, plain, d), S(22, d));
}

TEST_P(PrimitivePaintersTest, ButtonAccentBarBesideTextButtonsOnly) {
  const int d = dpi();
  const RECT rect{10, 10, 10 + S(120, d), 10 + S(26, d)};
  const RECT bar{10, 10, 10 + S(3, d), rect.bottom};
  struct Case {
    bool iconOnly;
    bool framed;
    std::uint32_t accent;
    ui::ColorWord barColor;
    std::size_t bars;  // a framed button draws its bar again over the outline
  };
  // An accent of 0 means no colour was chosen, and the bar falls back to the strong seam colour.
  // An icon-only button gets no bar even with accentBar set.
  const Case cases[] = {
      {false, false, 0xABCDEF, 0xABCDEF, 1},
      {false, false, 0, Colors()[ui::kStrongSeam], 1},
      {false, true, 0xABCDEF, 0xABCDEF, 2},
      {true, false, 0xABCDEF, 0xABCDEF, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.iconOnly << k.framed << k.accent);
    PrimitiveButtonSpec look;
    look.label = "Add";
    look.iconId = k.iconOnly ? 3001 : 0;
    look.iconOnly = k.iconOnly;
    look.accentBar = true;
    look.accentColor = k.accent;
    look.framed = k.framed;
    RecordingBackend backend;
    PaintPrimitiveButton(backend, rect, look, d);
    std::size_t bars = 0;
    for (const auto& call : backend.Of(Op::kFillRect)) {
      // Background and bar are both plain fills, so the bar is picked out by its exact rectangle.
      if (call.rect.left == bar.left && call.rect.right == bar.right && call.rect.top == bar.top &&
          call.rect.bottom == bar.bottom) {
        EXPECT_EQ(call.color, k.barColor);
        ++bars;
      }
    }
    EXPECT_EQ(bars, k.bars);
  }
}

TEST_P(PrimitivePaintersTest, ButtonFallbacksWhenIconsCannotBeDrawn) {
  const int d = dpi();
  const RECT rect{0, 0, S(26, d), S(26, d)};
  PrimitiveButtonSpec iconOnly;
  iconOnly.label = "L";
  iconOnly.iconId = 3018;
  iconOnly.iconOnly = true;
  RecordingBackend drawn;
  PaintPrimitiveButton(drawn, rect, iconOnly, d);
  EXPECT_TRUE(drawn.Texts("L").empty());
  EXPECT_EQ(drawn.Of(Op::kIcon)[0].a, S(18, d));
  RecordingBackend missing;
  // Makes icon drawing fail in the recorder, which should bring the label back, centred, in place
  // of the icon.
  missing.iconsDrawable = false;
  PaintPrimitiveButton(missing, rect, iconOnly, d);
  ASSERT_EQ(missing.Texts("L").size(), 1u);
  EXPECT_NE(missing.Texts("L")[0].flags & DT_CENTER, 0u);

  PrimitiveButtonSpec menu;
  menu.label = "Mode";
  menu.dropArrow = true;
  RecordingBackend arrow;
  arrow.iconsDrawable = false;
  PaintPrimitiveButton(arrow, RECT{0, 0, S(100, d), S(26, d)}, menu, d);
  // When the arrow icon cannot be drawn, a small letter v stands in its box. At 96 dpi that box
  // spans 84 to 96, leaving 4 pixels at the right edge.
  const auto v = arrow.Texts("v");
  ASSERT_EQ(v.size(), 1u);
  ExpectRect(v[0].rect, S(100, d) - S(4, d) - S(12, d), 0, S(100, d) - S(4, d), S(26, d));
  EXPECT_EQ(v[0].role, ui::BackendFontRole::kSmall);
}

TEST_P(PrimitivePaintersTest, SplitButtonDropPartIsAlwaysTheSameWidth) {
  const int d = dpi();
  // An empty, a short and an overlong label must all leave the drop part alone.
  for (const char* label : {"", "Go", "A much longer label than fits"}) {
    PrimitiveSplitButtonSpec look;
    look.label = label;
    look.secondaryText = "Q";
    look.dropHovered = true;
    RECT main{}, drop{};
    RecordingBackend backend;
    PaintPrimitiveSplitButton(backend, RECT{0, 0, S(160, d), S(26, d)}, look, d, &main, &drop);
    ASSERT_FALSE(backend.calls.empty());
    EXPECT_EQ(backend.calls[0].op, Op::kFillRect);
    EXPECT_EQ(backend.calls[0].color, Colors()[ui::kRaisedSurface]);
    // The extra pixel is not scaled. At 96 dpi the drop part is 23 wide, so the main part ends at
    // 160 - 23 = 137.
    EXPECT_EQ(drop.right - drop.left, S(22, d) + 1);
    EXPECT_EQ(main.right, drop.left);
    EXPECT_EQ(backend.Of(Op::kOutline).size(), 1u);
    const auto icons = backend.Of(Op::kIcon);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].color, Colors()[ui::kText]);
    EXPECT_EQ(icons[0].x1, (drop.left + drop.right) / 2);
    const auto q = backend.Texts("Q");
    ASSERT_EQ(q.size(), 1u);
    // The secondary text is placed from the right first: at 96 dpi it ends at 137 - 9 = 128, and
    // the label gets what is left before it.
    EXPECT_EQ(q[0].rect.right, main.right - S(9, d));
    // The label stops before the secondary text instead of running under it.
    const auto text = backend.Texts(label);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].rect.right, q[0].rect.left - S(10, d));
  }
  // Any one of these states draws the outline; none of them leaves it off.
  bool PrimitiveSplitButtonSpec::*const outlined[] = {
      &PrimitiveSplitButtonSpec::mainHovered, &PrimitiveSplitButtonSpec::dropHovered,
      &PrimitiveSplitButtonSpec::pressed, &PrimitiveSplitButtonSpec::framed, nullptr};
  for (const auto state : outlined) {
    PrimitiveSplitButtonSpec look;
    look.label = "Go";
    if (state != nullptr) look.*state = true;
    RecordingBackend backend;
    // Both output rectangles are optional, so null is passed where they are not needed.
    PaintPrimitiveSplitButton(backend, RECT{0, 0, S(160, d), S(26, d)}, look, d, nullptr, nullptr);
    EXPECT_EQ(backend.Of(Op::kOutline).size(), state != nullptr ? 1u : 0u);
  }
  PrimitiveSplitButtonSpec look;
  look.label = "Go";
  look.iconId = 3001;
  look.accentBar = true;
  RecordingBackend measure;
  // At 96 dpi this is 9 + 22 + 14 + 11 + 18 + 5 = 79. Adding the one-letter secondary text further
  // down brings 7 + 10 more, 96 in total.
  EXPECT_EQ(MeasurePrimitiveSplitButtonWidth(measure, look, d),
            S(9, d) + S(22, d) + 2 * 7 + S(11, d) + S(18, d) + S(5, d));
  look.pressed = true;
  RecordingBackend pressed;
  PaintPrimitiveSplitButton(pressed, RECT{0, 0, S(160, d), S(26, d)}, look, d, nullptr, nullptr);
  // The arrow is the last icon drawn and the button's own icon the first, which is how the two are
  // told apart here.
  EXPECT_EQ(pressed.Of(Op::kIcon).back().color, Colors()[ui::kFocusOutline]);
  const auto icon = pressed.Of(Op::kIcon).front();
  EXPECT_EQ(icon.b, 3001);
  EXPECT_EQ(icon.x1, S(11, d) + S(18, d) / 2);
  EXPECT_EQ(pressed.Texts("Go")[0].rect.left, S(11, d) + S(18, d) + S(5, d));
  look.secondaryText = "Q";
  EXPECT_EQ(MeasurePrimitiveSplitButtonWidth(measure, look, d),
            S(9, d) + S(22, d) + 2 * 7 + S(11, d) + S(18, d) + S(5, d) + 7 + S(10, d));
}

TEST_P(PrimitivePaintersTest, SectionHeaderButtonsAndHover) {
  const int d = dpi();
  const RECT rect{0, 0, S(240, d), S(24, d)};
  PrimitiveSectionHeaderSpec look;
  look.title = "Tracks";
  look.hovered = true;
  look.showAdd = true;
  // Starting from 1 shows that the painter really writes both rectangles.
  RECT collapse{1, 1, 1, 1}, add{1, 1, 1, 1};
  RecordingBackend backend;
  PaintPrimitiveSectionHeader(backend, rect, look, d, &collapse, &add);
  ExpectRect(collapse, 0, 0, S(20, d), S(24, d));
  EXPECT_EQ(add.right, rect.right - S(3, d));
  // The width is the icon with padding on both sides, but at least S(20). At 96 dpi 5 + 11 + 5 =
  // 21 is already wider than 20.
  EXPECT_EQ(add.right - add.left, std::max(S(5, d) + S(11, d) + S(5, d), S(20, d)));
  if (d == 96) {
    EXPECT_EQ(add.right - add.left, 21);
  }
  const auto washes = backend.Of(Op::kWash);
  ASSERT_EQ(washes.size(), 1u);
  // The hover wash ends where the add button begins, so hovering the header does not light up the
  // button.
  EXPECT_EQ(washes[0].rect.right, add.left);
  EXPECT_EQ(backend.Texts("T")[0].rect.left, S(20, d) + S(4, d));
  // Seams only on the edges asked for.
  for (const auto& [top, bottom] : {std::pair{false, false}, {true, false}, {false, true}}) {
    PrimitiveSectionHeaderSpec seams;
    seams.seamTop = top;
    seams.seamBottom = bottom;
    RecordingBackend edges;
    PaintPrimitiveSectionHeader(edges, rect, seams, d, nullptr, nullptr);
    int tops = 0, bottoms = 0;
    for (const auto& call : edges.Of(Op::kFillRect)) {
      // The background is also recorded as a fill, so calls are filtered by the seam colour.
      if (call.color != Colors()[ui::kStrongSeam]) continue;
      // Seams stay one pixel thick at every dpi used here.
      if (call.rect.top == 0 && call.rect.bottom == 1) ++tops;
      if (call.rect.top == S(24, d) - 1 && call.rect.bottom == S(24, d)) ++bottoms;
    }
    EXPECT_EQ(tops, top ? 1 : 0);
    EXPECT_EQ(bottoms, bottom ? 1 : 0);
  }

  look.showAdd = false;
  RecordingBackend noAdd;
  PaintPrimitiveSectionHeader(noAdd, rect, look, d, &collapse, &add);
  // Without the button its rectangle is zeroed, so no old hit area survives, and the wash then
  // covers the full header.
  ExpectRect(add, 0, 0, 0, 0);
  EXPECT_EQ(noAdd.Of(Op::kWash)[0].rect.right, rect.right);

  PrimitiveSectionHeaderSpec labelled;
  labelled.showAdd = true;
  labelled.addLabel = "Add";
  labelled.addHovered = true;
  RecordingBackend withLabel;
  PaintPrimitiveSectionHeader(withLabel, rect, labelled, d, nullptr, &add);
  // At 96 dpi: 5 + 11 + 3 + 3 characters of 6 + 5 = 42. The gap after the icon is 3 here, not the
  // 5 used when there is no label.
  EXPECT_EQ(add.right - add.left, S(5, d) + S(11, d) + S(3, d) + 3 * 6 + S(5, d));
  EXPECT_EQ(withLabel.Texts("Add")[0].color, Colors()[ui::kText]);
  const auto icons = withLabel.Of(Op::kIcon);
  ASSERT_FALSE(icons.empty());
  EXPECT_EQ(icons[0].b, 3001);
  EXPECT_EQ(icons[0].a, S(11, d));
  EXPECT_EQ(icons[0].x1, add.left + S(5, d) + S(11, d) / 2);
  EXPECT_EQ(withLabel.Of(Op::kOutline).size(), 1u);
}

TEST_P(PrimitivePaintersTest, NavigatorRowsIndicatorsAndStateButtons) {
  const int d = dpi();
  const RECT rect{0, 0, S(220, d), S(24, d)};
  PrimitiveNavigatorRowSpec look;
  look.label = "Intro";
  look.indicator = {PrimitiveIndicatorKind::kDot, 0xFF8800};
  look.selected = true;
  // Junk in lock and disable shows that they are cleared when no state buttons appear.
  RECT lock{1, 1, 1, 1}, disable{1, 1, 1, 1}, name{};
  RecordingBackend backend;
  PaintPrimitiveNavigatorRow(backend, rect, look, d, &lock, &disable, &name);
  const auto circles = backend.Of(Op::kCircle);
  // The larger circle is drawn first and the smaller one over it, which leaves a ring around the
  // dot.
  ASSERT_EQ(circles.size(), 2u);  // a ring: selection colour, then the dot's colour
  EXPECT_EQ(circles[0].a, S(11, d));
  EXPECT_EQ(circles[0].color, Colors()[ui::kSelectionOutline]);
  EXPECT_EQ(circles[1].a, S(7, d));
  EXPECT_EQ(circles[1].color, 0xFF8800u);
  ExpectRect(lock, 0, 0, 0, 0);
  ExpectRect(disable, 0, 0, 0, 0);
  // At 96 dpi the name runs from 8 + 14 + 6 = 28 to 220 - 10 = 210.
  EXPECT_EQ(name.left, S(8, d) + S(14, d) + S(6, d));
  EXPECT_EQ(name.right, rect.right - S(10, d));
  EXPECT_EQ(backend.Texts("Intro")[0].role, ui::BackendFontRole::kEmphasis);
  EXPECT_EQ(backend.Of(Op::kWash).size(), 1u);  // selected alone washes the row

  look.selected = false;
  look.hovered = true;
  look.showStateButtons = true;
  look.locked = true;
  look.secondaryText = "3";
  RecordingBackend buttons;
  PaintPrimitiveNavigatorRow(buttons, rect, look, d, &lock, &disable, &name);
  // The square is the row height less S(4), held between S(16) and S(20); at 96 dpi 24 - 4 = 20
  // meets the upper limit.
  const int side = std::min(std::max(S(24, d) - S(4, d), S(16, d)), S(20, d));
  EXPECT_EQ(disable.right, rect.right - S(10, d));
  EXPECT_EQ(disable.right - disable.left, side);
  // Laid out from the right: at 96 dpi disable spans 190 to 210, lock 167 to 187, and the name
  // stops at 164.
  EXPECT_EQ(lock.right, disable.left - S(3, d));
  EXPECT_TRUE(buttons.Texts("3").empty());  // dropped while state buttons show
  EXPECT_EQ(buttons.Texts("Intro")[0].rect.right, lock.left - S(3, d));
  // The state buttons are icons centred in their squares, without their fallback letters.
  EXPECT_TRUE(buttons.Texts("L").empty());
  EXPECT_TRUE(buttons.Texts("D").empty());
  const auto icons = buttons.Of(Op::kIcon);
  ASSERT_EQ(icons.size(), 2u);
  // The disable icon is drawn before the lock icon, so the order of the list is relied on here.
  EXPECT_EQ(icons[0].b, 3020);
  EXPECT_EQ(icons[0].x1, (disable.left + disable.right) / 2);
  EXPECT_EQ(icons[1].b, 3018);
  EXPECT_EQ(icons[1].x1, (lock.left + lock.right) / 2);

  // showStateButtons stays on, yet clearing both hover and lock hides the buttons, and the
  // secondary text comes back.
  look.hovered = false;
  look.locked = false;
  look.seamBottom = true;
  RecordingBackend secondary;
  PaintPrimitiveNavigatorRow(secondary, rect, look, d, &lock, &disable, &name);
  ExpectRect(lock, 0, 0, 0, 0);
  EXPECT_TRUE(secondary.Of(Op::kWash).empty());
  // The seam is the last fill, so it lies over the row background.
  const auto seam = secondary.Of(Op::kFillRect).back();
  ExpectRect(seam.rect, 0, S(24, d) - 1, S(220, d), S(24, d));
  EXPECT_EQ(seam.color, Colors()[ui::kSeam]);
  const auto three = secondary.Texts("3");
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].rect.right, rect.right - S(10, d));
  // The text box includes a gap before the text: at 96 dpi 210 - 6 - 8 = 196.
  EXPECT_EQ(three[0].rect.left, rect.right - S(10, d) - 6 - S(8, d));
}

TEST_P(PrimitivePaintersTest, TabRowStopsWhereTabsNoLongerFit) {
  const int d = dpi();
  const PrimitiveTabItemSpec tabs[] = {
      {"Events", false, true, false},
      {"Hidden", false, false, true},
      {"Tracks", true, false, false},
      {"Markers", false, false, false},
  };
  // Six characters of 8 plus padding on both sides, 72 at 96 dpi. The row below is exactly two
  // tabs wide.
  const int width = 6 * 8 + 2 * S(12, d);
  RECT rects[5];
  for (RECT& r : rects) r = RECT{9, 9, 9, 9};
  RecordingBackend backend;
  PaintPrimitiveTabRow(backend, RECT{0, 0, 2 * width, S(28, d)}, {tabs, 4}, d, rects, 5);
  ExpectRect(rects[0], 0, 0, width, S(28, d));
  // A hidden tab gets an empty rectangle and takes no room, so Tracks follows directly after
  // Events.
  ExpectRect(rects[1], 0, 0, 0, 0);
  ExpectRect(rects[2], width, 0, 2 * width, S(28, d));
  // Markers no longer fits and is cleared, as is the fifth slot, which has no tab at all.
  ExpectRect(rects[3], 0, 0, 0, 0);
  ExpectRect(rects[4], 0, 0, 0, 0);
  // One tab alone is underlined, inset by S(4) at both ends.
  const auto lines = backend.Of(Op::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x1, S(4, d));
  EXPECT_EQ(lines[0].x2, width - S(4, d));
  EXPECT_EQ(backend.Texts("Events")[0].role, ui::BackendFontRole::kEmphasis);
  EXPECT_EQ(backend.Texts("Tracks")[0].color, Colors()[ui::kText]);
  // Tabs past the caller's capacity are drawn but never written beyond it.
  RECT two[3];
  for (RECT& r : two) r = RECT{9, 9, 9, 9};
  RecordingBackend fewer;
  PaintPrimitiveTabRow(fewer, RECT{0, 0, 2 * width, S(28, d)}, {tabs, 4}, d, two, 2);
  ExpectRect(two[0], 0, 0, width, S(28, d));
  ExpectRect(two[1], 0, 0, 0, 0);
  // The third element lies past the capacity of 2 that was passed and must keep its marker values.
  ExpectRect(two[2], 9, 9, 9, 9);
  EXPECT_EQ(fewer.Texts("Tracks").size(), 1u);
}

TEST_P(PrimitivePaintersTest, IndicatorsDrawTheirFigures) {
  const int d = dpi();
  const RECT slot{0, 0, S(14, d), S(24, d)};
  RecordingBackend bar;
  PaintPrimitiveIndicator(bar, slot, {PrimitiveIndicatorKind::kBar, 1}, d);
  // The bar is a single fill, S(5) wide and S(12) high, whatever the height of the slot.
  ASSERT_EQ(bar.calls.size(), 1u);
  EXPECT_EQ(bar.calls[0].rect.right - bar.calls[0].rect.left, S(5, d));
  EXPECT_EQ(bar.calls[0].rect.bottom - bar.calls[0].rect.top, S(12, d));
  RecordingBackend triangle;
  PaintPrimitiveIndicator(triangle, slot, {PrimitiveIndicatorKind::kTriangle, 1}, d);
  // The triangle is built from stacked strips, one call each: at 96 dpi eight of them, narrowing
  // from 8 pixels to 1.
  ASSERT_EQ(triangle.calls.size(), static_cast<size_t>(S(8, d)));
  EXPECT_EQ(triangle.calls[0].rect.right - triangle.calls[0].rect.left, S(8, d));
  EXPECT_EQ(triangle.calls.back().rect.right - triangle.calls.back().rect.left, 1);
  const std::pair<PrimitiveIndicatorKind, const char*> glyphs[] = {
      {PrimitiveIndicatorKind::kArrow, "\xE2\x96\xB8"},
      {PrimitiveIndicatorKind::kLock, "L"},
      {PrimitiveIndicatorKind::kBlocked, "\xE2\x8A\x98"},
  };
  for (const auto& [kind, text] : glyphs) {
    RecordingBackend backend;
    PaintPrimitiveIndicator(backend, slot, {kind, 1}, d);
    // Painted directly, these kinds come out as text. Inside a pill the lock leaves no such
    // letter, as the pill test above checks.
    ASSERT_EQ(backend.Texts(text).size(), 1u);
  }
  RecordingBackend none;
  // A value outside the enumeration draws nothing and is not treated as some default figure.
  PaintPrimitiveIndicator(none, slot, {static_cast<PrimitiveIndicatorKind>(9), 1}, d);
  EXPECT_TRUE(none.calls.empty());
}

// Scales of 100, 150 and 200 percent. At 144 dpi odd distances end in a half, so rounding mistakes
// show there.
INSTANTIATE_TEST_SUITE_P(Dpi, PrimitivePaintersTest, ::testing::Values(96, 144, 192));

// The strip count is 8 scaled by dpi: (40 + 48) / 96 is 0 at 5 dpi and (48 + 48) / 96 is 1 at 6,
// so 6 is the first value at which a strip is drawn. One backend serves both calls, since the
// first must record nothing.
TEST(PrimitivePaintersSmallDpiTest, TriangleNeedsSixDpi) {
  RecordingBackend backend;
  PaintPrimitiveIndicator(backend, RECT{0, 0, 14, 24}, {PrimitiveIndicatorKind::kTriangle, 1}, 5);
  EXPECT_TRUE(backend.calls.empty());
  PaintPrimitiveIndicator(backend, RECT{0, 0, 14, 24}, {PrimitiveIndicatorKind::kTriangle, 1}, 6);
  EXPECT_FALSE(backend.calls.empty());
}

}  // namespace
}  // namespace vlt3
