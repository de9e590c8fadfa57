/*
 * Lays out, paints and hit-tests a scrolling list of rows with a fixed footer button. Paint is the
 * one place that fills the row, button and scrollbar rectangles; hit tests and hover read them
 * back, so they answer for the last painted frame and find nothing between SetRows and the next
 * Paint. Scrolling is kept as a fraction from 0 to 1 and turned into pixels against the current
 * overflow, which is measured from the rows and the last pane so it works before a repaint. The
 * rectangle arrays run parallel to the rows, and a zero rectangle means not on screen.
 */
#include "views/navigator_view.h"

#include <algorithm>
#include <utility>

#include "ui/owner_draw_scrollbar.h"
#include "ui/seams.h"

namespace vlt3 {
namespace {

using ui::SeamKind;

// Serves both as the footer button's text and as the header pill's label when the row has no
// caption.
constexpr char kTimecodeText[] = "Timecode";
constexpr int kIconCollapse = 3013;
constexpr int kIconAdd = 3001;

// Scales a 96 dpi length and rounds to the nearest pixel: 38 at 120 dpi is (4560 + 48) / 96 = 48.
// A dpi below 1 counts as 96.
int S(int n, int dpi) {
  if (dpi < 1) dpi = 96;
  return (n * dpi + 48) / 96;
}

// Right and bottom edges are outside, so two rows that share an edge never both claim a point. An
// empty rectangle contains nothing, which is how unpainted rows and buttons drop out of hit
// testing.
bool Contains(const RECT& r, POINT p) {
  return !ui::IsRectEmpty(r) && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// MeasureContent and Paint both take heights from here; a height changed in only one of them would
// put the scroll range out of step with the drawn rows.
int RowHeight(std::int32_t kind, int dpi) {
  switch (kind) {
    case 0:
      return S(38, dpi);
    case 1:
      return S(30, dpi);
    case 2:
      return S(20, dpi);
    default:
      return S(26, dpi);
  }
}

// The gap above row i.
int GapBefore(const std::vector<NavigatorRow>& rows, std::size_t i, int dpi) {
  // Kind 1 rows stand apart as blocks: 12 before one that follows another kind, 8 between two of
  // them or after one, and nothing between other rows, which touch and share a seam.
  if (i == 0) return 0;
  const bool entry = rows[i].kind == 1;
  const bool prevEntry = rows[i - 1].kind == 1;
  if (entry && !prevEntry) return S(12, dpi);
  if (entry || prevEntry) return S(8, dpi);
  return 0;
}

// What a row offers for the edge it shares with the row above. Rows other than kinds 1 and 2 offer
// nothing.
SeamKind LowerOffer(const NavigatorRow& row) {
  if (row.kind == 2) return SeamKind::kStrong;
  if (row.kind == 1) return SeamKind::kPlain;
  return SeamKind::kNone;
}

// assign also sets the length, so the array matches the rows even after their number changed.
void FillRect0(std::vector<RECT>& v, std::size_t n) { v.assign(n, RECT{0, 0, 0, 0}); }

// The rows' viewport in a pane: less the footer, and less the scrollbar when they overflow.
RECT ViewportFor(RECT pane, int content, int dpi) {
  // At 96 dpi a pane 500 high leaves 478 above the footer, and content taller than 478 also costs
  // 8 of width. A pane of 48 or less gets no footer. Paint repeats this arithmetic for viewport_,
  // so the two must change together.
  if (ui::IsRectEmpty(pane)) return RECT{0, 0, 0, 0};
  RECT view = pane;
  if (pane.bottom - pane.top > S(22, dpi) + S(26, dpi)) view.bottom = pane.bottom - S(22, dpi);
  if (content > view.bottom - view.top) view.right = std::max(view.left, view.right - S(8, dpi));
  return view;
}

}  // namespace

// Run whenever the rows change and at the start of each Paint, so that the arrays have one entry
// per row. paneRect_ is left alone here because CurrentOverflow still needs it.
void NavigatorView::ResetRects() {
  const std::size_t n = rows_.size();
  FillRect0(rowRects_, n);
  FillRect0(collapseRects_, n);
  FillRect0(addRects_, n);
  FillRect0(lockRects_, n);
  FillRect0(disableRects_, n);
  FillRect0(nameRects_, n);
  viewport_ = footerRect_ = footerActionRect_ = paneCollapseRect_ = RECT{0, 0, 0, 0};
  scrollTrackRect_ = scrollThumbRect_ = RECT{0, 0, 0, 0};
}

// The scroll fraction survives a replacement unless the new list is empty, so the list holds its
// relative position; the next Paint clamps it, or zeroes it if nothing overflows.
void NavigatorView::SetRows(std::vector<NavigatorRow> rows) {
  rows_ = std::move(rows);
  ResetRects();
  contentHeight_ = 0;
  hover_.footer = hover_.paneCollapse = hover_.scrollTrack = hover_.scrollThumb = false;
  thumbActive_ = false;
  if (rows_.empty()) scrollFraction_ = 0.0;
  const int n = static_cast<int>(rows_.size());
  // Hover is stored by index, so an index past the new end is dropped: with 5 rows, 5 becomes -1.
  // A smaller index stays and then refers to whichever row now has that place.
  if (hover_.row >= n) hover_.row = -1;
  if (hover_.collapse >= n) hover_.collapse = -1;
  if (hover_.add >= n) hover_.add = -1;
  if (hover_.actionRow >= n) {
    hover_.actionRow = -1;
    hover_.actionPart = 0;
  }
}

// Unlike SetRows this forgets the pane too, so CurrentOverflow gives 0 and scroll calls settle at
// 0 until the next Paint.
void NavigatorView::Clear() {
  rows_.clear();
  ResetRects();
  paneRect_ = RECT{0, 0, 0, 0};
  contentHeight_ = 0;
  scrollFraction_ = 0.0;
  hover_ = Hover{};
  thumbActive_ = false;
}

// The pointer goes straight into rows_, so it is good only until the next SetRows or Clear.
const NavigatorRow* NavigatorView::RowAt(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

// Rows that run under the footer are clipped there, so hits stop at the viewport too.
bool NavigatorView::InPane(POINT point) const {
  return Contains(paneRect_, point) && Contains(viewport_, point);
}

namespace {
// The result doubles as a row index, since every array passed in has one rectangle per row.
int FirstContaining(const std::vector<RECT>& rects, POINT p) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (Contains(rects[i], p)) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

// The header's collapse button is cut from its row rectangle, so a point on that button hits the
// row here as well; a caller that tells them apart must test the button first.
int NavigatorView::HitTestRow(POINT point) const {
  return InPane(point) ? FirstContaining(rowRects_, point) : -1;
}

int NavigatorView::HitTestSectionCollapseButton(POINT point) const {
  return InPane(point) ? FirstContaining(collapseRects_, point) : -1;
}

int NavigatorView::HitTestSectionAddButton(POINT point) const {
  return InPane(point) ? FirstContaining(addRects_, point) : -1;
}

// Part 1 is the lock button and part 2 the disable button. Indexing both arrays by the row count
// relies on ResetRects having sized them.
NavigatorRowActionHit NavigatorView::HitTestRowAction(POINT point) const {
  if (!InPane(point)) return {};
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (Contains(lockRects_[i], point)) return {static_cast<int>(i), 1};
    if (Contains(disableRects_[i], point)) return {static_cast<int>(i), 2};
  }
  return {};
}

// The footer lies below viewport_, so InPane would reject each point in it; its own rectangle is
// tested instead.
bool NavigatorView::HitTestFooterAction(POINT point) const {
  return Contains(footerRect_, point) && Contains(footerActionRect_, point);
}

bool NavigatorView::HitTestPaneCollapseButton(POINT point) const {
  return InPane(point) && Contains(paneCollapseRect_, point);
}

// Gives an empty rectangle for a bad index, for a row that was not painted, and for kinds to which
// Paint gives no name area, such as 2.
RECT NavigatorView::NameEditRect(int index) const {
  if (index < 0 || index >= static_cast<int>(nameRects_.size())) return RECT{0, 0, 0, 0};
  return nameRects_[static_cast<std::size_t>(index)];
}

RECT NavigatorView::RowRect(int index) const {
  if (index < 0 || index >= static_cast<int>(rowRects_.size())) return RECT{0, 0, 0, 0};
  return rowRects_[static_cast<std::size_t>(index)];
}

// Works from the rows alone, so it is right before any paint. At 96 dpi, kinds 0, 2, 3, 1 give 38
// + 20 + 26 + (12 + 30) = 126. The free space Paint may insert is not part of it.
int NavigatorView::MeasureContent(int dpi) const {
  int total = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    total += GapBefore(rows_, i, dpi) + RowHeight(rows_[i].kind, dpi);
  }
  return total;
}

// From the pane of the last paint rather than its viewport, which new rows clear: the main window
// replaces the rows on every model change, and a wheel or thumb drag before the next paint must
// still scroll.
int NavigatorView::CurrentOverflow(int dpi) const {
  const int content = MeasureContent(dpi);
  const RECT view = ViewportFor(paneRect_, content, dpi);
  if (ui::IsRectEmpty(view)) return 0;
  return ui::OwnerDrawScrollbarOverflow(view, ui::OwnerDrawScrollbarOrientation::kVertical,
                                        content);
}

// Works out the button for a given pane without waiting for a paint, and only when the first row
// is a header. The rectangle moves with the scroll and is not clipped: scrolled by 10, its top
// lies 10 above the view.
RECT NavigatorView::CurrentCollapseButtonRect(RECT pane, int dpi) const {
  const RECT none{0, 0, 0, 0};
  if (ui::IsRectEmpty(pane) || rows_.empty() || rows_[0].kind != 0) return none;
  const int content = MeasureContent(dpi);
  const RECT view = ViewportFor(pane, content, dpi);
  if (ui::IsRectEmpty(view)) return none;
  const int overflow =
      ui::OwnerDrawScrollbarOverflow(view, ui::OwnerDrawScrollbarOrientation::kVertical, content);
  const int offset = overflow > 0 ? ui::OwnerDrawScrollbarOffsetFromFraction(
                                        std::clamp(scrollFraction_, 0.0, 1.0), overflow)
                                  : 0;
  const int left = view.left + rows_[0].depth * S(12, dpi);
  const RECT r{left, view.top - offset, left + S(26, dpi), view.top - offset + S(38, dpi)};
  if (left < view.left || left >= view.right) return none;
  return r;
}

// Takes no dpi, so it measures with the one from the last Paint. When nothing overflows the
// fraction is forced to 0 whatever was asked. The result tells whether the stored value moved.
bool NavigatorView::SetScrollFraction(double fraction) {
  const double before = scrollFraction_;
  scrollFraction_ = CurrentOverflow(lastDpi_) > 0 ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  return scrollFraction_ != before;
}

bool NavigatorView::ScrollByWheel(short delta, int dpi) {
  if (delta == 0) return false;
  const double before = scrollFraction_;
  const int overflow = CurrentOverflow(dpi);
  // With nothing to scroll, a leftover fraction is still dropped, and that counts as a change.
  if (overflow <= 0) {
    scrollFraction_ = 0.0;
    return scrollFraction_ != before;
  }
  // The step is taken in pixels and turned back into a fraction, so a notch of 120 moves 78 scaled
  // pixels however long the list is. Dividing by -120 makes a negative delta scroll down: from
  // 100, -120 gives 178, or 150 if the overflow is 150. A partial delta of 30 gives 80.5, cut to
  // 80.
  const int offset = ui::OwnerDrawScrollbarOffsetFromFraction(scrollFraction_, overflow);
  const double moved = static_cast<double>(offset) +
                       static_cast<double>(S(78, dpi)) * static_cast<double>(delta) / -120.0;
  const int next = std::clamp(static_cast<int>(moved), 0, overflow);
  scrollFraction_ = std::clamp(ui::OwnerDrawScrollbarFractionFromOffset(next, overflow), 0.0, 1.0);
  return scrollFraction_ != before;
}

// Builds the whole hover state afresh and compares it with the old one, so parts the pointer has
// left are cleared without separate handling, and true means that something differs.
bool NavigatorView::UpdateHover(POINT point) {
  Hover next;
  if (InPane(point)) {
    next.row = FirstContaining(rowRects_, point);
    next.collapse = FirstContaining(collapseRects_, point);
    next.add = FirstContaining(addRects_, point);
  }
  const NavigatorRowActionHit action = HitTestRowAction(point);
  next.actionRow = action.row;
  next.actionPart = action.part;
  next.footer = HitTestFooterAction(point);
  next.paneCollapse = Contains(paneCollapseRect_, point);
  next.scrollTrack = Contains(scrollTrackRect_, point);
  next.scrollThumb = Contains(scrollThumbRect_, point);
  const bool changed = !(next == hover_);
  hover_ = next;
  return changed;
}

bool NavigatorView::ClearHover() {
  if (hover_ == Hover{}) return false;
  hover_ = Hover{};
  return true;
}

// Order matters: footer first, then overflow against the height that remains, then scroll state,
// then rows, and last the scrollbar and footer. Each step uses what the ones before it settled.
void NavigatorView::Paint(ui::IDrawingBackend& backend, RECT pane, const ui::ThemeColors& c,
                          int dpi) {
  if (dpi < 1) dpi = 96;
  lastDpi_ = dpi;
  paneRect_ = pane;
  ResetRects();
  viewport_ = pane;
  if (ui::IsRectEmpty(pane)) return;
  backend.FillRectSolid(pane, c[0]);
  // The footer appears only if the pane has more than 26 scaled pixels left above it, the height
  // of an ordinary row.
  if (pane.bottom - pane.top > S(22, dpi) + S(26, dpi)) {
    footerRect_ = RECT{pane.left, pane.bottom - S(22, dpi), pane.right, pane.bottom};
    viewport_.bottom = footerRect_.top;
  }
  contentHeight_ = MeasureContent(dpi);
  // Making room for the scrollbar narrows the viewport but leaves its height, so the overflow
  // decision cannot flip.
  if (contentHeight_ > viewport_.bottom - viewport_.top) {
    viewport_.right = std::max(viewport_.left, viewport_.right - S(8, dpi));
    scrollTrackRect_ = RECT{viewport_.right, viewport_.top, pane.right, viewport_.bottom};
  }
  const ui::OwnerDrawScrollbarOrientation vertical = ui::OwnerDrawScrollbarOrientation::kVertical;
  int overflow = 0;
  if (!ui::IsRectEmpty(viewport_)) {
    overflow = ui::OwnerDrawScrollbarOverflow(viewport_, vertical, contentHeight_);
  }
  // Scrollbar state left from a longer list is cleared, so neither an old offset nor a highlight
  // comes back when the list overflows again.
  if (overflow <= 0) {
    scrollFraction_ = 0.0;
    hover_.scrollTrack = hover_.scrollThumb = false;
    thumbActive_ = false;
    scrollTrackRect_ = scrollThumbRect_ = RECT{0, 0, 0, 0};
  } else {
    scrollFraction_ = std::clamp(scrollFraction_, 0.0, 1.0);
  }
  if (!ui::IsRectEmpty(viewport_)) {
    const int offset =
        overflow > 0 ? ui::OwnerDrawScrollbarOffsetFromFraction(scrollFraction_, overflow) : 0;

    // The active group: the header and everything before the first timecode list entry.
    int activeLast = -1;
    int firstEntry = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].kind == 1) {
        firstEntry = static_cast<int>(i);
        break;
      }
    }
    if (!rows_.empty() && rows_[0].kind == 0) {
      activeLast = firstEntry < 0 ? static_cast<int>(rows_.size()) - 1 : firstEntry - 1;
    }
    // Spare height goes in front of the first entry and pushes the entries to the bottom of the
    // viewport. With 478 available and 126 of content, 352 is spare: the entry starts at 84 + 12 +
    // 352 = 448 and ends at 478.
    const int freeHeight =
        overflow > 0 ? 0 : std::max<int>(0, (viewport_.bottom - viewport_.top) - contentHeight_);

