// The main window's mouse input: the order in which a press is offered to the popovers, the
// status bar, the shell's affordances, the pane dividers, the ribbons, the scrollbars, the table
// cells and the navigator; divider drags, the row marquee, thumb drags, hover, cursor, wheel,
// double and right clicks. Hit tests use the geometry the paint used.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <tuple>

#include "main_window/main_window.h"
#include "main_window/shell_layout.h"
#include "model/active_entities.h"
#include "reaper/diagnostic_log.h"
#include "ui/owner_draw_scrollbar.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

constexpr char kCenterHost[] = "center";
constexpr char kSideHost[] = "side";

// The high bit tells whether the key is down now; the low bit, about earlier presses, is masked
// off.
bool IsKeyHeld(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// The pointer moves this far from the press, in x or in y, before a row marquee starts.
POINT MarqueeStartDistance() {
#ifdef _WIN32
  // GetSystemMetrics answers 0 on failure. A distance of 0 would let a press start a marquee
  // without any movement, so each axis falls back to 4 by itself.
  const int x = GetSystemMetrics(SM_CXDRAG);
  const int y = GetSystemMetrics(SM_CYDRAG);
  return POINT{x < 1 ? 4 : x, y < 1 ? 4 : y};
#else
  return POINT{4, 4};
#endif
}

// A press on a table cell, off its edit affordance, may become a row marquee.
bool TryResolveRowMarqueeCandidate(const ViewContainer& container, POINT point) {
  VirtualTable::CellHitResult hit;
  return container.Table().TryHitTestCell(point, hit) && hit.row >= 0 && hit.columnId >= 0 &&
         !hit.onEditAffordance;
}

// The distance from the thumb's start to the pointer, kept for the whole drag so the thumb does
// not jump under the pointer. Pointer 130 on a thumb from 100 to 160 gives 30; the result stays
// within the thumb's length.
int ThumbGrab(int pointer, int start, int end) {
  return std::clamp(pointer - start, 0, std::max(end - start, 0));
}

}  // namespace

// The first rectangle that contains the point wins, so where the two portrait dividers cross, the
// column divider takes the press before the row divider.
int MainWindow::HitTestPaneDivider(POINT point) const {
  RECT navigator{}, side{}, row{}, column{};
  ResolveCurrentPaneDividerRects(navigator, side);
  ResolveCurrentPortraitDividerRects(row, column, nullptr, nullptr);
  for (auto [rect, kind] :
       {std::pair{&navigator, kNavigatorDivider}, std::pair{&side, kSideDivider},
        std::pair{&column, kPortraitColumnDivider}, std::pair{&row, kPortraitRowDivider}}) {
    if (RectContains(*rect, point)) return kind;
  }
  return kNoDivider;
}

// Remembers the pointer and the value at the press. Each later move is worked out from these and
// not from the previous move, so rounding does not pile up.
bool MainWindow::BeginPaneDividerDrag(POINT point) {
  HWND window = GetHwnd();
  const int kind = HitTestPaneDivider(point);
  if (kind == kNoDivider || !window) return false;
  hoveredDivider_ = dragDivider_ = kind;
  if (kind == kPortraitRowDivider || kind == kPortraitColumnDivider) {
    RECT row{}, column{};
    int rowExtent = 1;
    int columnExtent = 1;
    ResolveCurrentPortraitDividerRects(row, column, &rowExtent, &columnExtent);
    const bool isRow = kind == kPortraitRowDivider;
    dragStartCoordinate_ = isRow ? point.y : point.x;
    // The extent is a divisor while dragging, so it is kept at 1 or more.
    dragExtent_ = std::max(isRow ? rowExtent : columnExtent, 1);
    dragStartValue_ = isRow ? layout_.portraitPaneSplit : layout_.portraitColumnSplit;
  } else {
    // The pane widths are taken as resolved for the current client width, in layout units, so the
    // drag starts from them and not from the raw layout values.
    const ShellPaneWidths widths = ResolveShellPaneWidths(layout_, ShellClientWidthInLayoutUnits());
    dragStartCoordinate_ = point.x;
    dragStartValue_ = kind == kNavigatorDivider ? widths.navigator : widths.side;
    dragExtent_ = 0;
  }
  // The capture keeps the moves coming when the pointer leaves the window; UpdatePaneDividerDrag
  // takes its loss as the end of the drag.
  SetCapture(window);
  return true;
}

