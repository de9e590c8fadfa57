// The window's model load and its 250 ms REAPER state poll, driven as REAPER drives them: two
// project tabs with stored models, one saved and one not, in the simulated host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "host/windowing/window_system.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "main_window/swell_attached_entry.h"
#include "model/model_lookups.h"
#include "model/show_fixture.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "reaper/action_transactions.h"
#include "reaper/event_projection.h"
#include "reaper/model_load.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"
#include "support/new_project.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using host::Host;
using host::HostProject;

// Two events, 3 seconds apart, on one track. The tests move ev-2 and leave ev-1 alone, so a
// reported count of one moved marker also shows that the other was not taken for a change.
ShowProject BuildShow(const std::string& name) {
  ShowProject show = ShowProject::CreateEmpty();
  show.EnsureDefaults();
  show.project_name = name;
  Sequence& sequence = test::AddSequence(show, "seq-1", {{"cue-1", 1}, {"cue-2", 2}});
  sequence.name = "Front";
  Timecode& timecode = test::AddTimecode(show, "tc-a", 10, 600);
  timecode.name = "Main";
  TimecodeTrack& track = test::AddTrack(timecode, "trk-1", "seq-1");
  track.name = "Main";
  test::AddEvent(track, "ev-1", 1.0, "Goto", "cue-1");
  test::AddEvent(track, "ev-2", 4.0, "Goto", "cue-2");
  return show;
}

class ProjectModelLoadTest : public testing::Test {
 protected:
  // The APIs and the project config hook are in place before a project is stored or saved. The
  // window is created last and loads nothing here; each test makes its own first load, so it can
  // prepare the project beforehand.
  void SetUp() override {
    reaper::InitAPI(host.Info());
    ProjectStateStore::InitReaperAPI(host.Info());
    host.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    reaper::ForgetAllCueOrigins();
    saved = StoreShowInNewProject("Saved show");
    std::string error;
    // The file is written before a test edits anything, so opening it again later brings back the
    // show as it was first stored.
    ASSERT_TRUE(host.SaveProject(saved, scratch.File("saved.rpp"), &error)) << error;
    unsaved = StoreShowInNewProject("Unsaved show");
    // Storing the second show worked in its own new tab, so the saved tab has to be selected again
    // before the window is made.
    SelectTab(saved);
    window = std::make_unique<MainWindow>(MainWindowConfig{});
  }
  // The window goes first, while the API pointers it may call are still bound. The leading minus
  // in "-projectconfig" is REAPER's way of taking a registration back.
  void TearDown() override {
    window.reset();
    host.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    reaper::InitAPI(nullptr);
  }

  // A new tab whose stored model projects its events, committed with one undo point.
  HostProject* StoreShowInNewProject(const std::string& name) {
    HostProject* project = test::NewProjectAsMainWindowTakesIt(host);
    ShowProject show = BuildShow(name);
    // The second argument is an empty show, so both events count as new against it and receive
    // their projection markers in this commit.
    const reaper::ProjectActionCommitReceipt receipt =
        reaper::CommitActionCandidateWithEventProjection(show, ShowProject{},
                                                         "VLT3: Create events");
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value; the
    // caller gets the project even when the commit failed.
    EXPECT_TRUE(receipt.committed) << receipt.message;
    return project;
  }
  void SelectTab(HostProject* project) {
    // The host selects by index, so the pointer is turned into its position first. A project that
    // is not among the tabs leaves the selection as it was.
    for (std::size_t i = 0; i < host.Projects().size(); ++i) {
      if (host.Projects()[i].get() == project) host.SelectProject(static_cast<int>(i));
    }
  }
  // Reads the name from the project's stored state, not from the window's model. A failed load
  // returns its status in angle brackets, so a comparison with a show name fails and prints the
  // reason.
  std::string StoredName() {
    ShowProject stored;
    std::string status;
    if (!ProjectStateStore::Load(nullptr, stored, status)) return "<" + status + ">";
    return stored.project_name;
  }
  // Follows the event's bindings to the first projection GUID that parses and looks that marker up
  // in the current tab. The event must exist in the window's model; the result is null when no
  // binding fits or the marker is gone.
  host::HostMarker* MarkerOf(const char* eventId) {
    for (const ExternalBinding& binding : FindEvent(window->Model(), eventId)->bindings) {
      if (binding.type != reaper::kProjectionMarkerGuidBinding) continue;
      GUID guid{};
      if (host::TryParseGuid(binding.value, &guid)) {
        return host.CurrentProject()->FindMarkerByGuid(guid);
      }
    }
    return nullptr;
  }
  void MoveMarker(const char* eventId, double by) {
    host::HostMarker* marker = MarkerOf(eventId);
    ASSERT_NE(marker, nullptr);
    marker->start += by;
    // A plain marker has no length, so its end moves along with its start before the host is told
    // to reposition it.
    marker->end = marker->start;
    host.CurrentProject()->RepositionMarker(marker);
    // Raises the project's change count, which is how the next poll learns that something moved.
    host.CurrentProject()->MarkChanged();
  }
  double EventPosition(const char* id) { return FindEvent(window->Model(), id)->positionSeconds; }
  // Records one labelled edit the way every committing edit does.
  void RecordEdit(const char* label) {
    // The edit is made on a copy and committed first. The live model takes it over only after the
    // commit succeeded, and the undo entry is recorded last, when the model already holds the new
    // position.
    ShowProject edited = window->Model();
    FindEvent(edited, "ev-2")->positionSeconds += 0.5;
    std::string message;
    ASSERT_TRUE(reaper::CommitProjectStateChange(edited, label, nullptr, &message)) << message;
    window->Model() = edited;
    window->RecordVeltracUndoPoint(label, std::nullopt, std::nullopt, nullptr, 0, false);
  }

