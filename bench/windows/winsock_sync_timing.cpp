// Pipelined TABLE frames through the MA update server over WinSock, 100 KiB against 1 MiB
// (the time of the server's passes must grow with the bytes: 10x bytes within 12x time), and
// the cost of an idle service pass. Sizes are interleaved and each is the median of its runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/sync/sync_test_doubles.h"
#include "support/sync_test_peer.h"
#include "sync/sync_server.h"

namespace vlt3::reaper {
namespace {

using Clock = std::chrono::steady_clock;

// Measures how the server's time grows with its input, then what a pass costs with no peer
// connected. PipelinedInput builds a greeting followed by identical table frames and reports their
// number, which TimeOneRun uses to know when the server is done. Server and peer take turns on one
// thread, and only the server's turns are added to the judged time. Run compares the medians of
// both sizes and returns 0 within the limit, 1 when a run failed and 2 when the growth is too
// steep.
std::string PipelinedInput(std::size_t target, std::size_t* tables) {
  const std::string table = test::SyncTestPeerFrame(
      test::TableBody({}, test::Row(SyncNodeKind::kSequence, "seq-a", {}) +
                              test::Row(SyncNodeKind::kCue, "cue-1",
                                        {{"name", "Cue 1|" + std::string(16 * 1024, 'n')}})));
  std::string input = test::SyncTestPeerFrame("HELLO\t1") + test::SyncTestPeerFrame("OPEN\t~n");
  *tables = 0;
  // Whole frames only, so the input may overshoot the target by less than one frame; Run therefore
  // computes the byte ratio from the real sizes.
  while (input.size() < target) {
    input += table;
    ++*tables;
  }
  return input;
}

// The console writes what it has in pieces of at most this size, as its socket takes them.
constexpr std::size_t kPeerWrite = 64 * 1024;

struct Seconds {
  double server = -1;  // the server's passes alone, negative when the run failed
  double whole = -1;   // with the peer's writes and reads
};

// Starts a new host, server and peer each time, so no run inherits another's state. Every early
// return gives the negative defaults of Seconds, which Run reads as failure.
Seconds TimeOneRun(const std::string& input, std::size_t tables) {
  test::HookHost host;
  host.projects[1] = test::ApplyShow();
  SyncServerStartResult started =
      StartSyncServer({true, 0, SyncBindAddress::kLoopback}, host.Hooks());
  if (!started.listening) return {};
  vlt3::test::SyncTestPeer peer;
  if (!peer.Connect(started.server->BoundPort())) return {};
  const Clock::time_point begin = Clock::now();
  std::string_view rest = input;
  std::size_t replies = 0;
  Clock::duration served{};
  // The cap on passes turns a missing commit into a failed run instead of an endless loop.
  for (std::size_t pass = 0; pass < 2000000 && replies < tables; ++pass) {
    // Drops only the bytes the socket took; what is left is offered again on the next pass.
    if (!rest.empty()) rest.remove_prefix(peer.TrySend(rest.substr(0, kPeerWrite)));
    const Clock::time_point start = Clock::now();
    const SyncServerEvent event = ServeNext(*started.server, 1);
    served += Clock::now() - start;
    if (event.kind == SyncServerEventKind::kGenerationCommitted) ++replies;
    if (event.kind == SyncServerEventKind::kFailed) return {};
    // Takes the replies off the socket outside the server's clock, so this counts in the whole
    // time only.
    peer.ReadAvailable(0);
  }
  if (replies != tables) return {};
  return {std::chrono::duration<double>(served).count(),
          std::chrono::duration<double>(Clock::now() - begin).count()};
}

// Sorts its own copy. The list must not be empty; nine values give the fifth smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Run() {
  constexpr int kRuns = 9;
  std::size_t smallTables = 0, largeTables = 0;
  const std::string small = PipelinedInput(100 << 10, &smallTables);
  const std::string large = PipelinedInput(1 << 20, &largeTables);
  std::vector<double> smallTimes, largeTimes, smallWhole, largeWhole;
  for (int run = 0; run < kRuns; ++run) {
    // Small and large runs alternate, so a slow spell of the machine touches both medians.
    const Seconds a = TimeOneRun(small, smallTables);
    const Seconds b = TimeOneRun(large, largeTables);
    if (a.server < 0 || b.server < 0) {
      std::printf("a run failed\n");
      return 1;
    }
    smallTimes.push_back(a.server);
    largeTimes.push_back(b.server);
    smallWhole.push_back(a.whole);
    largeWhole.push_back(b.whole);
  }
  const double smallMedian = Median(smallTimes);
  const double largeMedian = Median(largeTimes);
  // The limit follows this ratio: at 10.2 times the bytes, up to 12.24 times the time passes.
  const double byteRatio = static_cast<double>(large.size()) / static_cast<double>(small.size());
  std::printf("server passes: %zu bytes in %.2f ms, %zu bytes in %.2f ms\n", small.size(),
              smallMedian * 1000, large.size(), largeMedian * 1000);
  std::printf("bytes x%.2f, time x%.2f (limit x%.2f)\n", byteRatio, largeMedian / smallMedian,
              byteRatio * 1.2);
  std::printf("with the peer's writes and reads: %.2f ms and %.2f ms, time x%.2f\n",
              Median(smallWhole) * 1000, Median(largeWhole) * 1000,
              Median(largeWhole) / Median(smallWhole));

  test::HookHost host;
  host.projects[1] = test::ApplyShow();
  SyncServerStartResult started =
      StartSyncServer({true, 0, SyncBindAddress::kLoopback}, host.Hooks());
  constexpr int kIdlePasses = 2000;
  std::vector<double> idle;
  for (int run = 0; run < kRuns; ++run) {
    const Clock::time_point start = Clock::now();
    // Averages 2,000 passes per sample, since a single one may be too short to time well: 10 ms in
    // all would be 0.005 ms each. This figure is printed but doesn't affect the result.
    for (int pass = 0; pass < kIdlePasses; ++pass) ServeNext(*started.server, 1);
    idle.push_back(std::chrono::duration<double>(Clock::now() - start).count() / kIdlePasses);
  }
  std::printf("idle service pass: %.4f ms\n", Median(idle) * 1000);
  return largeMedian / smallMedian <= byteRatio * 1.2 ? 0 : 2;
}

}  // namespace
}  // namespace vlt3::reaper

int main() { return vlt3::reaper::Run(); }
