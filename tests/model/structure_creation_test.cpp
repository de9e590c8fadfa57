/*
 * Checks how timecodes, tracks, sequences and regions are created, from the choice of a default
 * name and a free hour up to whole add commands. Many operations come in a plain form and a form
 * taking a ModelMutationContext, which draws ids from a supplied source and keeps track of the
 * identities in use. The context is built from the project after the records are set up. Refused
 * commands are compared through a model snapshot taken before the call, and successful ones are
 * often followed by CheckModelInvariants. NumberedProductId(n) is the nth id drawn from a fresh
 * numbered source, so expected ids also fix the drawing order.
 */
#include "model/structure_creation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/product_id_source.h"
#include "model/property_edits.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::CheckModelInvariants;
using test::NumberedProductId;
using ::testing::ElementsAre;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> TrackNames(const Timecode& timecode) {
  std::vector<std::string> names;
  for (const TimecodeTrack& track : timecode.tracks) {
    names.push_back(track.name);
  }
  return names;
}

std::vector<std::string> RangeIds(const Timecode& timecode) {
  std::vector<std::string> ids;
  for (const TimeRange& range : timecode.ranges) {
    ids.push_back(range.id);
  }
  return ids;
}

TEST(NextDefaultNameTest, CountsOnlyWholeNumbersThatLeaveRoomForTheNext) {
  struct Case {
    std::vector<std::string> names;
    std::string expected;
  };
  // The result is the highest usable number plus one, and gaps are not filled: with 1 and 9 in use
  // the answer is 10, not 2. Trailing text, a trailing space or a minus sign disqualifies a name,
  // while a plus sign or extra spaces before the digits are accepted. 2147483647 is the largest
  // 32-bit signed value, so 2147483646 is the highest number that still has a successor.
  const Case cases[] = {
      {{}, "Track 1"},
      {{"Track 1", "Track 9", "Track 2b", "Track 0"}, "Track 10"},
      {{"Track", "Track x", "Tracks 5", "Track -4", "Track 3 "}, "Track 1"},
      {{"Track +3", "Track  6"}, "Track 7"},
      // Suffixes that do not fit, or leave no room for one more, are ignored.
      {{"Track 4", "Track 2147483647", "Track 99999999999"}, "Track 5"},
      {{"Track 2147483646"}, "Track 2147483647"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextDefaultName("Track", c.names), c.expected) << c.expected;
  }
}

// The limit of 127 bytes covers the whole result, number included. The input here is 126 letters
// plus two bytes, 128 in all, and what remains is the 126 letters without any number.
TEST(NextDefaultNameTest, CutsLongNamesWithoutSplittingACharacter) {
  // The two-byte character would be split by a cut at 127 bytes.
  EXPECT_EQ(NextDefaultName(std::string(126, 'a') + "\xC3\xA9", {}), std::string(126, 'a'));
  EXPECT_LE(NextDefaultName(std::string(200, 'b'), {}).size(), 127u);
}

TEST(ComputeNextTimecodeOffsetTest, TakesTheFirstFreeWholeHour) {
  struct Case {
    std::vector<std::pair<double, double>> timecodes;
    double expected;
  };
  // A timecode blocks each hour it reaches into: an end at 10000 lies in the third hour, so the
  // next start is 3 * 3600 = 10800. A gap between two timecodes is used when it holds a whole
  // hour. With a single timecode at 7200 the answer is 3600 rather than 0, since in these cases
  // hour zero is given only to a project without timecodes.
  const Case cases[] = {
      {{}, 0},
      {{{0, 3600}}, 3600},
      {{{0, 3600}, {3600, 7200}}, 7200},
      {{{0, 3600}, {7200, 10800}}, 3600},
      {{{0, 10000}}, 10800},
      {{{0, 0}}, 3600},                 // an end not after the offset counts as one hour
      {{{3600, 3600}, {0, 10}}, 7200},  // the same for a later one
      {{{7200, 9000}}, 3600},
      {{{kNaN, 5}, {0, 3600}}, 3600},  // an unusable offset is passed over
  };
  for (const Case& c : cases) {
    ShowProject project = ShowProject::CreateEmpty();
    // Numbers the timecode ids and, in a failure message, tells how many timecodes the case had.
    int n = 0;
    for (const auto& [offset, end] : c.timecodes) {
      test::AddTimecode(project, "tc-" + std::to_string(++n), offset, end);
    }
    EXPECT_DOUBLE_EQ(ComputeNextTimecodeOffset(project), c.expected) << n;
  }
}

