// Opening and saving a project whose text is one long top-level line of one-byte fields (2 and 20
// MiB): only the line's first field says what it is, so both stay linear in the file's size. The
// time of the larger against the smaller, in the same run, shows it; copying the same bytes with
// memcpy is the yardstick for the absolute figure.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "host/project_file.h"

namespace vlt3::host {
namespace {

std::string MakeLongLineProject(size_t mebibytes) {
  std::string text = "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1700000000 0\r\n  RENDER_CFG";
  const size_t fields = (mebibytes << 20) / 2;
  text.reserve(text.size() + fields * 2 + 8);
  for (size_t i = 0; i < fields; ++i) text += " a";
  text += "\r\n>\r\n";
  return text;
}

const std::string& Project(size_t mebibytes) {
  static const std::string kSmall = MakeLongLineProject(2);
  static const std::string kLarge = MakeLongLineProject(20);
  return mebibytes == 2 ? kSmall : kLarge;
}

void BM_OpenAndSaveLongLine(benchmark::State& state) {
  const std::string& text = Project(static_cast<size_t>(state.range(0)));
  std::mt19937_64 random(1);
  for (auto _ : state) {
    ProjectFileReadResult read = ReadProjectText(text, random);
    if (!read.ok) state.SkipWithError(read.error.c_str());
    std::string saved = WriteProjectText(*read.project, {});
    benchmark::DoNotOptimize(saved);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OpenAndSaveLongLine)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  const std::string& text = Project(static_cast<size_t>(state.range(0)));
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::host
