/*
 * Runs the native event projection against a simulated REAPER whose markers and lanes the tests
 * can edit directly. A typical test brings model and project into step, changes one side or makes
 * a host call fail, reconciles, and compares markers, lanes and bindings. Bindings join the two
 * sides: an event records the GUID of its marker, and the model records the GUIDs of the
 * projection's lanes. A preview after a pass must find nothing left to change. The last tests
 * cover the marker signature and a host that lacks the needed functions.
 */
#include "reaper/projection_reconcile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/show_fixture.h"
#include "reaper/event_projection.h"
#include "reaper/projection_adoption.h"
#include "reaper/projection_lanes.h"
#include "reaper/undo_block.h"
#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

using host::HostMarker;
using host::HostRulerLane;
using vlt3::test::AddEvent;
using vlt3::test::AddSequence;
using vlt3::test::AddTimecode;
using vlt3::test::AddTrack;

// Without REAPER's custom colour flag, which the projection adds when it colours a lane or marker.
constexpr int kPercussionColor = 0x112233;

// A project whose user already has markers on lanes 1 and 2, and a show of two timecodes:
// "tc-a" (active) with two tracks, "tc-b" with one, whose markers are out of scope.
class ProjectionReconcileTest : public test::ReaperHostTest {
 protected:
  // The base class has to set up the host first, since ResetProject already works on it.
  void SetUp() override {
    ReaperHostTest::SetUp();
    ResetProject();
  }

  // Replaces project and model together, so tables of cases can start afresh for each row.
  // Markers, events and tracks fetched before the call must be looked up again.
  void ResetProject() {
    host.NewProject();
    // Gives the project a lane 2 for the second user marker. Lanes 0 to 2 then exist, and the
    // first lane the projection adds is 3.
    host.AppendRulerLane(&Project());
    userOne = host.AddMarker(&Project(), false, 2.5, 2.5, "user one", -1, 0);
    userOne->lane = 1;
    userTwo = host.AddMarker(&Project(), false, 7.5, 7.5, "user two", -1, 0);
    userTwo->lane = 2;

    model = ShowProject::CreateEmpty();
    model.EnsureDefaults();
    // In this scope the event of tc-b still gets a marker, but a hidden one on the "other tcs"
    // lane.
    FindActiveDisplayProfile(model)->nativeEventScope = NativeProjectionEventScope::kActiveTimecode;
    Sequence& sequence = AddSequence(model, "seq-1", {{"cue-1", 1}, {"cue-2", 2.5}});
    // The cue name becomes part of the marker name, "Goto 1 Intro"; cue-2 keeps what the fixture
    // gave it and reads "Goto 2.5 Cue 2.5".
    sequence.cues[0].name = "Intro";
    Timecode& a = AddTimecode(model, "tc-a", 0, 600);
    a.name = "Main";
    TimecodeTrack& percussion = AddTrack(a, "trk-1", "seq-1");
    percussion.name = "Percussion section 2";
    percussion.color = kPercussionColor;
    AddEvent(percussion, "ev-1", 1.0, "Goto", "cue-1");
    AddEvent(percussion, "ev-2", 4.0, "Goto", "cue-2");
    TimecodeTrack& lights = AddTrack(a, "trk-2");
    lights.name = "Lights";
    AddEvent(lights, "ev-3", 3.0, "Go");
    // Starts at 100 s, so its event at 5.0 s lands at 105 s on REAPER's timeline.
    Timecode& b = AddTimecode(model, "tc-b", 100, 700);
    TimecodeTrack& other = AddTrack(b, "trk-3");
    other.name = "Other";
    AddEvent(other, "ev-4", 5.0, "Off");
    SetActiveTimecode(model, "tc-a");
  }

  EventNativeProjectionResult Reconcile() { return ReconcileEventNativeProjection(model, {}, {}); }
  EventNativeProjectionResult Preview() { return PreviewEventNativeProjection(model, {}, {}); }

  // Reconciles, then checks that the projection is in step with REAPER.
  void ReconcileToRest() {
    const EventNativeProjectionResult result = Reconcile();
    EXPECT_EQ(result.status, "");
    const EventNativeProjectionResult preview = Preview();
    EXPECT_FALSE(preview.changed);
    EXPECT_EQ(preview.status, "");
  }

