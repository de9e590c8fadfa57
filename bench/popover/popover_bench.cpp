// One paint's worth of popover geometry: content width, content height, layout, the
// scroll-range refresh and one hover update, for the add-events list and for a filtered cue
// list of many rows at 144 dpi.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "popover/popover_controls.h"
#include "popover/popover_interaction.h"
#include "popover/popover_layout.h"
#include "popover/popover_list_builder.h"
#include "support/fixed_metrics_backend.h"

namespace vlt3 {
namespace {

// Runs the same sequence of measuring, layout, scroll update and hover update over two kinds of
// primitive list, with a drawing backend of fixed metrics. The list builders supply the items, and
// one state object is carried from pass to pass, so later passes start from what earlier ones left
// in it. Two benchmarks let the library time single passes; the last one uses its own clock to
// compare two list sizes within one run.
constexpr int kDpi = 144;

std::vector<PopoverPrimitive> AddEventsList() {
  using namespace popover_internal;
  PopoverPrimitiveListBuilder builder;
  // The option id given with each conditional control must equal the id of an option row in this
  // list. Multi is the row marked as selected by default, and the benchmark starts from an empty
  // state.
  builder.Add(PopoverSectionHeader{.id = "add-events.title", .title = "Track Drums"})
      .Add(PopoverOptionRow{
          .id = "add-events.single", .groupId = "add-events.mode", .label = "Add event"})
      .AddWhenOptionSelected(CuePresetControl("add-events.single.cue", "Cue #", "", "auto"),
                             "add-events.single")
      .Add(PopoverOptionRow{.id = "add-events.multi",
                            .groupId = "add-events.mode",
                            .label = "Add multiple events",
                            .selectedByDefault = true})
      .AddWhenOptionSelected(CountControl("add-events.multi.count", "4", "Amount"),
                             "add-events.multi")
      .AddWhenOptionSelected(Control("add-events.multi.interval", "Step", "1s", kPopoverFieldWide,
                                     {".1s", ".5s", "1s", "prev-cur"}, "1s", {}, ""),
                             "add-events.multi")
      .AddWhenOptionSelected(CuePresetControl("add-events.multi.start", "Start cue #", "", "auto"),
                             "add-events.multi")
      .AddWhenOptionSelected(CueStepControl("add-events.multi.step", "1", "1", false),
                             "add-events.multi")
      .AddWhenOptionSelected(
          PopoverPreviewLine{.id = "add-events.multi.preview", .text = "Cues: 1*, 2*, 3*, 4*"},
          "add-events.multi");
  // One footer per mode. Each is converted to a primitive by hand so that its visibility condition
  // can be set before it is appended; "single" gives add-events.single, matching the option row's
  // id.
  for (const char* mode : {"single", "multi"}) {
    PopoverActionFooter footer{.id = std::string("add-events.footer.") + mode};
    footer.buttons = {
        {.id = "cancel", .label = "cancel", .style = 1, .leading = true},
        {.id = std::string("add-events.add.") + mode, .label = "+ 4 Events", .accentBar = true}};
    PopoverPrimitive primitive = MakePopoverPrimitive(footer);
    primitive.visibleWhenOptionId = std::string("add-events.") + mode;
    builder.primitives.push_back(std::move(primitive));
  }
  // A member of a local is not moved implicitly on return, so without std::move the whole vector
  // would be copied.
  return std::move(builder.primitives);
}

std::vector<PopoverPrimitive> CueList(int rows) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(PopoverSectionHeader{.id = "cues.title", .title = "Cues"});
  PopoverInsetList list{.id = "cues.list", .filterPlaceholder = "Filter"};
  list.rows.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    // Rows 0, 3, 6 and so on carry "Intro", which makes 167 of 500 or 1667 of 5000. Every seventh
    // row is disabled, so some rows, such as 0 and 21, are both.
    list.rows.push_back(PopoverInsetListRow{.id = "cue." + std::to_string(i),
                                            .label = "Cue " + std::to_string(i + 1),
                                            .detail = i % 3 == 0 ? "Intro" : "Verse",
                                            .disabled = i % 7 == 0});
  }
  builder.Add(std::move(list));
  builder.Add(PopoverActionFooter{
      .id = "cues.footer", .buttons = {{.id = "cancel", .label = "cancel", .leading = true}}});
  return std::move(builder.primitives);
}

