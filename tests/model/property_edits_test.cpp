/*
 * Checks the setters for timecodes, tracks, regions, sequences, frame rates and display profiles
 * one call at a time. Two table tests hand small lambdas to ExpectNoChange, which runs each on a
 * fresh BuildProject show and compares model snapshots, so that a refused edit or an unknown id
 * must leave no trace. The other tests set up a show, make edits in sequence and read the stored
 * fields back. A setter answers with a changed flag and an error text; a call that finds nothing
 * to do gives neither. Some setters also have a form that takes a ModelMutationContext, and the
 * tests cover both forms.
 */
#include "model/property_edits.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "model/model_snapshot.h"
#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using test::Attach;
using test::SnapshotModel;
using test::StoredRegion;

// NaN compares false with every number, so a plain test such as value < 0 lets it through. The
// rows that use it hold the setters to an explicit test for a valid number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The smallest double above 0. It passes a plain test for greater than 0, so the frame rate
// setters need a stricter one to refuse it.
constexpr double kSubnormal = std::numeric_limits<double>::denorm_min();

// The callback handed to each ModelMutationContext built in these tests; it answers every request
// with no value.
std::optional<std::string> NoProductIds() { return std::nullopt; }

// tc-1 (0-100, normal): track-1 (red, event at 10), track-2 (locked, green), rng-1 (20+10),
// rng-2 (locked). tc-2 (0-100, locked): track-3, rng-3.
ShowProject BuildProject() {
  // The locks are spread so that a refusal has one cause: track-2 and rng-2 are locked themselves
  // inside a normal timecode, while track-3 and rng-3 get no lock of their own and are refused
  // because of their owner. Changing a state here changes the error texts expected in the tables.
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq-1", {{"cue-1", 1}, {"cue-2", 2}});
  Timecode& first = AddTimecode(project, "tc-1", 0, 100);
  TimecodeTrack& track1 = AddTrack(first, "track-1", "seq-1");
  track1.color = 0xFF0000;
  AddEvent(track1, "evt-1", 10);
  // The colour is written straight to the field, because SetTrackColor refuses a locked track.
  AddTrack(first, "track-2", "seq-1", EntityState::kLocked).color = 0x00FF00;
  AddRange(first, "rng-1", 20, 10);
  AddRange(first, "rng-2", 40, 10, EntityState::kLocked);
  Timecode& second = AddTimecode(project, "tc-2", 0, 100, EntityState::kLocked);
  AddTrack(second, "track-3", "seq-1");
  AddRange(second, "rng-3", 0, 5);
  return project;
}

// One row of a table test. The edit is a std::function because rows hold both plain lambdas and
// the closures made by withContext. An empty error means that the call must do nothing and still
// not complain.
struct EditCase {
  const char* name;
  std::function<ModelMutationResult(ShowProject&)> edit;
  const char* error;
};

// Each edit runs on a fresh project, reports the expected error and changes nothing.
void ExpectNoChange(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    // All rows share the checks below, so the row name in the trace is what identifies the one
    // that failed.
    SCOPED_TRACE(c.name);
    // Built anew for each row, so no row sees the edits of another and rows can be added or moved
    // freely.
    ShowProject project = BuildProject();
    const std::string before = SnapshotModel(project);
    const ModelMutationResult result = c.edit(project);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.error, c.error);
    // The changed flag alone would miss a half-made edit, such as a field written before the
    // refusal. Comparing the snapshots from before and after finds it.
    EXPECT_EQ(SnapshotModel(project), before);
  }
}

