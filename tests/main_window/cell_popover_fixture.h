// The extension loaded into the host on a show with three tracks, five events and two
// sequences, its window 2200 x 900 and painted; a user's clicks on the cells of the centre table
// at the cells' own points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "editing_commands_fixture.h"
#include "main_window/cell_popover_routes.h"
#include "model/model_lookups.h"
#include "popover/popover_items.h"
#include "popover/popover_layout.h"

namespace vlt3::test {

// Track 1 (seq-a) holds ev-a, ev-c and ev-d, Track 2 ev-b and ev-e, Track 3 nothing; a region
// of 0-4 s lies in the timecode.
inline ShowProject CellPopoverShow() {
  ShowProject show = CommandShow();
  Timecode& timecode = show.timecodes[0];
  for (const auto& [track, id, position] :
       {std::tuple{0, "ev-c", 3.0}, std::tuple{0, "ev-d", 5.0}, std::tuple{1, "ev-e", 6.0}}) {
    Event event;
    event.id = id;
    event.positionSeconds = position;
    event.token = "Go";
    timecode.tracks[static_cast<std::size_t>(track)].events.push_back(event);
  }
  TimecodeTrack third;
  third.id = "tr-c";
  third.name = "Track 3";
  timecode.tracks.push_back(third);
  TimeRange range;
  range.id = "rg-a";
  range.name = "Intro";
  range.durationSeconds = 4.0;
  range.color = 0x00FF00;
  timecode.ranges.push_back(range);
  return show;
}

class CellPopoverTest : public EditingCommandsTest {
 protected:
  void OpenShow(const ShowProject& show = CellPopoverShow()) {
    Open(show);
    SetWindowPos(window_->GetHwnd(), nullptr, 0, 0, 2200, 900,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    host_->Windows().Advance(300);
    Repaint();
  }
  void Repaint() {
    InvalidateRect(window_->GetHwnd(), nullptr, FALSE);
    host_->Windows().PaintInvalidWindows();
  }
  ViewContainer& Center() { return window_->CenterContainer(); }
  void ShowView(ui::TableView view) {
    Center().SetActiveView(view);
    Repaint();
  }
  POINT Screen(POINT client) const {
    ClientToScreen(window_->GetHwnd(), &client);
    return client;
  }
  void Click(POINT client) {
    ASSERT_TRUE(host_->Windows().Click(Screen(client), windowing::MouseButton::kLeft, false).ok);
  }
  void DoubleClick(POINT client) {
    ASSERT_TRUE(host_->Windows().Click(Screen(client), windowing::MouseButton::kLeft, true).ok);
  }

  // The row the centre table shows the entity in; -1 when it shows none.
  int RowOf(const std::string& id, int column) {
    VirtualTable::CellHitResult hit;
    return Center().Table().TryResolveCellForEntity(column, id, hit, false) ? hit.row : -1;
  }
  RECT Cell(const std::string& id, int column) {
    RECT cell{};
    EXPECT_TRUE(Center().Table().TryGetCellRect(RowOf(id, column), column, cell))
        << id << " column " << column;
    return cell;
  }
  // A point of the cell that lies on its edit affordance, found as the table hit-tests it.
  POINT Affordance(const std::string& id, int column) {
    const RECT cell = Cell(id, column);
    const int y = (cell.top + cell.bottom) / 2;
    for (int x = cell.right - 1; x >= cell.left; --x) {
      VirtualTable::CellHitResult hit;
      if (Center().Table().TryHitTestCell(POINT{x, y}, hit) && hit.onEditAffordance) {
        return POINT{x, y};
      }
    }
    ADD_FAILURE() << "no edit affordance in " << id << " column " << column;
    return POINT{cell.left, y};
  }
  // A point of the cell off its edit affordance.
  POINT Beside(const std::string& id, int column) {
    const RECT cell = Cell(id, column);
    return POINT{cell.left + 3, (cell.top + cell.bottom) / 2};
  }

  std::string OpenId() {
    return window_->Popovers().IsOpen() ? window_->Popovers().Request().id : std::string();
  }
  // The id a cell's popover carries in the centre container.
  std::string IdOf(const char* kind, const std::string& id, int column) {
    return MakeCellPopoverId(kind, kCenterCellHost, RowOf(id, column), column);
  }
  // Records every dismiss reason of the open popover.
  void WatchDismiss() {
    dismissed_.clear();
    PopoverOpenRequest& request = const_cast<PopoverOpenRequest&>(window_->Popovers().Request());
    auto previous = request.onDismiss;
    request.onDismiss = [this, previous](PopoverDismissReason reason) {
      dismissed_.push_back(static_cast<int>(reason));
      if (previous) previous(reason);
    };
  }
  void SelectOnly(SelectionEntityKind kind, std::initializer_list<std::string> ids) {
    Model().selection.Clear(kind);
    bool first = true;
    for (const std::string& id : ids) {
      if (first) Model().selection.SetSingle(kind, id);
      if (!first) Model().selection.Add(kind, id, false, false);
      first = false;
    }
    window_->SyncViewContainers();
    Repaint();
  }

  // Clicks a part of an item of the open popover as last painted.
  void ClickPopover(const std::string& itemId, PopoverPrimitivePart part,
                    const std::string& partId) {
    Repaint();
    RECT rect{};
    ASSERT_TRUE(window_->Popovers().TryGetPrimitivePartRect(itemId, part, partId, rect))
        << itemId << " " << partId;
    Click(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  }
  void ClickListRow(const std::string& listId, const std::string& rowId) {
    ClickPopover(listId, PopoverPrimitivePart::kListRow, rowId);
  }
  void ClickToken(const std::string& token) {
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (const auto* row = std::get_if<PopoverTokenChipRow>(&primitive.value)) {
        for (const PopoverChip& chip : row->chips) {
          if (chip.label == token)
            return ClickPopover(row->id, PopoverPrimitivePart::kChip, chip.id);
        }
      }
    }
    ADD_FAILURE() << "no token chip " << token;
  }
  void ClickSwatch(std::uint32_t color) {
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (const auto* grid = std::get_if<PopoverSwatchGrid>(&primitive.value)) {
        for (const PopoverSwatch& swatch : grid->swatches) {
          if (swatch.color == color) {
            return ClickPopover(grid->id, PopoverPrimitivePart::kSwatch, swatch.id);
          }
        }
      }
    }
    ADD_FAILURE() << "no swatch " << color;
  }
  // The first swatch of the popover's grids.
  std::uint32_t FirstSwatch(std::size_t grid = 0) {
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (const auto* found = std::get_if<PopoverSwatchGrid>(&primitive.value)) {
        if (grid-- == 0 && !found->swatches.empty()) return found->swatches.front().color;
      }
    }
    ADD_FAILURE() << "no swatch grid";
    return 0;
  }

  // A hit standing for a cell the table does not lay out, pinned as a pill pins it.
  VirtualTable::CellHitResult PinnedHit(ui::TableView view, int column, const std::string& id) {
    VirtualTable::CellHitResult hit;
    hit.view = view;
    hit.columnId = column;
    hit.entityId = id;
    hit.row = 0;
    hit.editable = true;
    hit.pinnedAnchor = true;
    hit.cellRect = RECT{600, 40, 700, 64};
    return hit;
  }

  void Undo() {
    ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
    host_->Windows().Advance(300);
  }
  // The projection's markers as name@position, for comparing REAPER before and after.
  std::vector<std::string> Markers() {
    std::vector<std::string> out;
    for (const host::HostMarker* marker : Project().markers) {
      out.push_back(marker->name + "@" + std::to_string(marker->start));
    }
    return out;
  }

  std::vector<int> dismissed_;
};

}  // namespace vlt3::test
