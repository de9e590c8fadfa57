// The stored sync state of each grandMA3 peer, listed from the About popover, and its reset
// after a confirmation. The callbacks replace their own popover, so each holds copies of the
// peer id and the mailbox, never anything of the request.
#include <string>
#include <utility>

#include "main_window/main_window.h"
#include "popover/peer_sync_state_popover.h"
#include "popover/table_cell_list_popover.h"

namespace vlt3 {

namespace {

// Both popovers anchor to this status bar item. When its rectangle can't be found, they return
// without opening and without a status message.
constexpr char kAboutItem[] = "menu.about";
// Shared by the confirm row and the test in onChoose, so the two can't drift apart. If they
// differed, choosing the row would reset nothing.
constexpr char kConfirmRow[] = "peer-sync-reset.confirm";

// Carries the pointer's bits as an integer for the server call. The number identifies the project
// and isn't dereferenced here.
std::uint64_t HandleOfProject(ReaProject* project) {
  return reinterpret_cast<std::uint64_t>(project);
}

// Empty keys are left out with their labels, so a mailbox with counter 7 and no keys reads just
// "counter 7".
std::string HeadSummary(const Release4PeerMailbox& mailbox) {
  std::string text = "counter " + std::to_string(mailbox.appliedCounter);
  if (!mailbox.generationKey.empty()) text += ", generation " + mailbox.generationKey;
  if (!mailbox.resultKey.empty()) text += ", result " + mailbox.resultKey;
  return text;
}

}  // namespace

void MainWindow::OpenPeerSyncStatePopover() {
  RECT anchor{};
  if (!TryGetStatusBarItemRect(kAboutItem, anchor)) return;
  PeerSyncStatePopoverContext context;
  context.anchor = anchor;
  context.popoverId = "status.peer-sync-state";
  for (const auto& [peerId, mailbox] : model_.release4_mailboxes) {
    context.rows.push_back(PeerSyncStateRow{peerId, mailbox.appliedCounter});
  }
  context.onResetPeer = [this](std::string peerId) { OpenPeerSyncStateResetConfirmation(peerId); };
  popoverManager_.Open(BuildPeerSyncStatePopoverRequest(std::move(context)));
}

void MainWindow::OpenPeerSyncStateResetConfirmation(const std::string& peerId) {
  // The list's rows were copied from the model when it opened, so the peer may have gone by the
  // time its reset is chosen.
  const auto found = model_.release4_mailboxes.find(peerId);
  if (found == model_.release4_mailboxes.end()) {
    SetStatusMessage("That MA peer no longer has stored sync state");
    RefreshOpenAboutPopover();
    return;
  }
  // This one copy feeds both the Head row and the later reset, so the server is given the head the
  // user saw, even if the mailbox changes while the confirmation is open.
  const Release4PeerMailbox snapshot = found->second;
  RECT anchor{};
  if (!TryGetStatusBarItemRect(kAboutItem, anchor)) return;

  TableCellListPopoverContext context;
  context.anchor = anchor;
  context.popoverId = "status.peer-sync-reset";
  context.title = "Reset peer sync state";
  context.listId = "peer-sync-reset.list";
  context.preferredWidth = 280;
  context.preferredHeight = 180;
  const std::string project =
      "Project " +
      (model_.project_id.empty() ? std::string("(not yet assigned)") : model_.project_id);
  context.items = {
      {"peer-sync-reset.project", project, "Peer " + peerId, false, true},
      {"peer-sync-reset.head", "Head", HeadSummary(snapshot), false, true},
      {"peer-sync-reset.warning", "The next connection from this peer bootstraps from genesis",
       "Anything it still holds is compared from absence", false, true},
      {"peer-sync-reset.cancel", "Cancel", "", false, false},
      {kConfirmRow, "Reset sync state", "", false, false},
  };
  // Only the confirm row resets. Any other chosen row, Cancel included, just returns true.
  context.onChoose = [this, peer = peerId, snapshot](const std::string& rowId) {
    if (rowId == kConfirmRow) ResetPeerSyncStateConfirmed(peer, snapshot);
    return true;
  };
  popoverManager_.Open(BuildTableCellListPopoverRequest(std::move(context)));
}

void MainWindow::ResetPeerSyncStateConfirmed(const std::string& peerId,
                                             const Release4PeerMailbox& snapshot) {
  if (!server_) {
    SetStatusMessage("MA Update server is unavailable");
    return;
  }
  ReaProject* project = CurrentRelease4ProjectHandle();
  // Checked on confirming rather than on opening, because the user can switch projects while the
  // popover waits.
  if (!Release4ProjectHandleMatches(project)) {
    SetStatusMessage("REAPER changed project - reopen About in the current project");
    return;
  }
  // The head is built from the snapshot, not from a new lookup in the model. An empty key leaves
  // its field at the default.
  reaper::SyncAppliedHead head;
  head.peerId = peerId;
  head.appliedCounter = snapshot.appliedCounter;
  if (!snapshot.generationKey.empty()) head.generationKey = snapshot.generationKey;
  if (!snapshot.resultKey.empty()) head.resultKey = snapshot.resultKey;
  const reaper::SyncServerEvent event = reaper::ResetSyncServerPeerState(
      *server_, HandleOfProject(project), peerId, head, BuildRelease4SyncServerHooks());
  // Any kind other than these two is reported as a reset.
  if (event.kind == reaper::SyncServerEventKind::kRefused ||
      event.kind == reaper::SyncServerEventKind::kFailed) {
    std::string text = "MA peer sync state was not reset";
    if (!event.reason.empty()) text += ": " + event.reason;
    SetStatusMessage(text.c_str());
  } else {
    SetStatusMessage("MA peer sync state reset");
  }
  // Runs after a refusal or failure too, but not after the early returns above.
  RefreshOpenAboutPopover();
}

}  // namespace vlt3
