/*
 * Checks MoveEventToTrack in both its forms: the plain one keeps the event's id, the one given a
 * ModelMutationContext republishes the event under a fresh id and keeps the index and the
 * selection in step. The earlier tests run on one small hand-built project and take a rule or two
 * each, such as cue remapping, placement or refusal. The last one builds random shows and compares
 * both forms with a plain restatement of the rules in the helpers above it. A context is built
 * once the project is filled by hand, since such edits bypass it; a later one has to be reported
 * to it.
 */
#include "model/event_track_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/active_entities.h"
#include "model/cue_deletion.h"
#include "model/event_creation.h"
#include "model/event_deletion.h"
#include "model/event_edits.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;

// Sequences "A" (a1..a3), "B" (b1..b5), "C" (c1, c2). Timecode "tc1"
// holds "ta" on A with "go" (Go, a3 = A's third cue), "goto" (Goto a2), "off" (Off a1),
// "hinted" (Go with a hint), "locked" (locked); "tb" on B with "atten" at 10; "tc" on C; "tn"
// without sequence; "ta2" on A. Timecode "tc2" (offset 100) holds "far" on B.
ShowProject BuildProject() {
  // Tests reach these objects by index: timecodes[0] holds ta, tb, tc, tn and ta2 in that order,
  // timecodes[1] holds far, and "go" is the first event of ta. Inserting or reordering anything
  // here silently points them at other objects.
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "A", {{"a1", 1.0}, {"a2", 2.0}, {"a3", 3.0}});
  AddSequence(project, "B", {{"b1", 1}, {"b2", 2}, {"b3", 3}, {"b4", 4}, {"b5", 5}});
  AddSequence(project, "C", {{"c1", 1}, {"c2", 2}});
  Timecode& tc1 = AddTimecode(project, "tc1", 0, 60);
  // The events of ta go in before tb is added, and tc2 comes after the last use of tc1, because
  // adding a sibling may move the stored objects and leave these references dangling.
  TimecodeTrack& ta = AddTrack(tc1, "ta", "A");
  AddEvent(ta, "go", 10.0, "Go", "a3");
  AddEvent(ta, "goto", 11.0, "Goto", "a2");
  AddEvent(ta, "off", 12.0, "Off", "a1");
  AddEvent(ta, "hinted", 13.0, "Go").cue_target_hint = CueTargetHint{"A", 7.0};
  AddEvent(ta, "locked", 14.0, "Go", "", EntityState::kLocked);
  AddEvent(AddTrack(tc1, "tb", "B"), "atten", 10.0, "Go");
  AddTrack(tc1, "tc", "C");
  AddTrack(tc1, "tn");
  AddTrack(tc1, "ta2", "A");
  AddTrack(AddTimecode(project, "tc2", 100, 200), "far", "B");
  return project;
}

std::vector<std::string> EventIdsOf(const TimecodeTrack& track) {
  std::vector<std::string> ids;
  for (const Event& event : track.events) {
    ids.push_back(event.id);
  }
  return ids;
}

struct RemapCase {
  const char* name;
  const char* eventId;
  const char* targetTrackId;
  const char* cueId;  // after the move
};

