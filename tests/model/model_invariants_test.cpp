/*
 * Runs the invariant checker over a sound project, which must pass, and over projects broken in
 * one place each, which must yield an exact violation text. Each table row changes a freshly built
 * SoundProject, so rows cannot affect one another. The rows reach into that project by index and
 * quote its ids, so a change to its layout has to be carried into the table.
 */
#include "support/model_invariants.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3 {
namespace {

// A sound model touching every reference the checker follows.
ShowProject SoundProject() {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence sequence{.id = "seq-1"};
  // The cue numbers 1 and 2 are ascending and distinct. The table sets the second to 0.5 to break
  // the order and to 1 to make a repeat.
  sequence.cues.push_back(Cue{.id = "cue-1", .number = 1});
  sequence.cues.push_back(Cue{.id = "cue-2", .number = 2});
  project.sequences.push_back(sequence);
  // The end must be greater than the offset, not merely equal: the table sets the end to 5, the
  // offset's own value, and expects a violation.
  Timecode timecode{.id = "tc-1", .offsetSeconds = 5, .endSeconds = 65};
  timecode.ranges.push_back(TimeRange{.id = "rng-1", .startSeconds = 0, .durationSeconds = 4});
  timecode.markerRegionMemberships.push_back({"mr-1"});
  TimecodeTrack track{.id = "track-1", .sequenceId = "seq-1"};
  track.events.push_back(Event{.id = "evt-1", .positionSeconds = 0, .cueId = "cue-1"});
  // This event has no cue id, so it may carry a hint, and number 3 is free in seq-1. Changing the
  // hint to 2 would name cue-2, which exists, and is reported. Its absolute time 5 + 2 = 7 lies
  // inside mr-1.
  track.events.push_back(Event{.id = "evt-2",
                               .positionSeconds = 2,
                               .cue_target_hint = CueTargetHint{"seq-1", 3},
                               .nativeRegionId = "mr-1"});
  timecode.tracks.push_back(track);
  project.timecodes.push_back(timecode);
  // The region spans 5-10, so switching its kind to marker is enough to break the rule that a
  // marker ends where it starts.
  project.native_marker_regions.push_back(
      NativeMarkerRegion{.id = "mr-1",
                         .guid = "{R1}",
                         .kind = NativeMarkerRegionKind::kRegion,
                         .startSeconds = 5,
                         .endSeconds = 10,
                         .trackId = "track-1"});
  return project;
}

TEST(ModelInvariantsTest, SoundModelPasses) {
  EXPECT_TRUE(vlt3::test::CheckModelInvariants(SoundProject()));
  EXPECT_TRUE(vlt3::test::CheckModelInvariants(ShowProject::CreateEmpty()));
}

TEST(ModelInvariantsTest, ReportsEachBrokenInvariant) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*breakIt)(ShowProject&);
    const char* violation;
  };
  // A duplicate is reported at the later holder in the checker's walk: a cue renamed evt-1 is
  // reported at the event, and a project id of seq-1 at the sequence.
  const std::vector<Case> cases = {
      {"IdSharedAcrossKinds", [](ShowProject& p) { p.sequences[0].cues[1].id = "evt-1"; },
       "duplicate id \"evt-1\" (event)"},
      {"ProjectIdShared", [](ShowProject& p) { p.project_id = "seq-1"; },
       "duplicate id \"seq-1\" (sequence)"},
      {"EmptyId", [](ShowProject& p) { p.timecodes[0].ranges[0].id = ""; },
       "region has an empty id"},
      {"MissingSequence", [](ShowProject& p) { p.timecodes[0].tracks[0].sequenceId = "seq-9"; },
       "track \"track-1\" names missing sequence \"seq-9\""},
      {"CueOutsideSequence",
       [](ShowProject& p) { p.timecodes[0].tracks[0].events[0].cueId = "cue-9"; },
       "event \"evt-1\" targets cue \"cue-9\" outside the sequence of track \"track-1\""},
      {"HintBesideCueId",
       [](ShowProject& p) {
         // evt-1 already targets cue-1. Number 5 is free in seq-1, so the hint is wrong here just
         // for standing beside a cue id.
         p.timecodes[0].tracks[0].events[0].cue_target_hint = CueTargetHint{"seq-1", 5};
       },
       "event \"evt-1\" has a cue target hint beside its cue id"},
      {"HintAtExistingCue",
       [](ShowProject& p) { p.timecodes[0].tracks[0].events[1].cue_target_hint->cueNumber = 2; },
       "event \"evt-2\" hints at cue number of existing cue \"cue-2\""},
      {"CuesUnsorted", [](ShowProject& p) { p.sequences[0].cues[1].number = 0.5; },
       "cues of sequence \"seq-1\" are not sorted at cue \"cue-2\""},
      {"CueNumberTwice", [](ShowProject& p) { p.sequences[0].cues[1].number = 1; },
       "sequence \"seq-1\" has cue number 1 twice"},
      {"NegativePosition",
       [](ShowProject& p) { p.timecodes[0].tracks[0].events[1].positionSeconds = -0.5; },
       "event \"evt-2\" has a negative position"},
      {"EndNotAfterOffset", [](ShowProject& p) { p.timecodes[0].endSeconds = 5; },
       "timecode \"tc-1\" does not end after its offset"},
      {"MissingNativeRegion",
       [](ShowProject& p) { p.timecodes[0].tracks[0].events[1].nativeRegionId = "mr-9"; },
       "event \"evt-2\" lies in missing native region \"mr-9\""},
      {"MarkerBoundToMissingTrack",
       [](ShowProject& p) { p.native_marker_regions[0].trackId = "track-9"; },
       "native marker/region \"mr-1\" is bound to missing track \"track-9\""},
      {"MarkerWithLength",
       [](ShowProject& p) { p.native_marker_regions[0].kind = NativeMarkerRegionKind::kMarker; },
       "native marker/region \"mr-1\" is a marker whose end differs from its start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowProject project = SoundProject();
    c.breakIt(project);
    const std::vector<std::string> violations =
        vlt3::test::CollectModelInvariantViolations(project);
    // One edit may break several rules, so the expected text has to be among the violations and
    // need not be the sole one.
    EXPECT_THAT(violations, ::testing::Contains(c.violation));
    EXPECT_FALSE(vlt3::test::CheckModelInvariants(project));
  }
}

}  // namespace
}  // namespace vlt3
