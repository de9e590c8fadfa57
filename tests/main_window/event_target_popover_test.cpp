// The event-target popover in the host's window: its layouts, the multi-event Apply modes and
// the one-event list, number field and not-found layout, checked in the model, REAPER's undo
// history and the status bar.
#include <string>
#include <vector>

#include "main_window/event_target_popover_fixture.h"

namespace vlt3::test {
namespace {

using Part = PopoverPrimitivePart;

// The first prefix belongs to the layout for several events of one track, the second to the one
// for events on different tracks. Both use the same endings for their controls.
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

// The layout follows from the tracks of the selected events and not from the event whose cell was
// clicked.
TEST_F(EventTargetPopoverTest, SeveralGoEventsOpenTheMultiLayoutAndTwoTracksTheCrossLayout) {
  Open(TwoTrackShow());
  Select({"e1", "e2", "e3"});
  OpenTargetOf("e2");
  EXPECT_EQ(OpenPopoverId(), window_->EventTargetSession().popoverId);
  ASSERT_TRUE(HasItem(Id(kMulti, ".status")));
  // Parentheses show that the targets are derived: the events name no cue and fire 1, 2 and 3 by
  // their order.
  EXPECT_EQ(Item<PopoverPreviewLine>(Id(kMulti, ".status")).text, "Cues (1) \u00b7 (2) \u00b7 (3)");
  const PopoverPreviewLine& preview = Item<PopoverPreviewLine>(Id(kMulti, ".assign.preview"));
  ASSERT_TRUE(preview.textProvider);
  // The text is computed from the current popover state when asked for. None of the numbers has a
  // star because these cues exist.
  EXPECT_EQ(preview.textProvider(window_->Popovers().State()), "Cues: 1, 2, 3");
  EXPECT_FALSE(HasItem(Id(kMulti, ".reassign"))) << "already in timeline order";

  window_->Popovers().Close(PopoverDismissReason::kProgram);
  EXPECT_TRUE(window_->EventTargetSession().popoverId.empty()) << "closing resets the session";
  Select({"e1", "f1"});
  OpenTargetOf("e1");
  EXPECT_TRUE(HasItem(Id(kCross, ".status")));
  // Both events fire a cue numbered 1, but in different sequences, so two cues are counted.
  EXPECT_EQ(Item<PopoverPreviewLine>(Id(kCross, ".aggregate")).text, "2 seqs \u00b7 2 cues");
}

// Start 10 with step 1 needs cues 10, 11 and 12, which sequence A lacks. Apply creates them and
// points the events at them as one change.
TEST_F(EventTargetPopoverTest, AssignCreatesCuesMadeForTheEventsInOneUndoPoint) {
  Open(TwoTrackShow());
  Select({"e1", "e2", "e3"});
  OpenTargetOf("e1");
  const std::size_t cuesBefore = FindSequence(Model(), "A")->cues.size();
  // Taken after the popover is open, so the difference below comes from Apply alone.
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
    // The new cue remembers the event it was created for. Clearing the target later relies on this
    // to remove the cue as well.
    EXPECT_EQ(cue->madeForEventId, eventId);
  }
  EXPECT_EQ(FindEvent(StoredModel(), "e2")->cueId, TargetOf("e2")) << "stored in the project";
  const std::vector<std::string> markersAfter = MarkerNames();

