/*
 * Checks how two touching surfaces settle who draws their shared boundary, where an edge band
 * falls inside a rectangle, and which colour seams and outlines get. The first two tests compare
 * plain return values. The last one draws into a recording backend, so it reads back rectangles
 * and colours from the recorded calls instead of from pixels.
 */
#include "ui/seams.h"

#include <gtest/gtest.h>

#include "support/recording_backend.h"

namespace vlt3::ui {
namespace {

using test::RecordingBackend;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(SeamsTest, StrongerSeamWinsTiesGoToTheFirst) {
  struct Case {
    SeamSpec first;
    SeamSpec second;
    // 1 or 2 names the spec that draws the boundary, and 0 means neither does. In the fourth row
    // the false flag takes the selection seam out and kNone cannot own, so nobody draws.
    int owner;
    SeamKind kind;
  };
  const Case cases[] = {
      {{SeamKind::kStrong, true}, {SeamKind::kStrong, true}, 1, SeamKind::kStrong},
      {{SeamKind::kStrong, true}, {SeamKind::kHover, true}, 2, SeamKind::kHover},
      {{SeamKind::kFocus, true}, {SeamKind::kHover, true}, 1, SeamKind::kFocus},
      {{SeamKind::kSelection, false}, {SeamKind::kNone, true}, 0, SeamKind::kNone},
      {{SeamKind::kNone, true}, {SeamKind::kPlain, true}, 2, SeamKind::kPlain},
      {{SeamKind::kPlain, true}, {SeamKind::kFocus, false}, 1, SeamKind::kPlain},
      {{static_cast<SeamKind>(9), true}, {SeamKind::kPlain, true}, 2, SeamKind::kPlain},
  };
  for (const Case& c : cases) {
    const ResolvedSeam seam = ResolveBoundary(c.first, c.second);
    EXPECT_EQ(seam.owner, c.owner);
    EXPECT_EQ(seam.kind, c.kind);
  }
}

TEST(SeamsTest, EdgeBandsAndScaledOutlines) {
  const RECT r{0, 0, 10, 3};
  // A band thicker than the rectangle is cut to it: 5 on a height of 3 covers the full height.
  // Zero thickness or an empty rectangle gives all zeros.
  EXPECT_TRUE(SameRect(EdgeRect(r, SurfaceEdge::kTop, 5), RECT{0, 0, 10, 3}));
  EXPECT_TRUE(SameRect(EdgeRect(r, SurfaceEdge::kBottom, 1), RECT{0, 2, 10, 3}));
  EXPECT_TRUE(SameRect(EdgeRect(r, SurfaceEdge::kLeft, 2), RECT{0, 0, 2, 3}));
  EXPECT_TRUE(SameRect(EdgeRect(r, SurfaceEdge::kRight, 20), RECT{0, 0, 10, 3}));
  EXPECT_TRUE(SameRect(EdgeRect(r, SurfaceEdge::kTop, 0), RECT{0, 0, 0, 0}));
  EXPECT_TRUE(SameRect(EdgeRect(RECT{5, 5, 5, 9}, SurfaceEdge::kTop, 1), RECT{0, 0, 0, 0}));
  // 1 at 144 DPI is 1.5 and rounds up to 2. A DPI of 0 leaves the width unscaled, and a width of 0
  // stays 0.
  EXPECT_EQ(ScaledOutlinePx(144, 1), 2);
  EXPECT_EQ(ScaledOutlinePx(96, 1), 1);
  EXPECT_EQ(ScaledOutlinePx(0, 2), 2);
  EXPECT_EQ(ScaledOutlinePx(48, 1), 1);
  EXPECT_EQ(ScaledOutlinePx(192, 0), 0);
}

TEST(SeamsTest, SeamsAndOutlinesDrawInTheirKindsColour) {
  ThemeColors colors;
  SetDarkPalette(colors);
  // 7 has no colour of its own and falls back to kSeam.
  const int kinds[] = {0, 1, 2, 3, 4, 5, 7};
  const ColorWord expected[] = {0,
                                colors[kSeam],
                                colors[kStrongSeam],
                                colors[kHoverOutline],
                                colors[kSelectionOutline],
                                colors[kFocusOutline],
                                colors[kSeam]};
  for (int i = 0; i < 7; ++i) {
    RecordingBackend backend;
    const SeamKind kind = static_cast<SeamKind>(kinds[i]);
    DrawSeam(backend, RECT{0, 0, 50, 20}, SurfaceEdge::kBottom, colors, kind, 2);
    DrawOutline(backend, RECT{0, 0, 50, 20}, colors, kind, 144, 1);
    if (kinds[i] == 0) {
      EXPECT_TRUE(backend.calls.empty());
      continue;
    }
    ASSERT_EQ(backend.calls.size(), 2u);
    // Two pixels at the bottom of a height of 20 start at 18.
    EXPECT_TRUE(SameRect(backend.calls[0].rect, RECT{0, 18, 50, 20}));
    EXPECT_EQ(backend.calls[0].color, expected[i]);
    EXPECT_EQ(backend.calls[1].op, RecordingBackend::Op::kOutline);
    EXPECT_EQ(backend.calls[1].a, 2);
    EXPECT_EQ(backend.calls[1].color, expected[i]);
  }
  RecordingBackend invalid;
  invalid.valid = false;
  DrawSeam(invalid, RECT{0, 0, 5, 5}, SurfaceEdge::kTop, colors, SeamKind::kStrong, 1);
  EXPECT_TRUE(invalid.calls.empty());
}

}  // namespace
}  // namespace vlt3::ui
