// Mailbox rows made by the answer and by a projection difference, stored through the project
// state store in the simulated REAPER host, saved to a project file and opened again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "persistence/project_state_store.h"
#include "persistence/release4_buffer.h"
#include "reaper/sdk/reaper_functions.h"
#include "sync/apply_response.h"
#include "sync/model_projection.h"
#include "sync/sync_mailbox.h"
#include "sync/sync_show_fixture.h"
#include "sync/sync_tree.h"
#include "sync/sync_tree_test_support.h"

namespace vlt3::reaper {
namespace {

class MailboxInHostTest : public ::testing::Test {
 protected:
  MailboxInHostTest() : reaperHost(host::HostOptions{.randomSeed = 3}) {
    ProjectStateStore::InitReaperAPI(reaperHost.Info());
    reaperHost.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    beginBlock = vlt3::test::Fetch<sdk::Undo_BeginBlock2Fn>(reaperHost, "Undo_BeginBlock2");
    endBlock = vlt3::test::Fetch<sdk::Undo_EndBlock2Fn>(reaperHost, "Undo_EndBlock2");
  }
  ~MailboxInHostTest() override {
    reaperHost.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
  }

  // Commits the model, saves the project file and opens it again; returns what loads.
  ShowProject SaveAndReopen(const ShowProject& model, const std::string& name) {
    beginBlock(nullptr);
    std::string status;
    EXPECT_TRUE(ProjectStateStore::Save(nullptr, model, status)) << status;
    endBlock(nullptr, "VLT3: Apply Product model candidate", UNDO_STATE_MISCCFG);
    const std::string path = folder.File(name);
    std::string error;
    EXPECT_TRUE(reaperHost.SaveProject(reaperHost.CurrentProject(), path, &error)) << error;
    EXPECT_TRUE(reaperHost.OpenProject(path, false, &error)) << error;
    ShowProject loaded;
    EXPECT_TRUE(ProjectStateStore::Load(nullptr, loaded, status)) << status;
    return loaded;
  }

  host::Host reaperHost;
  sdk::Undo_BeginBlock2Fn beginBlock = nullptr;
  sdk::Undo_EndBlock2Fn endBlock = nullptr;
  vlt3::test::ScratchFolder folder;
};

Release4PeerMailbox NextMailbox(std::vector<Release4BufferRow> rows) {
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 5;
  mailbox.generationKey = test::kShowKey + "-G";
  mailbox.resultKey = test::kShowKey;
  mailbox.rows = std::move(rows);
  return mailbox;
}

TEST_F(MailboxInHostTest, AnswerRowsWithPresenceWordsAsValuesSurviveSaveAndReload) {
  // The store takes only shows whose cue numbers are unique and whose events target cues of
  // their own track's sequence: the duplicate and the stray target go.
  ShowProject before = test::SyncShow();
  before.sequences[0].cues.pop_back();
  before.timecodes[0].tracks[0].events[1].cueId.clear();
  before.timecodes[0].tracks[0].events[2].cueId.clear();
  ShowProject after = before;
  // The peer names things with the words the stored rows use for atoms.
  after.sequences[0].cues[0].name = "object";
  after.sequences[0].cues[0].notes = "~n";
  after.sequences[0].cues[1].name = "paused";
  after.sequences[0].cues[1].command = "~e";

  std::vector<SyncTreeNode> change;
  ASSERT_TRUE(
      ParseTree("SQseq-1\t\t\n"
                " CUcue-1\t\t\tOpen|object\t\t\t\t\t\t\t\t~e|%7En\n"
                " CUcue-2a\t\t\t~e|paused\t\t\t\t\t\t\tGo+ Seq 2|%7Ee\t\n",
                TreeMode::kChange, change))
      << LastSyncWireRefusal();
  const std::vector<SyncTreeNode> answer =
      FormApplyResponse(MailboxTree(before.release4_mailboxes.at(test::kShowPeer)), change,
                        BuildFullProjection(before), BuildFullProjection(after));
  after.release4_mailboxes[test::kShowPeer] = NextMailbox(StoreMailboxTree(answer));

  // The user's own edit, folded the way a local change reaches the mailbox.
  ShowProject edited = after;
  edited.sequences[0].cues[0].notes = "~e";
  const std::vector<SyncTreeNode> folded =
      DiffProjection(BuildFullProjection(after), BuildFullProjection(edited));
  std::vector<Release4BufferRow> foldRows;
  StoreTreeRows(folded, std::string(), foldRows);
  edited.release4_mailboxes["A123456789abcdefABCDEF-P"] = NextMailbox(foldRows);

  for (const auto& [peer, mailbox] : edited.release4_mailboxes) {
    std::string reason;
    EXPECT_TRUE(ValidateRelease4Mailbox(peer, mailbox, reason)) << peer << ": " << reason;
  }
  const ShowProject loaded = SaveAndReopen(edited, "answer.rpp");
  ASSERT_EQ(loaded.release4_mailboxes.size(), 2u);
  const Release4PeerMailbox& stored = loaded.release4_mailboxes.at(test::kShowPeer);
  EXPECT_EQ(stored.appliedCounter, 5u);
  EXPECT_EQ(MailboxTree(stored), answer);
  EXPECT_EQ(MailboxTree(loaded.release4_mailboxes.at("A123456789abcdefABCDEF-P")), folded);

  // The carried disagreement keeps its path; the old pause acknowledgement is not carried.
  std::string text;
  SerializeTreeNodes(answer, 0, false, text);
  EXPECT_EQ(text,
            "SQseq-1\t\t\n"
            " CUcue-1\t\t\tobject|\t\t\t\t\t\t\t\t%7En|\n"
            " CUcue-2a\t\t\tpaused|\t\t\t\t\t\t\t%7Ee|\t\n"
            "TCtc-1\t\t\t\t\n"
            " TRtr-1\t\tOld|Lights\t\t\n");
}

TEST_F(MailboxInHostTest, RandomAnswersAreAlwaysAcceptedAndReloadUnchanged) {
  std::mt19937 random(99);
  ShowProject model = ShowProject::CreateEmpty();
  std::vector<std::vector<SyncTreeNode>> answers;
  for (int i = 0; i < 40; ++i) {
    std::vector<SyncTreeNode> tree = test::RandomTree(random, TreeMode::kAnswer);
    std::vector<Release4BufferRow> rows = StoreMailboxTree(tree);
    answers.push_back(MailboxTree(rows));
    std::string peer = std::to_string(100 + i) + "3456789abcdefABCDEF-P";
    std::string reason;
    const Release4PeerMailbox mailbox = NextMailbox(std::move(rows));
    ASSERT_TRUE(ValidateRelease4Mailbox(peer, mailbox, reason)) << reason;
    model.release4_mailboxes[peer] = mailbox;
  }
  const ShowProject loaded = SaveAndReopen(model, "random.rpp");
  ASSERT_EQ(loaded.release4_mailboxes.size(), answers.size());
  std::size_t i = 0;
  for (const auto& [peer, mailbox] : loaded.release4_mailboxes) {
    EXPECT_EQ(MailboxTree(mailbox), answers[i++]) << peer;
  }
}

}  // namespace
}  // namespace vlt3::reaper
