/*
 * Drives the single-event edits (add, token, cue, fade, position, delete) and checks results,
 * refusal texts and the model left behind. These edits come in two forms, a plain one on the
 * project and one that also takes a ModelMutationContext, an index of ids; EventForms picks the
 * form from the bool test parameter and checks the invariants after the call. SampleShow gives the
 * tests a fresh show, and a snapshot taken before a call shows that a refusal altered nothing. The
 * index is filled when the context is built, so records a test adds by hand must be in the project
 * first to be found.
 */
#include "model/event_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/external_ids.h"
#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::EventAt;

// NaN compares false with every number, so a check for below or above the limits would let it
// through; refusing it takes a check of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// seq-1 {cue-1 (1), cue-2 (2)}, seq-2 {cue-9 (5)}
// tc-1 (10-100 s), region rng-1 at 20 s for 5 s (absolute 30-35 s)
//   track-1 (seq-1): evt-1 at 5 "Goto" cue-1, evt-2 at 12 "Goto" with a hint for seq-1 #7
//   track-2 (no sequence): evt-3 at 1 "Off"
ShowProject SampleShow() {
  ShowProject project = ShowProject::CreateEmpty();
  test::AddSequence(project, "seq-1", {{"cue-1", 1.0}, {"cue-2", 2.0}});
  test::AddSequence(project, "seq-2", {{"cue-9", 5.0}});
  Timecode& timecode = test::AddTimecode(project, "tc-1", 10.0, 100.0);
  test::AddRange(timecode, "rng-1", 20.0, 5.0);
  TimecodeTrack& first = test::AddTrack(timecode, "track-1", "seq-1");
  test::AddEvent(first, "evt-1", 5.0, "Goto", "cue-1");
  // The sequence has no cue 7, so evt-2 holds a hint in place of a cue id and waits for one.
  test::AddEvent(first, "evt-2", 12.0).cue_target_hint = CueTargetHint{"seq-1", 7.0};
  test::AddEvent(test::AddTrack(timecode, "track-2"), "evt-3", 1.0, "Off");
  // The plain form numbers its ids from here, so its first new event is evt-20, clear of the
  // fixture's own ids.
  project.next_generated_id = 20;
  return project;
}

// Runs the same edit through the plain or the context form, checking the model's invariants
// after every step.
class EventForms {
 public:
  // The context indexes the project as it is now. States changed later are still seen by the
  // edits, but a record added past the context is not.
  EventForms(ShowProject& project, bool withContext) : project_(project) {
    if (withContext) {
      context_.emplace(project, test::NumberedProductIds());
    }
  }

  ModelMutationContext* Context() { return context_ ? &*context_ : nullptr; }

  // A refused add returns null. Otherwise the pointer leads into the project's own event list, so
  // copy the id before making further edits.
  Event* Add(std::string_view track, double position, std::string_view token,
             std::string_view cue) {
    return Checked(context_ ? AddEvent(project_, *context_, track, position, token, cue)
                            : AddEvent(project_, track, position, token, cue));
  }
  ModelMutationResult Token(std::string_view id, std::string_view token) {
    return Checked(context_ ? SetEventToken(project_, *context_, id, token)
                            : SetEventToken(project_, id, token));
  }
  ModelMutationResult Cue(std::string_view id, std::string_view cue) {
    return Checked(context_ ? SetEventCueId(project_, *context_, id, cue)
                            : SetEventCueId(project_, id, cue));
  }
  ModelMutationResult Fade(std::string_view id, double seconds) {
    return Checked(context_ ? SetEventFadeOverride(project_, *context_, id, seconds)
                            : SetEventFadeOverride(project_, id, seconds));
  }
  ModelMutationResult Position(std::string_view id, double seconds) {
    return Checked(context_ ? SetEventPosition(project_, *context_, id, seconds)
                            : SetEventPosition(project_, id, seconds));
  }
  ModelMutationResult Delete(std::string_view id) {
    return Checked(context_ ? DeleteEventById(project_, *context_, id)
                            : DeleteEventById(project_, id));
  }

