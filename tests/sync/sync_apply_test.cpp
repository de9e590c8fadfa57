#include "sync/sync_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "persistence/project_state_codec.h"
#include "persistence/release4_buffer.h"
#include "support/model_invariants.h"
#include "support/sync_test_peer.h"
#include "sync/model_projection.h"
#include "sync/pause_presence.h"
#include "sync/sync_bodies.h"
#include "sync/sync_fold.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_session.h"
#include "sync_show_fixture.h"
#include "sync_test_doubles.h"

namespace vlt3::reaper {
namespace {

using test::ApplyShow;
using test::GenerationKey;
using test::kPeerId;
using test::Row;
using test::TableBody;
using test::TableHead;
using K = SyncNodeKind;

struct Round {
  SyncBufferApplyResult result;
  SyncWireResult reply;  // the REPLY as the peer decodes it
};

// A TABLE body through the peer's decoder, the apply, and the REPLY as the peer reads it.
Round RunTable(const ShowProject& model, const std::string& body, const SyncRandomHook& random) {
  Round round;
  const SyncWireResult table = DecodeSyncWire(SyncSender::kPeer, body);
  EXPECT_EQ(table.tag, SyncWireTag::table) << LastSyncWireRefusal();
  if (table.tag != SyncWireTag::table) return round;
  round.result = ApplySyncBuffer(model, *table.tableParentHead, *table.tableRequest,
                                 table.changeSection, random);
  if (round.result.appliedHead) {
    const SyncEncodeResult reply =
        EncodeSyncReply(*round.result.appliedHead, std::string(22, 'n'), round.result.answerTree);
    EXPECT_EQ(reply.status, 0) << LastSyncWireRefusal();
    round.reply = DecodeSyncWire(SyncSender::kServer, reply.text);
    EXPECT_EQ(round.reply.tag, SyncWireTag::reply) << LastSyncWireRefusal();
  }
  if (round.result.candidate) {
    EXPECT_TRUE(vlt3::test::CheckModelInvariants(*round.result.candidate));
  }
  return round;
}

class ApplyTest : public ::testing::Test {
 protected:
  std::uint64_t counter_ = 0;
  SyncRandomHook random_ = test::CountingRandom(&counter_);

  // Applies a first table of a fresh peer and returns the committed model.
  ShowProject Apply(const ShowProject& model, const std::string& rows, TableHead head = {}) {
    Round round = RunTable(model, TableBody(head, rows), random_);
    EXPECT_EQ(round.result.status, SyncApplyStatus::kApplied) << round.result.reasonCode;
    return round.result.candidate ? *round.result.candidate : model;
  }

  double CueNumber(const ShowProject& model, const std::string& id) {
    const Cue* cue = FindCue(model, id);
    return cue != nullptr ? cue->number : -1;
  }
};

std::string SequenceRows(const std::string& cueRows) {
  return Row(K::kSequence, "seq-a", {}) + cueRows;
}

TEST_F(ApplyTest, RepeatedTableGetsTheIdenticalAnswerAndChangesNothing) {
  const std::string rows = SequenceRows(Row(K::kCue, "cue-1", {{"name", "Cue 1|Opening"}}));
  const std::string body = TableBody({}, rows);
  const Round first = RunTable(ApplyShow(), body, random_);
  ASSERT_EQ(first.result.status, SyncApplyStatus::kApplied);
  EXPECT_TRUE(first.result.projectionChanged);
  EXPECT_FALSE(first.result.bootstrapRequired);
  const ShowProject committed = *first.result.candidate;
  EXPECT_EQ(FindCue(committed, "cue-1")->name, "Opening");

  const Round again = RunTable(committed, body, random_);
  EXPECT_EQ(again.result.status, SyncApplyStatus::kAlreadyApplied);
  EXPECT_FALSE(again.result.candidate.has_value());
  EXPECT_EQ(again.result.appliedHead, first.result.appliedHead);
  EXPECT_EQ(again.reply.replyHead, first.reply.replyHead);
  EXPECT_EQ(again.reply.answerSection, first.reply.answerSection);
  EXPECT_FALSE(first.reply.answerSection.empty());
}

std::string AnswerContradiction(const std::vector<SyncTreeNode>& answer, const ShowProject& model);

// The model may move on after an answer was stored without the peer's mailbox hearing of it
// (an edit while no peer was on, an undo). A repeated table is answered with what stands now;
// what no answer can say sends the peer to a BOOTSTRAP.
TEST_F(ApplyTest, ARepeatedTableIsAnsweredWithWhatStandsNow) {
  const std::string body =
      TableBody({}, SequenceRows(Row(K::kCue, "cue-2", {{"name", "Cue 2|B"}, {"fade", "~e|2"}})) +
                        Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {}) +
                        Row(K::kEvent, "ev-a", {{"token", "Go|Off"}}));
  const Round first = RunTable(ApplyShow(), body, random_);
  ASSERT_EQ(first.result.status, SyncApplyStatus::kApplied);
  ASSERT_FALSE(first.result.bootstrapRequired);
  struct Case {
    const char* what;
    void (*edit)(ShowProject&);
    bool bootstrap;
  };
  const std::vector<Case> cases = {
      {"nothing", [](ShowProject&) {}, false},
      {"cue renamed", [](ShowProject& show) { FindCue(show, "cue-2")->name = "Local"; }, false},
      {"event deleted", [](ShowProject& show) { show.timecodes[0].tracks[0].events.clear(); },
       true},
      {"event moved to another track",
       [](ShowProject& show) {
         std::vector<TimecodeTrack>& tracks = show.timecodes[0].tracks;
         tracks[0].events[0].cueId.clear();
         tracks[1].events.push_back(tracks[0].events[0]);
         tracks[0].events.clear();
         tracks[1].sequenceId = "seq-b";
       },
       true},
      {"fade no longer authored",
       [](ShowProject& show) {
         Cue& cue = *FindCue(show, "cue-2");
         cue.fade = 0;
         cue.authoredFields = AuthoredFieldSet{};
       },
       true},
  };
  for (const Case& c : cases) {
    ShowProject edited = *first.result.candidate;
    c.edit(edited);
    const Round again = RunTable(edited, body, random_);
    ASSERT_EQ(again.result.status, SyncApplyStatus::kAlreadyApplied) << c.what;
    EXPECT_EQ(again.result.appliedHead, first.result.appliedHead) << c.what;
    EXPECT_EQ(again.result.bootstrapRequired, c.bootstrap) << c.what;
    EXPECT_EQ(AnswerContradiction(again.reply.answerSection, edited), "") << c.what;
    if (&c == &cases.front()) {
      EXPECT_EQ(again.reply.answerSection, first.reply.answerSection);
    }
  }
}

TEST_F(ApplyTest, LineageRefusals) {
  // The peer holds a mailbox at counter 1 after this.
  const ShowProject model =
      Apply(ApplyShow(), SequenceRows(Row(K::kCue, "cue-2", {{"name", "Cue 2|B"}})));
  const SyncAppliedHead head = MailboxHead(kPeerId, model.release4_mailboxes.at(kPeerId));
  const std::string other = test::kKeyBase.substr(0, 21) + "Z-P";
  struct Case {
    const char* what;
    TableHead head;
  };
  const std::vector<Case> cases = {
      {"fresh peer on a made-up head",
       {1, GenerationKey('c'), std::string(22, 'c'), 2, GenerationKey('b'), other}},
      {"parent head ahead of the mailbox",
       {2, *head.generationKey, *head.resultKey, 3, GenerationKey('b'), kPeerId}},
      {"foreign result key",
       {1, *head.generationKey, std::string(22, 'q'), 2, GenerationKey('b'), kPeerId}},
      {"foreign generation key",
       {1, GenerationKey('z'), *head.resultKey, 2, GenerationKey('b'), kPeerId}},
  };
  for (const Case& c : cases) {
    const Round round = RunTable(
        model, TableBody(c.head, SequenceRows(Row(K::kCue, "cue-3", {{"name", "Cue 3|X"}}))),
        random_);
    EXPECT_EQ(round.result.status, SyncApplyStatus::kRefused) << c.what;
    EXPECT_EQ(round.result.reasonCode, kLineageRefusal) << c.what;
    EXPECT_FALSE(round.result.candidate.has_value()) << c.what;
  }
  // The next table in line is applied.
  const Round next =
      RunTable(model,
               TableBody({1, *head.generationKey, *head.resultKey, 2, GenerationKey('b'), kPeerId},
                         SequenceRows(Row(K::kCue, "cue-3", {{"name", "Cue 3|X"}}))),
               random_);
  EXPECT_EQ(next.result.status, SyncApplyStatus::kApplied);
}

TEST_F(ApplyTest, UnusableResultKeyHookAppliesNothing) {
  const std::string body =
      TableBody({}, SequenceRows(Row(K::kCue, "cue-1", {{"name", "Cue 1|Q"}})));
  struct Case {
    const char* what;
    SyncRandomHook hook;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"21 characters",
       [](SyncRandomPurpose) {
         return SyncRandomResult{0, std::string(21, 'a'), {}};
       },
       "result_key source failed"},
      {"a character outside the alphabet",
       [](SyncRandomPurpose) {
         return SyncRandomResult{0, std::string(21, 'a') + "_", {}};
       },
       "result_key source failed"},
      {"a failure with a text",
       [](SyncRandomPurpose) {
         return SyncRandomResult{1, {}, "no entropy"};
       },
       "no entropy"},
      {"no hook", SyncRandomHook{}, "result_key source failed"},
  };
  for (const Case& c : cases) {
    const Round round = RunTable(ApplyShow(), body, c.hook);
    EXPECT_EQ(round.result.status, SyncApplyStatus::kResultKeyUnavailable) << c.what;
    EXPECT_EQ(round.result.detail, c.detail) << c.what;
    EXPECT_FALSE(round.result.appliedHead.has_value()) << c.what;
  }
}

