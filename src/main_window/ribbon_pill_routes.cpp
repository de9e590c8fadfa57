// A ribbon pill edits the same property as its table cell of the selected item; and a press on
// the anchor of the open popover closes it.
#include <optional>

#include "main_window/cell_popover_routes.h"
#include "main_window/main_window.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "ribbon_model/ribbon_actions.h"
#include "ui/primitive_painters.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// The markers/regions table selects native REAPER objects, so it maps to the native kind and not
// to the kind for regions. The return after the switch covers a value outside the listed views.
std::optional<SelectionEntityKind> SelectionKindOfView(ui::TableView view) {
  switch (view) {
    case ui::TableView::kEvents:
      return SelectionEntityKind::kEvent;
    case ui::TableView::kTracks:
      return SelectionEntityKind::kTrack;
    case ui::TableView::kMarkersRegions:
      return SelectionEntityKind::kNativeMarkerRegion;
    case ui::TableView::kTimecodes:
      return SelectionEntityKind::kTimecode;
    case ui::TableView::kSequences:
      return SelectionEntityKind::kSequence;
    case ui::TableView::kCues:
      return SelectionEntityKind::kCue;
  }
  return std::nullopt;
}

// The pill's value area as the ribbon lays it out now; the in-cell editor sits over it.
ViewContainer::AnchorResolver PillEditAnchor(const Ribbon& ribbon, const RibbonPill& pill) {
  // The resolver outlives this call, so it holds its own copy of the pill's id and kind, but it
  // keeps a plain pointer to the ribbon, which must therefore outlive the resolver.
  const Ribbon* owner = &ribbon;
  return [owner, id = pill.id, kind = pill.indicator.kind](RECT& anchor) {
    RECT rect{};
    // The rectangle is looked up on each call, so the editor follows the pill when the ribbon is
    // laid out anew, and gets false once the pill has no place.
    if (!owner->TryGetPillRect(id, rect)) return false;
    const RECT value = PrimitivePillValueBounds(rect, ui::ThemeManager::Get().GetDpi(), kind);
    if (value.left >= value.right || value.top >= value.bottom) return false;
    anchor = value;
    return true;
  };
}

}  // namespace

// Maps a point on a ribbon to the table cell that edits the same property of the primary selected
// item. The outputs are optional; the pill and hit are written only on success, while the toggle
// id is cleared at the start so that a failed call leaves no old id behind.
bool MainWindow::TryResolveRibbonPillRoute(const Ribbon& ribbon, ViewContainer& container,
                                           const char* host, ui::TableView view, POINT point,
                                           RibbonPill* pillOut, VirtualTable::CellHitResult* hitOut,
                                           std::string* toggleIdOut) const {
  if (toggleIdOut != nullptr) toggleIdOut->clear();
  RibbonPill pill;
  if (!ribbon.TryGetPillAtPoint(point, pill) || pill.id.empty() || pill.disabled) return false;
  const std::optional<int> column = RibbonPillColumnId(pill.id, view);
  const std::optional<SelectionEntityKind> kind = SelectionKindOfView(view);
  if (!column || !kind) return false;
  const std::string itemId = model_.selection.EffectivePrimaryId(*kind);
  if (itemId.empty()) return false;

  const VirtualTable& table = container.Table();
  VirtualTable::CellHitResult hit;
  bool resolved = table.TryResolveCellForEntity(*column, itemId, hit, false);
  if (!resolved && view == ui::TableView::kCues) {
    // The primary cue may belong to a sequence the table does not show.
    for (const Sequence& sequence : model_.sequences) {
      for (const Cue& cue : sequence.cues) {
        // The first selected cue, in model order, that the table can resolve stands in for the
        // primary one. Once it is found, the remaining passes do nothing.
        if (resolved || !model_.selection.Contains(SelectionEntityKind::kCue, cue.id)) continue;
        resolved = table.TryResolveCellForEntity(*column, cue.id, hit, false);
      }
    }
  }
  if (!resolved) return false;
  RECT pillRect{};
  if (ribbon.TryGetPillRect(pill.id, pillRect)) {
    // The cell supplies the identity of the property, but the popover belongs at the pill, so the
    // pill's rectangle replaces the cell's. Without a pill rectangle the cell's own place stays in
    // use.
    hit.cellRect = pillRect;
    hit.pinnedAnchor = true;
  }
  // The id is taken from the hit here because the hit may be moved out just below.
  if (toggleIdOut != nullptr) *toggleIdOut = CellPopoverIdForHit(host, hit);
  if (pillOut != nullptr) *pillOut = std::move(pill);
  if (hitOut != nullptr) *hitOut = std::move(hit);
  return true;
}

