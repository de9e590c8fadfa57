#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench_show.h"
#include "model/native_mirror.h"

namespace vlt3 {
namespace {

// Four timecodes of 1000 s, each holding `eventsPerTimecode` events on ten tracks.
ShowProject BuildShow(int eventsPerTimecode) {
  BenchShowBuilder show;
  for (int t = 0; t < 4; ++t) {
    Timecode& timecode = show.AddTimecode(1000.0 * t, 1000.0 * t + 990.0);
    for (int k = 0; k < 10; ++k) {
      show.AddTrack(timecode, {}, eventsPerTimecode / 10, [](Event& event, int e) {
        event.positionSeconds = (e * 9973 % 98000) / 100.0;
        event.token = "Go";
      });
    }
  }
  return show.Finish();
}

// What REAPER would report: markers and regions spread over the four timecodes, about 0.4 s
// apart. Short regions (0.1-0.25 s) leave gaps between them; long ones (2-7 s) chain every entry
// into one interval component, so every timecode attaches all of them (the worst case).
std::vector<NativeMarkerRegion> ObservedEntries(int count, bool chained = false) {
  std::vector<NativeMarkerRegion> entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    NativeMarkerRegion& entry = entries.emplace_back();
    entry.guid = "{" + std::to_string(100000 + i) + "}";
    entry.name = "Part " + std::to_string(i);
    entry.startSeconds = (i * 7919 % 395000) / 100.0;
    entry.kind = i % 4 == 0 ? NativeMarkerRegionKind::kMarker : NativeMarkerRegionKind::kRegion;
    const double length = chained ? 2.0 + (i % 6) : 0.1 + 0.05 * (i % 4);
    entry.endSeconds =
        entry.startSeconds + (entry.kind == NativeMarkerRegionKind::kRegion ? length : 0.0);
    entry.displayNumber = i;
  }
  return entries;
}

// Arguments: the entry count and whether the layout is chained.
void BM_ReconcileNewEntries(benchmark::State& state) {
  const ShowProject base = BuildShow(1000);
  const std::vector<NativeMarkerRegion> observed =
      ObservedEntries(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    ShowProject project = base;
    state.ResumeTiming();
    benchmark::DoNotOptimize(ReconcileNativeMarkerRegions(project, observed));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReconcileNewEntries)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// Arguments: the entry count, whether the layout is chained, and the events per timecode.
void BM_ReconcileUnchanged(benchmark::State& state) {
  ShowProject project = BuildShow(static_cast<int>(state.range(2)));
  const std::vector<NativeMarkerRegion> observed =
      ObservedEntries(static_cast<int>(state.range(0)));
  ReconcileNativeMarkerRegions(project, observed);
  for (auto _ : state) {
    const auto result = ReconcileNativeMarkerRegions(project, observed);
    if (result.changed) {
      state.SkipWithError("a repeated reconcile changed the model");
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 10x the events under the same entries should cost about the same.
BENCHMARK(BM_ReconcileUnchanged)
    ->Args({10000, 0, 1000})
    ->Args({10000, 1, 1000})
    ->Args({1000, 0, 1000})
    ->Args({1000, 0, 10000})
    ->Unit(benchmark::kMillisecond);

// The floor under any reconcile that checks every event: a bare walk over the same shows reading
// each event's position and the size of its stored region id, the two lines a reconcile with
// nothing changed must read. The argument is the events per timecode, as above.
void BM_EventWalkFloor(benchmark::State& state) {
  ShowProject project = BuildShow(static_cast<int>(state.range(0)));
  ReconcileNativeMarkerRegions(project, ObservedEntries(1000));
  for (auto _ : state) {
    double positions = 0.0;
    std::size_t idSizes = 0;
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          positions += event.positionSeconds;
          idSizes += event.nativeRegionId.size();
        }
      }
    }
    benchmark::DoNotOptimize(positions);
    benchmark::DoNotOptimize(idSizes);
  }
}
BENCHMARK(BM_EventWalkFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One new entry beside 1,000 known ones needs a fresh id; the argument is the events per
// timecode, so 10x the events against 1x shows what the id search costs.
void BM_ReconcileOneNewEntry(benchmark::State& state) {
  ShowProject base = BuildShow(static_cast<int>(state.range(0)));
  std::vector<NativeMarkerRegion> observed = ObservedEntries(1001);
  const NativeMarkerRegion added = observed.back();
  observed.pop_back();
  ReconcileNativeMarkerRegions(base, observed);
  observed.push_back(added);
  for (auto _ : state) {
    state.PauseTiming();
    ShowProject project = base;
    state.ResumeTiming();
    const auto result = ReconcileNativeMarkerRegions(project, observed);
    if (!result.changed) {
      state.SkipWithError("the new entry was not taken in");
    }
    state.PauseTiming();
    project = ShowProject();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReconcileOneNewEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every event resolved from scratch (no stored region) against the attached regions.
void BM_RefreshMembershipsCold(benchmark::State& state) {
  ShowProject project = BuildShow(static_cast<int>(state.range(0)) / 4);
  ReconcileNativeMarkerRegions(project, ObservedEntries(2000, true));
  for (auto _ : state) {
    state.PauseTiming();
    for (Timecode& timecode : project.timecodes) {
      for (TimecodeTrack& track : timecode.tracks) {
        for (Event& event : track.events) {
          event.nativeRegionId.clear();
        }
      }
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(RefreshEventNativeRegionMemberships(project));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshMembershipsCold)->Arg(50000)->Unit(benchmark::kMillisecond);

// The common case after an edit: every stored region still holds.
void BM_RefreshMembershipsSteady(benchmark::State& state) {
  ShowProject project = BuildShow(static_cast<int>(state.range(0)) / 4);
  ReconcileNativeMarkerRegions(project, ObservedEntries(2000, true));
  for (auto _ : state) {
    benchmark::DoNotOptimize(RefreshEventNativeRegionMemberships(project));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshMembershipsSteady)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
