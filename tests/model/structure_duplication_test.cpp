/*
 * Runs duplication of timecodes, sequences and tracks on a small show and checks which references
 * a copy shares, redirects or drops. A copied timecode brings copies of its sequences and points
 * its tracks, cues and hints at them, while a copied track goes on using the original sequence.
 * New identities are drawn from the id source inside the mutation context, so tests swap in a
 * source that is dry or that disturbs the index midway. The context is built once the fixture's
 * show is complete, and sequences added after that are unknown to it.
 */
#include "model/structure_duplication.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::CheckModelInvariants;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// The name is trimmed, and a trailing "copy" or "copy N" is continued instead of getting a second
// suffix. N counts as a number from 1 to 99999; with 0 or 100000 the whole name is treated as
// plain and " copy" is appended.
TEST(NextCopyDisplayNameTest, NumbersCopiesFromTheFreeNames) {
  struct Case {
    const char* name;
    std::vector<std::string> inUse;
    // Used when the name is blank after trimming. It is trimmed as well, and if it is blank too
    // the word "Item" stands in.
    const char* fallback;
    const char* expected;
  };
  // For example "Intro copy 7" tries 8, finds it in use and settles on 9, and "Intro copy 007"
  // reads as 7 and gives 8. The comparison with names in use is case-sensitive, so "intro copy"
  // does not block "Intro copy".
  const Case cases[] = {
      {"Intro", {}, "", "Intro copy"},
      {"Intro", {"Intro copy", "Intro copy 2"}, "", "Intro copy 3"},
      {"Intro", {"intro copy"}, "", "Intro copy"},
      {"Intro copy", {}, "", "Intro copy 2"},
      {"Intro copy 7", {"Intro copy 8"}, "", "Intro copy 9"},
      {"Intro copy 1", {}, "", "Intro copy 2"},
      {"Intro copy 007", {}, "", "Intro copy 8"},
      {"Intro copy 99999", {}, "", "Intro copy 100000"},
      {"Intro copy 0", {}, "", "Intro copy 0 copy"},
      {"Intro copy 100000", {}, "", "Intro copy 100000 copy"},
      {"Intro 5", {}, "", "Intro 5 copy"},
      {" \tIntro \n", {}, "", "Intro copy"},
      {"  ", {}, " Sequence ", "Sequence copy"},
      {"", {}, "", "Item copy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextCopyDisplayName(c.name, c.inUse, c.fallback), c.expected) << c.name;
  }
}

// seq-1 (unnamed) {cue-1 (1), cue-2 (2, made for evt-1)}, seq-2 "Lights" {cue-5 (5, made for an
// event elsewhere)}
// tc-1 "A" (0-100), regions rng-1 (20 s) and rng-2 (10 s), bound to the console
//   track-1 "Kick" (seq-1): evt-1 Goto cue-2, evt-2 waits for seq-1 #7, evt-3 Off
//   track-2 (seq-1): evt-4 Go cue-1
// tc-2 "A" (100-200), locked
//   track-3 (seq-2): evt-5 Goto cue-5
// tc-3 "Other" (200-300): track-4 (seq-1): evt-6 Goto cue-2
class DuplicationTest : public ::testing::Test {
 protected:
  DuplicationTest() {
    test::AddSequence(project_, "seq-1", {{"cue-1", 1}, {"cue-2", 2}}).cues[1].madeForEventId =
        "evt-1";
    Sequence& lights = test::AddSequence(project_, "seq-2", {{"cue-5", 5}});
    lights.name = "Lights";
    // This id belongs to no event in the show, so no copied event can ever match it and the copied
    // cue has to lose the link.
    lights.cues[0].madeForEventId = "evt-elsewhere";
    Timecode& a = test::AddTimecode(project_, "tc-1", 0, 100);
    a.name = "A";
    // The timecode, its first track and that track's first event each get a binding, so the tests
    // can check that copies at all three levels start without one.
    a.bindings.push_back({"ma", "timecode", "1"});
    // rng-1 starts at 20 and rng-2 at 10, so the order of adding differs from the order in time.
    test::AddRange(a, "rng-1", 20, 5);
    test::AddRange(a, "rng-2", 10, 5);
    TimecodeTrack& kick = test::AddTrack(a, "track-1", "seq-1");
    kick.name = "Kick";
    kick.bindings.push_back({"ma", "track", "1"});
    test::AddEvent(kick, "evt-1", 1, "Goto", "cue-2").bindings.push_back({"ma", "event", "1"});
    test::AddEvent(kick, "evt-2", 2).cue_target_hint = CueTargetHint{"seq-1", 7};
    test::AddEvent(kick, "evt-3", 3, "Off");
    test::AddEvent(test::AddTrack(a, "track-2", "seq-1"), "evt-4", 4, "Go", "cue-1");
    Timecode& b = test::AddTimecode(project_, "tc-2", 100, 200, EntityState::kLocked);
    // Sharing the name "A" with tc-1 makes the two copies compete for the same copy name.
    b.name = "A";
    test::AddEvent(test::AddTrack(b, "track-3", "seq-2"), "evt-5", 5, "Goto", "cue-5");
    Timecode& other = test::AddTimecode(project_, "tc-3", 200, 300);
    other.name = "Other";
    test::AddEvent(test::AddTrack(other, "track-4", "seq-1"), "evt-6", 6, "Goto", "cue-2");
    project_.next_generated_id = 100;
    // Done last so that the index knows the records above. A test that adds a sequence later gets
    // one the index has never seen.
    context_.emplace(project_, test::NumberedProductIds());
  }

  // Returns the first match, so "A" finds tc-1 and not tc-2. Throwing on a miss ends the test with
  // the name in the message. The reference points into the project and must not be kept across a
  // call that adds timecodes.
  const Timecode& TimecodeNamed(const std::string& name) const {
    for (const Timecode& timecode : project_.timecodes) {
      if (timecode.name == name) {
        return timecode;
      }
    }
    throw std::runtime_error("no timecode " + name);
  }

  const Sequence& SequenceNamed(const std::string& name) const {
    for (const Sequence& sequence : project_.sequences) {
      if (sequence.name == name) {
        return sequence;
      }
    }
    throw std::runtime_error("no sequence " + name);
  }

  ShowProject project_ = ShowProject::CreateEmpty();
  std::optional<ModelMutationContext> context_;
};

TEST_F(DuplicationTest, WithoutIdsNothingIsCopied) {
  // This source never yields an id, so each kind of duplication has to give up when it tries to
  // reserve identities.
  ModelMutationContext dry(project_, []() -> std::optional<std::string> { return std::nullopt; });
  project_.selection.SelectTimecodes({"tc-1"}, "tc-1", "tc-1");
  EXPECT_EQ(DuplicateSelectedTimecodes(project_, dry, project_.selection).status,
            "Couldn't reserve Timecode identities");
  project_.selection.SetSingle(SelectionEntityKind::kSequence, "seq-1");
  EXPECT_EQ(DuplicateSelectedSequences(project_, dry, project_.selection).status,
            "Couldn't reserve sequence identities");
  EXPECT_EQ(DuplicateSelectedTracks(project_, dry, project_.selection, {"track-1"}).status,
            "Couldn't reserve Track identities");
  // The refusals leave no partial copy behind: the counts are still those of the fixture.
  EXPECT_EQ(project_.timecodes.size(), 3u);
  EXPECT_EQ(project_.sequences.size(), 2u);
  EXPECT_EQ(project_.timecodes[0].tracks.size(), 2u);
}

TEST_F(DuplicationTest, SequencesOfOneNameGetDistinctCopyNames) {
  project_.sequences[1].name.clear();  // both now count as "Sequence"
  project_.selection.SelectTimecodes({"tc-1", "tc-2"}, "tc-1", "tc-1");
  ASSERT_TRUE(DuplicateSelectedTimecodes(project_, *context_, project_.selection).changed);
  ASSERT_EQ(project_.sequences.size(), 4u);
  // A name given out earlier in the same call must count as in use, or both copies would be called
  // "Sequence copy".
  EXPECT_EQ(project_.sequences[2].name, "Sequence copy");
  EXPECT_EQ(project_.sequences[3].name, "Sequence copy 2");
}

TEST_F(DuplicationTest, TimecodesShareOneCopyOfEachSequenceAndFireTheCopiedCues) {
  project_.selection.SelectTimecodes({"tc-2", "tc-1"}, "tc-1", "tc-1");
  const TimecodeDuplicateResult result =
      DuplicateSelectedTimecodes(project_, *context_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  ASSERT_EQ(result.status, "Duplicated selected timecodes");
  EXPECT_TRUE(result.changed);
  EXPECT_FALSE(result.failed);
  ASSERT_EQ(result.createdIds.size(), 2u);

  // Two originals and two copies. Although track-1 and track-2 both use seq-1, it is copied once
  // and their copies share the result.
  ASSERT_EQ(project_.sequences.size(), 4u);
  const Sequence& seqCopy = SequenceNamed("Sequence copy");
  const Sequence& lightsCopy = SequenceNamed("Lights copy");
  ASSERT_EQ(seqCopy.cues.size(), 2u);
  const Cue& cue1 = seqCopy.cues[0];
  const Cue& cue2 = seqCopy.cues[1];

  const Timecode& copyA = TimecodeNamed("A copy");
  // Both sources are called "A". The copy of tc-1 takes "A copy", so the next free name for the
  // copy of tc-2 is "A copy 2".
  const Timecode& copyB = TimecodeNamed("A copy 2");
  // The copy of tc-1 comes first, although the selection named tc-2 first.
  EXPECT_EQ(copyA.id, result.createdIds[0]);
  EXPECT_DOUBLE_EQ(copyA.offsetSeconds, 0);
  EXPECT_DOUBLE_EQ(copyA.endSeconds, 100);
  // A locked timecode can be copied, and its copy is locked as well.
  EXPECT_EQ(copyB.state, EntityState::kLocked);
  EXPECT_THAT(copyA.bindings, IsEmpty());
  ASSERT_EQ(copyA.ranges.size(), 2u);
  // The first region of the copy is the one starting at 10, which is rng-2's, so the regions
  // follow their start times.
  EXPECT_DOUBLE_EQ(copyA.ranges[0].startSeconds, 10);
  // rfind with position 0 can match at the very start only, which makes this a test for the prefix
  // "rng-".
  EXPECT_EQ(copyA.ranges[0].id.rfind("rng-", 0), 0u);
  EXPECT_NE(copyA.ranges[0].id, "rng-2");

  const TimecodeTrack& kick = copyA.tracks.at(0);
  EXPECT_EQ(kick.name, "Kick");
  EXPECT_EQ(kick.sequenceId, seqCopy.id);
  EXPECT_THAT(kick.bindings, IsEmpty());
  // evt-1 fired cue-2, so its copy must fire the copy of cue-2. Keeping the old id would leave the
  // event with a cue outside its track's new sequence.
  EXPECT_EQ(kick.events[0].cueId, cue2.id);
  EXPECT_THAT(kick.events[0].bindings, IsEmpty());
  ASSERT_TRUE(kick.events[1].cue_target_hint.has_value());
  // The hint is redirected too. Otherwise the copied evt-2 would go on waiting for a cue in the
  // original seq-1.
  EXPECT_EQ(kick.events[1].cue_target_hint->sequenceId, seqCopy.id);
  EXPECT_EQ(copyA.tracks.at(1).events[0].cueId, cue1.id);
  EXPECT_EQ(copyB.tracks.at(0).sequenceId, lightsCopy.id);
  EXPECT_EQ(copyB.tracks[0].events[0].cueId, lightsCopy.cues[0].id);

  // A made-for cue follows its event into the copy; one made for an uncopied event does not.
  EXPECT_EQ(cue2.madeForEventId, kick.events[0].id);
  EXPECT_EQ(lightsCopy.cues[0].madeForEventId, "");
  // The source cue keeps its own link: duplication adds a link to the copy and does not move the
  // old one.
  EXPECT_EQ(FindCue(project_, "cue-2")->madeForEventId, "evt-1");

  for (const Event& event : kick.events) {
    // Looking events up through the context shows that the copies are registered in the index and
    // not merely present in the show.
    EXPECT_NE(FindEvent(project_, *context_, event.id), nullptr);
  }
  EXPECT_NE(FindCue(project_, *context_, cue2.id), nullptr);
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kTimecode),
              UnorderedElementsAreArray(result.createdIds));
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kTimecode), copyA.id);
}

