#include "sync/sync_fold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "model/model_lookups.h"
#include "persistence/release4_buffer.h"
#include "sync/model_projection.h"
#include "sync/sync_apply.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_tree.h"
#include "sync/wire_text.h"
#include "sync_show_fixture.h"
#include "sync_test_doubles.h"

namespace vlt3::reaper {
namespace {

using test::kPeerId;

ShowProject WithMailbox() {
  ShowProject show = test::ApplyShow();
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 2;
  mailbox.generationKey = test::GenerationKey('g');
  mailbox.resultKey = std::string(22, 'r');
  show.release4_mailboxes[kPeerId] = mailbox;
  return show;
}

const Release4BufferRow* FindRow(const ShowProject& show, const std::string& identity) {
  for (const Release4BufferRow& row : show.release4_mailboxes.at(kPeerId).rows) {
    if (row.identity == identity) return &row;
  }
  return nullptr;
}

ShowProject Renamed(const ShowProject& show, const std::string& name) {
  ShowProject edited = show;
  FindCue(edited, "cue-1")->name = name;
  return edited;
}

// Renamed back, the cell still says what stands: the value before may already have reached the
// peer in an answer, and answers carry only two-sided cells.
TEST(SyncFoldTest, RenamesFoldOntoWhatThePeerWasLastTold) {
  ShowProject current = WithMailbox();
  const struct {
    const char* name;
    const char* first;
    const char* second;
  } steps[] = {{"B", "Cue 1", "B"}, {"C", "Cue 1", "C"}, {"Cue 1", "C", "Cue 1"}};
  for (const auto& step : steps) {
    const ShowProject after = Renamed(current, step.name);
    const SyncFoldResult folded = FoldActiveProductChange(current, kPeerId, false, current, after);
    EXPECT_FALSE(folded.projectionChanged);
    const Release4BufferRow* row = FindRow(folded.model, "cue-1");
    ASSERT_NE(row, nullptr) << step.name;
    EXPECT_EQ(row->cells.at("name").value, step.first) << step.name;
    EXPECT_EQ(row->cells.at("name").rightSide, std::optional<std::string>(step.second))
        << step.name;
    EXPECT_NE(FindRow(folded.model, "seq-a"), nullptr) << "the path to the cue is kept";
    current = folded.model;
  }
  EXPECT_EQ(current.release4_mailboxes.at(kPeerId).appliedCounter, 2u);
}

// The peer's next TABLE (rows in change form) applied on its mailbox head; the model committed.
std::vector<SyncTreeNode> ApplyNextTable(ShowProject& model, const std::string& rows) {
  std::vector<SyncTreeNode> change;
  EXPECT_TRUE(ParseTree(rows, TreeMode::kChange, change)) << LastSyncWireRefusal();
  const Release4PeerMailbox& mailbox = model.release4_mailboxes.at(kPeerId);
  std::uint64_t random = 0;
  const SyncBufferApplyResult applied = ApplySyncBuffer(
      model, MailboxHead(kPeerId, mailbox),
      SyncRequest{kPeerId, mailbox.appliedCounter + 1,
                  test::GenerationKey(static_cast<char>('a' + mailbox.appliedCounter))},
      change, test::CountingRandom(&random));
  EXPECT_EQ(applied.status, SyncApplyStatus::kApplied) << applied.reasonCode;
  if (applied.candidate) model = *applied.candidate;
  return applied.answerTree;
}

const SyncSlot* AnswerCell(const std::vector<SyncTreeNode>& answer, const std::string& identity,
                           SyncNodeKind kind, const char* field) {
  FlatTree flat;
  FlattenTree(answer, {}, flat);
  const auto found = flat.find(identity);
  if (found == flat.end()) return nullptr;
  return &found->second.node->slots[FieldSlot(kind, field)];
}

// A local edit back to a value the peer held before an answer told it otherwise: the next
// answer must still tell the peer what stands, or it keeps the value it was told last.
TEST(SyncFoldTest, AnEditBackAfterAnAnswerStillReachesThePeer) {
  using K = SyncNodeKind;
  const std::string cueRows = test::Row(K::kSequence, "seq-a", {});
  const struct {
    const char* what;
    std::string firstTable;
    void (*firstEdit)(ShowProject&);
    void (*secondEdit)(ShowProject&);
    std::string identity;
    K kind;
    const char* field;
    const char* stands;
  } cases[] = {
      {"cue renamed and renamed back", "",
       [](ShowProject& show) { FindCue(show, "cue-1")->name = "Intro"; },
       [](ShowProject& show) { FindCue(show, "cue-1")->name = "Cue 1"; }, "cue-1", K::kCue, "name",
       "Cue 1"},
      {"event moved and moved back", "",
       [](ShowProject& show) { FindEvent(show, "ev-a")->positionSeconds = 7; },
       [](ShowProject& show) { FindEvent(show, "ev-a")->positionSeconds = 1; }, "ev-a", K::kEvent,
       "position", "1"},
      {"the peer's stale rename made locally afterwards",
       cueRows + test::Row(K::kCue, "cue-1", {{"name", "Old|Wanted"}}), nullptr,
       [](ShowProject& show) { FindCue(show, "cue-1")->name = "Old"; }, "cue-1", K::kCue, "name",
       "Old"},
  };
  for (const auto& c : cases) {
    ShowProject model = WithMailbox();
    if (c.firstEdit) {
      ShowProject after = model;
      c.firstEdit(after);
      model = FoldActiveProductChange(model, kPeerId, false, model, after).model;
    }
    // The answer tells the peer the value that stands now.
    ApplyNextTable(model, c.firstTable);
    ShowProject after = model;
    c.secondEdit(after);
    const SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, after);
    EXPECT_FALSE(folded.projectionChanged) << c.what;
    model = folded.model;
    const std::vector<SyncTreeNode> answer = ApplyNextTable(model, "");
    const SyncSlot* cell = AnswerCell(answer, c.identity, c.kind, c.field);
    if (cell == nullptr || !cell->second) {
      ADD_FAILURE() << c.what << ": the answer does not say what stands";
      continue;
    }
    EXPECT_EQ(*cell->second, SyncAtom::Value(c.stands)) << c.what;
  }
}

// The peer's rename is taken; the user renames the cue while no peer is on (nothing folds
// that) and, once the peer is back on the new name, renames it back with the peer on.
TEST(SyncFoldTest, AnEditFoldedOntoAValueTheModelLeftUnfoldedReachesThePeer) {
  using K = SyncNodeKind;
  ShowProject model = WithMailbox();
  ApplyNextTable(model, test::Row(K::kSequence, "seq-a", {}) +
                            test::Row(K::kCue, "cue-1", {{"name", "Cue 1|Peer"}}));
  FindCue(model, "cue-1")->name = "Offline";
  const ShowProject after = Renamed(model, "Peer");
  model = FoldActiveProductChange(model, kPeerId, false, model, after).model;
  const std::vector<SyncTreeNode> answer = ApplyNextTable(model, "");
  const SyncSlot* cell = AnswerCell(answer, "cue-1", K::kCue, "name");
  ASSERT_TRUE(cell != nullptr && cell->second.has_value());
  EXPECT_EQ(*cell->second, SyncAtom::Value("Peer"));
}

// An object the user creates while the peer is on reaches it with its values, not as a bare
// presence the peer could not fill in.
TEST(SyncFoldTest, ACreatedObjectReachesThePeerWithItsValues) {
  using K = SyncNodeKind;
  const std::string eventId = test::kKeyBase + "-1";
  const std::string cueId = test::kKeyBase + "-2";
  const struct {
    const char* what;
    std::function<void(ShowProject&)> create;
    std::string identity;
    K kind;
    std::vector<std::pair<const char*, const char*>> values;
  } cases[] = {
      {"event",
       [&](ShowProject& show) {
         show.timecodes[0].tracks[0].events.push_back(test::MakeEvent(eventId, 4, "Goto", "cue-2"));
       },
       eventId,
       K::kEvent,
       {{"position", "4"}, {"token", "Goto"}, {"cueId", "cue-2"}}},
      {"cue",
       [&](ShowProject& show) {
         show.sequences[0].cues.push_back(test::MakeCue(cueId, 9, "Finale"));
       },
       cueId,
       K::kCue,
       {{"cueNumber", "9"}, {"name", "Finale"}, {"trigger", "0"}}},
  };
  for (const auto& c : cases) {
    ShowProject model = WithMailbox();
    ShowProject after = model;
    c.create(after);
    const SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, after);
    EXPECT_FALSE(folded.projectionChanged) << c.what;
    model = folded.model;
    std::string reason;
    EXPECT_TRUE(ValidateRelease4Mailbox(kPeerId, model.release4_mailboxes.at(kPeerId), reason))
        << c.what << ": " << reason;
    EXPECT_EQ(test::NextBootstrap(model).status, 0) << c.what << ": " << LastSyncWireRefusal();
    const std::vector<SyncTreeNode> answer = ApplyNextTable(model, "");
    FlatTree flat;
    FlattenTree(answer, {}, flat);
    const auto node = flat.find(c.identity);
    ASSERT_NE(node, flat.end()) << c.what;
    EXPECT_EQ(node->second.node->slots[0], SyncSlot::Change(SyncAtom::Of(SyncAtomKind::kNull),
                                                            SyncAtom::Of(SyncAtomKind::kObject)))
        << c.what;
    for (const auto& [field, value] : c.values) {
      const SyncSlot& cell = node->second.node->slots[FieldSlot(c.kind, field)];
      EXPECT_EQ(cell.second, std::optional<SyncAtom>(SyncAtom::Value(value)))
          << c.what << " " << field;
    }
  }
}

