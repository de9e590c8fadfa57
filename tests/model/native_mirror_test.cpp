/*
 * Tests the mirror of REAPER's markers and regions: the entries a project stores, the timecodes
 * they are attached to, and the region id held by each event. A reconcile matches readings to
 * stored entries by GUID, then attaches what the timecodes reach, widens their bounds and assigns
 * events to regions, each step building on the one before. Small cases pin exact numbers.
 * Randomised ones compare against ResolveLiterally and WidenLiterally, plain versions of the rules
 * that have to change together with the rules themselves.
 */
#include "model/native_mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddTimecode;
using test::AddTrack;
using test::Attach;
using test::EventAt;
using test::NumberedId;
using test::ObservedMarker;
using test::ObservedRegion;
using test::StoredRegion;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps the list's order, so comparing against it checks the order of the entries as well as their
// ids.
std::vector<std::string> EntryIds(const ShowProject& project) {
  std::vector<std::string> ids;
  for (const NativeMarkerRegion& entry : project.native_marker_regions) {
    ids.push_back(entry.id);
  }
  return ids;
}

// Ids come in the order of attachment, which need not be the order of the entries' start times.
std::vector<std::string> MembershipIds(const Timecode& timecode) {
  std::vector<std::string> ids;
  for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
    ids.push_back(membership.nativeMarkerRegionId);
  }
  return ids;
}

// One row per combination of stored state and hidden flag. A lock outranks hiding, and a stored
// disabled state without the flag counts as normal.
struct StateCase {
  EntityState state;
  bool hidden;
  EntityState effective;
  const char* reason;  // empty: editable
};

TEST(NativeMirrorTest, EffectiveStateAndEditability) {
  const std::vector<StateCase> cases = {
      {EntityState::kNormal, false, EntityState::kNormal, ""},
      {EntityState::kDisabled, false, EntityState::kNormal, ""},  // disabled means hidden
      {EntityState::kNormal, true, EntityState::kDisabled, "Native marker/region is disabled"},
      {EntityState::kLocked, false, EntityState::kLocked, "Native marker/region is locked"},
      {EntityState::kLocked, true, EntityState::kLocked, "Native marker/region is locked"},
  };
  for (const StateCase& c : cases) {
    NativeMarkerRegion entry = StoredRegion("mr-1", "g", 0.0, 1.0);
    entry.state = c.state;
    entry.hidden = c.hidden;
    ShowProject project = ShowProject::CreateEmpty();
    project.native_marker_regions.push_back(entry);
    // Starts empty and must stay empty for an editable entry, so the row's empty reason also
    // checks that success writes no text.
    std::string reason;
    EXPECT_EQ(NativeMarkerRegionEffectiveState(entry), c.effective);
    EXPECT_EQ(IsNativeMarkerRegionEditableForNormalEdit(project, "mr-1", &reason),
              std::string(c.reason).empty());
    EXPECT_EQ(reason, c.reason);
  }
  std::string reason;
  const ShowProject empty = ShowProject::CreateEmpty();
  EXPECT_FALSE(IsNativeMarkerRegionEditableForNormalEdit(empty, "", &reason));
  EXPECT_EQ(reason, "Native marker/region is missing");
}

TEST(NativeMirrorTest, ContainmentIsClosedAndOnlyForRegions) {
  // The bounds are widened by 1e-9: 10 + 0.5e-9 is inside, 10 + 1e-8 is not. A marker holds no
  // time, and neither does a region of zero length, not even its own start.
  const NativeMarkerRegion region = ObservedRegion("g", 5.0, 10.0);
  EXPECT_TRUE(NativeMarkerRegionContainsAbsoluteTime(region, 10.0 + 0.5e-9));
  EXPECT_TRUE(NativeMarkerRegionContainsAbsoluteTime(region, 5.0 - 0.5e-9));
  EXPECT_FALSE(NativeMarkerRegionContainsAbsoluteTime(region, 10.0 + 1e-8));
  EXPECT_FALSE(NativeMarkerRegionContainsAbsoluteTime(region, kNaN));
  EXPECT_FALSE(NativeMarkerRegionContainsAbsoluteTime(ObservedMarker("m", 5.0), 5.0));
  EXPECT_FALSE(NativeMarkerRegionContainsAbsoluteTime(ObservedRegion("z", 5.0, 5.0), 5.0));
}

TEST(NativeMirrorTest, OverlapWithTimecodeBounds) {
  Timecode timecode;
  timecode.offsetSeconds = 10.0;
  timecode.endSeconds = 20.0;
  // Touching counts as overlapping on both sides: a marker at 20.0 meets the timecode's end, and a
  // region ending at 10.0 meets its start. A NaN start overlaps nothing, even though the other
  // end, 12, lies inside.
  EXPECT_TRUE(NativeMarkerRegionOverlapsTimecodeBounds(ObservedMarker("m", 20.0), timecode, 0.0));
  EXPECT_FALSE(NativeMarkerRegionOverlapsTimecodeBounds(ObservedMarker("m", 20.1), timecode, 0.0));
  EXPECT_TRUE(
      NativeMarkerRegionOverlapsTimecodeBounds(ObservedRegion("r", 2.0, 10.0), timecode, 0.0));
  EXPECT_TRUE(
      NativeMarkerRegionOverlapsTimecodeBounds(ObservedRegion("r", 15.0, 40.0), timecode, 0.0));
  EXPECT_FALSE(
      NativeMarkerRegionOverlapsTimecodeBounds(ObservedRegion("r", 2.0, 9.0), timecode, 0.0));
  EXPECT_FALSE(
      NativeMarkerRegionOverlapsTimecodeBounds(ObservedRegion("r", kNaN, 12.0), timecode, 0.0));
}

// Timecode "tc" from 0 to 100 with one track "trk"; the given regions attached in order.
ShowProject ProjectWithRegions(const std::vector<NativeMarkerRegion>& regions) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 100.0);
  AddTrack(timecode, "trk");
  for (const NativeMarkerRegion& region : regions) {
    project.native_marker_regions.push_back(region);
    // The timecode reference stays valid here because the loop grows the list of regions and the
    // timecode's memberships, not the list of timecodes.
    Attach(timecode, region.id);
  }
  return project;
}

TEST(NativeMirrorTest, ResolveTieRulesAndStoredRegion) {
  // The starts 3.0 and 3.0 + 1e-10 differ by less than 1e-9 and count as equal, so the smaller id
  // decides between mr-b and mr-a. The id order is the reverse of the list order, which shows that
  // being listed first gives no advantage.
  ShowProject project = ProjectWithRegions(
      {StoredRegion("mr-b", "g1", 3.0, 9.0), StoredRegion("mr-a", "g2", 3.0 + 1e-10, 9.0),
       StoredRegion("mr-4", "g3", 4.0, 8.0), StoredRegion("mr-6", "g4", 6.0, 8.0)});
  const Timecode& timecode = project.timecodes[0];
  Event event;
  event.positionSeconds = 3.5;
  EXPECT_EQ(ResolveEventNativeRegion(project, timecode, event)->id, "mr-a");  // tie: smaller id
  // All four regions contain 7.0. The starts are 3, 3, 4 and 6, so mr-6 wins as the one that began
  // last.
  event.positionSeconds = 7.0;
  EXPECT_EQ(ResolveEventNativeRegion(project, timecode, event)->id, "mr-6");  // latest start
  // A stored region that still contains the event beats the later start of mr-6. This keeps an
  // event in its region when another one comes to overlap it.
  event.nativeRegionId = "mr-4";
  EXPECT_EQ(ResolveEventNativeRegion(project, timecode, event)->id, "mr-4");  // stored still holds
  event.positionSeconds = 8.0 + 0.5e-9;                                       // at the end: inside
  EXPECT_EQ(ResolveEventNativeRegion(project, timecode, event)->id, "mr-4");
  // Past every end, including that of the stored mr-4, so the stored id gives no claim and there
  // is no other candidate.
  event.positionSeconds = 9.5;
  EXPECT_EQ(ResolveEventNativeRegion(project, timecode, event), nullptr);
}

