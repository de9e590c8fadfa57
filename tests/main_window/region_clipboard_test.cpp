// The window's region clipboard end to end: regions of a timecode pasted as one model commit,
// REAPER markers and regions pasted as new REAPER items inside one REAPER-side commit, and a
// paste that fails part-way leaving neither REAPER items nor model changes behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipboard_fixture.h"

namespace vlt3 {
namespace {

using Kind = SelectionEntityKind;

// ClipboardShow with "rg-1" (1 s to 3 s, holding ev-a and ev-b) and a disabled "rg-2" at 5 s.
ShowProject RegionShow() {
  ShowProject show = test::ClipboardShow();
  TimeRange first;
  first.id = "rg-1";
  first.name = "Intro";
  first.startSeconds = 1.0;
  first.durationSeconds = 2.0;
  first.color = 0x336699;
  TimeRange second;
  second.id = "rg-2";
  second.name = "Break";
  second.startSeconds = 5.0;
  second.durationSeconds = 1.0;
  second.state = EntityState::kDisabled;
  // Replaces the ranges of the fixture's show, so after a paste of two the stored timecode holds
  // exactly four.
  show.timecodes[0].ranges = {first, second};
  return show;
}

class RegionClipboardTest : public test::ClipboardCommandsTest {
 protected:
  // A REAPER region from `start` to `end`, or a marker at `start`, added as the ribbon adds it;
  // its model id.
  std::string AddNative(double start, double end) {
    SetActiveTrack("tr-a");
    Project().cursor = start;
    // The end decides the kind: 10 to 14 is a region, while 16 to 16 has no length and becomes a
    // marker. For a marker the time selection is set to zero, so that no span is left over to be
    // used.
    const bool region = end > start;
    Project().selectionStart = region ? start : 0.0;
    Project().selectionEnd = region ? end : 0.0;
    EXPECT_TRUE(window_->AddNativeMarkerRegionFromCurrentTimeContext(
        region ? NativeMarkerRegionKind::kRegion : NativeMarkerRegionKind::kMarker,
        SelectionFocusedSurface::kMainTable))
        << Status();
    Project().selectionStart = Project().selectionEnd = 0.0;
    // The add leaves its new item as the primary selection, and the id is taken from there.
    return Model().selection.EffectivePrimaryId(Kind::kNativeMarkerRegion);
  }
  void SetNativeState(const std::string& id, const char* option) {
    // The item is selected first and the state then applied by id. This replaces the current
    // marker selection, so tests select again before they copy.
    Select(Kind::kNativeMarkerRegion, {id});
    ASSERT_TRUE(window_->ApplyNativeMarkerRegionStateSelection(id, option));
  }
  // The model's native records that are not among `known`.
  std::vector<const NativeMarkerRegion*> NewNative(const std::vector<std::string>& known) {
    // The pointers lead into the model's own list, so they hold only until a record is added or
    // removed; use them before the next paste.
    std::vector<const NativeMarkerRegion*> found;
    for (const NativeMarkerRegion& record : Model().native_marker_regions) {
      if (std::find(known.begin(), known.end(), record.id) == known.end()) {
        found.push_back(&record);
      }
    }
    return found;
  }
};

TEST_F(RegionClipboardTest, TimecodeRegionsPasteAsOneModelCommit) {
  Open(RegionShow());
  // Cleared so that no selected event can join the copy and the status counts regions alone.
  SelectEvents({});
  Select(Kind::kRegion, {"rg-1", "rg-2"});
  ASSERT_TRUE(window_->CopySelectedRegionsToClipboard(false));
  EXPECT_EQ(Status(), "Copied 2 marker/region items");
  EXPECT_TRUE(window_->EventClipboard().empty());
  // The event copy hands over to the region copy while regions are selected.
  SelectEvents({"ev-c"});
  // The clipboard takes the one selected event, ev-c, and not ev-a and ev-b that lie inside rg-1.
  // Hence "1 event(s)".
  ASSERT_TRUE(window_->CopySelectedEventsToClipboard());
  EXPECT_EQ(Status(), "Copied 2 marker/region item(s) with 1 event(s)");
  SelectEvents({});

  // Copied again because the clipboard now holds regions with an event, and the paste below is
  // meant to be regions alone.
  ASSERT_TRUE(window_->CopySelectedRegionsToClipboard(false));
  Model().selection.SetSingle(Kind::kTimecode, "tc-a");
  Project().cursor = 20.0;
  const std::size_t points = UndoPoints();
  ASSERT_TRUE(window_->PasteRegionsFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Pasted 2 region(s)");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Paste Regions");
  // Read back from the project, not from the live model, so the test shows that the pasted regions
  // were really committed.
  const ShowProject stored = StoredModel();
  const std::vector<TimeRange>& ranges = stored.timecodes[0].ranges;
  ASSERT_EQ(ranges.size(), 4u);
  std::vector<std::tuple<double, double, std::string, EntityState>> pasted;
  for (const TimeRange& range : ranges) {
    if (range.id != "rg-1" && range.id != "rg-2") {
      pasted.emplace_back(range.startSeconds, range.durationSeconds, range.name, range.state);
    }
  }
  // The earliest copied start lands on the cursor and the others keep their distance: 1.0 goes to
  // 20.0, and 5.0 to 20.0 + (5.0 - 1.0) = 24.0. Length, name and the disabled state come along.
  EXPECT_EQ(pasted, (std::vector<std::tuple<double, double, std::string, EntityState>>{
                        {20.0, 2.0, "Intro", EntityState::kNormal},
                        {24.0, 1.0, "Break", EntityState::kDisabled}}));
  EXPECT_EQ(Model().selection.SelectedIds(Kind::kRegion).size(), 2u);

  // With the events inside: each once, though ev-a is also selected.
  Select(Kind::kRegion, {"rg-1"});
  SelectEvents({"ev-a"});
  // With true the events inside the region are taken too. ev-a is both inside and selected; it is
  // counted once, which with ev-b makes two.
  ASSERT_TRUE(window_->CopySelectedRegionsToClipboard(true));
  EXPECT_EQ(Status(), "Copied 1 marker/region item(s) with 2 event(s)");
  SetActiveTrack("tr-b");
  Project().cursor = 40.0;
  ASSERT_TRUE(window_->PasteRegionsFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Pasted 1 region(s) with 2 event(s)");
  // The events go to the active track, not to the one they were copied from. They keep their place
  // in the region: ev-a sits at its start and lands on 40.0, and ev-b follows one second later.
  EXPECT_EQ(EventsOf(Model(), "tr-b"),
            (std::vector<std::pair<double, std::string>>{{2.0, "Go"}, {40.0, "Go"}, {41.0, "Go"}}));

  // A locked target track refuses a paste with events.
  Model().timecodes[0].tracks[1].state = EntityState::kLocked;
  // The clipboard still holds the events from the copy above. Without events a target track would
  // not matter; with them a locked one stops the whole paste, regions included.
  EXPECT_FALSE(window_->PasteRegionsFromClipboard());
  EXPECT_EQ(Status(), "Select an editable target track before pasting regions with events");
}

TEST_F(RegionClipboardTest, ReaperItemsPasteAsNewItemsInOneReaperCommit) {
  ShowProject show = test::ClipboardShow();
  Event inside;
  inside.id = "ev-in";
  // At 11.0 the event lies within the region from 10.0 to 14.0 added below, so a copy with events
  // must pick it up although it is not selected.
  inside.positionSeconds = 11.0;
  inside.token = "Go";
  show.timecodes[0].tracks[1].events.push_back(inside);
  Open(show);
  const std::string region = AddNative(10.0, 14.0);
  const std::string marker = AddNative(16.0, 16.0);
  const std::vector<std::string> known = {region, marker};
  // Locked before the copy, so the test can see that the state travels to the pasted region.
  SetNativeState(region, "lock-disable.lock");
  ASSERT_EQ(FindNativeMarkerRegion(Model(), region)->state, EntityState::kLocked);

  Select(Kind::kNativeMarkerRegion, {region, marker});
  ASSERT_TRUE(window_->CopySelectedRegionsToClipboard(true));
  EXPECT_EQ(Status(), "Copied 2 marker/region item(s) with 1 event(s)");
  ASSERT_EQ(window_->RegionClipboard().regions.size(), 2u);
  // A marker is kept in the same clipboard list as a region, with a length of exactly zero.
  EXPECT_EQ(window_->RegionClipboard().regions[1].durationSeconds, 0.0);

  SetActiveTrack("tr-a");
  Project().cursor = 30.0;
  const std::size_t points = UndoPoints();
  const std::size_t items = Project().markers.size();
  // Taken before the paste together with the undo and item counts: two items and one event must
  // still give a single host undo point and a single snapshot in the window.
  const std::size_t snapshots = window_->UndoStack().size();
  ASSERT_TRUE(window_->PasteRegionsFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Pasted 2 marker/region item(s) with 1 event(s)");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Paste markers/regions");
  EXPECT_EQ(window_->UndoStack().size(), snapshots + 1);
  EXPECT_EQ(Project().markers.size(), items + 3) << "two items and the event's projection";
  const std::vector<const NativeMarkerRegion*> made = NewNative(known);
  ASSERT_EQ(made.size(), 2u);
  for (const NativeMarkerRegion* record : made) {
    const bool isRegion = record->kind == NativeMarkerRegionKind::kRegion;
    // The copy starts at 10.0 and the cursor is at 30.0, a shift of 20: the region becomes 30.0 to
    // 34.0, the marker goes from 16.0 to 36.0 and the event from 11.0 to 31.0.
    EXPECT_EQ(record->startSeconds, isRegion ? 30.0 : 36.0);
    EXPECT_EQ(record->endSeconds, isRegion ? 34.0 : 36.0);
    EXPECT_EQ(record->state, isRegion ? EntityState::kLocked : EntityState::kNormal);
    // A GUID ties the record to an item that REAPER really made; the stored copy is checked next,
    // as the record must outlast this session.
    EXPECT_FALSE(record->guid.empty());
    EXPECT_NE(FindNativeMarkerRegion(StoredModel(), record->id), nullptr);
  }
  EXPECT_EQ(EventsOf(Model(), "tr-a").back(), (std::pair<double, std::string>{31.0, "Go"}));
  EXPECT_EQ(Model().selection.SelectedIds(Kind::kNativeMarkerRegion).size(), 2u);

  // A hidden region is copied without its events and re-created hidden.
  SetNativeState(region, "lock-disable.disable");
  ASSERT_TRUE(FindNativeMarkerRegion(Model(), region)->hidden);
  SelectEvents({});
  Select(Kind::kNativeMarkerRegion, {region});
  ASSERT_TRUE(window_->CopySelectedRegionsToClipboard(true));
  // ev-in still lies inside this region and events were asked for, yet none is taken because the
  // region is hidden. The paste status then leaves out the part about events.
  EXPECT_EQ(Status(), "Copied 1 marker/region item(s) with 0 event(s)");
  Project().cursor = 50.0;
  ASSERT_TRUE(window_->PasteRegionsFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Pasted 1 marker/region item(s)");
  // The ids known by now include the earlier pastes, so the last check of this test counts what
  // the final paste made and nothing before it.
  std::vector<std::string> now;
  for (const NativeMarkerRegion& record : Model().native_marker_regions) {
    now.push_back(record.id);
  }
  const NativeMarkerRegion* hidden = nullptr;
  for (const NativeMarkerRegion& record : Model().native_marker_regions) {
    // The single copied item lands exactly on the cursor at 50.0, so its start is enough to find
    // it.
    if (record.startSeconds == 50.0) hidden = &record;
  }
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->hidden);

  // Timecode regions beside REAPER items are not pasted, and the status says so.
  Model().timecodes[0].ranges.push_back(TimeRange{"rg-x", "Extra", 2.0, 1.0});
  SelectEvents({});
  Select(Kind::kNativeMarkerRegion, {marker});
  // The two kinds have separate selections, so this one adds to the marker selected above. The
  // copy takes both, and the paste then creates the REAPER item and reports the timecode region as
  // left out.
  Select(Kind::kRegion, {"rg-x"});
  ASSERT_TRUE(window_->CopySelectedRegionsToClipboard(false));
  EXPECT_EQ(Status(), "Copied 2 marker/region items");
  Project().cursor = 60.0;
  ASSERT_TRUE(window_->PasteRegionsFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Pasted 1 marker/region item(s); 1 timecode region(s) not pasted");
  EXPECT_EQ(NewNative(now).size(), 1u);
}

TEST_F(RegionClipboardTest, ACreationFailingOnTheSecondOfThreeLeavesNothingBehind) {
  Open(test::ClipboardShow());
  // A region, a marker and another region. A braced list is evaluated from left to right, so the
  // items are added and listed in time order.
  const std::vector<std::string> ids = {AddNative(10.0, 12.0), AddNative(14.0, 14.0),
                                        AddNative(16.0, 18.0)};
  Select(Kind::kNativeMarkerRegion, ids);
  ASSERT_TRUE(window_->CopySelectedRegionsToClipboard(false));
  const std::size_t items = Project().markers.size();
  const std::size_t points = UndoPoints();
  // The stored text is kept whole, so the later comparison catches any change to the project's
  // state and not just a change in the number of records.
  const std::string stored = StoredText();
  const std::size_t records = Model().native_marker_regions.size();
  Project().cursor = 40.0;
  // One call succeeds and the next fails, so one item already exists in REAPER when the paste
  // breaks off and has to be taken out again.
  host_->FailCallAfter("AddProjectMarker2", 1);
  EXPECT_FALSE(window_->PasteRegionsFromClipboard());
  host_->ClearCallFault("AddProjectMarker2");
  EXPECT_EQ(Status(), "Native marker/region paste failed");
  // Back to the count before the paste: the item made by the first, successful call is gone as
  // well.
  EXPECT_EQ(Project().markers.size(), items);
  EXPECT_EQ(Model().native_marker_regions.size(), records);
  EXPECT_EQ(StoredText(), stored);
  EXPECT_NE(LastUndoLabel(), "VLT3: Paste markers/regions");
  // At most one undo point may remain from the failed attempt, and as checked above it must not
  // carry the paste label.
  EXPECT_LE(UndoPoints(), points + 1);
  // Compares ids and not just the count, so a record of the failed paste standing in for an old
  // one would be noticed.
  EXPECT_TRUE(NewNative(ids).empty());
}

}  // namespace
}  // namespace vlt3
