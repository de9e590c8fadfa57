// Cue planning on a show of 20,000 events firing sequences of 2,000 cues: what the cursor-driven
// previews ask on every tick, a renumber that rebinds many waiting events, and adding many cues
// between existing ones (a paste).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_show.h"
#include "model/cue_creation.h"
#include "model/cue_numbering.h"
#include "model/cue_presets.h"
#include "model/multi_cue_plans.h"
#include "model/product_identity_index.h"

namespace vlt3 {
namespace {

constexpr int kTracks = 10;
constexpr int kEventsPerTrack = 2000;
constexpr int kCuesPerSequence = 2000;

// Each track fires its own sequence; every other event has no cue of its own (fired by time
// order) and every tenth waits, by hint, for a cue number above the sequence's last.
ShowProject MakeShow() {
  BenchShowBuilder show;
  show.AddSequences(kTracks, kCuesPerSequence);
  Timecode& timecode = show.AddTimecode(0.0, 10000.0);
  for (int k = 0; k < kTracks; ++k) {
    const Sequence& sequence = show.Project().sequences[k];
    show.AddTrack(timecode, sequence.id, kEventsPerTrack, [&](Event& event, int e) {
      event.token = "Go";
      if (e % 10 == 9) {
        event.cue_target_hint = CueTargetHint{sequence.id, kCuesPerSequence + 1.0 + e / 10};
      } else if (e % 2 == 0) {
        event.cueId = sequence.cues[e].id;
      }
    });
  }
  return show.Finish();
}

void BM_ResolveCuePresetAuto(benchmark::State& state) {
  const ShowProject project = MakeShow();
  const std::string trackId = project.timecodes[0].tracks[3].id;
  double position = 0.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResolveCuePresetAuto(project, trackId, position));
    position = position > 1990.0 ? 0.5 : position + 7.0;
  }
}
BENCHMARK(BM_ResolveCuePresetAuto)->Unit(benchmark::kMicrosecond);

void BM_ComputeMultiCuePlanForSequencePositions(benchmark::State& state) {
  const ShowProject project = MakeShow();
  std::vector<double> positions;
  for (int i = 0; i < state.range(0); ++i) {
    positions.push_back(1000.25 + i);
  }
  std::vector<bool> matches;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ComputeMultiCuePlanForSequencePositions(
        project, project.sequences[3].id, positions, CuePresetKind::kAuto,
        CuePresetKind::kStepTenth, matches, std::nullopt, {}));
  }
}
BENCHMARK(BM_ComputeMultiCuePlanForSequencePositions)->Arg(16)->Unit(benchmark::kMicrosecond);

// Moves the last 200 cues of one sequence onto the numbers 200 waiting events ask for.
void BM_RenumberCuesRebindingHints(benchmark::State& state) {
  const ShowProject show = MakeShow();
  const Sequence& sequence = show.sequences[0];
  std::vector<CueRenumberEdit> plan;
  for (int i = 0; i < 200; ++i) {
    const Cue& cue = sequence.cues[kCuesPerSequence - 200 + i];
    plan.push_back({cue.id, kCuesPerSequence + 1.0 + i});
  }
  for (auto _ : state) {
    state.PauseTiming();
    ShowProject project = show;
    ModelMutationContext context(project, nullptr);
    state.ResumeTiming();
    const CueRenumberResult result = RenumberCues(project, context, plan);
    benchmark::DoNotOptimize(result.changed);
    state.PauseTiming();
    project = ShowProject();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RenumberCuesRebindingHints)->Unit(benchmark::kMillisecond);

// Adds the given number of cues, each halfway between two existing ones of the first sequence, as
// a paste of that many cues does.
void BM_AddCuesBetweenExistingOnes(benchmark::State& state) {
  const ShowProject show = MakeShow();
  const std::string sequenceId = show.sequences[0].id;
  std::vector<double> numbers;
  for (int i = 0; i < state.range(0); ++i) {
    numbers.push_back(1.5 + i);
  }
  for (auto _ : state) {
    state.PauseTiming();
    ShowProject project = show;
    ModelMutationContext context(project, BenchProductIds());
    SelectionModel selection;
    state.ResumeTiming();
    const CueMultiAddResult result =
        AddMultipleCuesAtPlannedNumbers(project, context, selection, sequenceId, numbers);
    if (result.addedCueIds.size() != numbers.size()) {
      state.SkipWithError(result.message.c_str());
      break;
    }
    state.PauseTiming();
    project = ShowProject();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddCuesBetweenExistingOnes)->Arg(150)->Arg(1500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
