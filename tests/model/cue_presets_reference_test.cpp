/*
 * Checks the cue presets against a second, slower implementation on random shows. Reference works
 * out when cues fire by scanning the project anew, finds the firings around a position, and
 * derives the expected number or run from them. One test asks by track and local position and adds
 * the timecode offset itself; the other passes a list of positions already on the shared time
 * scale, with some events excluded. Reference refers to the project and sequence without copying
 * them, so both must outlive it and stay unchanged. Both sides must agree exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/cue_numbering.h"
#include "model/cue_presets.h"
#include "model/multi_cue_plans.h"
#include "model/show_fixture.h"
#include "model/validation_policies.h"

namespace vlt3 {
namespace {

// A plain restatement of the presets, checked against the model on random shows: cues crowded at
// both ends of the number range, two timecodes whose times overlap, locked and disabled tracks,
// tokens that cannot fire a cue, events that only wait for a number and events whose cue is gone.
constexpr double kEps = 1e-9;

// Turns an invalid number into an empty result. Valid ones go through ClampCueNumber, so that
// products such as 3 * 0.1 settle on a clean thousandth and the tests can compare with EXPECT_EQ
// instead of a tolerance.
std::optional<double> Valid(double n) {
  if (!IsValidCueNumber(n)) return std::nullopt;
  return ClampCueNumber(n);
}

// One cue firing on the shared time scale. The ordinal breaks ties at equal times: existing events
// count up from 0 and planned cues from 1000000, so a planned cue sorts after the existing events
// at its time.
struct Firing {
  double time;
  double number;
  int ordinal;
};

struct Reference {
  const ShowProject& project;
  const Sequence& sequence;
  std::set<std::string> excluded = {};

  // Sorts a copy, so the result does not rely on the order of the cues in the sequence.
  std::vector<double> SortedNumbers() const {
    std::vector<double> numbers;
    for (const Cue& cue : sequence.cues) numbers.push_back(cue.number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  // Strictly above: with cues 1, 2 and 3, the value 2 gives 3 and the value 3 gives nothing.
  std::optional<double> LowestAbove(double value) const {
    for (const double n : SortedNumbers()) {
      if (n > value + kEps) return n;
    }
    return std::nullopt;
  }

  bool Has(double number) const {
    return std::any_of(sequence.cues.begin(), sequence.cues.end(),
                       [&](const Cue& c) { return std::fabs(c.number - number) <= kEps; });
  }

  // Works in two passes, because the number of an event without a usable cue depends on what fired
  // before it: first collect and sort the events that can fire, then give them numbers in time
  // order.
  std::vector<Firing> Timeline() const {
    struct Candidate {
      const Event* event;
      double time;
      int ordinal;
    };
    std::vector<Candidate> candidates;
    int ordinal = 0;
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          // Counted before the filter, so skipped events use up an ordinal too and ties keep the
          // order of the project walk.
          const int mine = ordinal++;
          const bool canFire = event.token == "Go" || event.token == "Goto" || event.token == "Go+";
          // Track and event states are not looked at, so locked and disabled ones still fire. An
          // event with no cue id counts only if it has no hint either; with a hint it is just
          // waiting for a number.
          if (track.sequenceId == sequence.id && canFire && !excluded.contains(event.id) &&
              (!event.cueId.empty() || !event.cue_target_hint)) {
            candidates.push_back({&event, timecode.offsetSeconds + event.positionSeconds, mine});
          }
        }
      }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
      return a.time != b.time ? a.time < b.time : a.ordinal < b.ordinal;
    });
    std::vector<Firing> timeline;
    std::optional<double> previous;
    const std::vector<double> numbers = SortedNumbers();
    for (const Candidate& c : candidates) {
      std::optional<double> number;
      for (const Cue& cue : sequence.cues) {
        if (!c.event->cueId.empty() && cue.id == c.event->cueId) {
          number = cue.number;
          break;
        }
      }
      // No cue of this sequence was found, either because the id is empty or because it names a
      // cue elsewhere or one that is gone. Such an event advances to the next higher number and
      // wraps to the lowest after the highest: with cues 1, 2 and 3, three of them in a row fire
      // 1, 2, 3 and a fourth fires 1 again.
      if (!number) {
        if (numbers.empty()) continue;
        number = previous ? LowestAbove(*previous) : std::nullopt;
        if (!number) number = numbers.front();
      }
      timeline.push_back({c.time, *number, c.ordinal});
      previous = number;
    }
    return timeline;
  }

  // Finds the last number fired before the target and the first fired after it. With includeSame,
  // a firing at the target itself counts as the previous one; without it, that firing is neither.
  // For firings at 1, 2 and 3 seconds and target 2, next comes from 3 and previous from 2 or 1
  // respectively.
  void Neighbours(double target, bool includeSame, std::optional<double>& previous,
                  std::optional<double>& next) const {
    previous.reset();
    next.reset();
    for (const Firing& f : Timeline()) {
      // The timeline is sorted, so the first later firing ends the search.
      if (f.time > target + kEps) {
        next = f.number;
        return;
      }
      if (f.time < target - kEps || (includeSame && std::fabs(f.time - target) <= kEps)) {
        previous = f.number;
      }
    }
  }

  // Looks at all events in the project, whatever their token and whether or not they are excluded.
  // An empty id would match events without a cue, so Auto rules that out first.
  bool Targeted(const std::string& id) const {
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          if (event.cueId == id) return true;
        }
      }
    }
    return false;
  }

  // One above the highest cue number and at least 1, in whatever order the cues are stored. Cues 1
  // and 2.5 give 3.5; a highest cue of 9999.5 leaves no room and gives -1.
  double NextCueNumberOf() const {
    double next = 1.0;
    for (const Cue& cue : sequence.cues) {
      if (next <= cue.number) next = cue.number + 1.0;
    }
    return IsValidCueNumber(next) ? ClampCueNumber(next) : -1.0;
  }

  // First tries to reuse the lowest cue strictly between the two firings that no event points to.
  // Only if there is none does it make up a new number.
  std::optional<double> Auto(std::optional<double> previous, std::optional<double> next) const {
    std::vector<const Cue*> byNumber;
    for (const Cue& cue : sequence.cues) byNumber.push_back(&cue);
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const Cue* a, const Cue* b) { return a->number < b->number; });
    for (const Cue* cue : byNumber) {
      const double n = cue->number;
      if (n > kEps && IsValidCueNumber(n) && (!previous || n > *previous + kEps) &&
          (!next || n < *next - kEps) && !cue->id.empty() && !Targeted(cue->id)) {
        return Valid(n);
      }
    }
    if (previous && next) {
      // The new number should come right after the previous one, so an existing cue that is closer
      // than the next firing becomes the bound. With previous 1, next 3 and a cue at 2, the gap is
      // 1 to 2 and the result is 1.1.
      const std::optional<double> above = LowestAbove(*previous);
      // A next firing that is no higher than the previous one bounds nothing.
      double upper = *next;
      if (above) upper = *next > *previous + kEps ? std::min(*next, *above) : *above;
      const double n = InsertCueNumberBetween(*previous, upper);
      return n < 0.0 ? std::nullopt : Valid(n);
    }
    if (next) {
      // Before the first firing, take the coarsest of these that is below it and unused. If the
      // next firing is 0.1, the choice starts at 0.01.
      for (const double c : {0.1, 0.01, 0.001}) {
        if (c < *next - kEps && !Has(c)) return c;
      }
    }
    // Reached with just a previous firing, with none, or when the three small numbers failed. It
    // continues after the highest cue, not after the previous firing.
    const double n = NextCueNumberOf();
    return n < 0.0 ? std::nullopt : Valid(n);
  }

  // Plans a run of n new numbers and returns its start and the kind of step between them. If next
  // is not above previous, it is ignored and the run is planned as if only previous existed.
  std::optional<MultiCueInsertPlan> Insert(std::optional<double> previous,
                                           std::optional<double> next, int n) const {
    const auto accept = [](double start, CuePresetKind kind) -> std::optional<MultiCueInsertPlan> {
      const std::optional<double> v = Valid(start);
      if (!v) return std::nullopt;
      return MultiCueInsertPlan{*v, kind};
    };
    if (previous && next && *next > *previous + kEps) {
      const std::pair<double, CuePresetKind> steps[] = {{1.0, CuePresetKind::kStepOne},
                                                        {0.1, CuePresetKind::kStepTenth},
                                                        {0.01, CuePresetKind::kStepHundredth},
                                                        {0.001, CuePresetKind::kStepThousandth}};
      // Takes the coarsest step whose whole run fits strictly inside the gap. Between 1 and 2,
      // five cues fail with step 1, which would end at 6, and fit as 1.1 to 1.5; twelve would
      // reach 2.2 in tenths, so they become 1.01 to 1.12.
      for (const auto& [s, kind] : steps) {
        double first = 0;
        double last = 0;
        if (s == 1.0) {
          first = std::floor(*previous + kEps) + 1;
          last = std::floor(*previous + kEps) + n;
        } else {
          // The tolerance guards against quotients that land just below a whole number: 0.3 / 0.1
          // is 2.9999999999999996, and without it the run would start at 0.3 again instead of 0.4.
          const double k = std::floor(*previous / s + kEps);
          first = (k + 1) * s;
          last = (k + n) * s;
        }
        const std::optional<double> f = Valid(first);
        const std::optional<double> l = Valid(last);
        if (f && *f > *previous + kEps && l && *l < *next - kEps) return accept(*f, kind);
      }
      // A gap too narrow even for thousandths gives no plan; the open-ended rules below must not
      // take over.
      return std::nullopt;
    }
    if (previous) {
      double candidate = std::floor(*previous) + 1;
      // Close to the top of the range the next whole number is invalid, so the last decimal place
      // in use is raised instead. For 9999.5, m is 9999500, the unit is 0.1 and the run starts at
      // 9999.6. For 9999 the unit is 1, which is out of range too, so there is no plan.
      if (!(candidate > *previous + kEps && IsValidCueNumber(candidate))) {
        const long long m = std::llround(*previous * 1000);
        const double unit = m % 10 != 0 ? 0.001 : m % 100 != 0 ? 0.01 : m % 1000 != 0 ? 0.1 : 1;
        candidate = *previous + unit;
        if (!(candidate > *previous + kEps && IsValidCueNumber(candidate))) return std::nullopt;
      }
      const double start = ClampCueNumber(candidate);
      // The step is read from the distance just covered, not from how the start looks: 2.5 to 3 is
      // 0.5, which matches none of the fine steps and gives kStepOne, but 2.9 to 3 is 0.1 and
      // gives kStepTenth.
      const double d = ClampCueNumber(start - *previous);
      CuePresetKind kind = CuePresetKind::kStepOne;
      if (std::fabs(d - 0.001) <= kEps) {
        kind = CuePresetKind::kStepThousandth;
      } else if (std::fabs(d - 0.01) <= kEps) {
        kind = CuePresetKind::kStepHundredth;
      } else if (std::fabs(d - 0.1) <= kEps) {
        kind = CuePresetKind::kStepTenth;
      }
      return accept(start, kind);
    }
    if (next) {
      // Starting at one step, the run ends at n steps, which has to stay below the next firing.
      // With next at 1, five cues fit in tenths, while twelve would end at 1.2 and so use
      // hundredths.
      if (n * 0.1 < *next - kEps) return accept(0.1, CuePresetKind::kStepTenth);
      if (n * 0.01 < *next - kEps) return accept(0.01, CuePresetKind::kStepHundredth);
      if (n * 0.001 < *next - kEps) return accept(0.001, CuePresetKind::kStepThousandth);
      return std::nullopt;
    }
    const double number = NextCueNumberOf();
    return number < 0 ? std::nullopt : accept(number, CuePresetKind::kStepOne);
  }

  // Past the highest cue this goes on to the next whole number instead of wrapping as Timeline
  // does: after 2.5 with nothing above it comes 3. An empty sequence gives nothing.
  std::optional<double> NextInSeq(std::optional<double> previous) const {
    const std::vector<double> numbers = SortedNumbers();
    if (numbers.empty()) return std::nullopt;
    if (!previous) return numbers.front();
    if (const std::optional<double> above = LowestAbove(*previous)) return above;
    return Valid(std::floor(*previous) + 1);
  }

  // Kinds without a fixed step give an empty result, which Anchor and Step pass on as no number.
  static std::optional<double> StepOf(CuePresetKind kind) {
    switch (kind) {
      case CuePresetKind::kStepTenth:
        return 0.1;
      case CuePresetKind::kStepHalf:
        return 0.5;
      case CuePresetKind::kStepOne:
        return 1.0;
      case CuePresetKind::kStepTen:
        return 10.0;
      case CuePresetKind::kStepHundredth:
        return 0.01;
      case CuePresetKind::kStepThousandth:
        return 0.001;
      default:
        return std::nullopt;
    }
  }

  // Works out a number for position p from the firings around it, including cues planned earlier
  // in the same run. working must be sorted, because the loop stops at the first later firing.
  std::optional<double> Anchor(const std::vector<Firing>& working, double p, int key,
                               CuePresetKind kind) const {
    std::optional<double> previous;
    std::optional<double> next;
    for (const Firing& f : working) {
      if (f.time > p + kEps) {
        next = f.number;
        break;
      }
      const bool same = std::fabs(f.time - p) <= kEps;
      const bool planned = f.ordinal >= 1000000;
      // At the same time as p, cues planned earlier count as previous for all kinds, but existing
      // events count only for kAuto. The other kinds treat an existing event at p as not yet
      // fired.
      if (f.time < p - kEps || (same && planned && f.ordinal < key) ||
          (kind == CuePresetKind::kAuto && same && f.ordinal <= key)) {
        previous = f.number;
      }
    }
    switch (kind) {
      case CuePresetKind::kAuto:
        return Auto(previous, next);
      case CuePresetKind::kRepeat:
        if (previous) return previous;
        return SortedNumbers().empty() ? std::nullopt
                                       : std::optional<double>(SortedNumbers().front());
      case CuePresetKind::kNextInSequence:
        return NextInSeq(previous);
      case CuePresetKind::kNextNumber:
        return Valid(previous ? std::floor(*previous) + 1 : 1.0);
      default:
        break;
    }
    const std::optional<double> s = StepOf(kind);
    if (!s) return std::nullopt;
    // b is the previous number counted in steps, and the result is the next whole count times the
    // step. With the half preset, 1.25 counts as 2.5, so the result is 3 * 0.5 = 1.5. Without a
    // previous firing, b is close to 0 and the result is one step.
    double b = kEps;
    if (previous) {
      b = *s == 1.0 ? *previous + kEps : *s == 0.5 ? *previous * 2 + kEps : *previous / *s + kEps;
    }
    return Valid((std::floor(b) + 1) * *s);
  }

  // Goes on from the last planned number without looking at the timeline. kAuto, kRepeat and kNone
  // have no way to go on from a number and give nothing.
  std::optional<double> Step(CuePresetKind kind, std::optional<double> last) const {
    if (!last) return std::nullopt;
    switch (kind) {
      case CuePresetKind::kNextInSequence:
        return NextInSeq(last);
      case CuePresetKind::kNextNumber:
        return Valid(std::floor(*last) + 1);
      default:
        break;
    }
    const std::optional<double> s = StepOf(kind);
    if (!s) return std::nullopt;
    if (*s == 1.0) return Valid(std::floor(*last + kEps) + 1);
    if (*s == 0.5) return Valid((std::floor(2 * *last + kEps) + 1) * 0.5);
    return Valid((std::floor(*last / *s + kEps) + 1) * *s);
  }

  // Returns one entry per position, in the given order, empty where no number could be found.
  // matches is reset here and marks the entries whose number the sequence already has.
  std::vector<std::optional<double>> PerPosition(const std::vector<double>& positions,
                                                 CuePresetKind firstKind, CuePresetKind nextKind,
                                                 std::optional<double> customStart,
                                                 std::vector<bool>& matches) const {
    const std::vector<Firing> existing = Timeline();
    std::vector<Firing> working = existing;
    const bool repeatOnly = firstKind == CuePresetKind::kRepeat && nextKind == CuePresetKind::kNone;
    // A custom start replaces only the first number, and only when the first kind is kAuto.
    const bool customFirst = firstKind == CuePresetKind::kAuto && customStart.has_value();
    std::vector<std::optional<double>> planned;
    matches.assign(positions.size(), false);
    std::optional<double> last;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const double p = positions[i];
      const int key = 1000000 + static_cast<int>(i);
      bool crosses = false;
      if (i > 0) {
        const double q = positions[i - 1];
        for (const Firing& f : existing) {
          const double t = f.time;
          // Tells whether an existing firing lies between the previous position and this one, in
          // whichever direction the list moves. The end at p is included and the end at q is not:
          // going from 2 to 3, a firing at 3 counts and one at 2 does not.
          crosses =
              crosses || (p >= q ? q + kEps < t && t <= p + kEps : p - kEps <= t && t < q - kEps);
        }
      }
      std::optional<double> number;
      if (i == 0 && customFirst) {
        // An invalid custom start leaves the first position empty; it does not fall back to the
        // automatic choice.
        number = Valid(*customStart);
      } else if (i == 0 || repeatOnly ||
                 (nextKind != CuePresetKind::kNone && firstKind == CuePresetKind::kAuto &&
                  crosses)) {
        number = Anchor(working, p, key, firstKind);
      } else {
        number = Step(nextKind, last);
      }
      planned.push_back(number);
      // A failed position keeps its slot in the result but adds no firing and leaves last alone,
      // so a later step goes on from the last number that worked.
      if (!number) continue;
      matches[i] = Has(*number);
      working.push_back({p, *number, key});
      // Positions may come in any order, so the new firing can belong before earlier ones.
      std::stable_sort(working.begin(), working.end(), [](const Firing& a, const Firing& b) {
        return a.time != b.time ? a.time < b.time : a.ordinal < b.ordinal;
      });
      last = number;
    }
    return planned;
  }
};

// A random show: seq-1 with up to six cues, two timecodes (offsets 0 and 2) each with one track of
// seq-1 holding up to five events.
ShowProject RandomShow(std::mt19937& rng) {
  // Gives 0 to n - 1, so n must not be 0; picking from cues is guarded by an empty check for that
  // reason.
  const auto below = [&](unsigned n) { return static_cast<int>(rng() % n); };
  const auto pickNumber = [&] {
    // A quarter of the draws each: 0.001 to 0.300, 9998.800 to 9999.999, wholes and halves from 1
    // to 6.5, and anything in the whole range. The crowded ends bring out narrow gaps and range
    // limits that even draws would seldom hit.
    switch (below(4)) {
      case 0:
        return (1 + below(300)) / 1000.0;
      case 1:
        return 9999.999 - below(1200) / 1000.0;
      case 2:
        return 1.0 + below(6) + (below(2) ? 0.5 : 0.0);
      default:
        return (1 + below(9999999)) / 1000.0;
    }
  };
  const char* const tokens[] = {"Go", "Goto", "Go+", "Go-", "Off"};
  const EntityState states[] = {EntityState::kNormal, EntityState::kLocked, EntityState::kDisabled};
  ShowProject project = ShowProject::CreateEmpty();
  std::vector<std::pair<std::string, double>> cues;
  std::vector<double> used;
  for (int i = below(7); i > 0; --i) {
    const double n = ClampCueNumber(pickNumber());
    // A repeated number is dropped, which is why a show can have fewer cues than were drawn, or
    // none.
    if (std::find(used.begin(), used.end(), n) != used.end()) continue;
    used.push_back(n);
    cues.emplace_back("c" + std::to_string(cues.size()), n);
  }
  std::shuffle(cues.begin(), cues.end(), rng);
  Sequence& sequence = test::AddSequence(project, "seq-1", cues);
  // Puts the cues back in number order after the shuffle.
  std::sort(sequence.cues.begin(), sequence.cues.end(),
            [](const Cue& a, const Cue& b) { return a.number < b.number; });
  test::AddSequence(project, "seq-2", {{"other", 42.0}});
  int eventNumber = 0;
  for (int t = 0; t < 2; ++t) {
    Timecode& timecode =
        test::AddTimecode(project, "tc-" + std::to_string(t), t * 2.0, 100.0, states[below(3)]);
    TimecodeTrack& track =
        test::AddTrack(timecode, "track-" + std::to_string(t), "seq-1", states[below(3)]);
    // Times are multiples of half a second from 0 to 5, and the second timecode starts at 2, so
    // events from both tracks often fall on exactly the same moment and test the tie rules.
    for (int e = below(6); e > 0; --e) {
      std::string cueId;
      // One draw in five names a cue of seq-2, one a cue that does not exist, and one leaves the
      // id empty. The other two pick a real cue if there is one.
      switch (below(5)) {
        case 0:
          cueId = "other";
          break;
        case 1:
          cueId = "gone";
          break;
        case 2:
          break;
        default:
          if (!cues.empty()) cueId = cues[below(cues.size())].first;
      }
      Event& event = test::AddEvent(track, "evt-" + std::to_string(++eventNumber), below(11) * 0.5,
                                    tokens[below(5)], cueId, states[below(3)]);
      if (cueId.empty() && below(2) == 0) event.cue_target_hint = CueTargetHint{"seq-1", 3.0};
    }
  }
  return project;
}

TEST(CuePresetsReferenceTest, RandomShowsAgreeWithThePlainRules) {
  std::mt19937 rng(20261216);
  const auto below = [&](unsigned n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const ShowProject project = RandomShow(rng);
    const Reference ref{project, project.sequences.front()};
    const std::string trackId = "track-" + std::to_string(below(2));
    const double offset = trackId == "track-0" ? 0.0 : 2.0;
    // Ranges from -0.5 to 5.5, half a second beyond the event times at both ends, so that
    // positions with no firing before or after them occur.
    const double position = below(13) * 0.5 - 0.5;
    const double target = offset + position;
    SCOPED_TRACE(testing::Message() << trackId << " at " << position);

    std::optional<double> previous;
    std::optional<double> next;
    ref.Neighbours(target, true, previous, next);
    EXPECT_EQ(ResolveCuePresetAuto(project, trackId, position), ref.Auto(previous, next));
    // Counts above 100 are expected to be planned as 100, so the draw goes up to 120 to cover the
    // cap.
    const int count = 1 + below(120);
    const std::optional<MultiCueInsertPlan> plan =
        ResolveMultiCueInsertPlan(project, trackId, position, count);
    const std::optional<MultiCueInsertPlan> expectedPlan =
        ref.Insert(previous, next, std::min(count, 100));
    ASSERT_EQ(plan.has_value(), expectedPlan.has_value()) << count;
    if (plan) {
      EXPECT_EQ(plan->startNumber, expectedPlan->startNumber) << count;
      EXPECT_EQ(plan->step, expectedPlan->step) << count;
    }

    // The presets below ignore a firing at the target itself, unlike the automatic choice and the
    // insert plan above, so the neighbours are looked up again.
    ref.Neighbours(target, false, previous, next);
    const std::vector<double> numbers = ref.SortedNumbers();
    std::optional<double> repeat = previous;
    if (!repeat && !numbers.empty()) repeat = numbers.front();
    EXPECT_EQ(ResolveCuePresetRepeat(project, trackId, position), repeat);
    std::optional<double> nextInSeq;
    if (!numbers.empty()) {
      nextInSeq = !previous ? numbers.front() : ref.LowestAbove(*previous);
      // Only reached empty when previous is set and no cue is above it, so the dereference is
      // valid.
      if (!nextInSeq) nextInSeq = Valid(std::floor(*previous) + 1);
    }
    EXPECT_EQ(ResolveCuePresetNextInSeq(project, trackId, position), nextInSeq);
    EXPECT_EQ(ResolveCuePresetNextNum(project, trackId, position),
              Valid(previous ? std::floor(*previous) + 1 : 1.0));
    // Without a previous firing the count starts from 0, so the expected number is one step.
    for (const double step : {0.1, 0.01, 0.001, 0.5, 10.0}) {
      const double base = previous.value_or(0.0);
      EXPECT_EQ(ResolveCuePresetIncrement(project, trackId, position, step),
                Valid((std::floor(base / step + kEps) + 1) * step))
          << step;
    }
  }
}

TEST(CuePresetsReferenceTest, RandomPerPositionPlansAgreeWithThePlainRules) {
  std::mt19937 rng(20261217);
  const auto below = [&](unsigned n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const ShowProject project = RandomShow(rng);
    std::set<std::string> excluded;
    // Two tracks with up to five events give at most ten ids; an id the show lacks simply excludes
    // nothing.
    for (int e = 1; e <= 10; ++e) {
      if (below(4) == 0) excluded.insert("evt-" + std::to_string(e));
    }
    const Reference ref{project, project.sequences.front(), excluded};
    std::vector<double> positions;
    // Up to five positions, unsorted and possibly repeated, from just before the first possible
    // event to just after the last one at 7.
    for (int i = below(6); i > 0; --i) positions.push_back(below(17) * 0.5 - 0.5);
    // Draws from the eleven kinds that Reference names, in all pairings, including ones that
    // produce no numbers.
    const auto firstKind = static_cast<CuePresetKind>(below(11));
    const auto nextKind = static_cast<CuePresetKind>(below(11));
    std::optional<double> customStart;
    // 0.0 is there to cover an invalid custom start.
    if (below(4) == 0) customStart = below(2) ? 2.5 : 0.0;
    SCOPED_TRACE(testing::Message()
                 << "kinds " << static_cast<int>(firstKind) << ", " << static_cast<int>(nextKind));
    std::vector<bool> matches;
    const std::vector<double> planned = ComputeMultiCuePlanForSequencePositions(
        project, "seq-1", positions, firstKind, nextKind, matches, customStart, excluded);
    std::vector<bool> expectedMatches;
    const std::vector<std::optional<double>> expected =
        ref.PerPosition(positions, firstKind, nextKind, customStart, expectedMatches);
    ASSERT_EQ(planned.size(), expected.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
      // The model marks a position without a number as NaN and Reference as an empty optional. NaN
      // never equals itself, so values are compared only where one is expected.
      EXPECT_EQ(std::isnan(planned[i]), !expected[i].has_value()) << i;
      if (expected[i]) {
        EXPECT_EQ(planned[i], *expected[i]) << i;
      }
    }
    EXPECT_EQ(matches, expectedMatches);

    // One new cue at each position, planned as a run between the firings around them all.
    const std::optional<MultiCueInsertPlan> run =
        ResolveMultiCueInsertPlanForSequencePositions(project, "seq-1", positions, excluded);
    std::optional<MultiCueInsertPlan> expectedRun;
    if (!positions.empty()) {
      const auto [lowest, highest] = std::minmax_element(positions.begin(), positions.end());
      std::optional<double> previous;
      std::optional<double> unused;
      std::optional<double> next;
      // The run is bounded by the firing at or before the lowest position and the first one after
      // the highest; firings between the positions play no part. Each call also fills the side
      // that is not wanted, which goes to unused.
      ref.Neighbours(*lowest, true, previous, unused);
      ref.Neighbours(*highest, true, unused, next);
      expectedRun = ref.Insert(previous, next, static_cast<int>(positions.size()));
    }
    ASSERT_EQ(run.has_value(), expectedRun.has_value());
    if (run) {
      EXPECT_EQ(run->startNumber, expectedRun->startNumber);
      EXPECT_EQ(run->step, expectedRun->step);
    }
  }
}

}  // namespace
}  // namespace vlt3