TEST(EventTrackMoveTest, TargetCueFollowsByItsPlaceInNumberOrder) {
  // "go" fires a3, third in A by number, so on tb it takes b3, the third of B; C ends at its
  // second cue, so on tc the target is lost. "goto" keeps a2 because ta2 plays the same sequence.
  // An empty cueId means the event ends up without a target.
  const std::vector<RemapCase> cases = {
      {"ThirdCueOfAToThirdOfB", "go", "tb", "b3"},
      {"ThirdCueIntoTwoCuesIsLost", "go", "tc", ""},
      {"NoSequenceLosesTheTarget", "go", "tn", ""},
      {"SameSequenceKeepsTheCue", "goto", "ta2", "a2"},
      {"OffLosesItsCue", "off", "ta2", ""},
      {"HintIsDropped", "hinted", "tb", ""},
  };
  for (bool withContext : {false, true}) {
    for (const RemapCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withContext ? " (context)" : ""));
      ShowProject project = BuildProject();
      ModelMutationContext context(project, test::NumberedProductIds());
      const EventTrackMoveResult result =
          withContext ? MoveEventToTrack(project, context, c.eventId, c.targetTrackId)
                      : MoveEventToTrack(project, c.eventId, c.targetTrackId);
      ASSERT_TRUE(result.changed) << result.status;
      EXPECT_FALSE(result.refused);
      EXPECT_EQ(result.sourceTrackId, "ta");
      // Only the context form fills movedEventId; after a plain move the event is still found
      // under its old id.
      const std::string movedId = withContext ? result.movedEventId : c.eventId;
      EXPECT_EQ(FindTrackIdForEvent(project, movedId), c.targetTrackId);
      const Event& moved = *FindEvent(project, movedId);
      EXPECT_EQ(moved.cueId, c.cueId);
      EXPECT_FALSE(moved.cue_target_hint.has_value());
      // The old id must be unknown exactly when a context was used, which catches both a stale
      // copy left behind and a plain move that changes the id.
      EXPECT_EQ(FindEvent(project, c.eventId) == nullptr, withContext);
      EXPECT_TRUE(test::CheckModelInvariants(project));
    }
  }
}

// An event may still name a cue that was deleted since; the move drops that target, in the
// destination's sequence as in any other.
TEST(EventTrackMoveTest, ADeletedTargetCueIsDropped) {
  for (bool withContext : {false, true}) {
    SCOPED_TRACE(withContext ? "context" : "plain");
    ShowProject project = BuildProject();
    ModelMutationContext context(project, test::NumberedProductIds());
    project.sequences[0].cues.pop_back();  // a3, fired by "go"
    // The cue was taken out of the vector directly, so the context has to be told. The target
    // track plays the same sequence A, where a cue that still exists would be kept, so an empty
    // result can only come from the deletion.
    ASSERT_TRUE(context.MarkDeleted(project, "a3", ProductObjectKind::kCue, "A"));
    const EventTrackMoveResult result = withContext
                                            ? MoveEventToTrack(project, context, "go", "ta2")
                                            : MoveEventToTrack(project, "go", "ta2");
    ASSERT_TRUE(result.changed) << result.status;
    EXPECT_EQ(FindEvent(project, withContext ? result.movedEventId : "go")->cueId, "");
  }
}

TEST(EventTrackMoveTest, MovedEventFollowsEventsAtItsPosition) {
  ShowProject project = BuildProject();
  const EventTrackMoveResult result = MoveEventToTrack(project, "go", "tb");
  EXPECT_EQ(result.status, "Moved event to track ''");
  // Both events sit at 10.0, so this is the tie case: the newcomer goes behind the one already
  // there.
  EXPECT_EQ(EventIdsOf(project.timecodes[0].tracks[1]), (std::vector<std::string>{"atten", "go"}));
}

TEST(EventTrackMoveTest, MovingOntoItsOwnTrackDoesNothing) {
  ShowProject project = BuildProject();
  ModelMutationContext context(project, test::NumberedProductIds());
  // Both moves run before the loop body and share one project, which works because neither may
  // change it. A move onto the same track is neither changed nor refused, so a caller can tell it
  // from a failure, and the source track is still reported.
  for (const EventTrackMoveResult& result :
       {MoveEventToTrack(project, "go", "ta"), MoveEventToTrack(project, context, "go", "ta")}) {
    EXPECT_FALSE(result.changed);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(result.status, "");
    EXPECT_EQ(result.sourceTrackId, "ta");
  }
}

