/*
 * Checks what the adoption pass makes of edits done directly to REAPER's projected markers:
 * dragged, renamed and deleted markers become event edits in the model or are refused with a
 * status. Most tests follow one path: the fixture projects a show, the test alters the simulated
 * REAPER or the model, adoption runs on the fixture's model in place, and the result is compared
 * along with the events and cues. Several tests then ask the reconcile preview for changes,
 * because adoption and reconcile must agree on what counts as an edit. The last test needs no
 * REAPER and tries the text parser alone.
 */
#include "reaper/projection_adoption.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/native_mirror.h"
#include "projected_show_fixture.h"
#include "reaper/projection_reconcile.h"
#include "support/model_invariants.h"
#include "support/new_project.h"

namespace vlt3::reaper {
namespace {

using Ids = std::vector<std::string>;

// Counts adopted moves and renames. A deletion adds nothing to it, so a pass that deletes ev-3 and
// moves ev-1 still reports 1.
constexpr char kAcceptedOne[] = "Accepted 1 Event edit(s)";

// The defaults describe a pass that found nothing to do, so an empty Expected demands no ids, an
// empty status and no model change. A test names only the fields it expects to differ.
struct Expected {
  Ids deleted;
  Ids refusedDelete;
  Ids moved;
  Ids textEdited;
  Ids rejectedTextEdits;
  std::string status;
  bool changed = false;
};

class ProjectionAdoptionTest : public test::ProjectedShowTest {
 protected:
  void Rename(const char* eventId, const char* name) { MarkerOf(eventId)->name = name; }
  // A marker of the user's on the lane ev-1's marker lies on.
  host::HostMarker* AddForeignMarkerOnTrackLane() {
    host::HostMarker* foreign = host.AddMarker(&Project(), false, 50, 50, "user", -1, 0);
    foreign->lane = MarkerOf("ev-1")->lane;
    return foreign;
  }
  EventNativeProjectionAdoptionResult Adopt() {
    // Works on the fixture's model itself, so a second call starts from what the first one adopted
    // and can show that the pass has come to rest.
    EventNativeProjectionAdoptionResult result = AdoptEventNativeProjectionMarkerMoves(model);
    if (checkInvariants) {
      EXPECT_TRUE(vlt3::test::CheckModelInvariants(model));
    }
    return result;
  }
  // A cue made for the event, carrying nothing of the user's.
  void MakeCueFor(const char* cueId, const char* eventId) {
    Cue& cue = *FindCue(model, cueId);
    cue.name.clear();
    cue.authoredFields.clear();
    cue.madeForEventId = eventId;
  }
  // Compares the id lists as vectors, so their order counts too. The GUIDs of returned foreign
  // markers are not compared here; tests that expect some check them separately.
  static void ExpectResult(const EventNativeProjectionAdoptionResult& result,
                           const Expected& expected) {
    EXPECT_EQ(result.deletedEventIds, expected.deleted);
    EXPECT_EQ(result.refusedDeleteEventIds, expected.refusedDelete);
    EXPECT_EQ(result.movedEventIds, expected.moved);
    EXPECT_EQ(result.textEditedEventIds, expected.textEdited);
    EXPECT_EQ(result.rejectedTextEditEventIds, expected.rejectedTextEdits);
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(result.changed, expected.changed);
  }
  double Position(const char* eventId) { return EventById(eventId).positionSeconds; }

