/*
 * Tests which events count as visible, which track and event pairs may be selected, and how to
 * step between the events of a track. Small fixtures fix the single rules first: only the disabled
 * state hides, a repeated track id follows its first holder, and an invalid entry leaves the
 * selection alone. A randomized test then recomputes the same answers with plain loops over the
 * project and compares them after each change of states. Results are often compared as pointers
 * into the project, because ids may repeat.
 */
#include "model/visible_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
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

// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class TrackVisibilityTest : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(TrackVisibilityTest, OnlyDisabledHides) {
  const VisibilityCase& c = GetParam();
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 60.0, c.timecode);
  // This track is not stored in the project. Its own state is read from this object, and its
  // timecode is looked up by id.
  TimecodeTrack track;
  track.id = "trk";
  track.state = c.track;
  if (c.held) {
    // The copy is normal in every case, so a track hidden by its own state must have been judged
    // from the object passed in.
    AddTrack(timecode, "trk", {}, kNormal);  // the holder's own copy: only the id links them
  }
  EXPECT_EQ(IsTrackVisible(project, track), c.visible);
}

// In UnheldNormal the timecode is disabled but holds no track of that id, so it cannot hide the
// track. The names become test name suffixes, which GoogleTest requires to be unique and
// alphanumeric.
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
  // Event t1/a is the one paired with the wrong track t2 in the entry tests below.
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

// Both validators must agree on the entry. A known selection is then set, so that a refused entry
// can be seen to leave it untouched and a valid one to replace it.
TEST_P(SelectionEntryTest, ValidatesAndSelectsOnlyValidEntries) {
  const EntryCase& c = GetParam();
  ShowProject project = BuildProject();
  EXPECT_EQ(IsValidSelectionEntry(project, c.entry), c.valid);
  // The validator object is built from the entries it will be asked about, so the entry is passed
  // twice.
  EXPECT_EQ(EventSelectionEntryValidator(project, {c.entry}).IsValid(c.entry), c.valid);

  project.selection.SetSingle(SelectionEntityKind::kEvent, "c");
  int notifications = 0;
  // Subscribing after SetSingle keeps that call's own notification out of the count.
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
  // The last valid entry added becomes primary, ahead of the c that was selected first.
  EXPECT_EQ(GetPrimarySelectedEventId(project), "a");
  // The cascade selects the tracks of both events, while the active track follows the primary
  // event.
  EXPECT_EQ(project.selection.SelectedIds(SelectionEntityKind::kTrack),
            (SelectionIdSet{"t1", "t2"}));
  EXPECT_EQ(GetActiveTrackId(project), "t1");
}

