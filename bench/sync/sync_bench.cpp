// A fresh peer's BOOTSTRAP as the session makes it against the state text write of the same
// show, at 1x and 10x events; the frame decoder against memcpy of the same bytes, whole and byte by
// byte; a TABLE round against the state text write; pipelined small frames through the server;
// large pipelined frames over a socket pair against memcpy; TABLEs creating and deleting events at
// 1x and 10x rows.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/sync/sync_test_doubles.h"
#include "model/bench_show.h"
#include "persistence/project_state_codec.h"
#include "sync/sync_apply.h"
#include "sync/sync_bodies.h"
#include "sync/sync_fold.h"
#include "sync/sync_frames.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_server.h"

namespace vlt3::reaper {
namespace {

// `events` events over 10 timecodes of 10 tracks each, on 10 sequences of 100 cues.
ShowProject Show(int events) {
  // The 100 tracks come from 10 timecodes of 10 each, and track k of a timecode plays sequence k,
  // so each sequence is shared by ten tracks, one per timecode.
  BenchShowBuilder builder;
  builder.AddSequences(10, 100);
  std::vector<std::string> sequenceIds;
  for (const Sequence& sequence : builder.Project().sequences) sequenceIds.push_back(sequence.id);
  // Integer division: 20,000 events give 200 a track and 200,000 give 2,000. A count that is not a
  // multiple of 100 loses its remainder, and one below 100 leaves the tracks empty.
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
            // The index wraps at the 100 cues, so event 130 of a track fires cue 30 again. At 200
            // events a track fires each cue twice, at 2,000 twenty times.
            event.cueId = cues[static_cast<std::size_t>(e) % cues.size()].id;
          });
      track.name = "Track " + std::to_string(k);
    }
  }
  return builder.Finish();
}

// One fixed nonce for the encoded bodies, so that their text does not vary with it from one
// iteration or run to the next.
const std::string kNonce = "NONCEnonce0123456789AB";