TEST(SyncFoldTest, DeletionReportOnlyAndUnchangedProjection) {
  const ShowProject current = WithMailbox();
  ShowProject deleted = current;
  deleted.timecodes[0].tracks[0].events.clear();
  const SyncFoldResult folded = FoldActiveProductChange(current, kPeerId, false, current, deleted);
  const Release4BufferRow* row = FindRow(folded.model, "ev-a");
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->presence.has_value());
  EXPECT_EQ(row->presence->value, "object");
  EXPECT_EQ(row->presence->rightSide, std::optional<std::string>("~n"));

  const SyncFoldResult reported = FoldActiveProductChange(current, kPeerId, true, current, deleted);
  EXPECT_TRUE(reported.projectionChanged);
  EXPECT_TRUE(reported.model.release4_mailboxes.at(kPeerId).rows.empty());

  ShowProject frameRate = current;
  frameRate.timecodes[0].frameRate = 25;
  const SyncFoldResult same = FoldActiveProductChange(current, kPeerId, true, current, frameRate);
  EXPECT_FALSE(same.projectionChanged);
  EXPECT_FALSE(
      FoldActiveProductChange(current, std::nullopt, false, current, deleted).projectionChanged);
  // A peer whose mailbox is gone (an undo took its first table away) finds none made for it.
  ShowProject forgotten = current;
  forgotten.release4_mailboxes.clear();
  const SyncFoldResult none = FoldActiveProductChange(forgotten, kPeerId, false, current, deleted);
  EXPECT_FALSE(none.projectionChanged);
  EXPECT_TRUE(none.model.release4_mailboxes.empty());
  EXPECT_TRUE(none.model.timecodes[0].tracks[0].events.empty());
}

