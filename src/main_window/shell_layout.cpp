/*
 * Computes the rectangles of the window's panes, ribbons, tab strips, buttons and dividers from
 * the client area, the layout preferences and the DPI. It keeps no state: BuildShellRects comes
 * first, and the ribbon and divider builders take its result. Pane widths are settled in logical
 * units and scaled afterwards, while measured text widths and ribbon heights arrive in device
 * pixels. Reveal values from 0 to 1 let the same code lay out a pane that is sliding in or out.
 */
#include "main_window/shell_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

constexpr RECT kEmpty{0, 0, 0, 0};

// The negated test also sends NaN to 0, which a plain "value <= 0" would let through.
float Clamp01(float value) {
  if (!(value > 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

// Nearest integer, halves away from zero.
int RoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

// One column or block: the ribbon at its top, the view below, the tab strip under both.
void SplitBlock(int left, int top, int right, int tabTop, int bottom, int ribbonHeight, RECT& area,
                RECT& ribbon, RECT& view, RECT& tabs) {
  // In a block too short for its ribbon, the ribbon is cut at the tab strip and the view gets zero
  // height, so the parts do not overlap.
  area = RECT{left, top, right, tabTop};
  ribbon = RECT{left, top, right, std::min(top + ribbonHeight, tabTop)};
  view = RECT{left, ribbon.bottom, right, tabTop};
  tabs = RECT{left, tabTop, right, bottom};
}

}  // namespace

// Lengths are given for 96 DPI: 10 becomes 15 at 144 DPI.
int ScaleShellLength(int n, int dpi) { return ui::MulDiv(n, dpi, 96); }

// The inverse of ScaleShellLength; a DPI of 0 or less returns the width unscaled and so avoids a
// division by zero.
int ShellLogicalWidth(int clientWidth, int dpi) {
  return dpi > 0 ? ui::MulDiv(clientWidth, 96, dpi) : clientWidth;
}

bool IsRectNonEmpty(const RECT& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

// Right and bottom edges are exclusive, so a point on the edge shared by two neighbours belongs to
// one of them.
bool RectContains(const RECT& rect, POINT point) {
  return IsRectNonEmpty(rect) && point.x >= rect.left && point.x < rect.right &&
         point.y >= rect.top && point.y < rect.bottom;
}

// Fits both panes around the minimum centre width. The side pane is limited first, against the
// navigator's stored width; the navigator is then limited against the side width just settled.
// Minimum widths win over the centre, so a very narrow window squeezes the centre. Without a
// logical width only the fixed limits apply.
ShellPaneWidths ResolveShellPaneWidths(const MainWindowLayoutPrefs& prefs, int logicalWidth) {
  ShellPaneWidths widths;
  int navigatorMax = kNavigatorMaxWidth;
  if (logicalWidth > 0) {
    int navigatorCost =
        prefs.navigatorVisible ? std::max(prefs.navigatorWidth, 0) + kShellPaneGap : 0;
    int sideMax = std::clamp(logicalWidth - kShellCenterMinWidth - navigatorCost, kSidePaneMinWidth,
                             kSidePaneMaxWidth);
    widths.side = prefs.sidePaneWidth < kSidePaneMinWidth ? kSidePaneMinWidth
                                                          : std::min(prefs.sidePaneWidth, sideMax);
    int sideCost = prefs.sidePaneVisible ? widths.side + kShellPaneGap : 0;
    navigatorMax = std::clamp(logicalWidth - kShellCenterMinWidth - sideCost, kNavigatorMinWidth,
                              kNavigatorMaxWidth);
  } else {
    widths.side = std::clamp(prefs.sidePaneWidth, kSidePaneMinWidth, kSidePaneMaxWidth);
  }
  widths.navigator = prefs.navigatorWidth < kNavigatorMinWidth
                         ? kNavigatorMinWidth
                         : std::min(prefs.navigatorWidth, navigatorMax);
  return widths;
}

// Mode 2 forces portrait and mode 0 decides by shape, where a square counts as landscape. Other
// modes give landscape, as does an empty client area.
bool IsShellPortrait(const RECT& client, const MainWindowLayoutPrefs& prefs) {
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return false;
  return prefs.layoutMode == 2 || (prefs.layoutMode == 0 && height > width);
}

// Takes the status bar off the bottom, insets the rest as content, then places the panes beside
// the main area in landscape or below it in portrait. Rectangles not assigned on the chosen path
// keep their defaults.
ShellRects BuildShellRects(const RECT& client, const MainWindowLayoutPrefs& prefs,
                           float navigatorReveal, float sideReveal, int dpi, int mainRibbonHeight,
                           int sideRibbonHeight) {
  auto s = [dpi](int n) { return ScaleShellLength(n, dpi); };
  ShellRects r;
  r.portrait = IsShellPortrait(client, prefs);

  int statusHeight = 0;
  // A positive mode shows the bar, zero hides it, and a negative one shows it in landscape only.
  if (prefs.statusBarMode > 0) {
    statusHeight = s(kShellStatusBarHeight);
  } else if (prefs.statusBarMode < 0) {
    statusHeight = r.portrait ? 0 : s(kShellStatusBarHeight);
  }
  if (statusHeight > 0) {
    r.statusBar = RECT{client.left, client.bottom - statusHeight, client.right, client.bottom};
  }
  r.content = RECT{client.left + s(kShellPadding), client.top + s(kShellPadding),
                   client.right - s(kShellPadding),
                   client.bottom - statusHeight - (statusHeight > 0 ? s(1) : s(kShellPadding))};

  const RECT& c = r.content;
  const int row = s(kShellRibbonRowHeight);
  // A ribbon is at least one row high, even when the caller passes 0 as its height.
  const int mainHeight = std::max(mainRibbonHeight, row);
  const int sideHeight = std::max(sideRibbonHeight, row);
  const float a = Clamp01(navigatorReveal);
  const float b = Clamp01(sideReveal);

  if (!r.portrait) {
    ShellPaneWidths widths =
        ResolveShellPaneWidths(prefs, ShellLogicalWidth(client.right - client.left, dpi));
    // A pane 240 pixels wide at reveal 0.5 takes 120, and its gap shrinks by the same factor. A
    // pane that rounds to 0 also drops its gap, so the main area reaches the content edge.
    const int np = RoundHalfAway(static_cast<double>(s(widths.navigator)) * a);
    const int sp = RoundHalfAway(static_cast<double>(s(widths.side)) * b);
    const int navigatorGap = np > 0 ? RoundHalfAway(a * static_cast<double>(s(kShellPaneGap))) : 0;
    const int sideGap = sp > 0 ? RoundHalfAway(b * static_cast<double>(s(kShellPaneGap))) : 0;
    // Both columns share this line, which keeps their tab strips level; the lower bound stops the
    // strip from rising above the content.
    const int tabTop = std::max(c.bottom - s(kShellTabStripHeight), c.top);
    r.navigator = RECT{c.left, c.top, c.left + np, c.bottom};
    SplitBlock(c.left + np + navigatorGap, c.top, c.right - sp - sideGap, tabTop, c.bottom,
               mainHeight, r.mainArea, r.mainRibbon, r.mainView, r.mainTabStrip);
    SplitBlock(c.right - sp, c.top, c.right, tabTop, c.bottom, sideHeight, r.sidePane, r.sideRibbon,
               r.sideView, r.sideTabStrip);
    return r;
  }

  const int gap = s(kShellPaneGap);
  const int cw = std::max<int>(c.right - c.left, 0);
  const int ch = std::max<int>(c.bottom - c.top, 0);
  // The lower row opens as far as the more revealed pane, so hiding one pane does not shrink the
  // row under the other.
  const float m = std::max(a, b);
  int mainBottom = c.bottom;
  int lowerTop = c.bottom;
  int navigatorWidth = 0;
  int horizontalGap = 0;
  if (m > 0.0f) {
    const int vg = std::min(RoundHalfAway(m * static_cast<double>(gap)), ch);
    const double split = std::clamp(prefs.portraitPaneSplit, kPortraitSplitMin, kPortraitSplitMax);
    // The split is in thousandths of the height left after the gap: 1008 high with a gap of 8,
    // full reveal and an in-range split of 500 gives a lower row of 500.
    const int lowerHeight = RoundHalfAway((ch - vg) * static_cast<double>(m) * split / 1000.0);
    lowerTop = c.bottom - lowerHeight;
    mainBottom = lowerTop - vg;
    // The gap between the lower panes follows the less revealed one, so it is gone when either
    // pane is hidden.
    horizontalGap = std::min(RoundHalfAway(std::min(a, b) * static_cast<double>(gap)), cw);
    const double f =
        std::clamp(prefs.portraitColumnSplit, kPortraitSplitMin, kPortraitSplitMax) / 1000.0;
    // Each pane's share is weighted by its reveal. With f = 0.5, both fully shown gives the
    // navigator half; a side reveal of 0.5 gives it 0.5 / (0.25 + 0.5), two thirds; a hidden side
    // pane leaves it the full width.
    const double navigatorShare = a * f;
    const double denominator = (1.0 - f) * b + navigatorShare;
    navigatorWidth =
        denominator > 0.0 ? RoundHalfAway((cw - horizontalGap) * navigatorShare / denominator) : 0;
  }
  r.navigator = a > 0.0f ? RECT{c.left, lowerTop, c.left + navigatorWidth, c.bottom} : kEmpty;
  const RECT side = b > 0.0f && m > 0.0f
                        ? RECT{c.left + navigatorWidth + horizontalGap, lowerTop, c.right, c.bottom}
                        : kEmpty;

  const int tabTop = std::max<int>(mainBottom - s(kShellTabStripHeight), c.top);
  SplitBlock(c.left, c.top, c.right, tabTop, mainBottom, mainHeight, r.mainArea, r.mainRibbon,
             r.mainView, r.mainTabStrip);
  if (IsRectNonEmpty(side)) {
    const int sideTabTop = std::max(c.bottom - s(kShellTabStripHeight), side.top);
    SplitBlock(side.left, side.top, side.right, sideTabTop, c.bottom, sideHeight, r.sidePane,
               r.sideRibbon, r.sideView, r.sideTabStrip);
  }
  return r;
}

// Divides the main ribbon's first row among the navigator's expand button and identity, the pills
// and the side pane's expand pill. The navigator part is placed first, because the side pill
// appears only if it fits in what remains. An empty ribbon yields an empty layout.
MainRibbonShellLayout BuildMainRibbonShellLayout(const ShellRects& rects, int dpi,
                                                 bool navigatorCollapsed, bool sideCollapsed,
                                                 int identityWidth, int sidePillWidth,
                                                 bool compact) {
  auto s = [dpi](int n) { return ScaleShellLength(n, dpi); };
  MainRibbonShellLayout layout;
  const RECT& R = rects.mainRibbon;
  if (!IsRectNonEmpty(R)) return layout;
  const int buttonWidth = s(kShellAffordanceButtonWidth);
  const int rowTop = R.top + 1;
  const int rowBottom = std::min(R.bottom, R.top + s(kShellRibbonRowHeight));
  const bool rowFits = rowBottom > rowTop;
  int pillsLeft = R.left + 1;
  int pillsRight = R.right - 1;

  if (navigatorCollapsed) {
    int width = identityWidth > 0 ? identityWidth : s(kShellIdentityMinWidth);
    if (compact) {
      // Compact mode narrows the identity until the side pill just fits. In a 400-wide ribbon at
      // left 0, with a button of 32, a pill of 90 and padding of 8, the identity is capped at 268:
      // it ends at 301, and 301 + 8 meets the pill's left edge at 309.
      const int sideCost = sideCollapsed ? sidePillWidth + s(kShellPadding) : 0;
      width = std::min(width, std::max<int>(0, (R.right - R.left) - 2 - buttonWidth - sideCost));
    }
    layout.navigatorExpandButton = RECT{R.left + 1, rowTop, R.left + 1 + buttonWidth, rowBottom};
    layout.navigatorIdentity = RECT{layout.navigatorExpandButton.right, rowTop,
                                    layout.navigatorExpandButton.right + width, rowBottom};
    // The combined hit area is set only when button, row and identity all have size; otherwise the
    // pills keep the full left side.
    if (buttonWidth > 0 && rowFits && width > 0) {
      layout.navigatorExpand = RECT{R.left + 1, rowTop, layout.navigatorIdentity.right, rowBottom};
      pillsLeft = layout.navigatorExpand.right;
    }
  }
  if (sideCollapsed && sidePillWidth > 0 && rowFits) {
    RECT pill{R.right - 1 - sidePillWidth, rowTop, R.right - 1, rowBottom};
    // Equality still leaves the padding; a strict test would drop the pill whenever the compact
    // identity was narrowed to make room for it.
    if (pillsLeft + s(kShellPadding) <= pill.left) {
      layout.sideExpand = pill;
      pillsRight = pill.left - s(kShellPadding);
    }
  }

  layout.pillRow = RECT{pillsLeft, R.top, pillsRight, R.bottom};
  layout.ribbonBounds = RECT{R.left + 1, R.top, R.right, R.bottom};
  if (compact && IsRectNonEmpty(layout.navigatorExpand)) {
    // Compact pills move below the identity row and regain the full width. The limit at the
    // ribbon's bottom makes their row empty, not inverted, when the ribbon has just one row.
    const int top = std::min(R.top + 1 + s(kShellRibbonRowHeight), R.bottom);
    layout.pillRow = RECT{R.left + 1, top, R.right - 1, R.bottom};
    layout.ribbonBounds.top = top;
  }
  return layout;
}

RECT BuildSideCollapseButtonRect(const RECT& sideRibbon, int dpi) {
  if (!IsRectNonEmpty(sideRibbon)) return kEmpty;
  return RECT{
      sideRibbon.right - 1 - ScaleShellLength(kShellAffordanceButtonWidth, dpi), sideRibbon.top + 1,
      sideRibbon.right - 1,
      std::min(sideRibbon.top + ScaleShellLength(kShellRibbonRowHeight, dpi), sideRibbon.bottom)};
}

int SideExpandPillWidth(int captionWidth, int dpi) {
  auto s = [dpi](int n) { return ScaleShellLength(n, dpi); };
  // The caption is already in device pixels, so only the fixed parts are scaled. At 96 DPI they
  // add up to 46, and a caption of 60 needs 106 unless the minimum is larger.
  return std::max(s(kShellSidePillMinWidth), 2 * s(10) + s(6) + s(16) + s(4) + captionWidth);
}

// The title stands against name and time together, and a missing time also drops the gap before
// it. At 96 DPI, a title of 80, a name of 70 and a time of 40 give max(80, 118) + 24 = 142.
int NavigatorIdentityWidth(int titleWidth, int nameWidth, int timeWidth, int dpi, int* full) {
  auto s = [dpi](int n) { return ScaleShellLength(n, dpi); };
  const int width =
      std::max(titleWidth, nameWidth + (timeWidth > 0 ? s(8) + timeWidth : 0)) + 2 * s(12);
  // The optional output receives the width before the upper limit, so a caller can tell how much
  // room the whole text needs.
  if (full) *full = std::max(width, s(kShellIdentityMinWidth));
  // std::clamp requires ordered bounds; the inner max keeps them so even if the maximum were below
  // the minimum.
  return std::clamp(width, s(kShellIdentityMinWidth),
                    std::max(s(kShellIdentityMinWidth), s(kShellIdentityMaxWidth)));
}

// Gives the landscape drag strips, centred on the gaps beside the main area and as high as the
// content. In portrait, or for a pane that is not fully shown, the strip stays empty.
PaneDividerRects BuildPaneDividerRects(const ShellRects& rects, int dpi, bool navigatorFullyShown,
                                       bool sideFullyShown) {
  PaneDividerRects dividers;
  if (rects.portrait) return dividers;
  const int minimum = ScaleShellLength(kShellPaneGap, dpi);
  auto between = [&](int left, int right) {
    const int cx = (left + right) / 2;
    // The strip is widened around the centre when the gap is narrower than the minimum: edges at
    // 300 and 304 with a minimum of 8 give 298 to 306.
    const int half = std::max(right - left, minimum) / 2;
    RECT divider{cx - half, rects.content.top, cx + half, rects.content.bottom};
    return IsRectNonEmpty(divider) ? divider : kEmpty;
  };
  if (navigatorFullyShown) dividers.navigator = between(rects.navigator.right, rects.mainArea.left);
  if (sideFullyShown) dividers.side = between(rects.mainArea.right, rects.sidePane.left);
  return dividers;
}

PortraitDividerRects BuildPortraitDividerRects(const ShellRects& rects, int dpi,
                                               bool navigatorFullyShown, bool sideFullyShown,
                                               bool animating) {
  PortraitDividerRects dividers;
  if (!rects.portrait) return dividers;
  const RECT& c = rects.content;
  const int minimum = ScaleShellLength(kShellPaneGap, dpi);
  // The extents are set before the early return, so they are available during an animation too.
  // The floor of 1 keeps them usable as divisors when the content is tiny.
  dividers.rowExtent = std::max<int>(c.bottom - c.top - minimum, 1);
  dividers.columnExtent = std::max<int>(c.right - c.left - minimum, 1);
  if (animating || (!navigatorFullyShown && !sideFullyShown)) return dividers;

  // Both lower panes start at the same height, so whichever is fully shown can supply the row
  // divider's lower edge.
  const RECT& lower = navigatorFullyShown ? rects.navigator : rects.sidePane;
  if (IsRectNonEmpty(lower)) {
    const int upper = rects.mainTabStrip.bottom;
    const int half = std::max<int>(lower.top - upper, minimum) / 2;
    const int cy = (upper + lower.top) / 2;
    dividers.row = RECT{c.left, cy - half, c.right, cy + half};
  }
  // A column divider needs two visible neighbours. It starts at the navigator's top so that it
  // does not run up into the main area.
  if (navigatorFullyShown && sideFullyShown && IsRectNonEmpty(rects.navigator) &&
      IsRectNonEmpty(rects.sidePane)) {
    const int half = std::max<int>(rects.sidePane.left - rects.navigator.right, minimum) / 2;
    const int cx = (rects.navigator.right + rects.sidePane.left) / 2;
    dividers.column = RECT{cx - half, rects.navigator.top, cx + half, c.bottom};
  }
  return dividers;
}

}  // namespace vlt3
