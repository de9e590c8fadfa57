/*
 * Exercises the id index that a ModelMutationContext builds from a ShowProject. An id starts out
 * free, becomes reserved through a generator or by exact name, turns live once it is published,
 * and falls back to reserved when it is retired. The tests change the project first and then
 * report the change through a Mark call, which brings the stored positions back in step with it.
 * FindEvent, FindCue and their siblings then have to return the address of the very object in the
 * project. Small scripted generators stand in for the id source, so refusals can be provoked at a
 * chosen answer.
 */
#include "model/product_identity_index.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model/model_lookups.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using Class = ProductIdentityClass;
constexpr auto kTimecode = ProductObjectKind::kTimecode;
constexpr auto kTrack = ProductObjectKind::kTrack;
constexpr auto kEvent = ProductObjectKind::kEvent;
constexpr auto kSequence = ProductObjectKind::kSequence;
constexpr auto kCue = ProductObjectKind::kCue;

// Deterministic product ids: a fixed 19-character stem and a three-digit counter.
ProductIdGenerator CountingGenerator(std::shared_ptr<int> calls = std::make_shared<int>(0)) {
  // The lambda holds the counter through a shared_ptr, so copies of the generator go on counting
  // together, and a test that passes its own pointer can read afterwards how often an id was asked
  // for.
  return [calls]() -> std::optional<std::string> {
    ++*calls;
    std::string suffix = std::to_string(*calls);
    // Pads the counter to two digits: call 3 ends in "03" and call 12 in "12". The min keeps the
    // unsigned subtraction from wrapping when the counter has three digits. From call 100 on the
    // id is one character longer, so keep a test below that if it relies on the length.
    return "P0000000000000000000" + std::string(2 - std::min<std::size_t>(suffix.size(), 2), '0') +
           suffix;
  };
}

// Hands out the given answers in order, then nothing.
ProductIdGenerator ScriptedGenerator(std::deque<std::optional<std::string>> answers) {
  // The queue sits behind a shared_ptr because the lambda's own captures are const when it is
  // called, and because copies of the generator must use up one common script.
  auto queue = std::make_shared<std::deque<std::optional<std::string>>>(std::move(answers));
  return [queue]() -> std::optional<std::string> {
    if (queue->empty()) {
      // An exhausted script answers like a generator that fails, so a request too many ends in a
      // refusal and not in a repeated id.
      return std::nullopt;
    }
    auto next = queue->front();
    queue->pop_front();
    return next;
  };
}

// Both have the 22-character form asked of generated ids. Ids already in the model, such as evt-1,
// and ids reserved by exact name, such as peer-chosen, are accepted without it.
constexpr char kId1[] = "A000000000000000000001";
constexpr char kId2[] = "A000000000000000000002";

// tc-1 { track-1 { evt-1, evt-2 } }, seq-1 { cue-1 (1), cue-2 (2) }
ShowProject SampleProject() {
  // Each parent is filled before it is pushed, because push_back stores a copy and a child added
  // to the local object afterwards would not reach the project.
  ShowProject project = ShowProject::CreateEmpty();
  Sequence sequence{.id = "seq-1"};
  sequence.cues.push_back(Cue{.id = "cue-1", .number = 1});
  sequence.cues.push_back(Cue{.id = "cue-2", .number = 2});
  project.sequences.push_back(sequence);
  Timecode timecode{.id = "tc-1"};
  TimecodeTrack track{.id = "track-1", .sequenceId = "seq-1"};
  track.events.push_back(Event{.id = "evt-1", .positionSeconds = 1});
  track.events.push_back(Event{.id = "evt-2", .positionSeconds = 2});
  timecode.tracks.push_back(track);
  project.timecodes.push_back(timecode);
  return project;
}

TEST(ProductIdentityIndexTest, BuildsLiveRecordsWithPositions) {
  const ShowProject project = SampleProject();
  const ModelMutationContext context(project, nullptr);
  ASSERT_TRUE(context.IsValid());
  const ProductIdentityRecord* event = context.Find("evt-2");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->kind, kEvent);
  EXPECT_EQ(event->ownerId, "track-1");
  EXPECT_TRUE(event->live);
  // An event's position is timecode, track, event, counted from zero: evt-2 is the second event of
  // the first track of the first timecode, hence 0, 0, 1.
  EXPECT_EQ(event->position, (std::array<std::int64_t, 3>{0, 0, 1}));
  const ProductIdentityRecord* cue = context.Find("cue-2");
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->ownerId, "seq-1");
  // A cue needs only two levels, sequence and cue, so the third slot holds -1. The owner is the
  // direct parent, here seq-1.
  EXPECT_EQ(cue->position, (std::array<std::int64_t, 3>{0, 1, -1}));
  EXPECT_EQ(context.Find("missing"), nullptr);
}