TEST_F(DuplicationTest, ACopiedEventKeepsNoCueOutsideItsTracksSequence) {
  // A sequence the index does not know is not copied: the copied track loses it, and its event
  // must not keep a cue of it.
  test::AddSequence(project_, "seq-late", {{"cue-late", 3}});
  // track-4 is bound to seq-late after the context was built, so the sequence exists in the show
  // but not in the index.
  FindTrack(project_, "track-4")->sequenceId = "seq-late";
  FindEvent(project_, "evt-6")->cueId = "cue-late";
  project_.selection.SelectTimecodes({"tc-3"}, "tc-3", "tc-3");
  const TimecodeDuplicateResult result =
      DuplicateSelectedTimecodes(project_, *context_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  ASSERT_EQ(result.status, "Duplicated timecode");
  const Timecode& copy = TimecodeNamed("Other copy");
  EXPECT_EQ(copy.tracks[0].sequenceId, "");
  EXPECT_EQ(copy.tracks[0].events[0].cueId, "");
}

// Whether a region already holds the last number. When it is free, the first copied region takes
// it before any copy is in the show.
class DuplicationAtTheLastNumberTest : public DuplicationTest,
                                       public ::testing::WithParamInterface<bool> {};

TEST_P(DuplicationAtTheLastNumberTest, CopiedRegionsGetDistinctFreshIds) {
  // The number is the largest an unsigned 64-bit integer can hold. In the held case rng-2 owns it,
  // so counting upwards cannot yield a free one.
  if (GetParam()) FindTimeRange(project_, "rng-2")->id = "rng-18446744073709551615";
  project_.next_generated_id = std::numeric_limits<std::uint64_t>::max();
  project_.selection.SelectTimecodes({"tc-1"}, "tc-1", "tc-1");
  const TimecodeDuplicateResult result =
      DuplicateSelectedTimecodes(project_, *context_, project_.selection);
  ASSERT_EQ(result.status, "Duplicated timecode");
  EXPECT_TRUE(CheckModelInvariants(project_));
  const Timecode& copy = project_.timecodes.back();
  ASSERT_EQ(copy.ranges.size(), 2u);
  EXPECT_NE(copy.ranges[0].id, copy.ranges[1].id);
  if (GetParam()) {
    // With the last number held, the copies get 7 and 8, the two lowest numbers that end no id
    // built by the fixture, where evt-6 is the highest.
    EXPECT_THAT((std::vector<std::string>{copy.ranges[0].id, copy.ranges[1].id}),
                UnorderedElementsAreArray({"rng-7", "rng-8"}));
  }
}

INSTANTIATE_TEST_SUITE_P(HeldOrFree, DuplicationAtTheLastNumberTest, ::testing::Bool());

TEST_F(DuplicationTest, SequencesAreCopiedWithFreshCuesThatNoEventUses) {
  test::AddSequence(project_, "seq-late");  // unknown to the index
  project_.selection.SetSelection(SelectionEntityKind::kSequence,
                                  {"seq-1", "seq-2", "seq-late", "seq-gone"}, "seq-1", "seq-1");
  project_.selection.SetSingle(SelectionEntityKind::kCue, "cue-1");
  const SequenceDuplicateResult result =
      DuplicateSelectedSequences(project_, *context_, project_.selection);
  ASSERT_TRUE(CheckModelInvariants(project_));
  EXPECT_EQ(result.status, "Duplicated selected sequences");
  // seq-late is in the show but unknown to the index, so it is reported as skipped. seq-gone is in
  // neither and is left out of the report.
  EXPECT_THAT(result.skippedIds, ElementsAre("seq-late"));
  EXPECT_EQ(result.firstError, "Selected sequence no longer exists");
  const Sequence& copy = SequenceNamed("Sequence copy");
  // No event is copied here, so a kept link would make two cues claim evt-1. The cue number, by
  // contrast, is carried over.
  EXPECT_EQ(copy.cues[1].madeForEventId, "");
  EXPECT_EQ(copy.cues[1].number, 2);
  EXPECT_EQ(SequenceNamed("Lights copy").cues.size(), 1u);
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kCue), IsEmpty());
  // seq-1 was the primary source, so its copy becomes the primary of the new selection.
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kSequence), copy.id);

  SelectionModel none;
  EXPECT_EQ(DuplicateSelectedSequences(project_, *context_, none).status,
            "Select a Sequence to duplicate");
}