TEST(NativeMirrorTest, OnlyAttachedRegionsHoldEvents) {
  ShowProject project = ProjectWithRegions({});
  // mr-1 covers the event but is not attached, while mr-2 is attached but is a marker. Neither can
  // hold the event, so the refresh clears its stored id, and a second refresh finds nothing to do.
  project.native_marker_regions.push_back(StoredRegion("mr-1", "g1", 0.0, 50.0));
  NativeMarkerRegion marker = ObservedMarker("g2", 5.0);
  marker.id = "mr-2";
  project.native_marker_regions.push_back(marker);
  Attach(project.timecodes[0], "mr-2");
  TimecodeTrack& track = project.timecodes[0].tracks[0];
  AddEvent(track, "evt", 5.0).nativeRegionId = "mr-1";  // stale: not attached
  EXPECT_TRUE(RefreshEventNativeRegionMemberships(project));
  EXPECT_EQ(track.events[0].nativeRegionId, "");
  EXPECT_FALSE(RefreshEventNativeRegionMemberships(project));
  // mr-1 is not attached, yet it is not listed, because it overlaps the timecode's bounds. Once
  // the timecode ends at 4, the marker at 5 is neither attached nor within reach and is listed,
  // while mr-1 at 0-50 still overlaps.
  EXPECT_EQ(GetUnassignedNativeMarkerRegionIds(project), std::vector<std::string>{});
  project.timecodes[0].endSeconds = 4.0;
  project.timecodes[0].markerRegionMemberships.clear();
  EXPECT_EQ(GetUnassignedNativeMarkerRegionIds(project), std::vector<std::string>{"mr-2"});
}

// The resolution rule written out literally, one event at a time.
const NativeMarkerRegion* ResolveLiterally(const ShowProject& project, const Timecode& timecode,
                                           const Event& event) {
  // Event and region times are compared without native_time_offset_seconds, so this helper fits
  // projects where that offset is 0.
  const double time = timecode.offsetSeconds + event.positionSeconds;
  // Looks an entry up in the project's list and returns the first match. An empty id finds
  // nothing, even if some entry had an empty id.
  auto first = [&](const std::string& id) -> const NativeMarkerRegion* {
    for (const NativeMarkerRegion& entry : project.native_marker_regions) {
      if (!id.empty() && entry.id == id) {
        return &entry;
      }
    }
    return nullptr;
  };
  // A stored region counts while it is still one of the timecode's memberships. Being present in
  // the project is not enough.
  bool stored = false;
  for (const auto& membership : timecode.markerRegionMemberships) {
    stored = stored || membership.nativeMarkerRegionId == event.nativeRegionId;
  }
  if (!event.nativeRegionId.empty() && stored) {
    const NativeMarkerRegion* entry = first(event.nativeRegionId);
    if (entry != nullptr && NativeMarkerRegionContainsAbsoluteTime(*entry, time)) {
      return entry;
    }
  }
  // A candidate wins by starting more than 1e-9 later, or by the smaller id when the starts are
  // within 1e-9. Closeness of this kind does not carry over: starts of 0, 0.8e-9 and 1.6e-9 are
  // ties in neighbouring pairs but not end to end. The order of the memberships can therefore
  // matter and has to be kept.
  const NativeMarkerRegion* best = nullptr;
  for (const auto& membership : timecode.markerRegionMemberships) {
    const NativeMarkerRegion* entry = first(membership.nativeMarkerRegionId);
    if (entry == nullptr || !NativeMarkerRegionContainsAbsoluteTime(*entry, time)) {
      continue;
    }
    if (best == nullptr || entry->startSeconds > best->startSeconds + 1e-9 ||
        (std::fabs(entry->startSeconds - best->startSeconds) <= 1e-9 && entry->id < best->id)) {
      best = entry;
    }
  }
  return best;
}

TEST(NativeMirrorTest, BulkRefreshAgreesWithTheLiteralRule) {
  // The fixed seed makes a failing round come up again on the same standard library. The
  // distribution's exact results may differ between libraries, so no expectation rests on
  // particular draws.
  std::mt19937 random(11);
  // The upper bound is included: draw(4) gives 0 to 4, so a test against 0 succeeds about one time
  // in five.
  auto draw = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
  for (int round = 0; round < 20; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    Timecode& timecode = AddTimecode(project, "tc", draw(5), 200.0);
    for (int r = 0; r < 25; ++r) {
      // Starts and event times share a grid of half seconds, so equal starts and events exactly on
      // a bound turn up often. Lengths run from 0 to 20 s, which includes empty regions. The
      // random number in the id makes id order differ from list order, and the suffix after the x
      // keeps the ids unique.
      const double start = draw(60) * 0.5;
      NativeMarkerRegion entry =
          StoredRegion("mr-" + std::to_string(draw(40)) + "x" + std::to_string(r),
                       NumberedId("g", r), start, start + draw(20));
      if (draw(9) == 0) {
        entry.kind = NativeMarkerRegionKind::kMarker;
        entry.endSeconds = entry.startSeconds;
      }
      project.native_marker_regions.push_back(entry);
      // About one entry in five stays unattached, so the rounds include regions that contain an
      // event but must not hold it.
      if (draw(4) != 0) {
        Attach(timecode, entry.id);
      }
    }
    TimecodeTrack& track = AddTrack(timecode, "trk");
    for (int e = 0; e < 80; ++e) {
      Event& event = AddEvent(track, NumberedId("e", e), draw(80) * 0.5);
      // About a third of the events start with a stored region, picked from all 25 entries. It may
      // be unattached, a marker or far from the event, so both keeping and replacing a stored id
      // are exercised.
      if (draw(2) == 0) {
        event.nativeRegionId = project.native_marker_regions[draw(24)].id;
      }
    }
    // The expected ids are taken before the refresh, because the rule depends on each event's
    // stored id and the refresh overwrites it.
    std::vector<std::string> expected;
    for (const Event& event : track.events) {
      const NativeMarkerRegion* answer = ResolveLiterally(project, timecode, event);
      expected.push_back(answer != nullptr ? answer->id : "");
      const NativeMarkerRegion* single = ResolveEventNativeRegion(project, timecode, event);
      ASSERT_EQ(single, answer) << "round " << round << " event " << event.id;
    }
    RefreshEventNativeRegionMemberships(project);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(project.timecodes[0].tracks[0].events[i].nativeRegionId, expected[i])
          << "round " << round << " event " << i;
    }
    const std::string& counted = project.native_marker_regions[0].id;
    EXPECT_EQ(CountEventsResolvedToNativeRegion(project, project.timecodes[0], counted),
              static_cast<std::size_t>(std::count(expected.begin(), expected.end(), counted)));
    const auto counts = CountEventsPerResolvedNativeRegion(project, project.timecodes[0]);
    for (const NativeMarkerRegion& entry : project.native_marker_regions) {
      // A region that holds no events may be absent from the map, and absence is read as a count
      // of 0.
      const auto it = counts.find(entry.id);
      EXPECT_EQ(it == counts.end() ? 0u : it->second,
                static_cast<std::size_t>(std::count(expected.begin(), expected.end(), entry.id)))
          << "round " << round << " entry " << entry.id;
    }
  }
}