TEST(PropertyEditsTest, RefusalsNameTheirReasonAndChangeNothing) {
  // Turns an edit that takes a project and a context into one that takes the project alone, so
  // that it fits into EditCase. The edit is captured by value, since the returned closure outlives
  // this call.
  const auto withContext = [](auto edit) {
    return [edit](ShowProject& project) {
      // The context belongs to the row's own project and ends with this call, before
      // ExpectNoChange takes its second snapshot.
      ModelMutationContext context(project, NoProductIds);
      return edit(project, context);
    };
  };
  // Some rows are wrong in two ways, and the expected text tells which test runs first: offset -1
  // on the locked tc-2 reports the offset, and the token "go" on the locked track-2 reports the
  // token. In the colour rows, 0x0100FF00 has 0x00FF00 in its low 24 bits, which is the colour of
  // track-2. The duration 0.004 rounds to 0.00 and is refused as not positive. The region start
  // 2000000 is still past the region's end, 20 + 10 = 30, after clamping.
  const std::vector<EditCase> cases = {
      {"locked timecode name", [](ShowProject& p) { return SetTimecodeName(p, "tc-2", "A"); },
       "Timecode is locked or disabled"},
      {"locked timecode name (context)", withContext([](ShowProject& p, ModelMutationContext& c) {
         return SetTimecodeName(p, c, "tc-2", "A");
       }),
       "Timecode is locked or disabled"},
      {"timecode name with a tab",
       [](ShowProject& p) { return SetTimecodeName(p, "tc-1", "A\tB"); }, kInvalidNameText},
      {"timecode name on two lines",
       [](ShowProject& p) { return SetTimecodeName(p, "tc-1", "A\nB"); }, kInvalidNameText},
      {"timecode notes with a tab",
       [](ShowProject& p) { return SetTimecodeNotes(p, "tc-1", "a\tb"); }, kInvalidNotesText},
      {"timecode notes with a control character",
       [](ShowProject& p) { return SetTimecodeNotes(p, "tc-1", std::string("a\x01")); },
       kInvalidNotesText},
      {"locked timecode notes", [](ShowProject& p) { return SetTimecodeNotes(p, "tc-2", "a"); },
       "Timecode is locked or disabled"},
      {"invalid timecode state",
       [](ShowProject& p) { return SetTimecodeState(p, "tc-1", static_cast<EntityState>(3)); },
       "Timecode state is invalid"},
      {"zero frame rate", [](ShowProject& p) { return SetTimecodeFrameRate(p, "tc-1", 0); },
       "Timecode frame rate must be a positive valid number"},
      {"NaN frame rate", [](ShowProject& p) { return SetTimecodeFrameRate(p, "tc-1", kNaN); },
       "Timecode frame rate must be a positive valid number"},
      // The stored text holds no subnormal, so such a rate would save as 0 and never load again.
      {"subnormal frame rate",
       [](ShowProject& p) { return SetTimecodeFrameRate(p, "tc-1", kSubnormal); },
       "Timecode frame rate must be a positive valid number"},
      {"locked frame rate", [](ShowProject& p) { return SetTimecodeFrameRate(p, "tc-2", 25); },
       "Timecode is locked or disabled"},
      {"negative offset", [](ShowProject& p) { return SetTimecodeOffset(p, "tc-1", -1); },
       "Timecode offset must be a valid non-negative time"},
      {"negative offset tested before the lock",
       [](ShowProject& p) { return SetTimecodeOffset(p, "tc-2", -1); },
       "Timecode offset must be a valid non-negative time"},
      {"locked offset", [](ShowProject& p) { return SetTimecodeOffset(p, "tc-2", 5); },
       "Timecode is locked or disabled"},
      {"infinite end", [](ShowProject& p) { return SetTimecodeEnd(p, "tc-1", kInf); },
       "Timecode end must be a valid non-negative time"},
      {"end at the offset", [](ShowProject& p) { return SetTimecodeEnd(p, "tc-1", 0); },
       "Timecode end must be after start"},
      {"bounds reversed", [](ShowProject& p) { return SetTimecodeBounds(p, "tc-1", 10, 5, true); },
       "Timecode end must be after start"},
      {"bounds with NaN start",
       [](ShowProject& p) { return SetTimecodeBounds(p, "tc-1", kNaN, 5, true); },
       "Timecode start must be a valid non-negative time"},
      {"expansion with a negative time",
       [](ShowProject& p) { return ExpandTimecodeBoundsToContainAbsoluteRange(p, "tc-1", -1, 5); },
       "Timecode bounds expansion must use valid non-negative times"},
      {"locked expansion",
       [](ShowProject& p) { return ExpandTimecodeBoundsToContainAbsoluteRange(p, "tc-2", 1, 500); },
       "Timecode is locked or disabled"},
      {"locked clear of manual bounds",
       [](ShowProject& p) { return ClearTimecodeManualBounds(p, "tc-2"); },
       "Timecode is locked or disabled"},
      {"moving a locked timecode: the offset is tested first",
       [](ShowProject& p) { return SetTimecodeOffsetPreserveLocalContent(p, "tc-2", -1); },
       "Timecode offset must be a valid non-negative time"},
      {"moving a locked timecode (context): the lock is tested first",
       withContext([](ShowProject& p, ModelMutationContext& c) {
         // The same arguments as in the row above give another error here: the two forms test in a
         // different order, and a change that unifies them breaks one of the two rows.
         return SetTimecodeOffsetPreserveLocalContent(p, c, "tc-2", -1);
       }),
       "Timecode is locked or disabled"},
      // Offsets past 2^53 - 1 hundredths could not be shown to the console.
      {"offset past the latest supported time",
       [](ShowProject& p) { return SetTimecodeOffset(p, "tc-1", 1e14); },
       "Timecode offset is past the latest supported time"},
      {"bounds starting past the latest supported time",
       [](ShowProject& p) { return SetTimecodeBounds(p, "tc-1", 1e14, 2e14, true); },
       "Timecode offset is past the latest supported time"},
      {"moving a timecode past the latest supported time",
       [](ShowProject& p) { return SetTimecodeOffsetPreserveLocalContent(p, "tc-1", 9.1e13); },
       "Timecode offset is past the latest supported time"},
      {"moving a timecode past the latest supported time (context)",
       withContext([](ShowProject& p, ModelMutationContext& c) {
         // The limit of 2^53 - 1 hundredths is 90071992547409.91 seconds, about 9.007e13. The row
         // above asks for 9.1e13, just past it, and this one for 1e14.
         return SetTimecodeOffsetPreserveLocalContent(p, c, "tc-1", 1e14);
       }),
       "Timecode offset is past the latest supported time"},
      {"moving a timecode to an end past every time",
       [](ShowProject& p) {
         // Adding the length of 100 to the largest double rounds back to the same value, so the
         // end would be finite and yet not after the offset. The refusal has to name the offset,
         // not the end.
         return SetTimecodeOffsetPreserveLocalContent(p, "tc-1",
                                                      std::numeric_limits<double>::max());
       },
       "Timecode offset is past the latest supported time"},
      {"locked track name", [](ShowProject& p) { return SetTrackName(p, "track-2", "A"); },
       "Track is locked or disabled"},
      {"track of a locked timecode", [](ShowProject& p) { return SetTrackName(p, "track-3", "A"); },
       "Owning timecode is locked or disabled"},
      {"track of a locked timecode (context)",
       withContext([](ShowProject& p, ModelMutationContext& c) {
         // track-3 carries no lock of its own, so this form must look at the owning timecode as
         // well as at the track.
         return SetTrackName(p, c, "track-3", "A");
       }),
       "Owning timecode is locked or disabled"},
      {"locked track name (context)", withContext([](ShowProject& p, ModelMutationContext& c) {
         // The reverse of the row before: the timecode is normal and the track itself is locked.
         return SetTrackName(p, c, "track-2", "A");
       }),
       "Track is locked or disabled"},
      {"track name with a pipe", [](ShowProject& p) { return SetTrackName(p, "track-1", "A|B"); },
       kInvalidNameText},
      {"track notes with a tab", [](ShowProject& p) { return SetTrackNotes(p, "track-1", "\t"); },
       kInvalidNotesText},
      {"invalid track state",
       [](ShowProject& p) { return SetTrackState(p, "track-1", static_cast<EntityState>(7)); },
       "Track state is invalid"},
      {"empty default token", [](ShowProject& p) { return SetTrackDefaultToken(p, "track-1", ""); },
       "Track default token must not be empty"},
      {"unsupported token on a locked track: the token is tested first",
       [](ShowProject& p) { return SetTrackDefaultToken(p, "track-2", "go"); },
       "Track default token is not supported"},
      {"locked default token",
       [](ShowProject& p) { return SetTrackDefaultToken(p, "track-2", "Go"); },
       "Track is locked or disabled"},
      {"locked REAPER track",
       [](ShowProject& p) { return SetTrackReaperTrackGuid(p, "track-2", "*"); },
       "Track is locked or disabled"},
      {"colour of another track of the timecode",
       [](ShowProject& p) { return SetTrackColor(p, "track-1", 0x00FF00); }, kTrackColorInUseText},
      {"colour compared by its low 24 bits",
       [](ShowProject& p) { return SetTrackColor(p, "track-1", 0x0100FF00); },
       kTrackColorInUseText},
      {"locked colour", [](ShowProject& p) { return SetTrackColor(p, "track-2", 0x0000FF); },
       "Track is locked or disabled"},
      {"locked extend", [](ShowProject& p) { return SetTrackOverlayExtend(p, "track-2", true); },
       "Track is locked or disabled"},
      {"invalid cue assignment mode",
       [](ShowProject& p) {
         // The cast makes a value that is none of the modes, which the type system does not stop,
         // so the setter has to test it at run time. No number is passed, which leaves the mode as
         // the only thing to refuse.
         return SetTrackCueAssignment(p, "track-1", static_cast<TrackCueAssignmentMode>(9));
       },
       "Track cue assignment mode is invalid"},
      {"static cue number 0",
       [](ShowProject& p) {
         // The number is given explicitly and lies just below the lowest one allowed, 0.001.
         return SetTrackCueAssignment(p, "track-1", TrackCueAssignmentMode::kStaticNumber, 0.0);
       },
       "Static cue number must be between 0.001 and 9999.999"},
      {"NaN region start", [](ShowProject& p) { return SetTimeRangeStart(p, "rng-1", kNaN); },
       "Region start must be a valid time"},
      {"region start at its end", [](ShowProject& p) { return SetTimeRangeStart(p, "rng-1", 30); },
       "Region start must be before end"},
      {"region start clamped before the test",
       [](ShowProject& p) { return SetTimeRangeStart(p, "rng-1", 2000000); },
       "Region start must be before end"},
      {"locked region start", [](ShowProject& p) { return SetTimeRangeStart(p, "rng-2", 41); },
       "Region is locked or disabled"},
      {"region of a locked timecode",
       [](ShowProject& p) { return SetTimeRangeDuration(p, "rng-3", 2); },
       "Owning timecode is locked or disabled"},
      {"duration rounding to 0",
       [](ShowProject& p) { return SetTimeRangeDuration(p, "rng-1", 0.004); },
       "Region duration must be a positive valid time"},
      {"infinite duration", [](ShowProject& p) { return SetTimeRangeDuration(p, "rng-1", kInf); },
       "Region duration must be a positive valid time"},
      {"region name with a tab",
       [](ShowProject& p) { return SetTimeRangeName(p, "rng-1", "A\tB"); }, kInvalidNameText},
      {"locked region colour", [](ShowProject& p) { return SetTimeRangeColor(p, "rng-2", 5); },
       "Region is locked or disabled"},
      {"sequence name with a pipe",
       [](ShowProject& p) { return SetSequenceName(p, "seq-1", "A|B"); }, kInvalidNameText},
      {"sequence name with a pipe (context)",
       withContext([](ShowProject& p, ModelMutationContext& c) {
         // The context form has to apply the same text rule as the plain form in the row above.
         return SetSequenceName(p, c, "seq-1", "A|B");
       }),
       kInvalidNameText},
      {"sequence notes with a tab",
       [](ShowProject& p) { return SetSequenceNotes(p, "seq-1", "a\tb"); }, kInvalidNotesText},
      {"negative project frame rate",
       [](ShowProject& p) { return SetProjectFrameRateForDisplay(p, -25); },
       "Project frame rate must be a positive valid number"},
      {"subnormal project frame rate",
       [](ShowProject& p) { return SetProjectFrameRateForDisplay(p, kSubnormal); },
       "Project frame rate must be a positive valid number"},
  };
  ExpectNoChange(cases);
}

