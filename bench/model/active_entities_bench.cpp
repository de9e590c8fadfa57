#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/visible_events.h"

namespace vlt3 {
namespace {

// One timecode whose track "track-1" holds `count` events on a sequence of 100 cues; every tenth
// event names its cue, the others follow the chain.
ShowProject BuildLongTrack(int count) {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence& sequence = project.sequences.emplace_back();
  sequence.id = "seq-1";
  for (int c = 1; c <= 100; ++c) {
    Cue& cue = sequence.cues.emplace_back();
    cue.id = "cue-" + std::to_string(c + 1);
    cue.number = c;
  }
  Timecode& timecode = project.timecodes.emplace_back();
  timecode.id = "tc-1";
  timecode.endSeconds = count + 10.0;
  TimecodeTrack& track = timecode.tracks.emplace_back();
  track.id = "track-1";
  track.sequenceId = "seq-1";
  for (int e = 0; e < count; ++e) {
    Event& event = track.events.emplace_back();
    event.id = "evt-" + std::to_string(e + 1000);
    event.positionSeconds = e;
    event.token = e % 3 == 0 ? "Top" : "Go";
    if (e % 10 == 1) {
      event.cueId = "cue-" + std::to_string(e % 100 + 2);
    }
  }
  return project;
}

void BM_SelectAllEventsOfTrack(benchmark::State& state) {
  ShowProject project = BuildLongTrack(static_cast<int>(state.range(0)));
  std::vector<EventSelectionEntry> entries;
  for (const Event& event : project.timecodes[0].tracks[0].events) {
    entries.push_back({"track-1", event.id});
  }
  for (auto _ : state) {
    SelectEventsFromEntries(project, entries, entries.back().eventId);
  }
  if (project.selection.SelectedIds(SelectionEntityKind::kCue).size() != 100) {
    state.SkipWithError("the cascade did not select every active cue");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectAllEventsOfTrack)->Arg(10000)->Unit(benchmark::kMillisecond);

// One click on the last event of a long track.
void BM_SelectSingleEventOnLongTrack(benchmark::State& state) {
  ShowProject project = BuildLongTrack(static_cast<int>(state.range(0)));
  const EventSelectionEntry last = {"track-1", project.timecodes[0].tracks[0].events.back().id};
  for (auto _ : state) {
    SelectSingleEvent(project, last);
  }
}
BENCHMARK(BM_SelectSingleEventOnLongTrack)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
