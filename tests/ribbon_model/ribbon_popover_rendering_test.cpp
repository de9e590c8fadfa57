// The ribbon popovers opened in the real popover manager on the window system, painted once into
// PNGs for review, and rebuilt in place as the ribbon controller does after every change.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/reaper_host.h"
#include "model/show_fixture.h"
#include "platform/gfx/png_io.h"
#include "popover/popover_manager_fixture.h"
#include "reaper/reaper_api.h"
#include "ribbon_model/ribbon_popover_presentations.h"

namespace vlt3 {
namespace {

using ui::TableView;

// Takes the presentation by value and moves its strings and items into the request, while the
// initial values are copied from a range. The anchor is a fixed rectangle, so no ribbon has to be
// laid out first.
PopoverOpenRequest RequestOf(RibbonPopoverPresentation presentation) {
  PopoverOpenRequest request;
  request.id = std::move(presentation.popoverId);
  request.title = std::move(presentation.title);
  request.anchor = RECT{100, 40, 160, 64};
  request.preferredWidth = presentation.preferredWidth;
  request.preferredHeight = presentation.preferredHeight;
  request.primitives = std::move(presentation.items);
  request.initialValues = {presentation.initialValues.begin(), presentation.initialValues.end()};
  return request;
}

// Holds a small show, the simulated REAPER host and the ribbon's tool state. Tests change tools or
// the host's cursor and then call Build again, which reads their current values.
class RibbonPopoverRenderingTest : public testing::PopoverHostTest {
 protected:
  // The base fixture is set up first, then the REAPER functions are connected to the simulated
  // host, so they are in place before a test builds its first popover.
  void SetUp() override {
    PopoverHostTest::SetUp();
    reaper::InitAPI(reaperHost.Info());
    // This position is what the rebuild test later expects as "12" in the absolute position value.
    reaperHost.CurrentProject()->cursor = 12.0;
    test::AddSequence(show, "seq-1", {{"c1", 1.0}, {"c2", 2.0}, {"c3", 3.0}}).name = "Main";
    Timecode& timecode = test::AddTimecode(show, "tc-1", 10.0, 3610.0);
    TimecodeTrack& track = test::AddTrack(timecode, "track-1", "seq-1");
    track.name = "Lead";
    track.color = 0x3366CC;
    test::AddEvent(track, "evt-1", 1.0, "Go", "c1");
    // Track, sequence, cue and event are all selected, so one show serves the popovers of both the
    // events view and the cues view.
    show.selection.SelectTrack("track-1");
    show.selection.SetSingle(SelectionEntityKind::kSequence, "seq-1");
    show.selection.SetSingle(SelectionEntityKind::kCue, "c3");
    show.selection.SetSingle(SelectionEntityKind::kEvent, "evt-1");
    tools.addCount = 4;
  }
  // Releases in the reverse order of SetUp, while reaperHost, a member, still exists.
  void TearDown() override {
    reaper::InitAPI(nullptr);
    PopoverHostTest::TearDown();
  }

  // Uses EXPECT_TRUE because a fatal ASSERT can't be used in a function that returns a value.
  // After a failed build the caller still gets whatever is in out. A null state means a first
  // opening, without earlier choices.
  RibbonPopoverPresentation Build(RibbonHost host, TableView view, const std::string& id,
                                  const PopoverPrimitiveState* state = nullptr) {
    RibbonPopoverPresentation out;
    EXPECT_TRUE(TryBuildRibbonPopoverPresentation(show, tools, {}, view, host, id, out, state))
        << id;
    return out;
  }

