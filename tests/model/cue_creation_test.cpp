/*
 * Checks creating cues singly, with ids from outside or at planned numbers, and deleting them by
 * selection, by id or when unreferenced. The link between events and cues runs through the tests:
 * an event whose cue is deleted keeps a hint of sequence and number, and a cue created at that
 * number takes the event over. Both fixtures run their tests through the plain form and the form
 * with a ModelMutationContext, which also keeps deleted and refused ids reserved. A context is
 * built from the project, so tests edit cues directly before they construct it.
 */
#include "model/cue_creation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/cue_deletion.h"
#include "model/cue_listing.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

// seq-1 {cue-1 (1), cue-2 (2), cue-3 (3), cue-4 (4), cue-5 (5)}, seq-2 {cue-9 (9)}
// tc-1 with region rng-1; track-1 (seq-1): evt-1 and evt-2 "Go" cue-3, evt-3 "Go" hint #7
ShowProject CreationShow() {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1",
                    {{"cue-1", 1}, {"cue-2", 2}, {"cue-3", 3}, {"cue-4", 4}, {"cue-5", 5}});
  test::AddSequence(project, "seq-2", {{"cue-9", 9}});
  Timecode& timecode = test::AddTimecode(project, "tc-1", 0.0, 100.0);
  test::AddRange(timecode, "rng-1", 10.0, 5.0);
  TimecodeTrack& track = test::AddTrack(timecode, "track-1", "seq-1");
  test::AddEvent(track, "evt-1", 1.0, "Go", "cue-3");
  test::AddEvent(track, "evt-2", 2.0, "Go", "cue-3");
  // evt-3 has no cue; it waits for number 7 in seq-1, which is still free, so a cue created there
  // should take the event over.
  test::AddEvent(track, "evt-3", 3.0, "Go").cue_target_hint = CueTargetHint{"seq-1", 7.0};
  // Makes the first id generated without a context predictable: cue-50.
  project.next_generated_id = 50;
  return project;
}

class CueCreationTest : public ::testing::TestWithParam<bool> {
 protected:
  Cue* Create(std::string_view sequence, double number, const std::string& name) {
    Cue* cue = GetParam() ? CreateCue(project_, context_, sequence, number, name)
                          : CreateCue(project_, sequence, number, name);
    EXPECT_TRUE(test::CheckModelInvariants(project_));
    return cue;
  }
  ModelMutationResult CreateWithId(std::string_view sequence, std::string_view id, double number,
                                   const std::string& name) {
    ModelMutationResult result =
        GetParam() ? CreateCueWithId(project_, context_, sequence, id, number, name)
                   : CreateCueWithId(project_, sequence, id, number, name);
    EXPECT_TRUE(test::CheckModelInvariants(project_));
    return result;
  }

  ShowProject project_ = CreationShow();
  // Declared after project_ because members are initialised in this order and the context is built
  // from the project.
  ModelMutationContext context_{project_, test::NumberedProductIds()};
};

TEST_P(CueCreationTest, CreatesInNumberOrderAndBindsWaitingEvents) {
  EXPECT_EQ(Create("seq-1", 2.0004, ""), nullptr);  // clamps onto cue 2
  EXPECT_EQ(Create("seq-1", 0.0, ""), nullptr);
  EXPECT_EQ(Create("seq-404", 8.0, ""), nullptr);
  // 2.0006 rounds up to 2.001, which is free, and the cue goes between 2 and 3 and not at the end.
  Cue* cue = Create("seq-1", 2.0006, "");
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->number, 2.001);
  // The plain form's id is cue-50, from the show's counter; the context form takes its id from the
  // generator, with the fixed Product id length.
  EXPECT_EQ(cue->id.size(), GetParam() ? kProductIdLength : std::string("cue-50").size());
  EXPECT_EQ(test::CueNumbersOf(project_.sequences[0]), (std::vector<double>{1, 2, 2.001, 3, 4, 5}));

  // The pointer is replaced here: a creation adds to a vector, which may move the cues, so one
  // returned earlier must not be used after the next creation.
  cue = Create("seq-1", 7.0, "Cue 7");
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->name, "");  // the default name is not stored
  EXPECT_EQ(FindEvent(project_, "evt-3")->cueId, cue->id);
  EXPECT_FALSE(FindEvent(project_, "evt-3")->cue_target_hint.has_value());
  if (GetParam()) {
    EXPECT_EQ(FindCue(project_, context_, cue->id), cue);
    EXPECT_EQ(Create("seq-1", 8.0, "bad|name"), nullptr);
  }
}