TEST(PropertyEditsTest, UnknownIdsChangeNothingWithoutError) {
  // Many rows pair the unknown id with a value that the table above sees refused, such as -1, NaN,
  // a tab or an empty token. The empty error shows that the id is looked up before the value is
  // tested. Other rows use an id that exists but belongs to another kind, such as rng-1 for a
  // track, which must count as unknown too.
  const std::vector<EditCase> cases = {
      {"timecode name", [](ShowProject& p) { return SetTimecodeName(p, "tc-9", "A"); }, ""},
      {"timecode offset", [](ShowProject& p) { return SetTimecodeOffset(p, "tc-9", -1); }, ""},
      {"timecode end", [](ShowProject& p) { return SetTimecodeEnd(p, "", kNaN); }, ""},
      {"timecode state",
       [](ShowProject& p) { return SetTimecodeState(p, "tc-9", EntityState::kLocked); }, ""},
      {"clear bounds", [](ShowProject& p) { return ClearTimecodeManualBounds(p, "tc-9"); }, ""},
      {"move timecode",
       [](ShowProject& p) { return SetTimecodeOffsetPreserveLocalContent(p, "tc-9", -1); }, ""},
      {"track colour", [](ShowProject& p) { return SetTrackColor(p, "rng-1", 1); }, ""},
      {"track token", [](ShowProject& p) { return SetTrackDefaultToken(p, "tc-1", ""); }, ""},
      {"region start", [](ShowProject& p) { return SetTimeRangeStart(p, "track-1", kNaN); }, ""},
      {"sequence notes", [](ShowProject& p) { return SetSequenceNotes(p, "seq-9", "\t"); }, ""},
      {"track name (context)",
       [](ShowProject& p) {
         // rng-1 exists as a region, so the lookup through the context must keep the kinds apart
         // as well.
         ModelMutationContext context(p, NoProductIds);
         return SetTrackName(p, context, "rng-1", "A");
       },
       ""},
  };
  ExpectNoChange(cases);
}

