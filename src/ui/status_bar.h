// The one-line status bar at the bottom of the main window: a left group laid out from the left
// edge, a right group from the right edge, and the rectangles of the clickable items.
#pragma once

#include <string>
#include <vector>

#include "ui/drawing_backend.h"
#include "ui/theme_palette.h"

namespace vlt3 {

enum StatusBarItemKind : int {
  kStatusBarTitle = 0,
  kStatusBarText = 1,
  kStatusBarUncappedText = 2,  // painted as a text; not capped when the left group is reserved
  kStatusBarSeparator = 3,
  kStatusBarToggle = 4,
  kStatusBarButton = 5,
};

struct StatusBarItem {
  int kind = kStatusBarText;
  std::string text;
  std::string id;  // empty: not clickable
  bool on = false;
};

struct StatusBarSpec {
  std::vector<StatusBarItem> leftItems;
  std::vector<StatusBarItem> rightItems;
  bool reserveLeftGroup = false;
};

struct StatusBarHitRect {
  std::string id;
  RECT rect{};
};

int MeasureStatusBarItemWidth(ui::IDrawingBackend& backend, const StatusBarItem& item, int dpi);
void PaintStatusBarItem(ui::IDrawingBackend& backend, const RECT& rect, const StatusBarItem& item,
                        const ui::ThemeColors& colors, int dpi);
// Clears `hits` (when given) first, even when nothing is painted.
void PaintStatusBar(ui::IDrawingBackend& backend, const RECT& bar, const StatusBarSpec& look,
                    int dpi, std::vector<StatusBarHitRect>* hits);

}  // namespace vlt3