// Returns whether the layout changed. It can also end the drag itself, so a caller has to look at
// dragDivider_ again afterwards.
bool MainWindow::UpdatePaneDividerDrag(POINT point) {
  if (dragDivider_ == kNoDivider) return false;
  HWND window = GetHwnd();
  // If something else took the capture, the button release may never arrive here. The drag ends
  // now and the sizes reached so far are saved.
  if (!window || GetCapture() != window) {
    dragDivider_ = kNoDivider;
    SaveUiState();
    return false;
  }
  RECT navigator{}, side{}, row{}, column{};
  ResolveCurrentPaneDividerRects(navigator, side);
  ResolveCurrentPortraitDividerRects(row, column, nullptr, nullptr);
  // Indexed by the divider kind, so the order has to follow the values of the divider constants,
  // with the null entry for no divider.
  const RECT* rects[] = {nullptr, &navigator, &side, &row, &column};
  // A divider that no longer has a rectangle cannot be dragged on, so the drag ends.
  if (!IsRectNonEmpty(*rects[dragDivider_])) {
    EndPaneDividerDrag();
    return false;
  }
  if (dragDivider_ == kPortraitRowDivider || dragDivider_ == kPortraitColumnDivider) {
    const bool isRow = dragDivider_ == kPortraitRowDivider;
    // Splits are in thousandths of the extent, and the row split grows as the pointer goes up.
    // Started at y 600 with split 400 and extent 500, a pointer at 550 has moved 50, which adds
    // 100 and gives 500 before the clamp.
    const int moved = isRow ? dragStartCoordinate_ - point.y : point.x - dragStartCoordinate_;
    const int split = std::clamp(dragStartValue_ + ui::MulDiv(moved, 1000, dragExtent_),
                                 kPortraitSplitMin, kPortraitSplitMax);
    int& stored = isRow ? layout_.portraitPaneSplit : layout_.portraitColumnSplit;
    if (split == stored) return false;
    stored = split;
    return true;
  }
  const int dpi = ui::ThemeManager::Get().GetDpi();
  // Pointer pixels become units at 96 dpi, the scale of the stored widths: 30 pixels at 144 dpi
  // count as 20.
  int moved = point.x - dragStartCoordinate_;
  if (dpi > 0) moved = ui::MulDiv(moved, 96, dpi);
  // The side pane lies to the right of its divider, so a move to the right makes it narrower,
  // hence the minus.
  return dragDivider_ == kNavigatorDivider ? SetNavigatorPaneWidth(dragStartValue_ + moved)
                                           : SetSidePaneWidth(dragStartValue_ - moved);
}

// The kind is cleared before the capture is released, so whatever the release sets off finds no
// drag in progress. Returns false if there was none.
bool MainWindow::EndPaneDividerDrag() {
  if (dragDivider_ == kNoDivider) return false;
  dragDivider_ = kNoDivider;
  HWND window = GetHwnd();
  if (window && GetCapture() == window) ReleaseCapture();
  SaveUiState();
  return true;
}

// Updates every hover state under the pointer and returns whether one of them asks for a repaint.
// The divider under the pointer is stored for the cursor shape and does not count as a change.
bool MainWindow::UpdateMainShellHoverState(POINT point) {
  RECT navigatorCollapse{}, sideCollapse{}, navigatorExpand{}, sideExpand{};
  ResolveCurrentMainShellAffordanceRects(navigatorCollapse, sideCollapse, navigatorExpand,
                                         sideExpand, nullptr);
  std::uint8_t hover = 0;
  if (RectContains(sideCollapse, point)) hover |= kSideCollapseHover;
  if (RectContains(navigatorExpand, point)) hover |= kNavigatorExpandHover;
  if (RectContains(sideExpand, point)) hover |= kSideExpandHover;
  bool changed = hover != hoverState_;
  hoverState_ = hover;
  // During a drag the dragged divider stays the hovered one, even when the pointer runs ahead of
  // it.
  hoveredDivider_ = dragDivider_ != kNoDivider ? dragDivider_ : HitTestPaneDivider(point);
  // The call stands before the || so that it always runs; with changed in front, an earlier change
  // would skip the remaining parts and leave them with old hover.
  changed = navigator_.UpdateHover(point) || changed;
  changed = mainRibbon_.UpdateHover(point) || changed;
  changed = sideRibbon_.UpdateHover(point) || changed;
  changed = centerContainer_.UpdateHover(point) || changed;
  changed = sideContainer_.UpdateHover(point) || changed;
  return changed;
}

