#include "model/event_targets.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;

// Sequence "seq" with cues c1, c2 and c3 numbered 1, 2 and 3.
ShowProject ProjectWithSequence() {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq", {{"c1", 1.0}, {"c2", 2.0}, {"c3", 3.0}});
  return project;
}

EffectiveEventTarget Resolve(const ShowProject& project, const std::string& eventId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (event.id == eventId) {
          return ResolveEffectiveEventTarget(project, track, event);
        }
      }
    }
  }
  ADD_FAILURE() << "no event " << eventId;
  return {};
}

TEST(EffectiveEventTargetTest, ImplicitEventsFollowTheChainAndWrap) {
  ShowProject project = ProjectWithSequence();
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0.0, 60.0), "trk", "seq");
  for (const auto& [id, position] : std::vector<std::pair<std::string, double>>{
           {"e1", 10}, {"e2", 20}, {"e3", 30}, {"e4", 40}}) {
    AddEvent(track, id, position, "Go");
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"e1", "c1"}, {"e2", "c2"}, {"e3", "c3"}, {"e4", "c1"}};
  for (const auto& [eventId, cueId] : expected) {
    const EffectiveEventTarget target = Resolve(project, eventId);
    EXPECT_TRUE(target.resolved) << eventId;
    EXPECT_FALSE(target.explicitTarget) << eventId;
    EXPECT_EQ(target.cueId, cueId) << eventId;
  }
  EXPECT_EQ(Resolve(project, "e2").cueDisplayName, "Cue 2");
  EXPECT_DOUBLE_EQ(Resolve(project, "e2").cueNumber, 2.0);
}

TEST(EffectiveEventTargetTest, ImplicitEventAfterExplicitCueTakesTheNextCue) {
  ShowProject project = ProjectWithSequence();
  project.sequences[0].cues[1].name = "Intro";
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0.0, 60.0), "trk", "seq");
  AddEvent(track, "implicit", 30.0, "Goto");  // first in model order, later in time
  AddEvent(track, "explicit", 20.0, "Goto", "c2");
  const EffectiveEventTarget explicitTarget = Resolve(project, "explicit");
  EXPECT_TRUE(explicitTarget.explicitTarget);
  EXPECT_EQ(explicitTarget.cueId, "c2");
  EXPECT_EQ(explicitTarget.cueDisplayName, "Intro");
  EXPECT_EQ(Resolve(project, "implicit").cueId, "c3");
}

TEST(EffectiveEventTargetTest, TracksOfSeveralTimecodesShareOneChainInProjectTime) {
  ShowProject project = ProjectWithSequence();
  AddEvent(AddTrack(AddTimecode(project, "late", 100.0, 200.0), "a", "seq"), "at105", 5.0);
  AddEvent(AddTrack(AddTimecode(project, "early", 0.0, 99.0), "b", "seq"), "at50", 50.0);
  EXPECT_EQ(Resolve(project, "at50").cueId, "c1");
  EXPECT_EQ(Resolve(project, "at105").cueId, "c2");
}

TEST(EffectiveEventTargetTest, EventsAtOneTimeKeepModelOrder) {
  ShowProject project = ProjectWithSequence();
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 60.0);
  AddEvent(AddTrack(timecode, "t1", "seq"), "first", 10.0);
  AddEvent(AddTrack(timecode, "t2", "seq"), "second", 10.0 - 5e-10);
  EXPECT_EQ(Resolve(project, "first").cueId, "c1");
  EXPECT_EQ(Resolve(project, "second").cueId, "c2");
}

TEST(EffectiveEventTargetTest, ForeignCueIdCountsAsImplicitAndHintStaysOutOfTheChain) {
  ShowProject project = ProjectWithSequence();
  AddSequence(project, "other", {{"x9", 9.0}});
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0.0, 60.0), "trk", "seq");
  AddEvent(track, "foreign", 10.0, "Go", "x9");
  Event& hinted = AddEvent(track, "hinted", 15.0, "Go");
  hinted.cue_target_hint = CueTargetHint{"seq", 7.0};
  AddEvent(track, "after", 20.0, "Go");

  const EffectiveEventTarget foreign = Resolve(project, "foreign");
  EXPECT_EQ(foreign.cueId, "c1");
  EXPECT_FALSE(foreign.explicitTarget);
  const EffectiveEventTarget hint = Resolve(project, "hinted");
  EXPECT_FALSE(hint.resolved);
  EXPECT_TRUE(hint.tokenCanTargetCue);
  EXPECT_EQ(hint.cueId, "");
  EXPECT_EQ(Resolve(project, "after").cueId, "c2");
}