// The edit's models may carry an older state (an undo brings one back): the peer's mailbox and the
// project's id are the current model's, or the peer's head and the project identity go back too.
TEST(SyncFoldTest, TheCurrentMailboxesAndProjectIdStand) {
  ShowProject current = WithMailbox();
  current.project_id = "project-now";
  ShowProject before = current;
  before.project_id = "project-then";
  before.release4_mailboxes[kPeerId].appliedCounter = 1;
  const ShowProject after = Renamed(before, "Other");
  for (const std::optional<std::string>& peer :
       {std::optional<std::string>(kPeerId), std::optional<std::string>()}) {
    for (const bool reportOnly : {false, true}) {
      const SyncFoldResult folded =
          FoldActiveProductChange(current, peer, reportOnly, before, after);
      EXPECT_EQ(folded.model.project_id, "project-now") << peer.has_value() << reportOnly;
      EXPECT_EQ(folded.model.release4_mailboxes.at(kPeerId).appliedCounter, 2u)
          << peer.has_value() << reportOnly;
      EXPECT_EQ(FindCue(folded.model, "cue-1")->name, "Other");
    }
  }
}

// The difference leaves out a removed timecode (and all below it), and an object the user moved
// under another parent keeps its identity and shows no change. No answer tells
// the peer of such an edit, so the fold must say so: the guard then ends the session and the
// peer reads the model afresh, instead of editing objects it still believes in.
TEST(SyncFoldTest, EditsNoAnswerCanCarryEndTheSession) {
  const ShowProject current = WithMailbox();
  const struct {
    const char* what;
    void (*edit)(ShowProject&);
    bool ends;
  } cases[] = {
      {"timecode deleted", [](ShowProject& show) { show.timecodes.clear(); }, true},
      {"track moved to a new timecode keeping its id",
       [](ShowProject& show) {
         Timecode second;
         second.id = "tc-b";
         second.tracks.push_back(show.timecodes[0].tracks.back());
         show.timecodes[0].tracks.pop_back();
         show.timecodes.push_back(second);
       },
       true},
      {"event moved keeping its id",
       [](ShowProject& show) {
         TimecodeTrack more;
         more.id = "tr-c";
         more.sequenceId = "seq-a";
         more.events = std::move(show.timecodes[0].tracks[0].events);
         show.timecodes[0].tracks[0].events.clear();
         show.timecodes[0].tracks.push_back(more);
       },
       true},
      {"event deleted", [](ShowProject& show) { show.timecodes[0].tracks[0].events.clear(); },
       false},
      // A sequence no track shows any more leaves the projection as the tracks say.
      {"sequence unbound and deleted",
       [](ShowProject& show) {
         show.sequences.erase(show.sequences.begin());
         show.timecodes[0].tracks[0].sequenceId.clear();
         show.timecodes[0].tracks[0].events.clear();
       },
       false},
      {"cue renamed", [](ShowProject& show) { FindCue(show, "cue-2")->name = "Other"; }, false},
  };
  for (const auto& c : cases) {
    ShowProject after = current;
    c.edit(after);
    const SyncFoldResult folded = FoldActiveProductChange(current, kPeerId, false, current, after);
    EXPECT_EQ(folded.projectionChanged, c.ends) << c.what;
    EXPECT_EQ(test::NextBootstrap(folded.model).status, 0)
        << c.what << ": " << LastSyncWireRefusal();
  }
}

