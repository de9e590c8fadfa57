/*
 * Checks how timecode events are matched to the cues they fire, how long an event then lasts, and
 * how a selection of events is listed in time order. Target lookups come in a single-event form
 * and a whole-model form; both must agree, and on seeded random shows they are also measured
 * against ResolvePlainly, a slow direct statement of the rule. Duration tests read and set the
 * effective duration of an event and then look at the cue's fade and delay and the event's
 * override. Timeline tests compare each listed item with direct model lookups and the whole-model
 * answer. The tests build their own projects and share no state.
 */
#include "model/event_targets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/event_editability.h"
#include "model/event_tokens.h"
#include "model/model_lookups.h"
#include "model/show_fixture.h"
#include "model/validation_policies.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddRange;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using test::NumberedId;

// Sequence "seq" with cues c1, c2 and c3 numbered 1, 2 and 3.
ShowProject ProjectWithSequence() {
  ShowProject project = ShowProject::CreateEmpty();
  AddSequence(project, "seq", {{"c1", 1.0}, {"c2", 2.0}, {"c3", 3.0}});
  return project;
}

// Walks the model in order and answers for the first event with the id, so with repeated ids the
// later ones are not reachable through this helper. An unknown id records a failure without
// stopping the test and yields a default target.
EffectiveEventTarget ResolveSingle(const ShowProject& project, const std::string& eventId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (event.id == eventId) {
          return ResolveEffectiveEventTarget(project, track, event);
        }
      }
    }
  }
  ADD_FAILURE() << "no event " << eventId;
  return {};
}

::testing::AssertionResult SameTarget(const EffectiveEventTarget& a,
                                      const EffectiveEventTarget& b) {
  // Numbers are compared exactly, with no tolerance, because both forms should copy the same cue's
  // number. The failure text prints the three flags and the cue id only, so two targets that print
  // alike differ in cue number or display name.
  if (a.tokenCanTargetCue == b.tokenCanTargetCue && a.resolved == b.resolved &&
      a.explicitTarget == b.explicitTarget && a.cueId == b.cueId && a.cueNumber == b.cueNumber &&
      a.cueDisplayName == b.cueDisplayName) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "{" << a.tokenCanTargetCue << a.resolved << a.explicitTarget << " '" << a.cueId
         << "'} vs {" << b.tokenCanTargetCue << b.resolved << b.explicitTarget << " '" << b.cueId
         << "'}";
}

// The expected answer for one event: the cue id it fires ("" when unresolved).
struct ExpectedTarget {
  // There is no separate resolved flag: the table test derives it from whether cueId is empty. A
  // row such as {"e1", "c1"} therefore means resolved, implicit and with a token that can target a
  // cue.
  std::string eventId;
  std::string cueId;
  bool explicitTarget = false;
  bool tokenCanTargetCue = true;
};

struct TargetCase {
  const char* name;
  std::function<void(ShowProject&)> build;  // adds to ProjectWithSequence()
  // Only the events listed here are checked; others that build adds still take part in the chain
  // and can shift the answers.
  std::vector<ExpectedTarget> expected;
};

// GoogleTest finds this through argument-dependent lookup when it describes a parameter; without
// it a failing case would be shown as raw bytes.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class EffectiveTargetEdgeCaseTest : public ::testing::TestWithParam<TargetCase> {};

// Both forms must give every listed event the expected cue.
TEST_P(EffectiveTargetEdgeCaseTest, SingleAndWholeModelFormsAnswerAlike) {
  const TargetCase& c = GetParam();
  ShowProject project = ProjectWithSequence();
  c.build(project);
  // Resolved once after build has finished, so the map sees the complete show, as the single-event
  // calls below do.
  const EffectiveEventTargetMap whole = ResolveEffectiveEventTargetsById(project);
  for (const ExpectedTarget& expected : c.expected) {
    SCOPED_TRACE(expected.eventId);
    const EffectiveEventTarget single = ResolveSingle(project, expected.eventId);
    EXPECT_EQ(single.cueId, expected.cueId);
    EXPECT_EQ(single.resolved, !expected.cueId.empty());
    EXPECT_EQ(single.explicitTarget, expected.explicitTarget);
    EXPECT_EQ(single.tokenCanTargetCue, expected.tokenCanTargetCue);
    // An unresolved target must not carry leftovers of some cue: its number and name stay at their
    // empty values.
    if (expected.cueId.empty()) {
      EXPECT_EQ(single.cueNumber, 0.0);
      EXPECT_EQ(single.cueDisplayName, "");
    }
    // Asserted rather than expected, since at() below needs the key. Unresolved events must have
    // an entry in the map too.
    ASSERT_TRUE(whole.contains(expected.eventId));
    EXPECT_TRUE(SameTarget(whole.at(expected.eventId), single));
  }
}