TEST(EffectiveEventTargetTest, UnresolvedCases) {
  ShowProject project = ProjectWithSequence();
  AddSequence(project, "empty");
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 60.0);
  AddEvent(AddTrack(timecode, "bound", "seq"), "flash", 10.0, "Flash On");
  AddEvent(AddTrack(timecode, "unbound"), "nosequence", 10.0, "Goto");
  AddEvent(AddTrack(timecode, "emptyseq", "empty"), "nocues", 10.0, "Go+");
  AddEvent(AddTrack(timecode, "missingseq", "gone"), "missing", 10.0, "Goto");

  const EffectiveEventTarget flash = Resolve(project, "flash");
  EXPECT_FALSE(flash.tokenCanTargetCue);
  EXPECT_FALSE(flash.resolved);
  for (const char* id : {"nosequence", "nocues", "missing"}) {
    const EffectiveEventTarget target = Resolve(project, id);
    EXPECT_TRUE(target.tokenCanTargetCue) << id;
    EXPECT_FALSE(target.resolved) << id;
    EXPECT_FALSE(target.explicitTarget) << id;
    EXPECT_EQ(target.cueId, "") << id;
    EXPECT_EQ(target.cueNumber, 0.0) << id;
    EXPECT_EQ(target.cueDisplayName, "") << id;
  }

  Event outsider;
  outsider.id = "not-in-model";
  outsider.token = "Go";
  EXPECT_FALSE(
      ResolveEffectiveEventTarget(project, project.timecodes[0].tracks[0], outsider).resolved);
}

// The bulk answer must be the single-event answer for every event of a mixed model.
TEST(EffectiveEventTargetTest, SequenceBulkAgreesWithSingleEventForm) {
  std::mt19937 random(7);
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "s1", {{"a1", 1.0}, {"a2", 2.5}, {"a3", 4.0}, {"a4", 4.5}});
  AddSequence(project, "s2", {{"b1", 1.0}});
  const std::vector<std::string> tokens = {"Go", "Goto", "Top", "Flash On"};
  const std::vector<std::string> cueIds = {"", "", "a2", "a4", "b1"};
  for (int t = 0; t < 3; ++t) {
    Timecode& timecode = AddTimecode(project, "tc" + std::to_string(t), 20.0 * t, 500.0);
    for (int k = 0; k < 3; ++k) {
      TimecodeTrack& track =
          AddTrack(timecode, "trk" + std::to_string(t) + std::to_string(k), k == 2 ? "s2" : "s1");
      for (int e = 0; e < 20; ++e) {
        Event& event =
            AddEvent(track, "e" + std::to_string(t) + std::to_string(k) + "-" + std::to_string(e),
                     std::uniform_int_distribution<int>(0, 40)(random) * 0.5,
                     tokens[random() % tokens.size()], cueIds[random() % cueIds.size()]);
        if (event.cueId.empty() && random() % 7 == 0) {
          event.cue_target_hint = CueTargetHint{track.sequenceId, 9.0};
        }
      }
    }
  }
  for (const Sequence& sequence : project.sequences) {
    const SequenceEventCues bulk = ResolveSequenceEventCues(project, sequence);
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        if (track.sequenceId != sequence.id) {
          continue;
        }
        for (const Event& event : track.events) {
          const EffectiveEventTarget single = ResolveEffectiveEventTarget(project, track, event);
          const auto found = bulk.find(&event);
          ASSERT_EQ(found != bulk.end(), single.resolved) << event.id;
          if (single.resolved) {
            EXPECT_EQ(found->second.cue->id, single.cueId) << event.id;
            EXPECT_EQ(found->second.explicitTarget, single.explicitTarget) << event.id;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vlt3