TEST_F(DuplicationTest, TracksAreCopiedBesideTheirSourcesOnce) {
  FindTrack(project_, "track-2")->name = " Pad ";
  const std::string before = test::SnapshotModel(project_);
  const TrackDuplicateResult refused =
      DuplicateSelectedTracks(project_, *context_, project_.selection, {"track-3", "track-gone"});
  // track-3 lies in the locked tc-2 and track-gone does not exist. Both are skipped, and the first
  // reason met becomes the status.
  EXPECT_EQ(refused.status, "Owning timecode is locked or disabled");
  EXPECT_THAT(refused.skippedIds, ElementsAre("track-3", "track-gone"));
  // An empty list gives an empty status, not a prompt to select something.
  EXPECT_EQ(DuplicateSelectedTracks(project_, *context_, project_.selection, {}).status, "");
  EXPECT_EQ(test::SnapshotModel(project_), before);

  const TrackDuplicateResult result = DuplicateSelectedTracks(
      project_, *context_, project_.selection, {"track-1", "track-2", "track-1"});
  ASSERT_TRUE(CheckModelInvariants(project_));
  EXPECT_EQ(result.status, "Duplicated selected tracks");
  ASSERT_EQ(result.createdIds.size(), 2u);
  const Timecode& timecode = project_.timecodes[0];
  ASSERT_EQ(timecode.tracks.size(), 4u);
  // The copies stand after both existing tracks, in the order of their sources, and the repeated
  // track-1 gives one copy.
  const TimecodeTrack& kickCopy = timecode.tracks[2];
  EXPECT_EQ(kickCopy.name, "Kick Copy");
  // Track copies follow another naming rule than timecodes and sequences: the suffix has a capital
  // and the name is not trimmed, so " Pad " ends up with two spaces before "Copy".
  EXPECT_EQ(timecode.tracks[3].name, " Pad  Copy");
  // The copied track shares its source's sequence, so cue ids and hints stay valid without being
  // redirected.
  EXPECT_EQ(kickCopy.sequenceId, "seq-1");
  EXPECT_EQ(kickCopy.events[0].cueId, "cue-2");
  EXPECT_TRUE(kickCopy.events[1].cue_target_hint.has_value());
  EXPECT_THAT(kickCopy.bindings, IsEmpty());
  EXPECT_THAT(kickCopy.events[0].bindings, IsEmpty());
  EXPECT_NE(kickCopy.color, timecode.tracks[0].color);
  EXPECT_EQ(result.primaryTrackId, kickCopy.id);
  EXPECT_EQ(timecode.rememberedTrackId, kickCopy.id);
  // Three events come from the copy of track-1 and one from the copy of track-2.
  EXPECT_EQ(project_.selection.SelectedIds(SelectionEntityKind::kEvent).size(), 4u);
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kEvent), kickCopy.events[0].id);
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kSequence), "seq-1");

  const TrackDuplicateResult again =
      DuplicateSelectedTracks(project_, *context_, project_.selection, {"track-1"});
  EXPECT_EQ(again.status, "Duplicated track");
  // "Kick Copy" is taken by the earlier copy, so the number 2 follows. The track is read through
  // project_ again because the call has added to the list that kickCopy refers into.
  EXPECT_EQ(project_.timecodes[0].tracks.back().name, "Kick Copy 2");
  FindTrack(project_, "track-4")->name.clear();
  DuplicateSelectedTracks(project_, *context_, project_.selection, {"track-4"});
  // A track without a name is copied as if it were called "Track".
  EXPECT_EQ(project_.timecodes[2].tracks.back().name, "Track Copy");
  EXPECT_THAT(project_.selection.SelectedIds(SelectionEntityKind::kEvent), testing::SizeIs(1));
}