TEST(PropertyEditsTest, NameSettersKeepTheAuthoredMarkWithTheName) {
  ShowProject project = BuildProject();
  TimecodeTrack& track = project.timecodes[0].tracks[0];
  // Written directly to the field, so the name is there without its authored mark.
  track.name = "Lights";
  EXPECT_TRUE(SetTrackName(project, "track-1", "Lights").changed);  // only the mark is added
  EXPECT_TRUE(IsAuthoredField(track.authoredFields, "name"));
  // Name and mark both match now, so the same call has nothing left to do.
  EXPECT_FALSE(SetTrackName(project, "track-1", "Lights").changed);
  // An empty name takes the mark away with the text; a mark left behind would claim an authored
  // name that is not there.
  EXPECT_TRUE(SetTrackName(project, "track-1", "").changed);
  EXPECT_EQ(track.name, "");
  EXPECT_FALSE(IsAuthoredField(track.authoredFields, "name"));

  // One context serves three edits in a row, on a sequence, a timecode and a track.
  ModelMutationContext context(project, NoProductIds);
  EXPECT_TRUE(SetSequenceName(project, context, "seq-1", "Main").changed);
  EXPECT_EQ(project.sequences[0].name, "Main");
  EXPECT_TRUE(IsAuthoredField(project.sequences[0].authoredFields, "name"));
  // Spaces and parentheses are accepted in a name, unlike the pipe, tab and line break in the
  // refusal table.
  EXPECT_TRUE(SetTimecodeName(project, context, "tc-1", "Song (1)").changed);
  EXPECT_TRUE(SetTrackName(project, context, "track-1", "Front").changed);
  EXPECT_EQ(track.name, "Front");
}