TEST(EventTrackMoveTest, RefusalsLeaveTheProjectAsItWas) {
  struct Case {
    const char* name;
    std::function<void(ShowProject&)> prepare;
    const char* eventId;
    const char* targetTrackId;
    const char* plainStatus;
    const char* contextStatus;
  };
  const std::vector<Case> cases = {
      {"UnknownEvent", [](ShowProject&) {}, "gone", "tb", "Selected event no longer exists",
       "Selected event no longer exists"},
      {"UnknownTrack", [](ShowProject&) {}, "go", "nowhere", "Choose a target track",
       "Choose a target track"},
      {"LockedEvent", [](ShowProject&) {}, "locked", "tb", "Event is locked or disabled",
       "Event is locked or disabled"},
      {"LockedTargetTrack",
       [](ShowProject& project) { project.timecodes[0].tracks[1].state = EntityState::kLocked; },
       "go", "tb", "Track is locked or disabled", "Track is locked or disabled"},
      {"DisabledTargetTimecode",
       [](ShowProject& project) { project.timecodes[1].state = EntityState::kDisabled; }, "go",
       "far", "Owning timecode is locked or disabled", "Owning timecode is locked or disabled"},
      {"LockedRegionAtThePosition",
       [](ShowProject& project) {
         // The track and its timecode stay normal here; a locked region around the event's
         // position in the target timecode is enough to refuse the move.
         AddRange(project.timecodes[1], "r", 5.0, 10.0, EntityState::kLocked);
       },
       "go", "far", "Containing region is locked or disabled",
       "Containing region is locked or disabled"},
  };
  for (bool withContext : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withContext ? " (context)" : ""));
      ShowProject project = BuildProject();
      // The preparation comes before both the context and the copy in before, so the lock belongs
      // to the state that the refusal has to preserve.
      c.prepare(project);
      ModelMutationContext context(project, test::NumberedProductIds());
      project.selection.SetSingle(SelectionEntityKind::kEvent, "go");
      const ShowProject before = project;
      const EventTrackMoveResult result =
          withContext ? MoveEventToTrack(project, context, c.eventId, c.targetTrackId)
                      : MoveEventToTrack(project, c.eventId, c.targetTrackId);
      EXPECT_TRUE(result.refused);
      EXPECT_FALSE(result.changed);
      EXPECT_EQ(result.status, withContext ? c.contextStatus : c.plainStatus);
      EXPECT_EQ(project.CountEvents(), before.CountEvents());
      EXPECT_EQ(EventIdsOf(project.timecodes[0].tracks[0]),
                EventIdsOf(before.timecodes[0].tracks[0]));
      // The cue is checked as well, because a remap done ahead of the refusal would leave the
      // event on its track but with another target.
      EXPECT_EQ(FindEvent(project, "go")->cueId, "a3");
      EXPECT_EQ(GetSelectedEventIds(project), SelectionIdSet{"go"});
    }
  }
}

// Without a fresh id the moved event could not be published, so nothing moves.
TEST(EventTrackMoveTest, ContextMoveWithoutAFreshIdIsRefused) {
  ShowProject project = BuildProject();
  // With no id source the context cannot reserve an id, which is the failure wanted here.
  ModelMutationContext context(project, nullptr);
  const std::string before = test::SnapshotModel(project);
  const EventTrackMoveResult result = MoveEventToTrack(project, context, "go", "tb");
  EXPECT_TRUE(result.refused);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.status, "Unable to reserve a Product id for the moved Event");
  EXPECT_EQ(test::SnapshotModel(project), before);
  // The address is compared too: the index must still lead to the event in its first slot, so
  // nothing may be shifted or unindexed before the id is reserved.
  EXPECT_EQ(FindEvent(project, context, "go"), &project.timecodes[0].tracks[0].events[0]);
}

