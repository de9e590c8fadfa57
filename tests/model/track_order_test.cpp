#include "model/track_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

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
  project.selection.SetSingle(SelectionEntityKind::kEvent, "evt-A");
  project.selection.SetSingle(SelectionEntityKind::kRegion, "rng-1");

  const TrackReorderResult result =
      MoveSelectedTracks(project, {"C", "B"}, TrackMoveDirection::kDown);
  EXPECT_THAT(result.trackIds, ElementsAre("B", "C"));
  EXPECT_EQ(result.primaryTrackId, "B");
  const SelectionModel& selection = project.selection;
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kTrack), (SelectionIdSet{"B", "C"}));
  EXPECT_EQ(selection.PrimaryId(SelectionEntityKind::kTrack), "B");
  EXPECT_EQ(selection.AnchorId(SelectionEntityKind::kTrack), "B");
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kRegion).empty());
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kTimecode), SelectionIdSet{"tc-1"});
  EXPECT_EQ(project.timecodes[0].rememberedTrackId, "B");
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kSequence), SelectionIdSet{"seq-b"});
  // The tracks keep their events.
  EXPECT_EQ(project.timecodes[0].tracks[2].events[0].id, "evt-B");
}

TEST(TrackOrderTest, TracksMoveWithinTheirOwnTimecodes) {
  ShowProject project = BuildProject({"A", "B"});
  Timecode& second = AddTimecode(project, "tc-2", 0, 100);
  AddTrack(second, "X");
  AddTrack(second, "Y");
  AddTrack(AddTimecode(project, "tc-3", 0, 100), "Solo");

  TrackReorderResult result = MoveSelectedTracks(project, {"Y", "B"}, TrackMoveDirection::kUp);
  EXPECT_TRUE(result.changed);
  EXPECT_THAT(TrackOrder(project.timecodes[0]), ElementsAre("B", "A"));
  EXPECT_THAT(TrackOrder(project.timecodes[1]), ElementsAre("Y", "X"));
  EXPECT_THAT(result.trackIds, ElementsAre("B", "Y"));

  result = MoveSelectedTracks(project, {"Solo"}, TrackMoveDirection::kDown);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.status, "");
  EXPECT_EQ(result.primaryTrackId, "Solo");
}

TEST(TrackOrderTest, OneRefusedTrackStopsTheWholeMove) {
  ShowProject project = BuildProject({"A", "B", "C", "D"});
  project.timecodes[0].tracks[3].state = EntityState::kLocked;
  project.selection.SetSingle(SelectionEntityKind::kTrack, "A");

  TrackReorderResult result = MoveSelectedTracks(project, {"C", "D"}, TrackMoveDirection::kUp);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(result.status, "Track is locked or disabled");
  EXPECT_THAT(result.skippedIds, ElementsAre("D"));
  EXPECT_THAT(TrackOrder(project.timecodes[0]), ElementsAre("A", "B", "C", "D"));
  EXPECT_EQ(project.selection.SelectedIds(SelectionEntityKind::kTrack), SelectionIdSet{"A"});

  result = MoveSelectedTracks(project, {"gone", "B", "gone"}, TrackMoveDirection::kUp);
  EXPECT_FALSE(result.changed);
  EXPECT_THAT(result.skippedIds, ElementsAre("gone", "gone"));
  EXPECT_EQ(result.status, "Selected track no longer exists");
  EXPECT_THAT(TrackOrder(project.timecodes[0]), ElementsAre("A", "B", "C", "D"));

  result = MoveSelectedTracks(project, {"gone"}, TrackMoveDirection::kUp);
  EXPECT_EQ(result.status, "Selected track no longer exists");
  EXPECT_EQ(MoveSelectedTracks(project, {}, TrackMoveDirection::kUp).status, "");
}

}  // namespace
}  // namespace vlt3
