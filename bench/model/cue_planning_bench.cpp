// Cue planning on a show of 20,000 events firing sequences of 2,000 cues: what the cursor-driven
// previews ask on every tick, and a renumber that rebinds many waiting events.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/cue_numbering.h"
#include "model/cue_presets.h"
#include "model/multi_cue_plans.h"
#include "model/product_identity_index.h"

namespace vlt3 {
namespace {

constexpr int kTracks = 10;
constexpr int kEventsPerTrack = 2000;
constexpr int kCuesPerSequence = 2000;

std::string Id(const char* prefix, int number) { return prefix + std::to_string(number); }

// Each track fires its own sequence; every other event has no cue of its own (fired by time
// order) and every tenth waits, by hint, for a cue number above the sequence's last.
ShowProject MakeShow() {
  ShowProject project = ShowProject::CreateEmpty();
  int next = 1;
  for (int s = 0; s < kTracks; ++s) {
    Sequence& sequence = project.sequences.emplace_back();
    sequence.id = Id("seq-", next++);
    for (int c = 0; c < kCuesPerSequence; ++c) {
      Cue& cue = sequence.cues.emplace_back();
      cue.id = Id("cue-", next++);
      cue.number = c + 1;
    }
  }
  Timecode& timecode = project.timecodes.emplace_back();
  timecode.id = Id("tc-", next++);
  timecode.endSeconds = 10000.0;
  for (int k = 0; k < kTracks; ++k) {
    TimecodeTrack& track = timecode.tracks.emplace_back();
    track.id = Id("track-", next++);
    track.sequenceId = project.sequences[k].id;
    for (int e = 0; e < kEventsPerTrack; ++e) {
      Event& event = track.events.emplace_back();
      event.id = Id("evt-", next++);
      event.positionSeconds = e;
      event.token = "Go";
      if (e % 10 == 9) {
        event.cue_target_hint = CueTargetHint{track.sequenceId, kCuesPerSequence + 1.0 + e / 10};
      } else if (e % 2 == 0) {
        event.cueId = project.sequences[k].cues[e].id;
      }
    }
  }
  project.next_generated_id = next;
  return project;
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

}  // namespace
}  // namespace vlt3
