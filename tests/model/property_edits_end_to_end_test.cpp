/*
 * Runs one show project through a chain of edits to offsets, states, colours, names, sequence
 * bindings, track order and bounds, and checks the model's invariants between the steps. The steps
 * share the project, so the numbers expected later depend on the edits before them, and inserting
 * or reordering a step can change them. A failed assertion ends the test at once, while the
 * expectations on single values let it go on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/colour_palettes.h"
#include "model/event_editability.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "model/regions.h"
#include "model/show_fixture.h"
#include "model/track_batch_edits.h"
#include "model/track_order.h"
#include "model/track_sequence_binding.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using test::CheckModelInvariants;
using ::testing::ElementsAre;

// A show edited the way a user works through the tables: every step must leave a sound model.
TEST(PropertyEditsEndToEndTest, EditingAShowKeepsTheModelSound) {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq-1", {{"cue-1", 1}, {"cue-2", 2}, {"cue-3", 3}});
  AddSequence(project, "seq-2", {{"cue-10", 10}, {"cue-20", 20}});
  Timecode& timecode = AddTimecode(project, "tc-1", 100, 200);
  TimecodeTrack& lead = AddTrack(timecode, "track-A", "seq-1");
  AddEvent(lead, "evt-go", 20, "Go", "cue-2");
  AddEvent(lead, "evt-in-region", 35);
  AddEvent(AddTrack(timecode, "track-B", "seq-1"), "evt-b", 50);
  AddTrack(timecode, "track-C", "seq-1");
  AddTrack(timecode, "track-D", "seq-1");
  AddRange(timecode, "rng-1", 30, 10);
  ASSERT_TRUE(CheckModelInvariants(project));

  ASSERT_TRUE(SetTimecodeOffset(project, "tc-1", 50).changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  // The event keeps its absolute time: 100 + 20 = 120, which is 70 from the new offset 50. The
  // region start goes the same way, from 30 to 80.
  EXPECT_DOUBLE_EQ(FindEvent(project, "evt-go")->positionSeconds, 70);
  EXPECT_DOUBLE_EQ(FindTimeRange(project, "rng-1")->startSeconds, 80);

  ASSERT_TRUE(SetTimeRangeState(project, "rng-1", EntityState::kLocked).changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  // The region now spans 80 to 90 in local time. evt-in-region went from 35 to 85 with the offset
  // edit and lies inside; evt-go at 70 lies outside and stays normal.
  EXPECT_EQ(FindEvent(project, "evt-in-region")->state, EntityState::kLocked);
  EXPECT_EQ(FindEvent(project, "evt-go")->state, EntityState::kNormal);
  EXPECT_FALSE(IsEventEditableForNormalEdit(project, "evt-in-region"));

  for (const char* id : {"track-A", "track-B"}) {
    // Generated inside the loop, so that the second call already sees the colour stored on
    // track-A.
    const int color = GenerateDistinctTrackColor(project, "tc-1");
    ASSERT_EQ(SetTrackColor(project, id, color).error, "");
    ASSERT_TRUE(CheckModelInvariants(project));
  }
  EXPECT_EQ(FindTrack(project, "track-A")->color, 0x12E012);
  EXPECT_EQ(FindTrack(project, "track-B")->color, 0xE07912);

  ASSERT_TRUE(SetTrackState(project, "track-C", EntityState::kLocked).changed);
  // track-B is renamed, track-C is skipped for its lock, and the unknown track-gone counts as
  // skipped too: 1 and 2 in the status.
  const TrackBatchMutationResult renamed =
      SetSelectedTrackNames(project, {"track-B", "track-C", "track-gone"}, "Keys");
  ASSERT_TRUE(CheckModelInvariants(project));
  EXPECT_EQ(renamed.status, "Renamed 1 track(s); skipped 2 locked/disabled track(s)");

  ASSERT_TRUE(SetTrackSequenceId(project, "track-A", "seq-2").changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  // cue-2 is the second cue of seq-1 and cue-20 the second of seq-2. The sequences share no cue
  // number, so the event follows the position in the list.
  EXPECT_EQ(FindEvent(project, "evt-go")->cueId, "cue-20");

  ASSERT_TRUE(SetTrackState(project, "track-C", EntityState::kNormal).changed);
  const TrackReorderResult moved =
      MoveSelectedTracks(project, {"track-B", "track-C"}, TrackMoveDirection::kDown);
  ASSERT_TRUE(CheckModelInvariants(project));
  EXPECT_TRUE(moved.changed);
  std::vector<std::string> order;
  for (const TimecodeTrack& track : project.timecodes[0].tracks) {
    order.push_back(track.id);
  }
  // The selected tracks move as a block: track-D steps over both, and track-B stays before
  // track-C.
  EXPECT_THAT(order, ElementsAre("track-A", "track-D", "track-B", "track-C"));

  ASSERT_TRUE(SetTimeRangeState(project, "rng-1", EntityState::kNormal).changed);
  ASSERT_TRUE(SetTimeRangeEnd(project, "rng-1", 95).changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  ASSERT_TRUE(SetTimeRangeStart(project, "rng-1", 82).changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  // Moving the start from 80 to 82 holds the end set just before, so 95 - 82 = 13 is left.
  EXPECT_DOUBLE_EQ(FindTimeRange(project, "rng-1")->durationSeconds, 13);

  ASSERT_TRUE(ClearTimecodeManualBounds(project, "tc-1").changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  // The content travels with the timecode: evt-b, at local 100 since the first offset edit, lands
  // at 300 + 100 = 400, exactly the end that is set next.
  ASSERT_TRUE(SetTimecodeOffsetPreserveLocalContent(project, "tc-1", 300).changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  ASSERT_TRUE(SetTimecodeEnd(project, "tc-1", 400).changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  EXPECT_DOUBLE_EQ(project.timecodes[0].offsetSeconds, 300);
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 400);

  ASSERT_TRUE(SetTrackSequenceId(project, "track-A", "").changed);
  ASSERT_TRUE(CheckModelInvariants(project));
  ASSERT_TRUE(SetTimecodeState(project, "tc-1", EntityState::kDisabled).changed);
  ASSERT_TRUE(CheckModelInvariants(project));
}

}  // namespace
}  // namespace vlt3