// The work of one paint and one pointer move.
int OnePass(ui::IDrawingBackend& backend, const std::vector<PopoverPrimitive>& items,
            PopoverPrimitiveState& state) {
  // The order matters: the width sets the panel width, the height is measured at that panel width,
  // and the layout needs both. Scroll ranges and hover then work from the finished layout.
  const int width = MeasurePopoverPrimitivesContentWidth(backend, items, state, kDpi);
  const int panelWidth = std::max(width, 420);
  const int height = MeasurePopoverPrimitives(backend, items, panelWidth, state, kDpi);
  // The rectangle starts 40 above the origin but still ends at the measured height, so it is 40
  // taller than the content measurement.
  const PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend, items, RECT{0, -40, panelWidth, height}, state, kDpi);
  UpdatePopoverPrimitiveScrollRanges(backend, items, layout, state, kDpi);
  UpdatePopoverPrimitiveHover(layout, POINT{60, 120}, state);
  // Gives callers a value that depends on the layout, which they hand to DoNotOptimize to keep the
  // pass alive.
  return layout.contentHeight;
}

// Both keys must equal the id of the inset list built by CueList, since text and scroll offset are
// stored by that id.
PopoverPrimitiveState FilteredState() {
  PopoverPrimitiveState state;
  state.textValues["cues.list"] = "INTRO";  // a third of the rows pass
  state.scrollOffsets["cues.list"] = 4200;
  return state;
}

void BM_AddEventsPass(benchmark::State& bench) {
  testing::FixedMetricsDrawingBackend backend({8, 11, 12, 11}, 24);
  const std::vector<PopoverPrimitive> items = AddEventsList();
  PopoverPrimitiveState state;
  for (auto _ : bench) benchmark::DoNotOptimize(OnePass(backend, items, state));
}
BENCHMARK(BM_AddEventsPass);

void BM_FilteredCueListPass(benchmark::State& bench) {
  testing::FixedMetricsDrawingBackend backend({8, 11, 12, 11}, 24);
  const std::vector<PopoverPrimitive> items = CueList(static_cast<int>(bench.range(0)));
  PopoverPrimitiveState state = FilteredState();
  for (auto _ : bench) benchmark::DoNotOptimize(OnePass(backend, items, state));
}
BENCHMARK(BM_FilteredCueListPass)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Both sizes timed in the same run: the ratio must stay within 12 and the large pass within
// 1 ms (a sixteenth of a 60 Hz frame).
double MeanPassMicroseconds(int rows, int passes) {
  testing::FixedMetricsDrawingBackend backend({8, 11, 12, 11}, 24);
  const std::vector<PopoverPrimitive> items = CueList(rows);
  PopoverPrimitiveState state = FilteredState();
  // An untimed first pass, so that one-time changes to the state and first-use costs stay out of
  // the mean.
  OnePass(backend, items, state);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; ++i) benchmark::DoNotOptimize(OnePass(backend, items, state));
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  // The duration already counts in microseconds as a double, so the division keeps fractions;
  // passes must not be zero.
  return spent.count() / passes;
}

void BM_CueListScaling(benchmark::State& bench) {
  double small = 0;
  double large = 0;
  for (auto _ : bench) {
    // Both calls lay out 200,000 rows in total (500 * 400 and 5000 * 40). Cost linear in the rows
    // would give a ratio of 10.
    small = MeanPassMicroseconds(500, 400);
    large = MeanPassMicroseconds(5000, 40);
  }
  // Set after the loop, so the counters show the last iteration's values, not an average over all
  // three. A large pass of 200 us would give a frame share of 200 / 16,667, about 0.012.
  bench.counters["us_500"] = small;
  bench.counters["us_5000"] = large;
  bench.counters["ratio_5000_to_500"] = large / small;
  bench.counters["frame_share_5000"] = large / (1e6 / 60.0);
}
// The fixed count replaces the library's own choice of iterations. The reported time also includes
// building the lists and the warm-up passes, so the cost of a pass is found in the counters.
BENCHMARK(BM_CueListScaling)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