TEST(EventTrackMoveTest, ContextMovesRepublishIdsAndKeepTheSelection) {
  ShowProject project = BuildProject();
  ModelMutationContext context(project, test::NumberedProductIds());
  // Primary and anchor are two different events that both move, so each has to be rewritten to its
  // new id separately, while "atten" stays put and must keep its own.
  project.selection.SetSelection(SelectionEntityKind::kEvent, {"go", "goto", "atten"}, "go",
                                 "goto");
  int notifications = 0;
  project.selection.Subscribe([&notifications] { ++notifications; });

  const EventTrackMoveResult first = MoveEventToTrack(project, context, "go", "far");
  ASSERT_TRUE(first.changed) << first.status;
  const std::string goId = first.movedEventId;
  EXPECT_EQ(goId, test::NumberedProductId(1));
  EXPECT_EQ(goId.size(), kProductIdLength);
  EXPECT_EQ(first.status, "Moved event to track ''");
  EXPECT_TRUE(test::CheckModelInvariants(project));

  const EventTrackMoveResult second = MoveEventToTrack(project, context, "goto", "tb");
  ASSERT_TRUE(second.changed) << second.status;
  // The second trip starts from the republished id, since "go" was retired by the first move.
  const EventTrackMoveResult third = MoveEventToTrack(project, context, goId, "tc");
  ASSERT_TRUE(third.changed) << third.status;
  EXPECT_EQ(third.sourceTrackId, "far");
  EXPECT_TRUE(test::CheckModelInvariants(project));

  // "go" fired A's third cue: B's third on "far", then C has only two cues.
  EXPECT_EQ(FindEvent(project, third.movedEventId)->cueId, "");
  // "goto" aimed at a2, the second cue of A, so on B it becomes b2.
  EXPECT_EQ(FindEvent(project, second.movedEventId)->cueId, "b2");
  // The position counts from the start of the timecode, so it stays 10.0 on the way through tc2
  // and back, although the offsets are 100 and 0.
  EXPECT_DOUBLE_EQ(FindEvent(project, third.movedEventId)->positionSeconds, 10.0);

  // Every event, moved or not, is found through the index at its new place; retired ids are not.
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        EXPECT_EQ(FindEvent(project, context, event.id), &event) << event.id;
        // The address alone would not reveal an entry that still names the old track as its owner.
        EXPECT_EQ(context.Find(event.id)->ownerId, track.id) << event.id;
      }
    }
  }
  for (const std::string& retired : {std::string("go"), std::string("goto"), goId}) {
    EXPECT_EQ(FindEvent(project, context, retired), nullptr) << retired;
  }

  const SelectionIdSet expected = {"atten", second.movedEventId, third.movedEventId};
  EXPECT_EQ(GetSelectedEventIds(project), expected);
  EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kEvent), third.movedEventId);
  EXPECT_EQ(project.selection.AnchorId(SelectionEntityKind::kEvent), second.movedEventId);
  // Three context moves give one notification each, so a move must not report its steps
  // separately. The subscriber must also remain attached while the selected ids are rewritten.
  EXPECT_EQ(notifications, 3);
  EXPECT_EQ(project.selection.ObserverCount(), 1u);
}

// Events are kept in the order they were added, not by position; the move sorts the target
// track, and every event it reorders must still be found through the index.
TEST(EventTrackMoveTest, ContextMoveOntoAnUnsortedTrackKeepsItsEventsIndexed) {
  ShowProject project = BuildProject();
  TimecodeTrack& target = project.timecodes[0].tracks[2];  // "tc"
  // Stored as 8.0 and then 2.0. With "goto" arriving at 11.0 the sorted track reads early, late,
  // moved event, so both older events change slots and their index entries have to follow.
  AddEvent(target, "late", 8.0, "Go");
  AddEvent(target, "early", 2.0, "Go");
  // AddEvent knows nothing of a context, so the context is built after the two events are in
  // place.
  ModelMutationContext context(project, test::NumberedProductIds());

  const EventTrackMoveResult result = MoveEventToTrack(project, context, "goto", "tc");
  ASSERT_TRUE(result.changed) << result.status;
  EXPECT_EQ(EventIdsOf(project.timecodes[0].tracks[2]),
            (std::vector<std::string>{"early", "late", result.movedEventId}));
  for (const Event& event : project.timecodes[0].tracks[2].events) {
    EXPECT_EQ(FindEvent(project, context, event.id), &event) << event.id;
  }
}

TEST(EventTrackMoveTest, PlainMoveKeepsTheIdAndCascadesASelectedEvent) {
  ShowProject project = BuildProject();
  project.selection.SetSingle(SelectionEntityKind::kEvent, "go");
  const EventTrackMoveResult result = MoveEventToTrack(project, "go", "far");
  ASSERT_TRUE(result.changed);
  // Empty because the id did not change. The selection therefore needs no rewriting, but the
  // active track and timecode must follow the event to "far" in tc2.
  EXPECT_EQ(result.movedEventId, "");
  EXPECT_EQ(GetSelectedEventIds(project), SelectionIdSet{"go"});
  EXPECT_EQ(GetActiveTrackId(project), "far");
  EXPECT_EQ(GetActiveTimecodeId(project), "tc2");
  EXPECT_EQ(FindEvent(project, "go")->cueId, "b3");
}

