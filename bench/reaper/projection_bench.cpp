// The event projection through the simulated REAPER: the first reconcile into an empty
// project, a reconcile with nothing to do, and one after 1% of the events changed. Each runs
// at 1,000 and 10,000 events side by side, with REAPER's marker and lane calls counted per
// pass; the host's marker lookups are indexed, so the times measure the projection.
#include <benchmark/benchmark.h>

#include <string>

#include "host/reaper_host.h"
#include "model/active_entities.h"
#include "model/show_project.h"
#include "reaper/event_projection.h"
#include "reaper/native_markers.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 2;
constexpr int kTracksPerTimecode = 8;

// Two timecodes of eight tracks, each track on a sequence of its own, events spread evenly.
ShowProject BuildShow(int eventCount) {
  ShowProject model = ShowProject::CreateEmpty();
  model.EnsureDefaults();
  // The division rounds down, so 1,000 events give 62 per track and 992 in all, while 10,000 give
  // 625 and come out exact. Below 16 the tracks stay empty and the division by perTrack is never
  // reached.
  const int perTrack = eventCount / (kTimecodes * kTracksPerTimecode);
  int next = 1;
  // One counter serves every kind of entity, so no number occurs twice: the first ids are tc-1,
  // seq-2, cue-3 to cue-10, trk-11 and ev-12.
  auto id = [&next](const char* prefix) { return prefix + std::to_string(next++); };
  for (int t = 0; t < kTimecodes; ++t) {
    Timecode& timecode = model.timecodes.emplace_back();
    timecode.id = id("tc-");
    timecode.name = "Song " + std::to_string(t + 1);
    timecode.offsetSeconds = t * 4000.0;
    timecode.endSeconds = timecode.offsetSeconds + 4000.0;
    for (int k = 0; k < kTracksPerTimecode; ++k) {
      // timecode, sequence and track refer to elements of growing containers. Each is used only
      // until the next emplace_back on its own container, which could move the element.
      Sequence& sequence = model.sequences.emplace_back();
      sequence.id = id("seq-");
      for (int c = 0; c < 8; ++c) {
        Cue& cue = sequence.cues.emplace_back();
        cue.id = id("cue-");
        cue.number = c + 1;
      }
      TimecodeTrack& track = timecode.tracks.emplace_back();
      track.id = id("trk-");
      track.name = "Track " + std::to_string(k + 1);
      track.sequenceId = sequence.id;
      // Multiplication binds tighter than &, so the mask trims the product to 24 bits. The eighth
      // track's 0x810180 still fits.
      track.color = 0x102030 * (k + 1) & 0xFFFFFF;
      for (int e = 0; e < perTrack; ++e) {
        Event& event = track.events.emplace_back();
        event.id = id("ev-");
        // At 10,000 events the spacing is 3900 / 625 = 6.24 s, so the last one falls near 3,895 s,
        // within the timecode's 4,000 s. The k * 0.01 term shifts each track by 10 ms, which keeps
        // events of different tracks apart.
        event.positionSeconds = 1.0 + e * (3900.0 / perTrack) + k * 0.01;
        event.token = "Go";
      }
    }
  }
  SetActiveTimecode(model, model.timecodes[0].id);
  // Hands on the first unused number, above every id given out here: 1,155 at 1,000 events.
  model.next_generated_id = static_cast<std::uint64_t>(next);
  return model;
}

// Times, tokens and one disabled state, spread over the show: 1% of the events.
void ChangeOnePercent(ShowProject& model) {
  int seen = 0;
  int changed = 0;
  for (Timecode& timecode : model.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      for (Event& event : track.events) {
        // seen also counts the skipped events and runs on across tracks and timecodes. Of 992
        // events, numbers 0, 100 and so on to 900 are changed: one is disabled, five get a new
        // token and four move by 0.25 s.
        if (seen++ % 100 != 0) continue;
        if (changed == 0) {
          event.state = EntityState::kDisabled;
        } else if (changed % 2 == 0) {
          event.positionSeconds += 0.25;
        } else {
          event.token = "Goto";
        }
        ++changed;
      }
    }
  }
}

// Binds REAPER's API functions to its own simulated host. host_ is built before the constructor
// body uses it and destroyed after the destructor body has unbound it, so the binding does not
// outlast the host.
class ProjectionHost {
 public:
  ProjectionHost() { reaper::InitAPI(host_.Info()); }
  ~ProjectionHost() { reaper::InitAPI(nullptr); }
  host::Host& Host() { return host_; }
  void FreshProject() { host_.NewProject(); }

 private:
  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 11}};
};

