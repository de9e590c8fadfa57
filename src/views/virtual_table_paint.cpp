/*
 * Draws the table and, in the same pass, works out the geometry that input handling uses until the
 * next paint. Paint first settles the header, body and scrollbar rects and the column layouts,
 * then draws rows, marquee, header, header seam and scrollbars in that order. PaintRows turns the
 * scroll offset into a range of visible rows, so its cost follows the height of the body and not
 * the length of the table. Lines between neighbouring surfaces go through ui::ResolveBoundary,
 * which picks the one side that draws the shared edge.
 */
#include <algorithm>
#include <climits>
#include <cstdint>

#include "ui/caption_text.h"
#include "ui/owner_draw_scrollbar.h"
#include "ui/primitive_painters.h"
#include "ui/seams.h"
#include "views/virtual_table.h"

namespace vlt3 {

using ui::ColorWord;
using ui::ColumnDef;
using ui::SeamKind;
using ui::TableView;

namespace {

// Indexed by a column's align, which both users clamp to 0..2 first; the three values differ only
// in their lowest two bits.
constexpr unsigned kTextFlags[3] = {0x8824, 0x8825, 0x8826};
constexpr int kIconEdit = 3005;
constexpr int kIconChoose = 3016;

// Unpacks red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and ignores higher
// bits: 0x336699 gives 51, 102, 153.
ColorWord FromRgb(std::uint32_t rgb) {
  return ui::MakeColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                       static_cast<int>(rgb & 0xFF));
}

// Background of a disabled row: 93 percent surface and 7 percent secondary text, per channel,
// rounded down. Surface 200 with secondary 100 gives (18600 + 700) / 100 = 193.
ColorWord Mix93(ColorWord surface, ColorWord secondary) {
  auto mix = [](int a, int b) { return (a * 93 + b * 7) / 100; };
  return ui::MakeColor(mix(ui::RedOf(surface), ui::RedOf(secondary)),
                       mix(ui::GreenOf(surface), ui::GreenOf(secondary)),
                       mix(ui::BlueOf(surface), ui::BlueOf(secondary)));
}

// Selection shares the strong seam's colour, so a selected row is set apart by its wash and a
// stronger line, not by a hue of its own.
ColorWord TableSeamColor(const ui::ThemeColors& colors, SeamKind kind) {
  switch (kind) {
    case SeamKind::kHover:
      return colors[ui::kHoverOutline];
    case SeamKind::kFocus:
      return colors[ui::kFocusOutline];
    case SeamKind::kStrong:
    case SeamKind::kSelection:
      return colors[ui::kStrongSeam];
    default:
      return colors[ui::kSeam];
  }
}

// Cuts the band by intersection and needs no clip scope; a band wholly outside the clip draws
// nothing.
void FillBand(ui::IDrawingBackend& backend, const RECT& band, const RECT& clip, ColorWord color) {
  const RECT r = ui::IntersectRects(band, clip);
  if (!ui::IsRectEmpty(r)) backend.FillRectSolid(r, color);
}

}  // namespace

