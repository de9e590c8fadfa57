// The main window's 250 ms REAPER state poll through the simulated REAPER, on a stored show
// whose events are all projected as markers: the quiet pass at 2,000 and 20,000 events (it must
// copy no model text out of REAPER's ext-state: "text bytes" counts what the host handed out),
// and the pass after an outside marker move (signature, reload and adoption) on 20,000 events
// beside one read of the same show's state text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../model/bench_show.h"
#include "host/reaper_host.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "persistence/project_state_store.h"
#include "reaper/model_load.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 2;
constexpr int kTracksPerTimecode = 8;
constexpr double kSongSeconds = 4000.0;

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

// A saved project holding the projected show, and a window that loaded it.
class LoadedWindow {
 public:
  explicit LoadedWindow(int events) {
    reaper::InitAPI(host_.Info());
    ProjectStateStore::InitReaperAPI(host_.Info());
    host_.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    reaper::ForgetAllCueOrigins();
    host_.NewProject();
    ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr);
    ShowProject model = BuildShow(events);
    std::string status;
    ready_ = reaper::ReconcileEventNativeProjection(model, {}, {}).status.empty() &&
             ProjectStateStore::Save(nullptr, model, status);
    host_.CurrentProject()->path = "/tmp/vlt3-bench-show.rpp";
    window_ = std::make_unique<MainWindow>(MainWindowConfig{});
    window_->LoadProjectModel(false, false, false);
    ready_ = ready_ && window_->LoadedProjectIdentity() == reaper::GetCurrentProjectIdentity();
  }
  ~LoadedWindow() {
    window_.reset();
    host_.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    reaper::InitAPI(nullptr);
  }
  bool Ready() const { return ready_; }
  MainWindow& Window() { return *window_; }
  host::Host& Host() { return host_; }
  // Moves the first projection marker by a few milliseconds, back and forth.
  void MoveAMarker(int turn) {
    host::HostProject& project = *host_.CurrentProject();
    for (host::HostMarker* marker : project.markers) {
      if (marker->isRegion) continue;
      marker->start += turn % 2 == 0 ? 0.004 : -0.004;
      marker->end = marker->start;
      project.RepositionMarker(marker);
      project.MarkChanged();
      return;
    }
  }

 private:
  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 17}};
  std::unique_ptr<MainWindow> window_;
  bool ready_ = false;
};

void BM_QuietPollPass(benchmark::State& state) {
  LoadedWindow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) {
    state.SkipWithError("the show could not be stored and loaded");
    return;
  }
  loaded.Window().PollReaperState();
  const int loads = loaded.Window().LoadCount();
  const std::size_t bytes = loaded.Host().ExtStateBytesHandedOut();
  for (auto _ : state) loaded.Window().PollReaperState();
  if (loaded.Window().LoadCount() != loads) state.SkipWithError("a quiet pass loaded the model");
  state.counters["text bytes"] =
      static_cast<double>(loaded.Host().ExtStateBytesHandedOut() - bytes);
  state.counters["events"] = static_cast<double>(loaded.Window().Model().CountEvents());
}

void BM_PollPassAfterAMarkerMove(benchmark::State& state) {
  LoadedWindow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) {
    state.SkipWithError("the show could not be stored and loaded");
    return;
  }
  int turn = 0;
  const int loads = loaded.Window().LoadCount();
  for (auto _ : state) {
    state.PauseTiming();
    loaded.MoveAMarker(turn++);
    state.ResumeTiming();
    loaded.Window().PollReaperState();
  }
  if (loaded.Window().LoadCount() - loads != turn) state.SkipWithError("a move was not reloaded");
}

// The yardstick: one read of the same show's state text out of REAPER's ext-state.
void BM_StateTextRead(benchmark::State& state) {
  LoadedWindow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) {
    state.SkipWithError("the show could not be stored and loaded");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ProjectStateStore::HasProjectState(nullptr));
  }
}

BENCHMARK(BM_QuietPollPass)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PollPassAfterAMarkerMove)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateTextRead)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