  test::ScratchFolder scratch;
  Host host{host::HostOptions{"", host::kDefaultAppVersion, 70}};
  HostProject* saved = nullptr;
  HostProject* unsaved = nullptr;
  // Declared after the host and therefore destroyed before it. TearDown resets it earlier still,
  // ahead of unbinding the APIs.
  std::unique_ptr<MainWindow> window;
};

TEST_F(ProjectModelLoadTest, TheLoadTakesTheCurrentProjectAndSettlesItsCaches) {
  window->LoadProjectModel(false, false, false);
  ASSERT_EQ(window->Model().project_name, "Saved show") << window->StatusMessage();
  EXPECT_EQ(window->LoadedProjectIdentity(), reaper::GetCurrentProjectIdentity());
  EXPECT_NE(MarkerOf("ev-1"), nullptr) << "the projection is in place";
  // After a load the baseline and the live model must serialize to the same text; a difference
  // would make the freshly loaded project look edited.
  EXPECT_EQ(ProjectStateCodec::Serialize(window->Baseline()),
            ProjectStateCodec::Serialize(window->Model()));
  // A quiet pass changes nothing, loads nothing and copies no model text out of REAPER.
  window->PollReaperState();
  // The counters are read after one pass has already run, so work left over from the load is not
  // measured. The four passes that follow must add nothing to either.
  const int loads = window->LoadCount();
  const std::size_t bytes = host.ExtStateBytesHandedOut();
  for (int pass = 0; pass < 4; ++pass) window->PollReaperState();
  EXPECT_EQ(window->LoadCount(), loads);
  EXPECT_EQ(host.ExtStateBytesHandedOut(), bytes);
}

TEST_F(ProjectModelLoadTest, SwitchingTabsReloadsAtTheNextPassAndDropsTheUndoHistory) {
  window->LoadProjectModel(false, false, false);
  RecordEdit("VLT3: Move event");
  // Checked before the switch, because an empty stack afterwards proves nothing unless there was
  // an entry to drop.
  ASSERT_EQ(window->UndoStack().size(), 1u);
  SelectTab(unsaved);
  window->PollReaperState();
  EXPECT_EQ(window->Model().project_name, "Unsaved show");
  // The entry holds a state of the other project; undoing it here would put that show into this
  // tab.
  EXPECT_TRUE(window->UndoStack().empty());
}

TEST_F(ProjectModelLoadTest, AFileOpenedIntoTheTabDropsTheUndoHistory) {
  window->LoadProjectModel(false, false, false);
  RecordEdit("VLT3: Move event");
  std::string error;
  // The tab and the show's name stay the same, so neither gives the change away. The poll has to
  // notice that a file was opened and forget an undo entry that belongs to the content before it.
  ASSERT_TRUE(host.OpenProject(scratch.File("saved.rpp"), false, &error)) << error;
  window->PollReaperState();
  EXPECT_TRUE(window->UndoStack().empty());
  EXPECT_EQ(window->Model().project_name, "Saved show");
}

