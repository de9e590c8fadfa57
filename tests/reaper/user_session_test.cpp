// Whole user sessions in the simulated REAPER: commits, undo and redo across many steps, saves,
// save-as, closing and reopening, switching between open projects and a crash before a save.
// After every step the project holds exactly the model the user last committed, undid to or
// redid to, and a reopened file holds exactly what was committed when it was saved.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "model/structure_creation.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/model_load.h"
#include "reaper/projected_show_fixture.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"

namespace vlt3::reaper {
namespace {

using host::Host;
using host::HostProject;

// What the user should find in one open project.
struct ExpectedProject {
  HostProject* project = nullptr;
  // The model text of each undo point; none for a point recorded before the project had one.
  std::vector<std::optional<std::string>> history;
  // Index into the history of the state the project is in. At 0 there is nothing to undo, and at
  // the last entry nothing to redo.
  std::size_t position = 0;
  std::string current;  // empty: no model yet
};

// Drives the simulated REAPER and, beside it, a record of what each open project should hold. An
// action changes both, and Check compares them. The record keeps its entries in the host's tab
// order, so one index serves for both; code that opens or closes a tab must keep it that way.
class UserSession {
 public:
  // The seed decides the whole run, so a failing session can be repeated exactly.
  explicit UserSession(std::uint64_t seed) : random_(seed) { Start(); }
  ~UserSession() { Stop(); }

  void Start() {
    // Each start gives the host another seed, so a host started after a crash does not repeat the
    // one before.
    host_ = std::make_unique<Host>(host::HostOptions{"", host::kDefaultAppVersion, ++hostSeed_});
    InitAPI(host_->Info());
    ProjectStateStore::InitReaperAPI(host_->Info());
    // This registration lets the store take part when REAPER reads and writes a project, so it
    // must be in place before any project is opened or saved.
    host_->Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    // Open projects end with the host, but the record of saved files is kept for reopening them.
    open_.clear();
    // The host's start-up project: REAPER's first tab, recorded before any model.
    ExpectedProject first;
    first.project = host_->CurrentProject();
    first.history.push_back(std::nullopt);
    open_.push_back(first);
    TakePendingAsMainWindowDoes();
  }
  void Stop() {
    // Lets Stop run twice, as happens when a crash has ended the host and a later stop finds none.
    if (!host_) return;
    // The callbacks are taken out and the function pointers cleared while the host still exists;
    // after the reset they would refer to a host that is gone.
    host_->Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    InitAPI(nullptr);
    host_.reset();
  }

  // The main window ends a load that brought no block before it looks at the model.
  void TakePendingAsMainWindowDoes() {
    // All open projects are settled, not just the one in front, because an undo or redo may have
    // acted on another tab.
    for (const ExpectedProject& e : open_) {
      ProjectStateStore::ResolvePendingProjectStateAsMissing(Host::Handle(e.project));
    }
  }

  // The project the current step acts on, which need not be the tab in front. Step sets the index
  // anew before each action, since opening and closing tabs shifts it.
  ExpectedProject& Current() { return open_.at(target_); }
  ReaProject* Target() { return Host::Handle(open_.at(target_).project); }

  std::string RandomText() {
    // Separators, backslashes, line breaks and a character outside ASCII are the pieces that a
    // text format has to escape or keep whole.
    static const char* const kFragments[] = {"a",  "Verse", "|", "\\", "\n",
                                             "\r", "ü",     " ", "=",  "0"};
    std::string text;
    // Zero to five pieces, so the text may also be empty.
    const int count = static_cast<int>(random_() % 6);
    for (int i = 0; i < count; ++i) text += kFragments[random_() % std::size(kFragments)];
    return text;
  }

  ShowProject CurrentModel() {
    ShowProject model;
    std::string status;
    // The model comes from the expected text and not from the host, so a mistake in the stored
    // state cannot creep into what is expected next.
    if (!Current().current.empty()) {
      EXPECT_TRUE(ProjectStateCodec::Deserialize(Current().current, model, status)) << status;
    } else {
      model = ShowProject::CreateEmpty();
      // A project without a model starts from the default structure, so the first edit has
      // something to work on.
      EnsureDefaultProjectStructure(model);
    }
    return model;
  }

