/*
 * Runs deletions of timecodes, tracks, sequences and time ranges against a small show and compares
 * the returned result with what is left in the show, the selection and the identity index. A
 * typical test sets the selection, calls a delete function and checks that tracks, events, cues
 * and native markers hold no reference to something that is gone. The index in the mutation
 * context is built from the show, so a record added later needs a new context before it can be
 * retired. Some tests retire an id in the index beforehand, which makes index and show disagree
 * and forces a stop or a skip.
 */
#include "model/structure_deletion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::CheckModelInvariants;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first count is sequences, the second cues. A zero count leaves its noun out, the word "and"
// joins them when both are non-zero, and 1 takes the singular, so (1, 4) reads "1 sequence and 4
// cues".
TEST(FormatDeleteStatusTest, NamesOnlyWhatWasLost) {
  EXPECT_EQ(FormatDeleteStatus("Deleted timecode", 0, 0), "Deleted timecode");
  EXPECT_EQ(FormatDeleteStatus("Deleted timecode", 2, 0), "Deleted timecode, 2 sequences");
  EXPECT_EQ(FormatDeleteStatus("Deleted selected tracks", 1, 4),
            "Deleted selected tracks, 1 sequence and 4 cues");
  EXPECT_EQ(FormatDeleteStatus("Deleted track", 0, 1), "Deleted track, 1 cue");
}

// seq-1 "REAPER Sequence 1" {cue-1 (1), cue-2 (2, made for evt-2)}
// seq-2 unnamed {cue-3 (3, made for evt-3)}, seq-3 "Named" {}, seq-4 unnamed {cue-4 (4)}
// tc-1 (0-100): track-1 (seq-4) evt-1 Goto cue-4
// tc-2 (100-200): track-2 (seq-1) evt-2 Goto cue-2; track-3 (seq-2) evt-3 Goto cue-3;
//   track-4 (seq-3) evt-4 waits for seq-3 #9
// tc-3 (200-300): track-5 (seq-4), track-6 (seq-1) evt-6 Goto cue-1; remembers track-6
// mr-1 is a native marker bound to track-2.
class DeletionTest : public ::testing::Test {
 protected:
  DeletionTest() { Build(); }

  // Lays the show out afresh, for tests that run one scenario several ways.
  void Build() {
    // Replacing the whole project also drops the selection and any damage left by an earlier
    // scenario in the same test.
    project_ = ShowProject::CreateEmpty();
    // Here and below, a reference is finished with before another record of its kind is added, so
    // a list that moves its records as it grows cannot leave it dangling.
    Sequence& first = test::AddSequence(project_, "seq-1", {{"cue-1", 1}, {"cue-2", 2}});
    first.name = "REAPER Sequence 1";
    first.cues[1].madeForEventId = "evt-2";
    test::AddSequence(project_, "seq-2", {{"cue-3", 3}}).cues[0].madeForEventId = "evt-3";
    test::AddSequence(project_, "seq-3").name = "Named";
    test::AddSequence(project_, "seq-4", {{"cue-4", 4}});
    Timecode& one = test::AddTimecode(project_, "tc-1", 0, 100);
    test::AddEvent(test::AddTrack(one, "track-1", "seq-4"), "evt-1", 1, "Goto", "cue-4");
    Timecode& two = test::AddTimecode(project_, "tc-2", 100, 200);
    test::AddEvent(test::AddTrack(two, "track-2", "seq-1"), "evt-2", 2, "Goto", "cue-2");
    test::AddEvent(test::AddTrack(two, "track-3", "seq-2"), "evt-3", 3, "Goto", "cue-3");
    // evt-4 has no cue id, just a hint that it waits for number 9 in seq-3, which holds no cues.
    // Deleting seq-3 therefore has to clear hints as well as cue ids.
    test::AddEvent(test::AddTrack(two, "track-4", "seq-3"), "evt-4", 4).cue_target_hint =
        CueTargetHint{"seq-3", 9};
    Timecode& three = test::AddTimecode(project_, "tc-3", 200, 300);
    test::AddTrack(three, "track-5", "seq-4");
    test::AddEvent(test::AddTrack(three, "track-6", "seq-1"), "evt-6", 6, "Goto", "cue-1");
    three.rememberedTrackId = "track-6";
    NativeMarkerRegion marker = test::StoredRegion("mr-1", "{g1}", 150, 150);
    marker.kind = NativeMarkerRegionKind::kMarker;
    // The marker outlives track-2, so any deletion that removes the track must blank this id.
    marker.trackId = "track-2";
    project_.native_marker_regions.push_back(marker);
    // This comes last because the context indexes the show as it stands now. On a second Build it
    // also replaces the old context, whose retired ids would not match the fresh show.
    context_.emplace(project_, test::NumberedProductIds());
  }

