// The main window hosting the MA update server in the simulated REAPER host: a console peer on
// 127.0.0.1, the product commits around edits, the edit-commit routing and the server settings.
#include <gtest/gtest.h>

#include "main_window/sync_server_status.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "reaper/state_commit.h"
#include "sync/sync_mailbox.h"
#include "window_sync_fixture.h"

namespace vlt3 {
namespace {

using reaper::SyncNodeKind;
using reaper::SyncSender;
using reaper::SyncWireResult;
using reaper::SyncWireTag;
using reaper::test::Row;
using reaper::test::TableBody;
using reaper::test::TableHead;
using test::SyncTestPeer;
using K = SyncNodeKind;

// Puts a console peer on the window's update server and checks that the live model, the stored
// text, the undo lists and the peer's mailbox agree after changes from any side. Peer tables enter
// through the server's hooks, window edits through a product commit scope, and host undo through a
// restore. The peer's waits are handed Serve(), so the window is served while the test waits for a
// frame. Most tests start with OpenWindow and, where a peer is needed, a Handshake; tables after
// the first must name the head of the last REPLY as their parent.
const std::string kRenameCue =
    Row(K::kSequence, "seq-a", {}) + Row(K::kCue, "cue-1", {{"name", "Cue 1|Renamed"}});

class MainWindowSyncTest : public test::WindowSyncTest {
 protected:
  // The cue's name in the show the BOOTSTRAP carries.
  static std::string BootstrapCueName(const SyncWireResult& bootstrap, const std::string& cueId) {
    // Only cues directly below a sequence are searched, and the field's position comes from
    // FieldSlot rather than a fixed index.
    for (const reaper::SyncTreeNode& sequence : bootstrap.fullSection) {
      for (const reaper::SyncTreeNode& cue : sequence.children) {
        if (cue.identity != cueId) continue;
        const std::size_t slot = reaper::FieldSlot(K::kCue, "name");
        return cue.slots[slot].atom.text;
      }
    }
    return "<absent>";
  }

  // The name a REPLY's answer gives the cue, or "<absent>".
  static std::string AnsweredCueName(const SyncWireResult& reply, const std::string& cueId) {
    for (const reaper::SyncTreeNode& sequence : reply.answerSection) {
      for (const reaper::SyncTreeNode& cue : sequence.children) {
        if (cue.identity != cueId) continue;
        const reaper::SyncSlot& slot = cue.slots[reaper::FieldSlot(K::kCue, "name")];
        // An unstated slot means the answer says nothing about the name, which is not the same as
        // an empty name.
        if (!slot.IsStated()) return "<absent>";
        // A slot may hold two values; the second one wins when present, otherwise the single atom
        // is the name.
        return slot.second ? slot.second->text : slot.atom.text;
      }
    }
    return "<absent>";
  }

  // Counts by exact label in the current project, so points from other kinds of edits do not
  // disturb the result.
  int UndoPointsLabelled(const std::string& label) {
    int count = 0;
    for (const host::UndoPoint& point : host_.CurrentProject()->undo) {
      if (point.description == label) ++count;
    }
    return count;
  }