bool MainWindow::ClearMainShellHoverState() {
  bool changed = hoverState_ != 0;
  hoverState_ = 0;
  // A drag keeps its divider, and with it the resize cursor, while the pointer is elsewhere.
  if (dragDivider_ == kNoDivider) hoveredDivider_ = kNoDivider;
  changed = navigator_.ClearHover() || changed;
  changed = mainRibbon_.ClearHover() || changed;
  changed = sideRibbon_.ClearHover() || changed;
  changed = centerContainer_.ClearHover() || changed;
  changed = sideContainer_.ClearHover() || changed;
  return changed;
}

// Returns false when no divider or column edge is concerned, leaving the cursor to the caller. The
// row divider is tested first, as the only one with the vertical arrows.
bool MainWindow::HandleMainShellSetCursor() {
  const int kind = dragDivider_ != kNoDivider ? dragDivider_ : hoveredDivider_;
  if (kind == kPortraitRowDivider) {
    SetCursor(LoadCursor(nullptr, IDC_SIZENS));
    return true;
  }
  bool columnEdge = false;
  for (const ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    // A column being resized counts as well as a hovered edge, because the pointer can leave the
    // edge during the resize.
    columnEdge = columnEdge || container->Table().ResizeHoverColumn() >= 0 ||
                 container->Table().ResizingColumn() >= 0;
  }
  if (kind == kNoDivider && !columnEdge) return false;
  SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
  return true;
}

// Presses on the collapse and expand affordances. Each branch advances the pane's animation from
// its current visibility before starting it in the new direction; the side pane's branches also
// update the view hosts.
bool MainWindow::HandleMainShellClick(POINT point) {
  if (RectContains(navigatorCollapseButton_, point)) {
    AdvanceColumnAnimation(navigatorAnimation_, layout_.navigatorVisible);
    StartColumnAnimation(navigatorAnimation_, false);
    return true;
  }
  if (RectContains(sideCollapseButton_, point)) {
    // The cue table is in the side pane, so the focus moves to the main table before that pane
    // collapses; otherwise it would stay on a table going out of view.
    if (model_.selection.FocusedSurface() == SelectionFocusedSurface::kCueTable) {
      model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
    }
    AdvanceColumnAnimation(sideAnimation_, layout_.sidePaneVisible);
    StartColumnAnimation(sideAnimation_, false);
    UpdateViewContainerHosts();
    return true;
  }
  if (RectContains(navigatorExpand_, point)) {
    AdvanceColumnAnimation(navigatorAnimation_, layout_.navigatorVisible);
    StartColumnAnimation(navigatorAnimation_, true);
    return true;
  }
  if (RectContains(sideExpand_, point)) {
    AdvanceColumnAnimation(sideAnimation_, layout_.sidePaneVisible);
    StartColumnAnimation(sideAnimation_, true);
    UpdateViewContainerHosts();
    return true;
  }
  return false;
}