 private:
  template <typename Result>
  Result Checked(Result result) {
    // The edit has already run when its result arrives here as the argument, so this sees the
    // model after the edit, refused ones included. EXPECT is used because ASSERT returns without a
    // value and cannot stand in a function that returns one.
    EXPECT_TRUE(test::CheckModelInvariants(project_));
    return result;
  }

  ShowProject& project_;
  std::optional<ModelMutationContext> context_;
};

void ExpectAccepted(const ModelMutationResult& result, bool changed) {
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.changed, changed);
}

void ExpectRefused(const ModelMutationResult& result, const std::string& error) {
  EXPECT_EQ(result.error, error);
  EXPECT_FALSE(result.changed);
}

class EventLifecycleTest : public ::testing::TestWithParam<bool> {};

TEST_P(EventLifecycleTest, AddRetokenRetargetFadeDelete) {
  ShowProject project = SampleShow();
  EventForms forms(project, GetParam());
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Added 4 s before the offset: the timecode starts there, everything else keeps its time.
  Event* added = forms.Add("track-1", -4.0, "", "cue-2");
  ASSERT_NE(added, nullptr);
  const std::string id = added->id;
  EXPECT_EQ(id.size(), GetParam() ? kProductIdLength : std::string("evt-20").size());
  EXPECT_EQ(added->positionSeconds, 0.0);
  // An add turns an empty token into Goto here, while SetEventToken refuses an empty one.
  EXPECT_EQ(added->token, "Goto");
  EXPECT_EQ(added->cueId, "cue-2");
  EXPECT_EQ(added->fadeOverwrite, -1.0);
  const Timecode& timecode = project.timecodes[0];
  // Offset 10 - 4 = 6, so positions counted from it grow by 4: evt-1 goes from 5 to 9 and stays at
  // 15 s absolute. The end is absolute and does not move.
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 6.0);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 100.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-1").positionSeconds, 9.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-3").positionSeconds, 5.0);
  EXPECT_DOUBLE_EQ(timecode.ranges[0].startSeconds, 24.0);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // "Off" cannot target a cue: the cue goes, and so does a waiting hint.
  ExpectAccepted(forms.Token(id, "Off"), true);
  EXPECT_EQ(EventAt(project, id).cueId, "");
  ExpectAccepted(forms.Token("evt-2", "Off"), true);
  EXPECT_FALSE(EventAt(project, "evt-2").cue_target_hint.has_value());
  // The token is what blocks this, as cue-1 is in the track's sequence. Clearing is allowed under
  // Off too, and is no change because the cue is already gone.
  ExpectRefused(forms.Cue(id, "cue-1"), "Event token cannot target cues");
  ExpectAccepted(forms.Cue(id, ""), false);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Retarget.
  ExpectAccepted(forms.Token(id, "Go+"), true);
  // Go+ is stored as Go, and the comparison uses the stored spelling, so setting Go next is no
  // change.
  EXPECT_EQ(EventAt(project, id).token, "Go");
  ExpectAccepted(forms.Token(id, "Go"), false);
  ExpectAccepted(forms.Cue(id, "cue-1"), true);
  EXPECT_EQ(EventAt(project, id).cueId, "cue-1");
  ExpectRefused(forms.Cue(id, "cue-9"), "Target cue must belong to the event sequence");
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Fade override at 0.01 s.
  ExpectAccepted(forms.Fade(id, 1.234), true);
  // Rounding comes before the comparison: 1.234 is stored as 1.23, and 1.231 also gives 1.23, so
  // it counts as no change.
  EXPECT_DOUBLE_EQ(EventAt(project, id).fadeOverwrite, 1.23);
  ExpectAccepted(forms.Fade(id, 1.231), false);
  ExpectRefused(forms.Fade(id, kNaN), "Event fade override must be a valid time");
  ExpectAccepted(forms.Fade(id, -5.0), true);
  EXPECT_EQ(EventAt(project, id).fadeOverwrite, -1.0);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Deleting keeps the cue and, with a context, retires the identity for good.
  project.selection.Add(SelectionEntityKind::kEvent, id, true, true);
  ExpectAccepted(forms.Delete(id), true);
  EXPECT_EQ(FindEvent(project, id), nullptr);
  EXPECT_FALSE(project.selection.Contains(SelectionEntityKind::kEvent, id));
  EXPECT_NE(FindCue(project, "cue-1"), nullptr);
  if (ModelMutationContext* context = forms.Context()) {
    EXPECT_EQ(context->Classify(id, ProductObjectKind::kEvent, "track-1"),
              ProductIdentityClass::kReserved);
    // The index must still lead to the same Event object as a search does, after a neighbour on
    // its track has gone.
    EXPECT_EQ(FindEvent(project, *context, "evt-1"), FindEvent(project, "evt-1"));
  }
  ExpectRefused(forms.Delete(id), "Target Event was not found");
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