// Events exactly on the tolerance bounds of nested, touching and near-tied regions, and one
// step to either side of them.
TEST(NativeMirrorTest, BulkRefreshAgreesWithTheLiteralRuleOnTheBounds) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 100.0);
  // 1-9 encloses the next four spans and overlaps 8-12. 2-3 and 3-4 touch, as do 3-4 and 4-4.5.
  // The start 2 + 5e-10 is within 1e-9 of 2, so those two regions tie and their ids decide.
  const std::vector<std::pair<double, double>> spans = {
      {1.0, 9.0}, {2.0, 3.0}, {3.0, 4.0}, {2.0 + 5e-10, 5.0}, {4.0, 4.5}, {8.0, 12.0}};
  std::vector<double> times;
  for (std::size_t r = 0; r < spans.size(); ++r) {
    const auto [start, end] = spans[r];
    // The id numbers run down from 6 to 1 while the list runs up. In the near tie the region
    // listed later therefore has the smaller id, and taking the first one found would give the
    // wrong answer.
    project.native_marker_regions.push_back(
        StoredRegion(NumberedId("mr-", static_cast<int>(spans.size() - r)),
                     NumberedId("g", static_cast<int>(r)), start, end));
    Attach(timecode, project.native_marker_regions.back().id);
    for (const double bound : {start - 1e-9, end + 1e-9}) {
      // Three times per bound: the exact tolerance limit and the nearest double below and above
      // it. Six spans with two bounds each give 36 events, enough to expose a bound compared with
      // the wrong strictness or rounded differently.
      times.insert(times.end(), {bound, std::nextafter(bound, -1.0), std::nextafter(bound, 99.0)});
    }
  }
  TimecodeTrack& track = AddTrack(timecode, "trk");
  for (std::size_t e = 0; e < times.size(); ++e) {
    Event& event = AddEvent(track, NumberedId("e", static_cast<int>(e)), times[e]);
    // Every third event sits exactly on a limit, since each group of three begins with the bound
    // itself. e % 6 is then 0 or 3, so the stored region is either 1-9 or the one starting at 2 +
    // 5e-10.
    if (e % 3 == 0) {
      event.nativeRegionId = project.native_marker_regions[e % spans.size()].id;
    }
  }
  std::vector<std::string> expected;
  for (const Event& event : track.events) {
    const NativeMarkerRegion* answer = ResolveLiterally(project, timecode, event);
    expected.push_back(answer != nullptr ? answer->id : "");
  }
  RefreshEventNativeRegionMemberships(project);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(project.timecodes[0].tracks[0].events[i].nativeRegionId, expected[i])
        << "event at " << times[i];
  }
}

// A reconcile stores what a refresh of the reconciled model would store from the regions the
// events held before it: whether the timecodes moved or not, whether the events' regions still
// held, and whether regions came, went or stayed.
TEST(NativeMirrorTest, ReconcileStoresWhatARefreshWouldStore) {
  std::mt19937 random(23);
  auto draw = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
  for (int round = 0; round < 30; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    for (int t = 0; t < 2; ++t) {
      Timecode& timecode =
          AddTimecode(project, NumberedId("tc", t), 100.0 * t + draw(3), 100.0 * t + 60.0);
      for (int k = 0; k < 2; ++k) {
        TimecodeTrack& track = AddTrack(timecode, NumberedId("trk", 2 * t + k));
        for (int e = 0; e < 40; ++e) {
          // Positions run from -3 to 57 s, so some events lie before their timecode's offset. The
          // reconcile has to widen for them and shift positions. The factor 100 keeps ids unique
          // across tracks of 40 events.
          AddEvent(track, NumberedId("e", (2 * t + k) * 100 + e), draw(120) * 0.5 - 3.0);
        }
      }
    }
    std::vector<NativeMarkerRegion> observed;
    for (int r = 0; r < 12; ++r) {
      const double start = draw(400) * 0.5;
      observed.push_back(ObservedRegion(NumberedId("g", r), start, start + 0.5 * draw(8)));
    }
    // Pass 0 brings in all 12 regions and pass 1 repeats the same list. Pass 2 repeats it after
    // some stored ids were replaced, and pass 3 also drops one region and adds another that spans
    // 0-400.
    for (int pass = 0; pass < 4; ++pass) {
      std::vector<std::string> before;
      for (Timecode& timecode : project.timecodes) {
        for (TimecodeTrack& track : timecode.tracks) {
          for (Event& event : track.events) {
            if (pass >= 2 && draw(5) == 0) {
              // The index goes up to 11, so it needs all 12 readings to have become entries in
              // pass 0.
              event.nativeRegionId = project.native_marker_regions[draw(11)].id;  // stale or not
            }
            before.push_back(event.nativeRegionId);
          }
        }
      }
      if (pass == 3) {
        // One reading is erased and one added, so the list stays at 12. The loss leaves events
        // with an id that no entry has any more, and the long new region offers itself to all of
        // them.
        observed.erase(observed.begin() + draw(5));
        observed.push_back(ObservedRegion("g-late", 0.0, 400.0));
      }
      const NativeMarkerRegionReconcileResult result =
          ReconcileNativeMarkerRegions(project, observed);
      ASSERT_TRUE(result.error.empty()) << result.error;
      // The expected model takes bounds, memberships and positions from the reconciled project,
      // then gets back the region ids its events held before. slot relies on the loops visiting
      // events in the same order as when the ids were collected.
      ShowProject expected = project;
      std::size_t slot = 0;
      for (Timecode& timecode : expected.timecodes) {
        for (TimecodeTrack& track : timecode.tracks) {
          for (Event& event : track.events) {
            event.nativeRegionId = before[slot++];
          }
        }
      }
      RefreshEventNativeRegionMemberships(expected);
      slot = 0;
      for (std::size_t t = 0; t < project.timecodes.size(); ++t) {
        for (std::size_t k = 0; k < project.timecodes[t].tracks.size(); ++k) {
          const auto& events = project.timecodes[t].tracks[k].events;
          for (std::size_t e = 0; e < events.size(); ++e) {
            ASSERT_EQ(events[e].nativeRegionId,
                      expected.timecodes[t].tracks[k].events[e].nativeRegionId)
                << "round " << round << " pass " << pass << " event " << events[e].id;
          }
        }
      }
    }
  }
}

// A repeated reconcile checks the stored regions on its way over the events: it stores what a
// refresh would, whichever track holds the first event whose stored region no longer holds, with
// events that their stored region holds against the time's preferred one, or whose time is not
// finite, before and after it.
TEST(NativeMirrorTest, RepeatedReconcileMendsStaleEventsOfAnyTrackAsARefreshWould) {
  std::mt19937 random(31);
  auto draw = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
  for (int round = 0; round < 40; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    Timecode& timecode = AddTimecode(project, "tc", 0.0, 100.0);
    for (int k = 0; k < 4; ++k) {
      TimecodeTrack& track = AddTrack(timecode, NumberedId("trk", k));
      for (int e = 0; e < 30; ++e) {
        AddEvent(track, NumberedId("e", k * 100 + e), draw(180) * 0.5);
      }
    }
    std::vector<NativeMarkerRegion> observed;
    for (int r = 0; r < 6; ++r) {
      const double start = draw(160) * 0.5;
      observed.push_back(ObservedRegion(NumberedId("g", r), start, start + 2.0 + draw(40)));
    }
    // This first reconcile settles the entries, the memberships and the bounds. The later one,
    // given the same readings, then has just the events' region ids left to change.
    ASSERT_TRUE(ReconcileNativeMarkerRegions(project, observed).error.empty());
    std::vector<TimecodeTrack>& tracks = project.timecodes[0].tracks;
    // A single track is disturbed, and which one varies by round. The first stale event may
    // therefore come after whole tracks whose stored regions still hold.
    for (Event& event : tracks[draw(3)].events) {
      if (draw(4) == 0) {
        event.nativeRegionId = project.native_marker_regions[draw(5)].id;  // stale or not
      }
    }
    if (draw(1) == 0) {
      // A NaN position has no place on the timeline, so no region contains it. About half the
      // rounds include one, possibly in the disturbed track.
      tracks[draw(3)].events[draw(29)].positionSeconds = kNaN;
    }
    ShowProject expected = project;
    RefreshEventNativeRegionMemberships(expected);
    const ShowProject before = project;
    const NativeMarkerRegionReconcileResult result =
        ReconcileNativeMarkerRegions(project, observed);
    ASSERT_TRUE(result.error.empty()) << result.error;
    bool changed = false;
    for (std::size_t k = 0; k < tracks.size(); ++k) {
      for (std::size_t e = 0; e < tracks[k].events.size(); ++e) {
        const std::string& id = tracks[k].events[e].nativeRegionId;
        ASSERT_EQ(id, expected.timecodes[0].tracks[k].events[e].nativeRegionId)
            << "round " << round << " event " << tracks[k].events[e].id;
        changed = changed || id != before.timecodes[0].tracks[k].events[e].nativeRegionId;
      }
    }
    // The result must report a change exactly when some event's region id differs from before, as
    // nothing else was left to move. Reporting one for a mere repeat would be wrong too.
    EXPECT_EQ(result.changed, changed) << "round " << round;
  }
}