// Offers the move to one user after another: divider drag, scrollbar thumbs, row marquee,
// popovers, then plain hover. Returns true while a drag or a popover owns the pointer and false
// for mere hovering.
bool MainWindow::HandleMainShellMouseMove(POINT point) {
  if (dragDivider_ != kNoDivider) {
    const bool changed = UpdatePaneDividerDrag(point);
    // A drag that ended itself in the update needs a repaint too, although the layout did not
    // change.
    if (changed || dragDivider_ == kNoDivider) InvalidateWindow();
    return true;
  }
  bool repaint = false;
  const auto vertical = ui::OwnerDrawScrollbarOrientation::kVertical;
  const auto horizontal = ui::OwnerDrawScrollbarOrientation::kHorizontal;
  if (navigatorThumbDrag_ && navigator_.SetScrollFraction(ui::OwnerDrawScrollbarFractionFromPointer(
                                 navigator_.ScrollTrackRect(), navigator_.ScrollThumbRect(),
                                 vertical, point, navigatorThumbGrabOffset_))) {
    repaint = true;
    // An open popover is told whenever the content beneath it scrolls; each scroll path in the
    // window's input does the same.
    popoverManager_.HandleHostScroll();
  }
  for (auto [flag, grab, container, isVertical] :
       {std::tuple{centerVerticalThumbDrag_, centerVerticalThumbGrab_, &centerContainer_, true},
        std::tuple{sideVerticalThumbDrag_, sideVerticalThumbGrab_, &sideContainer_, true},
        std::tuple{centerHorizontalThumbDrag_, centerHorizontalThumbGrab_, &centerContainer_,
                   false},
        std::tuple{sideHorizontalThumbDrag_, sideHorizontalThumbGrab_, &sideContainer_, false}}) {
    if (!flag) continue;
    VirtualTable& table = container->Table();
    const bool scrolled =
        isVertical ? table.SetScrollFraction(ui::OwnerDrawScrollbarFractionFromPointer(
                         table.VScrollRect(), table.VThumbRect(), vertical, point, grab))
                   : table.SetHScrollFraction(ui::OwnerDrawScrollbarFractionFromPointer(
                         table.HScrollRect(), table.HThumbRect(), horizontal, point, grab));
    if (scrolled) {
      repaint = true;
      popoverManager_.HandleHostScroll();
    }
  }
  if (marqueeCandidate_ && marqueeContainer_) {
    VirtualTable& table = marqueeContainer_->Table();
    // A repaint asked for by a thumb above is carried along, as this branch returns before the
    // later checks.
    bool changed = repaint;
    const POINT distance = MarqueeStartDistance();
    // Reaching the distance in one axis is enough: with 4 by 4, a move of (3, 3) is still a click
    // and (4, 0) starts the marquee.
    if (!marqueeActive_ && (std::abs(point.x - marqueeAnchor_.x) >= distance.x ||
                            std::abs(point.y - marqueeAnchor_.y) >= distance.y)) {
      marqueeActive_ = true;
      // It begins at the pressed point, not at the present one, so the rows passed before the
      // threshold are included.
      table.BeginRowMarquee(marqueeAnchor_);
      StartRowMarqueeAutoScroll();
      changed = true;
    }
    if (marqueeActive_) {
      changed = table.UpdateRowMarquee(point) || changed;
      // The selection follows the marquee live on every move. It is committed once, at the
      // release, against the baseline taken at the press.
      if (table.ApplyRowMarqueeSelection(model_, marqueeAdditive_)) {
        RebuildNavigatorRows();
        changed = true;
      }
    }
    changed = UpdateMainShellHoverState(point) || changed;
    if (changed) InvalidateWindow();
    return true;
  }
  if (popoverManager_.HandlePointerMove(point)) {
    // A drag of a popover's own scrollbar keeps the pointer even outside the popover, so nothing
    // beneath it gets the hover.
    if (popoverManager_.ActiveScrollbarDrag().kind != 0) {
      InvalidateWindow();
      return true;
    }
    repaint = true;
  }
  // Whatever lies under a popover loses its hover while the pointer is over it.
  if (popoverManager_.HitTest(point)) {
    if (ClearMainShellHoverState() || repaint) InvalidateWindow();
    return true;
  }
  if (UpdateMainShellHoverState(point) || repaint) InvalidateWindow();
  const bool thumbDrag = navigatorThumbDrag_ || centerVerticalThumbDrag_ ||
                         sideVerticalThumbDrag_ || centerHorizontalThumbDrag_ ||
                         sideHorizontalThumbDrag_;
  const bool resizing = centerContainer_.Table().ResizingColumn() >= 0 ||
                        sideContainer_.Table().ResizingColumn() >= 0;
  return thumbDrag || resizing;
}

// Handles a press on a table scrollbar: on the thumb it starts a drag, on the track it moves the
// thumb to the pointer. The bars hold pointers to the window's fields so that one loop can set the
// right flag and grab offset.
bool MainWindow::TryPressTableScrollbars(POINT point) {
  HWND window = GetHwnd();
  struct Bar {
    ViewContainer* container;
    bool isVertical;
    bool* flag;
    int* grab;
  };
  const Bar bars[] = {
      {&centerContainer_, true, &centerVerticalThumbDrag_, &centerVerticalThumbGrab_},
      {&sideContainer_, true, &sideVerticalThumbDrag_, &sideVerticalThumbGrab_},
      {&centerContainer_, false, &centerHorizontalThumbDrag_, &centerHorizontalThumbGrab_},
      {&sideContainer_, false, &sideHorizontalThumbDrag_, &sideHorizontalThumbGrab_},
  };
  for (const Bar& bar : bars) {
    VirtualTable& table = bar.container->Table();
    const RECT& thumb = bar.isVertical ? table.VThumbRect() : table.HThumbRect();
    const RECT& track = bar.isVertical ? table.VScrollRect() : table.HScrollRect();
    const auto orientation = bar.isVertical ? ui::OwnerDrawScrollbarOrientation::kVertical
                                            : ui::OwnerDrawScrollbarOrientation::kHorizontal;
    // The thumb lies within the track, so it is tested first; otherwise pressing it would scroll
    // at once instead of starting a drag.
    if (RectContains(thumb, point)) {
      if (bar.isVertical) {
        table.SetScrollbarThumbActive(true);
        *bar.grab = ThumbGrab(point.y, thumb.top, thumb.bottom);
      } else {
        table.SetHScrollbarThumbActive(true);
        *bar.grab = ThumbGrab(point.x, thumb.left, thumb.right);
      }
      *bar.flag = true;
      if (window) SetCapture(window);
      UpdateMainShellHoverState(point);
      InvalidateWindow();
      return true;
    }
    if (RectContains(track, point)) {
      const int size = bar.isVertical ? thumb.bottom - thumb.top : thumb.right - thumb.left;
      // Half the thumb's length as the grab offset puts its middle under the pointer: a thumb of
      // 40 pixels is placed 20 before it. Without a thumb the offset is 0.
      const double fraction = ui::OwnerDrawScrollbarFractionFromPointer(
          track, thumb, orientation, point, IsRectNonEmpty(thumb) ? size / 2 : 0);
      const bool scrolled =
          bar.isVertical ? table.SetScrollFraction(fraction) : table.SetHScrollFraction(fraction);
      if (scrolled) popoverManager_.HandleHostScroll();
      InvalidateWindow();
      return true;
    }
  }
  return false;
}

