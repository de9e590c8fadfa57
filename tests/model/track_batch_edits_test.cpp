/*
 * Checks edits applied to a list of track ids at once. Each edit sorts the ids into edited and
 * skipped and keeps the first error, and a status text is made from these. The tests vary missing,
 * locked and refused tracks to pin down the order of the skipped ids and the wording of the
 * status. Most build a project and run one or more edits on it, so within a test an earlier edit
 * can decide what a later one finds.
 */
#include "model/track_batch_edits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/property_edits.h"
#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using ::testing::ElementsAre;

// track-1 and track-2 normal, track-3 locked, track-4 in a locked timecode.
ShowProject BuildProject() {
  ShowProject project = ShowProject::CreateEmpty();
  // Both sequences have cues numbered 1 and 2 under different ids, so a change of sequence can be
  // followed by cue number.
  AddSequence(project, "seq-a", {{"a1", 1}, {"a2", 2}});
  AddSequence(project, "seq-b", {{"b1", 1}, {"b2", 2}});
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  AddEvent(AddTrack(timecode, "track-1", "seq-a"), "evt-1", 1, "Go", "a2");
  // The colour is set at once through the returned reference, which the next added track may
  // invalidate. Track-1 can then not take this colour.
  AddTrack(timecode, "track-2", "seq-a").color = 0x00FF00;
  AddTrack(timecode, "track-3", "seq-a", EntityState::kLocked);
  AddTrack(AddTimecode(project, "tc-2", 0, 100, EntityState::kLocked), "track-4", "seq-a");
  return project;
}

TEST(TrackBatchEditsTest, MixedRenameCountsMissingAndLockedTracksAsSkipped) {
  ShowProject project = BuildProject();
  // One track is edited, one is locked and one does not exist.
  const TrackBatchMutationResult result =
      SetSelectedTrackNames(project, {"track-1", "track-3", "track-gone"}, "Front");
  EXPECT_TRUE(result.changed);
  EXPECT_THAT(result.editedIds, ElementsAre("track-1"));
  // The missing id comes first although it was requested last: missing tracks are gathered before
  // locked ones. The first error is therefore the one about the missing track.
  EXPECT_THAT(result.skippedIds, ElementsAre("track-gone", "track-3"));
  EXPECT_EQ(result.firstError, "Selected track no longer exists");
  // The count of 2 includes the missing track, despite the wording.
  EXPECT_EQ(result.status, "Renamed 1 track(s); skipped 2 locked/disabled track(s)");
  EXPECT_EQ(project.timecodes[0].tracks[0].name, "Front");
  EXPECT_EQ(project.timecodes[0].tracks[2].name, "");
}

TEST(TrackBatchEditsTest, OutcomesWithoutEditsOrWithoutSkips) {
  // All cases run on this one project and depend on their order: the second finds the value
  // already set by the first, so it reports neither a change nor a status.
  ShowProject project = BuildProject();
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    bool changed;
    const char* status;
  };
  // When nothing is edited, the status is the first error alone, without counts. Track-4 is asked
  // before track-3, so the text about its timecode wins.
  const std::vector<Case> cases = {
      {"all edited", {"track-1", "track-2", "track-1"}, true, ""},
      {"the same value again", {"track-1", "track-2"}, false, ""},
      {"only refused", {"track-4", "track-3"}, false, "Owning timecode is locked or disabled"},
      {"only missing, each occurrence", {"x", "x"}, false, "Selected track no longer exists"},
      {"nothing asked", {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrackBatchMutationResult result = SetSelectedTrackOverlayExtends(project, c.ids, true);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.status, c.status);
  }
  // Missing ids are not merged, so x appears twice.
  EXPECT_THAT(SetSelectedTrackNames(project, {"x", "x"}, "A").skippedIds, ElementsAre("x", "x"));
}

TEST(TrackBatchEditsTest, StatesNeedNoEditability) {
  ShowProject project = BuildProject();
  // Track-3 is locked itself and track-4 sits in a locked timecode. If states needed editability,
  // a locked track could not be unlocked this way.
  const TrackBatchMutationResult result =
      SetSelectedTrackStates(project, {"track-3", "track-4"}, EntityState::kDisabled);
  EXPECT_TRUE(result.changed);
  EXPECT_THAT(result.editedIds, ElementsAre("track-3", "track-4"));
  EXPECT_EQ(result.status, "");
  EXPECT_EQ(project.timecodes[1].tracks[0].state, EntityState::kDisabled);
}

