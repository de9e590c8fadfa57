// Reading large project files: a typical large project (tracks whose plug-in states fill base64
// lines, a thousand markers), one with a single huge marker name, and the worst case for the
// host, 100,000 markers and regions, whose every line it takes apart. Reading the same bytes line
// by line with std::getline is the yardstick; compare the figures of one run.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>

#include "host/project_file.h"

namespace vlt3::host {
namespace {

// Three generated project texts are each run through the full reader, the structural scan and a
// plain getline loop. Project() builds the texts once and maps the benchmark argument to one of
// them, so the same argument means the same bytes in all three benchmarks. The builders use fixed
// seeds, which keeps the text the same from run to run. Throughput is reported in bytes because
// the texts differ in size.
constexpr int kMarkers = 100000;
constexpr int kTracks = 2000;
constexpr size_t kHugeNameBytes = 32u << 20;

std::string MakeManyLinesProject() {
  std::string text = "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1700000000 0\r\n";
  text += "  RIPPLE 0\r\n  PROJOFFS 0 0 0\r\n  TIMEMODE 1 5 -1 30 0 0 -1\r\n  CURSOR 12.5\r\n";
  text += "  TEMPO 120 4 4\r\n  SELECTION 0 0\r\n  SELECTION2 0 0\r\n";
  text += "  RULERLANE 1 4 \"\" 0 -1 0\r\n  RULERLANE 2 8 \"\" 0 -1 0\r\n";
  std::mt19937_64 random(5);
  for (int i = 0; i < kMarkers; ++i) {
    std::string guid = FormatGuid(MakeGuid(random));
    std::string position = FormatRppNumber(i * 0.48193277310924);
    // Every fourth entry is a region, written as two MARKER lines with the same number: the start
    // with its name, then the end with an empty name. That makes 25,000 regions and 75,000 markers
    // on 125,000 MARKER lines.
    if (i % 4 == 0) {
      text += "  MARKER " + std::to_string(i + 1) + " " + position + " \"Verse part " +
              std::to_string(i) + "\" 1 16842751 1 B " + guid + " 0 1\r\n";
      // The end lies 0.4 after the start, short of the 0.4819 step, so regions never reach the
      // next entry: i = 4 runs from about 1.928 to 2.328, and i = 5 starts at about 2.410.
      text += "  MARKER " + std::to_string(i + 1) + " " +
              FormatRppNumber(i * 0.48193277310924 + 0.4) + " \"\" 1\r\n";
    } else {
      text += "  MARKER " + std::to_string(i + 1) + " " + position + " Cue_" + std::to_string(i) +
              " 0 0 1 B " + guid + " 0\r\n";
    }
  }
  for (int t = 0; t < kTracks; ++t) {
    // One GUID per track, written both in the TRACK header and in TRACKID, so the two agree.
    std::string guid = FormatGuid(MakeGuid(random));
    text += "  <TRACK " + guid + "\r\n    NAME \"Track " + std::to_string(t) +
            "\"\r\n    PEAKCOL 16576\r\n    BEAT -1\r\n    AUTOMODE 0\r\n    VOLPAN 1 0 -1 -1 "
            "1\r\n    MUTESOLO 0 0 0\r\n    SEL 0\r\n    TRACKID " +
            guid +
            "\r\n    <FXCHAIN\r\n      SHOW 0\r\n      LASTSEL 0\r\n      DOCKED 0\r\n    >\r\n"
            "  >\r\n";
  }
  text += "  <EXTSTATE\r\n    <VELTRAC3\r\n      KEY value\r\n    >\r\n  >\r\n>\r\n";
  return text;
}

std::string MakeTypicalLargeProject() {
  std::string text = "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1700000000 0\r\n";
  text += "  RIPPLE 0\r\n  PROJOFFS 0 0 0\r\n  TIMEMODE 1 5 -1 30 0 0 -1\r\n  CURSOR 12.5\r\n";
  text += "  TEMPO 120 4 4\r\n  SELECTION 0 0\r\n  SELECTION2 0 0\r\n";
  std::mt19937_64 random(6);
  for (int i = 0; i < 1000; ++i) {
    text += "  MARKER " + std::to_string(i + 1) + " " + FormatRppNumber(i * 2.5) + " Cue_" +
            std::to_string(i) + " 0 0 1 B " + FormatGuid(MakeGuid(random)) + " 0\r\n";
  }
  std::string base64Line(128, 'A');
  for (int t = 0; t < 400; ++t) {
    std::string guid = FormatGuid(MakeGuid(random));
    text += "  <TRACK " + guid + "\r\n    NAME \"Track " + std::to_string(t) +
            "\"\r\n    SEL 0\r\n    TRACKID " + guid + "\r\n    <FXCHAIN\r\n";
    // 400 tracks with 4 plug-ins of 40 lines make 64,000 base64 lines. At 138 bytes each, with
    // indent and line end, that is about 8.8 MB, which outweighs the rest of the text.
    for (int fx = 0; fx < 4; ++fx) {
      text += "      <VST \"VST: Plug-in\" plugin.so 0 \"\" 1234<5653> \"\"\r\n";
      for (int line = 0; line < 40; ++line) text += "        " + base64Line + "\r\n";
      text += "      >\r\n";
    }
    text += "    >\r\n  >\r\n";
  }
  text += ">\r\n";
  return text;
}

std::string MakeHugeNameProject() {
  std::string text = "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1700000000 0\r\n  MARKER 1 5 \"";
  text.append(kHugeNameBytes, 'n');
  // The " x" puts a space into the name, so the quotes around it are needed to keep it one field.
  text += " x\" 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0\r\n>\r\n";
  return text;
}

const std::string& Project(int which) {
  // The first call builds all three texts, whichever is asked for. Callers fetch their text before
  // the timed loop, so that cost stays out of the figures, and the references stay valid until the
  // program exits.
  static const std::string kTypical = MakeTypicalLargeProject();
  static const std::string kHuge = MakeHugeNameProject();
  static const std::string kMany = MakeManyLinesProject();
  return which == 0 ? kTypical : which == 1 ? kHuge : kMany;
}

void BM_ReadProjectText(benchmark::State& state) {
  const std::string& text = Project(static_cast<int>(state.range(0)));
  std::mt19937_64 random(1);
  for (auto _ : state) {
    // The result lives inside the loop body, so freeing it is timed along with the reading.
    ProjectFileReadResult result = ReadProjectText(text, random);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// DenseRange includes both ends: 0 is the typical project, 1 the huge name, 2 the many lines.
BENCHMARK(BM_ReadProjectText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The structural pass alone: every line found and checked, nothing modelled.
void BM_ScanLines(benchmark::State& state) {
  const std::string& text = Project(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    RppScanResult result = ScanRpp(text);
    if (!result.ok) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanLines)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_GetlineSameBytes(benchmark::State& state) {
  const std::string& text = Project(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The stream takes its own copy of the text on each iteration, so the yardstick includes one
    // full copy. With argument 1 there are only three lines, and nearly all the work is one 32 MiB
    // line.
    std::istringstream in(text);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GetlineSameBytes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3::host