TEST_F(DuplicationTest, AStopAfterTheFirstCopyIsReportedAsAFailure) {
  // The second source's timecode vanishes from the index while ids are drawn.
  ModelMutationContext* context = nullptr;
  auto ids = test::NumberedProductIds();
  // The first id drawn retires tc-3, and the check for a live record stops later draws from
  // retiring it twice. The pointer is set after construction, so no id may be drawn before then.
  ModelMutationContext broken(project_, [&]() {
    if (const ProductIdentityRecord* record = context->Find("tc-3"); record && record->live) {
      context->MarkDeleted(project_, "tc-3", ProductObjectKind::kTimecode, "");
    }
    return ids();
  });
  context = &broken;
  project_.selection.SetSingle(SelectionEntityKind::kEvent, "evt-1");
  const TrackDuplicateResult result =
      DuplicateSelectedTracks(project_, broken, project_.selection, {"track-1", "track-4"});
  // track-1 was already copied when track-4 failed on its lost timecode. The first copy is kept,
  // so the result reports a change and a failure together.
  EXPECT_TRUE(result.changed);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.status, "Owning timecode no longer exists");
  // After the stop the selection does not move to the copy that was made; evt-1 stays the primary
  // event.
  EXPECT_EQ(project_.selection.PrimaryId(SelectionEntityKind::kEvent), "evt-1");
}

}  // namespace
}  // namespace vlt3