  host::Host reaperHost{host::HostOptions{"", host::kDefaultAppVersion, 41}};
  ShowProject show = ShowProject::CreateEmpty();
  ui::RibbonToolState tools;
};

// Runs each popover through open, paint and close in the manager, and leaves a PNG named after the
// case.
TEST_F(RibbonPopoverRenderingTest, EveryRibbonPopoverOpensAndPaints) {
  const struct {
    RibbonHost host;
    TableView view;
    const char* id;
    bool series;
    const char* file;
  } cases[] = {
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.add", false, "add_events_single"},
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.add", true, "add_events_series"},
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.nudgestep", false, "nudge_step"},
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.copy", false, "copy_mode"},
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.columns", false, "columns"},
      {RibbonHost::kSide, TableView::kCues, "ribbon.side.cues.add", false, "add_cues"},
      {RibbonHost::kSide, TableView::kCues, "ribbon.side.cues.notes", false, "cue_notes"},
      {RibbonHost::kMain, TableView::kEvents, "ribbon.main.events.fade", false, "fade_delay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Set for every case, not just the series one, as tools outlives the loop step and the multi
    // mode would otherwise carry over into the cases that follow.
    tools.addEventsMultiMode = c.series;
    ASSERT_TRUE(manager_.Open(RequestOf(Build(c.host, c.view, c.id))));
    EXPECT_EQ(manager_.Request().id, c.id);
    LICE_MemBitmap bitmap(800, 600);
    ui::LiceDrawingBackend backend(&bitmap);
    manager_.Paint(backend);
    const std::string path =
        std::string(VLT3_RIBBON_OUTPUT_DIR) + "/ribbon_popover_" + c.file + ".png";
    EXPECT_TRUE(gfx::WritePngFile(path, bitmap).ok) << path;
    // The manager is shared by all cases, so each popover is closed before the next one opens.
    manager_.Close(PopoverDismissReason::kProgram);
  }
}

// Chooses a chip with the pointer, updates the open popover from a rebuild and checks that the
// choice, its field text and the stored position survive.
TEST_F(RibbonPopoverRenderingTest, ARebuildInPlaceKeepsTheChosenChips) {
  tools.addEventsMultiMode = true;
  const std::string id = "ribbon.main.events.add";
  ASSERT_TRUE(manager_.Open(RequestOf(Build(RibbonHost::kMain, TableView::kEvents, id))));
  Paint();
  const std::string chip = "add-events.multi.step.preset.0-5";
  const POINT point = Inside(Part("add-events.multi.step", PopoverPrimitivePart::kChip, chip));
  // Press and release at the same point make up the click that selects the chip.
  manager_.HandlePointerDown(point);
  manager_.HandlePointerUp(point);
  ASSERT_EQ(manager_.State().selectedChoices.at("add-events.multi.step.presets"), chip);

  reaperHost.CurrentProject()->cursor = 30.0;  // the popover stays where it was opened
  // A copy, so the rebuild reads a fixed snapshot and not the state that UpdateOpenRequest is
  // about to change.
  const PopoverPrimitiveState state = manager_.State();
  ASSERT_TRUE(manager_.UpdateOpenRequest(
      RequestOf(Build(RibbonHost::kMain, TableView::kEvents, id, &state))));
  EXPECT_EQ(manager_.State().selectedChoices.at("add-events.multi.step.presets"), chip);
  // Taken after the update, so the next build starts from what the update left behind and not from
  // the snapshot above.
  const PopoverPrimitiveState rebuilt = manager_.State();
  const RibbonPopoverPresentation again =
      Build(RibbonHost::kMain, TableView::kEvents, id, &rebuilt);
  for (const PopoverPrimitive& item : again.items) {
    const auto* group = std::get_if<PopoverControlGroup>(&item.value);
    if (group == nullptr || group->id != "add-events.multi.step") continue;
    // The chip id writes the decimal point as a dash: "0-5" has to appear in the field as "0.5".
    EXPECT_EQ(group->fieldText, "0.5");
  }
  // The cursor now stands at 30, so reading it again would give "30". Getting "12" shows that the
  // value from the opening was carried through the state.
  EXPECT_EQ(again.initialValues.at("add-events.absolute-position-seconds"), "12");
  Paint();
}

}  // namespace
}  // namespace vlt3