TEST_P(CueCreationTest, OutsideIdsAreCheckedBeforeAnythingElse) {
  const std::string reserved = "Cue id collides with a reserved Product identity";
  // Ids are unique across kinds of object, not just among cues. The context form reports a clash
  // as a reserved identity, the plain form as an existing id.
  const std::string taken = GetParam() ? reserved : "Cue id already exists";
  struct Case {
    const char* name;
    std::string sequence;
    std::string id;
    double number;
    std::string cueName;
    std::string error;
  };
  const std::string form = "Cue id must be 1 to 64 bytes without control characters or '|'";
  // In the id cases the number 8 is free, so the id alone is at fault. The later cases use a new
  // Peer id each, since a refused creation in the context form keeps its id reserved. 5.0001
  // rounds to 5, which cue-5 holds, and 10000 is above the limit.
  const Case cases[] = {
      {"empty", "seq-1", "", 8, "", "Cue id is required"},
      {"too long", "seq-1", std::string(65, 'x'), 8, "", form},
      {"control character", "seq-1", "Peer\x01", 8, "", form},
      {"bar", "seq-1", "Peer|1", 8, "", form},
      {"a track's id", "seq-1", "track-1", 8, "", taken},
      {"a region's id", "seq-1", "rng-1", 8, "", taken},
      {"the project's id", "seq-1", "project-root", 8, "", taken},
      {"a cue of another sequence", "seq-1", "cue-9", 8, "", taken},
      {"a sequence's id", "seq-1", "seq-2", 8, "", taken},
      {"a timecode's id", "seq-1", "tc-1", 8, "", taken},
      {"an event's id", "seq-1", "evt-1", 8, "", taken},
      {"unknown sequence", "seq-404", "PeerCue1", 8, "", "Target Sequence was not found"},
      {"bad number", "seq-1", "PeerCue2", 10000, "",
       "Cue number must be between 0.001 and 9999.999"},
      {"bad name", "seq-1", "PeerCue3", 8, "a\tb",
       "Invalid name: use alphanumeric, allowed symbols, single line"},
      {"taken number", "seq-1", "PeerCue4", 5.0001, "",
       "Cue number already exists in this sequence"},
  };
  for (const Case& c : cases) {
    const ModelMutationResult result = CreateWithId(c.sequence, c.id, c.number, c.cueName);
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_FALSE(result.changed) << c.name;
  }
  EXPECT_EQ(project_.CountCues(), 6u);
  // 64 bytes is the longest id allowed, one less than the refused case above.
  const std::string longest(64, 'x');
  const ModelMutationResult result = CreateWithId("seq-1", longest, 7.0, "Cue 7");
  ASSERT_TRUE(result.changed) << result.error;
  const Cue* cue = FindCue(project_, longest);
  ASSERT_NE(cue, nullptr);
  // Unlike a cue from Create, this one keeps a name equal to its default and counts it as
  // authored.
  EXPECT_EQ(cue->name, "Cue 7");
  EXPECT_TRUE(IsCueNameAuthored(*cue));
  EXPECT_EQ(FindEvent(project_, "evt-3")->cueId, longest);
}

