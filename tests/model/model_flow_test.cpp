// One show taken through the native marker/region mirror and the selection rules, checking the
// model's invariants after every step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/native_mirror.h"
#include "model/show_fixture.h"
#include "model/visible_events.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using test::EventAt;
using test::ObservedMarker;
using test::ObservedRegion;

// tc-1 (0-8 s): trk-3 on seq-20 with evt-6 (cue 5) at 1, evt-7 ("Top") at 6 and evt-8
//   (disabled) at 7; trk-4 (locked) on seq-23 with evt-9 at 2; region mr-12 attached.
// tc-2 (20-40 s): trk-5 (disabled) on seq-23 with evt-10 at 1 and evt-11 (locked) at 3.
ShowProject BuildShow() {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq-20", {{"cue-21", 1.0}, {"cue-22", 5.0}});
  AddSequence(project, "seq-23", {{"cue-24", 1.0}});
  Timecode& first = AddTimecode(project, "tc-1", 0.0, 8.0);
  TimecodeTrack& main = AddTrack(first, "trk-3", "seq-20");
  AddEvent(main, "evt-6", 1.0, "Go", "cue-22");
  AddEvent(main, "evt-7", 6.0, "Top");
  AddEvent(main, "evt-8", 7.0, "Goto", {}, EntityState::kDisabled);
  AddEvent(AddTrack(first, "trk-4", "seq-23", EntityState::kLocked), "evt-9", 2.0);
  first.markerRegionMemberships.push_back({"mr-12"});
  Timecode& second = AddTimecode(project, "tc-2", 20.0, 40.0);
  TimecodeTrack& hidden = AddTrack(second, "trk-5", "seq-23", EntityState::kDisabled);
  AddEvent(hidden, "evt-10", 1.0);
  AddEvent(hidden, "evt-11", 3.0, "Goto", {}, EntityState::kLocked);

  NativeMarkerRegion existing = ObservedRegion("{G-EXIST}", 0.5, 1.5, "Intro");
  existing.id = "mr-12";
  existing.state = EntityState::kLocked;
  existing.carriedText = "carried";
  project.native_marker_regions.push_back(existing);
  project.next_generated_id = 30;
  return project;
}

TEST(ModelFlowTest, ReconcileSelectAndSanitize) {
  ShowProject project = BuildShow();
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // REAPER reports the known region renamed, two new regions and a marker.
  const std::vector<NativeMarkerRegion> observed = {
      ObservedRegion("{G-EXIST}", 0.5, 1.5, "Intro (edit)"), ObservedRegion("{G-R1}", 5.0, 10.0),
      ObservedRegion("{G-R2}", 12.0, 22.0), ObservedMarker("{G-M1}", 50.0)};
  const auto reconciled = ReconcileNativeMarkerRegions(project, observed);
  ASSERT_EQ(reconciled.error, "");
  EXPECT_TRUE(reconciled.changed);
  EXPECT_EQ(reconciled.skippedCount, 0u);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  std::vector<std::string> ids;
  for (const NativeMarkerRegion& entry : project.native_marker_regions) {
    ids.push_back(entry.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"mr-12", "mr-30", "mr-31", "mr-32"}));
  EXPECT_EQ(project.next_generated_id, 33u);
  EXPECT_EQ(project.native_marker_regions[0].name, "Intro (edit)");
  EXPECT_EQ(project.native_marker_regions[0].state, EntityState::kLocked);
  EXPECT_EQ(project.native_marker_regions[0].carriedText, "carried");

  const Timecode& first = project.timecodes[0];
  EXPECT_DOUBLE_EQ(first.offsetSeconds, 0.0);
  EXPECT_DOUBLE_EQ(first.endSeconds, 10.0);  // widened by the 5-10 s region
  const Timecode& second = project.timecodes[1];
  EXPECT_DOUBLE_EQ(second.offsetSeconds, 12.0);  // moved from 20 to cover the 12-22 s region
  EXPECT_DOUBLE_EQ(second.endSeconds, 40.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-10").positionSeconds, 9.0);  // absolute 21 stays
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-11").positionSeconds, 11.0);
  EXPECT_EQ(GetUnassignedNativeMarkerRegionIds(project), std::vector<std::string>{"mr-32"});

  EXPECT_EQ(EventAt(project, "evt-6").nativeRegionId, "mr-12");
  EXPECT_EQ(EventAt(project, "evt-7").nativeRegionId, "mr-30");
  EXPECT_EQ(EventAt(project, "evt-9").nativeRegionId, "");
  EXPECT_EQ(EventAt(project, "evt-10").nativeRegionId, "mr-31");
  EXPECT_EQ(EventAt(project, "evt-11").nativeRegionId, "");

  const ShowProject afterFirst = project;
  const auto again = ReconcileNativeMarkerRegions(project, observed);
  EXPECT_EQ(again.error, "");
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(project.next_generated_id, afterFirst.next_generated_id);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Selecting the "Top" event cascades to its track, timecode, sequence and the active cue 5.
  SelectSingleEvent(project, {"trk-3", "evt-7"});
  const SelectionModel& selection = project.selection;
  EXPECT_EQ(GetSelectedEventIds(project), SelectionIdSet{"evt-7"});
  EXPECT_EQ(GetActiveTrackId(project), "trk-3");
  EXPECT_EQ(GetActiveTimecodeId(project), "tc-1");
  EXPECT_EQ(GetActiveSequenceId(project), "seq-20");
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kCue), SelectionIdSet{"cue-22"});
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Records deleted by hand leave stale ids behind until the sanitiser runs.
  project.selection.SelectMarkerRegion("mr-32");
  project.native_marker_regions.pop_back();  // mr-32, attached to no timecode
  std::vector<Event>& events = project.timecodes[0].tracks[0].events;
  events.erase(events.begin() + 1);  // evt-7
  ASSERT_TRUE(test::CheckModelInvariants(project));
  SanitizeRuntimeState(project);
  EXPECT_TRUE(GetSelectedEventIds(project).empty());
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion).empty());
  EXPECT_EQ(GetActiveTrackId(project), "trk-3");
  EXPECT_EQ(GetActiveTimecodeId(project), "tc-1");
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kCue), SelectionIdSet{"cue-22"});
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

}  // namespace
}  // namespace vlt3
