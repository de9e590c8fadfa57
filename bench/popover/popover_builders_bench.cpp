// Building each popover request and laying it out the way its first paint does (content width,
// height, layout) at 144 dpi; and the renumber preview refusing a huge count against planning
// ten cues.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
#include "popover/popover_state.h"
#include "popover/table_cell_list_popover.h"
#include "popover/time_keypad_popovers.h"
#include "support/fixed_metrics_backend.h"

namespace vlt3 {
namespace {

constexpr int kDpi = 144;

std::vector<SpecificPopoverCueListItem> CueRows(int count) {
  std::vector<SpecificPopoverCueListItem> rows;
  for (int i = 1; i <= count; ++i) {
    rows.push_back({.id = "cue." + std::to_string(i), .label = std::to_string(i) + " Cue name"});
  }
  return rows;
}

std::vector<std::uint32_t> Colours(int count, std::uint32_t seed) {
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < count; ++i) colours.push_back(seed * static_cast<std::uint32_t>(i + 1));
  return colours;
}

void BuildAndLayOut(benchmark::State& state, std::function<PopoverOpenRequest()> build) {
  testing::FixedMetricsDrawingBackend backend;
  for (auto _ : state) {
    PopoverOpenRequest request = build();
    PopoverPrimitiveState popoverState = SeedPopoverPrimitiveState(request.initialValues);
    const int width = std::max(
        request.preferredWidth * kDpi / 96,
        MeasurePopoverPrimitivesContentWidth(backend, request.primitives, popoverState, kDpi));
    const int height =
        MeasurePopoverPrimitives(backend, request.primitives, width, popoverState, kDpi);
    PopoverPrimitiveLayout layout = LayoutPopoverPrimitives(
        backend, request.primitives, RECT{0, 0, width, height}, popoverState, kDpi);
    benchmark::DoNotOptimize(layout);
  }
}

BENCHMARK_CAPTURE(BuildAndLayOut, AddEvents, [] {
  AddEventsPopoverContext c;
  c.addMode = 1;
  c.multiEventCount = 8;
  for (int i = 0; i < 8; ++i) c.cuePlan.push_back({1.0 + i, false});
  return BuildAddEventsPopoverRequest(std::move(c));
});
BENCHMARK_CAPTURE(BuildAndLayOut, AddCues, [] {
  return BuildAddCuesPopoverRequest({.addMode = 1, .cuePlan = {{1.0, false}, {2.0, false}}});
});
BENCHMARK_CAPTURE(BuildAndLayOut, CueTargetOneEvent,
                  [] { return BuildCueTargetSinglePopoverRequest({.cues = CueRows(200)}); });
BENCHMARK_CAPTURE(BuildAndLayOut, CueTargetNotFound,
                  [] { return BuildCueTargetNotFoundPopoverRequest({.cues = CueRows(200)}); });
BENCHMARK_CAPTURE(BuildAndLayOut, CueTargetSingleTrackMulti, [] {
  return BuildCueTargetSingleTrackMultiPopoverRequest({.cues = CueRows(200)});
});
BENCHMARK_CAPTURE(BuildAndLayOut, CueTargetCrossTrackMulti,
                  [] { return BuildCueTargetCrossTrackMultiPopoverRequest({}); });
BENCHMARK_CAPTURE(BuildAndLayOut, TableCellList, [] {
  TableCellListPopoverContext c;
  for (int i = 0; i < 64; ++i) c.items.push_back({.id = std::to_string(i), .label = "Track"});
  c.onChoose = [](const std::string&) { return true; };
  return BuildTableCellListPopoverRequest(std::move(c));
});
BENCHMARK_CAPTURE(BuildAndLayOut, EventToken, [] { return BuildEventTokenPopoverRequest({}); });
BENCHMARK_CAPTURE(BuildAndLayOut, CopyMode, [] { return BuildCopyModePopoverRequest({}); });
BENCHMARK_CAPTURE(BuildAndLayOut, MoveNudgeStep,
                  [] { return BuildMoveNudgeStepPopoverRequest({.stepText = "1f"}); });
BENCHMARK_CAPTURE(BuildAndLayOut, LockDisable, [] { return BuildLockDisablePopoverRequest({}); });
BENCHMARK_CAPTURE(BuildAndLayOut, TimecodeSingle, [] {
  return BuildTimecodeInputSinglePopoverRequest({.formatText = "25 frames"});
});
BENCHMARK_CAPTURE(BuildAndLayOut, TimecodeMulti, [] {
  return BuildTimecodeInputMultiPopoverRequest({.formatText = "25 frames"});
});
BENCHMARK_CAPTURE(BuildAndLayOut, FadeDelay, [] {
  return BuildFadeDelayInputPopoverRequest({.sectionTitle = "Duration", .hasSourceChoice = true});
});
BENCHMARK_CAPTURE(BuildAndLayOut, EventTableColumns,
                  [] { return BuildEventTableColumnsPopoverRequest({}); });
BENCHMARK_CAPTURE(BuildAndLayOut, DisplaySettings,
                  [] { return BuildDisplaySettingsPopoverRequest({}); });
BENCHMARK_CAPTURE(BuildAndLayOut, Notes, [] {
  return BuildNotesPopoverRequest({.notesText = std::string(2000, 'n'), .placeholder = "Enter"});
});
BENCHMARK_CAPTURE(BuildAndLayOut, CueFollow, [] {
  return BuildCueFollowPopoverRequest({.preferredSize = {280, 180}});
});
BENCHMARK_CAPTURE(BuildAndLayOut, CueRenumber, [] {
  return BuildCueRenumberPopoverRequest({.preferredSize = {380, 180}, .showStep = true});
});
BENCHMARK_CAPTURE(BuildAndLayOut, About, [] {
  return BuildAboutPopoverRequest({.updateAvailable = true, .localAddresses = {"10.0.0.2"}});
});
BENCHMARK_CAPTURE(BuildAndLayOut, PeerSyncState, [] {
  PeerSyncStatePopoverContext c;
  for (int i = 0; i < 32; ++i) c.rows.push_back({"peer-" + std::to_string(i), 7});
  return BuildPeerSyncStatePopoverRequest(std::move(c));
});
BENCHMARK_CAPTURE(BuildAndLayOut, ColorPicker, [] {
  return BuildColorPickerPopoverRequest({.usedColors = Colours(20, 0x010203),
                                         .saturatedColors = Colours(20, 0x030201),
                                         .pastelColors = Colours(20, 0x020301)});
});
BENCHMARK_CAPTURE(BuildAndLayOut, TrackAssignCues,
                  [] { return BuildTrackAssignCuesPopoverRequest({}); });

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
BENCHMARK_CAPTURE(RenumberPlan, Count2Pow63Refused, std::uint64_t{1} << 63,
                  kCueRenumberPlanOutOfRange);

}  // namespace
}  // namespace vlt3
