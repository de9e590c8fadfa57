#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/product_identity_index.h"
#include "model/show_project.h"

// Builds the large shows the model benchmarks time. Every id is "<prefix><n>" from one counter,
// so no two ids collide and the show's next generated id lies beyond them all.
namespace vlt3 {

// Product-style ids for the index; numbers only ever grow.
inline ProductIdGenerator BenchProductIds() {
  auto next = std::make_shared<long long>(0);
  return [next]() -> std::optional<std::string> {
    std::string digits = std::to_string(++*next);
    return "B" + std::string(21 - digits.size(), '0') + digits;
  };
}

class BenchShowBuilder {
 public:
  std::string NextId(std::string_view prefix) {
    std::string id(prefix);
    id += std::to_string(next_++);
    return id;
  }

  ShowProject& Project() { return project_; }

  // `count` sequences of `cuesPerSequence` cues numbered 1, 2, ...
  void AddSequences(int count, int cuesPerSequence) {
    for (int s = 0; s < count; ++s) {
      Sequence& sequence = project_.sequences.emplace_back();
      sequence.id = NextId("seq-");
      for (int c = 0; c < cuesPerSequence; ++c) {
        Cue& cue = sequence.cues.emplace_back();
        cue.id = NextId("cue-");
        cue.number = c + 1;
      }
    }
  }

  Timecode& AddTimecode(double offsetSeconds, double endSeconds) {
    Timecode& timecode = project_.timecodes.emplace_back();
    timecode.id = NextId("tc-");
    timecode.offsetSeconds = offsetSeconds;
    timecode.endSeconds = endSeconds;
    return timecode;
  }

  // A native region from the project time `startSeconds`, attached to the timecode.
  NativeMarkerRegion& AddNativeRegion(Timecode& timecode, double startSeconds,
                                      double lengthSeconds) {
    NativeMarkerRegion& entry = project_.native_marker_regions.emplace_back();
    entry.id = NextId("mr-");
    entry.guid = "{" + entry.id + "}";
    entry.kind = NativeMarkerRegionKind::kRegion;
    entry.startSeconds = startSeconds;
    entry.endSeconds = startSeconds + lengthSeconds;
    timecode.markerRegionMemberships.push_back({entry.id});
    return entry;
  }

  // A track on the sequence (an empty id for none) with `count` events one second apart from 0;
  // `shape(event, index)` sets the rest of each event.
  template <typename Shape>
  TimecodeTrack& AddTrack(Timecode& timecode, std::string sequenceId, int count, Shape shape) {
    TimecodeTrack& track = timecode.tracks.emplace_back();
    track.id = NextId("track-");
    track.sequenceId = std::move(sequenceId);
    for (int e = 0; e < count; ++e) {
      Event& event = track.events.emplace_back();
      event.id = NextId("evt-");
      event.positionSeconds = e;
      shape(event, e);
    }
    return track;
  }

  ShowProject Finish() {
    project_.next_generated_id = static_cast<std::uint64_t>(next_);
    return std::move(project_);
  }

 private:
  ShowProject project_ = ShowProject::CreateEmpty();
  int next_ = 1;
};

// Times `run` on a fresh copy of `show` each time, as on a model that has not indexed its events
// since its last edit; making the copy and freeing the previous one happen while the clock is
// stopped.
template <typename Run>
void RunOnFreshCopies(benchmark::State& state, const ShowProject& show, Run run) {
  std::optional<ShowProject> fresh;
  for (auto _ : state) {
    state.PauseTiming();
    fresh.reset();
    fresh.emplace(show);
    state.ResumeTiming();
    run(*fresh);
  }
}

}  // namespace vlt3
