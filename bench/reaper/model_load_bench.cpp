// The main window's poll path through the simulated REAPER: reloading a stored show whose
// events are all projected as markers, with nothing to change, at 1,000 and 10,000 events side
// by side; and one follow-selection pass (compute and apply) for an edit-cursor move.
#include <benchmark/benchmark.h>

#include <string>

#include "../model/bench_show.h"
#include "host/reaper_host.h"
#include "model/active_entities.h"
#include "persistence/project_state_store.h"
#include "reaper/follow_selection.h"
#include "reaper/model_load.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 2;
constexpr int kTracksPerTimecode = 8;
constexpr double kSongSeconds = 4000.0;

// Two timecodes of eight tracks on sequences of their own; every fourth event has a cue.
ShowProject BuildShow(int eventCount) {
  BenchShowBuilder builder;
  builder.AddSequences(kTimecodes * kTracksPerTimecode, 16);
  const int perTrack = eventCount / (kTimecodes * kTracksPerTimecode);
  const double spacing = 3900.0 / perTrack;
  int sequence = 0;
  for (int t = 0; t < kTimecodes; ++t) {
    Timecode& timecode = builder.AddTimecode(t * kSongSeconds, (t + 1) * kSongSeconds);
    for (int k = 0; k < kTracksPerTimecode; ++k, ++sequence) {
      const Sequence& cues = builder.Project().sequences[static_cast<size_t>(sequence)];
      builder.AddTrack(timecode, cues.id, perTrack, [&](Event& event, int index) {
        event.positionSeconds = 1.0 + index * spacing + k * 0.01;
        event.token = "Go";
        if (index % 4 == 0) event.cueId = cues.cues[static_cast<size_t>(index / 4 % 16)].id;
      });
    }
  }
  ShowProject model = builder.Finish();
  model.EnsureDefaults();
  SetActiveTimecode(model, model.timecodes[0].id);
  return model;
}

class StoredShowHost {
 public:
  StoredShowHost() {
    reaper::InitAPI(host_.Info());
    ProjectStateStore::InitReaperAPI(host_.Info());
    host_.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
  }
  ~StoredShowHost() {
    host_.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    reaper::InitAPI(nullptr);
  }
  // Projects the show into a fresh project and stores it there.
  bool Store(ShowProject& model) {
    host_.NewProject();
    if (!reaper::ReconcileEventNativeProjection(model, {}, {}).status.empty()) return false;
    std::string status;
    return ProjectStateStore::Save(nullptr, model, status);
  }

 private:
  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 13}};
};

void BM_ReloadProjectedShowNothingChanged(benchmark::State& state) {
  StoredShowHost host;
  ShowProject live = BuildShow(static_cast<int>(state.range(0)));
  if (!host.Store(live)) {
    state.SkipWithError("the show could not be projected and stored");
    return;
  }
  std::string message;
  if (!reaper::LoadUiProjectModel(live, &message)) {
    state.SkipWithError(message.c_str());
    return;
  }
  for (auto _ : state) {
    if (!reaper::LoadUiProjectModel(live, &message)) break;
  }
  if (message != "Loaded project model from REAPER project state") {
    state.SkipWithError(("the reload was not the poll path: " + message).c_str());
  }
  state.counters["events"] = static_cast<double>(live.CountEvents());
}

// Every track selected, the first active; the cursor alternates between two places a few
// events apart, so each pass selects other events.
void BM_FollowPassForACursorMove(benchmark::State& state) {
  ShowProject model = BuildShow(static_cast<int>(state.range(0)));
  SelectionIdSet tracks;
  for (const TimecodeTrack& track : model.timecodes[0].tracks) tracks.insert(track.id);
  const std::string active = model.timecodes[0].tracks[0].id;
  model.selection.SelectTracks(tracks, active, active);
  const double positions[] = {1000.3, 1401.7};
  int turn = 0;
  for (auto _ : state) {
    const double position = positions[turn++ % 2];
    const reaper_sync::FollowSelectionResult result =
        reaper_sync::ComputeFollowSelection(model, position, false, 0, 0);
    reaper_sync::ApplyFollowSelection(model, result);
    benchmark::DoNotOptimize(result.entries.data());
  }
  state.counters["selected"] =
      static_cast<double>(model.selection.SelectedIds(SelectionEntityKind::kEvent).size());
}

BENCHMARK(BM_ReloadProjectedShowNothingChanged)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowPassForACursorMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vlt3