// The event keeps its time from its timecode's start; a shorter target timecode grows to hold it,
// as it does for an event created or moved there, instead of leaving it past its end.
TEST(EventTrackMoveTest, AShorterTargetTimecodeGrowsToHoldTheMovedEvent) {
  using Move = std::function<EventTrackMoveResult(ShowProject&, ModelMutationContext&)>;
  const std::pair<const char*, Move> flavours[] = {
      {"context", [](ShowProject& p,
                     ModelMutationContext& c) { return MoveEventToTrack(p, c, "late", "ta2"); }},
      {"plain",
       [](ShowProject& p, ModelMutationContext&) { return MoveEventToTrack(p, "late", "ta2"); }},
  };
  for (const auto& [name, move] : flavours) {
    SCOPED_TRACE(name);
    ShowProject project = BuildProject();
    // At 80.0 the event lies past tc1's end of 60, so tc1 must grow to 80 with its offset still 0.
    // The timecode it leaves keeps its end of 200 and does not shrink.
    AddEvent(project.timecodes[1].tracks[0], "late", 80.0, "Go");
    ModelMutationContext context(project, test::NumberedProductIds());
    const EventTrackMoveResult result = move(project, context);
    ASSERT_TRUE(result.changed) << result.status;
    const Timecode& tc1 = project.timecodes[0];
    // ta2 starts out empty, so the last event is the moved one, whichever id it now has.
    const Event& moved = tc1.tracks[4].events.back();
    EXPECT_DOUBLE_EQ(moved.positionSeconds, 80.0);
    EXPECT_DOUBLE_EQ(tc1.offsetSeconds, 0.0);
    EXPECT_DOUBLE_EQ(tc1.endSeconds, 80.0);
    EXPECT_DOUBLE_EQ(project.timecodes[1].endSeconds, 200.0);
    EXPECT_TRUE(test::CheckModelInvariants(project));
  }
}

// A move to another timecode changes the event's time on REAPER's timeline, so the native region
// it lies in is the one there.
TEST(EventTrackMoveTest, MovedEventJoinsTheNativeRegionAtItsNewTime) {
  for (bool withContext : {false, true}) {
    SCOPED_TRACE(withContext ? "context" : "plain");
    ShowProject project = BuildProject();
    // "go" sits at 10.0 from its timecode's start. In tc1, offset 0, that is 10 on the timeline,
    // ahead of this region's start at 105; in tc2, offset 100, it is 110, inside the region.
    project.native_marker_regions.push_back(test::StoredRegion("mr-1", "{G-1}", 105.0, 115.0));
    test::Attach(project.timecodes[1], "mr-1");
    ModelMutationContext context(project, test::NumberedProductIds());
    const EventTrackMoveResult result = withContext
                                            ? MoveEventToTrack(project, context, "go", "far")
                                            : MoveEventToTrack(project, "go", "far");
    ASSERT_TRUE(result.changed) << result.status;
    EXPECT_EQ(FindEvent(project, withContext ? result.movedEventId : "go")->nativeRegionId, "mr-1");
    EXPECT_TRUE(test::CheckModelInvariants(project));
  }
}

// The cue made for an event belongs to it under its new id: deleting the moved event, or taking
// its target away, retires the cue as it would have before the move.
TEST(EventTrackMoveTest, ContextMoveKeepsTheCueMadeForTheEventRetirable) {
  for (bool deleteEvent : {true, false}) {
    SCOPED_TRACE(deleteEvent ? "deleted" : "retargeted");
    ShowProject project = BuildProject();
    ModelMutationContext context(project, test::NumberedProductIds());
    bool cueCreated = false;
    const Event* created = AddEventWithCue(project, context, "ta", 20.0, "Go", 9.0, &cueCreated);
    ASSERT_NE(created, nullptr);
    // The case needs a cue made for this very event, not an existing one that was reused.
    ASSERT_TRUE(cueCreated);
    // The ids are copied because the move takes the event away from where created points and
    // retires its old id.
    const std::string eventId = created->id;
    const std::string cueId = created->cueId;

    const EventTrackMoveResult moved = MoveEventToTrack(project, context, eventId, "ta2");
    ASSERT_TRUE(moved.changed) << moved.status;
    // ta2 also plays sequence A, so the move itself keeps the cue, and its later disappearance
    // must come from the steps below.
    ASSERT_EQ(FindEvent(project, moved.movedEventId)->cueId, cueId);

    if (deleteEvent) {
      // The candidates are collected while the event still names its cue; once it is deleted,
      // there is no event left to read the cue from.
      const std::unordered_set<std::string> candidates =
          CueIdsReferencedByEvents(project, {moved.movedEventId});
      DeleteEvent(project, moved.movedEventId);
      DeleteUnreferencedCues(project, context, candidates);
    } else {
      ASSERT_TRUE(ClearEventTarget(project, context, moved.movedEventId).changed);
      // Clearing the target empties the event's reference, so the cue is passed by its saved id.
      // It can be retired under the new event id only if the move carried over the link between
      // event and cue.
      RetireCueMadeForEvent(project, context, moved.movedEventId, cueId);
    }
    EXPECT_EQ(FindCue(project, cueId), nullptr);
    EXPECT_TRUE(test::CheckModelInvariants(project));
  }
}