TEST_F(ApplyTest, CueNumberSwapAndRotationPark) {
  const ShowProject swapped =
      Apply(ApplyShow(), SequenceRows(Row(K::kCue, "cue-1", {{"cueNumber", "1|2"}}) +
                                      Row(K::kCue, "cue-2", {{"cueNumber", "2|1"}})));
  EXPECT_EQ(CueNumber(swapped, "cue-1"), 2);
  EXPECT_EQ(CueNumber(swapped, "cue-2"), 1);
  EXPECT_EQ(CueNumber(swapped, "cue-3"), 3);

  const ShowProject rotated =
      Apply(ApplyShow(), SequenceRows(Row(K::kCue, "cue-1", {{"cueNumber", "1|2"}}) +
                                      Row(K::kCue, "cue-2", {{"cueNumber", "2|3"}}) +
                                      Row(K::kCue, "cue-3", {{"cueNumber", "3|1"}})));
  EXPECT_EQ(CueNumber(rotated, "cue-1"), 2);
  EXPECT_EQ(CueNumber(rotated, "cue-2"), 3);
  EXPECT_EQ(CueNumber(rotated, "cue-3"), 1);

  // Two cues asking for one number, and a cue asking for a number held by a cue that stays.
  const ShowProject blocked =
      Apply(ApplyShow(), SequenceRows(Row(K::kCue, "cue-1", {{"cueNumber", "1|5"}}) +
                                      Row(K::kCue, "cue-2", {{"cueNumber", "2|5"}}) +
                                      Row(K::kCue, "cue-3", {{"cueNumber", "3|1"}})));
  EXPECT_EQ(CueNumber(blocked, "cue-1"), 1);
  EXPECT_EQ(CueNumber(blocked, "cue-2"), 2);
  EXPECT_EQ(CueNumber(blocked, "cue-3"), 3);
}

// An event whose cue was deleted waits for a cue of that number. A swap parks one cue on a free
// number on the way; the parked cue must not take the waiting event with it.
TEST_F(ApplyTest, ParkedCueLeavesEventsWaitingForItsNumberAlone) {
  ShowProject show = ApplyShow();
  Event waiting;
  waiting.id = "ev-w";
  waiting.positionSeconds = 3;
  waiting.token = "Go";
  waiting.cue_target_hint = CueTargetHint{"seq-a", 0.001};
  show.timecodes[0].tracks[0].events.push_back(waiting);
  const ShowProject swapped =
      Apply(show, SequenceRows(Row(K::kCue, "cue-1", {{"cueNumber", "1|2"}}) +
                               Row(K::kCue, "cue-2", {{"cueNumber", "2|1"}})));
  EXPECT_EQ(CueNumber(swapped, "cue-1"), 2);
  EXPECT_EQ(CueNumber(swapped, "cue-2"), 1);
  const Event* event = FindEvent(swapped, "ev-w");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->cueId, "");
  ASSERT_TRUE(event->cue_target_hint.has_value());
  EXPECT_EQ(event->cue_target_hint->cueNumber, 0.001);
}

TEST_F(ApplyTest, NewCueWithoutNumberTakesTheFirstFreeOne) {
  const std::string id = test::kKeyBase;
  const std::string rows = SequenceRows(Row(K::kCue, id, {{"", "~n|object"}, {"name", "~e|New"}}));
  EXPECT_EQ(CueNumber(Apply(ApplyShow(), rows), id), 0.001);
  ShowProject gap = ApplyShow();
  gap.sequences[0].cues[0].number = 0.001;
  gap.sequences[0].cues[1].number = 0.003;
  const ShowProject created = Apply(gap, rows);
  EXPECT_EQ(CueNumber(created, id), 0.002);
  EXPECT_EQ(FindCue(created, id)->name, "New");
}

TEST_F(ApplyTest, EventsUnderATrackWithoutSequenceAreIgnored) {
  const std::string rows = Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-b", {}) +
                           Row(K::kEvent, "ev-b", {{"token", "Go|Off"}});
  const ShowProject model = Apply(ApplyShow(), rows);
  EXPECT_EQ(FindEvent(model, "ev-b")->token, "Go");
}

TEST_F(ApplyTest, ReboundTrackAsksForABootstrap) {
  const std::string rows =
      Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {{"sequenceId", "seq-a|seq-b"}});
  const Round round = RunTable(ApplyShow(), TableBody({}, rows), random_);
  ASSERT_EQ(round.result.status, SyncApplyStatus::kApplied);
  EXPECT_TRUE(round.result.bootstrapRequired);
  EXPECT_EQ(FindTrack(*round.result.candidate, "tr-a")->sequenceId, "seq-b");
}

TEST_F(ApplyTest, MailboxesAreCappedAndAResetFreesASlot) {
  ShowProject full = ApplyShow();
  for (std::size_t i = 0; i < kSyncMaxPeerMailboxes; ++i) {
    Release4PeerMailbox mailbox;
    mailbox.appliedCounter = 1;
    mailbox.generationKey = GenerationKey('k');
    mailbox.resultKey = std::string(22, 'k');
    full.release4_mailboxes[std::string(21, 'm') + static_cast<char>('a' + i) + "-P"] = mailbox;
  }
  const std::string body =
      TableBody({}, SequenceRows(Row(K::kCue, "cue-1", {{"name", "Cue 1|Q"}})));
  const Round refused = RunTable(full, body, random_);
  EXPECT_EQ(refused.result.status, SyncApplyStatus::kRefused);
  EXPECT_EQ(refused.result.reasonCode, kMailboxLimitRefusal);

  const std::string first = full.release4_mailboxes.begin()->first;
  const SyncResetResult reset =
      ResetSyncPeer(full, first, MailboxHead(first, full.release4_mailboxes.at(first)));
  ASSERT_EQ(reset.status, SyncResetStatus::kReset);
  EXPECT_EQ(RunTable(*reset.model, body, random_).result.status, SyncApplyStatus::kApplied);
}

TEST_F(ApplyTest, PeerCreatesOnlyProductFormIds) {
  struct Case {
    std::string id;
    bool created;
  };
  const std::vector<Case> cases = {
      {test::kKeyBase, true},
      {test::kKeyBase + "-7", true},
      {"cue-77", false},  // the model's own generated form
      {"a|b", false},
      {"x\ty", false},
      {"line\nfeed", false},
      {std::string(40, 'a'), false},
      {test::kKeyBase + "-999999999", true},
  };
  for (const Case& c : cases) {
    const std::string rows =
        SequenceRows(Row(K::kCue, c.id, {{"", "~n|object"}, {"cueNumber", "~e|9"}}));
    const Round round = RunTable(ApplyShow(), TableBody({}, rows), random_);
    ASSERT_EQ(round.result.status, SyncApplyStatus::kApplied) << c.id;
    EXPECT_EQ(FindCue(*round.result.candidate, c.id) != nullptr, c.created) << c.id;
    EXPECT_EQ(IsPeerCreatableId(c.id), c.created) << c.id;
  }
  // Any readable id still names an existing object.
  const ShowProject renamed =
      Apply(ApplyShow(), SequenceRows(Row(K::kCue, "cue-2", {{"name", "Cue 2|Renamed"}})));
  EXPECT_EQ(FindCue(renamed, "cue-2")->name, "Renamed");
}

TEST_F(ApplyTest, OnlyTheThreeTriggersAreTaken) {
  struct Case {
    const char* cell;
    CueTrigger expected;
  };
  const std::vector<Case> cases = {
      {"0|2", CueTrigger::kTime},
      {"0|1", CueTrigger::kFollow},
      {"0|3", CueTrigger::kGo},
      {"0|256", CueTrigger::kGo},
      {"0|9007199254740991", CueTrigger::kGo},
  };
  for (const Case& c : cases) {
    const ShowProject model =
        Apply(ApplyShow(), SequenceRows(Row(K::kCue, "cue-1", {{"trigger", c.cell}})));
    EXPECT_EQ(FindCue(model, "cue-1")->trigger, c.expected) << c.cell;
  }
}

