/*
 * Checks a project model as a plain value: the defaults it starts with, the repair of missing
 * fields, the numbering of new ids, the record counts, and copying and assignment. Several id
 * tests build a project through ProjectWithEventIds, set next_generated_id by hand, then compare
 * what AllocateId returns and where it leaves the counter. The number at the end of an id is
 * shared by the records of the model whatever their prefix, so the search starts at the counter
 * and passes over numbers in use. The last test covers the helpers that mark a field as authored.
 */
#include "model/show_project.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/comma_locale.h"

namespace vlt3 {
namespace {

TEST(ShowProjectTest, CreateEmptyHoldsTheDefaults) {
  const ShowProject project = ShowProject::CreateEmpty();
  EXPECT_EQ(project.schema_version, 18);
  EXPECT_EQ(project.project_id, "project-root");
  EXPECT_EQ(project.project_name, "Veltrac3 Project");
  EXPECT_EQ(project.next_generated_id, 1u);
  EXPECT_EQ(project.next_timecode_name_ordinal, 1u);
  EXPECT_EQ(project.next_sequence_name_ordinal, 1u);
  ASSERT_EQ(project.display_profiles.size(), 1u);
  const DisplayProfile& profile = project.display_profiles.front();
  EXPECT_EQ(profile.id, "display-default");
  EXPECT_EQ(profile.name, "Default");
  EXPECT_EQ(project.active_display_profile_id, "display-default");
  EXPECT_EQ(profile.projectionMode, EventProjectionMode::kMarkersAndRegions);
  EXPECT_FALSE(profile.overlayFill);
  EXPECT_TRUE(profile.overlayCenterLabel);
  EXPECT_EQ(profile.overlayLabelFields, 7u);
  EXPECT_EQ(profile.overlayTextSizePolicy, EventOverlayTextSizePolicy::kPolicy1);
  EXPECT_TRUE(profile.overlayStagger);
  EXPECT_TRUE(profile.overlaySplit);
  EXPECT_EQ(profile.nativeTextFields, 7u);
  EXPECT_FALSE(profile.nativeImportEnabled);
}

TEST(ShowProjectTest, EnsureDefaultsRepairsWithoutOverwriting) {
  ShowProject project;
  // Zero counts as missing for the version and the counters, so these are lifted to 18 and 1. The
  // 7 below is already usable and has to survive, or names handed out earlier could come up again.
  project.schema_version = 0;
  project.next_generated_id = 0;
  project.next_sequence_name_ordinal = 0;
  project.next_timecode_name_ordinal = 7;
  project.EnsureDefaults();
  EXPECT_EQ(project.schema_version, 18);
  EXPECT_EQ(project.project_id, "project-root");
  EXPECT_EQ(project.next_generated_id, 1u);
  EXPECT_EQ(project.next_sequence_name_ordinal, 1u);
  EXPECT_EQ(project.next_timecode_name_ordinal, 7u);
  EXPECT_EQ(project.active_display_profile_id, "display-default");

  // An active id that names no existing profile is left as it stands; EnsureDefaults fills in an
  // empty id but does not check a set one.
  ShowProject dangling = ShowProject::CreateEmpty();
  dangling.active_display_profile_id = "display-missing";
  dangling.EnsureDefaults();
  EXPECT_EQ(dangling.active_display_profile_id, "display-missing");

  // With profiles present but no active id, the first profile becomes the active one and no
  // default profile is added beside the two.
  ShowProject unset;
  unset.display_profiles.push_back(DisplayProfile{.id = "p2", .name = "Two"});
  unset.display_profiles.push_back(DisplayProfile{.id = "p3", .name = "Three"});
  unset.EnsureDefaults();
  EXPECT_EQ(unset.active_display_profile_id, "p2");
  EXPECT_EQ(unset.display_profiles.size(), 2u);
}

// A model holding the given ids as events of one track.
ShowProject ProjectWithEventIds(const std::vector<std::string>& ids) {
  ShowProject project = ShowProject::CreateEmpty();
  Timecode timecode;
  timecode.id = "tc-main";
  TimecodeTrack track;
  track.id = "track-main";
  for (const std::string& id : ids) {
    Event event;
    event.id = id;
    track.events.push_back(event);
  }
  timecode.tracks.push_back(track);
  project.timecodes.push_back(timecode);
  return project;
}

// One run of AllocateId calls on a single project. The returned ids are not added as records
// between the calls, so successive results can differ only through the counter.
struct AllocateCase {
  const char* name;
  std::vector<std::string> ids;
  std::uint64_t nextGeneratedId;
  const char* prefix;
  std::vector<std::string> expected;  // successive allocations
  std::uint64_t nextAfter;
};

// GoogleTest finds this overload by its name and argument type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const AllocateCase& c, std::ostream* os) { *os << c.name; }

class AllocateIdTest : public ::testing::TestWithParam<AllocateCase> {};

TEST_P(AllocateIdTest, FindsTheSmallestFreeNumber) {
  const AllocateCase& c = GetParam();
  ShowProject project = ProjectWithEventIds(c.ids);
  // This replaces the counter that CreateEmpty set to 1, so a case can start at zero, beyond the
  // used numbers or at the very last number.
  project.next_generated_id = c.nextGeneratedId;
  for (const std::string& expected : c.expected) {
    EXPECT_EQ(project.AllocateId(c.prefix), expected);
  }
  EXPECT_EQ(project.next_generated_id, c.nextAfter);
}

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// In SharedNumberSpace the numbers 1, 2 and 4 are taken under other prefixes, so the first call
// gives 3 and the second passes over 4 to give 5, leaving the counter at 6. The overflowing suffix
// is one more than 64 bits can hold and therefore occupies nothing. An empty or null prefix falls
// back to "entity".
INSTANTIATE_TEST_SUITE_P(
    Cases, AllocateIdTest,
    ::testing::Values(
        AllocateCase{"Empty", {}, 1, "tc", {"tc-1"}, 2},
        AllocateCase{
            "SharedNumberSpace", {"evt-1", "evt-2", "cue-4"}, 1, "seq", {"seq-3", "seq-5"}, 6},
        AllocateCase{"NoNumberForOddForms",
                     {"x-0", "-5", "a-", "a-1b", "Ab3dE5gH9jK1mN3pQ5sT7v"},
                     1,
                     "tc",
                     {"tc-1"},
                     2},
        AllocateCase{"LastHyphenCounts", {"a-b-1", "a-b-2"}, 1, "tc", {"tc-3"}, 4},
        AllocateCase{"StartsAtTheCounter", {"tc-3"}, 10, "tc", {"tc-10"}, 11},
        AllocateCase{"ZeroCounterStartsAtOne", {"tc-1"}, 0, "tc", {"tc-2"}, 3},
        AllocateCase{"OverflowingSuffixIgnored", {"tc-18446744073709551616"}, 1, "tc", {"tc-1"}, 2},
        AllocateCase{"EmptyPrefix", {}, 1, "", {"entity-1"}, 2},
        AllocateCase{"NullPrefix", {}, 1, nullptr, {"entity-1"}, 2},
        // Ids are often allocated for several records before any is added: the one after the
        // last number must not be the last number again.
        AllocateCase{"LastNumberThenStartsOver",
                     {},
                     kMax,
                     "tc",
                     {"tc-18446744073709551615", "tc-1", "tc-2"},
                     3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowProjectTest, AllocateIdVisitsEveryKindOfRecord) {
  // Each of the numbers 1 to 7 is held by a different kind of record. If the search missed one
  // kind, AllocateId would return that number instead of 8.
  ShowProject project = ShowProject::CreateEmpty();
  Sequence sequence{.id = "seq-1"};
  sequence.cues.push_back(Cue{.id = "cue-2"});
  project.sequences.push_back(sequence);
  Timecode timecode{.id = "tc-3"};
  timecode.ranges.push_back(TimeRange{.id = "rng-4"});
  TimecodeTrack track{.id = "track-5"};
  track.events.push_back(Event{.id = "evt-6"});
  timecode.tracks.push_back(track);
  project.timecodes.push_back(timecode);
  project.native_marker_regions.push_back(NativeMarkerRegion{.id = "mr-7", .guid = "{g}"});
  // Profiles and bindings do not occupy numbers.
  project.display_profiles.front().id = "profile-8";
  project.bindings.push_back(ExternalBinding{"reaper", "marker", "x-8"});
  EXPECT_EQ(project.AllocateId("evt"), "evt-8");
}

TEST(ShowProjectTest, AllocateIdNeverHandsOutTheProjectId) {
  // A stored project id may have the generated form; a record sharing it makes the show unloadable.
  ShowProject project = ProjectWithEventIds({});
  project.project_id = "evt-1";
  EXPECT_EQ(project.AllocateId("evt"), "evt-2");
}

TEST(ShowProjectTest, AllocateIdStartsOverPastTheLastNumberWithoutReusingOne) {
  // The counter points at the last number, which is taken, so the search goes on from 1. That is
  // taken too, 2 is free, and the counter ends at 3. Zero is not handed out, whether or not a
  // record uses it.
  ShowProject project = ProjectWithEventIds({"evt-18446744073709551615", "evt-0", "evt-1"});
  project.next_generated_id = kMax;
  EXPECT_EQ(project.AllocateId("evt"), "evt-2");
  EXPECT_EQ(project.next_generated_id, 3u);

  // The last number itself is handed out once; the next call starts over.
  ShowProject last = ProjectWithEventIds({"evt-1"});
  last.next_generated_id = kMax;
  const std::string first = last.AllocateId("evt");
  EXPECT_EQ(first, "evt-18446744073709551615");
  // Adding the record makes the last number taken in the model as well, so the second call must
  // pass over 1, held by evt-1, and settle on 2.
  last.timecodes.front().tracks.front().events.push_back(Event{.id = first});
  EXPECT_EQ(last.AllocateId("evt"), "evt-2");
}

TEST(ShowProjectTest, AllocateIdIgnoresTheLocale) {
  vlt3::test::ScopedCommaLocale locale;
  if (!locale.IsActive()) {
    GTEST_SKIP() << "no comma decimal locale on this machine";
  }
  ShowProject project = ProjectWithEventIds({});
  // Seven digits are enough for a grouping separator to show up if the number were formatted by
  // the rules of a locale that has one.
  project.next_generated_id = 1234567;
  EXPECT_EQ(project.AllocateId("evt"), "evt-1234567");
}

TEST(ShowProjectTest, CountsAcrossTheModel) {
  ShowProject project = ShowProject::CreateEmpty();
  for (int t = 0; t < 2; ++t) {
    Timecode timecode;
    for (int k = 0; k < 3; ++k) {
      TimecodeTrack track;
      // The totals come from 2 timecodes with 3 tracks each, which is 6 tracks, and 2 events in
      // each track, which is 12 events.
      track.events.resize(2);
      timecode.tracks.push_back(track);
    }
    project.timecodes.push_back(timecode);
  }
  project.sequences.resize(2);
  // The cues sit in the second sequence alone, so a count that stopped after the first would give
  // 0.
  project.sequences[1].cues.resize(4);
  EXPECT_EQ(project.CountTracks(), 6u);
  EXPECT_EQ(project.CountEvents(), 12u);
  EXPECT_EQ(project.CountCues(), 4u);
}

TEST(ShowProjectTest, CopyCarriesNoObserversAndNotifiesNobody) {
  ShowProject live = ShowProject::CreateEmpty();
  int calls = 0;
  // The subscription belongs to this one selection object. It is neither copied along with the
  // model nor kept when the model is assigned to, so whoever still wants notifications after a
  // commit has to subscribe again.
  live.selection.Subscribe([&calls] { ++calls; });

  ShowProject copy = live;
  copy.selection.SelectTrack("track-1");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(copy.selection.ObserverCount(), 0u);

  // Committing the copy back moves the selection but leaves the live model without observers.
  live = std::move(copy);
  EXPECT_EQ(live.selection.PrimaryId(SelectionEntityKind::kTrack), "track-1");
  EXPECT_EQ(live.selection.ObserverCount(), 0u);
  live.selection.SelectTrack("track-2");
  EXPECT_EQ(calls, 0);
}

TEST(ShowProjectTest, SelfCopyAssignmentKeepsEverything) {
  ShowProject project = ProjectWithEventIds({"evt-1"});
  // Assigning through a reference reaches the self-assignment without writing it out plainly. An
  // assignment that emptied the target before reading the source would lose the event and the
  // profile here.
  const ShowProject& alias = project;
  project = alias;
  EXPECT_EQ(project.CountEvents(), 1u);
  EXPECT_EQ(project.display_profiles.size(), 1u);
}

TEST(AuthoredFieldTest, SetReportsChange) {
  // Both helpers work on the set itself. The return value of SetAuthoredField says whether the set
  // changed, so repeating a call gives false, and clearing a field removes its entry rather than
  // storing a false one.
  AuthoredFieldSet fields;
  EXPECT_FALSE(IsAuthoredField(fields, "name"));
  EXPECT_TRUE(SetAuthoredField(fields, "name", true));
  EXPECT_FALSE(SetAuthoredField(fields, "name", true));
  EXPECT_TRUE(IsAuthoredField(fields, "name"));
  EXPECT_TRUE(SetAuthoredField(fields, "name", false));
  EXPECT_FALSE(SetAuthoredField(fields, "name", false));
  EXPECT_TRUE(fields.empty());
}

}  // namespace
}  // namespace vlt3
