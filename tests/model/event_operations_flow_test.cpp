// One session of event work through the operations the window chains: create events with their
// cues, target a cue on a track without sequence, batch edits, a move between tracks, select all
// events of the tracks and delete them with the cues made for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/active_entities.h"
#include "model/cue_deletion.h"
#include "model/default_names.h"
#include "model/event_batch_edits.h"
#include "model/event_creation.h"
#include "model/event_deletion.h"
#include "model/event_target_popup.h"
#include "model/event_targets.h"
#include "model/event_track_moves.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "model/visible_events.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using ::testing::ElementsAre;

TEST(EventOperationsFlowTest, CreateTargetEditMoveSelectAndDelete) {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq", {{"hand", 10.0}});
  project.sequences[0].cues[0].name = "Finale";
  Timecode& timecode = AddTimecode(project, "tc", 0, 120);
  AddTrack(timecode, "lead", "seq").name = "Lead";
  AddTrack(timecode, "keys").name = "Keys";
  ModelMutationContext context(project, test::NumberedProductIds());
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Three events on "lead", each with a cue made for it.
  std::vector<std::string> lead;
  for (int n = 1; n <= 3; ++n) {
    const Event* event = AddEventWithCue(project, context, "lead", 10.0 * n, "Go", n);
    ASSERT_NE(event, nullptr);
    lead.push_back(event->id);
    ASSERT_TRUE(test::CheckModelInvariants(project));
  }
  // An event on "keys" targets a new cue 4, which makes the track's sequence.
  const Event* keysEvent = AddEventWithCue(project, context, "keys", 15.0, "Goto", std::nullopt);
  ASSERT_NE(keysEvent, nullptr);
  const std::string keys = keysEvent->id;
  const EventTargetPopupState popup = BuildEventTargetPopup(project, "keys", keys, "4", true);
  ASSERT_TRUE(popup.primaryEnabled);
  const EventTargetEditResult targeted =
      ApplyEventTargetRibbonEdit(project, context, "keys", keys, true, popup.primaryActionKey, "4");
  ASSERT_FALSE(targeted.refused) << targeted.message;
  EXPECT_EQ(project.sequences.back().name, "Seq: Keys");
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // The middle event loses its own target (the window then retires the cue made for it), and the
  // first event's cue is renamed through the event.
  const std::string middleCue = FindEvent(project, lead[1])->cueId;
  EXPECT_TRUE(SetSelectedEventCueIds(project, {lead[1]}, "").changed);
  RetireCueMadeForEvent(project, context, lead[1], middleCue);
  EXPECT_EQ(FindCue(project, middleCue), nullptr);
  EXPECT_EQ(ResolveEffectiveEventTargetsById(project).at(lead[1]).cueNumber, 3.0);
  EXPECT_THAT(SetSelectedEventTargetCueNames(project, {lead[0]}, "Verse").updatedIds,
              ElementsAre(lead[0]));
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // The last "lead" event moves onto "keys": its cue 3 has no third cue there and is dropped.
  const EventTrackMoveResult moved = MoveEventToTrack(project, context, lead[2], "keys");
  ASSERT_TRUE(moved.changed) << moved.status;
  EXPECT_EQ(FindEvent(project, moved.movedEventId)->cueId, "");
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Select every event of both tracks, "keys" preferred.
  std::string primary;
  const std::vector<EventSelectionEntry> entries =
      VisibleEventsOfTracks(project, {"lead", "keys"}, "keys", &primary);
  EXPECT_EQ(entries.size(), 4u);
  SelectEventsFromEntries(project, entries, primary);
  EXPECT_EQ(GetPrimarySelectedEventId(project), keys);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Delete them as the window does, and the cues made for them that carry nothing of the user's.
  const SelectionIdSet selected = GetSelectedEventIds(project);
  const std::unordered_set<std::string> candidates = CueIdsReferencedByEvents(project, selected);
  for (const SelectedEventTimelineItem& item : BuildSelectedEventTimeline(project, selected)) {
    if (item.editable) {
      DeleteEvent(project, item.eventId);
    }
  }
  DeleteUnreferencedCues(project, context, candidates);
  ASSERT_TRUE(test::CheckModelInvariants(project));
  EXPECT_EQ(project.CountEvents(), 0u);
  EXPECT_TRUE(GetSelectedEventIds(project).empty());
  // Left: the renamed cue, cue 3 (made for the moved event, whose move gave it a new id and
  // dropped its cue) and the hand-made cue; the cue made for the "keys" event went.
  std::vector<std::string> names;
  for (const Cue& cue : project.sequences[0].cues) {
    names.push_back(GetCueDisplayName(cue));
  }
  EXPECT_THAT(names, ElementsAre("Verse", "Cue 3", "Finale"));
  EXPECT_TRUE(project.sequences[1].cues.empty());
}

}  // namespace
}  // namespace vlt3