TEST(PropertyEditsTest, OffsetKeepsLengthAndContentAbsoluteTimes) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc-1", 100, 200);
  AddEvent(AddTrack(timecode, "track-1"), "evt-1", 20);

  // The length is 200 - 100 = 100, so the end becomes 50 + 100 = 150. The event stays at the
  // absolute time 100 + 20 = 120, which is 70 from the new offset.
  const ModelMutationResult result = SetTimecodeOffset(project, "tc-1", 50);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.error, "");
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 50);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 150);
  EXPECT_DOUBLE_EQ(timecode.tracks[0].events[0].positionSeconds, 70);
  EXPECT_TRUE(timecode.manualBounds);

  // The offset cannot pass the earliest content.
  Timecode& other = AddTimecode(project, "tc-2", 10, 70);
  AddEvent(AddTrack(other, "track-2"), "evt-2", 5);
  // The event sits at the absolute time 10 + 5 = 15, so the requested offset 20 is held back to 15
  // and the event ends up at 0. The end still follows the requested offset, 20 + 60 = 80, so the
  // timecode is 65 long afterwards, not 60. Computing the end from the held-back offset would give
  // 75 and fail here.
  EXPECT_TRUE(SetTimecodeOffset(project, "tc-2", 20).changed);
  EXPECT_DOUBLE_EQ(other.offsetSeconds, 15);
  EXPECT_DOUBLE_EQ(other.endSeconds, 80);
  EXPECT_DOUBLE_EQ(other.tracks[0].events[0].positionSeconds, 0);
}

TEST(PropertyEditsTest, BoundsSetters) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc-1", 10, 70);
  AddEvent(AddTrack(timecode, "track-1"), "evt-1", 5);  // absolute 15

  // The start 30 would leave the event at 15 outside, so it is held back to 15, while the end is
  // taken as asked. The event's local position is rewritten from 5 to 0 to keep its absolute time.
  EXPECT_TRUE(SetTimecodeBounds(project, "tc-1", 30, 90, false).changed);
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 15);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 90);
  EXPECT_DOUBLE_EQ(timecode.tracks[0].events[0].positionSeconds, 0);

  EXPECT_TRUE(SetTimecodeEnd(project, "tc-1", 40).changed);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 40);
  EXPECT_TRUE(timecode.manualBounds);

  // The current bounds 15 to 40 are widened on both sides to take in 5 to 50. The event at the
  // absolute time 15 is now 10 from the offset.
  EXPECT_TRUE(ExpandTimecodeBoundsToContainAbsoluteRange(project, "tc-1", 5, 50).changed);
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 5);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 50);
  EXPECT_TRUE(timecode.manualBounds);  // kept
  EXPECT_DOUBLE_EQ(timecode.tracks[0].events[0].positionSeconds, 10);

  // Without manual bounds the offset stays and the end falls 3600 seconds after it: 5 + 3600 =
  // 3605.
  EXPECT_TRUE(ClearTimecodeManualBounds(project, "tc-1").changed);
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 5);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 3605);
  EXPECT_FALSE(timecode.manualBounds);

  // The same rule for a timecode without content: 100 + 3600 = 3700, and the old end 150 plays no
  // part. The checks on tc-1 are finished before this one is added, so the earlier reference is
  // not used again.
  Timecode& empty = AddTimecode(project, "tc-2", 100, 150);
  empty.manualBounds = true;
  EXPECT_TRUE(ClearTimecodeManualBounds(project, "tc-2").changed);
  EXPECT_DOUBLE_EQ(empty.offsetSeconds, 100);
  EXPECT_DOUBLE_EQ(empty.endSeconds, 3700);
  EXPECT_FALSE(empty.manualBounds);
}

