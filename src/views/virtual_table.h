// One table view of the bound show drawn into a rectangle: column layout, scrolling, hover,
// hit tests, header sort, painting, and row selection through the model's selection.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/show_project.h"
#include "ui/drawing_backend.h"
#include "ui/theme_palette.h"
#include "views/table_cell_edit.h"
#include "views/table_columns.h"
#include "views/table_row_cache.h"

namespace vlt3 {

// Restored UI state outside these bounds is ignored as corrupt.
inline constexpr int kMinRestoredDpi = 24;
inline constexpr int kMaxRestoredDpi = 960;
inline constexpr int kMaxRestoredColumnWidth = 100000;

// Rescales a stored width between DPIs, rounded to nearest, in 64 bits and saturating at the
// int range; non-positive widths are kept.
int RescaleColumnWidth(int width, int fromDpi, int toDpi);

// Columns are named in two ways here: header hover and resize state hold positions in layouts_,
// while cell hover, the selected cell and the editing cell hold column ids. Mixing them picks the
// wrong column wherever the two numberings differ. The rects, layouts and painted row range come
// from Paint, so input code works with the geometry of the last paint.
class VirtualTable {
 public:
  // The rect may reach past the visible area when the columns are scrolled, so the painters cut it
  // to the header or body first. The def pointer is not owned, and the painters skip a layout
  // where it is null.
  struct ColumnLayout {
    int columnId = -1;
    const ui::ColumnDef* def = nullptr;
    RECT rect{0, 0, 0, 0};
  };

  // HandlePointerDown takes the row and column id from here to set the selected cell. The row is a
  // position in the current row order, so a result kept across a sort has to be matched by
  // entityId.
  struct CellHitResult {
    ui::TableView view = ui::TableView::kEvents;
    ui::TableCellEditDescriptor edit;
    RECT cellRect{0, 0, 0, 0};
    std::string entityId;
    int row = -1;
    int columnId = -1;
    bool editable = false;
    bool rowSelected = false;
    bool onEditAffordance = false;
    // Never set by the table: a ribbon pill standing for the cell sets it, and cellRect then
    // holds the pill rectangle that anchors the cell's popover.
    bool pinnedAnchor = false;
  };

  // The index is a position in layouts_, not a column id. onEdge decides what a press does: on an
  // edge it starts a column resize, elsewhere it sorts, and only in the events view.
  struct HeaderHit {
    int index = -1;
    bool onEdge = false;
  };

  using TrackOptionsProvider = std::function<std::vector<ui::ReaperTrackOption>()>;
  using ProjectStartProvider = std::function<double()>;

  VirtualTable() { Clear(); }

  // Configuration.
  void Clear();
  void SetView(ui::TableView view);
  ui::TableView View() const { return view_; }
  // Stores the rectangle only; the header, body and scrollbar rects keep their old values until
  // the next Paint.
  void SetBounds(const RECT& bounds) { bounds_ = bounds; }
  void SyncFromProject(ShowProject& model);
  void SetProjectFrameRate(double fps);
  void SetReaperTrackOptionsProvider(TrackOptionsProvider provider);
  void RefreshReaperTrackOptions();
  void SetProjectStartOffsetProvider(ProjectStartProvider provider);
  void SetMarkerRegionUnassignedScope(bool on);
  void SetMarkerRegionVisibility(bool markers, bool regions);
  void SetEventColumnVisibility(const ui::EventTableColumnVisibility& visibility);
  const ui::EventTableColumnVisibility& EventColumnVisibility() const { return visibility_; }
  void SetEditingCell(int row, int columnId);
  // Row -1 matches no painted row, so no cell has its text held back for an editor.
  void ClearEditingCell() { SetEditingCell(-1, -1); }

  // Persistence.
  std::vector<int> StoredColumnWidths(ui::TableView view) const;
  // Widths saved at `dpi` (0: at the table's DPI); the other views' widths keep their scale.
  void RestoreColumnWidths(ui::TableView view, const std::vector<int>& widths, int dpi);
  ui::EventSortMode StoredEventSortMode(ui::TableView view) const;
  void RestoreEventSortMode(ui::TableView view, ui::EventSortMode mode);

