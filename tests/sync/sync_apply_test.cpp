#include "sync/sync_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "console_peer.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/validation_policies.h"
#include "persistence/project_state_codec.h"
#include "persistence/release4_buffer.h"
#include "reference_apply.h"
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

using test::AnswerContradiction;
using test::ApplyShow;
using test::CollectIds;
using test::ConsolePeer;
using test::FoldAsTheGuardDoes;
using test::GenerationKey;
using test::GuardedEdit;
using test::kPeerId;
using test::RandomTables;
using test::RandomUserEdit;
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

  // Heads no TABLE can carry, handed to the apply directly: a fresh peer's parent is the empty
  // head of that peer, whatever its counter.
  const std::vector<SyncAppliedHead> made = {
      {kPeerId, 0, *head.generationKey, *head.resultKey},
      {other, 0, std::nullopt, std::nullopt},
  };
  for (const SyncAppliedHead& parent : made) {
    const SyncBufferApplyResult result = ApplySyncBuffer(
        ApplyShow(), parent, SyncRequest{kPeerId, 1, GenerationKey('b')}, {}, random_);
    EXPECT_EQ(result.status, SyncApplyStatus::kRefused) << parent.peerId;
    EXPECT_EQ(result.reasonCode, kLineageRefusal) << parent.peerId;
  }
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