struct UpsertCase {
  const char* name;
  // Spoils an otherwise acceptable entry in one respect, so that the expected text belongs to that
  // respect.
  void (*change)(NativeMarkerRegion&);
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const UpsertCase& c, std::ostream* os) { *os << c.name; }

class UpsertRefusalTest : public ::testing::TestWithParam<UpsertCase> {};

TEST_P(UpsertRefusalTest, RefusesWithTheTextAndChangesNothing) {
  ShowProject project = ProjectWithRegions({StoredRegion("mr-1", "g1", 1.0, 2.0)});
  const ShowProject before = project;
  // Valid as it stands, with its own id and GUID and the span 3-4. The rows lean on these values:
  // an end of 2.0 lies before the start, and a change of kind alone leaves a marker with a length.
  NativeMarkerRegion entry = StoredRegion("mr-2", "g2", 3.0, 4.0);
  GetParam().change(entry);
  const ModelMutationResult result = UpsertNativeMarkerRegion(project, entry);
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(EntryIds(project), EntryIds(before));
}

// The DuplicateGuid row takes g1, the GUID of the entry stored in the test body. Row names become
// part of the test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, UpsertRefusalTest,
    ::testing::Values(
        UpsertCase{"EmptyId", [](NativeMarkerRegion& e) { e.id.clear(); },
                   "Native marker/region id must not be empty"},
        UpsertCase{"EmptyGuid", [](NativeMarkerRegion& e) { e.guid.clear(); },
                   "Native marker/region GUID must not be empty"},
        UpsertCase{"BadKind",
                   [](NativeMarkerRegion& e) { e.kind = static_cast<NativeMarkerRegionKind>(2); },
                   "Native marker/region kind is invalid"},
        UpsertCase{"TabInName", [](NativeMarkerRegion& e) { e.name = "a\tb"; },
                   "Native marker/region name must not contain tabs or control characters"},
        UpsertCase{"NegativeStart", [](NativeMarkerRegion& e) { e.startSeconds = -1.0; },
                   "Native marker/region times must be valid non-negative times"},
        UpsertCase{"NaNEnd", [](NativeMarkerRegion& e) { e.endSeconds = kNaN; },
                   "Native marker/region times must be valid non-negative times"},
        UpsertCase{"EndBeforeStart", [](NativeMarkerRegion& e) { e.endSeconds = 2.0; },
                   "Native marker/region end must not be before start"},
        UpsertCase{"MarkerWithLength",
                   [](NativeMarkerRegion& e) { e.kind = NativeMarkerRegionKind::kMarker; },
                   "Native marker end must equal marker start"},
        UpsertCase{"DisplayNumber", [](NativeMarkerRegion& e) { e.displayNumber = -2; },
                   "Native marker/region display number is invalid"},
        UpsertCase{"LaneNumber", [](NativeMarkerRegion& e) { e.laneNumber = -2; },
                   "Native marker/region lane number is invalid"},
        UpsertCase{"State", [](NativeMarkerRegion& e) { e.state = static_cast<EntityState>(3); },
                   "Native marker/region state is invalid"},
        UpsertCase{"MissingTrack", [](NativeMarkerRegion& e) { e.trackId = "gone"; },
                   "Native marker/region track binding is missing"},
        UpsertCase{"DuplicateGuid", [](NativeMarkerRegion& e) { e.guid = "g1"; },
                   "Native marker/region GUID must be unique"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NativeMirrorTest, UpsertAppendsOverwritesAndRefreshesEvents) {
  ShowProject project = ProjectWithRegions({});
  AddEvent(project.timecodes[0].tracks[0], "evt", 5.0);
  // The region covers the event at 5 but is not attached yet, so the first upserts leave the event
  // without a region.
  NativeMarkerRegion entry = StoredRegion("mr-1", "g1", 4.0, 6.0);
  entry.trackId = "trk";
  EXPECT_TRUE(UpsertNativeMarkerRegion(project, entry).changed);
  // An entry equal to the stored one is no change. With a new name it overwrites the entry of the
  // same id, and the list keeps its size of 1.
  EXPECT_FALSE(UpsertNativeMarkerRegion(project, entry).changed);
  entry.name = "Verse";
  EXPECT_TRUE(UpsertNativeMarkerRegion(project, entry).changed);
  EXPECT_EQ(project.native_marker_regions.size(), 1u);
  EXPECT_EQ(project.native_marker_regions[0].name, "Verse");
  Attach(project.timecodes[0], "mr-1");  // memberships are not upsert's business
  // The entry itself is the same as before, but an upsert also refreshes the events. The
  // membership added by hand lets mr-1 claim the event now, and that alone makes the result a
  // change.
  EXPECT_TRUE(UpsertNativeMarkerRegion(project, entry).changed);  // the event's region changed
  EXPECT_EQ(project.timecodes[0].tracks[0].events[0].nativeRegionId, "mr-1");
}

TEST(NativeMirrorTest, AttachWidensAndDetachKeepsBounds) {
  ShowProject project = ProjectWithRegions({});
  project.timecodes[0].offsetSeconds = 20.0;
  AddEvent(project.timecodes[0].tracks[0], "evt", 1.0);  // absolute 21
  // The region starts 8 s before the timecode's offset of 20. Attaching it moves the offset to 12
  // and raises the event's position from 1 to 9, which keeps the event at 21 on the timeline.
  project.native_marker_regions.push_back(StoredRegion("mr-1", "g1", 12.0, 30.0));
  const ModelMutationResult attached = AddNativeMarkerRegionToTimecode(project, "tc", "mr-1");
  EXPECT_TRUE(attached.changed);
  EXPECT_EQ(attached.error, "");
  const Timecode& timecode = project.timecodes[0];
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 12.0);
  EXPECT_DOUBLE_EQ(timecode.tracks[0].events[0].positionSeconds, 9.0);
  EXPECT_EQ(timecode.tracks[0].events[0].nativeRegionId, "mr-1");

  // Attaching twice changes nothing and is no error. An unknown timecode or entry is treated the
  // same way, so a caller cannot tell these cases apart by the error text.
  const ModelMutationResult again = AddNativeMarkerRegionToTimecode(project, "tc", "mr-1");
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.error, "");
  for (const auto& [timecodeId, entryId] : {std::pair{"tc", "gone"}, std::pair{"gone", "mr-1"}}) {
    const ModelMutationResult missing =
        AddNativeMarkerRegionToTimecode(project, timecodeId, entryId);
    EXPECT_FALSE(missing.changed);
    EXPECT_EQ(missing.error, "");
  }

  const ModelMutationResult notAttached =
      RemoveNativeMarkerRegionFromTimecode(project, "tc", "mr-9");
  EXPECT_FALSE(notAttached.changed);
  // Detaching frees the event from the region but leaves the offset and the event's position as
  // the attachment made them, so attaching and detaching does not restore the earlier bounds.
  EXPECT_TRUE(RemoveNativeMarkerRegionFromTimecode(project, "tc", "mr-1").changed);
  EXPECT_TRUE(timecode.markerRegionMemberships.empty());
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 12.0);  // not narrowed
  EXPECT_EQ(timecode.tracks[0].events[0].nativeRegionId, "");

  project.timecodes[0].state = EntityState::kLocked;
  // mr-1 is no longer attached, so on an editable timecode its removal would be a silent no-op.
  // The error shows that the timecode's state is checked before the membership.
  for (const ModelMutationResult& refused :
       {AddNativeMarkerRegionToTimecode(project, "tc", "mr-1"),
        RemoveNativeMarkerRegionFromTimecode(project, "tc", "mr-1")}) {
    EXPECT_FALSE(refused.changed);
    EXPECT_EQ(refused.error, "Timecode is locked or disabled");
  }
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

