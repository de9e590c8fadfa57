// The ribbon's runtime state built as each paint builds it, on a show of 20,000 events in 1,000
// tracks: with 1,000 and 10,000 selected events, and with 100 and 1,000 selected tracks. 10x the
// selection should cost at most 12x the time, and 10,000 selected events stay within 2 ms. One
// paint's ribbon work (the state and both ribbons' presentations) with 10,000 selected events
// stays within 6 ms, the first paint after an edit included.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "loaded_extension.h"
#include "model/active_entities.h"
#include "model/bench_show.h"
#include "ribbon_model/ribbon_presentation.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 10;
constexpr int kTracksPerTimecode = 100;
constexpr int kEventsPerTrack = 20;

ShowProject BuildShow() {
  BenchShowBuilder builder;
  builder.AddSequences(kTimecodes, 100);
  for (int t = 0; t < kTimecodes; ++t) {
    Timecode& timecode = builder.AddTimecode(0.0, kEventsPerTrack + 10.0);
    timecode.name = "Show " + std::to_string(t + 1);
    const std::string sequenceId = builder.Project().sequences[static_cast<std::size_t>(t)].id;
    const std::vector<Cue> cues = builder.Project().sequences[static_cast<std::size_t>(t)].cues;
    for (int k = 0; k < kTracksPerTimecode; ++k) {
      TimecodeTrack& track =
          builder.AddTrack(timecode, sequenceId, kEventsPerTrack, [&cues](Event& event, int i) {
            event.token = "Go";
            event.cueId = cues[static_cast<std::size_t>(i) % cues.size()].id;
          });
      track.name = "Track " + std::to_string(k + 1);
    }
  }
  ShowProject show = builder.Finish();
  show.EnsureDefaults();
  SetActiveTimecode(show, show.timecodes[0].id);
  return show;
}

LoadedExtension& Loaded() {
  static LoadedExtension loaded(BuildShow(), 79);
  return loaded;
}

// Selects the first `count` events (or tracks) of the show, in model order.
void Select(MainWindow& window, SelectionEntityKind kind, int count) {
  ShowProject& model = window.Model();
  model.selection.Clear(SelectionEntityKind::kEvent);
  model.selection.Clear(SelectionEntityKind::kTrack);
  SelectionIdSet ids;
  std::string primary;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (kind == SelectionEntityKind::kTrack) {
        if (static_cast<int>(ids.size()) < count) ids.insert(track.id);
        continue;
      }
      for (const Event& event : track.events) {
        if (static_cast<int>(ids.size()) < count) ids.insert(event.id);
      }
    }
  }
  primary = ids.empty() ? std::string() : *ids.begin();
  model.selection.SetSelection(kind, std::move(ids), primary, primary);
}

void BM_RuntimeStateSelectedEvents(benchmark::State& state) {
  LoadedExtension& loaded = Loaded();
  if (!loaded.Ready()) {
    state.SkipWithError(loaded.Why().c_str());
    return;
  }
  Select(loaded.Window(), SelectionEntityKind::kEvent, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(loaded.Window().BuildRibbonRuntimeState());
}
BENCHMARK(BM_RuntimeStateSelectedEvents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RuntimeStateSelectedTracks(benchmark::State& state) {
  LoadedExtension& loaded = Loaded();
  if (!loaded.Ready()) {
    state.SkipWithError(loaded.Why().c_str());
    return;
  }
  Select(loaded.Window(), SelectionEntityKind::kTrack, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(loaded.Window().BuildRibbonRuntimeState());
}
BENCHMARK(BM_RuntimeStateSelectedTracks)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The ribbon work as every paint did it before paints kept anything: the state, then both
// presentations built outside any read scope.
void BM_PaintRibbonWorkBuiltEachTime(benchmark::State& state) {
  LoadedExtension& loaded = Loaded();
  if (!loaded.Ready()) {
    state.SkipWithError(loaded.Why().c_str());
    return;
  }
  MainWindow& window = loaded.Window();
  Select(window, SelectionEntityKind::kEvent, static_cast<int>(state.range(0)));
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  const std::vector<ui::ReaperTrackOption> tracks;
  for (auto _ : state) {
    const RibbonRuntimeState runtime = window.BuildRibbonRuntimeState();
    benchmark::DoNotOptimize(BuildRibbonPresentation(window.Model(), window.RibbonTools(), runtime,
                                                     ui::TableView::kEvents, RibbonHost::kMain,
                                                     colors, "", tracks));
    benchmark::DoNotOptimize(BuildRibbonPresentation(window.Model(), window.RibbonTools(), runtime,
                                                     ui::TableView::kCues, RibbonHost::kSide,
                                                     colors, "", tracks));
  }
}
BENCHMARK(BM_PaintRibbonWorkBuiltEachTime)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What one paint does for the ribbons: the state once, then the presentation of each ribbon, the
// last ones again while nothing they read moved.
void BM_PaintRibbonWork(benchmark::State& state) {
  LoadedExtension& loaded = Loaded();
  if (!loaded.Ready()) {
    state.SkipWithError(loaded.Why().c_str());
    return;
  }
  MainWindow& window = loaded.Window();
  Select(window, SelectionEntityKind::kEvent, static_cast<int>(state.range(0)));
  for (auto _ : state) window.UpdateRibbonPresentations();
}
BENCHMARK(BM_PaintRibbonWork)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same for the first paint after an edit: the model's revision moved, so both presentations
// and the indexes of the whole model are built again.
void BM_PaintRibbonWorkAfterEdit(benchmark::State& state) {
  LoadedExtension& loaded = Loaded();
  if (!loaded.Ready()) {
    state.SkipWithError(loaded.Why().c_str());
    return;
  }
  MainWindow& window = loaded.Window();
  Select(window, SelectionEntityKind::kEvent, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    window.MarkModelChangedForPaint();
    window.UpdateRibbonPresentations();
  }
}
BENCHMARK(BM_PaintRibbonWorkAfterEdit)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vlt3