// Bounds that lie within the tolerance of the stored ones on one side only: whichever value is
// kept, the timecode must still end after its offset, or its saved show no longer loads.
TEST(PropertyEditsTest, BoundsNearTheStoredOnesStillEndAfterTheOffset) {
  // The stored bounds, followed by the bounds asked for.
  struct Case {
    double offset;
    double end;
    double requestedStart;
    double requestedEnd;
  };
  // Each request is valid by itself, its end lying after its start by 3e-10 or 1e-9. The trouble
  // comes from mixing: in the first row the start differs by 8e-10 from the stored 10 and is kept,
  // while the end becomes 10 - 5e-10, which is below 10. The second row does the same at the end,
  // and in the third the start differs by a full 1e-9. The timecode has no content, so nothing
  // else holds the start back.
  const Case cases[] = {
      {10, 100, 10 - 8e-10, 10 - 5e-10},   // start kept, end below it
      {0, 100, 100 + 5e-10, 100 + 8e-10},  // end kept, start above it
      {1e-9, 3600, 0, 1e-9},               // start kept, end equal to it
  };
  for (const Case& c : cases) {
    ShowProject project = ShowProject::CreateEmpty();
    Timecode& timecode = AddTimecode(project, "tc-1", c.offset, c.end);
    // The side outside the tolerance moves far, for example from 100 to about 10 in the first row,
    // so the edit must count as a change.
    EXPECT_TRUE(SetTimecodeBounds(project, "tc-1", c.requestedStart, c.requestedEnd, true).changed);
    // Only the strict order is required, not which of the two values gives way. Equal bounds fail
    // as well.
    EXPECT_LT(timecode.offsetSeconds, timecode.endSeconds) << c.requestedStart;
  }
}

TEST(PropertyEditsTest, MovingATimecodeMovesItsContentAndRefreshesNativeRegions) {
  ShowProject project = ShowProject::CreateEmpty();
  // The stored region covers 100 to 120 in absolute time. With the timecode at 50 the event lies
  // at 60, before it.
  project.native_marker_regions.push_back(StoredRegion("mr-1", "{G1}", 100, 120));
  Timecode& timecode = AddTimecode(project, "tc-1", 50, 50);  // end not after offset
  Attach(timecode, "mr-1");
  Event& event = AddEvent(AddTrack(timecode, "track-1"), "evt-1", 10);

  // Offset and end are both 50, so there is no length to keep and the end becomes 100 + 3600 =
  // 3700. The event keeps its local 10 and so moves to the absolute time 110, inside the stored
  // region, which gives it the id mr-1.
  const ModelMutationResult result = SetTimecodeOffsetPreserveLocalContent(project, "tc-1", 100);
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.error, "");
  EXPECT_DOUBLE_EQ(timecode.offsetSeconds, 100);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 3700);
  EXPECT_TRUE(timecode.manualBounds);
  EXPECT_DOUBLE_EQ(event.positionSeconds, 10);
  EXPECT_EQ(event.nativeRegionId, "mr-1");

  ModelMutationContext context(project, NoProductIds);
  // The length is now 3600 and is kept: 200 + 3600 = 3800. The event moves to 210, past the
  // region's end at 120, so its region id must be cleared and not left over from the previous
  // move.
  EXPECT_TRUE(SetTimecodeOffsetPreserveLocalContent(project, context, "tc-1", 200).changed);
  EXPECT_DOUBLE_EQ(timecode.endSeconds, 3800);
  EXPECT_EQ(event.nativeRegionId, "");
  EXPECT_FALSE(SetTimecodeOffsetPreserveLocalContent(project, context, "tc-1", 200).changed);
}

TEST(PropertyEditsTest, TrackColourMustBeFreeInItsTimecode) {
  ShowProject project = BuildProject();
  // Set directly on the field, because tc-2 is locked and the setter would refuse. Blue is then in
  // use, but only in the other timecode.
  AddTrack(project.timecodes[1], "track-4").color = 0x0000FF;
  AddTrack(project.timecodes[0], "track-5");
  // A colour of another timecode's track is accepted; so is one's own colour.
  EXPECT_TRUE(SetTrackColor(project, "track-1", 0x0000FF).changed);
  // The track's own colour must be left out of the search for clashes; the answer is no change,
  // not an error.
  EXPECT_FALSE(SetTrackColor(project, "track-1", 0x0000FF).changed);
  // A track without colour blocks nothing, and the colour 0 clashes with nothing.
  EXPECT_TRUE(SetTrackColor(project, "track-1", 0).changed);
  // track-5 was added without a colour and holds 0, as the missing change shows. track-1 holds 0
  // as well by now, and the two do not clash.
  EXPECT_FALSE(SetTrackColor(project, "track-5", 0).changed);
  // track-2 holds this green. Its lock does not free the colour for others.
  EXPECT_EQ(SetTrackColor(project, "track-5", 0x00FF00).error, kTrackColorInUseText);
}

