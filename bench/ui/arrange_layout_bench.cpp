// The arrange overlay's layout of in-range events on 32 lanes, at 1x and 10x the events, so the
// figure is read as a ratio measured in the same run (target: 10,000 events within half a 60 Hz
// frame, and 10x the events in at most 12x the time).
#include <benchmark/benchmark.h>

#include <string>

#include "ui/arrange_event_layout.h"

namespace {

constexpr int kLanes = 32;

// The layout call takes pointers and references into one of these, so it must outlive the calls
// that use it.
struct Fixture {
  vlt3::ShowProject project;
  std::vector<vlt3::ArrangeTrackExtent> extents;
  vlt3::SelectionIdSet selected;
};

// Spreads the events round robin over the lanes and evenly over 600 seconds, so ten times the
// events means ten times the density on the same lanes.
Fixture MakeFixture(int events) {
  Fixture fixture;
  fixture.project.EnsureDefaults();
  fixture.project.display_profiles.front().projectionMode = vlt3::EventProjectionMode::kNone;
  vlt3::Sequence sequence;
  sequence.id = "sq-1";
  for (int c = 0; c < 50; ++c) {
    vlt3::Cue cue;
    cue.id = "cu-" + std::to_string(c);
    cue.number = c + 1;
    sequence.cues.push_back(cue);
  }
  fixture.project.sequences.push_back(sequence);
  vlt3::Timecode timecode;
  timecode.id = "tc-1";
  timecode.endSeconds = 100000;
  for (int lane = 0; lane < kLanes; ++lane) {
    vlt3::TimecodeTrack track;
    track.id = "tr-" + std::to_string(lane);
    track.reaperTrackGuid = "{LANE-" + std::to_string(lane) + "}";
    track.sequenceId = "sq-1";
    // Lanes stack without gaps: lane 3 covers y 120 to 160, and lane 31 ends at 1280, the
    // bandBottom set below. The shared GUID ties an extent to its track.
    fixture.extents.push_back({lane, lane * 40, 40, track.reaperTrackGuid});
    timecode.tracks.push_back(track);
  }
  const double span = 600.0;
  for (int i = 0; i < events; ++i) {
    vlt3::Event event;
    event.id = "ev-" + std::to_string(i);
    event.token = "Goto";
    // The middle of the event's slot, which keeps events off both ends of the view: with 10,000
    // events a slot is 0.06 s, the first lies at 0.03 and the last at 599.97.
    event.positionSeconds = span * (static_cast<double>(i) + 0.5) / events;
    // The index stays within 0 to 49, so each cue named here exists in the sequence above.
    if (i % 7 == 0) event.cueId = "cu-" + std::to_string(i % 50);
    timecode.tracks[static_cast<size_t>(i % kLanes)].events.push_back(event);
    // Selects 104 of 10,000 events and 1,031 of 100,000, so the selection grows with the show.
    if (i % 97 == 0) fixture.selected.insert(event.id);
  }
  // push_back stores a copy, so the tracks and their events must be complete by now.
  fixture.project.timecodes.push_back(timecode);
  return fixture;
}

void BM_ArrangeOverlayLayout(benchmark::State& state) {
  const Fixture fixture = MakeFixture(static_cast<int>(state.range(0)));
  vlt3::ArrangeEventLayoutOptions options;
  options.viewStart = 0;
  options.viewEnd = 600;
  options.width = 1600;
  options.bandTop = 0;
  options.bandBottom = kLanes * 40;
  options.dpi = 96;
  options.selectedEventIds = &fixture.selected;
  vlt3::ArrangeEventLayoutWork work;
  for (auto _ : state) {
    auto items = vlt3::BuildArrangeEventLayout(
        fixture.project, fixture.project.display_profiles.front(), fixture.extents, options, &work);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["in_range"] = work.eventsInRange;
}
BENCHMARK(BM_ArrangeOverlayLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
