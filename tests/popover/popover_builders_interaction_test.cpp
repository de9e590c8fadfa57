// Built requests pressed part by part through layout, hit testing, activation and the
// manager's routing of request callbacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popover/about_popover.h"
#include "popover/add_cues_popover.h"
#include "popover/add_events_popover.h"
#include "popover/color_and_cue_number_popovers.h"
#include "popover/cue_target_popovers.h"
#include "popover/peer_sync_state_popover.h"
#include "popover/table_cell_list_popover.h"
#include "popover_press_driver.h"
#include "support/comma_locale.h"

namespace vlt3 {
namespace {

using testing::PopoverPressDriver;
using Strings = std::vector<std::string>;

TEST(AddEventsInteractionTest, ModesShowTheirNestedControlsAndChipsSelect) {
  test::ScopedCommaLocale comma;  // the hidden position must not follow the process locale
  PopoverPressDriver driver(BuildAddEventsPopoverRequest(
      {.absolutePositionSeconds = 0.1, .multiEventCount = 4, .cuePlan = {{1.0, false}}}));
  EXPECT_EQ(driver.state.initialValues.at("add-events.absolute-position-seconds"),
            "0.10000000000000001");
  EXPECT_EQ(driver.VisibleIds(),
            (Strings{"add-events.title", "add-events.single", "add-events.single.cue",
                     "add-events.multi", "add-events.footer.single"}));

  ASSERT_TRUE(driver.Press("add-events.multi"));
  EXPECT_EQ(
      driver.VisibleIds(),
      (Strings{"add-events.title", "add-events.single", "add-events.multi",
               "add-events.multi.count", "add-events.multi.interval", "add-events.multi.start",
               "add-events.multi.step", "add-events.multi.preview", "add-events.footer.multi"}));
  driver.state.textValues["add-events.multi.interval.field"] = "0.25s";
  ASSERT_TRUE(driver.Press("add-events.multi.interval", "add-events.multi.interval.preset..5s"));
  EXPECT_EQ(driver.state.selectedChoices.at("add-events.multi.interval.presets"),
            "add-events.multi.interval.preset..5s");
  // A chip without a keep rule drops the typed interval.
  EXPECT_FALSE(driver.state.textValues.contains("add-events.multi.interval.field"));

  std::string pressed;
  driver.request.onFooterButton = [&pressed](const std::string& id, PopoverPrimitiveState&) {
    pressed = id;
    return true;
  };
  ASSERT_TRUE(driver.Press("add-events.footer.multi", "add-events.add.multi"));
  EXPECT_EQ(pressed, "add-events.add.multi");
  EXPECT_EQ(driver.closeReason, PopoverDismissReason::kProgram);
}

TEST(AddCuesInteractionTest, StaticStartLeavesStepChipsInert) {
  PopoverPressDriver driver(
      BuildAddCuesPopoverRequest({.addMode = 1, .multiStartPresetId = "next-num"}));
  ASSERT_TRUE(driver.Press("add-cues.multi.step", "add-cues.multi.step.preset.10"));
  EXPECT_EQ(driver.state.selectedChoices.at("add-cues.multi.step.presets"),
            "add-cues.multi.step.preset.10");

  PopoverPressDriver disabled(
      BuildAddCuesPopoverRequest({.addMode = 1, .multiStartPresetId = "static"}));
  ASSERT_TRUE(disabled.Press("add-cues.multi.step", "add-cues.multi.step.preset.10"));
  EXPECT_FALSE(disabled.state.selectedChoices.contains("add-cues.multi.step.presets"));
  ASSERT_TRUE(disabled.Press("add-cues.footer.multi", "cancel"));
  EXPECT_EQ(disabled.closeReason, PopoverDismissReason::kOutsideOrCancel);
}

std::vector<SpecificPopoverCueListItem> CueRows() {
  return {{.id = "c1", .label = "1 Intro"},
          {.id = "c2", .label = "2 VERSE", .disabled = true},
          {.id = "c3", .label = "3 verse B", .selected = true},
          {.id = "c4", .label = "4 Outro", .disabled = true},
          {.id = "c5", .label = "5 Verse end"}};
}

class CueTargetInteractionTest : public ::testing::TestWithParam<bool> {
 protected:
  PopoverOpenRequest Build() {
    CueTargetPopoverContext context{.cues = CueRows()};
    return GetParam() ? BuildCueTargetNotFoundPopoverRequest(std::move(context))
                      : BuildCueTargetSinglePopoverRequest(std::move(context));
  }
  std::string ListId() const { return GetParam() ? "cue-target-new.list" : "cue-target.list"; }
  std::string FooterId() const {
    return GetParam() ? "cue-target-new.footer" : "cue-target.footer";
  }
};

TEST_P(CueTargetInteractionTest, FilterIgnoresAsciiCase) {
  PopoverPressDriver driver(Build());
  EXPECT_EQ(driver.VisibleParts(ListId(), PopoverPrimitivePart::kListRow),
            (Strings{"c1", "c2", "c3", "c4", "c5"}));
  driver.state.textValues[ListId()] = "vErSe";
  EXPECT_EQ(driver.VisibleParts(ListId(), PopoverPrimitivePart::kListRow),
            (Strings{"c2", "c3", "c5"}));
}

TEST_P(CueTargetInteractionTest, ApplyReportsTheChosenRow) {
  PopoverPressDriver driver(Build());
  std::vector<std::string> reports;
  driver.request.onFooterButton = [&](const std::string& id, PopoverPrimitiveState& state) {
    reports.push_back(id + "=" + state.selectedChoices[ListId()] + "/" +
                      state.textValues["cue-target.number"]);
    return id == "apply";
  };
  ASSERT_TRUE(driver.Press(ListId(), "c2"));  // disabled: not chosen
  EXPECT_FALSE(driver.state.selectedChoices.contains(ListId()));
  ASSERT_TRUE(driver.Press(ListId(), "c5"));
  driver.state.textValues["cue-target.number"] = "5";
  ASSERT_TRUE(driver.Press(FooterId(), "clear"));
  EXPECT_FALSE(driver.Closed());
  ASSERT_TRUE(driver.Press(FooterId(), "apply"));
  EXPECT_EQ(reports, (Strings{"clear=c5/5", "apply=c5/5"}));
  EXPECT_EQ(driver.closeReason, PopoverDismissReason::kProgram);
}

TEST_P(CueTargetInteractionTest, UpAndDownSkipDisabledRows) {
  PopoverPressDriver driver(Build());
  driver.Relayout();
  ASSERT_TRUE(driver.Press(ListId(), "c1"));
  std::vector<std::string> visited;
  for (int delta : {+1, +1, +1, -1, -1, -1}) {
    MoveFocusedPopoverInsetListSelection(driver.request.primitives, driver.state, delta, 96);
    visited.push_back(driver.state.selectedChoices.at(ListId()));
  }
  EXPECT_EQ(visited, (Strings{"c3", "c5", "c5", "c3", "c1", "c1"}));
}

INSTANTIATE_TEST_SUITE_P(OneEventAndNotFound, CueTargetInteractionTest, ::testing::Bool());

TEST(CueTargetMultiInteractionTest, PreviewProviderSeesTheLiveState) {
  CueTargetPopoverContext context;
  context.offerReassign = false;
  context.assignPreviewText = "static";
  context.assignPreviewProvider = [](const PopoverPrimitiveState& state) {
    const auto chosen = state.selectedChoices.find("cue-target-multi.assign.step.presets");
    return "step " + (chosen == state.selectedChoices.end() ? std::string("-") : chosen->second);
  };
  PopoverPressDriver driver(BuildCueTargetSingleTrackMultiPopoverRequest(std::move(context)));
  const auto& status = std::get<PopoverPreviewLine>(driver.request.primitives.at(1).value);
  EXPECT_TRUE(status.text.ends_with("\u00b7 out of order"));
  ASSERT_TRUE(
      driver.Press("cue-target-multi.assign.step", "cue-target-multi.assign.step.preset.0-5"));
  // The painter reads the line through its provider with the state of that paint.
  const PopoverPrimitive* preview = popover_internal::FindPrimitiveById(
      driver.request.primitives, "cue-target-multi.assign.preview");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(std::get<PopoverPreviewLine>(preview->value).textProvider(driver.state),
            "step cue-target-multi.assign.step.preset.0-5");
  // The cue list starts folded away.
  const Strings visible = driver.VisibleIds();
  EXPECT_EQ(std::count(visible.begin(), visible.end(), "cue-target-multi.list"), 0);
  ASSERT_TRUE(driver.Press("cue-target-multi.sequence"));
  const Strings expanded = driver.VisibleIds();
  EXPECT_EQ(std::count(expanded.begin(), expanded.end(), "cue-target-multi.list"), 1);
}

TEST(TableCellListInteractionTest, ChoosingARowCallsOnChooseAndTrueCloses) {
  std::vector<std::string> chosen;
  bool answer = false;
  TableCellListPopoverContext context;
  context.listId = "";
  context.items = {{.id = "seq.1", .label = "Main"},
                   {.id = "seq.2", .label = "Off", .disabled = true},
                   {.id = "seq.3", .label = "Spare", .selected = true}};
  context.onChoose = [&](const std::string& rowId) {
    chosen.push_back(rowId);
    return answer;
  };
  PopoverPressDriver driver(BuildTableCellListPopoverRequest(std::move(context)));
  ASSERT_TRUE(driver.Press("table-cell-list", "seq.2"));
  ASSERT_TRUE(driver.Press("table-cell-list", "seq.1"));
  EXPECT_FALSE(driver.Closed());
  EXPECT_EQ(driver.state.selectedChoices.at("table-cell-list"), "seq.1");
  answer = true;
  ASSERT_TRUE(driver.Press("table-cell-list", "seq.3"));
  EXPECT_EQ(chosen, (Strings{"seq.1", "seq.3"}));
  EXPECT_EQ(driver.closeReason, PopoverDismissReason::kProgram);
}

struct AboutCalls {
  std::vector<std::string> log;
};

AboutPopoverContext AboutContext(AboutCalls& calls) {
  AboutPopoverContext context;
  context.updateAvailable = true;
  context.onViewPeers = [&calls] { calls.log.push_back("peers"); };
  context.onCheckUpdatesAutomaticallyChanged = [&calls](bool on) {
    calls.log.push_back(std::string("auto ") + (on ? "on" : "off"));
  };
  context.onDownloadUpdate = [&calls] { calls.log.push_back("download"); };
  context.onRunServerChanged = [&calls](bool on) {
    calls.log.push_back(std::string("run ") + (on ? "on" : "off"));
  };
  context.onApplyServerPort = [&calls](const std::string& port) {
    calls.log.push_back("port " + port);
  };
  context.onInterfaceScaleChanged = [&calls](int percent) {
    calls.log.push_back("scale " + std::to_string(percent));
  };
  return context;
}

TEST(AboutInteractionTest, EachControlReachesOnlyItsCallback) {
  AboutCalls calls;
  PopoverPressDriver driver(BuildAboutPopoverRequest(AboutContext(calls)));
  ASSERT_TRUE(driver.Press("about.server.port-row", "about.server.apply"));
  driver.state.textValues["about.server.port"] = "49000";
  ASSERT_TRUE(driver.Press("about.server.port-row", "about.server.apply"));
  ASSERT_TRUE(driver.Press("about.display.scale", "about.display.scale.chip.5"));
  EXPECT_EQ(driver.state.selectedChoices.at("about.display.scale.group"),
            "about.display.scale.chip.5");
  ASSERT_TRUE(driver.Press("about.server.port-row", "about.server.run"));
  ASSERT_TRUE(driver.Press("about.updates.controls", "about.updates.automatic"));
  ASSERT_TRUE(driver.Press("about.updates.download-row", "about.updates.download"));
  ASSERT_TRUE(
      driver.Press("about.server.peer-state.view-row", "about.server.peer-state.view-peers"));
  EXPECT_EQ(calls.log, (Strings{"port 48003", "port 49000", "scale 175", "run off", "auto off",
                                "download", "peers"}));
  EXPECT_FALSE(driver.Closed());
}

TEST(AboutInteractionTest, CheckNowReachesItsCallbackAlsoWhenItRefreshesThePopover) {
  AboutCalls calls;
  PopoverPressDriver* open = nullptr;
  AboutPopoverContext context = AboutContext(calls);
  context.onCheckNow = [&calls, &open] {
    calls.log.push_back("check");
    // The main window answers by rebuilding the open popover in place.
    AboutPopoverContext running = AboutContext(calls);
    running.updateCheckRunning = true;
    running.updateStatusText = "Checking...";
    open->Update(BuildAboutPopoverRequest(std::move(running)));
  };
  PopoverPressDriver driver(BuildAboutPopoverRequest(std::move(context)));
  open = &driver;
  driver.state.textValues["about.server.port"] = "1234";
  ASSERT_TRUE(driver.Press("about.updates.controls", "about.updates.check-now"));
  EXPECT_EQ(calls.log, Strings{"check"});
  const auto& controls = std::get<PopoverInlineSettingsRow>(
      popover_internal::FindPrimitiveById(driver.request.primitives, "about.updates.controls")
          ->value);
  EXPECT_TRUE(controls.button.disabled);
  EXPECT_EQ(driver.state.textValues.at("about.server.port"), "1234");
  // Now disabled: a second press does nothing.
  ASSERT_TRUE(driver.Press("about.updates.controls", "about.updates.check-now"));
  EXPECT_EQ(calls.log, Strings{"check"});
}

TEST(AboutInteractionTest, ApplyWithoutPortCallbackFallsThroughToTheGenericActivation) {
  AboutCalls calls;
  AboutPopoverContext context = AboutContext(calls);
  context.onApplyServerPort = nullptr;
  PopoverPressDriver driver(BuildAboutPopoverRequest(std::move(context)));
  ASSERT_TRUE(driver.Press("about.server.port-row", "about.server.apply"));
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(driver.state.focusPartId, "about.server.apply");
}

TEST(PeerSyncStateInteractionTest, ResetPassesTheWholePeerId) {
  std::vector<std::string> resets;
  PeerSyncStatePopoverContext context;
  const std::string longId = "grandMA3-\u00fcber-console-42";
  context.rows = {{"one", 1}, {longId, 9}, {"", 0}};
  context.onResetPeer = [&resets](const std::string& id) { resets.push_back(id); };
  PopoverPressDriver driver(BuildPeerSyncStatePopoverRequest(std::move(context)));
  ASSERT_TRUE(driver.Press("peer-sync-state.row." + longId, "peer-sync-state.reset." + longId));
  ASSERT_TRUE(driver.Press("peer-sync-state.row.", "peer-sync-state.reset."));
  EXPECT_EQ(resets, (Strings{longId, ""}));
  EXPECT_FALSE(driver.Closed());
}

TEST(ColorPickerInteractionTest, OneSelectionSpansTheThreeGrids) {
  PopoverPressDriver driver(BuildColorPickerPopoverRequest(
      {.usedColors = {0x111111}, .saturatedColors = {0x222222}, .pastelColors = {0x333333}}));
  ASSERT_TRUE(driver.Press("color-picker.used.swatches", "color-picker.used.swatches.color.0"));
  ASSERT_TRUE(driver.Press("color-picker.pastel-defaults.swatches",
                           "color-picker.pastel-defaults.swatches.color.0"));
  EXPECT_EQ(driver.state.selectedChoices,
            (std::unordered_map<std::string, std::string>{
                {"color-picker.swatches", "color-picker.pastel-defaults.swatches.color.0"}}));
  std::string custom;
  driver.request.onFooterButton = [&custom](const std::string& id, PopoverPrimitiveState&) {
    custom = id;
    return false;
  };
  ASSERT_TRUE(driver.Press("color-picker.footer", "custom"));
  EXPECT_EQ(custom, "custom");
  EXPECT_FALSE(driver.Closed());
}

TEST(TrackAssignCuesInteractionTest, ModeAndChipReadBack) {
  PopoverPressDriver driver(
      BuildTrackAssignCuesPopoverRequest({.mode = TrackCueAssignmentMode::kNone}));
  EXPECT_EQ(driver.VisibleIds(),
            (Strings{"track-new-cue-number.none", "track-new-cue-number.auto",
                     "track-new-cue-number.static", "track-new-cue-number.footer"}));
  ASSERT_TRUE(driver.Press("track-new-cue-number.auto"));
  ASSERT_TRUE(driver.Press("track-new-cue-number.auto.presets.secondary",
                           "track-new-cue-number.auto.preset.inc-0-01"));
  std::string readBack;
  driver.request.onFooterButton = [&readBack](const std::string& id, PopoverPrimitiveState& s) {
    readBack = id + " " + s.selectedOptions["track-new-cue-number.mode"] + " " +
               s.selectedChoices["track-new-cue-number.auto.value"];
    return true;
  };
  ASSERT_TRUE(driver.Press("track-new-cue-number.footer", "track-new-cue-number.apply"));
  EXPECT_EQ(readBack,
            "track-new-cue-number.apply track-new-cue-number.auto "
            "track-new-cue-number.auto.preset.inc-0-01");
}

}  // namespace
}  // namespace vlt3
