/*
 * Lays out, scrolls and hit-tests a table whose rows are cached from a project and whose column
 * widths depend on DPI and body width. RebuildRows fills cache_ for the current view,
 * RebuildColumnLayout turns the visible columns into layouts_, and the hit tests combine those
 * rectangles with the row rectangles recorded for the painted rows. A changed row set therefore
 * has no hittable rows until painted row rectangles exist again. Vertical scrolling is held as a
 * fraction and horizontal scrolling as a pixel offset, and a column drag writes to the stored
 * widths that the next layout reads.
 */
#include "views/virtual_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "model/active_entities.h"
#include "model/editability.h"
#include "model/event_editability.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "ui/owner_draw_scrollbar.h"
#include "ui/value_formats.h"

namespace vlt3 {

using ui::ColumnDef;
using ui::TableView;

// Converts a pixel width between two DPIs, rounding to nearest by adding half the divisor. Width 3
// from 96 to 120 gives (360 + 48) / 96 = 4. A non-positive width or DPI leaves the input
// unchanged, and a positive width never shrinks below 1.
int RescaleColumnWidth(int width, int fromDpi, int toDpi) {
  if (width <= 0 || fromDpi <= 0 || toDpi <= 0) return width;
  const std::int64_t scaled =
      (static_cast<std::int64_t>(toDpi) * width + fromDpi / 2) / static_cast<std::int64_t>(fromDpi);
  return static_cast<int>(std::clamp<std::int64_t>(scaled, 1, INT_MAX));
}

// Scales a size given at 96 DPI, rounding by adding half of 96: 26 at 120 DPI is (3120 + 48) / 96
// = 33. A DPI below 1 counts as 96, and the 64-bit product keeps large values from overflowing
// before the clamp.
int VirtualTable::ScaleAt(int n, int dpi) {
  if (dpi < 1) dpi = 96;
  const std::int64_t v = (static_cast<std::int64_t>(n) * dpi + 48) / 96;
  return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

int VirtualTable::S(int n) const { return ScaleAt(n, dpi_); }

// Drops the project and the state tied to it. The two provider callbacks stay installed, so the
// next RebuildRows asks them again. dpi_ can return to 96 without rescaling because the stored
// lists and the resize start widths are emptied in the same call.
void VirtualTable::Clear() {
  model_ = nullptr;
  view_ = TableView::kEvents;
  bounds_ = headerRect_ = bodyRect_ = vScrollRect_ = vThumbRect_ = hScrollRect_ = hThumbRect_ =
      RECT{0, 0, 0, 0};
  layouts_.clear();
  for (auto& widths : storedWidths_) widths.clear();
  visibility_ = ui::EventTableColumnVisibility{};
  currentWidths_.clear();
  paintedRowRects_.clear();
  firstPaintedRow_ = endPaintedRow_ = 0;
  cache_ = ui::TableRowCache{};
  unassignedScope_ = false;
  totalRowsHeight_ = 0;
  scrollFraction_ = 0.0;
  totalColumnsWidth_ = hScrollRange_ = hScrollOffset_ = 0;
  hoveredHeaderColumn_ = resizeHoverColumn_ = hoveredRow_ = hoveredCellColumn_ = -1;
  selectedCellColumn_ = -1;
  selectedCellEntity_.clear();
  editingRow_ = editingColumn_ = -1;
  marqueeStart_ = marqueeCurrent_ = POINT{0, 0};
  marqueeStartContentY_ = 0;
  marqueeActive_ = false;
  vTrackHovered_ = vThumbHovered_ = vThumbDragged_ = false;
  hTrackHovered_ = hThumbHovered_ = hThumbDragged_ = false;
  sortMode_ = ui::EventSortMode::kBuildOrder;
  resizeColumn_ = resizeNextColumn_ = -1;
  resizeStartX_ = 0;
  resizeStartWidths_.clear();
  projectFrameRate_ = 30.0;
  paintCount_ = 0;
  dpi_ = 96;
  charWidth_ = 0;
}

void VirtualTable::SetView(TableView view) {
  view = ui::NormalizeTableView(view);
  if (view == view_) return;
  // Must run before view_ changes: a running drag holds a column index and start widths that
  // belong to the old view's columns.
  EndResize();
  view_ = view;
  scrollFraction_ = 0.0;
  hScrollOffset_ = 0;
  hoveredHeaderColumn_ = resizeHoverColumn_ = hoveredRow_ = hoveredCellColumn_ = -1;
  selectedCellColumn_ = -1;
  selectedCellEntity_.clear();
  editingRow_ = editingColumn_ = -1;
  marqueeActive_ = false;
  RebuildRows();
}

// Keeps a pointer to the project rather than a copy, so the project has to outlive its use here,
// until Clear or a sync with another project.
void VirtualTable::SyncFromProject(ShowProject& model) {
  model_ = &model;
  RebuildRows();
}

// A rate that HasFrameRate rejects is ignored and the previous one stays in use for the header
// suffix.
void VirtualTable::SetProjectFrameRate(double fps) {
  if (ui::HasFrameRate(fps)) projectFrameRate_ = fps;
}

void VirtualTable::SetReaperTrackOptionsProvider(TrackOptionsProvider provider) {
  trackOptionsProvider_ = std::move(provider);
  RefreshReaperTrackOptions();
}

// Updates just the cached options and leaves the rows alone. Without a provider the cached list
// stays as it is until RebuildRows replaces it with an empty one.
void VirtualTable::RefreshReaperTrackOptions() {
  if (trackOptionsProvider_) cache_.reaperTrackOptions = trackOptionsProvider_();
}

void VirtualTable::SetProjectStartOffsetProvider(ProjectStartProvider provider) {
  projectStartProvider_ = std::move(provider);
  // Writes the offset straight into the cache, so the rows need no rebuild. RebuildRows queries
  // the provider again each time it runs with a project.
  if (projectStartProvider_) cache_.projectStartSeconds = projectStartProvider_();
}

void VirtualTable::SetMarkerRegionUnassignedScope(bool on) {
  if (on == unassignedScope_) return;
  unassignedScope_ = on;
  RebuildRows();
}

void VirtualTable::SetMarkerRegionVisibility(bool markers, bool regions) {
  if (markers == showMarkers_ && regions == showRegions_) return;
  showMarkers_ = markers;
  showRegions_ = regions;
  RebuildRows();
}

// Separates a change of the time display from a change of the column set. The first affects cell
// text only, so widths, layout and scroll position survive it; the second invalidates them.
void VirtualTable::SetEventColumnVisibility(const ui::EventTableColumnVisibility& visibility) {
  ui::EventTableColumnVisibility withoutTime = visibility;
  // Copying the current flag into the comparison value makes the two equal exactly when
  // absoluteTime is the only possible difference.
  withoutTime.absoluteTime = visibility_.absoluteTime;
  if (withoutTime == visibility_) {
    visibility_.absoluteTime = visibility.absoluteTime;
    return;
  }
  visibility_ = visibility;
  // Stored widths are matched to columns by position, and the layout checks just their count.
  // Swapping one column for another would keep the count and give the new column a foreign width,
  // so the list is dropped here.
  storedWidths_[0].clear();
  if (view_ == TableView::kEvents) {
    layouts_.clear();
    currentWidths_.clear();
    totalColumnsWidth_ = 0;
    hScrollOffset_ = 0;
    ValidateSelectedCell();
  }
}

void VirtualTable::SetEditingCell(int row, int columnId) {
  editingRow_ = row;
  // A negative row means that no cell is being edited, so the column is cleared with it and the
  // pair stays consistent.
  editingColumn_ = row < 0 ? -1 : columnId;
}

// Hands out the live list, so layout, restore and resize all write to the same storage. The view
// is normalized first, which makes equivalent views share one list.
std::vector<int>& VirtualTable::StoredFor(TableView view) {
  return storedWidths_[static_cast<int>(ui::NormalizeTableView(view))];
}

std::vector<int> VirtualTable::StoredColumnWidths(TableView view) const {
  return storedWidths_[static_cast<int>(ui::NormalizeTableView(view))];
}

// With the table at 96 DPI, a list saved at 144 holding width 150 is kept as it is if no other
// widths are held, and dpi_ becomes 144. If another list holds widths, 150 is converted instead:
// (96 * 150 + 72) / 144 = 100.
void VirtualTable::RestoreColumnWidths(TableView view, const std::vector<int>& widths, int dpi) {
  // Widths and DPI come from saved UI state: a list with an absurd width is dropped whole, a
  // DPI outside what any screen uses counts as none given.
  const bool sane =
      std::none_of(widths.begin(), widths.end(), [](int w) { return w > kMaxRestoredColumnWidth; });
  const bool dpiGiven = dpi >= kMinRestoredDpi && dpi <= kMaxRestoredDpi;
  std::vector<int>& stored = StoredFor(view);
  if (sane) stored = widths;
  if (!dpiGiven || dpi == dpi_) return;
  // The table's DPI is the one every stored list is at: it may only follow the restored list
  // while no list it did not replace (nor a running resize) holds widths at the old one.
  bool othersHeld = !resizeStartWidths_.empty();
  for (const std::vector<int>& list : storedWidths_) {
    // A rejected list leaves the old contents of stored in place, still at dpi_, so in that case
    // stored counts as held too.
    if ((!sane || &list != &stored) && !list.empty()) othersHeld = true;
  }
  if (!othersHeld) {
    dpi_ = dpi;
  } else if (sane) {
    for (int& w : stored) w = RescaleColumnWidth(w, dpi, dpi_);
  }
}

// The events view alone has a selectable order; other views report build order whatever sortMode_
// holds.
ui::EventSortMode VirtualTable::StoredEventSortMode(TableView view) const {
  return view == TableView::kEvents ? sortMode_ : ui::EventSortMode::kBuildOrder;
}

void VirtualTable::RestoreEventSortMode(TableView view, ui::EventSortMode mode) {
  // Saved UI state: a mode the table does not know is corrupt, not a third order.
  if (mode != ui::EventSortMode::kBuildOrder && mode != ui::EventSortMode::kTrackName) return;
  if (view != TableView::kEvents || mode == sortMode_) return;
  sortMode_ = mode;
  if (view_ == TableView::kEvents) {
    // After reordering, the same row index shows another event, so the hover is dropped until the
    // pointer is tested again.
    hoveredRow_ = -1;
    RebuildRows();
  }
}

int VirtualTable::RowCount() const { return ui::GetTableRowCount(view_, cache_); }

// Rebuilds the row cache and then repairs the state that refers to rows by index. Callers set the
// view, scope, sort mode and marker or region flags first, since they are read here.
void VirtualTable::RebuildRows() {
  if (model_ == nullptr) {
    cache_ = ui::TableRowCache{};
    // The track options do not come from the project, so they are filled in even while the table
    // has none.
    if (trackOptionsProvider_) cache_.reaperTrackOptions = trackOptionsProvider_();
    paintedRowRects_.clear();
    firstPaintedRow_ = endPaintedRow_ = 0;
    totalRowsHeight_ = 0;
    selectedCellColumn_ = -1;
    selectedCellEntity_.clear();
    return;
  }
  // The unassigned scope replaces the active timecode in the markers and regions view only. The
  // flag may stay set while another view is shown without affecting its rows.
  const std::string scope = view_ == TableView::kMarkersRegions && unassignedScope_
                                ? std::string(ui::kUnassignedMarkerRegionScopeId)
                                : GetActiveTimecodeId(*model_);
  std::vector<ui::ReaperTrackOption> options;
  if (trackOptionsProvider_) options = trackOptionsProvider_();
  const double start = projectStartProvider_ ? projectStartProvider_() : 0.0;
  ui::BuildTableRowCache(*model_, view_, scope, GetActiveSequenceId(*model_), false, "", cache_,
                         sortMode_, showMarkers_, showRegions_, std::move(options), start);
  // The painted rectangles describe the previous rows. Emptying the painted range makes RowRect
  // and HitTestRow report nothing instead of matching old positions to new entities.
  paintedRowRects_.clear();
  firstPaintedRow_ = endPaintedRow_ = 0;
  const int rows = RowCount();
  // Indices past the new end are dropped. An index still in range is kept even though its row may
  // now show another entity, which is why TryGetCellRectForEntity compares ids.
  if (hoveredRow_ >= rows) hoveredRow_ = hoveredCellColumn_ = -1;
  if (editingRow_ >= rows) editingRow_ = editingColumn_ = -1;
  if (rows == 0) marqueeActive_ = false;
  ValidateSelectedCell();
}

// --- widths and layout ---

int VirtualTable::ColumnPadXPx(int dpi) const { return ScaleAt(8, dpi); }

// Text width plus padding on both sides: 10 characters of 7 pixels at 96 DPI give 16 + 70 = 86.
// charWidth_ is measured in RebuildColumnLayout, so before the first layout the result is padding
// alone.
int VirtualTable::CharsToColumnPx(int chars, int dpi) const {
  return 2 * ScaleAt(8, dpi) + charWidth_ * std::max(1, chars);
}

// Smallest width the layout and a drag allow. With 4 characters of 7 pixels at 96 DPI and an
// activation kind, that is 16 + 28 + 20 = 64. The extra 20 and the 8 of right padding cover the
// square tested by TryHitTestCell, which reaches 22 in from the right edge.
int VirtualTable::MinColumnWidth(const ColumnDef& def) const {
  if (def.valueKind == ui::kValueStateMarker) return S(26);
  const int allowance = def.edit.activationKind != 0 ? S(20) : 0;
  return 2 * S(8) + charWidth_ * std::max(1, def.minChars) + allowance;
}

// Largest width automatic sizing gives before surplus is shared out. Without a maxChars the column
// takes its minimum and does not grow. The outer max keeps the result at or above the minimum even
// when maxChars is below minChars, which the growth loop and the width clamps rely on.
int VirtualTable::MaxColumnWidth(const ColumnDef& def) const {
  if (def.valueKind == ui::kValueStateMarker) return S(26);
  const int chars = def.maxChars < 1 ? def.minChars : def.maxChars;
  const int allowance = def.edit.activationKind != 0 ? S(20) : 0;
  return std::max(2 * S(8) + charWidth_ * std::max(1, chars) + allowance, MinColumnWidth(def));
}

// Upper bound for dragged and restored widths, far above the automatic maximum: 1000 characters of
// 7 pixels at 96 DPI allow 7016. It is never below MinColumnWidth, so it can serve as the high end
// of a clamp.
int VirtualTable::ResizeLimit(const ColumnDef& def) const {
  return std::max(MaxColumnWidth(def), 2 * S(8) + 1000 * charWidth_);
}

// Decides by view and column id. In the tracks view, column 7 depends on the active display
// profile, so a profile change can alter the number of columns and with it make a stored width
// list unusable.
bool VirtualTable::IsColumnVisible(const ColumnDef& def) const {
  if (view_ == TableView::kTracks) {
    if (def.id == 9) return false;
    if (def.id == 7 && model_ != nullptr) {
      const DisplayProfile* profile = FindActiveDisplayProfile(*model_);
      if (profile == nullptr ||
          profile->projectionMode == EventProjectionMode::kMarkersAndRegions) {
        return false;
      }
    }
    return true;
  }
  if (view_ == TableView::kEvents) return ui::IsEventColumnVisible(def.id, visibility_);
  return true;
}

// The order of this list is the index space shared by layouts_, the stored widths, resizeColumn_
// and the header hit index. The pointers lead into the column table itself and are kept in
// layouts_, so that table must stay valid as long as the layout does.
std::vector<const ColumnDef*> VirtualTable::VisibleColumnDefsForCurrentView() const {
  std::size_t count = 0;
  const ColumnDef* table = ui::GetColumnsForView(view_, true, count);
  std::vector<const ColumnDef*> out;
  for (std::size_t i = 0; i < count; ++i) {
    if (IsColumnVisible(table[i])) out.push_back(&table[i]);
  }
  return out;
}

// Moves every stored list and the start widths of a running drag to the new DPI together with
// dpi_. Converting just the current view would leave the others at a scale that nothing records.
void VirtualTable::SyncColumnWidthDpi(int dpi) {
  if (dpi < 1) dpi = 96;
  if (dpi == dpi_) return;
  for (auto& list : storedWidths_) {
    for (int& w : list) w = RescaleColumnWidth(w, dpi_, dpi);
  }
  for (int& w : resizeStartWidths_) w = RescaleColumnWidth(w, dpi_, dpi);
  dpi_ = dpi;
}

// Computes the column rectangles from bodyRect_ and headerRect_, which must be up to date. Widths
// come from the stored list if it fits the visible columns, otherwise from automatic sizing.
void VirtualTable::RebuildColumnLayout(ui::IDrawingBackend& backend, int dpi) {
  layouts_.clear();
  currentWidths_.clear();
  totalColumnsWidth_ = 0;
  // Without columns laid out nothing scrolls: a range left from an earlier layout would bring a
  // scrollbar into a table too short for its body.
  hScrollRange_ = 0;
  const std::vector<const ColumnDef*> defs = VisibleColumnDefsForCurrentView();
  if (ui::IsRectEmpty(bodyRect_) || defs.empty()) return;
  // Has to come before any measuring: S, and through it the minimum, maximum and limit of each
  // column, reads dpi_.
  SyncColumnWidthDpi(dpi);
  charWidth_ = std::max(backend.MeasureTextWidthUtf8("0", ui::BackendFontRole::kBody), S(7));
  const std::size_t n = defs.size();
  std::vector<int> mins(n), maxs(n), limits(n);
  std::int64_t sumMin = 0, sumMax = 0;
  for (std::size_t i = 0; i < n; ++i) {
    mins[i] = MinColumnWidth(*defs[i]);
    maxs[i] = MaxColumnWidth(*defs[i]);
    limits[i] = ResizeLimit(*defs[i]);
    sumMin += mins[i];
    sumMax += maxs[i];
  }
  const int available = bodyRect_.right - bodyRect_.left;
  std::vector<int>& stored = StoredFor(view_);
  if (stored.size() == n) {
    // The clamp is written back to the stored list, so widths restored from saved state or kept
    // from another font size obey the current limits from here on.
    for (std::size_t i = 0; i < n; ++i) stored[i] = std::clamp(stored[i], mins[i], limits[i]);
    currentWidths_ = stored;
  } else {
    // A list of another length belongs to a different column set and is discarded. Automatic
    // widths are not stored, so they keep following the body width.
    stored.clear();
    currentWidths_.assign(n, 0);
    if (available >= sumMax) {
      currentWidths_ = maxs;
      std::vector<std::size_t> flexible;
      for (std::size_t i = 0; i < n; ++i) {
        if (defs[i]->flexible != 0) flexible.push_back(i);
      }
      if (!flexible.empty()) {
        // The surplus is split evenly and the remainder goes one pixel at a time to the first
        // flexible columns: 11 pixels over three columns become 4, 4 and 3. Flexible columns may
        // exceed their maximum this way.
        const std::int64_t surplus = available - sumMax;
        const std::int64_t each = surplus / static_cast<std::int64_t>(flexible.size());
        const std::int64_t extra = surplus % static_cast<std::int64_t>(flexible.size());
        for (std::size_t k = 0; k < flexible.size(); ++k) {
          currentWidths_[flexible[k]] +=
              static_cast<int>(each + (static_cast<std::int64_t>(k) < extra ? 1 : 0));
        }
      }
    } else {
      currentWidths_ = mins;
      // Negative when even the minimums do not fit. The growth loop is then skipped and the
      // difference shows up as horizontal scroll range.
      std::int64_t remaining = available - sumMin;
      std::vector<std::size_t> growing;
      for (std::size_t i = 0; i < n; ++i) {
        if (maxs[i] > mins[i]) growing.push_back(i);
      }
      bool grew = true;
      // Shares the space in rounds, since a column that reaches its maximum frees part of its
      // share. With 10 pixels left and two columns that can take 2 and 20, the first round gives 2
      // and 5; the second gives the remaining 3 to the second column, ending at 2 and 8.
      while (remaining > 0 && !growing.empty() && grew) {
        grew = false;
        const std::int64_t share =
            std::max<std::int64_t>(1, remaining / static_cast<std::int64_t>(growing.size()));
        std::vector<std::size_t> next;
        std::size_t k = 0;
        for (; k < growing.size() && remaining > 0; ++k) {
          const std::size_t i = growing[k];
          if (currentWidths_[i] >= maxs[i]) continue;
          const std::int64_t step = std::min<std::int64_t>(share, maxs[i] - currentWidths_[i]);
          currentWidths_[i] += static_cast<int>(step);
          remaining -= step;
          if (step > 0) grew = true;
          if (currentWidths_[i] < maxs[i]) next.push_back(i);
        }
        // Columns not reached because the space ran out are carried over, so the list still holds
        // those that can grow.
        for (; k < growing.size(); ++k) next.push_back(growing[k]);
        growing = std::move(next);
      }
    }
  }
  std::int64_t total = 0;
  for (int w : currentWidths_) total += w;
  totalColumnsWidth_ = static_cast<int>(std::min<std::int64_t>(total, INT_MAX));
  hScrollRange_ = std::max(0, static_cast<int>(std::min<std::int64_t>(total - available, INT_MAX)));
  // A wider body or narrower columns shrink the range, so the old offset is pulled back before the
  // columns are positioned with it.
  hScrollOffset_ = std::clamp(hScrollOffset_, 0, hScrollRange_);
  // Columns start left of the body by the scroll offset and share edges, the right of one being
  // the left of the next. Their rectangles carry the header's top and bottom, so a cell takes its
  // vertical extent from the row.
  std::int64_t x = static_cast<std::int64_t>(bodyRect_.left) - hScrollOffset_;
  for (std::size_t i = 0; i < n; ++i) {
    ColumnLayout layout;
    layout.columnId = defs[i]->id;
    layout.def = defs[i];
    const std::int64_t right = x + currentWidths_[i];
    layout.rect = RECT{
        static_cast<int>(std::clamp<std::int64_t>(x, INT_MIN, INT_MAX)), headerRect_.top,
        static_cast<int>(std::clamp<std::int64_t>(right, INT_MIN, INT_MAX)), headerRect_.bottom};
    layouts_.push_back(layout);
    x = right;
  }
}

// --- geometry queries ---

bool VirtualTable::Contains(POINT p) const {
  return !ui::IsRectEmpty(bounds_) && p.x >= bounds_.left && p.x < bounds_.right &&
         p.y >= bounds_.top && p.y < bounds_.bottom;
}

namespace {
// Left and top belong to the rectangle, right and bottom do not, so a point on the edge shared by
// two neighbouring cells hits just one of them.
bool RectContains(const RECT& r, POINT p) {
  return !ui::IsRectEmpty(r) && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
}  // namespace

bool VirtualTable::HeaderContains(POINT p) const { return RectContains(headerRect_, p); }

// Known for painted rows only. Any other row yields an empty rectangle, which callers treat as not
// visible. Index 0 of paintedRowRects_ is row firstPaintedRow_, not row 0.
RECT VirtualTable::RowRect(int row) const {
  if (row < firstPaintedRow_ || row >= endPaintedRow_) return RECT{0, 0, 0, 0};
  return paintedRowRects_[static_cast<std::size_t>(row - firstPaintedRow_)];
}

int VirtualTable::HitTestRow(POINT p) const {
  // A row scrolled partly under the header or a scrollbar is not hit there: those presses are
  // theirs.
  if (!Contains(p) || !RectContains(bodyRect_, p) || firstPaintedRow_ >= endPaintedRow_) return -1;
  // Painted rows are contiguous and of equal height: the row follows from the offset.
  const RECT& first = paintedRowRects_.front();
  const int height = first.bottom - first.top;
  if (height <= 0 || p.y < first.top || p.x < first.left || p.x >= first.right) return -1;
  // With row 10 painted first at y 90 and a height of 26, a point at y 145 lies 55 pixels down,
  // and 10 + 55 / 26 gives row 12.
  const std::int64_t row = firstPaintedRow_ + (static_cast<std::int64_t>(p.y) - first.top) / height;
  if (row >= endPaintedRow_) return -1;
  return static_cast<int>(row);
}

// Tests the resize grips before the column areas, because a grip overlaps both neighbours. At 96
// DPI it covers 6 pixels on either side of a right edge. Where two grips overlap, the column
// further left wins.
VirtualTable::HeaderHit VirtualTable::HitTestHeader(POINT p) const {
  if (!HeaderContains(p)) return {};
  const int g = std::max(1, S(12) / 2);
  for (std::size_t i = 0; i < layouts_.size(); ++i) {
    const RECT& r = layouts_[i].rect;
    if (p.x >= r.right - g && p.x < r.right + g && p.y >= headerRect_.top &&
        p.y < headerRect_.bottom) {
      return {static_cast<int>(i), true};
    }
  }
  for (std::size_t i = 0; i < layouts_.size(); ++i) {
    if (RectContains(layouts_[i].rect, p)) return {static_cast<int>(i), false};
  }
  return {};
}

// Translates a column id into a position in layouts_. A column that is hidden, or not laid out
// yet, gives -1.
int VirtualTable::LayoutIndexOf(int columnId) const {
  for (std::size_t i = 0; i < layouts_.size(); ++i) {
    if (layouts_[i].columnId == columnId) return static_cast<int>(i);
  }
  return -1;
}

// Intersects row and column, clipped to the body horizontally but not vertically. A cell of a
// partly scrolled row can thus extend past the body's top or bottom, while a column scrolled fully
// out of sight yields an empty rectangle.
RECT VirtualTable::CellRectAt(int row, const ColumnLayout& layout) const {
  const RECT rowRect = RowRect(row);
  if (ui::IsRectEmpty(rowRect)) return RECT{0, 0, 0, 0};
  RECT cell{std::max(bodyRect_.left, layout.rect.left), rowRect.top,
            std::min(bodyRect_.right, layout.rect.right), rowRect.bottom};
  if (ui::IsRectEmpty(cell)) return RECT{0, 0, 0, 0};
  return cell;
}

bool VirtualTable::TryGetCellRect(int row, int columnId, RECT& rect) const {
  rect = RECT{0, 0, 0, 0};
  if (row < 0 || row >= RowCount()) return false;
  const int index = LayoutIndexOf(columnId);
  if (index < 0) return false;
  rect = CellRectAt(row, layouts_[static_cast<std::size_t>(index)]);
  return !ui::IsRectEmpty(rect);
}

// For callers that remembered a row together with its entity. If a rebuild has moved another
// entity into that row, the lookup fails instead of returning the wrong cell.
bool VirtualTable::TryGetCellRectForEntity(int row, int columnId, const std::string& entityId,
                                           RECT& rect) const {
  if (!TryGetCellRect(row, columnId, rect)) return false;
  if (entityId.empty() || ui::GetTableRowEntityId(view_, row, cache_) != entityId) {
    rect = RECT{0, 0, 0, 0};
    return false;
  }
  return true;
}

// Combines the column's editor kind with the state of the entity in the row. Without a project the
// editor kind alone decides.
bool VirtualTable::IsCellEditable(int row, const ColumnDef& def) const {
  if (def.edit.editorKind == 0 || def.edit.editorKind == 7) return false;
  if (model_ == nullptr) return true;
  const ShowProject& model = *model_;
  switch (view_) {
    case TableView::kEvents: {
      if (ui::GetTableRowEntityId(view_, row, cache_).empty()) return false;
      // The state marker column stays editable when the event itself is not, so this test has to
      // precede the editability check below.
      if (def.id == ui::kStateMarkerColumnId) return true;
      const ui::LocatedEventRow located = ui::LocateEventRow(model, row, cache_);
      if (located.event == nullptr) return false;
      // Uses the timecode and track already located for the row when both are known, and otherwise
      // looks the event up by its id.
      const NormalEditability editability =
          located.timecode != nullptr && located.track != nullptr
              ? GetEventNormalEditability(model, *located.timecode, *located.track, *located.event)
              : GetEventNormalEditability(model, located.event->id);
      if (!editability.editable) return false;
      // These columns depend on the event's target as well. Column 4 needs a target that resolves,
      // while columns 6 to 10 also need a cue to be found for it.
      if ((def.id >= 6 && def.id <= 10) || def.id == 4) {
        if (located.track == nullptr) return false;
        const EffectiveEventTarget target =
            ui::GetRowEventTarget(model, cache_, *located.track, *located.event);
        if (def.id == 4) return target.resolved;
        return ui::FindTargetCue(model, cache_, target) != nullptr;
      }
      return true;
    }
    case TableView::kTracks: {
      const std::string id = ui::GetTableRowEntityId(view_, row, cache_);
      if (id.empty()) return false;
      return def.id == ui::kStateMarkerColumnId || IsTrackEditableForNormalEdit(model, id);
    }
    case TableView::kMarkersRegions: {
      const NativeMarkerRegion* entry = ui::LocateRegionRow(model, row, cache_);
      if (entry == nullptr) return false;
      // Answered before the entry's own editability is checked, so column 7 can be edited even on
      // an entry that is otherwise not editable.
      if (def.id == 7) return true;
      if (!IsNativeMarkerRegionEditableForNormalEdit(*entry)) return false;
      // Columns 3 and 4 apply to regions; on a marker they are not editable.
      if (def.id == 3 || def.id == 4) return entry->kind == NativeMarkerRegionKind::kRegion;
      return def.id == 1 || def.id == 2 || def.id == 5 || def.id == 6 || def.id == 9;
    }
    case TableView::kTimecodes: {
      const std::string id = ui::GetTableRowEntityId(view_, row, cache_);
      if (id.empty()) return false;
      return def.id == ui::kStateMarkerColumnId || IsTimecodeEditableForNormalEdit(model, id);
    }
    default:
      return true;
  }
}

// Fills the result for one cell but leaves onEditAffordance false, since that depends on a point.
// TryHitTestCell sets it afterwards.
void VirtualTable::FillHit(int row, const ColumnLayout& layout, const RECT& cell,
                           CellHitResult& out) const {
  out.view = view_;
  out.edit = layout.def != nullptr ? layout.def->edit : ui::TableCellEditDescriptor{0, 0};
  out.cellRect = cell;
  out.entityId = ui::GetTableRowEntityId(view_, row, cache_);
  out.row = row;
  out.columnId = layout.columnId;
  out.editable = layout.def != nullptr && IsCellEditable(row, *layout.def);
  out.rowSelected = IsRowSelected(row);
  out.onEditAffordance = false;
}

bool VirtualTable::TryHitTestCell(POINT p, CellHitResult& result) const {
  result = CellHitResult{};
  const int row = HitTestRow(p);
  if (row < 0) return false;
  for (const ColumnLayout& layout : layouts_) {
    const RECT cell = CellRectAt(row, layout);
    if (!RectContains(cell, p)) continue;
    FillHit(row, layout, cell, result);
    if (result.editable) {
      // The square is centred 14 units in from the right edge. At 96 DPI, with the cell ending at
      // 200, it covers x from 178 up to but not including 194. Adding 1 before halving on the far
      // side keeps the full size when the scaled side is odd.
      const int s = S(16);
      const int cx = cell.right - S(14);
      const int cy = cell.top + (cell.bottom - cell.top) / 2;
      const RECT square{cx - s / 2, cy - s / 2, cx + (s + 1) / 2, cy + (s + 1) / 2};
      result.onEditAffordance = RectContains(square, p);
    }
    return true;
  }
  return false;
}

// Finds the row by entity id, so it still works after rows have moved. The result is filled in
// even when the cell is not editable and false is returned. With requireVisible off, cellRect may
// be empty.
bool VirtualTable::TryResolveCellForEntity(int columnId, const std::string& entityId,
                                           CellHitResult& result, bool requireVisible) const {
  result = CellHitResult{};
  const int index = LayoutIndexOf(columnId);
  if (entityId.empty() || index < 0) return false;
  const int row = RowOfId(entityId);
  if (row < 0) return false;
  const ColumnLayout& layout = layouts_[static_cast<std::size_t>(index)];
  const RECT cell = CellRectAt(row, layout);
  if (ui::IsRectEmpty(cell) && requireVisible) return false;
  FillHit(row, layout, cell, result);
  return result.editable;
}

// Walks cell by cell in reading order, or in reverse, from the given cell, which is itself
// excluded. From the last column it continues at the first column of the next row. Cells scrolled
// out of sight do not qualify, and the walk does not wrap around at the ends.
bool VirtualTable::TryFindAdjacentEditableCell(int row, int columnId, const ShowProject&,
                                               bool backwards, CellHitResult& result) const {
  result = CellHitResult{};
  const int start = LayoutIndexOf(columnId);
  if (start < 0) return false;
  const int columns = static_cast<int>(layouts_.size());
  const int rows = RowCount();
  auto qualifies = [&](int r, int c) {
    const ColumnLayout& layout = layouts_[static_cast<std::size_t>(c)];
    if (layout.def == nullptr) return false;
    const int kind = layout.def->edit.editorKind;
    if (kind != 2 && kind != 3 && kind != 4) return false;
    const RECT cell = CellRectAt(r, layout);
    if (ui::IsRectEmpty(cell) || ui::GetTableRowEntityId(view_, r, cache_).empty()) return false;
    if (!IsCellEditable(r, *layout.def)) return false;
    FillHit(r, layout, cell, result);
    return true;
  };
  // Only painted rows can qualify, so the walk stays within them.
  if (!backwards) {
    for (int r = std::max(row, firstPaintedRow_); r < std::min(rows, endPaintedRow_); ++r) {
      // The column offset applies to the starting row alone. If that row lies above the painted
      // range, the walk begins at the first column of the first painted row.
      for (int c = r == row ? start + 1 : 0; c < columns; ++c) {
        if (qualifies(r, c)) return true;
      }
    }
  } else {
    for (int r = std::min(row, endPaintedRow_ - 1); r >= firstPaintedRow_ && r >= 0; --r) {
      for (int c = r == row ? start - 1 : columns - 1; c >= 0; --c) {
        if (qualifies(r, c)) return true;
      }
    }
  }
  result = CellHitResult{};
  return false;
}

// Goes through the cached rows and asks the selection about each, so the result follows the
// displayed order, not the order of selecting.
std::vector<std::string> VirtualTable::SelectedTrackIdsInVisualOrder() const {
  std::vector<std::string> out;
  if (view_ != TableView::kTracks || model_ == nullptr) return out;
  for (const std::string& id : cache_.tracks) {
    if (model_->selection.Contains(SelectionEntityKind::kTrack, id)) out.push_back(id);
  }
  return out;
}

int VirtualTable::Overflow() const {
  return ui::OwnerDrawScrollbarOverflow(bodyRect_, ui::OwnerDrawScrollbarOrientation::kVertical,
                                        totalRowsHeight_);
}

// The pixel offset is derived on demand from the fraction and the current overflow, so a change in
// body or row height keeps the relative position.
int VirtualTable::VerticalScrollOffsetPx() const {
  return ui::OwnerDrawScrollbarOffsetFromFraction(scrollFraction_, Overflow());
}

double VirtualTable::HScrollFraction() const {
  if (hScrollRange_ <= 0) return 0.0;
  return std::clamp(static_cast<double>(hScrollOffset_) / hScrollRange_, 0.0, 1.0);
}

// Single entry point for vertical scroll changes; the return value tells whether the position
// moved.
bool VirtualTable::ApplyScrollFraction(double fraction) {
  // Clamp would let NaN through, and NaN compares unequal to itself, so each later call would
  // report a change. Infinities become 0 as well.
  if (!std::isfinite(fraction)) fraction = 0.0;
  fraction = Overflow() > 0 ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  if (fraction == scrollFraction_) return false;
  scrollFraction_ = fraction;
  return true;
}

bool VirtualTable::ScrollByWheel(short delta, int dpi) {
  if (delta == 0) return false;
  const int overflow = Overflow();
  // Once everything fits there is nothing to scroll, but a fraction left from a longer table is
  // reset, and that counts as a change.
  if (overflow <= 0) return ApplyScrollFraction(0.0);
  const int step = ScaleAt(78, dpi);
  // A full notch of 120 moves 78 units, three rows of 26. A positive delta scrolls up, hence the
  // negative divisor. At 96 DPI a delta of -30 from the top gives 19.5, truncated to 19.
  const double moved =
      std::trunc(static_cast<double>(step) * delta / -120.0 + VerticalScrollOffsetPx());
  const int offset = static_cast<int>(std::clamp(moved, 0.0, static_cast<double>(overflow)));
  return ApplyScrollFraction(ui::OwnerDrawScrollbarFractionFromOffset(offset, overflow));
}

bool VirtualTable::ScrollHorizontallyByWheel(short delta, int dpi) {
  if (delta == 0 || hScrollRange_ <= 0) return false;
  const int step = ScaleAt(78, dpi);
  const double moved = std::trunc(static_cast<double>(step) * delta / -120.0 + hScrollOffset_);
  const int offset = static_cast<int>(std::clamp(moved, 0.0, static_cast<double>(hScrollRange_)));
  if (offset == hScrollOffset_) return false;
  hScrollOffset_ = offset;
  return true;
}

bool VirtualTable::SetScrollFraction(double fraction) { return ApplyScrollFraction(fraction); }

bool VirtualTable::SetHScrollFraction(double fraction) {
  int offset = 0;
  if (hScrollRange_ > 0) {
    const double x = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Rounds to the nearest pixel: a range of 301 at fraction 0.5 gives 151. Without a range the
    // offset falls to 0.
    offset = std::clamp(static_cast<int>(std::trunc(hScrollRange_ * x + 0.5)), 0, hScrollRange_);
  }
  if (offset == hScrollOffset_) return false;
  hScrollOffset_ = offset;
  return true;
}

// Moves by the least amount that shows the row. With 26-pixel rows, a 200-pixel body and offset 0,
// row 10 ends at 286, so the offset becomes 86. A row already in view keeps the offset. The height
// S(26) must match the height rows are painted with.
bool VirtualTable::ScrollRowIntoView(int row) {
  const int overflow = Overflow();
  if (overflow <= 0 || ui::IsRectEmpty(bodyRect_) || row < 0) return false;
  const int rh = S(26);
  const std::int64_t top = static_cast<std::int64_t>(row) * rh;
  const int bodyHeight = bodyRect_.bottom - bodyRect_.top;
  std::int64_t offset = VerticalScrollOffsetPx();
  if (top < offset) {
    offset = top;
  } else if (top + rh > offset + bodyHeight) {
    offset = top + rh - bodyHeight;
  }
  offset = std::clamp<std::int64_t>(offset, 0, overflow);
  return ApplyScrollFraction(
      ui::OwnerDrawScrollbarFractionFromOffset(static_cast<int>(offset), overflow));
}

// --- hover, header presses and resizing ---

void VirtualTable::EndResize() {
  resizeColumn_ = resizeNextColumn_ = -1;
  resizeStartX_ = 0;
  resizeStartWidths_.clear();
  resizeHoverColumn_ = -1;
}

// Changes the dragged column's stored width and no other, so the table grows or shrinks by the
// difference. The new width becomes visible with the next RebuildColumnLayout.
bool VirtualTable::UpdateColumnResize(int x) {
  if (resizeColumn_ < 0) return false;
  const std::vector<const ColumnDef*> defs = VisibleColumnDefsForCurrentView();
  std::vector<int>& stored = StoredFor(view_);
  // The visible columns may have changed since the drag began. Lists of different lengths would
  // pair widths with the wrong columns, so the move is ignored.
  if (resizeStartWidths_.size() != defs.size() || stored.size() != defs.size() ||
      static_cast<std::size_t>(resizeColumn_) >= defs.size()) {
    return false;
  }
  const std::size_t i = static_cast<std::size_t>(resizeColumn_);
  // Measured from the start of the drag, not from the previous move, so clamping does not
  // accumulate. A column 100 wide grabbed at x 300 is 140 wide at x 340, whatever lay between.
  const std::int64_t wanted = static_cast<std::int64_t>(resizeStartWidths_[i]) + x - resizeStartX_;
  const int width = static_cast<int>(
      std::clamp<std::int64_t>(wanted, MinColumnWidth(*defs[i]), ResizeLimit(*defs[i])));
  if (width == stored[i]) return false;
  stored[i] = width;
  return true;
}

bool VirtualTable::HandlePointerUp(int x) {
  if (resizeColumn_ >= 0) {
    // The final position is applied first, because EndResize erases the start width and start
    // position it is computed from.
    UpdateColumnResize(x);
    EndResize();
    return true;
  }
  return resizeHoverColumn_ >= 0;
}

// Stops the drag without restoring the start width; the column keeps its last dragged width.
bool VirtualTable::CancelPointerCapture() {
  const bool was = resizeColumn_ >= 0 || resizeHoverColumn_ >= 0;
  EndResize();
  return was;
}

// Column 1 selects track name order and column 2 build order. Pressing the header of the order
// already active returns false and rebuilds nothing.
bool VirtualTable::ApplyHeaderSort(int columnId) {
  if (view_ != TableView::kEvents) return false;
  ui::EventSortMode mode;
  if (columnId == 1) {
    mode = ui::EventSortMode::kTrackName;
  } else if (columnId == 2) {
    mode = ui::EventSortMode::kBuildOrder;
  } else {
    return false;
  }
  if (mode == sortMode_) return false;
  sortMode_ = mode;
  hoveredRow_ = -1;
  RebuildRows();
  return true;
}

// Recomputes the hover state for a point and reports whether anything visible changed. The old
// values are captured first for that comparison, and during a drag a changed column width counts
// too.
bool VirtualTable::UpdateHover(POINT p) {
  const int oldHeader = hoveredHeaderColumn_, oldResize = resizeHoverColumn_;
  const int oldRow = hoveredRow_, oldCell = hoveredCellColumn_;
  const bool oldFlags[4] = {vTrackHovered_, vThumbHovered_, hTrackHovered_, hThumbHovered_};
  bool widthChanged = false;
  const bool resizing = resizeColumn_ >= 0;
  HeaderHit header;
  if (resizing) {
    widthChanged = UpdateColumnResize(p.x);
    // The dragged edge stays highlighted even when the pointer leaves its grip, and header
    // hovering is suspended.
    resizeHoverColumn_ = resizeColumn_;
    hoveredHeaderColumn_ = -1;
  } else {
    header = HitTestHeader(p);
    hoveredHeaderColumn_ = header.onEdge ? -1 : header.index;
    resizeHoverColumn_ = header.onEdge ? header.index : -1;
  }
  hoveredRow_ = HitTestRow(p);
  hoveredCellColumn_ = -1;
  if (hoveredRow_ >= 0 && !resizing && header.index < 0) {
    for (const ColumnLayout& layout : layouts_) {
      if (RectContains(CellRectAt(hoveredRow_, layout), p)) {
        hoveredCellColumn_ = layout.columnId;
        break;
      }
    }
  }
  // The four flags are tested independently, so a point inside both a track and its thumb sets
  // both.
  vTrackHovered_ = RectContains(vScrollRect_, p);
  vThumbHovered_ = RectContains(vThumbRect_, p);
  hTrackHovered_ = RectContains(hScrollRect_, p);
  hThumbHovered_ = RectContains(hThumbRect_, p);
  return widthChanged || oldHeader != hoveredHeaderColumn_ || oldResize != resizeHoverColumn_ ||
         oldRow != hoveredRow_ || oldCell != hoveredCellColumn_ || oldFlags[0] != vTrackHovered_ ||
         oldFlags[1] != vThumbHovered_ || oldFlags[2] != hTrackHovered_ ||
         oldFlags[3] != hThumbHovered_;
}

bool VirtualTable::ClearHover() {
  bool any = hoveredHeaderColumn_ >= 0 || hoveredRow_ >= 0 || hoveredCellColumn_ >= 0 ||
             vTrackHovered_ || vThumbHovered_ || vThumbDragged_ || hTrackHovered_ ||
             hThumbHovered_ || hThumbDragged_;
  hoveredHeaderColumn_ = hoveredRow_ = hoveredCellColumn_ = -1;
  // During a drag the edge highlight stays, because the pointer may leave the table while the
  // column is still being resized.
  if (resizeColumn_ < 0) {
    any = any || resizeHoverColumn_ >= 0;
    resizeHoverColumn_ = -1;
  }
  vTrackHovered_ = vThumbHovered_ = vThumbDragged_ = false;
  hTrackHovered_ = hThumbHovered_ = hThumbDragged_ = false;
  return any;
}

// A timecode column is formatted from its numeric value and rate. If no such value is available
// for the cell, the general text lookup is used instead.
std::string VirtualTable::CellDisplayText(int row, const ColumnLayout& layout) const {
  if (model_ == nullptr || layout.def == nullptr) return {};
  std::string text;
  if (layout.def->valueKind == ui::kValueTimecode) {
    double seconds = 0.0, rate = 0.0;
    if (ui::GetTableCellTimecodeValue(*model_, view_, row, layout.columnId, cache_, seconds, rate,
                                      visibility_.absoluteTime)) {
      return ui::FormatTimecodeDisplay(seconds, rate, false);
    }
  }
  ui::GetTableCellText(*model_, view_, row, layout.columnId, cache_, text);
  return text;
}

std::string VirtualTable::HeaderDisplayText(const ColumnDef& def) const {
  std::string text = def.header != nullptr ? def.header : "";
  if (text.empty()) return text;
  // Marks columns whose header also names the project frame rate. The ids are tied to the view,
  // since the same id means a different column elsewhere. A column without header text returns
  // earlier and gets no suffix.
  const bool suffix = (view_ == TableView::kEvents && def.id == 2) ||
                      (view_ == TableView::kTimecodes && def.id == 0) ||
                      (view_ == TableView::kMarkersRegions && (def.id == 2 || def.id == 3));
  if (suffix) text += " (" + ui::FormatFrameRateValue(projectFrameRate_) + "fps)";
  return text;
}

}  // namespace vlt3
