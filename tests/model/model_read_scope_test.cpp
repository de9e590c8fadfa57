// Indexes of the whole model are kept only while a scope holds the model still, for later scopes
// at the same revision; a new revision or a noted change drops them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "model/cached_event_index.h"
#include "model/cue_presets.h"
#include "model/cue_timeline.h"
#include "model/event_group_moves.h"
#include "model/model_revision.h"
#include "model/show_project.h"

namespace vlt3 {
namespace {

// Cues 1 to 3 in one sequence; a track bound to it fires cue 1 at 1 s and cue 3 at 5 s.
ShowProject SmallShow() {
  ShowProject show = ShowProject::CreateEmpty();
  Sequence sequence;
  sequence.id = "seq-a";
  for (int n = 1; n <= 3; ++n) {
    Cue cue;
    cue.id = "cue-" + std::to_string(n);
    cue.number = n;
    sequence.cues.push_back(cue);
  }
  show.sequences.push_back(sequence);
  Timecode timecode;
  timecode.id = "tc-a";
  TimecodeTrack track;
  track.id = "tr-a";
  track.sequenceId = "seq-a";
  for (const auto& [id, at, cue] :
       {std::tuple{"ev-a", 1.0, "cue-1"}, std::tuple{"ev-b", 5.0, "cue-3"}}) {
    Event event;
    event.id = id;
    event.positionSeconds = at;
    event.token = "Go";
    event.cueId = cue;
    track.events.push_back(event);
  }
  timecode.tracks.push_back(track);
  show.timecodes.push_back(timecode);
  return show;
}

TEST(ModelReadScopeTest, IndexesAreKeptForOneModelAtOneRevision) {
  ShowProject show = SmallShow();
  const ShowProject other = show;
  const Sequence& sequence = show.sequences[0];
  EXPECT_NE(SequenceCueIndexOf(show, sequence), SequenceCueIndexOf(show, sequence));
  const std::uint64_t revision = NextModelRevision();
  std::shared_ptr<const SequenceCueIndex> kept;
  {
    const ModelReadScope still(show, revision);
    kept = SequenceCueIndexOf(show, sequence);
    EXPECT_EQ(SequenceCueIndexOf(show, sequence), kept);
    EXPECT_EQ(StillCacheOf(other), nullptr);
  }
  EXPECT_EQ(StillCacheOf(show), nullptr);
  {
    const ModelReadScope still(show, revision);
    EXPECT_EQ(SequenceCueIndexOf(show, sequence), kept);
  }
  {
    const ModelReadScope still(show, NextModelRevision());
    EXPECT_NE(SequenceCueIndexOf(show, sequence), kept);
    kept = SequenceCueIndexOf(show, sequence);
    const std::uint64_t notes = NotedModelChanges(show);
    NoteModelChanged(show);
    EXPECT_EQ(NotedModelChanges(show), notes + 1);
    EXPECT_NE(SequenceCueIndexOf(show, sequence), kept);
  }
  ForgetModel(show);
  EXPECT_EQ(NotedModelChanges(show), 0u);
}

// Held still at one revision, the cue presets answer as a fresh reading does; a group move (a
// live drag) notes the change so that the next revision reads it.
TEST(ModelReadScopeTest, HeldStillReadsAnswerAsFreshOnesAndAMoveIsNoted) {
  ShowProject show = SmallShow();
  const std::uint64_t revision = NextModelRevision();
  for (const double at : {0.5, 3.0, 5.0, 9.0}) {
    const std::optional<double> fresh = ResolveCuePresetAuto(show, "tr-a", at);
    const ModelReadScope still(show, revision);
    EXPECT_EQ(ResolveCuePresetAuto(show, "tr-a", at), fresh) << at;
    EXPECT_EQ(ResolveCuePresetAuto(show, "tr-a", at), fresh) << at;
    EXPECT_EQ(IndexEveryEvent(show), IndexEveryEvent(show));
  }
  const std::uint64_t notes = NotedModelChanges(show);
  ASSERT_TRUE(MoveEventsByAbsoluteDelta(show, SelectionIdSet{"ev-b"}, 2.0).changed);
  EXPECT_EQ(NotedModelChanges(show), notes + 1);
  const ModelReadScope still(show, NextModelRevision());
  EXPECT_DOUBLE_EQ(IndexEveryEvent(show)->PositionAt(1), 7.0);
  ForgetModel(show);
}

}  // namespace
}  // namespace vlt3
