#include "sync/sync_bodies.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sync/model_projection.h"
#include "sync/sync_tree.h"
#include "sync/sync_tree_test_support.h"

namespace vlt3::reaper {
namespace {

const std::string kKey = "0123456789abcdefABCDEF";
const std::string kPeer = kKey + "-P";
const std::string kNonce = "NONCEnonce0123456789AB";

std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(VLT3_FIXTURES_DIR) + "/sync/bodies/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(SyncBodiesTest, RefusedBodiesFromFixtures) {
  struct Case {
    const char* fixture;
    SyncSender sender;
    const char* refusal;
  };
  const SyncSender peer = SyncSender::kPeer;
  const std::vector<Case> cases = {
      {"empty_body.txt", peer, "the body is 0 bytes"},
      {"invalid_utf8.txt", peer, "the body is not valid UTF-8"},
      {"no_header_line.txt", peer, "the body carries no header line"},
      {"hello_role.txt", peer, "the body carries the role HELLO this sender cannot send"},
      {"table_with_six_fields.txt", peer, "the TABLE header carries 6 atoms"},
      {"table_with_eight_fields.txt", peer, "the TABLE header carries 8 atoms"},
      {"table_from_server.txt", SyncSender::kServer, "the TABLE header carries 7 atoms"},
      {"table_parent_peer_id_ends_in_g.txt", peer, "the TABLE parent head is unreadable"},
      {"table_parent_counter_leading_zero.txt", peer, "the TABLE parent head is unreadable"},
      {"table_parent_counter_zero_with_key.txt", peer, "the TABLE parent head is unreadable"},
      {"table_parent_generation_key_is_result_key.txt", peer,
       "the TABLE parent head is unreadable"},
      {"table_parent_result_key_is_generation_key.txt", peer,
       "the TABLE parent head is unreadable"},
      {"table_request_equals_parent.txt", peer,
       "the TABLE request does not follow its parent head"},
      {"table_parent_counter_at_maximum.txt", peer,
       "the TABLE request does not follow its parent head"},
      {"table_request_key_not_generation.txt", peer,
       "the TABLE request does not follow its parent head"},
      {"table_section_without_newline.txt", peer, "the section does not end in a newline"},
      {"table_empty_leaf.txt", peer, "SQs holds nothing and leads to nothing"},
  };
  for (const Case& c : cases) {
    const SyncWireResult result = DecodeSyncWire(c.sender, ReadFixture(c.fixture));
    EXPECT_EQ(result.tag, SyncWireTag::malformed_wire_body) << c.fixture;
    EXPECT_FALSE(result.tableParentHead.has_value()) << c.fixture;
    EXPECT_TRUE(result.changeSection.empty()) << c.fixture;
    EXPECT_EQ(LastSyncWireRefusal(), c.refusal) << c.fixture;
  }
}

TEST(SyncBodiesTest, TableDecodes) {
  const std::string body = "TABLE\t" + kPeer + "\t5\t" + kKey + "-G\t" + kKey + "\t6\t" + kKey +
                           "-G\nSQs\t~n|object\tA|B\n";
  const SyncWireResult result = DecodeSyncWire(SyncSender::kPeer, body);
  ASSERT_EQ(result.tag, SyncWireTag::table) << LastSyncWireRefusal();
  EXPECT_EQ(LastSyncWireRefusal(), "");
  ASSERT_TRUE(result.tableParentHead && result.tableRequest);
  EXPECT_EQ(*result.tableParentHead, (SyncAppliedHead{kPeer, 5, kKey + "-G", kKey}));
  EXPECT_EQ(*result.tableRequest, (SyncRequest{kPeer, 6, kKey + "-G"}));
  ASSERT_EQ(result.changeSection.size(), 1u);

  const std::string fresh = "TABLE\t" + kPeer + "\t0\t~n\t~n\t1\t" + kKey + "-G\n";
  EXPECT_EQ(DecodeSyncWire(SyncSender::kPeer, fresh).tag, SyncWireTag::table);
}

TEST(SyncBodiesTest, ServerBodiesThatDoNotDecode) {
  const std::string head = kPeer + "\t3\t" + kKey + "-G\t" + kKey;
  struct Case {
    const char* what;
    SyncSender sender;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"reply from the peer", SyncSender::kPeer, "REPLY\t" + head + "\t" + kNonce + "\n"},
      {"reply with counter 0", SyncSender::kServer,
       "REPLY\t" + kPeer + "\t0\t~n\t~n\t" + kNonce + "\n"},
      {"reply with a short nonce", SyncSender::kServer, "REPLY\t" + head + "\tabc\n"},
      {"bootstrap from the peer", SyncSender::kPeer, "BOOTSTRAP\t" + head + "\t" + kNonce + "\n\n"},
      {"bootstrap without head but with answer", SyncSender::kServer,
       "BOOTSTRAP\t~n\t0\t~n\t~n\t" + kNonce + "\n\nSQs\t\tA|\n"},
      {"bootstrap without the empty line", SyncSender::kServer,
       "BOOTSTRAP\t" + head + "\t" + kNonce + "\nSQs\t\tA\n"},
      {"bootstrap with a short nonce", SyncSender::kServer, "BOOTSTRAP\t" + head + "\tabc\n\n"},
      {"bootstrap with nothing after its header", SyncSender::kServer,
       "BOOTSTRAP\t" + head + "\t" + kNonce + "\n"},
      {"bootstrap head of the peer kind", SyncSender::kServer,
       "BOOTSTRAP\t~n\t1\t~n\t~n\t" + kNonce + "\n\n"},
      {"bootstrap with an unreadable head", SyncSender::kServer,
       "BOOTSTRAP\t" + kKey + "-G\t3\t" + kKey + "-G\t" + kKey + "\t" + kNonce + "\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeSyncWire(c.sender, c.body).tag, SyncWireTag::malformed_wire_body) << c.what;
    EXPECT_EQ(LastSyncWireRefusal(), "") << c.what;
  }
  // A body cut from a longer buffer ends where its view ends, even when a line feed follows.
  const std::string longer = "BOOTSTRAP\t" + head + "\t" + kNonce + "\n\n";
  const std::string_view cut = std::string_view(longer).substr(0, longer.size() - 1);
  EXPECT_EQ(DecodeSyncWire(SyncSender::kServer, cut).tag, SyncWireTag::malformed_wire_body);
}

TEST(SyncBodiesTest, EncodersRefuseWhatTheirDecoderRefuses) {
  const SyncAppliedHead zero{kPeer, 0, std::nullopt, std::nullopt};
  EXPECT_EQ(EncodeSyncReply(zero, kNonce, {}).status, 2);
  const SyncAppliedHead head{kPeer, 1, kKey + "-G", kKey};
  EXPECT_EQ(EncodeSyncReply(head, "short", {}).status, 2);
  std::vector<SyncTreeNode> answer;
  ASSERT_TRUE(ParseTree("SQs\t\tA|\n", TreeMode::kAnswer, answer));
  EXPECT_EQ(EncodeSyncBootstrap(std::nullopt, kNonce, {}, answer).status, 2);
  EXPECT_EQ(EncodeSyncBootstrap(head, kNonce, {}, answer).status, 0);
  // A number that is not canonical breaks the grammar.
  answer[0].slots[1] = SyncSlot::Change(SyncAtom::Value(""));
  EXPECT_EQ(EncodeSyncReply(head, kNonce, answer).status, 2);
}

TEST(SyncBodiesTest, EmptySectionsAndLayout) {
  const SyncEncodeResult empty = EncodeSyncBootstrap(std::nullopt, kNonce, {}, {});
  ASSERT_EQ(empty.status, 0);
  EXPECT_EQ(empty.text, "BOOTSTRAP\t~n\t0\t~n\t~n\t" + kNonce + "\n\n");
  std::vector<SyncTreeNode> full;
  ASSERT_TRUE(ParseTree("SQs\t\tA\n", TreeMode::kFull, full));
  const SyncEncodeResult noAnswer = EncodeSyncBootstrap(std::nullopt, kNonce, full, {});
  EXPECT_EQ(noAnswer.text, "BOOTSTRAP\t~n\t0\t~n\t~n\t" + kNonce + "\nSQs\t\tA\n\n");
}

TEST(SyncBodiesTest, RandomBootstrapsAndRepliesDecodeToWhatWasEncoded) {
  std::mt19937 random(77);
  for (int round = 0; round < 150; ++round) {
    test::RandomTreeBuilder fullBuilder{random, TreeMode::kFull};
    std::vector<SyncTreeNode> full;
    for (int i = 0; i < 3; ++i) {
      full.push_back(
          fullBuilder.Node(i == 2 ? SyncNodeKind::kSequence : SyncNodeKind::kTimecode, 0));
    }
    test::RandomTreeBuilder answerBuilder{random, TreeMode::kAnswer, fullBuilder.nextId};
    // Identities continue from the full section's, so the two never disagree on a shared one.
    std::vector<SyncTreeNode> answer;
    for (int i = 0; i < 2; ++i) answer.push_back(answerBuilder.Node(SyncNodeKind::kTimecode, 0));
    SortTree(full);
    SortTree(answer);

    const SyncAppliedHead head{kPeer, 1 + random() % 1000, kKey + "-G", kKey};
    const SyncEncodeResult bootstrap = EncodeSyncBootstrap(head, kNonce, full, answer);
    ASSERT_EQ(bootstrap.status, 0) << LastSyncWireRefusal();
    const SyncWireResult decoded = DecodeSyncWire(SyncSender::kServer, bootstrap.text);
    ASSERT_EQ(decoded.tag, SyncWireTag::bootstrap);
    EXPECT_EQ(decoded.bootstrapHead, head);
    EXPECT_EQ(decoded.nonce, kNonce);
    EXPECT_EQ(decoded.fullSection, full);
    EXPECT_EQ(decoded.answerSection, answer);

    const SyncEncodeResult reply = EncodeSyncReply(head, kNonce, answer);
    ASSERT_EQ(reply.status, 0) << LastSyncWireRefusal();
    const SyncWireResult replied = DecodeSyncWire(SyncSender::kServer, reply.text);
    ASSERT_EQ(replied.tag, SyncWireTag::reply);
    EXPECT_EQ(replied.replyHead, head);
    EXPECT_EQ(replied.nonce, kNonce);
    EXPECT_EQ(replied.answerSection, answer);
  }
}

}  // namespace
}  // namespace vlt3::reaper
