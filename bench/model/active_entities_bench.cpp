#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_show.h"
#include "model/active_entities.h"
#include "model/visible_events.h"

namespace vlt3 {
namespace {

// One timecode whose only track holds `count` events on a sequence of 100 cues; every tenth event
// names its cue, the others follow the chain.
ShowProject BuildLongTrack(int count) {
  BenchShowBuilder show;
  show.AddSequences(1, 100);
  const Sequence& sequence = show.Project().sequences[0];
  Timecode& timecode = show.AddTimecode(0.0, count + 10.0);
  show.AddTrack(timecode, sequence.id, count, [&](Event& event, int e) {
    event.token = e % 3 == 0 ? "Top" : "Go";
    if (e % 10 == 1) {
      event.cueId = sequence.cues[e % 100].id;
    }
  });
  return show.Finish();
}

void BM_SelectAllEventsOfTrack(benchmark::State& state) {
  ShowProject project = BuildLongTrack(static_cast<int>(state.range(0)));
  const TimecodeTrack& track = project.timecodes[0].tracks[0];
  std::vector<EventSelectionEntry> entries;
  for (const Event& event : track.events) {
    entries.push_back({track.id, event.id});
  }
  for (auto _ : state) {
    SelectEventsFromEntries(project, entries, entries.back().eventId);
  }
  if (project.selection.SelectedIds(SelectionEntityKind::kCue).size() != 100) {
    state.SkipWithError("the cascade did not select every active cue");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 10x the events against 1x gives the scaling.
BENCHMARK(BM_SelectAllEventsOfTrack)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// The same command on a model that has not indexed its events yet, as after each edit: a fresh
// copy of the show every time, made (and the previous one freed) while the clock is stopped.
void BM_SelectAllEventsOfTrackCold(benchmark::State& state) {
  const ShowProject project = BuildLongTrack(static_cast<int>(state.range(0)));
  const TimecodeTrack& track = project.timecodes[0].tracks[0];
  std::vector<EventSelectionEntry> entries;
  for (const Event& event : track.events) {
    entries.push_back({track.id, event.id});
  }
  RunOnFreshCopies(state, project, [&](ShowProject& fresh) {
    SelectEventsFromEntries(fresh, entries, entries.back().eventId);
  });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectAllEventsOfTrackCold)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// One click on the last event of a long track.
void BM_SelectSingleEventOnLongTrack(benchmark::State& state) {
  ShowProject project = BuildLongTrack(static_cast<int>(state.range(0)));
  const TimecodeTrack& track = project.timecodes[0].tracks[0];
  const EventSelectionEntry last = {track.id, track.events.back().id};
  for (auto _ : state) {
    SelectSingleEvent(project, last);
  }
}
BENCHMARK(BM_SelectSingleEventOnLongTrack)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