  void Edit(std::string* log) {
    ShowProject model = CurrentModel();
    switch (random_() % 3) {
      case 0:
        // The running number makes the name differ from earlier ones, so an old state that comes
        // back is noticed.
        model.project_name = "Show " + std::to_string(++edits_);
        break;
      case 1:
        // Now and then long enough to outgrow a first read and a hex line.
        if (!model.timecodes.empty()) {
          model.timecodes[0].notes = RandomText() + std::to_string(++edits_) +
                                     std::string(random_() % 3 == 0 ? 5000 : 0, 'n');
        }
        break;
      default:
        if (!model.sequences.empty()) model.sequences[0].name = "Seq " + std::to_string(++edits_);
        break;
    }
    std::string text = ProjectStateCodec::Serialize(model);
    *log += "edit\n";
    ShowProject point = model;  // undo states carry no mailboxes
    point.release4_mailboxes.clear();
    // Two texts are kept: this one, without mailboxes, for the undo point, and the full one for
    // what the project holds now.
    const std::string pointText = ProjectStateCodec::Serialize(point);
    ASSERT_TRUE(CommitProjectStateChangeForProject(Target(), model, "VLT3: Edit", nullptr));
    ExpectedProject& e = Current();
    // A new point discards what could have been redone. With five points and the position at 2,
    // three remain and the new one gets index 3.
    e.history.resize(e.position + 1);
    e.history.push_back(pointText);
    e.position = e.history.size() - 1;
    e.current = text;
    EXPECT_TRUE(e.project->dirty);
  }

  // The text an undo or redo brings back: the point's model with the live identity and
  // mailboxes once the project has its sync identity.
  std::string Restored(const std::string& pointText) {
    ShowProject live, restored;
    std::string status;
    // The order of these conditions matters: the live model has to be read before its id can be
    // compared. With no model yet, or still the default id, the point's text comes back unchanged.
    if (Current().current.empty() ||
        !ProjectStateCodec::Deserialize(Current().current, live, status) ||
        live.project_id == kDefaultProjectId) {
      return pointText;
    }
    EXPECT_TRUE(ProjectStateCodec::Deserialize(pointText, restored, status)) << status;
    // Identity and mailboxes belong to the project as it is now, so going back to an older point
    // must not bring back older ones.
    restored.project_id = live.project_id;
    restored.release4_mailboxes = live.release4_mailboxes;
    return ProjectStateCodec::Serialize(restored);
  }

  void GiveIdentity(std::string* log) {
    // An identity is given only to a project that already has a model.
    if (Current().current.empty()) return;
    *log += "identity\n";
    ShowProject model = CurrentModel();
    std::string status;
    bool staged = false;
    // The prefix, six digits and fifteen letters make 23 characters, of which the callback hands
    // over the first 22. The running number sits near the front, so it survives the cut.
    const std::string id = "Id" + std::to_string(100000 + ++edits_) + "abcdefghijklmno";
    ASSERT_TRUE(ProjectStateStore::EnsureProjectSyncIdentity(
        Target(), model, [&] { return std::optional<std::string>(id.substr(0, 22)); }, status,
        &staged))
        << status;
    // Only the current text changes. The history stays as it is, since giving an identity is
    // expected to leave no undo point.
    Current().current = ProjectStateCodec::Serialize(model);
  }

