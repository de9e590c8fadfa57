/*
 * Lays out, measures, paints and hit-tests a strip made of an optional pill row on top and
 * wrapping rows of action buttons below it. The setters store content and empty the rectangles
 * that belong to it; Paint then works out the rectangles again from the bounds, the DPI and
 * measured widths, and draws from them. Hover updates and the point and rectangle lookups read
 * only those stored rectangles, so changed content cannot be found until the next Paint. An empty
 * rectangle means "not shown" throughout. MeasureHeight runs the same action layout helpers
 * without storing anything, so the height can be known before the bounds are set.
 */
#include "views/ribbon.h"

#include <algorithm>
#include <set>
#include <utility>

#include "ui/primitive_painters.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

constexpr RECT kZero{0, 0, 0, 0};

// Scales a length given at 96 DPI and rounds to the nearest pixel by adding half the divisor: S(5,
// 120) is (600 + 48) / 96 = 6. A DPI below 1 counts as 96.
int S(int n, int dpi) {
  if (dpi < 1) dpi = 96;
  return (n * dpi + 48) / 96;
}

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// The right and bottom edges are exclusive, so two pills sharing an edge never both claim a point.
// Empty rectangles contain nothing, which is how hidden items drop out of hit testing.
bool Contains(const RECT& r, POINT p) {
  return HasArea(r) && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Widths in scaled pixels that steer how a pill gives or takes space. A row starts at preferred,
// may grow to max, shrinks first to rowMinimum and only then to shrinkFloor.
struct PillWidthEnvelope {
  int preferred = 0;
  int shrinkFloor = 0;
  int max = 0;
  // Also the width that decides whether collapsible pill groups have to be hidden.
  int rowMinimum = 0;
};

// A pill without an id is display only: it is neither interactive nor editable here, and the hover
// and point lookups skip it as well.
PrimitivePillSpec PillSpec(const RibbonPill& pill, bool hovered, bool leadingDivider) {
  PrimitivePillSpec look;
  look.label = pill.label.c_str();
  look.value = pill.value.c_str();
  look.indicator = pill.indicator;
  look.editIconId = pill.editIconId;
  look.showSwatch = pill.showSwatch;
  look.swatchColor = pill.swatchColor;
  look.boldValue = pill.boldValue;
  look.mutedValue = pill.mutedValue;
  look.alignValueRight = pill.alignValueRight;
  look.dotCount = pill.dotCount;
  look.dotColor = pill.dotColor;
  look.perDotColors = pill.perDotColors;
  for (int i = 0; i < 3; ++i) look.dotColors[i] = pill.dotColors[i];
  look.interactive = !pill.id.empty() && !pill.disabled;
  look.editable = !pill.id.empty() && pill.editable && !pill.disabled;
  look.hovered = hovered;
  look.leadingDivider = leadingDivider;
  return look;
}

// Measures with hover and divider off, so a pill's width does not change as the pointer moves over
// it.
PillWidthEnvelope Envelope(ui::IDrawingBackend& backend, const RibbonPill& pill, int dpi) {
  const int measured = MeasurePrimitivePillMinWidth(backend, PillSpec(pill, false, false), dpi);
  // Two thirds of the scaled 132: at 96 DPI this is 132 - 44 = 88.
  const int commonFloor = std::max(1, S(132, dpi) - (132 * dpi + 48) / 288);
  PillWidthEnvelope e;
  int lower = S(132, dpi);
  bool preferredIsMinimum = false;
  switch (pill.widthHint) {
    case 1:
      e = {0, commonFloor, S(132 + 24, dpi), S(132, dpi)};
      break;
    case 2:
      e = {0, commonFloor, S(210 + 24, dpi), S(132, dpi)};
      break;
    case 3:
      e = {0, commonFloor, S(210 + 48, dpi), S(132, dpi)};
      break;
    case 4:
      lower = S(98, dpi);
      // The maximum follows the measured width, so this hint never clips its content, while the
      // fixed maximums of the other hints can.
      e = {0, S(98, dpi), std::max(measured, S(98, dpi)), 0};
      preferredIsMinimum = true;
      break;
    case 5:
      lower = S(44, dpi);
      e = {0, S(44, dpi), S(96, dpi), 0};
      preferredIsMinimum = true;
      break;
    case 6:
      lower = S(48, dpi);
      e = {0, S(48, dpi), S(84, dpi), 0};
      preferredIsMinimum = true;
      break;
    case 7:
      lower = S(42, dpi);
      e = {0, S(42, dpi), S(84, dpi), 0};
      preferredIsMinimum = true;
      break;
    case 8:
      lower = S(45, dpi);
      e = {0, S(45, dpi), S(84, dpi), 0};
      preferredIsMinimum = true;
      break;
    default:
      e = {0, commonFloor, S(210, dpi), S(132, dpi)};
      break;
  }
  // With the default hint at 96 DPI, a measured 180 stays 180, a measured 90 is raised to 132 and
  // a measured 300 is cut to 210.
  e.preferred = std::min(std::max(measured, lower), e.max);
  // These hints resist the first shrinking pass, since their row minimum equals their preferred
  // width. It must be set after preferred is known.
  if (preferredIsMinimum) e.rowMinimum = e.preferred;
  return e;
}

PrimitiveButtonSpec ButtonSpec(const RibbonAction& a, bool hovered) {
  PrimitiveButtonSpec look;
  // An icon-only action shows its glyph in place of the label, but falls back to the label when
  // the glyph is empty.
  look.label = (a.iconOnly && !a.glyph.empty()) ? a.glyph.c_str() : a.label.c_str();
  look.style = static_cast<std::int32_t>(a.style);
  look.pressed = a.pressed;
  look.disabled = a.disabled;
  look.dropArrow = a.dropArrow;
  look.compact = a.compact;
  look.iconOnly = a.iconOnly;
  look.iconId = a.iconId;
  look.hovered = hovered;
  look.framed = true;
  return look;
}

PrimitiveSplitButtonSpec SplitSpec(const RibbonAction& a, bool hovered, bool dropHovered) {
  PrimitiveSplitButtonSpec look;
  look.label = a.label.c_str();
  look.secondaryText = a.secondaryText.c_str();
  look.style = static_cast<std::int32_t>(a.style);
  look.disabled = a.disabled;
  look.pressed = a.pressed;
  look.accentBar = a.accentBar;
  look.accentColor = a.accentColor;
  look.iconId = a.iconId;
  // At most one half is highlighted: over the drop part the main part stays plain.
  look.mainHovered = hovered && !dropHovered;
  look.dropHovered = hovered && dropHovered;
  look.framed = true;
  return look;
}

// Kind 1 is a split button and anything else is measured as a plain button. Callers must filter
// out separators (kind 2) first, because they have no measured width.
int MeasureAction(ui::IDrawingBackend& backend, const RibbonAction& a, int dpi) {
  if (a.kind == 1)
    return MeasurePrimitiveSplitButtonWidth(backend, SplitSpec(a, false, false), dpi);
  return MeasurePrimitiveButtonWidth(backend, ButtonSpec(a, false), dpi);
}

int ButtonHeight(bool compact, int dpi) { return compact ? S(22, dpi) : S(26, dpi); }

// Which actions of the main rows show once the given groups are hidden.
std::vector<bool> ActionVisibility(const std::vector<RibbonAction>& actions,
                                   const std::vector<std::int32_t>& hidden) {
  std::vector<bool> visible(actions.size(), true);
  // With nothing hidden the separators stay just as the caller supplied them; the tidying below
  // runs only once a group has been dropped.
  if (hidden.empty()) return visible;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i].collapsible &&
        std::find(hidden.begin(), hidden.end(), actions[i].group) != hidden.end()) {
      visible[i] = false;
    }
  }
  bool contentSinceSeparator = false;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (!visible[i]) continue;
    if (actions[i].kind == 2) {
      // A separator survives only if something visible stands between it and the previous
      // separator or the start. With B hidden in "A | B | C", the second separator goes and "A |
      // C" remains.
      if (!contentSinceSeparator) visible[i] = false;
      contentSinceSeparator = false;
    } else {
      contentSinceSeparator = true;
    }
  }
  // Walks back from the end and drops separators left dangling there, stopping at the last real
  // action.
  for (std::size_t i = actions.size(); i-- > 0;) {
    if (!visible[i]) continue;
    if (actions[i].kind != 2) break;
    visible[i] = false;
  }
  return visible;
}