INSTANTIATE_TEST_SUITE_P(PlainAndContext, CueCreationTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Context" : "Plain"; });

// A repeated request with the same id, sequence and number reports neither a change nor an error,
// so a caller can send it twice and still have one new cue: six cues at the start, seven after
// both.
TEST(CueCreationContextTest, RepeatingACreationWithTheSameIdIsHarmless) {
  ShowProject project = CreationShow();
  ModelMutationContext context(project, test::NumberedProductIds());
  EXPECT_TRUE(CreateCueWithId(project, context, "seq-1", "PeerCue", 6.0, "").changed);
  const ModelMutationResult again = CreateCueWithId(project, context, "seq-1", "PeerCue", 6.0, "");
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.error, "");
  EXPECT_EQ(project.CountCues(), 7u);
  // A refused creation keeps the id reserved: it is never handed to another record.
  CreateCueWithId(project, context, "seq-1", "PeerLate", 6.0, "");
  // Number 6 already belongs to PeerCue, so PeerLate became no cue, yet its id is not free again.
  EXPECT_EQ(context.Classify("PeerLate", ProductObjectKind::kCue, "seq-1"),
            ProductIdentityClass::kReserved);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(CueCreationContextTest, AddAtPlannedNumbersSelectsTheCues) {
  ShowProject project = CreationShow();
  ModelMutationContext context(project, test::NumberedProductIds());
  SelectionModel& selection = project.selection;
  selection.SetSingle(SelectionEntityKind::kTrack, "track-1");
  selection.SetSingle(SelectionEntityKind::kRegion, "rng-1");
  selection.SetSingle(SelectionEntityKind::kEvent, "evt-1");

  // Number 2 exists, so cue-2 is selected and nothing is created; that is a success with changed
  // false, not a refusal.
  CueAddResult single = AddCueAtPlannedNumber(project, context, selection, "seq-1", 2.0);
  EXPECT_FALSE(single.changed);
  EXPECT_EQ(single.message, "Selected cue 2");
  EXPECT_EQ(single.cueId, "cue-2");
  EXPECT_EQ(selection.PrimaryId(SelectionEntityKind::kSequence), "seq-1");
  // Nothing of another kind stays selected for the next command to act on.
  for (const SelectionEntityKind kind :
       {SelectionEntityKind::kTrack, SelectionEntityKind::kRegion, SelectionEntityKind::kEvent}) {
    EXPECT_TRUE(selection.SelectedIds(kind).empty()) << static_cast<int>(kind);
  }
  single = AddCueAtPlannedNumber(project, context, selection, "seq-1", 7.25);
  EXPECT_TRUE(single.changed && single.created);
  EXPECT_EQ(single.message, "Added cue 7.25");
  EXPECT_EQ(selection.PrimaryId(SelectionEntityKind::kCue), single.cueId);
  EXPECT_EQ(project.sequences[0].rememberedCueId, single.cueId);
  EXPECT_EQ(AddCueAtPlannedNumber(project, context, selection, "seq-404", 1).message,
            "Select a Sequence first");
  EXPECT_EQ(AddCueAtPlannedNumber(project, context, selection, "seq-1", 0).message,
            "Cue number must be between 0.001 and 9999.999");

  // 5 is asked for twice but added once, and 9 is already there, so one cue is added and two are
  // selected.
  CueMultiAddResult multi =
      AddMultipleCuesAtPlannedNumbers(project, context, selection, "seq-2", {5, 5, 9});
  EXPECT_TRUE(multi.changed);
  EXPECT_EQ(multi.message, "Added cues");
  ASSERT_EQ(multi.addedCueIds.size(), 1u);
  EXPECT_EQ(multi.selectedCueIds, (std::vector<std::string>{multi.addedCueIds[0], "cue-9"}));
  EXPECT_EQ(selection.PrimaryId(SelectionEntityKind::kCue), multi.addedCueIds[0]);
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kCue).size(), 2u);
  EXPECT_EQ(FindCue(project, context, multi.addedCueIds[0])->number, 5.0);

  multi = AddMultipleCuesAtPlannedNumbers(project, context, selection, "seq-2", {9});
  EXPECT_FALSE(multi.changed);
  EXPECT_EQ(multi.message, "Selected existing cues");
  // One number out of range refuses the whole request: 6 is valid but is not added, and seq-2
  // still has two cues, 5 and 9.
  multi = AddMultipleCuesAtPlannedNumbers(project, context, selection, "seq-2", {6, 0});
  EXPECT_EQ(multi.message, "Cue number must be between 0.001 and 9999.999");
  EXPECT_EQ(project.sequences[1].cues.size(), 2u);
  EXPECT_EQ(AddMultipleCuesAtPlannedNumbers(project, context, selection, "seq-2", {}).message,
            "Choose cue numbers");
  EXPECT_EQ(AddMultipleCuesAtPlannedNumbers(project, context, selection, "seq-404", {1}).message,
            "Select a Sequence first");

  // Several new cues take over the events waiting for their numbers in one pass.
  multi = AddMultipleCuesAtPlannedNumbers(project, context, selection, "seq-1", {6, 7, 7.25});
  EXPECT_EQ(multi.addedCueIds.size(), 2u);  // 7.25 exists, 7 does not
  // The ids follow the requested numbers, so index 1 is the cue at 7, the number evt-3 waits for.
  EXPECT_EQ(FindEvent(project, "evt-3")->cueId, multi.addedCueIds[1]);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(CueCreationContextTest, WithoutIdsNoCueIsAdded) {
  ShowProject project = CreationShow();
  // This id source has nothing to give. Cue 2 exists and needs no id, but 6 does, so the request
  // fails as a whole and the existing cue is not selected either.
  ModelMutationContext dry(project, []() -> std::optional<std::string> { return std::nullopt; });
  const std::string before = test::SnapshotModel(project);
  const CueMultiAddResult result =
      AddMultipleCuesAtPlannedNumbers(project, dry, project.selection, "seq-1", {2, 6});
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.message, "Couldn't reserve Product ids");
  EXPECT_TRUE(result.selectedCueIds.empty());
  EXPECT_EQ(test::SnapshotModel(project), before);
}