// The name function at the end turns each case name into part of the test name, so names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, EffectiveTargetEdgeCaseTest,
    ::testing::Values(
        TargetCase{"ImplicitEventsFollowTheChainAndWrap",
                   [](ShowProject& project) {
                     TimecodeTrack& track =
                         AddTrack(AddTimecode(project, "tc", 0, 60), "trk", "seq");
                     // Events at 10, 20 and 30 take cues 1, 2 and 3. At 40 no cue lies above 3, so
                     // e4 wraps to the lowest, c1.
                     for (int i = 1; i <= 4; ++i) {
                       AddEvent(track, NumberedId("e", i), 10.0 * i, "Go");
                     }
                   },
                   {{"e1", "c1"}, {"e2", "c2"}, {"e3", "c3"}, {"e4", "c1"}}},
        TargetCase{"ImplicitAfterExplicitCueTwoTakesCueThree",
                   [](ShowProject& project) {
                     TimecodeTrack& track =
                         AddTrack(AddTimecode(project, "tc", 0, 60), "trk", "seq");
                     AddEvent(track, "implicit", 30.0, "Goto");  // first in model order
                     // In time order this one, at 20, comes first and fires c2, so the implicit
                     // event at 30 goes on to c3. Walking in model order would give the implicit
                     // event c1 instead.
                     AddEvent(track, "explicit", 20.0, "Goto", "c2");
                   },
                   {{"explicit", "c2", true}, {"implicit", "c3"}}},
        TargetCase{
            "TimecodesShareOneChainInProjectTime",
            [](ShowProject& project) {
              // Project time is the timecode offset plus the position: 100 + 5 = 105 here against
              // 0 + 50 = 50 below. The event that is later in the show is thus added first and has
              // the smaller position, and it must still come second in the chain.
              AddEvent(AddTrack(AddTimecode(project, "late", 100, 200), "a", "seq"), "at105", 5.0);
              AddEvent(AddTrack(AddTimecode(project, "early", 0, 99), "b", "seq"), "at50", 50.0);
            },
            {{"at50", "c1"}, {"at105", "c2"}}},
        TargetCase{"EqualTimesKeepModelOrder",
                   [](ShowProject& project) {
                     Timecode& timecode = AddTimecode(project, "tc", 0, 60);
                     AddEvent(AddTrack(timecode, "t1", "seq"), "first", 10.0);
                     // This event is 5e-10 earlier, which is within the 1e-9 tolerance and counts
                     // as the same time, so model order decides. An exact comparison of times
                     // would swap the two cues.
                     AddEvent(AddTrack(timecode, "t2", "seq"), "second", 10.0 - 5e-10);
                   },
                   {{"first", "c1"}, {"second", "c2"}}},
        TargetCase{"ForeignCueIdCountsAsImplicit",
                   [](ShowProject& project) {
                     AddSequence(project, "other", {{"x9", 9.0}});
                     TimecodeTrack& track =
                         AddTrack(AddTimecode(project, "tc", 0, 60), "trk", "seq");
                     // Cue x9 exists, but in a sequence the track is not bound to. The id is
                     // therefore ignored, explicitTarget stays false, and the event takes its turn
                     // in the chain of "seq".
                     AddEvent(track, "foreign", 10.0, "Go", "x9");
                     AddEvent(track, "after", 20.0, "Go");
                   },
                   {{"foreign", "c1"}, {"after", "c2"}}},
        TargetCase{
            "HintWithoutCueIdStaysOutOfTheChain",
            [](ShowProject& project) {
              TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 60), "trk", "seq");
              AddEvent(track, "before", 10.0, "Go");
              // With a hint and no cue id the event resolves to nothing and does not advance the
              // chain. If it took a turn, it would use up c2 and "after" would get c3.
              AddEvent(track, "hinted", 15.0, "Go").cue_target_hint = CueTargetHint{"seq", 7.0};
              AddEvent(track, "after", 20.0, "Go");
            },
            {{"before", "c1"}, {"hinted", ""}, {"after", "c2"}}},
        TargetCase{
            "UnresolvedTokensAndSequences",
            [](ShowProject& project) {
              AddSequence(project, "empty");
              Timecode& timecode = AddTimecode(project, "tc", 0, 60);
              // The only row whose token cannot target a cue. The other three have suitable tokens
              // and fail because of the sequence: none bound, one without cues, and an id that no
              // sequence has.
              AddEvent(AddTrack(timecode, "bound", "seq"), "flash", 10.0, "Flash On");
              AddEvent(AddTrack(timecode, "unbound"), "nosequence", 10.0, "Goto");
              AddEvent(AddTrack(timecode, "emptyseq", "empty"), "nocues", 10.0, "Go+");
              AddEvent(AddTrack(timecode, "missingseq", "gone"), "missing", 10.0);
            },
            {{"flash", "", false, false}, {"nosequence", ""}, {"nocues", ""}, {"missing", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EffectiveEventTargetTest, DisplayNameAndNumberOfTheCue) {
  ShowProject project = ProjectWithSequence();
  project.sequences[0].cues[1].name = "Intro";
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 60), "trk", "seq");
  AddEvent(track, "a", 1.0, "Go");
  AddEvent(track, "b", 2.0, "Go");
  AddEvent(track, "c", 3.0, "Go");
  // Event b is second in the chain and so fires the renamed cue. Event c fires c3, which this test
  // gives no name, and the expected text is made from its number.
  EXPECT_EQ(ResolveSingle(project, "b").cueDisplayName, "Intro");
  EXPECT_EQ(ResolveSingle(project, "c").cueDisplayName, "Cue 3");
  EXPECT_DOUBLE_EQ(ResolveSingle(project, "c").cueNumber, 3.0);

  // The token and track would allow a target, but the event belongs to no track. It has no place
  // in the chain, so the single-event form must leave it unresolved.
  Event outsider;
  outsider.id = "not-in-model";
  outsider.token = "Go";
  EXPECT_FALSE(ResolveEffectiveEventTarget(project, track, outsider).resolved);
}