// A user may type any end for a timecode; a new timecode that could not end after its offset
// would make the saved show unloadable, and one past the latest offset could not be shown to the
// console, so either is refused and nothing changes.
TEST(NewTimecodeRoomTest, AnEndTooFarOutRefusesTheNextTimecode) {
  struct Case {
    double end;
    bool room;
  };
  // Two limits meet here. At 1e300 adding an hour does not change a double, so no end could lie
  // after the offset. At 1e15 the sum can still be represented, and the refusal comes from the
  // latest offset allowed.
  const Case cases[] = {
      {9e13, true},
      {1e14, false},
      {1e15, false},
      {1e300, false},
      {std::numeric_limits<double>::max(), false},
  };
  for (const Case& c : cases) {
    ShowProject project = ShowProject::CreateEmpty();
    test::AddTrack(test::AddTimecode(project, "tc-1", 0, 3600), "track-1");
    // Setting the end itself has to succeed even for the largest double; the limit applies when
    // the next timecode is created, not when an end is edited.
    ASSERT_EQ(SetTimecodeEnd(project, "tc-1", c.end).error, "") << c.end;
    ModelMutationContext context(project, test::NumberedProductIds());
    const std::string before = test::SnapshotModel(project);
    const std::uint64_t ordinal = project.next_timecode_name_ordinal;

    const ModelCreateResult result = AddTimecodeToProject(project, context, project.selection);
    EXPECT_EQ(result.created, c.room) << c.end;
    // A refusal is not a failure: created and failed are both false, and the message carries the
    // reason. The failed flag is set when a command had begun and had to be taken back.
    EXPECT_FALSE(result.failed) << c.end;
    EXPECT_TRUE(CheckModelInvariants(project)) << c.end;
    if (c.room) {
      EXPECT_GT(project.timecodes.back().endSeconds, project.timecodes.back().offsetSeconds);
      continue;
    }
    EXPECT_EQ(result.message, "No room for a new timecode after the last one");
    EXPECT_EQ(test::SnapshotModel(project), before) << c.end;
    // The ordinal has to stay put as well, otherwise a refused command would leave a gap in the
    // generated names.
    EXPECT_EQ(project.next_timecode_name_ordinal, ordinal) << c.end;
    // The two lower-level forms refuse by returning null, so callers must check the pointer before
    // using the new timecode.
    EXPECT_EQ(CreateTimecode(project, context, ""), nullptr) << c.end;
    EXPECT_EQ(CreateTimecode(project, ""), nullptr) << c.end;
    EXPECT_EQ(project.timecodes.size(), 1u) << c.end;
  }
}

TEST(DefaultProjectStructureTest, PlainFormBuildsOneTimecodeTrackAndSequenceOnce) {
  ShowProject project = ShowProject::CreateEmpty();
  ASSERT_TRUE(EnsureDefaultProjectStructure(project));
  ASSERT_TRUE(CheckModelInvariants(project));
  ASSERT_EQ(project.timecodes.size(), 1u);
  const Timecode& timecode = project.timecodes[0];
  EXPECT_EQ(timecode.name, "REAPER Timecode 1");
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 0);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 3600);
  EXPECT_DOUBLE_EQ(timecode.frameRate, 30);
  ASSERT_EQ(timecode.tracks.size(), 1u);
  const TimecodeTrack& track = timecode.tracks[0];
  EXPECT_EQ(track.name, "Track 1");
  // A default track gets "*" as its track GUID, whereas a track made by CreateTrack with an
  // explicit name starts with an empty one.
  EXPECT_EQ(track.reaperTrackGuid, "*");
  EXPECT_EQ(track.defaultToken, "Goto");
  EXPECT_EQ(track.cueAssignmentMode, TrackCueAssignmentMode::kInsert);
  EXPECT_DOUBLE_EQ(track.staticCueNumber, 1);
  EXPECT_NE(track.color, 0);
  ASSERT_EQ(project.sequences.size(), 1u);
  EXPECT_EQ(project.sequences[0].name, "REAPER Sequence 1");
  EXPECT_EQ(track.sequenceId, project.sequences[0].id);
  EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kTimecode), timecode.id);
  EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kTrack), track.id);
  EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kSequence), track.sequenceId);

  // The second call finds the structure in place, returns false and must leave the model exactly
  // as it was, selection and names included.
  const std::string before = test::SnapshotModel(project);
  EXPECT_FALSE(EnsureDefaultProjectStructure(project));
  EXPECT_EQ(test::SnapshotModel(project), before);
}