  // The event must exist: the lookup result is dereferenced unchecked.
  Event& EventById(const char* id) { return *FindEvent(model, id); }
  // Returns the first REAPER binding of the given type, or an empty string when the event has
  // none.
  std::string Binding(const char* eventId, const char* type) {
    for (const ExternalBinding& binding : EventById(eventId).bindings) {
      if (binding.system == "reaper" && binding.type == type) return binding.value;
    }
    return {};
  }
  std::string MarkerGuid(const char* eventId) {
    return Binding(eventId, kProjectionMarkerGuidBinding);
  }
  // Goes from the event's recorded GUID to the object in the project. Null means either that the
  // event has no usable GUID or that nothing in the project carries it. The object found can be a
  // region, so tests that care check isRegion.
  HostMarker* MarkerOf(const char* eventId) {
    GUID guid{};
    if (!host::TryParseGuid(MarkerGuid(eventId), &guid)) return nullptr;
    return Project().FindMarkerByGuid(guid);
  }
  // Finds markers by name, without bindings, and so also sees one that was left in the project
  // after its event lost the GUID.
  int CountMarkersNamed(const std::string& name) {
    return static_cast<int>(std::count_if(Project().markers.begin(), Project().markers.end(),
                                          [&](const auto& m) { return m->name == name; }));
  }
  // The order follows the set of GUIDs, not the ruler, which is why callers turn the result into
  // lane indexes and sort them.
  std::vector<std::string> RecordedLanes() {
    const NativeMarkerRegionGuidSet lanes = CollectRecordedLaneGuids(model);
    return {lanes.begin(), lanes.end()};
  }
  // Gives -1 for a GUID that no lane of the project carries.
  int LaneWithGuid(const std::string& guid) {
    for (size_t i = 0; i < Project().lanes.size(); ++i) {
      if (host::FormatGuid(Project().lanes[i].guid) == guid) return static_cast<int>(i);
    }
    return -1;
  }
  const HostRulerLane& Lane(int index) { return Project().lanes[static_cast<size_t>(index)]; }

  ShowProject model;
  // The project owns both markers; ResetProject points these at the new ones.
  HostMarker* userOne = nullptr;
  HostMarker* userTwo = nullptr;
};

TEST_F(ProjectionReconcileTest, FirstReconcileProjectsEventsOntoTrackLanes) {
  const EventNativeProjectionResult result = Reconcile();
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.status, "");
  // One marker for each of the four events, the hidden one of tc-b included.
  EXPECT_EQ(result.createdGuids.size(), 4u);
  EXPECT_TRUE(result.deletedGuids.empty());

  // Lanes 1 and 2 hold the user's markers; the projection starts at 3.
  ASSERT_EQ(Project().lanes.size(), 6u);
  EXPECT_EQ(Lane(3).name, "Percussion sec.");
  EXPECT_EQ(Lane(3).color, kPercussionColor | kReaperCustomColorFlag);
  EXPECT_FALSE(Lane(3).hidden);
  EXPECT_EQ(Lane(4).name, "Lights");
  EXPECT_EQ(Lane(5).name, "other tcs");
  // Adding lanes must not take the default for new markers away from lane 0, or the user's next
  // marker would land among the projected ones.
  EXPECT_EQ(Lane(0).defaultFor, kDefaultLaneForMarkersAndRegions);
  std::vector<int> recorded;
  for (const std::string& guid : RecordedLanes()) recorded.push_back(LaneWithGuid(guid));
  std::sort(recorded.begin(), recorded.end());
  // Only lanes made by the projection are recorded. Recording 1 or 2 would let a later pass treat
  // a user's lane as its own.
  EXPECT_EQ(recorded, (std::vector<int>{3, 4, 5}));

  struct Expected {
    const char* eventId;
    const char* name;
    double start;
    int lane;
    int color;
    bool hidden;
  };
  // Tracks without a colour give markers colour 0 with no flag. The last row is the event of tc-b:
  // 100 + 5 = 105 s, on lane 5, hidden.
  const Expected expected[] = {
      {"ev-1", "Goto 1 Intro", 1.0, 3, kPercussionColor | kReaperCustomColorFlag, false},
      {"ev-2", "Goto 2.5 Cue 2.5", 4.0, 3, kPercussionColor | kReaperCustomColorFlag, false},
      {"ev-3", "Go", 3.0, 4, 0, false},
      {"ev-4", "Off", 105.0, 5, 0, true},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.eventId);
    const HostMarker* marker = MarkerOf(e.eventId);
    // Stops here on a missing marker, as the checks below dereference it.
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->isRegion);
    EXPECT_EQ(marker->name, e.name);
    EXPECT_DOUBLE_EQ(marker->start, e.start);
    EXPECT_EQ(marker->lane, e.lane);
    EXPECT_EQ(marker->color, e.color);
    EXPECT_EQ(marker->hidden, e.hidden);
  }
  EXPECT_EQ(userOne->lane, 1);
  EXPECT_EQ(userTwo->lane, 2);

  const EventNativeProjectionResult preview = Preview();
  EXPECT_FALSE(preview.changed);
  EXPECT_EQ(preview.status, "");

  // Counts start from zero, so they cover the second pass alone: with both sides in step it must
  // neither write nor redraw.
  host.ResetCallCounts();
  const EventNativeProjectionResult again = Reconcile();
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(host.MarkerLaneCallCounts().Writes(), 0);
  EXPECT_EQ(host.MarkerLaneCallCounts().redraws, 0);
}

