// The multi-event target popover's Apply modes on small shows, without a window: what each
// changes, the cues it creates and retires, and the status it reports.
#include "main_window/event_target_apply.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "main_window/event_target_show.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"

namespace vlt3 {
namespace {

using test::TargetShow;

// Exercises the apply functions on shows built in memory. Reassign and clear take the selected
// event ids directly. Assign and renumber work in two steps: a plan is built from the model and
// the popover's texts, then applied through a mutation context. A plan describes the model as it
// was when built, so the tests build a new one before each apply. Many steps are repeated with the
// same input to show that the second run reports no change.
constexpr char kPrefix[] = "cue-target-multi";

// The marker keeps a deleted event apart from one that merely has no target, whose cue id is
// empty.
std::string TargetOf(const ShowProject& show, const std::string& eventId) {
  const Event* event = FindEvent(show, eventId);
  return event == nullptr ? "<gone>" : event->cueId;
}

// Start and step are passed as the popover's texts: "5" with step "1" gives the first event cue 5
// and the second cue 6.
CueTargetPopoverContext StaticAssign(const std::string& start, const std::string& step) {
  CueTargetPopoverContext context;
  context.assignStartPresetId = "static";
  context.assignStartText = start;
  context.assignStepPresetId = step;
  return context;
}

TEST(EventTargetApply, ReassignPutsTargetsInTimelineOrder) {
  TargetShow show;
  show.Sequence("A", {5, 6, 7}).Track("T", "A");
  // The events lie at 1, 2 and 3 s with cues 7, 5 and 6. Reassigning sorts the cues to 5, 6, 7 and
  // hands them out in time order, so all three events change.
  show.Event("T", "e1", 1, 7).Event("T", "e2", 2, 5).Event("T", "e3", 3, 6);
  ShowProject& model = show.Show();
  // The context is made once the show is complete, because it knows only the cues that were
  // present at that moment.
  ModelMutationContext context(model, test::NumberedProductIds());
  const SelectionIdSet ids{"e1", "e2", "e3"};

  EventTargetApplyOutcome first = ApplyReassignTargetsInTimelineOrder(model, context, ids);
  EXPECT_TRUE(first.changed);
  EXPECT_EQ(first.status, "Reassigned targets for 3 event(s)");
  EXPECT_EQ(TargetOf(model, "e1"), "A-5");
  EXPECT_EQ(TargetOf(model, "e2"), "A-6");
  EXPECT_EQ(TargetOf(model, "e3"), "A-7");

  EventTargetApplyOutcome second = ApplyReassignTargetsInTimelineOrder(model, context, ids);
  EXPECT_FALSE(second.changed);
  EXPECT_EQ(second.status, kSelectedTargetsInOrderText);

  // Ids that match no event give the message for having nothing to reassign, not the one for
  // targets already in order.
  EXPECT_EQ(ApplyReassignTargetsInTimelineOrder(model, context, SelectionIdSet{"nope"}).status,
            kNoEditableTargetCuesToReassignText);
}

// Cue 7 reaches the model after the edit's mutation context was made (as an edit from outside
// would): the context does not know it, and the model refuses to hand it to an event.
TEST(EventTargetApply, ReassignNamesTheModelsRefusals) {
  // In the first case cues 5, 6 and 7 should go to e1, e2 and e3; cue 7 is refused, which leaves
  // two changes and one refusal. In the second nothing changes, so the status is the refusal's own
  // text instead of a count.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> events;  // in timeline order
    bool wantChanged;
    std::string wantStatus;
  };
  const Case cases[] = {
      {"some changed",
       {{"e1", 7}, {"e2", 5}, {"e3", 6}},
       true,
       "Reassigned targets for 2 event(s); 1 refused"},
      {"none changed",
       {{"e1", 5}, {"e2", 7}},
       false,
       "Target cue must belong to the event sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TargetShow show;
    show.Sequence("A", {5, 6}).Track("T", "A");
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      // Positions 1, 2, 3 follow the table's order. An event may name cue 7 here although the
      // sequence does not hold it yet.
      show.Event("T", c.events[i].first, 1.0 + static_cast<double>(i), c.events[i].second);
      ids.push_back(c.events[i].first);
    }
    ShowProject& model = show.Show();
    ModelMutationContext context(model, test::NumberedProductIds());
    Cue late;
    // The id must match the one that the events already store for cue 7.
    late.id = TargetShow::CueId("A", 7);
    late.number = 7;
    FindSequence(model, "A")->cues.push_back(late);
    const EventTargetApplyOutcome outcome =
        ApplyReassignTargetsInTimelineOrder(model, context, SelectionIdSet(ids.begin(), ids.end()));
    EXPECT_EQ(outcome.changed, c.wantChanged);
    EXPECT_EQ(outcome.status, c.wantStatus);
  }
}

TEST(EventTargetApply, AssignCreatesCuesMadeForTheirEventsAndRetiresReplacedOnes) {
  TargetShow show;
  show.Sequence("A", {1}).Track("T", "A");
  show.Event("T", "e1", 1).Event("T", "e2", 2);
  ShowProject& model = show.Show();
  ModelMutationContext context(model, test::NumberedProductIds());
  const SelectionIdSet ids{"e1", "e2"};

  const MultiTargetCuePlan plan =
      BuildAssignCreateCuePlan(model, ids, kPrefix, StaticAssign("5", "1"), {});
  ASSERT_TRUE(plan.ok) << plan.message;
  const EventTargetApplyOutcome outcome = ApplyAssignCuePlan(model, context, plan);
  EXPECT_TRUE(outcome.changed);
  EXPECT_EQ(outcome.status, "Assigned targets for 2 event(s); created 2 cue(s)");
  const Cue* five = FindCue(model, TargetOf(model, "e1"));
  ASSERT_NE(five, nullptr);
  EXPECT_DOUBLE_EQ(five->number, 5.0);
  // This link back to the event decides later whether the cue is retired with its target.
  EXPECT_EQ(five->madeForEventId, "e1");
  EXPECT_EQ(FindCue(model, TargetOf(model, "e2"))->madeForEventId, "e2");
  // The id is copied because five will point to a removed cue once the events move to cue 8.
  const std::string fiveId = five->id;

  // Cues 5 and 6 now exist and are already the targets, so the same request creates no duplicates
  // and reports no change.
  const MultiTargetCuePlan again =
      BuildAssignCreateCuePlan(model, ids, kPrefix, StaticAssign("5", "1"), {});
  const EventTargetApplyOutcome unchanged = ApplyAssignCuePlan(model, context, again);
  EXPECT_FALSE(unchanged.changed);
  EXPECT_EQ(unchanged.status,
            "Nothing changed: the selected events already have these targets (Cues: 5, 6). Pick "
            "another start cue, or Static # to put them all on one cue");

  const MultiTargetCuePlan moved =
      BuildAssignCreateCuePlan(model, ids, kPrefix, StaticAssign("8", "none"), {});
  // e1 moves from cue 5 to cue 8. Cue 5 was made for e1, so it is retired instead of staying
  // behind unused.
  const EventTargetApplyOutcome movedOutcome = ApplyAssignCuePlan(model, context, moved);
  EXPECT_TRUE(movedOutcome.changed);
  EXPECT_EQ(FindCue(model, fiveId), nullptr) << "cue 5 was made for e1 and lost it";
  EXPECT_NE(FindCue(model, TargetOf(model, "e1")), nullptr);
}

TEST(EventTargetApply, RenumberPinsDerivedTargetsEvenWhenNumbersStay) {
  TargetShow show;
  show.Sequence("A", {1, 2}).Track("T", "A");
  // e1 stores its target, while e2 stores none and takes its cue from its place in time.
  show.Event("T", "e1", 1, 1).Event("T", "e2", 2);  // e2 fires cue 2 by time order
  ShowProject& model = show.Show();
  ModelMutationContext context(model, test::NumberedProductIds());
  CueTargetPopoverContext renumber;
  renumber.renumberStartPresetId = "static";
  renumber.renumberStartText = "1";
  renumber.renumberStepPresetId = "1";
  const SelectionIdSet ids{"e1", "e2"};
  const MultiTargetCuePlan plan = BuildRenumberCuePlan(model, ids, kPrefix, renumber, {});
  ASSERT_TRUE(plan.ok) << plan.message;
  const EventTargetApplyOutcome outcome = ApplyRenumberCuePlan(model, context, plan);
  // Start 1 and step 1 give the numbers 1 and 2 that the cues already have. The change is that e2
  // now stores A-2, so a later move in time no longer alters its target.
  EXPECT_TRUE(outcome.changed);
  EXPECT_EQ(outcome.status, "assigned targets for 1 event(s)");
  EXPECT_EQ(TargetOf(model, "e2"), "A-2");

  const EventTargetApplyOutcome again =
      ApplyRenumberCuePlan(model, context, BuildRenumberCuePlan(model, ids, kPrefix, renumber, {}));
  // With both targets stored and the numbers equal, nothing is left to do.
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.status, kSelectedCuesUseThoseNumbersText);

