/*
 * Checks what happens to a track's events when the track is bound to another sequence, bound again
 * to its own, or unbound. The tests start from one small fixture project, call the plain or the
 * context form of SetTrackSequenceId, then read cue ids, hints, errors and selection back from the
 * project. Where nothing may change, the whole model is compared as text before and after. Both
 * forms share their refusals and carry hints alike, but differ on orphaned cues and on selection.
 */
#include "model/track_sequence_binding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/active_entities.h"
#include "model/model_snapshot.h"
#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using test::SnapshotModel;

// Handed to each ModelMutationContext in these tests; it yields nothing, so no expectation here
// can rest on a supplied id.
std::optional<std::string> NoProductIds() { return std::nullopt; }

// seq-a: cues 1, 2, 3; seq-b: 10, 20; seq-c: 5. track-1 on seq-a holds a Go event on cue 2, an
// implicit Goto and a "Flash On" with a stale cue id.
ShowProject BuildProject() {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq-a", {{"a1", 1}, {"a2", 2}, {"a3", 3}});
  AddSequence(project, "seq-b", {{"b10", 10}, {"b20", 20}});
  AddSequence(project, "seq-c", {{"c5", 5}});
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  TimecodeTrack& track = AddTrack(timecode, "track-1", "seq-a");
  AddEvent(track, "evt-go", 10, "Go", "a2");
  AddEvent(track, "evt-implicit", 20, "Goto");
  AddEvent(track, "evt-flash", 30, "Flash On", "a1");
  return project;
}

// Index 0 is the Go event, 1 the Goto, 2 the Flash On. The reference points into the project and
// must not outlive it.
const Event& EventAt(const ShowProject& project, std::size_t index) {
  return project.timecodes[0].tracks[0].events[index];
}

TEST(TrackSequenceBindingTest, CueTargetsFollowTheirPlaceInCueOrder) {
  ShowProject project = BuildProject();
  ModelMutationResult result = SetTrackSequenceId(project, "track-1", "seq-b");
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(project.timecodes[0].tracks[0].sequenceId, "seq-b");
  // a2 is second in seq-a, so the target moves to the second cue of seq-b; no cue numbered 2 has
  // to exist there.
  EXPECT_EQ(EventAt(project, 0).cueId, "b20");
  EXPECT_EQ(EventAt(project, 1).cueId, "");
  EXPECT_EQ(EventAt(project, 2).cueId, "");  // cannot target a cue
  EXPECT_EQ(GetActiveSequenceId(project), "seq-b");
  // The effective primary cue is the first of the new sequence, not b20, which the event now
  // targets.
  EXPECT_EQ(project.selection.EffectivePrimaryId(SelectionEntityKind::kCue), "b10");

  // No cue at the second place of seq-c.
  EXPECT_TRUE(SetTrackSequenceId(project, "track-1", "seq-c").changed);
  // After the first bind the event stood on b20, second in seq-b. The target is emptied rather
  // than moved to the only cue there is.
  EXPECT_EQ(EventAt(project, 0).cueId, "");

  // Unbinding clears every target and selects nothing.
  project = BuildProject();
  // The last bind had already emptied the target, so only a fresh project can show that unbinding
  // clears it.
  EXPECT_TRUE(SetTrackSequenceId(project, "track-1", "").changed);
  EXPECT_EQ(project.timecodes[0].tracks[0].sequenceId, "");
  EXPECT_EQ(EventAt(project, 0).cueId, "");
  EXPECT_EQ(GetActiveSequenceId(project), "");
}

TEST(TrackSequenceBindingTest, CueOrderIsByNumberNotByStorage) {
  ShowProject project = BuildProject();
  // Stored out of order: the second cue by number is b20.
  std::swap(project.sequences[1].cues[0], project.sequences[1].cues[1]);
  EXPECT_TRUE(SetTrackSequenceId(project, "track-1", "seq-b").changed);
  EXPECT_EQ(EventAt(project, 0).cueId, "b20");
}

TEST(TrackSequenceBindingTest, RebindingTheSameSequenceKeepsTargetsAndWaitingHints) {
  ShowProject project = BuildProject();
  Event& waiting = project.timecodes[0].tracks[0].events[1];
  // seq-a has no cue 7, so the hint stays unresolved, but it names the track's own sequence and
  // may therefore wait.
  waiting.cue_target_hint = CueTargetHint{"seq-a", 7};
  // Flash On still carries a1, which a rebind would remove. Clearing it first leaves the call
  // nothing to change.
  project.timecodes[0].tracks[0].events[2].cueId.clear();

  const std::string before = SnapshotModel(project);
  ModelMutationResult result = SetTrackSequenceId(project, "track-1", "seq-a");
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(SnapshotModel(project), before);
  ModelMutationContext context(project, NoProductIds);
  EXPECT_FALSE(SetTrackSequenceId(project, context, "track-1", "seq-a").changed);
  ASSERT_TRUE(waiting.cue_target_hint.has_value());

  // A hint on another sequence can never be bound here and goes; a stale cue of a token that
  // cannot target goes too.
  waiting.cue_target_hint = CueTargetHint{"seq-b", 7};
  project.timecodes[0].tracks[0].events[2].cueId = "a1";
  EXPECT_TRUE(SetTrackSequenceId(project, "track-1", "seq-a").changed);
  EXPECT_FALSE(waiting.cue_target_hint.has_value());
  EXPECT_EQ(EventAt(project, 2).cueId, "");
  // a2 is a cue of the sequence being bound, so cleaning up the other two events leaves it alone.
  EXPECT_EQ(EventAt(project, 0).cueId, "a2");
}