// The height runs from the top of the area and includes the margins above and below the rows. Both
// fields stay 0 when nothing could be placed.
struct RowLayout {
  int rows = 0;
  int height = 0;
};

// Flows the visible actions from left to right and wraps when the next one does not fit. Pass null
// for rects to measure only. The bottom of the area is not consulted, so rows go on downwards as
// far as needed and the result depends only on the width.
RowLayout LayoutRows(ui::IDrawingBackend& backend, const std::vector<RibbonAction>& actions,
                     const std::vector<bool>& visible, const RECT& area, int dpi,
                     std::vector<RECT>* rects) {
  RowLayout out;
  if (rects != nullptr) rects->assign(actions.size(), kZero);
  if (actions.empty() || area.right <= area.left) return out;
  const int x0 = area.left + S(6, dpi);
  const int limit = area.right - S(6, dpi);
  if (x0 >= limit) return out;
  int x = x0;
  int rowTop = area.top + S(6, dpi);
  int lastRowTop = rowTop;
  int lastRowHeight = 0;
  std::vector<std::pair<std::size_t, RECT>> row;
  bool rowHasSeparator = false;
  // Tops are settled only when a row is complete, because the tallest item sets the height in
  // which the others are centred. Until then the stored rectangles carry a top of 0 and their own
  // height.
  auto closeRow = [&]() {
    int height = 0;
    for (const auto& item : row)
      height = std::max(height, int(item.second.bottom - item.second.top));
    if (rowHasSeparator) height = std::max(height, S(26, dpi));
    for (auto& item : row) {
      const int h = item.second.bottom - item.second.top;
      const int top = rowTop + (height - h) / 2;
      if (rects != nullptr) {
        (*rects)[item.first] = RECT{item.second.left, top, item.second.right, top + h};
      }
    }
    ++out.rows;
    lastRowTop = rowTop;
    lastRowHeight = height;
    rowTop += height + S(6, dpi);
    row.clear();
    rowHasSeparator = false;
    x = x0;
  };
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (!visible[i]) continue;
    const RibbonAction& a = actions[i];
    const bool separator = a.kind == 2;
    // An action wider than the whole row is cut to the row width, so it still gets a row of its
    // own. A separator counts as a 1 pixel line with a margin on both sides.
    const int width =
        separator ? 2 * S(6, dpi) + 1 : std::min(MeasureAction(backend, a, dpi), limit - x0);
    // The check for an empty row keeps an item that cannot fit from closing rows without content.
    if (x + width > limit && !row.empty()) closeRow();
    if (separator) {
      row.emplace_back(i, RECT{x + S(6, dpi), 0, x + S(6, dpi) + 1, S(26, dpi)});
      rowHasSeparator = true;
      x += S(4, dpi) + 2 * S(6, dpi) + 1;
    } else {
      row.emplace_back(i, RECT{x, 0, x + width, ButtonHeight(a.compact, dpi)});
      x += width + S(4, dpi);
    }
  }
  if (!row.empty()) closeRow();
  if (out.rows == 0) return out;
  // At 96 DPI one row of normal buttons gives 6 + 6 + 26 = 38. For two rows the last one starts at
  // 38, giving 6 + 38 + 26 = 70.
  out.height = S(6, dpi) + (lastRowTop - area.top) + lastRowHeight;
  return out;
}