  std::vector<std::string> TimecodeIds() const {
    std::vector<std::string> ids;
    for (const Timecode& timecode : project_.timecodes) {
      ids.push_back(timecode.id);
    }
    return ids;
  }

  std::vector<std::string> SequenceIds() const {
    std::vector<std::string> ids;
    for (const Sequence& sequence : project_.sequences) {
      ids.push_back(sequence.id);
    }
    return ids;
  }

  // True when the index still holds a record of the id but no longer counts it as live. An id the
  // index never saw gives false, so a deletion that forgot to register anything cannot pass as a
  // retirement.
  bool IsRetired(const char* id) const {
    const ProductIdentityRecord* record = context_->Find(id);
    return record != nullptr && !record->live;
  }

  ShowProject project_ = ShowProject::CreateEmpty();
  // Optional because the context can be made only after the show is filled, and because Build
  // replaces it.
  std::optional<ModelMutationContext> context_;
};

TEST_F(DeletionTest, DeletingTheSecondTimecodeCleansUpAndSelectsTheNext) {
  project_.selection.SelectTimecodes({"tc-2"}, "tc-2", "tc-2");
  // evt-2 lies inside the timecode about to go, so the event selection has to end up empty rather
  // than point at a missing event.
  project_.selection.SetSingle(SelectionEntityKind::kEvent, "evt-2");
  const TimecodeDeleteResult result =
      DeleteSelectedTimecodes(project_, *context_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  // The two cues are cue-2, made for evt-2, and cue-3, made for evt-3. Both events go with tc-2,
  // which leaves their cues without a purpose.
  EXPECT_EQ(result.status, "Deleted timecode, 1 sequence and 2 cues");
  EXPECT_THAT(result.deletedIds, ElementsAre("tc-2"));
  EXPECT_FALSE(result.failed);
  EXPECT_THAT(TimecodeIds(), ElementsAre("tc-1", "tc-3"));
  // seq-2 lost its made-for cue and is an orphan; seq-1 keeps cue-1, seq-3 its user's name.
  EXPECT_THAT(SequenceIds(), ElementsAre("seq-1", "seq-3", "seq-4"));
  EXPECT_EQ(FindCue(project_, "cue-2"), nullptr);
  // The marker itself stays in the show; just its link to the deleted track-2 is blanked.
  EXPECT_EQ(project_.native_marker_regions[0].trackId, "");
  // Retirement reaches down the whole chain: the timecode, its tracks, their events, the cues made
  // for those events and the sequence emptied by that.
  for (const char* id : {"tc-2", "track-2", "evt-2", "evt-3", "cue-2", "seq-2"}) {
    EXPECT_TRUE(IsRetired(id)) << id;
  }
  // tc-3 has moved into the place of tc-2, so it becomes the primary. Its remembered track-6 is
  // preferred to its first track, track-5, and the sequence selection follows that track to seq-1.
  EXPECT_EQ(result.primaryTimecodeId, "tc-3");
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kTimecode), "tc-3");
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kTrack), "track-6");
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kSequence), "seq-1");
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kEvent), IsEmpty());
}

