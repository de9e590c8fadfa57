/*
 * Checks that pruning a model's selection removes the ids whose objects no longer exist and leaves
 * the others, with their primary, alone. One show mixes living and dead ids across five kinds and
 * counts the notifications; a second repeats the event case with few ids. The subscription is made
 * after the selections are set up, so the count covers the pruning alone.
 */
#include "main_window/runtime_selection.h"

#include <gtest/gtest.h>

#include "sync/sync_test_doubles.h"

namespace vlt3 {
namespace {

using Kind = SelectionEntityKind;

std::vector<std::string> Ids(const ShowProject& model, Kind kind) {
  const SelectionIdSet& ids = model.selection.SelectedIds(kind);
  return {ids.begin(), ids.end()};
}

TEST(RetainRuntimeSelectionTest, DropsOnlyIdsWhoseObjectsAreGoneAndNotifiesOncePerKind) {
  ShowProject model = reaper::test::ApplyShow();
  model.selection.SelectTimecodes({"tc-a", "tc-gone"}, "tc-gone", "tc-a");
  model.selection.SelectTracks({"tr-a", "tr-b"}, "tr-b", "tr-a");
  model.selection.SetSelection(Kind::kSequence, {"seq-b"}, "seq-b", "seq-b");
  model.selection.SetSelection(Kind::kCue, {"cue-1", "cue-2", "cue-9"}, "cue-9", "cue-1");
  // Past the point where the event lookups go through one index.
  std::vector<std::string> many = {"ev-a", "ev-b"};
  // Two real ids and ten dead ones make twelve, against two in the second show below.
  for (int n = 0; n < 10; ++n) many.push_back("ev-gone-" + std::to_string(n));
  model.selection.SetSelection(Kind::kEvent, SelectionIdSet(many.begin(), many.end()), "ev-b",
                               "ev-gone-3");
  // The event is erased behind the selection's back, so ev-b stays selected, and primary, until
  // the pruning runs.
  model.timecodes[0].tracks[1].events.clear();  // ev-b goes

  int notices = 0;
  model.selection.Subscribe([&] { ++notices; });
  RetainRuntimeSelectionForExistingEntities(model);

  EXPECT_EQ(Ids(model, Kind::kTimecode), std::vector<std::string>{"tc-a"});
  EXPECT_EQ(Ids(model, Kind::kTrack), (std::vector<std::string>{"tr-a", "tr-b"}));
  EXPECT_EQ(model.selection.PrimaryId(Kind::kTrack), "tr-b");
  EXPECT_EQ(Ids(model, Kind::kSequence), std::vector<std::string>{"seq-b"});
  EXPECT_EQ(Ids(model, Kind::kCue), (std::vector<std::string>{"cue-1", "cue-2"}));
  EXPECT_EQ(Ids(model, Kind::kEvent), std::vector<std::string>{"ev-a"});
  EXPECT_NE(model.selection.PrimaryId(Kind::kEvent), "ev-b");
  // Timecodes, cues and events lost ids; tracks and sequences did not.
  EXPECT_EQ(notices, 3);

  // With two ids the lookup without the index must reach the same result.
  ShowProject few = reaper::test::ApplyShow();
  few.selection.SetSelection(Kind::kEvent, {"ev-a", "ev-b"}, "ev-b", "ev-a");
  few.timecodes[0].tracks[1].events.clear();
  RetainRuntimeSelectionForExistingEntities(few);
  EXPECT_EQ(Ids(few, Kind::kEvent), std::vector<std::string>{"ev-a"});
}

}  // namespace
}  // namespace vlt3