// Clearing the target of an event that only waits for a cue drops the hint, and that is a change.
TEST_P(EventLifecycleTest, ClearingAWaitingHintIsAChange) {
  ShowProject project = SampleShow();
  EventForms forms(project, GetParam());
  ExpectAccepted(forms.Cue("evt-2", ""), true);
  EXPECT_FALSE(EventAt(project, "evt-2").cue_target_hint.has_value());
  ExpectAccepted(forms.Cue("evt-2", ""), false);
}

INSTANTIATE_TEST_SUITE_P(PlainAndContext, EventLifecycleTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Context" : "Plain"; });

TEST(EventEditsTest, AddEventWithIdTwiceIsANoOp) {
  ShowProject project = SampleShow();
  ModelMutationContext context(project, test::NumberedProductIds());
  ExpectAccepted(AddEventWithId(project, context, "track-1", "PeerEvent1", 50.0, "Go", "cue-2"),
                 true);
  const Event& event = EventAt(project, "PeerEvent1");
  EXPECT_DOUBLE_EQ(event.positionSeconds, 50.0);
  EXPECT_EQ(event.cueId, "cue-2");
  EXPECT_EQ(FindEvent(project, context, "PeerEvent1"), &event);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Sent again, the same id on the same track is accepted without a change even though position
  // and cue differ, and the track keeps its 3 events. On track-2 the id is a collision.
  ExpectAccepted(AddEventWithId(project, context, "track-1", "PeerEvent1", 60.0, "Go", ""), false);
  EXPECT_EQ(project.timecodes[0].tracks[0].events.size(), 3u);
  ExpectRefused(AddEventWithId(project, context, "track-2", "PeerEvent1", 60.0, "Off", ""),
                "Event id collides with a reserved Product identity");
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

struct IdCase {
  const char* name;
  std::string id;
  std::string error;
};

// GoogleTest finds this printer by argument type; without it a failure would show the struct's raw
// bytes. Only the name is printed, since some ids hold control characters.
void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }

class AddEventWithIdRefusalTest : public ::testing::TestWithParam<IdCase> {};

// An id from outside must never give one id to two records, nor break the stores that keep it.
TEST_P(AddEventWithIdRefusalTest, RefusesAndReservesNothing) {
  ShowProject project = SampleShow();
  // Stored before the context is built so that mr-1 is indexed; it is not attached to a timecode,
  // yet its id is already taken.
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "{G-1}", 30.0, 40.0));
  ModelMutationContext context(project, test::NumberedProductIds());
  const std::string before = test::SnapshotModel(project);
  const ProductIdentityRecord* recordBefore = context.Find(GetParam().id);
  ExpectRefused(AddEventWithId(project, context, "track-1", GetParam().id, 1.0, "Go", ""),
                GetParam().error);
  EXPECT_EQ(test::SnapshotModel(project), before);
  // An id that had no record before the refusal must have none after it, or the refused call would
  // have used the id up.
  if (recordBefore == nullptr) {
    EXPECT_EQ(context.Find(GetParam().id), nullptr);
  }
}

