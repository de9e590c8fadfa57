/*
 * Checks moving selected tracks one place up or down inside their timecodes. Hand-written cases
 * fix the resulting order, the status text, the new selection and the refusal of a whole move. A
 * second, simpler implementation of the same rule then serves as the reference: random projects
 * are copied, both versions run on the same request, and order, change flag, status and skipped
 * ids must agree.
 */
#include "model/track_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Only track B gets a sequence, so a test can tell whether the selected sequence follows the
// primary track. Each event is named after its track, which shows whether content travels with it.
ShowProject BuildProject(const std::vector<std::string>& trackIds) {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq-b");
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  for (const std::string& id : trackIds) {
    TimecodeTrack& track = AddTrack(timecode, id, id == "B" ? "seq-b" : "");
    AddEvent(track, "evt-" + id, 1);
  }
  return project;
}

std::vector<std::string> TrackOrder(const Timecode& timecode) {
  std::vector<std::string> ids;
  for (const TimecodeTrack& track : timecode.tracks) {
    ids.push_back(track.id);
  }
  return ids;
}

TEST(TrackOrderTest, SelectedTracksMoveAsBlocks) {
  struct Case {
    const char* name;
    std::vector<std::string> selected;
    TrackMoveDirection direction;
    std::vector<std::string> order;
    bool changed;
    const char* status;
  };
  const auto up = TrackMoveDirection::kUp;
  const auto down = TrackMoveDirection::kDown;
  // A selected track passes an unselected neighbour but not another selected one. For A and C
  // moving down, C first swaps with D, giving A B D C, then A swaps with B, giving B A D C. For A
  // and C moving up, A is already at the top and only C moves. A block at the edge stays, which is
  // no error and gives no status.
  const std::vector<Case> cases = {
      {"block up", {"B", "C"}, up, {"B", "C", "A", "D"}, true, "Moved selected tracks up"},
      {"block down", {"B", "C"}, down, {"A", "D", "B", "C"}, true, "Moved selected tracks down"},
      {"block at the top", {"A", "B"}, up, {"A", "B", "C", "D"}, false, ""},
      {"block at the bottom", {"C", "D"}, down, {"A", "B", "C", "D"}, false, ""},
      {"gap closes up", {"A", "C"}, up, {"A", "C", "B", "D"}, true, "Moved selected tracks up"},
      {"two blocks down",
       {"A", "C"},
       down,
       {"B", "A", "D", "C"},
       true,
       "Moved selected tracks down"},
      {"repeated id moves once",
       {"C", "C"},
       up,
       {"A", "C", "B", "D"},
       true,
       "Moved selected tracks up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowProject project = BuildProject({"A", "B", "C", "D"});
    const TrackReorderResult result = MoveSelectedTracks(project, c.selected, c.direction);
    EXPECT_THAT(TrackOrder(project.timecodes[0]), ElementsAreArray(c.order));
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.skippedIds.empty());
  }
}

TEST(TrackOrderTest, MoveDownSelectsTheMovedTracks) {
  ShowProject project = BuildProject({"A", "B", "C", "D"});
  // An event and a region are selected beforehand to show that the move clears both.
  project.selection.SetSingle(SelectionEntityKind::kEvent, "evt-A");
  project.selection.SetSingle(SelectionEntityKind::kRegion, "rng-1");

  const TrackReorderResult result =
      MoveSelectedTracks(project, {"C", "B"}, TrackMoveDirection::kDown);
  // The request was C, B, but the result follows the order in the timecode. The first of these
  // becomes primary and anchor.
  EXPECT_THAT(result.trackIds, ElementsAre("B", "C"));
  EXPECT_EQ(result.primaryTrackId, "B");
  const SelectionModel& selection = project.selection;
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kTrack), (SelectionIdSet{"B", "C"}));
  EXPECT_EQ(selection.PrimaryId(SelectionEntityKind::kTrack), "B");
  EXPECT_EQ(selection.AnchorId(SelectionEntityKind::kTrack), "B");
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kRegion).empty());
  // The selection of timecode and sequence follows the moved tracks: tc-1 owns them, and seq-b
  // belongs to the primary track B.
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kTimecode), SelectionIdSet{"tc-1"});
  EXPECT_EQ(project.timecodes[0].rememberedTrackId, "B");
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kSequence), SelectionIdSet{"seq-b"});
  // The tracks keep their events.
  EXPECT_EQ(project.timecodes[0].tracks[2].events[0].id, "evt-B");
}

