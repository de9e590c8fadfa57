/*
 * Checks what removing events does to the selection and to the cues those events pointed at. Cues
 * are followed through their made-for id, which ties a cue to the event it was created with. The
 * bulk path has a fixed order: collect the candidate cues while the events still exist, delete the
 * events, then delete the candidates that nothing targets. A single event takes a shorter way: its
 * target is cleared first and its own cue retired after. BuildMadeForShow supplies the show for
 * both paths, with a context that indexes the ids.
 */
#include "model/event_deletion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/active_entities.h"
#include "model/cue_deletion.h"
#include "model/event_creation.h"
#include "model/event_editability.h"
#include "model/event_edits.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using ::testing::UnorderedElementsAre;

TEST(DeleteEventTest, RemovesEveryEventWithTheIdAndOnlyItsSelection) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc", 0, 60);
  TimecodeTrack& t1 = AddTrack(timecode, "t1");
  AddEvent(t1, "a", 1.0);
  AddEvent(t1, "b", 2.0);
  AddEvent(t1, "c", 3.0);
  AddEvent(AddTrack(timecode, "t2"), "b", 2.0);
  project.selection.SetSelection(SelectionEntityKind::kEvent, {"a", "c"}, "c", "a");

  // Two of the four events carry the id b, one on each track, so one call must bring the count
  // from 4 to 2.
  DeleteEvent(project, "b");  // not selected
  EXPECT_EQ(project.CountEvents(), 2u);
  EXPECT_EQ(project.timecodes[0].tracks[0].events[1].id, "c");
  EXPECT_EQ(GetSelectedEventIds(project), (SelectionIdSet{"a", "c"}));
  EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kEvent), "c");

  DeleteEvent(project, "c");  // the primary
  EXPECT_EQ(GetSelectedEventIds(project), SelectionIdSet{"a"});
  // Losing the primary leaves it empty rather than passing it to a, the event still selected; the
  // anchor names a and stays.
  EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kEvent), "");
  EXPECT_EQ(project.selection.AnchorId(SelectionEntityKind::kEvent), "a");
  DeleteEvent(project, "nothing");
  EXPECT_EQ(project.CountEvents(), 1u);
}

// Track "trk" on "seq" with a hand-made cue 9 targeted by "manual", and eight events created
// together with their cues 1 to 8, each cue made for its event.
struct MadeForShow {
  ShowProject project = ShowProject::CreateEmpty();
  std::unique_ptr<ModelMutationContext> context;
  std::vector<std::string> eventIds;  // by cue number
};

MadeForShow BuildMadeForShow() {
  MadeForShow show;
  ShowProject& project = show.project;
  AddSequence(project, "seq", {{"hand", 9.0}});
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 100), "trk", "seq");
  AddEvent(track, "manual", 90.0, "Go", "hand");
  // The context is built after the hand-made records, so that its index knows trk before events
  // are added through it.
  show.context = std::make_unique<ModelMutationContext>(project, test::NumberedProductIds());
  for (int n = 1; n <= 8; ++n) {
    bool created = false;
    const Event* event =
        AddEventWithCue(project, *show.context, "trk", 10.0 * n, "Go", n, &created);
    EXPECT_TRUE(created);
    // A failed add still takes a slot, so the event of cue n stays at eventIds[n - 1].
    show.eventIds.push_back(event == nullptr ? std::string() : event->id);
  }
  return show;
}

// Exact comparison of doubles works here because the tests use small whole cue numbers. A miss
// records a failure and returns the first cue just to have a valid reference, so the sequence must
// not be empty.
Cue& CueAt(Sequence& sequence, double number) {
  for (Cue& cue : sequence.cues) {
    if (cue.number == number) {
      return cue;
    }
  }
  ADD_FAILURE() << "no cue " << number;
  return sequence.cues.front();
}