// Tries to keep the actions on one row by hiding collapsible groups one at a time, lowest group
// number first. If all of them are hidden and the rest still does not fit, the remaining actions
// wrap.
RowLayout LayoutActionRects(ui::IDrawingBackend& backend, const std::vector<RibbonAction>& actions,
                            const RECT& area, int dpi, std::vector<RECT>* rects) {
  std::set<std::int32_t> groups;
  for (const RibbonAction& a : actions) {
    if (a.collapsible) groups.insert(a.group);
  }
  std::vector<std::int32_t> hidden;
  std::vector<bool> visible = ActionVisibility(actions, hidden);
  auto next = groups.begin();
  // Each pass is a dry run without rectangles; only the final call below writes positions.
  while (LayoutRows(backend, actions, visible, area, dpi, nullptr).rows > 1 &&
         next != groups.end()) {
    hidden.push_back(*next++);
    visible = ActionVisibility(actions, hidden);
  }
  return LayoutRows(backend, actions, visible, area, dpi, rects);
}

// Trailing actions from the right edge leftwards; returns the height taken.
int LayoutTrailing(ui::IDrawingBackend& backend, const std::vector<RibbonAction>& actions,
                   const RECT& area, int dpi, std::vector<RECT>* rects) {
  if (rects != nullptr) rects->assign(actions.size(), kZero);
  int right = area.right - S(6, dpi);
  int tallest = 0;
  // The last action in the list gets the right edge, so going backwards keeps the list order on
  // screen.
  for (std::size_t i = actions.size(); i-- > 0;) {
    const RibbonAction& a = actions[i];
    if (a.kind == 2) continue;
    const int w = MeasureAction(backend, a, dpi);
    // Stops at the first action that does not fit instead of trying smaller ones, so the actions
    // left out are those at the front of the list. Their rectangles stay empty.
    if (right - w < area.left + S(6, dpi)) break;
    const int h = ButtonHeight(a.compact, dpi);
    const int top = area.top + S(6, dpi);
    if (rects != nullptr) (*rects)[i] = RECT{right - w, top, right, top + h};
    tallest = std::max(tallest, h);
    right -= w + S(4, dpi);
  }
  return tallest > 0 ? 2 * S(6, dpi) + tallest : 0;
}