// A row may name an id that the model holds for another kind or under another parent (a
// confused or hostile peer, or one that moved the object). It changes nothing and is not
// answered: an answer would place the model's object where it is not, which could be sent
// neither in this REPLY nor, once stored, in any later BOOTSTRAP. The peer holds the object
// where it stated it, so it is sent to a BOOTSTRAP.
TEST_F(ApplyTest, RowsMisplacingTheModelsObjectsAreLeftUnanswered) {
  ShowProject show = ApplyShow();
  Timecode second;
  second.id = "tc-b";
  second.name = "Encore";
  show.timecodes.push_back(second);
  const std::string tracks = Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {});
  struct Case {
    const char* what;
    std::string rows;
    std::string id;
  };
  const std::vector<Case> cases = {
      {"event field on a track's id", tracks + Row(K::kEvent, "tr-b", {{"position", "2|3"}}),
       "tr-b"},
      {"event created on a track's id", tracks + Row(K::kEvent, "tr-b", {{"", "~n|object"}}),
       "tr-b"},
      {"cue field on a timecode's id", SequenceRows(Row(K::kCue, "tc-a", {{"name", "Song|X"}})),
       "tc-a"},
      {"track under another timecode",
       Row(K::kTimecode, "tc-b", {}) + Row(K::kTrack, "tr-a", {{"name", "Lights|X"}}), "tr-a"},
      {"event under a track placed under another timecode",
       Row(K::kTimecode, "tc-b", {}) + Row(K::kTrack, "tr-a", {}) +
           Row(K::kEvent, "ev-a", {{"token", "Go|Goto"}}),
       "ev-a"},
      {"cue renumbered under another sequence",
       Row(K::kSequence, "seq-b", {}) + Row(K::kCue, "cue-1", {{"cueNumber", "1|5"}}), "cue-1"},
      {"event moved to another track",
       Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-b", {}) +
           Row(K::kEvent, "ev-a", {{"", "~n|object"}}),
       "ev-a"},
      {"cue moved to another sequence",
       Row(K::kSequence, "seq-b", {}) + Row(K::kCue, "cue-1", {{"", "~n|object"}}), "cue-1"},
  };
  for (const Case& c : cases) {
    const Round round = RunTable(show, TableBody({}, c.rows), random_);
    ASSERT_EQ(round.result.status, SyncApplyStatus::kApplied) << c.what;
    EXPECT_TRUE(round.result.bootstrapRequired) << c.what;
    const ShowProject& model = *round.result.candidate;
    EXPECT_EQ(FindTrack(model, "tr-a")->name, "Lights") << c.what;
    EXPECT_EQ(FindTrack(model, "tr-b")->name, "Loose") << c.what;
    EXPECT_EQ(FindTimecode(model, "tc-a")->name, "Song") << c.what;
    EXPECT_EQ(FindEvent(model, "ev-a")->token, "Go") << c.what;
    EXPECT_EQ(CueNumber(model, "cue-1"), 1) << c.what;
    FlatTree answered;
    FlattenTree(round.reply.answerSection, std::string(), answered);
    EXPECT_EQ(answered.count(c.id), 0u) << c.what;
    EXPECT_EQ(test::NextBootstrap(model).status, 0) << c.what;
  }
}

// A stale fade change on a cue whose fades are not authored: what stands is "~e", which no
// answer can carry. The cell is left out and the peer is sent to a BOOTSTRAP instead.
TEST_F(ApplyTest, StaleChangeOfAnEmptyTimingAsksForABootstrap) {
  const Round round = RunTable(
      ApplyShow(),
      TableBody({}, SequenceRows(Row(K::kCue, "cue-2", {{"fade", "1|2"}, {"name", "Cue 2|B"}}))),
      random_);
  ASSERT_EQ(round.result.status, SyncApplyStatus::kApplied);
  EXPECT_TRUE(round.result.bootstrapRequired);
  const ShowProject& model = *round.result.candidate;
  EXPECT_EQ(FindCue(model, "cue-2")->fade, 0);
  EXPECT_EQ(FindCue(model, "cue-2")->name, "B");
  EXPECT_EQ(test::NextBootstrap(model).status, 0) << LastSyncWireRefusal();
  FlatTree answered;
  FlattenTree(round.reply.answerSection, std::string(), answered);
  ASSERT_EQ(answered.count("cue-2"), 1u);
  EXPECT_EQ(answered.at("cue-2").node->slots[FieldSlot(K::kCue, "fade")], SyncSlot{});
}

// The user's own deletion skips a locked or disabled track, or one in such a timecode, and the
// peer can neither delete nor change the events there one by one: deleting the whole track must
// not be the way around that.
TEST_F(ApplyTest, PeerDeletesNoTrackTheUserProtected) {
  const std::string rows =
      Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {{"", "object|~n"}});
  struct Case {
    const char* what;
    void (*protect)(ShowProject&);
  };
  const std::vector<Case> cases = {
      {"locked track",
       [](ShowProject& show) { FindTrack(show, "tr-a")->state = EntityState::kLocked; }},
      {"disabled track",
       [](ShowProject& show) { FindTrack(show, "tr-a")->state = EntityState::kDisabled; }},
      {"locked timecode",
       [](ShowProject& show) { FindTimecode(show, "tc-a")->state = EntityState::kLocked; }},
  };
  for (const Case& c : cases) {
    ShowProject show = ApplyShow();
    c.protect(show);
    const Round round = RunTable(show, TableBody({}, rows), random_);
    ASSERT_EQ(round.result.status, SyncApplyStatus::kApplied) << c.what;
    const ShowProject& model = *round.result.candidate;
    EXPECT_NE(FindTrack(model, "tr-a"), nullptr) << c.what;
    EXPECT_NE(FindEvent(model, "ev-a"), nullptr) << c.what;
    FlatTree answered;
    FlattenTree(round.reply.answerSection, std::string(), answered);
    ASSERT_EQ(answered.count("tr-a"), 1u) << c.what;
    EXPECT_EQ(
        answered.at("tr-a").node->slots[0],
        SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kNull), SyncAtom::Of(SyncAtomKind::kObject)))
        << c.what;
  }
  // An unprotected track goes, with its events.
  const ShowProject deleted = Apply(ApplyShow(), rows);
  EXPECT_EQ(FindTrack(deleted, "tr-a"), nullptr);
  EXPECT_EQ(FindEvent(deleted, "ev-a"), nullptr);
}

// Random peer tables on a show the user changed since the peer's BOOTSTRAP. Whatever the peer
// sends, the apply leaves the given model alone, the candidate sound, the REPLY and the next
// BOOTSTRAP sendable, and the same table sent again changes nothing.
class RandomTables {
 public:
  explicit RandomTables(std::uint32_t seed, bool fieldsOnly = false)
      : rng_(seed), fieldsOnly_(fieldsOnly) {}

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  SyncAtom Value(FieldType type, const std::vector<std::string>& sequences,
                 const std::vector<std::string>& cues, SyncNodeKind kind, std::size_t slot) {
    static const std::vector<std::string> texts = {"A",      "B",  "Cue 1", "~n",
                                                   "object", "~e", "paused"};
    static const std::vector<std::string> seconds = {"0", "1", "1.5", "2.25", "30"};
    static const std::vector<std::string> numbers = {"1", "2", "3", "0.001", "5", "9999.999"};
    static const std::vector<std::string> tokens = {"Go", "Goto", "Off", "Empty", "Top"};
    switch (type) {
      case FieldType::kText:
        return Chance(20) ? SyncAtom::Of(SyncAtomKind::kEmpty)
                          : SyncAtom::Value(texts[Pick(static_cast<int>(texts.size()))]);
      case FieldType::kSeconds:
        return SyncAtom::Value(seconds[Pick(static_cast<int>(seconds.size()))]);
      case FieldType::kTiming:
        return Chance(20) ? SyncAtom::Of(SyncAtomKind::kEmpty)
                          : SyncAtom::Value(seconds[Pick(static_cast<int>(seconds.size()))]);
      case FieldType::kCueNumber:
        return SyncAtom::Value(numbers[Pick(static_cast<int>(numbers.size()))]);
      case FieldType::kTrigger:
        return SyncAtom::Value(std::to_string(Pick(4)));
      case FieldType::kToken:
        return SyncAtom::Value(tokens[Pick(static_cast<int>(tokens.size()))]);
      case FieldType::kReference: {
        const bool sequence = kind == SyncNodeKind::kTrack && slot == 2;
        const std::vector<std::string>& pool = sequence ? sequences : cues;
        if (pool.empty() || Chance(20)) return SyncAtom::Of(SyncAtomKind::kEmpty);
        return SyncAtom::Value(pool[Pick(static_cast<int>(pool.size()))]);
      }
      case FieldType::kIndex:
        return SyncAtom::Value(std::to_string(1 + Pick(3)));
      default:
        return SyncAtom::Of(SyncAtomKind::kEmpty);
    }
  }

