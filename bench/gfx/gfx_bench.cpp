// Drawing on a 1920 x 1080 bitmap, each figure as a ratio to memset or memcpy of the same
// pixels timed in the same iterations ("vs_memset", "vs_memcpy": 1.0 is as fast as the
// plain memory operation, 0.5 half as fast).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/blit.h"
#include "platform/gfx/cached_font.h"
#include "platform/gfx/draw.h"

namespace {

// Each benchmark builds a Frame and hands RunAgainst two callables: the drawing call, and a plain
// memory call over the same area. The drawing goes to the frame's target while the memory call
// writes the separate scratch buffer, so neither disturbs the other's output. Setup that must stay
// out of the figures, such as filling the source or warming the glyph cache, has to finish before
// RunAgainst is called.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times `op` and `reference` alternately and reports reference time / op time.
template <typename Op, typename Reference>
void RunAgainst(benchmark::State& state, const char* counter, Op op, Reference reference) {
  Clock::duration op_time{};
  Clock::duration reference_time{};
  // Both callables run inside the measured loop, so the library's own time column covers their
  // sum; only the two accumulators tell them apart. Taking turns lets a slow spell of the machine
  // weigh on both sides.
  for (auto _ : state) {
    auto t0 = Clock::now();
    reference();
    auto t1 = Clock::now();
    op();
    auto t2 = Clock::now();
    reference_time += t1 - t0;
    op_time += t2 - t1;
  }
  // Both totals span the same iterations, so they divide directly: 200 ms of reference over 400 ms
  // of drawing gives 0.5. Only op_ms needs the iteration count.
  state.counters[counter] = Seconds(reference_time) / Seconds(op_time);
  state.counters["op_ms"] = 1000.0 * Seconds(op_time) / static_cast<double>(state.iterations());
}

struct Frame {
  LICE_MemBitmap target{kWidth, kHeight};
  LICE_MemBitmap source{kWidth, kHeight};
  std::vector<LICE_pixel> scratch = std::vector<LICE_pixel>(std::size_t{kWidth} * kHeight);

  Frame() {
    // Indexing by y * kWidth + x needs bitmap rows exactly kWidth pixels apart. Alpha is the low
    // byte of x + y, so it covers 0 to 255 and shifts by one per row: x = 200, y = 100 gives 300 &
    // 0xFF = 44.
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // A varied alpha so the alpha-channel blit takes every path.
        source.getBits()[y * kWidth + x] = LICE_RGBA(x & 0xFF, y & 0xFF, 90, (x + y) & 0xFF);
      }
    }
  }
  std::size_t Bytes() const { return std::size_t{kWidth} * kHeight * sizeof(LICE_pixel); }
};

void BM_OpaqueFill(benchmark::State& state) {
  Frame f;
  RunAgainst(
      state, "vs_memset",
      [&] { LICE_FillRect(&f.target, 0, 0, kWidth, kHeight, 0xFF203040u, 1.0f, 0); },
      [&] { std::memset(f.scratch.data(), 0x5A, f.Bytes()); });
  benchmark::DoNotOptimize(f.target.getBits());
}

void BM_AdditiveFill(benchmark::State& state) {
  Frame f;
  RunAgainst(
      state, "vs_memset",
      [&] {
        // The target is not cleared between iterations, so each fill adds to what the previous one
        // left.
        LICE_FillRect(&f.target, 0, 0, kWidth, kHeight, 0xFFFFFFFFu, 0.04f, LICE_BLIT_MODE_ADD);
      },
      [&] { std::memset(f.scratch.data(), 0x5A, f.Bytes()); });
  benchmark::DoNotOptimize(f.target.getBits());
}

void BM_CopyBlit(benchmark::State& state) {
  Frame f;
  RunAgainst(
      state, "vs_memcpy",
      [&] { LICE_Blit(&f.target, &f.source, 0, 0, 0, 0, kWidth, kHeight, 1.0f, 0); },
      [&] { std::memcpy(f.scratch.data(), f.source.getBits(), f.Bytes()); });
  benchmark::DoNotOptimize(f.target.getBits());
}

void BM_AlphaChannelBlit(benchmark::State& state) {
  Frame f;
  RunAgainst(
      state, "vs_memcpy",
      [&] {
        LICE_Blit(&f.target, &f.source, 0, 0, 0, 0, kWidth, kHeight, 1.0f,
                  LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
      },
      [&] { std::memcpy(f.scratch.data(), f.source.getBits(), f.Bytes()); });
  benchmark::DoNotOptimize(f.target.getBits());
}

// 1,000 runs of 20 characters at 13 px from a warm glyph cache, against memset of the same
// runs' rectangles.
void BM_Text(benchmark::State& state) {
  Frame f;
  LICE_CachedFont font;
  if (!font.SetFromRequest({"DejaVu Sans", 13, 400})) {
    state.SkipWithError("no font");
    return;
  }
  font.SetTextColor(0xFFE2E4E6u);
  const char* words[] = {"Cue 12.5 Go Fade 3s ", "Sequence 104 Preset ", "Timecode 01:02:03:04",
                         "Track Dimmer Front  ", "Event \xE2\x96\xB8 Blackout 0.5"};
  std::vector<std::string> runs;
  std::vector<RECT> rects;
  for (int i = 0; i < 1000; ++i) {
    runs.emplace_back(words[i % 5]);
    // Twelve columns of 160 pixels, rows 13 pixels apart. The modulo keeps tops below 1064: run
    // 983 is in row 81 at 1053, while run 984 starts row 82, where 1066 wraps to 2.
    RECT r{(i % 12) * 160, (i / 12) * 13 % (kHeight - 16), 0, 0};
    RECT calc = r;
    // This call has no bitmap and only measures; its flags differ from the drawing calls' by
    // 0x400. It works on a copy, and just the right and bottom edges are taken over.
    font.DrawText(nullptr, runs.back(), &calc, 0xC20);
    r.right = calc.right;
    r.bottom = calc.bottom;
    rects.push_back(r);
  }
  // One untimed pass over every run puts its glyphs in the cache before timing starts.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    RECT r = rects[i];
    font.DrawText(&f.target, runs[i], &r, 0x820);
  }
  RunAgainst(
      state, "vs_memset",
      [&] {
        for (std::size_t i = 0; i < runs.size(); ++i) {
          // DrawText takes a pointer to the rectangle, so it gets a copy; the memset side reads
          // the same rects and must find them unchanged.
          RECT r = rects[i];
          font.DrawText(&f.target, runs[i], &r, 0x820);
        }
      },
      [&] {
        for (const RECT& r : rects) {
          // Nothing clips these writes, so each rectangle has to lie inside the kWidth x kHeight
          // scratch buffer.
          for (int y = r.top; y < r.bottom; ++y) {
            std::memset(f.scratch.data() + y * kWidth + r.left, 0x5A,
                        static_cast<std::size_t>(r.right - r.left) * sizeof(LICE_pixel));
          }
        }
      });
  benchmark::DoNotOptimize(f.target.getBits());
}

BENCHMARK(BM_OpaqueFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBlit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdditiveFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaChannelBlit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond);

}  // namespace
