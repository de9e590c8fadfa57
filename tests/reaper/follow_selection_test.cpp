#include "reaper/follow_selection.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/show_fixture.h"
#include "model/visible_events.h"
#include "reaper/tracks.h"
#include "reaper/transport.h"
#include "reaper_host_fixture.h"

namespace vlt3::reaper_sync {
namespace {

using vlt3::test::AddEvent;
using vlt3::test::AddTimecode;
using vlt3::test::AddTrack;

// tc-1 at 0 s: trk-1 (5, 10, 20) and trk-2 (8, 9 disabled, 15 locked); tc-2 at 100 s: trk-3 (3).
// trk-1 is active; all three tracks are selected.
class FollowSelectionTest : public reaper::test::ReaperHostTest {
 protected:
  void SetUp() override {
    ReaperHostTest::SetUp();
    model = ShowProject::CreateEmpty();
    model.EnsureDefaults();
    Timecode& one = AddTimecode(model, "tc-1", 0, 3600);
    TimecodeTrack& first = AddTrack(one, "trk-1");
    AddEvent(first, "e-5", 5);
    AddEvent(first, "e-10", 10);
    AddEvent(first, "e-20", 20);
    TimecodeTrack& second = AddTrack(one, "trk-2");
    AddEvent(second, "e-8", 8);
    AddEvent(second, "e-9", 9, "Goto", {}, EntityState::kDisabled);
    AddEvent(second, "e-15", 15, "Goto", {}, EntityState::kLocked);
    AddEvent(AddTrack(AddTimecode(model, "tc-2", 100, 3700), "trk-3"), "e-103", 3);
    SelectAllTracks();
  }
  void SelectAllTracks() {
    SetActiveTimecode(model, "tc-1");
    model.selection.SelectTracks({"trk-1", "trk-2", "trk-3"}, "trk-1", "trk-1");
  }
  static std::vector<std::string> EventIds(const FollowSelectionResult& result) {
    std::vector<std::string> ids;
    for (const EventSelectionEntry& entry : result.entries) ids.push_back(entry.eventId);
    return ids;
  }
  std::vector<std::string> SelectedEvents() const {
    const SelectionIdSet& ids = model.selection.SelectedIds(SelectionEntityKind::kEvent);
    return {ids.begin(), ids.end()};
  }
  std::vector<std::string> SelectedTracks() const {
    const SelectionIdSet& ids = model.selection.SelectedIds(SelectionEntityKind::kTrack);
    return {ids.begin(), ids.end()};
  }

