// One cue name typed into the events table and committed through the main window, on shows of
// 2,000 and 20,000 events in the simulated REAPER host: the whole routed commit, and beside it
// the stages the window hands to others (the fold into the peer mailbox, the save with the
// projection of the events), so that the window's own share can be read off. The host's counts
// of model-text writes, marker reads and marker writes per commit are reported as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "loaded_extension.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "reaper/action_transactions.h"
#include "reaper/reaper_api.h"
#include "sync/sync_server.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 2;
constexpr int kTracksPerTimecode = 8;
constexpr int kCuesPerSequence = 50;

// Two timecodes of eight tracks, each track on a sequence of its own whose cues its events
// target in turn.
ShowProject BuildShow(int eventCount) {
  ShowProject model = ShowProject::CreateEmpty();
  model.EnsureDefaults();
  const int perTrack = eventCount / (kTimecodes * kTracksPerTimecode);
  int next = 1;
  auto id = [&next](const char* prefix) { return prefix + std::to_string(next++); };
  for (int t = 0; t < kTimecodes; ++t) {
    Timecode& timecode = model.timecodes.emplace_back();
    timecode.id = id("tc-");
    timecode.name = "Song " + std::to_string(t + 1);
    timecode.offsetSeconds = t * 4000.0;
    timecode.endSeconds = timecode.offsetSeconds + 4000.0;
    for (int k = 0; k < kTracksPerTimecode; ++k) {
      Sequence& sequence = model.sequences.emplace_back();
      sequence.id = id("seq-");
      sequence.name = "Sequence " + std::to_string(t * kTracksPerTimecode + k + 1);
      for (int c = 0; c < kCuesPerSequence; ++c) {
        Cue& cue = sequence.cues.emplace_back();
        cue.id = id("cue-");
        cue.number = c + 1;
        cue.name = "Cue " + std::to_string(c + 1);
      }
      TimecodeTrack& track = timecode.tracks.emplace_back();
      track.id = id("trk-");
      track.name = "Track " + std::to_string(k + 1);
      track.sequenceId = sequence.id;
      for (int e = 0; e < perTrack; ++e) {
        Event& event = track.events.emplace_back();
        event.id = id("ev-");
        event.positionSeconds = 1.0 + e * (3900.0 / perTrack) + k * 0.01;
        event.token = "Go";
        event.cueId = sequence.cues[static_cast<std::size_t>(e % kCuesPerSequence)].id;
      }
    }
  }
  SetActiveTimecode(model, model.timecodes[0].id);
  model.next_generated_id = static_cast<std::uint64_t>(next);
  return model;
}

constexpr int kCueNameColumn = 10;
constexpr int kCommitsPerRun = 4;

// The extension loaded in a fresh simulated REAPER on a stored show; unloaded when it goes.
class LoadedShow {
 public:
  explicit LoadedShow(int events) : LoadedShow(BuildShow(events)) {}
  bool Ready() const { return loaded_.Ready(); }
  MainWindow& Window() { return loaded_.Window(); }
  host::Host& Host() { return loaded_.Host(); }
  const std::string& EventId() const { return eventId_; }

  // The cue name of the event's cell, typed and committed with Enter.
  bool TypeCueName(const std::string& name) {
    ViewContainer& events = Window().CenterContainer();
    if (!events.BeginEditSession(ui::TableView::kEvents, 0, kCueNameColumn, eventId_,
                                 RECT{200, 100, 400, 126}, false, POINT{0, 0}, {})) {
      return false;
    }
    windowing::WindowSystem& windows = Host().Windows();
    windows.Key(VK_END);
    for (int erase = 0; erase < 12; ++erase) windows.Key(VK_BACK);
    windows.Type(name);
    windows.Key(VK_RETURN);
    return !events.HasActiveEdit();
  }

 private:
  explicit LoadedShow(const ShowProject& show)
      : loaded_(show, 17), eventId_(show.timecodes[0].tracks[0].events[0].id) {}

  LoadedExtension loaded_;
  std::string eventId_;
};

std::string NextName(int& round) { return "Name " + std::to_string(++round % 100); }

// The whole road of one typed cue name: editor, gate, fold, save, projection, baseline, undo
// snapshot. Counters per commit: model-text writes and marker enumerations the host saw.
void BM_TypedCueNameCommit(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) {
    state.SkipWithError("the show did not load");
    return;
  }
  int round = 0;
  loaded.Host().ResetCallCounts();
  std::int64_t commits = 0;
  for (auto _ : state) {
    if (!loaded.TypeCueName(NextName(round))) {
      state.SkipWithError(loaded.Window().StatusMessage().c_str());
      break;
    }
    ++commits;
  }
  if (commits > 0) {
    state.counters["text_writes"] =
        static_cast<double>(loaded.Host().CallCount("SetProjExtState")) / commits;
    state.counters["marker_reads"] =
        static_cast<double>(loaded.Host().MarkerLaneCallCounts().markerReads) / commits;
    state.counters["marker_writes"] =
        static_cast<double>(loaded.Host().MarkerLaneCallCounts().Writes()) / commits;
  }
}

// The fold of the same edit into the peer mailbox, alone.
void BM_FoldStage(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) {
    state.SkipWithError("the show did not load");
    return;
  }
  ShowProject edited = loaded.Window().Model();
  const std::string cueId = FindEvent(edited, loaded.EventId())->cueId;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FindCue(edited, cueId)->name = NextName(round);
    std::string error;
    loaded.Window().BeginShellProductEdit(error);
    state.ResumeTiming();
    bool changed = false;
    std::optional<ShowProject> folded =
        loaded.Window().FoldRelease4ProductCandidate(edited, changed, error);
    benchmark::DoNotOptimize(folded);
    state.PauseTiming();
    loaded.Window().ReleaseShellProductEdit();
    state.ResumeTiming();
  }
}

// The save of the edited model with the projection of its events, in one undo point, alone.
void BM_SaveAndProjectionStage(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) {
    state.SkipWithError("the show did not load");
    return;
  }
  ShowProject previous = loaded.Window().Model();
  const std::string cueId = FindEvent(previous, loaded.EventId())->cueId;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ShowProject candidate = previous;
    FindCue(candidate, cueId)->name = NextName(round);
    state.ResumeTiming();
    const reaper::ProjectActionCommitReceipt receipt =
        reaper::CommitActionCandidateWithEventProjection(candidate, previous,
                                                         "VLT3: Edit event cue name");
    benchmark::DoNotOptimize(receipt);
    state.PauseTiming();
    previous = std::move(candidate);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_TypedCueNameCommit)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kCommitsPerRun)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldStage)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kCommitsPerRun)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndProjectionStage)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kCommitsPerRun)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