// Random shows: tracks of several timecodes bound to sequences with cues of equal numbers, to no
// sequence or to a missing one; events of every token with their own cue, another sequence's, none
// or a hint; locked and disabled timecodes, tracks and events. Both flavours of the move must
// refuse as the rules say, leaving the model as it was, or move the event behind those at its
// position with its cue remapped by its place in number order.
struct PlainMoveOutcome {
  std::string refusal;  // empty when the move goes ahead
  std::string cueId;    // after the move
};

// The pointers lead into the project that was searched and go stale once that project changes. All
// three are null when the event was not found.
struct PlacedEvent {
  const Timecode* timecode = nullptr;
  const TimecodeTrack* track = nullptr;
  const Event* event = nullptr;
};

// A plain scan that uses neither the index nor the model's own lookups, so a fault in those cannot
// hide in the expected result.
PlacedEvent PlaceOf(const ShowProject& project, std::string_view eventId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (event.id == eventId) {
          return {&timecode, &track, &event};
        }
      }
    }
  }
  return {};
}

// An empty id and an id that no sequence has both give null, so an unbound track and one bound to
// a missing sequence are treated alike.
const Sequence* SequenceNamed(const ShowProject& project, std::string_view id) {
  for (const Sequence& sequence : project.sequences) {
    if (!id.empty() && sequence.id == id) {
      return &sequence;
    }
  }
  return nullptr;
}

std::vector<const Cue*> ByNumber(const Sequence& sequence) {
  std::vector<const Cue*> cues;
  for (const Cue& cue : sequence.cues) {
    cues.push_back(&cue);
  }
  // The sort must be stable: cues with equal numbers keep their stored order, which gives each a
  // definite place. Cues x, y, z numbered 3, 1, 3 come out as y, x, z.
  std::stable_sort(cues.begin(), cues.end(),
                   [](const Cue* a, const Cue* b) { return a->number < b->number; });
  return cues;
}

// Finds the cue's place in its own sequence, counted from zero in number order, and takes the cue
// at that place in the target's sequence. With source numbers 2, 1 the first stored cue has place
// 1 and maps to the destination's second cue by number. The token is reduced first, so Go+ keeps a
// target just as Go does.
std::string RemappedCueId(const ShowProject& project, const Event& event,
                          const TimecodeTrack& target) {
  const std::string_view token = CanonicalEventToken(event.token);
  if ((token != "Go" && token != "Goto") || event.cueId.empty()) {
    return {};
  }
  const Sequence* destination = SequenceNamed(project, target.sequenceId);
  std::optional<std::size_t> ordinal;
  for (const Sequence& sequence : project.sequences) {
    const std::vector<const Cue*> cues = ByNumber(sequence);
    for (std::size_t i = 0; i < cues.size() && !ordinal; ++i) {
      if (cues[i]->id == event.cueId) {
        // A null destination equals no sequence, so a track without one passes on to the check
        // after the loops and loses the target.
        if (&sequence == destination) {
          return event.cueId;
        }
        ordinal = i;
      }
    }
  }
  // Three ways to lose the target: no destination sequence, a cue found in no sequence, or a place
  // past the destination's last cue. Place 2 in a sequence of two cues is already past it.
  if (destination == nullptr || !ordinal || *ordinal >= destination->cues.size()) {
    return {};
  }
  return ByNumber(*destination)[*ordinal]->id;
}