  ShowProject model;
};

TEST_F(FollowSelectionTest, CursorAndTimeSelectionPickTheEvents) {
  struct Case {
    const char* what;
    double position;
    bool hasTimeSelection;
    double start;
    double end;
    std::vector<std::string> events;
    std::string primary;
    std::string exactTrack;
  };
  const Case cases[] = {
      {"4 ms after an event", 10.004, false, 0, 0, {"e-10"}, "e-10", "trk-1"},
      {"4 ms before an event", 9.996, false, 0, 0, {"e-10"}, "e-10", "trk-1"},
      {"5 ms before an event", 9.995, false, 0, 0, {"e-5", "e-8"}, "e-5", ""},
      {"on a disabled event", 9.001, false, 0, 0, {"e-5", "e-8"}, "e-5", ""},
      {"on a locked event", 15.001, false, 0, 0, {"e-15"}, "e-15", "trk-2"},
      {"after everything", 200, false, 0, 0, {"e-20", "e-15", "e-103"}, "e-20", ""},
      {"[10, 20)", 12, true, 10, 20, {"e-10", "e-15"}, "e-10", ""},
      {"[10, 20) with the cursor before", 1, true, 10, 20, {"e-10", "e-15"}, "e-10", ""},
      {"[0, 104) over both timecodes",
       30,
       true,
       0,
       104,
       {"e-5", "e-10", "e-20", "e-8", "e-15", "e-103"},
       "e-20",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FollowSelectionResult result =
        ComputeFollowSelection(model, c.position, c.hasTimeSelection, c.start, c.end);
    EXPECT_EQ(EventIds(result), c.events);
    EXPECT_EQ(result.primaryEventId, c.primary);
    EXPECT_EQ(result.exactHitTrackId, c.exactTrack);
  }
}

TEST_F(FollowSelectionTest, AnExactHitLetsTheTrackSelectionFollowOtherwiseItIsKept) {
  ApplyFollowSelection(model, ComputeFollowSelection(model, 10.004, false, 0, 0));
  EXPECT_EQ(SelectedEvents(), std::vector<std::string>{"e-10"});
  EXPECT_EQ(SelectedTracks(), std::vector<std::string>{"trk-1"});

  SelectAllTracks();
  ApplyFollowSelection(model, ComputeFollowSelection(model, 9.995, false, 0, 0));
  EXPECT_EQ(SelectedEvents(), (std::vector<std::string>{"e-5", "e-8"}));
  EXPECT_EQ(GetPrimarySelectedEventId(model), "e-5");
  EXPECT_EQ(SelectedTracks(), (std::vector<std::string>{"trk-1", "trk-2", "trk-3"}));
  EXPECT_EQ(GetActiveTrackId(model), "trk-1");

  model.selection.Clear(SelectionEntityKind::kTrack);
  const FollowSelectionResult none = ComputeFollowSelection(model, 10, false, 0, 0);
  EXPECT_TRUE(none.entries.empty());
  ApplyFollowSelection(model, none);
  EXPECT_TRUE(SelectedEvents().empty());
}

// A show starting at one hour in a project whose time offset is one hour: REAPER's times for
// the events' markers come back a hair off the events' positions.
TEST_F(FollowSelectionTest, ATimeSelectionOnEventMarkersUnderATimeOffset) {
  model = ShowProject::CreateEmpty();
  model.EnsureDefaults();
  Timecode& show = AddTimecode(model, "tc-1h", 3600, 7200);
  TimecodeTrack& track = AddTrack(show, "trk-1h");
  AddEvent(track, "e-1.01", 1.01);
  AddEvent(track, "e-1.03", 1.03);
  AddEvent(track, "e-1.05", 1.05);
  AddEvent(track, "e-10.1", 10.1);
  SetActiveTimecode(model, "tc-1h");
  model.selection.SelectTracks({"trk-1h"}, "trk-1h", "trk-1h");
  Project().timeOffset = 3600;
  const auto markerAt = [&](double position) { return show.offsetSeconds + position - 3600; };

  struct Case {
    const char* what;
    double start;  // event positions whose markers bound the time selection
    double end;
    double cursor;
    std::vector<std::string> events;
    std::string primary;
  };
  const Case cases[] = {
      {"from one marker to the next", 1.01, 1.03, 1.01, {"e-1.01"}, "e-1.01"},
      {"the end marker's event is left out", 1.03, 1.05, 1.03, {"e-1.03"}, "e-1.03"},
      {"the cursor on a marker makes its event primary",
       1.01,
       20,
       10.1,
       {"e-1.01", "e-1.03", "e-1.05", "e-10.1"},
       "e-10.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project().selectionStart = markerAt(c.start);
    Project().selectionEnd = markerAt(c.end);
    Project().cursor = markerAt(c.cursor);
    double start = 0;
    double end = 0;
    ASSERT_TRUE(reaper::GetTimeSelection(&start, &end));
    const FollowSelectionResult result =
        ComputeFollowSelection(model, reaper::GetCursorPosition(0), true, start, end);
    EXPECT_EQ(EventIds(result), c.events);
    EXPECT_EQ(result.primaryEventId, c.primary);
  }
}

TEST(ShouldConsumeFollowSelectionInputTest, RunsOnlyForMovesBeyondTheTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    bool hasPrevious;
    FollowSelectionSignature previous;
    FollowSelectionSignature current;
    bool consume;
  };
  const Case cases[] = {
      {"first reading", false, {}, {5, false, 0, 0}, true},
      {"cursor moved under 1 ms", true, {5, false, 0, 0}, {5.0009, false, 0, 0}, false},
      {"cursor moved 2 ms", true, {5, false, 0, 0}, {5.002, false, 0, 0}, true},
      {"cursor not a number", true, {5, false, 0, 0}, {nan, false, 0, 0}, true},
      {"time selection appears", true, {5, false, 0, 0}, {5, true, 1, 2}, true},
      {"time selection removed", true, {5, true, 1, 2}, {5, false, 0, 0}, true},
      {"selection end moved under 1 ms", true, {5, true, 1, 2}, {9, true, 1, 2.0009}, false},
      {"selection start moved 2 ms", true, {5, true, 1, 2}, {5, true, 1.002, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShouldConsumeFollowSelectionInput(c.hasPrevious, c.previous, c.current,
                                                kFollowSelectionToleranceSeconds),
              c.consume);
  }
}

TEST_F(FollowSelectionTest, CursorEventAndNavigationStayOnTheActiveTrack) {
  AddEvent(*FindTrack(model, "trk-1"), "e-10b", 10);
  const Event* atCursor = FindActiveTrackEventAtCursor(model, 12);
  ASSERT_NE(atCursor, nullptr);
  EXPECT_EQ(atCursor->id, "e-10");
  EXPECT_EQ(FindActiveTrackEventAtCursor(model, 4.9), nullptr);

  Project().timeOffset = 2;
  const NavigationResult previous = NavigateActiveTrackEvent(model, FindEvent(model, "e-20"), -1);
  EXPECT_TRUE(previous.found);
  EXPECT_EQ(previous.eventId, "e-10");
  EXPECT_EQ(previous.trackId, "trk-1");
  EXPECT_DOUBLE_EQ(previous.position, 10);
  EXPECT_DOUBLE_EQ(Project().cursor, 8);
  EXPECT_EQ(SelectedEvents(), std::vector<std::string>{"e-10"});

  const NavigationResult past = NavigateActiveTrackEvent(model, FindEvent(model, "e-20"), 1);
  EXPECT_FALSE(past.found);
  EXPECT_DOUBLE_EQ(Project().cursor, 8);

  // Without an active track there is neither a cursor event nor a step.
  model.selection.SetSelection(SelectionEntityKind::kTrack, {}, "", "");
  ASSERT_EQ(GetActiveTrackId(model), "");
  EXPECT_EQ(FindActiveTrackEventAtCursor(model, 12), nullptr);
  EXPECT_FALSE(NavigateActiveTrackEvent(model, nullptr, 1).found);
  EXPECT_DOUBLE_EQ(Project().cursor, 8);
}

// The ribbon's previous and next steps, each followed by the follow pass at the cursor they
// moved: a step never lands where following selects another event, or the next step would start
// from that event again and the user could not get past a disabled event.
TEST_F(FollowSelectionTest, NavigationStepsPastEventsFollowingCannotSelect) {
  SetActiveTrack(model, "trk-2");
  SelectSingleEvent(model, {"trk-2", "e-8"});
  auto step = [&](int direction) {
    const Event* from =
        FindEvent(model, model.selection.EffectivePrimaryId(SelectionEntityKind::kEvent));
    const NavigationResult moved = NavigateActiveTrackEvent(model, from, direction);
    ApplyFollowSelection(model,
                         ComputeFollowSelection(model, reaper::GetCursorPosition(0), false, 0, 0));
    return moved;
  };
  EXPECT_EQ(step(1).eventId, "e-15");
  EXPECT_EQ(SelectedEvents(), std::vector<std::string>{"e-15"});
  EXPECT_FALSE(step(1).found);
  EXPECT_EQ(step(-1).eventId, "e-8");
  EXPECT_EQ(SelectedEvents(), std::vector<std::string>{"e-8"});
  EXPECT_FALSE(step(-1).found);
  // Without a starting event: the first and the last event following can select.
  EXPECT_EQ(NavigateActiveTrackEvent(model, nullptr, -1).eventId, "e-8");
  FindEvent(model, "e-15")->state = EntityState::kDisabled;
  EXPECT_EQ(NavigateActiveTrackEvent(model, nullptr, 1).eventId, "e-8");
}

// REAPER has five tracks; the model's flat order is trk-1, trk-2 (tc-1), trk-3 (tc-2).
class TrackSelectionSyncTest : public FollowSelectionTest {
 protected:
  void SetUp() override {
    FollowSelectionTest::SetUp();
    for (int i = 0; i < 5; ++i) {
      tracks.push_back(host.AddTrack(&Project(), "Track " + std::to_string(i + 1)));
    }
    FindTrack(model, "trk-1")->reaperTrackGuid = Guid(4);
  }
  std::string Guid(int index) {
    return reaper::GetTrackGUIDString(host::Host::Handle(tracks[index]));
  }
  void SelectOnly(int index) {
    for (host::HostTrack* track : tracks) track->selected = false;
    tracks[index]->selected = true;
  }
  std::vector<int> SelectedReaperTracks() {
    std::vector<int> selected;
    for (int i = 0; i < static_cast<int>(tracks.size()); ++i) {
      if (tracks[i]->selected) selected.push_back(i);
    }
    return selected;
  }

  std::vector<host::HostTrack*> tracks;
};

TEST_F(TrackSelectionSyncTest, TheActiveTrackSelectsItsReaperTrack) {
  SelectOnly(0);
  SelectReaperTrackForActiveTrack(model);  // by GUID
  EXPECT_EQ(SelectedReaperTracks(), std::vector<int>{4});
  SetActiveTrack(model, "trk-2");
  SelectReaperTrackForActiveTrack(model);  // by flat index
  EXPECT_EQ(SelectedReaperTracks(), std::vector<int>{1});
}

TEST_F(TrackSelectionSyncTest, ReapersSelectedTrackBecomesTheActiveTrack) {
  struct Case {
    const char* what;
    int reaperIndex;  // 0-based
    bool changed;
    std::string active;
  };
  const Case cases[] = {
      {"second REAPER track is the model's second track", 1, true, "trk-2"},
      {"third REAPER track is the other timecode's track", 2, false, "trk-1"},
      {"the active track's own REAPER track", 4, false, "trk-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetActiveTrack(model, "trk-1");
    SelectOnly(c.reaperIndex);
    const TrackSyncResult result = SyncReaperTrackToModel(model);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.trackId, c.changed ? c.active : "");
    EXPECT_EQ(GetActiveTrackId(model), c.active);
  }
  // Matched by GUID ahead of the index.
  SetActiveTrack(model, "trk-1");
  FindTrack(model, "trk-2")->reaperTrackGuid = Guid(3);
  SelectOnly(3);
  EXPECT_EQ(SyncReaperTrackToModel(model).trackId, "trk-2");
  // An active track without a REAPER track GUID stays.
  FindTrack(model, "trk-2")->reaperTrackGuid.clear();
  SelectOnly(0);
  EXPECT_FALSE(SyncReaperTrackToModel(model).changed);
  EXPECT_EQ(GetActiveTrackId(model), "trk-2");
}

// A REAPER track that belongs to a model track of another timecode by its GUID is that track's:
// its place never makes a track of the active timecode active, or the next hand-over would select
// another REAPER track than the one clicked.
TEST_F(TrackSelectionSyncTest, WithoutAnActiveTimecodeNoReaperTrackIsTaken) {
  model.selection.SetSelection(SelectionEntityKind::kTimecode, {}, "", "");
  model.selection.SetSelection(SelectionEntityKind::kTrack, {}, "", "");
  ASSERT_EQ(GetActiveTimecodeId(model), "");
  SelectOnly(1);
  const TrackSyncResult result = SyncReaperTrackToModel(model);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(GetActiveTrackId(model), "");
}

TEST_F(TrackSelectionSyncTest, AReaperTrackOfAnotherTimecodesTrackIsNotTakenByItsPlace) {
  FindTrack(model, "trk-2")->reaperTrackGuid = Guid(1);
  FindTrack(model, "trk-3")->reaperTrackGuid = Guid(0);
  SetActiveTrack(model, "trk-2");
  SelectOnly(0);  // at trk-1's place
  EXPECT_FALSE(SyncReaperTrackToModel(model).changed);
  EXPECT_EQ(GetActiveTrackId(model), "trk-2");
  SelectReaperTrackForActiveTrack(model);
  EXPECT_EQ(SelectedReaperTracks(), std::vector<int>{1});
}

// An active track that names no REAPER track REAPER has ("*", every track, or one deleted since)
// is selected there by its place, here another model track's REAPER track: reading that selection
// back must not take the user's choice away.
TEST_F(TrackSelectionSyncTest, AnActiveTrackWithoutAReaperTrackOfItsOwnKeepsItsPlace) {
  for (const char* own : {"*", "{01234567-89AB-CDEF-0123-456789ABCDEF}"}) {
    SCOPED_TRACE(own);
    FindTrack(model, "trk-1")->reaperTrackGuid = Guid(1);
    FindTrack(model, "trk-2")->reaperTrackGuid = own;
    SetActiveTrack(model, "trk-2");
    for (int pass = 0; pass < 2; ++pass) {
      SelectReaperTrackForActiveTrack(model);
      EXPECT_EQ(SelectedReaperTracks(), std::vector<int>{1});
      EXPECT_FALSE(SyncReaperTrackToModel(model).changed);
      EXPECT_EQ(GetActiveTrackId(model), "trk-2");
    }
    // Another REAPER track the user selects still leads.
    SelectOnly(0);
    EXPECT_EQ(SyncReaperTrackToModel(model).trackId, "trk-1");
  }
  // As does any, for an active track whose own REAPER track REAPER has.
  SetActiveTrack(model, "trk-2");
  FindTrack(model, "trk-2")->reaperTrackGuid = Guid(2);
  SelectOnly(1);
  EXPECT_EQ(SyncReaperTrackToModel(model).trackId, "trk-1");
}

}  // namespace
}  // namespace vlt3::reaper_sync