// Timecode "tc-1" (0-8 s) with track "track-2", event "evt-5" and next generated id 3.
ShowProject ReconcileProject() {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc-1", 0.0, 8.0);
  AddEvent(AddTrack(timecode, "track-2"), "evt-5", 7.0);
  AddRange(timecode, "rng-x7", 0.0, 1.0);
  // The numbers 1, 2 and 5 are in use by the timecode, the track and the event. New entries
  // counted from 3 therefore get 3, 4 and then 6.
  project.next_generated_id = 3;
  return project;
}

TEST(NativeMirrorTest, ReconcileGivesNewIdsAndWidensTheTimecode) {
  ShowProject project = ReconcileProject();
  // The region 5-10 overlaps the timecode 0-8, so it is attached and the end grows to 10. The
  // marker at 50 stays out of reach and unassigned. Both get ids in the order of the readings.
  const auto result = ReconcileNativeMarkerRegions(
      project, {ObservedRegion("g-region", 5.0, 10.0, "Chorus"), ObservedMarker("g-marker", 50.0)});
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.skippedCount, 0u);
  EXPECT_EQ(result.status, "");
  EXPECT_EQ(EntryIds(project), (std::vector<std::string>{"mr-3", "mr-4"}));
  EXPECT_EQ(project.next_generated_id, 5u);
  const Timecode& timecode = project.timecodes[0];
  EXPECT_EQ(MembershipIds(timecode), std::vector<std::string>{"mr-3"});
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 10.0);
  EXPECT_EQ(timecode.tracks[0].events[0].nativeRegionId, "mr-3");
  EXPECT_EQ(GetUnassignedNativeMarkerRegionIds(project), std::vector<std::string>{"mr-4"});
  EXPECT_TRUE(test::CheckModelInvariants(project));

  // The model's own list, reconciled again, changes nothing and keeps the counter.
  const auto again = ReconcileNativeMarkerRegions(project, project.native_marker_regions);
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(project.next_generated_id, 5u);

  // Attaching a region the timecode reaches is a change even when nothing else moves.
  project.timecodes[0].markerRegionMemberships.clear();
  // The readings passed in are the very list being reconciled, so the result must be right even
  // when source and target are the same.
  const auto reattached = ReconcileNativeMarkerRegions(project, project.native_marker_regions);
  EXPECT_TRUE(reattached.changed);
  EXPECT_EQ(MembershipIds(project.timecodes[0]), std::vector<std::string>{"mr-3"});
}

// A counter run up to the last number, with that number held, starts over from 1 and still skips
// the numbers in use, as for every other record: REAPER's new markers are mirrored, not refused.
TEST(NativeMirrorTest, ReconcileStartsOverFromOneWhenTheCounterHasRunOut) {
  ShowProject project = ReconcileProject();
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "{G-1}", 1, 2));
  // The counter holds the largest 64-bit number, and the event added next already uses it. The
  // next free number can be found just by wrapping around, and 0 is not used as an id number.
  project.next_generated_id = std::numeric_limits<std::uint64_t>::max();
  AddEvent(project.timecodes[0].tracks[0], "evt-18446744073709551615", 3.0);
  std::vector<NativeMarkerRegion> observed = project.native_marker_regions;
  observed.push_back(ObservedMarker("g-new", 4.0));
  observed.push_back(ObservedMarker("g-next", 6.0));
  const auto result = ReconcileNativeMarkerRegions(project, observed);
  EXPECT_EQ(result.error, "");
  // 1, 2 and 5 are held by tc-1 and mr-1, track-2 and evt-5.
  EXPECT_EQ(EntryIds(project), (std::vector<std::string>{"mr-1", "mr-3", "mr-4"}));
  // After handing out 3 and 4 the counter stands at 5. That evt-5 holds this number is noticed
  // when the next id is needed.
  EXPECT_EQ(project.next_generated_id, 5u);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

// A new entry that makes the membership list grow must not unsettle the ones already held.
TEST(NativeMirrorTest, ReconcileAttachesEachEntryOnceWhileTheMembershipListGrows) {
  ShowProject project = ReconcileProject();
  ASSERT_EQ(ReconcileNativeMarkerRegions(project,
                                         {ObservedMarker("g-a", 4.0), ObservedMarker("g-b", 6.0)})
                .error,
            "");
  Timecode& timecode = project.timecodes[0];
  ASSERT_EQ(MembershipIds(timecode), (std::vector<std::string>{"mr-3", "mr-4"}));
  // Asks for a capacity equal to the size, so that attaching one more entry is likely to
  // reallocate the list. Pointers or references into it taken earlier would then dangle, which is
  // what this case provokes.
  timecode.markerRegionMemberships.shrink_to_fit();
  const auto result = ReconcileNativeMarkerRegions(
      project,
      {ObservedMarker("g-new", 2.0), ObservedMarker("g-a", 4.0), ObservedMarker("g-b", 6.0)});
  EXPECT_EQ(result.error, "");
  // The new marker comes first in the readings and in time, yet its membership is appended after
  // the existing ones. It gets number 6 because evt-5 holds 5.
  EXPECT_EQ(MembershipIds(project.timecodes[0]),
            (std::vector<std::string>{"mr-3", "mr-4", "mr-6"}));
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(NativeMirrorTest, ReconcileMarkerJustPastARegionJoinsItsComponent) {
  ShowProject project = ReconcileProject();
  // The region widens the end from 8 to 10. The marker lies 0.5e-9 past the region's end, within
  // the 1e-9 tolerance, so it is attached as well and the end moves on to the marker's exact time.
  ReconcileNativeMarkerRegions(
      project, {ObservedRegion("g1", 5.0, 10.0), ObservedMarker("g2", 10.0000000005)});
  EXPECT_EQ(MembershipIds(project.timecodes[0]), (std::vector<std::string>{"mr-3", "mr-4"}));
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 10.0000000005);
}