// In each container a popover editor is tried before editing in the cell, and the center is tried
// before the side. singleClick is passed on so that each can tell a plain press from a double or
// right click.
bool MainWindow::TryOpenCellAt(POINT point, bool singleClick) {
  for (auto [container, host] :
       {std::pair{&centerContainer_, kCenterHost}, std::pair{&sideContainer_, kSideHost}}) {
    if (TryOpenCellPopoverForViewContainer(*container, host, point, singleClick)) {
      InvalidateWindow();
      return true;
    }
    if (container->TryBeginCellEdit(point, singleClick)) {
      OpenCellKeypadForViewContainer(*container, host);
      RebuildNavigatorRows();
      InvalidateWindow();
      return true;
    }
  }
  return false;
}

// Passes a press to one table. Result 0 means that it was not for this table and the caller goes
// on; 2 is the one that needs the selection's followers updated and the gesture committed; other
// values only take the press.
bool MainWindow::PressTableContainer(ViewContainer& container, POINT point, bool control,
                                     bool shift, bool logClick) {
  // Read before the press can change the selection, so the later step can compare the old active
  // track with the new one.
  const std::string activeTrack = GetActiveTrackId(model_);
  std::optional<ShowProject> before;
  // With a marquee candidate the model was already copied as its baseline and the commit waits for
  // the release. Copying here too would commit one gesture twice.
  if (!marqueeCandidate_) before = model_;
  const int result = container.HandlePointerDown(point, model_, control, shift, false);
  if (result == 0) return false;
  HWND window = GetHwnd();
  // A column resize and a possible marquee both need the moves and the release even outside the
  // window.
  if (window && (container.Table().ResizingColumn() >= 0 || marqueeCandidate_)) {
    SetCapture(window);
  }
  if (window) SetFocus(window);
  if (result == 2) {
    if (container.ActiveView() == ui::TableView::kTracks) {
      ReResolveActiveTrackEventFromCursor(activeTrack);
    }
    if (container.ActiveView() == ui::TableView::kSequences) ReResolveActiveSequenceCueFromCursor();
    if (before) CommitSelectionGesture(*before);
    RebuildNavigatorRows();
    InvalidateArrangeOverlay();
    if (logClick) reaper::WriteDiagnosticLog("table-click", model_, "");
  }
  UpdateMainShellHoverState(point);
  InvalidateWindow();
  return true;
}