// Two objects under one id leave the model's identities unreadable: a peer's table would be
// applied to whichever of them a lookup finds first.
TEST_F(ApplyTest, AModelWithADuplicatedIdAppliesNothing) {
  ShowProject show = ApplyShow();
  FindCue(show, "cue-2")->id = "cue-1";
  const Round round = RunTable(
      show, TableBody({}, SequenceRows(Row(K::kCue, "cue-1", {{"name", "Cue 1|Q"}}))), random_);
  EXPECT_EQ(round.result.status, SyncApplyStatus::kRefused);
  EXPECT_EQ(round.result.reasonCode, kIdentityIndexRefusal);
  EXPECT_FALSE(round.result.candidate.has_value());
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

  // An older file's cue-y shares 0.001 with cue-x; once cue-y moves away the rotation is parked
  // on 0.001, which the model refuses. No cue may end up on a number nobody asked for.
  ShowProject shared = ApplyShow();
  std::vector<Cue>& cues = shared.sequences[0].cues;
  cues.insert(cues.begin(),
              {test::MakeCue("cue-x", 0.001, "X"), test::MakeCue("cue-y", 0.0012, "Y")});
  const ShowProject refused =
      Apply(shared, SequenceRows(Row(K::kCue, "cue-1", {{"cueNumber", "1|2"}}) +
                                 Row(K::kCue, "cue-2", {{"cueNumber", "2|3"}}) +
                                 Row(K::kCue, "cue-3", {{"cueNumber", "3|1"}}) +
                                 Row(K::kCue, "cue-y", {{"cueNumber", "0.001|9"}})));
  EXPECT_EQ(CueNumber(refused, "cue-y"), 9);
  EXPECT_EQ(CueNumber(refused, "cue-x"), 0.001);
  const struct {
    const char* id;
    double before;
    double wanted;
  } rotation[] = {{"cue-1", 1, 2}, {"cue-2", 2, 3}, {"cue-3", 3, 1}};
  std::set<double> numbers;
  for (const auto& cue : rotation) {
    const double number = CueNumber(refused, cue.id);
    EXPECT_TRUE(number == cue.before || number == cue.wanted) << cue.id << " on " << number;
    numbers.insert(number);
  }
  EXPECT_EQ(numbers.size(), 3u);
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

// Each field of an object the model already holds is read back as what the peer saw, so a
// change is taken only where the peer's premise stands; a field read as another one would
// leave the peer's edit out of the model.
TEST_F(ApplyTest, ChangesToHeldObjectsAreTakenFieldByField) {
  const std::string track = Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {});
  struct Case {
    const char* what;
    std::string rows;
    std::function<std::string(const ShowProject&)> read;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"timecode name", Row(K::kTimecode, "tc-a", {{"name", "Song|Intro"}}),
       [](const ShowProject& m) { return FindTimecode(m, "tc-a")->name; }, "Intro"},
      {"timecode offset", Row(K::kTimecode, "tc-a", {{"offset", "0|1.5"}}),
       [](const ShowProject& m) {
         return CanonicalNumber(FindTimecode(m, "tc-a")->offsetSeconds, 2);
       },
       "1.5"},
      {"track sequence",
       Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {{"sequenceId", "seq-a|seq-b"}}),
       [](const ShowProject& m) {
         return FindTrack(m, "tr-a")->name + "|" + FindTrack(m, "tr-a")->sequenceId;
       },
       "Lights|seq-b"},
      {"track name",
       Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {{"name", "Lights|Front"}}),
       [](const ShowProject& m) { return FindTrack(m, "tr-a")->name; }, "Front"},
      {"event position", track + Row(K::kEvent, "ev-a", {{"position", "1|4"}}),
       [](const ShowProject& m) {
         return CanonicalNumber(FindEvent(m, "ev-a")->positionSeconds, 2);
       },
       "4"},
      {"event token", track + Row(K::kEvent, "ev-a", {{"token", "Go|Off"}}),
       [](const ShowProject& m) { return FindEvent(m, "ev-a")->token; }, "Off"},
      {"event cue", track + Row(K::kEvent, "ev-a", {{"cueId", "cue-1|cue-2"}}),
       [](const ShowProject& m) { return FindEvent(m, "ev-a")->cueId; }, "cue-2"},
      {"event fade override", track + Row(K::kEvent, "ev-a", {{"fadeOverwrite", "-1|0.5"}}),
       [](const ShowProject& m) { return CanonicalNumber(FindEvent(m, "ev-a")->fadeOverwrite, 2); },
       "0.5"},
      {"sequence name", Row(K::kSequence, "seq-a", {{"name", "Main|Show"}}),
       [](const ShowProject& m) { return FindSequence(m, "seq-a")->name; }, "Show"},
      {"cue fade", SequenceRows(Row(K::kCue, "cue-1", {{"fade", "~e|1.5"}})),
       [](const ShowProject& m) { return CanonicalNumber(FindCue(m, "cue-1")->fade, 2); }, "1.5"},
      {"cue fade out", SequenceRows(Row(K::kCue, "cue-1", {{"fadeOut", "~e|1.5"}})),
       [](const ShowProject& m) { return CanonicalNumber(FindCue(m, "cue-1")->fadeOut, 2); },
       "1.5"},
      {"cue delay", SequenceRows(Row(K::kCue, "cue-1", {{"delay", "~e|1.5"}})),
       [](const ShowProject& m) { return CanonicalNumber(FindCue(m, "cue-1")->delay, 2); }, "1.5"},
      {"cue delay out", SequenceRows(Row(K::kCue, "cue-1", {{"delayOut", "~e|1.5"}})),
       [](const ShowProject& m) { return CanonicalNumber(FindCue(m, "cue-1")->delayOut, 2); },
       "1.5"},
      {"cue follow time",
       SequenceRows(Row(K::kCue, "cue-1", {{"trigger", "0|2"}, {"followTime", "0|2"}})),
       [](const ShowProject& m) { return CanonicalNumber(FindCue(m, "cue-1")->followTime, 2); },
       "2"},
      {"cue command", SequenceRows(Row(K::kCue, "cue-1", {{"command", "~e|Go+"}})),
       [](const ShowProject& m) { return FindCue(m, "cue-1")->command; }, "Go+"},
      {"cue notes", SequenceRows(Row(K::kCue, "cue-1", {{"notes", "~e|Warm"}})),
       [](const ShowProject& m) { return FindCue(m, "cue-1")->notes; }, "Warm"},
      {"cue command and notes",
       SequenceRows(Row(K::kCue, "cue-1", {{"command", "~e|Go+"}, {"notes", "~e|Warm"}})),
       [](const ShowProject& m) {
         return FindCue(m, "cue-1")->command + "|" + FindCue(m, "cue-1")->notes;
       },
       "Go+|Warm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.read(Apply(ApplyShow(), c.rows)), c.expected) << c.what;
  }
}

// A cue made for an event goes when the peer takes the event away from it, as when the user does.
TEST_F(ApplyTest, ACueMadeForAnEventGoesWhenThePeerTakesTheEventAway) {
  const std::string track = Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {});
  struct Case {
    const char* what;
    std::string cells;
  };
  const std::vector<Case> cases = {
      {"event deleted", Row(K::kEvent, "ev-a", {{"", "object|~n"}})},
      {"event on another cue", Row(K::kEvent, "ev-a", {{"cueId", "cue-1|cue-2"}})},
      {"event on no cue", Row(K::kEvent, "ev-a", {{"cueId", "cue-1|~e"}})},
  };
  for (const Case& c : cases) {
    ShowProject show = ApplyShow();
    FindCue(show, "cue-1")->madeForEventId = "ev-a";
    const ShowProject model = Apply(show, track + c.cells);
    EXPECT_EQ(FindCue(model, "cue-1"), nullptr) << c.what;
    EXPECT_NE(FindCue(model, "cue-2"), nullptr) << c.what;
  }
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
      {std::string(21, 'a') + "_", false},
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