// The geometry has to be final before anything is drawn, because rows, header and scrollbars read
// the member rects and not parameters. Derived state is cleared before the test for empty bounds,
// so a table without area leaves no old rects or rows behind for hit tests.
void VirtualTable::Paint(ui::IDrawingBackend& backend, const ui::ThemeColors& colors, int dpi) {
  ++paintCount_;
  headerRect_ = bodyRect_ = vScrollRect_ = vThumbRect_ = hScrollRect_ = hThumbRect_ =
      RECT{0, 0, 0, 0};
  layouts_.clear();
  paintedRowRects_.clear();
  firstPaintedRow_ = endPaintedRow_ = 0;
  if (ui::IsRectEmpty(bounds_)) return;
  // The track options are refreshed by row rebuilds and RefreshReaperTrackOptions, never here:
  // the provider asks REAPER for every track.
  SyncColumnWidthDpi(dpi);
  // From here on the local value and dpi_ agree, so sizes passed on with dpi match those from S().
  dpi = dpi_;

  RECT inner{bounds_.left + 1, bounds_.top + 1, bounds_.right - 1, bounds_.bottom - 1};
  // Keeps at least one pixel after the one-pixel margin is taken off. Bounds from x 10 to 11 give
  // left 11 and right 10, and right is raised to 12.
  inner.right = std::max(inner.right, inner.left + 1);
  inner.bottom = std::max(inner.bottom, inner.top + 1);
  headerRect_ = RECT{inner.left, inner.top, inner.right, inner.top + S(20)};
  bodyRect_ = RECT{inner.left, headerRect_.bottom, inner.right, inner.bottom};
  // Multiplied in 64 bits because the product can pass the int range: 100 million rows of 26
  // pixels make 2.6 billion, which is then held at INT_MAX.
  const std::int64_t rowsHeight = static_cast<std::int64_t>(RowCount()) * S(26);
  totalRowsHeight_ = static_cast<int>(std::min<std::int64_t>(rowsHeight, INT_MAX));
  const int bar = S(8);
  bool vertical = false;
  bool horizontal = false;
  // Each bar takes room that can make the other one necessary. With a body 200 high, rows 195 high
  // and a bar of 8, the rows fit at first; a horizontal bar leaves 192, so a vertical bar is
  // needed too. A scaled bar width below 1 leaves both out.
  if (bar >= 1) {
    if (bodyRect_.bottom - bodyRect_.top < totalRowsHeight_) {
      vertical = true;
      bodyRect_.right -= bar;
      headerRect_.right -= bar;
    }
    RebuildColumnLayout(backend, dpi);
    if (hScrollRange_ > 0) {
      horizontal = true;
      bodyRect_.bottom -= bar;
      if (!vertical && bodyRect_.bottom - bodyRect_.top < totalRowsHeight_) {
        vertical = true;
        bodyRect_.right -= bar;
        headerRect_.right -= bar;
        // The body just became narrower, so the columns are laid out again before hScrollRange_ is
        // read. If they no longer need to scroll, the horizontal bar's height goes back to the
        // body. The vertical bar stays, which ends the circle.
        RebuildColumnLayout(backend, dpi);
        if (hScrollRange_ <= 0) {
          horizontal = false;
          bodyRect_.bottom += bar;
        }
      }
    }
  }
  // The two bars stop at the body's edges, so the corner where they would meet belongs to neither
  // and keeps the plain surface fill.
  if (vertical) vScrollRect_ = RECT{bodyRect_.right, bodyRect_.top, inner.right, bodyRect_.bottom};
  if (horizontal) {
    hScrollRect_ = RECT{bodyRect_.left, bodyRect_.bottom, bodyRect_.right, inner.bottom};
  }
  // Without a bar nothing could scroll back or end a thumb drag, so the position and the hover and
  // drag flags are reset along with it.
  if (!vertical) {
    scrollFraction_ = 0.0;
    vTrackHovered_ = vThumbHovered_ = vThumbDragged_ = false;
  }
  if (!horizontal) {
    hScrollOffset_ = 0;
    hTrackHovered_ = hThumbHovered_ = hThumbDragged_ = false;
  }
  // Repeated because the body's final size and a horizontal offset reset to 0 are known only now,
  // and the cells take their positions from these layouts.
  RebuildColumnLayout(backend, dpi);

  // Covers the whole inner area first, so the space below the last row and the scrollbar corner do
  // not show an earlier frame.
  backend.FillRectSolid(inner, colors[ui::kSurface]);
  PaintRows(backend, colors, dpi);

  // The pointer may have left the body during the drag, so the rectangle is cut to it. One lying
  // wholly above or below clamps to zero height and is not drawn.
  if (marqueeActive_) {
    RECT m = MarqueeRect();
    m.top = std::clamp(m.top, bodyRect_.top, bodyRect_.bottom);
    m.bottom = std::clamp(m.bottom, bodyRect_.top, bodyRect_.bottom);
    m = ui::IntersectRects(m, bodyRect_);
    if (!ui::IsRectEmpty(m)) {
      backend.ApplyHoverWash(m, colors[ui::kHoverOutline], 0.1f);
      backend.DrawRectOutline(m, colors[ui::kSelectionOutline], 1);
    }
  }

  PaintHeader(backend, colors, dpi);

  // The seam under the header against the first row when it starts right there.
  ui::SeamSpec rowSpec{SeamKind::kNone, false};
  // False when the first row is partly scrolled away, as its top edge is then hidden under the
  // header. With rows of 26, offset 52 puts row 2 exactly at the top, while offset 60 puts it 8
  // pixels above.
  const bool firstAtTop =
      endPaintedRow_ > firstPaintedRow_ && paintedRowRects_.front().top == bodyRect_.top;
  if (firstAtTop) {
    const bool selected = IsRowSelected(firstPaintedRow_);
    const bool hovered = hoveredRow_ == firstPaintedRow_;
    rowSpec = {selected  ? SeamKind::kSelection
               : hovered ? SeamKind::kHover
                         : SeamKind::kNone,
               selected || hovered};
  }
  // The header brings a strong seam, and the row competes only when selected or hovered. Owner 1
  // draws on the header's last pixel line, owner 2 on the row's first.
  const ui::ResolvedSeam headerSeam = ui::ResolveBoundary({SeamKind::kStrong, true}, rowSpec);
  if (headerSeam.owner == 1) {
    FillBand(backend, ui::EdgeRect(headerRect_, ui::SurfaceEdge::kBottom, 1), inner,
             TableSeamColor(colors, headerSeam.kind));
  } else if (headerSeam.owner == 2) {
    FillBand(backend, ui::EdgeRect(paintedRowRects_.front(), ui::SurfaceEdge::kTop, 1), bodyRect_,
             TableSeamColor(colors, headerSeam.kind));
  }

  if (!ui::IsRectEmpty(vScrollRect_)) {
    // The share of the content in view, which sizes the thumb: a body of 200 over 800 pixels of
    // rows gives 0.25. The 1.0 branch avoids a division by zero.
    const double visible =
        totalRowsHeight_ > 0
            ? static_cast<double>(bodyRect_.bottom - bodyRect_.top) / totalRowsHeight_
            : 1.0;
    const ui::OwnerDrawScrollbarLayout layout = ui::LayoutOwnerDrawScrollbar(
        vScrollRect_, ui::OwnerDrawScrollbarOrientation::kVertical, visible, scrollFraction_, dpi);
    vThumbRect_ = layout.thumb;
    ui::PaintOwnerDrawScrollbar(backend, layout, {vTrackHovered_, vThumbHovered_, vThumbDragged_});
  }
  if (!ui::IsRectEmpty(hScrollRect_)) {
    const double visible =
        totalColumnsWidth_ > 0
            ? static_cast<double>(bodyRect_.right - bodyRect_.left) / totalColumnsWidth_
            : 1.0;
    const ui::OwnerDrawScrollbarLayout layout =
        ui::LayoutOwnerDrawScrollbar(hScrollRect_, ui::OwnerDrawScrollbarOrientation::kHorizontal,
                                     visible, HScrollFraction(), dpi);
    hThumbRect_ = layout.thumb;
    ui::PaintOwnerDrawScrollbar(backend, layout, {hTrackHovered_, hThumbHovered_, hThumbDragged_});
  }
}

