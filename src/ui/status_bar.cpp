/*
 * Lays out and paints the status bar in one pass. PaintStatusBar() measures the left group, works
 * out how much room to hold back for it, places right items from the right edge inward while they
 * fit, and then gives the left group what remains. Each placed item goes through
 * PaintStatusBarItem() and RecordHit() with the same rectangle, so the click areas follow the
 * layout.
 */
#include "ui/status_bar.h"

#include <algorithm>

#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in the
// text from becoming an underline.
constexpr unsigned kItemTextFlags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

int Scaled(int length, int dpi) {
  if (dpi < 1) dpi = 96;
  return (length * dpi + 48) / 96;
}

bool IsClickableKind(int kind) {
  return kind == kStatusBarTitle || kind == kStatusBarToggle || kind == kStatusBarButton;
}

// The rectangle recorded is the item's full slot, as high as the bar, and not just the pill
// painted inside it.
void RecordHit(std::vector<StatusBarHitRect>* hits, const StatusBarItem& item, const RECT& rect) {
  if (hits != nullptr && IsClickableKind(item.kind) && !item.id.empty()) {
    hits->push_back({item.id, rect});
  }
}

}  // namespace

// The fonts here must match those in PaintStatusBarItem(), or texts would be cut off or leave
// gaps. Toggles and buttons add 10 units of padding on each side.
int MeasureStatusBarItemWidth(ui::IDrawingBackend& backend, const StatusBarItem& item, int dpi) {
  switch (item.kind) {
    case kStatusBarToggle:
    case kStatusBarButton:
      return backend.MeasureTextWidthUtf8(item.text.c_str(), ui::BackendFontRole::kBody) +
             2 * Scaled(10, dpi);
    case kStatusBarSeparator:
      return Scaled(1, dpi);
    case kStatusBarTitle:
      return backend.MeasureTextWidthUtf8(item.text.c_str(), ui::BackendFontRole::kEmphasis);
    default:
      return backend.MeasureTextWidthUtf8(item.text.c_str(), ui::BackendFontRole::kBody);
  }
}

void PaintStatusBarItem(ui::IDrawingBackend& backend, const RECT& rect, const StatusBarItem& item,
                        const ui::ThemeColors& colors, int dpi) {
  switch (item.kind) {
    case kStatusBarTitle:
      backend.DrawTextUtf8(item.text.c_str(), rect, kItemTextFlags, colors[ui::kText],
                           ui::BackendFontRole::kEmphasis, true);
      return;
    case kStatusBarSeparator: {
      const int length = Scaled(16, dpi);
      // Centres the line in the slot: 16 pixels in a bar 28 high start 6 below its top.
      const int top = rect.top + (rect.bottom - rect.top - length) / 2;
      backend.FillRectSolid(RECT{rect.left, top, rect.left + 1, top + length},
                            colors[ui::kStrongSeam]);
      return;
    }
    case kStatusBarToggle:
    case kStatusBarButton: {
      const int height = Scaled(24, dpi);
      const int top = rect.top + (rect.bottom - rect.top - height) / 2;
      const RECT pill{rect.left, top, rect.right, top + height};
      const bool lit = item.kind == kStatusBarToggle && item.on;
      backend.FillRectSolid(pill, colors[ui::kRaisedSurface]);
      if (lit) backend.ApplyHoverWash(pill, 0xFFFFFF, colors.HoverAlpha());
      backend.DrawRectOutline(pill, lit ? colors[ui::kSelectionOutline] : colors[ui::kStrongSeam],
                              Scaled(1, dpi));
      // A toggle that is off gets the weaker text colour; a button is neither lit nor dim.
      const bool dim = item.kind == kStatusBarToggle && !item.on;
      backend.DrawTextUtf8(item.text.c_str(), pill, kItemTextFlags | DT_CENTER,
                           dim ? colors[ui::kSecondaryText] : colors[ui::kText],
                           ui::BackendFontRole::kBody, true);
      return;
    }
    default:
      backend.DrawTextUtf8(item.text.c_str(), rect, kItemTextFlags, colors[ui::kSecondaryText],
                           ui::BackendFontRole::kBody, true);
      return;
  }
}