TEST_F(ProjectModelLoadTest, AProjectionMarkerMovedInReaperIsAdopted) {
  window->LoadProjectModel(false, false, false);
  const double before = EventPosition("ev-2");
  MoveMarker("ev-2", 1.0);
  window->PollReaperState();
  // The marker stands on REAPER's timeline and the event counts from its timecode, so the test
  // compares the distance moved and not the two positions.
  EXPECT_NEAR(EventPosition("ev-2"), before + 1.0, 1e-9);
  EXPECT_TRUE(host.MessageBoxes().empty()) << "a move made while the window runs is not asked";
}

TEST_F(ProjectModelLoadTest, AFirstLoadAsksAboutMarkersMovedWhileTheExtensionWasAway) {
  struct Case {
    // The answers are the standard message box results: 6 is Yes and 7 is No. The field "moved" is
    // how far the event and its marker end up from where they began, 1.0 when the move is adopted
    // and 0.0 when it is undone.
    int answer;
    double moved;
    const char* status;
  };
  const Case cases[] = {
      {6, 1.0, "Applied marker changes: 1 moved, 0 deleted, 0 renamed"},
      {7, 0.0, "Restored Veltrac3 markers changed outside Veltrac3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The marker moves before any window has looked at the project.
    MainWindow probe(MainWindowConfig{});
    // This second window serves to find the marker and the event's position. The window under test
    // must not have loaded the project yet, or the move would count as one made while it runs.
    probe.LoadProjectModel(false, false, false);
    host::HostMarker* marker = nullptr;
    for (const ExternalBinding& binding : FindEvent(probe.Model(), "ev-2")->bindings) {
      GUID guid{};
      if (binding.type == reaper::kProjectionMarkerGuidBinding &&
          host::TryParseGuid(binding.value, &guid)) {
        marker = host.CurrentProject()->FindMarkerByGuid(guid);
      }
    }
    ASSERT_NE(marker, nullptr);
    const double markerStart = marker->start;
    const double eventBefore = FindEvent(probe.Model(), "ev-2")->positionSeconds;
    marker->start += 1.0;
    marker->end = marker->start;
    // MarkChanged is left out here, unlike in MoveMarker: the first load has to find the move by
    // comparing the marker with the stored event.
    host.CurrentProject()->RepositionMarker(marker);

    window = std::make_unique<MainWindow>(MainWindowConfig{});
    // The answer is queued before the load because the box opens inside it, and the load does not
    // return until the question is answered.
    host.QueueMessageBoxAnswer(c.answer);
    const std::size_t boxes = host.MessageBoxes().size();
    window->LoadProjectModel(false, false, false);
    // Compared with the earlier count, since the box of the first case is still in the host's list
    // when the second case runs.
    ASSERT_EQ(host.MessageBoxes().size(), boxes + 1);
    EXPECT_NE(host.MessageBoxes().back().text.find("1 moved, 0 deleted, 0 renamed."),
              std::string::npos);
    EXPECT_EQ(window->StatusMessage(), c.status);
    EXPECT_NEAR(EventPosition("ev-2"), eventBefore + c.moved, 1e-9);
    // The sum comes down to markerStart + moved. For Yes it is start + 1.0 - 0.0, the moved place;
    // for No it is start + 1.0 - 1.0, the old one.
    EXPECT_NEAR(MarkerOf("ev-2")->start, markerStart + 1.0 - (1.0 - c.moved), 1e-9)
        << "No puts the marker back";
    // Put the marker back for the next case.
    if (c.moved != 0) {
      // After Yes both the marker and the stored event have moved. Both go back, so the second
      // case starts from a project where they agree and its own move is again the single
      // difference.
      MarkerOf("ev-2")->start = markerStart;
      MarkerOf("ev-2")->end = markerStart;
      host.CurrentProject()->RepositionMarker(MarkerOf("ev-2"));
      ShowProject restored = window->Model();
      FindEvent(restored, "ev-2")->positionSeconds = eventBefore;
      std::string status;
      // Saved through the store alone; this window's model keeps the moved position. That does no
      // harm, because the next case loads the project into new windows.
      ASSERT_TRUE(ProjectStateStore::Save(nullptr, restored, status)) << status;
    }
  }
}

TEST_F(ProjectModelLoadTest, TheStateRemovedFromTheSavedProjectIsWrittenBack) {
  window->LoadProjectModel(false, false, false);
  // Removed behind the store's back, REAPER's change count unmoved.
  host.CurrentProject()->extState.clear();
  // Makes sure that the store really sees the state as gone, or the check after the poll would
  // pass without anything having been written back.
  ASSERT_FALSE(ProjectStateStore::IsProjectStatePresent(nullptr));
  const int loads = window->LoadCount();
  window->PollReaperState();
  EXPECT_EQ(StoredName(), "Saved show");
  // With no further load, the name that is back in the project must have come from the window's
  // live model.
  EXPECT_EQ(window->LoadCount(), loads);
}

// REAPER's frame rate changed in its project settings, with or without an undo point: the next
// pass shows it and loads nothing.
TEST_F(ProjectModelLoadTest, AFrameRateChangedInReaperIsShownByTheNextPass) {
  // The base and the drop flag together give the rate shown: 25 with 0 reads as 25, and 30 with 1
  // reads as 29.97 DF. The case without an undo point has to be noticed from the rate alone.
  struct Case {
    int base;
    int drop;
    bool undoPoint;
    const char* status;
  };
  const Case cases[] = {
      {25, 0, true, "Project FPS changed to 25"},
      {25, 0, false, "Project FPS changed to 25"},
      {30, 1, true, "Project FPS changed to 29.97 DF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    window = std::make_unique<MainWindow>(MainWindowConfig{});
    HostProject* project = host.CurrentProject();
    // Each case starts from 30 without drop, set before the load, so the rate left by the case
    // before cannot hide a change. 25 follows 25 in this table.
    project->frameBase = 30;
    project->frameDrop = 0;
    window->LoadProjectModel(false, false, false);
    window->PollReaperState();
    // The load and the first pass may leave text of their own; clearing it ties the next status to
    // the rate change.
    window->SetStatusMessage("");
    const int loads = window->LoadCount();

    project->frameBase = c.base;
    project->frameDrop = c.drop;
    if (c.undoPoint) host.AddUndoPoint(project, "Project settings", UNDO_STATE_MISCCFG);
    window->PollReaperState();
    EXPECT_EQ(window->StatusMessage(), c.status);
    EXPECT_EQ(window->LoadCount(), loads);
    // Cleared again so that a second pass repeating the message would show up as text where none
    // is expected.
    window->SetStatusMessage("");
    window->PollReaperState();
    EXPECT_EQ(window->StatusMessage(), "") << "said once";
  }
}

TEST_F(ProjectModelLoadTest, AFailedLoadLeavesTheCachesAndIsTriedAgainOnlyWhenSomethingMoves) {
  window->LoadProjectModel(false, false, false);
  const std::string identity = window->LoadedProjectIdentity();
  test::NewProjectAsMainWindowTakesIt(host);  // a third tab without a model
  // The new tab holds no model, so taking it over means storing one. With this call failing, the
  // load cannot finish, and the window must keep the previous tab's model and identity.
  host.FailCall("SetProjExtState");
  window->PollReaperState();
  EXPECT_EQ(window->StatusMessage(), "Failed to save project model");
  EXPECT_EQ(window->LoadedProjectIdentity(), identity);
  EXPECT_EQ(window->Model().project_name, "Saved show");
  // Read after the failed attempt, so that attempt is already counted and the eight quiet passes
  // must add nothing to it.
  const int loads = window->LoadCount();
  for (int pass = 0; pass < 8; ++pass) window->PollReaperState();
  EXPECT_EQ(window->LoadCount(), loads) << "the same failure is not tried four times a second";

  host.ClearCallFault("SetProjExtState");
  // The failed load is retried when the project's change count moves, not merely because the fault
  // is gone. One pass after the mark then makes exactly one more load.
  host.CurrentProject()->MarkChanged();
  window->PollReaperState();
  EXPECT_EQ(window->LoadCount(), loads + 1);
  EXPECT_EQ(window->LoadedProjectIdentity(), reaper::GetCurrentProjectIdentity());
}

}  // namespace
}  // namespace vlt3

