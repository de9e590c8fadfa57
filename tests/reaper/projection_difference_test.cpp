// The projection pass that trusts the marker reading kept from the last commit against the pass
// that reads every marker: random shows, random edits and random changes made in REAPER, run once
// each way in equal simulated REAPERs, give the same markers, lanes, bindings and saved project
// after every step.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/reaper_host.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/show_fixture.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/action_transactions.h"
#include "reaper/event_projection.h"
#include "reaper/native_markers.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"
#include "support/new_project.h"

namespace vlt3::reaper {
namespace {

using vlt3::test::AddEvent;
using vlt3::test::AddSequence;
using vlt3::test::AddTimecode;
using vlt3::test::AddTrack;

// A run records 31 states: one after the first commit and one after each of these steps.
constexpr int kSteps = 30;

// What one step leaves behind: REAPER's markers and lanes in REAPER's order, and the model.
struct StepRecord {
  // Also compared between the two runs. The choices depend on random draws and on the state
  // reached, so differing labels mean the runs had already drifted apart.
  std::string what;
  std::string reaper;
  std::string model;
};

struct SessionRun {
  std::vector<StepRecord> steps;
  std::string savedProject;
  int markerReads = 0;
};

// The GUIDs can be part of the text because both runs seed their hosts alike; equal text therefore
// means the same objects in the same order, not merely similar ones.
std::string DescribeReaper(const host::HostProject& project) {
  std::ostringstream text;
  text.precision(12);
  for (const host::HostMarker* marker : project.markers) {
    text << host::FormatGuid(marker->guid) << (marker->isRegion ? " R " : " M ") << marker->number
         << ' ' << marker->start << ' ' << marker->end << " '" << marker->name << "' "
         << marker->color << ' ' << marker->lane << ' ' << marker->hidden << ' ' << marker->selected
         << '\n';
  }
  for (const host::HostRulerLane& lane : project.lanes) {
    text << "lane " << host::FormatGuid(lane.guid) << " '" << lane.name << "' " << lane.color << ' '
         << lane.hidden << ' ' << lane.locked << ' ' << lane.defaultFor << '\n';
  }
  return text.str();
}

// Uses the raw output of mt19937 with a remainder, so one seed gives the same show everywhere. The
// draws also advance the engine that later picks the steps: adding or reordering a draw changes
// the sessions that follow.
ShowProject BuildRandomShow(std::mt19937& random) {
  ShowProject show = ShowProject::CreateEmpty();
  show.EnsureDefaults();
  AddSequence(show, "seq-1", {{"cue-1", 1}, {"cue-2", 2}, {"cue-3", 3.5}});
  AddSequence(show, "seq-2", {{"cue-4", 1}, {"cue-5", 7}});
  int next = 1;
  for (int t = 0; t < 2; ++t) {
    Timecode& timecode =
        AddTimecode(show, "tc-" + std::to_string(t + 1), 10.0 + t * 200.0, 190.0 + t * 200.0);
    timecode.name = "Song " + std::to_string(t + 1);
    const int tracks = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < tracks; ++k) {
      TimecodeTrack& track = AddTrack(timecode, "trk-" + std::to_string(t) + std::to_string(k),
                                      k % 2 ? "seq-2" : "seq-1");
      track.name = "Track " + std::to_string(k + 1);
      track.color = k == 1 ? 0x336699 : 0;
      // A track gets 0 to 6 events, so empty tracks can occur and later steps must cope with them.
      const int events = static_cast<int>(random() % 7);
      for (int e = 0; e < events; ++e) {
        // The cue has to come from the track's own sequence: odd tracks alternate cue-5 and cue-4
        // of seq-2, even ones run through cue-1 to cue-3 of seq-1.
        const std::string cue =
            k % 2 ? (e % 2 ? "cue-4" : "cue-5") : "cue-" + std::to_string(1 + e % 3);
        AddEvent(track, "ev-" + std::to_string(next++), 1.0 + static_cast<double>(random() % 150),
                 e % 3 ? "Goto" : "Go", cue);
      }
    }
  }
  SetActiveTimecode(show, "tc-1");
  return show;
}

std::vector<Event*> AllEvents(ShowProject& model) {
  std::vector<Event*> events;
  for (Timecode& timecode : model.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      for (Event& event : track.events) events.push_back(&event);
    }
  }
  return events;
}