// The show is built before the loop, so the time covers the snapshot and the encoding. Set it
// beside BM_StateTextWrite at the same argument; both take const data and repeat the same work.
void BM_ProjectAndEncodeBootstrap(benchmark::State& state) {
  const ShowProject show = Show(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const SyncBootstrapSnapshot snapshot = SnapshotSyncBootstrap(show, std::nullopt);
    const SyncEncodeResult body =
        EncodeSyncBootstrapSection(snapshot.head, kNonce, snapshot.fullRows, snapshot.mailbox);
    if (body.status != 0) state.SkipWithError("bootstrap refused");
    // Carried out of the loop so the size can be reported as a counter. The show does not change,
    // so the last body's size stands for the others.
    bytes = body.text.size();
    benchmark::DoNotOptimize(body.text.data());
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ProjectAndEncodeBootstrap)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The yardstick for the sync benchmarks: the cost of writing the whole show as state text.
// Allocating and freeing the string is part of the figure.
void BM_StateTextWrite(benchmark::State& state) {
  const ShowProject show = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string text = ProjectStateCodec::Serialize(show);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_StateTextWrite)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Wraps a filler body of the given length. Callers rate themselves on the size of the encoded
// frame, not on bodyBytes, so what the framing adds is counted too.
std::string Frame(std::size_t bodyBytes) { return EncodeFrame(std::string(bodyBytes, 'x')).text; }

void BM_FrameDecodeWhole(benchmark::State& state) {
  const std::string frame = Frame(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // A new decoder for each iteration, so no buffered bytes or position carry over from the frame
    // before.
    SyncFrameDecoder decoder;
    const SyncFrameResult result = decoder.Push(frame);
    benchmark::DoNotOptimize(result.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_FrameDecodeWhole)->Arg(1 << 20)->Arg(8 << 20);

// The worst split a stream can deliver: one Push for each byte, over 65,000 calls for the smaller
// frame. The larger frame is 16 times as long, so a decoder that does constant work per byte keeps
// its bytes per second, while one that rescans what it holds would drop by about 16 times.
void BM_FrameDecodeByteAtATime(benchmark::State& state) {
  const std::string frame = Frame(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    SyncFrameDecoder decoder;
    SyncFrameResult result;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      // The view is cut without copying, so the loop adds little of its own. Each result replaces
      // the last, and the one left after the loop belongs to the final byte, which completes the
      // frame.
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
    // The destination is allocated and zero-filled inside the loop, so the baseline is a fresh
    // buffer plus the copy, not the bare memcpy.
    std::string copy(frame.size(), '\0');
    std::memcpy(copy.data(), frame.data(), frame.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
// The sizes cover both decoder benchmarks: 64 KiB and 1 MiB match the byte-by-byte one, 1 MiB and
// 8 MiB the whole-frame one.
BENCHMARK(BM_Memcpy)->Arg(1 << 16)->Arg(1 << 20)->Arg(8 << 20);

}  // namespace
}  // namespace vlt3::reaper

namespace vlt3::reaper {
namespace {

// Times the projection with no encoding after it, at the event counts of
// BM_ProjectAndEncodeBootstrap, to help tell which of the two steps a change in that figure comes
// from.
void BM_ProjectionOnly(benchmark::State& state) {
  const ShowProject show = Show(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const SyncBufferSnapshotResult snapshot = SnapshotSyncBuffer(show, std::nullopt);
    benchmark::DoNotOptimize(snapshot.projection.data());
  }
}
BENCHMARK(BM_ProjectionOnly)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Snapshot and encoding happen once, ahead of the loop, so only the reading side is timed. The
// text is decoded as coming from the server, the side that sends a BOOTSTRAP; the TABLE benchmarks
// decode as kPeer.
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

// Builds a TABLE that renames up to ten cues of the first sequence. The sequence's own row has no
// fields and only serves as the parent of the cue rows.
std::string RoundTable(const ShowProject& show) {
  const Sequence& sequence = show.sequences.front();
  std::string rows = test::Row(SyncNodeKind::kSequence, sequence.id, {});
  // Pointers are sorted instead of cues, which leaves the const show as it is. The order is that
  // of the escaped ids, the form in which ids are compared for the other tables here too.
  std::vector<const Cue*> cues;
  for (const Cue& cue : sequence.cues) cues.push_back(&cue);
  std::sort(cues.begin(), cues.end(),
            [](const Cue* a, const Cue* b) { return EncodeEscaped(a->id) < EncodeEscaped(b->id); });
  for (std::size_t i = 0; i < 10 && i < cues.size(); ++i) {
    // A field is written as old|new, and an empty old value has its own mark: a cue without a name
    // gives ~e|Renamed. The old half is escaped because it is free text inside the row.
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
    // The show is const and the result goes into applied, so each iteration renames the same cues
    // from the same starting point. The parent head and the request are read from the decoded
    // TABLE and have to be present here.
    const SyncBufferApplyResult applied = ApplySyncBuffer(
        show, *table.tableParentHead, *table.tableRequest, table.changeSection, random);
    if (applied.status != SyncApplyStatus::kApplied) state.SkipWithError("not applied");
    const SyncEncodeResult reply =
        EncodeSyncReply(*applied.appliedHead, kNonce, applied.answerTree);
    if (reply.status != 0) state.SkipWithError("reply refused");
    // Framing the reply is part of the round, so the figure ends with the bytes a transport would
    // be given.
    const SyncEncodeResult frame = EncodeFrame(reply.text);
    benchmark::DoNotOptimize(frame.text.data());
  }
}
BENCHMARK(BM_TableRound)->Arg(20000)->Unit(benchmark::kMillisecond);

// Hands the prepared bytes to the server as fast as a poll allows; takes every byte sent.
class ScriptedTransport final : public sync_server_detail::Transport {
 public:
  // Both pointers are borrowed. The benchmark declares the input and the counter ahead of the
  // server, so they outlive the transport the server owns.
  ScriptedTransport(const std::string* input, std::uint64_t* sent) : input_(input), sent_(sent) {}
  bool Open(std::uint16_t, SyncBindAddress, std::string&) override { return listening_ = true; }
  void Close() override { listening_ = client_ = false; }
  bool Listening() const override { return listening_; }
  std::uint16_t BoundPort() const override { return 1; }
  // The first poll reports the connection and delivers bytes in the same result; later ones
  // deliver bytes alone.
  sync_server_detail::TransportPoll Poll(std::uint64_t limit) override {
    sync_server_detail::TransportPoll poll;
    // accepted_ is never cleared, so after Close or CloseClient the same transport does not report
    // a second connection.
    if (!client_ && !accepted_) {
      client_ = accepted_ = poll.accepted = true;
      poll.peerAddress = "127.0.0.1";
    }
    // at_ never passes the end, so the subtraction cannot wrap. With 100 bytes left and a limit of
    // 64, successive polls hand over 64, 36 and then 0 bytes; an empty poll is the normal state
    // once the script has run out.
    const std::size_t take = std::min<std::size_t>(limit, input_->size() - at_);
    poll.bytes.assign(*input_, at_, take);
    at_ += take;
    return poll;
  }
  bool ClientConnected() const override { return client_; }
  // Reports the full length as sent, so the server never has to hold back part of a reply, and the
  // time has no socket cost in it.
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
  // The same frame is repeated, so the input can be built once and the number of expected answers
  // is simply the number of copies.
  const std::string table = test::SyncTestPeerFrame(
      test::TableBody({}, test::Row(SyncNodeKind::kSequence, "seq-a", {}) +
                              test::Row(SyncNodeKind::kCue, "cue-1", {{"name", "Cue 1|Renamed"}})));
  std::string input = test::SyncTestPeerFrame("HELLO\t1") + test::SyncTestPeerFrame("OPEN\t~n");
  std::size_t tables = 0;
  // The size is checked before each append, so the input passes the target by less than one frame.
  // HELLO and OPEN count towards it.
  while (input.size() < target) {
    input += table;
    ++tables;
  }
  for (auto _ : state) {
    // Host, project and server are new in each iteration, because the transport plays its input
    // only once and the applied TABLE changes the host's state. Their setup is therefore inside
    // the measured time.
    test::HookHost host;
    host.projects[1] = test::ApplyShow();
    std::uint64_t sent = 0;
    SyncServerOptions options;
    // The clock stands still, so no interval the server measures with it can run out during the
    // benchmark.
    options.clock = [] { return std::uint64_t{1000}; };
    options.makeTransport = [&] { return std::make_unique<ScriptedTransport>(&input, &sent); };
    SyncServerStartResult started =
        StartSyncServer({true, 1, SyncBindAddress::kLoopback}, host.Hooks(), std::move(options));
    std::size_t replies = 0;
    // A pass may return an event other than a commit, so the limit leaves room for about four
    // passes per TABLE plus 100: 50 tables allow 300 passes. It also ends the loop if the answers
    // stop coming.
    for (std::size_t pass = 0; pass < 4 * tables + 100 && replies < tables; ++pass) {
      const SyncServerEvent event = ServeNext(*started.server, 1);
      if (event.kind == SyncServerEventKind::kGenerationCommitted) ++replies;
      if (event.kind == SyncServerEventKind::kFailed) state.SkipWithError(event.reason.c_str());
    }
    // Guards the figure: a server that stopped early would otherwise look fast.
    if (replies != tables) state.SkipWithError("not every frame was answered");
    benchmark::DoNotOptimize(sent);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["frames"] = static_cast<double>(tables);
}
BENCHMARK(BM_PipelinedFrames)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::reaper

// Receiving pipelined frames through the server over a socket pair, against memcpy of the same
// bytes; the console's writer and reader are threads, the server's passes run on this one.
namespace vlt3::reaper {
namespace {

class SocketPairTransport final : public sync_server_detail::Transport {
 public:
  // The descriptor is borrowed. This class never closes it; the benchmark does, after the server
  // is gone and the threads have been joined.
  explicit SocketPairTransport(int fd) : fd_(fd) {}
  bool Open(std::uint16_t, SyncBindAddress, std::string&) override { return listening_ = true; }
  void Close() override { listening_ = false; }
  bool Listening() const override { return listening_; }
  std::uint16_t BoundPort() const override { return 1; }
  // Drains what the socket holds now, up to the limit, without waiting. With a limit of 100,000
  // the first recv asks for at most 65,536 bytes, and if it gets them the second asks for 34,464.
  sync_server_detail::TransportPoll Poll(std::uint64_t limit) override {
    sync_server_detail::TransportPoll poll;
    if (!accepted_) {
      accepted_ = poll.accepted = true;
      poll.peerAddress = "127.0.0.1";
    }
    char buffer[65536];
    while (limit > 0) {
      const ssize_t got =
          ::recv(fd_, buffer, std::min<std::uint64_t>(limit, sizeof buffer), MSG_DONTWAIT);
      // An empty socket (-1) and a closed one (0) both just end the poll. Neither is reported as a
      // disconnect, and ClientConnected stays true.
      if (got <= 0) break;
      poll.bytes.append(buffer, static_cast<std::size_t>(got));
      limit -= static_cast<std::uint64_t>(got);
    }
    return poll;
  }
  bool ClientConnected() const override { return true; }
  // May take only part of the bytes. A full socket buffer or an error is reported as 0 bytes sent,
  // and MSG_NOSIGNAL keeps a closed far end from raising SIGPIPE.
  sync_server_detail::TransportSend Send(std::string_view bytes) override {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return {sent > 0 ? static_cast<std::uint64_t>(sent) : 0, {}};
  }
  void CloseClient() override {}

 private:
  int fd_;
  bool listening_ = false;
  bool accepted_ = false;
};

// HELLO, OPEN, then the same TABLE of one long cue name again and again: after the first, each
// is answered from the mailbox, so the pass spends its time on the bytes.
std::string PipelinedInput(std::size_t target, std::size_t* tables) {
  // The new name alone is 64 KiB, so a frame is mostly payload: a 1 MiB target takes about 16
  // tables, a 10 MiB one about 160.
  const std::string table = test::SyncTestPeerFrame(
      test::TableBody({}, test::Row(SyncNodeKind::kSequence, "seq-a", {}) +
                              test::Row(SyncNodeKind::kCue, "cue-1",
                                        {{"name", "Cue 1|" + std::string(64 * 1024, 'n')}})));
  std::string input = test::SyncTestPeerFrame("HELLO\t1") + test::SyncTestPeerFrame("OPEN\t~n");
  *tables = 0;
  while (input.size() < target) {
    input += table;
    ++*tables;
  }
  return input;
}

void BM_ReceiveOverSocketPair(benchmark::State& state) {
  std::size_t tables = 0;
  const std::string input = PipelinedInput(static_cast<std::size_t>(state.range(0)), &tables);
  for (auto _ : state) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) state.SkipWithError("socketpair");
    // The writer needs its own thread: its sends block once the socket buffer is full, and only
    // the server passes on this thread empty it. A send may take part of the data, so the loop
    // goes on from where it stopped.
    std::thread writer([&] {
      for (std::size_t at = 0; at < input.size();) {
        const ssize_t sent = ::send(fds[1], input.data() + at, input.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) break;
        at += static_cast<std::size_t>(sent);
      }
    });
    // Takes the replies off the socket and discards them. Without it they would fill the buffer
    // and the transport's sends would come back with 0 bytes. It ends when recv reports the
    // shutdown below.
    std::thread reader([&] {
      char buffer[65536];
      while (::recv(fds[1], buffer, sizeof buffer, 0) > 0) {
      }
    });
    test::HookHost host;
    host.projects[1] = test::ApplyShow();
    SyncServerOptions options;
    options.clock = [] { return std::uint64_t{1000}; };
    options.makeTransport = [&] { return std::make_unique<SocketPairTransport>(fds[0]); };
    SyncServerStartResult started =
        StartSyncServer({true, 1, SyncBindAddress::kLoopback}, host.Hooks(), std::move(options));
    std::size_t replies = 0;
    // The limit is far larger than the number of tables because a pass that runs ahead of the
    // writer finds no bytes and still counts.
    for (std::size_t pass = 0; pass < 1000000 && replies < tables; ++pass) {
      const SyncServerEvent event = ServeNext(*started.server, 1);
      if (event.kind == SyncServerEventKind::kGenerationCommitted) ++replies;
      if (event.kind == SyncServerEventKind::kFailed) {
        state.SkipWithError(event.reason.c_str());
        // Leaves only the pass loop, so the teardown below still runs. Returning here would
        // destroy threads that can still be joined, which ends the program.
        break;
      }
    }
    if (replies != tables) state.SkipWithError("not every frame was answered");
    // The server goes first, as its transport still uses the descriptor. The shutdown then wakes a
    // writer blocked in send and a reader blocked in recv, so the joins can finish; the
    // descriptors are closed last, when no thread uses them.
    started.server.reset();
    ::shutdown(fds[0], SHUT_RDWR);
    writer.join();
    reader.join();
    ::close(fds[0]);
    ::close(fds[1]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["frames"] = static_cast<double>(tables);
}
// Wall-clock time, because the work is shared with the writer and reader threads and the CPU time
// of this thread would leave out its waiting.
BENCHMARK(BM_ReceiveOverSocketPair)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Builds the same input as BM_ReceiveOverSocketPair at the same sizes, so the two byte rates can
// be set side by side. The fresh, zero-filled destination is part of the time.
void BM_MemcpyOfReceived(benchmark::State& state) {
  std::size_t tables = 0;
  const std::string input = PipelinedInput(static_cast<std::size_t>(state.range(0)), &tables);
  for (auto _ : state) {
    std::string copy(input.size(), '\0');
    std::memcpy(copy.data(), input.data(), input.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_MemcpyOfReceived)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::reaper

// One TABLE that creates or deletes events of the 20,000-event show, decoded, applied and
// answered as one server pass does it, at 1x and 10x rows. Every timecode carries time ranges
// and attached native regions, which new events are resolved against.
namespace vlt3::reaper {
namespace {

ShowProject ShowWithRegions() {
  ShowProject show = Show(20000);
  // One counter serves both kinds of id, so they interleave: range-0, mr-1, range-2, up to mr-159
  // for the 10 timecodes of 8 pairs.
  int next = 0;
  for (Timecode& timecode : show.timecodes) {
    for (int r = 0; r < 8; ++r) {
      TimeRange& range = timecode.ranges.emplace_back();
      range.id = "range-" + std::to_string(next++);
      // Ranges last 300 seconds and start every 400, which leaves gaps of 100: 0 to 300, 400 to
      // 700, and so on to 3,100.
      range.startSeconds = r * 400.0;
      range.durationSeconds = 300.0;
      NativeMarkerRegion& region = show.native_marker_regions.emplace_back();
      region.id = "mr-" + std::to_string(next++);
      region.guid = "{" + region.id + "}";
      region.kind = NativeMarkerRegionKind::kRegion;
      // A region's time includes the timecode's offset, while a range's does not. Taken relative
      // to that offset, each region lies inside its range: 50 to 250 within 0 to 300 for the
      // first.
      region.startSeconds = timecode.offsetSeconds + r * 400.0 + 50.0;
      region.endSeconds = region.startSeconds + 200.0;
      timecode.markerRegionMemberships.push_back({region.id});
    }
  }
  return show;
}

// Rows under each timecode and track, siblings in canonical order; `rows(track)` gives the event
// rows of one track, already in order.
template <typename EventRows>
std::string TrackSection(const ShowProject& show, EventRows rows) {
  // Generic, so that one comparison orders both timecodes and tracks.
  const auto byName = [](const auto* a, const auto* b) {
    return EncodeEscaped(a->id) < EncodeEscaped(b->id);
  };
  std::vector<const Timecode*> timecodes;
  for (const Timecode& timecode : show.timecodes) timecodes.push_back(&timecode);
  std::sort(timecodes.begin(), timecodes.end(), byName);
  std::string text;
  for (const Timecode* timecode : timecodes) {
    std::vector<const TimecodeTrack*> tracks;
    for (const TimecodeTrack& track : timecode->tracks) tracks.push_back(&track);
    std::sort(tracks.begin(), tracks.end(), byName);
    std::string below;
    // `rows` is called once per track, in the order the rows are written, so a counter kept by the
    // caller runs on from track to track. A track without event rows gets no row of its own.
    for (const TimecodeTrack* track : tracks) {
      const std::string events = rows(*track);
      if (!events.empty()) below += test::Row(SyncNodeKind::kTrack, track->id, {}) + events;
    }
    // The same holds one level up: a timecode appears only if one of its tracks has rows.
    if (!below.empty()) text += test::Row(SyncNodeKind::kTimecode, timecode->id, {}) + below;
  }
  return text;
}

std::string CreationTable(const ShowProject& show, int count) {
  // Spreads the rows over the show's 100 tracks: 2,000 make 20 a track and 20,000 make 200. The
  // division drops a remainder.
  const int perTrack = count / 100;
  int made = 0;
  return test::TableBody(
      {}, TrackSection(show, [&](const TimecodeTrack&) {
        std::string rows;
        for (int e = 0; e < perTrack; ++e, ++made) {
          const std::string digits = std::to_string(made);
          // Padding to 21 digits makes text order equal number order, so the rows come out sorted
          // without a sort. `made` runs on across the tracks, so no id repeats; 37 becomes N, 19
          // zeros and 37.
          const std::string id = "N" + std::string(21 - digits.size(), '0') + digits;
          // ~n as the old half marks an event that does not exist yet; deletion writes the pair
          // the other way round. Positions step by 0.37 from 0.5, so they reach 7.53 with 20
          // events a track and 74.13 with 200.
          rows += test::Row(
              SyncNodeKind::kEvent, id,
              {{"", "~n|object"}, {"position", "~e|" + CanonicalNumber(e * 0.37 + 0.5, 2)}});
        }
        return rows;
      }));
}

// Takes events track by track until `count` is reached, so the rows are not spread evenly: with
// 200 events a track, 2,000 rows empty the first ten tracks and 20,000 empty them all. Tracks
// after that give no rows and drop out of the table.
std::string DeletionTable(const ShowProject& show, int count) {
  int taken = 0;
  return test::TableBody({}, TrackSection(show, [&](const TimecodeTrack& track) {
                           std::vector<std::string> ids;
                           for (const Event& event : track.events) {
                             if (taken == count) break;
                             ids.push_back(EncodeEscaped(event.id));
                             ++taken;
                           }
                           // The ids are collected in the track's event order, which need not be
                           // that of the ids, and must be sorted before they are written.
                           std::sort(ids.begin(), ids.end());
                           std::string rows;
                           for (const std::string& id : ids) {
                             rows += "  EV" + id + "\tobject|~n\t\t\t\t\n";
                           }
                           return rows;
                         }));
}

template <typename MakeTable>
void RunApply(benchmark::State& state, MakeTable makeTable) {
  // The show and the table are made once. Applying leaves the const show alone, so each iteration
  // creates or deletes the same events again.
  const ShowProject show = ShowWithRegions();
  const std::string body = makeTable(show, static_cast<int>(state.range(0)));
  std::uint64_t counter = 0;
  const SyncRandomHook random = test::CountingRandom(&counter);
  for (auto _ : state) {
    const SyncWireResult table = DecodeSyncWire(SyncSender::kPeer, body);
    if (table.tag != SyncWireTag::table) {
      state.SkipWithError(LastSyncWireRefusal().c_str());
      // SkipWithError does not leave the loop by itself, and the lines below dereference fields of
      // a decoded TABLE.
      break;
    }
    const SyncBufferApplyResult applied = ApplySyncBuffer(
        show, *table.tableParentHead, *table.tableRequest, table.changeSection, random);
    // projectionChanged is required as well, so a table that was accepted but had no effect cannot
    // pass for a fast one.
    if (applied.status != SyncApplyStatus::kApplied || !applied.projectionChanged) {
      state.SkipWithError("not applied");
      break;
    }
    const SyncEncodeResult reply =
        EncodeSyncReply(*applied.appliedHead, kNonce, applied.answerTree);
    if (reply.status != 0) state.SkipWithError("reply refused");
    benchmark::DoNotOptimize(reply.text.data());
  }
  state.counters["body_bytes"] = static_cast<double>(body.size());
}

void BM_ApplyCreatingEvents(benchmark::State& state) { RunApply(state, CreationTable); }
BENCHMARK(BM_ApplyCreatingEvents)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ApplyDeletingEvents(benchmark::State& state) { RunApply(state, DeletionTable); }
BENCHMARK(BM_ApplyDeletingEvents)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same deletions from a show whose 20,000 events sit on one track.
ShowProject OneTrackShow() {
  BenchShowBuilder builder;
  builder.AddSequences(1, 100);
  const std::string sequenceId = builder.Project().sequences.front().id;
  const std::vector<Cue> cues = builder.Project().sequences.front().cues;
  Timecode& timecode = builder.AddTimecode(0.0, 6000.0);
  // Each of the 100 cues is fired by 200 of the events, and the last event stands at 4,999.75
  // seconds.
  builder.AddTrack(timecode, sequenceId, 20000, [&](Event& event, int e) {
    event.token = "Go";
    event.positionSeconds = e * 0.25;
    event.cueId = cues[static_cast<std::size_t>(e) % cues.size()].id;
  });
  return builder.Finish();
}

// Shows what the length of a track costs. The table sizes are those of BM_ApplyDeletingEvents, but
// each id must be found among 20,000 siblings instead of 200: with a linear search per row the
// time would rise steeply. Here the reply is not encoded and the show has no ranges or regions.
void BM_ApplyDeletingEventsOfOneTrack(benchmark::State& state) {
  const ShowProject show = OneTrackShow();
  const std::string body = DeletionTable(show, static_cast<int>(state.range(0)));
  std::uint64_t counter = 0;
  const SyncRandomHook random = test::CountingRandom(&counter);
  for (auto _ : state) {
    const SyncWireResult table = DecodeSyncWire(SyncSender::kPeer, body);
    const SyncBufferApplyResult applied = ApplySyncBuffer(
        show, *table.tableParentHead, *table.tableRequest, table.changeSection, random);
    if (applied.status != SyncApplyStatus::kApplied || !applied.projectionChanged) {
      state.SkipWithError("not applied");
      break;
    }
    benchmark::DoNotOptimize(applied.answerTree.data());
  }
}
BENCHMARK(BM_ApplyDeletingEventsOfOneTrack)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::reaper

// 10,000 local edits, creations and deletions of events one at a time, folded into the mailbox of
// a peer that is bound and never answers: the mailbox's rows and its bytes in the state text.
namespace vlt3::reaper {
namespace {

void BM_MailboxAfterLocalEdits(benchmark::State& state) {
  ShowProject start = test::ApplyShow();
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 1;
  mailbox.generationKey = test::GenerationKey('g');
  mailbox.resultKey = std::string(22, 'r');
  start.release4_mailboxes[test::kPeerId] = mailbox;
  // Measured with the empty mailbox already in place, so the difference taken at the end leaves
  // out the mailbox's fixed part.
  const std::size_t bare = ProjectStateCodec::Serialize(start).size();
  const int edits = static_cast<int>(state.range(0));
  std::size_t rows = 0;
  std::size_t bytes = 0;
  int dropped = 0;
  for (auto _ : state) {
    ShowProject model = start;
    for (int n = 0; n < edits; ++n) {
      // The fold compares the show before and after an edit, so each edit works on a full copy.
      // Those copies are part of the time.
      ShowProject after = model;
      std::vector<Event>& events = after.timecodes[0].tracks[0].events;
      if (n % 2 == 0) {
        Event& event = events.emplace_back();
        // Each creation gets an id not used before: edits 0, 2 and 4 make -1, -2 and -3, and
        // 10,000 edits reach -5000. The mailbox thus meets 5,000 different events, not one that
        // comes and goes.
        event.id = test::kKeyBase + "-" + std::to_string(n / 2 + 1);
        event.positionSeconds = 4;
        event.token = "Go";
      } else {
        // Odd edits take the last event off again, so an even number of edits ends with as many
        // events as it began with, and the growth in state text is not due to leftover events.
        events.pop_back();
      }
      SyncFoldResult folded = FoldActiveProductChange(model, test::kPeerId, false, model, after);
      if (folded.projectionChanged) ++dropped;
      // The folded model, with its updated mailbox, is the start of the next edit; going on from
      // `after` would lose what the fold recorded.
      model = std::move(folded.model);
    }
    // at() throws if the folds removed the peer's mailbox, so a lost mailbox cannot be reported as
    // zero rows.
    rows = model.release4_mailboxes.at(test::kPeerId).rows.size();
    bytes = ProjectStateCodec::Serialize(model).size() - bare;
  }
  state.counters["mailbox_rows"] = static_cast<double>(rows);
  state.counters["mailbox_state_text_bytes"] = static_cast<double>(bytes);
  state.counters["sessions_ended"] = static_cast<double>(dropped);
}
// One iteration is enough, as the counters are the result of interest, and it keeps `dropped`,
// which is not reset in the loop, to a single run of edits.
BENCHMARK(BM_MailboxAfterLocalEdits)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::reaper