TEST(DefaultProjectStructureTest, ContextFormUsesProductIdsAndSelectsTheNewRecords) {
  ShowProject project = ShowProject::CreateEmpty();
  // Leaves a selected cue that does not exist, to show below that selecting the new records clears
  // what was selected before.
  project.selection.SetSingle(SelectionEntityKind::kCue, "cue-gone");
  ModelMutationContext context(project, test::NumberedProductIds());
  ASSERT_TRUE(EnsureDefaultProjectStructure(project, context));
  ASSERT_TRUE(CheckModelInvariants(project));
  const Timecode& timecode = project.timecodes.at(0);
  // The ids are drawn in the order timecode, sequence, track. Another order would still give a
  // valid project but would break these three expectations.
  EXPECT_EQ(timecode.id, NumberedProductId(1));
  EXPECT_EQ(project.sequences.at(0).id, NumberedProductId(2));
  EXPECT_EQ(timecode.tracks.at(0).id, NumberedProductId(3));
  EXPECT_EQ(timecode.tracks[0].sequenceId, NumberedProductId(2));
  EXPECT_EQ(timecode.rememberedTrackId, NumberedProductId(3));
  // The lookup goes through the same context that created the track, so the context has to learn
  // of new records as they are added, without being rebuilt.
  EXPECT_NE(FindTrack(project, context, NumberedProductId(3)), nullptr);
  EXPECT_TRUE(project.selection.SelectedIds(SelectionEntityKind::kCue).empty());
  EXPECT_FALSE(EnsureDefaultProjectStructure(project, context));
}

TEST(DefaultProjectStructureTest, AddsOnlyASequenceBesideTimecodesWithoutTracks) {
  // Both forms must agree, so the same checks run with and without a context.
  for (const bool withContext : {false, true}) {
    ShowProject project = ShowProject::CreateEmpty();
    test::AddTimecode(project, "tc-1", 0, 3600);
    ModelMutationContext context(project, test::NumberedProductIds());
    ASSERT_TRUE(withContext ? EnsureDefaultProjectStructure(project, context)
                            : EnsureDefaultProjectStructure(project));
    EXPECT_EQ(project.timecodes.size(), 1u);
    // An existing timecode is left without tracks; the defaults fill in a missing sequence but do
    // not touch the user's timecode.
    EXPECT_TRUE(project.timecodes[0].tracks.empty());
    ASSERT_EQ(project.sequences.size(), 1u);
    EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kSequence), project.sequences[0].id);
    // With the sequence there, a second call (as at the next load) adds nothing.
    EXPECT_FALSE(withContext ? EnsureDefaultProjectStructure(project, context)
                             : EnsureDefaultProjectStructure(project));
    EXPECT_EQ(project.sequences.size(), 1u);
  }
}

TEST(CreateStructureTest, GeneratedNamesOnlyGrow) {
  ShowProject project = ShowProject::CreateEmpty();
  EXPECT_EQ(CreateTimecode(project, "")->name, "REAPER Timecode 1");
  EXPECT_EQ(CreateTimecode(project, "")->name, "REAPER Timecode 2");
  // A given name does not use up an ordinal, which is why the next generated name is 3 and not 4.
  EXPECT_EQ(CreateTimecode(project, "Intro")->name, "Intro");
  // Removing "REAPER Timecode 1" must not free its number. The next name comes from the stored
  // ordinal, not from the names or the number of timecodes left.
  project.timecodes.erase(project.timecodes.begin());
  EXPECT_EQ(CreateTimecode(project, "")->name, "REAPER Timecode 3");
  EXPECT_EQ(CreateSequence(project, "")->name, "REAPER Sequence 1");
  // The remaining timecodes start at 3600 and 7200, so the new one goes to 10800. The first hour,
  // freed by the removal, is not used again.
  EXPECT_DOUBLE_EQ(project.timecodes.back().offsetSeconds, 10800);
  EXPECT_TRUE(CheckModelInvariants(project));
}