// Randomised shows: sequences shared by tracks of several timecodes, equal and nearly equal
// times, repeated positions, hints, foreign and own cue ids, cues of equal or nearly equal
// numbers. The whole-model map must give every event the single-event answer.

// The rule written plainly: every sequence's chain in project time, each implicit event firing
// the lowest cue above the previous one (first of equal numbers), wrapping to the lowest.
std::map<std::string, ExpectedTarget> ResolvePlainly(const ShowProject& project) {
  // Events that fire no cue get no entry, so callers must read a missing id as unresolved and not
  // explicit.
  std::map<std::string, ExpectedTarget> answers;
  for (const Sequence& sequence : project.sequences) {
    // Holds pointers into the project, which stay valid because the project is const and outlives
    // the chain.
    struct Item {
      const Event* event;
      const Cue* explicitCue;
      double seconds;
      int ordinal;
    };
    std::vector<Item> chain;
    int ordinal = 0;
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          // Counted before the filter below, so the number is the event's place in the whole
          // model. It orders events whose project times are no more than 1e-9 apart, even across
          // tracks and timecodes.
          const int own = ordinal++;
          const std::string_view token = CanonicalEventToken(event.token);
          // A hint removes an event from the chain only when its cue id is empty. An event with a
          // cue id stays in even if that id is foreign, and then counts as implicit.
          if (track.sequenceId != sequence.id || (token != "Go" && token != "Goto") ||
              (event.cueId.empty() && event.cue_target_hint)) {
            continue;
          }
          // Stays null for an empty or foreign cue id, which marks the item as implicit. If ids
          // repeat within the sequence, the first cue counts.
          const Cue* explicitCue = nullptr;
          for (const Cue& cue : sequence.cues) {
            if (explicitCue == nullptr && !event.cueId.empty() && cue.id == event.cueId) {
              explicitCue = &cue;
            }
          }
          chain.push_back(
              {&event, explicitCue, timecode.offsetSeconds + event.positionSeconds, own});
        }
      }
    }
    std::stable_sort(chain.begin(), chain.end(), [](const Item& a, const Item& b) {
      return std::fabs(a.seconds - b.seconds) > 1e-9 ? a.seconds < b.seconds
                                                     : a.ordinal < b.ordinal;
    });
    // Empty until some event of this sequence has fired a cue; the first implicit event can then
    // take the lowest cue of all.
    std::optional<double> previous;
    for (const Item& item : chain) {
      const Cue* cue = item.explicitCue;
      // Pass 0 accepts cues numbered more than 1e-9 above the previous one, and pass 1 accepts all
      // of them, which is the wrap. With cues 1, 2, 3 and previous 3, pass 0 finds nothing and
      // pass 1 picks 1. With previous 1, pass 0 already picks 2 and the loop ends. An explicit cue
      // skips the loop.
      for (int pass = 0; cue == nullptr && pass < 2; ++pass) {
        for (const Cue& candidate : sequence.cues) {
          const bool above = pass == 1 || !previous || candidate.number > *previous + 1e-9;
          // The strict comparison keeps the first listed cue when numbers are equal.
          if (above && (cue == nullptr || candidate.number < cue->number)) {
            cue = &candidate;
          }
        }
        // Without a previous cue, pass 0 has already considered all cues, so a second pass could
        // find nothing new.
        if (!previous) {
          break;
        }
      }
      // Reached only for a sequence without cues, since otherwise the first pass or the wrap finds
      // one.
      if (cue == nullptr) {
        continue;
      }
      if (!answers.contains(item.event->id)) {
        // An implicit item has a null explicitCue while cue is set here, so the comparison gives
        // false for it and true for an event that named its own cue.
        answers[item.event->id] = {item.event->id, cue->id, cue == item.explicitCue, true};
      }
      // Explicit events move the chain as well: after an explicit c2, the next implicit event
      // looks for a number above 2.
      previous = cue->number;
    }
  }
  return answers;
}

