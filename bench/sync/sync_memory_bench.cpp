// The most heap that decoding one peer TABLE holds at once, as a multiple of its frame: the body
// decode alone, and the session taking the frame in the pieces the server hands it. The binary
// counts every heap byte through its own operator new, so it stays apart from the timing ones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include "../../tests/sync/sync_test_doubles.h"
#include "sync/sync_bodies.h"
#include "sync/sync_session.h"

namespace {

std::size_t gLive = 0;
std::size_t gPeak = 0;

// Each block carries its size in front, so frees are counted whatever delete form is used.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  gLive += size;
  if (gLive > gPeak) gPeak = gLive;
  return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  gLive -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* pointer = Allocate(size)) return pointer;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }

namespace vlt3::reaper {
namespace {

// Sequence rows of one stated cell each ("SQ<id>\t\tA|"), ids in canonical order, up to `bytes`.
std::string OneCellRows(std::size_t bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  text.reserve(bytes);
  for (std::size_t n = 0;; ++n) {
    char id[6];
    std::size_t value = n;
    for (int i = 5; i-- > 0; value /= 36) id[i] = kDigits[value % 36];
    id[5] = '\0';
    const std::string row = std::string("SQ") + id + "\t\tA|\n";
    if (text.size() + row.size() > bytes) break;
    text += row;
  }
  return text;
}

std::string FramedTable(std::size_t frameBytes) {
  const std::string head = test::TableBody({}, "");
  return test::SyncTestPeerFrame(head + OneCellRows(frameBytes - head.size() - 10));
}

template <typename Call>
std::size_t PeakOf(Call call) {
  const std::size_t before = gLive;
  gPeak = gLive;
  call();
  return gPeak - before;
}

void BM_DecodeTablePeakHeap(benchmark::State& state) {
  const std::string frame = FramedTable(static_cast<std::size_t>(state.range(0)));
  const std::string body = frame.substr(frame.find('\n') + 1);
  std::size_t peak = 0;
  bool decoded = false;
  for (auto _ : state) {
    peak = PeakOf(
        [&] { decoded = DecodeSyncWire(SyncSender::kPeer, body).tag == SyncWireTag::table; });
  }
  state.counters["peak_per_frame_byte"] =
      static_cast<double>(peak) / static_cast<double>(frame.size());
  state.counters["decoded"] = decoded ? 1 : 0;
}

void BM_SessionTablePeakHeap(benchmark::State& state) {
  const std::string frame = FramedTable(static_cast<std::size_t>(state.range(0)));
  test::HookHost host;
  host.projects[1] = test::ApplyShow();
  std::size_t peak = 0;
  std::string reason;
  for (auto _ : state) {
    SyncServerSession session(host.Hooks());
    session.BeginConnection(1);
    session.ReceiveBytes(1, test::SyncTestPeerFrame("HELLO\t1"));
    session.ReceiveBytes(1, test::SyncTestPeerFrame("OPEN\t~n"));
    peak = PeakOf([&] {
      // As the server hands them: pieces of at most one poll.
      constexpr std::size_t kPiece = 1 << 20;
      for (std::size_t at = 0; at < frame.size(); at += kPiece) {
        const SyncServerEvent event =
            session.ReceiveBytes(1, std::string_view(frame).substr(at, kPiece));
        reason = event.reason;
      }
    });
  }
  state.counters["peak_per_frame_byte"] =
      static_cast<double>(peak) / static_cast<double>(frame.size());
  state.SetLabel(reason.empty() ? "decoded" : reason);
}

BENCHMARK(BM_DecodeTablePeakHeap)
    ->Arg(std::int64_t{4} << 20)
    ->Arg(std::int64_t{64} << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionTablePeakHeap)
    ->Arg(std::int64_t{4} << 20)
    ->Arg(std::int64_t{64} << 20)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::reaper