// The order of the tests decides who gets a press where areas overlap; each part that takes it
// returns true. The marquee candidate has to be set up before the tables are pressed, because
// PressTableContainer reads it.
bool MainWindow::HandleMainShellLeftButtonDown(POINT point) {
  if (popoverManager_.HitTest(point)) {
    popoverManager_.HandlePointerDown(point);
    InvalidateWindow();
    return true;
  }
  if (RectContains(statusBarRect_, point)) {
    // A false answer means that a running edit could not be committed. The press is then used up,
    // so the edit stays open and nothing else changes beneath it.
    if (!CommitActiveViewEdits()) return true;
    for (const StatusBarHitRect& hit : statusBarHitRects_) {
      if (RectContains(hit.rect, point) && ActivateStatusBarItem(hit.id.c_str(), hit.rect)) {
        InvalidateWindow();
        return true;
      }
    }
  }
  // Pressing the anchor of an open popover again only closes it; going on would let the same press
  // open it anew.
  if (CloseOpenPopoverIfSameToggleAnchor(point)) {
    InvalidateWindow();
    return true;
  }
  if (popoverManager_.IsOpen()) popoverManager_.HandlePointerDown(point);
  if (!CommitActiveViewEdits()) return true;
  if (HandleMainShellClick(point)) {
    InvalidateWindow();
    return true;
  }
  if (BeginPaneDividerDrag(point)) {
    UpdateMainShellHoverState(point);
    InvalidateWindow();
    return true;
  }
  if (HandleRibbonActionClick(point)) return true;
  if (popoverManager_.HandlePointerDown(point) || popoverManager_.HitTest(point)) {
    InvalidateWindow();
    return true;
  }
  if (TryPressTableScrollbars(point)) return true;

  const bool control = IsKeyHeld(VK_CONTROL);
  const bool shift = IsKeyHeld(VK_SHIFT);
  // With Control or Shift held the press is meant for the selection, so it does not open a cell.
  if (!control && !shift && TryOpenCellAt(point, true)) return true;

  // Clears what an earlier press may have left, so this press is judged by its own candidate
  // alone.
  marqueeCandidate_ = marqueeActive_ = marqueeAdditive_ = false;
  marqueeAnchor_ = POINT{0, 0};
  marqueeContainer_ = nullptr;
  marqueeBaseline_.reset();
  for (ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    if (!TryResolveRowMarqueeCandidate(*container, point)) continue;
    marqueeContainer_ = container;
    marqueeCandidate_ = true;
    marqueeAdditive_ = control;
    marqueeAnchor_ = point;
    // Copied before the press changes the selection, so the commit at the release sees the state
    // from before the whole gesture.
    marqueeBaseline_ = model_;
    break;
  }
  if (PressTableContainer(centerContainer_, point, control, shift, true)) return true;
  if (PressTableContainer(sideContainer_, point, control, shift, false)) return true;

  if (RectContains(navigator_.ScrollThumbRect(), point)) {
    const RECT& thumb = navigator_.ScrollThumbRect();
    navigator_.SetScrollbarThumbActive(true);
    navigatorThumbGrabOffset_ = ThumbGrab(point.y, thumb.top, thumb.bottom);
    navigatorThumbDrag_ = true;
    if (HWND window = GetHwnd()) SetCapture(window);
    UpdateMainShellHoverState(point);
    InvalidateWindow();
    return true;
  }
  if (RectContains(navigator_.ScrollTrackRect(), point)) {
    const RECT& thumb = navigator_.ScrollThumbRect();
    // As with the tables' tracks, the middle of the thumb goes to the pointer.
    const int grab = IsRectNonEmpty(thumb) ? (thumb.bottom - thumb.top) / 2 : 0;
    if (navigator_.SetScrollFraction(ui::OwnerDrawScrollbarFractionFromPointer(
            navigator_.ScrollTrackRect(), thumb, ui::OwnerDrawScrollbarOrientation::kVertical,
            point, grab))) {
      popoverManager_.HandleHostScroll();
    }
    InvalidateWindow();
    return true;
  }
  return HandleNavigatorClick(point);
}