  static bool Sendable(FieldType type, const SyncAtom& atom, SlotPosition position) {
    return atom.kind != SyncAtomKind::kEmpty || AcceptsEmptyAtom(type, position);
  }

  // Change rows over what the peer saw, plus new objects with product-form ids.
  std::vector<SyncTreeNode> Change(const std::vector<SyncTreeNode>& seen,
                                   const std::vector<std::string>& sequences,
                                   const std::vector<std::string>& cues, bool top) {
    std::vector<SyncTreeNode> out;
    for (const SyncTreeNode& node : seen) {
      if (!Chance(top ? 80 : 60)) continue;
      SyncTreeNode row;
      row.kind = node.kind;
      row.identity = node.identity;
      row.slots.assign(node.slots.size(), SyncSlot{});
      const std::vector<FieldType>& types = FieldTypes(node.kind);
      if (!fieldsOnly_ && Chance(10) && node.kind != SyncNodeKind::kTimecode) {
        row.slots[0] = SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kObject),
                                        SyncAtom::Of(SyncAtomKind::kNull));
      }
      for (std::size_t k = 1; k < node.slots.size(); ++k) {
        if (!Chance(25)) continue;
        if (fieldsOnly_ && node.kind == SyncNodeKind::kTrack && k == 2) continue;
        const SyncAtom left = Chance(80) && node.slots[k].IsStated()
                                  ? node.slots[k].atom
                                  : Value(types[k], sequences, cues, node.kind, k);
        SyncAtom right = Value(types[k], sequences, cues, node.kind, k);
        if (right == left || !Sendable(types[k], left, SlotPosition::kLeft) ||
            !Sendable(types[k], right, SlotPosition::kRight)) {
          continue;
        }
        row.slots[k] = SyncSlot::Change(left, right);
      }
      row.children = Change(node.children, sequences, cues, false);
      const bool states = std::any_of(row.slots.begin(), row.slots.end(),
                                      [](const SyncSlot& slot) { return slot.IsStated(); });
      if (!states && row.children.empty()) continue;
      if (node.kind == SyncNodeKind::kSequence || node.kind == SyncNodeKind::kTimecode ||
          node.kind == SyncNodeKind::kTrack) {
        const SyncNodeKind child = node.kind == SyncNodeKind::kSequence   ? SyncNodeKind::kCue
                                   : node.kind == SyncNodeKind::kTimecode ? SyncNodeKind::kTrack
                                                                          : SyncNodeKind::kEvent;
        if (!fieldsOnly_ && Chance(30)) row.children.push_back(Created(child, sequences, cues));
      }
      out.push_back(std::move(row));
    }
    return out;
  }

  SyncTreeNode Created(SyncNodeKind kind, const std::vector<std::string>& sequences,
                       const std::vector<std::string>& cues) {
    SyncTreeNode row;
    row.kind = kind;
    row.identity = std::string(21, 'N') + static_cast<char>('a' + Pick(26));
    row.slots.assign(SlotCount(kind), SyncSlot{});
    row.slots[0] =
        SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kNull), SyncAtom::Of(SyncAtomKind::kObject));
    const std::vector<FieldType>& types = FieldTypes(kind);
    for (std::size_t k = 1; k < row.slots.size(); ++k) {
      if (!Chance(60)) continue;
      SyncAtom right = Value(types[k], sequences, cues, kind, k);
      if (right.kind == SyncAtomKind::kEmpty) continue;
      row.slots[k] = SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kEmpty), std::move(right));
    }
    return row;
  }

  // Local edits of fields only, each one the projection shows.
  void EditFields(ShowProject& show) {
    for (Timecode& timecode : show.timecodes) {
      if (Chance(20)) timecode.name = "Local";
      for (TimecodeTrack& track : timecode.tracks) {
        if (Chance(20)) track.name = "Local";
        for (Event& event : track.events) {
          if (Chance(20)) event.positionSeconds += 0.5;
          if (Chance(20)) event.token = event.token == "Go" ? "Goto" : "Go";
        }
      }
    }
    for (Sequence& sequence : show.sequences) {
      double top = 0;
      for (const Cue& cue : sequence.cues) top = std::max(top, cue.number);
      for (Cue& cue : sequence.cues) {
        if (Chance(20)) cue.name = "Local";
        if (Chance(10)) cue.number = ++top;
        if (Chance(10)) cue.command = "Go+";
      }
      std::sort(sequence.cues.begin(), sequence.cues.end(),
                [](const Cue& a, const Cue& b) { return a.number < b.number; });
    }
  }

  // What the user did since the peer's BOOTSTRAP: deletions, locks, new numbers.
  void EditLocally(ShowProject& show) {
    for (Timecode& timecode : show.timecodes) {
      if (Chance(15)) timecode.state = Chance(50) ? EntityState::kLocked : EntityState::kDisabled;
      for (TimecodeTrack& track : timecode.tracks) {
        if (Chance(20)) track.state = Chance(50) ? EntityState::kLocked : EntityState::kDisabled;
        std::erase_if(track.events, [&](const Event&) { return Chance(15); });
      }
      if (Chance(10) && !timecode.tracks.empty()) timecode.tracks.pop_back();
      if (Chance(10) && timecode.tracks.size() > 1 && !timecode.tracks[0].events.empty()) {
        timecode.tracks[1].events.push_back(timecode.tracks[0].events.back());
        timecode.tracks[0].events.pop_back();
        if (timecode.tracks[1].sequenceId != timecode.tracks[0].sequenceId) {
          timecode.tracks[1].events.back().cueId.clear();
        }
      }
    }
    if (Chance(10) && !show.timecodes.empty()) show.timecodes.pop_back();
    for (Sequence& sequence : show.sequences) {
      double top = 0;
      for (const Cue& cue : sequence.cues) top = std::max(top, cue.number);
      for (Cue& cue : sequence.cues) {
        if (Chance(10)) cue.number = ++top;
      }
      std::sort(sequence.cues.begin(), sequence.cues.end(),
                [](const Cue& a, const Cue& b) { return a.number < b.number; });
      std::erase_if(sequence.cues, [&](const Cue& cue) {
        if (!Chance(15)) return false;
        for (Timecode& timecode : show.timecodes) {
          for (TimecodeTrack& track : timecode.tracks) {
            for (Event& event : track.events) {
              if (event.cueId == cue.id) event.cueId.clear();
            }
          }
        }
        return true;
      });
    }
  }

 private:
  std::mt19937 rng_;
  bool fieldsOnly_ = false;
};

void CollectIds(const std::vector<SyncTreeNode>& nodes, std::vector<std::string>& sequences,
                std::vector<std::string>& cues) {
  for (const SyncTreeNode& node : nodes) {
    if (node.kind == SyncNodeKind::kSequence) sequences.push_back(node.identity);
    if (node.kind == SyncNodeKind::kCue) cues.push_back(node.identity);
    CollectIds(node.children, sequences, cues);
  }
}

// A random table of changes to the tree the peer was told, as the peer sends it under `head`;
// none when the wire would not read it as a TABLE.
struct RandomTable {
  std::vector<SyncTreeNode> change;
  std::string rows;
  std::string body;
};
std::optional<RandomTable> MakeRandomTable(RandomTables& random,
                                           const std::vector<SyncTreeNode>& told,
                                           const TableHead& head) {
  std::vector<std::string> sequences;
  std::vector<std::string> cues;
  CollectIds(told, sequences, cues);
  RandomTable table;
  table.change = random.Change(told, sequences, cues, true);
  SerializeTreeNodes(table.change, 0, false, table.rows);
  table.body = TableBody(head, table.rows);
  if (DecodeSyncWire(SyncSender::kPeer, table.body).tag != SyncWireTag::table) return std::nullopt;
  return table;
}

