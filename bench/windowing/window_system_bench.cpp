// Figures of the window system: a full repaint of a 1920 x 1080 window with 2,000 text runs and
// 5,000 rectangles against memset of the same surface in the same run, and 10,000 posted
// messages through the pump.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "host/windowing/window_system.h"
#include "platform/winapi/winapi.h"

namespace {

// Times two paths through the window system: painting a window's whole surface, and posting
// messages and pumping them. PaintProc and the two benchmark functions share no arguments, so the
// run's counts, the font and the brushes pass through globals. BM_FullRepaint sets the counts
// before it builds Bench, because Bench's constructor already paints once. Both benchmarks bind
// the WinAPI lookup before they register a class or make a window, and unbind it when they finish.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
int g_textRuns = 2000;
int g_rects = 5000;
HFONT g_font = nullptr;
std::vector<HBRUSH> g_brushes;

LRESULT PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT all{0, 0, kWidth, kHeight};
  FillRect(dc, &all, g_brushes[0]);
  for (int i = 0; i < g_rects; ++i) {
    // Keeps each rectangle inside the window: x is at most 1799 and the width at most 119, so the
    // right edge stops at 1918; y is at most 1055 and the height at most 23, so the bottom stops
    // at 1078.
    int x = (i * 37) % (kWidth - 120), y = (i * 53) % (kHeight - 24);
    RECT r{x, y, x + 20 + i % 100, y + 4 + i % 20};
    // Brush 0 is the background; the rectangles cycle through brushes 1 to 3.
    FillRect(dc, &r, g_brushes[1 + i % 3]);
  }
  HGDIOBJ old = SelectObject(dc, g_font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(230, 230, 230));
  char text[32];
  for (int i = 0; i < g_textRuns; ++i) {
    // Ten columns, with rows only 5 pixels apart, so the 20-pixel text boxes overlap. For i =
    // 1234, x is 4 * 190 = 760, y is 123 * 5 = 615 and the label reads "Cue 1234.638 Go".
    int x = (i % 10) * 190, y = (i / 10) * 5 % kHeight;
    std::snprintf(text, sizeof(text), "Cue %d.%03d Go", i, (i * 7) % 1000);
    RECT r{x + 4, y, x + 186, y + 20};
    DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(dc, old);
  EndPaint(window, &paint);
  return 0;
}

struct Bench {
  vlt3::windowing::WindowSystem system;
  HWND window = nullptr;
  Bench() {
    vlt3::winapi::BindWinApi(&vlt3::windowing::SwellLookup);
    WNDCLASS paintClass{};
    paintClass.lpfnWndProc = &PaintProc;
    paintClass.lpszClassName = "Vlt3BenchPaint";
    RegisterClass(&paintClass);
    g_font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    // Must be filled before the first paint, since PaintProc indexes it without a check.
    g_brushes = {CreateSolidBrush(RGB(30, 30, 30)), CreateSolidBrush(RGB(200, 40, 40)),
                 CreateSolidBrush(RGB(40, 200, 40)), CreateSolidBrush(RGB(40, 40, 200))};
    window = CreateWindowEx(0, "Vlt3BenchPaint", "", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                            nullptr, nullptr, nullptr);
    system.PaintInvalidWindows();  // glyph caches warm
  }
};

void BM_FullRepaint(benchmark::State& state) {
  g_textRuns = static_cast<int>(state.range(0));
  g_rects = static_cast<int>(state.range(1));
  Bench bench;
  std::vector<unsigned char> surface(static_cast<size_t>(kWidth) * kHeight * 4);
  double repaintSeconds = 0, memsetSeconds = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto start = Clock::now();
    // Marks the whole window again, so that every iteration repaints all of it and not just the
    // first.
    InvalidateRect(bench.window, nullptr, FALSE);
    bench.system.PaintInvalidWindows();
    auto middle = Clock::now();
    // The fill value comes from the clock, so the compiler can't treat it as a constant; the two
    // calls below keep the stores from being dropped.
    std::memset(surface.data(), static_cast<int>(middle.time_since_epoch().count() & 0x7F),
                surface.size());
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
    auto end = Clock::now();
    repaintSeconds += std::chrono::duration<double>(middle - start).count();
    memsetSeconds += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["repaint_ms"] =
      benchmark::Counter(repaintSeconds * 1000.0 / static_cast<double>(state.iterations()));
  state.counters["memset_ms"] =
      benchmark::Counter(memsetSeconds * 1000.0 / static_cast<double>(state.iterations()));
  // The ratio of the sums equals the ratio of the means, as both cover the same iterations.
  state.counters["ratio_to_memset"] = benchmark::Counter(repaintSeconds / memsetSeconds);
  vlt3::winapi::BindWinApi(nullptr);
}
// Each pair is text runs, then rectangles; a zero isolates the cost of the other kind.
BENCHMARK(BM_FullRepaint)
    ->Args({2000, 5000})
    ->Args({2000, 0})
    ->Args({0, 5000})
    ->Args({200, 500})
    ->Unit(benchmark::kMillisecond);

LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static long long count = 0;
  if (message == WM_USER) return ++count;
  return DefWindowProc(window, message, wParam, lParam);
}

void BM_PostedMessages(benchmark::State& state) {
  vlt3::windowing::WindowSystem system;
  vlt3::winapi::BindWinApi(&vlt3::windowing::SwellLookup);
  WNDCLASS counting{};
  counting.lpfnWndProc = &CountingProc;
  counting.lpszClassName = "Vlt3BenchCounting";
  RegisterClass(&counting);
  HWND window = CreateWindowEx(0, "Vlt3BenchCounting", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Posting is timed along with the pump, so the figure per message covers both.
    for (int i = 0; i < count; ++i) PostMessage(window, WM_USER, static_cast<WPARAM>(i), 0);
    benchmark::DoNotOptimize(system.Pump());
  }
  state.SetItemsProcessed(state.iterations() * count);
  vlt3::winapi::BindWinApi(nullptr);
}
BENCHMARK(BM_PostedMessages)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