// One random session in a fresh simulated REAPER whose random source starts at `seed`.
class Session {
 public:
  // One seed drives both the step choices and the host's random source, so fullPass is what sets
  // the two runs of a pair apart.
  Session(unsigned seed, bool fullPass)
      : random_(seed),
        fullPass_(fullPass),
        host_(host::HostOptions{"", host::kDefaultAppVersion, seed}) {
    InitAPI(host_.Info());
    ProjectStateStore::InitReaperAPI(host_.Info());
    host_.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
  }
  // The API pointers and the store are global, so a session must release them before the next one
  // binds its own host. The body runs before host_ is destroyed, which keeps the unregistering
  // call valid.
  ~Session() {
    host_.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    InitAPI(nullptr);
  }

  SessionRun Run() {
    SessionRun run;
    vlt3::test::NewProjectAsMainWindowTakesIt(host_);
    host_.AddMarker(&Project(), false, 30.0, 30.0, "user marker", -1, 0);
    host_.AddMarker(&Project(), true, 50.0, 80.0, "user region", -1, 0);
    const int readsBefore = host_.MarkerLaneCallCounts().markerReads;
    ShowProject first = BuildRandomShow(random_);
    Commit(std::move(first), "VLT3: Create events");
    run.steps.push_back(Record("first commit"));
    for (int step = 0; step < kSteps; ++step) {
      std::string what = RandomStep();
      run.steps.push_back(Record(what));
    }
    // Taken before the save, so that only the reads made by the commits and steps count.
    run.markerReads = host_.MarkerLaneCallCounts().markerReads - readsBefore;
    const std::string path =
        testing::TempDir() + "projection_difference_" + std::to_string(fullPass_) + ".rpp";
    std::string error;
    EXPECT_TRUE(host_.SaveProject(&Project(), path, &error)) << error;
    std::ifstream file(path, std::ios::binary);
    run.savedProject.assign(std::istreambuf_iterator<char>(file), {});
    // The first line holds the time of the save.
    run.savedProject.erase(0, run.savedProject.find('\n'));
    std::remove(path.c_str());
    return run;
  }

 private:
  host::HostProject& Project() { return *host_.CurrentProject(); }
  // Returns 0 to count - 1. For an empty range it returns 0 without drawing, so the number of
  // draws depends on the state; equal states keep the two runs in step.
  int Pick(int count) { return count <= 0 ? 0 : static_cast<int>(random_() % count); }

  StepRecord Record(std::string what) {
    return {std::move(what), DescribeReaper(Project()), ProjectStateCodec::Serialize(model_)};
  }

  // As the main window commits an edit: the pass inside the commit, then the marker signature.
  void Commit(ShowProject candidate, const char* label) {
    // Without a kept reading the commit has to read the markers again, which is what makes this
    // run the full pass.
    if (fullPass_) DropKeptNativeMarkerRegionReadings();
    const ProjectActionCommitReceipt receipt =
        CommitActionCandidateWithEventProjection(candidate, model_, label);
    EXPECT_TRUE(receipt.committed) << receipt.message;
    // The candidate is taken over after the commit, along with whatever the pass wrote into it; a
    // refused commit leaves model_ as it was.
    if (receipt.committed) model_ = std::move(candidate);
    signature_ = BuildNativeMarkerRegionSignature(model_);
  }