TEST_F(ApplyTest, RandomTablesOnALocallyEditedShow) {
  int applied = 0;
  for (std::uint32_t seed = 1; seed <= 240; ++seed) {
    RandomTables random(seed);
    // Odd seeds: a peer with a mailbox, a paused timecode and a carried disagreement.
    const bool known = seed % 2 == 1;
    ShowProject seen = known ? test::SyncShow() : ApplyShow();
    if (known) FindEvent(seen, "ev-2")->cueId.clear();  // a foreign target breaks invariants
    TableHead head;
    if (known) {
      const Release4PeerMailbox& mailbox = seen.release4_mailboxes.at(test::kShowPeer);
      head.peer = test::kShowPeer;
      head.parentCounter = mailbox.appliedCounter;
      head.parentGeneration = mailbox.generationKey;
      head.parentResult = mailbox.resultKey;
      head.counter = mailbox.appliedCounter + 1;
    }
    ShowProject show = seen;
    random.EditLocally(show);
    ASSERT_TRUE(vlt3::test::CheckModelInvariants(show)) << seed;
    const std::optional<RandomTable> table =
        MakeRandomTable(random, BuildFullProjection(seen), head);
    if (!table) continue;
    const std::string& rows = table->rows;
    const std::string& body = table->body;
    const ShowProject untouched = show;
    const Round first = RunTable(show, body, random_);
    ASSERT_EQ(first.result.status, SyncApplyStatus::kApplied) << seed << "\n" << rows;
    ++applied;
    EXPECT_EQ(BuildFullProjection(show), BuildFullProjection(untouched)) << seed;
    EXPECT_EQ(show.release4_mailboxes.size(), untouched.release4_mailboxes.size()) << seed;
    const ShowProject& model = *first.result.candidate;
    EXPECT_EQ(test::NextBootstrap(model, head.peer).status, 0)
        << seed << " " << LastSyncWireRefusal() << "\n"
        << rows;
    const Round again = RunTable(model, body, random_);
    EXPECT_EQ(again.result.status, SyncApplyStatus::kAlreadyApplied) << seed;
    EXPECT_EQ(again.result.appliedHead, first.result.appliedHead) << seed;
    EXPECT_EQ(again.reply.answerSection, first.reply.answerSection) << seed << "\n" << rows;

    // The user edits before the peer's next table, then undoes it; the peer's next table is
    // built on what its REPLY told it.
    ShowProject edited = model;
    random.EditLocally(edited);
    const SyncFoldResult folded = FoldActiveProductChange(model, head.peer, false, model, edited);
    EXPECT_TRUE(vlt3::test::CheckModelInvariants(folded.model)) << seed;
    EXPECT_EQ(test::NextBootstrap(folded.model, head.peer).status, 0)
        << seed << " " << LastSyncWireRefusal() << "\n"
        << rows;
    const Round repeated = RunTable(folded.model, body, random_);
    EXPECT_EQ(repeated.result.status, SyncApplyStatus::kAlreadyApplied) << seed;
    const SyncFoldResult undone =
        FoldActiveProductChange(folded.model, head.peer, false, folded.model, model);
    EXPECT_EQ(test::NextBootstrap(undone.model, head.peer).status, 0)
        << seed << " " << LastSyncWireRefusal();
    for (const ShowProject* base : {&folded.model, &undone.model}) {
      TableHead next;
      next.peer = head.peer;
      next.parentCounter = first.result.appliedHead->appliedCounter;
      next.parentGeneration = first.result.appliedHead->generationKey.value_or("");
      next.parentResult = first.result.appliedHead->resultKey.value_or("");
      next.counter = next.parentCounter + 1;
      next.generation = GenerationKey('z');
      const std::optional<RandomTable> nextTable =
          MakeRandomTable(random, BuildFullProjection(model), next);
      if (!nextTable) continue;
      const Round second = RunTable(*base, nextTable->body, random_);
      ASSERT_EQ(second.result.status, SyncApplyStatus::kApplied) << seed << "\n" << nextTable->rows;
      EXPECT_EQ(test::NextBootstrap(*second.result.candidate, head.peer).status, 0)
          << seed << " " << LastSyncWireRefusal() << "\n"
          << nextTable->rows;
    }
  }
  EXPECT_GT(applied, 180);
}

// The peer's picture: per identity the atom of every slot.
using PeerView = std::map<std::string, std::vector<SyncAtom>>;

void See(const std::vector<SyncTreeNode>& nodes, PeerView& view) {
  for (const SyncTreeNode& node : nodes) {
    std::vector<SyncAtom>& atoms = view[node.identity];
    for (const SyncSlot& slot : node.slots) atoms.push_back(slot.atom);
    See(node.children, view);
  }
}

// A change section takes the right sides; an answer the standing values (the second text, or the
// first where the cell only confirms it).
void Take(const std::vector<SyncTreeNode>& nodes, bool answer, PeerView& view) {
  for (const SyncTreeNode& node : nodes) {
    const auto found = view.find(node.identity);
    for (std::size_t k = 1; k < node.slots.size() && found != view.end(); ++k) {
      const SyncSlot& slot = node.slots[k];
      if (!slot.IsChange() || (!answer && !slot.second)) continue;
      found->second[k] = slot.second ? *slot.second : slot.atom;
    }
    Take(node.children, answer, view);
  }
}

// The peer edits fields of the show it was sent; once it has read the REPLY its picture is the
// model's again, whatever the model took or refused. With `localEdits`, the peer holds a mailbox
// and the user edits fields before the table comes: the fold keeps what the peer was told, and
// the REPLY brings the peer the user's edits too.
int CompareThePeersPictureAfterRandomTables(const SyncRandomHook& hook, bool localEdits) {
  int compared = 0;
  for (std::uint32_t seed = 1; seed <= 240; ++seed) {
    RandomTables random(seed, true);
    ShowProject show = ApplyShow();
    TableHead head;
    if (localEdits) {
      Release4PeerMailbox mailbox;
      mailbox.appliedCounter = 1;
      mailbox.generationKey = GenerationKey('g');
      mailbox.resultKey = std::string(22, 'r');
      show.release4_mailboxes[kPeerId] = mailbox;
      head.parentCounter = 1;
      head.parentGeneration = GenerationKey('g');
      head.parentResult = std::string(22, 'r');
      head.counter = 2;
    }
    const std::vector<SyncTreeNode> seenTree = BuildFullProjection(show);
    ShowProject model = show;
    if (localEdits) {
      ShowProject edited = show;
      random.EditFields(edited);
      SyncFoldResult folded = FoldActiveProductChange(show, kPeerId, false, show, edited);
      if (folded.projectionChanged) continue;  // the session ends; the peer reads a BOOTSTRAP
      model = std::move(folded.model);
    }
    const std::optional<RandomTable> table = MakeRandomTable(random, seenTree, head);
    if (!table) continue;
    const Round round = RunTable(model, table->body, hook);
    EXPECT_EQ(round.result.status, SyncApplyStatus::kApplied) << seed;
    if (round.result.status != SyncApplyStatus::kApplied || round.result.bootstrapRequired) {
      continue;
    }
    ++compared;
    PeerView peer;
    See(seenTree, peer);
    Take(table->change, false, peer);
    Take(round.reply.answerSection, true, peer);
    PeerView picture;
    See(BuildFullProjection(*round.result.candidate), picture);
    EXPECT_EQ(peer, picture) << seed << "\n" << table->rows;
  }
  return compared;
}

TEST_F(ApplyTest, RandomFieldEditsLeaveThePeerWithTheModelsPicture) {
  for (const bool localEdits : {false, true}) {
    EXPECT_GT(CompareThePeersPictureAfterRandomTables(random_, localEdits), 100) << localEdits;
  }
}

// ---------------------------------------------------------------------------------------------
// A peer through whole sessions: it keeps its own picture of the show, built from each BOOTSTRAP
// and moved on by its own tables and by every REPLY, while the user edits, undoes and redoes,
// the peer drops out mid-exchange, reconnects, is reset, and the mailbox is saved and read back.

// Per identity: kind, parent and the field atoms (slot k at k - 1); a field the peer never had
// a value for (one of its own creations it left unsaid) is nullopt.
struct PeerNode {
  SyncNodeKind kind = SyncNodeKind::kTimecode;
  std::string parent;
  std::vector<std::optional<SyncAtom>> fields;
};
using PeerShow = std::map<std::string, PeerNode>;

void ShowFrom(const std::vector<SyncTreeNode>& nodes, const std::string& parent, PeerShow& show) {
  for (const SyncTreeNode& node : nodes) {
    PeerNode& held = show[node.identity];
    held.kind = node.kind;
    held.parent = parent;
    held.fields.clear();
    for (std::size_t k = 1; k < node.slots.size(); ++k) held.fields.push_back(node.slots[k].atom);
    ShowFrom(node.children, node.identity, show);
  }
}

// Erases a node and all below it; with `kept`, moves them there instead.
void EraseWithChildren(PeerShow& show, const std::string& identity, PeerShow* kept = nullptr) {
  std::vector<std::string> gone{identity};
  for (std::size_t i = 0; i < gone.size(); ++i) {
    for (const auto& [id, node] : show) {
      if (node.parent == gone[i]) gone.push_back(id);
    }
  }
  for (const std::string& id : gone) {
    const auto found = show.find(id);
    if (found == show.end()) continue;
    if (kept != nullptr) (*kept)[id] = found->second;
    show.erase(found);
  }
}

