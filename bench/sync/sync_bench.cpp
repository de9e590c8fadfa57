// Projection plus BOOTSTRAP encoding against the state text write of the same show, at 1x and
// 10x events; the frame decoder against memcpy of the same bytes, whole and byte by byte; a
// TABLE round against the state text write; pipelined small frames through the server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/sync/sync_test_doubles.h"
#include "model/bench_show.h"
#include "persistence/project_state_codec.h"
#include "sync/sync_apply.h"
#include "sync/sync_bodies.h"
#include "sync/sync_frames.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_server.h"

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

// One TABLE round on a 20,000-event show (decode, apply, answer, encode); compare with
// BM_StateTextWrite/20000 of the same run. Then many small pipelined frames through the
// server's service pass over an in-memory transport, at 1x and 10x bytes.
namespace vlt3::reaper {
namespace {

std::string RoundTable(const ShowProject& show) {
  const Sequence& sequence = show.sequences.front();
  std::string rows = test::Row(SyncNodeKind::kSequence, sequence.id, {});
  std::vector<const Cue*> cues;
  for (const Cue& cue : sequence.cues) cues.push_back(&cue);
  std::sort(cues.begin(), cues.end(),
            [](const Cue* a, const Cue* b) { return EncodeEscaped(a->id) < EncodeEscaped(b->id); });
  for (std::size_t i = 0; i < 10 && i < cues.size(); ++i) {
    const std::string name = cues[i]->name.empty() ? "~e" : EncodeEscaped(cues[i]->name);
    rows += test::Row(SyncNodeKind::kCue, cues[i]->id, {{"name", name + "|Renamed"}});
  }
  return test::TableBody({}, rows);
}

void BM_TableRound(benchmark::State& state) {
  const ShowProject show = Show(static_cast<int>(state.range(0)));
  const std::string body = RoundTable(show);
  std::uint64_t counter = 0;
  const SyncRandomHook random = test::CountingRandom(&counter);
  for (auto _ : state) {
    const SyncWireResult table = DecodeSyncWire(SyncSender::kPeer, body);
    if (table.tag != SyncWireTag::table) state.SkipWithError(LastSyncWireRefusal().c_str());
    const SyncBufferApplyResult applied = ApplySyncBuffer(
        show, *table.tableParentHead, *table.tableRequest, table.changeSection, random);
    if (applied.status != SyncApplyStatus::kApplied) state.SkipWithError("not applied");
    const SyncEncodeResult reply =
        EncodeSyncReply(*applied.appliedHead, kNonce, applied.answerTree);
    if (reply.status != 0) state.SkipWithError("reply refused");
    const SyncEncodeResult frame = EncodeFrame(reply.text);
    benchmark::DoNotOptimize(frame.text.data());
  }
}
BENCHMARK(BM_TableRound)->Arg(20000)->Unit(benchmark::kMillisecond);

// Hands the prepared bytes to the server as fast as a poll allows; takes every byte sent.
class ScriptedTransport final : public sync_server_detail::Transport {
 public:
  ScriptedTransport(const std::string* input, std::uint64_t* sent) : input_(input), sent_(sent) {}
  bool Open(std::uint16_t, SyncBindAddress, std::string&) override { return listening_ = true; }
  void Close() override { listening_ = client_ = false; }
  bool Listening() const override { return listening_; }
  std::uint16_t BoundPort() const override { return 1; }
  sync_server_detail::TransportPoll Poll(std::uint64_t limit) override {
    sync_server_detail::TransportPoll poll;
    if (!client_ && !accepted_) {
      client_ = accepted_ = poll.accepted = true;
      poll.peerAddress = "127.0.0.1";
    }
    const std::size_t take = std::min<std::size_t>(limit, input_->size() - at_);
    poll.bytes.assign(*input_, at_, take);
    at_ += take;
    return poll;
  }
  bool ClientConnected() const override { return client_; }
  sync_server_detail::TransportSend Send(std::string_view bytes) override {
    *sent_ += bytes.size();
    return {bytes.size(), {}};
  }
  void CloseClient() override { client_ = false; }

 private:
  const std::string* input_;
  std::uint64_t* sent_;
  std::size_t at_ = 0;
  bool listening_ = false;
  bool client_ = false;
  bool accepted_ = false;
};

void BM_PipelinedFrames(benchmark::State& state) {
  const std::size_t target = static_cast<std::size_t>(state.range(0));
  const std::string table = test::SyncTestPeerFrame(
      test::TableBody({}, test::Row(SyncNodeKind::kSequence, "seq-a", {}) +
                              test::Row(SyncNodeKind::kCue, "cue-1", {{"name", "Cue 1|Renamed"}})));
  std::string input = test::SyncTestPeerFrame("HELLO\t1") + test::SyncTestPeerFrame("OPEN\t~n");
  std::size_t tables = 0;
  while (input.size() < target) {
    input += table;
    ++tables;
  }
  for (auto _ : state) {
    test::HookHost host;
    host.projects[1] = test::ApplyShow();
    std::uint64_t sent = 0;
    SyncServerOptions options;
    options.clock = [] { return std::uint64_t{1000}; };
    options.makeTransport = [&] { return std::make_unique<ScriptedTransport>(&input, &sent); };
    SyncServerStartResult started =
        StartSyncServer({true, 1, SyncBindAddress::kLoopback}, host.Hooks(), std::move(options));
    std::size_t replies = 0;
    for (std::size_t pass = 0; pass < 4 * tables + 100 && replies < tables; ++pass) {
      const SyncServerEvent event = ServeNext(*started.server, 1);
      if (event.kind == SyncServerEventKind::kGenerationCommitted) ++replies;
      if (event.kind == SyncServerEventKind::kFailed) state.SkipWithError(event.reason.c_str());
    }
    if (replies != tables) state.SkipWithError("not every frame was answered");
    benchmark::DoNotOptimize(sent);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["frames"] = static_cast<double>(tables);
}
BENCHMARK(BM_PipelinedFrames)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::reaper