TEST_F(DeletionTest, MadeForCuesWithUserContentAndLockedTimecodesStay) {
  // Notes count as user content, which protects cue-3 although it was made for an event that is
  // deleted. Since cue-3 stays, seq-2 is not empty and stays too.
  FindCue(project_, "cue-3")->notes = "keep";
  FindTimecode(project_, "tc-1")->state = EntityState::kLocked;
  project_.selection.SelectTimecodes({"tc-1", "tc-2", "tc-3"}, "tc-1", "tc-1");
  const TimecodeDeleteResult result =
      DeleteSelectedTimecodes(project_, *context_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  // The one cue is cue-2. A skipped timecode does not alter this text; the refusal is reported
  // through skippedIds and firstError instead.
  EXPECT_EQ(result.status, "Deleted selected timecodes, 1 cue");
  EXPECT_THAT(result.skippedIds, ElementsAre("tc-1"));
  EXPECT_EQ(result.firstError, "Timecode is locked or disabled");
  EXPECT_NE(FindCue(project_, "cue-3"), nullptr);
  // cue-1 was targeted but not made for an event: it stays, and so does seq-1.
  EXPECT_THAT(SequenceIds(), ElementsAre("seq-1", "seq-2", "seq-3", "seq-4"));
  // The locked tc-1 was the primary and still exists, so it keeps that role, and its single track
  // becomes the selected track.
  EXPECT_EQ(result.primaryTimecodeId, "tc-1");
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kTrack), "track-1");

  // Only the locked timecode selected: the refusal is the answer and nothing changes.
  project_.selection.SelectTimecodes({"tc-1"}, "tc-1", "tc-1");
  const TimecodeDeleteResult locked =
      DeleteSelectedTimecodes(project_, *context_, project_.selection);
  EXPECT_FALSE(locked.changed);
  // With nothing deleted there is no summary to give, so the first error takes its place as the
  // status.
  EXPECT_EQ(locked.status, "Timecode is locked or disabled");
  EXPECT_THAT(TimecodeIds(), ElementsAre("tc-1"));
}

TEST_F(DeletionTest, DeletingEveryTimecodeClearsTheSelection) {
  project_.selection.SelectTimecodes({"tc-1", "tc-2", "tc-3"}, "tc-1", "tc-1");
  project_.selection.SetSingle(SelectionEntityKind::kTrack, "track-1");
  const TimecodeDeleteResult result =
      DeleteSelectedTimecodes(project_, *context_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  EXPECT_THAT(result.deletedIds, ElementsAre("tc-1", "tc-2", "tc-3"));
  // No timecode is left to move to, so the primary is the empty string and the selections of
  // things that live inside timecodes are emptied as well.
  EXPECT_EQ(result.primaryTimecodeId, "");
  for (const SelectionEntityKind kind :
       {SelectionEntityKind::kTimecode, SelectionEntityKind::kTrack, SelectionEntityKind::kRegion,
        SelectionEntityKind::kEvent}) {
    EXPECT_THAT(project_.selection.SelectedIds(kind), IsEmpty());
  }
  // An empty selection is answered with a prompt in the status.
  SelectionModel none;
  EXPECT_EQ(DeleteSelectedTimecodes(project_, *context_, none).status,
            "Select a Timecode to delete");
}

TEST_F(DeletionTest, DeletingTracksRemovesTheirOrphansUnlessTheUserNamedThem) {
  // A sequence no track uses has nothing to do with the deleted tracks: its plain cue stays.
  test::AddSequence(project_, "seq-5", {{"cue-5", 5}});
  // seq-5 was added after the fixture built its index, so the context is made again to include it.
  context_.emplace(project_, test::NumberedProductIds());
  // The locked track-3 will be skipped, and because it still uses seq-2, that sequence and cue-3
  // have to survive.
  FindTrack(project_, "track-3")->state = EntityState::kLocked;
  project_.selection.SelectTracks({"track-2", "track-3", "track-4"}, "track-2", "track-2");
  // track-2 is named twice in the list. The second mention must not turn into a missing-track
  // error, so deletedIds holds it once and skippedIds holds track-3 alone.
  const TrackDeleteResult result = DeleteSelectedTracks(
      project_, *context_, project_.selection, {"track-2", "track-3", "track-4", "track-2"});
  ASSERT_TRUE(CheckModelInvariants(project_));
  EXPECT_THAT(result.deletedIds, ElementsAre("track-2", "track-4"));
  EXPECT_THAT(result.skippedIds, ElementsAre("track-3"));
  EXPECT_EQ(result.firstError, "Track is locked or disabled");
  // seq-1 is still used by track-6; seq-3 has no cues but the user named it.
  EXPECT_EQ(result.status, "Deleted selected tracks, 1 cue");
  EXPECT_THAT(SequenceIds(), ElementsAre("seq-1", "seq-2", "seq-3", "seq-4", "seq-5"));
  EXPECT_NE(FindCue(project_, "cue-5"), nullptr);
  EXPECT_EQ(project_.native_marker_regions[0].trackId, "");
  // The deleted tracks leave the selection while the locked one stays in it, and so track-3 takes
  // over as primary from the deleted track-2.
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kTrack), ElementsAre("track-3"));
  EXPECT_EQ(result.primaryTrackId, "track-3");
}