TEST_F(ProjectionReconcileTest, AnApplyingPassWritesInOneRefreshBracketAndThePreviewWritesNothing) {
  host.ResetCallCounts();
  const EventNativeProjectionResult preview = Preview();
  EXPECT_TRUE(preview.changed);
  EXPECT_EQ(host.MarkerLaneCallCounts().Writes(), 0);
  EXPECT_EQ(host.MarkerLaneCallCounts().refreshPreventions, 0);
  // A preview leaves the model alone as well: no marker or lane GUID may be recorded for objects
  // that were not made.
  EXPECT_TRUE(CollectEventProjectionNativeGuids(model).empty());
  EXPECT_TRUE(RecordedLanes().empty());

  host.ResetCallCounts();
  Reconcile();
  const host::Host::MarkerLaneCalls& calls = host.MarkerLaneCallCounts();
  EXPECT_GT(calls.Writes(), 0);
  // Each hold on REAPER's screen refresh needs its release. One left over would keep the interface
  // from redrawing, which is why the net count below must be 0.
  EXPECT_EQ(calls.refreshPreventions, 1);
  EXPECT_EQ(calls.refreshReleases, 1);
  EXPECT_EQ(calls.redraws, 2);  // one redraw: the timeline and the arrange view
  EXPECT_EQ(host.UiRefreshPrevention(), 0);
}