// A track unbound and then bound to another sequence, both before the peer hears of either:
// the peer saw the track's events with their cues, and the second fold sees them come back as
// new, without the cue they lost. No answer can tell the peer that a value it may still hold is
// now empty, so the session ends and the peer reads a fresh BOOTSTRAP.
TEST(SyncFoldTest, EventsBackUnderATrackThePeerLastSawBoundEndTheSession) {
  ShowProject model = WithMailbox();
  ShowProject unbound = model;
  TimecodeTrack& track = unbound.timecodes[0].tracks[0];
  track.sequenceId.clear();
  for (Event& event : track.events) event.cueId.clear();
  SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, unbound);
  EXPECT_FALSE(folded.projectionChanged);  // the peer drops the events of an unbound track itself
  model = folded.model;

  ShowProject rebound = model;
  rebound.timecodes[0].tracks[0].sequenceId = "seq-b";
  folded = FoldActiveProductChange(model, kPeerId, false, model, rebound);
  EXPECT_TRUE(folded.projectionChanged);

  // Bound straight to another sequence, the events stay in view and the answer carries the cue
  // each one lost.
  model = WithMailbox();
  ShowProject moved = model;
  moved.timecodes[0].tracks[0].sequenceId = "seq-b";
  for (Event& event : moved.timecodes[0].tracks[0].events) event.cueId.clear();
  EXPECT_FALSE(FoldActiveProductChange(model, kPeerId, false, model, moved).projectionChanged);
}

// The peer was told tr-a's sequence; folded undos unbind the track, drop the event the peer
// made under it and bind it again, with no event coming back. The peer never hears of the
// unbinding, so it keeps the event the model lost: only a fresh BOOTSTRAP tells it.
TEST(SyncFoldTest, ATrackBoundAgainAfterAFoldedUnbindingEndsTheSession) {
  const struct {
    const char* what;
    const char* sequence;
  } cases[] = {{"the same sequence", "seq-a"}, {"another sequence", "seq-b"}};
  for (const auto& c : cases) {
    ShowProject model = WithMailbox();
    ShowProject unbound = model;
    TimecodeTrack& track = unbound.timecodes[0].tracks[0];
    track.sequenceId.clear();
    track.events.clear();
    SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, unbound);
    EXPECT_FALSE(folded.projectionChanged) << c.what;
    model = folded.model;
    ShowProject rebound = model;
    rebound.timecodes[0].tracks[0].sequenceId = c.sequence;
    folded = FoldActiveProductChange(model, kPeerId, false, model, rebound);
    EXPECT_TRUE(folded.projectionChanged) << c.what;
  }
}