// Ends whichever drag is in progress, one for each release. The popovers are asked first, then
// divider, marquee, column resize and thumbs; false means that nothing was being dragged.
bool MainWindow::HandleMainShellLeftButtonUp(POINT point) {
  HWND window = GetHwnd();
  if (popoverManager_.HandlePointerUp(point)) {
    InvalidateWindow();
    return true;
  }
  if (dragDivider_ != kNoDivider) {
    // The release point is applied before the drag ends, so a last movement without its own move
    // message is not lost.
    UpdatePaneDividerDrag(point);
    EndPaneDividerDrag();
    UpdateMainShellHoverState(point);
    InvalidateWindow();
    return true;
  }
  if (marqueeCandidate_ || marqueeActive_) {
    bool changed = false;
    bool selectionChanged = false;
    if (marqueeActive_ && marqueeContainer_) {
      VirtualTable& table = marqueeContainer_->Table();
      table.UpdateRowMarquee(point);
      selectionChanged = table.ApplyRowMarqueeSelection(model_, marqueeAdditive_);
      table.EndRowMarquee();
      changed = true;
    }
    // The baseline is moved out first, because the reset clears it. The state is reset before the
    // commit and the capture release, so neither runs with a marquee still pending.
    std::optional<ShowProject> baseline = std::move(marqueeBaseline_);
    ResetRowMarqueeState();
    // A plain click on a cell also commits here: it was a marquee candidate that never moved far
    // enough.
    if (baseline) CommitSelectionGesture(*baseline);
    if (window && GetCapture() == window) ReleaseCapture();
    if (selectionChanged) RebuildNavigatorRows();
    changed = UpdateMainShellHoverState(point) || changed || selectionChanged;
    if (changed) InvalidateWindow();
    return true;
  }
  for (ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    VirtualTable& table = container->Table();
    if (table.ResizingColumn() < 0) continue;
    const bool changed = table.HandlePointerUp(point.x);
    if (window && GetCapture() == window) ReleaseCapture();
    // Column widths are saved only if the resize changed one; a mere press on the edge writes
    // nothing.
    if (changed) SaveUiState();
    UpdateMainShellHoverState(point);
    InvalidateWindow();
    return true;
  }
  struct Thumb {
    bool* flag;
    int* grab;
    ViewContainer* container;
    bool isVertical;
  };
  const Thumb thumbs[] = {
      {&centerVerticalThumbDrag_, &centerVerticalThumbGrab_, &centerContainer_, true},
      {&sideVerticalThumbDrag_, &sideVerticalThumbGrab_, &sideContainer_, true},
      {&centerHorizontalThumbDrag_, &centerHorizontalThumbGrab_, &centerContainer_, false},
      {&sideHorizontalThumbDrag_, &sideHorizontalThumbGrab_, &sideContainer_, false},
      {&navigatorThumbDrag_, &navigatorThumbGrabOffset_, nullptr, true},
  };
  for (const Thumb& thumb : thumbs) {
    if (!*thumb.flag) continue;
    *thumb.flag = false;
    *thumb.grab = 0;
    // The navigator is no ViewContainer, so its entry has a null container and its thumb is
    // released on the navigator itself.
    if (!thumb.container) {
      navigator_.SetScrollbarThumbActive(false);
    } else if (thumb.isVertical) {
      thumb.container->Table().SetScrollbarThumbActive(false);
    } else {
      thumb.container->Table().SetHScrollbarThumbActive(false);
    }
    if (window && GetCapture() == window) ReleaseCapture();
    UpdateMainShellHoverState(point);
    InvalidateWindow();
    return true;
  }
  return false;
}

// Drops every trace of the marquee, the auto-scroll included. Take the baseline out beforehand if
// it is still needed.
void MainWindow::ResetRowMarqueeState() {
  marqueeCandidate_ = marqueeActive_ = marqueeAdditive_ = false;
  marqueeAnchor_ = POINT{0, 0};
  marqueeContainer_ = nullptr;
  marqueeBaseline_.reset();
  StopRowMarqueeAutoScroll();
}

// The counter grows for each finished selection gesture, including those for which no undo point
// is recorded.
void MainWindow::CommitSelectionGesture(const ShowProject& before) {
  ++selectionGestureCommits_;
  CommitEventSelectionGesture(before);
}

// Ends a marquee without a button release. The baseline is not put back into the model here: it
// goes to the commit as the state before the gesture.
void MainWindow::CancelMainShellRowMarquee() {
  if (marqueeActive_ && marqueeContainer_) marqueeContainer_->Table().CancelRowMarquee();
  std::optional<ShowProject> baseline = std::move(marqueeBaseline_);
  ResetRowMarqueeState();
  if (baseline) CommitSelectionGesture(*baseline);
}

// The second press of a double click goes to the ribbons, the navigator and then the cells, which
// get singleClick as false. Over a popover it is left to the caller.
bool MainWindow::HandleMainShellLeftButtonDblClk(POINT point) {
  if (popoverManager_.HitTest(point)) return false;
  if (CloseOpenPopoverIfSameToggleAnchor(point)) {
    InvalidateWindow();
    return true;
  }
  if (!CommitActiveViewEdits()) return true;
  if (HandleRibbonActionClick(point)) return true;
  if (HandleNavigatorDoubleClick(point)) return true;
  return TryOpenCellAt(point, false);
}

// A right press mostly prepares for the release: a navigator name remembers its row, a table cell
// its point. Only the header of the events table opens its columns popover at once.
bool MainWindow::HandleMainShellRightButtonDown(POINT point) {
  if (popoverManager_.HitTest(point)) return false;
  // Cleared before anything can return, so a row from an earlier press is not renamed by this
  // one's release.
  pendingRenameRow_ = -1;
  if (!CommitActiveViewEdits()) return true;
  if (centerContainer_.ActiveView() == ui::TableView::kEvents &&
      centerContainer_.Table().HeaderContains(point)) {
    pendingRightClick_ = false;
    OpenEventColumnsPopoverAt(point);
    return true;
  }
  const int row = navigator_.HitTestRow(point);
  if (row >= 0 && RectContains(navigator_.NameEditRect(row), point)) {
    pendingRenameRow_ = row;
    pendingRightClick_ = false;
    return true;
  }
  // The last argument marks a right press. The side table is asked only if the center did not take
  // it.
  int result = centerContainer_.HandlePointerDown(point, model_, false, false, true);
  if (result == 0) result = sideContainer_.HandlePointerDown(point, model_, false, false, true);
  if (result == 0) {
    pendingRightClick_ = false;
    return true;
  }
  if (result == 2) RebuildNavigatorRows();
  pendingRightClick_ = true;
  pendingRightClickPoint_ = point;
  UpdateMainShellHoverState(point);
  InvalidateWindow();
  return true;
}

