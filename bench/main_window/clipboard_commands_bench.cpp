// Nudge, move to cursor, copy and paste of every event of shows of 2,000 and 20,000 events, and
// the selection of the events inside 100 REAPER regions, through the extension loaded in the
// simulated REAPER host. Each command is measured whole and, where it commits, once more with the
// fold into the peer mailbox refused: that run ends where the commit would begin, so it measures
// the command's own work (reload, resolve, move, selection, status) plus the put-back of the
// model; the commit through the host is the difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/reaper_host.h"
#include "loaded_extension.h"
#include "main_window/main_window.h"
#include "model/native_mirror.h"
#include "ten_track_show.h"

namespace vlt3 {
namespace {

constexpr int kRegions = 100;
constexpr int kRuns = 3;

class LoadedShow {
 public:
  explicit LoadedShow(int events)
      : loaded_(BuildTenTrackShow(events, 0, TrackCueAssignmentMode::kNone), 29), events_(events) {
    if (!Ready()) return;
    ShowProject& model = Window().Model();
    model.selection.SetSingle(SelectionEntityKind::kTimecode, "tc-1");
    model.selection.SetSingle(SelectionEntityKind::kTrack, "trk-1");
    SelectAll();
  }
  bool Ready() const { return loaded_.Ready(); }
  std::string Why() const { return loaded_.Why(); }
  MainWindow& Window() { return loaded_.Window(); }
  host::Host& Host() { return loaded_.Host(); }
  void SelectAll() {
    std::vector<std::string> ids;
    for (const TimecodeTrack& track : Window().Model().timecodes[0].tracks) {
      for (const Event& event : track.events) ids.push_back(event.id);
    }
    Window().Model().selection.SetSelection(SelectionEntityKind::kEvent,
                                            SelectionIdSet(ids.begin(), ids.end()), ids.front(),
                                            ids.front());
  }
  void SetCursor(double seconds) { Host().CurrentProject()->cursor = seconds; }
  int Events() const { return events_; }

 private:
  LoadedExtension loaded_;
  int events_ = 0;
};

// The command's own status, or, with the fold refused, the refusal of its commit.
bool Reached(MainWindow& window, const char* prefix, bool ownWork) {
  return window.StatusMessage().rfind(ownWork ? "Product edit could not be folded" : prefix, 0) ==
         0;
}

// range(0): events; range(1): 1 with the fold refused (the command's own work).
void BM_NudgeAllEvents(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) return state.SkipWithError(loaded.Why().c_str());
  const bool ownWork = state.range(1) != 0;
  loaded.Window().SetProductFoldFailureForTesting(ownWork);
  int direction = 1;
  for (auto _ : state) {
    loaded.Window().NudgeSelectedEvents(direction);
    state.PauseTiming();
    const bool nudged = Reached(loaded.Window(), "Nudged", ownWork);
    loaded.SelectAll();
    direction = -direction;
    state.ResumeTiming();
    if (!nudged) return state.SkipWithError(loaded.Window().StatusMessage().c_str());
  }
}

void BM_MoveAllEventsToCursor(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) return state.SkipWithError(loaded.Why().c_str());
  const bool ownWork = state.range(1) != 0;
  loaded.Window().SetProductFoldFailureForTesting(ownWork);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // With the fold refused the model goes back each time: the same move is measured again.
    loaded.SetCursor(!ownWork && ++round % 2 == 0 ? 1.0 : 2.0);
    state.ResumeTiming();
    loaded.Window().MoveSelectedEventsToCursor();
    state.PauseTiming();
    const bool moved = Reached(loaded.Window(), "Moved", ownWork);
    loaded.SelectAll();
    state.ResumeTiming();
    if (!moved) return state.SkipWithError(loaded.Window().StatusMessage().c_str());
  }
}

void BM_CopyAllEvents(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) return state.SkipWithError(loaded.Why().c_str());
  for (auto _ : state) {
    if (!loaded.Window().CopySelectedEventsToClipboard()) {
      return state.SkipWithError(loaded.Window().StatusMessage().c_str());
    }
  }
}

// Pastes every event after the show; REAPER's undo takes the paste back between runs.
void BM_PasteAllEvents(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) return state.SkipWithError(loaded.Why().c_str());
  const bool ownWork = state.range(1) != 0;
  if (!loaded.Window().CopySelectedEventsToClipboard()) {
    return state.SkipWithError(loaded.Window().StatusMessage().c_str());
  }
  loaded.Window().SetProductFoldFailureForTesting(ownWork);
  loaded.SetCursor(5000.0);
  for (auto _ : state) {
    loaded.Window().PasteEventsFromClipboard();
    state.PauseTiming();
    const bool pasted = Reached(loaded.Window(), "Pasted", ownWork);
    if (!ownWork) loaded.Host().RunAction(host::kUndoCommand);
    loaded.Window().Model().selection.SetSingle(SelectionEntityKind::kTrack, "trk-1");
    state.ResumeTiming();
    if (!pasted) return state.SkipWithError(loaded.Window().StatusMessage().c_str());
  }
}

// 100 REAPER regions side by side over the whole show, mirrored in the model and attached to its
// timecode; all of them asked for their events.
void BM_SelectEventsOfNativeRegions(benchmark::State& state) {
  LoadedShow loaded(static_cast<int>(state.range(0)));
  if (!loaded.Ready()) return state.SkipWithError(loaded.Why().c_str());
  ShowProject& model = loaded.Window().Model();
  const double span = loaded.Events() / kBenchShowTracks * 0.1;
  std::set<std::string> ids;
  for (int r = 0; r < kRegions; ++r) {
    NativeMarkerRegion region;
    region.id = "mr-" + std::to_string(r);
    region.guid = "{bench-" + std::to_string(r) + "}";
    region.kind = NativeMarkerRegionKind::kRegion;
    region.startSeconds = 1.0 + span * r / kRegions;
    region.endSeconds = 1.0 + span * (r + 1) / kRegions - 0.05;
    model.native_marker_regions.push_back(region);
    model.timecodes[0].markerRegionMemberships.push_back({region.id});
    ids.insert(region.id);
  }
  RefreshEventNativeRegionMemberships(model);
  for (auto _ : state) {
    if (!loaded.Window().SelectEventsOnlyForNativeRegions(ids, false)) {
      return state.SkipWithError(loaded.Window().StatusMessage().c_str());
    }
  }
  state.counters["selected"] =
      static_cast<double>(model.selection.SelectedIds(SelectionEntityKind::kEvent).size());
}

void CommandArgs(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"events", "own"});
  for (const int events : {2000, 20000}) {
    for (const int own : {0, 1}) bench->Args({events, own});
  }
  bench->Iterations(kRuns)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_NudgeAllEvents)->Apply(CommandArgs);
BENCHMARK(BM_MoveAllEventsToCursor)->Apply(CommandArgs);
BENCHMARK(BM_PasteAllEvents)->Apply(CommandArgs);
BENCHMARK(BM_CopyAllEvents)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectEventsOfNativeRegions)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