// Needs the final bodyRect_ and layouts_ from Paint. Rows are drawn in one pass and the seams in a
// second one, because the background of a lower row would otherwise cover a line already drawn on
// its top edge.
void VirtualTable::PaintRows(ui::IDrawingBackend& backend, const ui::ThemeColors& colors, int dpi) {
  const int rows = RowCount();
  const int rh = S(26);
  if (rows <= 0 || rh <= 0 || model_ == nullptr) return;
  const std::int64_t offset = VerticalScrollOffsetPx();
  const std::int64_t bodyHeight = static_cast<std::int64_t>(bodyRect_.bottom) - bodyRect_.top;
  // Rows above the viewport are skipped and painting stops below it, by arithmetic.
  const std::int64_t first = offset / rh;
  // Rounds up so that a row cut off at the bottom is included. With offset 60, body height 100 and
  // rows of 26, first is 2 and end is (160 + 25) / 26 = 7, so rows 2 to 6 are painted.
  const std::int64_t reach = bodyHeight + offset;
  const std::int64_t end = std::min<std::int64_t>(rows, reach > 0 ? (reach + rh - 1) / rh : 0);
  if (first >= end) return;
  firstPaintedRow_ = static_cast<int>(first);
  endPaintedRow_ = static_cast<int>(end);
  paintedRowRects_.reserve(static_cast<std::size_t>(end - first));
  for (std::int64_t i = first; i < end; ++i) {
    // Computed in 64 bits, since i * rh alone may exceed an int even though the result lies near
    // the body. The first top may be above the body, so drawing has to clip.
    const int top = static_cast<int>(bodyRect_.top - offset + i * rh);
    paintedRowRects_.push_back(RECT{bodyRect_.left, top, bodyRect_.right, top + rh});
  }

  const ShowProject& model = *model_;
  const int selectedLayout = selectedCellColumn_ >= 0 ? LayoutIndexOf(selectedCellColumn_) : -1;
  // Remembers the selection test per painted row, so the seam pass can use it for a row and its
  // neighbour without asking again.
  std::vector<bool> selectedRows(static_cast<std::size_t>(end - first));
  for (int row = firstPaintedRow_; row < endPaintedRow_; ++row) {
    const RECT rowRect = RowRect(row);
    const EntityState state = ui::GetRowEntityState(model, view_, row, cache_);
    ColorWord background = colors[ui::kSurface];
    ColorWord textColor = colors[ui::kText];
    if (state == EntityState::kDisabled) {
      background = Mix93(colors[ui::kSurface], colors[ui::kSecondaryText]);
      textColor = colors[ui::kSecondaryText];
    }
    FillBand(backend, rowRect, bodyRect_, background);
    const bool selected = IsRowSelected(row);
    selectedRows[static_cast<std::size_t>(row - firstPaintedRow_)] = selected;
    if (selected) {
      backend.ApplyHoverWash(ui::IntersectRects(rowRect, bodyRect_), ui::MakeColor(255, 255, 255),
                             colors.HoverAlpha());
    }
    // Tests the row's selection and the selected column, not selectedCellEntity_. With several
    // rows selected, the affordance therefore appears in that column on each selected row where
    // the cell is editable.
    const bool focusCapable =
        selected && selectedLayout >= 0 &&
        layouts_[static_cast<std::size_t>(selectedLayout)].def != nullptr &&
        IsCellEditable(row, *layouts_[static_cast<std::size_t>(selectedLayout)].def);
    for (const ColumnLayout& layout : layouts_) {
      const RECT cell = CellRectAt(row, layout);
      if (ui::IsRectEmpty(cell) || layout.def == nullptr) continue;
      const ColumnDef& def = *layout.def;
      const bool isEditing = row == editingRow_ && layout.columnId == editingColumn_;
      const bool candidate = (focusCapable && layout.columnId == selectedCellColumn_) ||
                             (row == hoveredRow_ && layout.columnId == hoveredCellColumn_);
      const bool affordance = candidate && !isEditing && IsCellEditable(row, def);
      const RECT clip = ui::IntersectRects(cell, bodyRect_);
      if (def.valueKind == ui::kValueColour) {
        std::uint32_t rgb = 0;
        bool isSet = false;
        if (ui::GetTableCellColorValue(model, view_, row, layout.columnId, cache_, rgb, isSet)) {
          const int cw = cell.right - cell.left;
          const int ch = cell.bottom - cell.top;
          // The swatch shrinks with its cell and stops at S(28) by S(14). In unscaled units, a
          // cell 20 wide gives a swatch of 12, one 100 wide gives 28 starting 36 in; the inner max
          // keeps tiny cells from going negative.
          const int w = std::min(std::max(0, cw - S(8)), S(28));
          const int h = std::min(std::max(0, ch - S(6)), S(14));
          const int left = cell.left + (cw - w) / 2;
          const int top = cell.top + (ch - h) / 2;
          const RECT swatch{left, top, left + w, top + h};
          const int radius = S(3);
          ui::DrawingClipScope scope(backend, clip);
          if (isSet) {
            backend.FillRoundedRect(swatch, FromRgb(rgb), radius);
            backend.DrawRoundedRectOutline(swatch, colors[ui::kStrongSeam], FromRgb(rgb), radius,
                                           1);
          } else {
            backend.DrawRoundedRectOutline(swatch, colors[ui::kStrongSeam], colors[ui::kSurface],
                                           radius, 1);
            // A diagonal stroke marks a colour that is not set, which tells it apart from a swatch
            // set to the surface colour.
            backend.DrawLine(swatch.left + 2, swatch.bottom - 3, swatch.right - 3, swatch.top + 2,
                             colors[ui::kSecondaryText], std::max(1, S(2)));
          }
        }
      } else if (def.valueKind == ui::kValueStateMarker) {
        PrimitiveIndicatorKind kind = PrimitiveIndicatorKind::kNone;
        if (state == EntityState::kLocked) kind = PrimitiveIndicatorKind::kLock;
        if (state == EntityState::kDisabled) kind = PrimitiveIndicatorKind::kBlocked;
        if (kind != PrimitiveIndicatorKind::kNone) {
          PaintPrimitiveIndicator(backend, clip, {kind, colors[ui::kSecondaryText]}, dpi);
        }
      } else {
        int textLeft = cell.left + S(8);
        int textRight = std::max<int>(textLeft, cell.right - S(8));
        if (affordance && def.edit.activationKind != 0) {
          // Leaves room for the icon drawn at the cell's right end further down, so long text ends
          // before it.
          textRight = std::max(textLeft, textRight - S(20));
        }
        const int cy = rowRect.top + (rowRect.bottom - rowRect.top) / 2;
        if (def.valueKind == ui::kValueTrack) {
          const TimecodeTrack* track = ui::GetRowTrackForDisplay(model, view_, row, cache_);
          // A colour of 0 counts as none: no dot is drawn and the text keeps its normal start.
          // Otherwise the text moves right by the dot and its gap, S(8) + S(6).
          if (track != nullptr && track->color != 0) {
            ui::DrawingClipScope scope(backend, clip);
            backend.FillCircle(textLeft + S(8) / 2, cy, S(8),
                               FromRgb(static_cast<std::uint32_t>(track->color)));
            textLeft += S(6) + S(8);
          }
        } else if (def.valueKind == ui::kValueRegion) {
          std::uint32_t rgb = 0;
          if (ui::GetRowRegionColorForDisplay(model, view_, row, cache_, rgb) && rgb != 0) {
            // Adds the full S(12) to the top instead of half to the centre, so an odd height is
            // not cut short: 15 gives -7 to +8 around cy, while two halves would give only 14.
            const RECT barRect{textLeft, cy - S(12) / 2, textLeft + S(5), cy - S(12) / 2 + S(12)};
            backend.FillRoundedRectClipped(barRect, clip, FromRgb(rgb), std::max(1, S(2)));
            textLeft += S(6) + S(5);
          }
        }
        // Only the text is held back while the cell is being edited; the track dot or region bar
        // before it is still drawn.
        if (!isEditing) {
          const std::string text = CellDisplayText(row, layout);
          if (!text.empty()) {
            const bool dim = ui::IsEmptyCellPlaceholderText(text) ||
                             ui::IsTableCellTextDimmed(model, view_, row, layout.columnId, cache_);
            // The area covers the full row height and leaves cutting to the clip, so text in a
            // half-scrolled row keeps its place and is not centred anew in the visible part.
            const RECT area{textLeft, rowRect.top, std::max(textLeft, textRight), rowRect.bottom};
            backend.DrawTextUtf8Clipped(
                text.c_str(), area, clip, kTextFlags[std::clamp(def.align, 0, 2)],
                dim ? colors[ui::kSecondaryText] : textColor, ui::BackendFontRole::kBody, true);
          }
        }
      }
      if (affordance) {
        // These lines are drawn without a clip, so their ends are held inside the body by hand.
        const int top = std::max(rowRect.top, bodyRect_.top);
        const int bottom = std::min(rowRect.bottom, bodyRect_.bottom);
        if (top < bottom) {
          backend.DrawLine(cell.left, top, cell.left, bottom - 1, colors[ui::kHoverOutline], 1);
          backend.DrawLine(cell.right - 1, top, cell.right - 1, bottom - 1,
                           colors[ui::kHoverOutline], 1);
        }
        const int activation = def.edit.activationKind;
        if (activation >= 1 && activation <= 5) {
          // Kinds 1 and 5 show the choose icon, and 2, 3 and 4 the edit icon; other kinds get the
          // side lines but no icon.
          const int icon = activation == 1 || activation == 5 ? kIconChoose : kIconEdit;
          const int cy = rowRect.top + (rowRect.bottom - rowRect.top) / 2;
          ui::DrawingClipScope scope(backend, clip);
          backend.DrawIcon(cell.right - S(14), cy, S(12), icon, colors[ui::kSecondaryText]);
        }
      }
    }
  }

  // Seams between painted rows, then under the last one.
  auto kindOf = [&](int row, SeamKind rest) {
    // Selection is tested before hover, so a row that is both gets the selection seam.
    if (selectedRows[static_cast<std::size_t>(row - firstPaintedRow_)]) return SeamKind::kSelection;
    if (row == hoveredRow_) return SeamKind::kHover;
    return rest;
  };
  for (int row = firstPaintedRow_; row < endPaintedRow_; ++row) {
    const RECT upper = RowRect(row);
    // The upper row offers at least a plain seam, so unmarked rows are still separated. The lower
    // one takes part only when selected or hovered; under the last painted row there is no second
    // side.
    ui::SeamSpec first{kindOf(row, SeamKind::kPlain), true};
    ui::SeamSpec second{SeamKind::kNone, false};
    RECT lower{0, 0, 0, 0};
    if (row + 1 < endPaintedRow_) {
      lower = RowRect(row + 1);
      const SeamKind k = kindOf(row + 1, SeamKind::kNone);
      second = {k, k != SeamKind::kNone};
    }
    const ui::ResolvedSeam seam = ui::ResolveBoundary(first, second);
    if (seam.owner == 1) {
      FillBand(backend, ui::EdgeRect(upper, ui::SurfaceEdge::kBottom, 1), bodyRect_,
               TableSeamColor(colors, seam.kind));
    } else if (seam.owner == 2) {
      FillBand(backend, ui::EdgeRect(lower, ui::SurfaceEdge::kTop, 1), bodyRect_,
               TableSeamColor(colors, seam.kind));
    }
  }
}