// Carries out what the press prepared: renaming the row, or opening the cell. Each pending mark is
// cleared before acting, so one press acts once.
bool MainWindow::HandleMainShellRightButtonUp(POINT point) {
  if (pendingRenameRow_ >= 0) {
    const int row = pendingRenameRow_;
    pendingRenameRow_ = -1;
    return BeginNavigatorRename(row);
  }
  if (!pendingRightClick_) return false;
  pendingRightClick_ = false;
  // The cell acts where it was pressed, wherever the pointer went since.
  const POINT pressed = pendingRightClickPoint_;
  // A popover now over the pressed cell, or an edit that will not commit, cancels the action.
  if (popoverManager_.HitTest(pressed) || !CommitActiveViewEdits()) return false;
  if (TryOpenCellAt(pressed, false)) UpdateMainShellHoverState(point);
  return true;
}

// Scrolls whatever lies under the pointer, whichever part has the focus. The point arrives in
// screen coordinates and is converted first, as the hit tests use client ones.
bool MainWindow::HandleMainShellMouseWheel(short delta, POINT screen) {
  HWND window = GetHwnd();
  if (!window) return false;
  POINT point = screen;
  ScreenToClient(window, &point);
  if (popoverManager_.HitTest(point)) {
    // The popover takes the wheel even when it has nothing to scroll, so the table behind it does
    // not move.
    if (popoverManager_.HandleMouseWheel(delta, point)) InvalidateWindow();
    return true;
  }
  if (!CommitActiveViewEdits()) return true;
  const int dpi = ui::ThemeManager::Get().GetDpi();
  const bool shift = IsKeyHeld(VK_SHIFT);
  const int row = ui::ThemeManager::Get().Dpi(kShellRibbonRowHeight);
  bool scrolled = false;
  if (RectContains(CurrentShellRects(row, row).navigator, point)) {
    scrolled = navigator_.ScrollByWheel(delta, dpi);
  } else if (centerContainer_.Table().Contains(point)) {
    scrolled = centerContainer_.HandleWheel(delta, point, dpi, shift);
  } else if (sideContainer_.Table().Contains(point)) {
    scrolled = sideContainer_.HandleWheel(delta, point, dpi, shift);
  } else {
    return false;
  }
  if (scrolled) {
    popoverManager_.HandleHostScroll();
    InvalidateWindow();
  }
  return true;
}

// Scrolls the table under the pointer or, with the pointer over neither, the one with the focus.
// The delta changes sign for the table: 120 becomes -120. SHRT_MIN has no positive counterpart in
// a short, so -32768 becomes 32767.
bool MainWindow::HandleMainShellMouseHWheel(short delta, POINT screen) {
  HWND window = GetHwnd();
  if (!window) return false;
  POINT point = screen;
  ScreenToClient(window, &point);
  if (popoverManager_.HitTest(point)) return true;
  if (!CommitActiveViewEdits()) return true;
  VirtualTable* target = nullptr;
  const SelectionFocusedSurface focus = model_.selection.FocusedSurface();
  if (centerContainer_.Table().Contains(point)) {
    target = &centerContainer_.Table();
  } else if (sideContainer_.Table().Contains(point)) {
    target = &sideContainer_.Table();
  } else if (focus == SelectionFocusedSurface::kCueTable) {
    target = &sideContainer_.Table();
  } else if (focus == SelectionFocusedSurface::kMainTable) {
    target = &centerContainer_.Table();
  }
  if (!target) return false;
  // A rightward tilt arrives positive; the table scrolls right for a negative wheel step.
  if (target->HScrollRangePx() > 0 &&
      target->ScrollHorizontallyByWheel(delta == SHRT_MIN ? SHRT_MAX : static_cast<short>(-delta),
                                        ui::ThemeManager::Get().GetDpi())) {
    popoverManager_.HandleHostScroll();
    InvalidateWindow();
  }
  return true;
}

}  // namespace vlt3