TEST(PropertyEditsTest, DisablingATrackDropsItsEventsFromTheSelection) {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq-1", {{"cue-1", 1}, {"cue-2", 2}});
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  AddEvent(AddTrack(timecode, "track-1", "seq-1"), "evt-1", 10, "Goto", "cue-1");
  AddEvent(AddTrack(timecode, "track-2", "seq-1"), "evt-2", 20, "Goto", "cue-2");
  SelectionModel& selection = project.selection;
  // Events of both tracks are selected, so that disabling one track leaves the other's event
  // behind to check.
  selection.SetSelection(SelectionEntityKind::kEvent, {"evt-1", "evt-2"}, "evt-1", "evt-1");
  selection.SetSingle(SelectionEntityKind::kCue, "cue-1");
  int notifications = 0;
  // Subscribed after the selection is set up, so that the count covers the edits below and not the
  // setup.
  selection.Subscribe([&] { ++notifications; });

  // Locking hides nothing.
  EXPECT_TRUE(SetTrackState(project, "track-1", EntityState::kLocked).changed);
  EXPECT_EQ(notifications, 0);
  // The state setter has to accept a locked track, unlike the other track setters, or a lock could
  // not be undone.
  EXPECT_TRUE(SetTrackState(project, "track-1", EntityState::kNormal).changed);

  // evt-1 leaves the selection with its track. What depends on the events follows the one that
  // remains: evt-2 makes track-2 the primary track, and its cue-2 replaces the selected cue-1.
  EXPECT_TRUE(SetTrackState(project, "track-1", EntityState::kDisabled).changed);
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kEvent), SelectionIdSet{"evt-2"});
  EXPECT_EQ(selection.EffectivePrimaryId(SelectionEntityKind::kTrack), "track-2");
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kCue), SelectionIdSet{"cue-2"});
  // Only that subscribers were told is fixed here, not how often.
  EXPECT_GT(notifications, 0);

  // The track-2 is still normal, but its timecode is hidden, so evt-2 goes too and no event is
  // left to give a selected cue.
  EXPECT_TRUE(SetTimecodeState(project, "tc-1", EntityState::kDisabled).changed);
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kCue).empty());
  EXPECT_FALSE(SetTimecodeState(project, "tc-1", EntityState::kDisabled).changed);
}

TEST(PropertyEditsTest, TrackValueSetters) {
  ShowProject project = BuildProject();
  // A reference into the project, so the checks below read what the setters have stored.
  const TimecodeTrack& track = project.timecodes[0].tracks[0];
  EXPECT_TRUE(SetTrackDefaultToken(project, "track-1", "Flash On").changed);
  EXPECT_EQ(track.defaultToken, "Flash On");
  EXPECT_TRUE(SetTrackReaperTrackGuid(project, "track-1", "{ABC}").changed);
  EXPECT_EQ(track.reaperTrackGuid, "{ABC}");
  EXPECT_TRUE(SetTrackOverlayExtend(project, "track-1", true).changed);
  EXPECT_FALSE(SetTrackOverlayExtend(project, "track-1", true).changed);

  EXPECT_TRUE(
      SetTrackCueAssignment(project, "track-1", TrackCueAssignmentMode::kStaticNumber, 12.3456)
          .changed);
  // Cue numbers are stored with three decimals: 12.3456 becomes 12.346.
  EXPECT_DOUBLE_EQ(track.staticCueNumber, 12.346);
  // No number is passed with the new mode, so the stored one has to survive the switch.
  EXPECT_TRUE(SetTrackCueAssignment(project, "track-1", TrackCueAssignmentMode::kRepeat).changed);
  EXPECT_EQ(track.cueAssignmentMode, TrackCueAssignmentMode::kRepeat);
  EXPECT_DOUBLE_EQ(track.staticCueNumber, 12.346);
  // 12.3459 rounds to 12.346 as well, so neither the mode nor the number differs from what is
  // stored.
  EXPECT_FALSE(
      SetTrackCueAssignment(project, "track-1", TrackCueAssignmentMode::kRepeat, 12.3459).changed);
}

TEST(PropertyEditsTest, RegionStartKeepsTheEndAndDurationRounds) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode& timecode = AddTimecode(project, "tc-1", 0, 100);
  const TimeRange& range = AddRange(timecode, "rng-1", 10, 5);

  // The region ends at 10 + 5 = 15. Moving the start to 12 holds that end, which leaves a duration
  // of 3.
  EXPECT_TRUE(SetTimeRangeStart(project, "rng-1", 12).changed);
  EXPECT_DOUBLE_EQ(range.startSeconds, 12);
  EXPECT_DOUBLE_EQ(range.durationSeconds, 3);
  // A difference of 1e-7 seconds is too small to count as an edit.
  EXPECT_FALSE(SetTimeRangeStart(project, "rng-1", 12.0000001).changed);
  // Durations round to hundredths, so 0.006 becomes 0.01. The refusal table has the other side of
  // the limit, 0.004, which rounds to 0.
  EXPECT_TRUE(SetTimeRangeDuration(project, "rng-1", 0.006).changed);
  EXPECT_DOUBLE_EQ(range.durationSeconds, 0.01);
  EXPECT_TRUE(SetTimeRangeColor(project, "rng-1", 0x123456).changed);
  EXPECT_EQ(range.color, 0x123456);
}