// The peer was told seq-a through tr-a. Untold, tr-a lets go of it, cue-2 goes while no track
// shows the sequence, and tr-b brings it back: the answer tells seq-a as new and never names
// cue-2, which the peer may still hold. Only a fresh BOOTSTRAP tells it.
TEST(SyncFoldTest, ASequenceBackInViewAfterAnUntoldUnbindingEndsTheSession) {
  const auto loseCue2 = [](ShowProject& show) {
    std::erase_if(FindSequence(show, "seq-a")->cues,
                  [](const Cue& cue) { return cue.id == "cue-2"; });
  };
  const struct {
    const char* what;
    std::function<void(ShowProject&)> hide;
  } cases[] = {
      {"unbound", [](ShowProject& show) { FindTrack(show, "tr-a")->sequenceId.clear(); }},
      {"deleted",
       [](ShowProject& show) { show.timecodes[0].tracks.erase(show.timecodes[0].tracks.begin()); }},
      // No event comes back with the sequence: only the sequence says what the peer may hold.
      {"deleted, the track that brings it back empty",
       [](ShowProject& show) {
         show.timecodes[0].tracks.erase(show.timecodes[0].tracks.begin());
         FindTrack(show, "tr-b")->events.clear();
       }},
  };
  for (const auto& c : cases) {
    ShowProject model = WithMailbox();
    ShowProject hidden = model;
    c.hide(hidden);
    for (Event& event : hidden.timecodes[0].tracks[0].events) event.cueId.clear();
    SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, hidden);
    ASSERT_FALSE(folded.projectionChanged) << c.what;
    model = folded.model;
    ShowProject lost = model;
    loseCue2(lost);
    folded = FoldActiveProductChange(model, kPeerId, false, model, lost);
    ASSERT_FALSE(folded.projectionChanged) << c.what;
    model = folded.model;
    ShowProject back = model;
    FindTrack(back, "tr-b")->sequenceId = "seq-a";
    folded = FoldActiveProductChange(model, kPeerId, false, model, back);
    EXPECT_TRUE(folded.projectionChanged) << c.what;
  }
  // Folded, tr-a lets go of seq-b; the model binds it to seq-a while the peer is away, and the
  // peer reads that from a BOOTSTRAP. Unbound once more, tr-a's cell must say the peer holds
  // seq-a, or seq-a coming back without cue-2 leaves cue-2 with the peer.
  {
    ShowProject model = WithMailbox();
    FindTrack(model, "tr-a")->sequenceId = "seq-b";
    FindTrack(model, "tr-b")->events.clear();
    const auto unbind = [](ShowProject show) {
      FindTrack(show, "tr-a")->sequenceId.clear();
      for (Event& event : FindTrack(show, "tr-a")->events) event.cueId.clear();
      return show;
    };
    model = FoldActiveProductChange(model, kPeerId, false, model, unbind(model)).model;
    FindTrack(model, "tr-a")->sequenceId = "seq-a";
    model = FoldActiveProductChange(model, kPeerId, false, model, unbind(model)).model;
    ShowProject lost = model;
    loseCue2(lost);
    model = FoldActiveProductChange(model, kPeerId, false, model, lost).model;
    ShowProject back = model;
    FindTrack(back, "tr-b")->sequenceId = "seq-a";
    EXPECT_TRUE(FoldActiveProductChange(model, kPeerId, false, model, back).projectionChanged)
        << "bound again after a BOOTSTRAP";
  }
  // The peer asked to unbind tr-a on a stale premise; the answer told it seq-a stands. Untold,
  // tr-a moves on to seq-b, cue-2 goes and tr-b brings seq-a back: the cell named seq-a only on
  // its told side, which the rebinding replaced.
  {
    using K = SyncNodeKind;
    ShowProject model = WithMailbox();
    ApplyNextTable(model, test::Row(K::kTimecode, "tc-a", {}) +
                              test::Row(K::kTrack, "tr-a", {{"sequenceId", "~e|seq-b"}}));
    const std::function<void(ShowProject&)> edits[] = {
        [](ShowProject& show) {
          FindTrack(show, "tr-a")->sequenceId = "seq-b";
          for (Event& event : FindTrack(show, "tr-a")->events) event.cueId.clear();
        },
        loseCue2,
        [](ShowProject& show) { FindTrack(show, "tr-b")->sequenceId = "seq-a"; },
    };
    bool ends = false;
    for (const auto& edit : edits) {
      ShowProject after = model;
      edit(after);
      const SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, after);
      ends = ends || folded.projectionChanged;
      model = folded.model;
    }
    EXPECT_TRUE(ends) << "told through an answer";
  }
  // A sequence the peer was never shown comes into view as new, with the session kept.
  ShowProject model = WithMailbox();
  ShowProject bound = model;
  FindTrack(bound, "tr-b")->sequenceId = "seq-b";
  EXPECT_FALSE(FoldActiveProductChange(model, kPeerId, false, model, bound).projectionChanged);
}

// The peer was told ev-a under tr-a. Untold, tr-a lets go of its sequence, and ev-a comes back
// into view under tr-b: the answer tells it as new there, while the peer still holds it under
// tr-a and drops it with that track's events. Only a fresh BOOTSTRAP tells it.
TEST(SyncFoldTest, AnEventBackInViewUnderAnotherTrackAfterAnUntoldUnbindingEndsTheSession) {
  ShowProject model = WithMailbox();
  ShowProject unbound = model;
  FindTrack(unbound, "tr-a")->sequenceId.clear();
  FindEvent(unbound, "ev-a")->cueId.clear();
  SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, unbound);
  ASSERT_FALSE(folded.projectionChanged);
  model = folded.model;

  ShowProject moved = model;
  std::vector<TimecodeTrack>& tracks = moved.timecodes[0].tracks;
  tracks[1].sequenceId = "seq-b";
  tracks[1].events.push_back(tracks[0].events.front());
  tracks[0].events.clear();
  EXPECT_TRUE(FoldActiveProductChange(model, kPeerId, false, model, moved).projectionChanged);

  // An event the user makes meanwhile is new to the peer too: the session stays.
  ShowProject made = model;
  FindTrack(made, "tr-b")->sequenceId = "seq-b";
  FindTrack(made, "tr-b")->events.clear();
  FindTrack(made, "tr-b")->events.push_back(test::MakeEvent("ev-new", 3, "Go", ""));
  EXPECT_FALSE(FoldActiveProductChange(model, kPeerId, false, model, made).projectionChanged);
}