int LeftmostLeft(const std::vector<RECT>& rects, int fallback) {
  int left = fallback;
  bool any = false;
  for (const RECT& r : rects) {
    if (!HasArea(r)) continue;
    left = any ? std::min(left, static_cast<int>(r.left)) : static_cast<int>(r.left);
    any = true;
  }
  return any ? left : fallback;
}

// Shrinks widths towards their minimums by excess pixels, in even rounds.
void ShrinkWidthsToLimit(std::vector<int>& widths, const std::vector<int>& minimums, int excess) {
  while (excess > 0) {
    int n = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) n += widths[i] > minimums[i] ? 1 : 0;
    if (n == 0) return;
    const int share = std::max(1, excess / n);
    int extra = excess % n;
    bool reduced = false;
    for (std::size_t i = 0; i < widths.size() && excess > 0; ++i) {
      const int room = widths[i] - minimums[i];
      if (room <= 0) continue;
      int cut = std::min(share, room);
      if (extra > 0 && share < room) {
        ++cut;
        --extra;
      }
      // Needed when the excess is smaller than the number of widths: the share is then still 1 and
      // the extra pixel would overshoot.
      cut = std::min(cut, excess);
      widths[i] -= cut;
      excess -= cut;
      reduced = reduced || cut > 0;
    }
    if (!reduced) return;
  }
}

// Last resort that ignores the floors as limits and uses them as proportions. Floors of 88, 88 and
// 44 in 101 pixels give 40, 40 and 20, and the last width takes the rounding remainder to become
// 21.
void ScaleWidthsToFit(std::vector<int>& widths, const std::vector<int>& weights, int total) {
  if (widths.empty()) return;
  long long weightSum = 0;
  for (int w : weights) weightSum += w;
  if (weightSum <= 0) {
    for (int& w : widths) w = 1;
    widths.back() = std::max(1, total - static_cast<int>(widths.size()) + 1);
    return;
  }
  long long sum = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    widths[i] =
        std::max(1, static_cast<int>(static_cast<long long>(total) * weights[i] / weightSum));
    sum += widths[i];
  }
  // Rounding down cannot exceed the total; only raising widths to 1 pixel can. The surplus comes
  // off the rightmost widths that can spare a pixel, and the loop gives up when all are down to 1.
  while (sum > total) {
    bool took = false;
    for (std::size_t i = widths.size(); i-- > 0 && sum > total;) {
      if (widths[i] >= 2) {
        --widths[i];
        --sum;
        took = true;
      }
    }
    if (!took) break;
  }
  if (sum < total) widths.back() += static_cast<int>(total - sum);
}

// Keeps both rectangle lists the same length as the actions. Painting and hit testing index them
// in parallel without checking, so this has to follow any change to the action list.
void ZeroGroup(Ribbon::ActionGroup& g) {
  g.rects.assign(g.actions.size(), kZero);
  g.dropRects.assign(g.actions.size(), kZero);
}

void ReplaceGroup(Ribbon::ActionGroup& g, std::vector<RibbonAction> actions) {
  g.actions = std::move(actions);
  ZeroGroup(g);
  // The hover is kept by index, so rebuilding a list of the same length under a resting pointer
  // does not lose the highlight. Only an index past the new end is reset.
  if (g.hovered >= static_cast<int>(g.actions.size())) {
    g.hovered = -1;
    g.dropHovered = false;
  }
}

void PaintAction(ui::IDrawingBackend& backend, const ui::ThemeColors& colors,
                 Ribbon::ActionGroup& g, std::size_t i, int dpi, bool drawSeparators) {
  const RibbonAction& a = g.actions[i];
  const RECT r = g.rects[i];
  if (!HasArea(r)) return;
  const bool hovered = g.hovered == static_cast<int>(i);
  if (a.kind == 2) {
    if (drawSeparators) backend.FillRectSolid(r, colors[7]);
  } else if (a.kind == 1) {
    RECT main = kZero;
    RECT drop = kZero;
    PaintPrimitiveSplitButton(backend, r, SplitSpec(a, hovered, g.dropHovered), dpi, &main, &drop);
    // The drop part's rectangle comes from the painter, so it is known only after the split button
    // has been drawn.
    g.dropRects[i] = drop;
  } else {
    PaintPrimitiveButton(backend, r, ButtonSpec(a, hovered), dpi);
  }
}

}  // namespace

