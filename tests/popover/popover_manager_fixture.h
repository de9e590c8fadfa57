/*
 * Sets up a real window for each test, so that a popover manager can be driven by messages, focus
 * and painting as in the running program. The window procedure reaches the manager through a
 * global pointer, which the fixture sets once the window exists and clears before the window is
 * destroyed. Set-up binds the window functions first, then resets theme and icons, creates the
 * window and attaches the manager; tear-down undoes this in reverse. The remaining helpers build
 * open requests, paint into a bitmap and look up what the manager laid out.
 */
#pragma once

// An 800x600 host window from the window system, bound as the Win32-style interface, with one
// popover manager attached, and the add-events-like list the manager tests drive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windowing/window_system.h"
#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi.h"
#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"
#include "popover/popover_manager.h"
#include "ui/icon_cache.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3::testing {

// A window procedure is a plain function with no room for a fixture pointer, hence the global. It
// is inline so that the test files including this header share one variable.
inline PopoverManager* g_hostManager = nullptr;

inline LRESULT PopoverHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // An edit control reports a change to its parent with EN_CHANGE in the high word of wParam and
  // its own window handle in lParam.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && g_hostManager != nullptr) {
    g_hostManager->HandleNativeTextChanged(reinterpret_cast<HWND>(lParam));
    return 0;
  }
  // Escape with the focus on the host reaches the popover, as the main window routes it.
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE && g_hostManager != nullptr &&
      g_hostManager->HandleEscapeKey()) {
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// A list built like the add-events popover's, with a cue list and enough status rows that the
// panel must scroll in a 600 px window.
inline std::vector<PopoverPrimitive> AddEventsLikeList() {
  using namespace popover_internal;
  // The "single" option starts selected, so the multi controls and the multi footer stay hidden
  // until the mode changes. Ids count from 0 but labels from 1: "add-events.cue.0" reads "Cue 1".
  PopoverPrimitiveListBuilder builder;
  builder.Add(PopoverSectionHeader{.id = "add-events.title", .title = "Track Drums"})
      .Add(PopoverOptionRow{.id = "add-events.single",
                            .groupId = "add-events.mode",
                            .label = "Add event",
                            .selectedByDefault = true})
      .AddWhenOptionSelected(CuePresetControl("add-events.single.cue", "Cue #", "", "auto"),
                             "add-events.single")
      .Add(PopoverOptionRow{
          .id = "add-events.multi", .groupId = "add-events.mode", .label = "Add multiple events"})
      .AddWhenOptionSelected(CountControl("add-events.multi.count", "4", "Amount"),
                             "add-events.multi")
      .AddWhenOptionSelected(CueStepControl("add-events.multi.step", "1", "1", false),
                             "add-events.multi");
  PopoverInsetList list{.id = "add-events.cues", .filterPlaceholder = "Filter cues"};
  for (int i = 0; i < 30; ++i) {
    list.rows.push_back(PopoverInsetListRow{.id = "add-events.cue." + std::to_string(i),
                                            .label = "Cue " + std::to_string(i + 1)});
  }
  builder.Add(list);
  for (int i = 0; i < 12; ++i) {
    builder.Add(PopoverStatusRow{.id = "add-events.info." + std::to_string(i),
                                 .label = "Track",
                                 .value = std::to_string(i + 1)});
  }
  for (const char* mode : {"single", "multi"}) {
    PopoverActionFooter footer{.id = std::string("add-events.footer.") + mode};
    footer.buttons = {{.id = "cancel", .label = "cancel", .style = 1, .leading = true},
                      {.id = std::string("add-events.add.") + mode, .label = "+ Event"}};
    PopoverPrimitive primitive = MakePopoverPrimitive(footer);
    // Ties each footer to its mode's option, so the two are alternatives and the list shows one at
    // a time.
    primitive.visibleWhenOptionId = std::string("add-events.") + mode;
    builder.primitives.push_back(std::move(primitive));
  }
  // A returned member is not moved implicitly, so without std::move the whole vector would be
  // copied.
  return std::move(builder.primitives);
}

class PopoverHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before any window call, as it binds the functions that the calls below go through.
    SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
    ASSERT_TRUE(winapi::IsBound() && winapi::LastBind().missing.empty());
    ui::ThemeManager::Get().ResetForTesting();
    ui::ThemeManager::Get().InitDpi(nullptr);
    ui::IconCache::Get().Init(nullptr, nullptr);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = &PopoverHostProc;
    windowClass.lpszClassName = "Vlt3PopoverHost";
    RegisterClass(&windowClass);
    host_ = CreateWindowEx(0, "Vlt3PopoverHost", "host", WS_VISIBLE, 0, 0, 800, 600, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
    SetFocus(host_);
    // Set after the window exists, so messages sent while it is created go to DefWindowProc.
    g_hostManager = &manager_;
    manager_.Attach(host_);
  }
  void TearDown() override {
    // Detaching and clearing the pointer come before DestroyWindow, so the messages it sends no
    // longer reach the manager.
    manager_.Detach();
    g_hostManager = nullptr;
    DestroyWindow(host_);
    ui::IconCache::Get().Shutdown();
    ui::ThemeManager::Get().ResetForTesting();
    SWELL_dllMain(nullptr, winapi::kSwellDetach, nullptr);
  }

  void UseDpi(int dpi) {
    // The scale is a percentage of 96 dpi in whole numbers: 144 gives 150, 120 gives 125.
    ui::ThemeManager::Get().SetUserScalePercent(dpi * 100 / 96, false);
    ui::ThemeManager::Get().InitDpi(nullptr);
  }

  // The row's id and value come from the request's id, so two open popovers can be told apart.
  PopoverOpenRequest Request(const std::string& id, RECT anchor = RECT{100, 100, 160, 124}) {
    PopoverOpenRequest request;
    request.id = id;
    request.anchor = anchor;
    request.primitives = {MakePopoverPrimitive(PopoverStatusRow{.id = id + ".row", .value = id})};
    return request;
  }

  void Paint() {
    ui::LiceDrawingBackend backend(&bitmap_);
    manager_.Paint(backend);
  }
  // A part that is not found fails the test but does not stop it; the rectangle returned starts as
  // all zeros.
  RECT Part(const std::string& itemId, PopoverPrimitivePart part, const std::string& partId = "") {
    RECT r{};
    EXPECT_TRUE(manager_.TryGetPrimitivePartRect(itemId, part, partId, r)) << itemId;
    return r;
  }
  static POINT Inside(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Unlike Part, this records no failure: nullptr is an answer, so a test can check that an item
  // is hidden.
  const PopoverPrimitiveLayoutItem* Laid(const std::string& id) const {
    for (const auto& item : manager_.Layout().items) {
      if (item.id == id) return &item;
    }
    return nullptr;
  }

  // Declared first, so it is built before the manager and destroyed after it.
  windowing::WindowSystem system_;
  HWND host_ = nullptr;
  PopoverManager manager_;
  LICE_MemBitmap bitmap_{800, 600};
};

}  // namespace vlt3::testing
