#include "model/visible_events.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "model/active_entities.h"
#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;

constexpr EntityState kNormal = EntityState::kNormal;
constexpr EntityState kDisabled = EntityState::kDisabled;
constexpr EntityState kLocked = EntityState::kLocked;

struct VisibilityCase {
  const char* name;
  EntityState timecode;
  EntityState track;
  bool held;  // a timecode holds the track
  bool visible;
};

void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class TrackVisibilityTest : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(TrackVisibilityTest, OnlyDisabledHides) {
  const VisibilityCase& c = GetParam();
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 60.0, c.timecode);
  TimecodeTrack track;
  track.id = "trk";
  track.state = c.track;
  if (c.held) {
    AddTrack(timecode, "trk", {}, kNormal);  // the holder's own copy: only the id links them
  }
  EXPECT_EQ(IsTrackVisible(project, track), c.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrackVisibilityTest,
    ::testing::Values(VisibilityCase{"LockedOnLocked", kLocked, kLocked, true, true},
                      VisibilityCase{"NormalOnDisabledTimecode", kDisabled, kNormal, true, false},
                      VisibilityCase{"DisabledTrack", kNormal, kDisabled, true, false},
                      VisibilityCase{"UnheldNormal", kDisabled, kNormal, false, true},
                      VisibilityCase{"UnheldDisabled", kNormal, kDisabled, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Tracks "t1" (events a, b) and "t2" (event c) in one timecode, both bound to "seq".
ShowProject BuildProject() {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq", {{"c1", 1.0}, {"c2", 2.0}});
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 60.0);
  TimecodeTrack& t1 = AddTrack(timecode, "t1", "seq");
  AddEvent(t1, "a", 1.0);
  AddEvent(t1, "b", 2.0);
  AddEvent(AddTrack(timecode, "t2", "seq"), "c", 3.0);
  return project;
}

struct EntryCase {
  const char* name;
  EventSelectionEntry entry;
  bool valid;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class SelectionEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SelectionEntryTest, ValidatesAndSelectsOnlyValidEntries) {
  const EntryCase& c = GetParam();
  ShowProject project = BuildProject();
  EXPECT_EQ(IsValidSelectionEntry(project, c.entry), c.valid);

  project.selection.SetSingle(SelectionEntityKind::kEvent, "c");
  int notifications = 0;
  project.selection.Subscribe([&notifications] { ++notifications; });
  SelectSingleEvent(project, c.entry);
  if (!c.valid) {
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(GetSelectedEventIds(project), SelectionIdSet{"c"});
    return;
  }
  EXPECT_EQ(GetSelectedEventIds(project), SelectionIdSet{c.entry.eventId});
  EXPECT_EQ(GetActiveTrackId(project), c.entry.trackId);  // the cascade ran
  EXPECT_EQ(GetActiveTimecodeId(project), "tc");
}

INSTANTIATE_TEST_SUITE_P(Table, SelectionEntryTest,
                         ::testing::Values(EntryCase{"Valid", {"t1", "b"}, true},
                                           EntryCase{"EmptyTrack", {"", "b"}, false},
                                           EntryCase{"EmptyEvent", {"t1", ""}, false},
                                           EntryCase{"EventOnOtherTrack", {"t2", "a"}, false},
                                           EntryCase{"MissingEvent", {"t1", "zz"}, false},
                                           EntryCase{"MissingTrack", {"t9", "a"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vlt3
