// Both ribbon presentations of one paint (the main events view and the side cues view) on a show
// of 20,000 events and 5,000 cues, with 1,000 and with 10,000 events and cues selected. The
// figures: the 10x selection against the 1x one (at most 12x), and the 10x paint against a
// quarter of a 60 Hz frame (4 ms). Both sizes are timed in the same iterations; times are the
// thread's CPU time, as the machine is shared.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../views/views_bench_support.h"
#include "model/show_project.h"
#include "ribbon_model/ribbon_presentation.h"

namespace vlt3 {
namespace {

using bench::Clock;
using bench::Ms;

constexpr double kBudgetMs = 1000.0 / 60.0 / 4.0;
constexpr int kTimecodes = 4;
constexpr int kTracksPerTimecode = 5;
constexpr int kEventsPerTrack = 1000;
constexpr int kSequences = 5;
constexpr int kCuesPerSequence = 1000;

std::string Id(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%06d", prefix, n);
  return text;
}

// Tracks bound to the sequences in turn; events every 2 s, every third naming a cue of its
// track's sequence and the rest implied; a few with a fade override.
ShowProject MakeShow() {
  ShowProject project = ShowProject::CreateEmpty();
  for (int s = 0; s < kSequences; ++s) {
    Sequence sequence;
    sequence.id = Id("seq", s);
    sequence.name = "Sequence " + std::to_string(s);
    for (int c = 0; c < kCuesPerSequence; ++c) {
      Cue cue;
      cue.id = Id("cue", s * kCuesPerSequence + c);
      cue.number = c + 1;
      cue.fade = c % 4 == 0 ? 1.5 : 0.0;
      sequence.cues.push_back(std::move(cue));
    }
    project.sequences.push_back(std::move(sequence));
  }
  int eventNumber = 0;
  for (int t = 0; t < kTimecodes; ++t) {
    Timecode timecode;
    timecode.id = Id("tc", t);
    timecode.name = "Show " + std::to_string(t);
    timecode.frameRate = 25;
    timecode.offsetSeconds = 3600.0 * t;
    for (int k = 0; k < kTracksPerTimecode; ++k) {
      TimecodeTrack track;
      const int trackNumber = t * kTracksPerTimecode + k;
      track.id = Id("trk", trackNumber);
      track.name = "Track " + std::to_string(trackNumber);
      track.color = 0x102030 * (k + 1);
      const int sequence = trackNumber % kSequences;
      track.sequenceId = Id("seq", sequence);
      for (int e = 0; e < kEventsPerTrack; ++e) {
        Event event;
        event.id = Id("ev", eventNumber++);
        event.positionSeconds = 2.0 * e;
        event.token = "Go";
        if (e % 3 == 0) event.cueId = Id("cue", sequence * kCuesPerSequence + e);
        if (e % 50 == 0) event.fadeOverwrite = 1;
        track.events.push_back(std::move(event));
      }
      timecode.tracks.push_back(std::move(track));
    }
    project.timecodes.push_back(std::move(timecode));
  }
  return project;
}

// Every (total / count)-th event and cue; past the 5,000 cues the cue ids are stale.
void SelectSpread(ShowProject& project, int count) {
  const int events = kTimecodes * kTracksPerTimecode * kEventsPerTrack;
  std::vector<std::string> eventIds;
  for (int i = 0; i < count; ++i) eventIds.push_back(Id("ev", i * (events / count)));
  project.selection.SetSelection(SelectionEntityKind::kEvent,
                                 SelectionIdSet(eventIds.begin(), eventIds.end()), eventIds[0],
                                 eventIds[0]);
  std::vector<std::string> cueIds;
  for (int i = 0; i < count; ++i) cueIds.push_back(Id("cue", i));
  project.selection.SetSelection(SelectionEntityKind::kCue,
                                 SelectionIdSet(cueIds.begin(), cueIds.end()), cueIds[0],
                                 cueIds[0]);
}

void BuildBoth(const ShowProject& project, const RibbonRuntimeState& runtime,
               const ui::ThemeColors& colors) {
  RibbonPresentation main = BuildRibbonPresentation(project, {}, runtime, ui::TableView::kEvents,
                                                    RibbonHost::kMain, colors, "", {});
  RibbonPresentation side = BuildRibbonPresentation(project, {}, runtime, ui::TableView::kCues,
                                                    RibbonHost::kSide, colors, "", {});
  benchmark::DoNotOptimize(main);
  benchmark::DoNotOptimize(side);
}

void BM_RibbonPresentationsOfOnePaint(benchmark::State& state) {
  ShowProject small = MakeShow();
  ShowProject large = MakeShow();
  SelectSpread(small, 1000);
  SelectSpread(large, 10000);
  RibbonRuntimeState runtime;
  const ui::ThemeColors colors;
  Clock::duration smallTime{};
  Clock::duration largeTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    BuildBoth(small, runtime, colors);
    auto t1 = Clock::now();
    BuildBoth(large, runtime, colors);
    auto t2 = Clock::now();
    smallTime += t1 - t0;
    largeTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sel1000_ms"] = Ms(smallTime) / n;
  state.counters["sel10000_ms"] = Ms(largeTime) / n;
  state.counters["ratio"] = Ms(largeTime) / std::max(1e-9, Ms(smallTime));
  state.counters["budget_fraction"] = Ms(largeTime) / n / kBudgetMs;
}
BENCHMARK(BM_RibbonPresentationsOfOnePaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