// Each row starts from a project in step with the model.
TEST_F(ProjectionReconcileTest, ChangesOnEitherSideAreReconciled) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void()> check;
  };
  // Carries a GUID from a row's change to its check; rows that compare against it set it first.
  std::string before;
  const Case cases[] = {
      {"disabling an event deletes its marker; enabling it makes a new one",
       [&] {
         before = MarkerGuid("ev-3");
         EventById("ev-3").state = EntityState::kDisabled;
       },
       [&] {
         EXPECT_EQ(MarkerGuid("ev-3"), "");
         EXPECT_EQ(CountMarkersNamed("Go"), 0);
         EventById("ev-3").state = EntityState::kNormal;
         ReconcileToRest();
         ASSERT_NE(MarkerOf("ev-3"), nullptr);
         // The old marker is gone for good, so the event gets a fresh GUID and not its former one.
         EXPECT_NE(MarkerGuid("ev-3"), before);
         EXPECT_EQ(CountMarkersNamed("Go"), 1);
       }},
      {"a projection GUID carried by a region gets a marker in its place",
       [&] {
         HostMarker* marker = MarkerOf("ev-1");
         HostMarker* region = host.AddMarker(&Project(), true, 1.0, 2.0, "Goto 1 Intro", -1, 0);
         before = MarkerGuid("ev-1");
         // Copied before the marker is erased, since the pointer is no use afterwards.
         const GUID guid = marker->guid;
         Project().EraseMarker(static_cast<size_t>(Project().FindMarkerIndex(marker)));
         region->guid = guid;
         // The GUID was written straight into the region, so the project's lookup by GUID has to
         // be rebuilt before MarkerOf or the pass can find it.
         Project().InvalidateMarkerIndex();
       },
       [&] {
         const HostMarker* marker = MarkerOf("ev-1");
         ASSERT_NE(marker, nullptr);
         EXPECT_FALSE(marker->isRegion);
         // The region is removed and a marker made under a new GUID; the next check shows that no
         // region stays behind.
         EXPECT_NE(MarkerGuid("ev-1"), before);
         EXPECT_EQ(std::count_if(Project().markers.begin(), Project().markers.end(),
                                 [](const auto& m) { return m->isRegion; }),
                   0);
       }},
      {"a marker moved by 0.004 s stays where the user left it",
       [&] { MarkerOf("ev-3")->start = MarkerOf("ev-3")->end = 3.004; },
       [&] { EXPECT_DOUBLE_EQ(MarkerOf("ev-3")->start, 3.004); }},
      {"a marker moved by 0.01 s is written back",
       [&] { MarkerOf("ev-3")->start = MarkerOf("ev-3")->end = 3.01; },
       [&] { EXPECT_DOUBLE_EQ(MarkerOf("ev-3")->start, 3.0); }},
      {"a marker on a user lane returns to its track lane, and to the user lane in shared mode",
       [&] { MarkerOf("ev-3")->lane = 1; },
       [&] {
         EXPECT_EQ(MarkerOf("ev-3")->lane, 4);
         // The pass moves the marker back to lane 4 but remembers the GUID of lane 1 as its
         // origin. Shared mode uses that to return it there.
         EXPECT_EQ(LaneWithGuid(Binding("ev-3", kProjectionOriginLaneGuidBinding)), 1);
         FindActiveDisplayProfile(model)->nativeLaneMode = NativeProjectionLaneMode::kSharedLane;
         Reconcile();
         EXPECT_EQ(MarkerOf("ev-3")->lane, 1);
       }},
      {"turning projection off deletes every projection marker and retires or releases lanes",
       [&] {
         FindActiveDisplayProfile(model)->projectionMode = EventProjectionMode::kNone;
         // Lane 4 now holds something that is not the projection's, so it may not be renamed or
         // hidden.
         userTwo->lane = 4;  // the user put a marker of their own on the "Lights" lane
         Project().lanes[0].name = "Main";
       },
       [&] {
         // Six markers less the four projected ones leaves the two of the user.
         ASSERT_EQ(Project().markers.size(), 2u);
         EXPECT_TRUE(CollectEventProjectionNativeGuids(model).empty());
         // Lanes 3 and 5 hold no markers any more. They are renamed and hidden rather than
         // removed, and stay recorded, so the projection still knows them as its own.
         for (int lane : {3, 5}) {
           EXPECT_EQ(Lane(lane).name, "unused");
           EXPECT_TRUE(Lane(lane).hidden);
         }
         // Lane 4 is released instead: it keeps its name and drops out of the recorded lanes
         // checked below.
         EXPECT_EQ(Lane(4).name, "Lights");
         EXPECT_EQ(Lane(0).name, "Main") << "releasing the user's lane must leave lane 0 alone";
         std::vector<int> recorded;
         for (const std::string& guid : RecordedLanes()) recorded.push_back(LaneWithGuid(guid));
         std::sort(recorded.begin(), recorded.end());
         EXPECT_EQ(recorded, (std::vector<int>{3, 5}));
       }},
      // The lane a marker came from goes with the marker, or the next pass would drop it.
      {"disabling an event whose marker came from a user lane",
       [&] {
         MarkerOf("ev-3")->lane = 1;
         // This pass records the origin lane. The assertion after it makes sure there is a binding
         // to lose, as the check would otherwise pass for nothing.
         ReconcileToRest();
         ASSERT_NE(Binding("ev-3", kProjectionOriginLaneGuidBinding), "");
         EventById("ev-3").state = EntityState::kDisabled;
       },
       [&] { EXPECT_EQ(Binding("ev-3", kProjectionOriginLaneGuidBinding), ""); }},
      {"turning projection off after a marker came from a user lane",
       [&] {
         MarkerOf("ev-3")->lane = 1;
         ReconcileToRest();
         // Here the whole projection ends, not one event, and the origin binding must go just the
         // same.
         FindActiveDisplayProfile(model)->projectionMode = EventProjectionMode::kNone;
       },
       [&] { EXPECT_EQ(Binding("ev-3", kProjectionOriginLaneGuidBinding), ""); }},
      {"two events sharing one GUID end up with a marker each",
       [&] {
         // Both events now name the marker of ev-1. The first one keeps it, and ev-2 must get a
         // marker of its own with its own name.
         EventById("ev-2").bindings = EventById("ev-1").bindings;
         before = MarkerGuid("ev-1");
       },
       [&] {
         EXPECT_EQ(MarkerGuid("ev-1"), before);
         ASSERT_NE(MarkerOf("ev-2"), nullptr);
         EXPECT_NE(MarkerGuid("ev-2"), before);
         EXPECT_EQ(MarkerOf("ev-2")->name, "Goto 2.5 Cue 2.5");
         EXPECT_EQ(MarkerOf("ev-1")->name, "Goto 1 Intro");
       }},
      {"a recorded lane deleted in REAPER is dropped from the bindings",
       [&] {
         // No lane carries this GUID, so the pass must drop it and keep the three real ones.
         model.bindings.push_back({"reaper", kProjectionLaneGuidBinding, "{gone}"});
       },
       [&] {
         EXPECT_EQ(RecordedLanes().size(), 3u);
         // A GUID without a lane would give -1 here, and a user's lane 0, 1 or 2.
         for (const std::string& guid : RecordedLanes()) EXPECT_GE(LaneWithGuid(guid), 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changes would otherwise pile up from row to row.
    ResetProject();
    ReconcileToRest();
    c.change();
    // A single pass has to settle the change; the preview at the end fails if a second one would
    // still find work.
    const EventNativeProjectionResult result = Reconcile();
    EXPECT_EQ(result.status, "");
    c.check();
    const EventNativeProjectionResult preview = Preview();
    EXPECT_FALSE(preview.changed);
    EXPECT_EQ(preview.status, "");
  }
}

// Round trips of the lane mode, with events added in the per-track mode in between, keep
// REAPER's lane count: the shared lane is one of the projection's lanes, not one more lane that
// the next trip takes for the user's lane of the markers on it. The user's markers stay put.
TEST_F(ProjectionReconcileTest, LaneModeRoundTripsReuseTheProjectionsLanes) {
  // Puts a user marker on lane 0 too, so each lane from 0 to 2 has one that must not move.
  HostMarker* userZero = host.AddMarker(&Project(), false, 8.5, 8.5, "user zero", -1, 0);
  const struct {
    const HostMarker* marker;
    const char* name;
    double start;
    int lane;
  } users[] = {{userZero, "user zero", 8.5, 0},
               {userOne, "user one", 2.5, 1},
               {userTwo, "user two", 7.5, 2}};
  DisplayProfile& profile = *FindActiveDisplayProfile(model);
  ReconcileToRest();
  // Six lanes after the first pass. Lane numbers may be reused in the trips below, but this count
  // may not grow.
  const size_t laneCount = Project().lanes.size();
  std::vector<std::string> eventIds = {"ev-1", "ev-2", "ev-3", "ev-4"};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    eventIds.push_back("ev-new-" + std::to_string(round));
    // Goes on the "Lights" track at 20, 21 and 22 s. Rounds end in the per-track mode, so the
    // event is always added in that mode.
    AddEvent(model.timecodes[0].tracks[1], eventIds.back(), 20.0 + round, "Go");
    ReconcileToRest();
    for (const NativeProjectionLaneMode mode :
         {NativeProjectionLaneMode::kSharedLane, NativeProjectionLaneMode::kLanePerTrack}) {
      const bool shared = mode == NativeProjectionLaneMode::kSharedLane;
      SCOPED_TRACE(shared ? "shared" : "per track");
      profile.nativeLaneMode = mode;
      ReconcileToRest();
      EXPECT_EQ(Project().lanes.size(), laneCount);
      std::set<int> sharedLanes;
      for (const std::string& id : eventIds) {
        const HostMarker* marker = MarkerOf(id.c_str());
        ASSERT_NE(marker, nullptr) << id;
        // An origin binding here would mean that the pass took one of the projection's own lanes
        // for a lane of the user.
        EXPECT_EQ(Binding(id.c_str(), kProjectionOriginLaneGuidBinding), "") << id;
        if (shared) sharedLanes.insert(marker->lane);
      }
      if (shared) {
        // One entry in the set means that all the markers, the one of tc-b included, share a
        // single lane.
        ASSERT_EQ(sharedLanes.size(), 1u);
        const int lane = *sharedLanes.begin();
        // Lanes 0 to 2 belong to the user, so the shared lane has to lie above them.
        EXPECT_GT(lane, 2);
        EXPECT_EQ(Lane(lane).name, "");
        EXPECT_FALSE(Lane(lane).hidden);
      }
      for (const auto& user : users) {
        SCOPED_TRACE(user.name);
        EXPECT_EQ(user.marker->name, user.name);
        EXPECT_DOUBLE_EQ(user.marker->start, user.start);
        EXPECT_EQ(user.marker->lane, user.lane);
      }
    }
  }

  // A marker the user puts on the shared lane moves none of the projection's off it.
  profile.nativeLaneMode = NativeProjectionLaneMode::kSharedLane;
  ReconcileToRest();
  const int sharedLane = MarkerOf("ev-1")->lane;
  HostMarker* onShared = host.AddMarker(&Project(), false, 9.5, 9.5, "user shared", -1, 0);
  onShared->lane = sharedLane;
  // The shared lane now holds a foreign marker, yet it is still the projection's lane, so the pass
  // must neither leave it nor add another.
  ReconcileToRest();
  for (const std::string& id : eventIds) EXPECT_EQ(MarkerOf(id.c_str())->lane, sharedLane) << id;
  EXPECT_EQ(onShared->lane, sharedLane);
  EXPECT_EQ(onShared->name, "user shared");
  EXPECT_EQ(Project().lanes.size(), laneCount);
}

// An event that leaves the projection loses its marker and, with it, every binding to that
// marker: a binding left behind would read, once the event is projected again, as a marker the
// user deleted, and the load would delete the event.
TEST_F(ProjectionReconcileTest, AnEventLeavingTheProjectionKeepsNoBindingToItsDeletedMarker) {
  struct Case {
    const char* what;
    std::function<void()> leave;
    std::function<void()> back;
  };
  // These rows take the event out without touching the event itself. A project start of 3.5 s
  // leaves ev-3 at 3.0 s before it, and ev-1 at 1.0 s as well; undoing the change must bring back
  // whatever left.
  const Case cases[] = {
      {"its track is disabled",
       [&] { model.timecodes[0].tracks[1].state = EntityState::kDisabled; },
       [&] { model.timecodes[0].tracks[1].state = EntityState::kNormal; }},
      {"its timecode is disabled", [&] { model.timecodes[0].state = EntityState::kDisabled; },
       [&] { model.timecodes[0].state = EntityState::kNormal; }},
      {"REAPER's project start moves past it", [&] { Project().timeOffset = 3.5; },
       [&] { Project().timeOffset = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProject();
    ReconcileToRest();
    MarkerOf("ev-3")->lane = 1;  // the marker also came from a lane of the user's
    ReconcileToRest();
    // Both kinds of binding must exist before the event leaves, or their absence afterwards would
    // prove nothing.
    ASSERT_NE(Binding("ev-3", kProjectionOriginLaneGuidBinding), "");
    const size_t userMarkers = 2;

    c.leave();
    ReconcileToRest();
    EXPECT_EQ(MarkerOf("ev-3"), nullptr);
    EXPECT_EQ(MarkerGuid("ev-3"), "");
    EXPECT_EQ(Binding("ev-3", kProjectionOriginLaneGuidBinding), "");

    c.back();
    // Adoption runs before the next pass, while the event is projected again but has no marker
    // yet. This is the moment when a stale GUID would be read as a deletion by the user.
    const EventNativeProjectionAdoptionResult adopted =
        AdoptEventNativeProjectionMarkerMoves(model);
    EXPECT_TRUE(adopted.deletedEventIds.empty());
    ASSERT_NE(FindEvent(model, "ev-3"), nullptr);
    ReconcileToRest();
    ASSERT_NE(MarkerOf("ev-3"), nullptr);
    EXPECT_EQ(MarkerOf("ev-3")->name, "Go");
    // 2 + 4 = 6: every event is back with one marker, and no duplicate was made.
    EXPECT_EQ(Project().markers.size(), userMarkers + 4);
    EXPECT_EQ(userOne->lane, 1);
    EXPECT_EQ(userTwo->lane, 2);
  }
}

TEST_F(ProjectionReconcileTest, HostFailuresAreReportedAndContained) {
  // A refused lane write: the markers are placed all the same.
  host.FailCall("GetSetProjectInfo_String");
  EventNativeProjectionResult result = Reconcile();
  host.ClearCallFault("GetSetProjectInfo_String");
  // The status names the first lane that was refused. The count of 4 is lanes 0 to 3, so lane 3
  // itself was already there.
  EXPECT_EQ(result.status,
            "Ruler lane 3 \"Percussion sec.\": REAPER refused the Track lane update (host lane "
            "count 4)");
  ASSERT_NE(MarkerOf("ev-1"), nullptr);
  EXPECT_EQ(MarkerOf("ev-1")->lane, 3);
  EXPECT_EQ(MarkerOf("ev-4")->lane, 5);

  // A marker that cannot be deleted keeps its lane from retirement.
  ResetProject();
  ReconcileToRest();
  FindActiveDisplayProfile(model)->projectionMode = EventProjectionMode::kNone;
  host.FailCall("DeleteProjectMarkerByIndex");
  result = Reconcile();
  host.ClearCallFault("DeleteProjectMarkerByIndex");
  EXPECT_EQ(result.status, "Native event projection delete failed");
  // The markers are still on lane 3, and hiding or renaming it would hide them under the wrong
  // name.
  EXPECT_EQ(Lane(3).name, "Percussion sec.");
  EXPECT_FALSE(Lane(3).hidden);

  // The marker of an event left out that cannot be deleted stays bound, to be deleted later.
  ResetProject();
  ReconcileToRest();
  const std::string leftOut = MarkerGuid("ev-3");
  model.timecodes[0].tracks[1].state = EntityState::kDisabled;
  host.FailCall("DeleteProjectMarkerByIndex");
  result = Reconcile();
  host.ClearCallFault("DeleteProjectMarkerByIndex");
  EXPECT_EQ(result.status, "Native event projection delete failed");
  // The binding is what lets the next pass recognise the marker as its own and delete it, as the
  // lines below show.
  EXPECT_EQ(MarkerGuid("ev-3"), leftOut);
  ReconcileToRest();
  EXPECT_EQ(MarkerGuid("ev-3"), "");
  EXPECT_EQ(CountMarkersNamed("Go"), 0);

  // Markers REAPER would not create are reported, and their events stay unbound.
  ResetProject();
  host.FailCall("AddProjectMarker2");
  result = Reconcile();
  host.ClearCallFault("AddProjectMarker2");
  EXPECT_EQ(result.status, "Native event projection bulk create failed");
  EXPECT_EQ(MarkerGuid("ev-1"), "");
  // With no binding recorded, the event simply counts as not yet projected, and this pass makes
  // its marker.
  ReconcileToRest();
  EXPECT_NE(MarkerOf("ev-1"), nullptr);

  // An unreadable marker stops the pass before anything is written or rebound.
  ResetProject();
  ReconcileToRest();
  // Two edits are left pending, a move and a deletion, so a pass that went on despite the
  // unreadable marker would have something to write.
  EventById("ev-1").positionSeconds = 9.0;
  EventById("ev-3").state = EntityState::kDisabled;
  const std::vector<ExternalBinding> bindingsBefore = EventById("ev-1").bindings;
  MarkerOf("ev-1")->unreadable = true;
  host.ResetCallCounts();
  // Preview and applying pass must report the same status; the write count after the loop covers
  // both.
  for (const bool apply : {false, true}) {
    result = apply ? Reconcile() : Preview();
    EXPECT_EQ(result.status, "Native marker/region list could not be read completely");
    EXPECT_FALSE(result.changed);
  }
  EXPECT_EQ(host.MarkerLaneCallCounts().Writes(), 0);
  // Two user markers and four projected ones: the disabled event has not lost its marker either.
  EXPECT_EQ(Project().markers.size(), 6u);
  EXPECT_EQ(EventById("ev-1").bindings.size(), bindingsBefore.size());
  EXPECT_NE(MarkerGuid("ev-3"), "");
}

// Whatever takes an event's marker away, a marker REAPER would not delete stays bound: unbound,
// it would be taken for the user's own marker and never deleted.
TEST_F(ProjectionReconcileTest, AMarkerThatCouldNotBeDeletedStaysBoundUntilItIs) {
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"the event is disabled", [&] { EventById("ev-3").state = EntityState::kDisabled; }},
      {"the projection is switched off",
       [&] { FindActiveDisplayProfile(model)->projectionMode = EventProjectionMode::kNone; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProject();
    ReconcileToRest();
    const std::string guid = MarkerGuid("ev-3");
    c.leave();
    host.FailCall("DeleteProjectMarkerByIndex");
    const EventNativeProjectionResult result = Reconcile();
    host.ClearCallFault("DeleteProjectMarkerByIndex");
    EXPECT_EQ(result.status, "Native event projection delete failed");
    ASSERT_NE(MarkerOf("ev-3"), nullptr);
    EXPECT_EQ(MarkerGuid("ev-3"), guid);
    // Still counted among the projection's objects, and so not taken for one of the user's.
    EXPECT_TRUE(CollectEventProjectionNativeGuids(model).count(guid));

    // The fault is gone, so the kept binding now leads to the deletion.
    ReconcileToRest();
    EXPECT_EQ(MarkerGuid("ev-3"), "");
    EXPECT_EQ(CountMarkersNamed("Go"), 0);
  }
}

// A region carrying an event's marker GUID that REAPER would not delete keeps the event bound
// to it, and no second object is made beside it: the next pass repairs it.
TEST_F(ProjectionReconcileTest, ARegionThatCouldNotBeDeletedIsRepairedLater) {
  ReconcileToRest();
  const std::string guid = MarkerGuid("ev-1");
  HostMarker* marker = MarkerOf("ev-1");
  // The region takes over this GUID once the marker is erased, which leaves the event bound to an
  // object of the wrong type.
  const GUID raw = marker->guid;
  HostMarker* region = host.AddMarker(&Project(), true, 1.0, 2.0, "Goto 1 Intro", -1, 0);
  Project().EraseMarker(static_cast<size_t>(Project().FindMarkerIndex(marker)));
  region->guid = raw;
  Project().InvalidateMarkerIndex();
  // Counted after the swap: the failed pass must not add a marker beside the region, and the
  // repair must replace one object with one.
  const size_t objects = Project().markers.size();

  host.FailCall("DeleteProjectMarkerByIndex");
  const EventNativeProjectionResult result = Reconcile();
  host.ClearCallFault("DeleteProjectMarkerByIndex");
  EXPECT_EQ(result.status, "Native event projection type repair failed");
  EXPECT_EQ(MarkerGuid("ev-1"), guid);
  EXPECT_EQ(Project().markers.size(), objects);

  ReconcileToRest();
  ASSERT_NE(MarkerOf("ev-1"), nullptr);
  EXPECT_FALSE(MarkerOf("ev-1")->isRegion);
  EXPECT_EQ(Project().markers.size(), objects);
  EXPECT_EQ(std::count_if(Project().markers.begin(), Project().markers.end(),
                          [](const auto& m) { return m->isRegion; }),
            0);
}

// The marker signature taken right after a pass (and the extension's undo point) reads no
// marker, and is the signature a full reading gives.
TEST_F(ProjectionReconcileTest, TheSignatureAfterAPassIsThatOfAFullReading) {
  ReconcileToRest();
  struct Step {
    const char* what;
    std::function<void()> edit;
    bool lanesMove;  // the pass writes ruler lanes, so its reading is not kept
  };
  // Steps run one after another on the same project without a reset, so each builds on the edits
  // before it.
  const std::vector<Step> steps = {
      {"nothing changed", [] {}, false},
      {"a cue renamed", [&] { FindCue(model, "cue-1")->name = "Verse"; }, false},
      {"an event moved", [&] { EventById("ev-2").positionSeconds = 4.5; }, false},
      {"an event added",
       [&] { AddEvent(*FindTrack(model, "trk-1"), "ev-5", 6.0, "Goto", "cue-2"); }, false},
      {"an event deleted",
       [&] {
         auto& events = FindTrack(model, "trk-1")->events;
         // Removes ev-1, the first event of the track; its marker has to go in the pass that
         // follows.
         events.erase(events.begin());
       },
       false},
      {"a marker renamed in REAPER",
       [&] {
         MarkerOf("ev-3")->name = "renamed";
         // The name was set behind the host's back, so the project has to be marked as changed by
         // hand.
         Project().MarkChanged();
       },
       false},
      {"a new track with a lane of its own",
       [&] {
         TimecodeTrack& track = AddTrack(*FindTimecode(model, "tc-a"), "trk-9");
         track.name = "Video";
         AddEvent(track, "ev-9", 8.0, "Go");
       },
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit();
    {
      // The inner scope closes the undo block before the signature is asked for. The undo point
      // itself must not make the kept reading useless.
      ReaperUndoBlock block(nullptr, true);
      ASSERT_EQ(Reconcile().status, "");
      block.End("VLT3: step");
    }
    const int readsBefore = host.MarkerLaneCallCounts().markerReads;
    const std::string kept = BuildNativeMarkerRegionSignature(model);
    if (!step.lanesMove) {
      // Equal counts show that the signature came from the reading kept by the pass.
      EXPECT_EQ(host.MarkerLaneCallCounts().markerReads, readsBefore);
    }
    // The second call finds no kept reading and goes through the markers again, as the risen count
    // below confirms. Both ways must give the same text.
    EXPECT_EQ(kept, BuildNativeMarkerRegionSignature(model));
    EXPECT_GT(host.MarkerLaneCallCounts().markerReads, readsBefore);
  }
}

// A change in REAPER after the pass is not hidden by its kept reading.
TEST_F(ProjectionReconcileTest, AKeptReadingGoesWithAChangeInReaper) {
  ReconcileToRest();
  FindCue(model, "cue-1")->name = "Verse";
  ASSERT_EQ(Reconcile().status, "");
  MarkerOf("ev-1")->name = "moved on";
  // Stands for an edit made in REAPER after the pass. The project change has to outdate the kept
  // reading, or the old name would still be in the signature.
  Project().MarkChanged();
  EXPECT_NE(BuildNativeMarkerRegionSignature(model).find("moved on"), std::string::npos);
}

TEST_F(ProjectionReconcileTest, SignaturesFollowReapersMarkers) {
  ReconcileToRest();
  const std::string first = BuildNativeMarkerRegionSignature(model);
  ReconcileToRest();
  EXPECT_EQ(BuildNativeMarkerRegionSignature(model), first);
  EXPECT_NE(BuildEventProjectionNativeObservationSignature(model), "");

  MarkerOf("ev-1")->name = "Goto 7";
  const std::string afterRename = BuildNativeMarkerRegionSignature(model);
  EXPECT_NE(afterRename, first);
  // This marker is not the projection's, but the signature has to cover the user's markers as
  // well.
  userOne->color = 0x10203;
  EXPECT_NE(BuildNativeMarkerRegionSignature(model), afterRename);

  // Foreign objects with one GUID keep REAPER's order: enough of them that an unstable sort
  // would mix them up.
  userTwo->guid = userOne->guid;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("copy " + std::to_string(100 + i));
    // Odd copies get the GUID of the first user marker and even ones that of ev-2's marker, which
    // makes two large groups of equal keys. The numbers run from 100 to 139, all three digits, so
    // no name is found inside another.
    host.AddMarker(&Project(), false, 200.0 + i, 200.0 + i, names.back(), -1, 0)->guid =
        (i % 2 ? userOne : MarkerOf("ev-2"))->guid;
  }
  Project().InvalidateMarkerIndex();
  const std::string shared = BuildNativeMarkerRegionSignature(model);
  EXPECT_EQ(BuildNativeMarkerRegionSignature(model), shared);
  EXPECT_LT(shared.find("user one"), shared.find("user two"));
  size_t previous = 0;
  // Goes through the odd copies, 101 to 139, which must appear in the order they were added.
  for (int i = 1; i < 40; i += 2) {
    const size_t at = shared.find(names[static_cast<size_t>(i)]);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, previous);
    previous = at;
  }
}

TEST_F(ProjectionReconcileTest, WithoutMarkerFunctionsOrLanesThePassStops) {
  host.RemoveFunction("GetRegionOrMarker");
  // Host functions have to be looked up again before a removal or a restoration takes effect.
  Refetch();
  EXPECT_EQ(Reconcile().status, "Native marker/region API is unavailable");
  EXPECT_EQ(BuildNativeMarkerRegionSignature(model), "");
  host.RestoreFunction("GetRegionOrMarker");
  Refetch();

  // An answer of 0 is taken to mean that this REAPER has no lanes for markers, and the pass gives
  // up before creating anything: only the two user markers remain.
  host.SetCallResult("GetSetProjectInfo", 0);
  const EventNativeProjectionResult result = Reconcile();
  host.ClearCallFault("GetSetProjectInfo");
  EXPECT_EQ(result.status, "Native markers require REAPER 7.71 or newer");
  EXPECT_EQ(Project().markers.size(), 2u);
}

}  // namespace
}  // namespace vlt3::reaper
