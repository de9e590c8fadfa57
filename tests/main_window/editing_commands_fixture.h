// The extension loaded into the simulated REAPER host with its window open and its MA update
// server listening on 127.0.0.1, over a small show stored in the host's project; the editing
// commands are driven through the host's actions and the view containers' cell edit API.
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
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/theme_manager.h"
#include "window_sync_fixture.h"

namespace vlt3::test {

// Track 1 gives each new event a new cue 7; Track 2 assigns no cues.
inline ShowProject CommandShow() {
  ShowProject show = StorableShow();
  // Both tracks are reached by index, so the stored show must supply a first timecode with at
  // least two tracks.
  TimecodeTrack& first = show.timecodes[0].tracks[0];
  first.name = "Track 1";
  first.cueAssignmentMode = TrackCueAssignmentMode::kStaticNumber;
  first.staticCueNumber = 7.0;
  TimecodeTrack& second = show.timecodes[0].tracks[1];
  second.name = "Track 2";
  second.cueAssignmentMode = TrackCueAssignmentMode::kNone;
  return show;
}

// Tests call Open themselves instead of relying on a SetUp, so each can alter the show first, and
// Open may run again within one test because it closes the previous session before starting the
// next.
class EditingCommandsTest : public ::testing::Test {
 protected:
  void TearDown() override { Close(); }

  void Open(const ShowProject& show = CommandShow()) {
    Close();
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 41});
    QuietMaServer(*host_);
    // The serialized show goes into the project before the extension enters, so that the window
    // finds it when it loads.
    host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
        ProjectStateCodec::Serialize(show);
    ui::ThemeManager::Get().ResetForTesting();
    // A failed ASSERT here returns from Open only; the calling test runs on and may meet a null
    // window_.
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    host_->Windows().Advance(1);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
    // Address and port are set before the server is enabled, so it listens on loopback at a free
    // port from the start.
    window_->SetPeerMailboxServerBindAddress(reaper::SyncBindAddress::kLoopback);
    ASSERT_TRUE(window_->SetPeerMailboxServerPortFromText(std::to_string(FreeLoopbackPort())));
    window_->SetPeerMailboxServerEnabled(true);
    ASSERT_NE(window_->SyncServerObject(), nullptr);
    ASSERT_TRUE(window_->SyncServerObject()->Listening()) << window_->StatusMessage();
  }
  void Close() {
    if (!host_) return;
    // A null plug-in record is REAPER's signal to unload. It is sent while the host still exists,
    // because the extension needs the host's API to take itself down; only then are the host, the
    // window pointer and the API binding dropped.
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    window_ = nullptr;
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  // The result tells whether the host ran the action, not whether the command succeeded: refused
  // commands return true too and are told apart by their status text.
  bool Run(const char* action) {
    const int command = host_->LookupCommand(action);
    EXPECT_NE(command, 0) << action;
    return host_->RunAction(command);
  }
  host::HostProject& Project() { return *host_->CurrentProject(); }
  ShowProject& Model() { return window_->Model(); }
  const std::string& Status() { return window_->StatusMessage(); }
  std::string StoredText() { return Project().extState[kProjectStateSection][kProjectStateKey]; }
  ShowProject StoredModel() {
    ShowProject model;
    std::string status;
    // EXPECT is used because ASSERT cannot return from a function with a result; after a failed
    // parse the caller gets whatever the model then holds.
    EXPECT_TRUE(ProjectStateCodec::Deserialize(StoredText(), model, status)) << status;
    return model;
  }
  std::size_t UndoPoints() { return Project().undoPosition; }
  std::string LastUndoLabel() {
    return Project().undoPosition < Project().undo.size()
               ? Project().undo[Project().undoPosition].description
               : std::string();
  }
  // A missing track counts as zero, the same as an empty one.
  std::size_t EventCount(const char* trackId) {
    const TimecodeTrack* track = FindTrack(Model(), trackId);
    return track != nullptr ? track->events.size() : 0;
  }
  // False after a command means the window knew the stored state as its own write and did not load
  // it again.
  bool ReloadsAtNextPoll() {
    const int loads = window_->LoadCount();
    window_->PollReaperState();
    return window_->LoadCount() != loads;
  }
  void SelectTrack(const char* trackId) {
    Model().selection.Clear(SelectionEntityKind::kEvent);
    Model().selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
    Model().selection.SetSingle(SelectionEntityKind::kTrack, trackId);
  }

  // What the shell's paint does to the first view container: a layout and one paint.
  void PaintCenterTable() {
    ViewContainer& center = window_->CenterContainer();
    center.SetLayout(RECT{0, 32, 1400, 600}, RECT{0, 0, 1400, 32}, 96);
    ui::SystemBitmap sheet(1400, 620);
    ui::LiceDrawingBackend backend(&sheet);
    center.Paint(backend, ui::ThemeManager::Get().colors, 96);
  }

  // Opens the cell's editor as a double click would, replaces its text and presses Return.
  void TypeIntoCell(ViewContainer& container, ui::TableView view, int column, const std::string& id,
                    const std::string& text) {
    ASSERT_TRUE(container.BeginEditSession(view, 0, column, id, RECT{200, 100, 400, 126}, false,
                                           POINT{0, 0}, {}));
    host_->Windows().Key(VK_END);
    // Forty backspaces from the end clear texts of up to 40 characters; the start of a longer one
    // would stay in front of the new text.
    for (int erase = 0; erase < 40; ++erase) host_->Windows().Key(VK_BACK);
    host_->Windows().Type(text);
    host_->Windows().Key(VK_RETURN);
    // An edit that Return did not close is aborted, so it cannot block the next one.
    if (container.HasActiveEdit()) container.AbortActiveEdit();
  }

  // Declared before host_, so the folder outlives the host that was given its path.
  ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  // Not owned; null before Open and after Close.
  MainWindow* window_ = nullptr;
};

}  // namespace vlt3::test
