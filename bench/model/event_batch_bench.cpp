// A 50,000-event show: one batch of 1,000 marker edits made in REAPER, and a group move of
// 10,000 events.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_show.h"
#include "model/event_group_moves.h"
#include "model/event_host_edits.h"
#include "model/native_mirror.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 5;
constexpr int kTracksPerTimecode = 10;
constexpr int kEventsPerTrack = 1000;  // 50,000 events, one per second on each track
constexpr int kRegionsPerTimecode = 40;
constexpr int kCuesPerSequence = 500;

// Track k of every timecode plays sequence k, so each sequence is shared by five tracks. The
// events get no cue and the token "Goto", which leaves both the cue edits and the "Go" edits
// something to change.
ShowProject MakeShow() {
  BenchShowBuilder show;
  show.AddSequences(kTracksPerTimecode, kCuesPerSequence);
  for (int t = 0; t < kTimecodes; ++t) {
    // Events run from 0 to 999 s within a timecode, so offsets 2000 s apart keep the timecodes'
    // events from overlapping in project time.
    Timecode& timecode = show.AddTimecode(2000.0 * t, 2000.0 * t + 1100.0);
    for (int r = 0; r < kRegionsPerTimecode; ++r) {
      // Regions of 20 s every 25 s; every fourth of the first half locked.
      TimeRange& range = timecode.ranges.emplace_back();
      range.id = show.NextId("rng-");
      range.startSeconds = 25.0 * r + 3.5;
      range.durationSeconds = 20.0;
      // Locks r = 3, 7, 11, 15 and 19: the first spans 78.5 to 98.5 s, the last ends at 498.5 s,
      // and everything later stays unlocked.
      range.state =
          (r % 4 == 3 && r < kRegionsPerTimecode / 2) ? EntityState::kLocked : EntityState::kNormal;
      // Native regions take project time, hence the added offset, while the ranges above are
      // relative to the timecode. At 30 s long every 25 s, neighbours overlap by 5 s.
      show.AddNativeRegion(timecode, timecode.offsetSeconds + 25.0 * r, 30.0);
    }
    for (int k = 0; k < kTracksPerTimecode; ++k) {
      show.AddTrack(timecode, show.Project().sequences[k].id, kEventsPerTrack,
                    [](Event& event, int) { event.token = "Goto"; });
    }
  }
  ShowProject project = show.Finish();
  // Runs last, once all the events and native regions it relates exist.
  RefreshEventNativeRegionMemberships(project);
  return project;
}

// Edits spread over the whole show: moves by a second, token changes and cue changes.
std::vector<EventHostEdit> MakeEdits(const ShowProject& project, int count) {
  std::vector<EventHostEdit> edits;
  const int total = kTimecodes * kTracksPerTimecode * kEventsPerTrack;
  // With 1,000 edits the step is 50 and the shift at most 30, so n keeps rising and no event is
  // edited twice. The highest n is 49,957, inside the show; a much larger count could run past its
  // end.
  for (int i = 0; i < count; ++i) {
    // Every 50th event, shifted so that some moves land in locked regions.
    const int n = static_cast<int>(static_cast<long long>(i) * total / count) + i % 31;
    // For example, n = 12345 is timecode 1, track 2, event 345.
    const Timecode& timecode = project.timecodes[n / (kTracksPerTimecode * kEventsPerTrack)];
    const int k = n / kEventsPerTrack % kTracksPerTimecode;
    const Event& event = timecode.tracks[k].events[n % kEventsPerTrack];
    EventHostEdit edit{.eventId = event.id};
    switch (i % 3) {
      case 0:
        // The edit carries project time: event 345 of timecode 1 goes to 2000 + 345 + 1 = 2346 s.
        edit.positionSeconds = timecode.offsetSeconds + event.positionSeconds + 1.0;
        break;
      case 1:
        edit.token = "Go";
        break;
      default:
        edit.cueId = project.sequences[k].cues[i % kCuesPerSequence].id;
        break;
    }
    edits.push_back(std::move(edit));
  }
  return edits;
}

void BM_ApplyEventHostEdits(benchmark::State& state) {
  const ShowProject show = MakeShow();
  const std::vector<EventHostEdit> edits = MakeEdits(show, static_cast<int>(state.range(0)));
  std::size_t accepted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The edits hold absolute values, so a second run on the same model would find them already
    // applied.
    ShowProject project = show;
    state.ResumeTiming();
    const EventHostEditBatchResult result = ApplyEventHostEdits(project, edits);
    accepted = result.acceptedEventIds.size();
    benchmark::DoNotOptimize(result.changed);
    state.PauseTiming();
    project = ShowProject();  // freed outside the timing
    state.ResumeTiming();
  }
  state.counters["accepted"] = static_cast<double>(accepted);
}
BENCHMARK(BM_ApplyEventHostEdits)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_MoveEventsByAbsoluteDelta(benchmark::State& state) {
  const ShowProject show = MakeShow();
  SelectionIdSet ids;
  const int count = static_cast<int>(state.range(0));
  for (const Timecode& timecode : show.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        // Starting at 500 s skips every locked range. Each track offers 500 such events, so the
        // first two timecodes supply all 10,000.
        if (static_cast<int>(ids.size()) < count && event.positionSeconds >= 500.0) {
          ids.insert(event.id);
        }
      }
    }
  }
  std::size_t moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ShowProject project = show;
    state.ResumeTiming();
    const EventGroupMoveResult result = MoveEventsByAbsoluteDelta(project, ids, 2.0);
    moved = result.movedEventIds.size();
    benchmark::DoNotOptimize(result.changed);
    state.PauseTiming();
    project = ShowProject();
    state.ResumeTiming();
  }
  state.counters["moved"] = static_cast<double>(moved);
}
BENCHMARK(BM_MoveEventsByAbsoluteDelta)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
