// The extension's own undo and redo through the simulated REAPER host: REAPER's undo and redo
// actions (40029, 40030) and the host's menu undo replay the snapshot of a cue name typed into
// the events table; an unrelated REAPER point on top is undone alone; a replay refused while a
// product commit is open falls back to a reload; the first edit of a project that had no stored
// model is taken back on both roads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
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
#include "reaper/state_commit.h"
#include "reaper/transport.h"
#include "ui/theme_manager.h"
#include "window_sync_fixture.h"

namespace vlt3 {
namespace {

constexpr int kCueNameColumn = 10;
constexpr char kTypedLabel[] = "VLT3: Edit event cue name";

class ExtensionUndoTest : public ::testing::Test {
 protected:
  void Open(bool storedShow) {
    host_ = std::make_unique<host::Host>(
        host::HostOptions{scratch_.Path().string(), host::kDefaultAppVersion, 29});
    // Replays need the server object, not a listener.
    host_->SetGlobalExtState("Veltrac3", "vlt3_ma_server_enabled", "0", false);
    if (storedShow) {
      host_->CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
          ProjectStateCodec::Serialize(test::StorableShow());
    }
    ui::ThemeManager::Get().ResetForTesting();
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    host_->Windows().Advance(1);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    ExtensionEntry(nullptr, nullptr);
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  void TypeCueName(const char* name) {
    ViewContainer& events = window_->CenterContainer();
    ASSERT_TRUE(events.BeginEditSession(ui::TableView::kEvents, 0, kCueNameColumn, "ev-a",
                                        RECT{200, 100, 400, 126}, false, POINT{0, 0}, {}));
    host_->Windows().Key(VK_END);
    for (int erase = 0; erase < 12; ++erase) host_->Windows().Key(VK_BACK);
    host_->Windows().Type(name);
    host_->Windows().Key(VK_RETURN);
    ASSERT_EQ(CueName(), name) << window_->StatusMessage();
  }
  std::string CueName() { return FindCue(window_->Model(), "cue-1")->name; }
  host::HostProject& Project() { return *host_->CurrentProject(); }

  test::ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  MainWindow* window_ = nullptr;
};

TEST_F(ExtensionUndoTest, ReapersUndoAndRedoActionsReplayTheSnapshot) {
  Open(true);
  TypeCueName("Opening");
  ASSERT_EQ(window_->UndoStack().size(), 1u);

  EXPECT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_EQ(CueName(), "Cue 1");
  EXPECT_EQ(window_->StatusMessage(), std::string("Undid ") + kTypedLabel);
  EXPECT_TRUE(window_->UndoStack().empty());
  ASSERT_EQ(window_->RedoStack().size(), 1u);
  EXPECT_EQ(window_->RedoStack().back().label, kTypedLabel);

  EXPECT_TRUE(host_->RunAction(host::kRedoCommand));
  EXPECT_EQ(CueName(), "Opening");
  EXPECT_EQ(window_->StatusMessage(), std::string("Redid ") + kTypedLabel);
  EXPECT_EQ(window_->UndoStack().size(), 1u);

  // Nothing for the poll to take back afterwards.
  const int loads = window_->LoadCount();
  host_->Windows().Advance(300);
  EXPECT_EQ(window_->LoadCount(), loads);
  EXPECT_EQ(CueName(), "Opening");
}

TEST_F(ExtensionUndoTest, TheMenuUndoIsReplayedByThePoll) {
  Open(true);
  TypeCueName("Opening");
  ASSERT_TRUE(host_->Undo(host_->CurrentProject()));
  host_->Windows().Advance(300);
  EXPECT_EQ(CueName(), "Cue 1");
  EXPECT_EQ(window_->StatusMessage(), std::string("Undid ") + kTypedLabel);
  EXPECT_EQ(window_->RedoStack().size(), 1u);
}

// Control+Z while a cell edit is open belongs to the edit: the extension's undo stays untouched
// until the edit has closed.
TEST_F(ExtensionUndoTest, ControlZInAnOpenCellEditDoesNotReachTheExtensionsUndo) {
  Open(true);
  TypeCueName("Opening");
  const std::size_t position = Project().undoPosition;
  ViewContainer& events = window_->CenterContainer();
  ASSERT_TRUE(events.BeginEditSession(ui::TableView::kEvents, 0, kCueNameColumn, "ev-a",
                                      RECT{200, 100, 400, 126}, false, POINT{0, 0}, {}));
  host_->Windows().Type("x");
  host_->Windows().Key('Z', {false, true, false});
  EXPECT_TRUE(events.HasActiveEdit());
  EXPECT_EQ(CueName(), "Opening");
  EXPECT_EQ(Project().undoPosition, position) << "REAPER undid nothing";
  EXPECT_EQ(window_->UndoStack().size(), 1u);
  EXPECT_TRUE(window_->RedoStack().empty());

  host_->Windows().Key(VK_ESCAPE);
  ASSERT_FALSE(events.HasActiveEdit());
  host_->Windows().SetFocus(window_->GetHwnd());
  host_->Windows().Key('Z', {false, true, false});
  EXPECT_EQ(CueName(), "Cue 1") << "without an open edit the key undoes";
  EXPECT_EQ(window_->StatusMessage(), std::string("Undid ") + kTypedLabel);
}

// REAPER's undo of a point that is not the extension's, in the same poll period as the edit,
// undoes that point alone: the extension's edit stays, on both roads.
TEST_F(ExtensionUndoTest, AnUnrelatedPointOnTopIsUndoneAlone) {
  for (const bool action : {true, false}) {
    SCOPED_TRACE(action ? "action 40029" : "menu undo");
    Open(true);
    TypeCueName("Opening");
    host_->AddUndoPoint(&Project(), "Outside edit", UNDO_STATE_ALL);
    const std::size_t position = Project().undoPosition;
    if (action) {
      EXPECT_TRUE(host_->RunAction(host::kUndoCommand));
    } else {
      ASSERT_TRUE(host_->Undo(&Project()));
    }
    EXPECT_EQ(Project().undoPosition, position - 1);
    host_->Windows().Advance(300);
    EXPECT_EQ(CueName(), "Opening");
    EXPECT_EQ(window_->UndoStack().size(), 1u);
    EXPECT_TRUE(window_->RedoStack().empty());
    TearDown();
  }
}

TEST_F(ExtensionUndoTest, AReplayRefusedWhileAProductCommitIsOpenFallsBackToAReload) {
  Open(true);
  TypeCueName("Opening");
  std::string error;
  ASSERT_TRUE(window_->BeginRelease4ProductCommit(error)) << error;
  EXPECT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_EQ(CueName(), "Opening") << "not replayed under the open commit";
  const int loads = window_->LoadCount();
  host_->Windows().Advance(300);
  EXPECT_GT(window_->LoadCount(), loads);
  EXPECT_EQ(CueName(), "Cue 1") << "the reload takes the state REAPER restored";
  window_->EndRelease4ProductCommit(false, false);
}

// A selection-only entry (the time selection set to the selected events) is replayed only when
// the state REAPER restored carries the selection step the entry was recorded with; otherwise
// the model is loaded again from that state.
TEST_F(ExtensionUndoTest, SelectionOnlyEntriesReplayOnlyOnTheirSelectionStep) {
  constexpr char kLabel[] = "VLT3: Set time selection to selected events";
  struct Case {
    bool matchingStep;
    bool action;
  };
  const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.matchingStep ? "matching step, " : "other step, ") +
                 (c.action ? "action 40029" : "menu undo"));
    Open(true);
    TypeCueName("Opening");
    window_->Model().selection.Clear(SelectionEntityKind::kEvent);
    const ShowProject before = window_->Model();
    const std::uint64_t step = ProjectStateStore::SelectionUndoStep(nullptr);
    window_->Model().selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
    ASSERT_TRUE(reaper::SetTimeSelectionWithUndo(kLabel, 1.0, 2.0));
    window_->RecordVeltracUndoPoint(kLabel, std::nullopt, std::nullopt, &before,
                                    c.matchingStep ? step : step + 1000, true);
    ASSERT_EQ(window_->UndoStack().size(), 2u);
    ASSERT_TRUE(window_->UndoStack().back().selectionOnly);
    const auto selected = [&] {
      return window_->Model().selection.Contains(SelectionEntityKind::kEvent, "ev-a");
    };
    const int loads = window_->LoadCount();