  // Switched off by a case that needs a model breaking the invariants on purpose; the table loop
  // turns it on again before the next case.
  bool checkInvariants = true;
};

TEST_F(ProjectionAdoptionTest, TheProjectionTextsAreWhatTheRenamesAreReadAgainst) {
  EXPECT_EQ(MarkerOf("ev-1")->name, "Goto 1 Intro");
  EXPECT_EQ(MarkerOf("ev-2")->name, "Goto 2.5 Verse");
  EXPECT_EQ(MarkerOf("ev-4")->name, "Go");
  // ev-1 lies at 1.0 s in a timecode that starts at 10 s, hence 11.0 s in REAPER.
  EXPECT_DOUBLE_EQ(MarkerOf("ev-1")->start, 11.0);
  // Nothing edited: nothing adopted, nothing said.
  ExpectResult(Adopt(), {});
}

TEST_F(ProjectionAdoptionTest, EditsMadeInReaperAreAdoptedOrRefused) {
  // arrange edits REAPER or the model after a reset, expected describes the adoption result, and
  // check looks at the model afterwards. The functions look markers and events up by id when they
  // run, so nothing is held across a reset.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    Expected expected;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"one marker dragged",
       [this] { MoveMarker("ev-1", 1.0); },
       {.moved = {"ev-1"}, .status = kAcceptedOne, .changed = true},
       [this] { EXPECT_DOUBLE_EQ(Position("ev-1"), 2.0); }},
      {"the one selected event moves alone",
       [this] {
         Select({"ev-1"});
         MoveMarker("ev-1", 1.0);
       },
       {.moved = {"ev-1"}, .status = kAcceptedOne, .changed = true},
       [this] { EXPECT_DOUBLE_EQ(Position("ev-2"), 4.0); }},
      {"two selected markers dragged alike move every selected event",
       [this] {
         // Only two of the three selected markers are dragged. Both differ by 0.5 s, so that one
         // shift holds for the selection, and ev-3 follows although its own marker stayed put.
         Select({"ev-1", "ev-2", "ev-3"});
         MoveMarker("ev-1", 0.5);
         MoveMarker("ev-2", 0.5);
       },
       {.moved = {"ev-1", "ev-2", "ev-3"}, .changed = true},
       [this] {
         EXPECT_DOUBLE_EQ(Position("ev-1"), 1.5);
         EXPECT_DOUBLE_EQ(Position("ev-3"), 6.5);
         EXPECT_DOUBLE_EQ(Position("ev-4"), 3.0);
       }},
      {"two selected markers dragged apart conflict; an unselected one still moves",
       [this] {
         // Shifts of 0.5 s and 1.0 s give no single shift for the selection, so neither event
         // moves. ev-4 lies outside the selection and is judged on its own shift.
         Select({"ev-1", "ev-2"});
         MoveMarker("ev-1", 0.5);
         MoveMarker("ev-2", 1.0);
         MoveMarker("ev-4", 1.0);
       },
       {.moved = {"ev-4"}, .status = kConflictingProjectionMovesStatus, .changed = true},
       [this] {
         EXPECT_DOUBLE_EQ(Position("ev-1"), 1.0);
         EXPECT_DOUBLE_EQ(Position("ev-2"), 4.0);
         EXPECT_DOUBLE_EQ(Position("ev-4"), 4.0);
       }},
      {"a dragged marker of a locked event is a refused move, not a refused rename",
       [this] {
         // The refusal appears in the status alone: rejectedTextEdits stays empty, because the
         // text still matches the projection, and changed stays false.
         EventById("ev-1").state = EntityState::kLocked;
         MoveMarker("ev-1", 1.0);
       },
       {.status = "Rejected 1 Event edit(s): Event is locked or disabled"},
       [this] { EXPECT_DOUBLE_EQ(Position("ev-1"), 1.0); }},
      {"a renamed marker of a locked event is a refused rename",
       [this] {
         EventById("ev-1").state = EntityState::kLocked;
         Rename("ev-1", "Go 1 Intro");
       },
       {.rejectedTextEdits = {"ev-1"},
        .status = std::string(kProjectionTextEditRejectedStatus) +
                  ": Rejected 1 Event edit(s): Event is locked or disabled"},
       [this] { EXPECT_EQ(EventById("ev-1").token, "Goto"); }},
      {"a move under 5 ms",
       [this] { MoveMarker("ev-1", 0.004); },
       {},
       [this] { EXPECT_DOUBLE_EQ(Position("ev-1"), 1.0); }},
      {"token renamed",
       [this] { Rename("ev-1", "Go 1 Intro"); },
       {.textEdited = {"ev-1"}, .status = kAcceptedOne, .changed = true},
       [this] {
         EXPECT_EQ(EventById("ev-1").token, "Go");
         EXPECT_EQ(EventById("ev-1").cueId, "cue-1");
       }},
      {"cue number renamed to one cue",
       [this] { Rename("ev-1", "Goto 3 Intro"); },
       {.textEdited = {"ev-1"}, .status = kAcceptedOne, .changed = true},
       [this] { EXPECT_EQ(EventById("ev-1").cueId, "cue-3"); }},
      {"cue number renamed to no cue",
       [this] { Rename("ev-1", "Goto 5 Intro"); },
       {.rejectedTextEdits = {"ev-1"}, .status = kProjectionTextEditRejectedStatus},
       [this] { EXPECT_EQ(EventById("ev-1").cueId, "cue-1"); }},
      {"cue number renamed to one two cues carry",
       [this] {
         checkInvariants = false;  // two cues with one number is what is tried here
         FindCue(model, "cue-5")->number = 7;
         Rename("ev-1", "Goto 7 Intro");
       },
       {.rejectedTextEdits = {"ev-1"}, .status = kProjectionTextEditRejectedStatus},
       [this] { EXPECT_EQ(EventById("ev-1").cueId, "cue-1"); }},
      {"cue number with a leading space",
       [this] { Rename("ev-1", "Goto  3 Intro"); },
       {.rejectedTextEdits = {"ev-1"}, .status = kProjectionTextEditRejectedStatus},
       [] {}},
      {"cue name renamed",
       [this] { Rename("ev-1", "Goto 1 Opening"); },
       {.textEdited = {"ev-1"}, .status = kAcceptedOne, .changed = true},
       [this] { EXPECT_EQ(FindCue(model, "cue-1")->name, "Opening"); }},
      {"two parts renamed at once, the marker moved too",
       [this] {
         // Token and cue name both differ, which no single-part edit explains. The refusal covers
         // the whole marker: the drag by 1.0 s is dropped with it and the event stays at 1.0 s.
         Rename("ev-1", "Go 1 Opening");
         MoveMarker("ev-1", 1.0);
       },
       {.rejectedTextEdits = {"ev-1"}, .status = kProjectionTextEditRejectedStatus},
       [this] {
         EXPECT_EQ(EventById("ev-1").token, "Goto");
         EXPECT_EQ(FindCue(model, "cue-1")->name, "Intro");
         EXPECT_DOUBLE_EQ(Position("ev-1"), 1.0);
       }},
      {"deleted marker takes its event and the cue made for it",
       [this] {
         MakeCueFor("cue-1", "ev-1");
         DeleteMarker("ev-1");
       },
       {.deleted = {"ev-1"}, .changed = true},
       [this] {
         EXPECT_EQ(FindEvent(model, "ev-1"), nullptr);
         EXPECT_EQ(FindCue(model, "cue-1"), nullptr);
       }},
      {"deleted marker keeps a cue another event targets",
       [this] {
         // ev-6 is added to the model without a commit, so REAPER has no marker for it. It must
         // not be taken for deleted, and its use of cue-1 outweighs the cue having been made for
         // ev-1.
         vlt3::test::AddEvent(model.timecodes[0].tracks[0], "ev-6", 9, "Goto", "cue-1");
         MakeCueFor("cue-1", "ev-1");
         DeleteMarker("ev-1");
       },
       {.deleted = {"ev-1"}, .changed = true},
       [this] { EXPECT_NE(FindCue(model, "cue-1"), nullptr); }},
      {"a deleted marker changes how no other marker reads",
       [this] {
         // With the cue number alone in the text, ev-3 ("Go", firing the cue after ev-2's)
         // would seem renamed to its old number once ev-2 is gone.
         FindActiveDisplayProfile(model)->nativeTextFields = kEventTextToken | kEventTextCueNumber;
         const ShowProject previous = model;
         ASSERT_EQ(
             CommitActionCandidateWithEventProjection(model, previous, "VLT3: Set texts").message,
             "");
         // ev-3 has no cue of its own, so the 3 is worked out from the events before it.
         ASSERT_EQ(MarkerOf("ev-3")->name, "Go 3");
         DeleteMarker("ev-2");
       },
       {.deleted = {"ev-2"}, .changed = true},
       [this] {
         // Had the old text been read as a rename, the event would now be tied to a fixed cue; the
         // empty id shows that it still follows the cues before it.
         EXPECT_EQ(EventById("ev-3").cueId, "");
         EXPECT_EQ(EventById("ev-3").token, "Go");
       }},
      {"a gone marker of an event now before the project start is no deletion",
       [this] {
         // The projection drops the markers of events before the project start; their events
         // stay.
         Project().timeOffset = 12;
         // ev-1's time of 11 s less the offset of 12 s is -1 s, so the missing marker is what the
         // projection itself would leave.
         DeleteMarker("ev-1");
       },
       {},
       [this] { EXPECT_NE(FindEvent(model, "ev-1"), nullptr); }},
      {"deleted marker bound to two events",
       [this] {
         // Both events now claim the GUID of ev-1's marker. Its disappearance could mean either
         // event, so neither is deleted; the refusal names ev-1 only.
         EventById("ev-2").bindings.push_back(
             {"reaper", kProjectionMarkerGuidBinding, MarkerGuid("ev-1")});
         DeleteMarker("ev-1");
       },
       {.refusedDelete = {"ev-1"}, .status = kProjectionDeleteAmbiguousStatus},
       [this] {
         EXPECT_NE(FindEvent(model, "ev-1"), nullptr);
         EXPECT_NE(FindEvent(model, "ev-2"), nullptr);
       }},
      {"deleted marker of a locked event",
       [this] {
         EventById("ev-1").state = EntityState::kLocked;
         DeleteMarker("ev-1");
       },
       {.refusedDelete = {"ev-1"},
        .status = "Projection marker delete rejected: Event is locked or disabled"},
       [this] { EXPECT_NE(FindEvent(model, "ev-1"), nullptr); }},
      {"a marker REAPER now reports as a region",
       [this] {
         // The marker is moved, renamed and turned into a region with the same GUID. Nothing of it
         // is adopted, and the lack of a marker with that GUID is not read as a deletion either.
         MoveMarker("ev-1", 1.0);
         MarkerOf("ev-1")->isRegion = true;
         MarkerOf("ev-1")->end = MarkerOf("ev-1")->start + 2;
         Rename("ev-1", "Go 1 Intro");
       },
       {},
       [this] {
         EXPECT_DOUBLE_EQ(Position("ev-1"), 1.0);
         EXPECT_EQ(EventById("ev-1").token, "Goto");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset comes first because the previous case has left its edits in the model and the
    // simulated REAPER; the invariant check is restored because one case switches it off.
    ResetShow();
    checkInvariants = true;
    c.arrange();
    ExpectResult(Adopt(), c.expected);
    c.check();
  }
}

TEST_F(ProjectionAdoptionTest, AnEventWithManyRecordedGuidsKeepsTheOthersApart) {
  // Old region GUIDs still recorded on one event outnumber every marker of the project.
  for (int i = 0; i < 40; ++i) {
    // No object in REAPER carries these GUIDs. ev-2 must still count as present through its live
    // marker, and ev-1 and ev-3 must still be matched to theirs.
    EventById("ev-2").bindings.push_back(
        {"reaper", kProjectionRegionGuidBinding, "{old-region-" + std::to_string(i) + "}"});
  }
  MoveMarker("ev-1", 1.0);
  DeleteMarker("ev-3");
  ExpectResult(Adopt(),
               {.deleted = {"ev-3"}, .moved = {"ev-1"}, .status = kAcceptedOne, .changed = true});
  EXPECT_DOUBLE_EQ(Position("ev-1"), 2.0);
}

// A move is read only where the reconcile would put the marker back: a refused move of a marker
// left in place would otherwise be refused again at every load.
TEST_F(ProjectionAdoptionTest, AMarkerTheReconcileLeavesInPlaceReadsAsUnmoved) {
  for (const EntityState state : {EntityState::kNormal, EntityState::kLocked}) {
    SCOPED_TRACE(static_cast<int>(state));
    ResetShow();
    const ShowProject previous = model;
    // Without the timecode offset the marker lies at the event's own 18.0 s, which makes the sum
    // with 0.005 s come out as needed below.
    model.timecodes[0].offsetSeconds = 0;
    EventById("ev-1").positionSeconds = 18.0;
    EventById("ev-1").state = state;
    ASSERT_EQ(CommitActionCandidateWithEventProjection(model, previous, "VLT3: Edit").message, "");
    // Just under 5 ms away, yet 18.005 s rounds to 18.01 s.
    MoveMarker("ev-1", 0.005);
    ExpectResult(Adopt(), {});
    EXPECT_DOUBLE_EQ(Position("ev-1"), 18.0);
    EXPECT_FALSE(PreviewEventNativeProjection(model, {}, {}).changed);
  }
}

// REAPER hands a name back cut to 4095 bytes: a longer projection text is written cut, never
// inside a character, so that the pass settles and no rename is read into the cut text.
TEST_F(ProjectionAdoptionTest, AProjectionTextLongerThanReaperReadsBackIsWrittenCut) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string name;  // ev-1's marker
  };
  const std::string twoByteE = "\xC3\xA9";
  // The prefix "Goto 1 " takes 7 bytes. With 4088 x the text fills 4095 exactly. With 4087 x it
  // ends at 4094, because the two-byte character would need bytes 4095 and 4096 and is left out
  // whole. In the third case 7 + 4000 + 1 + 87 = 4095, so the cut falls in the track name.
  const std::vector<Case> cases = {
      {"a long cue name", [this] { FindCue(model, "cue-1")->name = std::string(5000, 'x'); },
       "Goto 1 " + std::string(4088, 'x')},
      {"the cut falls inside a character",
       [&] { FindCue(model, "cue-1")->name = std::string(4087, 'x') + twoByteE; },
       "Goto 1 " + std::string(4087, 'x')},
      {"a long track name after a cue name the user gave",
       [this] {
         FindCue(model, "cue-1")->name = std::string(4000, 'x');
         FindActiveDisplayProfile(model)->nativeTextFields |= kEventTextTrackName;
         model.timecodes[0].tracks[0].name = std::string(200, 'y');
       },
       "Goto 1 " + std::string(4000, 'x') + " " + std::string(87, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetShow();
    const ShowProject previous = model;
    c.arrange();
    EXPECT_EQ(CommitActionCandidateWithEventProjection(model, previous, "VLT3: Edit").message, "");
    EXPECT_EQ(MarkerOf("ev-1")->name, c.name);
    // Comparing the uncut text with the marker's name would find a difference each time, and the
    // projection would never settle.
    EXPECT_FALSE(PreviewEventNativeProjection(model, {}, {}).changed);
    // Adoption has to compare against the cut text as well; otherwise the missing tail would look
    // like a rename.
    ExpectResult(Adopt(), {});
  }
}

TEST_F(ProjectionAdoptionTest, ForeignMarkersLeaveTrackLanesButNotTheSharedLane) {
  host::HostMarker* foreign = AddForeignMarkerOnTrackLane();
  ASSERT_GT(foreign->lane, 0);
  const std::string guid = host::FormatGuid(foreign->guid);
  // The model also holds a record of the user's marker, with its lane, so the return to lane 0 has
  // to reach both REAPER and the model.
  NativeMarkerRegion mirrored = vlt3::test::ObservedMarker(guid, 50, "user");
  mirrored.id = "nm-1";
  mirrored.laneNumber = foreign->lane;
  ASSERT_TRUE(UpsertNativeMarkerRegion(model, mirrored).changed);

  const EventNativeProjectionAdoptionResult result = Adopt();
  EXPECT_EQ(result.returnedForeignMarkerGuids, Ids{guid});
  // The updated lane in the mirrored record counts as a model change, though the status says
  // nothing of it.
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.status, "");
  EXPECT_EQ(foreign->lane, 0);
  EXPECT_EQ(FindNativeMarkerRegionByGuid(model, guid)->laneNumber, 0);

  // Shared-lane mode never moves the user's markers.
  ResetShow();
  FindActiveDisplayProfile(model)->nativeLaneMode = NativeProjectionLaneMode::kSharedLane;
  const ShowProject previous = model;
  ASSERT_EQ(CommitActionCandidateWithEventProjection(model, previous, "VLT3: Set lanes").message,
            "");
  foreign = host.AddMarker(&Project(), false, 50, 50, "user", -1, 0);
  foreign->lane = 1;
  const EventNativeProjectionAdoptionResult shared = Adopt();
  EXPECT_TRUE(shared.returnedForeignMarkerGuids.empty());
  EXPECT_FALSE(shared.changed);
  EXPECT_EQ(foreign->lane, 1);
}

// The shared lane is a track lane again after the switch back: the switch leaves the user's
// marker on it, the next adoption returns it to the ordinary lane, and then all is at rest.
TEST_F(ProjectionAdoptionTest, AMarkerLeftOnTheSharedLaneReturnsOnceAfterTheSwitchBack) {
  host::HostMarker* foreign = host.AddMarker(&Project(), false, 50, 50, "user", -1, 0);
  const std::string guid = host::FormatGuid(foreign->guid);
  auto switchTo = [&](NativeProjectionLaneMode mode) {
    const ShowProject previous = model;
    FindActiveDisplayProfile(model)->nativeLaneMode = mode;
    EXPECT_EQ(CommitActionCandidateWithEventProjection(model, previous, "VLT3: Set lanes").message,
              "");
  };
  const int trackLane = MarkerOf("ev-1")->lane;
  switchTo(NativeProjectionLaneMode::kSharedLane);
  ASSERT_EQ(MarkerOf("ev-1")->lane, trackLane);
  foreign->lane = trackLane;
  ExpectResult(Adopt(), {});

  switchTo(NativeProjectionLaneMode::kLanePerTrack);
  EXPECT_EQ(MarkerOf("ev-1")->lane, trackLane);
  EXPECT_EQ(foreign->lane, trackLane);
  const EventNativeProjectionAdoptionResult returned = Adopt();
  EXPECT_EQ(returned.returnedForeignMarkerGuids, Ids{guid});
  // This marker was never mirrored in the model, so moving it to lane 0 leaves changed false,
  // unlike the mirrored marker in the test before.
  ExpectResult(returned, {});
  EXPECT_EQ(foreign->lane, 0);
  EXPECT_FALSE(PreviewEventNativeProjection(model, {}, {}).changed);
  const EventNativeProjectionAdoptionResult idle = Adopt();
  EXPECT_TRUE(idle.returnedForeignMarkerGuids.empty());
  ExpectResult(idle, {});
  EXPECT_EQ(foreign->lane, 0);
}

TEST_F(ProjectionAdoptionTest, AMarkerReaperCouldNotReadNeverDeletesItsEvent) {
  const std::string skipped = kProjectionDeletesSkippedStatus;
  struct Case {
    const char* what;
    std::function<void()> fault;
    Expected expected;
  };
  const std::vector<Case> cases = {
      {"every GUID read fails",
       [this] { Project().markerGuidReadsFail = true; },
       {.status = skipped}},
      // The count misses the last marker (ev-5's); the moved and the truly deleted marker are
      // still adopted.
      {"REAPER's count falls one short",
       [this] {
         // The shortfall hides ev-5's marker, while ev-2's is really removed. The pass has to tell
         // the two apart: ev-2 is deleted, ev-5 stays and its deletion is reported as skipped.
         Project().markerCountShortfall = 1;
         MoveMarker("ev-4", 1.0);
         DeleteMarker("ev-2");
       },
       {.deleted = {"ev-2"},
        .moved = {"ev-4"},
        .status = std::string(kAcceptedOne) + "; " + skipped,
        .changed = true}},
      {"one marker cannot be read",
       [this] {
         MarkerOf("ev-3")->unreachable = true;
         MoveMarker("ev-4", 1.0);
       },
       {.moved = {"ev-4"}, .status = std::string(kAcceptedOne) + "; " + skipped, .changed = true}},
      {"one marker's GUID cannot be read",
       [this] { MarkerOf("ev-1")->unreadable = true; },
       {.status = skipped}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetShow();
    FindCue(model, "cue-1")->madeForEventId = "ev-1";
    c.fault();
    ExpectResult(Adopt(), c.expected);
    // ev-2 is left out because the second case deletes it for real.
    for (const char* id : {"ev-1", "ev-3", "ev-4", "ev-5"}) {
      EXPECT_NE(FindEvent(model, id), nullptr) << id;
    }
    EXPECT_NE(FindCue(model, "cue-1"), nullptr);
  }
}

TEST_F(ProjectionAdoptionTest, TheListFormTrustsItsCallerForTheReadingAndReaperForTheLookup) {
  bool allRead = false;
  std::vector<NativeMarkerRegionProperties> observed = EnumerateNativeMarkerRegions(&allRead);
  ASSERT_TRUE(allRead);
  const std::string ev1 = MarkerGuid("ev-1");
  std::erase_if(observed, [&](const auto& object) { return object.guid == ev1; });

  // A reading that says it missed objects deletes nothing.
  EventNativeProjectionAdoptionResult result =
      AdoptEventNativeProjectionMarkerMoves(model, observed, false);
  EXPECT_TRUE(result.deletedEventIds.empty());
  EXPECT_EQ(result.status, kProjectionDeletesSkippedStatus);
  // A complete reading still asks REAPER, which holds the marker.
  result = AdoptEventNativeProjectionMarkerMoves(model, observed, true);
  EXPECT_TRUE(result.deletedEventIds.empty());
  EXPECT_EQ(result.status, kProjectionDeletesSkippedStatus);
  // Gone in REAPER too: adopted.
  DeleteMarker("ev-1");
  // The same list is passed again; only REAPER's answer has changed, and that makes the difference
  // between skipping and deleting.
  result = AdoptEventNativeProjectionMarkerMoves(model, observed, true);
  EXPECT_EQ(result.deletedEventIds, Ids{"ev-1"});
  EXPECT_EQ(result.status, "");
}

// Under a project time offset the markers lie at the events' times less the offset. Markers
// left in place are no edits; a marker dragged into a REAPER region moves its event to the
// marker's time plus the offset, and the event then lies in that region.
TEST_F(ProjectionAdoptionTest, MovesAreReadPastTheProjectTimeOffsetAndLandInTheirRegions) {
  // No offset, a positive and a negative one: ev-1's marker starts at 11, 3 and 13 s.
  for (const double timeOffset : {0.0, 8.0, -2.0}) {
    SCOPED_TRACE(timeOffset);
    // The project is set up by hand here because the offset has to be in place before the first
    // commit places the markers.
    vlt3::test::NewProjectAsMainWindowTakesIt(host);
    Project().timeOffset = timeOffset;
    model = BuildShow();
    model.native_time_offset_seconds = timeOffset;  // as the model load reads it
    ASSERT_TRUE(
        CommitActionCandidateWithEventProjection(model, ShowProject{}, "VLT3: Create events")
            .committed);
    ASSERT_DOUBLE_EQ(MarkerOf("ev-1")->start, 11 - timeOffset);
    const host::HostMarker* bridge = host.AddMarker(&Project(), true, 20, 30, "Bridge", -1, 0);
    NativeMarkerRegion observed;
    observed.guid = host::FormatGuid(bridge->guid);
    observed.kind = NativeMarkerRegionKind::kRegion;
    observed.startSeconds = 20;
    observed.endSeconds = 30;
    ASSERT_EQ(ReconcileNativeMarkerRegions(model, {observed}).error, "");
    ASSERT_EQ(model.native_marker_regions.size(), 1u);
    // Reading the marker times without adding the offset back would make untouched markers look
    // dragged.
    ExpectResult(Adopt(), {});

    // The shift is worked out from the present start, so the marker lands at 25 s under all three
    // offsets: by 14, 22 or 12 s.
    MoveMarker("ev-1", 25 - MarkerOf("ev-1")->start);  // into Bridge on REAPER's timeline
    EXPECT_EQ(Adopt().movedEventIds, Ids{"ev-1"});
    // Marker time plus project offset less the timecode's 10 s: 15, 23 and 13 s for the three
    // offsets.
    EXPECT_DOUBLE_EQ(Position("ev-1"), 25 + timeOffset - 10);
    EXPECT_EQ(EventById("ev-1").nativeRegionId, model.native_marker_regions[0].id);
    EXPECT_DOUBLE_EQ(Position("ev-2"), 4);
  }
}

TEST_F(ProjectionAdoptionTest, WithoutProjectionOrMarkerReadsNothingIsAdopted) {
  // This drag stays pending through both halves, so either could adopt a move of 1.0 s if its
  // guard failed.
  MoveMarker("ev-1", 1.0);
  FindActiveDisplayProfile(model)->projectionMode = EventProjectionMode::kNone;
  ExpectResult(Adopt(), {});
  FindActiveDisplayProfile(model)->projectionMode = EventProjectionMode::kMarkersAndRegions;
  host.RemoveFunction("GetRegionOrMarker");
  Refetch();
  ExpectResult(Adopt(), {});
  EXPECT_DOUBLE_EQ(Position("ev-1"), 1.0);
}

TEST(ProjectionTextEditCandidatesTest, OnlyOnePartMayDiffer) {
  const std::vector<ProjectionTextPart> parts = {{ProjectionTextField::kToken, "Goto"},
                                                 {ProjectionTextField::kCueNumber, "1"},
                                                 {ProjectionTextField::kCueName, "Intro"},
                                                 {ProjectionTextField::kTrackName, "Main"}};
  struct Case {
    const char* name;
    std::vector<ParsedProjectionTextEdit> expected;
  };
  // In the second case the text keeps Goto before and Intro Main after, so 12.5 can only be a new
  // cue number. The expected edits are listed in the order of the parts, which the comparison
  // below relies on.
  const std::vector<Case> cases = {
      {"Go 1 Intro Main", {{ProjectionTextField::kToken, "Go"}}},
      {"Goto 12.5 Intro Main", {{ProjectionTextField::kCueNumber, "12.5"}}},
      {"Goto 1 Intro Big Main", {{ProjectionTextField::kCueName, "Intro Big"}}},
      // Also a cue number "1 Big", which is no number, yet the text is ambiguous.
      {"Goto 1 Big Intro Main",
       {{ProjectionTextField::kCueNumber, "1 Big"}, {ProjectionTextField::kCueName, "Big Intro"}}},
      {"Goto 1 Intro Main", {}},   // unchanged
      {"Goto 1 Intro Other", {}},  // the track name is not read back
      {"Goto 1  Main", {}},        // an emptied part
      {"Go 1 Opening Main", {}},   // two parts
      {"Goto 1 Intro", {}},        // a part dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ParsedProjectionTextEdit> found =
        FindProjectionTextEditCandidates(parts, c.name);
    // An ASSERT, because the loop indexes both vectors with one counter.
    ASSERT_EQ(found.size(), c.expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].field, c.expected[i].field);
      EXPECT_EQ(found[i].text, c.expected[i].text);
    }
  }
  // A text that reads as two different single-part edits is ambiguous.
  const std::vector<ProjectionTextPart> twins = {{ProjectionTextField::kToken, "A"},
                                                 {ProjectionTextField::kCueName, "A"}};
  // The parts read A A. The extra A can belong to the token, giving A A and A, or to the cue name,
  // giving A and A A, so both candidates come back and no choice is made between them.
  EXPECT_EQ(FindProjectionTextEditCandidates(twins, "A A A").size(), 2u);
}

}  // namespace
}  // namespace vlt3::reaper