  // The table the peer sends after the REPLY with `head`.
  static std::string NextTable(const reaper::SyncAppliedHead& head, char generation,
                               const std::string& rows) {
    // Chains the new table to the applied head: after a head with counter 1 the parent is 1 and
    // the table itself is 2. A key the head does not have is sent as empty text.
    TableHead next;
    next.parentCounter = head.appliedCounter;
    next.parentGeneration = head.generationKey.value_or("");
    next.parentResult = head.resultKey.value_or("");
    next.counter = head.appliedCounter + 1;
    next.generation = reaper::test::GenerationKey(generation);
    return TableBody(next, rows);
  }
};

TEST_F(MainWindowSyncTest, APeerSessionCommitsRenamesAsUndoPointsAndBookkeepingWithout) {
  OpenWindow(test::StorableShow());
  SyncTestPeer peer;
  std::string project;
  const SyncWireResult bootstrap = Handshake(peer, &project);
  ASSERT_EQ(bootstrap.tag, SyncWireTag::bootstrap);
  EXPECT_EQ(Window().StatusMessage(), "MA Update client connected from 127.0.0.1");

  // HELLO gave the identity it stored.
  ASSERT_EQ(project.rfind("PROJECT\t1\t", 0), 0u) << project;
  // What follows the ten characters of the prefix is the identity, compared below with both the
  // stored and the live model.
  const std::string identity = project.substr(std::string("PROJECT\t1\t").size());
  EXPECT_EQ(identity.size(), 22u);
  EXPECT_EQ(StoredModel().project_id, identity);
  EXPECT_EQ(Window().Model().project_id, identity);
  // The server has just written the identity to the project; the window must know that write as
  // its own and not load again.
  EXPECT_FALSE(ReloadsAtNextPoll());

  // The first table has a default head, as there is no earlier REPLY to build on. Its row states
  // the old and the new name, "Cue 1|Renamed".
  ASSERT_TRUE(peer.SendFrame(TableBody({}, kRenameCue)));
  const std::optional<std::string> reply = peer.ServeUntilFrame(Serve());
  ASSERT_TRUE(reply.has_value());
  const SyncWireResult decoded = reaper::DecodeSyncWire(SyncSender::kServer, *reply);
  ASSERT_EQ(decoded.tag, SyncWireTag::reply);
  peer.ServeUntilFrame(Serve(), 3);
  EXPECT_EQ(FindCue(Window().Model(), "cue-1")->name, "Renamed");
  EXPECT_EQ(FindCue(StoredModel(), "cue-1")->name, "Renamed");
  EXPECT_EQ(UndoPointsLabelled(reaper::kApplyModelCandidateUndoLabel), 1);
  // REAPER's list and the window's own stack must both gain the point, because the undo further
  // down replays the window's snapshot.
  EXPECT_EQ(Window().UndoStack().size(), 1u);
  EXPECT_EQ(Window().StatusMessage(), "MA Update generation committed");
  EXPECT_FALSE(ReloadsAtNextPoll());

  // A table without changes moves the mailbox's head, not the show.
  const std::size_t pointsBefore = host_.CurrentProject()->undo.size();
  ASSERT_TRUE(peer.SendFrame(NextTable(*decoded.replyHead, 'b', "")));
  const std::optional<std::string> second = peer.ServeUntilFrame(Serve());
  ASSERT_TRUE(second.has_value()) << Window().StatusMessage();
  EXPECT_EQ(reaper::DecodeSyncWire(SyncSender::kServer, *second).tag, SyncWireTag::reply);
  EXPECT_EQ(host_.CurrentProject()->undo.size(), pointsBefore);
  EXPECT_EQ(Window().UndoStack().size(), 1u);

  // REAPER's undo of the peer's point replays the window's snapshot through a product commit.
  // The peer waits for its next table, so its mailbox carries the undo to its next REPLY.
  const std::optional<std::string> before = peer.ServeUntilFrame(Serve(), 3);
  EXPECT_FALSE(before.has_value());
  // The head of the second REPLY is kept from before the undo. The undo must leave it valid as a
  // parent, since the peer has seen nothing newer.
  const reaper::SyncAppliedHead head =
      *reaper::DecodeSyncWire(SyncSender::kServer, *second).replyHead;
  EXPECT_TRUE(Window().TryHandleReaperUndoCommand());
  EXPECT_EQ(Window().StatusMessage(), "Undid VLT3: Apply Product model candidate");
  EXPECT_EQ(FindCue(Window().Model(), "cue-1")->name, "Cue 1");
  EXPECT_EQ(FindCue(StoredModel(), "cue-1")->name, "Cue 1");
  ASSERT_TRUE(peer.SendFrame(NextTable(head, 'c', "")));
  const std::optional<std::string> third = peer.ServeUntilFrame(Serve());
  ASSERT_TRUE(third.has_value()) << Window().StatusMessage();
  EXPECT_EQ(AnsweredCueName(reaper::DecodeSyncWire(SyncSender::kServer, *third), "cue-1"), "Cue 1");

  // A peer that has only just opened cannot be told by an answer: the redo drops it, and its
  // next BOOTSTRAP holds the redone show.
  peer.Close();
  // Closing is noticed only when the server is polled, so the loop polls until the session is gone
  // and gives up after 100 passes.
  for (int pass = 0; pass < 100 && Window().SyncServerObject()->SessionInFlight(); ++pass) {
    Window().PollRelease4SyncServer();
  }
  EXPECT_EQ(Window().StatusMessage(), "MA Update session closed");
  SyncTestPeer fresh;
  ASSERT_EQ(Handshake(fresh).tag, SyncWireTag::bootstrap);
  EXPECT_TRUE(Window().TryHandleReaperRedoCommand());
  EXPECT_EQ(Window().StatusMessage(), "Redid VLT3: Apply Product model candidate");
  EXPECT_TRUE(fresh.ServeUntilClosed(Serve()));
  SyncTestPeer again;
  const SyncWireResult redone = Handshake(again);
  ASSERT_EQ(redone.tag, SyncWireTag::bootstrap);
  EXPECT_EQ(BootstrapCueName(redone, "cue-1"), "Renamed");
}

TEST_F(MainWindowSyncTest, AHostUndoWithAPeerOnGoesThroughTheRestoreTransaction) {
  OpenWindow(test::StorableShow());
  SyncTestPeer peer;
  ASSERT_EQ(Handshake(peer).tag, SyncWireTag::bootstrap);
  ASSERT_TRUE(peer.SendFrame(TableBody({}, kRenameCue)));
  const std::optional<std::string> reply = peer.ServeUntilFrame(Serve());
  ASSERT_TRUE(reply.has_value());
  const SyncWireResult replied = reaper::DecodeSyncWire(SyncSender::kServer, *reply);
  ASSERT_EQ(replied.tag, SyncWireTag::reply);
  // Both are recorded after the peer's commit, so that the undo has an identity and a mailbox it
  // could wrongly take back.
  const std::string identity = Window().Model().project_id;
  ASSERT_EQ(Window().Model().release4_mailboxes.count(reaper::test::kPeerId), 1u);

  // The menu's undo, which the extension's hooks never see.
  ASSERT_TRUE(host_.Undo(host_.CurrentProject()));
  EXPECT_EQ(FindCue(Window().Model(), "cue-1")->name, "Cue 1") << Window().StatusMessage();
  EXPECT_EQ(FindCue(StoredModel(), "cue-1")->name, "Cue 1");
  // Neither the identity nor the peer's mailbox went back with it.
  EXPECT_EQ(Window().Model().project_id, identity);
  // The undo point's older state must not win here: losing the identity or the mailbox would break
  // the chain the peer continues below.
  EXPECT_EQ(StoredModel().project_id, identity);
  EXPECT_EQ(StoredModel().release4_mailboxes.count(reaper::test::kPeerId), 1u);
  EXPECT_FALSE(ReloadsAtNextPoll());

  // The mailbox carries the undo: the peer, still on, hears of it in its next REPLY.
  ASSERT_TRUE(peer.SendFrame(NextTable(*replied.replyHead, 'b', "")));
  const std::optional<std::string> next = peer.ServeUntilFrame(Serve());
  ASSERT_TRUE(next.has_value()) << Window().StatusMessage();
  const SyncWireResult answered = reaper::DecodeSyncWire(SyncSender::kServer, *next);
  ASSERT_EQ(answered.tag, SyncWireTag::reply);
  EXPECT_EQ(AnsweredCueName(answered, "cue-1"), "Cue 1");
}

TEST_F(MainWindowSyncTest, AfterATabSwitchTheHooksAnswerThatTheProjectChanged) {
  OpenWindow(test::StorableShow());
  // The hooks take the project's address as an integer handle; this one belongs to the project the
  // window loaded.
  const std::uint64_t loaded = reinterpret_cast<std::uint64_t>(Current());
  reaper::SyncServerHooks hooks = Window().BuildRelease4SyncServerHooks();
  ASSERT_EQ(hooks.projectIdentity(loaded).status, 0);
  host_.NewProject();
  ASSERT_NE(reinterpret_cast<std::uint64_t>(Current()), loaded);
  // Both handles must be refused: the old one is no longer the current project, and the new one is
  // current but not what the window has loaded.
  for (const std::uint64_t handle : {loaded, reinterpret_cast<std::uint64_t>(Current())}) {
    const reaper::SyncProjectIdentityResult identity = hooks.projectIdentity(handle);
    EXPECT_EQ(identity.status, 1);
    EXPECT_EQ(identity.error, "active REAPER project changed");
    EXPECT_FALSE(hooks.currentProduct(handle).has_value());
    const reaper::SyncCandidateCommitResult commit =
        hooks.candidateCommit(handle, Window().Model(), true);
    EXPECT_EQ(commit.status, 1);
    EXPECT_EQ(commit.error, "active REAPER project changed");
  }
  std::string error;
  // A local edit is stopped by the same switch, with its own wording for the user.
  EXPECT_FALSE(Window().BeginRelease4ProductCommit(error));
  EXPECT_EQ(error, "REAPER changed project - reopen the edit in the current project");
}

TEST_F(MainWindowSyncTest, ThePeersCandidateIsCheckedAsTheReaderWouldCheckItsText) {
  OpenWindow(test::StorableShow());
  const std::uint64_t handle = reinterpret_cast<std::uint64_t>(Current());
  reaper::SyncServerHooks hooks = Window().BuildRelease4SyncServerHooks();
  ShowProject candidate = Window().Model();
  // Two cues of one sequence now share an id, which makes the candidate invalid as a whole.
  candidate.sequences[0].cues[1].id = candidate.sequences[0].cues[0].id;
  std::string readerText;
  // The expected text is taken from the validator itself, so the hook must pass on its message
  // unchanged.
  ASSERT_FALSE(ValidateRelease4Candidate(candidate, readerText));
  const std::string stored = StoredText();
  const reaper::SyncCandidateCommitResult refused = hooks.candidateCommit(handle, candidate, true);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.error, readerText);
  // A refusal leaves no trace: the stored text is byte for byte the same and the live cue keeps
  // its id.
  EXPECT_EQ(StoredText(), stored);
  EXPECT_EQ(Window().Model().sequences[0].cues[1].id, "cue-2");
}

TEST_F(MainWindowSyncTest, RoutedCommitOutcomes) {
  OpenWindow(test::StorableShow());
  // Each case edits the cue in the live model first and then routes the commit. taken is the
  // expected return value, and openCommit says whether a product commit is open around the edit.
  struct Case {
    const char* name;
    const char* label;
    std::function<void()> arrange;
    bool openCommit;
    bool taken;
    std::string status;
    std::string cueName;  // afterwards, in the window's model
  };
  // An empty label or a switched project leaves the edit in the window's model. A missing commit,
  // a failed fold or a failed save puts the name back to "Cue 1".
  const std::vector<Case> cases = {
      {"empty label", "", [] {}, true, false, "", "Edited"},
      {"project switched", "VLT3: Edit cue name", [this] { host_.NewProject(); }, true, false,
       "REAPER changed project - reopen the edit in the current project", "Edited"},
      {"no product commit", "VLT3: Edit cue name", [] {}, false, false,
       "Product edit is unavailable", "Cue 1"},
      {"fold refused", "VLT3: Edit cue name",
       [this] { Window().SetProductFoldFailureForTesting(true); }, true, false,
       "Product edit could not be folded: fold refused for testing", "Cue 1"},
      {"save refused", "VLT3: Edit cue name", [this] { host_.FailCall("SetProjExtState"); }, true,
       false, "Project model save failed", "Cue 1"},
      {"taken", "VLT3: Edit cue name", [] {}, true, true, "", "Edited"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWindow(test::StorableShow());
    Window().SetStatusMessage("");
    const std::string stored = StoredText();
    const std::size_t points = host_.CurrentProject()->undo.size();
    // Optional, so that one case can run without a commit and the others can end theirs before the
    // results are read.
    std::optional<MainWindow::ProductCommitScope> scope;
    if (c.openCommit) {
      scope.emplace(Window());
      ASSERT_TRUE(scope->Ok()) << scope->Error();
    }
    // The edit comes after the scope is open, as it would in the window, and before arrange brings
    // in the fault.
    FindCue(Window().Model(), "cue-1")->name = "Edited";
    c.arrange();
    EXPECT_EQ(Window().HandleViewContainerEditCommitted(c.label, nullptr, nullptr), c.taken);
    // Ending the scope must neither replace the status nor undo what the routing left in the
    // model.
    scope.reset();
    EXPECT_EQ(Window().StatusMessage(), c.status);
    EXPECT_EQ(FindCue(Window().Model(), "cue-1")->name, c.cueName);
    EXPECT_FALSE(Window().OpenProductCommit().has_value());
    // Both faults are switched off for each case, so that neither leaks into the next one.
    host_.ClearCallFault("SetProjExtState");
    Window().SetProductFoldFailureForTesting(false);
    if (c.taken) {
      EXPECT_EQ(FindCue(StoredModel(), "cue-1")->name, "Edited");
      EXPECT_EQ(host_.CurrentProject()->undo.size(), points + 1);
      EXPECT_EQ(host_.CurrentProject()->undo.back().description, c.label);
      EXPECT_EQ(FindCue(Window().Baseline(), "cue-1")->name, "Edited");
      EXPECT_FALSE(ReloadsAtNextPoll());
    } else if (host_.CurrentProjectIndex() == 0) {
      EXPECT_EQ(StoredText(), stored);
    }
    while (host_.Projects().size() > 1) host_.CloseProject(1, nullptr);
    // Back to the first project, as the next case opens its window there.
    host_.SelectProject(0);
  }
}

TEST_F(MainWindowSyncTest, NestedEditsJoinTheOpenCommitAndOnlyItsOwnerEndsIt) {
  OpenWindow(test::StorableShow());
  // The first scope opens the commit and owns it; a later one only joins and gets the same
  // context.
  MainWindow::ProductCommitScope outer(Window());
  ASSERT_TRUE(outer.Ok());
  EXPECT_TRUE(outer.Owns());
  {
    MainWindow::ProductCommitScope inner(Window());
    EXPECT_TRUE(inner.Ok());
    EXPECT_FALSE(inner.Owns());
    EXPECT_EQ(inner.Context(), outer.Context());
    std::string error;
    EXPECT_EQ(Window().BeginShellProductEdit(error), outer.Context());
    // Releasing a joined edit must not close the commit, which the outer scope still needs.
    Window().ReleaseShellProductEdit();
    EXPECT_TRUE(Window().OpenProductCommit().has_value());
  }
  EXPECT_TRUE(Window().OpenProductCommit().has_value());
  // Only the owner's release closes it.
  outer.Release();
  EXPECT_FALSE(Window().OpenProductCommit().has_value());
}

TEST_F(MainWindowSyncTest, OpeningACommitFoldsNothingIntoTheLiveModel) {
  OpenWindow(test::StorableShow());
  SyncTestPeer peer;
  ASSERT_EQ(Handshake(peer).tag, SyncWireTag::bootstrap);
  ASSERT_TRUE(peer.SendFrame(TableBody({}, kRenameCue)));
  ASSERT_TRUE(peer.ServeUntilFrame(Serve()).has_value());
  // The serialized text covers the mailboxes as well as the show, so it also catches a fold that
  // changes only the peer's bookkeeping.
  const std::string before = ProjectStateCodec::Serialize(Window().Model());
  std::string error;
  // The peer's rename has been committed before this, so its mailbox is already in the model when
  // the edit opens.
  ModelMutationContext* context = Window().BeginShellProductEdit(error);
  ASSERT_NE(context, nullptr) << error;
  EXPECT_EQ(ProjectStateCodec::Serialize(Window().Model()), before);
  Window().ReleaseShellProductEdit();
  EXPECT_EQ(ProjectStateCodec::Serialize(Window().Model()), before);
}

// The three kinds of in-place outcome, each with a peer on: what it does to the peer's session.
TEST_F(MainWindowSyncTest, InPlaceEditsKeepOrDropThePeerByWhatItSees) {
  // A track's colour is not part of what the peer sees, while a cue's name is. The third case
  // changes a name too, but as nothing was committed the peer has nothing to miss.
  const struct {
    const char* name;
    std::function<void(ShowProject&)> edit;
    bool committed;
    bool peerStays;
  } cases[] = {
      {"unseen change", [](ShowProject& m) { m.timecodes[0].tracks[0].color = 0x123456; }, true,
       true},
      {"seen change", [](ShowProject& m) { FindCue(m, "cue-1")->name = "Seen"; }, true, false},
      {"not committed", [](ShowProject& m) { FindCue(m, "cue-1")->name = "Kept"; }, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWindow(test::StorableShow());
    SyncTestPeer peer;
    ASSERT_EQ(Handshake(peer).tag, SyncWireTag::bootstrap);
    {
      MainWindow::ProductCommitScope scope(Window());
      ASSERT_TRUE(scope.Ok());
      c.edit(Window().Model());
      if (c.committed) {
        std::int32_t count = -1;
        // The edit is stored directly and not through the routing, which is what makes it an
        // in-place change. The scope is told of it only afterwards.
        ASSERT_TRUE(
            reaper::CommitProjectStateChange(Window().Model(), "VLT3: In place", &count, nullptr));
      }
      // The return value repeats whether the change was committed, and the commit is closed here
      // even though the scope object still lives.
      EXPECT_EQ(Window().FinishGuardedInPlaceProductChange(scope, c.committed), c.committed);
      EXPECT_FALSE(Window().OpenProductCommit().has_value());
    }
    // True means that the session was closed. The limit of 20 keeps the cases in which the peer
    // stays from waiting long.
    EXPECT_EQ(peer.ServeUntilClosed(Serve(), 20), !c.peerStays);
  }
}

TEST_F(MainWindowSyncTest, AFoldThatFailsAfterAnInPlaceCommitDropsThePeer) {
  OpenWindow(test::StorableShow());
  SyncTestPeer peer;
  ASSERT_EQ(Handshake(peer).tag, SyncWireTag::bootstrap);
  {
    MainWindow::ProductCommitScope scope(Window());
    ASSERT_TRUE(scope.Ok());
    Window().Model().timecodes[0].tracks[0].color = 0x123456;  // not even seen by the peer
    std::int32_t count = -1;
    ASSERT_TRUE(
        reaper::CommitProjectStateChange(Window().Model(), "VLT3: In place", &count, nullptr));
    // Set only after the change has been stored, so the failure hits the fold and not the save.
    Window().SetProductFoldFailureForTesting(true);
    // Still true, because the change is already in the project. With the mailbox not brought up to
    // date, the peer has to go and start from a new BOOTSTRAP.
    EXPECT_TRUE(Window().FinishGuardedInPlaceProductChange(scope, true));
  }
  EXPECT_EQ(Window().StatusMessage(), "Product edit could not be folded: fold refused for testing");
  EXPECT_TRUE(peer.ServeUntilClosed(Serve()));
}

TEST_F(MainWindowSyncTest, ARestoreThatCannotBeFoldedDropsThePeer) {
  // Two ways for the fold to be impossible during a restore: another commit holds the guard, or
  // the fold itself fails.
  const struct {
    const char* name;
    bool commitOpen;  // else the fold fails
  } cases[] = {{"guard busy", true}, {"fold failed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWindow(test::StorableShow());
    {
      // Stores one edit first, so that there is an undo point to go back from. The scope ends
      // before the peer connects.
      MainWindow::ProductCommitScope scope(Window());
      FindCue(Window().Model(), "cue-1")->name = "Stored";
      ASSERT_TRUE(
          Window().HandleViewContainerEditCommitted("VLT3: Edit cue name", nullptr, nullptr));
    }
    SyncTestPeer peer;
    ASSERT_EQ(Handshake(peer).tag, SyncWireTag::bootstrap);
    std::optional<MainWindow::ProductCommitScope> scope;
    if (c.commitOpen) {
      // Held open across the undo, which then finds the guard taken.
      scope.emplace(Window());
    } else {
      Window().SetProductFoldFailureForTesting(true);
    }
    ASSERT_TRUE(host_.Undo(host_.CurrentProject()));
    // The store wrote the restored model itself.
    EXPECT_EQ(FindCue(StoredModel(), "cue-1")->name, "Cue 1");
    // Released before the peer is served, so that the closing below comes from the restore and not
    // from a commit still open.
    scope.reset();
    Window().SetProductFoldFailureForTesting(false);
    EXPECT_NE(Window().StatusMessage().find("MA Update session dropped"), std::string::npos)
        << Window().StatusMessage();
    EXPECT_TRUE(peer.ServeUntilClosed(Serve()));
  }
}

TEST_F(MainWindowSyncTest, NothingIsWrittenOverAStoredModelTheWindowCouldNotRead) {
  // The header is right but the line after it cannot be parsed, so there is a stored model that
  // fails to load, unlike a project with none.
  host_.CurrentProject()->extState[kProjectStateSection][kProjectStateKey] =
      std::string(kProjectStateHeader) + "\nnot a model line\n";
  const std::string spoilt = StoredText();
  OpenWindowOnStoredState();
  ShowProject scratch;
  std::string loadText;
  // A separate load yields the reader's own message, which each refused entry point below has to
  // repeat.
  ASSERT_FALSE(ProjectStateStore::Load(Current(), scratch, loadText));

  std::string error;
  EXPECT_FALSE(Window().BeginRelease4ProductCommit(error));
  EXPECT_EQ(error, loadText);
  reaper::SyncServerHooks hooks = Window().BuildRelease4SyncServerHooks();
  const std::uint64_t handle = reinterpret_cast<std::uint64_t>(Current());
  EXPECT_EQ(hooks.projectIdentity(handle).error, loadText);
  EXPECT_FALSE(hooks.currentProduct(handle).has_value());
  EXPECT_EQ(hooks.candidateCommit(handle, reaper::test::ApplyShow(), true).error, loadText);
  EXPECT_FALSE(Window().HandleViewContainerEditCommitted("VLT3: Edit cue name", nullptr, nullptr));
  EXPECT_EQ(Window().StatusMessage(), loadText);

  SyncTestPeer peer;
  ASSERT_TRUE(peer.Connect(port_));
  // HELLO would normally store an identity in the project, as the first session test shows, so it
  // is a further way to overwrite the text.
  ASSERT_TRUE(peer.SendFrame("HELLO\t1"));
  // Whether the session closes is left open; only the stored text counts here.
  peer.ServeUntilClosed(Serve(), 40);
  EXPECT_EQ(StoredText(), spoilt);
}

TEST_F(MainWindowSyncTest, SwitchAndPortSettings) {
  OpenWindow(test::StorableShow());
  EXPECT_EQ(Window().PeerMailboxServerStatusText(), "Listening");

  EXPECT_TRUE(Window().SetPeerMailboxServerEnabled(false));
  // The setter answers whether something changed, so switching off twice gives true and then
  // false.
  EXPECT_FALSE(Window().SetPeerMailboxServerEnabled(false));
  EXPECT_EQ(Window().StatusMessage(), "MA Update server stopped");
  EXPECT_EQ(Window().PeerMailboxServerStatusText(), "Stopped");
  EXPECT_EQ(GlobalExtState("vlt3_ma_server_enabled"), "0");
  // The server object outlives the switch; only its listener goes.
  ASSERT_NE(Window().SyncServerObject(), nullptr);
  EXPECT_FALSE(Window().SyncServerObject()->Listening());

  // Switched off, an accepted port is stored without a listener.
  const struct {
    const char* text;
    int port;  // 0: refused
  } ports[] = {{"48003", 48003}, {" 48003", 48003}, {"+48003", 48003}, {"48003 ", 0},
               {"0", 0},         {"65536", 0},      {"", 0},           {"1", 1},
               {"65535", 65535}, {"080", 80},       {"-5", 0},         {"4x", 0}};
  for (const auto& p : ports) {
    SCOPED_TRACE(p.text);
    Window().SetStatusMessage("");
    // Each row starts from the port the row before it left, so the order of the table matters.
    const std::uint16_t was = Window().ServerPort();
    const bool accepted = Window().SetPeerMailboxServerPortFromText(p.text);
    if (p.port == 0) {
      EXPECT_FALSE(accepted);
      EXPECT_EQ(Window().StatusMessage(),
                "MA Update server port must be a whole number from 1 to 65535");
      EXPECT_EQ(Window().ServerPort(), was);
    } else {
      // True only for a new port: " 48003" right after "48003" is valid but changes nothing, so it
      // gives false.
      EXPECT_EQ(accepted, p.port != was);
      EXPECT_EQ(Window().ServerPort(), p.port);
      EXPECT_EQ(GlobalExtState("vlt3_ma_server_port"), std::to_string(p.port));
    }
  }
}

TEST_F(MainWindowSyncTest, TheSamePortRetriesOnlyAListenerThatIsNotUp) {
  OpenWindow(test::StorableShow());
  reaper::SyncServer* listening = Window().SyncServerObject();
  // With the listener up, the same port is no change, and the server object must not be replaced,
  // as that would cut off its peer.
  EXPECT_FALSE(Window().SetPeerMailboxServerPortFromText(std::to_string(port_)));
  EXPECT_EQ(Window().SyncServerObject(), listening);

  // Another listener holds the next port.
  test::LoopbackListener taken;
  ASSERT_TRUE(taken.Open());
  const std::string port = std::to_string(taken.Port());
  // The new port is taken as the setting even though listening on it fails; the status carries the
  // reason.
  EXPECT_TRUE(Window().SetPeerMailboxServerPortFromText(port));
  EXPECT_EQ(
      Window().StatusMessage().rfind("MA Update server could not listen on port " + port + ": ", 0),
      0u)
      << Window().StatusMessage();
  EXPECT_EQ(Window().PeerMailboxServerStatusText(), "Not listening");
  taken.Close();
  // The same text as before, but now it counts as a retry because the listener is not up and the
  // port has become free.
  EXPECT_TRUE(Window().SetPeerMailboxServerPortFromText(port));
  EXPECT_EQ(Window().StatusMessage(), "MA Update server listening on port " + port);
  EXPECT_EQ(Window().PeerMailboxServerStatusText(), "Listening");
}

TEST_F(MainWindowSyncTest, TheSameFailureTwiceIsShownAndLoggedOnce) {
  OpenWindow(test::StorableShow());
  // Opening the window may already have logged status lines, so only the difference is checked.
  const std::size_t logged = LogLines("status");
  const reaper::SyncServerEvent failure = reaper::MakeSyncEvent(
      reaper::SyncServerEventKind::kFailed, "generation_commit", "Project model save failed");
  Window().ShowSyncServerEvent(failure);
  // An identical event must not add a second line, or a failure that repeats at each poll would
  // fill the log.
  Window().ShowSyncServerEvent(failure);
  EXPECT_EQ(Window().StatusMessage(),
            "MA Update server failed: generation_commit (Project model save failed)");
  EXPECT_EQ(LogLines("status") - logged, 1u);
}

}  // namespace
}  // namespace vlt3