void PaintStatusBar(ui::IDrawingBackend& backend, const RECT& bar, const StatusBarSpec& look,
                    int dpi, std::vector<StatusBarHitRect>* hits) {
  if (hits != nullptr) hits->clear();
  if (ui::IsRectEmpty(bar)) return;
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  const int inset = Scaled(5, dpi);
  const int gap = Scaled(12, dpi);
  const int x0 = bar.left + inset;

  std::vector<int> leftWidths;
  leftWidths.reserve(look.leftItems.size());
  for (const StatusBarItem& item : look.leftItems) {
    leftWidths.push_back(MeasureStatusBarItemWidth(backend, item, dpi));
  }
  // The left group ends two gaps before the leftmost right item, so a title keeps its whole
  // width only when right items stay two gaps clear of it.
  int reserved = x0;
  if (!look.leftItems.empty() && look.leftItems.front().kind == kStatusBarTitle) {
    reserved = x0 + leftWidths.front() + 2 * gap;
  }
  if (look.reserveLeftGroup) {
    // The cap is half of the width left after the title's reservation, and 0 in a very narrow bar.
    const int half = std::max<int>(0, (bar.right - inset - reserved) / 2);
    long long sum = 0;
    for (size_t i = 0; i < look.leftItems.size(); ++i) {
      const int width = leftWidths[i];
      if (width <= 0) continue;
      // The cap affects only this estimate: with half at 300, a text 500 wide holds back 300, yet
      // it may still be painted wider if room remains.
      const int counted = look.leftItems[i].kind == kStatusBarText ? std::min(width, half) : width;
      sum += counted + gap;
    }
    // Every item counted brought one gap, and one more makes the two kept before the right group:
    // widths 50 and 30 with a gap of 12 reserve 12 + 62 + 42 = 116.
    reserved = static_cast<int>(std::max<long long>(reserved, x0 + gap + sum));
  }

  struct Placed {
    const StatusBarItem* item;
    RECT rect;
  };
  std::vector<Placed> right;
  int x = bar.right - inset;
  for (size_t i = look.rightItems.size(); i-- > 0;) {
    const StatusBarItem& item = look.rightItems[i];
    const int width = MeasureStatusBarItemWidth(backend, item, dpi);
    if (width <= 0) continue;
    // Stops at the first item that does not fit, so the items further left are dropped as well and
    // the rightmost ones survive.
    if (x - width < reserved) break;
    right.push_back({&item, RECT{x - width, bar.top, x, bar.bottom}});
    x = x - width - gap;
  }
  // x already lies one gap left of the last item placed, so one more gap makes two.
  const int leftLimit = right.empty() ? bar.right - inset : std::max(x0, x - gap);

  x = x0;
  for (size_t i = 0; i < look.leftItems.size() && x < leftLimit; ++i) {
    const int width = leftWidths[i];
    if (width <= 0) continue;
    // The last item may be cut at the limit, where its text ends in an ellipsis; x then passes
    // leftLimit and the loop ends.
    const RECT rect{x, bar.top, std::min(x + width, leftLimit), bar.bottom};
    if (ui::IsRectEmpty(rect)) break;
    PaintStatusBarItem(backend, rect, look.leftItems[i], colors, dpi);
    RecordHit(hits, look.leftItems[i], rect);
    x = rect.right + gap;
  }
  // The right items were collected from right to left; walking backwards paints them and lists
  // their hits from left to right.
  for (auto it = right.rbegin(); it != right.rend(); ++it) {
    PaintStatusBarItem(backend, it->rect, *it->item, colors, dpi);
    RecordHit(hits, *it->item, it->rect);
  }
}

}  // namespace vlt3