const char kBadIdText[] = "Event id must be 1 to 64 bytes without control characters or '|'";
const char kCollisionText[] = "Event id collides with a reserved Product identity";

// The long id has 65 bytes, one more than allowed, and the delete character 0x7f counts as a
// control character. evt-3 lives on track-2 while the test adds to track-1, so it collides instead
// of passing as a repeated add.
INSTANTIATE_TEST_SUITE_P(Ids, AddEventWithIdRefusalTest,
                         ::testing::Values(IdCase{"Empty", "", kBadIdText},
                                           IdCase{"TooLong", std::string(65, 'a'), kBadIdText},
                                           IdCase{"Tab", "a\tb", kBadIdText},
                                           IdCase{"Delete", "a\x7f", kBadIdText},
                                           IdCase{"Bar", "a|b", kBadIdText},
                                           IdCase{"ProjectId", "project-root", kCollisionText},
                                           IdCase{"RegionId", "rng-1", kCollisionText},
                                           IdCase{"NativeRegionId", "mr-1", kCollisionText},
                                           IdCase{"TimecodeId", "tc-1", kCollisionText},
                                           IdCase{"TrackId", "track-1", kCollisionText},
                                           IdCase{"CueId", "cue-1", kCollisionText},
                                           IdCase{"EventOfOtherTrack", "evt-3", kCollisionText}),
                         [](const auto& info) { return info.param.name; });

TEST(EventEditsTest, AddEventWithIdChecksTrackTokenCueAndPosition) {
  ShowProject project = SampleShow();
  project.timecodes[0].ranges[0].state = EntityState::kLocked;
  ModelMutationContext context(project, test::NumberedProductIds());
  const std::string longestId(kMaxExternalIdLength, 'x');
  struct Case {
    std::string track;
    std::string id;
    double position;
    std::string token;
    std::string cue;
    std::string error;
  };
  // Each refused row has one thing wrong. With the offset at 10 s, -11 would start the timecode at
  // -1 s; 22 lies in the locked region from 20 to 25 s; go fails because case matters in tokens.
  // The last row is at the length limit and reaches 10 + 1209590 = 1209600 s absolute.
  const std::vector<Case> cases = {
      {"track-9", "E1", 1, "Go", "", "Target Track was not found"},
      {"track-1", "E2", kNaN, "Go", "", "Event position must be a valid time"},
      {"track-1", "E3", -11, "Go", "", "Event position must be a valid time"},
      {"track-1", "E4", 1209601, "Go", "", "Event position must be a valid time"},
      {"track-1", "E5", 1, "go", "", "Event token is not supported"},
      {"track-1", "E6", 1, "Off", "cue-1", "Event token cannot target cues"},
      {"track-1", "E7", 1, "Go", "cue-9", "Target cue must belong to the event sequence"},
      {"track-1", "E8", 22, "Go", "", "Containing region is locked or disabled"},
      {"track-1", "E 10 \xc3\xa9", 1, "Go", "", ""},  // blanks and UTF-8 are no control characters
      {"track-1", longestId, 1209590, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string before = test::SnapshotModel(project);
    const ModelMutationResult result =
        AddEventWithId(project, context, c.track, c.id, c.position, c.token, c.cue);
    EXPECT_EQ(result.error, c.error);
    if (!c.error.empty()) {
      EXPECT_EQ(test::SnapshotModel(project), before);
    }
  }
  EXPECT_DOUBLE_EQ(EventAt(project, longestId).positionSeconds, 1209590.0);
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 1209600.0);
  ASSERT_TRUE(test::CheckModelInvariants(project));

  // Disabled after the context was built, yet refused: the state is read from the project at the
  // call.
  project.timecodes[0].tracks[1].state = EntityState::kDisabled;
  ExpectRefused(AddEventWithId(project, context, "track-2", "E9", 1, "Off", ""),
                "Target track is not editable");
}