TEST(CreateStructureTest, RegionsAreClampedAndKeptInStartOrder) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = test::AddTimecode(project, "tc-1", 0, 3600);
  test::AddRange(timecode, "rng-a", 10, 5);
  test::AddRange(timecode, "rng-b", 20, 5);
  // A negative start and a negative duration are both raised to 0 instead of being refused, and
  // the region is still created.
  const TimeRange* clamped = CreateTimeRange(project, "tc-1", "Neg", -4, -2);
  ASSERT_NE(clamped, nullptr);
  EXPECT_DOUBLE_EQ(clamped->startSeconds, 0);
  EXPECT_DOUBLE_EQ(clamped->durationSeconds, 0);
  // The id is copied out at once because the next insertion may move the records that the returned
  // pointer refers to.
  const std::string front = clamped->id;
  const std::string shorter = CreateTimeRange(project, "tc-1", "Short", 10, 2)->id;
  const std::string nan = CreateTimeRange(project, "tc-1", "NaN", kNaN, kNaN)->id;
  // Regions are ordered by start and, for equal starts, the shorter comes first: at 10 the one
  // lasting 2 goes before rng-a with 5, though it was added later. A NaN start lands at 0, and
  // regions equal in both values keep the order in which they were added.
  EXPECT_THAT(RangeIds(project.timecodes[0]), ElementsAre(front, nan, shorter, "rng-a", "rng-b"));
  EXPECT_EQ(CreateTimeRange(project, "tc-gone", "X", 1, 1), nullptr);
}

TEST(CreateStructureTest, EnsureTrackHasSequenceCreatesOnlyWhenMissing) {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1");
  Timecode& timecode = test::AddTimecode(project, "tc-1", 0, 3600);
  test::AddTrack(timecode, "track-bound", "seq-1");
  // The track names a sequence that is not in the project. This counts as having none, so a new
  // sequence is created and the track is bound to it.
  test::AddTrack(timecode, "track-dangling", "seq-gone");
  test::AddTrack(timecode, "track-locked", "", EntityState::kLocked);
  EXPECT_EQ(EnsureTrackHasSequence(project, "track-bound")->id, "seq-1");
  const Sequence* created = EnsureTrackHasSequence(project, "track-dangling");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(FindTrack(project, "track-dangling")->sequenceId, created->id);
  EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kSequence), created->id);
  EXPECT_EQ(EnsureTrackHasSequence(project, "track-gone"), nullptr);

  ModelMutationContext context(project, test::NumberedProductIds());
  // The context form respects the lock and returns null without creating a sequence, since the
  // track could not be bound to it.
  EXPECT_EQ(EnsureTrackHasSequence(project, context, "track-locked"), nullptr);
  FindTrack(project, "track-locked")->state = EntityState::kNormal;
  // The state was changed directly in the model, so a new context is built from it. Its own id
  // source starts again at the first number, which the new sequence receives.
  ModelMutationContext unlocked(project, test::NumberedProductIds());
  const Sequence* bound = EnsureTrackHasSequence(project, unlocked, "track-locked");
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->id, NumberedProductId(1));
  EXPECT_EQ(FindTrack(project, "track-locked")->sequenceId, NumberedProductId(1));
  EXPECT_TRUE(CheckModelInvariants(project));
}

TEST(CreateStructureTest, ContextTrackMarksItsExplicitValuesAuthored) {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1");
  test::AddTimecode(project, "tc-1", 0, 3600);
  test::AddTimecode(project, "tc-locked", 3600, 7200, EntityState::kLocked);
  ModelMutationContext context(project, test::NumberedProductIds());
  const TimecodeTrack* track = CreateTrack(project, context, "tc-1", "Kick", "seq-1");
  ASSERT_NE(track, nullptr);
  // Values passed in by the caller are recorded as authored. A track whose name and sequence are
  // chosen by the add command has no authored fields, as a later test checks.
  EXPECT_THAT(track->authoredFields, ElementsAre("name", "sequenceId"));
  EXPECT_TRUE(track->reaperTrackGuid.empty());
  EXPECT_EQ(CreateTrack(project, context, "tc-locked", "", ""), nullptr);
  EXPECT_EQ(CreateTrack(project, context, "tc-1", "", "seq-gone"), nullptr);
  // A line break or a "|" makes a name invalid. The call then returns null instead of cleaning up
  // the name.
  EXPECT_EQ(CreateTrack(project, context, "tc-1", "Two\nlines", ""), nullptr);
  EXPECT_EQ(CreateTimecode(project, context, "Bad|name"), nullptr);
}