TEST_F(DeletionTest, DeletingTheOnlyUserOfASequenceEmptiesAndRemovesIt) {
  // Without a name seq-3 is empty and unnamed, yet track-4 still uses it, which is enough to keep
  // it.
  FindSequence(project_, "seq-3")->name.clear();
  // track-1 and track-5 are the two tracks bound to seq-4, so no track uses it after the deletion.
  // evt-1, which fired cue-4, goes with track-1.
  project_.selection.SelectTracks({"track-1", "track-5"}, "track-1", "track-1");
  const TrackDeleteResult result =
      DeleteSelectedTracks(project_, *context_, project_.selection, {"track-1", "track-5"});
  ASSERT_TRUE(CheckModelInvariants(project_));
  // seq-4 loses its untargeted cue-4 (not made for anything) and then itself.
  EXPECT_EQ(result.status, "Deleted selected tracks, 1 sequence and 1 cue");
  EXPECT_THAT(SequenceIds(), ElementsAre("seq-1", "seq-2", "seq-3"));
  // No selected track is left, and track-1's timecode has no other track: the first surviving
  // track of track-5's timecode is chosen.
  EXPECT_EQ(result.primaryTrackId, "track-6");
  // The timecode and sequence selections follow the newly chosen track: track-6 lies in tc-3 and
  // is bound to seq-1.
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kTimecode), "tc-3");
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kSequence), "seq-1");
  EXPECT_EQ(FindTimecode(project_, "tc-3")->rememberedTrackId, "track-6");
}

// Deletion by id does not look at the track's state, whereas the selection form above skips a
// locked track. A second call with the same id finds nothing, changes nothing and returns an error
// text.
TEST_F(DeletionTest, DeleteTrackByIdIgnoresLocksAndReportsMissingTracks) {
  FindTrack(project_, "track-1")->state = EntityState::kLocked;
  const ModelMutationResult deleted = DeleteTrackById(project_, *context_, "track-1");
  EXPECT_TRUE(deleted.changed);
  EXPECT_EQ(deleted.error, "");
  // Events are retired along with their track, although the call named the track alone.
  EXPECT_TRUE(IsRetired("evt-1"));
  const ModelMutationResult missing = DeleteTrackById(project_, *context_, "track-1");
  EXPECT_FALSE(missing.changed);
  EXPECT_EQ(missing.error, "Target Track was not found");
  EXPECT_TRUE(CheckModelInvariants(project_));
}

TEST_F(DeletionTest, DeletingATrackDropsOnlyItsEventsFromTheSelection) {
  // After the id set come the primary, evt-1, and the anchor, evt-6. evt-1 is on the track to be
  // deleted and the other two are elsewhere.
  project_.selection.SetSelection(SelectionEntityKind::kEvent, {"evt-6", "evt-1", "evt-2"}, "evt-1",
                                  "evt-6");
  // The listener is attached after the selection is set up, so what it counts comes from the
  // deletion.
  int notified = 0;
  project_.selection.Subscribe([&] { ++notified; });
  ASSERT_TRUE(DeleteTrackById(project_, *context_, "track-1").changed);
  // The ids come back in sorted order, not in the order they were given.
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kEvent),
              ElementsAre("evt-2", "evt-6"));
  // The lost primary is cleared and not handed to a surviving event, while the anchor evt-6 still
  // exists and keeps its place.
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kEvent), "");
  EXPECT_EQ(project_.selection.AnchorId(SelectionEntityKind::kEvent), "evt-6");
  EXPECT_GT(notified, 0);
}