TEST(ProductIdentityIndexTest, ClassifiesIds) {
  ModelMutationContext context(SampleProject(), nullptr);
  // An id counts as live only if kind and owner both match its record. A mismatch in either one is
  // a conflict, as the next two lines show, while an id without a record is free.
  EXPECT_EQ(context.Classify("evt-1", kEvent, "track-1"), Class::kLive);
  EXPECT_EQ(context.Classify("evt-1", kEvent, "track-9"), Class::kConflict);
  EXPECT_EQ(context.Classify("evt-1", kCue, "track-1"), Class::kConflict);
  EXPECT_EQ(context.Classify("new", kEvent, "track-1"), Class::kFree);
  EXPECT_EQ(context.Classify("", kEvent, ""), Class::kInvalid);
  // The explicit length of 3 carries the NUL into the string; built from the literal alone it
  // would stop at "a" and be an ordinary free id.
  EXPECT_EQ(context.Classify(std::string("a\0b", 3), kEvent, ""), Class::kInvalid);

  // The return value is the class the id had before the call: kFree means this call reserved it,
  // and the same call repeated reports kReserved. For an id that is live already the answer is
  // kLive.
  EXPECT_EQ(context.ReserveExactProductId("peer-chosen", kSequence, ""), Class::kFree);
  EXPECT_EQ(context.Classify("peer-chosen", kSequence, ""), Class::kReserved);
  EXPECT_EQ(context.ReserveExactProductId("peer-chosen", kSequence, ""), Class::kReserved);
  EXPECT_EQ(context.ReserveExactProductId("evt-1", kEvent, "track-1"), Class::kLive);
}

struct BrokenModelCase {
  const char* name;
  // A plain function pointer is enough, since the lambdas in the case list capture nothing.
  void (*breakIt)(ShowProject&);
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenModelCase& c, std::ostream* os) { *os << c.name; }

class InvalidContextTest : public ::testing::TestWithParam<BrokenModelCase> {};

TEST_P(InvalidContextTest, RefusesEverything) {
  ShowProject project = SampleProject();
  // The damage is done before the context is built, because the context judges the project it is
  // constructed from.
  GetParam().breakIt(project);
  auto calls = std::make_shared<int>(0);
  ModelMutationContext context(project, CountingGenerator(calls));
  EXPECT_FALSE(context.IsValid());
  // This id has a sound record in some of the cases, yet an invalid context answers kInvalid for
  // known and unknown ids alike.
  EXPECT_EQ(context.Classify("evt-1", kEvent, "track-1"), Class::kInvalid);
  EXPECT_EQ(context.Classify("fresh", kEvent, "track-1"), Class::kInvalid);
  EXPECT_EQ(context.ReserveProductIds({{kTimecode, "", {}}}), std::nullopt);
  // Even an empty batch is refused here, whereas a valid context with a generator returns an empty
  // list for it. Callers can therefore tell "nothing asked for" from "not possible".
  EXPECT_EQ(context.ReserveProductIds({}), std::nullopt);
  EXPECT_EQ(context.ReserveExactProductId("fresh", kTimecode, ""), Class::kInvalid);
  EXPECT_EQ(context.Find("fresh"), nullptr);
  // The refusal comes before the generator is asked, so no id is used up on a broken model.
  EXPECT_EQ(*calls, 0);
}