// The checks run from the source timecode inwards to the event, then to the target timecode and
// track, and the first hit decides the text: a locked event bound for a disabled timecode reports
// the event. The event must exist, and a move onto its own track is left to the caller. Regions
// are not modelled, as the random shows have none.
PlainMoveOutcome ExpectedMove(const ShowProject& project, std::string_view eventId,
                              const TimecodeTrack& target, const Timecode& targetTimecode,
                              bool indexed) {
  const PlacedEvent place = PlaceOf(project, eventId);
  // The two forms word a blocked source track differently; a blocked target track reads the same
  // in both.
  const char* trackText =
      indexed ? "Track is locked or disabled" : "Owning track is locked or disabled";
  if (place.timecode->state != EntityState::kNormal) {
    return {"Owning timecode is locked or disabled", {}};
  }
  if (place.track->state != EntityState::kNormal) {
    return {trackText, {}};
  }
  if (place.event->state != EntityState::kNormal) {
    return {"Event is locked or disabled", {}};
  }
  if (targetTimecode.state != EntityState::kNormal) {
    return {"Owning timecode is locked or disabled", {}};
  }
  if (target.state != EntityState::kNormal) {
    return {"Track is locked or disabled", {}};
  }
  return {{}, RemappedCueId(project, *place.event, target)};
}

