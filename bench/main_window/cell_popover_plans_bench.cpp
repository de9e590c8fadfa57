// The previews the multi-event time and cue renumber popovers draw at every paint: the time plan
// of 1,000 and 10,000 selected events of a 20,000-event show, and the renumber preview of 100
// and 1,000 selected cues of a 10,000-cue sequence.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "main_window/cue_renumber_preview.h"
#include "main_window/multi_time_plan.h"

namespace vlt3 {
namespace {

// Both benchmarks build their show, selection and popover state once, outside the timed loop, and
// then time only the function that produces the preview text. The popover state is filled in by
// hand in place of a user's choices and typing, so no window is needed. Items are counted as
// selected events or cues, which makes the time per item comparable between the small and the
// large selection.
constexpr int kShowEvents = 20'000;
constexpr int kTracks = 4;
constexpr int kSequenceCues = 10'000;

// One timecode of four tracks, an event every 0.1 s on each.
ShowProject BuildEventShow() {
  ShowProject show = ShowProject::CreateEmpty();
  Timecode timecode;
  timecode.id = "tc";
  timecode.endSeconds = 10'000.0;
  for (int t = 0; t < kTracks; ++t) {
    TimecodeTrack track;
    track.id = "tr" + std::to_string(t);
    for (int i = 0; i < kShowEvents / kTracks; ++i) {
      Event event;
      event.id = "ev-" + std::to_string(t) + "-" + std::to_string(i);
      // Tracks are offset by 0.01 s, so no two events coincide: event 1 of track 2 is at 0.12 s.
      // The last event, at 499.93 s, is well within the timecode's end.
      event.positionSeconds = i * 0.1 + t * 0.01;
      event.token = "Go";
      track.events.push_back(event);
    }
    timecode.tracks.push_back(track);
  }
  show.timecodes.push_back(timecode);
  return show;
}

void BM_MultiTimePreview(benchmark::State& state) {
  const ShowProject show = BuildEventShow();
  std::vector<std::string> ids;
  for (const TimecodeTrack& track : show.timecodes[0].tracks) {
    for (const Event& event : track.events) {
      // Ids are taken in track order: 1,000 come from the first track alone, 10,000 fill the first
      // two.
      if (static_cast<int>(ids.size()) < state.range(0)) ids.push_back(event.id);
    }
  }
  MultiTimeContext context;
  context.items = BuildMultiTimeItems(show, SelectionIdSet(ids.begin(), ids.end()));
  context.frameRate = 30.0;
  context.defaults = {"00:00:10.00", "", "None", ""};
  PopoverPrimitiveState popover;
  popover.selectedChoices["timecode-multi.step.presets"] = "timecode-multi.step.preset.2";
  for (auto _ : state) benchmark::DoNotOptimize(MultiTimePreviewText(context, popover));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MultiTimePreview)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_RenumberPreview(benchmark::State& state) {
  ShowProject show = ShowProject::CreateEmpty();
  Sequence sequence;
  sequence.id = "seq";
  for (int i = 0; i < kSequenceCues; ++i) {
    Cue cue;
    cue.id = "cue-" + std::to_string(i);
    cue.number = 0.5 * (i + 1);
    sequence.cues.push_back(cue);
  }
  show.sequences.push_back(sequence);
  CueRenumberSetup setup;
  setup.sequenceId = "seq";
  // Spreads the selection evenly: 100 cues take every 100th, 1,000 every 10th. The argument must
  // divide 10,000, or the selected count differs from the items reported.
  const int every = kSequenceCues / static_cast<int>(state.range(0));
  for (int i = 0; i < kSequenceCues; i += every) setup.ordered.push_back(sequence.cues[i].id);
  setup.renumbered = SelectionIdSet(setup.ordered.begin(), setup.ordered.end());
  setup.startFieldText = "0.5";
  PopoverPrimitiveState popover;
  // The cues are numbered 0.5 to 5000, so a start of 6000 lies above every existing number.
  popover.textValues["cue-renumber.start.field"] = "6000";
  popover.textValues["cue-renumber.step.field"] = "1";
  for (auto _ : state) benchmark::DoNotOptimize(CueRenumberPreviewText(show, setup, popover));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenumberPreview)->Arg(100)->Arg(1'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vlt3