TEST_F(DeletionTest, AFailedRetirementIsReportedAsAFailure) {
  // The index already lost evt-3 while the event is still in the model.
  ASSERT_TRUE(context_->MarkDeleted(project_, "evt-3", ProductObjectKind::kEvent, "track-3"));
  project_.selection.SelectTimecodes({"tc-2"}, "tc-2", "tc-2");
  const TimecodeDeleteResult result =
      DeleteSelectedTimecodes(project_, *context_, project_.selection);
  // Both flags are set together: the stop does not restore what was already erased, so a caller
  // that sees failed must still treat the show as changed.
  EXPECT_TRUE(result.changed);
  EXPECT_TRUE(result.failed);
  // On failure the error text replaces the usual summary, so no count of deleted things is
  // reported.
  EXPECT_EQ(result.status, "Unable to retire Event identity");
  // The selection does not move on to another timecode after a stop, unlike after a completed
  // deletion.
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kTimecode), "tc-2");
  // What was erased before the stop leaves no native marker bound to a track that is gone.
  EXPECT_EQ(project_.native_marker_regions[0].trackId, "");
  EXPECT_TRUE(CheckModelInvariants(project_));

  ShowProject other = ShowProject::CreateEmpty();
  test::AddTrack(test::AddTimecode(other, "tc-1", 0, 10), "track-1");
  ModelMutationContext context(other, test::NumberedProductIds());
  // Marking track-1 deleted and then created again leaves its identity live, so the track itself
  // is no obstacle and the failure below comes from its event.
  ASSERT_TRUE(context.MarkDeleted(other, "track-1", ProductObjectKind::kTrack, "tc-1"));
  ASSERT_TRUE(context.MarkCreated(other, "track-1", ProductObjectKind::kTrack, "tc-1"));
  // evt-x goes straight into the track without being registered, so there is no live identity to
  // retire when the track is deleted.
  other.timecodes[0].tracks[0].events.push_back(Event{.id = "evt-x"});
  const TrackDeleteResult tracks =
      DeleteSelectedTracks(other, context, other.selection, {"track-1"});
  EXPECT_TRUE(tracks.failed);
  EXPECT_EQ(tracks.status, "Unable to retire Event identity");

  // The index already lost track-5, the first track of tc-3.
  Build();
  // track-5 has no events, so no event can fail before it and the message names the track.
  ASSERT_TRUE(context_->MarkDeleted(project_, "track-5", ProductObjectKind::kTrack, "tc-3"));
  project_.selection.SelectTimecodes({"tc-3"}, "tc-3", "tc-3");
  const TimecodeDeleteResult lostTrack =
      DeleteSelectedTimecodes(project_, *context_, project_.selection);
  EXPECT_TRUE(lostTrack.failed);
  EXPECT_EQ(lostTrack.status, "Unable to retire Track identity");
}

// When a track cannot be released, the sequence must stay whole. Removing it anyway would leave
// track-2 bound to a sequence that no longer exists.
TEST_F(DeletionTest, ATrackThatCannotBeUnboundStopsTheSequenceDelete) {
  // The index already lost track-2, which still uses seq-1.
  ASSERT_TRUE(context_->MarkDeleted(project_, "track-2", ProductObjectKind::kTrack, "tc-2"));
  project_.selection.SetSelection(SelectionEntityKind::kSequence, {"seq-1"}, "seq-1", "seq-1");
  const SequenceDeleteResult result =
      DeleteSelectedSequences(project_, *context_, project_.selection);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.status, "Selected track no longer exists");
  EXPECT_THAT(result.deletedIds, IsEmpty());
  ASSERT_NE(FindSequence(project_, "seq-1"), nullptr);
  // The stop comes before any cue is removed: cue-1 and cue-2 are both still there, and track-2
  // keeps its binding.
  EXPECT_EQ(FindSequence(project_, "seq-1")->cues.size(), 2u);
  EXPECT_EQ(FindTrack(project_, "track-2")->sequenceId, "seq-1");
}