// Forgets positions but keeps the hover state, which Paint still needs after calling this.
void Ribbon::ZeroAll() {
  pillRects_.assign(pills_.size(), kZero);
  pillButtonRect_ = kZero;
  ZeroGroup(rowTrailing_);
  ZeroGroup(actions_);
  ZeroGroup(actionTrailing_);
}

void Ribbon::Clear() {
  bounds_ = pillRowBounds_ = kZero;
  pills_.clear();
  pillButton_.reset();
  rowTrailing_ = ActionGroup{};
  actions_ = ActionGroup{};
  actionTrailing_ = ActionGroup{};
  ZeroAll();
  hoveredPill_ = -1;
  pillButtonHovered_ = false;
  lastPaintedHeight_ = 0;
}

// Moving the strip invalidates all positions, so nothing can be hit at its old place before the
// next Paint.
void Ribbon::SetBounds(RECT bounds) {
  bounds_ = bounds;
  ZeroAll();
}

// Only the left and right edges limit the pill row; its top and height still come from the main
// bounds. An empty rectangle lets the row use the full width. Action rows below keep their
// positions.
void Ribbon::SetPillRowBounds(RECT bounds) {
  pillRowBounds_ = bounds;
  pillRects_.assign(pills_.size(), kZero);
  pillButtonRect_ = kZero;
  ZeroGroup(rowTrailing_);
}

void Ribbon::SetPills(std::vector<RibbonPill> pills) {
  pills_ = std::move(pills);
  pillRects_.assign(pills_.size(), kZero);
  if (hoveredPill_ >= static_cast<int>(pills_.size())) hoveredPill_ = -1;
}

void Ribbon::SetPillButton(std::optional<RibbonPillButton> button) {
  pillButton_ = std::move(button);
  pillButtonRect_ = kZero;
  if (!pillButton_) pillButtonHovered_ = false;
}

void Ribbon::SetRowTrailingActions(std::vector<RibbonAction> actions) {
  ReplaceGroup(rowTrailing_, std::move(actions));
}

void Ribbon::SetActions(std::vector<RibbonAction> actions) {
  ReplaceGroup(actions_, std::move(actions));
}

void Ribbon::SetActionTrailingActions(std::vector<RibbonAction> actions) {
  ReplaceGroup(actionTrailing_, std::move(actions));
}

// Must split the width between trailing and main actions exactly as Paint does, otherwise the
// strip would get a height that does not match its rows. An empty ribbon or a width below 1 yields
// the height of one pill row.
int Ribbon::MeasureHeight(ui::IDrawingBackend& backend, int width, int dpi) const {
  const int H = S(38, dpi);
  if (width < 1) return H;
  const bool pillRow = !pills_.empty() || pillButton_.has_value() || !rowTrailing_.actions.empty();
  int total = pillRow ? H : 0;
  if (!actions_.actions.empty() || !actionTrailing_.actions.empty()) {
    const RECT area{0, 0, width, H};
    std::vector<RECT> trailing;
    const int trailingHeight =
        LayoutTrailing(backend, actionTrailing_.actions, area, dpi, &trailing);
    // Without trailing actions the fallback cancels the gap: right + 4 - 4 leaves the full width.
    // With them, the main actions end one gap before the leftmost one.
    RECT main = area;
    main.right =
        std::max(static_cast<int>(area.left),
                 LeftmostLeft(trailing, static_cast<int>(area.right) + S(4, dpi)) - S(4, dpi));
    const int rowsHeight = LayoutActionRects(backend, actions_.actions, main, dpi, nullptr).height;
    // The two blocks stand side by side, so the taller one counts and not their sum.
    total += std::max(trailingHeight, rowsHeight);
  }
  return total < 1 ? H : total;
}

// Width at which the row fits without hiding a group or shrinking a pill below its row minimum.
// The gaps mirror those in Paint: 8 before the button, 5 before the trailing actions and 4 for
// each of them. At 96 DPI one default pill and a button measured at 80 need 132 + 8 + 80 = 220.
int Ribbon::MeasurePillRowMinWidth(ui::IDrawingBackend& backend, int dpi) const {
  int total = 0;
  for (const RibbonPill& pill : pills_) total += Envelope(backend, pill, dpi).rowMinimum;
  if (pillButton_) {
    PrimitiveButtonSpec look;
    look.label = pillButton_->label.c_str();
    look.style = static_cast<std::int32_t>(pillButton_->style);
    look.compact = pillButton_->compact;
    look.iconId = pillButton_->iconId;
    look.framed = true;
    total += S(8, dpi) + MeasurePrimitiveButtonWidth(backend, look, dpi);
  }
  if (!rowTrailing_.actions.empty()) {
    total += S(5, dpi);
    for (const RibbonAction& a : rowTrailing_.actions) {
      if (a.kind != 2) total += S(4, dpi) + MeasureAction(backend, a, dpi);
    }
  }
  return total;
}