// Every kind the peer can create, made under the peer's ids and filled from its cells, and the
// show still stores and reads back.
TEST_F(ApplyTest, PeerBuildsANewTimecodeOnANewSequence) {
  const std::string sequence = test::kKeyBase + "-1";
  const std::string cue = test::kKeyBase + "-2";
  const std::string timecode = test::kKeyBase + "-3";
  const std::string track = test::kKeyBase + "-4";
  const std::string event = test::kKeyBase + "-5";
  const std::string rows =
      Row(K::kSequence, sequence, {{"", "~n|object"}, {"name", "~e|Peer Seq"}}) +
      Row(K::kCue, cue, {{"", "~n|object"}, {"cueNumber", "~e|1"}, {"name", "~e|Peer Cue"}}) +
      Row(K::kTimecode, timecode,
          {{"", "~n|object"}, {"name", "~e|Peer TC"}, {"offset", "~e|10"}}) +
      Row(K::kTrack, track,
          {{"", "~n|object"}, {"name", "~e|Peer Track"}, {"sequenceId", "~e|" + sequence}}) +
      Row(K::kEvent, event,
          {{"", "~n|object"}, {"position", "~e|12"}, {"token", "~e|Go"}, {"cueId", "~e|" + cue}});
  const Round round = RunTable(ApplyShow(), TableBody({}, rows), random_);
  ASSERT_EQ(round.result.status, SyncApplyStatus::kApplied) << round.result.reasonCode;
  EXPECT_FALSE(round.result.bootstrapRequired);
  const ShowProject& model = *round.result.candidate;
  ASSERT_NE(FindSequence(model, sequence), nullptr);
  EXPECT_EQ(FindSequence(model, sequence)->name, "Peer Seq");
  ASSERT_NE(FindCue(model, cue), nullptr);
  EXPECT_EQ(FindCue(model, cue)->name, "Peer Cue");
  ASSERT_NE(FindTimecode(model, timecode), nullptr);
  EXPECT_EQ(FindTimecode(model, timecode)->name, "Peer TC");
  EXPECT_EQ(FindTimecode(model, timecode)->offsetSeconds, 10);
  ASSERT_NE(FindTrack(model, track), nullptr);
  EXPECT_EQ(FindTrack(model, track)->sequenceId, sequence);
  ASSERT_NE(FindEvent(model, event), nullptr);
  EXPECT_EQ(FindEvent(model, event)->positionSeconds, 12);
  EXPECT_EQ(FindEvent(model, event)->token, "Go");
  EXPECT_EQ(FindEvent(model, event)->cueId, cue);
  EXPECT_EQ(AnswerContradiction(round.reply.answerSection, model), "");

  ShowProject stored;
  std::string status;
  EXPECT_TRUE(ProjectStateCodec::Deserialize(ProjectStateCodec::Serialize(model), stored, status))
      << status;
  EXPECT_NE(FindEvent(stored, event), nullptr);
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
  Cue hidden;
  hidden.id = "cue-9";
  hidden.number = 9;
  hidden.name = "Hidden";
  FindSequence(show, "seq-b")->cues.push_back(hidden);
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
      // The model holds these where no track shows them, so the projection has neither.
      {"event moved from a track showing no events",
       tracks + Row(K::kEvent, "ev-b", {{"token", "Go|Off"}}), "ev-b"},
      {"cue moved from a sequence no track shows",
       SequenceRows(Row(K::kCue, "cue-9", {{"name", "Hidden|X"}})), "cue-9"},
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
    EXPECT_EQ(FindEvent(model, "ev-b")->token, "Go") << c.what;
    EXPECT_EQ(FindCue(model, "cue-9")->name, "Hidden") << c.what;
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

// A peer deletes cues and events as the user does; timecodes and sequences it cannot delete.
TEST_F(ApplyTest, PeerDeletesCuesAndEventsButNoTimecodeOrSequence) {
  struct Case {
    const char* what;
    std::string rows;
    std::function<bool(const ShowProject&)> held;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"cue", SequenceRows(Row(K::kCue, "cue-1", {{"", "object|~n"}})),
       [](const ShowProject& m) { return FindCue(m, "cue-1") != nullptr; }, false},
      {"event",
       Row(K::kTimecode, "tc-a", {}) + Row(K::kTrack, "tr-a", {}) +
           Row(K::kEvent, "ev-a", {{"", "object|~n"}}),
       [](const ShowProject& m) { return FindEvent(m, "ev-a") != nullptr; }, false},
      {"sequence", Row(K::kSequence, "seq-b", {{"", "object|~n"}}),
       [](const ShowProject& m) { return FindSequence(m, "seq-b") != nullptr; }, true},
      {"timecode", Row(K::kTimecode, "tc-a", {{"", "object|~n"}}),
       [](const ShowProject& m) { return FindTimecode(m, "tc-a") != nullptr; }, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.held(Apply(ApplyShow(), c.rows)), c.kept) << c.what;
  }
  // The event on the deleted cue waits for a cue of its number.
  const ShowProject model =
      Apply(ApplyShow(), SequenceRows(Row(K::kCue, "cue-1", {{"", "object|~n"}})));
  const Event* event = FindEvent(model, "ev-a");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->cueId, "");
  ASSERT_TRUE(event->cue_target_hint.has_value());
  EXPECT_EQ(event->cue_target_hint->sequenceId, "seq-a");
  EXPECT_EQ(event->cue_target_hint->cueNumber, 1);
}