TEST(NativeMirrorTest, ReconcileKeepsModelSideOfAMatchedEntry) {
  ShowProject project = ReconcileProject();
  NativeMarkerRegion stored = StoredRegion("mr-9", "g1", 1.0, 2.0);
  stored.state = EntityState::kLocked;
  stored.trackId = "track-2";
  stored.carriedText = "kept";
  // g-gone is missing from the reading below, so its entry is dropped and its membership goes with
  // it. g1 is matched by its GUID and keeps the id mr-9, although the reading brings no id.
  project.native_marker_regions = {stored, StoredRegion("mr-10", "g-gone", 3.0, 4.0)};
  Attach(project.timecodes[0], "mr-9");
  Attach(project.timecodes[0], "mr-10");
  // Name, times, lane and colour come from the reading. State, track binding and carried text
  // exist on the model's side and must survive, or each reconcile would wipe what was set there.
  NativeMarkerRegion reading = ObservedRegion("g1", 1.5, 2.5, "Renamed");
  reading.laneNumber = 2;
  reading.customColor = 0x123456;
  const auto result = ReconcileNativeMarkerRegions(project, {reading});
  EXPECT_TRUE(result.changed);
  ASSERT_EQ(project.native_marker_regions.size(), 1u);
  const NativeMarkerRegion& entry = project.native_marker_regions[0];
  EXPECT_EQ(entry.id, "mr-9");
  EXPECT_EQ(entry.state, EntityState::kLocked);
  EXPECT_EQ(entry.trackId, "track-2");
  EXPECT_EQ(entry.carriedText, "kept");
  EXPECT_EQ(entry.name, "Renamed");
  EXPECT_EQ(entry.laneNumber, 2);
  EXPECT_EQ(entry.customColor, 0x123456);
  EXPECT_DOUBLE_EQ(entry.startSeconds, 1.5);
  EXPECT_EQ(MembershipIds(project.timecodes[0]), std::vector<std::string>{"mr-9"});
}

TEST(NativeMirrorTest, ReconcileMovesTheOffsetAndKeepsAbsoluteTimes) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc", 20.0, 40.0);
  AddEvent(AddTrack(timecode, "trk"), "evt", 1.0);
  AddRange(timecode, "rng", 2.0, 1.0);
  project.native_marker_regions.push_back(StoredRegion("mr-1", "g1", 12.0, 21.0));
  Attach(project.timecodes[0], "mr-1");
  // The readings equal the stored list, so the change comes from widening alone. The offset moves
  // from 20 to 12, and 8 s are added to the event's position and the range's start: 1 becomes 9
  // and 2 becomes 10.
  const auto result = ReconcileNativeMarkerRegions(project, project.native_marker_regions);
  EXPECT_TRUE(result.changed);
  EXPECT_DOUBLE_EQ(project.timecodes[0].offsetSeconds, 12.0);
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 40.0);
  EXPECT_DOUBLE_EQ(project.timecodes[0].tracks[0].events[0].positionSeconds, 9.0);
  EXPECT_DOUBLE_EQ(project.timecodes[0].ranges[0].startSeconds, 10.0);
}

// REAPER reports timeline seconds; the timecodes count the project time offset in. Memberships
// and widening follow where an entry lies after that offset, and a timecode never goes below 0.
TEST(NativeMirrorTest, EntriesMeetTimecodesAfterTheProjectTimeOffset) {
  struct Case {
    const char* name;
    double timeOffset;
    double offset;  // the timecode's, before
    double end;
    NativeMarkerRegion observed;
    bool attached;
    double newOffset;
    double newEnd;
  };
  // The project time offset is added to a reading before it meets a timecode. With 3600, a reading
  // of 5000-5100 lies at 8600-8700, past the end of 7200. With -10, a reading of 5-20 lies at -5
  // to 10 and is attached, but the offset stays at 0. A marker at 5 lies at -5 and is left out.
  const std::vector<Case> cases = {
      {"inside after the offset", 3600, 3600, 7200, ObservedRegion("g", 40, 50), true, 3600, 7200},
      {"inside only without the offset", 3600, 3600, 7200, ObservedRegion("g", 5000, 5100), false,
       3600, 7200},
      {"across the end after the offset", 3600, 3600, 7200, ObservedRegion("g", 3590, 3610), true,
       3600, 7210},
      {"marker at the start after the offset", 3600, 3600, 7200, ObservedMarker("g", 0), true, 3600,
       7200},
      {"across the end after a negative offset", -10, 0, 3600, ObservedRegion("g", 3605, 3615),
       true, 0, 3605},
      {"partly before 0 after a negative offset", -10, 0, 3600, ObservedRegion("g", 5, 20), true, 0,
       3600},
      {"before 0 after a negative offset", -10, 0, 3600, ObservedMarker("g", 5), false, 0, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowProject project = ShowProject::CreateEmpty();
    project.native_time_offset_seconds = c.timeOffset;
    AddTrack(AddTimecode(project, "tc", c.offset, c.end), "trk");
    const auto result = ReconcileNativeMarkerRegions(project, {c.observed});
    ASSERT_EQ(result.error, "");
    const Timecode& timecode = project.timecodes[0];
    EXPECT_EQ(timecode.markerRegionMemberships.size(), c.attached ? 1u : 0u);
    EXPECT_DOUBLE_EQ(timecode.offsetSeconds, c.newOffset);
    EXPECT_DOUBLE_EQ(timecode.endSeconds, c.newEnd);
    EXPECT_EQ(GetUnassignedNativeMarkerRegionIds(project).size(), c.attached ? 0u : 1u);
    EXPECT_TRUE(test::CheckModelInvariants(project));

    // Attaching by hand widens by the same rule.
    ShowProject attaching = ShowProject::CreateEmpty();
    attaching.native_time_offset_seconds = c.timeOffset;
    AddTrack(AddTimecode(attaching, "tc", c.offset, c.end), "trk");
    NativeMarkerRegion entry = c.observed;
    entry.id = "mr-1";
    attaching.native_marker_regions.push_back(entry);
    const ModelMutationResult attach = AddNativeMarkerRegionToTimecode(attaching, "tc", "mr-1");
    EXPECT_EQ(attach.error, "");
    EXPECT_DOUBLE_EQ(attaching.timecodes[0].offsetSeconds, c.newOffset);
    // Attaching by hand does not ask whether the entry overlaps. The reading 5000-5100, which the
    // reconcile left out, moves the end to 8700 here. An entry ending below 0 counts as 0 and so
    // cannot pull the end down.
    EXPECT_DOUBLE_EQ(attaching.timecodes[0].endSeconds,
                     std::max(c.newEnd, std::max(0.0, c.observed.endSeconds + c.timeOffset)));
  }
}

// An event lies in a native region where both meet on the timeline: the event's time counts the
// project time offset in, the region's does not. Moving the region in REAPER moves the events'
// regions with it, and reading the same list again changes nothing.
TEST(NativeMirrorTest, EventsLieInNativeRegionsAfterTheProjectTimeOffset) {
  for (const double timeOffset : {0.0, 3600.0, -10.0}) {
    SCOPED_TRACE(timeOffset);
    ShowProject project = ShowProject::CreateEmpty();
    project.native_time_offset_seconds = timeOffset;
    TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 3600, 7200), "trk");
    AddEvent(track, "evt-a", 45);   // at 3645
    AddEvent(track, "evt-b", 100);  // at 3700
    // Subtracting the offset keeps the region at 3640-3650 once it is added back, so the three
    // rounds expect the same events. With 3600 the reading is 40-50, and a comparison without the
    // offset would miss evt-a at 3645.
    ASSERT_EQ(ReconcileNativeMarkerRegions(
                  project, {ObservedRegion("g", 3640 - timeOffset, 3650 - timeOffset)})
                  .error,
              "");
    const std::string id = project.native_marker_regions.at(0).id;
    const Timecode& timecode = project.timecodes[0];
    ASSERT_EQ(MembershipIds(timecode), std::vector<std::string>{id});
    EXPECT_EQ(EventAt(project, "evt-a").nativeRegionId, id);
    EXPECT_EQ(EventAt(project, "evt-b").nativeRegionId, "");
    const NativeMarkerRegion* resolved =
        ResolveEventNativeRegion(project, timecode, EventAt(project, "evt-a"));
    EXPECT_EQ(resolved != nullptr ? resolved->id : "", id);
    EXPECT_EQ(CountEventsResolvedToNativeRegion(project, timecode, id), 1u);

    // The same GUID moved to 3695-3705 on the timeline. It stays one entry with one id, lets go of
    // evt-a at 3645 and takes evt-b at 3700.
    const std::vector<NativeMarkerRegion> moved = {
        ObservedRegion("g", 3695 - timeOffset, 3705 - timeOffset)};
    ASSERT_EQ(ReconcileNativeMarkerRegions(project, moved).error, "");
    EXPECT_EQ(EventAt(project, "evt-a").nativeRegionId, "");
    EXPECT_EQ(EventAt(project, "evt-b").nativeRegionId, id);
    // A repeat of the reading and a plain refresh must both find nothing to do. This shows that
    // the two apply the project time offset in the same way.
    EXPECT_FALSE(ReconcileNativeMarkerRegions(project, moved).changed);
    EXPECT_FALSE(RefreshEventNativeRegionMemberships(project));
  }
}