TEST_F(DeletionTest, ASequenceTheIndexLostIsSkippedNotDeleted) {
  // The last argument is the owner: a track for an event, a timecode for a track, and the empty
  // string for a sequence, which has none.
  ASSERT_TRUE(context_->MarkDeleted(project_, "seq-3", ProductObjectKind::kSequence, ""));
  project_.selection.SetSelection(SelectionEntityKind::kSequence, {"seq-3"}, "seq-3", "seq-3");
  const SequenceDeleteResult result =
      DeleteSelectedSequences(project_, *context_, project_.selection);
  // Here the selected sequence itself is unknown to the index, so it is passed over before
  // anything is touched. As nothing else was selected, the reason becomes the status and the
  // selection stays as it was.
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.status, "Selected sequence no longer exists");
  EXPECT_THAT(result.skippedIds, ElementsAre("seq-3"));
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kSequence), ElementsAre("seq-3"));
}

TEST_F(DeletionTest, DeletingSequencesUnbindsTracksAndClearsTargets) {
  // A hint into a sequence that stays is kept.
  FindEvent(project_, "evt-1")->cueId.clear();
  FindEvent(project_, "evt-1")->cue_target_hint = CueTargetHint{"seq-4", 7};
  project_.selection.SetSelection(SelectionEntityKind::kSequence, {"seq-1", "seq-3"}, "seq-1",
                                  "seq-1");
  project_.selection.SetSingle(SelectionEntityKind::kCue, "cue-1");
  const SequenceDeleteResult result =
      DeleteSelectedSequences(project_, *context_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  // This summary gives no counts, although cue-1 and cue-2 were removed along with seq-1.
  EXPECT_EQ(result.status, "Deleted selected sequences");
  EXPECT_THAT(result.deletedIds, ElementsAre("seq-1", "seq-3"));
  // Deleting a sequence does not delete its tracks or events. They stay in place with an empty
  // binding, an empty cue id and no hint into the deleted sequence.
  EXPECT_EQ(FindTrack(project_, "track-2")->sequenceId, "");
  EXPECT_EQ(FindEvent(project_, "evt-2")->cueId, "");
  EXPECT_FALSE(FindEvent(project_, "evt-4")->cue_target_hint.has_value());
  EXPECT_EQ(FindEvent(project_, "evt-6")->cueId, "");
  ASSERT_TRUE(FindEvent(project_, "evt-1")->cue_target_hint.has_value());
  EXPECT_EQ(FindEvent(project_, "evt-1")->cue_target_hint->sequenceId, "seq-4");
  // Cues are retired with their sequence, including cue-2, which was never selected.
  for (const char* id : {"seq-1", "cue-1", "cue-2", "seq-3"}) {
    EXPECT_TRUE(IsRetired(id)) << id;
  }
  // seq-1 stood first, and seq-2 is the sequence that now stands first.
  EXPECT_EQ(result.primarySequenceId, "seq-2");
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kCue), IsEmpty());
}