  // A single undo must take back both the new cues and the targets. The host is advanced before
  // the checks so that the extension can follow the restored project state.
  ASSERT_TRUE(host_->Undo(host_->CurrentProject()));
  host_->Windows().Advance(300);
  EXPECT_EQ(FindSequence(Model(), "A")->cues.size(), cuesBefore);
  // The events named no cue before Apply, so their ids must be empty again and not point at a
  // removed cue.
  EXPECT_EQ(TargetOf("e1"), "");
  EXPECT_EQ(TargetOf("e3"), "");
  EXPECT_NE(MarkerNames(), markersAfter) << "the markers show the cues no more";
}

// The events name 7, 5 and 6 in timeline order. Reassigning hands out the same three cues sorted,
// so e1 gets 5, e2 gets 6 and e3 gets 7, and no cue is created or renumbered.
TEST_F(EventTargetPopoverTest, ReassignPutsOutOfOrderTargetsInTimelineOrder) {
  TargetShow show;
  show.Sequence("A", {5, 6, 7}).Track("T", "A");
  show.Event("T", "e1", 1, 7).Event("T", "e2", 2, 5).Event("T", "e3", 3, 6);
  Open(show.Show());
  Select({"e1", "e2", "e3"});
  OpenTargetOf("e3");
  EXPECT_EQ(Item<PopoverPreviewLine>(Id(kMulti, ".status")).text,
            "Cues 7 \u00b7 5 \u00b7 6 \u00b7 out of order");
  // No mode is clicked first: with targets out of order, Apply reassigns by default.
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
  // Offers the mode by hand and calls the footer handler directly, since the popover has no such
  // option to click any more. The call counts as handled, but it adds no undo point.
  context.offerReassign = true;
  const std::size_t undoBefore = Project().undoPosition;
  EXPECT_TRUE(window_->HandleEventTargetMultiFooter(window_->EventTargetSession().popoverId,
                                                    SelectionIdSet{"e1", "e2", "e3"}, kMulti,
                                                    context, "apply", PopoverPrimitiveState{}));
  EXPECT_EQ(Status(), "Selected targets are already in timeline order");
  EXPECT_EQ(Project().undoPosition, undoBefore);
}

// The event on the track without a sequence brings up the cross layout. The other two own cues 1
// and 2, and start 12 with step 1 asks for 12 and 13, of which 12 belongs to no selected event.
TEST_F(EventTargetPopoverTest, RenumberCollisionDisablesApplyAndSetAndShowsTheCollisionAlone) {
  TargetShow show;
  show.Sequence("A", {1, 2, 12}).Track("T", "A").Track("N", "");
  show.Event("T", "e1", 1, 1).Event("T", "e2", 2, 2).Event("N", "n1", 3);
  Open(show.Show());
  Select({"e1", "e2", "n1"});
  OpenTargetOf("e1");
  // The mode must be chosen first, because a collision disables the buttons only in renumber mode.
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
  // Guards the loop above, which would pass without checking anything if the footer had neither
  // button.
  EXPECT_EQ(disabled, 2);
  const std::size_t undoBefore = Project().undoPosition;
  // A click on the disabled button must leave both the undo history and the cue numbers alone.
  ClickFooter(Id(kCross, ".footer"), "apply");
  EXPECT_EQ(Project().undoPosition, undoBefore);
  EXPECT_DOUBLE_EQ(FindCue(Model(), "A-1")->number, 1.0);

  // The step chip chosen earlier still holds after the new start text, so the cues become 20 and
  // 21. They keep their ids A-1 and A-2, which is why they are found by id.
  TypeIntoField(Id(kCross, ".renumber.start"), Id(kCross, ".renumber.start.field"), "20");
  ClickFooter(Id(kCross, ".footer"), "apply");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Renumber target cues");
  EXPECT_DOUBLE_EQ(FindCue(Model(), "A-1")->number, 20.0);
  EXPECT_DOUBLE_EQ(FindCue(Model(), "A-2")->number, 21.0);
}

// Apply first creates cues 50 and 51 for the two events. Clear then removes the targets together
// with these cues, while cue 1, which came with the show, stays.
TEST_F(EventTargetPopoverTest, ClearRetiresTheCuesMadeForTheEvents) {
  Open(TwoTrackShow());
  Select({"e1", "e2"});
  OpenTargetOf("e1");
  TypeIntoField(Id(kMulti, ".assign.start"), Id(kMulti, ".assign.start.field"), "50");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.1"));
  ClickFooter(Id(kMulti, ".footer"), "apply");
  ASSERT_NE(CueAt("A", 50), nullptr);
  ASSERT_NE(CueAt("A", 51), nullptr);

  // Apply closed the popover, so it is opened again; the selection is still the same.
  OpenTargetOf("e1");
  ClickFooter(Id(kMulti, ".footer"), "clear");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Clear event targets");
  EXPECT_EQ(TargetOf("e1"), "");
  EXPECT_EQ(TargetOf("e2"), "");
  EXPECT_EQ(CueAt("A", 50), nullptr);
  EXPECT_EQ(CueAt("A", 51), nullptr);
  EXPECT_NE(CueAt("A", 1), nullptr);
}

// Each chip rebuilds the popover in place, so the test walks through a chain of choices and checks
// that a later choice changes what it should and keeps the rest.
TEST_F(EventTargetPopoverTest, StartAndStepChipsRebuildTheirOwnPopover) {
  Open(TwoTrackShow());
  Select({"e1", "e2", "e3"});
  OpenTargetOf("e1");
  ClickPopover(Id(kMulti, ".assign.start"), Part::kChip,
               Id(kMulti, ".assign.start.preset.next-in-seq"));
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.step")).fieldText, "[seq]");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.10"));
  // Start none also drops the step of 10 chosen just before, since there is nothing to step from.
  ClickPopover(Id(kMulti, ".assign.start"), Part::kChip, Id(kMulti, ".assign.start.preset.none"));
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.start")).fieldText, "-");
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.step")).fieldText, "None");
  ClickPopover(Id(kMulti, ".assign.start"), Part::kChip, Id(kMulti, ".assign.start.preset.auto"));
  TypeIntoField(Id(kMulti, ".assign.start"), Id(kMulti, ".assign.start.field"), "12.5");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.0-5"));
  // The typed start survives the rebuild caused by the step chip.
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.start")).fieldText, "12.5");
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.step")).fieldText, "0.5");
  TypeIntoField(Id(kMulti, ".assign.start"), Id(kMulti, ".assign.start.field"), "");
  ClickPopover(Id(kMulti, ".assign.step"), Part::kChip, Id(kMulti, ".assign.step.preset.1"));
  // The rebuild must not put a suggested number back into a field the user has cleared.
  EXPECT_EQ(Item<PopoverControlGroup>(Id(kMulti, ".assign.start")).fieldText, "")
      << "an emptied field stays empty";
  EXPECT_TRUE(window_->Popovers().IsOpen());
}