TEST(TrackSequenceBindingTest, AHintOnTheOldSequenceGoesByItsCueNumber) {
  for (const bool withContext : {false, true}) {
    SCOPED_TRACE(withContext ? "context form" : "plain form");
    ShowProject project = BuildProject();
    Event& hinted = project.timecodes[0].tracks[0].events[1];
    // A waiting hint names a number that has no cue: it cannot be carried.
    hinted.cue_target_hint = CueTargetHint{"seq-a", 7};
    ModelMutationContext context(project, NoProductIds);
    // Both passes go through this one lambda, so the two forms face the same steps and
    // expectations.
    const auto bind = [&](const char* sequenceId) {
      return withContext ? SetTrackSequenceId(project, context, "track-1", sequenceId)
                         : SetTrackSequenceId(project, "track-1", sequenceId);
    };
    EXPECT_TRUE(bind("seq-b").changed);
    EXPECT_FALSE(hinted.cue_target_hint.has_value());
    EXPECT_EQ(hinted.cueId, "");

    // A hint whose number a cue of the old sequence has goes to that cue's place.
    hinted.cue_target_hint = CueTargetHint{"seq-b", 20};
    EXPECT_TRUE(bind("seq-a").changed);
    EXPECT_FALSE(hinted.cue_target_hint.has_value());
    // Number 20 is the second cue of seq-b, so the hint turns into a real target on the second cue
    // of seq-a and is used up.
    EXPECT_EQ(hinted.cueId, "a2");
  }
}

TEST(TrackSequenceBindingTest, FormsDifferOnAnOrphanedCueAndOnSelection) {
  // The track names a sequence that is gone; its event targets cue 2 of seq-a.
  ShowProject plain = BuildProject();
  plain.timecodes[0].tracks[0].sequenceId = "seq-gone";
  // Copied before either call, so both forms start from the same orphaned state.
  ShowProject withContext = plain;

  EXPECT_TRUE(SetTrackSequenceId(plain, "track-1", "seq-b").changed);
  // The plain form still places a2 second in seq-a, although the track no longer names that
  // sequence.
  EXPECT_EQ(plain.timecodes[0].tracks[0].events[0].cueId, "b20");

  ModelMutationContext context(withContext, NoProductIds);
  // a1 is no cue of seq-b. Selecting it beforehand shows that the context form moves the sequence
  // selection and leaves the cue selection as it was.
  withContext.selection.SetSingle(SelectionEntityKind::kCue, "a1");
  EXPECT_TRUE(SetTrackSequenceId(withContext, context, "track-1", "seq-b").changed);
  EXPECT_EQ(withContext.timecodes[0].tracks[0].events[0].cueId, "");
  EXPECT_EQ(withContext.selection.SelectedIds(SelectionEntityKind::kSequence),
            SelectionIdSet{"seq-b"});
  EXPECT_EQ(withContext.selection.SelectedIds(SelectionEntityKind::kCue), SelectionIdSet{"a1"});
}

TEST(TrackSequenceBindingTest, Refusals) {
  ShowProject project = BuildProject();
  AddTrack(project.timecodes[0], "track-locked", "seq-a", EntityState::kLocked);
  // No state is passed for this track, so its refusal has to come from the disabled timecode.
  AddTrack(AddTimecode(project, "tc-2", 0, 10, EntityState::kDisabled), "track-hidden", "seq-a");
  ModelMutationContext context(project, NoProductIds);
  const std::string before = SnapshotModel(project);
  struct Case {
    const char* trackId;
    const char* sequenceId;
    const char* error;
  };
  // An unknown track gives an empty error, the same text as a successful bind, so the error alone
  // does not tell the two apart.
  for (const Case& c : {Case{"track-locked", "seq-b", "Track is locked or disabled"},
                        Case{"track-hidden", "seq-b", "Owning timecode is locked or disabled"},
                        Case{"track-1", "seq-x", "Selected sequence no longer exists"},
                        Case{"track-x", "seq-b", ""}}) {
    SCOPED_TRACE(c.trackId);
    EXPECT_EQ(SetTrackSequenceId(project, c.trackId, c.sequenceId).error, c.error);
    EXPECT_EQ(SetTrackSequenceId(project, context, c.trackId, c.sequenceId).error, c.error);
    EXPECT_EQ(SnapshotModel(project), before);
  }
}

TEST(TrackSequenceBindingTest, ClearingForADeletedSequenceIgnoresLocks) {
  ShowProject project = BuildProject();
  // SetTrackSequenceId refuses a track when its timecode blocks edits. Clearing has to go through
  // all the same, or the track would keep naming a deleted sequence.
  project.timecodes[0].state = EntityState::kLocked;
  project.timecodes[0].tracks[0].events[1].cue_target_hint = CueTargetHint{"seq-a", 9};
  ModelMutationContext context(project, NoProductIds);
  EXPECT_TRUE(ClearTrackSequenceForDeletedSequence(project, context, "track-1").changed);
  const TimecodeTrack& track = project.timecodes[0].tracks[0];
  EXPECT_EQ(track.sequenceId, "");
  for (const Event& event : track.events) {
    EXPECT_EQ(event.cueId, "");
    EXPECT_FALSE(event.cue_target_hint.has_value());
  }
  EXPECT_FALSE(ClearTrackSequenceForDeletedSequence(project, context, "track-1").changed);
  // Unlike SetTrackSequenceId, this call reports an unknown track as an error.
  EXPECT_EQ(ClearTrackSequenceForDeletedSequence(project, context, "track-x").error,
            "Selected track no longer exists");
}

}  // namespace
}  // namespace vlt3