class CueDeletionTest : public ::testing::TestWithParam<bool> {
 protected:
  CueDeleteResult DeleteSelected(std::string_view sequence) {
    CueDeleteResult result =
        GetParam() ? DeleteSelectedCues(project_, context_, project_.selection, sequence)
                   : DeleteSelectedCues(project_, project_.selection, sequence);
    EXPECT_TRUE(test::CheckModelInvariants(project_));
    return result;
  }
  void Select(SelectionIdSet ids) {
    project_.selection.SetSelection(SelectionEntityKind::kCue, std::move(ids), "", "");
  }

  ShowProject project_ = CreationShow();
  ModelMutationContext context_{project_, test::NumberedProductIds()};
};

// Deleting cue-3 detaches evt-1 and evt-2, which then wait for sequence seq-1 and number 3 instead
// of holding a cue id. A new cue at 3 takes them over although its id differs, because the match
// is by number.
TEST_P(CueDeletionTest, EventsKeepAHintAndComeBackWithTheNumber) {
  Select({"cue-3"});
  const CueDeleteResult result = DeleteSelected("seq-1");
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.message, "Deleted cue");
  EXPECT_EQ(result.deletedCueIds, (std::vector<std::string>{"cue-3"}));
  EXPECT_EQ(result.retargetedEventIds, (std::vector<std::string>{"evt-1", "evt-2"}));
  for (const char* id : {"evt-1", "evt-2"}) {
    const Event& event = *FindEvent(project_, id);
    EXPECT_EQ(event.cueId, "") << id;
    ASSERT_TRUE(event.cue_target_hint.has_value()) << id;
    EXPECT_EQ(event.cue_target_hint->sequenceId, "seq-1");
    EXPECT_EQ(event.cue_target_hint->cueNumber, 3.0);
  }
  // The context keeps the id of a deleted cue reserved, so that it is not given to another record.
  if (GetParam()) {
    EXPECT_EQ(context_.Classify("cue-3", ProductObjectKind::kCue, "seq-1"),
              ProductIdentityClass::kReserved);
  }

  const Cue* again = GetParam() ? CreateCue(project_, context_, "seq-1", 3.0, "")
                                : CreateCue(project_, "seq-1", 3.0, "");
  ASSERT_NE(again, nullptr);
  const std::string newId = again->id;
  for (const char* id : {"evt-1", "evt-2"}) {
    EXPECT_EQ(FindEvent(project_, id)->cueId, newId) << id;
    EXPECT_FALSE(FindEvent(project_, id)->cue_target_hint.has_value()) << id;
  }
  EXPECT_TRUE(test::CheckModelInvariants(project_));
}

TEST_P(CueDeletionTest, TheSelectionMovesToTheNextCue) {
  struct Case {
    SelectionIdSet selected;
    std::string next;  // empty: nothing left
  };
  // The choice goes by place: with 3 and 4 gone, 5 moves into the lowest freed place and is taken.
  // With 4 and 5 gone nothing follows, so the last cue left, 3, is taken.
  const Case cases[] = {
      {{"cue-3", "cue-4"}, "cue-5"},
      {{"cue-4", "cue-5"}, "cue-3"},
      {{"cue-1", "cue-2", "cue-3", "cue-4", "cue-5"}, ""},
  };
  for (const Case& c : cases) {
    project_ = CreationShow();
    // The old context was built from the show just replaced and has seen the previous case's
    // deletions, so it is rebuilt along with the project.
    context_ = ModelMutationContext(project_, test::NumberedProductIds());
    // cue-1 is not the expected answer in these cases, so the check below shows that the deletion
    // rewrote the field.
    project_.sequences[0].rememberedCueId = "cue-1";
    Select(c.selected);
    const CueDeleteResult result = DeleteSelected("seq-1");
    EXPECT_EQ(result.message, "Deleted selected cues");
    EXPECT_EQ(result.selectedCueId, c.next);
    EXPECT_EQ(project_.sequences[0].rememberedCueId, c.next);
    EXPECT_EQ(project_.selection.EffectivePrimaryId(SelectionEntityKind::kCue), c.next);
    EXPECT_EQ(project_.selection.EffectivePrimaryId(SelectionEntityKind::kSequence), "seq-1");
  }
}