TEST(EventEditsTest, DefaultTokenOfTrack) {
  TimecodeTrack track;
  for (const auto& [stored, expected] : std::vector<std::pair<std::string, std::string>>{
           {"BlackOn", "Black On"}, {"Top", "Top"}, {"nonsense", "Goto"}, {"", "Goto"}}) {
    // BlackOn is turned into the spelling Black On; an unknown token, or none, falls back to Goto.
    track.defaultToken = stored;
    EXPECT_EQ(DefaultEventTokenForTrack(track), expected) << stored;
  }
}

class EventFormsTest : public ::testing::TestWithParam<bool> {};

// For token, cue and fade an unknown id looks just like a no-op, so a caller cannot tell them
// apart from the result. For position only the context form gives an error text; the plain form
// reports no change and an empty error.
TEST_P(EventFormsTest, UnknownEventIdIsNoErrorExceptForPositionAndDelete) {
  ShowProject project = SampleShow();
  EventForms forms(project, GetParam());
  ExpectAccepted(forms.Token("evt-404", "Go"), false);
  ExpectAccepted(forms.Cue("evt-404", "cue-1"), false);
  ExpectAccepted(forms.Fade("evt-404", 1.0), false);
  ExpectRefused(forms.Position("evt-404", 1.0),
                GetParam() ? "Target track no longer belongs to a timecode" : "");
  ExpectRefused(forms.Delete("evt-404"), "Target Event was not found");
}

TEST_P(EventFormsTest, TokenAndCueRefusals) {
  ShowProject project = SampleShow();
  EventForms forms(project, GetParam());
  const std::string before = test::SnapshotModel(project);
  ExpectRefused(forms.Token("evt-1", ""), "Event token must not be empty");
  ExpectRefused(forms.Token("evt-1", "go"), "Event token is not supported");
  ExpectRefused(forms.Cue("evt-3", "cue-1"), "Event token cannot target cues");
  EXPECT_EQ(test::SnapshotModel(project), before);
  // Once the token can target cues, the next obstacle shows: track-2 has no sequence. The token is
  // checked before that, as the refusal above names the token for the same event.
  ExpectAccepted(forms.Token("evt-3", "Go"), true);
  ExpectRefused(forms.Cue("evt-3", "cue-1"), "Target cue requires an owning sequence");
}

TEST_P(EventFormsTest, StateRefusalsNameTheirLevel) {
  ShowProject project = SampleShow();
  project.timecodes[0].tracks[0].state = EntityState::kLocked;
  project.timecodes[0].tracks[1].events[0].state = EntityState::kDisabled;
  EventForms forms(project, GetParam());
  // The wording depends on the form: the context form says Track where the plain one says Owning
  // track. The event and region texts below are the same in both.
  ExpectRefused(forms.Token("evt-1", "Go"),
                GetParam() ? "Track is locked or disabled" : "Owning track is locked or disabled");
  ExpectRefused(forms.Fade("evt-3", 1.0), "Event is locked or disabled");
  ExpectRefused(forms.Delete("evt-1"),
                GetParam() ? "Track is locked or disabled" : "Owning track is locked or disabled");

  project.timecodes[0].tracks[0].state = EntityState::kNormal;
  // evt-1 has to enter the region, 20 to 25 s, while that is still open to edits; afterwards even
  // a token edit is refused, though it moves nothing.
  ASSERT_EQ(forms.Position("evt-1", 22.0).error, "");
  project.timecodes[0].ranges[0].state = EntityState::kDisabled;
  ExpectRefused(forms.Token("evt-1", "Go"), "Containing region is locked or disabled");
}

