// Deleting regions of a timecode and REAPER markers and regions, and selecting the events inside
// REAPER regions, end to end; a REAPER delete that fails part-way keeps what it deleted and
// saves the model as REAPER then holds it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "clipboard_fixture.h"

namespace vlt3 {
namespace {

using Kind = SelectionEntityKind;

// The helpers bridge two ways of naming the same item: the model knows a marker or region by its
// id, REAPER by its GUID. The tests can so compare the model in memory, the saved model and
// REAPER's own list after a delete.
class RegionCommandsTest : public test::ClipboardCommandsTest {
 protected:
  // An end after the start makes a region from the time selection; otherwise the edit cursor alone
  // makes a marker, so 14.0 to 14.0 is a marker at 14 s. The returned id is read from the
  // selection, so this relies on the add command leaving the new item as the primary one.
  std::string AddNative(double start, double end) {
    SetActiveTrack("tr-a");
    Project().cursor = start;
    const bool region = end > start;
    Project().selectionStart = region ? start : 0.0;
    Project().selectionEnd = region ? end : 0.0;
    EXPECT_TRUE(window_->AddNativeMarkerRegionFromCurrentTimeContext(
        region ? NativeMarkerRegionKind::kRegion : NativeMarkerRegionKind::kMarker,
        SelectionFocusedSurface::kMainTable))
        << Status();
    // The time selection is emptied again so that it can't leak into the commands a test runs
    // next.
    Project().selectionStart = Project().selectionEnd = 0.0;
    return Model().selection.EffectivePrimaryId(Kind::kNativeMarkerRegion);
  }
  // The state command works on the selected items, so this changes the selection. Tests make their
  // own selection after calling it.
  void SetNativeState(const std::string& id, const char* option) {
    Select(Kind::kNativeMarkerRegion, {id});
    ASSERT_TRUE(window_->ApplyNativeMarkerRegionStateSelection(id, option));
  }
  // Goes from id to GUID through the model. When the model has no record, the GUID stays empty and
  // the comparison finds no match, so the answer speaks for REAPER only while the model still
  // holds the id.
  bool InReaper(const std::string& id) {
    const NativeMarkerRegion* record = FindNativeMarkerRegion(Model(), id);
    const std::string guid = record != nullptr ? record->guid : std::string();
    for (const host::HostMarker* marker : Project().markers) {
      if (host::FormatGuid(marker->guid) == guid) return true;
    }
    return false;
  }
  // Counts the REAPER markers and regions whose GUID no event binding carries. Markers that stand
  // for events are left out, so what remains are the items a test added with AddNative.
  std::size_t ReaperItemsNotProjected() {
    std::size_t count = 0;
    for (const host::HostMarker* marker : Project().markers) {
      const std::string guid = host::FormatGuid(marker->guid);
      bool projected = false;
      for (const Timecode& timecode : Model().timecodes) {
        for (const TimecodeTrack& track : timecode.tracks) {
          for (const Event& event : track.events) {
            for (const ExternalBinding& binding : event.bindings) {
              projected = projected || binding.value == guid;
            }
          }
        }
      }
      if (!projected) ++count;
    }
    return count;
  }
};

// ClipboardShow with "rg-1" (normal) and "rg-2" (disabled) in timecode "tc-a".
ShowProject TwoRegionShow() {
  // Assigning the list replaces any regions the fixture's show had, so counts such as one deleted
  // and one skipped rest on these two alone.
  ShowProject show = test::ClipboardShow();
  show.timecodes[0].ranges = {TimeRange{"rg-1", "Intro", 1.0, 2.0},
                              TimeRange{"rg-2", "Break", 5.0, 1.0, 0, EntityState::kDisabled}};
  return show;
}

// Items of both kinds are selected at once: a locked REAPER region, a free REAPER marker and the
// normal timecode region "rg-1".
TEST_F(RegionCommandsTest, ReaperRoadSkipsALockedItemAndWinsOverTimecodeRegions) {
  Open(TwoRegionShow());
  const std::string region = AddNative(10.0, 12.0);
  const std::string marker = AddNative(14.0, 14.0);
  SetNativeState(region, "lock-disable.lock");
  Select(Kind::kNativeMarkerRegion, {region, marker});
  Select(Kind::kRegion, {"rg-1"});
  // Passes when the delete is allowed: one unlocked item in the selection is enough.
  EXPECT_FALSE(window_->CanDeleteSelectedRegions() == false);
  // Taken after the setup, so the difference below counts the delete alone.
  const std::size_t points = UndoPoints();
  ASSERT_TRUE(window_->DeleteSelectedRegions()) << Status();
  EXPECT_EQ(Status(),
            "Deleted 1 marker/region item(s); skipped 1 locked, disabled or missing item(s)");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Delete marker/region");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(FindNativeMarkerRegion(Model(), marker), nullptr);
  // The saved model is checked beside the one in memory, since a delete that wasn't saved would
  // come back on the next load.
  EXPECT_EQ(FindNativeMarkerRegion(StoredModel(), marker), nullptr);
  EXPECT_NE(FindNativeMarkerRegion(Model(), region), nullptr);
  EXPECT_TRUE(InReaper(region));
  // Two items were added and the marker is gone, which leaves the locked region.
  EXPECT_EQ(ReaperItemsNotProjected(), 1u);
  EXPECT_NE(FindTimeRange(Model(), "rg-1"), nullptr) << "the REAPER road wins";
  // The deleted marker's id must leave the selection, while the skipped region stays selected.
  EXPECT_EQ(Model().selection.SelectedIds(Kind::kNativeMarkerRegion), SelectionIdSet({region}));

  // The locked REAPER region alone: its answer, not the timecode region's, decides.
  Select(Kind::kRegion, {"rg-1"});
  // "rg-1" is normal and could be deleted by itself, so a false answer shows that there is no
  // falling back to timecode regions while a REAPER region is selected.
  EXPECT_FALSE(window_->CanDeleteSelectedRegions());
  EXPECT_FALSE(window_->DeleteSelectedRegions());
  EXPECT_EQ(Status(), "Selected markers/regions are locked, disabled, or missing");
  // A refused delete must not add an undo point.
  EXPECT_EQ(UndoPoints(), points + 1);
}

TEST_F(RegionCommandsTest, TimecodeRoadDeletesNormalRegionsOnly) {
  Open(TwoRegionShow());
  // A selected REAPER item would take the delete for itself, as the test above shows, so that
  // selection is emptied first.
  Select(Kind::kNativeMarkerRegion, {});
  Select(Kind::kRegion, {"rg-1", "rg-2"});
  EXPECT_TRUE(window_->CanDeleteSelectedRegions());
  ASSERT_TRUE(window_->DeleteSelectedRegions()) << Status();
  EXPECT_EQ(Status(), "Deleted 1 region(s); skipped 1 locked/disabled region(s)");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Delete Regions");
  EXPECT_EQ(FindTimeRange(StoredModel(), "rg-1"), nullptr);
  EXPECT_NE(FindTimeRange(StoredModel(), "rg-2"), nullptr);
  EXPECT_EQ(EventCount("tr-a"), 1u) << "the events inside stay";
  // A deleted id left in the selection would point at nothing.
  EXPECT_FALSE(Model().selection.Contains(Kind::kRegion, "rg-1"));

  // With the disabled region alone nothing can be deleted, so the command refuses instead of
  // reporting a skip. An empty selection has a message of its own.
  Select(Kind::kRegion, {"rg-2"});
  EXPECT_FALSE(window_->CanDeleteSelectedRegions());
  EXPECT_FALSE(window_->DeleteSelectedRegions());
  EXPECT_EQ(Status(), "Selected regions are locked or disabled");
  Select(Kind::kRegion, {});
  EXPECT_FALSE(window_->DeleteSelectedRegions());
  EXPECT_EQ(Status(), "Select one or more regions to delete");
}

TEST_F(RegionCommandsTest, ADeleteFailingOnTheSecondOfThreeKeepsTheFirstAndSavesWhatReaperHolds) {
  Open();
  const std::vector<std::string> ids = {AddNative(10.0, 12.0), AddNative(14.0, 14.0),
                                        AddNative(16.0, 18.0)};
  Select(Kind::kNativeMarkerRegion, ids);
  const std::size_t items = Project().markers.size();
  // One delete call goes through and the later ones fail, which gives the 1 deleted and 2 kept
  // expected below.
  host_->FailCallAfter("DeleteProjectMarkerByIndex", 1);
  // A partial delete still counts as success, because REAPER has already changed and the model
  // must be saved to match.
  ASSERT_TRUE(window_->DeleteSelectedRegions());
  host_->ClearCallFault("DeleteProjectMarkerByIndex");
  EXPECT_EQ(Status(), "Deleted 1 of 3 marker/region item(s); 2 could not be deleted");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Delete markers/regions");
  EXPECT_EQ(Project().markers.size(), items - 1);
  // The test doesn't fix which of the three items goes first. It asks that memory and the saved
  // model agree on each id, that REAPER holds the ones they keep, and that two are left.
  std::size_t left = 0;
  for (const std::string& id : ids) {
    const bool inModel = FindNativeMarkerRegion(Model(), id) != nullptr;
    EXPECT_EQ(inModel, FindNativeMarkerRegion(StoredModel(), id) != nullptr) << id;
    if (inModel) {
      EXPECT_TRUE(InReaper(id)) << id;
      ++left;
    }
  }
  EXPECT_EQ(left, 2u);
  EXPECT_EQ(ReaperItemsNotProjected(), 2u);
  // The model was saved to match what REAPER holds, so the next poll has no reason to load it
  // again.
  EXPECT_FALSE(ReloadsAtNextPoll());
}

TEST_F(RegionCommandsTest, SelectingTheEventsOfReaperRegions) {
  ShowProject show = test::ClipboardShow();
  // The events are spread so that simpler orders give the wrong primary: "ev-in-1" has the lowest
  // id and sits on the first track, but at 12.5 s it comes after the two at 11.0 s. Between those
  // two the id decides for "ev-in-2".
  for (const auto& [track, id, position] : std::vector<std::tuple<int, const char*, double>>{
           {1, "ev-in-2", 11.0}, {0, "ev-in-1", 12.5}, {2, "ev-in-3", 11.0}}) {
    Event event;
    event.id = id;
    event.positionSeconds = position;
    event.token = "Go";
    show.timecodes[0].tracks[static_cast<std::size_t>(track)].events.push_back(event);
  }
  Open(show);
  const std::string region = AddNative(10.0, 14.0);
  const std::string empty = AddNative(20.0, 22.0);
  const std::string marker = AddNative(30.0, 30.0);
  Select(Kind::kNativeMarkerRegion, {region});
  // Starts on another view, so that the switch to the events view below can be seen.
  window_->CenterContainer().SetActiveView(ui::TableView::kMarkersRegions);
  const std::size_t points = UndoPoints();
  ASSERT_TRUE(window_->SelectEventsOnlyForSelectedNativeRegions(true)) << Status();
  EXPECT_EQ(Status(), "Selected 3 events");
  EXPECT_EQ(GetSelectedEventIds(Model()), SelectionIdSet({"ev-in-1", "ev-in-2", "ev-in-3"}));
  EXPECT_EQ(Model().selection.PrimaryId(Kind::kEvent), "ev-in-2") << "earliest, then by id";
  // The events replace the regions as the selection, so a following command acts on the events
  // alone.
  EXPECT_TRUE(Model().selection.SelectedIds(Kind::kNativeMarkerRegion).empty());
  EXPECT_EQ(window_->CenterContainer().ActiveView(), ui::TableView::kEvents);
  EXPECT_EQ(UndoPoints(), points) << "only the selection changes";

  struct Case {
    std::set<std::string> ids;
    const char* status;
  };
  // Disabling the region that holds the three events separates the last messages: the enabled
  // region at 20 s is refused for being empty, this one for being disabled. Adding a marker to it
  // doesn't change the answer.
  SetNativeState(region, "lock-disable.disable");
  for (const Case& c : std::vector<Case>{
           {{}, "Select one or more regions"},
           {{marker}, "Markers contain no events"},
           {{empty}, "Selected regions contain no events"},
           {{region}, "Selected regions are disabled or contain no events"},
           {{region, marker}, "Selected regions are disabled or contain no events"}}) {
    SCOPED_TRACE(c.status);
    EXPECT_FALSE(window_->SelectEventsOnlyForNativeRegions(c.ids, false));
    EXPECT_EQ(Status(), c.status);
  }
}

}  // namespace
}  // namespace vlt3
