// The ribbon's popovers driven as a user drives them: opened and closed from the ribbon, chips
// and options clicked, fields typed into; what each stores and commits.
#include <gtest/gtest.h>

#include <string>

#include "model/active_entities.h"
#include "popover/popover_layout.h"
#include "ribbon_window_fixture.h"

namespace vlt3 {
namespace {

using V = ui::TableView;
using Part = PopoverPrimitivePart;

// Drives an open popover by item and part ids instead of fixed coordinates. ClickPopover finds the
// part in the current layout and clicks it through the host's windows; TypeIntoGroup and ClickChip
// build their part ids from the group id and rely on it. A popover has to be open first, either
// through Press or, without a click, through OpenRibbonPopover. What was stored is then read from
// the window's ribbon tools, the model or the popover's state.
class RibbonPopoversTest : public test::RibbonWindowTest {
 protected:
  // Clicks a part of an item of the open popover as last painted.
  void ClickPopover(const std::string& itemId, Part part, const std::string& partId = "") {
    // The layout is that of the last paint, so it is refreshed before the part is looked up.
    Repaint();
    RECT rect{};
    for (const PopoverPrimitiveLayoutItem& item : window_->Popovers().Layout().items) {
      if (part == Part::kBody && item.id == itemId) rect = item.rect;
    }
    // An empty rectangle means no item body was found, and only then is the part lookup asked. If
    // that fails too, the failure is recorded and the click skipped, but the calling test goes on.
    if (rect.right <= rect.left &&
        !window_->Popovers().TryGetPrimitivePartRect(itemId, part, partId, rect)) {
      ADD_FAILURE() << "no popover part " << itemId << " " << partId;
      return;
    }
    host_->Windows().Click(Screen(Middle(rect)), windowing::MouseButton::kLeft, false);
    host_->Windows().Pump();
  }
  // Types into the field of a control group and commits the text.
  void TypeIntoGroup(const std::string& groupId, const std::string& text) {
    ClickPopover(groupId, Part::kField, groupId + ".field");
    host_->Windows().Key(VK_END);
    // Sixteen backspaces from the end empty a field of up to 16 characters; a longer text would
    // keep its beginning. For "1m30s" the last 11 find the field already empty.
    for (int erase = 0; erase < 16; ++erase) host_->Windows().Key(VK_BACK);
    host_->Windows().Type(text);
    window_->Popovers().CommitTextEdit();
    host_->Windows().Pump();
  }
  void ClickChip(const std::string& groupId, const std::string& spec) {
    ClickPopover(groupId, Part::kChip, groupId + ".preset." + spec);
  }
  // Opens a ribbon popover whatever its action's enabled state, as its action would.
  void OpenRibbonPopover(RibbonHost host, V view, const char* name) {
    PopoverOpenRequest request;
    const std::string id = MakeRibbonActionId(host, view, name);
    // The rectangle is an arbitrary anchor, since no ribbon action is clicked. A failed ASSERT
    // leaves only this helper, not the test.
    ASSERT_TRUE(
        window_->BuildRibbonPopoverRequest(id, host, view, RECT{200, 40, 260, 60}, request));
    window_->Popovers().Open(std::move(request));
    Repaint();
  }
  std::string SelectedChip(const std::string& row) {
    const auto& choices = window_->Popovers().State().selectedChoices;
    const auto found = choices.find(row);
    // A row without a choice gives a text that is no chip id, so a comparison fails readably.
    return found != choices.end() ? found->second : std::string("(none)");
  }
};

TEST_F(RibbonPopoversTest, DropDownsToggleAndCopyModeClosesOnChoice) {
  Open();
  ShowViews(V::kEvents, V::kCues);
  SelectTrack("tr-a");
  Press(RibbonHost::kMain, V::kEvents, "add", true);
  ASSERT_EQ(OpenPopoverId(), "ribbon.main.events.add");
  // Works on a copy of the request and hands it back with a dismiss callback that notes the
  // reason. The callback refers to a local variable, so the popover has to close before the test
  // ends, as it does with the click below.
  PopoverOpenRequest watched = window_->Popovers().Request();
  int reason = -1;
  watched.onDismiss = [&reason](PopoverDismissReason why) { reason = static_cast<int>(why); };
  ASSERT_TRUE(window_->Popovers().UpdateOpenRequest(std::move(watched)));
  // A second press on the drop-down part, as the ribbons take it.
  RECT drop{};
  ASSERT_TRUE(window_->MainRibbon().TryGetActionDropRect("ribbon.main.events.add", drop));
  EXPECT_TRUE(window_->HandleRibbonActionClick(Middle(drop)));
  EXPECT_EQ(OpenPopoverId(), "");
  EXPECT_EQ(reason, static_cast<int>(PopoverDismissReason::kToggled));

  OpenRibbonPopover(RibbonHost::kMain, V::kEvents, "copy");
  ClickPopover("copy-mode.cursor", Part::kBody);
  EXPECT_EQ(OpenPopoverId(), "");
  EXPECT_EQ(window_->RibbonTools().copyMode, 1);
  // Choosing the mode that is already set must close the popover too and leave the mode at 1.
  OpenRibbonPopover(RibbonHost::kMain, V::kEvents, "copy");
  ClickPopover("copy-mode.cursor", Part::kBody);
  EXPECT_EQ(OpenPopoverId(), "");
  EXPECT_EQ(window_->RibbonTools().copyMode, 1);
}

TEST_F(RibbonPopoversTest, ColumnTogglesSaveOncePerChange) {
  Open();
  ShowViews(V::kEvents, V::kCues);
  host_->ResetCallCounts();
  window_->SaveUiState();
  // Measures how many host writes one save makes, so the test does not depend on the number of
  // stored settings.
  const int perSave = host_->CallCount("SetExtState");
  // With 0 writes per save the later counts would match even if nothing were saved.
  ASSERT_GT(perSave, 0);
  OpenRibbonPopover(RibbonHost::kMain, V::kEvents, "columns");
  const bool duration = window_->CenterContainer().Table().EventColumnVisibility().duration;
  // Reset after the popover is open, so only writes caused by the toggles are counted.
  host_->ResetCallCounts();
  ClickPopover("event-table-columns.toggles", Part::kToggle, "event-table-columns.duration");
  EXPECT_EQ(OpenPopoverId(), "ribbon.main.events.columns");
  EXPECT_NE(window_->CenterContainer().Table().EventColumnVisibility().duration, duration);
  EXPECT_EQ(host_->CallCount("SetExtState"), perSave);
  ClickPopover("event-table-columns.display-absolute-time", Part::kBody);
  EXPECT_TRUE(window_->CenterContainer().Table().EventColumnVisibility().absoluteTime);
  // The count was not reset since the first toggle, so two changes make two saves in total.
  EXPECT_EQ(host_->CallCount("SetExtState"), 2 * perSave);

  // The header's context click opens it anew rather than toggling it closed.
  window_->OpenEventColumnsPopoverAt(POINT{300, 120});
  EXPECT_EQ(OpenPopoverId(), "ribbon.main.events.columns");
  window_->OpenEventColumnsPopoverAt(POINT{300, 120});
  EXPECT_EQ(OpenPopoverId(), "ribbon.main.events.columns");
}

TEST_F(RibbonPopoversTest, NudgeStepsAreStoredAsTypedOrRefused) {
  Open();
  ShowViews(V::kEvents, V::kCues);
  Press(RibbonHost::kMain, V::kEvents, "nudgestep");
  ASSERT_EQ(OpenPopoverId(), "ribbon.main.events.nudgestep");
  TypeIntoGroup("move-nudge.step", "1m30s");
  EXPECT_EQ(window_->RibbonTools().nudgeStepText, "1m30s");
  // The field commits as it is typed: each refused text handed over whole.
  const PopoverOpenRequest& request = window_->Popovers().Request();
  // A copy, so whatever the callback writes into the state stays out of the open popover.
  PopoverPrimitiveState state = window_->Popovers().State();
  for (const char* refused : {"0", "-1s", "abc", "1:", ""}) {
    request.onTextCommitted("move-nudge.step.field", refused, state);
    // Each refused text must leave the last accepted step in place, the empty one included.
    EXPECT_EQ(window_->RibbonTools().nudgeStepText, "1m30s") << refused;
  }
  // Pressed only if the popover is closed, since a press could toggle an open one shut.
  if (OpenPopoverId().empty()) Press(RibbonHost::kMain, V::kEvents, "nudgestep");
  TypeIntoGroup("move-nudge.step", "5f");
  EXPECT_EQ(window_->RibbonTools().nudgeStepText, "5f");
  if (OpenPopoverId().empty()) Press(RibbonHost::kMain, V::kEvents, "nudgestep");
  TypeIntoGroup("move-nudge.step", "1:30");
  EXPECT_EQ(window_->RibbonTools().nudgeStepText, "1:30");
}

TEST_F(RibbonPopoversTest, AddEventsFieldsAndChips) {
  ShowProject show = test::CommandShow();
  show.timecodes[0].tracks[0].cueAssignmentMode = TrackCueAssignmentMode::kInsert;
  Open(show);
  ShowViews(V::kEvents, V::kCues);
  SelectTrack("tr-a");
  Project().cursor = 2.25;  // the track's event lies at 1 s
  // Set before the press, so that the popover opens with the fields for several events.
  window_->RibbonTools().addEventsMultiMode = true;
  Press(RibbonHost::kMain, V::kEvents, "add", true);
  ASSERT_EQ(OpenPopoverId(), "ribbon.main.events.add");

  // "-" lights the "none" chip and keeps the text.
  TypeIntoGroup("add-events.multi.start", "-");
  EXPECT_EQ(SelectedChip("add-events.multi.start.presets"), "add-events.multi.start.preset.none");

  TypeIntoGroup("add-events.multi.count", "250");
  // The typed 250 is cut to the limit of 100 and not refused.
  EXPECT_EQ(window_->RibbonTools().addCount, 100);

  ClickChip("add-events.multi.interval", "prev-cur");
  // The distance from the track's event to the cursor: 2.25 - 1 = 1.25 s.
  EXPECT_EQ(window_->RibbonTools().addEventsIntervalText, "1.25s");

  // A typed step is dropped when a start chip chooses the step.
  TypeIntoGroup("add-events.multi.step", "0.5");
  ClickChip("add-events.multi.start", "inc-0-01");
  EXPECT_EQ(SelectedChip("add-events.multi.step.presets"), "add-events.multi.step.preset.0-01");
  // The entry must be gone and not just overruled, or the typed 0.5 would still stand beside the
  // chosen chip.
  EXPECT_EQ(window_->Popovers().State().textValues.count("add-events.multi.step.field"), 0u);
  ASSERT_EQ(OpenPopoverId(), "ribbon.main.events.add");
}

TEST_F(RibbonPopoversTest, StaticChipCommitsTheTrackCueAssignment) {
  Open();
  ShowViews(V::kEvents, V::kCues);
  SelectTrack("tr-b");
  window_->RibbonTools().addEventsMultiMode = false;
  Press(RibbonHost::kMain, V::kEvents, "add", true);
  ASSERT_EQ(OpenPopoverId(), "ribbon.main.events.add");
  TypeIntoGroup("add-events.single.cue", "12.5");
  // Counted after the typing, so the one point expected below belongs to the chip.
  const std::size_t points = UndoPoints();
  ClickChip("add-events.single.cue", "static");
  const TimecodeTrack* track = FindTrack(Model(), "tr-b");
  EXPECT_EQ(track->cueAssignmentMode, TrackCueAssignmentMode::kStaticNumber);
  EXPECT_DOUBLE_EQ(track->staticCueNumber, 12.5);
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set cue assignment");
  EXPECT_EQ(OpenPopoverId(), "ribbon.main.events.add");

  TypeIntoGroup("add-events.single.cue", "abc");
  ClickChip("add-events.single.cue", "static");
  EXPECT_EQ(Status(), "Enter a valid cue number");
  // Still one point in total: the refused text neither adds a point nor changes the stored 12.5.
  EXPECT_EQ(UndoPoints(), points + 1);
  // Looked up again instead of using the earlier pointer, which a change to the model's track list
  // could have left dangling.
  EXPECT_DOUBLE_EQ(FindTrack(Model(), "tr-b")->staticCueNumber, 12.5);
}

}  // namespace
}  // namespace vlt3
