// The stored sync state of the grandMA3 peers, listed from About and reset after a confirmation,
// in the simulated REAPER host.
#include <gtest/gtest.h>

#include "status_popover_fixture.h"

namespace vlt3::test {
namespace {

using Part = PopoverPrimitivePart;

// Twenty-two copies of one letter and a suffix: peers made from different letters already differ
// in the first character, so they stay apart in the list even where their labels are cut.
std::string PeerId(char c) { return std::string(22, c) + "-P"; }

// Both keys are the same for each peer built here, so the counter is what tells their entries
// apart.
Release4PeerMailbox Mailbox(std::uint64_t counter) {
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = counter;
  mailbox.generationKey = std::string(22, 'g') + "-G";
  mailbox.resultKey = std::string(22, 'r');
  return mailbox;
}

// Eleven two-byte characters.
const std::string kWidePeer =
    "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9"
    "\xC3\xA8\xC3\xA0\xC3\xA7";

class PeerSyncPopoverTest : public StatusPopoverTest {
 protected:
  // The two plain peers go through Start and the wide one is added to the live model afterwards. A
  // failed ASSERT in here ends this helper alone; the calling test carries on.
  void StartWithPeers() {
    ShowProject show = StorableShow();
    show.project_id = "ProjectIdentity0000001";
    show.release4_mailboxes[PeerId('A')] = Mailbox(5);
    show.release4_mailboxes[PeerId('B')] = Mailbox(9);
    Start(&show);
    ASSERT_EQ(window_->Model().release4_mailboxes.size(), 2u) << window_->StatusMessage();
    // A peer id the console sent but the stored text could not keep.
    Release4PeerMailbox wide;
    // generationKey stays empty, which is why this peer's Head row later reads "counter 3, result
    // ..." with no generation part.
    wide.appliedCounter = 3;
    wide.resultKey = std::string(22, 'w');
    window_->Model().release4_mailboxes[kWidePeer] = wide;
  }
  void OpenPeerList() {
    // About is clicked open unless it is the open popover already, so the helper works from a
    // closed state as well as from About.
    if (OpenPopoverId() != "status.about") ClickStatusItem("menu.about");
    ClickPopover("about.server.peer-state.view-row", Part::kButton,
                 "about.server.peer-state.view-peers");
    ASSERT_EQ(OpenPopoverId(), "status.peer-sync-state");
  }
  void ClickReset(const std::string& peer) {
    // The row id and the button id both carry the whole peer id, so a reset is addressed by the
    // full id even where the label shows a cut one.
    ClickPopover("peer-sync-state.row." + peer, Part::kButton, "peer-sync-state.reset." + peer);
  }
  std::vector<std::string> ConfirmationRows() {
    std::vector<std::string> rows;
    for (const PopoverInsetListRow& row : Item<PopoverInsetList>("peer-sync-reset.list").rows) {
      // Each row becomes id|label|detail, with "|x" added when it is disabled. One vector
      // comparison then covers order, wording and which rows can be chosen: Cancel has no detail
      // and is enabled, so it ends in a bare "|".
      rows.push_back(row.id + "|" + row.label + "|" + row.detail + (row.disabled ? "|x" : ""));
    }
    return rows;
  }
  void Choose(const std::string& row) { ClickPopover("peer-sync-reset.list", Part::kListRow, row); }
};

TEST_F(PeerSyncPopoverTest, ListsStoredPeersAndConfirmsAReset) {
  StartWithPeers();
  OpenPeerList();
  EXPECT_EQ(window_->Popovers().Request().title, "MA Peer Sync State");
  // Eight bytes of the id are kept, then the dots and the counter. For the wide id below, eight
  // bytes are four whole two-byte characters, so no character is split.
  EXPECT_EQ(Item<PopoverInlineSettingsRow>("peer-sync-state.row." + PeerId('A')).label,
            "AAAAAAAA...  #5");
  EXPECT_EQ(Item<PopoverInlineSettingsRow>("peer-sync-state.row." + kWidePeer).label,
            "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4...  #3");

  ClickReset(PeerId('A'));
  ASSERT_EQ(OpenPopoverId(), "status.peer-sync-reset");
  EXPECT_EQ(window_->Popovers().Request().title, "Reset peer sync state");
  const std::string head =
      "counter 5, generation " + std::string(22, 'g') + "-G, result " + std::string(22, 'r');
  // The three rows that inform are disabled; Cancel and Reset are the two that can be picked. The
  // keys appear uncut here, unlike the ids on the list.
  EXPECT_EQ(ConfirmationRows(),
            (std::vector<std::string>{
                "peer-sync-reset.project|Project ProjectIdentity0000001|Peer " + PeerId('A') + "|x",
                "peer-sync-reset.head|Head|" + head + "|x",
                "peer-sync-reset.warning|The next connection from this peer bootstraps from "
                "genesis|Anything it still holds is compared from absence|x",
                "peer-sync-reset.cancel|Cancel|", "peer-sync-reset.confirm|Reset sync state|"}));

  // Cancel closes the confirmation without going back to the list, so the list has to be opened
  // again before the next reset.
  Choose("peer-sync-reset.cancel");
  EXPECT_EQ(OpenPopoverId(), "");
  EXPECT_EQ(window_->Model().release4_mailboxes.count(PeerId('A')), 1u);

  OpenPeerList();
  ClickReset(PeerId('A'));
  Choose("peer-sync-reset.confirm");
  EXPECT_EQ(OpenPopoverId(), "");
  EXPECT_EQ(window_->StatusMessage(), "MA peer sync state reset");
  EXPECT_EQ(window_->Model().release4_mailboxes.count(PeerId('A')), 0u);
  // The stored copy is read as well as the live one: the reset must reach the project, and it must
  // leave peer B's entry there.
  EXPECT_EQ(StoredModel().release4_mailboxes.count(PeerId('A')), 0u);
  EXPECT_EQ(StoredModel().release4_mailboxes.count(PeerId('B')), 1u);

  // The wide id is cut on the list and reset whole.
  OpenPeerList();
  ClickReset(kWidePeer);
  ASSERT_EQ(OpenPopoverId(), "status.peer-sync-reset");
  EXPECT_EQ(ConfirmationRows().at(1),
            "peer-sync-reset.head|Head|counter 3, result " + std::string(22, 'w') + "|x");
  Choose("peer-sync-reset.confirm");
  EXPECT_EQ(window_->StatusMessage(), "MA peer sync state reset");
  EXPECT_EQ(window_->Model().release4_mailboxes.count(kWidePeer), 0u);
}

TEST_F(PeerSyncPopoverTest, RefusedAndVanishedResetsChangeNothing) {
  StartWithPeers();
  OpenPeerList();
  ClickReset(PeerId('B'));
  std::string error;
  // An open product commit holds the guard that the reset runs into. The confirmation can still be
  // opened and answered; the refusal comes when the reset is carried out.
  ASSERT_TRUE(window_->BeginRelease4ProductCommit(error)) << error;
  Choose("peer-sync-reset.confirm");
  EXPECT_EQ(window_->StatusMessage(), "MA peer sync state was not reset: product_guard");
  // The guard is released before the entry is checked and before the second half, which needs a
  // refusal for a different reason.
  window_->EndRelease4ProductCommit(false, false);
  // at() throws when the entry is gone, so this line checks both that B survived and that its
  // counter is still 9.
  EXPECT_EQ(window_->Model().release4_mailboxes.at(PeerId('B')).appliedCounter, 9u);

  OpenPeerList();
  // The entry goes while the list is already open, so its Reset button is still there to click.
  // The click has to look the peer up again in the live model instead of relying on what was
  // listed.
  window_->Model().release4_mailboxes.erase(PeerId('B'));
  ClickReset(PeerId('B'));
  EXPECT_EQ(window_->StatusMessage(), "That MA peer no longer has stored sync state");
  EXPECT_NE(OpenPopoverId(), "status.peer-sync-reset");
}

TEST_F(PeerSyncPopoverTest, AProjectWithoutPeers) {
  const ShowProject show = StorableShow();
  Start(&show);
  OpenPeerList();
  // With no mailboxes, the list still opens and holds a plain status row in place of peer rows.
  EXPECT_EQ(Item<PopoverStatusRow>("peer-sync-state.empty").label, "Stored peers");
  EXPECT_EQ(Item<PopoverStatusRow>("peer-sync-state.empty").value, "None");
}

}  // namespace
}  // namespace vlt3::test