  void PeerAnswer(std::string* log) {
    ShowProject model = CurrentModel();
    // An answer from a peer makes sense only once the project has an identity of its own.
    if (model.project_id == kDefaultProjectId) return;
    *log += "peer\n";
    Release4PeerMailbox mailbox;
    mailbox.appliedCounter = static_cast<std::uint64_t>(++edits_);
    mailbox.generationKey = "0123456789abcdefABCDEF-G";
    mailbox.resultKey = "0123456789abcdefABCDEF";
    // The key is the same each time, so a later answer replaces the earlier one, and the growing
    // counter tells them apart.
    model.release4_mailboxes["0123456789abcdefABCDEF-P"] = mailbox;
    ShowProject live = CurrentModel();
    // Live model and baseline are the same here, so the mailbox is the only difference the commit
    // has to bring in.
    ShowProject baseline = live;
    const ProjectModelCommitResult result = CommitProjectModelCandidate(
        Target(), live, baseline, model, ProjectModelUndoMode::kMaintenance);
    ASSERT_EQ(result.status, kProjectModelCommitted) << result.message;
    // As with the identity, no point is added to the history: a maintenance commit must not become
    // a step the user can undo.
    Current().current = ProjectStateCodec::Serialize(model);
  }

  // An edit the project refuses (a tab in a name) still closes its undo block: the point it
  // leaves holds the model as it was.
  void RefusedEdit(std::string* log) {
    *log += "refused edit\n";
    ShowProject model = CurrentModel();
    model.project_name = "Tab\there";
    ASSERT_FALSE(CommitProjectStateChangeForProject(Target(), model, "VLT3: Edit", nullptr));
    ExpectedProject& e = Current();
    std::optional<std::string> point;
    // Without a model there is nothing for the point to hold, and the entry stays empty.
    if (!e.current.empty()) {
      ShowProject stored = CurrentModel();
      stored.release4_mailboxes.clear();
      point = ProjectStateCodec::Serialize(stored);
    }
    // The refused edit still counts as a step, so it discards the redo steps. The current text
    // stays untouched, because the project must hold what it held before.
    e.history.resize(e.position + 1);
    e.history.push_back(point);
    e.position = e.history.size() - 1;
  }

  // An edit REAPER makes itself: its undo point carries no extension state.
  void ReaperEdit(std::string* log) {
    *log += "reaper edit\n";
    ExpectedProject& e = Current();
    host_->AddTrack(e.project, "T" + std::to_string(++edits_));
    host_->AddUndoPoint(e.project, "Add track", 1);
    e.history.resize(e.position + 1);
    // The edit does not touch the model, so the new entry repeats the model of the point before
    // it.
    e.history.push_back(e.history.back());
    e.position = e.history.size() - 1;
  }

  void Undo(std::string* log) {
    ExpectedProject& e = Current();
    *log += "undo\n";
    const bool did = host_->Undo(e.project);  // any open project, as Undo_DoUndo2 may
    // The host must be able to undo exactly when the record has an earlier point, so a missing or
    // extra undo point fails here even if the models agree.
    ASSERT_EQ(did, e.position > 0);
    if (!did) return;
    --e.position;
    // A point recorded before there was a model brings nothing back, so the current model stays as
    // it is.
    if (e.history[e.position]) e.current = Restored(*e.history[e.position]);
    TakePendingAsMainWindowDoes();
  }

  void Redo(std::string* log) {
    ExpectedProject& e = Current();
    *log += "redo\n";
    const bool did = host_->Redo(e.project);
    // Redo is possible only while a later point exists; an edit made after an undo has removed
    // those.
    ASSERT_EQ(did, e.position + 1 < e.history.size());
    if (!did) return;
    ++e.position;
    if (e.history[e.position]) e.current = Restored(*e.history[e.position]);
    TakePendingAsMainWindowDoes();
  }

  void Save(bool saveAs, std::string* log) {
    ExpectedProject& e = Current();
    std::string path = e.project->path;
    // A project that was never saved needs a new file even for a plain save. The counter keeps the
    // names apart, so save-as does not overwrite an earlier file.
    if (saveAs || path.empty()) path = folder_.File("show" + std::to_string(++files_) + ".rpp");
    *log += "save " + path + "\n";
    std::string error;
    ASSERT_TRUE(host_->SaveProject(e.project, path, &error)) << error;
    // Records the text under the path the project has after saving, which save-as has changed.
    saved_[e.project->path] = e.current;
  }

