/*
 * Runs edits over a set of selected events and checks the report that comes back: which events
 * changed, which were skipped, and what status text sums it up. An event that already has the
 * wanted value is not listed as updated. Full success leaves the status empty, a mix gives counts,
 * and a batch where nothing was updated but something was refused repeats the error. Cue edits
 * reach the cue an event fires, which for a plain Go depends on the events before it in time, so
 * BuildProject's order and times matter to the expected lists.
 */
#include "model/event_batch_edits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/model_lookups.h"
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
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Track "trk" on "seq" (cues ca 1, cb 2): "e1" Go ca @1, "e2" Go @2 (fires cb), "e3" Goto ca
// @3, "e4" Go @4 (fires cb), "flash" Flash On @5, "locked" Go @6 locked.
ShowProject BuildProject() {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq", {{"ca", 1.0}, {"cb", 2.0}});
  // Its cue "ox" exists but lies outside the track's sequence, so it serves as a target that must
  // be refused.
  AddSequence(project, "other", {{"ox", 1.0}});
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 60), "trk", "seq");
  AddEvent(track, "e1", 1.0, "Go", "ca");
  // Without a named cue, Go steps on from the cue fired before it: e1 fired "ca", so this fires
  // "cb". e3 goes back to "ca", which makes e4 fire "cb" again.
  AddEvent(track, "e2", 2.0, "Go");
  AddEvent(track, "e3", 3.0, "Goto", "ca");
  AddEvent(track, "e4", 4.0, "Go");
  AddEvent(track, "flash", 5.0, "Flash On");
  AddEvent(track, "locked", 6.0, "Go", "", EntityState::kLocked);
  return project;
}

const Event& EventOf(const ShowProject& project, const std::string& id) {
  return *FindEvent(project, id);
}

TEST(EventBatchEditsTest, TokenBatchOutcomes) {
  struct Case {
    const char* name;
    SelectionIdSet ids;
    const char* token;
    bool changed;
    std::vector<std::string> updated;
    std::vector<std::string> skipped;
    const char* status;
    const char* firstError;
  };
  // In the row that asks e1 and e3 to become "Go", e1 already is, so only e3 is listed and the
  // empty status still means full success.
  const std::vector<Case> cases = {
      {"Nothing asked", {}, "Top", false, {}, {}, "", ""},
      {"AllEdited", {"e1", "e2", "e3"}, "Top", true, {"e1", "e2", "e3"}, {}, "", ""},
      {"OneLockedAmongThem",
       {"e1", "e2", "locked"},
       "Top",
       true,
       {"e1", "e2"},
       {"locked"},
       "Updated token for 2 event(s); skipped 1 event(s)",
       "Event is locked or disabled"},
      {"OnlyLocked",
       {"locked"},
       "Top",
       false,
       {},
       {"locked"},
       "Event is locked or disabled",
       "Event is locked or disabled"},
      {"SameTokenIsNeitherUpdatedNorSkipped", {"e1", "e3"}, "Go", true, {"e3"}, {}, "", ""},
      {"SetterRefusalPassesThrough",
       {"e1"},
       "Jump",
       false,
       {},
       {"e1"},
       "Event token is not supported",
       "Event token is not supported"},
      {"MissingEvent",
       {"gone", "e2"},
       "Top",
       true,
       {"e2"},
       {"gone"},
       "Updated token for 1 event(s); skipped 1 event(s)",
       "Selected event no longer exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, since a successful batch changes tokens that later cases rely on.
    ShowProject project = BuildProject();
    const EventBatchMutationResult result = SetSelectedEventTokens(project, c.ids, c.token);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.updatedIds, c.updated);
    EXPECT_EQ(result.skippedIds, c.skipped);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.firstError, c.firstError);
    EXPECT_EQ(EventOf(project, "locked").token, "Go");
    EXPECT_TRUE(test::CheckModelInvariants(project));
  }
}

