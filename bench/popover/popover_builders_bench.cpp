// Building each popover request and laying it out the way its first paint does (content width,
// height, layout) at 144 dpi; building it and opening it for its first full paint through the
// popover manager on the host window system at 144 dpi; and the renumber preview refusing a
// huge count against planning ten cues. A 60 Hz frame is 16.7 ms; each request gets 2 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/windowing/window_system.h"
#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi.h"
#include "popover/about_popover.h"
#include "popover/add_cues_popover.h"
#include "popover/add_events_popover.h"
#include "popover/color_and_cue_number_popovers.h"
#include "popover/cue_edit_popovers.h"
#include "popover/cue_target_popovers.h"
#include "popover/edit_setting_popovers.h"
#include "popover/event_view_settings_popovers.h"
#include "popover/peer_sync_state_popover.h"
#include "popover/popover_layout.h"
#include "popover/popover_manager.h"
#include "popover/popover_state.h"
#include "popover/table_cell_list_popover.h"
#include "popover/time_keypad_popovers.h"
#include "support/fixed_metrics_backend.h"
#include "ui/icon_cache.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// 150% of the standard 96 dpi. BuildAndLayOut hands it to the measuring calls and PaintStage turns
// it into a user scale of 150 percent, so changing it moves both timings together.
constexpr int kDpi = 144;

std::vector<SpecificPopoverCueListItem> CueRows(int count) {
  std::vector<SpecificPopoverCueListItem> rows;
  for (int i = 1; i <= count; ++i) {
    rows.push_back({.id = "cue." + std::to_string(i), .label = std::to_string(i) + " Cue name"});
  }
  return rows;
}

// Multiples of the seed stand in for a colour table: 0x010203 yields 0x010203, 0x020406 and so on,
// up to 0x14283C as the twentieth. The product is unsigned, so large inputs wrap.
std::vector<std::uint32_t> Colours(int count, std::uint32_t seed) {
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < count; ++i) colours.push_back(seed * static_cast<std::uint32_t>(i + 1));
  return colours;
}

// The request is built anew in each iteration, so the time covers the builder as well as the
// layout steps. The drawing backend is made once, outside the loop.
void BuildAndLayOut(benchmark::State& state, std::function<PopoverOpenRequest()> build) {
  testing::FixedMetricsDrawingBackend backend;
  for (auto _ : state) {
    PopoverOpenRequest request = build();
    PopoverPrimitiveState popoverState = SeedPopoverPrimitiveState(request.initialValues);
    // The preferred width is multiplied by the dpi before dividing, since kDpi / 96 alone would be
    // the integer 1: a preferred 280 becomes 280 * 144 / 96 = 420. Wider content wins over it.
    const int width = std::max(
        request.preferredWidth * kDpi / 96,
        MeasurePopoverPrimitivesContentWidth(backend, request.primitives, popoverState, kDpi));
    // The height is measured for the width just chosen, and both then bound the layout, so these
    // steps cannot change places.
    const int height =
        MeasurePopoverPrimitives(backend, request.primitives, width, popoverState, kDpi);
    PopoverPrimitiveLayout layout = LayoutPopoverPrimitives(
        backend, request.primitives, RECT{0, 0, width, height}, popoverState, kDpi);
    benchmark::DoNotOptimize(layout);
  }
}

// An 800x600 host window at 150% scale (144 dpi) with the manager attached, made once.
struct PaintStage {
  // Declared first, so it exists before the constructor body creates the window and outlives the
  // manager, as members are destroyed in reverse order.
  windowing::WindowSystem system;
  HWND host = nullptr;
  LICE_MemBitmap bitmap{800, 600};
  PopoverManager manager;

