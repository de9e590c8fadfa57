// A show of 50,000 events, 2,000 cues and 500 native regions: duplicating a 10,000-event track,
// deleting the timecode that holds it, and selecting every event with the selection cascade.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_show.h"
#include "model/active_entities.h"
#include "model/native_mirror.h"
#include "model/structure_deletion.h"
#include "model/structure_duplication.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 5;
constexpr int kTracksPerTimecode = 5;
constexpr int kLongTrackEvents = 10000;
constexpr int kOtherTrackEvents = 1667;  // 24 tracks: 40,008 events beside the long one
constexpr int kSequences = 10;
constexpr int kCuesPerSequence = 200;
constexpr int kRegionsPerTimecode = 100;

// The long track (the first of the first timecode) holds `longTrackEvents`, every other track
// `otherTrackEvents`.
ShowProject MakeShow(int longTrackEvents, int otherTrackEvents) {
  BenchShowBuilder show;
  show.AddSequences(kSequences, kCuesPerSequence);
  for (int t = 0; t < kTimecodes; ++t) {
    Timecode& timecode = show.AddTimecode(20000.0 * t, 20000.0 * t + longTrackEvents + 100.0);
    for (int r = 0; r < kRegionsPerTimecode; ++r) {
      show.AddNativeRegion(timecode, timecode.offsetSeconds + 100.0 * r, 60.0);
    }
    for (int k = 0; k < kTracksPerTimecode; ++k) {
      const Sequence& sequence =
          show.Project().sequences[(t * kTracksPerTimecode + k) % kSequences];
      const int count = (t == 0 && k == 0) ? longTrackEvents : otherTrackEvents;
      show.AddTrack(timecode, sequence.id, count, [&](Event& event, int e) {
        event.token = "Goto";
        if (e % 5 == 0) {
          event.cueId = sequence.cues[(e / 5) % kCuesPerSequence].id;
        }
      });
    }
  }
  ShowProject project = show.Finish();
  RefreshEventNativeRegionMemberships(project);
  return project;
}

const ShowProject& Show() {
  static const ShowProject show = MakeShow(kLongTrackEvents, kOtherTrackEvents);
  return show;
}

// A copy of the show with its index.
struct FreshShow {
  ShowProject project = Show();
  ModelMutationContext context{project, BenchProductIds()};
};

// Times `run` on a fresh copy of the show and its index; making the copy and destroying the
// previous one happen while the clock is stopped. `run` returns an error text, empty on success.
template <typename Run>
void RunOnFreshShow(benchmark::State& state, Run run) {
  std::unique_ptr<FreshShow> fresh;
  for (auto _ : state) {
    state.PauseTiming();
    fresh.reset();
    fresh = std::make_unique<FreshShow>();
    state.ResumeTiming();
    if (const std::string error = run(fresh->project, fresh->context); !error.empty()) {
      state.SkipWithError(error.c_str());
    }
  }
}

void BM_DuplicateLongTrack(benchmark::State& state) {
  const std::string trackId = Show().timecodes[0].tracks[0].id;
  RunOnFreshShow(state, [&](ShowProject& project, ModelMutationContext& context) {
    const TrackDuplicateResult result =
        DuplicateSelectedTracks(project, context, project.selection, {trackId});
    return result.status == "Duplicated track" ? std::string() : result.status;
  });
  state.SetItemsProcessed(state.iterations() * kLongTrackEvents);
}
BENCHMARK(BM_DuplicateLongTrack)->Unit(benchmark::kMillisecond);

void BM_DuplicateTimecodeWithLongTrack(benchmark::State& state) {
  const std::string timecodeId = Show().timecodes[0].id;
  RunOnFreshShow(state, [&](ShowProject& project, ModelMutationContext& context) {
    project.selection.SetSingle(SelectionEntityKind::kTimecode, timecodeId);
    const TimecodeDuplicateResult result =
        DuplicateSelectedTimecodes(project, context, project.selection);
    return result.status == "Duplicated timecode" ? std::string() : result.status;
  });
}
BENCHMARK(BM_DuplicateTimecodeWithLongTrack)->Unit(benchmark::kMillisecond);

void BM_DeleteTimecodeWithLongTrack(benchmark::State& state) {
  const std::string timecodeId = Show().timecodes[0].id;
  RunOnFreshShow(state, [&](ShowProject& project, ModelMutationContext& context) {
    project.selection.SetSingle(SelectionEntityKind::kTimecode, timecodeId);
    const TimecodeDeleteResult result =
        DeleteSelectedTimecodes(project, context, project.selection);
    return (result.changed && !result.failed) ? std::string() : result.status;
  });
}
BENCHMARK(BM_DeleteTimecodeWithLongTrack)->Unit(benchmark::kMillisecond);

void SelectEveryEventWithCascade(benchmark::State& state, ShowProject project) {
  std::vector<EventSelectionEntry> entries;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        entries.push_back({track.id, event.id});
      }
    }
  }
  for (auto _ : state) {
    SelectEventsFromEntries(project, entries, entries.front().eventId);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(entries.size()));
}

void BM_SelectAllEventsWithCascade(benchmark::State& state) {
  SelectEveryEventWithCascade(state, Show());
}
BENCHMARK(BM_SelectAllEventsWithCascade)->Unit(benchmark::kMillisecond);

// The same shape with the events spread evenly over the 25 tracks; the argument is the total.
void BM_SelectAllEventsWithCascadeScaled(benchmark::State& state) {
  const int perTrack = static_cast<int>(state.range(0)) / (kTimecodes * kTracksPerTimecode);
  SelectEveryEventWithCascade(state, MakeShow(perTrack, perTrack));
}
BENCHMARK(BM_SelectAllEventsWithCascadeScaled)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