TEST_P(EventFormsTest, PositionMovesWidensAndRefuses) {
  ShowProject project = SampleShow();
  project.timecodes[0].ranges[0].state = EntityState::kLocked;
  EventForms forms(project, GetParam());

  ExpectAccepted(forms.Position("evt-1", 120.0), true);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-1").positionSeconds, 120.0);
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 130.0);

  ExpectAccepted(forms.Position("evt-2", -2.0), true);
  // Going 2 s before the start moves the offset from 10 to 8, and the other events gain 2 s: evt-3
  // goes from 1 to 3, evt-1 from 120 to 122.
  EXPECT_DOUBLE_EQ(project.timecodes[0].offsetSeconds, 8.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-2").positionSeconds, 0.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-3").positionSeconds, 3.0);
  EXPECT_DOUBLE_EQ(EventAt(project, "evt-1").positionSeconds, 122.0);

  const std::string before = test::SnapshotModel(project);
  // 8 - 8.5 is below zero, so the timecode cannot widen that far.
  ExpectRefused(forms.Position("evt-1", -8.5), "Event position must be a valid time");
  ExpectRefused(forms.Position("evt-1", kNaN), "Event position must be a valid time");
  // The locked region moved along with the offset and now covers 22 to 27 s, so 23 falls inside.
  ExpectRefused(forms.Position("evt-1", 23.0), "Containing region is locked or disabled");
  // Past the time ceiling the event could not keep its time: refused before any widening.
  ExpectRefused(forms.Position("evt-1", 1209600.5), "Event position must be a valid time");
  EXPECT_EQ(test::SnapshotModel(project), before);

  // The ceiling applies to the position, not to the absolute time: 1209600 is accepted, and the
  // end becomes 8 + 1209600 = 1209608 s.
  ExpectAccepted(forms.Position("evt-1", 1209600.0), true);
  EXPECT_DOUBLE_EQ(project.timecodes[0].endSeconds, 1209608.0);
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

// A locked region that reaches past the timecode's end: a move into it beyond the end is refused
// before the timecode grows, so the refusal leaves the whole model as it was.
TEST_P(EventFormsTest, APositionRefusedPastTheEndLeavesTheTimecodeAlone) {
  ShowProject project = SampleShow();
  // Starts at 10 + 85 = 95 s absolute and runs to 125, past the end at 100. Position 95 is 105 s
  // absolute, inside the region and beyond the end.
  test::AddRange(project.timecodes[0], "rng-2", 85.0, 30.0, EntityState::kLocked);
  EventForms forms(project, GetParam());
  const std::string before = test::SnapshotModel(project);
  ExpectRefused(forms.Position("evt-1", 95.0), "Containing region is locked or disabled");
  EXPECT_EQ(test::SnapshotModel(project), before);
}

TEST_P(EventFormsTest, AddEventRefusals) {
  ShowProject project = SampleShow();
  project.timecodes[0].ranges[0].state = EntityState::kLocked;
  project.timecodes[0].tracks[1].state = EntityState::kLocked;
  EventForms forms(project, GetParam());
  const std::string before = test::SnapshotModel(project);
  // Reasons in order: unknown track, locked track, start below zero (10 - 10.5), not a number,
  // past the ceiling, a cue of another sequence, an unknown token, and 21 s inside the locked
  // region.
  EXPECT_EQ(forms.Add("track-9", 1.0, "Go", ""), nullptr);
  EXPECT_EQ(forms.Add("track-2", 1.0, "Off", ""), nullptr);
  EXPECT_EQ(forms.Add("track-1", -10.5, "Go", ""), nullptr);
  EXPECT_EQ(forms.Add("track-1", kNaN, "Go", ""), nullptr);
  EXPECT_EQ(forms.Add("track-1", 1209600.5, "Go", ""), nullptr);
  EXPECT_EQ(forms.Add("track-1", 1.0, "Go", "cue-9"), nullptr);
  EXPECT_EQ(forms.Add("track-1", 1.0, "go", ""), nullptr);
  EXPECT_EQ(forms.Add("track-1", 21.0, "Go", ""), nullptr);
  if (GetParam()) {
    // Only the context form is held to leaving the whole model alone here; the plain form is held
    // to a null result and valid invariants.
    EXPECT_EQ(test::SnapshotModel(project), before);
  }
  // A cue under a token that cannot target one: the plain form drops it, the context refuses.
  const Event* off = forms.Add("track-1", 1.0, "Off", "cue-1");
  if (GetParam()) {
    EXPECT_EQ(off, nullptr);
  } else {
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->cueId, "");
  }
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