// The cases cover a repeat within one level, a repeat across two kinds, an empty id and an
// embedded NUL. Ids share one namespace over all kinds, which is why an event named like its track
// breaks the model. The case names become part of the test names, so keep them unique and to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidContextTest,
    ::testing::Values(
        BrokenModelCase{"TwoCuesShareAnId",
                        [](ShowProject& p) { p.sequences[0].cues[1].id = "cue-1"; }},
        BrokenModelCase{"EventSharesTrackId",
                        [](ShowProject& p) { p.timecodes[0].tracks[0].events[0].id = "track-1"; }},
        BrokenModelCase{"EmptyTimecodeId", [](ShowProject& p) { p.timecodes[0].id = ""; }},
        BrokenModelCase{"NulInSequenceId",
                        [](ShowProject& p) { p.sequences[0].id = std::string("s\0q", 3); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Find still answers over an invalid model, unlike Classify and the reservations, so a record it
// returns is no proof that the context may be used for changes. Check IsValid for that.
TEST(ProductIdentityIndexTest, ChildrenOfABadRecordAreStillIndexed) {
  ShowProject project = SampleProject();
  project.timecodes[0].id = "";
  const ModelMutationContext context(project, nullptr);
  EXPECT_FALSE(context.IsValid());
  EXPECT_NE(context.Find("track-1"), nullptr);
  EXPECT_NE(context.Find("evt-2"), nullptr);
}

// A show without records leaves the table empty: lookups find nothing and ids can still be had.
TEST(ProductIdentityIndexTest, EmptyShow) {
  const ShowProject project = ShowProject::CreateEmpty();
  ModelMutationContext context(project, ScriptedGenerator({kId1}));
  ASSERT_TRUE(context.IsValid());
  EXPECT_EQ(context.Find("evt-1"), nullptr);
  EXPECT_EQ(context.Classify("evt-1", kEvent, "track-1"), Class::kFree);
  // Neither call may create a record on the fly: publishing needs an earlier reservation and
  // retiring needs a live record, and evt-1 has neither here.
  EXPECT_FALSE(context.MarkCreated(project, "evt-1", kEvent, "track-1"));
  EXPECT_FALSE(context.MarkDeleted(project, "evt-1", kEvent, "track-1"));
  EXPECT_EQ(context.ReserveProductId(kSequence, ""), kId1);
}

// The accepted form is exactly 22 characters, each a digit or an ASCII letter. The refused samples
// have 21 characters, 23 characters, a hyphen and nothing at all.
TEST(ProductIdentityIndexTest, CanonicalProductIds) {
  EXPECT_TRUE(ModelMutationContext::IsCanonicalReaperProductId("Ab3dE5gH9jK1mN3pQ5sT7v"));
  EXPECT_FALSE(ModelMutationContext::IsCanonicalReaperProductId("Ab3dE5gH9jK1mN3pQ5sT7"));
  EXPECT_FALSE(ModelMutationContext::IsCanonicalReaperProductId("Ab3dE5gH9jK1mN3pQ5sT7vv"));
  EXPECT_FALSE(ModelMutationContext::IsCanonicalReaperProductId("Ab3dE5gH9jK1mN3pQ5s-7v"));
  EXPECT_FALSE(ModelMutationContext::IsCanonicalReaperProductId(""));
  // Each end of every character range, and the byte just past it.
  EXPECT_TRUE(ModelMutationContext::IsCanonicalReaperProductId("09AZaz09AZaz09AZaz09AZ"));
  // In ASCII these six are the direct neighbours of the ranges: '/' and ':' enclose the digits,
  // '@' and '[' the capitals, '`' and '{' the small letters. A range check that is off by one lets
  // one of them through.
  for (const char outside : {'/', ':', '@', '[', '`', '{'}) {
    std::string id = "09AZaz09AZaz09AZaz09AZ";
    id[11] = outside;
    EXPECT_FALSE(ModelMutationContext::IsCanonicalReaperProductId(id)) << outside;
  }
}

// A whole batch: reserve {track, event (owner 0), event (owner 0)}, publish, find, insert
// before the siblings, retire, classify.
TEST(ProductIdentityIndexTest, ReservePublishFindReindexRetire) {
  ShowProject project = SampleProject();
  auto calls = std::make_shared<int>(0);
  ModelMutationContext context(project, CountingGenerator(calls));

  // The third field names the owner by its index in the batch, because the track's id does not
  // exist before the call. When it is set, the owner string beside it has no effect: both events
  // end up owned by the id at index 0 and not by "ignored".
  const auto ids = context.ReserveProductIds(
      {{kTrack, "tc-1", {}}, {kEvent, "ignored", 0}, {kEvent, "ignored", 0}});
  ASSERT_TRUE(ids.has_value());
  ASSERT_EQ(ids->size(), 3u);
  EXPECT_EQ(*calls, 3);
  const std::string& trackId = (*ids)[0];
  const std::string& firstId = (*ids)[1];
  const std::string& secondId = (*ids)[2];
  EXPECT_EQ(context.Classify(trackId, kTrack, "tc-1"), Class::kReserved);
  EXPECT_EQ(context.Classify(firstId, kEvent, trackId), Class::kReserved);
  EXPECT_EQ(FindEvent(project, context, firstId), nullptr);  // reserved is not live

  TimecodeTrack track{.id = trackId};
  track.events.push_back(Event{.id = firstId, .positionSeconds = 1});
  track.events.push_back(Event{.id = secondId, .positionSeconds = 2});
  project.timecodes[0].tracks.push_back(track);
  // The track is published before its events, since an event's position is derived from the place
  // of its owner.
  ASSERT_TRUE(context.MarkCreated(project, trackId, kTrack, "tc-1"));
  ASSERT_TRUE(context.MarkCreated(project, firstId, kEvent, trackId));
  ASSERT_TRUE(context.MarkCreated(project, secondId, kEvent, trackId));

  EXPECT_EQ(FindTrack(project, context, trackId), &project.timecodes[0].tracks[1]);
  EXPECT_EQ(FindEvent(project, context, firstId), &project.timecodes[0].tracks[1].events[0]);
  EXPECT_EQ(FindEvent(project, context, secondId), &project.timecodes[0].tracks[1].events[1]);

  // A third event inserted in front shifts its siblings; publishing it re-indexes them.
  const auto inserted = context.ReserveProductId(kEvent, trackId);
  ASSERT_TRUE(inserted.has_value());
  auto& events = project.timecodes[0].tracks[1].events;
  // The index still holds slot 0 for the first event, but that slot now contains the inserted one.
  // The lookup must then give null and not the wrong event.
  events.insert(events.begin(), Event{.id = *inserted, .positionSeconds = 0.5});
  EXPECT_EQ(FindEvent(project, context, firstId), nullptr);  // moved, index not told yet
  ASSERT_TRUE(context.MarkCreated(project, *inserted, kEvent, trackId));
  EXPECT_EQ(FindEvent(project, context, *inserted), &events[0]);
  EXPECT_EQ(FindEvent(project, context, firstId), &events[1]);
  EXPECT_EQ(FindEvent(project, context, secondId), &events[2]);

  // Retire the first event: its id stays reserved forever, the survivors move up.
  events.erase(events.begin() + 1);
  // The event is erased from the project before it is reported, so that re-indexing sees the
  // survivors where they now stand. The second event had slot 2 and is found at slot 1 below.
  ASSERT_TRUE(context.MarkDeleted(project, firstId, kEvent, trackId));
  EXPECT_EQ(context.Classify(firstId, kEvent, trackId), Class::kReserved);
  EXPECT_EQ(context.ReserveExactProductId(firstId, kEvent, trackId), Class::kReserved);
  // Only a live record can be retired, so the second attempt fails and the id remains reserved.
  EXPECT_FALSE(context.MarkDeleted(project, firstId, kEvent, trackId));
  EXPECT_EQ(FindEvent(project, context, secondId), &events[1]);
  EXPECT_TRUE(vlt3::test::CheckModelInvariants(project));
}

TEST(ProductIdentityIndexTest, ReservationIsAllOrNothing) {
  struct Case {
    const char* name;
    std::vector<ProductIdentityReservation> batch;
    std::deque<std::optional<std::string>> answers;
  };
  // The first three cases fail on the owner index, which must point to an earlier entry of the
  // same batch: not to itself, not to a later one, not past the end. The other five fail on the
  // second answer, after kId1 was accepted for the first entry, so they also show that an accepted
  // id is given back.
  const std::vector<Case> cases = {
      {"OwnerIndexIsItself", {{kTrack, "tc-1", {}}, {kEvent, "", 1}}, {kId1, kId2}},
      {"OwnerIndexLater", {{kEvent, "", 1}, {kTrack, "tc-1", {}}}, {kId1, kId2}},
      {"OwnerIndexOutOfRange", {{kTrack, "tc-1", {}}, {kEvent, "", 7}}, {kId1, kId2}},
      {"ShortId", {{kTrack, "tc-1", {}}, {kEvent, "", 0}}, {kId1, "A00000000000000000002"}},
      {"HyphenInId", {{kTrack, "tc-1", {}}, {kEvent, "", 0}}, {kId1, "A0000000000000000000-2"}},
      {"RepeatedInBatch", {{kTrack, "tc-1", {}}, {kEvent, "", 0}}, {kId1, kId1}},
      {"GeneratorGivesNothing", {{kTrack, "tc-1", {}}, {kEvent, "", 0}}, {kId1, std::nullopt}},
      {"AlreadyReserved",
       {{kTrack, "tc-1", {}}, {kEvent, "", 0}},
       {kId1, "B000000000000000000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelMutationContext context(SampleProject(), ScriptedGenerator(c.answers));
    // Needed by the AlreadyReserved case, whose second answer is this id. The other cases never
    // draw it.
    ASSERT_EQ(context.ReserveExactProductId("B000000000000000000000", kCue, "seq-1"), Class::kFree);
    EXPECT_EQ(context.ReserveProductIds(c.batch), std::nullopt);
    // Find would also return a record that is merely reserved, so null proves that nothing of the
    // refused batch was left behind.
    EXPECT_EQ(context.Find(kId1), nullptr);
    EXPECT_EQ(context.Find(kId2), nullptr);
  }
}

// A batch large enough to grow the table, refused at its last id: every id recorded before it is
// still found, none of the batch is, and the next batch can take the refused batch's ids.
TEST(ProductIdentityIndexTest, RefusedLargeBatchLeavesEveryOtherRecordFindable) {
  constexpr int kBatch = 300;
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> batchIds;
  for (int i = 0; i < kBatch; ++i) {
    std::string digits = std::to_string(i);
    // One letter plus 21 padded digits gives the required 22 characters; number 7 becomes "C",
    // twenty zeros and "7".
    batchIds.push_back("C" + std::string(21 - digits.size(), '0') + digits);
    answers.push_back(batchIds.back());
  }
  // Puts the collision at the last of 300 answers, so that 299 good ids have been drawn before the
  // batch is refused.
  answers.back() = "B000000000000000000000";  // already reserved
  // The second half of the script repeats all 300 ids for the second attempt. This works because
  // the refused batch takes exactly one answer per entry, 300 in all, and leaves the queue at the
  // start of this half.
  for (const std::string& id : batchIds) {
    answers.push_back(id);
  }
  ModelMutationContext context(SampleProject(), ScriptedGenerator(answers));
  ASSERT_EQ(context.ReserveExactProductId("B000000000000000000000", kCue, "seq-1"), Class::kFree);
  std::vector<ProductIdentityReservation> batch = {{kTrack, "tc-1", {}}};
  for (int i = 1; i < kBatch; ++i) {
    batch.push_back({kEvent, "", 0});
  }
  EXPECT_EQ(context.ReserveProductIds(batch), std::nullopt);
  // Removing many entries from a lookup table can cut off others that are reached past them, so
  // each id from before the batch is looked up again.
  for (const char* id : {"seq-1", "cue-1", "cue-2", "tc-1", "track-1", "evt-1", "evt-2"}) {
    const ProductIdentityRecord* record = context.Find(id);
    ASSERT_NE(record, nullptr) << id;
    EXPECT_TRUE(record->live) << id;
  }
  EXPECT_EQ(context.Classify("B000000000000000000000", kCue, "seq-1"), Class::kReserved);
  for (const std::string& id : batchIds) {
    EXPECT_EQ(context.Find(id), nullptr) << id;
  }
  // The same batch now succeeds with the ids that were refused before, which it could not do if
  // any of them had stayed reserved.
  const auto ids = context.ReserveProductIds(batch);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, batchIds);
  EXPECT_EQ(context.Classify(batchIds.back(), kEvent, batchIds.front()), Class::kReserved);
}

TEST(ProductIdentityIndexTest, EmptyBatch) {
  auto calls = std::make_shared<int>(0);
  ModelMutationContext withGenerator(SampleProject(), CountingGenerator(calls));
  const auto ids = withGenerator.ReserveProductIds({});
  ASSERT_TRUE(ids.has_value());
  EXPECT_TRUE(ids->empty());
  EXPECT_EQ(*calls, 0);

  ModelMutationContext withoutGenerator(SampleProject(), nullptr);
  // Without a generator even an empty batch is refused, so the result also tells whether this
  // context can hand out ids at all.
  EXPECT_EQ(withoutGenerator.ReserveProductIds({}), std::nullopt);
  EXPECT_EQ(withoutGenerator.ReserveProductId(kTimecode, ""), std::nullopt);
}

TEST(ProductIdentityIndexTest, RetiredIdIsNeverHandedOutAgain) {
  ShowProject project = SampleProject();
  // The cue is renamed before the context is built, so that a live record carries an id the
  // generator is able to produce.
  project.sequences[0].cues[1].id = kId1;
  ModelMutationContext context(project, ScriptedGenerator({kId1}));
  project.sequences[0].cues.pop_back();
  ASSERT_TRUE(context.MarkDeleted(project, kId1, kCue, "seq-1"));
  EXPECT_EQ(context.Classify(kId1, kCue, "seq-1"), Class::kReserved);
  EXPECT_EQ(context.ReserveExactProductId(kId1, kCue, "seq-1"), Class::kReserved);
  // The generator's only answer is the retired id. It has to be turned down, and the failed
  // attempt must leave the record as it was.
  EXPECT_EQ(context.ReserveProductId(kCue, "seq-1"), std::nullopt);
  EXPECT_EQ(context.Classify(kId1, kCue, "seq-1"), Class::kReserved);
}

TEST(ProductIdentityIndexTest, MarkCreatedChecksKindOwnerAndPlace) {
  ShowProject project = SampleProject();
  ModelMutationContext context(project, ScriptedGenerator({kId1, kId2}));
  const auto cueId = context.ReserveProductId(kCue, "seq-1");
  ASSERT_TRUE(cueId.has_value());
  project.sequences[0].cues.push_back(Cue{.id = *cueId, .number = 3});

  // Wrong owner, then wrong kind: both are refused although the cue is in the project, and the
  // reservation survives both attempts. That is what lets the correct call at the end of the test
  // succeed.
  EXPECT_FALSE(context.MarkCreated(project, *cueId, kCue, "seq-other"));
  EXPECT_FALSE(context.MarkCreated(project, *cueId, kEvent, "seq-1"));
  EXPECT_EQ(context.Classify(*cueId, kCue, "seq-1"), Class::kReserved);
  EXPECT_FALSE(context.MarkCreated(project, "unknown", kCue, "seq-1"));

  // Reserved but not in the project: the record goes back to reserved.
  const auto timecodeId = context.ReserveProductId(kTimecode, "");
  ASSERT_TRUE(timecodeId.has_value());
  EXPECT_FALSE(context.MarkCreated(project, *timecodeId, kTimecode, ""));
  const ProductIdentityRecord* record = context.Find(*timecodeId);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->live);
  // Position -1 in all three slots marks a record that has no place in the project.
  EXPECT_EQ(record->position, (std::array<std::int64_t, 3>{-1, -1, -1}));

  // A live record named under another owner is left as it is.
  EXPECT_FALSE(context.MarkCreated(project, "cue-1", kCue, "seq-other"));
  // The version for several ids must keep to the same rule as the single one: cue-1 stays live at
  // its old place after either refusal.
  EXPECT_FALSE(context.MarkCreatedTogether(project, {"cue-1"}, kCue, "seq-other"));
  EXPECT_EQ(FindCue(project, context, "cue-1"), &project.sequences[0].cues[0]);

  EXPECT_TRUE(context.MarkCreated(project, *cueId, kCue, "seq-1"));
  EXPECT_EQ(FindCue(project, context, *cueId), &project.sequences[0].cues[2]);
}

// The owner's place is looked up to place the child; an owner the index never saw has none.
TEST(ProductIdentityIndexTest, MarkCreatedUnderAnUnknownOwnerPublishesNothing) {
  for (const ProductObjectKind kind : {kTrack, kEvent, kCue}) {
    ShowProject project = SampleProject();
    ModelMutationContext context(project, CountingGenerator());
    // A reservation does not check that its owner exists; that comes to light only on publishing.
    // All three calls below fail, and the id stays reserved for "nowhere".
    const auto id = context.ReserveProductId(kind, "nowhere");
    ASSERT_TRUE(id.has_value());
    EXPECT_FALSE(context.MarkCreated(project, *id, kind, "nowhere"));
    EXPECT_FALSE(context.MarkCreatedTogether(project, {*id}, kind, "nowhere"));
    EXPECT_FALSE(context.MarkDeleted(project, *id, kind, "nowhere"));
    EXPECT_EQ(context.Classify(*id, kind, "nowhere"), Class::kReserved);
  }
}

// Cues inserted between existing ones and published together: every cue of the sequence, moved
// or new, is found at its place; an id that is not in the sequence goes back to reserved.
TEST(ProductIdentityIndexTest, MarkCreatedTogetherPlacesEveryCueOfTheLevel) {
  ShowProject project = SampleProject();
  ModelMutationContext context(project, CountingGenerator());
  const auto ids =
      context.ReserveProductIds({{kCue, "seq-1", {}}, {kCue, "seq-1", {}}, {kCue, "seq-1", {}}});
  ASSERT_TRUE(ids.has_value());
  // After the two inserts the order is new, cue-1, new, cue-2. Both existing cues have moved, to
  // slots 1 and 3, so publishing only the new ones would leave the old positions wrong. The third
  // reserved id is deliberately not inserted.
  auto& cues = project.sequences[0].cues;
  cues.insert(cues.begin(), Cue{.id = (*ids)[0], .number = 0.5});
  cues.insert(cues.begin() + 2, Cue{.id = (*ids)[1], .number = 1.5});

  // A wrong owner is refused before anything is published, so the same id can be published under
  // seq-1 two lines further on.
  EXPECT_FALSE(context.MarkCreatedTogether(project, {(*ids)[0]}, kCue, "seq-other"));
  EXPECT_EQ(context.Classify((*ids)[0], kCue, "seq-1"), Class::kReserved);
  ASSERT_TRUE(context.MarkCreatedTogether(project, {(*ids)[0], (*ids)[1]}, kCue, "seq-1"));
  for (std::size_t c = 0; c < cues.size(); ++c) {
    EXPECT_EQ(FindCue(project, context, cues[c].id), &cues[c]) << cues[c].id;
  }

  // The owner is right but no cue carries this id, so the call reports failure and the record ends
  // up without a place.
  EXPECT_FALSE(context.MarkCreatedTogether(project, {(*ids)[2]}, kCue, "seq-1"));
  const ProductIdentityRecord* missing = context.Find((*ids)[2]);
  ASSERT_NE(missing, nullptr);
  EXPECT_FALSE(missing->live);
  EXPECT_EQ(missing->position, (std::array<std::int64_t, 3>{-1, -1, -1}));
}

// Events appended together are published up to the first one that is not a fresh reservation of
// the track; that one keeps its record, and publishing resumes after it is dealt with.
TEST(ProductIdentityIndexTest, MarkAppendedEventsCreatedStopsAtTheFirstItCannotPublish) {
  ShowProject project = SampleProject();
  ModelMutationContext context(project, CountingGenerator());
  // The third id is reserved as an event of tc-1, not of track-1, which makes it the entry where
  // publishing has to stop.
  const auto ids = context.ReserveProductIds(
      {{kEvent, "track-1", {}}, {kEvent, "track-1", {}}, {kEvent, "tc-1", {}}});
  ASSERT_TRUE(ids.has_value());
  auto& events = project.timecodes[0].tracks[0].events;
  events.push_back(Event{.id = (*ids)[0], .positionSeconds = 3});
  events.push_back(Event{.id = (*ids)[1], .positionSeconds = 4});
  events.push_back(Event{.id = (*ids)[2], .positionSeconds = 5});  // reserved for another owner
  events.push_back(Event{.id = "evt-1", .positionSeconds = 6});    // live already

  // The last argument is the index of the first appended event, and the result is the index of the
  // first one not published. For an unknown track that is the starting index itself, 2.
  EXPECT_EQ(context.MarkAppendedEventsCreated(project, "unknown-track", 2), 2u);
  // Starting at 2, slots 2 and 3 are published and slot 4 belongs to another owner, so the result
  // is 4. The repeated evt-1 at slot 5 is not reached.
  EXPECT_EQ(context.MarkAppendedEventsCreated(project, "track-1", 2), 4u);
  EXPECT_EQ(FindEvent(project, context, (*ids)[0]), &events[2]);
  EXPECT_EQ(FindEvent(project, context, (*ids)[1]), &events[3]);
  const ProductIdentityRecord* stopped = context.Find((*ids)[2]);
  ASSERT_NE(stopped, nullptr);
  EXPECT_FALSE(stopped->live);
  EXPECT_EQ(stopped->position, (std::array<std::int64_t, 3>{-1, -1, -1}));

  events.erase(events.begin() + 4);
  // With the foreign event gone, slot 4 holds the second evt-1. It is live already and so no fresh
  // reservation; the call stops at once and the record keeps slot 0.
  EXPECT_EQ(context.MarkAppendedEventsCreated(project, "track-1", 4), 4u);
  EXPECT_EQ(FindEvent(project, context, "evt-1"), &events[0]);  // untouched
}

// Should an id repeat within a level, re-indexing the level keeps it at its first place, where a
// search of the model finds it.
TEST(ProductIdentityIndexTest, ReindexingKeepsARepeatedIdAtItsFirstPlace) {
  ShowProject project = SampleProject();
  ModelMutationContext context(project, ScriptedGenerator({kId1, kId2}));
  auto& tracks = project.timecodes[0].tracks;
  // The duplicate is added after the context was built, since a project that already repeats an id
  // would make the context invalid.
  tracks.push_back(TimecodeTrack{.id = "track-1"});
  const auto trackId = context.ReserveProductId(kTrack, "tc-1");
  ASSERT_TRUE(trackId.has_value());
  tracks.insert(tracks.begin(), TimecodeTrack{.id = *trackId});
  ASSERT_TRUE(context.MarkCreated(project, *trackId, kTrack, "tc-1"));
  EXPECT_EQ(FindTrack(project, context, "track-1"), &tracks[1]);

  // Taken only now, because the insert above moved the track from slot 0 to slot 1 and would have
  // invalidated an earlier reference.
  auto& events = tracks[1].events;
  events.push_back(Event{.id = "evt-1", .positionSeconds = 3});
  const auto eventId = context.ReserveProductId(kEvent, "track-1");
  ASSERT_TRUE(eventId.has_value());
  events.insert(events.begin(), Event{.id = *eventId});
  ASSERT_TRUE(context.MarkCreated(project, *eventId, kEvent, "track-1"));
  // The events are now the new one, evt-1, evt-2 and evt-1 again. Going through the level and
  // simply overwriting would leave slot 3 in the record, not slot 1.
  EXPECT_EQ(FindEvent(project, context, "evt-1"), &events[1]);
}

TEST(ProductIdentityIndexTest, RetiringATimecodeReindexesTheRest) {
  ShowProject project = SampleProject();
  Timecode second{.id = "tc-2"};
  TimecodeTrack track{.id = "track-2"};
  track.events.push_back(Event{.id = "evt-3"});
  second.tracks.push_back(track);
  project.timecodes.push_back(second);
  ModelMutationContext context(project, nullptr);

  project.timecodes.erase(project.timecodes.begin());
  // The record still says timecode 1, but only timecode 0 is left, so the lookup must cope with a
  // position past the end.
  EXPECT_EQ(FindEvent(project, context, "evt-3"), nullptr);
  // Removing a timecode shifts everything below the later ones as well: the first number in the
  // positions of tc-2, track-2 and evt-3 has to drop from 1 to 0. No generator is needed for
  // retiring.
  ASSERT_TRUE(context.MarkDeleted(project, "tc-1", kTimecode, ""));
  EXPECT_EQ(FindTimecode(project, context, "tc-2"), &project.timecodes[0]);
  EXPECT_EQ(FindTrack(project, context, "track-2"), &project.timecodes[0].tracks[0]);
  EXPECT_EQ(FindEvent(project, context, "evt-3"), &project.timecodes[0].tracks[0].events[0]);
  // Children of the removed timecode are not retired by it; their positions just stop holding.
  EXPECT_EQ(FindTrack(project, context, "track-1"), nullptr);
}

TEST(ProductIdentityIndexTest, CopiesAreIndependent) {
  ShowProject project = SampleProject();
  ModelMutationContext context(project, CountingGenerator());
  // A copy has its own records, so a change can be tried on it and dropped without leaving
  // reservations in the original.
  ModelMutationContext trial = context;
  const auto id = trial.ReserveProductId(kSequence, "");
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(context.Find(*id), nullptr);
  EXPECT_NE(trial.Find(*id), nullptr);
}

// Random inserts and removals at every level, each reported as the model's operations report
// them; afterwards every object is found through the index exactly where a search finds it.
TEST(ProductIdentityIndexTest, LookupsFollowRandomInsertsAndRemovals) {
  // The fixed seed repeats the same sequence of operations with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 engine(1215);
  // Returns a number from 0 to sides - 1. It must not be called with 0, where the subtraction
  // would wrap; the conditions on the operations below and the "+ 1" on insert positions see to
  // that.
  const auto roll = [&engine](std::size_t sides) {
    return static_cast<std::size_t>(
        std::uniform_int_distribution<std::size_t>(0, sides - 1)(engine));
  };
  // One counter serves all 40 rounds, so ids do not repeat between them either.
  auto counter = std::make_shared<long>(0);
  ProductIdGenerator generator = [counter]() -> std::optional<std::string> {
    std::string digits = std::to_string(++*counter);
    return "Q" + std::string(21 - digits.size(), '0') + digits;
  };
  for (int round = 0; round < 40; ++round) {
    ShowProject project = SampleProject();
    ModelMutationContext context(project, generator);
    // An operation whose condition is not met, such as removing a sequence when there is none,
    // changes nothing, and the step only runs the checks at its end.
    for (int step = 0; step < 60; ++step) {
      const std::size_t op = roll(10);
      if (op == 0) {
        const std::optional<std::string> id = context.ReserveProductId(kTimecode, "");
        ASSERT_TRUE(id);
        // One more position than there are elements, so that appending at the end can be drawn
        // too.
        const std::size_t at = roll(project.timecodes.size() + 1);
        project.timecodes.insert(project.timecodes.begin() + static_cast<std::ptrdiff_t>(at),
                                 Timecode{.id = *id});
        ASSERT_TRUE(context.MarkCreated(project, *id, kTimecode, ""));
      } else if (op == 1) {
        const std::optional<std::string> id = context.ReserveProductId(kSequence, "");
        ASSERT_TRUE(id);
        const std::size_t at = roll(project.sequences.size() + 1);
        project.sequences.insert(project.sequences.begin() + static_cast<std::ptrdiff_t>(at),
                                 Sequence{.id = *id});
        ASSERT_TRUE(context.MarkCreated(project, *id, kSequence, ""));
      } else if ((op == 2 || op == 3) && !project.timecodes.empty()) {
        // A new track with two new events, reserved in one batch.
        Timecode& timecode = project.timecodes[roll(project.timecodes.size())];
        const std::optional<std::vector<std::string>> ids = context.ReserveProductIds(
            {{kTrack, timecode.id, {}}, {kEvent, "", 0}, {kEvent, "", 0}});
        ASSERT_TRUE(ids);
        TimecodeTrack track{.id = (*ids)[0]};
        track.events.push_back(Event{.id = (*ids)[1]});
        track.events.push_back(Event{.id = (*ids)[2]});
        const std::size_t at = roll(timecode.tracks.size() + 1);
        timecode.tracks.insert(timecode.tracks.begin() + static_cast<std::ptrdiff_t>(at), track);
        // Both events are in the project already when the track is published, but they are not
        // live until each is reported itself, with the new track's id as owner.
        ASSERT_TRUE(context.MarkCreated(project, (*ids)[0], kTrack, timecode.id));
        ASSERT_TRUE(context.MarkCreated(project, (*ids)[1], kEvent, (*ids)[0]));
        ASSERT_TRUE(context.MarkCreated(project, (*ids)[2], kEvent, (*ids)[0]));
      } else if ((op == 4 || op == 5) && project.CountTracks() > 0) {
        // Collects pointers so that each track is equally likely whatever timecode it is in. They
        // hold only until a track vector changes; below, only the chosen track's events do.
        std::vector<TimecodeTrack*> tracks;
        for (Timecode& timecode : project.timecodes) {
          for (TimecodeTrack& track : timecode.tracks) {
            tracks.push_back(&track);
          }
        }
        TimecodeTrack& track = *tracks[roll(tracks.size())];
        const std::optional<std::string> id = context.ReserveProductId(kEvent, track.id);
        ASSERT_TRUE(id);
        const std::size_t at = roll(track.events.size() + 1);
        track.events.insert(track.events.begin() + static_cast<std::ptrdiff_t>(at),
                            Event{.id = *id});
        ASSERT_TRUE(context.MarkCreated(project, *id, kEvent, track.id));
      } else if (op == 6 && !project.sequences.empty()) {
        Sequence& sequence = project.sequences[roll(project.sequences.size())];
        const std::optional<std::string> id = context.ReserveProductId(kCue, sequence.id);
        ASSERT_TRUE(id);
        const std::size_t at = roll(sequence.cues.size() + 1);
        sequence.cues.insert(sequence.cues.begin() + static_cast<std::ptrdiff_t>(at),
                             Cue{.id = *id});
        ASSERT_TRUE(context.MarkCreated(project, *id, kCue, sequence.id));
      } else if (op == 7 && !project.timecodes.empty()) {
        const std::size_t at = roll(project.timecodes.size());
        // A copy, because the erase destroys the original while its ids and children are still
        // needed for the reports.
        const Timecode removed = project.timecodes[at];
        project.timecodes.erase(project.timecodes.begin() + static_cast<std::ptrdiff_t>(at));
        // Retiring an owner does not retire what it contained, so events, tracks and finally the
        // timecode are each reported. Until that last report the timecodes behind the gap may
        // still have old positions, which is why the lookups are checked only after the whole
        // step.
        for (const TimecodeTrack& track : removed.tracks) {
          for (const Event& event : track.events) {
            ASSERT_TRUE(context.MarkDeleted(project, event.id, kEvent, track.id));
          }
          ASSERT_TRUE(context.MarkDeleted(project, track.id, kTrack, removed.id));
        }
        ASSERT_TRUE(context.MarkDeleted(project, removed.id, kTimecode, ""));
      } else if (op == 8 && project.CountEvents() > 0) {
        for (Timecode& timecode : project.timecodes) {
          for (TimecodeTrack& track : timecode.tracks) {
            // Thins out about half of the tracks that have events, one event each, and reports
            // each removal before the next so that the index is in step again.
            if (!track.events.empty() && roll(2) == 0) {
              const std::size_t at = roll(track.events.size());
              // The id is copied because the erase either overwrites or destroys the element it
              // comes from.
              const std::string id = track.events[at].id;
              track.events.erase(track.events.begin() + static_cast<std::ptrdiff_t>(at));
              ASSERT_TRUE(context.MarkDeleted(project, id, kEvent, track.id));
            }
          }
        }
      } else if (op == 9 && !project.sequences.empty()) {
        const std::size_t at = roll(project.sequences.size());
        const Sequence removed = project.sequences[at];
        project.sequences.erase(project.sequences.begin() + static_cast<std::ptrdiff_t>(at));
        for (const Cue& cue : removed.cues) {
          ASSERT_TRUE(context.MarkDeleted(project, cue.id, kCue, removed.id));
        }
        ASSERT_TRUE(context.MarkDeleted(project, removed.id, kSequence, ""));
      }
      // Compares addresses and not just ids, so a lookup that returned a copy or another object
      // with an equal id would fail. It runs after each step, which pins a failure to the
      // operation that caused it.
      for (const Timecode& timecode : project.timecodes) {
        ASSERT_EQ(FindTimecode(project, context, timecode.id), &timecode);
        for (const TimecodeTrack& track : timecode.tracks) {
          ASSERT_EQ(FindTrack(project, context, track.id), &track);
          for (const Event& event : track.events) {
            ASSERT_EQ(FindEvent(project, context, event.id), &event);
          }
        }
      }
      // The sequences are checked even after steps that touched only timecodes, to catch a change
      // on one side that disturbs records on the other.
      for (const Sequence& sequence : project.sequences) {
        ASSERT_EQ(FindSequence(project, context, sequence.id), &sequence);
        for (const Cue& cue : sequence.cues) {
          ASSERT_EQ(FindCue(project, context, cue.id), &cue);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vlt3