namespace vlt3 {
namespace {

// What the window looked like each time a host timer fired while the marker question was open.
struct QuestionSample {
  bool asking = false;
  int loads = 0;
  std::string model;
  bool deferred = false;
};

// The timer callback is a plain function with no place for user data, so the samples live in a
// static that it can reach. They outlast a test, which is why SetUp empties them.
std::vector<QuestionSample>& Samples() {
  static std::vector<QuestionSample> samples;
  return samples;
}

void SampleWindow(HWND, UINT, UINT_PTR, DWORD) {
  MainWindow* window = ExistingMainWindow();
  // Ticks before the box opens and after it closes are ignored, so the list holds just what was
  // seen while the question stood open.
  if (!window || !window->IsAskingQuestion()) return;
  // The user moves REAPER's edit cursor while the box is open.
  if (Host* host = Host::Current()) host->CurrentProject()->cursor += 0.5;
  // The model is kept as its serialized text, so that a change anywhere in it shows when the
  // samples are compared.
  Samples().push_back({true, window->LoadCount(), ProjectStateCodec::Serialize(window->Model()),
                       window->HasDeferredQuestionWork()});
}

class MarkerQuestionTest : public testing::Test {
 protected:
  // Goes through the extension's real entry point instead of building a window, so its timers run
  // on the simulated clock. The server is quieted before entry, and the window is fetched after
  // time has advanced by 1 ms.
  void SetUp() override {
    Samples().clear();
    host = std::make_unique<Host>(
        host::HostOptions{scratch.Path().string(), host::kDefaultAppVersion, 71});
    QuietMaServer(*host);
    ASSERT_EQ(EnterWithSwell(host->Info()), 1);
    host->Windows().Advance(1);
    window = ExistingMainWindow();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // Calling the entry with null is REAPER's unload, and it must come while the host still
    // exists. The theme manager and the API binding belong to the process, so they are reset here
    // or the next test would inherit them.
    ExtensionEntry(nullptr, nullptr);
    host.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  test::ScratchFolder scratch;
  std::unique_ptr<Host> host;
  // Borrowed from the extension and not owned here; it must not be used after the unload in
  // TearDown.
  MainWindow* window = nullptr;
};

// A tab the window has never seen holds a stored show whose projection marker was moved: the
// poll's reload asks, and the answer takes two seconds of timers firing.
TEST_F(MarkerQuestionTest, TimersAndNestedLoadsWaitWhileTheQuestionIsOpen) {
  HostProject* other = test::NewProjectAsMainWindowTakesIt(*host);
  ShowProject show = BuildShow("Other show");
  ASSERT_TRUE(
      reaper::CommitActionCandidateWithEventProjection(show, ShowProject{}, "VLT3: Create events")
          .committed);
  for (host::HostMarker* marker : other->markers) {
    // Picks ev-2's marker without a loaded model: the event sits at 4.0 in its timecode and its
    // marker at 14.0, while ev-1's marker lies below that limit. The loop stops after one marker,
    // hence "1 moved" in the status.
    if (marker->name.find("Goto") == std::string::npos || marker->start < 14.0) continue;
    marker->start += 1.0;
    marker->end = marker->start;
    other->RepositionMarker(marker);
    break;
  }
  const double eventBefore = FindEvent(show, "ev-2")->positionSeconds;

  // Answer 6 is Yes, held back for 2000 ms of simulated time. Timers keep firing during that wait,
  // which is the situation under test.
  host->QueueMessageBoxAnswer(6, 2000);
  // One sample every 100 ms gives about 20 over two seconds; the test asks for at least 15 to
  // leave room at the edges.
  const UINT_PTR sampler = host->Windows().SetTimer(nullptr, 0, 100, &SampleWindow);
  const int ticksBefore = window->TimerTickCount(kSyncServerTimer);
  // 250 ms is one period of the state poll, enough for it to find the new tab and ask. The two
  // seconds inside the box pass within this one call.
  host->Windows().Advance(250);
  host->Windows().KillTimer(nullptr, sampler);

  ASSERT_EQ(host->MessageBoxes().size(), 1u);
  ASSERT_GE(Samples().size(), 15u) << "the box stayed open for two seconds";
  // Each sample is held against the first, so a load or a model change at any sampled tick of the
  // wait would be seen, even if it had been reversed by the end.
  for (const QuestionSample& sample : Samples()) {
    EXPECT_EQ(sample.loads, Samples().front().loads) << "no nested load";
    EXPECT_EQ(sample.model, Samples().front().model) << "the live model stays put";
  }
  EXPECT_TRUE(Samples().back().deferred);
  // Ticks are counted even when their work is put off. Forty in two seconds is one every 50 ms.
  EXPECT_GE(window->TimerTickCount(kSyncServerTimer) - ticksBefore, 40)
      << "the timers kept firing inside the box";
  EXPECT_FALSE(window->IsAskingQuestion());
  EXPECT_FALSE(window->HasDeferredQuestionWork());
  // Dozens of ticks were put off, yet the count is four: repeated ticks of the same timer collapse
  // into one run.
  EXPECT_EQ(window->DeferredTimerRunCount(), 4) << "each waiting job ran once after the answer";
  EXPECT_EQ(window->StatusMessage(), "Applied marker changes: 1 moved, 0 deleted, 0 renamed");
  EXPECT_NEAR(FindEvent(window->Model(), "ev-2")->positionSeconds, eventBefore + 1.0, 1e-9);
}

}  // namespace
}  // namespace vlt3