// Times off the 0.01 s grid, as a frame-based entry gives them: the event is stored on the grid,
// and the timecode must still reach it.
TEST_P(EventFormsTest, AnEventPlacedPastTheEndStaysInsideTheTimecode) {
  // Each value lies just below a grid point: 95.006 is stored as 95.01, which is 105.01 s
  // absolute, so an end taken from the unrounded 105.006 would leave the event outside.
  for (const double position : {95.006, 90.0 + 2.0 / 30.0, 1209599.996}) {
    SCOPED_TRACE(position);
    ShowProject moved = SampleShow();
    ExpectAccepted(EventForms(moved, GetParam()).Position("evt-1", position), true);
    EXPECT_LE(moved.timecodes[0].offsetSeconds + EventAt(moved, "evt-1").positionSeconds,
              moved.timecodes[0].endSeconds);

    ShowProject added = SampleShow();
    // The helper is a temporary, but the returned pointer leads into added and outlives it.
    const Event* event = EventForms(added, GetParam()).Add("track-1", position, "Go", "");
    ASSERT_NE(event, nullptr);
    EXPECT_LE(added.timecodes[0].offsetSeconds + event->positionSeconds,
              added.timecodes[0].endSeconds);

    if (GetParam()) {
      ShowProject peer = SampleShow();
      ModelMutationContext context(peer, test::NumberedProductIds());
      ExpectAccepted(AddEventWithId(peer, context, "track-1", "PeerEvent1", position, "Go", ""),
                     true);
      EXPECT_LE(peer.timecodes[0].offsetSeconds + EventAt(peer, "PeerEvent1").positionSeconds,
                peer.timecodes[0].endSeconds);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PlainAndContext, EventFormsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Context" : "Plain"; });

TEST(EventEditsTest, NewEventsTakeTheirNativeRegion) {
  ShowProject project = SampleShow();
  project.native_marker_regions.push_back(test::StoredRegion("mr-1", "{G-1}", 50.0, 60.0));
  test::Attach(project.timecodes[0], "mr-1");
  ModelMutationContext context(project, test::NumberedProductIds());
  // Native regions are stored in absolute time, unlike rng-1: position 45 is 10 + 45 = 55 s,
  // between 50 and 60. Moved to 60 it sits at 70 s and loses the region.
  const Event* added = AddEvent(project, context, "track-1", 45.0, "", "");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->nativeRegionId, "mr-1");
  ExpectAccepted(SetEventPosition(project, context, added->id, 60.0), true);
  EXPECT_EQ(EventAt(project, added->id).nativeRegionId, "");
  ASSERT_TRUE(test::CheckModelInvariants(project));
}

TEST(EventEditsTest, ContextFormsNeedALiveIndexRecord) {
  ShowProject project = SampleShow();
  ModelMutationContext context(project, test::NumberedProductIds());
  // Added behind the index's back: the context forms do not see it.
  ASSERT_NE(AddEvent(project, "track-1", 1.0, "Go", ""), nullptr);
  // New events go to the end of the list, not into time order: this one at 1 s comes after evt-2
  // at 12 s.
  const std::string id = project.timecodes[0].tracks[0].events.back().id;
  ExpectAccepted(SetEventToken(project, context, id, "Top"), false);
  std::string reason;
  EXPECT_FALSE(IsIndexedEventEditable(project, context, id, &reason));
  EXPECT_EQ(reason, "Selected event no longer exists");
  // Success must empty the reason left by the refusal before.
  EXPECT_TRUE(IsIndexedEventEditable(project, context, "evt-1", &reason));
  EXPECT_EQ(reason, "");
}

}  // namespace
}  // namespace vlt3