  // As the main window's poll after a change in REAPER: its model read back from the project.
  void Reload() {
    if (ProjectStateStore::IsProjectStateLoadPending(nullptr)) {
      ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr);
    }
    ShowProject stored;
    std::string status;
    if (ProjectStateStore::Load(nullptr, stored, status)) model_ = std::move(stored);
    signature_ = BuildNativeMarkerRegionSignature(model_);
  }

  host::HostMarker* RandomMarker() {
    if (Project().markers.empty()) return nullptr;
    return Project().markers[static_cast<size_t>(Pick(static_cast<int>(Project().markers.size())))];
  }

  // Cases 0 to 7 and 9 edit a copy of the model and commit it, 8 only previews, 10 to 14 change
  // REAPER directly without telling the model, and 15 falls to the default and undoes. The changes
  // made in REAPER stay unsettled until a later commit or preview meets them, which is where a
  // stale kept reading would show.
  std::string RandomStep() {
    ShowProject edited = model_;
    std::vector<Event*> events = AllEvents(edited);
    // Drawn before the case is chosen, also for cases that do not use it. The pointer leads into
    // edited, so a change through it is part of the commit.
    Event* event = events.empty()
                       ? nullptr
                       : events[static_cast<size_t>(Pick(static_cast<int>(events.size())))];
    switch (Pick(16)) {
      case 0:
        FindCue(edited, "cue-" + std::to_string(1 + Pick(5)))->name =
            "Name " + std::to_string(Pick(9));
        Commit(std::move(edited), "VLT3: Edit cue name");
        return "cue renamed";
      case 1:
        if (event) event->positionSeconds = 1.0 + Pick(170);
        Commit(std::move(edited), "VLT3: Move event");
        return "event moved";
      case 2: {
        Timecode& timecode = edited.timecodes[static_cast<size_t>(Pick(2))];
        TimecodeTrack& track =
            timecode.tracks[static_cast<size_t>(Pick(static_cast<int>(timecode.tracks.size())))];
        // added_ counts over the whole session, so a new id is not reused even after an undo has
        // taken the event away.
        AddEvent(track, "ev-new-" + std::to_string(++added_), 1.0 + Pick(170), "Go", "cue-2");
        Commit(std::move(edited), "VLT3: Create event");
        return "event added";
      }
      case 3:
        for (Timecode& timecode : edited.timecodes) {
          for (TimecodeTrack& track : timecode.tracks) {
            std::erase_if(track.events, [&](const Event& e) { return event && e.id == event->id; });
          }
        }
        Commit(std::move(edited), "VLT3: Delete event");
        return "event deleted";
      case 4:
        if (event) {
          event->state = event->state == EntityState::kDisabled ? EntityState::kNormal
                                                                : EntityState::kDisabled;
        }
        Commit(std::move(edited), "VLT3: Set event state");
        return "event disabled or enabled";
      case 5:
        edited.timecodes[0].tracks[0].name = "Renamed " + std::to_string(Pick(9));
        Commit(std::move(edited), "VLT3: Edit track name");
        return "track renamed";
      case 6:
        SetActiveTimecode(edited, edited.timecodes[static_cast<size_t>(Pick(2))].id);
        Commit(std::move(edited), "VLT3: Set active timecode");
        return "active timecode";
      case 7: {
        DisplayProfile* profile = FindActiveDisplayProfile(edited);
        profile->nativeLaneMode = profile->nativeLaneMode == NativeProjectionLaneMode::kLanePerTrack
                                      ? NativeProjectionLaneMode::kSharedLane
                                      : NativeProjectionLaneMode::kLanePerTrack;
        Commit(std::move(edited), "VLT3: Set lane mode");
        return "lane mode switched";
      }
      case 8: {
        // The preview reads the markers as well, so the full run has to drop the kept reading here
        // too.
        if (fullPass_) DropKeptNativeMarkerRegionReadings();
        const EventNativeProjectionResult preview =
            PreviewEventNativeProjection(model_, CollectEventProjectionNativeGuids(model_), {});
        // The preview's outcome goes into the step's label and is compared between the runs with
        // it.
        return "preview " + std::to_string(preview.changed) + preview.status;
      }
      case 9:
        Commit(std::move(edited), "VLT3: Nothing changed");
        return "commit without a change";
      case 10:
        if (host::HostMarker* marker = RandomMarker()) {
          // Moves forward by 0.5 to 19.5 s. A region comes out 10 s long whatever its length was,
          // and a marker keeps its end at its start.
          marker->start += 0.5 + Pick(20);
          marker->end = marker->isRegion ? marker->start + 10 : marker->start;
          Project().RepositionMarker(marker);
          // The fields are written directly, past the REAPER API, so the change has to be
          // announced separately.
          Project().MarkChanged();
        }
        return "marker moved in REAPER";
      case 11:
        if (host::HostMarker* marker = RandomMarker()) {
          marker->name = "renamed in REAPER";
          Project().MarkChanged();
        }
        return "marker renamed in REAPER";
      case 12:
        if (!Project().markers.empty()) {
          Project().EraseMarker(
              static_cast<size_t>(Pick(static_cast<int>(Project().markers.size()))));
          Project().MarkChanged();
        }
        return "marker deleted in REAPER";
      case 13:
        if (host::HostMarker* marker =
                host_.AddMarker(&Project(), false, 5.0 + Pick(300), 0, "user added", -1, 0)) {
          // The lane is drawn from those in the project, so the user's marker may land on one the
          // projection made. With no lanes Pick gives 0.
          marker->lane = Pick(static_cast<int>(Project().lanes.size()));
          Project().MarkChanged();
        }
        return "marker added in REAPER";
      case 14:
        if (!Project().lanes.empty()) {
          host::HostRulerLane& lane =
              Project().lanes[static_cast<size_t>(Pick(static_cast<int>(Project().lanes.size())))];
          lane.name = "user lane";
          lane.hidden = !lane.hidden;
          Project().MarkChanged();
        }
        return "lane changed in REAPER";
      default:
        // Back to an earlier commit of the session, never to the project before its show.
        if (Project().undoPosition < 2) return "nothing to undo";
        // Undo changes the project behind the model's back, so the model is read back at once;
        // otherwise the next commit would start from a state the project no longer holds.
        host_.Undo(&Project());
        Reload();
        return "undo in REAPER";
    }
  }

  std::mt19937 random_;
  bool fullPass_;
  host::Host host_;
  ShowProject model_;
  std::string signature_;
  int added_ = 0;
};