// tc-1 (0-3600) with track-1 and track-2, and native entries around the next free hour.
class AddCommandsTest : public ::testing::Test {
 protected:
  AddCommandsTest() {
    // This reference is used only until the next timecode is added, because growing the list may
    // move the records it refers to.
    Timecode& timecode = test::AddTimecode(project_, "tc-1", 0, 3600);
    test::AddTrack(timecode, "track-1").name = "Kick";
    // The name does not match the position: the track is second but called "Track 3", which lets a
    // test tell counting tracks from reading names.
    test::AddTrack(timecode, "track-2").name = "Track 3";
    test::AddTimecode(project_, "tc-locked", 7200, 10800, EntityState::kLocked);
    // The entries probe the edges of the hour from 3600 to 7200. The region ends exactly where
    // that hour starts and still belongs to it. The marker 5e-10 past the end is within the
    // tolerance, while the one 2e-9 before the start is outside it.
    project_.native_marker_regions.push_back(test::StoredRegion("mr-1", "{g1}", 3000, 3600));
    project_.native_marker_regions.push_back(
        test::StoredRegion("mr-2", "{g2}", 7200 + 5e-10, 7200 + 5e-10));
    project_.native_marker_regions.back().kind = NativeMarkerRegionKind::kMarker;
    project_.native_marker_regions.push_back(
        test::StoredRegion("mr-3", "{g3}", 3600 - 2e-9, 3600 - 2e-9));
    project_.native_marker_regions.back().kind = NativeMarkerRegionKind::kMarker;
    // Has to come last, so that the context is built from a project that already holds the records
    // above.
    context_.emplace(project_, test::NumberedProductIds());
  }

  ShowProject project_ = ShowProject::CreateEmpty();
  // Optional because the context can be built only once the constructor has filled project_.
  std::optional<ModelMutationContext> context_;
};

TEST_F(AddCommandsTest, AddTimecodeTakesTheNextFreeHourAndAttachesNativeEntries) {
  const ModelCreateResult result = AddTimecodeToProject(project_, *context_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  EXPECT_TRUE(result.created);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(result.id, NumberedProductId(1));
  EXPECT_EQ(result.message, "Created timecode 'REAPER Timecode 1'");
  const Timecode& timecode = project_.timecodes.back();
  // Hour 0 belongs to tc-1 and the locked timecode starts at 7200, so the gap at 3600 is taken. A
  // locked timecode blocks its hours like any other.
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 3600);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 7200);
  std::vector<std::string> members;
  for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
    members.push_back(membership.nativeMarkerRegionId);
  }
  EXPECT_THAT(members, ElementsAre("mr-1", "mr-2"));
  EXPECT_THAT(TrackNames(timecode), ElementsAre("Track 1"));
  EXPECT_EQ(timecode.tracks[0].reaperTrackGuid, "*");
  // One command draws three ids: 1 for the timecode, 2 for its sequence and 3 for its track.
  EXPECT_EQ(timecode.rememberedTrackId, NumberedProductId(3));
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kTimecode), result.id);
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kSequence), NumberedProductId(2));
}

// The same entries where REAPER reports them with a project time offset of 600 s: the new
// timecode takes the same ones.
TEST_F(AddCommandsTest, AddTimecodeAttachesNativeEntriesAfterTheProjectTimeOffset) {
  test::PutNativeEntriesUnderTimeOffset(project_, 600);
  ASSERT_TRUE(AddTimecodeToProject(project_, *context_, project_.selection).created);
  std::vector<std::string> members;
  for (const TimecodeMarkerRegionMembership& membership :
       project_.timecodes.back().markerRegionMemberships) {
    members.push_back(membership.nativeMarkerRegionId);
  }
  EXPECT_THAT(members, ElementsAre("mr-1", "mr-2"));
}

