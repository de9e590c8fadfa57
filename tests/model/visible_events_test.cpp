#include "model/visible_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using ::testing::ElementsAre;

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
  EXPECT_EQ(EventSelectionEntryValidator(project, {c.entry}).IsValid(c.entry), c.valid);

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

TEST(SelectionEntryTest, AddingAnEntryKeepsTheOthersAndCascades) {
  ShowProject project = BuildProject();
  SelectSingleEvent(project, {"t2", "c"});
  AddEventToSelection(project, {"t1", "a"});
  AddEventToSelection(project, {"t2", "a"});  // wrong track: ignored
  EXPECT_EQ(GetSelectedEventIds(project), (SelectionIdSet{"a", "c"}));
  EXPECT_EQ(GetPrimarySelectedEventId(project), "a");
  EXPECT_EQ(project.selection.SelectedIds(SelectionEntityKind::kTrack),
            (SelectionIdSet{"t1", "t2"}));
  EXPECT_EQ(GetActiveTrackId(project), "t1");
}

std::vector<std::string> EventIdsOf(const std::vector<VisibleEvent>& rows) {
  std::vector<std::string> ids;
  for (const VisibleEvent& row : rows) {
    ids.push_back(row.event->id);
  }
  return ids;
}

std::vector<std::string> EventIdsOf(const std::vector<EventSelectionEntry>& entries) {
  std::vector<std::string> ids;
  for (const EventSelectionEntry& entry : entries) {
    ids.push_back(entry.eventId);
  }
  return ids;
}

// "late" (locked, offset 100): locked track "l1" with x@5 and disabled y@1; "hidden" (disabled):
// track "h1" with z@0; "early" (offset 0): track "e1" with w@5, track "e2" empty, disabled track
// "e3" with v@2.
ShowProject BuildVisibilityProject() {
  ShowProject project = ShowProject::CreateEmpty();
  TimecodeTrack& locked =
      AddTrack(AddTimecode(project, "late", 100, 200, kLocked), "l1", {}, kLocked);
  AddEvent(locked, "y", 1.0, "Goto", {}, kDisabled);
  AddEvent(locked, "x", 5.0);
  AddEvent(AddTrack(AddTimecode(project, "hidden", 0, 50, kDisabled), "h1"), "z", 0.0);
  Timecode& early = AddTimecode(project, "early", 0, 99);
  AddEvent(AddTrack(early, "e1"), "w", 5.0);
  AddTrack(early, "e2");
  AddEvent(AddTrack(early, "e3", {}, kDisabled), "v", 2.0);
  return project;
}

TEST(VisibleEventsTest, ListsEventsOfVisibleTracksByRelativePosition) {
  const ShowProject project = BuildVisibilityProject();
  // Equal relative positions keep the order of their timecodes; the disabled event stays.
  EXPECT_THAT(EventIdsOf(GetVisibleEvents(project)), ElementsAre("y", "x", "w"));
  EXPECT_EQ(GetVisibleEvents(project)[1].track, &project.timecodes[0].tracks[0]);
}

TEST(VisibleEventsTest, EventsOfTracksAndTheirPrimary) {
  const ShowProject project = BuildVisibilityProject();
  struct Case {
    const char* name;
    SelectionIdSet tracks;
    const char* preferred;
    std::vector<std::string> events;
    const char* primary;
  };
  const std::vector<Case> cases = {
      {"PreferredTrackGivesPrimary", {"l1", "e1", "h1", "e3"}, "e1", {"y", "x", "w"}, "w"},
      {"PreferredHiddenFallsBackToFirst", {"l1", "h1"}, "h1", {"y", "x"}, "y"},
      {"PreferredWithoutEvents", {"e1", "e2"}, "e2", {"w"}, "w"},
      {"NothingListed", {"h1", "e3", "e2"}, "e2", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string primary = "stale";
    const std::vector<EventSelectionEntry> entries =
        VisibleEventsOfTracks(project, c.tracks, c.preferred, &primary);
    EXPECT_EQ(EventIdsOf(entries), c.events);
    EXPECT_EQ(primary, c.primary);
    for (const EventSelectionEntry& entry : entries) {
      EXPECT_TRUE(IsValidSelectionEntry(project, entry)) << entry.eventId;
    }
  }
}

// A track's visibility follows the first timecode holding its id, also for a later track with
// the same id under a normal timecode.
TEST(VisibleEventsTest, RepeatedTrackIdFollowsItsFirstHolder) {
  ShowProject project = ShowProject::CreateEmpty();
  AddEvent(AddTrack(AddTimecode(project, "off", 0, 50, kDisabled), "dup"), "hidden", 1.0);
  Timecode& on = AddTimecode(project, "on", 0, 50);
  AddEvent(AddTrack(on, "dup"), "shadowed", 2.0);
  AddEvent(AddTrack(on, "own"), "shown", 3.0);

  EXPECT_FALSE(IsTrackVisible(project, on.tracks[0]));
  EXPECT_THAT(EventIdsOf(GetVisibleEvents(project)), ElementsAre("shown"));
  std::string primary;
  EXPECT_THAT(EventIdsOf(VisibleEventsOfTracks(project, {"dup", "own"}, "dup", &primary)),
              ElementsAre("shown"));
  EXPECT_EQ(primary, "shown");
}

TEST(TrackEventNavigationTest, AtOrBeforeAndAdjacentEvents) {
  // p@1, q@3, r@3 (same position), s@7, stored in position order.
  ShowProject project = ShowProject::CreateEmpty();
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 60), "trk");
  AddEvent(track, "p", 1.0);
  AddEvent(track, "q", 3.0);
  AddEvent(track, "r", 3.0);
  AddEvent(track, "s", 7.0);
  const Event& p = track.events[0];
  const Event& q = track.events[1];
  const Event& r = track.events[2];
  const Event& s = track.events[3];

  EXPECT_EQ(FindTrackEventAtOrBefore(track, 3.0), &q);
  EXPECT_EQ(FindTrackEventAtOrBefore(track, 6.9), &q);
  EXPECT_EQ(FindTrackEventAtOrBefore(track, 7.0), &s);
  EXPECT_EQ(FindTrackEventAtOrBefore(track, 0.5), nullptr);

  EXPECT_EQ(FindAdjacentTrackEvent(track, &p, 1), &q);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &q, 1), &s);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &r, 1), &s);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &s, -1), &q);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &r, -1), &p);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &s, 1), nullptr);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &p, -1), nullptr);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &r, 0), &r);
  EXPECT_EQ(FindAdjacentTrackEvent(track, nullptr, -1), &p);
  EXPECT_EQ(FindAdjacentTrackEvent(track, nullptr, 1), &s);
  EXPECT_EQ(FindAdjacentTrackEvent(TimecodeTrack{}, nullptr, 1), nullptr);
}

}  // namespace
}  // namespace vlt3
