// The ribbon's runtime state as the window builds it from the model, REAPER's transport and the
// functions REAPER offers.
#include <gtest/gtest.h>

#include <string>

#include "ribbon_window_fixture.h"

namespace vlt3 {
namespace {

class RibbonRuntimeStateTest : public test::RibbonWindowTest {};

// Track "tr-a" holds ev-a (1 s), ev-c (3 s) and ev-d (5 s, disabled); timecode "tc-b" is a second
// timecode.
ShowProject PillShow() {
  ShowProject show = test::CommandShow();
  TimecodeTrack& track = show.timecodes[0].tracks[0];
  // The new events start as copies of the track's first event, so they keep its fields except
  // those set here.
  Event later = track.events[0];
  later.id = "ev-c";
  later.positionSeconds = 3.0;
  later.cueId.clear();
  // Copied after the cue link is cleared, so ev-d refers to no cue either.
  Event disabled = later;
  disabled.id = "ev-d";
  disabled.positionSeconds = 5.0;
  disabled.state = EntityState::kDisabled;
  track.events.push_back(later);
  track.events.push_back(disabled);
  Timecode second;
  second.id = "tc-b";
  second.name = "Encore";
  // Appended last, because growing the list may move its timecodes and leave the track reference
  // dangling.
  show.timecodes.push_back(second);
  return show;
}

// The pill takes the latest enabled event at or before the reference time: at 4.0 that is ev-c at
// 3 s, and at 9.0 ev-d at 5 s is passed over for ev-c again. Before the first event it falls back
// to the earliest enabled one.
TEST_F(RibbonRuntimeStateTest, PillEventFollowsTheCursorOrThePlayPosition) {
  Open(PillShow());
  SelectTrack("tr-a");
  Project().cursor = 0.2;  // before the first event: the earliest enabled one
  EXPECT_EQ(window_->BuildRibbonRuntimeState().pillEventId, "ev-a");
  Project().cursor = 4.0;
  EXPECT_EQ(window_->BuildRibbonRuntimeState().pillEventId, "ev-c");
  Project().cursor = 9.0;  // ev-d is disabled
  EXPECT_EQ(window_->BuildRibbonRuntimeState().pillEventId, "ev-c");
  Project().playState = 1;
  // The cursor still stands at 9.0, so getting ev-a instead of ev-c shows that the play position
  // decides during playback.
  Project().playPosition = 1.5;
  EXPECT_EQ(window_->BuildRibbonRuntimeState().pillEventId, "ev-a");
  Project().playState = 0;

  // The transport is stopped again and the cursor unchanged, which gave ev-c before; the selected
  // event alone empties the pill.
  Model().selection.SetSingle(SelectionEntityKind::kEvent, "ev-c");
  EXPECT_EQ(window_->BuildRibbonRuntimeState().pillEventId, "");

  ShowProject dark = PillShow();
  // Without an enabled event even the fallback to the earliest one finds nothing.
  for (Event& event : dark.timecodes[0].tracks[0].events) event.state = EntityState::kDisabled;
  Open(dark);
  SelectTrack("tr-a");
  Project().cursor = 0.2;
  EXPECT_EQ(window_->BuildRibbonRuntimeState().pillEventId, "");
}

TEST_F(RibbonRuntimeStateTest, TimecodeAndStateFlagsFollowTheSelection) {
  ShowProject show = PillShow();
  show.timecodes[1].state = EntityState::kLocked;
  Open(show);
  SelectionModel& selection = Model().selection;
  selection.Clear(SelectionEntityKind::kTimecode);
  selection.Clear(SelectionEntityKind::kTrack);
  selection.Clear(SelectionEntityKind::kEvent);
  RibbonRuntimeState none = window_->BuildRibbonRuntimeState();
  // With nothing selected the flags must be false, although a plain test that all selected items
  // are locked would hold for an empty set.
  EXPECT_FALSE(none.allEventsLocked || none.allEventsDisabled || none.allTracksLocked ||
               none.allTracksDisabled || none.allTimecodesLocked || none.allTimecodesDisabled ||
               none.allMarkerRegionsLocked || none.allMarkerRegionsHidden);
  EXPECT_TRUE(none.canAddTimecode && none.canAddSequence);
  EXPECT_FALSE(none.canLockTimecodes || none.canDuplicateTimecodes);
  EXPECT_EQ(window_->BuildRibbonRuntimeState(), none);  // nothing changed, nothing differs

  selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
  selection.Add(SelectionEntityKind::kTimecode, "tc-b", false, false);
  // One locked timecode of two blocks neither duplicate nor delete, and it is not enough to set
  // the all-locked flag.
  RibbonRuntimeState mixed = window_->BuildRibbonRuntimeState();
  EXPECT_TRUE(mixed.canDuplicateTimecodes && mixed.canDeleteTimecodes);
  EXPECT_TRUE(mixed.canLockTimecodes && mixed.canDisableTimecodes);
  EXPECT_FALSE(mixed.allTimecodesLocked);

  // With just the locked timecode selected, duplicate and delete go, while lock and disable stay
  // on offer.
  selection.SetSingle(SelectionEntityKind::kTimecode, "tc-b");
  RibbonRuntimeState locked = window_->BuildRibbonRuntimeState();
  EXPECT_FALSE(locked.canDuplicateTimecodes || locked.canDeleteTimecodes);
  EXPECT_TRUE(locked.canLockTimecodes && locked.canDisableTimecodes && locked.allTimecodesLocked);

  show.timecodes[0].tracks[0].events[0].state = EntityState::kLocked;
  Open(show);
  Model().selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
  Model().selection.Add(SelectionEntityKind::kEvent, "gone", false,
                        false);  // names nothing: skipped
  RibbonRuntimeState event = window_->BuildRibbonRuntimeState();
  // This would be false if the missing id counted as an unlocked event.
  EXPECT_TRUE(event.allEventsLocked);
  EXPECT_FALSE(event.allEventsDisabled);

  // The cues' add needs the effective primary sequence to exist.
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
  EXPECT_TRUE(window_->BuildRibbonRuntimeState().canAddCue);
  Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-gone");
  EXPECT_FALSE(window_->BuildRibbonRuntimeState().canAddCue);
}

TEST_F(RibbonRuntimeStateTest, MarkerFlagsWithoutReapersMarkerFunctions) {
  ShowProject show = PillShow();
  NativeMarkerRegion region;
  region.id = "nm-region";
  region.guid = "{00000000-0000-0000-0000-0000000000A1}";
  region.kind = NativeMarkerRegionKind::kRegion;
  region.startSeconds = 0.5;
  region.endSeconds = 4.0;
  NativeMarkerRegion marker = region;
  marker.id = "nm-marker";
  marker.guid = "{00000000-0000-0000-0000-0000000000A2}";
  marker.kind = NativeMarkerRegionKind::kMarker;
  marker.endSeconds = marker.startSeconds;
  show.native_marker_regions = {region, marker};
  OpenWithout(show, {"GetNumRegionsOrMarkers"});
  // Stops here if the marker did not load, as the false flags below could then pass for lack of a
  // selected object.
  ASSERT_NE(FindNativeMarkerRegion(Model(), "nm-marker"), nullptr);
  Model().selection.SetSingle(SelectionEntityKind::kNativeMarkerRegion, "nm-marker");
  RibbonRuntimeState state = window_->BuildRibbonRuntimeState();
  EXPECT_TRUE(state.canLockMarkerRegions);
  // Losing the REAPER function takes disabling away but leaves locking.
  EXPECT_FALSE(state.canDisableMarkerRegions);
  EXPECT_FALSE(state.canSelectEventsInRegions);  // a marker never does
  Model().selection.Add(SelectionEntityKind::kNativeMarkerRegion, "nm-region", false, false);
  // One region in a mixed selection is enough; its span from 0.5 to 4.0 s covers ev-a and ev-c.
  EXPECT_TRUE(window_->BuildRibbonRuntimeState().canSelectEventsInRegions);
  FindNativeMarkerRegion(Model(), "nm-region")->hidden = true;
  // The hidden region no longer counts, and the marker still selected does not stand in for it.
  EXPECT_FALSE(window_->BuildRibbonRuntimeState().canSelectEventsInRegions);
  // Two selected tracks keep events at markers off.
  Model().selection.SetSingle(SelectionEntityKind::kTrack, "tr-a");
  Model().selection.Add(SelectionEntityKind::kTrack, "tr-b", false, false);
  EXPECT_FALSE(window_->BuildRibbonRuntimeState().canAddEventsAtMarkers);
}

}  // namespace
}  // namespace vlt3