// Counts and result come from the last iteration alone, as the callers reset the counts before
// each timed pass and overwrite both after it.
void Report(benchmark::State& state, const host::Host::MarkerLaneCalls& calls,
            const reaper::EventNativeProjectionResult& result) {
  state.counters["marker_reads"] = calls.markerReads;
  state.counters["marker_writes"] = calls.markerWrites;
  state.counters["marker_creations"] = calls.markerCreations;
  state.counters["marker_deletions"] = calls.markerDeletions;
  state.counters["lane_reads"] = calls.laneReads;
  state.counters["lane_writes"] = calls.laneWrites;
  state.counters["lane_creations"] = calls.laneCreations;
  state.counters["refresh_brackets"] = calls.refreshBrackets;
  state.counters["redraws"] = calls.redraws;
  if (!result.status.empty()) state.SkipWithError(result.status.c_str());
}

void BM_ReconcileIntoEmptyProject(benchmark::State& state) {
  ProjectionHost host;
  const ShowProject show = BuildShow(static_cast<int>(state.range(0)));
  host::Host::MarkerLaneCalls calls;
  reaper::EventNativeProjectionResult result;
  for (auto _ : state) {
    state.PauseTiming();
    // Every pass gets an empty project and an untouched copy of the show, so nothing one pass
    // writes can reach the next.
    host.FreshProject();
    ShowProject model = show;
    host.Host().ResetCallCounts();
    state.ResumeTiming();
    result = reaper::ReconcileEventNativeProjection(model, {}, {});
    state.PauseTiming();
    calls = host.Host().MarkerLaneCallCounts();
    state.ResumeTiming();
  }
  Report(state, calls, result);
}

void BM_ReconcileNothingChanged(benchmark::State& state) {
  ProjectionHost host;
  host.FreshProject();
  ShowProject model = BuildShow(static_cast<int>(state.range(0)));
  // Projects the whole show before the timing starts, so the passes in the loop find everything in
  // place.
  reaper::ReconcileEventNativeProjection(model, {}, {});
  host::Host::MarkerLaneCalls calls;
  reaper::EventNativeProjectionResult result;
  for (auto _ : state) {
    state.PauseTiming();
    host.Host().ResetCallCounts();
    state.ResumeTiming();
    result = reaper::ReconcileEventNativeProjection(model, {}, {});
    state.PauseTiming();
    calls = host.Host().MarkerLaneCallCounts();
    state.ResumeTiming();
  }
  if (result.changed) state.SkipWithError("a pass with nothing to do changed something");
  Report(state, calls, result);
}

void BM_ReconcileAfterOnePercentChanged(benchmark::State& state) {
  ProjectionHost host;
  const ShowProject show = BuildShow(static_cast<int>(state.range(0)));
  host::Host::MarkerLaneCalls calls;
  reaper::EventNativeProjectionResult result;
  for (auto _ : state) {
    state.PauseTiming();
    host.FreshProject();
    ShowProject model = show;
    // This untimed full pass sets the baseline. The counts are reset only after it, or its marker
    // creations would show up in the figures.
    reaper::ReconcileEventNativeProjection(model, {}, {});
    ChangeOnePercent(model);
    host.Host().ResetCallCounts();
    state.ResumeTiming();
    result = reaper::ReconcileEventNativeProjection(model, {}, {});
    state.PauseTiming();
    calls = host.Host().MarkerLaneCallCounts();
    state.ResumeTiming();
  }
  Report(state, calls, result);
}

// The host's share of a pass: one complete reading of REAPER's markers, as every pass starts.
void BM_ReadAllMarkers(benchmark::State& state) {
  ProjectionHost host;
  host.FreshProject();
  ShowProject model = BuildShow(static_cast<int>(state.range(0)));
  // The markers must exist before they can be read. The loop changes nothing, so each reading
  // covers the same ones.
  reaper::ReconcileEventNativeProjection(model, {}, {});
  for (auto _ : state) {
    benchmark::DoNotOptimize(reaper::EnumerateNativeMarkerRegions());
  }
}

// The model's share: the desired projection with its lanes, no REAPER call.
void BM_BuildDesiredProjection(benchmark::State& state) {
  const ShowProject model = BuildShow(static_cast<int>(state.range(0)));
  // front() needs at least one profile in the model. The copy is taken outside the loop and stays
  // untimed.
  const DisplayProfile profile = model.display_profiles.front();
  for (auto _ : state) {
    benchmark::DoNotOptimize(reaper::BuildDesiredEventNativeProjection(model, profile, 0.0));
  }
}

BENCHMARK(BM_BuildDesiredProjection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllMarkers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReconcileIntoEmptyProject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReconcileNothingChanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReconcileAfterOnePercentChanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