// Random peer tables on a show the user changed since the peer's BOOTSTRAP. Whatever the peer
// sends, the apply leaves the given model alone, the candidate sound, the REPLY and the next
// BOOTSTRAP sendable, and the same table sent again changes nothing.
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

// The apply show crowded: forty events on the bound track, some locked, one time range locked and
// two attached native regions that overlap, so that deletions share a track and moves land in and
// out of regions.
ShowProject CrowdedShow() {
  ShowProject show = ApplyShow();
  Timecode& timecode = show.timecodes[0];
  timecode.offsetSeconds = 5;
  TimeRange& open = timecode.ranges.emplace_back();
  open.id = "range-open";
  open.durationSeconds = 10;
  TimeRange& locked = timecode.ranges.emplace_back();
  locked.id = "range-locked";
  locked.startSeconds = 20;
  locked.durationSeconds = 5;
  locked.state = EntityState::kLocked;
  for (const auto& [id, start, end] :
       {std::tuple{"mr-1", 6.0, 16.0}, std::tuple{"mr-2", 12.0, 40.0}}) {
    NativeMarkerRegion& region = show.native_marker_regions.emplace_back();
    region.id = id;
    region.guid = std::string("{") + id + "}";
    region.kind = NativeMarkerRegionKind::kRegion;
    region.startSeconds = start;
    region.endSeconds = end;
    timecode.markerRegionMemberships.push_back({id});
  }
  std::vector<Event>& events = timecode.tracks[0].events;
  for (int n = 0; n < 40; ++n) {
    Event event = test::MakeEvent("ev-" + std::to_string(100 + n), n * 0.75, n % 3 ? "Go" : "Goto",
                                  "cue-" + std::to_string(1 + n % 3));
    if (n % 11 == 5) event.state = EntityState::kLocked;
    events.push_back(event);
  }
  RefreshEventNativeRegionMemberships(show);
  return show;
}