  renumber.renumberStartText = "10";
  const EventTargetApplyOutcome moved =
      ApplyRenumberCuePlan(model, context, BuildRenumberCuePlan(model, ids, kPrefix, renumber, {}));
  EXPECT_TRUE(moved.changed);
  // The cues keep their ids and only their numbers change, so the events need no new targets: 10
  // for the first and 10 + 1 = 11 for the second.
  EXPECT_DOUBLE_EQ(FindCue(model, "A-1")->number, 10.0);
  EXPECT_DOUBLE_EQ(FindCue(model, "A-2")->number, 11.0);
}

TEST(EventTargetApply, ClearRetiresTheCuesMadeForTheEvents) {
  TargetShow show;
  show.Sequence("A", {1}).Track("T", "A");
  show.Event("T", "e1", 1).Event("T", "e2", 2, 1);
  ShowProject& model = show.Show();
  ModelMutationContext context(model, test::NumberedProductIds());
  const SelectionIdSet ids{"e1", "e2"};
  // This step moves e2 off the authored cue 1 and gives each event a cue made for it, so the
  // clearing below has cues to retire.
  ASSERT_TRUE(
      ApplyAssignCuePlan(model, context,
                         BuildAssignCreateCuePlan(model, ids, kPrefix, StaticAssign("5", "1"), {}))
          .changed);
  // The id is kept because the clearing empties it in the event.
  const std::string madeForE1 = TargetOf(model, "e1");
  ASSERT_NE(FindCue(model, madeForE1), nullptr);

  const EventTargetApplyOutcome cleared = ClearSelectedEventTargets(model, context, ids);
  EXPECT_TRUE(cleared.changed);
  // An empty id means that the event is still there and has lost only its target.
  EXPECT_EQ(TargetOf(model, "e1"), "");
  EXPECT_EQ(TargetOf(model, "e2"), "");
  EXPECT_EQ(FindCue(model, madeForE1), nullptr);
  // Cue 1 stays although no event points to it any more: being unused is not enough to retire a
  // cue.
  EXPECT_NE(FindCue(model, "A-1"), nullptr) << "cue 1 was not made for them";
  EXPECT_EQ(ClearSelectedEventTargets(model, context, SelectionIdSet{"nope"}).status,
            kNoTargetCapableSelectedEventsText);
}

}  // namespace
}  // namespace vlt3