TEST(TrackOrderTest, TracksMoveWithinTheirOwnTimecodes) {
  ShowProject project = BuildProject({"A", "B"});
  Timecode& second = AddTimecode(project, "tc-2", 0, 100);
  // Both tracks are added before the next timecode, since adding one may invalidate this
  // reference.
  AddTrack(second, "X");
  AddTrack(second, "Y");
  AddTrack(AddTimecode(project, "tc-3", 0, 100), "Solo");

  TrackReorderResult result = MoveSelectedTracks(project, {"Y", "B"}, TrackMoveDirection::kUp);
  EXPECT_TRUE(result.changed);
  EXPECT_THAT(TrackOrder(project.timecodes[0]), ElementsAre("B", "A"));
  EXPECT_THAT(TrackOrder(project.timecodes[1]), ElementsAre("Y", "X"));
  // Results are listed in project order, by timecode and then by track, not in the order
  // requested.
  EXPECT_THAT(result.trackIds, ElementsAre("B", "Y"));

  result = MoveSelectedTracks(project, {"Solo"}, TrackMoveDirection::kDown);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.status, "");
  // The lone track cannot move, yet it is still reported as primary.
  EXPECT_EQ(result.primaryTrackId, "Solo");
}

TEST(TrackOrderTest, OneRefusedTrackStopsTheWholeMove) {
  ShowProject project = BuildProject({"A", "B", "C", "D"});
  project.timecodes[0].tracks[3].state = EntityState::kLocked;
  project.selection.SetSingle(SelectionEntityKind::kTrack, "A");

  // C alone could move up past B, but the locked D stops it as well. Only D is listed as skipped.
  TrackReorderResult result = MoveSelectedTracks(project, {"C", "D"}, TrackMoveDirection::kUp);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.status, "Track is locked or disabled");
  EXPECT_THAT(result.skippedIds, ElementsAre("D"));
  EXPECT_THAT(TrackOrder(project.timecodes[0]), ElementsAre("A", "B", "C", "D"));
  // A refused move also leaves the selection as it was.
  EXPECT_EQ(project.selection.SelectedIds(SelectionEntityKind::kTrack), SelectionIdSet{"A"});

  // B is valid but stays in place, and the missing id is listed once for each time it was
  // requested.
  result = MoveSelectedTracks(project, {"gone", "B", "gone"}, TrackMoveDirection::kUp);
  EXPECT_FALSE(result.changed);
  EXPECT_THAT(result.skippedIds, ElementsAre("gone", "gone"));
  EXPECT_EQ(result.status, "Selected track no longer exists");
  EXPECT_THAT(TrackOrder(project.timecodes[0]), ElementsAre("A", "B", "C", "D"));

  result = MoveSelectedTracks(project, {"gone"}, TrackMoveDirection::kUp);
  EXPECT_EQ(result.status, "Selected track no longer exists");
  // An empty request is silent, unlike one with only missing ids.
  EXPECT_EQ(MoveSelectedTracks(project, {}, TrackMoveDirection::kUp).status, "");
}

// The rule written out plainly: any missing or non-editable track stops everything; otherwise
// each timecode is scanned in the moving direction, swapping a selected track with an unselected
// neighbour ahead of it.
struct PlainMove {
  // Holds the parts of the result that the random test compares; the track order is read from the
  // project itself.
  std::vector<std::string> skippedIds;
  std::string status;
  bool changed = false;
};

