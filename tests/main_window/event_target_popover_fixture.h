// The extension loaded into the simulated host on a small target show, with the event-target
// popover opened on an event's Target cell and driven by clicks and typing as a user drives it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/event_target_show.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "main_window/swell_attached_entry.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "popover/popover_builder_test_support.h"
#include "ui/theme_manager.h"

namespace vlt3::test {

// The popover ids built for a Target cell end in this same number as literal text, so both have to
// change together.
inline constexpr int kTargetColumn = 4;

// Open comes first, because it creates the host and finds the window that the other helpers use.
// Then Select sets the selection, OpenTargetOf shows the popover, and the click and typing helpers
// act on it. Clicks are aimed at the last painted layout, so helpers that change something repaint
// afterwards.
class EventTargetPopoverTest : public ::testing::Test {
 protected:
  // A test may call this itself to start over with a new host; gtest then calls it once more, and
  // the null host makes that a no-op. The extension is unloaded while the host still exists, and
  // the theme and the API binding are reset after it is gone.
  void TearDown() override {
    if (!host_) return;
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  void Open(const ShowProject& show) {
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 23});
    QuietMaServer(*host_);
    // Stored before the extension enters, so the show is in the project state from the start, as
    // in a saved project.
    host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
        ProjectStateCodec::Serialize(show);
    ui::ThemeManager::Get().ResetForTesting();
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    host_->Windows().Advance(300);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
    // The flags keep position and z-order, so just the size takes effect. A fixed size gives each
    // test the same layout to click in.
    SetWindowPos(window_->GetHwnd(), nullptr, 0, 0, 1600, 900,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    host_->Windows().Advance(300);
  }

  // Needs at least one id, since the first one is handed over separately from the set.
  void Select(const std::vector<std::string>& ids) {
    Model().selection.SetSelection(SelectionEntityKind::kEvent,
                                   SelectionIdSet(ids.begin(), ids.end()), ids.front(),
                                   ids.front());
    window_->SyncViewContainers();
    Repaint();
  }

  // Opens the popover on the event's Target cell as the cell router does.
  void OpenTargetOf(const std::string& eventId) {
    VirtualTable& table = window_->CenterContainer().Table();
    VirtualTable::CellHitResult hit;
    ASSERT_TRUE(table.TryResolveCellForEntity(kTargetColumn, eventId, hit, false)) << eventId;
    MainWindow::EventTargetPopoverSession& session = window_->EventTargetSession();
    // The reset has to come before the fields below are filled, or it would wipe them.
    window_->ResetEventTargetSession();
    // The row is part of the id, so popovers opened on two different events have different ids.
    session.popoverId = "cell-target-center-" + std::to_string(hit.row) + "-4";
    session.trackId = FindTrackIdForEvent(Model(), eventId);
    session.eventId = eventId;
    session.container = &window_->CenterContainer();
    session.row = hit.row;
    session.column = kTargetColumn;
    PopoverOpenRequest request;
    // The request is built from the session filled above.
    ASSERT_TRUE(window_->BuildEventTargetPopoverRequest(request));
    ASSERT_TRUE(window_->Popovers().Open(std::move(request)));
    Repaint();
  }