// Fills the pill row from the right: the button first, then the trailing actions, and the pills
// share what is left. Action rows follow below. If there is no content or no area, it returns with
// all rectangles empty and a painted height of 0.
void Ribbon::Paint(ui::IDrawingBackend& backend, int dpi) {
  if (dpi < 1) dpi = 96;
  ZeroAll();
  lastPaintedHeight_ = 0;
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  const int L = bounds_.left;
  const int T = bounds_.top;
  const int R = bounds_.right;
  const int B = bounds_.bottom;
  const bool pillRow = !pills_.empty() || pillButton_.has_value() || !rowTrailing_.actions.empty();
  const bool anyActions = !actions_.actions.empty() || !actionTrailing_.actions.empty();
  if (!HasArea(bounds_) || (!pillRow && !anyActions)) return;
  const int H = S(38, dpi);

  if (pillRow) {
    int rowLeft = L;
    int rowRight = R;
    if (HasArea(pillRowBounds_)) {
      rowLeft = pillRowBounds_.left;
      rowRight = pillRowBounds_.right;
    }
    int spaceRight = rowRight;
    PrimitiveButtonSpec buttonSpec;
    if (pillButton_) {
      buttonSpec.label = pillButton_->label.c_str();
      buttonSpec.style = static_cast<std::int32_t>(pillButton_->style);
      buttonSpec.compact = pillButton_->compact;
      buttonSpec.disabled = pillButton_->disabled;
      buttonSpec.iconId = pillButton_->iconId;
      buttonSpec.hovered = pillButtonHovered_;
      buttonSpec.framed = true;
      const int w =
          std::min(MeasurePrimitiveButtonWidth(backend, buttonSpec, dpi), rowRight - rowLeft);
      const int h = ButtonHeight(pillButton_->compact, dpi);
      const int top = T + (H - h) / 2;
      pillButtonRect_ = RECT{rowRight - w, top, rowRight, top + h};
      spaceRight = rowRight - w - S(8, dpi);
    }
    if (!rowTrailing_.actions.empty()) {
      int cursor = std::max(rowLeft, spaceRight - S(5, dpi));
      for (std::size_t i = rowTrailing_.actions.size(); i-- > 0;) {
        const RibbonAction& a = rowTrailing_.actions[i];
        if (a.kind == 2) continue;
        const int w = MeasureAction(backend, a, dpi);
        if (w <= 0) continue;
        // On a row too narrow for it the action is left out rather than placed outside the strip.
        if (cursor - w < rowLeft) break;
        const int h = ButtonHeight(a.compact, dpi);
        const int top = T + (H - h) / 2;
        rowTrailing_.rects[i] = RECT{cursor - w, top, cursor, top + h};
        cursor = cursor - w - S(4, dpi);
      }
      // The cursor already includes a gap and may lie left of the row start. The available width
      // is then negative and the pills are skipped.
      spaceRight = std::min(spaceRight, cursor);
    }
    const int A = spaceRight - rowLeft;
    int lastPillRight = rowLeft;
    bool anyPill = false;
    if (A > 0 && H >= 1 && !pills_.empty()) {
      std::vector<PillWidthEnvelope> env;
      env.reserve(pills_.size());
      for (const RibbonPill& pill : pills_) env.push_back(Envelope(backend, pill, dpi));
      std::vector<bool> visible(pills_.size(), true);
      std::set<std::int32_t> groups;
      for (const RibbonPill& pill : pills_) {
        if (pill.collapsible) groups.insert(pill.group);
      }
      auto minimumSum = [&]() {
        long long sum = 0;
        for (std::size_t i = 0; i < pills_.size(); ++i) sum += visible[i] ? env[i].rowMinimum : 0;
        return sum;
      };
      // Drops whole groups, lowest number first, until the row minimums of the remaining pills
      // fit. Hidden pills keep their empty rectangles.
      for (auto g = groups.begin(); minimumSum() > A && g != groups.end(); ++g) {
        for (std::size_t i = 0; i < pills_.size(); ++i) {
          if (pills_[i].collapsible && pills_[i].group == *g) visible[i] = false;
        }
      }
      std::vector<std::size_t> shown;
      for (std::size_t i = 0; i < pills_.size(); ++i) {
        if (visible[i]) shown.push_back(i);
      }
      std::vector<int> widths;
      std::vector<int> mins;
      std::vector<int> floors;
      std::vector<int> maxes;
      for (std::size_t i : shown) {
        widths.push_back(env[i].preferred);
        mins.push_back(env[i].rowMinimum);
        floors.push_back(env[i].shrinkFloor);
        maxes.push_back(env[i].max);
      }
      auto sum = [&]() {
        long long s = 0;
        for (int w : widths) s += w;
        return s;
      };
      // Spreads spare width evenly until the pills reach their maximums. Two pills of 132 with
      // maximums 210 and 156 in a row of 400 end at 210 and 156, and the remaining 34 pixels stay
      // free at the right.
      if (sum() < A) {
        int free = static_cast<int>(A - sum());
        while (free > 0) {
          int n = 0;
          for (std::size_t k = 0; k < widths.size(); ++k) n += widths[k] < maxes[k] ? 1 : 0;
          if (n == 0) break;
          const int share = std::max(1, free / n);
          int extra = free % n;
          bool grew = false;
          for (std::size_t k = 0; k < widths.size() && free > 0; ++k) {
            const int room = maxes[k] - widths[k];
            if (room <= 0) continue;
            int add = std::min(share, room);
            if (extra > 0 && add < room) {
              ++add;
              --extra;
            }
            add = std::min(add, free);
            widths[k] += add;
            free -= add;
            grew = grew || add > 0;
          }
          if (!grew) break;
        }
      } else if (sum() > A) {
        // Three stages, each used only if the one before was not enough. For two default pills
        // preferring 180 at 96 DPI, a row of 300 gives 150 each in the first stage, a row of 200
        // gives 100 each in the second, and a row of 100 gives 50 each by scaling.
        ShrinkWidthsToLimit(widths, mins, static_cast<int>(sum() - A));
        if (sum() > A) ShrinkWidthsToLimit(widths, floors, static_cast<int>(sum() - A));
        if (sum() > A) ScaleWidthsToFit(widths, floors, A);
      }
      int x = rowLeft;
      for (std::size_t k = 0; k < shown.size(); ++k) {
        pillRects_[shown[k]] = RECT{x, T, x + widths[k], T + H};
        x += widths[k];
      }
      for (std::size_t i = 0; i < pills_.size(); ++i) {
        if (!HasArea(pillRects_[i])) continue;
        // The flag is still false for the first pill painted, so a divider appears only between
        // pills.
        PaintPrimitivePill(backend, pillRects_[i],
                           PillSpec(pills_[i], hoveredPill_ == static_cast<int>(i), anyPill), dpi);
        anyPill = true;
        lastPillRight = pillRects_[i].right;
      }
    }
    // Closes off the last pill with a line, but only if a gap follows it and there is a button or
    // trailing action to separate it from.
    if (anyPill && lastPillRight < spaceRight &&
        (pillButton_.has_value() || !rowTrailing_.actions.empty())) {
      backend.FillRectSolid(RECT{lastPillRight, T, lastPillRight + 1, T + H}, colors[6]);
    }
    if (pillButton_ && HasArea(pillButtonRect_)) {
      PaintPrimitiveButton(backend, pillButtonRect_, buttonSpec, dpi);
    }
    for (std::size_t i = 0; i < rowTrailing_.actions.size(); ++i) {
      PaintAction(backend, colors, rowTrailing_, i, dpi, false);
    }
    lastPaintedHeight_ = H;
  }

  if (!anyActions) return;
  // Takes the last pixel line of the pill row instead of adding height, so MeasureHeight need not
  // count it. It has to come after the pills, which cover the full row height.
  if (pillRow) backend.FillRectSolid(RECT{L, T + H - 1, R, T + H}, colors[6]);
  const RECT area{L, pillRow ? T + H : T, R, B};
  // Trailing actions are placed first because their leftmost edge decides how much width the main
  // rows get.
  const int trailingHeight =
      LayoutTrailing(backend, actionTrailing_.actions, area, dpi, &actionTrailing_.rects);
  RECT main = area;
  main.right = std::max(
      static_cast<int>(area.left),
      LeftmostLeft(actionTrailing_.rects, static_cast<int>(area.right) + S(4, dpi)) - S(4, dpi));
  const int rowsHeight =
      LayoutActionRects(backend, actions_.actions, main, dpi, &actions_.rects).height;
  for (std::size_t i = 0; i < actions_.actions.size(); ++i) {
    PaintAction(backend, colors, actions_, i, dpi, true);
  }
  for (std::size_t i = 0; i < actionTrailing_.actions.size(); ++i) {
    PaintAction(backend, colors, actionTrailing_, i, dpi, false);
  }
  lastPaintedHeight_ += std::max(trailingHeight, rowsHeight);
}