TEST_F(AddCommandsTest, AddTrackCountsTracksNotNames) {
  const ModelCreateResult result =
      AddTrackToTimecode(project_, *context_, project_.selection, "tc-1");
  ASSERT_TRUE(CheckModelInvariants(project_));
  EXPECT_TRUE(result.created);
  EXPECT_EQ(result.message, "Created track 'Track 3'");
  // The name is the number of existing tracks plus one, here 2 + 1. "Track 3" therefore appears
  // twice, which is allowed because tracks are told apart by id.
  EXPECT_THAT(TrackNames(project_.timecodes[0]), ElementsAre("Kick", "Track 3", "Track 3"));
  const TimecodeTrack& track = project_.timecodes[0].tracks.back();
  // The sequence is created before the track that refers to it, so it holds the first id and the
  // track the second.
  EXPECT_EQ(track.id, NumberedProductId(2));
  EXPECT_EQ(track.sequenceId, NumberedProductId(1));
  EXPECT_TRUE(track.authoredFields.empty());
  EXPECT_EQ(project_.timecodes[0].rememberedTrackId, track.id);
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kTrack), track.id);
}

TEST_F(AddCommandsTest, RefusedCommandsChangeNothingAndReserveNothing) {
  const std::string before = test::SnapshotModel(project_);
  EXPECT_EQ(AddTrackToTimecode(project_, *context_, project_.selection, "tc-locked").message,
            "Timecode is locked or disabled");
  EXPECT_EQ(AddTrackToTimecode(project_, *context_, project_.selection, "tc-gone").message,
            "Create a Timecode first");
  EXPECT_EQ(test::SnapshotModel(project_), before);
  // The next id handed out is still the first one.
  EXPECT_EQ(AddSequenceToProject(project_, *context_, project_.selection).id, NumberedProductId(1));
}

TEST_F(AddCommandsTest, WithoutIdsNothingIsCreated) {
  // This source has no ids to give. A command that needs several must then give up as a whole, and
  // the snapshot shows that neither a record nor a selection is left behind.
  ModelMutationContext dry(project_, []() -> std::optional<std::string> { return std::nullopt; });
  const std::string before = test::SnapshotModel(project_);
  EXPECT_EQ(CreateTimecode(project_, dry, ""), nullptr);
  EXPECT_EQ(CreateSequence(project_, dry, ""), nullptr);
  EXPECT_EQ(CreateTrack(project_, dry, "tc-1", "", ""), nullptr);
  EXPECT_EQ(AddTimecodeToProject(project_, dry, project_.selection).message,
            "Couldn't reserve Product ids");
  EXPECT_EQ(AddTrackToTimecode(project_, dry, project_.selection, "tc-1").message,
            "Couldn't reserve Product ids");
  EXPECT_EQ(test::SnapshotModel(project_), before);
}

TEST_F(AddCommandsTest, AFailedPublicationTakesBackTheWholeCommand) {
  // A context whose record of the timecode is retired while ids are drawn: the new track cannot
  // be published under it.
  ModelMutationContext* context = nullptr;
  auto ids = test::NumberedProductIds();
  ModelMutationContext broken(project_, [&]() {
    context->MarkDeleted(project_, "tc-1", ProductObjectKind::kTimecode, "");
    return ids();
  });
  context = &broken;
  const std::string before = test::SnapshotModel(project_);
  const ModelCreateResult result = AddTrackToTimecode(project_, broken, project_.selection, "tc-1");
  EXPECT_FALSE(result.created);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.message, "Unable to publish Track identity");
  EXPECT_EQ(test::SnapshotModel(project_), before);
  // The sequence had already been created under the first id when the track failed. Taking back
  // the command must remove it from the context as well as from the model, or later lookups would
  // find a record that is gone.
  EXPECT_EQ(FindSequence(project_, broken, NumberedProductId(1)), nullptr);
}

