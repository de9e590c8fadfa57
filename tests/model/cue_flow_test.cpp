// One working session on the cues of a show, through the context forms a commit uses, with the
// model's invariants checked after every step.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/cue_clipboard.h"
#include "model/cue_creation.h"
#include "model/cue_deletion.h"
#include "model/cue_edits.h"
#include "model/cue_listing.h"
#include "model/cue_numbering.h"
#include "model/cue_presets.h"
#include "model/event_edits.h"
#include "model/model_lookups.h"
#include "model/multi_cue_plans.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

TEST(CueFlowTest, NumberRenumberDeleteCopyPasteAndClean) {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1");
  test::AddTrack(test::AddTimecode(project, "tc-1", 0.0, 600.0), "track-1", "seq-1");
  ModelMutationContext context(project, test::NumberedProductIds());
  SelectionModel& selection = project.selection;
  const auto cueAt = [&](double number) -> std::string {
    for (const Cue& cue : FindSequence(project, "seq-1")->cues) {
      if (cue.number == number) {
        return cue.id;
      }
    }
    return {};
  };
  const auto addEvent = [&](double position, const std::string& cueId) {
    const Event* event = AddEvent(project, context, "track-1", position, "Go", cueId);
    EXPECT_NE(event, nullptr);
    return event == nullptr ? std::string() : event->id;
  };
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // The first event of an empty sequence gets cue 1.
  const std::optional<double> first = ResolveTrackCueAssignment(project, "track-1", 1.0);
  ASSERT_EQ(first, 1.0);
  ASSERT_TRUE(AddCueAtPlannedNumber(project, context, selection, "seq-1", *first).created);
  addEvent(1.0, cueAt(1.0));
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Three more cues after it, two events firing the middle one.
  const std::optional<MultiCueInsertPlan> plan =
      ResolveMultiCueInsertPlan(project, "track-1", 5.0, 3);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->startNumber, 2.0);
  EXPECT_EQ(plan->step, CuePresetKind::kStepOne);
  ASSERT_TRUE(
      AddMultipleCuesAtPlannedNumbers(project, context, selection, "seq-1", {2, 3, 4}).changed);
  const std::string middle = cueAt(3.0);
  const std::string eventA = addEvent(5.0, middle);
  const std::string eventB = addEvent(6.0, middle);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Renumber the three new cues from 10; the events follow their cue.
  CueRenumberResult renumbered =
      RenumberSelectedCues(project, context, selection, "seq-1", 10.0, CuePresetKind::kStepOne);
  ASSERT_TRUE(renumbered.changed) << renumbered.status;
  EXPECT_EQ(test::CueNumbersOf(project.sequences[0]), (std::vector<double>{1, 10, 11, 12}));
  EXPECT_EQ(FindEvent(project, eventA)->cueId, middle);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Deleting the cue both events fire leaves both waiting for cue 11.
  selection.SetSingle(SelectionEntityKind::kCue, middle);
  const CueDeleteResult deleted = DeleteSelectedCues(project, context, selection, "seq-1");
  EXPECT_EQ(deleted.retargetedEventIds, (std::vector<std::string>{eventA, eventB}));
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Copy 10 and 12, paste after cue 1: the pattern lands on 2 and 4.
  selection.SetSelection(SelectionEntityKind::kCue, {cueAt(10.0), cueAt(12.0)}, "", "");
  const CueClipboardPayload payload = BuildCueClipboardPayload(project, selection, "seq-1");
  selection.SetSingle(SelectionEntityKind::kCue, cueAt(1.0));
  const CuePasteResult pasted =
      PasteCueClipboardPayload(project, context, selection, "seq-1", payload);
  EXPECT_EQ(pasted.message, "Pasted cues");
  EXPECT_EQ(test::CueNumbersOf(project.sequences[0]), (std::vector<double>{1, 2, 4, 10, 12}));
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Cue 11 again: both waiting events fire it.
  const CueAddResult again = AddCueAtPlannedNumber(project, context, selection, "seq-1", 11.0);
  ASSERT_TRUE(again.created);
  EXPECT_EQ(FindEvent(project, eventA)->cueId, again.cueId);
  EXPECT_EQ(FindEvent(project, eventB)->cueId, again.cueId);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // A fade on cue 2 is the user's; cue 4 has nothing and no event, so it goes.
  selection.SetSingle(SelectionEntityKind::kCue, cueAt(2.0));
  EXPECT_TRUE(SetSelectedCueFadeInOut(project, context, selection, "seq-1", 1.5, -1.0).changed);
  std::unordered_set<std::string> candidates;
  for (const Cue& cue : project.sequences[0].cues) {
    candidates.insert(cue.id);
  }
  DeleteUnreferencedCues(project, context, candidates);
  EXPECT_EQ(test::CueNumbersOf(project.sequences[0]), (std::vector<double>{1, 2, 11}));
  ASSERT_TRUE(test::CheckModelInvariants(project));
  for (const Cue& cue : project.sequences[0].cues) {
    EXPECT_EQ(FindCue(project, context, cue.id), &cue);
  }
}

}  // namespace
}  // namespace vlt3