// Reorders the given project in place, so the caller passes a copy. It works in three stages: sort
// out missing ids and repeats, refuse non-editable tracks, then swap.
PlainMove MovePlainly(ShowProject& project, const std::vector<std::string>& requested,
                      TrackMoveDirection direction) {
  PlainMove move;
  std::string firstError;
  std::vector<std::string> taking;
  for (const std::string& id : requested) {
    if (FindTrack(project, id) == nullptr) {
      move.skippedIds.push_back(id);
      firstError = "Selected track no longer exists";
    } else if (std::find(taking.begin(), taking.end(), id) == taking.end()) {
      taking.push_back(id);
    }
  }
  // Covers an empty request, whose status stays empty, and one with only missing ids.
  if (taking.empty()) {
    move.status = firstError;
    return move;
  }
  // This second pass runs after all missing ids are known, so these come first among the skipped
  // ids and their text takes precedence.
  for (const std::string& id : taking) {
    const Timecode& timecode = *FindTimecodeForTrack(project, id);
    // The state of the timecode is looked at before that of the track, so a locked track in a
    // locked timecode reports the timecode.
    const char* reason =
        timecode.state != EntityState::kNormal ? "Owning timecode is locked or disabled"
        : FindTrack(project, id)->state != EntityState::kNormal ? "Track is locked or disabled"
                                                                : nullptr;
    if (reason != nullptr) {
      move.skippedIds.push_back(id);
      firstError = firstError.empty() ? reason : firstError;
    }
  }
  if (!move.skippedIds.empty()) {
    move.status = firstError;
    return move;
  }
  const std::set<std::string> selected(taking.begin(), taking.end());
  for (Timecode& timecode : project.timecodes) {
    std::vector<TimecodeTrack>& tracks = timecode.tracks;
    // The cast comes before the subtraction: without it an empty timecode would wrap to a huge
    // unsigned number. With -1 or 0 the loop below does not run.
    const int last = static_cast<int>(tracks.size()) - 1;
    const bool up = direction == TrackMoveDirection::kUp;
    for (int step = 0; step < last; ++step) {
      // k is the lower track of a neighbouring pair. Going up, the pairs run from the top, k = 1
      // to last; going down, from the bottom, k = last to 1.
      const int k = up ? step + 1 : last - step;
      const int moving = up ? k : k - 1;
      const int other = up ? k - 1 : k;
      // Two selected neighbours are left alone, which keeps a block together. As the scan never
      // returns to a pair it has passed, a selected track moves at most one place.
      if (selected.contains(tracks[moving].id) && !selected.contains(tracks[other].id)) {
        std::swap(tracks[k], tracks[k - 1]);
        move.changed = true;
      }
    }
  }
  if (move.changed) {
    move.status = direction == TrackMoveDirection::kUp ? "Moved selected tracks up"
                                                       : "Moved selected tracks down";
  }
  return move;
}

TEST(TrackOrderTest, RandomMovesMatchThePlainRule) {
  // Three of five entries are normal, so tracks are mostly editable; indices 3 and 4 are the other
  // two states, picked directly for timecodes below.
  const EntityState states[] = {EntityState::kNormal, EntityState::kNormal, EntityState::kNormal,
                                EntityState::kLocked, EntityState::kDisabled};
  // The fixed seed gives the same rounds on every run, so a failing round number can be
  // reproduced.
  std::mt19937 random(17);
  // Gives 0 to n - 1 for a positive n. The plain remainder avoids the standard distributions,
  // whose results differ between library implementations.
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 3000; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    std::vector<std::string> ids = {"gone"};
    // The limit is drawn again at each check. The first timecode is certain because the limit is
    // at least 1, and the limit of 3 allows no fourth.
    for (int t = 0; t < 1 + pick(3); ++t) {
      Timecode& timecode = AddTimecode(project, test::NumberedId("tc-", t), 0, 100,
                                       pick(8) == 0 ? states[3 + pick(2)] : EntityState::kNormal);
      for (int k = pick(6); k > 0; --k) {
        // The list starts with the missing id, so its size gives numbers from 1 on that are unique
        // across all timecodes.
        ids.push_back(test::NumberedId("track-", static_cast<int>(ids.size())));
        AddTrack(timecode, ids.back(), {}, states[pick(5)]);
      }
    }
    std::vector<std::string> requested;
    // Zero to four ids, drawn with repeats and sometimes the missing one, so empty requests and
    // duplicates occur too.
    for (int k = pick(5); k > 0; --k) {
      requested.push_back(ids[pick(static_cast<int>(ids.size()))]);
    }
    const auto direction = pick(2) == 0 ? TrackMoveDirection::kUp : TrackMoveDirection::kDown;
    // Copied before either version runs, so both start from the same state.
    ShowProject expected = project;
    const PlainMove plain = MovePlainly(expected, requested, direction);

    SCOPED_TRACE(round);
    const TrackReorderResult result = MoveSelectedTracks(project, requested, direction);
    for (std::size_t t = 0; t < project.timecodes.size(); ++t) {
      ASSERT_EQ(TrackOrder(project.timecodes[t]), TrackOrder(expected.timecodes[t]));
    }
    ASSERT_EQ(result.changed, plain.changed);
    ASSERT_EQ(result.status, plain.status);
    ASSERT_EQ(result.skippedIds, plain.skippedIds);
  }
}

}  // namespace
}  // namespace vlt3
