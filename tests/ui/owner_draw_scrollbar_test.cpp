/*
 * Checks the geometry and painting of a scrollbar drawn by the program itself. Layout turns a
 * visible fraction and a scroll fraction into a thumb rectangle, helpers convert between
 * fractions, pixel offsets and pointer positions, and the painter draws from that layout.
 * Out-of-range input is expected to be clamped throughout. Painting is checked through a backend
 * that records its calls.
 */
#include "ui/owner_draw_scrollbar.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/recording_backend.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

using test::RecordingBackend;
constexpr auto kVertical = OwnerDrawScrollbarOrientation::kVertical;
constexpr auto kHorizontal = OwnerDrawScrollbarOrientation::kHorizontal;

TEST(OwnerDrawScrollbarTest, ThumbLengthAndPosition) {
  struct Case {
    RECT track;
    OwnerDrawScrollbarOrientation orientation;
    double visible;
    double scroll;
    int dpi;
    RECT thumb;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The thumb is at least 20 pixels long at 96 dpi and 30 at 144, so a visible share of 0.05 on a
  // 100-pixel track still gives 20. Scroll moves it over the remaining length: half visible at
  // half scroll has 50 pixels of travel and starts at 25. A track shorter than the minimum is
  // filled, and not-a-number counts as 0.
  const Case cases[] = {
      {{0, 0, 10, 100}, kVertical, 0.05, 0.0, 96, {0, 0, 10, 20}},
      {{0, 0, 10, 100}, kVertical, 0.05, 1.0, 96, {0, 80, 10, 100}},
      {{0, 0, 10, 100}, kVertical, 0.05, 1.0, 144, {0, 70, 10, 100}},
      {{0, 0, 10, 100}, kVertical, 0.5, 0.5, 96, {0, 25, 10, 75}},
      {{0, 0, 10, 100}, kVertical, 2.0, 0.3, 96, {0, 0, 10, 100}},
      {{0, 0, 10, 12}, kVertical, 0.1, 0.5, 96, {0, 0, 10, 12}},
      {{5, 90, 205, 100}, kHorizontal, 0.25, 1.0, 96, {155, 90, 205, 100}},
      {{0, 0, 10, 100}, kVertical, nan, nan, 96, {0, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    const OwnerDrawScrollbarLayout layout =
        LayoutOwnerDrawScrollbar(c.track, c.orientation, c.visible, c.scroll, c.dpi);
    EXPECT_EQ(layout.thumb.left, c.thumb.left);
    EXPECT_EQ(layout.thumb.top, c.thumb.top);
    EXPECT_EQ(layout.thumb.right, c.thumb.right);
    EXPECT_EQ(layout.thumb.bottom, c.thumb.bottom);
  }
  // A track without width gets an empty thumb, not one 50 pixels long.
  const OwnerDrawScrollbarLayout none =
      LayoutOwnerDrawScrollbar(RECT{0, 0, 0, 100}, kVertical, 0.5, 0.5, 96);
  EXPECT_EQ(none.thumb.bottom, 0);
}

TEST(OwnerDrawScrollbarTest, OffsetsFractionsAndPointer) {
  // 0.5 * 7 = 3.5 rounds up to 4.
  EXPECT_EQ(OwnerDrawScrollbarOffsetFromFraction(0.5, 7), 4);
  EXPECT_EQ(OwnerDrawScrollbarOffsetFromFraction(2.0, 7), 7);
  EXPECT_EQ(OwnerDrawScrollbarOffsetFromFraction(0.5, 0), 0);
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarFractionFromOffset(3, 6), 0.5);
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarFractionFromOffset(-3, 6), 0.0);
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarFractionFromOffset(9, 6), 1.0);
  const RECT track{0, 0, 10, 100};
  EXPECT_EQ(OwnerDrawScrollbarOverflow(track, kVertical, 250), 150);
  // Content smaller than the track has no overflow; the result never drops to -5.
  EXPECT_EQ(OwnerDrawScrollbarOverflow(track, kHorizontal, 5), 0);
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarVisibleFraction(track, kVertical, 400), 0.25);
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarVisibleFraction(track, kVertical, 0), 0.0);
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarVisibleFraction(track, kVertical, 50), 1.0);

  const RECT thumb{0, 0, 10, 20};
  // The last argument is where the thumb was grabbed. The thumb can travel 100 - 20 = 80 pixels,
  // and (45 - 5) / 80 = 0.5.
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarFractionFromPointer(track, thumb, kVertical, {5, 45}, 5), 0.5);
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarFractionFromPointer(track, thumb, kVertical, {5, 2}, 5), 0.0);
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarFractionFromPointer(track, thumb, kVertical, {5, 500}, 5),
                   1.0);
  // A thumb as long as the track has no travel, so the division must be avoided and the result is
  // 0.
  EXPECT_DOUBLE_EQ(
      OwnerDrawScrollbarFractionFromPointer(track, RECT{0, 0, 10, 100}, kVertical, {5, 50}, 0),
      0.0);
  // Subtracting 1000 from the smallest int would overflow in int arithmetic; the answer must still
  // clamp to 0.
  EXPECT_DOUBLE_EQ(OwnerDrawScrollbarFractionFromPointer(
                       track, thumb, kVertical, {0, std::numeric_limits<int>::min()}, 1000),
                   0.0);
}

TEST(OwnerDrawScrollbarTest, PaintsTrackThumbAndWashes) {
  const ThemeColors& colors = ThemeManager::Get().colors;
  const OwnerDrawScrollbarLayout layout =
      LayoutOwnerDrawScrollbar(RECT{0, 0, 10, 100}, kVertical, 0.2, 0.0, 96);
  {
    RecordingBackend backend;
    PaintOwnerDrawScrollbar(backend, layout, {.hovered = true});
    const auto washes = backend.Of(RecordingBackend::Op::kWash);
    // Hovering the bar washes the full track at half the hover level.
    ASSERT_EQ(washes.size(), 1u);
    EXPECT_EQ(washes[0].rect.bottom, 100);
    EXPECT_FLOAT_EQ(washes[0].alpha, colors.hoverLevel / 255.0f * 0.5f);
    const auto fills = backend.Of(RecordingBackend::Op::kFillRect);
    // Order matters: the track is filled first and the thumb over it.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].color, colors[kSurface]);
    EXPECT_EQ(fills[1].color, colors[kStrongSeam]);
  }
  {
    RecordingBackend backend;
    PaintOwnerDrawScrollbar(backend, layout, {.hovered = true, .thumbActive = true});
    const auto washes = backend.Of(RecordingBackend::Op::kWash);
    // An active thumb replaces the track wash with one on its own 20 pixels, at the full level.
    ASSERT_EQ(washes.size(), 1u);
    EXPECT_EQ(washes[0].rect.bottom, 20);
    EXPECT_FLOAT_EQ(washes[0].alpha, colors.hoverLevel / 255.0f);
  }
}

}  // namespace
}  // namespace vlt3::ui