TEST(EventTrackMoveTest, BothFlavoursFollowTheRulesWrittenPlainlyOnRandomShows) {
  const std::vector<std::string> tokens = {"Go", "Goto", "Go+", "Off", "Top", "Flash On"};
  // Normal is listed three times to keep enough moves possible. One between two timecodes needs
  // five normal states at once, about 8 in 100 (0.6 to the fifth power), so a larger share of
  // locked states would starve the success checks.
  const EntityState states[] = {EntityState::kNormal, EntityState::kNormal, EntityState::kNormal,
                                EntityState::kLocked, EntityState::kDisabled};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Gives 0 to n - 1 and needs n above zero, hence the checks for empty lists before drawing
    // from them. All draws come from the one seeded generator, so the seed in a failure trace is
    // enough to replay the show.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ShowProject show = ShowProject::CreateEmpty();
    std::vector<std::string> cueIds;
    const int sequences = 1 + pick(3);
    for (int s = 0; s < sequences; ++s) {
      Sequence& sequence = AddSequence(show, test::NumberedId("s", s));
      const int cues = pick(6);
      for (int c = 0; c < cues; ++c) {
        Cue& cue = sequence.cues.emplace_back();
        cue.id = sequence.id + "c" + std::to_string(c);
        cue.number = 1.0 + pick(4);  // some numbers repeat, in stored order
        cueIds.push_back(cue.id);
      }
    }
    std::vector<std::string> trackIds;
    std::vector<std::string> eventIds;
    const int timecodes = 1 + pick(3);
    for (int t = 0; t < timecodes; ++t) {
      Timecode& timecode =
          AddTimecode(show, test::NumberedId("tc", t), 10.0 * pick(3), 500.0, states[pick(5)]);
      const int tracks = 1 + pick(3);
      for (int k = 0; k < tracks; ++k) {
        // Two outcomes beyond the sequences are reserved: with two sequences, 0 and 1 bind the
        // track, 2 leaves it unbound and 3 names a sequence that does not exist.
        const int binding = pick(sequences + 2);
        const std::string sequenceId = binding < sequences ? test::NumberedId("s", binding)
                                                           : (binding == sequences ? "" : "gone");
        TimecodeTrack& track = AddTrack(timecode, "t" + std::to_string(t) + "-" + std::to_string(k),
                                        sequenceId, states[pick(5)]);
        trackIds.push_back(track.id);
        const int events = pick(6);
        double position = 0.0;
        for (int e = 0; e < events; ++e) {
          position += 2.0 * pick(3);  // sorted, with repeated positions
          Event& event =
              AddEvent(track, test::NumberedId("e", static_cast<int>(eventIds.size())), position,
                       tokens[pick(static_cast<int>(tokens.size()))], {}, states[pick(5)]);
          eventIds.push_back(event.id);
          // When there are cues, two events in three get one, drawn from all sequences and not
          // just the track's own. A third of the rest carry a hint instead, and the others have no
          // target.
          if (!cueIds.empty() && pick(3) != 0) {
            event.cueId = cueIds[pick(static_cast<int>(cueIds.size()))];
          } else if (pick(3) == 0) {
            event.cue_target_hint = CueTargetHint{sequenceId, 42.0};
          }
        }
      }
    }
    if (eventIds.empty()) {
      continue;
    }
    for (int attempt = 0; attempt < 12; ++attempt) {
      const std::string eventId = eventIds[pick(static_cast<int>(eventIds.size()))];
      const std::string targetId = trackIds[pick(static_cast<int>(trackIds.size()))];
      for (const bool indexed : {false, true}) {
        SCOPED_TRACE(eventId + " to " + targetId + (indexed ? " indexed" : " plain"));
        // Each form starts from a fresh copy of the show, so attempts do not build on each other
        // and both forms face the same model.
        ShowProject project = show;
        const PlacedEvent place = PlaceOf(project, eventId);
        // Copied by value, because the checks after the move compare against it when the pointers
        // in place may be stale.
        const Event original = *place.event;
        const std::string sourceId = place.track->id;
        const TimecodeTrack* target = FindTrack(project, targetId);
        const Timecode* targetTimecode = FindTimecodeForTrack(project, targetId);
        const PlainMoveOutcome expected =
            ExpectedMove(project, eventId, *target, *targetTimecode, indexed);
        // Positions only grow while a track is built, so these events form the front of the target
        // track. With events at 0, 2, 2, 4 and a move at 2, the first three are listed and the
        // moved event must come fourth.
        std::vector<std::string> after;
        for (const Event& event : target->events) {
          if (event.positionSeconds <= original.positionSeconds) {
            after.push_back(event.id);
          }
        }
        const std::string before = test::SnapshotModel(project);
        std::optional<ModelMutationContext> context;
        if (indexed) {
          // Built from this copy, not from show, since the index has to describe the very objects
          // that the move changes.
          context.emplace(project, test::NumberedProductIds());
        }
        const EventTrackMoveResult result =
            indexed ? MoveEventToTrack(project, *context, eventId, targetId)
                    : MoveEventToTrack(project, eventId, targetId);
        EXPECT_EQ(result.sourceTrackId, sourceId);
        // This comes before the refusal check: even a locked event sent to its own track reports
        // nothing, though the expected outcome names a refusal.
        if (sourceId == targetId) {
          EXPECT_FALSE(result.changed || result.refused) << result.status;
          EXPECT_EQ(result.status, "");
          EXPECT_EQ(test::SnapshotModel(project), before);
          continue;
        }
        if (!expected.refusal.empty()) {
          EXPECT_TRUE(result.refused);
          EXPECT_FALSE(result.changed);
          EXPECT_EQ(result.status, expected.refusal);
          EXPECT_EQ(test::SnapshotModel(project), before);
          continue;
        }
        ASSERT_TRUE(result.changed) << result.status;
        const std::string movedId = indexed ? result.movedEventId : eventId;
        const PlacedEvent moved = PlaceOf(project, movedId);
        ASSERT_NE(moved.event, nullptr);
        EXPECT_EQ(moved.track->id, targetId);
        EXPECT_EQ(moved.event->cueId, expected.cueId);
        EXPECT_FALSE(moved.event->cue_target_hint.has_value());
        EXPECT_EQ(moved.event->token, original.token);
        EXPECT_DOUBLE_EQ(moved.event->positionSeconds, original.positionSeconds);
        EXPECT_EQ(PlaceOf(project, eventId).event, indexed ? nullptr : moved.event);
        // Behind every event at or before its position, ahead of the later ones.
        after.push_back(movedId);
        std::vector<std::string> leading;
        // Only as many slots as expected ids are read, so later events are ignored, while a track
        // that is too short gives a shorter list and fails the comparison.
        for (std::size_t i = 0; i < moved.track->events.size() && i < after.size(); ++i) {
          leading.push_back(moved.track->events[i].id);
        }
        EXPECT_EQ(leading, after);
      }
    }
  }
}

}  // namespace
}  // namespace vlt3
