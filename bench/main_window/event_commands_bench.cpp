// Event creation and deletion through the extension loaded in the simulated REAPER host: one
// "VLT3: Create event at cursor" on shows of 2,000 and 20,000 events, the command's own work
// before it hands the edit to the routing (reload, checks, creation with product ids), and the
// deletion of 1,000 and 10,000 selected events of a 20,000-event show. The routing's stages are
// measured beside it by main_window_edit_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "loaded_extension.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/cue_presets.h"
#include "model/event_creation.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "reaper/transport.h"
#include "ten_track_show.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

constexpr int kCues = 100;
constexpr int kCreatesPerRun = 8;
constexpr int kDeletesPerRun = 4;

class LoadedShow {
 public:
  explicit LoadedShow(int events)
      : loaded_(BuildTenTrackShow(events, kCues, TrackCueAssignmentMode::kNextNumber), 23) {
    if (Ready()) {
      Window().Model().selection.SetSingle(SelectionEntityKind::kTimecode, "tc-1");
      Window().Model().selection.SetSingle(SelectionEntityKind::kTrack, "trk-1");
    }
  }
  bool Ready() const { return loaded_.Ready(); }
  std::string Why() const { return loaded_.Why(); }
  MainWindow& Window() { return loaded_.Window(); }
  host::Host& Host() { return loaded_.Host(); }
  bool Run(const char* action) { return Host().RunAction(Host().LookupCommand(action)); }

 private:
  LoadedExtension loaded_;
};

// Past every event, a new position each time.
double NextCursor(int& round) { return 50000.0 + ++round * 0.5; }

void BM_CreateEventAtCursorAction(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) {
    state.SkipWithError(("the show did not load: " + loaded.Why()).c_str());
    return;
  }
  int round = 0;
  const int loadsBefore = loaded.Window().LoadCount();
  for (auto _ : state) {
    loaded.Host().CurrentProject()->cursor = NextCursor(round);
    loaded.Run("VLT3_CreateEventAtCursor");
    if (loaded.Window().StatusMessage().rfind("Added event", 0) != 0) {
      state.SkipWithError(loaded.Window().StatusMessage().c_str());
      break;
    }
  }
  // Model reloads per creation: 0 while the project state moved only by the window's commits.
  state.counters["loads"] = static_cast<double>(loaded.Window().LoadCount() - loadsBefore) /
                            static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

// What the command does before the routing takes over: the reload from the project state, the
// checks, the cue number and the creation with product ids inside the product commit.
void BM_CreateEventOwnWork(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) {
    state.SkipWithError(("the show did not load: " + loaded.Why()).c_str());
    return;
  }
  MainWindow& window = loaded.Window();
  int round = 0;
  for (auto _ : state) {
    const double position = NextCursor(round);
    window.LoadProjectModelForCommand();
    ShowProject& model = window.Model();
    const std::string trackId = GetActiveTrackId(model);
    bool refused = !EventCreateRefusal(model, trackId, position).empty() ||
                   TrackHasEventAtPosition(model, trackId, position);
    const std::optional<double> cue = ResolveTrackCueAssignment(model, trackId, position);
    {
      MainWindow::ProductCommitScope scope(window);
      refused = refused || !scope.Ok() ||
                AddEventWithCue(model, *scope.Context(), trackId, position, "Go", cue) == nullptr;
      state.PauseTiming();
      // Back to the stored show, as a refused creation would be.
      if (const ShowProject* before = scope.BeforeProduct()) model = *before;
    }
    state.ResumeTiming();
    if (refused) {
      state.SkipWithError("the creation was refused");
      break;
    }
  }
}

// Deletes `state.range(0)` selected events of a 20,000-event show; REAPER's undo puts them back
// between runs.
void BM_DeleteSelectedEvents(benchmark::State& state) {
  LoadedShow loaded(20000);
  if (!loaded.Ready()) {
    state.SkipWithError(("the show did not load: " + loaded.Why()).c_str());
    return;
  }
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back("ev-" + std::to_string(i % kBenchShowTracks) + "-" +
                  std::to_string(i / kBenchShowTracks));
  }
  const SelectionIdSet selected(ids.begin(), ids.end());
  for (auto _ : state) {
    state.PauseTiming();
    loaded.Window().Model().selection.SetSelection(SelectionEntityKind::kEvent, selected, ids[0],
                                                   ids[0]);
    state.ResumeTiming();
    loaded.Run("VLT3_DeleteSelectedEvents");
    state.PauseTiming();
    const bool deleted = loaded.Window().StatusMessage().rfind("Deleted", 0) == 0;
    loaded.Host().RunAction(host::kUndoCommand);
    state.ResumeTiming();
    if (!deleted) {
      state.SkipWithError(loaded.Window().StatusMessage().c_str());
      break;
    }
  }
}

BENCHMARK(BM_CreateEventAtCursorAction)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kCreatesPerRun)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateEventOwnWork)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kCreatesPerRun)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSelectedEvents)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(kDeletesPerRun)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