TEST(ProjectionDifferenceTest, TheKeptReadingGivesWhatTheFullPassGives) {
  int readsKept = 0;
  int readsFull = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The temporary Session ends with this statement, so its host is unbound before the full run
    // creates its own.
    const SessionRun kept = Session(seed, false).Run();
    const SessionRun full = Session(seed, true).Run();
    ASSERT_EQ(kept.steps.size(), full.steps.size());
    for (size_t i = 0; i < kept.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i) + ": " + full.steps[i].what);
      // The label comes first, then REAPER, then the model. ASSERT ends the test at the first
      // difference, because later steps build on it and would only repeat it.
      ASSERT_EQ(kept.steps[i].what, full.steps[i].what);
      ASSERT_EQ(kept.steps[i].reaper, full.steps[i].reaper);
      ASSERT_EQ(kept.steps[i].model, full.steps[i].model);
    }
    EXPECT_EQ(kept.savedProject, full.savedProject);
    // The reads are summed over the six seeds, so the comparison below does not hang on a single
    // session.
    readsKept += kept.markerReads;
    readsFull += full.markerReads;
  }
  // The kept reading was taken: the sessions that trust it read fewer markers.
  EXPECT_LT(readsKept, readsFull);
}

}  // namespace
}  // namespace vlt3::reaper
