// Projection plus BOOTSTRAP encoding against the state text write of the same show, at 1x and
// 10x events; and the frame decoder against memcpy of the same bytes, whole and byte by byte.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/bench_show.h"
#include "persistence/project_state_codec.h"
#include "sync/sync_bodies.h"
#include "sync/sync_frames.h"
#include "sync/sync_mailbox.h"

namespace vlt3::reaper {
namespace {

// `events` events over 10 timecodes of 10 tracks each, on 10 sequences of 100 cues.
ShowProject Show(int events) {
  BenchShowBuilder builder;
  builder.AddSequences(10, 100);
  std::vector<std::string> sequenceIds;
  for (const Sequence& sequence : builder.Project().sequences) sequenceIds.push_back(sequence.id);
  const int perTrack = events / 100;
  for (int t = 0; t < 10; ++t) {
    Timecode& timecode = builder.AddTimecode(t * 4000.0, t * 4000.0 + 3600.0);
    timecode.name = "Song " + std::to_string(t);
    for (int k = 0; k < 10; ++k) {
      const std::vector<Cue>& cues = builder.Project().sequences[static_cast<std::size_t>(k)].cues;
      TimecodeTrack& track = builder.AddTrack(
          timecode, sequenceIds[static_cast<std::size_t>(k)], perTrack, [&](Event& event, int e) {
            event.token = "Go";
            event.positionSeconds = e * 0.25;
            event.cueId = cues[static_cast<std::size_t>(e) % cues.size()].id;
          });
      track.name = "Track " + std::to_string(k);
    }
  }
  return builder.Finish();
}

const std::string kNonce = "NONCEnonce0123456789AB";

void BM_ProjectAndEncodeBootstrap(benchmark::State& state) {
  const ShowProject show = Show(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const SyncBufferSnapshotResult snapshot = SnapshotSyncBuffer(show, std::nullopt);
    const SyncEncodeResult body =
        EncodeSyncBootstrap(snapshot.head, kNonce, snapshot.projection, snapshot.mailbox);
    if (body.status != 0) state.SkipWithError("bootstrap refused");
    bytes = body.text.size();
    benchmark::DoNotOptimize(body.text.data());
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ProjectAndEncodeBootstrap)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_StateTextWrite(benchmark::State& state) {
  const ShowProject show = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string text = ProjectStateCodec::Serialize(show);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_StateTextWrite)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

std::string Frame(std::size_t bodyBytes) { return EncodeFrame(std::string(bodyBytes, 'x')).text; }

void BM_FrameDecodeWhole(benchmark::State& state) {
  const std::string frame = Frame(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    SyncFrameDecoder decoder;
    const SyncFrameResult result = decoder.Push(frame);
    benchmark::DoNotOptimize(result.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_FrameDecodeWhole)->Arg(1 << 20)->Arg(8 << 20);

void BM_FrameDecodeByteAtATime(benchmark::State& state) {
  const std::string frame = Frame(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    SyncFrameDecoder decoder;
    SyncFrameResult result;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      result = decoder.Push(std::string_view(frame).substr(i, 1));
    }
    benchmark::DoNotOptimize(result.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_FrameDecodeByteAtATime)->Arg(1 << 16)->Arg(1 << 20);

void BM_Memcpy(benchmark::State& state) {
  const std::string frame = Frame(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string copy(frame.size(), '\0');
    std::memcpy(copy.data(), frame.data(), frame.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_Memcpy)->Arg(1 << 16)->Arg(1 << 20)->Arg(8 << 20);

}  // namespace
}  // namespace vlt3::reaper

namespace vlt3::reaper {
namespace {

void BM_ProjectionOnly(benchmark::State& state) {
  const ShowProject show = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const SyncBufferSnapshotResult snapshot = SnapshotSyncBuffer(show, std::nullopt);
    benchmark::DoNotOptimize(snapshot.projection.data());
  }
}
BENCHMARK(BM_ProjectionOnly)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_DecodeBootstrapOnly(benchmark::State& state) {
  const ShowProject show = Show(static_cast<int>(state.range(0)));
  const SyncBufferSnapshotResult snapshot = SnapshotSyncBuffer(show, std::nullopt);
  const std::string text = EncodeSyncBootstrap(snapshot.head, kNonce, snapshot.projection, {}).text;
  for (auto _ : state) {
    const SyncWireResult result = DecodeSyncWire(SyncSender::kServer, text);
    benchmark::DoNotOptimize(result.fullSection.data());
  }
}
BENCHMARK(BM_DecodeBootstrapOnly)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::reaper
