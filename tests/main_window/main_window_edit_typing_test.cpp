// A cue name typed into the events table of the extension loaded in the simulated REAPER host:
// one undo point, the model, the projected markers and the stored state, and no reload after.
#include <gtest/gtest.h>

#include <memory>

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
#include "sync/sync_test_doubles.h"
#include "ui/theme_manager.h"
#include "window_sync_fixture.h"

namespace vlt3 {
namespace {

// Types a new cue name through the simulated keyboard and follows it to each place that has to
// agree: the live model, the stored state, the window's baseline, both undo lists and the
// projected markers. The fixture prepares the stored show before the extension enters, since entry
// is what loads it. The test then lets time pass to see that the window does not take its own
// write for a change from outside.
constexpr int kCueNameColumn = 10;

class EditTypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 13});
    // The routing needs the server object, not a listener.
    host_->SetGlobalExtState("Veltrac3", "vlt3_ma_server_enabled", "0", false);
    // The show must be in the project before EnterWithSwell, or the window would come up without
    // cue-1.
    host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
        ProjectStateCodec::Serialize(test::StorableShow());
    ui::ThemeManager::Get().ResetForTesting();
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    host_->Windows().Advance(1);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // The extension leaves while the host still exists; the host goes next, and the API binding is
    // cleared last.
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  // Decodes the text held by REAPER, so a change that reached only the window's memory does not
  // show here.
  ShowProject StoredModel() {
    ShowProject model;
    std::string status;
    EXPECT_TRUE(ProjectStateCodec::Deserialize(
        host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey], model, status))
        << status;
    return model;
  }

  test::ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  MainWindow* window_ = nullptr;
};

TEST_F(EditTypingTest, ACueNameTypedIntoTheEventsTableIsOneUndoPoint) {
  ASSERT_EQ(FindCue(window_->Model(), "cue-1")->name, "Cue 1") << window_->StatusMessage();
  // Counts are taken after loading, so that only what the typing adds is measured.
  const std::size_t points = host_->CurrentProject()->undo.size();
  const std::size_t markers = host_->CurrentProject()->markers.size();
  ASSERT_GT(markers, 0u);

  ViewContainer& events = window_->CenterContainer();
  // The shell's mouse input is not wired yet: the session opens where a double click would.
  ASSERT_TRUE(events.BeginEditSession(ui::TableView::kEvents, 0, kCueNameColumn, "ev-a",
                                      RECT{200, 100, 400, 126}, false, POINT{0, 0}, {}));
  host_->Windows().Key(VK_END);
  // "Cue 1" has five characters, so eight presses empty the field and the last three find nothing
  // to erase.
  for (int erase = 0; erase < 8; ++erase) host_->Windows().Key(VK_BACK);
  host_->Windows().Type("Opening");
  host_->Windows().Key(VK_RETURN);

  EXPECT_FALSE(events.HasActiveEdit());
  EXPECT_EQ(FindCue(window_->Model(), "cue-1")->name, "Opening") << window_->StatusMessage();
  EXPECT_EQ(FindCue(StoredModel(), "cue-1")->name, "Opening");
  ASSERT_EQ(host_->CurrentProject()->undo.size(), points + 1);
  EXPECT_EQ(host_->CurrentProject()->undo.back().description, "VLT3: Edit event cue name");
  EXPECT_EQ(FindCue(window_->Baseline(), "cue-1")->name, "Opening");
  EXPECT_EQ(window_->UndoStack().size(), 1u);
  EXPECT_FALSE(window_->OpenProductCommit().has_value());
  // The name may be only part of a marker's text, so one marker containing it is enough.
  bool named = false;
  for (const host::HostMarker* marker : host_->CurrentProject()->markers) {
    if (marker->name.find("Opening") != std::string::npos) named = true;
  }
  EXPECT_TRUE(named);

  const int loads = window_->LoadCount();
  // Gives the window's timers 300 ms in which an unwanted reload would show up in LoadCount.
  host_->Windows().Advance(300);
  EXPECT_EQ(window_->LoadCount(), loads);
  EXPECT_EQ(FindCue(window_->Model(), "cue-1")->name, "Opening");
}

}  // namespace
}  // namespace vlt3