  // Queries and hit tests.
  bool Contains(POINT p) const;
  bool HeaderContains(POINT p) const;
  int HitTestRow(POINT p) const;
  HeaderHit HitTestHeader(POINT p) const;
  bool TryGetCellRect(int row, int columnId, RECT& rect) const;
  bool TryGetCellRectForEntity(int row, int columnId, const std::string& entityId,
                               RECT& rect) const;
  bool TryHitTestCell(POINT p, CellHitResult& result) const;
  bool TryResolveCellForEntity(int columnId, const std::string& entityId, CellHitResult& result,
                               bool requireVisible) const;
  bool TryFindAdjacentEditableCell(int row, int columnId, const ShowProject& model, bool backwards,
                                   CellHitResult& result) const;
  std::vector<std::string> SelectedTrackIdsInVisualOrder() const;
  bool IsRowSelected(int row) const;
  // Painting, keyboard paging and the marquee use the same S(26) in their own code, so a new row
  // height has to be changed there too.
  int RowHeightPx() const { return S(26); }
  int VerticalScrollOffsetPx() const;
  double HScrollFraction() const;
  double ScrollFraction() const { return scrollFraction_; }
  int HScrollOffsetPx() const { return hScrollOffset_; }
  // How far the columns scroll horizontally, as of the last paint; 0 when they fit.
  int HScrollRangePx() const { return hScrollRange_; }
  RECT MarqueeRect() const;
  int CharWidthPx() const { return charWidth_; }
  int ColumnPadXPx(int dpi) const;
  int CharsToColumnPx(int chars, int dpi) const;
  int MinColumnWidth(const ui::ColumnDef& def) const;
  int MaxColumnWidth(const ui::ColumnDef& def) const;
  int ResizeLimit(const ui::ColumnDef& def) const;
  std::vector<const ui::ColumnDef*> VisibleColumnDefsForCurrentView() const;
  bool IsColumnVisible(const ui::ColumnDef& def) const;
  std::string CellDisplayText(int row, const ColumnLayout& layout) const;
  std::string HeaderDisplayText(const ui::ColumnDef& def) const;
  bool IsCellEditable(int row, const ui::ColumnDef& def) const;

  const std::vector<ColumnLayout>& Layouts() const { return layouts_; }
  const std::vector<int>& CurrentWidths() const { return currentWidths_; }
  const RECT& HeaderRect() const { return headerRect_; }
  const RECT& BodyRect() const { return bodyRect_; }
  const RECT& VScrollRect() const { return vScrollRect_; }
  const RECT& HScrollRect() const { return hScrollRect_; }
  const RECT& VThumbRect() const { return vThumbRect_; }
  const RECT& HThumbRect() const { return hThumbRect_; }
  // The column whose right edge is being dragged, and the one whose edge is under the pointer;
  // -1 for none.
  int ResizingColumn() const { return resizeColumn_; }
  int ResizeHoverColumn() const { return resizeHoverColumn_; }
  int RowCount() const;
  const ui::TableRowCache& RowCache() const { return cache_; }
  int PaintCount() const { return paintCount_; }
  int HoveredRow() const { return hoveredRow_; }
  int HoveredCellColumn() const { return hoveredCellColumn_; }
  int SelectedCellColumn() const { return selectedCellColumn_; }
  const std::string& SelectedCellEntity() const { return selectedCellEntity_; }
  int Dpi() const { return dpi_; }
  // Painted rows, first and one past the last; empty before the first paint.
  int FirstPaintedRow() const { return firstPaintedRow_; }
  int EndPaintedRow() const { return endPaintedRow_; }
  RECT RowRect(int row) const;

  // Input.
  bool UpdateHover(POINT p);
  bool ClearHover();
  bool HandlePointerDown(POINT p, ShowProject& model, bool toggle, bool range, bool ignored);
  bool UpdateColumnResize(int x);
  bool HandlePointerUp(int x);
  bool CancelPointerCapture();
  bool ResetPointerCaptureState() { return CancelPointerCapture(); }
  bool ApplyHeaderSort(int columnId);
  bool ScrollByWheel(short delta, int dpi);
  bool ScrollHorizontallyByWheel(short delta, int dpi);
  bool SetScrollFraction(double fraction);
  bool SetHScrollFraction(double fraction);
  bool ScrollRowIntoView(int row);
  // Paint drops the flag again when the rows fit and no vertical bar is shown.
  void SetScrollbarThumbActive(bool active) { vThumbDragged_ = active; }
  void SetHScrollbarThumbActive(bool active) { hThumbDragged_ = active; }

  bool HandleKeyDown(unsigned key, ShowProject& model, bool extend);
  void BeginRowMarquee(POINT p);
  bool UpdateRowMarquee(POINT p);
  bool AutoScrollRowMarquee();
  bool ApplyRowMarqueeSelection(ShowProject& model, bool additive);
  bool EndRowMarquee();
  // Ends the drag without touching the selection; what ApplyRowMarqueeSelection already selected
  // stays selected.
  bool CancelRowMarquee() { return EndRowMarquee(); }
  bool IsMarqueeActive() const { return marqueeActive_; }
  bool SetSelectedCell(int row, int columnId);
  bool ClearSelectedCell();
  bool ValidateSelectedCell();

  void Paint(ui::IDrawingBackend& backend, const ui::ThemeColors& colors, int dpi);