TEST(EffectiveEventTargetTest, BothFormsAgreeWithTheRuleWrittenPlainlyOnRandomShows) {
  const std::vector<std::string> tokens = {"Go", "Goto", "Go+", "Top", "Flash On", "Goto"};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Takes the remainder of the raw engine output, giving 0 to n - 1. The standard fixes the
    // output of mt19937 for a seed but not that of the distribution classes, so those could give
    // other numbers with another library. n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ShowProject project = ShowProject::CreateEmpty();
    std::vector<std::string> cueIds;
    const int sequences = 1 + pick(3);
    for (int s = 0; s < sequences; ++s) {
      Sequence& sequence = AddSequence(project, NumberedId("s", s));
      // Zero is possible, so some shows contain sequences without cues, where nothing can resolve.
      const int cues = pick(6);
      for (int c = 0; c < cues; ++c) {
        Cue& cue = sequence.cues.emplace_back();
        cue.id = sequence.id + "c" + std::to_string(c);
        // Some numbers repeat or lie within 1e-9 of another.
        cue.number = 1.0 + pick(4) + (pick(3) == 0 ? 5e-10 : 0.0);
        // Collected over all sequences, so an id drawn later may belong to the track's own
        // sequence or to a foreign one.
        cueIds.push_back(cue.id);
      }
    }
    const int timecodes = 1 + pick(3);
    int eventNumber = 0;
    for (int t = 0; t < timecodes; ++t) {
      // Equal offsets make equal project times across timecodes.
      Timecode& timecode = AddTimecode(project, NumberedId("tc", t), 10.0 * pick(3), 500.0);
      const int tracks = 1 + pick(3);
      for (int k = 0; k < tracks; ++k) {
        // Two values more than there are sequences. With 2 sequences, 0 and 1 bind to s0 and s1, 2
        // leaves the track unbound, and 3 names a sequence that does not exist.
        const int binding = pick(sequences + 2);
        const std::string sequenceId =
            binding < sequences ? NumberedId("s", binding) : (binding == sequences ? "" : "gone");
        TimecodeTrack& track =
            AddTrack(timecode, "t" + std::to_string(t) + "-" + std::to_string(k), sequenceId);
        const int events = pick(12);
        for (int e = 0; e < events; ++e) {
          // Positions lie on a grid of 2 seconds so that many coincide. The extra of 0, 6e-10 or
          // 1.2e-9 falls on both sides of the 1e-9 tolerance, so nearly equal times are tried both
          // as ties and as ordered.
          const double position = 2.0 * pick(8) + (pick(4) == 0 ? 6e-10 * pick(3) : 0.0);
          Event& event = AddEvent(track, NumberedId("e", eventNumber++), position,
                                  tokens[pick(static_cast<int>(tokens.size()))]);
          // An event gets a cue id or a hint here, not both. The guard also keeps pick from being
          // called with zero when no sequence has cues.
          if (!cueIds.empty() && pick(3) == 0) {
            event.cueId = cueIds[pick(static_cast<int>(cueIds.size()))];
          } else if (pick(6) == 0) {
            event.cue_target_hint = CueTargetHint{sequenceId, 42.0};
          }
        }
      }
    }
    EffectiveEventTargetResolutionStats stats;
    const EffectiveEventTargetMap whole = ResolveEffectiveEventTargetsById(project, &stats);
    // Event ids are numbered through the whole show and do not repeat, so the map must have one
    // entry for each event, resolved or not.
    EXPECT_EQ(whole.size(), project.CountEvents());
    // The counters pin down the amount of work: one visit for each event and one sort for each
    // timeline built, however many tracks share a sequence.
    EXPECT_EQ(stats.eventsVisited, project.CountEvents());
    EXPECT_EQ(stats.sequenceTimelinesSorted, stats.sequenceTimelinesBuilt);
    const std::map<std::string, ExpectedTarget> plain = ResolvePlainly(project);
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          ASSERT_TRUE(whole.contains(event.id)) << event.id;
          // No entry in the plain answers means that the map must give an empty cue id and a false
          // explicit flag.
          const auto expected = plain.find(event.id);
          EXPECT_EQ(whole.at(event.id).cueId, expected == plain.end() ? "" : expected->second.cueId)
              << event.id;
          EXPECT_EQ(whole.at(event.id).explicitTarget,
                    expected != plain.end() && expected->second.explicitTarget)
              << event.id;
          // The plain rule covers only the cue id and the explicit flag; this comparison also
          // covers the token flag, cue number and display name.
          EXPECT_TRUE(
              SameTarget(whole.at(event.id), ResolveEffectiveEventTarget(project, track, event)))
              << event.id;
        }
      }
    }
  }
}

TEST(EffectiveEventTargetTest, RepeatedEventIdAnswersFromItsFirstOccurrence) {
  ShowProject project = ProjectWithSequence();
  AddSequence(project, "other", {{"o1", 1.0}});
  Timecode& timecode = AddTimecode(project, "tc", 0, 60);
  AddEvent(AddTrack(timecode, "t1", "seq"), "dup", 20.0, "Go");
  // Repeats the id on another sequence and at an earlier time, 5 against 20. The answer must still
  // be c1 from "seq" and not o1, because the first occurrence is decided by model order, not by
  // time.
  AddEvent(AddTrack(timecode, "t2", "other"), "dup", 5.0, "Go");
  AddEvent(timecode.tracks[0], "later", 30.0, "Go");
  EffectiveEventTargetResolutionStats stats;
  const EffectiveEventTargetMap whole = ResolveEffectiveEventTargetsById(project, &stats);
  EXPECT_EQ(whole.size(), 2u);
  EXPECT_TRUE(SameTarget(whole.at("dup"), ResolveSingle(project, "dup")));
  EXPECT_EQ(whole.at("dup").cueId, "c1");
  EXPECT_EQ(whole.at("later").cueId, "c2");
  // All three events are visited although the map holds two ids, and "seq" and "other" each need a
  // timeline.
  EXPECT_EQ(stats.eventsVisited, 3u);
  EXPECT_EQ(stats.sequenceTimelinesBuilt, 2u);
}

