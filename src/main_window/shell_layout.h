// The main window's shell geometry: how the client rectangle is split into the navigator, the
// main column, the side pane and the status bar in both arrangements, the main ribbon's first row
// with the collapse and expand affordances, and the pane dividers. Pure functions of their inputs,
// so painting and hit testing always agree. Lengths are 96-DPI units scaled to `dpi`.
#pragma once

#include "main_window/ui_state_text.h"
#include "ui/ui_win_types.h"

namespace vlt3 {

inline constexpr int kShellCenterMinWidth = 492;
inline constexpr int kShellPaneGap = 10;
inline constexpr int kShellPadding = 5;
inline constexpr int kShellStatusBarHeight = 28;
inline constexpr int kShellTabStripHeight = 22;
inline constexpr int kShellRibbonRowHeight = 38;
inline constexpr int kShellAffordanceButtonWidth = 26;
inline constexpr int kShellIdentityMinWidth = 160;
inline constexpr int kShellIdentityMaxWidth = 280;
inline constexpr int kShellSidePillMinWidth = 76;

// Divider kinds, as hit tests report them.
inline constexpr int kNoDivider = 0;
inline constexpr int kNavigatorDivider = 1;
inline constexpr int kSideDivider = 2;
inline constexpr int kPortraitRowDivider = 3;
inline constexpr int kPortraitColumnDivider = 4;

// MulDiv(n, dpi, 96), rounded to nearest.
int ScaleShellLength(int n, int dpi);
// The client width in 96-DPI units; the width itself when the DPI is not positive.
int ShellLogicalWidth(int clientWidth, int dpi);
bool IsRectNonEmpty(const RECT& rect);
bool RectContains(const RECT& rect, POINT point);

struct ShellPaneWidths {
  int navigator = 0;  // 96-DPI units
  int side = 0;
};

// The pane widths in effect for a logical client width (0 or less: unknown).
ShellPaneWidths ResolveShellPaneWidths(const MainWindowLayoutPrefs& prefs, int logicalWidth);

// Portrait when the client has a size and the mode asks for it, or "Automatic" and taller than
// wide.
bool IsShellPortrait(const RECT& client, const MainWindowLayoutPrefs& prefs);

struct ShellRects {
  RECT content{0, 0, 0, 0};
  RECT statusBar{0, 0, 0, 0};
  RECT navigator{0, 0, 0, 0};
  RECT mainArea{0, 0, 0, 0};
  RECT mainRibbon{0, 0, 0, 0};
  RECT mainView{0, 0, 0, 0};
  RECT mainTabStrip{0, 0, 0, 0};
  RECT sidePane{0, 0, 0, 0};
  RECT sideRibbon{0, 0, 0, 0};
  RECT sideView{0, 0, 0, 0};
  RECT sideTabStrip{0, 0, 0, 0};
  bool portrait = false;
};

// The reveal fractions are the panes' animated widths (0 hidden .. 1 shown); the ribbon heights
// are pixels and never below one ribbon row.
ShellRects BuildShellRects(const RECT& client, const MainWindowLayoutPrefs& prefs,
                           float navigatorReveal, float sideReveal, int dpi, int mainRibbonHeight,
                           int sideRibbonHeight);

struct MainRibbonShellLayout {
  RECT navigatorExpandButton{0, 0, 0, 0};
  RECT navigatorIdentity{0, 0, 0, 0};
  RECT navigatorExpand{0, 0, 0, 0};
  RECT sideExpand{0, 0, 0, 0};
  RECT pillRow{0, 0, 0, 0};
  RECT ribbonBounds{0, 0, 0, 0};
};

// `compact`: the navigator identity takes a ribbon row of its own above the pills.
MainRibbonShellLayout BuildMainRibbonShellLayout(const ShellRects& rects, int dpi,
                                                 bool navigatorCollapsed, bool sideCollapsed,
                                                 int identityWidth, int sidePillWidth,
                                                 bool compact);

// The side ribbon's collapse button at its right end; empty without a side ribbon.
RECT BuildSideCollapseButtonRect(const RECT& sideRibbon, int dpi);

// The "CUES" pill's width from its caption's measured width.
int SideExpandPillWidth(int captionWidth, int dpi);
// The identity's width from its measured texts; `full` gets it without the upper clamp.
int NavigatorIdentityWidth(int titleWidth, int nameWidth, int timeWidth, int dpi, int* full);

struct PaneDividerRects {
  RECT navigator{0, 0, 0, 0};
  RECT side{0, 0, 0, 0};
};
// Landscape only, and only beside a fully shown pane.
PaneDividerRects BuildPaneDividerRects(const ShellRects& rects, int dpi, bool navigatorFullyShown,
                                       bool sideFullyShown);

struct PortraitDividerRects {
  RECT row{0, 0, 0, 0};
  RECT column{0, 0, 0, 0};
  int rowExtent = 1;     // pixels that stand for 1000 per mille of the row split
  int columnExtent = 1;  // and of the column split
};
// Portrait only; no divider while a pane animates.
PortraitDividerRects BuildPortraitDividerRects(const ShellRects& rects, int dpi,
                                               bool navigatorFullyShown, bool sideFullyShown,
                                               bool animating);

}  // namespace vlt3
