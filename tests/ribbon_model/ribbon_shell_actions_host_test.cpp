// The two REAPER reads of the events view's add split, through the simulated host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reaper/reaper_host_fixture.h"
#include "ribbon_model/ribbon_shell_actions.h"
#include "ribbon_test_show.h"

namespace vlt3 {
namespace {

class RibbonAddSplitHostTest : public reaper::test::ReaperHostTest {
 protected:
  // Track "t1" (timecode offset 10 s) assigns the whole number after the last earlier event's
  // cue: 1 before 5 s, 3 from 5 s (cue 2), 13 from 50 s (cue 12.5); only cue 1 exists of those.
  void SetUp() override {
    ReaperHostTest::SetUp();
    project = test::MakeRibbonTestShow();
    TimecodeTrack& track = project.timecodes[0].tracks[0];
    track.cueAssignmentMode = TrackCueAssignmentMode::kNextNumber;
    track.events.resize(2);
    track.events[0].id = "ea";
    track.events[0].positionSeconds = 5;
    track.events[0].cueId = "c2";
    track.events[1].id = "eb";
    track.events[1].positionSeconds = 50;
    track.events[1].cueId = "c3";
    test::Select(project, SelectionEntityKind::kTrack, {"t1"});
  }

  RibbonAction Add() {
    const std::vector<RibbonAction> actions = BuildMainShellActions(
        project, {}, {}, RibbonHost::kMain, ui::TableView::kEvents, test::RibbonTestColors(), "");
    return actions.empty() ? RibbonAction{} : actions[0];
  }

  ShowProject project;
};

TEST_F(RibbonAddSplitHostTest, LabelFollowsTheMarkPosition) {
  Project().timeOffset = 5;
  Project().cursor = 12;  // 17 s with the offset: 7 s into the timecode
  EXPECT_EQ(Add().label, "Event [+ Cue 3]");
  host.Play();
  host.Advance(50);  // the play position decides: 57 s into the timecode
  EXPECT_EQ(Add().label, "Event [+ Cue 13]");
  host.Stop();
  EXPECT_EQ(Add().label, "Event [+ Cue 3]");
  Project().timeOffset = 0;  // 2 s into the timecode
  EXPECT_EQ(Add().label, "Event [Cue 1]");
}

TEST_F(RibbonAddSplitHostTest, WithoutTheCursorFunctionTheTimecodeStartApplies) {
  Project().cursor = 30;
  EXPECT_EQ(Add().label, "Event [+ Cue 3]");
  host.RemoveFunction("GetCursorPosition");
  Refetch();
  EXPECT_EQ(Add().label, "Event [Cue 1]");
}

TEST_F(RibbonAddSplitHostTest, DefaultKeyShowsAsShortcutText) {
  EXPECT_EQ(Add().secondaryText, "");
  const int command =
      host.Info()->Register("command_id", const_cast<char*>("VLT3_CreateEventAtCursor"));
  ASSERT_NE(command, 0);
  gaccel_register_t accel = {{0x01, 'Q', static_cast<unsigned short>(command)}, "Create"};
  host.Info()->Register("gaccel", &accel);
  EXPECT_EQ(Add().secondaryText, "Q");
  host.Info()->Register("-gaccel", &accel);
}

}  // namespace
}  // namespace vlt3