  void Open(std::string* log, bool newTab = true, bool asTemplate = false) {
    // Before the first save there is nothing to open, and the step does nothing.
    if (saved_.empty()) return;
    auto it = saved_.begin();
    // Any saved file may come up, including one that is already open in another tab.
    std::advance(it, static_cast<long>(random_() % saved_.size()));
    *log += std::string(asTemplate ? "template "
                        : newTab   ? "open "
                                   : "open here ") +
            it->first + "\n";
    std::string error;
    if (asTemplate) {
      ASSERT_TRUE(host_->OpenProjectTemplate(it->first, &error)) << error;
    } else {
      ASSERT_TRUE(host_->OpenProject(it->first, newTab, &error)) << error;
    }
    ExpectedProject e;
    e.project = host_->CurrentProject();
    e.current = it->second;
    // An opened project starts its own undo history, whose single point holds the model read from
    // the file.
    e.history.push_back(e.current.empty() ? std::nullopt : std::optional<std::string>(e.current));
    // A new tab goes to the end of the host's list and so to the end of the record; opening in
    // place replaces the entry of the tab in front.
    if (newTab || asTemplate) {
      open_.push_back(e);
    } else {
      open_.at(static_cast<std::size_t>(host_->CurrentProjectIndex())) = e;
    }
    TakePendingAsMainWindowDoes();
  }

  void Close(std::string* log) {
    // The tab in front is closed, whichever project the step had picked. Its index is read before
    // closing, because the host then moves to another tab.
    const int index = host_->CurrentProjectIndex();
    *log += "close " + std::to_string(index) + "\n";
    std::string error;
    const std::size_t before = host_->Projects().size();
    ASSERT_TRUE(host_->CloseProject(index, &error)) << error;
    open_.erase(open_.begin() + index);
    if (before == 1) {
      ExpectedProject fresh;
      fresh.project = host_->CurrentProject();
      fresh.history.push_back(std::nullopt);
      open_.push_back(fresh);
    }
    TakePendingAsMainWindowDoes();
  }

  void Switch(std::string* log) {
    const int index = static_cast<int>(random_() % open_.size());
    *log += "tab " + std::to_string(index) + "\n";
    ASSERT_TRUE(host_->SelectProject(index));
  }

  void Crash(std::string* log) {
    *log += "crash\n";
    // Nothing is saved on the way out, so edits since the last save are lost and the new host may
    // open only what reached a file.
    Stop();
    Start();
    Open(log);
  }

  void Check(const std::string& log) {
    // The tab counts must agree first, as the entries are then compared one by one through their
    // handles.
    ASSERT_EQ(open_.size(), host_->Projects().size()) << log;
    for (const ExpectedProject& e : open_) {
      ShowProject model;
      std::string status;
      // Each project is read through its own handle, which also shows a commit that landed in the
      // wrong tab.
      const bool loaded = ProjectStateStore::Load(Host::Handle(e.project), model, status);
      ASSERT_TRUE(loaded) << status << "\n" << log;
      // Loading a project without a model succeeds too, so the status text is what tells it from a
      // stored one.
      if (e.current.empty()) {
        EXPECT_EQ(status, "Initialized empty project model") << log;
      } else {
        EXPECT_EQ(ProjectStateCodec::Serialize(model), e.current)
            << "tab " << (&e - open_.data()) << " of " << open_.size() << "\n"
            << log;
      }
    }
  }