TEST_F(AddCommandsTest, AddSequenceAndRegion) {
  const ModelCreateResult sequence = AddSequenceToProject(project_, *context_, project_.selection);
  EXPECT_EQ(sequence.message, "Created sequence 'REAPER Sequence 1'");
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kSequence), sequence.id);

  // The duration is rounded to hundredths before it is checked, so 0.004 becomes 0 and is refused,
  // while 2.345 below is stored as 2.35. A NaN start is refused with the same message even though
  // its duration is fine.
  EXPECT_EQ(AddRegionToTimecode(project_, project_.selection, "tc-1", 5, 0.004, 0).message,
            "Choose a positive region duration");
  EXPECT_EQ(AddRegionToTimecode(project_, project_.selection, "tc-1", kNaN, 1, 0).message,
            "Choose a positive region duration");
  EXPECT_EQ(AddRegionToTimecode(project_, project_.selection, "tc-locked", 5, 1, 0).message,
            "Timecode is locked or disabled");
  const ModelCreateResult region =
      AddRegionToTimecode(project_, project_.selection, "tc-1", -3, 2.345, 0);
  ASSERT_TRUE(region.created);
  EXPECT_EQ(region.message, "Created region 'Region 1'");
  const TimeRange* range = FindTimeRange(project_, region.id);
  EXPECT_DOUBLE_EQ(range->startSeconds, 0);
  EXPECT_DOUBLE_EQ(range->durationSeconds, 2.35);
  EXPECT_NE(range->color, 0);
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kRegion), region.id);
  EXPECT_TRUE(project_.selection.SelectedIds(SelectionEntityKind::kTrack).empty());
  EXPECT_EQ(
      FindTimeRange(project_,
                    AddRegionToTimecode(project_, project_.selection, "tc-1", 9, 1, 0x123456).id)
          ->color,
      0x123456);
  EXPECT_TRUE(CheckModelInvariants(project_));
}