TEST(PropertyEditsTest, ProjectFrameRateReachesEveryTimecode) {
  ShowProject project = BuildProject();
  // The project rate is written to locked timecodes too, while SetTimecodeFrameRate refuses a
  // locked one.
  EXPECT_TRUE(SetProjectFrameRateForDisplay(project, 25).changed);
  EXPECT_DOUBLE_EQ(project.timecodes[1].frameRate, 25);  // locked too
  // Repeated while every timecode still holds 25; the next edit gives tc-1 a rate of its own.
  EXPECT_FALSE(SetProjectFrameRateForDisplay(project, 25).changed);
  EXPECT_TRUE(SetTimecodeFrameRate(project, "tc-1", 29.97).changed);
  EXPECT_DOUBLE_EQ(project.timecodes[0].frameRate, 29.97);
}

TEST(PropertyEditsTest, ActiveDisplayProfile) {
  ShowProject project = ShowProject::CreateEmpty();
  // A second profile with a valid id that is not the active one, needed for the identity check
  // further down.
  project.display_profiles.push_back(DisplayProfile{.id = "other", .name = "Other"});

  // A copy, so changes to it reach the project only through the setter.
  DisplayProfile edited = project.display_profiles[0];
  EXPECT_FALSE(SetActiveDisplayProfile(project, edited).changed);
  edited.overlayFill = true;
  // The table below changes the lane mode to kLanePerTrack, so the profile it starts from must
  // hold something else for that row to be a real change.
  edited.nativeLaneMode = NativeProjectionLaneMode::kSharedLane;
  EXPECT_TRUE(SetActiveDisplayProfile(project, edited).changed);
  EXPECT_TRUE(project.display_profiles[0].overlayFill);

  // A change of any one member is stored.
  const std::vector<void (*)(DisplayProfile&)> changes = {
      [](DisplayProfile& p) { p.name += " 2"; },
      [](DisplayProfile& p) { p.projectionMode = EventProjectionMode::kNone; },
      [](DisplayProfile& p) { p.overlayFill = !p.overlayFill; },
      [](DisplayProfile& p) { p.overlayCenterLabel = !p.overlayCenterLabel; },
      [](DisplayProfile& p) { p.overlayDurationStyle = OverlayDurationStyle::kStyle2; },
      [](DisplayProfile& p) { p.overlayLabelFields = 1; },
      [](DisplayProfile& p) { p.overlayTextSizePolicy = EventOverlayTextSizePolicy::kPolicy0; },
      [](DisplayProfile& p) { p.overlayStagger = !p.overlayStagger; },
      [](DisplayProfile& p) { p.overlaySplit = !p.overlaySplit; },
      [](DisplayProfile& p) { p.nativeTextFields = 2; },
      [](DisplayProfile& p) { p.nativeLaneMode = NativeProjectionLaneMode::kLanePerTrack; },
      [](DisplayProfile& p) { p.nativeEventScope = NativeProjectionEventScope::kActiveTimecode; },
      [](DisplayProfile& p) { p.nativeImportEnabled = !p.nativeImportEnabled; },
  };
  // Each row is stored, found unchanged when repeated, and then undone by storing the edited
  // profile again. Every row so differs from the stored profile by its own member alone, and a
  // member left out of the comparison fails at its index.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    DisplayProfile changed = edited;
    changes[i](changed);
    EXPECT_TRUE(SetActiveDisplayProfile(project, changed).changed) << i;
    EXPECT_FALSE(SetActiveDisplayProfile(project, changed).changed) << i;
    EXPECT_TRUE(SetActiveDisplayProfile(project, edited).changed) << i;
  }

  // The active id is kept, so the settings alone are at fault and the error must say so.
  DisplayProfile invalid = edited;
  invalid.overlayLabelFields = 64;
  EXPECT_EQ(SetActiveDisplayProfile(project, invalid).error,
            "Display profile settings are invalid");
  // Another existing profile is not the active one.
  EXPECT_EQ(SetActiveDisplayProfile(project, project.display_profiles[1]).error,
            "Display profile identity is invalid");
  // An empty id is refused as an identity error, although all the settings are valid.
  DisplayProfile unnamed = edited;
  unnamed.id.clear();
  EXPECT_EQ(SetActiveDisplayProfile(project, unnamed).error, "Display profile identity is invalid");
}

}  // namespace
}  // namespace vlt3