    ui::DrawingClipScope clip(backend, viewport_);
    int y = viewport_.top - offset;
    int groupTop = 0;
    int groupBottom = 0;
    bool groupFirstFull = false;
    bool groupBottomSeam = false;
    const int one = 1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const NavigatorRow& row = rows_[i];
      const int gap = GapBefore(rows_, i, dpi);
      // y moves on before any row is skipped, so rows scrolled off the top still take up their
      // height and the later ones land correctly.
      y += gap;
      if (static_cast<int>(i) == firstEntry) y += freeHeight;
      const int h = RowHeight(row.kind, dpi);
      const int top = y;
      y += h;
      // Rows from here down, like those skipped two lines below, keep their zero rectangles and so
      // cannot be hit.
      if (top >= viewport_.bottom) break;
      const RECT r{viewport_.left + row.depth * S(12, dpi), top, viewport_.right, top + h};
      if (r.right <= r.left || h <= 0 || r.bottom <= viewport_.top) continue;
      rowRects_[i] = r;
      const int idx = static_cast<int>(i);
      const bool hovered = hover_.row == idx;
      // A row with open space above it has no neighbour to share an edge with, so it decides on
      // its top line alone.
      const bool startsBlock = i == 0 || gap > 0 || (idx == firstEntry && freeHeight > 0);