// Returns true only if some highlight changed, so the caller can skip needless repaints.
bool Ribbon::UpdateHover(POINT point) {
  int pill = -1;
  for (std::size_t i = 0; i < pills_.size() && pill < 0; ++i) {
    if (Contains(pillRects_[i], point) && !pills_[i].id.empty() && !pills_[i].disabled) {
      pill = static_cast<int>(i);
    } else if (Contains(pillRects_[i], point)) {
      // A pill that is disabled or has no id ends the search without a highlight.
      break;
    }
  }
  const bool button = pillButton_.has_value() && Contains(pillButtonRect_, point);
  bool changed = pill != hoveredPill_ || button != pillButtonHovered_;
  hoveredPill_ = pill;
  pillButtonHovered_ = button;
  for (ActionGroup* g : {&rowTrailing_, &actions_, &actionTrailing_}) {
    int hovered = -1;
    bool drop = false;
    for (std::size_t i = 0; i < g->actions.size(); ++i) {
      // Disabled actions still count as hovered here; only separators are passed over.
      if (g->actions[i].kind == 2 || !Contains(g->rects[i], point)) continue;
      hovered = static_cast<int>(i);
      drop = Contains(g->dropRects[i], point);
      break;
    }
    changed = changed || hovered != g->hovered || drop != g->dropHovered;
    g->hovered = hovered;
    g->dropHovered = drop;
  }
  return changed;
}