// The peer was told ev-a under tr-a. The user moves it to tr-b, which has no sequence: the peer
// is to hear of a deletion. Before any answer, tr-b is bound and ev-a comes back into view under
// it: the answer would tell it as new there while the peer still holds it under tr-a.
TEST(SyncFoldTest, AnEventBackInViewUnderAnotherTrackBeforeThePeerHeardItGoEndsTheSession) {
  ShowProject model = WithMailbox();
  ShowProject moved = model;
  std::vector<TimecodeTrack>& tracks = moved.timecodes[0].tracks;
  tracks[1].events.push_back(tracks[0].events.front());
  tracks[1].events.back().cueId.clear();
  tracks[0].events.clear();
  SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, moved);
  ASSERT_FALSE(folded.projectionChanged);
  model = folded.model;

  ShowProject bound = model;
  FindTrack(bound, "tr-b")->sequenceId = "seq-b";
  folded = FoldActiveProductChange(model, kPeerId, false, model, bound);
  EXPECT_TRUE(folded.projectionChanged);
  EXPECT_EQ(test::NextBootstrap(folded.model).status, 0) << LastSyncWireRefusal();

  // Bound with only what the peer never held under it, the session stays.
  ShowProject without = model;
  FindTrack(without, "tr-b")->events.clear();
  ShowProject boundWithout = without;
  FindTrack(boundWithout, "tr-b")->sequenceId = "seq-b";
  EXPECT_FALSE(
      FoldActiveProductChange(without, kPeerId, false, without, boundWithout).projectionChanged);
}

// The peer still holds ev-a when folded undos delete it and bring it back without its cue: the
// answer must tell the peer the cue is gone, or the session ends when the fold cannot know what
// the peer holds.
TEST(SyncFoldTest, AnObjectBackWithAnEmptiedValueReachesThePeer) {
  using K = SyncNodeKind;
  const struct {
    const char* what;
    std::string table;
    bool ends;
  } cases[] = {
      {"the cue the last answer told",
       test::Row(K::kTimecode, "tc-a", {}) + test::Row(K::kTrack, "tr-a", {}) +
           test::Row(K::kEvent, "ev-a", {{"cueId", "cue-1|cue-2"}}),
       false},
      {"a cue only a BOOTSTRAP told", "", true},
  };
  for (const auto& c : cases) {
    ShowProject model = WithMailbox();
    ApplyNextTable(model, c.table);
    ShowProject deleted = model;
    deleted.timecodes[0].tracks[0].events.clear();
    SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, deleted);
    ASSERT_FALSE(folded.projectionChanged) << c.what;
    model = folded.model;
    ShowProject back = model;
    back.timecodes[0].tracks[0].events.push_back(test::MakeEvent("ev-a", 3, "Go", ""));
    folded = FoldActiveProductChange(model, kPeerId, false, model, back);
    EXPECT_EQ(folded.projectionChanged, c.ends) << c.what;
    if (folded.projectionChanged) continue;
    model = folded.model;
    const std::vector<SyncTreeNode> answer = ApplyNextTable(model, "");
    const SyncSlot* cell = AnswerCell(answer, "ev-a", K::kEvent, "cueId");
    EXPECT_TRUE(cell != nullptr && cell->IsChange() && cell->second &&
                cell->second->kind == SyncAtomKind::kEmpty)
        << c.what << ": the answer does not say the cue is gone";
  }
}