      // Seams shared with the row above and the row below.
      bool seamTop = false;
      if (startsBlock) {
        seamTop = row.kind == 1 || row.kind == 2;
      } else {
        // Touching rows must draw their common line once. This row and the one above resolve the
        // same pair of offers, and owner 2 means the lower row draws it. The offers built here and
        // for seamBottom below have to stay identical, or the line is doubled or lost.
        const NavigatorRow& up = rows_[i - 1];
        const SeamKind upper =
            (up.kind == 2 || idx - 1 == activeLast) ? SeamKind::kStrong : SeamKind::kPlain;
        const ui::ResolvedSeam won =
            ui::ResolveBoundary(ui::SeamSpec{upper, true}, ui::SeamSpec{LowerOffer(row), true});
        seamTop = won.owner == 2;
      }
      const bool last = i + 1 == rows_.size();
      bool seamBottom = true;
      if (!last) {
        const bool gapAfter = GapBefore(rows_, i + 1, dpi) > 0 ||
                              (static_cast<int>(i + 1) == firstEntry && freeHeight > 0);
        // The bottom line is given up only to a row that touches this one and starts inside the
        // viewport; a row further down is never painted and could not draw it.
        if (!gapAfter && y < viewport_.bottom) {
          const SeamKind mine =
              (row.kind == 2 || idx == activeLast) ? SeamKind::kStrong : SeamKind::kPlain;
          const ui::ResolvedSeam won = ui::ResolveBoundary(
              ui::SeamSpec{mine, true}, ui::SeamSpec{LowerOffer(rows_[i + 1]), true});
          seamBottom = won.owner != 2;
        }
      }
      // The group's last row leaves its bottom line to the frame drawn after the loop, which draws
      // it only if the row's end is in view.
      if (idx == activeLast) {
        groupBottomSeam = seamBottom && r.bottom <= viewport_.bottom;
        seamBottom = false;
      }
      if (activeLast >= 0 && idx <= activeLast) {
        if (idx == 0) {
          groupTop = r.top;
          // A header cut off at the top gets no top line on the frame, since the group's real edge
          // is out of view.
          groupFirstFull = r.top >= viewport_.top;
        } else if (groupTop == 0 && groupBottom == 0) {
          groupTop = std::max<int>(r.top, static_cast<int>(viewport_.top));
        }
        groupBottom = r.bottom;
      }