TEST_P(CueDeletionTest, SkipsCuesOfOtherSequences) {
  // cue-9 belongs to seq-2 and does not stop cue-1 from being deleted. The context form mentions
  // no skipped cues in its message, so a caller finds them in skippedCueIds and firstRefusal.
  Select({"cue-1", "cue-9"});
  CueDeleteResult result = DeleteSelected("seq-1");
  EXPECT_EQ(result.skippedCueIds, (std::vector<std::string>{"cue-9"}));
  EXPECT_EQ(result.firstRefusal, "Selected cue is not in the active sequence");
  EXPECT_EQ(result.message,
            GetParam() ? "Deleted cue" : "Deleted 1 cue(s); skipped 1 unavailable cue(s)");

  // Here cue-9 is the last cue of seq-2. With the sequence left empty, the plain form switches to
  // the text without counts.
  Select({"cue-9", "cue-404"});
  result = DeleteSelected("seq-2");
  EXPECT_EQ(result.firstRefusal, "Selected cue no longer exists");
  EXPECT_EQ(result.message,
            GetParam() ? "Deleted cue" : "Deleted cue(s); some selected cues were unavailable");

  Select({"cue-2"});
  EXPECT_EQ(DeleteSelected("seq-2").message, "Select cue(s) to delete");
  EXPECT_EQ(DeleteSelected("").message, "Select a Sequence first");
}