  PaintStage() {
    winapi::BindWinApi(&windowing::SwellLookup);
    ui::ThemeManager::Get().SetUserScalePercent(kDpi * 100 / 96, false);
    ui::ThemeManager::Get().InitDpi(nullptr);
    ui::IconCache::Get().Init(nullptr, nullptr);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      return DefWindowProc(window, message, wParam, lParam);
    };
    windowClass.lpszClassName = "Vlt3PopoverBuildersBenchHost";
    RegisterClass(&windowClass);
    host = CreateWindowEx(0, "Vlt3PopoverBuildersBenchHost", "host", WS_VISIBLE, 0, 0, 800, 600,
                          nullptr, nullptr, nullptr, nullptr);
    manager.Attach(host);
  }
  // Takes the set-up apart backwards: the manager lets go of the window while it still exists, and
  // the window functions are unbound last, after DestroyWindow has used them.
  ~PaintStage() {
    manager.Detach();
    DestroyWindow(host);
    ui::IconCache::Get().Shutdown();
    winapi::BindWinApi(nullptr);
  }
};

// The static stage is made on the first call, before the timed loop, and shared by later calls
// until the program ends. Timed are building the request, opening it and its first paint.
void BuildAndPaint(benchmark::State& state, std::function<PopoverOpenRequest()> build) {
  static PaintStage stage;
  for (auto _ : state) {
    PopoverOpenRequest request = build();
    request.anchor = RECT{100, 40, 160, 64};
    // The request is moved into Open, so it must not be read afterwards. SkipWithError alone does
    // not leave a range-for loop over the state, hence the break.
    if (!stage.manager.Open(std::move(request))) {
      state.SkipWithError("not opened");
      break;
    }
    ui::LiceDrawingBackend backend(&stage.bitmap);
    stage.manager.Paint(backend);
    benchmark::DoNotOptimize(stage.bitmap);
    // Closing stays out of the timing but has to happen each time: the next iteration must open
    // the popover again to measure a first paint and not a repaint.
    state.PauseTiming();
    stage.manager.Close(PopoverDismissReason::kProgram);
    state.ResumeTiming();
  }
}

// Each request timed both ways.
#define VLT3_BUILDER_BENCH(name, ...)                   \
  BENCHMARK_CAPTURE(BuildAndLayOut, name, __VA_ARGS__); \
  BENCHMARK_CAPTURE(BuildAndPaint, name, __VA_ARGS__)

// The plan holds eight entries, 1.0 to 8.0, to agree with multiEventCount. The context is made
// inside the lambda because each build moves it away, so filling it counts in both timings.
VLT3_BUILDER_BENCH(AddEvents, [] {
  AddEventsPopoverContext c;
  c.addMode = 1;
  c.multiEventCount = 8;
  for (int i = 0; i < 8; ++i) c.cuePlan.push_back({1.0 + i, false});
  return BuildAddEventsPopoverRequest(std::move(c));
});
VLT3_BUILDER_BENCH(AddCues, [] {
  return BuildAddCuesPopoverRequest({.addMode = 1, .cuePlan = {{1.0, false}, {2.0, false}}});
});
// CueRows runs within the lambda, so making the 200 rows is part of both timings.
VLT3_BUILDER_BENCH(CueTargetOneEvent,
                   [] { return BuildCueTargetSinglePopoverRequest({.cues = CueRows(200)}); });
VLT3_BUILDER_BENCH(CueTargetNotFound,
                   [] { return BuildCueTargetNotFoundPopoverRequest({.cues = CueRows(200)}); });
VLT3_BUILDER_BENCH(CueTargetSingleTrackMulti, [] {
  return BuildCueTargetSingleTrackMultiPopoverRequest({.cues = CueRows(200)});
});
VLT3_BUILDER_BENCH(CueTargetCrossTrackMulti,
                   [] { return BuildCueTargetCrossTrackMultiPopoverRequest({}); });
