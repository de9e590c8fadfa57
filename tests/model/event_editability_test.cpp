/*
 * Checks which reason an event edit is refused with, and that the first failing level decides it:
 * timecode, then track, then event, then region. BuildProject places one event per outcome in a
 * single show. The test runs a table of ids through both the call that fills a reason string and
 * the one that returns a result object, and the two must agree.
 */
#include "model/event_editability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddTimecode;
using test::AddTrack;
using test::Attach;
using test::StoredRegion;

// A state value that is neither normal, locked nor disabled: the expected texts show that it is
// refused as not editable, with its own wording at each level.
constexpr auto kOdd = static_cast<EntityState>(4);

// One event per refusal; the owners are tested before the event, the event before its region.
ShowProject BuildProject() {
  ShowProject project = ShowProject::CreateEmpty();
  NativeMarkerRegion lockedNative = StoredRegion("mr-1", "{G1}", 80, 90);
  lockedNative.state = EntityState::kLocked;
  project.native_marker_regions.push_back(lockedNative);

  Timecode& normal = AddTimecode(project, "tc-1", 0, 100);
  Attach(normal, "mr-1");
  // Region times are start and length, so rng-1 covers 10 to 20 s and catches the events at 15;
  // rng-2 covers 30 to 40 s and catches the one at 35.
  AddRange(normal, "rng-1", 10, 10, EntityState::kDisabled);
  AddRange(normal, "rng-2", 30, 10, kOdd);
  TimecodeTrack& track = AddTrack(normal, "track-1");
  AddEvent(track, "evt-ok", 1);
  AddEvent(track, "evt-locked", 2, "Go", "", EntityState::kLocked);
  AddEvent(track, "evt-odd", 3, "Go", "", kOdd);
  AddEvent(track, "evt-in-region", 15);
  AddEvent(track, "evt-in-odd-region", 35);
  AddEvent(track, "evt-in-native", 85);
  AddEvent(track, "evt-locked-in-region", 15, "Go", "", EntityState::kLocked);
  // Both the track and the event would refuse; the track's reason must win.
  AddEvent(AddTrack(normal, "track-2", "", EntityState::kDisabled), "evt-track-disabled", 1, "Go",
           "", EntityState::kLocked);
  AddEvent(AddTrack(normal, "track-3", "", kOdd), "evt-track-odd", 1);

  Timecode& locked = AddTimecode(project, "tc-2", 0, 100, EntityState::kLocked);
  // Timecode and track are both locked, and the timecode must be the one named.
  AddEvent(AddTrack(locked, "track-4", "", EntityState::kLocked), "evt-tc-locked", 1);
  Timecode& odd = AddTimecode(project, "tc-3", 0, 100, kOdd);
  AddEvent(AddTrack(odd, "track-5"), "evt-tc-odd", 1);
  return project;
}

TEST(EventEditabilityTest, RefusalsInOrder) {
  const ShowProject project = BuildProject();
  struct Case {
    const char* eventId;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"evt-ok", ""},
      {"evt-missing", "Selected event no longer exists"},
      {"", "Selected event no longer exists"},
      {"evt-tc-locked", "Owning timecode is locked or disabled"},
      {"evt-tc-odd", "Owning timecode is not editable"},
      {"evt-track-disabled", "Owning track is locked or disabled"},
      {"evt-track-odd", "Owning track is not editable"},
      {"evt-locked", "Event is locked or disabled"},
      {"evt-odd", "Event is not editable"},
      {"evt-locked-in-region", "Event is locked or disabled"},
      {"evt-in-region", "Containing region is locked or disabled"},
      {"evt-in-odd-region", "Containing region is not editable"},
      {"evt-in-native", "Containing region is locked or disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eventId);
    // The old text proves that the call overwrites the reason, and empties it when the event is
    // editable.
    std::string reason = "stale";
    const bool editable = IsEventEditableForNormalEdit(project, c.eventId, &reason);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(editable, std::string(c.reason).empty());
    const NormalEditability editability = GetEventNormalEditability(project, c.eventId);
    EXPECT_EQ(editability.editable, editable);
    EXPECT_EQ(editability.reason, c.reason);
  }
  // The reason pointer may be left out.
  EXPECT_TRUE(IsEventEditableForNormalEdit(project, "evt-ok"));
}

}  // namespace
}  // namespace vlt3
