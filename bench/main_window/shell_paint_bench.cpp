// One full paint of the main window at 1920 x 1080 in the simulated REAPER host: both ribbons,
// the events table and the cue table full of rows, 1,000 selected events, the navigator and the
// status bar, on shows of 20,000 and 200,000 events. The paint should stay within half a 60 Hz
// frame (8.3 ms) and grow far slower than the show: 10x the events in at most 1.5x the time.
// Counter: REAPER track calls per paint (0 while no track changes).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "loaded_extension.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "main_window/swell_attached_entry.h"
#include "model/active_entities.h"
#include "model/bench_show.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

constexpr int kTracks = 16;
constexpr int kSelectedEvents = 1000;

ShowProject BuildShow(int events) {
  BenchShowBuilder builder;
  builder.AddSequences(kTracks, 100);
  Timecode& timecode = builder.AddTimecode(0.0, events + 10.0);
  timecode.name = "Main show";
  const ShowProject& project = builder.Project();
  for (int t = 0; t < kTracks; ++t) {
    const Sequence& sequence = project.sequences[static_cast<std::size_t>(t)];
    TimecodeTrack& track = builder.AddTrack(
        timecode, sequence.id, events / kTracks, [&sequence](Event& event, int index) {
          event.token = "Go";
          event.cueId = sequence.cues[static_cast<std::size_t>(index) % sequence.cues.size()].id;
        });
    track.name = "Track " + std::to_string(t + 1);
  }
  ShowProject show = builder.Finish();
  show.EnsureDefaults();
  SetActiveTimecode(show, show.timecodes[0].id);
  return show;
}

class PaintedShow {
 public:
  explicit PaintedShow(int events) : loaded_(BuildShow(events), 23, 8) {
    if (!loaded_.HasWindow()) return;
    SetWindowPos(Window().GetHwnd(), nullptr, 0, 0, 1920, 1080,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    Host().Windows().Advance(300);
    if (!Ready()) return;
    SelectionIdSet ids;
    std::string primary;
    for (const TimecodeTrack& track : Window().Model().timecodes[0].tracks) {
      for (const Event& event : track.events) {
        if (static_cast<int>(ids.size()) >= kSelectedEvents) break;
        if (primary.empty()) primary = event.id;
        ids.insert({event.id});
      }
    }
    Window().Model().selection.SetSelection(SelectionEntityKind::kEvent, std::move(ids), primary,
                                            primary);
    Paint();
  }
  bool Ready() const { return loaded_.Ready(); }
  host::Host& Host() { return loaded_.Host(); }
  MainWindow& Window() { return loaded_.Window(); }
  std::string Status() const {
    return loaded_.HasWindow() ? "the show did not load: " + loaded_.Why() : "no window";
  }

  void Paint() {
    InvalidateRect(Window().GetHwnd(), nullptr, FALSE);
    Host().Windows().PaintInvalidWindows();
  }

 private:
  LoadedExtension loaded_;
};

void BM_FullShellPaint(benchmark::State& state) {
  PaintedShow show(static_cast<int>(state.range(0)));
  if (!show.Ready()) {
    state.SkipWithError(show.Status().c_str());
    return;
  }
  show.Host().ResetCallCounts();
  std::int64_t paints = 0;
  for (auto _ : state) {
    show.Paint();
    ++paints;
  }
  if (paints > 0) {
    state.counters["track_calls"] = static_cast<double>(show.Host().CallCount("CountTracks") +
                                                        show.Host().CallCount("GetTrack")) /
                                    static_cast<double>(paints);
  }
}
BENCHMARK(BM_FullShellPaint)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The first paint after an edit: the model's revision moved, so what the paint keeps of the
// model (the ribbons, the indexes of every event and of the sequences' cues) is built again.
void BM_FullShellPaintAfterEdit(benchmark::State& state) {
  PaintedShow show(static_cast<int>(state.range(0)));
  if (!show.Ready()) {
    state.SkipWithError(show.Status().c_str());
    return;
  }
  for (auto _ : state) {
    show.Window().MarkModelChangedForPaint();
    show.Paint();
  }
}
BENCHMARK(BM_FullShellPaintAfterEdit)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