TEST_F(DeletionTest, PlainSequenceDeletesReportSkippedIds) {
  project_.selection.SetSelection(SelectionEntityKind::kSequence, {"seq-2", "seq-gone"}, "seq-2",
                                  "seq-2");
  // This overload takes no context, so it works on the show alone and the fixture's index is not
  // told of the deletion.
  const SequenceDeleteResult result = DeleteSelectedSequences(project_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  // seq-gone is in the selection but not in the show. The call deletes what it can and puts the
  // skipped count into the status.
  EXPECT_EQ(result.status, "Deleted 1 sequence(s); skipped 1 unavailable sequence(s)");
  EXPECT_THAT(result.skippedIds, ElementsAre("seq-gone"));
  EXPECT_EQ(FindTrack(project_, "track-3")->sequenceId, "");
  // seq-2 stood at position 1, and after its removal seq-3 stands there.
  EXPECT_EQ(result.primarySequenceId, "seq-3");

  // An event elsewhere that still waits for a cue of the deleted sequence loses that hint too.
  FindEvent(project_, "evt-1")->cue_target_hint = CueTargetHint{"seq-3", 5};
  FindEvent(project_, "evt-1")->cueId.clear();
  const ModelMutationResult byId = DeleteSequenceById(project_, "seq-3");
  EXPECT_TRUE(byId.changed);
  EXPECT_FALSE(FindEvent(project_, "evt-1")->cue_target_hint.has_value());
  // The sequence is already gone, so the second call reports an error.
  EXPECT_EQ(DeleteSequenceById(project_, "seq-3").error, "Target Sequence was not found");
  EXPECT_TRUE(CheckModelInvariants(project_));

  // Deleting the last sequence selects the one now last.
  project_.selection.SetSingle(SelectionEntityKind::kSequence, "seq-4");
  EXPECT_EQ(DeleteSelectedSequences(project_, project_.selection).primarySequenceId, "seq-1");

  project_.selection.SetSelection(SelectionEntityKind::kSequence, {"seq-1", "seq-4"}, "seq-1",
                                  "seq-1");
  EXPECT_EQ(DeleteSelectedSequences(project_, project_.selection).status,
            "Deleted selected sequences");
  EXPECT_TRUE(project_.sequences.empty());
  EXPECT_TRUE(CheckModelInvariants(project_));
}

// A caller may name the record by its own id, which the removal moves and frees.
TEST_F(DeletionTest, DeletingBySequencesOwnIdDropsItFromTheSelection) {
  project_.selection.SetSelection(SelectionEntityKind::kSequence, {"seq-3", "seq-4"}, "seq-3",
                                  "seq-3");
  // The argument refers to the id inside the record being erased. Once seq-3 is gone that slot
  // holds seq-4, so reading the id through the reference afterwards could drop seq-4 from the
  // selection and leave seq-3 in it.
  const ModelMutationResult result = DeleteSequenceById(project_, project_.sequences[2].id);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(SequenceIds(), (std::vector<std::string>{"seq-1", "seq-2", "seq-4"}));
  EXPECT_EQ(project_.selection.SelectedIds(SelectionEntityKind::kSequence),
            SelectionIdSet{"seq-4"});
  EXPECT_TRUE(CheckModelInvariants(project_));
}

TEST_F(DeletionTest, DeletingARegionClearsOnlyItsOwnSelection) {
  test::AddRange(project_.timecodes[0], "rng-1", 5, 5);
  project_.selection.SetSingle(SelectionEntityKind::kRegion, "rng-1");
  const std::string before = test::SnapshotModel(project_);
  // An unknown id must leave both the model and the region selection alone, which the snapshot and
  // the primary check show.
  DeleteTimeRange(project_, "rng-gone");
  EXPECT_EQ(test::SnapshotModel(project_), before);
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kRegion), "rng-1");
  DeleteTimeRange(project_, "rng-1");
  EXPECT_TRUE(project_.timecodes[0].ranges.empty());
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kRegion), IsEmpty());
}

TEST_F(DeletionTest, DeletingARegionBesideTheActiveOneDropsItFromTheSelection) {
  test::AddRange(project_.timecodes[0], "rng-1", 5, 5);
  test::AddRange(project_.timecodes[0], "rng-2", 20, 5);
  project_.selection.SetSelection(SelectionEntityKind::kRegion, {"rng-1", "rng-2"}, "rng-1",
                                  "rng-1");
  DeleteTimeRange(project_, "rng-2");
  // rng-2 was selected but not primary, so it leaves the set while rng-1 stays both selected and
  // primary.
  EXPECT_EQ(project_.selection.SelectedIds(SelectionEntityKind::kRegion), SelectionIdSet{"rng-1"});
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kRegion), "rng-1");
}

// Every region with the id goes, also when the caller names it by the first one's own id.
TEST_F(DeletionTest, DeletingByARegionsOwnIdRemovesEveryRegionWithIt) {
  test::AddRange(project_.timecodes[0], "rng-1", 5, 5);
  test::AddRange(project_.timecodes[0], "rng-2", 20, 5);
  // The same id appears in two timecodes, so the deletion may not stop at the first match.
  test::AddRange(project_.timecodes[1], "rng-1", 5, 5);
  // The argument lives in the first region to be erased. Afterwards its slot holds rng-2, so
  // comparing through the reference from then on could remove rng-2 and miss the second rng-1 in
  // tc-2.
  DeleteTimeRange(project_, project_.timecodes[0].ranges[0].id);
  ASSERT_EQ(project_.timecodes[0].ranges.size(), 1u);
  EXPECT_EQ(project_.timecodes[0].ranges[0].id, "rng-2");
  EXPECT_TRUE(project_.timecodes[1].ranges.empty());
}