// Runs over layouts_ by position, because the hover and resize members it compares with are
// positions too. Columns scrolled partly out of view are cut to headerRect_.
void VirtualTable::PaintHeader(ui::IDrawingBackend& backend, const ui::ThemeColors& colors,
                               int dpi) {
  if (ui::IsRectEmpty(headerRect_)) return;
  backend.FillRectSolid(headerRect_, colors[ui::kSurface]);
  for (std::size_t i = 0; i < layouts_.size(); ++i) {
    const ColumnLayout& layout = layouts_[i];
    if (layout.def == nullptr) continue;
    const ColumnDef& def = *layout.def;
    const RECT cell{std::max(layout.rect.left, headerRect_.left), headerRect_.top,
                    std::min(layout.rect.right, headerRect_.right), headerRect_.bottom};
    const int index = static_cast<int>(i);
    const bool hovered = index == hoveredHeaderColumn_;
    if (!ui::IsRectEmpty(cell) && (hovered || index == resizeHoverColumn_)) {
      backend.ApplyHoverWash(cell, ui::MakeColor(255, 255, 255), colors.HoverAlpha());
    }
    // Inset from the visible part of the column, as the cells below it are, so a column
    // scrolled partly out of view keeps its whole caption instead of a cut one.
    RECT caption{cell.left + S(8), cell.top + S(1), cell.right - S(8), cell.bottom + S(1)};
    caption.right = std::max(caption.right, caption.left);
    // The sort mark is tied to fixed column ids, one for each of two modes, so another sort mode
    // or a sortable column with another id shows no mark until it is added here.
    const bool sorted = view_ == TableView::kEvents && def.sortable != 0 &&
                        ((def.id == 1 && sortMode_ == ui::EventSortMode::kTrackName) ||
                         (def.id == 2 && sortMode_ == ui::EventSortMode::kBuildOrder));
    const std::string text = HeaderDisplayText(def);
    const int align = std::clamp(def.align, 0, 2);
    if (!ui::IsRectEmpty(cell) && !text.empty()) {
      ui::DrawCaptionTextUtf8Clipped(
          backend, text.c_str(), caption, cell, kTextFlags[align],
          sorted || hovered ? colors[ui::kText] : colors[ui::kSecondaryText], dpi, true);
    }
    if (sorted && !ui::IsRectEmpty(cell)) {
      const int captionWidth =
          std::min<int>(ui::MeasureCaptionTextWidthUtf8(backend, text.c_str(), dpi),
                        caption.right - caption.left);
      int x = caption.left + captionWidth;
      // Finds the right end of centred text: a caption 100 wide starting at 10 with text 40 wide
      // ends at 10 + 50 + 20 = 80, and the arrow starts S(6) after it.
      if (align == 1) x = caption.left + (caption.right - caption.left) / 2 + captionWidth / 2;
      if (align == 2) x = caption.right;
      x += S(6);
      const int limit = std::min<int>({x + S(8), cell.right, headerRect_.right});
      const int width = limit - x;
      int height = std::min<int>({cell.bottom - cell.top, width, S(5)});
      if (height > 2) {
        // An even height gives a regular triangle pointing up. With 8 units of width, 5 becomes 4
        // and the lines are 1, 3, 5 and 7 pixels wide; heights of 2 or less are left out.
        height &= ~1;
        const int centre = x + width / 2;
        const int top = cell.top + (cell.bottom - cell.top - height) / 2;
        for (int k = 0; k < height; ++k) {
          backend.FillRectSolid(RECT{centre - k, top + k, centre + k + 1, top + k + 1},
                                colors[ui::kText]);
        }
      }
    }
    if (index == resizeHoverColumn_ || index == resizeColumn_) {
      // Uses the column's real right edge and not the cut cell, so no line appears at the header's
      // border when the edge itself is scrolled out of view.
      const int x = layout.rect.right - 1;
      if (x >= headerRect_.left && x < headerRect_.right) {
        backend.DrawLine(x, headerRect_.top + S(4), x, headerRect_.bottom - S(4),
                         colors[ui::kStrongSeam], 1);
      }
    }
  }
}

}  // namespace vlt3