TEST(EventBatchEditsTest, TargetCueBatchEditsEachCueOnce) {
  ShowProject project = BuildProject();
  // e1 and e3 name "ca"; e2 and e4 fire "cb" by time order.
  const SelectionIdSet ids = {"e1", "e2", "e3", "e4"};
  const EventBatchMutationResult result =
      SetSelectedEventTargetCueDelayInOut(project, ids, 1.5, 3.0);
  EXPECT_TRUE(result.changed);
  // Grouped by cue: the events of one cue share one setter call and its outcome.
  EXPECT_THAT(result.updatedIds, ElementsAre("e1", "e3", "e2", "e4"));
  EXPECT_THAT(result.skippedIds, IsEmpty());
  EXPECT_EQ(result.status, "");
  for (const Cue& cue : project.sequences[0].cues) {
    EXPECT_DOUBLE_EQ(cue.delay, 1.5) << cue.id;
    EXPECT_DOUBLE_EQ(cue.delayOut, 3.0) << cue.id;
  }

  // The cues already hold these times, so the second run reports no change.
  const EventBatchMutationResult again =
      SetSelectedEventTargetCueDelayInOut(project, ids, 1.5, 3.0);
  EXPECT_FALSE(again.changed);
  EXPECT_THAT(again.updatedIds, IsEmpty());

  // The refusal of one cue's edit falls on both events that fire it, so the skipped ids keep the
  // same grouping by cue.
  const EventBatchMutationResult refused =
      SetSelectedEventTargetCueDelayInOut(project, ids, std::nan(""), 0.0);
  EXPECT_FALSE(refused.changed);
  EXPECT_THAT(refused.skippedIds, ElementsAre("e1", "e3", "e2", "e4"));
  EXPECT_EQ(refused.status, "Cue delay must be a valid time");
}

