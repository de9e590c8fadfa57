/*
 * Pins how a ShowProject becomes the tree a peer is shown, and how that tree travels as BOOTSTRAP
 * text. The tests take the fixture show or build a small one, then run it through
 * BuildFullProjection to look at nodes, or through SnapshotSyncBuffer and EncodeSyncBootstrap to
 * look at text. Nodes are reached by identity through FlattenTree, while text is matched against
 * kFullSection or single rows. The shows are local to each test, so no state passes from one to
 * the next.
 */
#include "sync/model_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/property_edits.h"
#include "persistence/project_state_codec.h"
#include "sync/flat_track_index.h"
#include "sync/sync_bodies.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_show_fixture.h"
#include "sync/sync_tree.h"

namespace vlt3::reaper {
namespace {

// Turns a whole forest into one string, so a single assertion covers row order, nesting and
// values. It does no adapting itself: a raw projection must go through AdaptProjectionToWireFull
// first.
std::string Section(const std::vector<SyncTreeNode>& nodes) {
  std::string text;
  SerializeTreeNodes(nodes, 0, false, text);
  return text;
}

// The whole projection of the fixture show, as the full section of a BOOTSTRAP.
const char* const kFullSection =
    "SQseq-1\t\tMain\n"
    " CUcue-1\t\t1\tOpen\t2.5\t-1\t~e\t~e\t0\t0\t~e\t~e\n"
    " CUcue-2a\t\t1.5\t~e\t~e\t~e\t0\t0.25\t2\t4\tGo+ Seq 2\t%7En\n"
    "SQseq-2\t\tobject\n"
    " CUcue-3\t\t7\tOther\t~e\t~e\t~e\t~e\t0\t0\t~e\t~e\n"
    "TCtc-1\t\tIntro\t10\t1\n"
    " TRtr-1\t\tLights\tseq-1\t1\n"
    "  EVev-1\t\t1.5\tGo\tcue-1\t-1\n"
    "  EVev-2\t\t2.25\tGoto\t~e\t-1\n"
    "  EVev-3\t\t3\tGo\t~e\t1.25\n"
    " TRtr-2\t\t~e\t~e\t2\n"
    "TCtc-2\t\tSong\t0\t2\n"
    " TRtr-3\t\tShared\tseq-1\t1\n"
    "  EVev-4\t\t0\tGoto\tcue-2a\t-1\n"
    " TRtr-4\t\tOthers\tseq-2\t2\n"
    "  EVev-5\t\t5\tGo\tcue-3\t-1\n";

TEST(ModelProjectionTest, ProjectsWhatThePeerSees) {
  std::vector<SyncTreeNode> projection = BuildFullProjection(test::SyncShow());
  for (const SyncTreeNode& root : projection) {
    // Slot 0 is the presence. A raw root states it as a plain object, while the rows of
    // kFullSection leave that column empty, so this check has to come before the tree is adapted.
    EXPECT_EQ(root.slots.front(), SyncSlot::Plain(SyncAtom::Of(SyncAtomKind::kObject)));
  }
  // The picture is the same, node for node, whatever order the model keeps its sequences in:
  // edits are found by comparing pictures.
  ShowProject reordered = test::SyncShow();
  // Only the sequences are reversed. Their rows hold nothing but a name, whereas timecode and
  // track rows end in a number that runs 1, 2 among siblings in the expected text.
  std::reverse(reordered.sequences.begin(), reordered.sequences.end());
  EXPECT_EQ(BuildFullProjection(reordered), projection);
  AdaptProjectionToWireFull(projection);
  EXPECT_EQ(Section(projection), kFullSection);
}

// Of two cues whose numbers render alike, the peer sees the one with the smaller escaped id,
// wherever the model holds it: the picture must not change when only the model's order does.
TEST(ModelProjectionTest, ARenderedNumberTwiceShowsTheSmallerEscapedIdInAnyOrder) {
  // The third case tells escaped order from raw order. As raw bytes "}" (0x7D) comes before "~"
  // (0x7E) and "cue}" would win; escaped, "%" (0x25) comes before "}" and "cue~" wins. The first
  // two cases swap the model order and must give the same answer.
  const struct {
    const char* first;  // in model order
    const char* second;
    const char* shown;
  } cases[] = {
      {"cue-b", "cue-a", "cue-a"},
      {"cue-a", "cue-b", "cue-a"},
      {"cue}", "cue~", "cue~"},  // "cue%7E" sorts before "cue}"
  };
  for (const auto& c : cases) {
    ShowProject show = ShowProject::CreateEmpty();
    Sequence sequence;
    sequence.id = "seq-1";
    // 1.5 and 1.5004 differ in the model but render as the same cue number, so one row has to give
    // way. The second cue has no name, and in the first case it still wins: the id decides, not
    // the name.
    sequence.cues = {test::MakeCue(c.first, 1.5, "First"), test::MakeCue(c.second, 1.5004, "")};
    show.sequences.push_back(sequence);
    Timecode timecode;
    timecode.id = "tc-1";
    TimecodeTrack track;
    track.id = "tr-1";
    track.sequenceId = "seq-1";
    // One event per cue, so that one points at the cue that is shown and the other at the one that
    // is hidden.
    track.events = {test::MakeEvent("ev-1", 1, "Go", c.first),
                    test::MakeEvent("ev-2", 2, "Go", c.second)};
    timecode.tracks.push_back(track);
    show.timecodes.push_back(timecode);

    const std::vector<SyncTreeNode> projection = BuildFullProjection(show);
    // The flat tree finds a node by identity at any depth, which gives direct access to seq-1 and
    // to the events nested under tc-1 and tr-1.
    FlatTree flat;
    FlattenTree(projection, {}, flat);
    ASSERT_EQ(flat.count("seq-1"), 1u) << c.first;
    const std::vector<SyncTreeNode>& cues = flat.at("seq-1").node->children;
    ASSERT_EQ(cues.size(), 1u) << c.first;
    EXPECT_EQ(cues[0].identity, c.shown) << c.first;
    for (const char* event : {"ev-1", "ev-2"}) {
      const SyncAtom& cueId =
          flat.at(event).node->slots[FieldSlot(SyncNodeKind::kEvent, "cueId")].atom;
      // An event whose cue is hidden shows an empty cue id; it is not redirected to the cue that
      // took the number. With "cue-b" first and "cue-a" second, ev-1 is empty and ev-2 shows
      // "cue-a". The std::string wrappers make this compare text, not pointers.
      const bool toShown =
          (std::string(event) == "ev-1" ? c.first : c.second) == std::string(c.shown);
      EXPECT_EQ(cueId, toShown ? SyncAtom::Value(c.shown) : SyncAtom::Of(SyncAtomKind::kEmpty))
          << c.first << " " << event;
    }
  }
}

// Siblings come in escaped-id order, and an event shows its cue exactly when the sequence shows
// it, for ids that share long prefixes, are short, or carry escaped bytes early or late.
TEST(ModelProjectionTest, SiblingsSortAndCuesResolveForAnyIds) {
  // The ids must stay distinct, because their position in this list is looked up again below to
  // tell whether a cue exists. The last one is built with an explicit length of 8, since a plain
  // literal would end at the NUL and leave "nul".
  const std::vector<std::string> ids = {"a",
                                        "ab",
                                        "abcdefgh",
                                        "abcdefgh~",
                                        "abcdefgh}",
                                        "abcdefghi",
                                        "abcdefg~",
                                        "abcdefg}",
                                        "abc|defgh",
                                        "abc{defgh",
                                        "ab%",
                                        "ab&",
                                        "~",
                                        "}",
                                        "@z",
                                        "Az",
                                        "abcdefgh\t",
                                        "abcdefgh@",
                                        "same-prefix-1",
                                        "same-prefix-10",
                                        "same-prefix-2",
                                        std::string("nul\0byte", 8)};
  ShowProject show = ShowProject::CreateEmpty();
  // The references taken here and below stay valid only while nothing more is appended to the
  // vectors that hold them; a second sequence, timecode or track could move the first.
  Sequence& sequence = show.sequences.emplace_back();
  sequence.id = "seq-1";
  Timecode& timecode = show.timecodes.emplace_back();
  timecode.id = "tc-1";
  TimecodeTrack& track = timecode.tracks.emplace_back();
  track.id = "tr-1";
  track.sequenceId = "seq-1";
  // In reverse order of the model: the projection sorts. Every other cue is left out of the
  // sequence, so its event shows no cue.
  for (std::size_t k = ids.size(); k-- > 0;) {
    // The numbers k + 1 are all different, so no cue drops out for sharing a rendered number and
    // only the parity of k decides what is missing.
    if (k % 2 == 0) sequence.cues.push_back(test::MakeCue(ids[k], static_cast<double>(k + 1), ""));
    // The event reuses the cue's id, so its identity also names the cue it should show. Every
    // event has time 1, so time cannot account for the order. Because ids repeat between cues and
    // events, only tr-1 and seq-1 are looked up in the flat tree.
    track.events.push_back(test::MakeEvent(ids[k], 1, "Go", ids[k]));
  }
  std::vector<std::string> sorted = ids;
  // The expected order comes from EscapedLess itself, so this ties the projection to that
  // comparator; the "cue}" and "cue~" case above fixes one outcome by hand.
  std::sort(sorted.begin(), sorted.end(), EscapedLess);

  const std::vector<SyncTreeNode> projection = BuildFullProjection(show);
  FlatTree flat;
  FlattenTree(projection, {}, flat);
  std::vector<std::string> events;
  for (const SyncTreeNode& event : flat.at("tr-1").node->children) {
    events.push_back(event.identity);
    // Even positions have a cue: "abcdefgh" at 2 shows its own id, "ab" at 1 shows an empty cue.
    const bool inSequence =
        (std::find(ids.begin(), ids.end(), event.identity) - ids.begin()) % 2 == 0;
    EXPECT_EQ(event.slots[FieldSlot(SyncNodeKind::kEvent, "cueId")].atom,
              inSequence ? SyncAtom::Value(event.identity) : SyncAtom::Of(SyncAtomKind::kEmpty))
        << event.identity;
  }
  EXPECT_EQ(events, sorted);
  std::vector<std::string> cues;
  for (const SyncTreeNode& cue : flat.at("seq-1").node->children) cues.push_back(cue.identity);
  std::vector<std::string> expectedCues;
  for (const std::string& id : sorted) {
    if ((std::find(ids.begin(), ids.end(), id) - ids.begin()) % 2 == 0) expectedCues.push_back(id);
  }
  EXPECT_EQ(cues, expectedCues);
}

TEST(ModelProjectionTest, EmptyModelAndFlatIndexes) {
  std::vector<SyncTreeNode> empty = BuildFullProjection(ShowProject{});
  EXPECT_TRUE(empty.empty());
  AdaptProjectionToWireFull(empty);
  EXPECT_TRUE(empty.empty());
  const ShowProject show = test::SyncShow();
  // The flat index counts tracks from zero across all timecodes: tr-1 and tr-2 of tc-1 are 0 and
  // 1, so tr-3, the first of tc-2, is 2. With four tracks, 4 is one past the end and gives an
  // empty id, as a negative index does.
  EXPECT_EQ(FindFlatTrackIndex(show, "tr-3"), 2);
  EXPECT_EQ(FindTrackIdByFlatIndex(show, 2), "tr-3");
  EXPECT_EQ(FindTrackIdByFlatIndex(show, 4), "");
  EXPECT_EQ(FindTrackIdByFlatIndex(show, -1), "");
}

TEST(ModelProjectionTest, SnapshotsEncodeAsBootstrapAndDecodeAsThePeerReadsThem) {
  const ShowProject show = test::SyncShow();
  const std::string nonce = "NONCEnonce0123456789AB";

  const SyncBufferSnapshotResult fresh = SnapshotSyncBuffer(show, std::nullopt);
  EXPECT_FALSE(fresh.head.has_value());
  EXPECT_TRUE(fresh.mailbox.empty());
  const SyncEncodeResult freshBody = EncodeSyncBootstrap(fresh.head, nonce, fresh.projection, {});
  ASSERT_EQ(freshBody.status, 0) << LastSyncWireRefusal();
  // Without a head its four columns read ~n, 0, ~n, ~n. The empty line after the full section
  // stays even when no answer follows it.
  EXPECT_EQ(freshBody.text, "BOOTSTRAP\t~n\t0\t~n\t~n\t" + nonce + "\n" + kFullSection + "\n");
  const SyncWireResult freshRead = DecodeSyncWire(SyncSender::kServer, freshBody.text);
  ASSERT_EQ(freshRead.tag, SyncWireTag::bootstrap);
  EXPECT_EQ(freshRead.fullSection, fresh.projection);
  EXPECT_TRUE(freshRead.answerSection.empty());
  // A peer id without a mailbox in the show gets no head, just like a request that names no peer.
  EXPECT_FALSE(SnapshotSyncBuffer(show, std::string("unknown")).head.has_value());

  const SyncBufferSnapshotResult known = SnapshotSyncBuffer(show, test::kShowPeer);
  ASSERT_TRUE(known.head.has_value());
  EXPECT_EQ(*known.head,
            (SyncAppliedHead{test::kShowPeer, 4, test::kShowKey + "-G", test::kShowKey}));
  const SyncEncodeResult body =
      EncodeSyncBootstrap(known.head, nonce, known.projection, known.mailbox);
  ASSERT_EQ(body.status, 0) << LastSyncWireRefusal();
  // The answer: the carried disagreement under a path row, and the pause acknowledgement.
  const std::string answer =
      "TCtc-1\t\t\t\t\n"
      " TRtr-1\t\tOld|Lights\t\t\n"
      "TCtc-2\tpaused|\t\t\t\n";
  // In the answer, "Old|Lights" has on its right the name that the full section gives tr-1, and
  // "paused|" has an empty right side, the form of an accepted pause.
  EXPECT_EQ(body.text, "BOOTSTRAP\t" + test::kShowPeer + "\t4\t" + test::kShowKey + "-G\t" +
                           test::kShowKey + "\t" + nonce + "\n" + kFullSection + "\n" + answer);
  const SyncWireResult read = DecodeSyncWire(SyncSender::kServer, body.text);
  ASSERT_EQ(read.tag, SyncWireTag::bootstrap) << LastSyncWireRefusal();
  EXPECT_EQ(read.bootstrapHead, known.head);
  EXPECT_EQ(read.nonce, nonce);
  EXPECT_EQ(read.fullSection, known.projection);
  EXPECT_EQ(read.answerSection, known.mailbox);
}

// Saved shows keep the far times they hold; the peer still gets its BOOTSTRAP, with each far
// number at the farthest the wire carries.
TEST(ModelProjectionTest, FarTimesOfASavedShowStillReachThePeer) {
  ShowProject saved = ShowProject::CreateEmpty();
  Sequence sequence;
  sequence.id = "seq-1";
  sequence.name = "Main";
  sequence.cues.push_back(test::MakeCue("cue-1", 1, "Open"));
  // The three far values differ (3e14, 1e14 and 2e14), yet all must reach the wire as the same
  // limit, 90071992547409.91.
  sequence.cues.back().fade = 3e14;
  saved.sequences.push_back(sequence);
  Timecode timecode;
  timecode.id = "tc-1";
  timecode.name = "Intro";
  timecode.offsetSeconds = 1e14;
  timecode.endSeconds = 1e14 + 3600;
  TimecodeTrack track;
  track.id = "tr-1";
  track.name = "Lights";
  track.sequenceId = "seq-1";
  track.events.push_back(test::MakeEvent("ev-1", 3, "Go", "cue-1"));
  track.events.back().fadeOverwrite = 2e14;
  timecode.tracks.push_back(track);
  saved.timecodes.push_back(timecode);
  ShowProject loaded;
  std::string status;
  // The round trip shows that the limit belongs to the wire and not to the file: the loaded offset
  // is still 1e14, and the snapshot is taken from that loaded show.
  ASSERT_TRUE(ProjectStateCodec::Deserialize(ProjectStateCodec::Serialize(saved), loaded, status))
      << status;
  EXPECT_EQ(loaded.timecodes[0].offsetSeconds, 1e14);

  const SyncBufferSnapshotResult snapshot = SnapshotSyncBuffer(loaded, std::nullopt);
  const SyncEncodeResult body =
      EncodeSyncBootstrap(std::nullopt, "NONCEnonce0123456789AB", snapshot.projection, {});
  ASSERT_EQ(body.status, 0) << LastSyncWireRefusal();
  // The cue row is matched only up to the column after its fade. The event keeps its time of 3,
  // since only the far number in a row is replaced.
  for (const char* row :
       {"TCtc-1\t\tIntro\t90071992547409.91\t1\n", "  EVev-1\t\t3\tGo\tcue-1\t90071992547409.91\n",
        " CUcue-1\t\t1\tOpen\t90071992547409.91\t-1\t"}) {
    EXPECT_NE(body.text.find(row), std::string::npos) << row;
  }
}

// The offset cell takes typed text: an offset the peer could not read is refused where it is
// typed, and up to the farthest one the peer reads it travels as typed.
TEST(ModelProjectionTest, TypedOffsetsStayWithinWhatThePeerReads) {
  // An empty error means the offset is accepted; row is what the peer must then be sent.
  struct Case {
    double typed;
    const char* error;
    const char* row;
  };
  // The limit itself passes, and 90071992547410 just above it is refused. Refused cases expect the
  // fixture's offset of 10, so a refusal must leave the show as it was. 2000000 has to come out in
  // plain digits, without an exponent.
  const Case cases[] = {
      {1e14, "Timecode offset is past the latest supported time", "TCtc-1\t\tIntro\t10\t1\n"},
      {90071992547410.0, "Timecode offset is past the latest supported time",
       "TCtc-1\t\tIntro\t10\t1\n"},
      {90071992547409.91, "", "TCtc-1\t\tIntro\t90071992547409.91\t1\n"},
      {2000000, "", "TCtc-1\t\tIntro\t2000000\t1\n"},
  };
  for (const Case& c : cases) {
    // A new show for each case, because the mutation changes it in place and an accepted offset
    // would otherwise show up in the next case.
    ShowProject show = test::SyncShow();
    const ModelMutationResult typed = SetTimecodeOffsetPreserveLocalContent(show, "tc-1", c.typed);
    EXPECT_EQ(typed.error, c.error) << c.typed;
    EXPECT_EQ(typed.changed, std::string(c.error).empty()) << c.typed;
    const SyncEncodeResult body =
        EncodeSyncBootstrap(std::nullopt, "NONCEnonce0123456789AB",
                            SnapshotSyncBuffer(show, std::nullopt).projection, {});
    ASSERT_EQ(body.status, 0) << c.typed << ": " << LastSyncWireRefusal();
    EXPECT_NE(body.text.find(c.row), std::string::npos) << c.typed;
  }
}

}  // namespace
}  // namespace vlt3::reaper