// Deletions of one track go together and moves resolve regions once per apply: on random tables,
// the model, the answer and every refusal are those of the apply that took them one at a time.
TEST(ApplyBatchTest, RandomTablesApplyAsOneAtATime) {
  struct Start {
    const char* what;
    ShowProject show;
    std::string peer;
  };
  ShowProject synced = test::SyncShow();
  FindEvent(synced, "ev-2")->cueId.clear();
  const std::vector<Start> starts = {{"apply show", ApplyShow(), kPeerId},
                                     {"crowded show", CrowdedShow(), kPeerId},
                                     {"show with a mailbox", synced, test::kShowPeer}};
  int applied = 0;
  for (const Start& start : starts) {
    TableHead head;
    head.peer = start.peer;
    const auto mailbox = start.show.release4_mailboxes.find(start.peer);
    if (mailbox != start.show.release4_mailboxes.end()) {
      head.parentCounter = mailbox->second.appliedCounter;
      head.parentGeneration = mailbox->second.generationKey;
      head.parentResult = mailbox->second.resultKey;
      head.counter = mailbox->second.appliedCounter + 1;
    }
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
      RandomTables random(seed);
      const std::optional<RandomTable> table =
          MakeRandomTable(random, BuildFullProjection(start.show), head);
      if (!table) continue;
      const SyncWireResult wire = DecodeSyncWire(SyncSender::kPeer, table->body);
      std::uint64_t batchedKeys = 0;
      std::uint64_t referenceKeys = 0;
      const SyncBufferApplyResult batched =
          ApplySyncBuffer(start.show, *wire.tableParentHead, *wire.tableRequest, wire.changeSection,
                          test::CountingRandom(&batchedKeys));
      const SyncBufferApplyResult reference =
          test::ReferenceApplySyncBuffer(start.show, *wire.tableParentHead, *wire.tableRequest,
                                         wire.changeSection, test::CountingRandom(&referenceKeys));
      const std::string where =
          std::string(start.what) + " seed " + std::to_string(seed) + "\n" + table->rows;
      ASSERT_EQ(batched.status, reference.status) << where;
      EXPECT_EQ(batched.reasonCode, reference.reasonCode) << where;
      EXPECT_EQ(batched.detail, reference.detail) << where;
      EXPECT_EQ(batched.appliedHead, reference.appliedHead) << where;
      EXPECT_EQ(batched.answerTree, reference.answerTree) << where;
      EXPECT_EQ(batched.bootstrapRequired, reference.bootstrapRequired) << where;
      EXPECT_EQ(batched.showChanged, reference.showChanged) << where;
      EXPECT_EQ(batched.projectionChanged, reference.projectionChanged) << where;
      ASSERT_EQ(batched.candidate.has_value(), reference.candidate.has_value()) << where;
      if (!batched.candidate) continue;
      ++applied;
      EXPECT_EQ(ProjectStateCodec::Serialize(*batched.candidate),
                ProjectStateCodec::Serialize(*reference.candidate))
          << where;
      EXPECT_TRUE(vlt3::test::CheckModelInvariants(*batched.candidate)) << where;
    }
  }
  EXPECT_GT(applied, 450);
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

// The server's side over one project, driven as the server and the main window drive it.
class PeerRounds {
 public:
  explicit PeerRounds(std::uint32_t seed)
      : random_(seed),
        session_(Hooks()),
        peer_(
            random_, session_, [this] { return Model(); }, log_) {
    host_.projects[1] = ApplyShow();
    peer_.beforeCommit = [this] {
      committedFrom_ = Model();
      undoPoints_ = host_.undoPoints;
    };
    peer_.afterCommit = [this] {
      if (host_.undoPoints != undoPoints_) {
        // The apply is an undo point of its own: the user may take it back.
        undo_.push_back(committedFrom_);
        redo_.clear();
      }
    };
  }

  ShowProject& Model() { return host_.projects[1]; }
  RandomTables& Random() { return random_; }
  bool Connected() const { return peer_.Connected(); }
  const std::string& Log() const { return log_; }

  SyncServerHooks Hooks() { return host_.Hooks(); }

  void Connect() { peer_.Connect(); }
  void Disconnect() { peer_.Disconnect(); }
  std::string Table() { return peer_.Table(); }
  void ResetPeer() { peer_.ResetPeer(Hooks()); }

  // A user edit, bracketed as the product guard brackets it.
  void Edit(const ShowProject& after, const char* what) {
    log_ += std::string(what) + "\n";
    GuardedEdit edit = FoldAsTheGuardDoes(session_, 1, Model(), after);
    Model() = std::move(edit.model);
    if (edit.endsSession && peer_.Connected()) peer_.EndedByTheGuard();
  }

  void UserEdit() {
    std::optional<ShowProject> after = RandomUserEdit(random_, Model(), created_);
    if (!after) return;
    undo_.push_back(Model());
    redo_.clear();
    Edit(*after, "edit");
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
  test::HookHost host_;
  RandomTables random_;
  SyncServerSession session_;
  std::string log_;
  ConsolePeer peer_;
  ShowProject committedFrom_;
  int undoPoints_ = 0;
  std::uint64_t created_ = 0;
  std::vector<ShowProject> undo_;
  std::vector<ShowProject> redo_;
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
