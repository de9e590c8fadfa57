/*
 * Checks how a peer's answer is kept as flat mailbox rows and turned back into a tree.
 * StoreMailboxTree writes nodes as rows that name their parent by identity, and MailboxTree
 * rebuilds the nesting from those names. Around that pair, the tests restate old answers against a
 * newer model, pass rows through the hex form and its checks, and encode the result as bootstrap
 * and reply. The last test feeds rows whose parent links form cycles, which must not keep a walk
 * going forever.
 */
#include "sync/sync_mailbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "persistence/release4_buffer.h"
#include "sync/model_projection.h"
#include "sync/pause_presence.h"
#include "sync/sync_bodies.h"
#include "sync/sync_tree.h"
#include "sync/sync_tree_test_support.h"

namespace vlt3::reaper {
namespace {

// Builds a row with no presence and no cells. An empty parent makes it a root; otherwise the
// parent is found by identity, so a test has to supply that row too if the child is to be reached.
Release4BufferRow Row(ProductObjectKind kind, std::string identity, std::string parent = {}) {
  Release4BufferRow row;
  row.kind = kind;
  row.identity = std::move(identity);
  row.parentIdentity = std::move(parent);
  return row;
}

// Reads one object per line, with leading spaces for depth and tabs between slots. In an answer
// slot the two sides stand as left|right, so "1|2" has the sides 1 and 2. A parse failure is
// recorded but does not stop the calling test.
std::vector<SyncTreeNode> Answer(const std::string& text) {
  std::vector<SyncTreeNode> nodes;
  EXPECT_TRUE(ParseTree(text, TreeMode::kAnswer, nodes)) << LastSyncWireRefusal();
  return nodes;
}

std::string Section(const std::vector<SyncTreeNode>& nodes) {
  std::string text;
  SerializeTreeNodes(nodes, 0, false, text);
  return text;
}

TEST(SyncMailboxTest, StoresOnlyWhatLeadsToAChange) {
  EXPECT_TRUE(MailboxTree(Release4PeerMailbox{}).empty());
  std::vector<SyncTreeNode> plain;
  ASSERT_TRUE(ParseTree("TCt\t\tA\t1\t1\n", TreeMode::kFull, plain));
  // The values here have no second side and no "|", so they are no answer to anything and not even
  // the object's row is stored.
  EXPECT_TRUE(StoreMailboxTree(plain).empty());

  // Only the event states something, but its track and timecode are stored as well, because the
  // event's place can be found only through their rows. Parents come before their children.
  const std::vector<Release4BufferRow> rows =
      StoreMailboxTree(Answer("TCt\t\t\t\t\n TRr\t\t\t\t\n  EVe\t\t1|2\t\t\t\n"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].identity, "t");
  EXPECT_EQ(rows[1].identity, "r");
  EXPECT_EQ(rows[1].parentIdentity, "t");
  EXPECT_EQ(rows[2].kind, ProductObjectKind::kEvent);
  EXPECT_FALSE(rows[0].presence.has_value());
  EXPECT_TRUE(rows[0].cells.empty());
  EXPECT_EQ(rows[2].cells.at("position").value, "1");
  EXPECT_EQ(rows[2].cells.at("position").rightSide, "2");
}

TEST(SyncMailboxTest, StoredCellsReadBack) {
  Release4PeerMailbox mailbox;
  Release4BufferRow sequence = Row(ProductObjectKind::kSequence, "sq");
  Release4BufferRow cue = Row(ProductObjectKind::kCue, "cu", "sq");
  // In storage "~e" marks an empty side, and it is written to the text unescaped.
  cue.cells["fade"] = Release4BufferCell{"~e", "2"};
  // Equal sides come out as one side with nothing after the bar: "1|".
  cue.cells["cueNumber"] = Release4BufferCell{"1", "1"};
  cue.cells["name"] = Release4BufferCell{"object", "paused"};
  // Storage keeps a text that really is "~e" as an empty string, so this right side is written as
  // %7Ee. The left side is the plain text "~n" and gets the same escape.
  cue.cells["notes"] = Release4BufferCell{"~n", ""};
  // A field name without a column in the text is dropped, while the rest of the row stays.
  cue.cells["unknown"] = Release4BufferCell{"x", std::nullopt};
  Release4BufferRow timecode = Row(ProductObjectKind::kTimecode, "tc");
  timecode.presence = compat::pause::Acceptance();
  // A row that states nothing and leads to nothing is left out.
  Release4BufferRow empty = Row(ProductObjectKind::kCue, "cv", "sq");
  // The cue stands before its sequence here, so parents must be matched by identity and not by
  // position. The sequence states nothing itself but stays, as it leads to the cue.
  mailbox.rows = {cue, timecode, empty, sequence};
  EXPECT_EQ(Section(MailboxTree(mailbox)),
            "SQsq\t\t\n"
            " CUcu\t\t1|\tobject|paused\t~e|2\t\t\t\t\t\t\t%7En|%7Ee\n"
            "TCtc\tpaused|\t\t\t\n");
}

// A stored answer restated against a model that moved on says what stands now; the side the
// peer stated stays unless it is what stands again.
TEST(SyncMailboxTest, RestatedAnswerSaysWhatStandsNow) {
  struct Case {
    const char* what;
    std::string stored;
    std::string model;
    std::string restated;
    // What RestateAnswer must return: true when nothing is left to say.
    bool leftOut;
  };
  // For "X|A", a model now at B gives "X|B", and a model back at X gives "A|X", so the right side
  // is what stands now. If a created object is gone, its presence becomes "object|~n" and its
  // fields and children drop out, since they have nothing left to belong to.
  const std::vector<Case> cases = {
      {"disagreement that still stands", "SQs\t\tX|A\n", "SQs\t\tA\n", "SQs\t\tX|A\n", false},
      {"disagreement the model has since left", "SQs\t\tX|A\n", "SQs\t\tB\n", "SQs\t\tX|B\n",
       false},
      {"disagreement the model has since gone back on", "SQs\t\tX|A\n", "SQs\t\tX\n",
       "SQs\t\tA|X\n", false},
      {"confirmation the model has since left", "SQs\t\tA|\n", "SQs\t\tB\n", "SQs\t\tA|B\n", false},
      {"creation of an object since removed", "SQs\tobject|\tNew|\n", "", "SQs\tobject|~n\t\n",
       false},
      {"object removed, no presence to say so", "SQs\t\tA|\n", "", "", true},
      {"object removed with what lies below it",
       "SQs\tobject|\tNew|\n CUc\t\t\tN|\t\t\t\t\t\t\t\t\n", "", "SQs\tobject|~n\t\n", false},
  };
  for (const Case& c : cases) {
    std::vector<SyncTreeNode> model;
    ASSERT_TRUE(ParseTree(c.model, TreeMode::kFull, model)) << c.what;
    FlatTree flat;
    FlattenTree(model, std::string(), flat);
    std::vector<SyncTreeNode> answer = Answer(c.stored);
    // The answer is changed in place, so the text compared next is the restated one.
    EXPECT_EQ(RestateAnswer(answer, flat), c.leftOut) << c.what;
    EXPECT_EQ(Section(answer), c.restated) << c.what;
  }
}

TEST(SyncMailboxTest, ValueThatIsItselfTheEmptyMarkerRoundTrips) {
  // Escaped %7Ee is the text "~e" and bare ~e is the empty marker. Both sides of the name look
  // alike once unescaped, so storage has to keep them apart.
  const std::vector<SyncTreeNode> answer =
      Answer("SQs\t\t%7Ee|~e\n CUc\t\t\t%7En|%7Ee\t\t\t\t\t\t\t\t\n");
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 1;
  mailbox.generationKey = "0123456789abcdefABCDEF-G";
  mailbox.resultKey = "0123456789abcdefABCDEF";
  mailbox.rows = StoreMailboxTree(answer);
  ASSERT_EQ(mailbox.rows.size(), 2u);
  EXPECT_EQ(mailbox.rows[0].cells.at("name").value, "");
  EXPECT_EQ(mailbox.rows[0].cells.at("name").rightSide, "~e");
  std::string reason;
  EXPECT_TRUE(ValidateRelease4Mailbox("0123456789abcdefABCDEF-P", mailbox, reason)) << reason;
  std::vector<Release4BufferRow> decoded;
  std::string hex;
  AppendRelease4BufferHex(hex, mailbox.rows);
  // The rows also go through the hex form, so the final comparison covers the marker in both
  // directions.
  ASSERT_TRUE(DecodeRelease4Buffer(hex, decoded, reason)) << reason;
  EXPECT_EQ(MailboxTree(decoded), answer);
}

// Storage keeps one side of a cell whose two sides are equal (~e|~e in a creation row).
void DropEqualSecondSides(std::vector<SyncTreeNode>& nodes) {
  for (SyncTreeNode& node : nodes) {
    for (SyncSlot& slot : node.slots) {
      // A slot such as 5|5 comes back from storage as 5|, so the expected tree must lose the
      // second side before it is compared.
      if (slot.second && *slot.second == slot.atom) slot.second.reset();
    }
    DropEqualSecondSides(node.children);
  }
}

TEST(SyncMailboxTest, RandomAnswerTreesSurviveStorage) {
  // The fixed seed gives the same number sequence on each run, so a failing round can be repeated.
  std::mt19937 random(4242);
  for (int round = 0; round < 200; ++round) {
    std::vector<SyncTreeNode> tree = test::RandomTree(random, TreeMode::kAnswer);
    // Trees are compared in order, so the siblings are sorted before they are stored.
    SortTree(tree);
    const std::vector<Release4BufferRow> rows = StoreMailboxTree(tree);
    // Done after storing, so that StoreMailboxTree still meets the equal pairs itself.
    DropEqualSecondSides(tree);
    std::string reason;
    ASSERT_TRUE(ValidateRelease4Buffer(rows, reason)) << reason << "\n" << Section(tree);
    EXPECT_EQ(MailboxTree(rows), tree) << Section(tree);
  }
}

// A stored mailbox that the loader takes but no BOOTSTRAP or REPLY can carry shuts its peer out
// of every later session, so the loader must refuse it or the conversion leave out what cannot go.
TEST(SyncMailboxTest, StoredRowsTheLoaderTakesMakeABootstrap) {
  const auto withPresence = [](ProductObjectKind kind, std::string value,
                               std::optional<std::string> right) {
    Release4BufferRow row = Row(kind, "0123456789abcdefABCDEF-1");
    row.presence = Release4BufferCell{std::move(value), std::move(right)};
    return row;
  };
  const auto named = [](std::string identity, std::string name,
                        std::optional<std::string> right = std::nullopt) {
    Release4BufferRow row = Row(ProductObjectKind::kSequence, std::move(identity));
    row.cells["name"] = Release4BufferCell{std::move(name), std::move(right)};
    return row;
  };
  // The event hangs below track "tr", so a case that uses this also lists that track and its
  // timecode "tc".
  const auto timed = [](std::string left, std::string right) {
    Release4BufferRow row = Row(ProductObjectKind::kEvent, "ev", "tr");
    row.cells["position"] = Release4BufferCell{std::move(left), std::move(right)};
    return row;
  };
  const auto kTc = ProductObjectKind::kTimecode;
  const auto kSq = ProductObjectKind::kSequence;
  struct Case {
    const char* what;
    std::vector<Release4BufferRow> rows;
    const char* error;  // empty: taken
  };
  // The side matters as much as the value. A position of 1.5 with "~e" on the right is refused,
  // while "~e" on the left with 2 on the right is taken. Presence is just as strict: "~n" with
  // "object" passes for a sequence, but two equal sides do not.
  const std::vector<Case> cases = {
      {"pause acceptance", {withPresence(kTc, "paused", std::nullopt)}, ""},
      {"creation", {withPresence(kSq, "~n", "object")}, ""},
      {"deletion refused", {withPresence(kSq, "object", "~n")}, ""},
      {"pause statement", {withPresence(kTc, "object", "paused")}, "invalid presence cell"},
      {"same object sides", {withPresence(kSq, "object", "object")}, "invalid presence cell"},
      {"same null sides", {withPresence(kTc, "~n", "~n")}, "invalid presence cell"},
      {"separators and control bytes", {named("s|q", "a\t|%~@\n\x01", "\xc3\xa9")}, ""},
      {"identity not UTF-8", {named("s\xff", "A")}, "invalid row identity"},
      {"value not UTF-8", {named("sq", "A\xc3")}, "invalid field cell"},
      {"right side not UTF-8", {named("sq", "A", "\xed\xa0\x80")}, "invalid field cell"},
      {"number emptied on the right",
       {Row(kTc, "tc"), Row(ProductObjectKind::kTrack, "tr", "tc"), timed("1.5", "~e")},
       "invalid field cell"},
      {"number emptied on the left",
       {Row(kTc, "tc"), Row(ProductObjectKind::kTrack, "tr", "tc"), timed("~e", "2")},
       ""},
      {"rows that hold nothing",
       {Row(kTc, "tc"), Row(ProductObjectKind::kTrack, "tr", "tc"), named("sq", "A"),
        Row(ProductObjectKind::kCue, "cu", "sq")},
       ""},
  };
  const std::string peer = "0123456789abcdefABCDEF-P";
  for (const Case& c : cases) {
    std::string hex;
    // Writing the hex reports no error even for bad rows; the refusal is expected from decoding.
    AppendRelease4BufferHex(hex, c.rows);
    std::vector<Release4BufferRow> decoded;
    std::string error;
    DecodeRelease4Buffer(hex, decoded, error);
    EXPECT_EQ(error, c.error) << c.what;
    // Refused rows never get into a mailbox, so the encoding checks apply only to rows that were
    // taken.
    if (!error.empty()) continue;
    ShowProject project = ShowProject::CreateEmpty();
    // This is a reference into the project, so filling it in changes what SnapshotSyncBuffer reads
    // below.
    Release4PeerMailbox& mailbox = project.release4_mailboxes[peer];
    mailbox.appliedCounter = 1;
    mailbox.generationKey = "0123456789abcdefABCDEF-G";
    mailbox.resultKey = "0123456789abcdefABCDEF";
    mailbox.rows = decoded;
    const SyncBufferSnapshotResult snapshot = SnapshotSyncBuffer(project, peer);
    // Status 0 means the message could be encoded; otherwise the wire refusal is printed with the
    // case.
    EXPECT_EQ(EncodeSyncBootstrap(snapshot.head, "0123456789abcdefABCDEF", snapshot.projection,
                                  snapshot.mailbox)
                  .status,
              0)
        << c.what << ": " << LastSyncWireRefusal();
    // What a repeated TABLE is answered with.
    EXPECT_EQ(
        EncodeSyncReply(*snapshot.head, "0123456789abcdefABCDEF", MailboxTree(mailbox)).status, 0)
        << c.what << ": " << LastSyncWireRefusal();
  }
}

TEST(SyncMailboxTest, CyclicAndDuplicatedRowsEndTheWalk) {
  // A row that names itself as parent, shares an identity with a root, and a two-row cycle.
  Release4BufferRow root = Row(ProductObjectKind::kTimecode, "a");
  root.cells["name"] = Release4BufferCell{"A", std::nullopt};
  Release4BufferRow self = Row(ProductObjectKind::kTimecode, "a", "a");
  Release4BufferRow loopOne = Row(ProductObjectKind::kTrack, "b", "c");
  Release4BufferRow loopTwo = Row(ProductObjectKind::kTrack, "c", "b");
  Release4BufferRow deep = Row(ProductObjectKind::kEvent, "d", "a");
  Release4BufferRow deeper = Row(ProductObjectKind::kEvent, "e", "d");
  Release4BufferRow deepest = Row(ProductObjectKind::kEvent, "f", "e");
  // Each of these rows holds a cell, so none can be left out merely for stating nothing.
  for (Release4BufferRow* row : {&deep, &deeper, &deepest}) {
    row->cells["token"] = Release4BufferCell{"Go", std::nullopt};
  }
  const std::vector<SyncTreeNode> tree = MailboxTree(
      std::vector<Release4BufferRow>{root, self, loopOne, loopTwo, deep, deeper, deepest});
  // The track rows "b" and "c" name each other as parent and are never reached from a root, so "a"
  // is the only tree.
  ASSERT_EQ(tree.size(), 1u);
  ASSERT_EQ(tree[0].children.size(), 1u);
  ASSERT_EQ(tree[0].children[0].children.size(), 1u);
  // The tree ends at its third level, so "f", whose path is a, d, e, f, is cut off although it
  // holds a token.
  EXPECT_TRUE(tree[0].children[0].children[0].children.empty());

  std::map<std::string, Release4BufferRow> answer = {{"b", loopOne}, {"c", loopTwo}};
  // "z" is not in the map, so both rows must remain; the point is that the call returns although
  // the parents form a loop.
  compat::pause::StripAnswer(answer, {"z"});
  EXPECT_EQ(answer.size(), 2u);
  answer["b"].cells["name"] = Release4BufferCell{"x", "y"};
  // Only "b" states something, and "c" is kept as its parent. The parent of "c" is "b" again, so
  // the climb must stop at a row it has already kept.
  const std::vector<Release4BufferRow> kept = KeepStatedRowsAndTheirPaths(answer);
  EXPECT_EQ(kept.size(), 2u);
}

}  // namespace
}  // namespace vlt3::reaper