// seq-1 and seq-4 are each used by tracks of two timecodes; locks on a timecode or a track do
// not keep a track bound to a sequence that is gone, in any of the three forms.
TEST_F(DeletionTest, DeletingSequencesSharedAcrossTimecodesUnbindsLockedTracksToo) {
  enum class Form { kContext, kPlain, kById };
  for (const Form form : {Form::kContext, Form::kPlain, Form::kById}) {
    // Failures inside the loop show the form as a number: 0 with the context, 1 without it, 2 by
    // id.
    SCOPED_TRACE(static_cast<int>(form));
    // The previous pass has removed seq-1 and seq-4, so each form starts from the full show again.
    Build();
    ShowProject& project = project_;
    // These states cover the records the deletion has to edit at three levels: tc-3 holds track-5
    // and track-6, track-2 is disabled itself, and evt-1 is a locked event on an open track.
    FindTimecode(project, "tc-3")->state = EntityState::kLocked;
    FindTrack(project, "track-2")->state = EntityState::kDisabled;
    FindEvent(project, "evt-1")->state = EntityState::kLocked;
    project.selection.SetSelection(SelectionEntityKind::kSequence, {"seq-1", "seq-4"}, "seq-4",
                                   "seq-4");
    project.selection.SetSelection(SelectionEntityKind::kCue, {"cue-1", "cue-4"}, "cue-4", "cue-4");
    switch (form) {
      case Form::kContext: {
        const SequenceDeleteResult result =
            DeleteSelectedSequences(project, *context_, project.selection);
        EXPECT_THAT(result.deletedIds, ElementsAre("seq-1", "seq-4"));
        // The primary was seq-4, the last sequence, yet seq-2 is chosen. The position that counts
        // is that of the first deleted sequence: seq-1 stood at 0, and seq-2 stands there now.
        EXPECT_EQ(result.primarySequenceId, "seq-2");
        // Retirement is checked for this form alone, as the other two are not given the context.
        for (const char* id : {"seq-1", "seq-4", "cue-1", "cue-2", "cue-4"}) {
          EXPECT_TRUE(IsRetired(id)) << id;
        }
        break;
      }
      case Form::kPlain: {
        const SequenceDeleteResult result = DeleteSelectedSequences(project, project.selection);
        EXPECT_THAT(result.deletedIds, ElementsAre("seq-1", "seq-4"));
        EXPECT_EQ(result.primarySequenceId, "seq-2");
        break;
      }
      case Form::kById:
        // By id the two go one at a time, so the second call works on a show the first has already
        // changed.
        EXPECT_EQ(DeleteSequenceById(project, "seq-4").error, "");
        EXPECT_EQ(DeleteSequenceById(project, "seq-1").error, "");
        break;
    }
    ASSERT_TRUE(CheckModelInvariants(project));
    EXPECT_THAT(SequenceIds(), ElementsAre("seq-2", "seq-3"));
    for (const char* id : {"track-1", "track-2", "track-5", "track-6"}) {
      EXPECT_EQ(FindTrack(project, id)->sequenceId, "") << id;
    }
    for (const char* id : {"evt-1", "evt-2", "evt-6"}) {
      EXPECT_EQ(FindEvent(project, id)->cueId, "") << id;
      // A lost cue is not turned into a hint: the event ends up with neither a cue nor something
      // to wait for.
      EXPECT_FALSE(FindEvent(project, id)->cue_target_hint.has_value()) << id;
    }
    // evt-3 targets a cue of seq-2, which stays, so its cue id must come through untouched.
    EXPECT_EQ(FindEvent(project, "evt-3")->cueId, "cue-3");
    EXPECT_THAT(project.selection.SelectedIds(SelectionEntityKind::kCue), IsEmpty());
    const SelectionIdSet& sequences = project.selection.SelectedIds(SelectionEntityKind::kSequence);
    // This asks just that the deleted ids are absent, so it holds whichever sequence a form
    // selects afterwards.
    EXPECT_FALSE(sequences.contains("seq-1"));
    EXPECT_FALSE(sequences.contains("seq-4"));
  }
}

}  // namespace
}  // namespace vlt3
