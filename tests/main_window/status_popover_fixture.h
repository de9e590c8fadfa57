// The extension loaded in the simulated REAPER host with a show of the test's own, driven by
// clicks on the status bar and on the open popover's parts.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "main_window/swell_attached_entry.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "popover/popover_builder_test_support.h"
#include "ui/theme_manager.h"
#include "window_sync_fixture.h"

namespace vlt3::test {

// A check's job the test steers: it counts its launches and returns `result` once released.
struct ScriptedUpdateCheck {
  std::shared_ptr<std::atomic<int>> launches = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(true);
  updates::UpdateCheckResult result;

  updates::UpdateCheckJob Job() const {
    return [launches = launches, released = released,
            result = result](const std::atomic<bool>& cancel) {
      ++*launches;
      while (!*released && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return result;
    };
  }
};

inline updates::UpdateCheckResult UpToDateResult() {
  updates::UpdateCheckResult result;
  result.status = updates::kUpdateStatusUpToDate;
  result.manifest.version = "6.0.0-beta";
  result.message = "Veltrac3 is up to date";
  return result;
}

inline constexpr char kDownloadHost[] = "downloads.example.com";

inline updates::UpdateCheckResult NewerReleaseResult() {
  updates::UpdateCheckResult result;
  result.status = updates::kUpdateStatusAvailable;
  result.manifest.version = "6.1.0";
  result.manifest.download_url = updates::ReleaseBundleUrl(kDownloadHost, "6.1.0");
  result.message = "Version 6.1.0 is available";
  return result;
}

class StatusPopoverTest : public ::testing::Test {
 protected:
  void TearDown() override { Stop(); }

  // Loads the extension on `show` (none: an empty project) with the stored global values.
  void Start(const ShowProject* show,
             const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    Stop();
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 17});
    for (const auto& [key, value] : settings) {
      host_->SetGlobalExtState("Veltrac3", key.c_str(), value.c_str(), false);
    }
    QuietMaServer(*host_);
    if (show != nullptr) {
      host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
          ProjectStateCodec::Serialize(*show);
    }
    ui::ThemeManager::Get().ResetForTesting();
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
    // No check of the release server from a test: until one sets its own, checks find nothing.
    MainWindow::UpdateCheckSeams seams;
    seams.job = ScriptedUpdateCheck{.result = UpToDateResult()}.Job();
    seams.clock = [] { return std::int64_t{1'800'000'000}; };
    window_->SetUpdateCheckSeams(std::move(seams));
    host_->Windows().Advance(1);
  }

  void Stop() {
    if (!host_) return;
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    window_ = nullptr;
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  // A left click at a point of the window's client area. Until the shell's mouse input is wired,
  // the press goes where its left-button handler sends one: the popover, the status bar, else an
  // outside press that closes the popover.
  void ClickClient(POINT point) {
    PopoverManager& popovers = window_->Popovers();
    if (popovers.IsOpen() && popovers.HitTest(point)) {
      popovers.HandlePointerDown(point);
      popovers.HandlePointerUp(point);
    } else if (!window_->HandleStatusBarClick(point) && popovers.IsOpen()) {
      popovers.HandlePointerDown(point);
    }
    host_->Windows().Pump();
    host_->Windows().PaintInvalidWindows();
  }
  static POINT Inside(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // Clicks the status bar item as last painted.
  void ClickStatusItem(const std::string& id) {
    host_->Windows().Advance(1);
    for (const StatusBarHitRect& hit : window_->StatusBarHitRects()) {
      if (hit.id == id) return ClickClient(Inside(hit.rect));
    }
    ADD_FAILURE() << "no status bar item " << id;
  }
  // Clicks a part of an item of the open popover as last painted.
  void ClickPopover(const std::string& itemId, PopoverPrimitivePart part,
                    const std::string& partId = "") {
    host_->Windows().Advance(1);
    RECT rect{};
    // A row that is one part as a whole (an option row) has no part rects of its own.
    for (const PopoverPrimitiveLayoutItem& item : window_->Popovers().Layout().items) {
      if (part == PopoverPrimitivePart::kBody && item.id == itemId) rect = item.rect;
    }
    if (rect.right <= rect.left &&
        !window_->Popovers().TryGetPrimitivePartRect(itemId, part, partId, rect)) {
      ADD_FAILURE() << "no popover part " << itemId << " " << partId;
      return;
    }
    ClickClient(Inside(rect));
  }

  std::string OpenPopoverId() {
    return window_->Popovers().IsOpen() ? window_->Popovers().Request().id : "";
  }
  template <typename T>
  const T& Item(const std::string& id) {
    return testing::ItemOf<T>(window_->Popovers().Request(), id);
  }
  bool HasItem(const std::string& id) {
    for (const PopoverPrimitive& primitive : window_->Popovers().Request().primitives) {
      if (PopoverPrimitiveIdOf(primitive) == id) return true;
    }
    return false;
  }
  std::string GlobalValue(const std::string& key) {
    const auto section = host_->GlobalExtState().find("Veltrac3");
    if (section == host_->GlobalExtState().end()) return "";
    const auto value = section->second.find(key);
    return value == section->second.end() ? "" : value->second;
  }
  // One 1 s tick at a time until no update check is left running; bounded.
  void FinishUpdateCheck() {
    for (int tick = 0; tick < 2000 && window_->IsUpdateCheckRunning(); ++tick) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      host_->Windows().Advance(1000);
    }
    ASSERT_FALSE(window_->IsUpdateCheckRunning());
  }
  ShowProject StoredModel() {
    ShowProject model;
    std::string status;
    EXPECT_TRUE(ProjectStateCodec::Deserialize(
        host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey], model, status))
        << status;
    return model;
  }

  ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  MainWindow* window_ = nullptr;
};

}  // namespace vlt3::test