// Cue "c" with the fade and delay given, targeted by event "e" with the given override.
ShowProject DurationProject(double fade, double delay, double override) {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence& sequence = AddSequence(project, "seq", {{"c", 1.0}});
  sequence.cues[0].fade = fade;
  sequence.cues[0].delay = delay;
  TimecodeTrack& track = AddTrack(AddTimecode(project, "tc", 0, 60), "trk", "seq");
  // Event e names the cue itself, so it targets "c" whatever its place in the chain.
  AddEvent(track, "e", 5.0, "Go", "c").fadeOverwrite = override;
  AddEvent(track, "other", 6.0, "Go", "c");
  return project;
}

struct DurationCase {
  const char* name;
  double fade;
  double delay;
  double override;
  double set;  // NaN: only read
  // The effective duration expected after the read or the set. The three fields that follow are
  // compared only when something is set, so the rows that only read fill them with zeros.
  double duration;
  double newFade;
  double newDelay;
  double newOverride;
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

class EffectiveDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(EffectiveDurationTest, ReadsAndSets) {
  const DurationCase& c = GetParam();
  ShowProject project = DurationProject(c.fade, c.delay, c.override);
  // This reference is used again after the set, so it relies on the setter changing the event in
  // place without adding or removing tracks.
  const TimecodeTrack& track = project.timecodes[0].tracks[0];
  if (std::isnan(c.set)) {
    EXPECT_DOUBLE_EQ(GetEventEffectiveDuration(project, track, track.events[0]), c.duration);
    return;
  }
  const ModelMutationResult result = SetEventEffectiveDuration(project, "e", c.set);
  EXPECT_EQ(result.error, "");
  // Expected even for the row that sets the duration already in force, where fade and delay keep
  // their values. The random test below likewise counts a change in authoredFields alone as a
  // change.
  EXPECT_TRUE(result.changed);
  const Cue& cue = project.sequences[0].cues[0];
  EXPECT_DOUBLE_EQ(cue.fade, c.newFade);
  EXPECT_DOUBLE_EQ(cue.delay, c.newDelay);
  EXPECT_DOUBLE_EQ(track.events[0].fadeOverwrite, c.newOverride);
  EXPECT_DOUBLE_EQ(GetEventEffectiveDuration(project, track, track.events[0]), c.duration);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

// NaN marks a row that only reads, which leaves all real numbers free as durations to set. It must
// be tested with isnan, since NaN is not equal to itself.
constexpr double kRead = std::numeric_limits<double>::quiet_NaN();

// The duration is the larger of the override and the cue's fade plus delay, negative parts
// counting as zero: fade 2 with delay -1 gives 2, and an override of 5 raises that to 5. Setting
// scales both cue parts: 3 and 1 set to 2 become 3 * 2 / 4 = 1.5 and 0.5. In the last row 2 and 1
// set to 1 become 0.67 and 0.33 in hundredths, and the override of 5 must drop to 1 or it would
// still decide.
INSTANTIATE_TEST_SUITE_P(
    Table, EffectiveDurationTest,
    ::testing::Values(
        DurationCase{"NegativeDelayCountsAsNone", 2, -1, -1, kRead, 2, 0, 0, 0},
        DurationCase{"SmallerOverrideKeepsTheCue", 2, -1, 1, kRead, 2, 0, 0, 0},
        DurationCase{"LargerOverrideWins", 2, -1, 5, kRead, 5, 0, 0, 0},
        DurationCase{"SettingTheCurrentDurationKeepsFadeAndDelay", 3, 1, -1, 4, 4, 3, 1, -1},
        DurationCase{"SettingSplitsInProportion", 3, 1, -1, 2, 2, 1.5, 0.5, -1},
        DurationCase{"AnEmptyCueTakesItAllAsFade", 0, 0, -1, 2, 2, 2, 0, -1},
        DurationCase{"ADecidingOverrideShortensTheCueToo", 2, 1, 5, 1, 1, 0.67, 0.33, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EffectiveDurationTest, EventWithoutCueTakesAnOverride) {
  ShowProject project = DurationProject(2, 0, -1);
  project.timecodes[0].tracks[0].events[0].token = "Flash On";
  // With this token and no cue id the event fires no cue, so the duration can only go into its own
  // override. There 3.456 is stored as 3.46, and the cue's fade stays as it was.
  project.timecodes[0].tracks[0].events[0].cueId.clear();
  EXPECT_TRUE(SetEventEffectiveDuration(project, "e", 3.456).changed);
  EXPECT_DOUBLE_EQ(project.timecodes[0].tracks[0].events[0].fadeOverwrite, 3.46);
  EXPECT_DOUBLE_EQ(project.sequences[0].cues[0].fade, 2.0);
}

TEST(EffectiveDurationTest, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(ShowProject&)> prepare;
    std::string eventId;
    double seconds;
    // Empty for the unknown event, which is refused without a message; callers have to look at
    // changed as well as error.
    std::string error;
  };
  const std::vector<Case> cases = {
      {"unknown event", [](ShowProject&) {}, "nope", 1.0, ""},
      {"not a number", [](ShowProject&) {}, "e", std::nan(""),
       "Event duration must be a valid time"},
      {"infinite", [](ShowProject&) {}, "e", INFINITY, "Event duration must be a valid time"},
      {"locked timecode before a locked event",
       [](ShowProject& project) {
         // Both the timecode and the event are locked. The expected message names the timecode,
         // which fixes the order in which the refusals are reported.
         project.timecodes[0].state = EntityState::kLocked;
         project.timecodes[0].tracks[0].events[0].state = EntityState::kLocked;
       },
       "e", 1.0, "Owning timecode is locked or disabled"},
      {"locked region",
       [](ShowProject& project) {
         // Event e is at 5.0 and must lie inside this region for the refusal; the event, its track
         // and its timecode are not locked by this case.
         AddRange(project.timecodes[0], "r", 4.0, 2.0, EntityState::kLocked);
       },
       "e", 1.0, "Containing region is locked or disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The duration in force is 4, as the override of 4 exceeds the cue's 2 + 1. The finite
    // requests ask for 1, so an edit that slipped through would show in the override and fade
    // checked below.
    ShowProject project = DurationProject(2, 1, 4);
    c.prepare(project);
    const ShowProject before = project;
    const ModelMutationResult result = SetEventEffectiveDuration(project, c.eventId, c.seconds);
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(result.changed);
    EXPECT_DOUBLE_EQ(project.timecodes[0].tracks[0].events[0].fadeOverwrite, 4.0);
    EXPECT_DOUBLE_EQ(project.sequences[0].cues[0].fade, 2.0);
    EXPECT_EQ(project.sequences[0].cues[0].authoredFields,
              before.sequences[0].cues[0].authoredFields);
  }
}

// Random shows whose events share cues, some without a cue of their own or with overrides larger
// or smaller than their cue's part: a duration set on an editable event is its effective duration
// afterwards, and the events whose duration moved are the edited one and those firing its cue.
TEST(EffectiveDurationTest, ASetDurationIsReadBackOnRandomShows) {
  const std::vector<std::string> tokens = {"Go", "Goto", "Flash On"};
  // The NaN override is a stored value that reads and sets have to cope with; the change check
  // further down treats it specially.
  const double overrides[] = {-1.0, 0.0, 0.5, 2.0, 7.25, std::nan("")};
  // Includes values that may not come back as given, such as 0.004 and 2e6; the check below
  // compares with ClampTimeValue of the request.
  const double durations[] = {0.0, 0.004, 0.33, 1.0, 2.5, 9.999, 2e6};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ShowProject project = ShowProject::CreateEmpty();
    Sequence& sequence = AddSequence(project, "s");
    const int cues = pick(4);
    for (int c = 0; c < cues; ++c) {
      Cue& cue = sequence.cues.emplace_back();
      cue.id = NumberedId("c", c);
      cue.number = 1.0 + c;
      // Fade and delay can come out negative, for example 0.5 - 1.5 = -1, so parts that count as
      // zero are also scaled and read back.
      cue.fade = 0.5 * pick(5) - (pick(4) == 0 ? 1.5 : 0.0);
      cue.delay = 0.25 * pick(5) - (pick(4) == 0 ? 1.0 : 0.0);
    }
    Timecode& timecode = AddTimecode(project, "tc", 0.0, 500.0);
    // The only track, added once like the sequence and the timecode, so the references taken here
    // serve through all the steps. About a quarter of the shows leave it unbound, and then no
    // event has a cue.
    TimecodeTrack& track = AddTrack(timecode, "t", pick(4) == 0 ? "" : "s");
    std::vector<std::string> eventIds;
    for (int e = 0; e < 6; ++e) {
      Event& event = AddEvent(track, NumberedId("e", e), 10.0 * e, tokens[pick(3)], {},
                              pick(6) == 0 ? EntityState::kLocked : EntityState::kNormal);
      if (cues > 0 && pick(3) == 0) {
        event.cueId = NumberedId("c", pick(cues));
      }
      event.fadeOverwrite = overrides[pick(6)];
      eventIds.push_back(event.id);
    }
    // Each step edits the show left by the step before, so later sets start from values that
    // earlier ones have already scaled and rounded.
    for (int step = 0; step < 8; ++step) {
      const std::string eventId = eventIds[pick(6)];
      const double seconds = durations[pick(7)];
      SCOPED_TRACE(eventId + " to " + std::to_string(seconds));
      // Durations and cue ids are recorded before the edit; afterwards they tell which events were
      // allowed to move.
      std::map<std::string, double> before;
      std::map<std::string, std::string> cueOf;
      for (const Event& event : track.events) {
        before[event.id] = GetEventEffectiveDuration(project, track, event);
        cueOf[event.id] = ResolveEffectiveEventTarget(project, track, event).cueId;
      }
      // A full copy from before the edit, used to judge whether the event was editable and to find
      // what really changed.
      const ShowProject kept = project;
      const ModelMutationResult result = SetEventEffectiveDuration(project, eventId, seconds);
      if (!IsEventEditableForNormalEdit(kept, eventId)) {
        EXPECT_EQ(result.error, "Event is locked or disabled");
        EXPECT_FALSE(result.changed);
        continue;
      }
      ASSERT_EQ(result.error, "");
      for (const Event& event : track.events) {
        const double now = GetEventEffectiveDuration(project, track, event);
        if (event.id == eventId) {
          EXPECT_NEAR(now, ClampTimeValue(seconds), 1e-9);
        } else if (cueOf[event.id].empty() || cueOf[event.id] != cueOf[eventId]) {
          EXPECT_DOUBLE_EQ(now, before[event.id]) << event.id;
        }
      }
      const Sequence& keptSequence = kept.sequences[0];
      // Works out from the two copies whether anything stored has changed, so that the changed
      // flag is tested in both directions: no missed change and no change claimed for an edit that
      // had no effect.
      bool moved = false;
      for (std::size_t c = 0; c < sequence.cues.size(); ++c) {
        const Cue& cue = sequence.cues[c];
        const Cue& old = keptSequence.cues[c];
        moved = moved || std::fabs(cue.fade - old.fade) > 1e-9 ||
                std::fabs(cue.delay - old.delay) > 1e-9 || cue.authoredFields != old.authoredFields;
      }
      for (std::size_t e = 0; e < track.events.size(); ++e) {
        const double now = track.events[e].fadeOverwrite;
        const double old = kept.timecodes[0].tracks[0].events[e].fadeOverwrite;
        // NaN differs from itself, so an override that was NaN before and after would otherwise
        // count as a change.
        moved = moved || (now != old && !(std::isnan(now) && std::isnan(old)));
      }
      EXPECT_EQ(result.changed, moved);
    }
  }
}

TEST(SelectedEventTimelineTest, OrdersByTimeThenIdAndSkipsMissingIds) {
  ShowProject project = ProjectWithSequence();
  Timecode& late = AddTimecode(project, "late", 100, 200);
  AddEvent(AddTrack(late, "t-late", "seq"), "c", 1.0, "Go", "", EntityState::kLocked);
  Timecode& early = AddTimecode(project, "early", 0, 99);
  TimecodeTrack& track = AddTrack(early, "t-early", "seq");
  AddEvent(track, "b", 50.0, "Go");
  // Lies 5e-10 after b, within the tolerance, so the two tie and the id puts a first. Its token
  // cannot target a cue, yet it is still listed.
  AddEvent(track, "a", 50.0 + 5e-10, "Flash On");

  // The id "gone" names no event and is dropped without an item, leaving three.
  const std::vector<SelectedEventTimelineItem> items =
      BuildSelectedEventTimeline(project, {"c", "b", "a", "gone"});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].eventId, "a");
  EXPECT_EQ(items[1].eventId, "b");
  EXPECT_EQ(items[2].eventId, "c");