INSTANTIATE_TEST_SUITE_P(PlainAndContext, CueDeletionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Context" : "Plain"; });

// Random selections over random shows, both forms: every event that fired a deleted cue waits
// for its sequence and number instead, nothing else changes, and the selection lands on the cue
// that took the lowest deleted place.
TEST(CueDeletionRandomTest, EventsWaitForTheNumbersOfTheDeletedCues) {
  std::mt19937 rng(20261218);
  const auto below = [&](unsigned n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 1500; ++round) {
    // Odd rounds use the context form, so each form gets 750 random shows.
    const bool withContext = round % 2 == 1;
    SCOPED_TRACE(testing::Message() << "round " << round);
    ShowProject project = ShowProject::CreateEmpty();
    std::vector<std::pair<std::string, double>> cues;
    for (int i = 0, n = below(7); i < n; ++i) {
      // Numbers crowd at both limits: i = 3 gives 9999.996 or 1.501. Different values of i give
      // different numbers, so no two cues clash.
      const double number = below(2) ? 9999.999 - i * 0.001 : 0.001 + i * 0.5;
      cues.emplace_back("c" + std::to_string(i), number);
    }
    // The ids do not follow the numbers, so the list is sorted by number here; the expected places
    // and ids below rely on that order.
    std::sort(cues.begin(), cues.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    test::AddSequence(project, "seq-1", cues);
    test::AddSequence(project, "seq-2", {{"other", 42.0}});
    Timecode& timecode = test::AddTimecode(project, "tc-1", 0.0, 100.0);
    // A locked or disabled track or event must still give up a deleted cue, otherwise it would
    // point to a cue that is gone.
    const EntityState states[] = {EntityState::kNormal, EntityState::kLocked,
                                  EntityState::kDisabled};
    for (int t = 0; t < 2; ++t) {
      TimecodeTrack& track = test::AddTrack(timecode, "track-" + std::to_string(t),
                                            t == 0 ? "seq-1" : "seq-2", states[below(3)]);
      for (int e = below(6); e > 0; --e) {
        std::string cueId = t == 1 ? "other" : "";
        // The empty check comes before the draw of an index, since below(0) would divide by zero.
        if (t == 0 && !cues.empty() && below(4) != 0) cueId = cues[below(cues.size())].first;
        Event& event = test::AddEvent(track, "evt-" + std::to_string(t) + std::to_string(e),
                                      e * 1.0, "Go", cueId, states[below(3)]);
        // The cues' numbers stay at or below 2.501 or near the upper limit, so no cue holds 7 and
        // these events keep waiting throughout.
        if (cueId.empty()) event.cue_target_hint = CueTargetHint{"seq-1", 7.0};
      }
    }
    SelectionIdSet selected;
    for (const auto& cue : cues) {
      if (below(2) == 0) selected.insert(cue.first);
    }
    // other is in seq-2, so it has to be skipped, and the events of track-1 that use it must stay
    // as they are.
    if (below(4) == 0) selected.insert("other");
    project.selection.SetSelection(SelectionEntityKind::kCue, selected, "", "");
    const ShowProject before = project;

    ModelMutationContext context(project, test::NumberedProductIds());
    const CueDeleteResult result =
        withContext ? DeleteSelectedCues(project, context, project.selection, "seq-1")
                    : DeleteSelectedCues(project, project.selection, "seq-1");
    EXPECT_TRUE(test::CheckModelInvariants(project));

    std::vector<std::string> deleted;
    std::vector<std::string> remaining;
    std::optional<std::size_t> lowest;
    for (std::size_t i = 0; i < cues.size(); ++i) {
      if (selected.contains(cues[i].first)) {
        deleted.push_back(cues[i].first);
        lowest = lowest.value_or(i);
      } else {
        remaining.push_back(cues[i].first);
      }
    }
    EXPECT_EQ(result.deletedCueIds, deleted);
    EXPECT_EQ(test::CueIdsOf(project.sequences[0]), remaining);
    // Reached also when other alone is selected: with no cue of seq-1 to delete, the request is
    // refused.
    if (deleted.empty()) {
      EXPECT_EQ(result.message, "Select cue(s) to delete");
      continue;
    }
    std::vector<std::string> retargeted;
    for (std::size_t t = 0; t < 2; ++t) {
      const std::vector<Event>& was = before.timecodes[0].tracks[t].events;
      const std::vector<Event>& now = project.timecodes[0].tracks[t].events;
      ASSERT_EQ(was.size(), now.size());
      for (std::size_t e = 0; e < was.size(); ++e) {
        const auto cue = std::find_if(cues.begin(), cues.end(),
                                      [&](const auto& c) { return c.first == was[e].cueId; });
        // The second condition covers other: it may be selected, yet is not among the cues of
        // seq-1, so its events stay untouched.
        if (!selected.contains(was[e].cueId) || cue == cues.end()) {
          EXPECT_EQ(now[e].cueId, was[e].cueId);
          EXPECT_EQ(now[e].cue_target_hint.has_value(), was[e].cue_target_hint.has_value());
          continue;
        }
        // Collected track by track and event by event, the order in which the result must list
        // them.
        retargeted.push_back(was[e].id);
        EXPECT_EQ(now[e].cueId, "");
        ASSERT_TRUE(now[e].cue_target_hint.has_value());
        EXPECT_EQ(now[e].cue_target_hint->sequenceId, "seq-1");
        EXPECT_EQ(now[e].cue_target_hint->cueNumber, cue->second);
      }
    }
    EXPECT_EQ(result.retargetedEventIds, retargeted);
    // After the deletion, the place of the lowest deleted cue holds the next cue left. Of five
    // cues with places 1 and 2 deleted, place 1 now holds the cue from place 3. With place 4
    // deleted, four remain and the minimum of 4 and 3 picks the last.
    const std::string expectedSelected =
        remaining.empty() ? std::string() : remaining[std::min(*lowest, remaining.size() - 1)];
    EXPECT_EQ(result.selectedCueId, expectedSelected);
    EXPECT_EQ(project.sequences[0].rememberedCueId, expectedSelected);
    EXPECT_EQ(project.selection.EffectivePrimaryId(SelectionEntityKind::kCue), expectedSelected);
    const bool skipped = selected.contains("other");
    EXPECT_EQ(result.skippedCueIds,
              skipped ? std::vector<std::string>{"other"} : std::vector<std::string>{});
    EXPECT_EQ(result.firstRefusal, skipped ? "Selected cue is not in the active sequence" : "");
    std::string message = deleted.size() == 1 ? "Deleted cue" : "Deleted selected cues";
    // The plain form alone mentions skips, and other is the one cue that can be skipped, hence the
    // fixed count.
    if (skipped && !withContext) {
      message = remaining.empty() ? "Deleted cue(s); some selected cues were unavailable"
                                  : "Deleted " + std::to_string(deleted.size()) +
                                        " cue(s); skipped 1 unavailable cue(s)";
    }
    EXPECT_EQ(result.message, message);
  }
}

// Deleting by id clears the selection and the remembered cue, where DeleteSelectedCues would move
// both to the next cue. The events get their hints all the same.
TEST(CueDeletionByIdTest, RetiresTheIdentityAndLeavesHints) {
  ShowProject project = CreationShow();
  ModelMutationContext context(project, test::NumberedProductIds());
  project.selection.SetSingle(SelectionEntityKind::kCue, "cue-3");
  project.sequences[0].rememberedCueId = "cue-3";
  const ModelMutationResult result = DeleteCueById(project, context, "cue-3");
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(project.selection.SelectedIds(SelectionEntityKind::kCue).empty());
  EXPECT_EQ(project.sequences[0].rememberedCueId, "");
  EXPECT_EQ(FindEvent(project, "evt-2")->cue_target_hint->cueNumber, 3.0);
  // cue-4 moved up a place when cue-3 was erased, so the context's lookup has to follow the move.
  EXPECT_EQ(FindCue(project, context, "cue-4"), FindCue(project, "cue-4"));
  EXPECT_EQ(DeleteCueById(project, context, "cue-3").error, "Target Cue was not found");
  EXPECT_EQ(DeleteCueById(project, context, "evt-1").error, "Target Cue was not found");
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(DeleteUnreferencedCuesTest, KeepsCuesThatCarryUserContent) {
  struct Case {
    const char* name;
    std::function<void(Cue&)> edit;
    bool kept;
  };
  // A cue is kept as soon as one value differs from the defaults. Cue 4 is the default name for
  // number 4 and does not count. A fade out of 0 does, since unset is -1, and so does a delay flag
  // without a changed value.
  const Case cases[] = {
      {"defaults", [](Cue&) {}, false},
      {"stored default name", [](Cue& cue) { cue.name = "Cue 4"; }, false},
      {"authored name", [](Cue& cue) { cue.name = "Intro"; }, true},
      {"follow trigger", [](Cue& cue) { cue.trigger = CueTrigger::kFollow; }, true},
      {"follow time", [](Cue& cue) { cue.followTime = 2.0; }, true},
      {"command", [](Cue& cue) { cue.command = "Go Exec 1"; }, true},
      {"notes", [](Cue& cue) { cue.notes = "keep"; }, true},
      {"fade", [](Cue& cue) { cue.fade = 2.0; }, true},
      {"fade out", [](Cue& cue) { cue.fadeOut = 0.0; }, true},
      {"delay", [](Cue& cue) { cue.authoredFields.insert("delay"); }, true},
      {"delay out", [](Cue& cue) { cue.delayOut = 1.5; }, true},
  };
  for (const bool withContext : {false, true}) {
    for (const Case& c : cases) {
      ShowProject project = CreationShow();
      c.edit(*FindCue(project, "cue-4"));
      project.selection.SetSingle(SelectionEntityKind::kCue, "cue-4");
      project.sequences[0].rememberedCueId = "cue-4";
      ModelMutationContext context(project, test::NumberedProductIds());
      // cue-3 is the target of evt-1 and evt-2, cue-4 has no event, and cue-404 does not exist and
      // must be passed over.
      const std::unordered_set<std::string> candidates = {"cue-3", "cue-4", "cue-404"};
      if (withContext) {
        DeleteUnreferencedCues(project, context, candidates);
      } else {
        DeleteUnreferencedCues(project, candidates);
      }
      EXPECT_NE(FindCue(project, "cue-3"), nullptr) << c.name;  // still targeted
      EXPECT_EQ(FindCue(project, "cue-4") != nullptr, c.kept) << c.name;
      EXPECT_EQ(project.selection.Contains(SelectionEntityKind::kCue, "cue-4"), c.kept) << c.name;
      // The remembered cue is emptied, not moved on to a neighbour.
      EXPECT_EQ(project.sequences[0].rememberedCueId.empty(), !c.kept) << c.name;
      if (withContext && !c.kept) {
        EXPECT_EQ(context.Classify("cue-4", ProductObjectKind::kCue, "seq-1"),
                  ProductIdentityClass::kReserved);
        EXPECT_EQ(FindCue(project, context, "cue-5"), FindCue(project, "cue-5"));
      }
      EXPECT_TRUE(test::CheckModelInvariants(project)) << c.name;
    }
  }
}

}  // namespace
}  // namespace vlt3
