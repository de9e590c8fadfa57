// The extension entered in process with the simulated REAPER host, its main window shown on a
// show stored in the current project (or opened from a project file), and readers of what REAPER
// then holds: projection markers, undo points, the edit cursor.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "main_window/swell_attached_entry.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "reaper/event_projection.h"
#include "ui/theme_manager.h"

namespace vlt3::test {

class LoadedWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  void MakeHost() {
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 17});
    QuietMaServer(*host_);
    ui::ThemeManager::Get().ResetForTesting();
  }

  void Enter() {
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    host_->Windows().Advance(1);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
  }

  // The show stored in a fresh project, then the extension loaded on it.
  void OpenOn(const ShowProject& show) {
    MakeHost();
    host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
        ProjectStateCodec::Serialize(show);
    Enter();
  }

  void OpenProjectFile(const std::string& path) {
    MakeHost();
    std::string error;
    ASSERT_TRUE(host_->OpenProjectTemplate(path, &error)) << error;
    Enter();
  }

  MainWindow& Window() { return *window_; }
  ShowProject& Model() { return window_->Model(); }
  host::HostProject& Project() { return *host_->CurrentProject(); }

  ShowProject StoredModel() {
    ShowProject model;
    std::string status;
    EXPECT_TRUE(ProjectStateCodec::Deserialize(
        Project().extState[kProjectStateSection][kProjectStateKey], model, status))
        << status;
    return model;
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

  int UndoPointsLabelled(const std::string& label) {
    int count = 0;
    for (const host::UndoPoint& point : Project().undo) {
      if (point.description == label) ++count;
    }
    return count;
  }

  // One pass of the 60 ms selection sync.
  void SyncPass() { host_->Windows().Advance(60); }

  ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  MainWindow* window_ = nullptr;
};

}  // namespace vlt3::test
