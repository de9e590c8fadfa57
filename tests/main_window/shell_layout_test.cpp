// The shell's geometry as tables of rectangles: both arrangements at 96 and 192 DPI, the pane
// width limits, collapsed panes, the main ribbon's first row and the dividers.
#include "main_window/shell_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// RECT is the window system's global type: its comparison lives beside it for lookup.
inline bool operator==(const RECT& a, const RECT& b) {
  // All four edges count, so two empty rects at different places are unequal. The tables rely on
  // this: a navigator collapsed in landscape is {5, 5, 5, 671}, a zero-width strip that keeps its
  // place, and would not match kZero.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// gtest picks this up when an EXPECT_EQ on rects fails; without it the message would show the raw
// bytes of the struct instead of its edges.
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace vlt3 {
namespace {

// Expected where a region is absent altogether, as the hidden panes are in portrait. Panes
// collapsed in landscape are expected with zero width at the content's edge instead.
constexpr RECT kZero{0, 0, 0, 0};

// The defaults are Automatic for both settings. For the status bar, -1 shows it in landscape and
// hides it in portrait, 0 hides it and 1 shows it even in portrait. For the arrangement, 0 goes by
// the window's shape, 1 forces landscape and 2 portrait. The other preferences keep the struct's
// own defaults, so the pane widths in the tables depend on those too.
MainWindowLayoutPrefs Prefs(int statusBarMode = -1, int layoutMode = 0) {
  MainWindowLayoutPrefs prefs;
  prefs.statusBarMode = statusBarMode;
  prefs.layoutMode = layoutMode;
  return prefs;
}

// Uses EXPECT rather than ASSERT so that one run reports each region that is off. A wrong edge
// usually moves its neighbours as well, and the whole set shows where the shift began.
void ExpectRects(const ShellRects& got, const ShellRects& want) {
  EXPECT_EQ(got.portrait, want.portrait);
  EXPECT_EQ(got.content, want.content) << "content";
  EXPECT_EQ(got.statusBar, want.statusBar) << "statusBar";
  EXPECT_EQ(got.navigator, want.navigator) << "navigator";
  EXPECT_EQ(got.mainArea, want.mainArea) << "mainArea";
  EXPECT_EQ(got.mainRibbon, want.mainRibbon) << "mainRibbon";
  EXPECT_EQ(got.mainView, want.mainView) << "mainView";
  EXPECT_EQ(got.mainTabStrip, want.mainTabStrip) << "mainTabStrip";
  EXPECT_EQ(got.sidePane, want.sidePane) << "sidePane";
  EXPECT_EQ(got.sideRibbon, want.sideRibbon) << "sideRibbon";
  EXPECT_EQ(got.sideView, want.sideView) << "sideView";
  EXPECT_EQ(got.sideTabStrip, want.sideTabStrip) << "sideTabStrip";
}

struct ShellCase {
  std::string name;
  RECT client;
  MainWindowLayoutPrefs prefs;
  // How far each pane is revealed, from 0 (collapsed) to 1 (fully shown). The gap beside the pane
  // shrinks with it: at 0.5 a navigator of 220 takes 110 and its gap of 10 takes 5, so the main
  // column starts at 5 + 110 + 5 = 120.
  float navigator;
  float side;
  int dpi;
  // The height asked for the main ribbon, in device pixels. One row is the least it gets: 20 at 96
  // DPI still yields a ribbon of 38, from 5 to 43.
  int mainRibbon;
  // Filled by position, so the order of the struct's fields matters: content, status bar,
  // navigator, the four main rects, the four side rects, and the portrait flag last, although
  // ExpectRects compares that flag first.
  ShellRects want;
};

// Landscape traced at 1000 x 700 and 96 DPI: a margin of 5 leaves 990 across. The navigator takes
// 220 and the side pane 300, each with a gap of 10, so the main column gets 990 - 220 - 10 - 10 -
// 300 = 450, from 235 to 685. The tab strips are the last 22 pixels of the content's height, 649
// to 671, and lie below mainArea and sidePane, not inside them.
TEST(ShellLayoutTest, BuildsTheRegionsOfBothArrangements) {
  // Portrait traced at 700 x 1000: the content is 990 high, and less the gap of 10 the two rows
  // share 980, so 490 each. The main block with its tab strip ends at 495 and the lower row starts
  // at 505. Across, 690 - 10 = 680 gives each lower pane 340. A status bar shortens the content to
  // 966 and each row to 478.
  const std::vector<ShellCase> cases = {
      {"landscape at 96 DPI with the default widths narrowed to the minimums",
       RECT{0, 0, 1000, 700}, Prefs(), 1.0f, 1.0f, 96, 38,
       ShellRects{RECT{5, 5, 995, 671}, RECT{0, 672, 1000, 700}, RECT{5, 5, 225, 671},
                  RECT{235, 5, 685, 649}, RECT{235, 5, 685, 43}, RECT{235, 43, 685, 649},
                  RECT{235, 649, 685, 671}, RECT{695, 5, 995, 649}, RECT{695, 5, 995, 43},
                  RECT{695, 43, 995, 649}, RECT{695, 649, 995, 671}, false}},
      {"the same logical size at 192 DPI doubles every length", RECT{0, 0, 2000, 1400}, Prefs(),
       1.0f, 1.0f, 192, 76,
       ShellRects{RECT{10, 10, 1990, 1342}, RECT{0, 1344, 2000, 1400}, RECT{10, 10, 450, 1342},
                  RECT{470, 10, 1370, 1298}, RECT{470, 10, 1370, 86}, RECT{470, 86, 1370, 1298},
                  RECT{470, 1298, 1370, 1342}, RECT{1390, 10, 1990, 1298}, RECT{1390, 10, 1990, 86},
                  RECT{1390, 86, 1990, 1298}, RECT{1390, 1298, 1990, 1342}, false}},
      {"a taller ribbon pushes the view down, a short one counts as one row", RECT{0, 0, 1000, 700},
       Prefs(), 1.0f, 1.0f, 96, 20,
       ShellRects{RECT{5, 5, 995, 671}, RECT{0, 672, 1000, 700}, RECT{5, 5, 225, 671},
                  RECT{235, 5, 685, 649}, RECT{235, 5, 685, 43}, RECT{235, 43, 685, 649},
                  RECT{235, 649, 685, 671}, RECT{695, 5, 995, 649}, RECT{695, 5, 995, 43},
                  RECT{695, 43, 995, 649}, RECT{695, 649, 995, 671}, false}},
      {"both panes collapsed: the main column takes the content", RECT{0, 0, 1000, 700}, Prefs(),
       0.0f, 0.0f, 96, 38,
       ShellRects{RECT{5, 5, 995, 671}, RECT{0, 672, 1000, 700}, RECT{5, 5, 5, 671},
                  RECT{5, 5, 995, 649}, RECT{5, 5, 995, 43}, RECT{5, 43, 995, 649},
                  RECT{5, 649, 995, 671}, RECT{995, 5, 995, 649}, RECT{995, 5, 995, 43},
                  RECT{995, 43, 995, 649}, RECT{995, 649, 995, 671}, false}},
      {"half revealed panes take half their width and half their gap", RECT{0, 0, 1000, 700},
       Prefs(0), 0.5f, 0.5f, 96, 38,
       ShellRects{RECT{5, 5, 995, 695}, kZero, RECT{5, 5, 115, 695}, RECT{120, 5, 840, 673},
                  RECT{120, 5, 840, 43}, RECT{120, 43, 840, 673}, RECT{120, 673, 840, 695},
                  RECT{845, 5, 995, 673}, RECT{845, 5, 995, 43}, RECT{845, 43, 995, 673},
                  RECT{845, 673, 995, 695}, false}},
      {"portrait in Automatic hides the status bar and splits the lower row in half",
       RECT{0, 0, 700, 1000}, Prefs(), 1.0f, 1.0f, 96, 38,
       ShellRects{RECT{5, 5, 695, 995}, kZero, RECT{5, 505, 345, 995}, RECT{5, 5, 695, 473},
                  RECT{5, 5, 695, 43}, RECT{5, 43, 695, 473}, RECT{5, 473, 695, 495},
                  RECT{355, 505, 695, 973}, RECT{355, 505, 695, 543}, RECT{355, 543, 695, 973},
                  RECT{355, 973, 695, 995}, true}},
      {"portrait with the status bar asked for keeps it", RECT{0, 0, 700, 1000}, Prefs(1), 1.0f,
       1.0f, 96, 38,
       ShellRects{RECT{5, 5, 695, 971}, RECT{0, 972, 700, 1000}, RECT{5, 493, 345, 971},
                  RECT{5, 5, 695, 461}, RECT{5, 5, 695, 43}, RECT{5, 43, 695, 461},
                  RECT{5, 461, 695, 483}, RECT{355, 493, 695, 949}, RECT{355, 493, 695, 531},
                  RECT{355, 531, 695, 949}, RECT{355, 949, 695, 971}, true}},
      {"portrait with the side pane hidden gives the navigator the whole row",
       RECT{0, 0, 700, 1000}, Prefs(), 1.0f, 0.0f, 96, 38,
       ShellRects{RECT{5, 5, 695, 995}, kZero, RECT{5, 505, 695, 995}, RECT{5, 5, 695, 473},
                  RECT{5, 5, 695, 43}, RECT{5, 43, 695, 473}, RECT{5, 473, 695, 495}, kZero, kZero,
                  kZero, kZero, true}},
      {"portrait with both panes hidden: the main block fills the content", RECT{0, 0, 700, 1000},
       Prefs(), 0.0f, 0.0f, 96, 38,
       ShellRects{RECT{5, 5, 695, 995}, kZero, kZero, RECT{5, 5, 695, 973}, RECT{5, 5, 695, 43},
                  RECT{5, 43, 695, 973}, RECT{5, 973, 695, 995}, kZero, kZero, kZero, kZero, true}},
      {"portrait at 192 DPI", RECT{0, 0, 1400, 2000}, Prefs(), 1.0f, 1.0f, 192, 76,
       ShellRects{RECT{10, 10, 1390, 1990}, kZero, RECT{10, 1010, 690, 1990},
                  RECT{10, 10, 1390, 946}, RECT{10, 10, 1390, 86}, RECT{10, 86, 1390, 946},
                  RECT{10, 946, 1390, 990}, RECT{710, 1010, 1390, 1946},
                  RECT{710, 1010, 1390, 1086}, RECT{710, 1086, 1390, 1946},
                  RECT{710, 1946, 1390, 1990}, true}},
      {"Vertical forces portrait on a wide window", RECT{0, 0, 1000, 700}, Prefs(-1, 2), 0.0f, 0.0f,
       96, 38,
       ShellRects{RECT{5, 5, 995, 695}, kZero, kZero, RECT{5, 5, 995, 673}, RECT{5, 5, 995, 43},
                  RECT{5, 43, 995, 673}, RECT{5, 673, 995, 695}, kZero, kZero, kZero, kZero, true}},
      {"Horizontal keeps a tall window landscape", RECT{0, 0, 700, 1000}, Prefs(-1, 1), 0.0f, 0.0f,
       96, 38,
       ShellRects{RECT{5, 5, 695, 971}, RECT{0, 972, 700, 1000}, RECT{5, 5, 5, 971},
                  RECT{5, 5, 695, 949}, RECT{5, 5, 695, 43}, RECT{5, 43, 695, 949},
                  RECT{5, 949, 695, 971}, RECT{695, 5, 695, 949}, RECT{695, 5, 695, 43},
                  RECT{695, 43, 695, 949}, RECT{695, 949, 695, 971}, false}},
  };
  for (const ShellCase& c : cases) {
    // The comparisons all fail on the same lines inside ExpectRects, so only this trace tells
    // which case was running.
    SCOPED_TRACE(c.name);
    // The side ribbon's height is passed as 0, yet the cases that have a side ribbon expect it one
    // row high: 38 at 96 DPI and 76 at 192. This covers the same one-row minimum for the side
    // pane.
    ExpectRects(BuildShellRects(c.client, c.prefs, c.navigator, c.side, c.dpi, c.mainRibbon, 0),
                c.want);
  }
}

TEST(ShellLayoutTest, DegenerateClientsNeverFail) {
  // A client with no area, one smaller than its own margins, and one whose right edge lies left of
  // its left edge.
  for (RECT client : {RECT{0, 0, 0, 0}, RECT{0, 0, 3, 2}, RECT{0, 0, -50, 40}}) {
    // 7 and -1 lie outside the 0 to 1 range of a reveal and must not bring forth a view with an
    // area either.
    for (float reveal : {0.0f, 1.0f, 7.0f, -1.0f}) {
      ShellRects rects = BuildShellRects(client, Prefs(), reveal, reveal, 96, 38, 38);
      EXPECT_FALSE(IsRectNonEmpty(rects.mainView));
      EXPECT_FALSE(IsRectNonEmpty(rects.sideView));
      // The second builder is fed the degenerate rects as they come, with both panes flagged
      // collapsed, so that it tries to place the chevron and the pill where there is no room.
      MainRibbonShellLayout layout = BuildMainRibbonShellLayout(rects, 96, true, true, 0, 80, true);
      EXPECT_FALSE(IsRectNonEmpty(layout.navigatorExpand));
    }
  }
}

// The side pane is resolved first, against the navigator's wanted width, and the navigator then
// against the side width just found. With 340 and 600 at 1400, the side gets 1400 - 492 - 350 =
// 558, and the navigator may have 1400 - 492 - 568 = 340, so it keeps its width. The limits are
// 220 to 420 for the navigator and 300 to 640 for the side pane.
TEST(ShellLayoutTest, PaneWidthsAreClampedToWhatTheWindowLeaves) {
  struct Case {
    int navigatorWidth;
    int sideWidth;
    // A hidden pane takes nothing from the other one, but its own width is still resolved. With
    // the navigator hidden at 1400, the side keeps its 600 and the navigator comes out as 1400 -
    // 492 - 610 = 298.
    bool navigatorVisible;
    bool sideVisible;
    // Zero or less means no usable window width: only the fixed limits apply then, as 700 becoming
    // 640 shows.
    int logicalWidth;
    ShellPaneWidths want;
  };
  const Case cases[] = {
      // 1000 - 492 - 350 = 158 is raised to 300; 1000 - 492 - 310 = 198 is raised to 220.
      {340, 320, true, true, 1000, {220, 300}},  {340, 250, true, true, 3000, {340, 300}},
      {500, 320, true, true, 3000, {420, 320}},  {100, 900, true, true, 3000, {220, 640}},
      {340, 320, true, false, 1100, {340, 300}}, {340, 600, false, true, 1400, {298, 600}},
      {340, 600, true, true, 1400, {340, 558}},  {340, 700, true, true, 0, {340, 640}},
      {500, 100, true, true, -20, {420, 300}},
  };
  for (const Case& c : cases) {
    MainWindowLayoutPrefs prefs;
    prefs.navigatorWidth = c.navigatorWidth;
    prefs.sidePaneWidth = c.sideWidth;
    prefs.navigatorVisible = c.navigatorVisible;
    prefs.sidePaneVisible = c.sideVisible;
    ShellPaneWidths got = ResolveShellPaneWidths(prefs, c.logicalWidth);
    EXPECT_EQ(got.navigator, c.want.navigator) << c.navigatorWidth << " " << c.logicalWidth;
    EXPECT_EQ(got.side, c.want.side) << c.sideWidth << " " << c.logicalWidth;
  }
  EXPECT_EQ(ShellLogicalWidth(2000, 192), 1000);
  // A DPI of 0 counts as 96, so the width passes through unchanged.
  EXPECT_EQ(ShellLogicalWidth(1000, 0), 1000);
}

struct RibbonCase {
  std::string name;
  RECT client;
  int dpi;
  int mainRibbon;
  bool navigatorCollapsed;
  bool sideCollapsed;
  // Below the minimum it is raised: 0 gives an identity 160 wide at 96 DPI and 320 at 192.
  int identityWidth;
  // The width of the pill that reopens the side pane, in device pixels. It has no effect while
  // that pane is shown.
  int pillWidth;
  // When set, the pills start under the first row instead of beside the identity. With a ribbon of
  // 114, three rows of 38, the pill row runs from 44 to 119.
  bool compact;
  MainRibbonShellLayout want;
};

TEST(ShellLayoutTest, TheMainRibbonsFirstRowHoldsTheAffordances) {
  const std::vector<RibbonCase> cases = {
      {"nothing collapsed: the pills take the row", RECT{0, 0, 1000, 700}, 96, 38, false, false, 0,
       90, false,
       MainRibbonShellLayout{kZero, kZero, kZero, kZero, RECT{236, 5, 684, 43},
                             RECT{236, 5, 685, 43}}},
      {"collapsed navigator: chevron and identity at the left, the minimum width",
       RECT{0, 0, 1000, 700}, 96, 38, true, false, 0, 90, false,
       MainRibbonShellLayout{RECT{6, 6, 32, 43}, RECT{32, 6, 192, 43}, RECT{6, 6, 192, 43}, kZero,
                             RECT{192, 5, 684, 43}, RECT{6, 5, 685, 43}}},
      {"both collapsed: the CUES pill at the right", RECT{0, 0, 1000, 700}, 96, 38, true, true, 200,
       90, false,
       MainRibbonShellLayout{RECT{6, 6, 32, 43}, RECT{32, 6, 232, 43}, RECT{6, 6, 232, 43},
                             RECT{904, 6, 994, 43}, RECT{232, 5, 899, 43}, RECT{6, 5, 995, 43}}},
      {"compact: the identity has its own row and the pills start below it", RECT{0, 0, 1000, 700},
       96, 114, true, true, 300, 90, true,
       MainRibbonShellLayout{RECT{6, 6, 32, 43}, RECT{32, 6, 332, 43}, RECT{6, 6, 332, 43},
                             RECT{904, 6, 994, 43}, RECT{6, 44, 994, 119}, RECT{6, 44, 995, 119}}},
      {"compact and narrow: the identity gives way and the CUES pill stays", RECT{0, 0, 400, 700},
       96, 114, true, true, 300, 90, true,
       MainRibbonShellLayout{RECT{6, 6, 32, 43}, RECT{32, 6, 299, 43}, RECT{6, 6, 299, 43},
                             RECT{304, 6, 394, 43}, RECT{6, 44, 394, 119}, RECT{6, 44, 395, 119}}},
      {"not compact and too narrow for the CUES pill: it is left out", RECT{0, 0, 400, 700}, 96, 38,
       true, true, 300, 90, false,
       MainRibbonShellLayout{RECT{6, 6, 32, 43}, RECT{32, 6, 332, 43}, RECT{6, 6, 332, 43}, kZero,
                             RECT{332, 5, 394, 43}, RECT{6, 5, 395, 43}}},
      {"192 DPI", RECT{0, 0, 2000, 1400}, 192, 76, true, true, 0, 180, false,
       MainRibbonShellLayout{RECT{11, 11, 63, 86}, RECT{63, 11, 383, 86}, RECT{11, 11, 383, 86},
                             RECT{1809, 11, 1989, 86}, RECT{383, 10, 1799, 86},
                             RECT{11, 10, 1990, 86}}},
  };
  for (const RibbonCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reveals are derived from the collapsed flags so that the geometry and the flags agree; a
    // collapsed pane's affordance belongs in a main column that has already taken over its space.
    ShellRects rects =
        BuildShellRects(c.client, Prefs(), c.navigatorCollapsed ? 0.0f : 1.0f,
                        c.sideCollapsed ? 0.0f : 1.0f, c.dpi, c.mainRibbon, c.mainRibbon);
    MainRibbonShellLayout got =
        BuildMainRibbonShellLayout(rects, c.dpi, c.navigatorCollapsed, c.sideCollapsed,
                                   c.identityWidth, c.pillWidth, c.compact);
    EXPECT_EQ(got.navigatorExpandButton, c.want.navigatorExpandButton) << "button";
    EXPECT_EQ(got.navigatorIdentity, c.want.navigatorIdentity) << "identity";
    EXPECT_EQ(got.navigatorExpand, c.want.navigatorExpand) << "expand";
    // In the 400-wide window the pill would span 304 to 394. Compact cuts the identity at 299,
    // leaving 5 between them; otherwise the identity keeps its 300, ends at 332 and would overlap
    // the pill, so kZero is expected.
    EXPECT_EQ(got.sideExpand, c.want.sideExpand) << "sideExpand";
    EXPECT_EQ(got.pillRow, c.want.pillRow) << "pillRow";
    // The bounds reach the main column's right edge, while the pill row stops one pixel short of
    // it, or 5 before the side pill when both share the row.
    EXPECT_EQ(got.ribbonBounds, c.want.ribbonBounds) << "ribbonBounds";
  }
}

TEST(ShellLayoutTest, AffordanceWidthsFollowTheirTexts) {
  int full = 0;
  EXPECT_EQ(NavigatorIdentityWidth(50, 40, 0, 96, &full), 160);
  // The full width is subject to the minimum as well: these texts need at most 50 + 8 + 24 = 82,
  // and 160 is reported.
  EXPECT_EQ(full, 160);
  // 120 + 8 + 90 + 24 = 242 fits; a long name is clamped at 280 but remembered in full.
  EXPECT_EQ(NavigatorIdentityWidth(50, 120, 90, 96, &full), 242);
  EXPECT_EQ(NavigatorIdentityWidth(50, 300, 90, 96, &full), 280);
  EXPECT_EQ(full, 422);
  // Text widths are device pixels and are not scaled; only the spacing and the limits are. 300 +
  // 16 + 90 + 48 = 454 now fits under the doubled limit of 560.
  EXPECT_EQ(NavigatorIdentityWidth(50, 300, 90, 192, &full), 454);
  EXPECT_EQ(SideExpandPillWidth(20, 96), 76);
  EXPECT_EQ(SideExpandPillWidth(40, 96), 86);
  // At 96 DPI a text of 40 gets 46 around it, making 86, while 20 + 46 = 66 is raised to 76. Here
  // 40 + 92 = 132 is below the doubled minimum, hence 152.
  EXPECT_EQ(SideExpandPillWidth(40, 192), 152);
  // The button stays in the first row however tall the ribbon is: 26 wide, one pixel in from the
  // top and right, ending at 5 + 38 = 43. A ribbon shorter than a row cuts it at the ribbon's
  // bottom, 20 in the next check.
  EXPECT_EQ(BuildSideCollapseButtonRect(RECT{695, 5, 995, 120}, 96), (RECT{968, 6, 994, 43}));
  EXPECT_EQ(BuildSideCollapseButtonRect(RECT{695, 5, 995, 20}, 96), (RECT{968, 6, 994, 20}));
  EXPECT_EQ(BuildSideCollapseButtonRect(kZero, 96), kZero);
}

TEST(ShellLayoutTest, DividersSitBetweenFullyShownPanes) {
  ShellRects landscape = BuildShellRects(RECT{0, 0, 1000, 700}, Prefs(), 1.0f, 1.0f, 96, 38, 38);
  PaneDividerRects both = BuildPaneDividerRects(landscape, 96, true, true);
  // The divider fills the gap between navigator and main column, 225 to 235, and runs the
  // content's full height, past the main area's end at 649 and along the tab strip.
  EXPECT_EQ(both.navigator, (RECT{225, 5, 235, 671}));
  EXPECT_EQ(both.side, (RECT{685, 5, 695, 671}));
  // The flag alone removes the divider: the rects still have the gap, but a pane not fully shown
  // offers nothing to drag.
  PaneDividerRects animating = BuildPaneDividerRects(landscape, 96, false, true);
  EXPECT_EQ(animating.navigator, kZero);
  EXPECT_EQ(animating.side, (RECT{685, 5, 695, 671}));
  ShellRects hiDpi = BuildShellRects(RECT{0, 0, 2000, 1400}, Prefs(), 1.0f, 1.0f, 192, 76, 76);
  EXPECT_EQ(BuildPaneDividerRects(hiDpi, 192, true, true).navigator, (RECT{450, 10, 470, 1342}));
  // Each builder serves one arrangement and answers empty rects for the other, so a caller can ask
  // both.
  EXPECT_EQ(BuildPortraitDividerRects(landscape, 96, true, true, false).row, kZero);

  ShellRects portrait = BuildShellRects(RECT{0, 0, 700, 1000}, Prefs(), 1.0f, 1.0f, 96, 38, 38);
  EXPECT_EQ(BuildPaneDividerRects(portrait, 96, true, true).navigator, kZero);
  PortraitDividerRects rows = BuildPortraitDividerRects(portrait, 96, true, true, false);
  EXPECT_EQ(rows.row, (RECT{5, 495, 695, 505}));
  EXPECT_EQ(rows.column, (RECT{345, 505, 355, 995}));
  // The extents are the lengths the two sides share once the gap is taken off: 990 - 10 = 980 for
  // the rows and 690 - 10 = 680 for the columns.
  EXPECT_EQ(rows.rowExtent, 980);
  EXPECT_EQ(rows.columnExtent, 680);
  // The last flag empties both dividers but leaves the extent as it was.
  PortraitDividerRects moving = BuildPortraitDividerRects(portrait, 96, true, true, true);
  EXPECT_EQ(moving.row, kZero);
  EXPECT_EQ(moving.column, kZero);
  EXPECT_EQ(moving.rowExtent, 980);
  ShellRects navigatorOnly =
      BuildShellRects(RECT{0, 0, 700, 1000}, Prefs(), 1.0f, 0.0f, 96, 38, 38);
  PortraitDividerRects one = BuildPortraitDividerRects(navigatorOnly, 96, true, false, false);
  EXPECT_EQ(one.row, (RECT{5, 495, 695, 505}));
  // The column divider needs both lower panes; the row divider needs just one of them, whichever
  // it is, as the last check shows for the side pane.
  EXPECT_EQ(one.column, kZero);
  ShellRects sideOnly = BuildShellRects(RECT{0, 0, 700, 1000}, Prefs(), 0.0f, 1.0f, 96, 38, 38);
  EXPECT_EQ(BuildPortraitDividerRects(sideOnly, 96, false, true, false).row,
            (RECT{5, 495, 695, 505}));
}

}  // namespace
}  // namespace vlt3
