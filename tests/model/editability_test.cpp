/*
 * Checks whether timecodes, regions and tracks may be edited, and the reason given when they may
 * not. Each table row names the states to build, BuildProject turns them into a small project, and
 * the test asks both the form that returns a NormalEditability and the form that returns a bool
 * and fills a text. ExpectAnswer then holds both to the same answer. Regions and tracks are judged
 * through their owning timecode first, so its refusal hides their own.
 */
#include "model/editability.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "model/show_fixture.h"

namespace vlt3 {
namespace {

using test::AddRange;
using test::AddTimecode;
using test::AddTrack;

constexpr EntityState kNormal = EntityState::kNormal;
constexpr EntityState kDisabled = EntityState::kDisabled;
constexpr EntityState kLocked = EntityState::kLocked;
// Matches none of the three states above, and is expected to give the "not editable" reason
// instead of "locked or disabled".
constexpr EntityState kInvalid = static_cast<EntityState>(3);

struct StateCase {
  const char* name;
  EntityState owner;  // the timecode (or, for a timecode, unused)
  EntityState self;
  bool present;
  const char* reason;  // empty: editable
};

// GoogleTest finds this through the argument's namespace and prints the case name in failure
// messages, so it has to stay in the same namespace as StateCase.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// One timecode "tc" holding region "rng" and track "trk" in the case's states.
ShowProject BuildProject(const StateCase& c, bool judgeTimecode) {
  ShowProject project = ShowProject::CreateEmpty();
  // An empty project makes the id lookup fail, which is what the "Missing" rows need.
  if (!c.present) {
    return project;
  }
  // When the timecode itself is judged, its state comes from self and owner has no effect.
  Timecode& timecode = AddTimecode(project, "tc", 0.0, 60.0, judgeTimecode ? c.self : c.owner);
  AddRange(timecode, "rng", 1.0, 2.0, c.self);
  AddTrack(timecode, "trk", {}, c.self);
  return project;
}

void ExpectAnswer(const NormalEditability& answer, bool viaIs, const std::string& outText,
                  const StateCase& c) {
  EXPECT_EQ(answer.reason, c.reason);
  // The row holds no separate flag: an empty reason is what makes it expect an editable answer.
  EXPECT_EQ(answer.editable, std::string(c.reason).empty());
  EXPECT_EQ(viaIs, answer.editable);
  EXPECT_EQ(outText, c.reason);  // also cleared when editable
}

class TimecodeEditabilityTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(TimecodeEditabilityTest, AnswersByState) {
  const StateCase& c = GetParam();
  const ShowProject project = BuildProject(c, true);
  // Starting with text in it shows that a successful call empties the string and doesn't just
  // leave it alone.
  std::string outText = "stale";
  const bool editable = IsTimecodeEditableForNormalEdit(project, "tc", &outText);
  ExpectAnswer(GetTimecodeNormalEditability(project, "tc"), editable, outText, c);
}

// The row names become part of the test names, so within a table they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TimecodeEditabilityTest,
                         ::testing::Values(StateCase{"Normal", kNormal, kNormal, true, ""},
                                           StateCase{"Disabled", kNormal, kDisabled, true,
                                                     "Timecode is locked or disabled"},
                                           StateCase{"Locked", kNormal, kLocked, true,
                                                     "Timecode is locked or disabled"},
                                           StateCase{"Missing", kNormal, kNormal, false,
                                                     "Selected timecode no longer exists"}),
                         [](const auto& info) { return std::string(info.param.name); });

class TimeRangeEditabilityTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(TimeRangeEditabilityTest, JudgesOwningTimecodeFirst) {
  const StateCase& c = GetParam();
  const ShowProject project = BuildProject(c, false);
  std::string outText = "stale";
  const bool editable = IsTimeRangeEditableForNormalEdit(project, "rng", &outText);
  ExpectAnswer(GetTimeRangeNormalEditability(project, "rng"), editable, outText, c);
}

// With timecode and region both locked, the expected reason is the timecode's, which fixes the
// order of the two checks.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeRangeEditabilityTest,
    ::testing::Values(
        StateCase{"Normal", kNormal, kNormal, true, ""},
        StateCase{"RegionDisabled", kNormal, kDisabled, true, "Region is locked or disabled"},
        StateCase{"RegionLocked", kNormal, kLocked, true, "Region is locked or disabled"},
        StateCase{"LockedTimecodeBeforeLockedRegion", kLocked, kLocked, true,
                  "Owning timecode is locked or disabled"},
        StateCase{"DisabledTimecode", kDisabled, kNormal, true,
                  "Owning timecode is locked or disabled"},
        StateCase{"Missing", kNormal, kNormal, false, "Selected region no longer exists"}),
    [](const auto& info) { return std::string(info.param.name); });

class TrackEditabilityTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(TrackEditabilityTest, JudgesOwningTimecodeFirst) {
  const StateCase& c = GetParam();
  const ShowProject project = BuildProject(c, false);
  std::string outText = "stale";
  const bool editable = IsTrackEditableForNormalEdit(project, "trk", &outText);
  ExpectAnswer(GetTrackNormalEditability(project, "trk"), editable, outText, c);
}

// kInvalid is tried on the track and on the timecode, since both levels have their own "not
// editable" text.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackEditabilityTest,
    ::testing::Values(
        StateCase{"Normal", kNormal, kNormal, true, ""},
        StateCase{"TrackLocked", kNormal, kLocked, true, "Track is locked or disabled"},
        StateCase{"TrackDisabled", kNormal, kDisabled, true, "Track is locked or disabled"},
        StateCase{"TrackInvalidState", kNormal, kInvalid, true, "Track is not editable"},
        StateCase{"DisabledTimecodeBeforeLockedTrack", kDisabled, kLocked, true,
                  "Owning timecode is locked or disabled"},
        StateCase{"InvalidTimecodeState", kInvalid, kNormal, true,
                  "Owning timecode is not editable"},
        StateCase{"Missing", kNormal, kNormal, false, "Selected track no longer exists"}),
    [](const auto& info) { return std::string(info.param.name); });

// The calls leave out the text pointer and are refused, the case in which a reason would be
// written, so its absence must be handled.
TEST(EditabilityTest, OutTextIsOptional) {
  const ShowProject project = ShowProject::CreateEmpty();
  EXPECT_FALSE(IsTimecodeEditableForNormalEdit(project, "tc"));
  EXPECT_FALSE(IsTimeRangeEditableForNormalEdit(project, "rng"));
  EXPECT_FALSE(IsTrackEditableForNormalEdit(project, "trk"));
}

}  // namespace
}  // namespace vlt3