  void Repaint() {
    InvalidateRect(window_->GetHwnd(), nullptr, FALSE);
    host_->Windows().PaintInvalidWindows();
  }
  void ClickAt(POINT client) {
    // Converts the local copy, as the host expects the click in screen coordinates.
    ClientToScreen(window_->GetHwnd(), &client);
    host_->Windows().Click(client, windowing::MouseButton::kLeft, false);
    Repaint();
  }
  // Clicks a part of an item of the open popover as last painted.
  void ClickPopover(const std::string& itemId, PopoverPrimitivePart part,
                    const std::string& partId = "") {
    // Looks for the rectangle after a fresh paint. A body is taken from the layout item itself;
    // chips, buttons, fields and rows are looked up by part id. The click goes to the middle, so a
    // rectangle from 10 to 30 is hit at 20.
    Repaint();
    RECT rect{};
    for (const PopoverPrimitiveLayoutItem& item : window_->Popovers().Layout().items) {
      if (part == PopoverPrimitivePart::kBody && item.id == itemId) rect = item.rect;
    }
    if (rect.right <= rect.left &&
        !window_->Popovers().TryGetPrimitivePartRect(itemId, part, partId, rect)) {
      // Reports the failure and skips the click, so no stray click lands at the window's corner.
      ADD_FAILURE() << "no popover part " << itemId << " " << partId;
      return;
    }
    ClickAt(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  }
  void ClickFooter(const std::string& footerId, const std::string& buttonId) {
    ClickPopover(footerId, PopoverPrimitivePart::kButton, buttonId);
  }
  // Types into a popover field and commits it with Return.
  void TypeIntoField(const std::string& rowId, const std::string& fieldId,
                     const std::string& text) {
    ClickPopover(rowId, PopoverPrimitivePart::kField, fieldId);
    host_->Windows().Key(VK_END);
    // Sixteen backspaces from the end clear the short numbers these fields hold. An empty text
    // then commits an emptied field.
    for (int erase = 0; erase < 16; ++erase) host_->Windows().Key(VK_BACK);
    host_->Windows().Type(text);
    host_->Windows().Key(VK_RETURN);
    Repaint();
  }

  std::string OpenPopoverId() {
    // Gives an empty id when nothing is open instead of reading the request of a closed popover.
    return window_->Popovers().IsOpen() ? window_->Popovers().Request().id : "";
  }
  bool HasItem(const std::string& id) {
    if (!window_->Popovers().IsOpen()) return false;
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (PopoverPrimitiveIdOf(primitive) == id) return true;
    }
    return false;
  }
  // Take the item again after a step that rebuilds the popover, as its texts belong to the request
  // shown at that moment.
  template <typename T>
  const T& Item(const std::string& id) {
    return testing::ItemOf<T>(window_->Popovers().Request(), id);
  }

  ShowProject& Model() { return window_->Model(); }
  host::HostProject& Project() { return *host_->CurrentProject(); }
  const std::string& Status() { return window_->StatusMessage(); }
  std::string TargetOf(const std::string& eventId) {
    const Event* event = FindEvent(Model(), eventId);
    // A deleted event gives a marker text, so it cannot be mistaken for an event without a cue of
    // its own, which gives an empty string.
    return event == nullptr ? "<gone>" : event->cueId;
  }
  const Cue* CueAt(const std::string& sequenceId, double number) {
    const Sequence* sequence = FindSequence(Model(), sequenceId);
    if (sequence == nullptr) return nullptr;
    for (const Cue& cue : sequence->cues) {
      // Cue numbers are doubles that may come from adding steps, so they match within 1e-9 and not
      // by equality.
      if (cue.number > number - 1e-9 && cue.number < number + 1e-9) return &cue;
    }
    return nullptr;
  }
  int UndoPointsLabelled(const std::string& label) {
    int count = 0;
    // Entry 0 is skipped, and entries past the current position are undone and do not count. At
    // position 2 of four entries, 1 and 2 are looked at.
    for (std::size_t i = 1; i <= Project().undoPosition && i < Project().undo.size(); ++i) {
      if (Project().undo[i].description == label) ++count;
    }
    return count;
  }
  std::string LastUndoLabel() {
    return Project().undoPosition < Project().undo.size()
               ? Project().undo[Project().undoPosition].description
               : std::string();
  }
  ShowProject StoredModel() {
    // Decodes the project's stored text into a new model, which shows what was saved and not just
    // what the window holds in memory.
    ShowProject model;
    std::string status;
    EXPECT_TRUE(ProjectStateCodec::Deserialize(
        Project().extState[kProjectStateSection][kProjectStateKey], model, status))
        << status;
    return model;
  }

  std::vector<std::string> MarkerNames() {
    std::vector<std::string> names;
    for (const host::HostMarker* marker : Project().markers) names.push_back(marker->name);
    return names;
  }

  // Declared before the host, so it is destroyed after it; the host is given this folder's path.
  ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  // Not owned here. Valid from Open until TearDown unloads the extension.
  MainWindow* window_ = nullptr;
};

}  // namespace vlt3::test