bool Ribbon::ClearHover() {
  bool any = hoveredPill_ >= 0 || pillButtonHovered_;
  hoveredPill_ = -1;
  pillButtonHovered_ = false;
  for (ActionGroup* g : {&rowTrailing_, &actions_, &actionTrailing_}) {
    any = any || g->hovered >= 0 || g->dropHovered;
    g->hovered = -1;
    g->dropHovered = false;
  }
  return any;
}

// A disabled button is reported too, so the caller has to look at the flag in the copy. The output
// is left untouched when nothing is hit.
bool Ribbon::TryGetPillButtonAtPoint(POINT point, RibbonPillButton& out) const {
  if (!pillButton_ || !Contains(pillButtonRect_, point)) return false;
  out = *pillButton_;
  return true;
}

bool Ribbon::TryGetPillAtPoint(POINT point, RibbonPill& out) const {
  for (std::size_t i = 0; i < pills_.size(); ++i) {
    if (pills_[i].id.empty() || pills_[i].disabled || !Contains(pillRects_[i], point)) continue;
    out = pills_[i];
    return true;
  }
  return false;
}

// Unlike the lookup by point, this also finds disabled pills, and it empties the output on
// failure. A pill hidden by the last Paint is not found.
bool Ribbon::TryGetPillRect(const std::string& id, RECT& out) const {
  out = kZero;
  if (id.empty()) return false;
  for (std::size_t i = 0; i < pills_.size(); ++i) {
    if (pills_[i].id == id && HasArea(pillRects_[i])) {
      out = pillRects_[i];
      return true;
    }
  }
  return false;
}

// Searches the groups in the same order as UpdateHover, so the action returned is the one
// highlighted for that point. Disabled actions are returned as well. The dropHit pointer may be
// null.
bool Ribbon::TryGetActionAtPoint(POINT point, RibbonAction& out, bool* dropHit) const {
  if (dropHit != nullptr) *dropHit = false;
  for (const ActionGroup* g : {&rowTrailing_, &actions_, &actionTrailing_}) {
    for (std::size_t i = 0; i < g->actions.size(); ++i) {
      if (g->actions[i].kind == 2 || !Contains(g->rects[i], point)) continue;
      out = g->actions[i];
      if (dropHit != nullptr) *dropHit = Contains(g->dropRects[i], point);
      return true;
    }
  }
  return false;
}

// If several actions share an id, the first one that is shown wins; one without a rectangle is
// passed over.
bool Ribbon::TryGetActionRect(const std::string& id, RECT& out) const {
  out = kZero;
  for (const ActionGroup* g : {&rowTrailing_, &actions_, &actionTrailing_}) {
    for (std::size_t i = 0; i < g->actions.size(); ++i) {
      if (g->actions[i].id == id && HasArea(g->rects[i])) {
        out = g->rects[i];
        return true;
      }
    }
  }
  return false;
}

// Succeeds only for split buttons that have been painted, since no other action receives a drop
// rectangle.
bool Ribbon::TryGetActionDropRect(const std::string& id, RECT& out) const {
  out = kZero;
  for (const ActionGroup* g : {&rowTrailing_, &actions_, &actionTrailing_}) {
    for (std::size_t i = 0; i < g->actions.size(); ++i) {
      if (g->actions[i].id == id && HasArea(g->dropRects[i])) {
        out = g->dropRects[i];
        return true;
      }
    }
  }
  return false;
}

}  // namespace vlt3
