// The cell popover fixture over a show with events on two timecodes and cues in the active
// sequence, driven by clicks on the cells of both tables and on the open popover's parts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_popover_fixture.h"
#include "model/default_names.h"
#include "popover/popover_layout.h"
#include "reaper/event_projection.h"

namespace vlt3::test {

// tc-a (30 fps, offset 0): ev-a at 1 s on tr-a, ev-c at 3 s and ev-d at 5 s; tc-b (25 fps,
// offset 100 s): ev-e at 4 s on tr-c. Sequence seq-a holds cues 1, 2 and 3.
inline ShowProject KeypadCueShow() {
  ShowProject show = StorableShow();
  TimecodeTrack& lights = show.timecodes[0].tracks[0];
  for (auto [id, at] : {std::pair{"ev-c", 3.0}, std::pair{"ev-d", 5.0}}) {
    Event event;
    event.id = id;
    event.positionSeconds = at;
    event.token = "Go";
    lights.events.push_back(event);
  }
  Timecode second;
  second.id = "tc-b";
  second.name = "Encore";
  second.frameRate = 25.0;
  second.offsetSeconds = 100.0;
  second.endSeconds = 400.0;
  TimecodeTrack track;
  track.id = "tr-c";
  track.name = "Encore lights";
  track.sequenceId = "seq-a";
  Event event;
  event.id = "ev-e";
  event.positionSeconds = 4.0;
  event.token = "Go";
  track.events.push_back(event);
  second.tracks.push_back(track);
  show.timecodes.push_back(second);
  return show;
}

class KeypadCuePopoverTest : public CellPopoverTest {
 protected:
  void OpenShow(const ShowProject& show = KeypadCueShow()) { CellPopoverTest::OpenShow(show); }
  // Takes the model's selection into the tables and paints.
  void Repaint() {
    window_->SyncViewContainers();
    InvalidateRect(window_->GetHwnd(), nullptr, FALSE);
    host_->Windows().PaintInvalidWindows();
  }
  static POINT MidPoint(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // The cell of an item as the table shows it now.
  VirtualTable::CellHitResult Cell(ViewContainer& container, int column, const std::string& id) {
    Repaint();
    VirtualTable::CellHitResult hit;
    EXPECT_TRUE(container.Table().TryResolveCellForEntity(column, id, hit, true))
        << id << " " << column;
    return hit;
  }
  // A single click on the pencil square at the right end of a cell.
  void ClickCellAffordance(ViewContainer& container, int column, const std::string& id) {
    const RECT cell = Cell(container, column, id).cellRect;
    host_->Windows().Click(Screen(POINT{cell.right - 14, (cell.top + cell.bottom) / 2}),
                           windowing::MouseButton::kLeft, false);
  }
  void SelectEvents(const std::vector<std::string>& ids) {
    Model().selection.SetSelection(SelectionEntityKind::kEvent,
                                   SelectionIdSet(ids.begin(), ids.end()), ids.front(),
                                   ids.front());
    Repaint();
  }

  bool PopoverHas(const std::string& itemId) {
    if (!window_->Popovers().IsOpen()) return false;
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (PopoverPrimitiveIdOf(primitive) == itemId) return true;
    }
    return false;
  }
  // Clicks a part of an item of the open popover as last laid out.
  void ClickPopover(const std::string& itemId, PopoverPrimitivePart part,
                    const std::string& partId = "") {
    Repaint();
    RECT rect{};
    for (const PopoverPrimitiveLayoutItem& item : window_->Popovers().Layout().items) {
      if (part == PopoverPrimitivePart::kBody && item.id == itemId) rect = item.rect;
    }
    if (rect.right <= rect.left &&
        !window_->Popovers().TryGetPrimitivePartRect(itemId, part, partId, rect)) {
      std::string parts;
      for (const PopoverPrimitiveLayoutItem& item : window_->Popovers().Layout().items) {
        parts += item.id + "[";
        for (const std::string& id : item.partIds) parts += id + ",";
        parts += "] ";
      }
      ADD_FAILURE() << "no popover part " << itemId << " " << partId << " in " << parts;
      return;
    }
    host_->Windows().Click(Screen(MidPoint(rect)), windowing::MouseButton::kLeft, false);
    Repaint();
  }
  // Replaces a popover field's text as a user types it, the next click commits it.
  void TypeIntoPopoverField(const std::string& itemId, const std::string& fieldId,
                            const std::string& text) {
    ClickPopover(itemId, PopoverPrimitivePart::kField, fieldId);
    host_->Windows().Key(VK_END);
    for (int erase = 0; erase < 40; ++erase) host_->Windows().Key(VK_BACK);
    host_->Windows().Type(text);
    Repaint();
  }
  // REAPER's marker that projects the event; null when it has none.
  host::HostMarker* MarkerOf(const std::string& eventId) {
    const Event* event = FindEvent(Model(), eventId);
    if (event == nullptr) return nullptr;
    for (const std::string& guid : reaper::FindProjectionGuids(event->bindings)) {
      for (host::HostMarker* marker : Project().markers) {
        if (host::FormatGuid(marker->guid) == guid) return marker;
      }
    }
    return nullptr;
  }
  double Position(const std::string& eventId) {
    return FindEvent(Model(), eventId)->positionSeconds;
  }
};

}  // namespace vlt3::test