    if (c.action) {
      EXPECT_TRUE(host_->RunAction(host::kUndoCommand));
    } else {
      ASSERT_TRUE(host_->Undo(&Project()));
    }
    host_->Windows().Advance(300);
    EXPECT_EQ(CueName(), "Opening") << "the edit under the selection step stays";
    if (c.matchingStep) {
      EXPECT_EQ(window_->StatusMessage(), std::string("Undid ") + kLabel);
      EXPECT_FALSE(selected());
      ASSERT_EQ(window_->RedoStack().size(), 1u);
      EXPECT_TRUE(window_->RedoStack().back().selectionOnly);
      EXPECT_EQ(window_->LoadCount(), loads);

      if (c.action) {
        EXPECT_TRUE(host_->RunAction(host::kRedoCommand));
      } else {
        ASSERT_TRUE(host_->Redo(&Project()));
      }
      host_->Windows().Advance(300);
      EXPECT_EQ(window_->StatusMessage(), std::string("Redid ") + kLabel);
      EXPECT_TRUE(selected());
      EXPECT_EQ(window_->UndoStack().size(), 2u);
    } else {
      EXPECT_NE(window_->StatusMessage(), std::string("Undid ") + kLabel);
      EXPECT_TRUE(window_->RedoStack().empty()) << "nothing was replayed";
      EXPECT_GT(window_->LoadCount(), loads) << "the state REAPER restored is loaded instead";
    }
    TearDown();
  }
}