// The 64 rows share one label and differ by id. The benchmark never picks a row, so onChoose just
// returns true.
VLT3_BUILDER_BENCH(TableCellList, [] {
  TableCellListPopoverContext c;
  for (int i = 0; i < 64; ++i) c.items.push_back({.id = std::to_string(i), .label = "Track"});
  c.onChoose = [](const std::string&) { return true; };
  return BuildTableCellListPopoverRequest(std::move(c));
});
VLT3_BUILDER_BENCH(EventToken, [] { return BuildEventTokenPopoverRequest({}); });
VLT3_BUILDER_BENCH(CopyMode, [] { return BuildCopyModePopoverRequest({}); });
VLT3_BUILDER_BENCH(MoveNudgeStep,
                   [] { return BuildMoveNudgeStepPopoverRequest({.stepText = "1f"}); });
VLT3_BUILDER_BENCH(LockDisable, [] { return BuildLockDisablePopoverRequest({}); });
VLT3_BUILDER_BENCH(TimecodeSingle, [] {
  return BuildTimecodeInputSinglePopoverRequest({.formatText = "25 frames"});
});
VLT3_BUILDER_BENCH(TimecodeMulti, [] {
  return BuildTimecodeInputMultiPopoverRequest({.formatText = "25 frames"});
});
VLT3_BUILDER_BENCH(FadeDelay, [] {
  return BuildFadeDelayInputPopoverRequest({.sectionTitle = "Duration", .hasSourceChoice = true});
});
VLT3_BUILDER_BENCH(EventTableColumns, [] { return BuildEventTableColumnsPopoverRequest({}); });
VLT3_BUILDER_BENCH(DisplaySettings, [] { return BuildDisplaySettingsPopoverRequest({}); });
// 2,000 letters without a space or line break, so wrapping the text finds no word boundary to use.
VLT3_BUILDER_BENCH(Notes, [] {
  return BuildNotesPopoverRequest({.notesText = std::string(2000, 'n'), .placeholder = "Enter"});
});
VLT3_BUILDER_BENCH(CueFollow, [] {
  return BuildCueFollowPopoverRequest({.preferredSize = {280, 180}});
});
VLT3_BUILDER_BENCH(CueRenumber, [] {
  return BuildCueRenumberPopoverRequest({.preferredSize = {380, 180}, .showStep = true});
});
VLT3_BUILDER_BENCH(About, [] {
  return BuildAboutPopoverRequest({.updateAvailable = true, .localAddresses = {"10.0.0.2"}});
});
VLT3_BUILDER_BENCH(PeerSyncState, [] {
  PeerSyncStatePopoverContext c;
  for (int i = 0; i < 32; ++i) c.rows.push_back({"peer-" + std::to_string(i), 7});
  return BuildPeerSyncStatePopoverRequest(std::move(c));
});
// The three seeds hold the same bytes in different orders, so the lists have no colour in common
// and the picker gets 60 different ones.
VLT3_BUILDER_BENCH(ColorPicker, [] {
  return BuildColorPickerPopoverRequest({.usedColors = Colours(20, 0x010203),
                                         .saturatedColors = Colours(20, 0x030201),
                                         .pastelColors = Colours(20, 0x020301)});
});
VLT3_BUILDER_BENCH(TrackAssignCues, [] { return BuildTrackAssignCuesPopoverRequest({}); });

// Refusing a count the user typed by mistake must cost no more than a small plan.
void RenumberPlan(benchmark::State& state, std::uint64_t count, int expected) {
  std::vector<double> out;
  for (auto _ : state) {
    const int result = BuildCueRenumberPreviewPlan(1.0, 1.0, count, out);
    if (result != expected) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK_CAPTURE(RenumberPlan, Count10, std::uint64_t{10}, kCueRenumberPlanOk);
// The shift is done on a 64-bit unsigned 1, since shifting a 32-bit int by 63 is undefined. The
// count is one more than a signed 64-bit integer can hold.
BENCHMARK_CAPTURE(RenumberPlan, Count2Pow63Refused, std::uint64_t{1} << 63,
                  kCueRenumberPlanOutOfRange);

}  // namespace
}  // namespace vlt3