TEST(CueRetirementTest, DeletingSelectedEventsRemovesOnlyMadeForCuesWithDefaultContent) {
  MadeForShow show = BuildMadeForShow();
  ModelMutationContext& context = *show.context;
  ShowProject& project = show.project;
  Sequence& sequence = project.sequences[0];
  auto cueAt = [&](double number) -> Cue& { return CueAt(sequence, number); };
  const std::string borrowed = cueAt(1).id;
  const std::string plain = cueAt(8).id;
  AddEvent(project.timecodes[0].tracks[0], "borrower", 95.0, "Go", borrowed);
  // Cues 2 to 7 each get one field changed from its default, which shows that this field alone is
  // enough to keep a cue.
  cueAt(2).name = "Custom";
  cueAt(3).trigger = CueTrigger::kFollow;
  cueAt(4).followTime = 0.5;
  cueAt(5).command = "Go+ Seq 1";
  cueAt(6).notes = "keep";
  cueAt(7).delay = 1.0;  // an authored delay is the user's content too
  ASSERT_TRUE(test::CheckModelInvariants(project));

  SelectionIdSet selected(show.eventIds.begin(), show.eventIds.end());
  selected.insert("manual");
  // Must run before the deletions, since it reaches the cues through the events' targets. Nine
  // events are selected, but manual targets hand, which has no made-for id, so 8 cues remain.
  const std::unordered_set<std::string> candidates = CueIdsReferencedByEvents(project, selected);
  EXPECT_EQ(candidates.size(), 8u);  // not the hand-made cue
  EXPECT_FALSE(candidates.contains("hand"));

  for (const std::string& eventId : selected) {
    if (IsEventEditableForNormalEdit(project, eventId)) {
      DeleteEvent(project, eventId);
    }
  }
  ASSERT_TRUE(test::CheckModelInvariants(project));
  DeleteUnreferencedCues(project, context, candidates);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  std::vector<double> left;
  for (const Cue& cue : sequence.cues) {
    left.push_back(cue.number);
  }
  // Cue 1 is still targeted, 2 to 7 carry the user's content, 8 goes; the hand-made cue 9 was no
  // candidate.
  EXPECT_EQ(left, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 9}));
  // The record of a deleted cue stays in the index and only stops being live, so Find still
  // returns a pointer here.
  EXPECT_FALSE(context.Find(plain)->live);
  EXPECT_TRUE(context.Find(borrowed)->live);
}

TEST(CueRetirementTest, RetiresOnlyTheEventsOwnCueOnceNothingTargetsIt) {
  MadeForShow show = BuildMadeForShow();
  ModelMutationContext& context = *show.context;
  ShowProject& project = show.project;
  const std::string madeForA = CueAt(project.sequences[0], 1.0).id;
  const std::string eventA = show.eventIds[0];
  AddEvent(project.timecodes[0].tracks[0], "b", 95.0, "Go", madeForA);

  ASSERT_TRUE(ClearEventTarget(project, context, eventA).changed);
  RetireCueMadeForEvent(project, context, eventA, madeForA);
  EXPECT_NE(FindCue(project, madeForA), nullptr);  // "b" still targets it

  RetireCueMadeForEvent(project, "b", madeForA);  // made for another event
  EXPECT_NE(FindCue(project, madeForA), nullptr);
  // With b and manual cleared, nothing targets either cue, so from here only the made-for check
  // can keep them: b is not the event madeForA was made for.
  FindEvent(project, "b")->cueId.clear();
  FindEvent(project, "manual")->cueId.clear();
  RetireCueMadeForEvent(project, "b", madeForA);
  RetireCueMadeForEvent(project, "", "hand");  // made by hand: its made-for id is empty too
  EXPECT_NE(FindCue(project, madeForA), nullptr);
  EXPECT_NE(FindCue(project, "hand"), nullptr);

  project.selection.SetSingle(SelectionEntityKind::kCue, madeForA);
  RetireCueMadeForEvent(project, eventA, madeForA);
  EXPECT_EQ(FindCue(project, madeForA), nullptr);
  EXPECT_TRUE(project.selection.SelectedIds(SelectionEntityKind::kCue).empty());
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(CueRetirementTest, CuesMadeByHandAreNeverCandidates) {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq", {{"c1", 1.0}, {"c2", 2.0}});
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 60), "trk", "seq");
  AddEvent(track, "a", 1.0, "Go", "c1");
  AddEvent(track, "b", 2.0, "Go", "c2");
  // Being targeted is not enough. The made-for id names someone-else here, so c2 is passed over
  // although b targets it; once it names b, c2 is returned.
  project.sequences[0].cues[1].madeForEventId = "someone-else";
  EXPECT_TRUE(CueIdsReferencedByEvents(project, {"a", "b"}).empty());
  project.sequences[0].cues[1].madeForEventId = "b";
  EXPECT_THAT(CueIdsReferencedByEvents(project, {"a", "b"}), UnorderedElementsAre("c2"));
  EXPECT_TRUE(CueIdsReferencedByEvents(project, {}).empty());
}

}  // namespace
}  // namespace vlt3