// The tree the peer edits: its picture as plain rows.
std::vector<SyncTreeNode> TreeOf(const PeerShow& show) {
  std::map<std::string, std::vector<std::string>> children;
  for (const auto& [id, node] : show) children[node.parent].push_back(id);
  const auto build = [&](const auto& self, const std::string& id) -> SyncTreeNode {
    const PeerNode& held = show.at(id);
    SyncTreeNode node;
    node.kind = held.kind;
    node.identity = id;
    node.slots.push_back(SyncSlot::Plain(SyncAtom::Of(SyncAtomKind::kObject)));
    for (const std::optional<SyncAtom>& field : held.fields) {
      node.slots.push_back(field ? SyncSlot::Plain(*field) : SyncSlot{});
    }
    for (const std::string& child : children[id]) node.children.push_back(self(self, child));
    return node;
  };
  std::vector<SyncTreeNode> forest;
  for (const std::string& root : children[std::string()]) forest.push_back(build(build, root));
  SortTree(forest);
  return forest;
}

// What the peer infers itself: a track without a sequence shows no events, and a sequence no
// track shows is gone.
void Settle(PeerShow& show) {
  std::set<std::string> shown;
  std::vector<std::string> unbound;
  for (const auto& [id, node] : show) {
    if (node.kind != SyncNodeKind::kTrack) continue;
    // A track the peer made without naming a sequence has none.
    const std::optional<SyncAtom>& sequence = node.fields[1];
    if (sequence && sequence->kind == SyncAtomKind::kValue) {
      shown.insert(sequence->text);
    } else {
      unbound.push_back(id);
    }
  }
  for (const std::string& track : unbound) {
    std::vector<std::string> events;
    for (const auto& [id, node] : show) {
      if (node.parent == track) events.push_back(id);
    }
    for (const std::string& id : events) show.erase(id);
  }
  std::vector<std::string> unshown;
  for (const auto& [id, node] : show) {
    if (node.kind == SyncNodeKind::kSequence && shown.count(id) == 0) unshown.push_back(id);
  }
  for (const std::string& id : unshown) EraseWithChildren(show, id);
}

// The peer's own table: right sides taken, its creations held with what it said of them.
void TakeChange(const std::vector<SyncTreeNode>& nodes, const std::string& parent, PeerShow& show,
                PeerShow& deleted) {
  for (const SyncTreeNode& node : nodes) {
    const SyncSlot& presence = node.slots[0];
    if (presence.IsChange() && presence.second) {
      // A peer never deletes a timecode or a sequence: the model keeps them.
      const bool kept =
          node.kind == SyncNodeKind::kTimecode || node.kind == SyncNodeKind::kSequence;
      if (presence.second->kind == SyncAtomKind::kNull && !kept) {
        EraseWithChildren(show, node.identity, &deleted);
        continue;
      }
      if (presence.second->kind == SyncAtomKind::kObject && show.count(node.identity) == 0) {
        show[node.identity] = PeerNode{node.kind, parent,
                                       std::vector<std::optional<SyncAtom>>(node.slots.size() - 1)};
      }
    }
    const auto found = show.find(node.identity);
    if (found == show.end()) continue;
    // Stated under another parent: the peer moved it there.
    found->second.parent = parent;
    for (std::size_t k = 1; k < node.slots.size(); ++k) {
      if (node.slots[k].IsChange() && node.slots[k].second) {
        found->second.fields[k - 1] = *node.slots[k].second;
      }
    }
    TakeChange(node.children, node.identity, show, deleted);
  }
}

// An answer: every cell's standing value. An object the peer deleted in its table and is told
// stands comes back as the peer held it; any other object the peer did not hold is new to it,
// with the empty atom wherever the answer says nothing.
void TakeAnswer(const std::vector<SyncTreeNode>& nodes, const std::string& parent, PeerShow& show,
                const PeerShow& deleted) {
  for (const SyncTreeNode& node : nodes) {
    const SyncSlot& presence = node.slots[0];
    if (presence.IsChange()) {
      const SyncAtom& stands = presence.second ? *presence.second : presence.atom;
      if (stands.kind == SyncAtomKind::kNull) {
        EraseWithChildren(show, node.identity);
        continue;
      }
      if (stands.kind == SyncAtomKind::kObject && show.count(node.identity) == 0 &&
          deleted.count(node.identity) != 0) {
        std::vector<std::string> back{node.identity};
        for (std::size_t i = 0; i < back.size(); ++i) {
          show[back[i]] = deleted.at(back[i]);
          for (const auto& [id, held] : deleted) {
            if (held.parent == back[i]) back.push_back(id);
          }
        }
      }
      if (stands.kind == SyncAtomKind::kObject && show.count(node.identity) == 0) {
        show[node.identity] =
            PeerNode{node.kind, parent,
                     std::vector<std::optional<SyncAtom>>(node.slots.size() - 1,
                                                          SyncAtom::Of(SyncAtomKind::kEmpty))};
      }
    }
    const auto found = show.find(node.identity);
    if (found == show.end()) continue;
    for (std::size_t k = 1; k < node.slots.size(); ++k) {
      if (node.slots[k].IsChange()) {
        found->second.fields[k - 1] =
            node.slots[k].second ? *node.slots[k].second : node.slots[k].atom;
      }
    }
    TakeAnswer(node.children, node.identity, show, deleted);
  }
}

// Empty when the peer's picture is the model's; else the first difference.
std::string PictureDifference(const PeerShow& show, const ShowProject& model) {
  PeerShow truth;
  ShowFrom(BuildFullProjection(model), {}, truth);
  for (const auto& [id, node] : truth) {
    const auto held = show.find(id);
    if (held == show.end()) return "the peer lacks " + id;
    if (held->second.kind != node.kind || held->second.parent != node.parent) {
      return "the peer holds " + id + " elsewhere";
    }
    for (std::size_t k = 0; k < node.fields.size(); ++k) {
      const std::optional<SyncAtom>& seen = held->second.fields[k];
      if (seen && *seen != *node.fields[k]) {
        return "the peer holds " + id + " " + FieldNames(node.kind)[k] + " as '" + seen->text +
               "' (kind " + std::to_string(static_cast<int>(seen->kind)) + "), the model '" +
               node.fields[k]->text + "'";
      }
    }
  }
  for (const auto& [id, node] : show) {
    if (truth.count(id) == 0) return "the peer still holds " + id;
  }
  return {};
}

// Empty when every cell of an answer says what stands in the model; else the first that does not.
std::string AnswerContradiction(const std::vector<SyncTreeNode>& answer, const ShowProject& model) {
  const std::vector<SyncTreeNode> projection = BuildFullProjection(model);
  FlatTree truth;
  FlattenTree(projection, {}, truth);
  FlatTree told;
  FlattenTree(answer, {}, told);
  for (const auto& [id, flat] : told) {
    const SyncTreeNode& node = *flat.node;
    const auto held = truth.find(id);
    const SyncSlot& presence = node.slots[0];
    // Below a node the model does not show, or a track without a sequence, the peer drops what
    // it holds anyway.
    const auto parent = truth.find(flat.parent);
    const bool shown =
        flat.parent.empty() || (parent != truth.end() &&
                                !(parent->second.node->kind == SyncNodeKind::kTrack &&
                                  parent->second.node->slots[2].atom.kind == SyncAtomKind::kEmpty));
    if (!shown) continue;
    if (presence.IsChange() && !compat::pause::IsAtom(presence.atom)) {
      const SyncAtom& stands = presence.second ? *presence.second : presence.atom;
      if ((stands.kind == SyncAtomKind::kObject) != (held != truth.end())) {
        return "the answer says " + id + (held != truth.end() ? " is gone" : " stands");
      }
    }
    if (held == truth.end()) continue;
    for (std::size_t k = 1; k < node.slots.size(); ++k) {
      const SyncSlot& cell = node.slots[k];
      if (!cell.IsChange()) continue;
      const SyncAtom& stands = cell.second ? *cell.second : cell.atom;
      if (stands != held->second.node->slots[k].atom) {
        return "the answer says " + id + " " + FieldNames(node.kind)[k - 1] + " is '" +
               stands.text + "', the model '" + held->second.node->slots[k].atom.text + "'";
      }
    }
  }
  return {};
}

std::string Numbered(char lead, std::uint64_t n, const char* suffix = "") {
  std::string digits = std::to_string(n);
  return lead + std::string(21 - digits.size(), '0') + digits + suffix;
}

// The server's side over one project, driven as the server and the main window drive it.
class PeerRounds {
 public:
  explicit PeerRounds(std::uint32_t seed) : random_(seed), session_(Hooks()) {
    host_.projects[1] = ApplyShow();
  }

