/*
 * Runs one long scenario on a single project: default structure, a second timecode, tracks, events
 * and a marker, then duplication, then deletion of a track, a timecode and a sequence. Ids
 * returned by earlier steps feed the later ones, so the order is fixed. The edits share one
 * mutation context, and the model invariants are checked again after almost every step. At the end
 * the ids of deleted entities are requested again and must be refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cue_presets.h"
#include "model/event_creation.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "model/structure_creation.h"
#include "model/structure_deletion.h"
#include "model/structure_duplication.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::CheckModelInvariants;

// A show built, copied and taken apart the way a user does it from the navigator and the ribbon:
// every step must leave a sound model, and deleted identities are never handed out again.
TEST(StructureEndToEndTest, BuildingCopyingAndDeletingKeepsTheModelSound) {
  // Later steps index into what earlier ones built, so the steps use ASSERT and stop at the first
  // failure.
  ShowProject project = ShowProject::CreateEmpty();
  ModelMutationContext context(project, test::NumberedProductIds());
  SelectionModel& selection = project.selection;

  ASSERT_TRUE(EnsureDefaultProjectStructure(project, context));
  ASSERT_TRUE(CheckModelInvariants(project));
  const std::string firstTimecode = project.timecodes[0].id;
  const std::string kick = project.timecodes[0].tracks[0].id;

  const ModelCreateResult second = AddTimecodeToProject(project, context, selection);
  ASSERT_TRUE(second.created);
  ASSERT_TRUE(CheckModelInvariants(project));
  // The track goes to the first timecode by id, although another timecode has just been added.
  const ModelCreateResult snare = AddTrackToTimecode(project, context, selection, firstTimecode);
  ASSERT_TRUE(snare.created);
  ASSERT_TRUE(CheckModelInvariants(project));

  // The cue assignment is resolved again for each event, so it sees the events added before it.
  for (const double position : {1.0, 2.0, 3.0}) {
    ASSERT_NE(AddEventWithCue(project, context, kick, position, "",
                              ResolveTrackCueAssignment(project, kick, position)),
              nullptr);
    ASSERT_TRUE(CheckModelInvariants(project));
  }
  // Three events name only two distinct cue numbers, 4 and 5, which is why deleting this track
  // later reports 2 cues.
  ASSERT_EQ(AddEventsAtPositions(project, context, snare.id, {1, 1.5, 2}, "Go", {4, 4, 5}).size(),
            3u);
  ASSERT_TRUE(CheckModelInvariants(project));

  NativeMarkerRegion marker = test::StoredRegion("mr-1", "{marker-1}", 1.5, 1.5);
  marker.kind = NativeMarkerRegionKind::kMarker;
  marker.trackId = snare.id;
  ASSERT_EQ(UpsertNativeMarkerRegion(project, marker).error, "");
  ASSERT_TRUE(CheckModelInvariants(project));

  // Timecode duplication is given no ids and works from the selection, so the selection must be
  // set first.
  selection.SelectTimecodes({firstTimecode}, firstTimecode, firstTimecode);
  const TimecodeDuplicateResult copied = DuplicateSelectedTimecodes(project, context, selection);
  ASSERT_EQ(copied.status, "Duplicated timecode");
  ASSERT_TRUE(CheckModelInvariants(project));
  const std::string copyKick = FindTimecode(project, copied.createdIds[0])->tracks[0].id;
  ASSERT_EQ(DuplicateSelectedTracks(project, context, selection, {copyKick}).status,
            "Duplicated track");
  ASSERT_TRUE(CheckModelInvariants(project));

  const TrackDeleteResult tracks = DeleteSelectedTracks(project, context, selection, {snare.id});
  ASSERT_EQ(tracks.status, "Deleted track, 1 sequence and 2 cues");
  ASSERT_TRUE(CheckModelInvariants(project));
  // The marker outlives its track and only loses the link to it.
  EXPECT_EQ(project.native_marker_regions[0].trackId, "");

  selection.SelectTimecodes({copied.createdIds[0]}, copied.createdIds[0], copied.createdIds[0]);
  const TimecodeDeleteResult timecodes = DeleteSelectedTimecodes(project, context, selection);
  ASSERT_EQ(timecodes.status, "Deleted timecode, 5 cues");
  ASSERT_TRUE(CheckModelInvariants(project));

  // The id is copied before the deletion because the last check asks for it again.
  const std::string sequence = FindTrack(project, kick)->sequenceId;
  selection.SetSingle(SelectionEntityKind::kSequence, sequence);
  ASSERT_EQ(DeleteSelectedSequences(project, context, selection).status, "Deleted sequence");
  ASSERT_TRUE(CheckModelInvariants(project));
  // Events survive the loss of their sequence, but keep neither a cue id nor a hint of the former
  // cue.
  for (const Event& event : FindTrack(project, kick)->events) {
    EXPECT_EQ(event.cueId, "");
    EXPECT_FALSE(event.cue_target_hint.has_value());
  }

  // A track, a timecode and a sequence id are each tried as a new sequence id, so an id stays
  // reserved across entity kinds.
  for (const std::string& id : {snare.id, copied.createdIds[0], sequence}) {
    EXPECT_EQ(CreateSequenceWithId(project, context, id, "").error,
              "Sequence id collides with a reserved Product identity")
        << id;
  }
  ASSERT_TRUE(CheckModelInvariants(project));
}

}  // namespace
}  // namespace vlt3
