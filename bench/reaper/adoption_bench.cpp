// Adoption of marker edits made in REAPER, through the simulated REAPER: a pass that finds
// nothing changed, and one after 1% of the projection markers were dragged. Each runs at 1,000
// and 10,000 projected events side by side, once reading REAPER's markers itself and once handed
// the list a model load reads.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../model/bench_show.h"
#include "host/reaper_host.h"
#include "model/active_entities.h"
#include "reaper/native_markers.h"
#include "reaper/projection_adoption.h"
#include "reaper/projection_reconcile.h"
#include "reaper/reaper_api.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 2;
constexpr int kTracksPerTimecode = 8;
constexpr int kCuesPerSequence = 16;

// Two timecodes of eight tracks, each on a sequence of its own; every fourth event fires a cue
// of its own, the others the next one in time, so the marker texts carry cue numbers and names.
ShowProject BuildShow(int eventCount) {
  BenchShowBuilder builder;
  builder.AddSequences(kTimecodes * kTracksPerTimecode, kCuesPerSequence);
  const int perTrack = eventCount / (kTimecodes * kTracksPerTimecode);
  const double spacing = 3900.0 / perTrack;
  int sequence = 0;
  for (int t = 0; t < kTimecodes; ++t) {
    Timecode& timecode = builder.AddTimecode(t * 4000.0, t * 4000.0 + 4000.0);
    timecode.name = "Song " + std::to_string(t + 1);
    for (int k = 0; k < kTracksPerTimecode; ++k, ++sequence) {
      Sequence& cues = builder.Project().sequences[static_cast<size_t>(sequence)];
      for (Cue& cue : cues.cues) cue.name = "Look " + cue.id;
      TimecodeTrack& track =
          builder.AddTrack(timecode, cues.id, perTrack, [&](Event& event, int index) {
            event.positionSeconds = 1.0 + index * spacing + k * 0.01;
            event.token = index % 4 == 0 ? "Goto" : "Go";
            if (index % 4 == 0) {
              event.cueId = cues.cues[static_cast<size_t>(index / 4 % kCuesPerSequence)].id;
            }
          });
      track.name = "Track " + std::to_string(k + 1);
    }
  }
  ShowProject model = builder.Finish();
  model.EnsureDefaults();
  SetActiveTimecode(model, model.timecodes[0].id);
  return model;
}

class AdoptionHost {
 public:
  explicit AdoptionHost(int eventCount) {
    reaper::InitAPI(host_.Info());
    host_.NewProject();
    model_ = BuildShow(eventCount);
    status_ = reaper::ReconcileEventNativeProjection(model_, {}, {}).status;
  }
  ~AdoptionHost() { reaper::InitAPI(nullptr); }
  const ShowProject& Model() const { return model_; }
  const std::string& Status() const { return status_; }

  // Drags every hundredth projection marker half a second later.
  int MoveOnePercent() {
    host::HostProject& project = *host_.CurrentProject();
    std::vector<host::HostMarker*> markers = project.markers;
    int moved = 0;
    for (size_t i = 0; i < markers.size(); i += 100) {
      markers[i]->start += 0.5;
      markers[i]->end = markers[i]->start;
      project.RepositionMarker(markers[i]);
      ++moved;
    }
    return moved;
  }

 private:
  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 13}};
  ShowProject model_;
  std::string status_;
};

// `throughHost`: the pass reads REAPER's markers itself; otherwise it is handed the list the
// model load would have read, and only the adoption is timed.
void Run(benchmark::State& state, bool moveOnePercent, bool throughHost) {
  AdoptionHost host(static_cast<int>(state.range(0)));
  if (!host.Status().empty()) {
    state.SkipWithError(host.Status().c_str());
    return;
  }
  const int expectedMoves = moveOnePercent ? host.MoveOnePercent() : 0;
  bool allRead = false;
  const std::vector<reaper::NativeMarkerRegionProperties> observed =
      reaper::EnumerateNativeMarkerRegions(&allRead);
  reaper::EventNativeProjectionAdoptionResult result;
  for (auto _ : state) {
    state.PauseTiming();
    ShowProject model = host.Model();
    state.ResumeTiming();
    result = throughHost ? reaper::AdoptEventNativeProjectionMarkerMoves(model)
                         : reaper::AdoptEventNativeProjectionMarkerMoves(model, observed, allRead);
    state.PauseTiming();
    model = ShowProject{};  // freed outside the timing
    state.ResumeTiming();
  }
  state.counters["moved"] = static_cast<double>(result.movedEventIds.size());
  if (static_cast<int>(result.movedEventIds.size()) != expectedMoves ||
      !result.deletedEventIds.empty() || !result.rejectedTextEditEventIds.empty() ||
      !result.status.empty() != moveOnePercent) {
    state.SkipWithError("the adoption did not find exactly the dragged markers");
  }
}

void BM_AdoptNothingChanged(benchmark::State& state) { Run(state, false, true); }
void BM_AdoptOnePercentMoved(benchmark::State& state) { Run(state, true, true); }
void BM_AdoptListNothingChanged(benchmark::State& state) { Run(state, false, false); }
void BM_AdoptListOnePercentMoved(benchmark::State& state) { Run(state, true, false); }

BENCHMARK(BM_AdoptNothingChanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdoptOnePercentMoved)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdoptListNothingChanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdoptListOnePercentMoved)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
