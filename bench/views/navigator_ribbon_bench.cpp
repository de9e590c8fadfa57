// The navigator's paint and the ribbon's measure and paint against an eighth of a 60 Hz frame
// (2 ms). Each figure also comes with a ratio measured in the same iterations: the navigator with
// 1,000 rows against 100, the ribbon with 20 pills and 40 actions against 2 and 4. Times are the
// thread's CPU time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/theme_manager.h"
#include "views/navigator_view.h"
#include "views/ribbon.h"
#include "views_bench_support.h"

namespace vlt3 {
namespace {

using bench::Clock;
using bench::EnsureTheme;
using bench::Ms;

// About 2.08 ms, the divisor of both budget_fraction counters.
constexpr double kFrameBudgetMs = 1000.0 / 60.0 / 8.0;

// Returns exactly `count` rows for counts of 6 or more: a header, a section, tracks until four
// places are left, then four entries. 100 gives 94 tracks and 1,000 gives 994. A smaller count
// still yields the six fixed rows.
std::vector<NavigatorRow> MakeRows(int count) {
  std::vector<NavigatorRow> rows;
  NavigatorRow header;
  header.kind = 0;
  header.label = "Main show";
  header.metaLabel = "Offset";
  header.metaText = "00:00:12.05";
  rows.push_back(header);
  NavigatorRow section;
  section.kind = 2;
  section.section = 1;
  section.label = "TRACKS";
  section.expanded = true;
  rows.push_back(section);
  for (int i = 0; static_cast<int>(rows.size()) < count - 4; ++i) {
    NavigatorRow track;
    track.kind = 3;
    track.depth = 1;
    track.label = "Track " + std::to_string(i);
    // Captions cycle through Ctrl+1 to Ctrl+9, so they repeat on long lists while the labels stay
    // distinct.
    track.caption = "Ctrl+" + std::to_string(i % 9 + 1);
    track.indicator = PrimitiveIndicatorSpec{PrimitiveIndicatorKind::kDot, 0x3070E0};
    track.showStateButtons = true;
    track.locked = i % 7 == 0;
    rows.push_back(track);
  }
  for (int i = 0; i < 4; ++i) {
    NavigatorRow entry;
    entry.kind = 1;
    entry.label = "Show " + std::to_string(i);
    entry.metaText = "25 fps";
    rows.push_back(entry);
  }
  return rows;
}

// Paints both lists into the same bitmap through one backend, so the two timings differ by the row
// count and not by the target.
void BM_NavigatorPaint(benchmark::State& state) {
  EnsureTheme();
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  ui::SystemBitmap sheet(260, 900);
  ui::LiceDrawingBackend backend(&sheet);
  const RECT pane{0, 0, 260, 900};
  NavigatorView small;
  NavigatorView large;
  small.SetRows(MakeRows(100));
  large.SetRows(MakeRows(1000));
  // Scrolled to the middle, where the layout walks past the most rows.
  small.Paint(backend, pane, colors, 96);
  large.Paint(backend, pane, colors, 96);
  // Set after the first paints, so those run before the scroll and stay out of the sums.
  small.SetScrollFraction(0.5);
  large.SetScrollFraction(0.5);
  Clock::duration smallTime{};
  Clock::duration largeTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    small.Paint(backend, pane, colors, 96);
    // One reading ends the small paint and starts the large one, so nothing between them goes
    // uncounted.
    auto t1 = Clock::now();
    large.Paint(backend, pane, colors, 96);
    auto t2 = Clock::now();
    smallTime += t1 - t0;
    largeTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rows100_ms"] = Ms(smallTime) / n;
  state.counters["rows1000_ms"] = Ms(largeTime) / n;
  // Uses the summed times, as the iteration count cancels out. The floor keeps the division
  // defined should the small sum read zero.
  state.counters["ratio"] = Ms(largeTime) / std::max(1e-9, Ms(smallTime));
  // A value of 1.0 uses up the whole budget: a paint of 0.5 ms gives about 0.24.
  state.counters["budget_fraction"] = Ms(largeTime) / n / kFrameBudgetMs;
}
BENCHMARK(BM_NavigatorPaint)->Unit(benchmark::kMicrosecond);

// Varies width, group, kind and collapsibility by index, so a larger ribbon brings more variety as
// well as more items.
void FillRibbon(Ribbon& ribbon, int pills, int actions) {
  std::vector<RibbonPill> pillList;
  for (int i = 0; i < pills; ++i) {
    RibbonPill pill;
    pill.id = "pill" + std::to_string(i);
    pill.label = "Field " + std::to_string(i);
    pill.value = "Value " + std::to_string(i * 7);
    pill.widthHint = i % 9;
    // Every third pill is fixed: of 20 pills, 7 stay and 13 may collapse. Of the small ribbon's
    // two, only the second may.
    pill.collapsible = i % 3 != 0;
    pill.group = i % 4;
    pillList.push_back(pill);
  }
  std::vector<RibbonAction> actionList;
  for (int i = 0; i < actions; ++i) {
    RibbonAction action;
    action.id = "ribbon.main.events.a" + std::to_string(i);
    action.label = "Action " + std::to_string(i);
    // The test for kind 2 comes first, so action 14, which meets both conditions, gets 2. Forty
    // actions make 8 of kind 2, 5 of kind 1 and 27 of kind 0; the small ribbon's four have one of
    // kind 1 and none of kind 2.
    action.kind = i % 5 == 4 ? 2 : (i % 7 == 0 ? 1 : 0);
    action.collapsible = i % 2 == 1;
    action.group = i % 5;
    actionList.push_back(action);
  }
  // The lists are handed over by move, so they must not be read after these calls.
  ribbon.SetPills(std::move(pillList));
  ribbon.SetPillButton(RibbonPillButton{0, "Clear", PrimitiveButtonStyle::kRaised, true, false, 0});
  ribbon.SetActions(std::move(actionList));
}

// Times measure, bounds and paint as one unit, at the same width and into the same bitmap for both
// ribbons.
void BM_RibbonMeasureAndPaint(benchmark::State& state) {
  EnsureTheme();
  ui::SystemBitmap sheet(1200, 200);
  ui::LiceDrawingBackend backend(&sheet);
  Ribbon small;
  Ribbon large;
  FillRibbon(small, 2, 4);
  FillRibbon(large, 20, 40);
  Clock::duration smallTime{};
  Clock::duration largeTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    const int hs = small.MeasureHeight(backend, 1200, 96);
    // The height just measured becomes the bounds, so measuring has to come before painting in
    // every iteration.
    small.SetBounds(RECT{0, 0, 1200, hs});
    small.Paint(backend, 96);
    auto t1 = Clock::now();
    const int hl = large.MeasureHeight(backend, 1200, 96);
    large.SetBounds(RECT{0, 0, 1200, hl});
    large.Paint(backend, 96);
    auto t2 = Clock::now();
    smallTime += t1 - t0;
    largeTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["small_ms"] = Ms(smallTime) / n;
  state.counters["large_ms"] = Ms(largeTime) / n;
  state.counters["ratio"] = Ms(largeTime) / std::max(1e-9, Ms(smallTime));
  state.counters["budget_fraction"] = Ms(largeTime) / n / kFrameBudgetMs;
}
// The benchmark's own time column covers both ribbons together; the counters hold the separate
// figures.
BENCHMARK(BM_RibbonMeasureAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vlt3