// Handles a press on a pill: resolves its cell, then either closes the popover that this pill
// already opened or starts the editor the column calls for. False means that no pill was resolved
// or that the editor did not open.
bool MainWindow::OpenRibbonPillRoute(Ribbon& ribbon, ViewContainer& container, const char* host,
                                     RibbonHost ribbonHost, ui::TableView view, POINT point) {
  RibbonPill pill;
  VirtualTable::CellHitResult hit;
  std::string toggleId;
  if (!TryResolveRibbonPillRoute(ribbon, container, host, view, point, &pill, &hit, &toggleId)) {
    return false;
  }
  if (HWND window = GetHwnd()) SetFocus(window);
  // Focus and the focused surface move before an editor is tried, so they stay moved even if the
  // editor then refuses.
  model_.selection.SetFocusedSurface(ribbonHost == RibbonHost::kMain
                                         ? SelectionFocusedSurface::kMainTable
                                         : SelectionFocusedSurface::kCueTable);
  // The toggle test must precede the routes below, or a second press would open the same popover
  // again. It returns true because the press has been used.
  if (!toggleId.empty() && popoverManager_.IsOpen() && popoverManager_.Request().id == toggleId) {
    popoverManager_.Close(PopoverDismissReason::kToggled);
    InvalidateWindow();
    return true;
  }

  bool opened = false;
  switch (CellPopoverRouteFor(hit.view, hit.columnId)) {
    case CellPopoverRoute::kTarget: {
      const Event* event = FindEvent(model_, hit.entityId);
      // The event must still exist, sit on a track and carry a token that can target a cue;
      // otherwise the target popover has nothing to edit.
      if (event == nullptr || FindTrackIdForEvent(model_, hit.entityId).empty() ||
          !EventTokenCanTargetCue(event->token)) {
        return false;
      }
      opened = OpenEventTargetPopoverForCell(container, host, hit);
      break;
    }
    case CellPopoverRoute::kInCellEdit: {
      // The in-cell editor replaces any open popover, so that is closed first. The anchor is then
      // probed once, before it is moved into the editor, so that no edit begins without a visible
      // value area.
      popoverManager_.Close(PopoverDismissReason::kProgram);
      ViewContainer::AnchorResolver anchor = PillEditAnchor(ribbon, pill);
      RECT probe{};
      if (!anchor(probe)) return false;
      opened = container.BeginCellEdit(hit, false, POINT{0, 0}, std::move(anchor));
      if (opened) OpenCellKeypadForViewContainer(container, host);
      break;
    }
    default:
      opened = OpenCellPopoverRoute(container, host, hit);
      break;
  }
  if (opened) InvalidateWindow();
  return opened;
}

// Tests the point against three sorts of anchor in turn: ribbon actions, ribbon pills and table
// cells, on the main and side panes. The match flag stops later tests from doing work, and the
// popover closes only if an anchor's id equals the open popover's id.
bool MainWindow::CloseOpenPopoverIfSameToggleAnchor(POINT point) {
  if (!popoverManager_.IsOpen()) return false;
  const std::string openId = popoverManager_.Request().id;
  bool match = false;
  for (const Ribbon* ribbon : {&mainRibbon_, &sideRibbon_}) {
    RibbonAction action;
    bool onDrop = false;
    if (match || !ribbon->TryGetActionAtPoint(point, action, &onDrop)) continue;
    if (action.id != openId) continue;
    // An action of this kind matches only on its drop part, as reported by the ribbon or found in
    // the drop rectangle, whose right and bottom edges are exclusive. A press on the rest of the
    // button leaves the popover alone here.
    if (action.kind == 1) {
      RECT drop{};
      onDrop = onDrop || (ribbon->TryGetActionDropRect(action.id, drop) && point.x >= drop.left &&
                          point.x < drop.right && point.y >= drop.top && point.y < drop.bottom);
      match = onDrop;
    } else {
      match = true;
    }
  }
  struct Side {
    const Ribbon* ribbon;
    ViewContainer* container;
    const char* host;
  };
  const Side sides[] = {{&mainRibbon_, &centerContainer_, kCenterCellHost},
                        {&sideRibbon_, &sideContainer_, kSideCellHost}};
  for (const Side& side : sides) {
    std::string toggleId;
    // Only the toggle id is wanted, so the pill and hit are passed as null; nothing is opened or
    // focused by this query.
    if (!match && TryResolveRibbonPillRoute(*side.ribbon, *side.container, side.host,
                                            side.container->ActiveView(), point, nullptr, nullptr,
                                            &toggleId)) {
      match = !toggleId.empty() && toggleId == openId;
    }
  }
  for (const Side& side : sides) {
    VirtualTable::CellHitResult hit;
    if (!match && side.container->TryResolveCellEditHit(point, true, hit)) {
      const std::string toggleId = CellPopoverIdForHit(side.host, hit);
      match = !toggleId.empty() && toggleId == openId;
    }
  }
  if (!match) return false;
  popoverManager_.Close(PopoverDismissReason::kToggled);
  InvalidateWindow();
  return true;
}

}  // namespace vlt3