// Two overloads reduce the two result types to plain ids, so that lists can be compared in order.
// VisibleEvent points to its event, so the project must still exist here.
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
  // The events are added before the next AddTimecode, so the reference is no longer needed when
  // the timecode list grows.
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
  // Row 1 is x, and its track pointer must lead to the track stored in the project, not to a copy.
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
  // The primary is the first event of the preferred track if that track contributes events,
  // otherwise the first event listed. Track e2 is visible but empty, so preferring it falls back
  // to w.
  const std::vector<Case> cases = {
      {"PreferredTrackGivesPrimary", {"l1", "e1", "h1", "e3"}, "e1", {"y", "x", "w"}, "w"},
      {"PreferredHiddenFallsBackToFirst", {"l1", "h1"}, "h1", {"y", "x"}, "y"},
      {"PreferredWithoutEvents", {"e1", "e2"}, "e2", {"w"}, "w"},
      {"NothingListed", {"h1", "e3", "e2"}, "e2", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A leftover value shows that the call overwrites the output even when no event is listed.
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
  // Taken after the last AddTimecode, so later growth of the timecode list cannot invalidate it.
  Timecode& on = AddTimecode(project, "on", 0, 50);
  AddEvent(AddTrack(on, "dup"), "shadowed", 2.0);
  AddEvent(AddTrack(on, "own"), "shown", 3.0);

  // The timecode "on" is normal and so is its track, but the first holder of "dup" is the disabled
  // "off".
  EXPECT_FALSE(IsTrackVisible(project, on.tracks[0]));
  EXPECT_THAT(EventIdsOf(GetVisibleEvents(project)), ElementsAre("shown"));
  std::string primary;
  EXPECT_THAT(EventIdsOf(VisibleEventsOfTracks(project, {"dup", "own"}, "dup", &primary)),
              ElementsAre("shown"));
  EXPECT_EQ(primary, "shown");
}

// Random shows with repeated track and event ids across timecodes and random states, toggled
// between reads: the lists and the entry rule must match their plain form.
TEST(VisibleEventsTest, ListsAndEntriesMatchTheirPlainFormOnRandomShows) {
  // kNormal is listed twice, so half of the draws are normal and a quarter each are locked or
  // disabled.
  const EntityState states[] = {kNormal, kNormal, kLocked, kDisabled};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A plain remainder on mt19937, whose output the standard fixes, gives the same numbers for a
    // seed with any library; std::uniform_int_distribution would not promise that.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ShowProject project = ShowProject::CreateEmpty();
    AddSequence(project, "s");
    const int timecodes = 1 + pick(3);
    for (int t = 0; t < timecodes; ++t) {
      Timecode& timecode = AddTimecode(project, "tc" + std::to_string(t), 10.0 * pick(3), 500);
      const int tracks = 1 + pick(3);
      for (int k = 0; k < tracks; ++k) {
        // Up to nine tracks share five ids, so repeated ids across and within timecodes are
        // common.
        TimecodeTrack& track = AddTrack(timecode, "t" + std::to_string(pick(5)), "s");
        const int events = pick(4);
        for (int e = 0; e < events; ++e) {
          // Twelve ids and four positions make both repeated event ids and equal positions likely.
          AddEvent(track, "e" + std::to_string(pick(12)), 1.0 * pick(4), "Go");
        }
      }
    }
    // The empty id and "none" match no track. The seven entries must stay in step with the pick(7)
    // calls below.
    std::vector<std::string> trackIds = {"", "t0", "t1", "t2", "t3", "t4", "none"};
    std::vector<std::string> eventIds = {""};
    // e12 is never created, since pick(12) stops at 11, so it serves as a missing event. With the
    // empty id there are 14 entries, matching pick(14).
    for (int e = 0; e < 13; ++e) {
      eventIds.push_back("e" + std::to_string(e));
    }
    for (int round = 0; round < 6; ++round) {
      // Only states change between rounds, on the same project object, so an answer remembered
      // from an earlier round would show up as a mismatch.
      for (Timecode& timecode : project.timecodes) {
        timecode.state = states[pick(4)];
        for (TimecodeTrack& track : timecode.tracks) {
          track.state = states[pick(4)];
          for (Event& event : track.events) {
            event.state = states[pick(4)];
          }
        }
      }
      // Returns the first timecode in storage order that holds the id, which decides visibility
      // for each track with that id.
      auto owner = [&](const std::string& trackId) -> const Timecode* {
        for (const Timecode& timecode : project.timecodes) {
          for (const TimecodeTrack& track : timecode.tracks) {
            if (track.id == trackId) {
              return &timecode;
            }
          }
        }
        return nullptr;
      };
      auto shown = [&](const TimecodeTrack& track) {
        const Timecode* holder = owner(track.id);
        return track.state != kDisabled && (holder == nullptr || holder->state != kDisabled);
      };
      std::vector<std::pair<double, const Event*>> rows;
      for (const Timecode& timecode : project.timecodes) {
        for (const TimecodeTrack& track : timecode.tracks) {
          // Both the timecode around the track and the first holder of its id must not be
          // disabled. The two differ only when an id repeats.
          if (timecode.state != kDisabled && shown(track)) {
            for (const Event& event : track.events) {
              rows.emplace_back(event.positionSeconds, &event);
            }
          }
        }
      }
      // The sort has to be stable: events at equal positions keep their storage order, which the
      // expected list relies on.
      std::stable_sort(rows.begin(), rows.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<const Event*> expectedRows;
      for (const auto& row : rows) {
        expectedRows.push_back(row.second);
      }
      // Pointers are compared because an id can belong to several events.
      std::vector<const Event*> actualRows;
      for (const VisibleEvent& row : GetVisibleEvents(project)) {
        actualRows.push_back(row.event);
      }
      EXPECT_EQ(actualRows, expectedRows);

      SelectionIdSet wanted;
      for (int k = 0; k < 3; ++k) {
        wanted.insert(trackIds[pick(7)]);
      }
      const std::string preferred = trackIds[pick(7)];
      std::vector<std::string> expectedIds;
      std::string expectedPrimary;
      for (const Timecode& timecode : project.timecodes) {
        for (const TimecodeTrack& track : timecode.tracks) {
          // Here the surrounding timecode is not tested, only the first holder through shown. A
          // repeated track under a disabled timecode is therefore listed if its first holder is
          // not disabled. The list also stays in storage order, without sorting by position.
          if (wanted.contains(track.id) && shown(track)) {
            for (const Event& event : track.events) {
              expectedIds.push_back(event.id);
              // Reached only for wanted, visible tracks, so a preferred id outside the set has no
              // effect. With a repeated id, the first such track that has events supplies the
              // primary.
              if (expectedPrimary.empty() && track.id == preferred) {
                expectedPrimary = event.id;
              }
            }
          }
        }
      }
      if (expectedPrimary.empty() && !expectedIds.empty()) {
        expectedPrimary = expectedIds.front();
      }
      std::string primary = "stale";
      EXPECT_EQ(EventIdsOf(VisibleEventsOfTracks(project, wanted, preferred, &primary)),
                expectedIds);
      EXPECT_EQ(primary, expectedPrimary);

      std::vector<EventSelectionEntry> entries;
      for (int k = 0; k < 5; ++k) {
        entries.push_back({trackIds[pick(7)], eventIds[pick(14)]});
      }
      // The first event in storage order with the id decides alone. If e3 sits on t1 and later on
      // t2, the entry t2/e3 is invalid. States play no part, so hidden events still count as
      // valid.
      auto valid = [&](const EventSelectionEntry& entry) {
        if (entry.trackId.empty() || entry.eventId.empty()) {
          return false;
        }
        for (const Timecode& timecode : project.timecodes) {
          for (const TimecodeTrack& track : timecode.tracks) {
            for (const Event& event : track.events) {
              if (event.id == entry.eventId) {
                return track.id == entry.trackId;
              }
            }
          }
        }
        return false;
      };
      const std::string preferredEvent = eventIds[pick(14)];
      SelectionIdSet expectedSelection;
      std::string expectedLead;
      for (const EventSelectionEntry& entry : entries) {
        EXPECT_EQ(IsValidSelectionEntry(project, entry), valid(entry))
            << entry.trackId << "/" << entry.eventId;
        if (valid(entry)) {
          expectedSelection.insert(entry.eventId);
          // The first valid entry leads unless the preferred event is itself selected.
          if (expectedLead.empty()) {
            expectedLead = entry.eventId;
          }
        }
      }
      if (expectedSelection.contains(preferredEvent)) {
        expectedLead = preferredEvent;
      }
      // A selection that must vanish is set first. If all five entries are invalid, the call is
      // expected to leave the selection, primary and anchor empty.
      project.selection.SetSelection(SelectionEntityKind::kEvent, {"stale"}, "stale", "stale");
      SelectEventsFromEntries(project, entries, preferredEvent);
      EXPECT_EQ(project.selection.SelectedIds(SelectionEntityKind::kEvent), expectedSelection);
      EXPECT_EQ(project.selection.PrimaryId(SelectionEntityKind::kEvent), expectedLead);
      EXPECT_EQ(project.selection.AnchorId(SelectionEntityKind::kEvent), expectedLead);

      const EventSelectionEntry& single = entries.front();
      SelectSingleEvent(project, single);
      if (valid(single)) {
        EXPECT_EQ(project.selection.SelectedIds(SelectionEntityKind::kEvent),
                  SelectionIdSet{single.eventId});
      } else {
        // An invalid single entry changes nothing, so the set chosen by SelectEventsFromEntries
        // just before is still there.
        EXPECT_EQ(project.selection.SelectedIds(SelectionEntityKind::kEvent), expectedSelection);
      }
    }
  }
}

TEST(TrackEventNavigationTest, AtOrBeforeAndAdjacentEvents) {
  // p@1, q@3, r@3 (same position), s@7, stored in position order.
  ShowProject project = ShowProject::CreateEmpty();
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 60), "trk");
  AddEvent(track, "p", 1.0);
  AddEvent(track, "q", 3.0);
  AddEvent(track, "r", 3.0);
  AddEvent(track, "s", 7.0);
  // The expectations compare addresses, so the functions must return elements of this track, not
  // copies.
  const Event& p = track.events[0];
  const Event& q = track.events[1];
  const Event& r = track.events[2];
  const Event& s = track.events[3];

  // Of the events sharing position 3 the first one stored, q, is returned, not r.
  EXPECT_EQ(FindTrackEventAtOrBefore(track, 3.0), &q);
  EXPECT_EQ(FindTrackEventAtOrBefore(track, 6.9), &q);
  EXPECT_EQ(FindTrackEventAtOrBefore(track, 7.0), &s);
  EXPECT_EQ(FindTrackEventAtOrBefore(track, 0.5), nullptr);

  EXPECT_EQ(FindAdjacentTrackEvent(track, &p, 1), &q);
  // A step goes to another position, not to the next index: q skips r and lands on s. Going back
  // from s lands on q, the first event at position 3.
  EXPECT_EQ(FindAdjacentTrackEvent(track, &q, 1), &s);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &r, 1), &s);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &s, -1), &q);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &r, -1), &p);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &s, 1), nullptr);
  EXPECT_EQ(FindAdjacentTrackEvent(track, &p, -1), nullptr);
  // Direction 0 returns the given event itself, not the first one at its position.
  EXPECT_EQ(FindAdjacentTrackEvent(track, &r, 0), &r);
  // Without a current event, a backward step gives the first event and a forward step the last; an
  // empty track gives null.
  EXPECT_EQ(FindAdjacentTrackEvent(track, nullptr, -1), &p);
  EXPECT_EQ(FindAdjacentTrackEvent(track, nullptr, 1), &s);
  EXPECT_EQ(FindAdjacentTrackEvent(TimecodeTrack{}, nullptr, 1), nullptr);
}

}  // namespace
}  // namespace vlt3
