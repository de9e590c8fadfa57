// Writing a project file: 10,000 and 100,000 markers and regions with a track for each hundred.
// The time of the larger against the smaller, in the same run, shows whether writing stays
// linear; writing the same bytes with memcpy is the yardstick for the absolute figure.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "host/project_file.h"

namespace vlt3::host {
namespace {

std::unique_ptr<HostProject> MakeProject(int markers) {
  std::mt19937_64 random(9);
  auto project = MakeEmptyProject(random, "7.71/linux-x86_64");
  for (int i = 0; i < markers; ++i) {
    HostMarker* marker = project->AppendMarker();
    marker->guid = MakeGuid(random);
    marker->number = i + 1;
    marker->start = i * 0.48193277310924;
    marker->isRegion = i % 4 == 0;
    marker->end = marker->start + (marker->isRegion ? 0.4 : 0);
    marker->name = (marker->isRegion ? "Verse part " : "Cue_") + std::to_string(i);
    if (i % 100 == 0) {
      auto track = std::make_unique<HostTrack>();
      track->guid = MakeGuid(random);
      track->name = "Track " + std::to_string(i / 100);
      project->tracks.push_back(std::move(track));
    }
  }
  project->extState["VELTRAC3"]["KEY"] = "value";
  return project;
}

const HostProject& Project(int markers) {
  static const std::unique_ptr<HostProject> kSmall = MakeProject(10000);
  static const std::unique_ptr<HostProject> kLarge = MakeProject(100000);
  return markers == 10000 ? *kSmall : *kLarge;
}

void BM_WriteProjectText(benchmark::State& state) {
  const HostProject& project = Project(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = WriteProjectText(project, {});
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteProjectText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  const std::string text = WriteProjectText(Project(static_cast<int>(state.range(0))), {});
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemcpySameBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::host
