// Writing and reading (with load validation) the state text of a large show: 10 timecodes,
// 20,000 events and 5,000 cues; a memcpy of the same bytes is the yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "persistence/project_state_codec.h"

namespace vlt3 {
namespace {

// Builds one deterministic show, turns it into text through the codec, and times writing, reading
// and both together, beside a raw byte copy and a plain model copy as floors. The show and its
// text sit in function-local statics shared by the benchmarks, which only read them; whatever a
// benchmark fills or destroys is its own. Where destruction should not count, the clock is stopped
// and the old objects are released before the timed step starts.
constexpr int kTimecodes = 10;
constexpr int kTracksPerTimecode = 4;
constexpr int kEventsPerTrack = 500;  // 20,000 events
constexpr int kSequences = 5;
constexpr int kCuesPerSequence = 1000;  // 5,000 cues

ShowProject MakeLargeShow() {
  ShowProject project = ShowProject::CreateEmpty();
  for (int s = 0; s < kSequences; ++s) {
    Sequence sequence;
    sequence.id = "seq-" + std::to_string(s);
    sequence.name = "Sequence " + std::to_string(s + 1);
    for (int c = 0; c < kCuesPerSequence; ++c) {
      Cue cue;
      cue.id = sequence.id + "-cue-" + std::to_string(c);
      // Halves are exact in binary, so numbers run 1, 1.5, 2 up to 500.5 without rounding noise in
      // the text.
      cue.number = 1 + c * 0.5;
      cue.name = c % 3 == 0 ? "Verse hit " + std::to_string(c) : "";
      cue.fade = (c % 7) * 0.25;
      cue.command = c % 5 == 0 ? "Go+ Executor 1." + std::to_string(c) : "";
      sequence.cues.push_back(cue);
    }
    project.sequences.push_back(sequence);
  }
  // Runs on across tracks and timecodes, so event ids stay unique over the whole show, from evt-0
  // to evt-19999.
  int eventNumber = 0;
  for (int t = 0; t < kTimecodes; ++t) {
    Timecode timecode;
    timecode.id = "tc-" + std::to_string(t);
    timecode.name = "Song " + std::to_string(t + 1);
    // Starts lie 600 s apart and each range lasts 590 s, so ranges never overlap: timecode 1
    // covers 600 to 1190.
    timecode.offsetSeconds = t * 600.0;
    timecode.endSeconds = timecode.offsetSeconds + 590.0;
    for (int k = 0; k < kTracksPerTimecode; ++k) {
      TimecodeTrack track;
      track.id = timecode.id + "-track-" + std::to_string(k);
      track.name = "Track " + std::to_string(k + 1);
      // Must yield an id created in the loop above. The 40 tracks rotate over 5 sequences: t = 1,
      // k = 1 gives (4 + 1) % 5, which is seq-0.
      track.sequenceId = "seq-" + std::to_string((t * kTracksPerTimecode + k) % kSequences);
      track.color = 0x336699 + k;
      track.reaperTrackGuid = "*";
      // The last position, e = 499, is 499 * 1.1 + 0.25 = 549.15, still inside the 590 s length of
      // the timecode.
      for (int e = 0; e < kEventsPerTrack; ++e) {
        Event event;
        event.id = "evt-" + std::to_string(eventNumber++);
        // Positions are held at 0.01 s, as the model quantizes them.
        event.positionSeconds = std::round((e * 1.1 + 0.25) * 100.0) / 100.0;
        event.token = e % 4 == 0 ? "Go" : "Goto";
        // Points into the track's own sequence, so the cue exists. Within a track e * 2 reaches
        // 998 and never wraps, so only even-numbered cues are referenced, each once.
        event.cueId = track.sequenceId + "-cue-" + std::to_string((e * 2) % kCuesPerSequence);
        if (e % 10 == 0) event.fadeOverwrite = 1.5;
        if (e % 25 == 0)
          event.bindings.push_back(
              {"reaper", "event_projection_marker_guid", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"});
        track.events.push_back(event);
      }
      timecode.tracks.push_back(track);
    }
    project.timecodes.push_back(timecode);
  }
  return project;
}

const ShowProject& LargeShow() {
  static const ShowProject show = MakeLargeShow();
  return show;
}

// The text is made on the first call. Benchmarks that read it fetch it before their loop, which
// keeps this serialization out of their timing.
const std::string& LargeShowText() {
  static const std::string text = ProjectStateCodec::Serialize(LargeShow());
  return text;
}

void BM_Serialize(benchmark::State& state) {
  const ShowProject& show = LargeShow();
  for (auto _ : state) {
    std::string text = ProjectStateCodec::Serialize(show);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(LargeShowText().size()));
}

// Destroying the previous iteration's model happens while the clock is stopped, as in the
// committed edit below.
void BM_DeserializeAndValidate(benchmark::State& state) {
  const std::string& text = LargeShowText();
  // Lives outside the loop so that the model filled by one iteration survives until the next
  // pause, where the assignment destroys it and supplies an empty target.
  auto project = std::make_unique<ShowProject>();
  for (auto _ : state) {
    state.PauseTiming();
    project = std::make_unique<ShowProject>();
    state.ResumeTiming();
    std::string status;
    if (!ProjectStateCodec::Deserialize(text, *project, status)) {
      state.SkipWithError(status.c_str());
      // Reporting an error does not leave a ranged-for loop; without the break the remaining
      // iterations would still run.
      break;
    }
    benchmark::DoNotOptimize(project->timecodes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Text and model are locals of the loop body, so freeing them is part of the measured time here,
// unlike in the read benchmark above.
void BM_WriteThenRead(benchmark::State& state) {
  const ShowProject& show = LargeShow();
  for (auto _ : state) {
    const std::string text = ProjectStateCodec::Serialize(show);
    ShowProject project;
    std::string status;
    if (!ProjectStateCodec::Deserialize(text, project, status)) {
      state.SkipWithError(status.c_str());
      break;
    }
    benchmark::DoNotOptimize(project.timecodes.data());
  }
  // The factor 2 counts the text once as written and once as read.
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(LargeShowText().size()));
}

void BM_MemcpyOfTheText(benchmark::State& state) {
  const std::string& text = LargeShowText();
  std::vector<char> target(text.size());
  for (auto _ : state) {
    std::memcpy(target.data(), text.data(), text.size());
    benchmark::DoNotOptimize(target.data());
    // Makes the compiler assume the target bytes are observed; otherwise it could drop copies
    // whose result is never used.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
}

// Building the same records by a plain copy: the floor that any reader pays for the model's
// allocations.
void BM_CopyOfTheModel(benchmark::State& state) {
  const ShowProject& show = LargeShow();
  std::unique_ptr<ShowProject> copy;
  for (auto _ : state) {
    state.PauseTiming();
    // Assigning straight over the old copy would build the new one and then destroy the old one
    // while the clock runs.
    copy.reset();
    state.ResumeTiming();
    copy = std::make_unique<ShowProject>(show);
    benchmark::DoNotOptimize(copy->timecodes.data());
  }
}

// One committed edit as the undo path pays for it: a working copy of the model, its state text
// and reading that text back with validation. Destroying the previous iteration's models happens
// while the clock is stopped: the edit keeps both.
void BM_CommittedEdit(benchmark::State& state) {
  const ShowProject& show = LargeShow();
  auto working = std::make_unique<ShowProject>();
  auto project = std::make_unique<ShowProject>();
  for (auto _ : state) {
    state.PauseTiming();
    // Leaves the pointer null, so the timed assignment below has no old model to destroy.
    working.reset();
    project = std::make_unique<ShowProject>();
    state.ResumeTiming();
    working = std::make_unique<ShowProject>(show);
    const std::string text = ProjectStateCodec::Serialize(*working);
    std::string status;
    if (!ProjectStateCodec::Deserialize(text, *project, status)) {
      state.SkipWithError(status.c_str());
      break;
    }
    benchmark::DoNotOptimize(project->timecodes.data());
  }
}

BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeserializeAndValidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteThenRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOfTheText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyOfTheModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommittedEdit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