      switch (row.kind) {
        case 2: {
          PrimitiveSectionHeaderSpec look;
          look.title = row.label.c_str();
          look.expanded = row.expanded;
          look.collapseHovered = hover_.collapse == idx;
          look.addHovered = hover_.add == idx;
          // Over a button only the button lights up, not the header around it.
          look.hovered = hovered && !look.collapseHovered && !look.addHovered;
          look.seamTop = seamTop;
          look.seamBottom = seamBottom;
          look.showAdd = row.section == 1;
          RECT collapse{0, 0, 0, 0};
          RECT add{0, 0, 0, 0};
          PaintPrimitiveSectionHeader(backend, r, look, dpi, &collapse, &add);
          collapseRects_[i] = collapse;
          // Without an add button the rectangle stays zero, so HitTestSectionAddButton can report
          // only rows of section 1.
          addRects_[i] = look.showAdd ? add : RECT{0, 0, 0, 0};
          break;
        }
        case 1: {
          const bool lit = hovered || row.selected;
          backend.FillRectSolid(r, row.selected ? c[2] : c[1]);
          if (lit) backend.ApplyHoverWash(r, 0xFFFFFF, c.HoverAlpha());
          const SeamKind side = lit ? SeamKind::kStrong : SeamKind::kPlain;
          ui::DrawSeam(backend, r, ui::SurfaceEdge::kLeft, c, side, one);
          ui::DrawSeam(backend, r, ui::SurfaceEdge::kRight, c, side, one);
          if (seamTop) ui::DrawSeam(backend, r, ui::SurfaceEdge::kTop, c, side, one);
          if (seamBottom) ui::DrawSeam(backend, r, ui::SurfaceEdge::kBottom, c, side, one);
          const int inner = r.left + S(10, dpi);
          // The max keeps the rectangle from turning inside out when the row is narrower than its
          // two margins.
          const RECT name{inner, r.top, std::max(inner, static_cast<int>(r.right) - S(10, dpi)),
                          r.bottom};
          nameRects_[i] = name;
          RECT box{name.left, name.top + S(7, dpi), name.right,
                   std::max(name.top + S(7, dpi), name.bottom - S(7, dpi))};
          const std::string& secondary = row.metaText.empty() ? row.caption : row.metaText;
          // The right-hand text is served first and the label gets the rest: in a box of 200, text
          // measuring 40 takes 48 and leaves 152, where a longer label ends in an ellipsis.
          if (!secondary.empty()) {
            const int w =
                backend.MeasureTextWidthUtf8(secondary.c_str(), ui::BackendFontRole::kSmall) +
                S(8, dpi);
            const RECT sec{std::max(box.left, box.right - w), box.top + S(1, dpi), box.right,
                           box.bottom + S(1, dpi)};
            backend.DrawTextUtf8(secondary.c_str(), sec,
                                 DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, c[4],
                                 ui::BackendFontRole::kSmall, false);
            box.right = sec.left;
          }
          backend.DrawTextUtf8(
              row.label.c_str(), box,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, c[3],
              row.selected ? ui::BackendFontRole::kEmphasis : ui::BackendFontRole::kBody, false);
          break;
        }
        case 0: {
          backend.FillRectSolid(r, c[1]);
          const RECT button{r.left, r.top, std::min(r.right, r.left + S(26, dpi)), r.bottom};
          paneCollapseRect_ = button;
          const bool buttonHover = hover_.paneCollapse;
          if (buttonHover) backend.ApplyHoverWash(button, 0xFFFFFF, c.HoverAlpha());
          backend.DrawLine(button.right - 1, r.top, button.right - 1, r.bottom - 1,
                           buttonHover ? c[7] : c[6], 1);
          const ui::ColorWord iconColor = buttonHover ? c[3] : c[4];
          // DrawIcon reports failure by returning false, and a text glyph then takes the icon's
          // place.
          if (!backend.DrawIcon((button.left + button.right) / 2, (button.top + button.bottom) / 2,
                                S(16, dpi), kIconCollapse, iconColor)) {
            backend.DrawTextUtf8("\xE2\x9D\xAE", button,
                                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, iconColor,
                                 ui::BackendFontRole::kBody, false);
          }
          PrimitivePillSpec first;
          first.label = row.caption.empty() ? kTimecodeText : row.caption.c_str();
          first.value = row.label.c_str();
          first.interactive = true;
          first.hovered = hovered;
          first.pressed = row.selected;
          first.boldValue = true;
          int secondWidth = 0;
          PrimitivePillSpec second;
          if (!row.metaLabel.empty() || !row.metaText.empty()) {
            second.label = row.metaLabel.c_str();
            second.value = row.metaText.c_str();
            second.interactive = true;
            second.hovered = hovered;
            second.pressed = row.selected;
            second.alignValueRight = true;
            second.leadingDivider = true;
            // The second pill is at least 98 wide and is dropped rather than leave the first under
            // 120. At 96 dpi and with a minimum of 98, a row of 240 has 240 - 26 - 120 = 94 of
            // room, so it goes; a row of 260 has 114, so it stays and the first gets 136.
            secondWidth = std::max(MeasurePrimitivePillMinWidth(backend, second, dpi), S(98, dpi));
            const int room = std::max(0, static_cast<int>(r.right - button.right) - S(120, dpi));
            if (secondWidth > room) secondWidth = 0;
          }
          const RECT firstRect{button.right, r.top, r.right - secondWidth, r.bottom};
          PaintPrimitivePill(backend, firstRect, first, dpi);
          nameRects_[i] = firstRect;
          if (secondWidth > 0) {
            PaintPrimitivePill(backend, RECT{firstRect.right, r.top, r.right, r.bottom}, second,
                               dpi);
          }
          break;
        }
        default: {
          PrimitiveNavigatorRowSpec look;
          look.label = row.label.c_str();
          look.secondaryText = row.caption.c_str();
          look.indicator = row.indicator;
          look.hovered = hovered;
          look.selected = row.selected;
          look.showStateButtons = row.showStateButtons;
          look.locked = row.locked;
          look.disabled = row.disabled;
          look.lockHovered = hover_.actionRow == idx && hover_.actionPart == 1;
          look.disableHovered = hover_.actionRow == idx && hover_.actionPart == 2;
          look.seamBottom = seamBottom;
          RECT lock{0, 0, 0, 0};
          RECT disable{0, 0, 0, 0};
          RECT name{0, 0, 0, 0};
          // The painter hands back where it put the buttons and the name; HitTestRowAction and
          // NameEditRect depend on these.
          PaintPrimitiveNavigatorRow(backend, r, look, dpi, &lock, &disable, &name);
          lockRects_[i] = lock;
          disableRects_[i] = disable;
          // Other kinds that land in this branch keep an empty name rectangle.
          if (row.kind == 3) nameRects_[i] = name;
          break;
        }
      }
    }
    // The active group is framed as one block.
    if (activeLast >= 0 && groupBottom > groupTop) {
      const RECT group{viewport_.left, std::max(groupTop, static_cast<int>(viewport_.top)),
                       viewport_.right, std::min(groupBottom, static_cast<int>(viewport_.bottom))};
      if (!ui::IsRectEmpty(group)) {
        ui::DrawSeam(backend, group, ui::SurfaceEdge::kLeft, c, SeamKind::kStrong, one);
        ui::DrawSeam(backend, group, ui::SurfaceEdge::kRight, c, SeamKind::kStrong, one);
        if (groupFirstFull)
          ui::DrawSeam(backend, group, ui::SurfaceEdge::kTop, c, SeamKind::kStrong, one);
        if (groupBottomSeam && !ui::IsRectEmpty(rowRects_[static_cast<std::size_t>(activeLast)])) {
          ui::DrawSeam(backend, group, ui::SurfaceEdge::kBottom, c, SeamKind::kStrong, one);
        }
      }
    }
  }

  if (overflow > 0 && !ui::IsRectEmpty(scrollTrackRect_)) {
    const ui::OwnerDrawScrollbarLayout layout = ui::LayoutOwnerDrawScrollbar(
        scrollTrackRect_, vertical,
        ui::OwnerDrawScrollbarVisibleFraction(viewport_, vertical, contentHeight_), scrollFraction_,
        dpi);
    // Kept so that UpdateHover can tell the thumb from the rest of the track.
    scrollThumbRect_ = layout.thumb;
    ui::OwnerDrawScrollbarPaintSpec look;
    look.hovered = hover_.scrollTrack;
    look.thumbHovered = hover_.scrollThumb;
    look.thumbActive = thumbActive_;
    ui::PaintOwnerDrawScrollbar(backend, layout, look);
  }

  if (!ui::IsRectEmpty(footerRect_)) {
    backend.FillRectSolid(footerRect_, c[0]);
    const int textWidth = backend.MeasureTextWidthUtf8(kTimecodeText, ui::BackendFontRole::kBody);
    const int footerWidth = footerRect_.right - footerRect_.left;
    // Padding, icon, spacing and text, capped to leave 8 on each side. With text 60 wide the
    // button is 24 + 16 + 5 + 60 = 105, and a footer of 300 puts its left edge at 97. If nothing
    // remains, the action rectangle stays empty and takes no clicks.
    const int w =
        std::min(2 * S(12, dpi) + S(16, dpi) + S(5, dpi) + textWidth, footerWidth - 2 * S(8, dpi));
    if (w > 0) {
      const int left = footerRect_.left + (footerWidth - w) / 2;
      footerActionRect_ = RECT{left, footerRect_.top, left + w, footerRect_.bottom};
      const ui::ColorWord color = hover_.footer ? c[3] : c[4];
      const RECT box{footerActionRect_.left + S(12, dpi), footerActionRect_.top,
                     footerActionRect_.right - S(12, dpi), footerActionRect_.bottom};
      const int midY = (footerActionRect_.top + footerActionRect_.bottom) / 2;
      auto drawIcon = [&](int cx) {
        if (!backend.DrawIcon(cx, midY, S(16, dpi), kIconAdd, color)) {
          const RECT at{cx - S(8, dpi), footerActionRect_.top, cx + S(8, dpi),
                        footerActionRect_.bottom};
          backend.DrawTextUtf8("+", at, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, color,
                               ui::BackendFontRole::kBody, false);
        }
      };
      // Text is drawn only when there is space beyond the icon and its spacing; otherwise the icon
      // stands alone in the middle of the button.
      if (box.right - box.left > S(16, dpi) + S(5, dpi)) {
        const int pair =
            std::min(static_cast<int>(box.right - box.left), S(16, dpi) + S(5, dpi) + textWidth);
        const int x = box.left + (static_cast<int>(box.right - box.left) - pair) / 2;
        drawIcon(x + S(8, dpi));
        const RECT text{x + S(16, dpi) + S(5, dpi), footerActionRect_.top, x + pair,
                        footerActionRect_.bottom};
        backend.DrawTextUtf8(kTimecodeText, text,
                             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
                             color, ui::BackendFontRole::kBody, false);
      } else {
        drawIcon((footerActionRect_.left + footerActionRect_.right) / 2);
      }
    }
  }
}

}  // namespace vlt3