TEST(EventBatchEditsTest, TargetCueBatchSkipsEventsWithoutTarget) {
  ShowProject project = BuildProject();
  project.sequences[0].cues[1].trigger = CueTrigger::kFollow;
  const EventBatchMutationResult result =
      SetSelectedEventTargetCueFollowTimes(project, {"e1", "e2", "flash", "locked"}, 2.0);
  // "ca" is a Go cue and refuses a follow time; "cb" takes it.
  EXPECT_THAT(result.updatedIds, ElementsAre("e2"));
  // Events without a target are listed before the cue edits run, so "e1", asked for first but
  // refused by its cue, comes last. That also makes the first error the one from "flash".
  EXPECT_THAT(result.skippedIds, ElementsAre("flash", "locked", "e1"));
  EXPECT_EQ(result.firstError, "Event has no target Cue");
  EXPECT_EQ(result.status, "Updated target Cue follow for 1 event(s); skipped 3 event(s)");
  EXPECT_DOUBLE_EQ(project.sequences[0].cues[1].followTime, 2.0);

  // e2 and e4 fire the same cue, so one rename counts as an update for both.
  const EventBatchMutationResult names =
      SetSelectedEventTargetCueNames(project, {"e2", "e4", "gone"}, "Chorus");
  EXPECT_THAT(names.updatedIds, ElementsAre("e2", "e4"));
  EXPECT_THAT(names.skippedIds, ElementsAre("gone"));
  EXPECT_EQ(names.firstError, "Selected event no longer exists");
  EXPECT_EQ(project.sequences[0].cues[1].name, "Chorus");
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(EventBatchEditsTest, StateBatchNeedsNoEditabilityAndFreesRegionsHeldTheSameWay) {
  ShowProject project = BuildProject();
  Timecode& timecode = project.timecodes[0];
  // Ranges take a start and a length. The locked event sits at 6 s: this region covers 5.5 to 6.5
  // and is freed with it, the disabled one covers 5 to 7 but is held in another state, and the far
  // one doesn't contain it.
  AddRange(timecode, "locked-region", 5.5, 1.0, EntityState::kLocked);
  AddRange(timecode, "disabled-region", 5.0, 2.0, EntityState::kDisabled);
  AddRange(timecode, "far-region", 20.0, 1.0, EntityState::kLocked);

  // The usual refusal of locked events can't apply here, or a locked event could not be unlocked
  // this way.
  const EventBatchMutationResult result =
      SetSelectedEventStates(project, {"locked", "gone", "e1"}, EntityState::kNormal);
  EXPECT_TRUE(result.changed);
  EXPECT_THAT(result.updatedIds, ElementsAre("locked"));  // e1 was normal already
  EXPECT_THAT(result.skippedIds, ElementsAre("gone"));
  EXPECT_EQ(result.status, "Updated state for 1 event(s); skipped 1 event(s)");
  EXPECT_EQ(EventOf(project, "locked").state, EntityState::kNormal);
  EXPECT_EQ(timecode.ranges[0].state, EntityState::kNormal);
  EXPECT_EQ(timecode.ranges[1].state, EntityState::kDisabled);
  EXPECT_EQ(timecode.ranges[2].state, EntityState::kLocked);

  EXPECT_EQ(SetEventState(project, "e1", static_cast<EntityState>(3)).error,
            "Event state is invalid");
  EXPECT_FALSE(SetEventState(project, "gone", EntityState::kLocked).changed);
}

TEST(EventBatchEditsTest, ValueBatchesGoThroughTheirSetters) {
  ShowProject project = BuildProject();
  const EventBatchMutationResult fades =
      SetSelectedEventFadeOverrides(project, {"e1", "locked"}, 2.345);
  EXPECT_THAT(fades.updatedIds, ElementsAre("e1"));
  EXPECT_EQ(fades.status, "Updated fade for 1 event(s); skipped 1 event(s)");
  // Overrides are kept to hundredths, so 2.345 is stored as 2.35.
  EXPECT_DOUBLE_EQ(EventOf(project, "e1").fadeOverwrite, 2.35);

  // No event is updated, so the status is the setter's own message and not a count.
  const EventBatchMutationResult targets =
      SetSelectedEventCueIds(project, {"e2", "e4", "flash"}, "ox");
  EXPECT_THAT(targets.skippedIds, ElementsAre("e2", "e4", "flash"));
  EXPECT_EQ(targets.status, "Target cue must belong to the event sequence");

  // This edit reaches the cue's fade one event at a time. Unlike the grouped cue edits above, the
  // second event of the same cue is not reported as updated.
  const EventBatchMutationResult durations =
      SetSelectedEventEffectiveDurations(project, {"e2", "e4"}, 3.0);
  // e4 fires the same cue, already at that duration.
  EXPECT_THAT(durations.updatedIds, ElementsAre("e2"));
  EXPECT_DOUBLE_EQ(project.sequences[0].cues[1].fade, 3.0);

  // The skipped ids keep the order of the request, and a NaN position costs its own event only; e4
  // still moves.
  const EventBatchMutationResult moved =
      SetSelectedEventPositions(project, {{"e4", 10.0}, {"locked", 11.0}, {"e2", std::nan("")}});
  EXPECT_THAT(moved.updatedIds, ElementsAre("e4"));
  EXPECT_THAT(moved.skippedIds, ElementsAre("locked", "e2"));
  EXPECT_EQ(moved.status, "Moved 1 event(s); skipped 2 event(s)");
  EXPECT_DOUBLE_EQ(EventOf(project, "e4").positionSeconds, 10.0);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

// A position before the timecode's start widens it; the positions of the later edits were taken
// against the offset the batch started from, so every event lands where it was asked to.
TEST(EventBatchEditsTest, PositionsBeforeTheStartKeepTheirTimeAfterTheTimecodeWidens) {
  for (bool withContext : {false, true}) {
    SCOPED_TRACE(withContext ? "context" : "plain");
    ShowProject project = ShowProject::CreateEmpty();
    TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 100, 200), "trk");
    AddEvent(track, "e1", 10.0);
    AddEvent(track, "e2", 20.0);
    AddEvent(track, "e3", 30.0);
    ModelMutationContext context(project, test::NumberedProductIds());
    // Positions count from the offset 100, so the targets are 50, 30 and 105 s of project time. e1
    // moves the start to 50 and e2 moves it to 30. If -70 were counted from 50 it would give -20,
    // and 5 counted from 30 would land at 35 instead of 105.
    const std::vector<EventPositionEdit> edits = {{"e1", -50.0}, {"e2", -70.0}, {"e3", 5.0}};
    const EventBatchMutationResult result = withContext
                                                ? SetSelectedEventPositions(project, context, edits)
                                                : SetSelectedEventPositions(project, edits);
    EXPECT_THAT(result.updatedIds, ElementsAre("e1", "e2", "e3"));
    EXPECT_THAT(result.skippedIds, IsEmpty());
    const Timecode& timecode = project.timecodes[0];
    EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 30.0);
    EXPECT_DOUBLE_EQ(timecode.offsetSeconds + EventOf(project, "e1").positionSeconds, 50.0);
    EXPECT_DOUBLE_EQ(timecode.offsetSeconds + EventOf(project, "e2").positionSeconds, 30.0);
    EXPECT_DOUBLE_EQ(timecode.offsetSeconds + EventOf(project, "e3").positionSeconds, 105.0);
    EXPECT_TRUE(test::CheckModelInvariants(project));
  }
}

TEST(EventBatchEditsTest, ContextPositionsLetTheSetterJudge) {
  ShowProject project = ShowProject::CreateEmpty();
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 60), "trk");
  AddEvent(track, "e1", 1.0);
  AddEvent(track, "e2", 2.0, "Goto", "", EntityState::kLocked);
  ModelMutationContext context(project, test::NumberedProductIds());
  // The locked event and the unknown id are passed over one by one, and the first error is the one
  // for "e2" because it comes earlier in the list.
  const EventBatchMutationResult result =
      SetSelectedEventPositions(project, context, {{"e1", 4.0}, {"e2", 5.0}, {"gone", 6.0}});
  EXPECT_THAT(result.updatedIds, ElementsAre("e1"));
  EXPECT_THAT(result.skippedIds, ElementsAre("e2", "gone"));
  EXPECT_EQ(result.firstError, "Event is locked or disabled");
  EXPECT_DOUBLE_EQ(project.timecodes[0].tracks[0].events[0].positionSeconds, 4.0);
}

}  // namespace
}  // namespace vlt3