  ShowProject& Model() { return host_.projects[1]; }
  RandomTables& Random() { return random_; }
  bool Connected() const { return connected_; }
  const std::string& Log() const { return log_; }

  SyncServerHooks Hooks() { return host_.Hooks(); }

  // One framed body byte by byte; the first event that is not "nothing".
  SyncServerEvent Feed(const std::string& body, std::size_t cut = std::string::npos) {
    const std::string bytes = vlt3::test::SyncTestPeer::Frame(body);
    SyncServerEvent event;
    for (std::size_t i = 0; i < bytes.size() && i < cut; ++i) {
      event = session_.ReceiveBytes(1, std::string_view(&bytes[i], 1));
      if (event.kind != SyncServerEventKind::kNothing) break;
    }
    return event;
  }

  static std::string Body(const SyncServerEvent& event) {
    return event.bytes.substr(event.bytes.find('\n') + 1);
  }

  void Connect() {
    log_ += "connect\n";
    ASSERT_EQ(session_.BeginConnection(1).kind, SyncServerEventKind::kNothing);
    ASSERT_EQ(Feed("HELLO\t1").kind, SyncServerEventKind::kSend);
    // A peer that has sent a table opens with its id, whether or not it heard the REPLY.
    const SyncServerEvent boot = Feed("OPEN\t" + (named_ ? kPeerId : std::string("~n")));
    ASSERT_EQ(boot.kind, SyncServerEventKind::kSend) << boot.reason << " " << boot.detail;
    const SyncWireResult wire = DecodeSyncWire(SyncSender::kServer, Body(boot));
    ASSERT_EQ(wire.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();
    head_ = wire.bootstrapHead ? *wire.bootstrapHead : SyncAppliedHead{kPeerId, 0, {}, {}};
    EXPECT_EQ(AnswerContradiction(wire.answerSection, Model()), "") << log_;
    show_.clear();
    ShowFrom(wire.fullSection, {}, show_);
    connected_ = true;
  }

  void Disconnect() {
    log_ += "disconnect\n";
    session_.FinishInput(1);
    connected_ = false;
  }

  // The peer sends a random table; it may hang up before the REPLY, or halfway through the
  // frame. Returns the difference of the peer's picture after a REPLY, else empty.
  std::string Table() {
    const std::vector<SyncTreeNode> told = TreeOf(show_);
    std::vector<std::string> sequences;
    std::vector<std::string> cues;
    CollectIds(told, sequences, cues);
    std::vector<SyncTreeNode> change = random_.Change(told, sequences, cues, true);
    Rename(change);
    Acknowledge(change);
    if (random_.Chance(15)) Move(change);
    TableHead table;
    table.peer = kPeerId;
    table.parentCounter = head_.appliedCounter;
    table.parentGeneration = head_.generationKey.value_or("");
    table.parentResult = head_.resultKey.value_or("");
    table.counter = head_.appliedCounter + 1;
    table.generation = Numbered('G', ++generations_, "-G");
    std::string rows;
    SerializeTreeNodes(change, 0, false, rows);
    const std::string body = TableBody(table, rows);
    const SyncWireResult decoded = DecodeSyncWire(SyncSender::kPeer, body);
    if (decoded.tag != SyncWireTag::table) return {};
    log_ += "table " + std::to_string(table.counter) + "\n" + rows;
    named_ = true;
    RememberDeleted(change);
    if (random_.Chance(5)) {
      // Cut off inside the frame: nothing is applied.
      Feed(body, body.size() / 2);
      const SyncServerEvent closed = session_.FinishInput(1);
      EXPECT_EQ(closed.kind, SyncServerEventKind::kFailed);
      connected_ = false;
      log_ += "cut inside the frame\n";
      return {};
    }
    const SyncServerEvent pending = Feed(body);
    EXPECT_EQ(pending.kind, SyncServerEventKind::kCommitPending)
        << pending.reason << " " << pending.detail;
    if (pending.kind != SyncServerEventKind::kCommitPending) {
      connected_ = false;
      return {};
    }
    const bool hangUp = random_.Chance(10);
    if (hangUp) {
      log_ += "hang up before the REPLY\n";
      EXPECT_EQ(session_.FinishInput(1).kind, SyncServerEventKind::kNothing);
    }
    const ShowProject before = Model();
    const int undoPoints = host_.undoPoints;
    const SyncServerEvent answer = session_.CommitPending(1);
    if (host_.undoPoints != undoPoints) {
      // The apply is an undo point of its own: the user may take it back.
      undo_.push_back(before);
      redo_.clear();
    }
    if (answer.kind == SyncServerEventKind::kGenerationCommitted) {
      EXPECT_TRUE(answer.reason.empty()) << answer.reason << " " << answer.detail;
      log_ += "closed after the commit\n";
      connected_ = false;
      return {};
    }
    EXPECT_FALSE(hangUp);
    EXPECT_EQ(answer.kind, SyncServerEventKind::kSend) << answer.reason << " " << answer.detail;
    if (answer.kind != SyncServerEventKind::kSend) {
      connected_ = false;
      return {};
    }
    return TakeReply(answer, change);
  }

  std::string TakeReply(const SyncServerEvent& answer, const std::vector<SyncTreeNode>& change) {
    const SyncWireResult reply = DecodeSyncWire(SyncSender::kServer, Body(answer));
    EXPECT_EQ(reply.tag, SyncWireTag::reply) << LastSyncWireRefusal();
    if (reply.tag != SyncWireTag::reply) return "no REPLY";
    head_ = *reply.replyHead;
    std::string answerRows;
    SerializeTreeNodes(reply.answerSection, 0, false, answerRows);
    log_ += "answer\n" + answerRows;
    EXPECT_EQ(AnswerContradiction(reply.answerSection, Model()), "") << log_;
    PeerShow deleted;
    TakeChange(change, {}, show_, deleted);
    TakeAnswer(reply.answerSection, {}, show_, deleted);
    Settle(show_);
    return PictureDifference(show_, Model());
  }

  // A user edit, bracketed as the product guard brackets it.
  void Edit(const ShowProject& after, const char* what) {
    log_ += std::string(what) + "\n";
    const ShowProject before = Model();
    const SyncProductDisposition disposition = session_.ProductDisposition(1);
    SyncFoldResult folded =
        FoldActiveProductChange(before, disposition.peerId, disposition.busy, before, after);
    if (disposition.busy && !disposition.peerId) {
      folded.projectionChanged = BuildFullProjection(before) != BuildFullProjection(after);
    }
    Model() = std::move(folded.model);
    if (folded.projectionChanged && connected_) {
      log_ += "the guard ends the session\n";
      session_.DropPendingGeneration();
      session_.ClearConnection();
      connected_ = false;
    }
  }

  void UserEdit() {
    ShowProject after = Model();
    const int pick = random_.Pick(12);
    if (pick >= 10 && !after.timecodes.empty()) {
      // A track made, or one bound to another sequence or to none; its events keep only the
      // cues of the sequence it shows.
      std::vector<TimecodeTrack>& tracks = after.timecodes[0].tracks;
      if (pick == 10 || tracks.empty()) {
        TimecodeTrack made;
        made.id = Numbered('T', ++created_);
        made.name = "Made";
        tracks.push_back(made);
      }
      TimecodeTrack& track =
          tracks[static_cast<std::size_t>(random_.Pick(static_cast<int>(tracks.size())))];
      const int bound = random_.Pick(static_cast<int>(after.sequences.size()) + 1);
      track.sequenceId = bound == 0 ? std::string() : after.sequences[bound - 1].id;
      const Sequence* sequence = FindSequence(after, track.sequenceId);
      for (Event& event : track.events) {
        const bool held = sequence != nullptr &&
                          std::any_of(sequence->cues.begin(), sequence->cues.end(),
                                      [&](const Cue& cue) { return cue.id == event.cueId; });
        if (!held) event.cueId.clear();
      }
    } else if (pick < 4) {
      random_.EditFields(after);
    } else if (pick < 5) {
      random_.EditLocally(after);
    } else if (pick < 7 && !after.timecodes.empty() && !after.timecodes[0].tracks.empty()) {
      TimecodeTrack& track = after.timecodes[0].tracks[static_cast<std::size_t>(
          random_.Pick(static_cast<int>(after.timecodes[0].tracks.size())))];
      std::string cue;
      if (const Sequence* sequence = FindSequence(after, track.sequenceId);
          sequence != nullptr && !sequence->cues.empty()) {
        cue = sequence->cues.front().id;
      }
      track.events.push_back(
          test::MakeEvent(Numbered('L', ++created_), 0.5 * random_.Pick(20), "Go", cue));
    } else if (pick < 8 && !after.sequences.empty()) {
      Sequence& sequence = after.sequences[0];
      double top = 0;
      for (const Cue& cue : sequence.cues) top = std::max(top, cue.number);
      sequence.cues.push_back(test::MakeCue(Numbered('C', ++created_), top + 1, "New"));
    } else {
      // Deletes one event, or one cue and what targets it.
      std::vector<std::pair<TimecodeTrack*, std::size_t>> events;
      for (Timecode& timecode : after.timecodes) {
        for (TimecodeTrack& track : timecode.tracks) {
          for (std::size_t i = 0; i < track.events.size(); ++i) events.emplace_back(&track, i);
        }
      }
      if (random_.Chance(50) && !events.empty()) {
        const auto [track, index] =
            events[static_cast<std::size_t>(random_.Pick(static_cast<int>(events.size())))];
        track->events.erase(track->events.begin() + static_cast<std::ptrdiff_t>(index));
      } else if (!after.sequences.empty() && !after.sequences[0].cues.empty()) {
        std::vector<Cue>& cues = after.sequences[0].cues;
        const std::size_t index =
            static_cast<std::size_t>(random_.Pick(static_cast<int>(cues.size())));
        const std::string gone = cues[index].id;
        cues.erase(cues.begin() + static_cast<std::ptrdiff_t>(index));
        for (auto& [track, i] : events) {
          if (track->events[i].cueId == gone) track->events[i].cueId.clear();
        }
      }
    }
    if (!vlt3::test::CheckModelInvariants(after)) return;
    for (const Sequence& sequence : after.sequences) {
      for (const Cue& cue : sequence.cues) {
        if (!IsValidCueNumber(cue.number)) return;  // the user cannot number a cue so
      }
    }
    undo_.push_back(Model());
    redo_.clear();
    Edit(after, "edit");
  }

  void Undo() { StepBack(undo_, redo_, "undo"); }
  void Redo() { StepBack(redo_, undo_, "redo"); }

  // Takes the model from the top of `from`, keeping the current one on `to`.
  void StepBack(std::vector<ShowProject>& from, std::vector<ShowProject>& to, const char* label) {
    if (from.empty()) return;
    to.push_back(Model());
    const ShowProject after = from.back();
    from.pop_back();
    Edit(after, label);
  }

  // The peer asks to forget its mailbox with the head it holds.
  void ResetPeer() {
    if (connected_ || head_.appliedCounter == 0) return;
    log_ += "reset\n";
    const SyncServerEvent reset = session_.ResetPeerState(1, kPeerId, head_, Hooks());
    if (reset.kind == SyncServerEventKind::kPeerReset) {
      head_ = SyncAppliedHead{kPeerId, 0, {}, {}};
      named_ = false;
    }
  }

  // Saved and read back: the mailbox must come back exactly, or the peer's head is lost.
  std::string SaveAndLoad() {
    const ShowProject& model = Model();
    ShowProject loaded;
    std::string status;
    if (!ProjectStateCodec::Deserialize(ProjectStateCodec::Serialize(model), loaded, status)) {
      return "the saved model does not load: " + status;
    }
    if (loaded.release4_mailboxes.size() != model.release4_mailboxes.size()) {
      return "a mailbox is lost on save: " + status;
    }
    for (const auto& [peer, mailbox] : model.release4_mailboxes) {
      const Release4PeerMailbox& back = loaded.release4_mailboxes.at(peer);
      if (EncodeRelease4Buffer(back.rows) != EncodeRelease4Buffer(mailbox.rows) ||
          back.appliedCounter != mailbox.appliedCounter) {
        return "the mailbox rows change on save";
      }
    }
    return {};
  }

 private:
  // The peer confirms some values it holds, as it does those an answer told it.
  void Acknowledge(std::vector<SyncTreeNode>& nodes) {
    for (SyncTreeNode& node : nodes) {
      const auto held = show_.find(node.identity);
      if (held != show_.end() && !node.slots[0].IsChange()) {
        for (std::size_t k = 1; k < node.slots.size(); ++k) {
          const std::optional<SyncAtom>& seen = held->second.fields[k - 1];
          if (node.slots[k].IsStated() || !seen || !random_.Chance(20)) continue;
          if (!AcceptsEmptyAtom(FieldTypes(node.kind)[k], SlotPosition::kLeft) &&
              seen->kind == SyncAtomKind::kEmpty) {
            continue;
          }
          node.slots[k] = SyncSlot::Change(*seen);
        }
      }
      Acknowledge(node.children);
    }
  }

  // The peer makes new ids for what it creates, and now and then takes back one it deleted.
  void Rename(std::vector<SyncTreeNode>& nodes) {
    for (SyncTreeNode& node : nodes) {
      const SyncSlot& presence = node.slots[0];
      if (presence.IsChange() && presence.second &&
          presence.second->kind == SyncAtomKind::kObject) {
        const auto reused = std::find_if(gone_.begin(), gone_.end(), [&](const auto& entry) {
          return entry.first == node.kind && show_.count(entry.second) == 0;
        });
        if (reused != gone_.end() && random_.Chance(40)) {
          node.identity = reused->second;
          gone_.erase(reused);
        } else {
          node.identity = Numbered('M', ++created_);
        }
      }
      Rename(node.children);
    }
    SortTree(nodes);
  }

  void RememberDeleted(const std::vector<SyncTreeNode>& nodes) {
    for (const SyncTreeNode& node : nodes) {
      const SyncSlot& presence = node.slots[0];
      if (presence.IsChange() && presence.second && presence.second->kind == SyncAtomKind::kNull) {
        gone_.emplace_back(node.kind, node.identity);
      }
      RememberDeleted(node.children);
    }
  }

  // The peer states one object of its table under another parent of the table: a track to
  // another timecode, an event to another track, a cue to another sequence.
  void Move(std::vector<SyncTreeNode>& change) {
    std::vector<std::pair<SyncTreeNode*, std::size_t>> movable;
    std::vector<SyncTreeNode*> parents;
    const auto collect = [&](const auto& self, std::vector<SyncTreeNode>& nodes) -> void {
      for (SyncTreeNode& node : nodes) {
        parents.push_back(&node);
        for (std::size_t i = 0; i < node.children.size(); ++i) movable.emplace_back(&node, i);
        self(self, node.children);
      }
    };
    collect(collect, change);
    if (movable.empty()) return;
    const auto [from, index] =
        movable[static_cast<std::size_t>(random_.Pick(static_cast<int>(movable.size())))];
    std::vector<SyncTreeNode*> targets;
    for (SyncTreeNode* parent : parents) {
      if (parent->kind == from->kind && parent->identity != from->identity) {
        targets.push_back(parent);
      }
    }
    if (targets.empty()) return;
    SyncTreeNode* to =
        targets[static_cast<std::size_t>(random_.Pick(static_cast<int>(targets.size())))];
    SyncTreeNode moved = std::move(from->children[index]);
    from->children.erase(from->children.begin() + static_cast<std::ptrdiff_t>(index));
    log_ += "move " + moved.identity + " to " + to->identity + "\n";
    to->children.push_back(std::move(moved));
    SortTree(change);
  }

  test::HookHost host_;
  RandomTables random_;
  SyncServerSession session_;
  SyncAppliedHead head_{kPeerId, 0, {}, {}};
  PeerShow show_;
  bool connected_ = false;
  bool named_ = false;
  std::uint64_t generations_ = 0;
  std::uint64_t created_ = 0;
  std::vector<ShowProject> undo_;
  std::vector<ShowProject> redo_;
  std::vector<std::pair<SyncNodeKind, std::string>> gone_;
  std::string log_;
};

TEST(PeerRoundsTest, AfterEveryReplyThePeerHoldsTheModelsPicture) {
  int compared = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    PeerRounds rounds(seed);
    for (int step = 0; step < 40; ++step) {
      if (!rounds.Connected()) {
        if (rounds.Random().Chance(20)) rounds.ResetPeer();
        if (rounds.Random().Chance(30)) rounds.UserEdit();
        rounds.Connect();
        if (::testing::Test::HasFatalFailure()) return;
      }
      const int pick = rounds.Random().Pick(10);
      if (pick < 4) {
        const std::string difference = rounds.Table();
        if (!rounds.Connected()) continue;
        ++compared;
        ASSERT_EQ(difference, "") << "seed " << seed << " step " << step << "\n" << rounds.Log();
      } else if (pick < 7) {
        rounds.UserEdit();
      } else if (pick < 8) {
        rounds.Undo();
      } else if (pick < 9) {
        rounds.Redo();
      } else {
        rounds.Disconnect();
      }
      const std::string stored = rounds.SaveAndLoad();
      ASSERT_EQ(stored, "") << "seed " << seed << " step " << step << "\n" << rounds.Log();
      EXPECT_EQ(test::NextBootstrap(rounds.Model()).status, 0)
          << "seed " << seed << " step " << step << " " << LastSyncWireRefusal() << "\n"
          << rounds.Log();
    }
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace vlt3::reaper