  void Step(std::string* log) {
    // Most steps act on the current project; some reach another open one by its handle.
    target_ = static_cast<std::size_t>(host_->CurrentProjectIndex());
    // One step in four picks its project at random, which may be the front one again.
    if (random_() % 4 == 0) {
      target_ = static_cast<std::size_t>(random_() % open_.size());
      *log += "on " + std::to_string(target_) + ": ";
    }
    switch (random_() % 18) {
      case 17:
        RefusedEdit(log);
        break;
      case 15:
        Open(log, false);
        break;
      case 16:
        Open(log, true, true);
        break;
      case 12:
        GiveIdentity(log);
        break;
      case 13:
        PeerAnswer(log);
        break;
      case 14:
        ReaperEdit(log);
        break;
      case 0:
      case 1:
      case 2:
        Edit(log);
        break;
      case 3:
      case 4:
        Undo(log);
        break;
      case 5:
        Redo(log);
        break;
      case 6:
        Save(false, log);
        break;
      case 7:
        Save(true, log);
        break;
      case 8:
        Open(log);
        break;
      case 9:
        // The last tab is never closed here, so a project stays open to act on.
        if (open_.size() > 1) Close(log);
        break;
      case 10:
        Switch(log);
        break;
      default:
        // Only the value 11 gets here, and one in four of those crashes, which makes about one
        // step in 72.
        if (random_() % 4 == 0) Crash(log);
        break;
    }
  }

 private:
  std::mt19937_64 random_;
  std::uint64_t hostSeed_ = 0;
  std::unique_ptr<Host> host_;
  std::vector<ExpectedProject> open_;
  std::map<std::string, std::string> saved_;  // path -> model text at its last save
  vlt3::test::ScratchFolder folder_;
  std::size_t target_ = 0;
  int edits_ = 0;
  int files_ = 0;
};

TEST(UserSessionTest, RandomSessionsKeepEveryCommittedModel) {
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    UserSession session(seed);
    std::string log;
    for (int step = 0; step < 150; ++step) {
      session.Step(&log);
      // A fatal assertion inside a step returns from that method alone, so the test has to stop
      // here itself, before it compares a record that was only half updated.
      if (testing::Test::HasFatalFailure()) return;
      session.Check(log);
      // Stops at the first mismatch, since later steps would build on a wrong state and bury the
      // cause under further failures.
      if (testing::Test::HasFailure()) return;
    }
  }
}

// Opening a real project takes its markers into a new model once; saved and opened again, the
// model loads as it was saved and the load writes nothing, so the project is not left dirty.
TEST(UserSessionTest, RealProjectsLoadTheirSavedModelUnchanged) {
  if (!vlt3::test::HasSampleProjects()) GTEST_SKIP() << "no test data at " << VLT3_TESTDATA_DIR;
  Host host(host::HostOptions{"", host::kDefaultAppVersion, 5});
  InitAPI(host.Info());
  ProjectStateStore::InitReaperAPI(host.Info());
  host.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
  vlt3::test::ScratchFolder folder;
  for (const char* name :
       {"ultraschall-portable_testproject_7.27-win64.rpp",
        "tenthpres-techconfigs_sermon-editing_7.34-win64.rpp", "perlence-rpp_vst_5.50c.rpp"}) {
    SCOPED_TRACE(name);
    std::string error;
    ASSERT_TRUE(host.OpenProject(vlt3::test::SampleProjectPath(name), false, &error)) << error;
    ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr);
    ShowProject live = ShowProject::CreateEmpty();
    std::string message;
    ASSERT_TRUE(LoadUiProjectModel(live, &message)) << message;
    // The first load has to take in each marker and region of the project, none left out and none
    // added.
    EXPECT_EQ(live.native_marker_regions.size(), host.CurrentProject()->markers.size());
    const std::string path = folder.File("show.rpp");
    ASSERT_TRUE(host.SaveProject(host.CurrentProject(), path, &error)) << error;
    // The file as first saved is the measure for the second save further down.
    const std::string saved = vlt3::test::ReadWholeFile(path);

    ASSERT_TRUE(host.OpenProject(path, false, &error)) << error;
    ShowProject again = live;
    ASSERT_TRUE(LoadUiProjectModel(again, &message)) << message;
    // The message shows that the stored model was read. The model passed in is a copy of the
    // expected one, so the comparison below would hold even if the load had done nothing.
    EXPECT_EQ(message, "Loaded project model from REAPER project state");
    EXPECT_EQ(ProjectStateCodec::Serialize(again), ProjectStateCodec::Serialize(live));
    EXPECT_FALSE(host.CurrentProject()->dirty);
    ASSERT_TRUE(host.SaveProject(host.CurrentProject(), path, &error)) << error;
    // Saving what was just loaded must give the same file byte for byte, so repeated opening and
    // saving does not drift.
    EXPECT_EQ(vlt3::test::ReadWholeFile(path), saved);
  }
  // Undone in reverse while the host still exists, so the store and the wrappers keep no pointers
  // into it.
  host.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
  ProjectStateStore::InitReaperAPI(nullptr);
  InitAPI(nullptr);
}