 private:
  int S(int n) const;
  static int ScaleAt(int n, int dpi);
  void RebuildRows();
  void SyncColumnWidthDpi(int dpi);
  void RebuildColumnLayout(ui::IDrawingBackend& backend, int dpi);
  std::vector<int>& StoredFor(ui::TableView view);
  // The largest vertical offset in pixels; marquee scrolling clamps to it and takes zero or less
  // as nothing to scroll.
  int Overflow() const;
  bool ApplyScrollFraction(double fraction);
  int LayoutIndexOf(int columnId) const;
  RECT CellRectAt(int row, const ColumnLayout& layout) const;
  void FillHit(int row, const ColumnLayout& layout, const RECT& cell, CellHitResult& out) const;
  void EndResize();
  void PaintRows(ui::IDrawingBackend& backend, const ui::ThemeColors& colors, int dpi);
  void PaintHeader(ui::IDrawingBackend& backend, const ui::ThemeColors& colors, int dpi);
  std::vector<std::string> VisibleIds() const;
  SelectionEntityKind Kind() const;
  bool SelectSingleRow(ShowProject& model, int row);
  void ApplySet(ShowProject& model, const SelectionIdSet& ids, const std::string& primary,
                const std::string& anchor);
  bool MultiSelect(ShowProject& model, const SelectionIdSet& set, const std::string& preferred,
                   const std::string& anchor, int fallbackRow);
  int RowOfId(const std::string& id) const;

  // Not owned. While it is null the table draws no rows and reports none as selected.
  ShowProject* model_ = nullptr;
  ui::TableView view_ = ui::TableView::kEvents;
  RECT bounds_{0, 0, 0, 0};
  RECT headerRect_{}, bodyRect_{}, vScrollRect_{}, vThumbRect_{}, hScrollRect_{}, hThumbRect_{};
  std::vector<ColumnLayout> layouts_;
  // One list per view, reached through StoredFor. A list whose length differs from the column
  // layout is refilled from currentWidths_ when a resize starts.
  std::vector<int> storedWidths_[6];
  ui::EventTableColumnVisibility visibility_;
  std::vector<int> currentWidths_;
  // Rects of painted rows only: rows [firstPaintedRow_, endPaintedRow_) from the last paint.
  std::vector<RECT> paintedRowRects_;
  int firstPaintedRow_ = 0;
  int endPaintedRow_ = 0;
  ui::TableRowCache cache_;
  TrackOptionsProvider trackOptionsProvider_;
  ProjectStartProvider projectStartProvider_;
  bool unassignedScope_ = false;
  bool showMarkers_ = true;
  bool showRegions_ = true;
  // Held at INT_MAX when the rows would be taller, so comparing it with the body height still
  // works.
  int totalRowsHeight_ = 0;
  // A share of the scrollable overflow and not pixels, so the position keeps its proportion when
  // the overflow changes. The horizontal offset, in contrast, is kept in pixels.
  double scrollFraction_ = 0.0;
  int totalColumnsWidth_ = 0;
  int hScrollRange_ = 0;
  int hScrollOffset_ = 0;
  int hoveredHeaderColumn_ = -1;
  int resizeHoverColumn_ = -1;
  int hoveredRow_ = -1;
  int hoveredCellColumn_ = -1;
  int selectedCellColumn_ = -1;
  // The selected cell is remembered by entity id and not by row, so it stays with its entity when
  // a sort moves the row. ValidateSelectedCell drops it once the entity leaves the table or the
  // selection.
  std::string selectedCellEntity_;
  int editingRow_ = -1;
  int editingColumn_ = -1;
  POINT marqueeStart_{0, 0};
  // Distance of the drag's start from the top of the first row in content pixels, scrolling
  // included, so the start stays on its row while the table scrolls under the pointer.
  int marqueeStartContentY_ = 0;
  POINT marqueeCurrent_{0, 0};
  bool marqueeActive_ = false;
  bool vTrackHovered_ = false, vThumbHovered_ = false, vThumbDragged_ = false;
  bool hTrackHovered_ = false, hThumbHovered_ = false, hThumbDragged_ = false;
  // Shown in the header of the events view only: build order marks column id 2 as sorted, track
  // name marks column id 1.
  ui::EventSortMode sortMode_ = ui::EventSortMode::kBuildOrder;
  int resizeColumn_ = -1;
  // The neighbour on the right, or -1 while the last column is being resized.
  int resizeNextColumn_ = -1;
  int resizeStartX_ = 0;
  // Widths as they were at the press, copied so that later changes to the stored list leave the
  // drag's starting point alone.
  std::vector<int> resizeStartWidths_;
  double projectFrameRate_ = 30.0;
  // Counts calls to Paint, including those that stop early on empty bounds.
  int paintCount_ = 0;
  // Paint draws at this value after SyncColumnWidthDpi has run, not directly at the one it was
  // given.
  int dpi_ = 96;
  int charWidth_ = 0;
};

}  // namespace vlt3