TEST_F(AddCommandsTest, CreationUnderOutsideIdsIsIdempotentAndNeverShared) {
  ModelMutationContext& context = *context_;
  const ModelMutationResult created =
      CreateTimecodeWithId(project_, context, "ma-tc-7", "Show", 12.345);
  ASSERT_EQ(created.error, "");
  EXPECT_TRUE(created.changed);
  const Timecode* timecode = FindTimecode(project_, "ma-tc-7");
  // The offset is rounded to hundredths, 12.345 to 12.35, and the end is set one hour after the
  // rounded offset, which gives 3612.35.
  EXPECT_DOUBLE_EQ(timecode->offsetSeconds, 12.35);
  EXPECT_DOUBLE_EQ(timecode->endSeconds, 3612.35);
  const ModelMutationResult repeated =
      CreateTimecodeWithId(project_, context, "ma-tc-7", "Show", 12.345);
  // Asking again for the same id with the same values is neither a change nor an error, so a
  // caller can repeat a request without checking first.
  EXPECT_FALSE(repeated.changed);
  EXPECT_EQ(repeated.error, "");
  ASSERT_TRUE(CreateSequenceWithId(project_, context, "ma-seq-1", "").changed);
  ASSERT_TRUE(
      CreateTrackWithId(project_, context, "ma-tc-7", "ma-track-1", "Lead", "ma-seq-1").changed);
  EXPECT_THAT(FindTrack(project_, "ma-track-1")->authoredFields, ElementsAre("name", "sequenceId"));
  EXPECT_FALSE(
      CreateTrackWithId(project_, context, "ma-tc-7", "ma-track-1", "Lead", "ma-seq-1").changed);

  // A deleted timecode's id stays reserved.
  project_.timecodes.erase(project_.timecodes.begin() + 2);
  // Erasing the record, which stood third after tc-1 and tc-locked, does not tell the context why
  // it is gone. MarkDeleted records the deletion and keeps the id from being given to a new
  // timecode.
  ASSERT_TRUE(context.MarkDeleted(project_, "ma-tc-7", ProductObjectKind::kTimecode, ""));
  const std::string before = test::SnapshotModel(project_);
  struct Case {
    const char* id;
    const char* error;
  };
  // One byte over the limit of 64. The table below keeps a pointer into this string, so it must
  // live as long as the cases do.
  const std::string longId(65, 'x');
  // Ids share one space across kinds: a deleted timecode, a sequence, a track, a native entry and
  // the project itself all block a new timecode id. In this form an empty id also gets the
  // collision message, not the one about length.
  const Case cases[] = {
      {"ma-tc-7", "Timecode id collides with a reserved Product identity"},
      {"", "Timecode id collides with a reserved Product identity"},
      {"ma-seq-1", "Timecode id collides with a reserved Product identity"},
      {"track-1", "Timecode id collides with a reserved Product identity"},
      {"mr-1", "Timecode id collides with a reserved Product identity"},
      {"project-root", "Timecode id collides with a reserved Product identity"},
      {longId.c_str(), "Timecode id must be 1 to 64 bytes without control characters or '|'"},
      {"a|b", "Timecode id must be 1 to 64 bytes without control characters or '|'"},
      {"a\tb", "Timecode id must be 1 to 64 bytes without control characters or '|'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateTimecodeWithId(project_, context, c.id, "", 0).error, c.error) << c.id;
  }
  EXPECT_EQ(CreateTrackWithId(project_, context, "tc-1", "mr-2", "", "").error,
            "Track id collides with a reserved Product identity");
  EXPECT_EQ(CreateSequenceWithId(project_, context, "tc-1", "").error,
            "Sequence id collides with a reserved Product identity");
  EXPECT_EQ(test::SnapshotModel(project_), before);

  // Each refused call uses an id that is not taken, so the reported error can only come from the
  // argument under test.
  EXPECT_EQ(CreateTimecodeWithId(project_, context, "ma-tc-8", "", -1).error,
            "Timecode offset must be a valid non-negative time");
  EXPECT_EQ(CreateTimecodeWithId(project_, context, "ma-tc-9", "A\nB", 0).error,
            "Invalid name: use alphanumeric, allowed symbols, single line");
  EXPECT_EQ(CreateTrackWithId(project_, context, "tc-locked", "ma-track-2", "", "").error,
            "Owning timecode is not editable");
  EXPECT_EQ(CreateTrackWithId(project_, context, "tc-gone", "ma-track-3", "", "").error,
            "Target Timecode was not found");
  EXPECT_EQ(CreateTrackWithId(project_, context, "tc-1", "ma-track-4", "", "seq-gone").error,
            "Target Sequence was not found");
  EXPECT_EQ(CreateTrackWithId(project_, context, "tc-1", "ma-track-5", "A\nB", "").error,
            "Invalid name: use alphanumeric, allowed symbols, single line");
  EXPECT_EQ(test::SnapshotModel(project_), before);
  EXPECT_TRUE(CheckModelInvariants(project_));
}

TEST_F(AddCommandsTest, PlainTrackWithIdChecksInOrder) {
  struct Case {
    const char* timecodeId;
    const char* trackId;
    const char* name;
    const char* sequenceId;
    const char* error;
  };
  // Some rows have two faults to show which check wins. With an unknown timecode and a used track
  // id, the id is reported, so the id is checked before the timecode is looked up. Unlike the
  // context form, this one has a message of its own for an empty id, and it also treats native
  // entry ids as taken.
  const Case cases[] = {
      {"tc-1", "", "", "", "Track id is required"},
      {"tc-1", "a|b", "", "", "Track id must be 1 to 64 bytes without control characters or '|'"},
      {"tc-gone", "track-1", "", "", "Track id already exists"},
      {"tc-1", "mr-3", "", "", "Track id already exists"},
      {"tc-gone", "track-9", "", "", "Target Timecode was not found"},
      {"tc-locked", "track-9", "", "", "Timecode is locked or disabled"},
      {"tc-1", "track-9", "A\nB", "",
       "Invalid name: use alphanumeric, allowed symbols, single line"},
      {"tc-1", "track-9", "", "seq-gone", "Target Sequence was not found"},
  };
  const std::string before = test::SnapshotModel(project_);
  for (const Case& c : cases) {
    const ModelMutationResult result =
        CreateTrackWithId(project_, c.timecodeId, c.trackId, c.name, c.sequenceId);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.error, c.error) << c.trackId;
  }
  EXPECT_EQ(test::SnapshotModel(project_), before);
  // The same id was refused several times above and is still free, so a refused call does not
  // reserve it.
  ASSERT_TRUE(CreateTrackWithId(project_, "tc-1", "track-9", "", "").changed);
  // An empty name and an empty sequence id mean that the caller chose nothing, so no field is
  // marked as authored.
  EXPECT_TRUE(FindTrack(project_, "track-9")->authoredFields.empty());

  // A project without any timecode gives the same error as an unknown timecode id. The track id is
  // free here because this project does not share records with the fixture.
  ShowProject empty = ShowProject::CreateEmpty();
  EXPECT_EQ(CreateTrackWithId(empty, "tc-1", "track-1", "", "").error,
            "Target Timecode was not found");
}

}  // namespace
}  // namespace vlt3
