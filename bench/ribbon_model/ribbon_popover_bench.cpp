// The add-events popover (a 100-event series) and the add-cues popover (99 cues) rebuilt as every
// keystroke in them does, on a show of 20,000 events against one of 2,000 (10x the data). A
// rebuild should fit within 2 ms, an eighth of a 60 Hz frame, and grow less than the show.
#include <benchmark/benchmark.h>

#include <string>

#include "../model/bench_show.h"
#include "ribbon_model/ribbon_popover_presentations.h"

namespace vlt3 {
namespace {

constexpr int kTracks = 10;
constexpr int kCuesPerSequence = 2000;

// Each track fires its own sequence with every other event; track 3 and its sequence are chosen.
ShowProject MakeShow(int eventsPerTrack) {
  BenchShowBuilder show;
  show.AddSequences(kTracks, kCuesPerSequence);
  Timecode& timecode = show.AddTimecode(0.0, 100000.0);
  for (int k = 0; k < kTracks; ++k) {
    const Sequence& sequence = show.Project().sequences[k];
    show.AddTrack(timecode, sequence.id, eventsPerTrack, [&](Event& event, int e) {
      event.token = "Go";
      if (e % 2 == 0) event.cueId = sequence.cues[e % kCuesPerSequence].id;
    });
  }
  ShowProject project = show.Finish();
  const TimecodeTrack& track = project.timecodes[0].tracks[3];
  project.selection.SelectTrack(track.id);
  project.selection.SetSingle(SelectionEntityKind::kSequence, track.sequenceId);
  project.selection.SetSingle(SelectionEntityKind::kCue, project.sequences[3].cues[700].id);
  return project;
}

// `events` is the events per track: 2,000 or 200.
void BM_RebuildAddEventsSeries(benchmark::State& state) {
  const ShowProject project = MakeShow(static_cast<int>(state.range(0)));
  ui::RibbonToolState tools;
  tools.addCount = 100;
  tools.addEventsMultiMode = true;
  tools.addEventsIntervalText = "0.5s";
  PopoverPrimitiveState open;
  open.initialValues["add-events.absolute-position-seconds"] = "100.25";
  open.textValues["add-events.multi.start.field"] = "3";  // the keystroke being rebuilt for
  RibbonPopoverPresentation out;
  for (auto _ : state) {
    TryBuildRibbonPopoverPresentation(project, tools, {}, ui::TableView::kEvents, RibbonHost::kMain,
                                      "ribbon.main.events.add", out, &open);
    benchmark::DoNotOptimize(out.items.data());
  }
}
BENCHMARK(BM_RebuildAddEventsSeries)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_RebuildAddCuesSeries(benchmark::State& state) {
  const ShowProject project = MakeShow(static_cast<int>(state.range(0)));
  ui::RibbonToolState tools;
  tools.addCount = 99;
  PopoverPrimitiveState open;
  open.selectedOptions["add-cues.mode"] = "add-cues.multi";
  open.textValues["add-cues.multi.start.field"] = "700.5";
  RibbonPopoverPresentation out;
  for (auto _ : state) {
    TryBuildRibbonPopoverPresentation(project, tools, {}, ui::TableView::kCues, RibbonHost::kSide,
                                      "ribbon.side.cues.add", out, &open);
    benchmark::DoNotOptimize(out.items.data());
  }
}
BENCHMARK(BM_RebuildAddCuesSeries)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vlt3
