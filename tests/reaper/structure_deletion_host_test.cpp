// Deletions and moves between tracks as the window commits them: one undo point holding the model
// and the projection's markers, taken back and replayed whole by REAPER's undo and redo, and read
// back by a load as it was committed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "model/cue_deletion.h"
#include "model/event_deletion.h"
#include "model/event_track_moves.h"
#include "model/product_id_source.h"
#include "model/structure_deletion.h"
#include "persistence/project_state_codec.h"
#include "projected_show_fixture.h"
#include "reaper/action_transactions.h"
#include "reaper/model_load.h"
#include "support/model_invariants.h"

namespace vlt3::reaper {
namespace {

// What REAPER shows of its markers and ruler lanes, in its order.
std::vector<std::string> MarkerTexts(host::HostProject& project) {
  // Lanes come before markers and both keep the host's order, so comparing two of these lists also
  // catches a change of order.
  std::vector<std::string> texts;
  for (const host::HostRulerLane& lane : project.lanes) {
    // The GUID is part of each text, so a lane or marker deleted and made again under a new GUID
    // counts as different even when its name looks the same.
    texts.push_back(host::FormatGuid(lane.guid) + " lane " + lane.name +
                    (lane.hidden ? " hidden" : ""));
  }
  for (const host::HostMarker* marker : project.markers) {
    texts.push_back(host::FormatGuid(marker->guid) + (marker->isRegion ? " region " : " marker ") +
                    std::to_string(marker->start) + " lane " + std::to_string(marker->lane) + " " +
                    marker->name);
  }
  return texts;
}

using Edit = std::function<bool(ShowProject& candidate, ModelMutationContext& context)>;

class DeletionHostJourneyTest : public test::ProjectedShowTest {
 protected:
  // The stored model as a load for the window reads it; nothing it reads may be new.
  std::string LoadedText() {
    // The load works on a copy, so whatever it changes stays out of the fixture's model.
    ShowProject live = model;
    std::string message;
    LoadUiProjectModelOptions options;
    options.productIdGenerator = vlt3::test::NumberedProductIds();
    EXPECT_TRUE(LoadUiProjectModel(live, &message, &options)) << message;
    return ProjectStateCodec::Serialize(live);
  }
};

TEST_F(DeletionHostJourneyTest, EachDeletionIsOneUndoPointThatUndoAndRedoTakeWhole) {
  struct Case {
    const char* what;
    Edit edit;
    std::vector<const char*> goneEvents;  // their markers leave REAPER; a moved one keeps its
  };
  // Each edit returns whether it did its work, which the loop asserts before it commits.
  const Case cases[] = {
      {"delete timecode tc-a",
       [](ShowProject& c, ModelMutationContext& context) {
         c.selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
         return DeleteSelectedTimecodes(c, context, c.selection).changed;
       },
       {"ev-1", "ev-2", "ev-3", "ev-4"}},
      {"delete track trk-1",
       [](ShowProject& c, ModelMutationContext& context) {
         c.selection.SetSingle(SelectionEntityKind::kTrack, "trk-1");
         return DeleteSelectedTracks(c, context, c.selection, {"trk-1"}).changed;
       },
       {"ev-1", "ev-2", "ev-3"}},
      {"delete sequence seq-1",
       [](ShowProject& c, ModelMutationContext& context) {
         c.selection.SetSingle(SelectionEntityKind::kSequence, "seq-1");
         return DeleteSelectedSequences(c, context, c.selection).changed;
       },
       {}},
      {"delete event ev-2 and the cue made for it",
       [](ShowProject& c, ModelMutationContext& context) {
         Cue& made = *FindCue(c, "cue-2");
         // Ties cue-2 to ev-2, so that the cue becomes one the cleanup below may remove together
         // with its event.
         made.madeForEventId = "ev-2";
         made.name.clear();  // a name would be the user's and keep it
         // The cue ids are collected while ev-2 still exists; once the event is deleted, its
         // references can no longer be looked up.
         const auto cues = CueIdsReferencedByEvents(c, {"ev-2"});
         DeleteEvent(c, "ev-2");
         DeleteUnreferencedCues(c, context, cues);
         // The case counts as done when the cue is gone, so a cue that outlives its event fails
         // the assertion on the edit.
         return FindCue(c, "cue-2") == nullptr;
       },
       {"ev-2"}},
      {"move ev-4 onto trk-1",
       [](ShowProject& c, ModelMutationContext& context) {
         // The event changes its track and stays in the show, so the list of lost markers is
         // empty.
         return MoveEventToTrack(c, context, "ev-4", "trk-1").changed;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from the same show, so a deletion in one case cannot affect the next.
    ResetShow();
    const std::string textBefore = ProjectStateCodec::Serialize(StoredModel());
    const std::vector<std::string> markersBefore = MarkerTexts(Project());
    std::vector<std::string> goneGuids;
    // The GUIDs are read before the edit, while the events that own the markers are still in the
    // show.
    for (const char* id : c.goneEvents) goneGuids.push_back(MarkerGuid(id));
    const size_t undoBefore = Project().undo.size();

    // The edit goes into a copy because the commit needs both states: the candidate and the model
    // it replaces.
    ShowProject candidate = model;
    ModelMutationContext context(candidate, vlt3::test::NumberedProductIds());
    ASSERT_TRUE(c.edit(candidate, context));
    const ProjectActionCommitReceipt receipt =
        CommitActionCandidateWithEventProjection(candidate, model, "VLT3: Delete");
    ASSERT_TRUE(receipt.committed);
    EXPECT_EQ(receipt.message, "");
    // The fixture's model takes over the candidate only after the commit succeeded, and later
    // loads start from it.
    model = candidate;
    EXPECT_TRUE(vlt3::test::CheckModelInvariants(model));
    ASSERT_EQ(Project().undo.size(), undoBefore + 1);
    EXPECT_EQ(Project().undo.back().description, std::string("VLT3: Delete"));
    for (const std::string& guid : goneGuids) {
      EXPECT_EQ(MarkerWithGuid(guid), nullptr) << guid;
    }
    const std::string textAfter = ProjectStateCodec::Serialize(StoredModel());
    // What was stored is compared with what was committed, so nothing may be lost or added on the
    // way into the project.
    EXPECT_EQ(textAfter, ProjectStateCodec::Serialize(model));
    const std::vector<std::string> markersAfter = MarkerTexts(Project());
    EXPECT_EQ(LoadedText(), textAfter);
    // The load just made must not have touched the markers or lanes; the same check follows the
    // loads after undo and redo.
    EXPECT_EQ(MarkerTexts(Project()), markersAfter);

    ASSERT_TRUE(host.Undo(&Project()));
    EXPECT_EQ(MarkerTexts(Project()), markersBefore);
    // Markers and stored model are checked separately, as an undo that took back one without the
    // other would leave them at odds.
    EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), textBefore);
    EXPECT_EQ(LoadedText(), textBefore);
    EXPECT_EQ(MarkerTexts(Project()), markersBefore);

    // Redo must give back the very texts taken after the commit, GUIDs included, and not merely an
    // equivalent projection.
    ASSERT_TRUE(host.Redo(&Project()));
    EXPECT_EQ(MarkerTexts(Project()), markersAfter);
    EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), textAfter);
    EXPECT_EQ(LoadedText(), textAfter);
    EXPECT_EQ(MarkerTexts(Project()), markersAfter);
  }
}

}  // namespace
}  // namespace vlt3::reaper