TEST(TrackBatchEditsTest, RefusalsOfTheSingleEditSkipTheTrack) {
  ShowProject project = BuildProject();
  // The colour of track-2 is taken within the timecode: track-1 is skipped with the reason.
  TrackBatchMutationResult colours =
      SetSelectedTrackColors(project, {"track-1", "track-2"}, 0x00FF00);
  // Track-2 already has the colour, so it is neither edited nor skipped, and the batch as a whole
  // changes nothing.
  EXPECT_FALSE(colours.changed);
  EXPECT_THAT(colours.skippedIds, ElementsAre("track-1"));
  EXPECT_EQ(colours.status, kTrackColorInUseText);

  TrackBatchMutationResult tokens =
      SetSelectedTrackDefaultTokens(project, {"track-1", "track-3"}, "Bogus");
  // Both tracks are skipped, and the text comes from track-1, the first in the request; the lock
  // of track-3 does not replace it.
  EXPECT_EQ(tokens.status, "Track default token is not supported");
  EXPECT_EQ(tokens.firstError, "Track default token is not supported");
  EXPECT_THAT(tokens.skippedIds, ElementsAre("track-1", "track-3"));

  TrackBatchMutationResult sequences =
      SetSelectedTrackSequenceIds(project, {"track-1", "track-3"}, "seq-b");
  EXPECT_EQ(sequences.status,
            "Updated sequence for 1 track(s); skipped 1 locked/disabled track(s)");
  // The event pointed to a2, number 2 in seq-a, and now points to b2, number 2 in seq-b.
  EXPECT_EQ(project.timecodes[0].tracks[0].events[0].cueId, "b2");

  EXPECT_EQ(SetSelectedTrackCueAssignments(project, {"track-1", "track-3"},
                                           TrackCueAssignmentMode::kStaticNumber, 4.5)
                .status,
            "Updated cue assignment for 1 track(s); skipped 1 locked/disabled track(s)");
  // Track-4 is not locked itself; the lock of its timecode is enough to count it as skipped.
  EXPECT_EQ(SetSelectedTrackReaperTrackGuids(project, {"track-2", "track-4"}, "{R}").status,
            "Updated REAPER track for 1 track(s); skipped 1 locked/disabled track(s)");
}

// Tracks of one timecode keep distinct colours, so one colour for several of them lands on the
// first only; the others are refusals, not locked or disabled tracks.
TEST(TrackBatchEditsTest, OneColourForSeveralTracksOfATimecodeCountsTheRefusals) {
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    std::vector<std::string> edited;
    std::vector<std::string> skipped;
    const char* status;
  };
  // Track-1 takes the colour first, so the tracks after it find it in use. Locked tracks and
  // refusals are counted apart, and only the refusals carry their reason in the status.
  const std::vector<Case> cases = {
      {"refusals only",
       {"track-1", "track-5", "track-6"},
       {"track-1"},
       {"track-5", "track-6"},
       "Updated color for 1 track(s); refused 2 track(s): "
       "Color is already used by another track of this timecode"},
      {"a locked track and a refusal",
       {"track-1", "track-3", "track-5"},
       {"track-1"},
       {"track-3", "track-5"},
       "Updated color for 1 track(s); skipped 1 locked/disabled track(s); refused 1 track(s): "
       "Color is already used by another track of this timecode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, since the first would leave the colour in use for the second.
    ShowProject project = BuildProject();
    // Track-4 belongs to the other timecode, so these two get index 3 and 4 here.
    AddTrack(project.timecodes[0], "track-5", "seq-a");
    AddTrack(project.timecodes[0], "track-6", "seq-a");
    const TrackBatchMutationResult result = SetSelectedTrackColors(project, c.ids, 0xFF0000);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.editedIds, c.edited);
    EXPECT_EQ(result.skippedIds, c.skipped);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(project.timecodes[0].tracks[0].color, 0xFF0000);
    // Index 4 is track-6, refused in the first case and not requested in the second, so it keeps
    // no colour in both.
    EXPECT_EQ(project.timecodes[0].tracks[4].color, 0);
  }
}

TEST(TrackBatchEditsTest, SummaryIsCutToTheStatusBarWidth) {
  ShowProject project = BuildProject();
  TrackBatchMutationResult batch;
  batch.editedIds = {"track-1"};
  batch.skippedIds = {"track-2"};
  // The 200 characters of the verb alone exceed the limit, so the result must be cut to 159.
  FinishBatchStatus(batch, std::string(200, 'v'));
  EXPECT_EQ(batch.status.size(), 159u);
  // A status that is already set is not overwritten, so the specific text of an earlier step
  // survives.
  batch.status = "kept";
  FinishBatchStatus(batch, "Renamed");
  EXPECT_EQ(batch.status, "kept");
}

}  // namespace
}  // namespace vlt3