  EXPECT_EQ(items[1].trackId, "t-early");
  EXPECT_EQ(items[1].timecodeId, "early");
  EXPECT_EQ(items[1].sequenceId, "seq");
  EXPECT_EQ(items[1].target.cueId, "c1");  // "c" fires later in project time
  EXPECT_TRUE(items[1].editable);
  EXPECT_FALSE(items[0].target.tokenCanTargetCue);
  EXPECT_DOUBLE_EQ(items[2].positionSeconds, 1.0);
  // Offset 100 plus position 1. Both times are reported, the position within the timecode and the
  // time in the whole show.
  EXPECT_DOUBLE_EQ(items[2].absoluteSeconds, 101.0);
  EXPECT_FALSE(items[2].editable);
  EXPECT_EQ(items[2].editRefusal, "Event is locked or disabled");
  EXPECT_TRUE(BuildSelectedEventTimeline(project, {"gone"}).empty());
}

// Events without a valid time go after the others, by id among themselves, wherever the model
// lists them.
TEST(SelectedEventTimelineTest, EventsWithoutATimeGoLastById) {
  ShowProject project = ProjectWithSequence();
  Timecode& timecode = AddTimecode(project, "tc", 0, 99);
  TimecodeTrack& first = AddTrack(timecode, "t1", "seq");
  const double none = std::numeric_limits<double>::quiet_NaN();
  // Placed before events that have a time. Comparisons with NaN are all false, so a plain
  // comparison of times would treat this event as equal to its neighbours and could leave b and a
  // out of order around it.
  AddEvent(first, "n2", none, "Go");
  AddEvent(first, "b", 2.0, "Go");
  AddEvent(first, "n1", none, "Go");
  TimecodeTrack& second = AddTrack(timecode, "t2", "seq");
  AddEvent(second, "n0", none, "Go");
  AddEvent(second, "a", 1.0, "Go");
  // Within the tolerance of b at 2.0, so these two go by id, while a at 1.0 comes first although
  // its track is listed second.
  AddEvent(second, "c", 2.0 + 5e-10, "Go");

  std::vector<std::string> ids;
  for (const SelectedEventTimelineItem& item :
       BuildSelectedEventTimeline(project, {"a", "b", "c", "n0", "n1", "n2"})) {
    ids.push_back(item.eventId);
  }
  EXPECT_THAT(ids, ::testing::ElementsAre("a", "b", "c", "n0", "n1", "n2"));
}

// Randomised shows with event ids repeated across tracks, shared sequences, equal and nearly equal
// project times and locked records; selections of a few ids and of many. Each item must describe
// the first event with its id and carry the whole-model answer for that id.
TEST(SelectedEventTimelineTest, ItemsAgreeWithTheFirstEventOfEachIdAndTheWholeModelAnswer) {
  const std::vector<std::string> tokens = {"Go", "Goto", "Top", "Flash On"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ShowProject project = ShowProject::CreateEmpty();
    AddSequence(project, "s0", {{"a1", 1.0}, {"a2", 2.0}, {"a3", 3.0}});
    AddSequence(project, "s1", {{"b1", 1.0}, {"b2", 2.0}});
    const int timecodes = 1 + pick(3);
    for (int t = 0; t < timecodes; ++t) {
      // Offsets of 0 or 1 combined with positions in steps of 0.5 make project times coincide
      // across timecodes: 0 + 1.5 equals 1 + 0.5.
      Timecode& timecode = AddTimecode(project, NumberedId("tc", t), 1.0 * pick(2), 500.0,
                                       pick(6) == 0 ? EntityState::kLocked : EntityState::kNormal);
      for (int k = 0, tracks = 1 + pick(3); k < tracks; ++k) {
        // A timecode has at most three tracks, so t * 10 + k gives each track its own id. The
        // lookups by track id below depend on that.
        TimecodeTrack& track = AddTrack(timecode, NumberedId("t", t * 10 + k),
                                        pick(4) == 0 ? "" : NumberedId("s", pick(2)));
        for (int e = 0, events = pick(10); e < events; ++e) {
          // A pool of ids small enough to repeat; times on a grid, some 5e-10 off it.
          AddEvent(track, NumberedId("e", pick(40)), 0.5 * pick(6) + (pick(3) == 0 ? 5e-10 : 0.0),
                   tokens[pick(static_cast<int>(tokens.size()))],
                   pick(5) == 0 ? std::string(pick(2) == 0 ? "a2" : "b1") : std::string(),
                   pick(7) == 0 ? EntityState::kLocked : EntityState::kNormal);
        }
      }
    }
    const EffectiveEventTargetMap whole = ResolveEffectiveEventTargetsById(project);
    // One selection small against the model and one large, both of which must give the same kind
    // of result.
    for (const int wanted : {5, 45}) {
      std::vector<std::string> ids;
      for (int i = 0; i < wanted; ++i) {
        ids.push_back(NumberedId("e", pick(45)));  // some name no event
      }
      // Building the set removes ids drawn twice, so the selection may hold fewer than the number
      // wanted.
      const SelectionIdSet selected(ids.begin(), ids.end());
      const std::vector<SelectedEventTimelineItem> items =
          BuildSelectedEventTimeline(project, selected);

      std::set<std::string> expectedIds;
      for (const std::string& id : selected) {
        if (FindEvent(project, id) != nullptr) {
          expectedIds.insert(id);
        }
      }
      std::set<std::string> itemIds;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const SelectedEventTimelineItem& item = items[i];
        SCOPED_TRACE(item.eventId);
        // The insert reports false for an id seen before, so this fails if a repeated event id
        // yields two items.
        EXPECT_TRUE(itemIds.insert(item.eventId).second);
        const Event* event = FindEvent(project, item.eventId);
        ASSERT_NE(event, nullptr);
        const Timecode* timecode = FindTimecodeForTrack(project, item.trackId);
        ASSERT_NE(timecode, nullptr);
        EXPECT_EQ(item.trackId, FindTrackIdForEvent(project, item.eventId));
        EXPECT_EQ(item.timecodeId, timecode->id);
        EXPECT_EQ(item.sequenceId, FindTrack(project, item.trackId)->sequenceId);
        EXPECT_EQ(item.positionSeconds, event->positionSeconds);
        // Compared exactly, because the test forms the same sum of the same two numbers that the
        // item is expected to hold.
        EXPECT_EQ(item.absoluteSeconds, timecode->offsetSeconds + event->positionSeconds);
        EXPECT_TRUE(SameTarget(item.target, whole.at(item.eventId)));
        const NormalEditability editability = GetEventNormalEditability(project, item.eventId);
        EXPECT_EQ(item.editable, editability.editable);
        EXPECT_EQ(item.editRefusal, editability.reason);
        if (i > 0) {
          // Times within 1e-9 of each other go by id.
          const SelectedEventTimelineItem& previous = items[i - 1];
          // A small step back in time is allowed, because events that tie are ordered by id: an
          // event 5e-10 later may stand first.
          EXPECT_GE(item.absoluteSeconds, previous.absoluteSeconds - kModelEpsilon);
          // Times are on the 0.5 grid or 5e-10 off it, so two of them either tie or are far apart.
          // Within such a group the ids must rise strictly.
          if (item.absoluteSeconds - previous.absoluteSeconds <= kModelEpsilon) {
            EXPECT_LT(previous.eventId, item.eventId);
          }
        }
      }
      // Equal sets mean that no selected event was left out and no item was added for an id that
      // was not selected or does not exist.
      EXPECT_EQ(itemIds, expectedIds);
    }
  }
}

}  // namespace
}  // namespace vlt3