// A cue's fades emptied locally (no longer authored) project as "~e", which no answer can carry
// as what stands: the mailbox keeps the other cells and every BOOTSTRAP stays sendable.
TEST(SyncFoldTest, EmptiedTimingIsLeftToTheNextBootstrap) {
  ShowProject current = WithMailbox();
  FindCue(current, "cue-1")->fade = 0.5;
  ShowProject after = current;
  Cue& cue = *FindCue(after, "cue-1");
  cue.fade = 0;
  cue.name = "Renamed";
  const SyncFoldResult folded = FoldActiveProductChange(current, kPeerId, false, current, after);
  const Release4BufferRow* row = FindRow(folded.model, "cue-1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->cells.count("fade"), 0u);
  EXPECT_EQ(row->cells.count("fadeOut"), 0u);
  EXPECT_EQ(row->cells.at("name").rightSide, std::optional<std::string>("Renamed"));
  EXPECT_EQ(test::NextBootstrap(folded.model).status, 0) << LastSyncWireRefusal();
}

// The show's peer paused tc-2. Whatever the user changes in or below it, the mailbox keeps the
// bare pause marker, as an answer would: a row below it or a cell on it is a mailbox that can be
// neither stored nor sent. The change it cannot carry is reported, so that the peer is dropped
// and reads it from a fresh BOOTSTRAP instead of never hearing of it.
TEST(SyncFoldTest, PausedTimecodeStaysABarePauseMarker) {
  const ShowProject current = test::SyncShow();
  const struct {
    const char* what;
    void (*edit)(ShowProject&);
    bool reported;
  } cases[] = {
      {"event moved", [](ShowProject& show) { FindEvent(show, "ev-5")->positionSeconds = 6; },
       true},
      {"event deleted", [](ShowProject& show) { show.timecodes[1].tracks[1].events.clear(); },
       true},
      {"track renamed", [](ShowProject& show) { FindTrack(show, "tr-4")->name = "Renamed"; }, true},
      {"timecode renamed", [](ShowProject& show) { FindTimecode(show, "tc-2")->name = "Other"; },
       true},
      // No difference shows a removed timecode, paused or not.
      {"timecode deleted", [](ShowProject& show) { show.timecodes.pop_back(); }, true},
      {"shared sequence's cue renamed",
       [](ShowProject& show) { FindCue(show, "cue-2a")->name = "Renamed"; }, false},
  };
  for (const auto& c : cases) {
    ShowProject after = current;
    c.edit(after);
    const SyncFoldResult folded =
        FoldActiveProductChange(current, test::kShowPeer, false, current, after);
    EXPECT_EQ(folded.projectionChanged, c.reported) << c.what;
    const std::vector<Release4BufferRow>& rows =
        folded.model.release4_mailboxes.at(test::kShowPeer).rows;
    std::string error;
    EXPECT_TRUE(ValidateRelease4Buffer(rows, error)) << c.what << ": " << error;
    EXPECT_EQ(test::NextBootstrap(folded.model, test::kShowPeer).status, 0)
        << c.what << ": " << LastSyncWireRefusal();
    for (const Release4BufferRow& row : rows) {
      EXPECT_NE(row.parentIdentity, "tc-2") << c.what;
      if (row.identity != "tc-2") continue;
      ASSERT_TRUE(row.presence.has_value()) << c.what;
      EXPECT_EQ(row.presence->value, "paused") << c.what;
      EXPECT_FALSE(row.presence->rightSide.has_value()) << c.what;
      EXPECT_TRUE(row.cells.empty()) << c.what;
    }
  }
}

// The peer was last told about ev-a under tr-a. The user moves it to another track (or a track
// to another timecode): the mailbox must follow the model, or no BOOTSTRAP can be sent again.
TEST(SyncFoldTest, ObjectMovedToAnotherParentKeepsTheBootstrapSendable) {
  ShowProject current = WithMailbox();
  TimecodeTrack more;
  more.id = "tr-c";
  more.name = "More";
  more.sequenceId = "seq-a";
  current.timecodes[0].tracks.push_back(more);
  Timecode second;
  second.id = "tc-b";
  second.name = "Encore";
  current.timecodes.push_back(second);
  Release4PeerMailbox& mailbox = current.release4_mailboxes.at(kPeerId);
  const auto row = [](ProductObjectKind kind, const char* id, const char* parent,
                      std::map<std::string, Release4BufferCell> cells) {
    Release4BufferRow stored;
    stored.kind = kind;
    stored.identity = id;
    stored.parentIdentity = parent;
    stored.cells = std::move(cells);
    return stored;
  };
  mailbox.rows = {row(ProductObjectKind::kTimecode, "tc-a", "", {}),
                  row(ProductObjectKind::kTrack, "tr-a", "tc-a", {{"name", {"Lights", {}}}}),
                  row(ProductObjectKind::kEvent, "ev-a", "tr-a", {{"position", {"2", "1"}}})};
  ASSERT_EQ(test::NextBootstrap(current).status, 0) << LastSyncWireRefusal();
  const struct {
    const char* what;
    void (*edit)(ShowProject&);
  } cases[] = {
      {"event to another track",
       [](ShowProject& show) {
         std::vector<Event>& events = show.timecodes[0].tracks[0].events;
         show.timecodes[0].tracks[2].events.push_back(events.front());
         events.erase(events.begin());
       }},
      {"track to another timecode",
       [](ShowProject& show) {
         std::vector<TimecodeTrack>& tracks = show.timecodes[0].tracks;
         show.timecodes[1].tracks.push_back(tracks.front());
         tracks.erase(tracks.begin());
       }},
  };
  std::uint64_t counter = 0;
  for (const auto& c : cases) {
    ShowProject after = current;
    c.edit(after);
    ASSERT_EQ(test::NextBootstrap(after, "nobody").status, 0) << c.what;
    // Folded for the connected peer, or not folded at all for a peer that was away.
    const SyncFoldResult folded = FoldActiveProductChange(current, kPeerId, false, current, after);
    EXPECT_EQ(test::NextBootstrap(folded.model).status, 0)
        << c.what << ": " << LastSyncWireRefusal();
    EXPECT_TRUE(CrossSectionValid(BuildFullProjection(after),
                                  MailboxTree(folded.model.release4_mailboxes.at(kPeerId)), false))
        << c.what;
    EXPECT_EQ(test::NextBootstrap(after).status, 0) << c.what << ": " << LastSyncWireRefusal();
    // The peer's next table is answered without the row's old place.
    Release4PeerMailbox& stored = after.release4_mailboxes.at(kPeerId);
    const SyncBufferApplyResult applied =
        ApplySyncBuffer(after, MailboxHead(kPeerId, stored),
                        {kPeerId, stored.appliedCounter + 1, test::GenerationKey('n')}, {},
                        test::CountingRandom(&counter));
    ASSERT_EQ(applied.status, SyncApplyStatus::kApplied) << c.what;
    EXPECT_TRUE(CrossSectionValid(BuildFullProjection(after), applied.answerTree, false)) << c.what;
    EXPECT_EQ(test::NextBootstrap(*applied.candidate).status, 0)
        << c.what << ": " << LastSyncWireRefusal();
  }
}

TEST(SyncFoldTest, ResetNeedsTheExactHead) {
  const ShowProject current = WithMailbox();
  SyncAppliedHead head = MailboxHead(kPeerId, current.release4_mailboxes.at(kPeerId));
  EXPECT_EQ(ResetSyncPeer(current, kPeerId, head).status, SyncResetStatus::kReset);
  head.resultKey = std::string(22, 'x');
  const SyncResetResult mismatch = ResetSyncPeer(current, kPeerId, head);
  EXPECT_EQ(mismatch.status, SyncResetStatus::kHeadMismatch);
  EXPECT_FALSE(mismatch.model.has_value());
  EXPECT_EQ(ResetSyncPeer(current, "nobody", head).status, SyncResetStatus::kNoMailbox);
}

// The user binds the peer's only bound track to the spare sequence, which the fold tells the peer
// of; before the peer has heard of it, the peer deletes that track. The spare sequence leaves the
// model's projection with it, which the answer's difference cannot say: the fold's pending cells
// must not tell the peer it stands.
TEST(SyncFoldTest, ASequenceGoneWithItsTrackIsNotSaidToStand) {
  using K = SyncNodeKind;
  ShowProject model = WithMailbox();
  ShowProject after = model;
  FindTrack(after, "tr-a")->sequenceId = "seq-b";
  FindEvent(after, "ev-a")->cueId.clear();
  const SyncFoldResult folded = FoldActiveProductChange(model, kPeerId, false, model, after);
  ASSERT_FALSE(folded.projectionChanged);
  model = folded.model;
  ASSERT_NE(FindRow(model, "seq-b"), nullptr);
  const std::vector<SyncTreeNode> answer =
      ApplyNextTable(model, test::Row(K::kTimecode, "tc-a", {}) +
                                test::Row(K::kTrack, "tr-a", {{"", "object|~n"}}));
  ASSERT_EQ(FindTrack(model, "tr-a"), nullptr);
  FlatTree flat;
  FlattenTree(answer, {}, flat);
  const auto sequence = flat.find("seq-b");
  if (sequence != flat.end()) {
    const SyncSlot& presence = sequence->second.node->slots[0];
    const SyncAtom stands = presence.second ? *presence.second : presence.atom;
    EXPECT_FALSE(presence.IsChange() && stands.kind == SyncAtomKind::kObject)
        << "the answer says the sequence stands";
  }
  EXPECT_EQ(EncodeSyncReply(MailboxHead(kPeerId, model.release4_mailboxes.at(kPeerId)),
                            std::string(22, 'n'), answer)
                .status,
            0)
      << LastSyncWireRefusal();
  EXPECT_EQ(test::NextBootstrap(model).status, 0) << LastSyncWireRefusal();
}

// A bound peer that never answers while the user makes and deletes event after event: the
// mailbox stops growing at its bound, the edit that passes it ends the session, and the peer's
// pause marker on tc-2 stays.
TEST(SyncFoldTest, RowsOfGoneObjectsStayBounded) {
  ShowProject model = test::SyncShow();
  const auto rows = [&] { return model.release4_mailboxes.at(test::kShowPeer).rows; };
  // Each edit makes a batch of events, the next deletes them again.
  constexpr std::size_t kBatch = 50;
  const std::size_t edits = 2 * (kSyncMaxGoneMailboxRows / kBatch + 2);
  std::size_t most = 0;
  std::size_t ended = 0;
  for (std::size_t n = 0; n < edits; ++n) {
    ShowProject after = model;
    std::vector<Event>& events = after.timecodes[0].tracks[0].events;
    for (std::size_t k = 0; k < kBatch; ++k) {
      if (n % 2 == 0) {
        const std::string id = test::kKeyBase + "-" + std::to_string(n / 2 * kBatch + k + 1);
        events.push_back(test::MakeEvent(id, 4, "Go", ""));
      } else {
        events.pop_back();
      }
    }
    SyncFoldResult folded = FoldActiveProductChange(model, test::kShowPeer, false, model, after);
    if (folded.projectionChanged) ++ended;
    model = std::move(folded.model);
    most = std::max(most, rows().size());
  }
  EXPECT_LE(most, kSyncMaxGoneMailboxRows + kBatch + 4);
  EXPECT_EQ(ended, 1u);
  const std::vector<Release4BufferRow> kept = rows();
  ASSERT_FALSE(kept.empty());
  const auto paused = std::find_if(kept.begin(), kept.end(), [](const Release4BufferRow& row) {
    return row.identity == "tc-2";
  });
  ASSERT_NE(paused, kept.end());
  EXPECT_EQ(paused->presence->value, "paused");
  std::string reason;
  EXPECT_TRUE(ValidateRelease4Mailbox(test::kShowPeer, model.release4_mailboxes.at(test::kShowPeer),
                                      reason))
      << reason;
  EXPECT_EQ(test::NextBootstrap(model, test::kShowPeer).status, 0) << LastSyncWireRefusal();
}

}  // namespace
}  // namespace vlt3::reaper