struct ReconcileRefusalCase {
  const char* name;
  std::vector<NativeMarkerRegion> observed;
  const char* error;
};

void PrintTo(const ReconcileRefusalCase& c, std::ostream* os) { *os << c.name; }

class ReconcileRefusalTest : public ::testing::TestWithParam<ReconcileRefusalCase> {};

TEST_P(ReconcileRefusalTest, RefusesAndLeavesTheModelAlone) {
  ShowProject project = ReconcileProject();
  // Gives the table an entry with a known id and GUID to collide with. It also makes a partial
  // update visible, since none of the rows may alter this list.
  project.native_marker_regions.push_back(StoredRegion("mr-1", "g-old", 1.0, 2.0));
  const ShowProject before = project;
  const auto result = ReconcileNativeMarkerRegions(project, GetParam().observed);
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_FALSE(result.changed);
  EXPECT_EQ(EntryIds(project), EntryIds(before));
  // A refused reconcile must not use up id numbers, nor may it widen the timecode before all
  // readings have been checked.
  EXPECT_EQ(project.next_generated_id, before.next_generated_id);
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 8.0);
}

// Works on its own copy and returns it, so a reading that brings an id can be written inline in a
// table.
NativeMarkerRegion WithId(NativeMarkerRegion entry, std::string id) {
  entry.id = std::move(id);
  return entry;
}