// The load stores the model of a project without one and makes no undo point, so REAPER's undo
// of the first edit restores a state without the model: the snapshot takes the edit back.
TEST_F(ExtensionUndoTest, TheFirstEditOfAProjectWithoutAStoredModelIsTakenBackOnBothRoads) {
  for (const bool action : {true, false}) {
    SCOPED_TRACE(action ? "action 40029" : "menu undo");
    Open(false);
    ASSERT_FALSE(window_->Model().timecodes.empty()) << window_->StatusMessage();
    const std::string before = window_->Model().timecodes[0].name;
    {
      MainWindow::ProductCommitScope scope(*window_);
      ASSERT_TRUE(scope.Ok()) << scope.Error();
      window_->Model().timecodes[0].name = "Renamed";
      std::string message;
      ASSERT_TRUE(reaper::CommitProjectStateChange(window_->Model(), "VLT3: Rename timecode",
                                                   nullptr, &message))
          << message;
      window_->FinishGuardedInPlaceProductChange(scope, true);
    }
    window_->RecordVeltracUndoPoint("VLT3: Rename timecode", std::nullopt, std::nullopt, nullptr, 0,
                                    false);
    ASSERT_EQ(window_->UndoStack().size(), 1u);
    if (action) {
      EXPECT_TRUE(host_->RunAction(host::kUndoCommand));
    } else {
      ASSERT_TRUE(host_->Undo(&Project()));
    }
    host_->Windows().Advance(600);
    EXPECT_EQ(window_->Model().timecodes[0].name, before) << window_->StatusMessage();
    EXPECT_EQ(window_->StatusMessage(), "Undid VLT3: Rename timecode");
    ShowProject stored;
    std::string status;
    ASSERT_TRUE(ProjectStateStore::Load(nullptr, stored, status)) << status;
    EXPECT_EQ(stored.timecodes[0].name, before);
    EXPECT_EQ(window_->RedoStack().size(), 1u) << "the history survives";
    TearDown();
  }
}

}  // namespace
}  // namespace vlt3