// Event moves committed with their projection: REAPER's undo and redo bring back, for every step,
// the stored model and REAPER's markers exactly as they were after that step.
class ProjectedSessionTest : public test::ProjectedShowTest {
 protected:
  struct Step {
    std::string model;
    std::string markers;
  };
  Step Capture() {
    ShowProject stored;
    std::string status;
    // The model is read from the project and not from the fixture, because undo and redo change
    // just what the project holds.
    EXPECT_TRUE(ProjectStateStore::Load(nullptr, stored, status)) << status;
    std::vector<std::string> markers;
    for (const host::HostMarker* m : Project().markers) {
      markers.push_back(host::FormatGuid(m->guid) + " " + std::to_string(m->start) + " " +
                        std::to_string(m->end) + " " + m->name + (m->isRegion ? " R" : " M"));
    }
    // Sorted by GUID, which begins each line, so the order in which REAPER lists its markers does
    // not count as a difference.
    std::sort(markers.begin(), markers.end());
    std::string joined;
    for (const std::string& line : markers) joined += line + "\n";
    return {ProjectStateCodec::Serialize(stored), joined};
  }
};

TEST_F(ProjectedSessionTest, UndoAndRedoRestoreModelAndMarkersOfEachStep) {
  // A fixed seed makes the same moves, undos and redos on each run.
  std::mt19937_64 random(11);
  const char* const events[] = {"ev-1", "ev-2", "ev-3", "ev-4", "ev-5"};
  // The first entry is the show before any move, the state that undoing everything must reach.
  std::vector<Step> steps{Capture()};
  std::size_t at = 0;
  std::string log;
  for (int i = 0; i < 200; ++i) {
    const int what = static_cast<int>(random() % 4);
    // Half of the draws move an event, and a quarter each undo and redo, so the history tends to
    // grow.
    if (what < 2) {
      ShowProject stored;
      std::string status;
      ASSERT_TRUE(ProjectStateStore::Load(nullptr, stored, status)) << status;
      // The commit needs the state before the move as well, so it is copied before the event
      // changes.
      const ShowProject previous = stored;
      const char* id = events[random() % std::size(events)];
      // Places the event on a quarter-second step between 0.5 and 50.25, so events may also pass
      // each other or land on the same time.
      FindEvent(stored, id)->positionSeconds = 0.5 + 0.25 * static_cast<double>(random() % 200);
      log += std::string("move ") + id + "\n";
      const ProjectActionCommitReceipt receipt =
          CommitActionCandidateWithEventProjection(stored, previous, "VLT3: Set event times");
      ASSERT_TRUE(receipt.committed) << log;
      ASSERT_EQ(receipt.message, "") << log;
      // A move after an undo cuts off the states that could have been redone, just as REAPER drops
      // its redo steps.
      steps.resize(at + 1);
      steps.push_back(Capture());
      at = steps.size() - 1;
    } else if (what == 2) {
      log += "undo\n";
      // With nothing to undo the host refuses; the index then stays where it is and there is no
      // new state to compare.
      if (!host.Undo(&Project())) continue;
      --at;
    } else {
      log += "redo\n";
      if (!host.Redo(&Project())) continue;
      ++at;
    }
    // Settles a load the undo or redo may have left waiting, before the store is read for the
    // comparison.
    ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr);
    const Step now = Capture();
    // Model and markers are compared with the same step, so it also shows when the two come back
    // from different points.
    ASSERT_EQ(now.model, steps[at].model) << log;
    ASSERT_EQ(now.markers, steps[at].markers) << log;
  }
}

}  // namespace
}  // namespace vlt3::reaper