// Track T fires sequence A (cues 1, 2, 3); e1 names cue 1 unless its token cannot target one.
ShowProject SingleShow(const std::string& token = "Go") {
  TargetShow show;
  show.Sequence("A", {1, 2, 3}).Track("T", "A");
  show.Event("T", "e1", 1, token == "Off" ? 0 : 1, token).Event("T", "e2", 2, 2);
  return show.Show();
}

TEST_F(EventTargetPopoverTest, ClickingACueRowTargetsItAndCloses) {
  Open(SingleShow());
  Select({"e1"});
  OpenTargetOf("e1");
  ASSERT_TRUE(HasItem("cue-target.list"));
  // A row click applies at once, without the footer. Cue ids in these shows are the sequence id
  // and the number, so A-3 is cue 3 of A.
  ClickPopover("cue-target.list", Part::kListRow, "A-3");
  EXPECT_EQ(TargetOf("e1"), "A-3");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Edit event target");
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_TRUE(window_->EventTargetSession().popoverId.empty());
}

// Number 9 has no cue, so the popover asks whether to create one or to renumber the current one.
// Each round builds a new host, because both answers change the show.
TEST_F(EventTargetPopoverTest, AnUnknownNumberSwitchesToTheNotFoundLayout) {
  for (const bool create : {true, false}) {
    SCOPED_TRACE(create ? "create" : "renumber");
    Open(SingleShow());
    Select({"e1"});
    OpenTargetOf("e1");
    const std::string id = OpenPopoverId();
    const std::size_t undoBefore = Project().undoPosition;
    TypeIntoField("cue-target.fields", "cue-target.number", "9");
    // The same id shows that the open popover was updated in place and not replaced by a new one.
    EXPECT_EQ(OpenPopoverId(), id);
    ASSERT_TRUE(HasItem("cue-target-new.create"));
    EXPECT_TRUE(window_->EventTargetSession().notFoundShown);
    EXPECT_TRUE(window_->Popovers().Request().resetScrollOnUpdate);
    EXPECT_EQ(window_->Popovers().ScrollOffset(), 0);
    EXPECT_EQ(Project().undoPosition, undoBefore) << "nothing changed yet";
    // Create is the default, so just the other round needs a click.
    if (!create) ClickPopover("cue-target-new.renumber", Part::kBody);
    ClickFooter("cue-target-new.footer", "apply");
    EXPECT_FALSE(window_->Popovers().IsOpen());
    EXPECT_EQ(LastUndoLabel(), "VLT3: Edit event target");
    const Cue* nine = CueAt("A", 9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(TargetOf("e1"), nine->id);
    if (create) {
      EXPECT_NE(CueAt("A", 1), nullptr);
    } else {
      EXPECT_EQ(nine->id, "A-1") << "the current cue took the number";
      // Renumbering moves cue 1 to 9, so no cue is left at 1, while creating leaves it where it
      // was.
      EXPECT_EQ(CueAt("A", 1), nullptr);
    }
    TearDown();
  }
}

TEST_F(EventTargetPopoverTest, AnUnusableNumberShowsTheRefusalAndStaysOpen) {
  Open(SingleShow());
  Select({"e1"});
  OpenTargetOf("e1");
  const std::size_t undoBefore = Project().undoPosition;
  // 10000 lies past the highest cue number, so it can neither be found nor created.
  TypeIntoField("cue-target.fields", "cue-target.number", "10000");
  // Copied before the click, so the status text is compared with what the popover said beforehand.
  const std::string refusal = window_->EventTargetSession().popup.primaryText;
  ASSERT_FALSE(window_->EventTargetSession().popup.primaryEnabled);
  ASSERT_FALSE(refusal.empty());
  // The refusal may be shown in either layout, so the test uses the footer that is there.
  const std::string footer =
      HasItem("cue-target.footer") ? "cue-target.footer" : "cue-target-new.footer";
  ClickFooter(footer, "apply");
  EXPECT_TRUE(window_->Popovers().IsOpen());
  EXPECT_EQ(Status(), refusal);
  EXPECT_EQ(Project().undoPosition, undoBefore);
  EXPECT_EQ(TargetOf("e1"), "A-1");
}

// Calls the request builder directly, because its return value decides whether a popover opens.
// OpenTargetOf is no help here, as it requires an editable Target cell.
TEST_F(EventTargetPopoverTest, GoPlusOpensThePopoverAndOffDoesNot) {
  struct Case {
    const char* token;
    bool opens;
  };
  for (const Case& c : {Case{"Go+", true}, Case{"Goto", true}, Case{"Off", false}}) {
    SCOPED_TRACE(c.token);
    Open(SingleShow(c.token));
    Select({"e1"});
    VirtualTable::CellHitResult hit;
    // The row by its Time cell: an "Off" event's Target cell takes no edit.
    ASSERT_TRUE(window_->CenterContainer().Table().TryResolveCellForEntity(2, "e1", hit, false));
    // Resets first and then fills the session, in the same way as OpenTargetOf.
    window_->ResetEventTargetSession();
    MainWindow::EventTargetPopoverSession& session = window_->EventTargetSession();
    session.popoverId = "cell-target-center-" + std::to_string(hit.row) + "-4";
    session.trackId = "T";
    session.eventId = "e1";
    session.container = &window_->CenterContainer();
    session.row = hit.row;
    session.column = kTargetColumn;
    PopoverOpenRequest request;
    EXPECT_EQ(window_->BuildEventTargetPopoverRequest(request), c.opens);
    if (!c.opens) {
      EXPECT_TRUE(request.primitives.empty()) << "the request is left alone";
    }
    TearDown();
  }
}

TEST_F(EventTargetPopoverTest, ACallbackOfAReplacedPopoverChangesNothing) {
  Open(SingleShow());
  Select({"e1"});
  OpenTargetOf("e1");
  // A copy, since opening the next popover replaces the request. Its callbacks still belong to the
  // popover on e1.
  const PopoverOpenRequest old = window_->Popovers().Request();
  OpenTargetOf("e2");
  ASSERT_NE(OpenPopoverId(), old.id);
  const std::size_t undoBefore = Project().undoPosition;
  PopoverPrimitiveState state;
  // A callback that comes too late reports itself as handled but does nothing: neither e1, the
  // event it was made for, nor the session now open on e2 may change.
  EXPECT_TRUE(old.onFooterButton("clear", state));
  EXPECT_TRUE(old.onInsetListRow("cue-target.list", "A-3", state));
  old.onTextCommitted("cue-target.number", "9", state);
  EXPECT_EQ(TargetOf("e1"), "A-1");
  EXPECT_EQ(Project().undoPosition, undoBefore);
  EXPECT_EQ(window_->EventTargetSession().eventId, "e2");
  EXPECT_EQ(window_->EventTargetSession().numberText, "2") << "the new session is untouched";
}

}  // namespace
}  // namespace vlt3::test
