// The entry point of every benchmark program.
//
// glibc hands freed memory back to the kernel once enough of it lies at the top of the heap, and
// gives each large block pages of its own. The next run then faults those pages in again: on these
// virtual machines that costs several microseconds a page, and it makes a figure depend on which
// benchmarks ran before it (a committed edit measured 5 ms alone and over 20 ms after the reader's
// benchmarks). So the heap is held at the size it reaches, as in a long-running host: freed memory
// is taken again from the heap's free lists, as the host's would be, instead of being cleared again
// by the kernel. VLT3_BENCH_HEAP=default keeps glibc's own policy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

void HoldTheHeap() {
  const char* policy = std::getenv("VLT3_BENCH_HEAP");
  if (policy != nullptr && std::string_view(policy) == "default") return;
#if defined(__GLIBC__)
  // glibc's largest mmap threshold: blocks up to 32 MiB come from the heap.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  HoldTheHeap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
