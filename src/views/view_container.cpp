/*
 * Keeps one table pane's tabs, table and cell editor in step as the views, layout or project
 * change, and routes presses, hover, wheel and keys to them. Painting and hit testing share the
 * tab rectangles: Paint fills them, HitTestTab reads them, and a change of views or layout empties
 * them until the next paint. A view switch aborts the open edit before the table changes, while a
 * project sync or a marker/region filter refreshes the table first and then reconciles the edit
 * with the new rows.
 */
#include "views/view_container.h"

#include <algorithm>
#include <cstdint>

#include "platform/winapi/winapi.h"
#include "ui/primitive_painters.h"
#include "ui/theme_manager.h"

namespace vlt3 {

using ui::TableView;

namespace {

// The right and bottom edges lie outside, so neighbours never both match: with tabs spanning 0 to
// 80 and 80 to 160, x = 80 hits only the second. An empty rectangle matches nothing, which keeps
// unpainted tabs from being hit.
bool RectContainsPoint(const RECT& r, POINT p) {
  return !ui::IsRectEmpty(r) && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

ViewContainer::~ViewContainer() { DestroyEditorHost(); }

// --- set-up and binding ---

void ViewContainer::ResetTabRects() { tabRects_.assign(views_.size(), RECT{0, 0, 0, 0}); }

// An empty list becomes the events view alone, and an active view missing from the list falls back
// to the first entry. When nothing changes, the early return leaves an open edit and the painted
// tab rectangles alone.
void ViewContainer::SetViews(std::vector<TableView> views, TableView active) {
  if (views.empty()) views.push_back(TableView::kEvents);
  if (std::find(views.begin(), views.end(), active) == views.end()) active = views.front();
  if (views == views_ && active == activeView_) return;
  AbortActiveEdit();
  views_ = std::move(views);
  activeView_ = active;
  ResetTabRects();
  table_.SetView(active);
  if (project_ != nullptr) table_.SyncFromProject(*project_);
}

void ViewContainer::SetLayout(const RECT& tableRect, const RECT& tabStripRect, int /*dpi*/) {
  tableRect_ = tableRect;
  tabStripRect_ = tabStripRect;
  ResetTabRects();
  table_.SetBounds(tableRect);
}

void ViewContainer::SyncFromProject(ShowProject& project) {
  // Runs while project_ still points at the old project, because the session's entity id belongs
  // to that one. Syncing the same project again keeps the edit for the reconcile below.
  if (project_ != nullptr && project_ != &project) AbortActiveEdit();
  project_ = &project;
  table_.SyncFromProject(project);
  ReconcileActiveEditAfterTableRefresh(ui::ThemeManager::Get().GetDpi());
}

void ViewContainer::SetProjectFrameRate(double fps) { table_.SetProjectFrameRate(fps); }

void ViewContainer::SetReaperTrackOptionsProvider(VirtualTable::TrackOptionsProvider provider) {
  table_.SetReaperTrackOptionsProvider(std::move(provider));
}

void ViewContainer::SetProjectStartOffsetProvider(VirtualTable::ProjectStartProvider provider) {
  table_.SetProjectStartOffsetProvider(std::move(provider));
}

void ViewContainer::SetMarkerRegionUnassignedScope(bool on) {
  table_.SetMarkerRegionUnassignedScope(on);
  ReconcileActiveEditAfterTableRefresh(ui::ThemeManager::Get().GetDpi());
}

void ViewContainer::SetMarkerRegionVisibility(bool markers, bool regions) {
  table_.SetMarkerRegionVisibility(markers, regions);
  ReconcileActiveEditAfterTableRefresh(ui::ThemeManager::Get().GetDpi());
}

void ViewContainer::CreateEditorHost(HWND parent, HGDIOBJ font, int dpi, int lineHeight,
                                     EditCommittedHandler onEditCommitted,
                                     EditClosedHandler onEditClosed,
                                     StatusMessageHandler onStatusMessage,
                                     NativeMarkerRegionCellHandler applyNativeMarkerRegionCell) {
  // Must come before the assignments below, since it clears the window and the four handlers they
  // set.
  DestroyEditorHost();
  window_ = parent;
  onEditCommitted_ = std::move(onEditCommitted);
  onEditClosed_ = std::move(onEditClosed);
  onStatusMessage_ = std::move(onStatusMessage);
  applyNativeMarkerRegionCell_ = std::move(applyNativeMarkerRegionCell);
  // Escape drops the typed text on purpose; the focus leaving drops it without being asked to.
  editorHost_.Create(
      parent, font, dpi, lineHeight, [this] { CommitActiveEdit(); },
      [this] {
        if (editorHost_.IsHandlingFocusLoss()) {
          DiscardActiveEditSaying(kEditDiscardedLeftText);
        } else {
          AbortActiveEdit();
        }
      });
  editorHost_.SetCommitNavigationHandler(
      [this](bool backwards) { CommitActiveEditAndMove(backwards); });
  editorHost_.SetVisualContext(ui::ControlContext::kTableCell);
  editorHost_.SetReservedKeyPolicy(ui::TableCellEditorReservedKeyPolicy::kOwnerHandles);
}

void ViewContainer::SetProductEditGate(ProductEditGateBegin begin, ProductEditGateEnd end) {
  gateBegin_ = std::move(begin);
  gateEnd_ = std::move(end);
}

// Emptying the session first makes HasActiveEdit() answer false for anything that asks during the
// teardown. The project, the views and the product edit gate are kept, so CreateEditorHost can
// follow directly.
void ViewContainer::DestroyEditorHost() {
  session_ = CellEditSession{};
  if (IsShowingEditor()) editorHost_.Hide(false);
  editorHost_.SetCommitNavigationHandler(nullptr);
  editorHost_.SetReservedKeyPolicy(ui::TableCellEditorReservedKeyPolicy::kOwnerHandles);
  // CreateEditorHost does not set this itself; true matches the default of a fresh
  // CellEditSession.
  editorHost_.SetCommitOnFocusLoss(true);
  editorHost_.Destroy();
  table_.ClearEditingCell();
  onEditCommitted_ = nullptr;
  onEditClosed_ = nullptr;
  onStatusMessage_ = nullptr;
  applyNativeMarkerRegionCell_ = nullptr;
  window_ = nullptr;
}

// The focus surface and the product edit gate survive a clear.
void ViewContainer::Clear() {
  DestroyEditorHost();
  project_ = nullptr;
  views_.clear();
  tabRects_.clear();
  activeView_ = TableView::kEvents;
  tableRect_ = tabStripRect_ = RECT{0, 0, 0, 0};
  hoveredTab_ = -1;
  table_.Clear();
}

// --- pointer, keys and paint ---

void ViewContainer::MakeFocusSurfaceCurrent(ShowProject& project) const {
  project.selection.SetFocusedSurface(focusSurface_);
}

void ViewContainer::ActivateView(TableView view) {
  AbortActiveEdit();
  activeView_ = view;
  table_.SetView(view);
  if (project_ != nullptr) table_.SyncFromProject(*project_);
}

// Returns an index into views_, or -1 when no tab is hit.
int ViewContainer::HitTestTab(POINT point) const {
  for (std::size_t i = 0; i < tabRects_.size() && i < views_.size(); ++i) {
    if (RectContainsPoint(tabRects_[i], point)) return static_cast<int>(i);
  }
  return -1;
}

// Returns 0 for a press outside the pane, 1 when a tab or the table was hit, and 2 when the table
// also reports the press handled. Pressing the tab already active returns 1 without switching
// views.
int ViewContainer::HandlePointerDown(POINT point, ShowProject& project, bool toggle, bool range,
                                     bool ignored) {
  const int tab = HitTestTab(point);
  if (tab >= 0) {
    MakeFocusSurfaceCurrent(project);
    const TableView view = views_[static_cast<std::size_t>(tab)];
    if (view != activeView_) ActivateView(view);
    return 1;
  }
  if (!table_.Contains(point)) return 0;
  MakeFocusSurfaceCurrent(project);
  return 1 + (table_.HandlePointerDown(point, project, toggle, range, ignored) ? 1 : 0);
}

bool ViewContainer::UpdateHover(POINT point) {
  const int tab = HitTestTab(point);
  const bool tabChanged = tab != hoveredTab_;
  hoveredTab_ = tab;
  // Called before the results are combined, because || would skip the table whenever the tab had
  // changed, as when the pointer moves from a tab onto a row.
  const bool tableChanged = table_.UpdateHover(point);
  return tabChanged || tableChanged;
}

bool ViewContainer::ClearHover() {
  const bool hadTab = hoveredTab_ >= 0;
  hoveredTab_ = -1;
  const bool tableChanged = table_.ClearHover();
  return hadTab || tableChanged;
}

bool ViewContainer::HandleWheel(short delta, POINT point, int dpi, bool horizontal) {
  if (!table_.Contains(point)) return false;
  // A horizontal wheel over a table with no sideways range falls through and scrolls vertically.
  if (horizontal && table_.HScrollRangePx() > 0) {
    return table_.ScrollHorizontallyByWheel(delta, dpi);
  }
  return table_.ScrollByWheel(delta, dpi);
}

bool ViewContainer::HandleKeyDown(unsigned key, ShowProject& project, bool extend) {
  MakeFocusSurfaceCurrent(project);
  return table_.HandleKeyDown(key, project, extend);
}

// False means the view was already active, and an open edit is then left alone.
bool ViewContainer::SetActiveView(TableView view) {
  if (view == activeView_) return false;
  ActivateView(view);
  return true;
}

std::vector<std::string> ViewContainer::SelectedTrackIdsInVisualOrder() const {
  return table_.SelectedTrackIdsInVisualOrder();
}

void ViewContainer::Paint(ui::IDrawingBackend& backend, const ui::ThemeColors& colors, int dpi) {
  // An empty table paints nothing but drops its cell layout, so an open editor no longer finds
  // its cell where the table last stood.
  table_.Paint(backend, colors, dpi);
  UpdateActiveEditorBounds(dpi);
  // SetLayout has already emptied the tab rectangles, so a strip skipped here cannot be hit.
  if (ui::IsRectEmpty(tabStripRect_) || views_.empty()) return;
  backend.FillRectSolid(tabStripRect_, colors[ui::kWindowBackground]);
  std::vector<PrimitiveTabItemSpec> items(views_.size());
  for (std::size_t i = 0; i < views_.size(); ++i) {
    items[i].label = ui::GetTableViewName(views_[i]);
    items[i].hovered = static_cast<int>(i) == hoveredTab_;
    items[i].active = views_[i] == activeView_;
    items[i].hidden = false;
  }
  // Gives the painter one empty slot per view to fill; a slot it leaves empty cannot be hit.
  ResetTabRects();
  PrimitiveTabRowSpec look;
  look.tabs = items.data();
  look.tabCount = static_cast<std::int32_t>(items.size());
  PaintPrimitiveTabRow(backend, tabStripRect_, look, dpi, tabRects_.data(),
                       static_cast<int>(tabRects_.size()));
}

}  // namespace vlt3
