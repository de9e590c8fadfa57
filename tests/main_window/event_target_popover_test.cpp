// The event-target popover in the host's window: its layouts, the multi-event Apply modes and
// the one-event list, number field and not-found layout, checked in the model, REAPER's undo
// history and the status bar.
#include <string>
#include <vector>

#include "main_window/event_target_popover_fixture.h"

namespace vlt3::test {
namespace {

using Part = PopoverPrimitivePart;

constexpr char kMulti[] = "cue-target-multi";
constexpr char kCross[] = "cue-target-cross";

std::string Id(const char* prefix, const char* rest) { return std::string(prefix) + rest; }

// Track T fires sequence A (cues 1 to 3), track U sequence B (cue 1); events e1..e3 on T and f1
// on U name no cue of their own.
ShowProject TwoTrackShow() {
  TargetShow show;
  show.Sequence("A", {1, 2, 3}).Sequence("B", {1}).Track("T", "A").Track("U", "B");
  show.Event("T", "e1", 1).Event("T", "e2", 2).Event("T", "e3", 3).Event("U", "f1", 4);
  return show.Show();
}

TEST_F(EventTargetPopoverTest, SeveralGoEventsOpenTheMultiLayoutAndTwoTracksTheCrossLayout) {
  Open(TwoTrackShow());
  Select({"e1", "e2", "e3"});
  OpenTargetOf("e2");
  EXPECT_EQ(OpenPopoverId(), window_->EventTargetSession().popoverId);
  ASSERT_TRUE(HasItem(Id(kMulti, ".status")));
  EXPECT_EQ(Item<PopoverPreviewLine>(Id(kMulti, ".status")).text, "Cues (1) \u00b7 (2) \u00b7 (3)");
  const PopoverPreviewLine& preview = Item<PopoverPreviewLine>(Id(kMulti, ".assign.preview"));
  ASSERT_TRUE(preview.textProvider);
  EXPECT_EQ(preview.textProvider(window_->Popovers().State()), "Cues: 1, 2, 3");
  EXPECT_FALSE(HasItem(Id(kMulti, ".reassign"))) << "already in timeline order";

  window_->Popovers().Close(PopoverDismissReason::kProgram);
  EXPECT_TRUE(window_->EventTargetSession().popoverId.empty()) << "closing resets the session";
  Select({"e1", "f1"});
  OpenTargetOf("e1");
  EXPECT_TRUE(HasItem(Id(kCross, ".status")));
  EXPECT_EQ(Item<PopoverPreviewLine>(Id(kCross, ".aggregate")).text, "2 seqs \u00b7 2 cues");
}

TEST_F(EventTargetPopoverTest, AssignCreatesCuesMadeForTheEventsInOneUndoPoint) {
  Open(TwoTrackShow());
  Select({"e1", "e2", "e3"});
  OpenTargetOf("e1");
  const std::size_t cuesBefore = FindSequence(Model(), "A")->cues.size();
  const std::size_t undoBefore = Project().undoPosition;
  TypeIntoField(Id(kMulti, ".assign.start"), Id(kMulti, ".assign.start.field"), "10");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.1"));
  EXPECT_EQ(Item<PopoverPreviewLine>(Id(kMulti, ".assign.preview"))
                .textProvider(window_->Popovers().State()),
            "Cues: 10*, 11*, 12*");
  ClickFooter(Id(kMulti, ".footer"), "apply");

  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_EQ(Status(), "Assigned targets for 3 event(s); created 3 cue(s)");
  EXPECT_EQ(Project().undoPosition, undoBefore + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Assign event targets");
  for (const auto& [eventId, number] :
       std::vector<std::pair<std::string, double>>{{"e1", 10}, {"e2", 11}, {"e3", 12}}) {
    const Cue* cue = CueAt("A", number);
    ASSERT_NE(cue, nullptr) << number;
    EXPECT_EQ(TargetOf(eventId), cue->id);
    EXPECT_EQ(cue->madeForEventId, eventId);
  }
  EXPECT_EQ(FindEvent(StoredModel(), "e2")->cueId, TargetOf("e2")) << "stored in the project";
  const std::vector<std::string> markersAfter = MarkerNames();

  ASSERT_TRUE(host_->Undo(host_->CurrentProject()));
  host_->Windows().Advance(300);
  EXPECT_EQ(FindSequence(Model(), "A")->cues.size(), cuesBefore);
  EXPECT_EQ(TargetOf("e1"), "");
  EXPECT_EQ(TargetOf("e3"), "");
  EXPECT_NE(MarkerNames(), markersAfter) << "the markers show the cues no more";
}

TEST_F(EventTargetPopoverTest, ReassignPutsOutOfOrderTargetsInTimelineOrder) {
  TargetShow show;
  show.Sequence("A", {5, 6, 7}).Track("T", "A");
  show.Event("T", "e1", 1, 7).Event("T", "e2", 2, 5).Event("T", "e3", 3, 6);
  Open(show.Show());
  Select({"e1", "e2", "e3"});
  OpenTargetOf("e3");
  EXPECT_EQ(Item<PopoverPreviewLine>(Id(kMulti, ".status")).text,
            "Cues 7 \u00b7 5 \u00b7 6 \u00b7 out of order");
  ClickFooter(Id(kMulti, ".footer"), "apply");
  EXPECT_EQ(Status(), "Reassigned targets for 3 event(s)");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Reassign event targets");
  EXPECT_EQ(TargetOf("e1"), "A-5");
  EXPECT_EQ(TargetOf("e2"), "A-6");
  EXPECT_EQ(TargetOf("e3"), "A-7");

  // In order now: the popover no longer offers the mode; asked anyway, it says so.
  OpenTargetOf("e3");
  EXPECT_FALSE(HasItem(Id(kMulti, ".reassign")));
  CueTargetPopoverContext context;
  context.offerReassign = true;
  const std::size_t undoBefore = Project().undoPosition;
  EXPECT_TRUE(window_->HandleEventTargetMultiFooter(window_->EventTargetSession().popoverId,
                                                    SelectionIdSet{"e1", "e2", "e3"}, kMulti,
                                                    context, "apply", PopoverPrimitiveState{}));
  EXPECT_EQ(Status(), "Selected targets are already in timeline order");
  EXPECT_EQ(Project().undoPosition, undoBefore);
}

TEST_F(EventTargetPopoverTest, RenumberCollisionDisablesApplyAndSetAndShowsTheCollisionAlone) {
  TargetShow show;
  show.Sequence("A", {1, 2, 12}).Track("T", "A").Track("N", "");
  show.Event("T", "e1", 1, 1).Event("T", "e2", 2, 2).Event("N", "n1", 3);
  Open(show.Show());
  Select({"e1", "e2", "n1"});
  OpenTargetOf("e1");
  ClickPopover(Id(kCross, ".renumber"), Part::kBody);
  TypeIntoField(Id(kCross, ".renumber.start"), Id(kCross, ".renumber.start.field"), "12");
  ClickPopover(Id(kCross, ".renumber.step"), Part::kChip, Id(kCross, ".renumber.step.preset.1"));
  const PopoverPrimitiveState& state = window_->Popovers().State();
  EXPECT_EQ(Item<PopoverPreviewLine>(Id(kCross, ".renumber.preview")).textProvider(state),
            "Cue 12 exists: select its Event or change start/step");
  int disabled = 0;
  for (const PopoverFooterButton& button :
       Item<PopoverActionFooter>(Id(kCross, ".footer")).buttons) {
    if (button.id == "apply" || button.id == "set") {
      ASSERT_TRUE(button.disabledWhen);
      EXPECT_TRUE(button.disabledWhen(state)) << button.id;
      ++disabled;
    }
  }
  EXPECT_EQ(disabled, 2);
  const std::size_t undoBefore = Project().undoPosition;
  ClickFooter(Id(kCross, ".footer"), "apply");
  EXPECT_EQ(Project().undoPosition, undoBefore);
  EXPECT_DOUBLE_EQ(FindCue(Model(), "A-1")->number, 1.0);

  TypeIntoField(Id(kCross, ".renumber.start"), Id(kCross, ".renumber.start.field"), "20");
  ClickFooter(Id(kCross, ".footer"), "apply");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Renumber target cues");
  EXPECT_DOUBLE_EQ(FindCue(Model(), "A-1")->number, 20.0);
  EXPECT_DOUBLE_EQ(FindCue(Model(), "A-2")->number, 21.0);
}

TEST_F(EventTargetPopoverTest, ClearRetiresTheCuesMadeForTheEvents) {
  Open(TwoTrackShow());
  Select({"e1", "e2"});
  OpenTargetOf("e1");
  TypeIntoField(Id(kMulti, ".assign.start"), Id(kMulti, ".assign.start.field"), "50");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.1"));
  ClickFooter(Id(kMulti, ".footer"), "apply");
  ASSERT_NE(CueAt("A", 50), nullptr);
  ASSERT_NE(CueAt("A", 51), nullptr);

  OpenTargetOf("e1");
  ClickFooter(Id(kMulti, ".footer"), "clear");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Clear event targets");
  EXPECT_EQ(TargetOf("e1"), "");
  EXPECT_EQ(TargetOf("e2"), "");
  EXPECT_EQ(CueAt("A", 50), nullptr);
  EXPECT_EQ(CueAt("A", 51), nullptr);
  EXPECT_NE(CueAt("A", 1), nullptr);
}

TEST_F(EventTargetPopoverTest, StartAndStepChipsRebuildTheirOwnPopover) {
  Open(TwoTrackShow());
  Select({"e1", "e2", "e3"});
  OpenTargetOf("e1");
  ClickPopover(Id(kMulti, ".assign.start"), Part::kChip,
               Id(kMulti, ".assign.start.preset.next-in-seq"));
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.step")).fieldText, "[seq]");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.10"));
  ClickPopover(Id(kMulti, ".assign.start"), Part::kChip, Id(kMulti, ".assign.start.preset.none"));
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.start")).fieldText, "-");
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.step")).fieldText, "None");
  ClickPopover(Id(kMulti, ".assign.start"), Part::kChip, Id(kMulti, ".assign.start.preset.auto"));
  TypeIntoField(Id(kMulti, ".assign.start"), Id(kMulti, ".assign.start.field"), "12.5");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.0-5"));
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.start")).fieldText, "12.5");
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.step")).fieldText, "0.5");
  TypeIntoField(Id(kMulti, ".assign.start"), Id(kMulti, ".assign.start.field"), "");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.1"));
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.start")).fieldText, "")
      << "an emptied field stays empty";
  EXPECT_TRUE(window_->Popovers().IsOpen());
}

}  // namespace
}  // namespace vlt3::test