// A GUID that is empty or repeated, or an id clash, refuses the whole list, because the readings
// could not be matched to entries one to one. A reading with a bad name or time is merely skipped,
// as a later test shows.
INSTANTIATE_TEST_SUITE_P(
    Table, ReconcileRefusalTest,
    ::testing::Values(
        ReconcileRefusalCase{"EmptyGuid",
                             {ObservedRegion("a", 1, 2), ObservedRegion("", 3, 4)},
                             "Native marker/region GUID must not be empty"},
        ReconcileRefusalCase{"RepeatedGuid",
                             {ObservedRegion("a", 1, 2), ObservedRegion("a", 3, 4)},
                             "Native marker/region GUID must be unique"},
        // A pasted copy carrying the id of an entry REAPER still reports would replace it.
        ReconcileRefusalCase{
            "TwoEntriesEndWithOneId",
            {ObservedRegion("g-old", 1, 2), WithId(ObservedRegion("g-new", 3, 4), "mr-1")},
            "Native marker/region id must be unique"},
        ReconcileRefusalCase{"IdOfAnotherRecord",
                             {WithId(ObservedRegion("g-new", 3, 4), "evt-5")},
                             "Native marker/region id must be unique"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NativeMirrorTest, ReconcileNeverGivesANewEntryAnIdAnObservationBrings) {
  ShowProject project = ReconcileProject();  // next generated id 3
  // The first reading needs a new id and the counter stands at 3, but the second reading brings
  // mr-3. The ids in the readings have to be collected before any are given out, so the first gets
  // 4 and the counter ends at 5.
  const auto result = ReconcileNativeMarkerRegions(
      project, {ObservedRegion("g1", 20, 21), WithId(ObservedRegion("g2", 22, 23), "mr-3")});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(EntryIds(project), (std::vector<std::string>{"mr-4", "mr-3"}));
  EXPECT_EQ(project.next_generated_id, 5u);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(NativeMirrorTest, ReconcileDropsABindingToADeletedTrack) {
  ShowProject project = ReconcileProject();
  NativeMarkerRegion stored = StoredRegion("mr-1", "g1", 1.0, 2.0);
  // No such track exists in the project. An upsert refuses an entry bound to a missing track,
  // while a reconcile keeps the entry and clears the binding, which counts as a change.
  stored.trackId = "deleted-track";
  project.native_marker_regions.push_back(stored);
  const auto result = ReconcileNativeMarkerRegions(project, {ObservedRegion("g1", 1.0, 2.0)});
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(project.native_marker_regions[0].trackId, "");
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(NativeMirrorTest, ReconcileSkipsUnusableReadingsAndKeepsTheRest) {
  ShowProject project = ReconcileProject();
  NativeMarkerRegion stored = StoredRegion("mr-1", "g-known", 1.0, 2.0);
  stored.name = "Known";
  stored.state = EntityState::kLocked;
  project.native_marker_regions.push_back(stored);
  Attach(project.timecodes[0], "mr-1");
  // g-tab has a bad name and matches no entry, so it leaves no trace. g-known has a NaN start, but
  // its GUID still shows that the region exists, so the stored entry is kept unchanged instead of
  // being dropped as gone.
  const auto result = ReconcileNativeMarkerRegions(
      project, {ObservedRegion("g-tab", 3, 4, "bad\tname"), ObservedRegion("g-known", kNaN, 2.0),
                ObservedRegion("g-good", 5, 6, "Good")});
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.skippedCount, 2u);
  // The count covers both skipped readings, while the text gives the reason of the first one.
  EXPECT_EQ(result.status,
            "Skipped 2 native marker/region(s): Native marker/region name must not contain tabs "
            "or control characters");
  ASSERT_EQ(EntryIds(project), (std::vector<std::string>{"mr-1", "mr-3"}));
  EXPECT_EQ(project.native_marker_regions[0].name, "Known");  // the unusable reading kept nothing
  EXPECT_EQ(project.native_marker_regions[0].state, EntityState::kLocked);
  EXPECT_EQ(project.native_marker_regions[1].name, "Good");
  // Just one number was used, 3 for g-good. The skipped new reading took none.
  EXPECT_EQ(project.next_generated_id, 4u);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

// Steps 9 to 11 of a reconcile written plainly over the list it left: components by a sweep,
// memberships and bounds grown timecode by timecode, content shifted to keep its absolute times.
void WidenLiterally(ShowProject& project) {
  // A run of entries that overlap or touch within 1e-9. Attaching any one of them brings in the
  // whole run, which is why ids are gathered per run.
  struct Component {
    double start;
    double end;
    std::vector<std::string> ids;
  };
  std::vector<const NativeMarkerRegion*> sorted;
  for (const NativeMarkerRegion& entry : project.native_marker_regions) {
    sorted.push_back(&entry);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
    return a->startSeconds != b->startSeconds ? a->startSeconds < b->startSeconds
                                              : a->endSeconds < b->endSeconds;
  });
  std::vector<Component> components;
  for (const NativeMarkerRegion* entry : sorted) {
    // The entries are sorted by start, so comparing with the last run's end is enough. 5-10 and
    // 10-12 form one run, while 5-10 and 11-12 form two. The condition is negated so that an
    // unordered comparison would start a new run.
    if (components.empty() || !(entry->startSeconds <= components.back().end + 1e-9)) {
      components.push_back({entry->startSeconds, entry->endSeconds, {}});
    }
    components.back().end = std::max(components.back().end, entry->endSeconds);
    components.back().ids.push_back(entry->id);
  }
  for (Timecode& timecode : project.timecodes) {
    std::vector<TimecodeMarkerRegionMembership>& memberships = timecode.markerRegionMemberships;
    // Memberships of entries that are gone must go first, because the loops below use the found
    // entry without a null check.
    std::erase_if(memberships, [&](const auto& membership) {
      return FindNativeMarkerRegion(project, membership.nativeMarkerRegionId) == nullptr;
    });
    const double offset = timecode.offsetSeconds;
    const double end = timecode.endSeconds;
    double lo = offset;
    // A timecode without length is treated as 3600 s long while looking for entries, so one at
    // 10-10 reaches up to 3610. Entries already attached then widen the span before new ones are
    // considered.
    double hi = offset < end ? end : offset + 3600.0;
    for (const TimecodeMarkerRegionMembership& membership : memberships) {
      const NativeMarkerRegion* entry =
          FindNativeMarkerRegion(project, membership.nativeMarkerRegionId);
      lo = std::min({lo, entry->startSeconds, entry->endSeconds});
      hi = std::max({hi, entry->startSeconds, entry->endSeconds});
    }
    bool reached = false;
    // The runs are sorted and more than 1e-9 apart. Runs ending before the span are skipped, and
    // the first one starting beyond it ends the search. Growing to a run's own edge cannot reach
    // its neighbour, so one pass upwards is enough.
    for (const Component& component : components) {
      reached = reached || component.end >= lo - 1e-9;
      if (!reached) {
        continue;
      }
      if (!(component.start <= hi + 1e-9)) {
        break;
      }
      lo = std::min(lo, component.start);
      for (const std::string& id : component.ids) {
        // A membership may be there already, so the id is added when no equal one is found. This
        // keeps the list free of duplicates and leaves the older memberships in place.
        if (std::none_of(memberships.begin(), memberships.end(), [&](const auto& membership) {
              return membership.nativeMarkerRegionId == id;
            })) {
          memberships.push_back({id});
        }
      }
      hi = std::max(hi, component.end);
    }
    // The infinities leave the bounds alone when the timecode has no ranges or events. Otherwise
    // the bounds are stretched to cover the content too, with a negative duration counted as 0.
    double contentLow = std::numeric_limits<double>::infinity();
    double contentHigh = -contentLow;
    for (const TimeRange& range : timecode.ranges) {
      const double start = offset + range.startSeconds;
      contentLow = std::min(contentLow, start);
      contentHigh = std::max(contentHigh, start + std::max(range.durationSeconds, 0.0));
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        contentLow = std::min(contentLow, offset + event.positionSeconds);
        contentHigh = std::max(contentHigh, offset + event.positionSeconds);
      }
    }
    lo = std::min(lo, contentLow);
    hi = std::max(hi, contentHigh);
    // Positions are relative to the offset, so lowering the offset needs the same amount added to
    // each of them. From 20 to 12 the shift is 8, and an event at 1 goes to 9.
    const double shift = offset - lo;
    if (std::fabs(shift) > 1e-9) {
      auto shifted = [shift](double value) {
        const double moved = value + shift;
        // Rounding can leave a value that should be 0 slightly negative. Values between -1e-7 and
        // 0 become 0, and anything further below is kept.
        return moved > -1e-7 && moved < 0.0 ? 0.0 : moved;
      };
      for (TimeRange& range : timecode.ranges) {
        range.startSeconds = shifted(range.startSeconds);
      }
      for (TimecodeTrack& track : timecode.tracks) {
        for (Event& event : track.events) {
          event.positionSeconds = shifted(event.positionSeconds);
        }
      }
      timecode.offsetSeconds = lo;
    }
    if (std::fabs(end - hi) > 1e-9) {
      timecode.endSeconds = hi;
    }
  }
  // Comes last, since which region holds an event depends on the memberships, offsets and
  // positions settled above.
  RefreshEventNativeRegionMemberships(project);
}

// Markers and regions that chain into components, timecodes of zero length, content past the end,
// and a second reconcile that drops one entry: memberships, bounds, content and event regions come
// out as the plain rule gives them.
TEST(NativeMirrorTest, ReconcileGrowsTimecodesAsThePlainRuleDoes) {
  std::mt19937 random(77);
  auto draw = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
  for (int round = 0; round < 400; ++round) {
    ShowProject project = ShowProject::CreateEmpty();
    for (int t = 0, count = 1 + draw(2); t < count; ++t) {
      const double offset = draw(40) * 2.5;
      // Offsets, ends and regions lie on a grid of 2.5 s, so regions often touch each other or a
      // timecode's bound exactly. About a quarter of the timecodes have no length.
      Timecode& timecode = AddTimecode(project, NumberedId("tc", t), offset,
                                       draw(3) == 0 ? offset : offset + draw(40) * 2.5);
      TimecodeTrack& track = AddTrack(timecode, NumberedId("trk", t));
      for (int e = 0, events = draw(4); e < events; ++e) {
        // Positions reach up to 30 s whatever the timecode's length, so content past the end is
        // common. With at most four events per timecode, t * 10 + e keeps the ids unique.
        AddEvent(track, NumberedId("e", t * 10 + e), draw(60) * 0.5);
      }
      if (draw(2) == 0) {
        AddRange(timecode, NumberedId("rg", t), draw(20), 1 + draw(9));
      }
    }
    std::vector<NativeMarkerRegion> observed;
    for (int r = 0, count = draw(6); r < count; ++r) {
      const double start = draw(80) * 2.5;
      observed.push_back(draw(3) == 0
                             ? ObservedMarker(NumberedId("g", r), start)
                             : ObservedRegion(NumberedId("g", r), start, start + 2.5 * draw(8)));
    }
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1 && !observed.empty()) {
        // draw includes its upper bound, hence the size minus 1. The list may be empty, which is
        // why the condition above is needed.
        observed.erase(observed.begin() + draw(static_cast<int>(observed.size()) - 1));
      }
      ShowProject expected = project;
      const NativeMarkerRegionReconcileResult result =
          ReconcileNativeMarkerRegions(project, observed);
      ASSERT_EQ(result.error, "");
      // The expected project takes over the reconciled entries, so both sides use the same new
      // ids. Its memberships are still those from before the reconcile, and WidenLiterally has to
      // drop and add them on its own.
      expected.native_marker_regions = project.native_marker_regions;
      WidenLiterally(expected);
      for (std::size_t t = 0; t < project.timecodes.size(); ++t) {
        const Timecode& got = project.timecodes[t];
        const Timecode& want = expected.timecodes[t];
        const std::string where = "round " + std::to_string(round) + " pass " +
                                  std::to_string(pass) + " timecode " + got.id;
        ASSERT_EQ(MembershipIds(got), MembershipIds(want)) << where;
        // The two calculations may add and subtract in a different order, so the times are
        // compared within 1e-9 while memberships and region ids must match exactly.
        ASSERT_NEAR(got.offsetSeconds, want.offsetSeconds, 1e-9) << where;
        ASSERT_NEAR(got.endSeconds, want.endSeconds, 1e-9) << where;
        ASSERT_EQ(got.ranges.size(), want.ranges.size());
        for (std::size_t r = 0; r < got.ranges.size(); ++r) {
          ASSERT_NEAR(got.ranges[r].startSeconds, want.ranges[r].startSeconds, 1e-9) << where;
        }
        const std::vector<Event>& events = got.tracks[0].events;
        for (std::size_t e = 0; e < events.size(); ++e) {
          const Event& other = want.tracks[0].events[e];
          ASSERT_NEAR(events[e].positionSeconds, other.positionSeconds, 1e-9) << where;
          ASSERT_EQ(events[e].nativeRegionId, other.nativeRegionId) << where << " " << events[e].id;
        }
      }
      ASSERT_TRUE(test::CheckModelInvariants(project));
    }
  }
}

}  // namespace
}  // namespace vlt3
