/*
 * Tests changes that are previewed on a copy of the show and applied later, at most once. An
 * anchor records the state the preview starts from, preparing runs a mutation on a candidate, and
 * committing compares the anchor with the live state before it calls the commit function. The
 * fixture drives this through a simulated REAPER project, so undo points, markers and the stored
 * model can be compared. Other tests pass small lambdas to reach single outcomes, and the last
 * ones call the event projection directly with host calls made to fail.
 */
#include "reaper/action_transactions.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "model/event_group_moves.h"
#include "model/product_id_source.h"
#include "persistence/project_state_codec.h"
#include "projected_show_fixture.h"
#include "reaper/projection_reconcile.h"
#include "reaper/state_commit.h"
#include "support/new_project.h"

namespace vlt3::reaper {
namespace {

using Status = ActionTransactionStatus;

// The leading true means the mutation was accepted; an accepted mutation may still report that
// nothing changed.
ActionCandidateMutationResult Mutated(bool changed, std::string message = {}) {
  return ActionCandidateMutationResult{true, changed, std::move(message)};
}

// Moves the selected events as the timecode keypad does.
ActionCandidateMutationResult MoveSelected(ShowProject& candidate, ModelMutationContext& context,
                                           double by) {
  // One refused event makes the whole move count as refused, even if other events in the candidate
  // were moved.
  const EventGroupMoveResult moved =
      MoveEventsByAbsoluteDelta(candidate, context, GetSelectedEventIds(candidate), by);
  return ActionCandidateMutationResult{moved.refusedEventIds.empty(), moved.changed, moved.status};
}

// Adapts the projecting commit to the callback form that takes a host pointer. The message is
// copied on success as well, since a commit can succeed and still have something to report.
bool CommitWithProjection(void* /*host*/, const ShowProject& previous, ShowProject& candidate,
                          std::string& message) {
  const ProjectActionCommitReceipt receipt =
      CommitActionCandidateWithEventProjection(candidate, previous, kSetEventTimesUndoLabel);
  message = receipt.message;
  return receipt.committed;
}

// Holds one prepared transaction between PrepareMove and Commit, so a test can change the live
// model or the project in between.
class ActionTransactionTest : public test::ProjectedShowTest {
 protected:
  void SetUp() override {
    ProjectedShowTest::SetUp();
    key = BuildMultiEventTimeActionKey(25);
  }

  // Previews a 2 s move of ev-1 and ev-2 under a fresh anchor.
  ActionTransactionResult PrepareMove() {
    // The selection has to be set before the anchor is captured, because the anchor covers it;
    // selecting afterwards would make the preview stale. The identity is read anew on each call,
    // since a test may have switched or saved the project.
    Select({"ev-1", "ev-2"});
    identity = GetCurrentProjectIdentity();
    const ActionTransactionAnchor anchor = CaptureActionTransactionAnchor(model, identity, key);
    ModelMutationContext context(model, vlt3::test::NumberedProductIds());
    return PrepareActionTransaction(
        anchor, model, identity, key, context,
        [](ShowProject& candidate, ModelMutationContext& c) {
          return MoveSelected(candidate, c, 2.0);
        },
        prepared);
  }
  ActionTransactionResult Commit() {
    // The identity is read again here instead of reusing the member, which is how a project switch
    // after the preview gets noticed.
    return CommitActionTransaction(prepared, model, GetCurrentProjectIdentity(), key, &host,
                                   CommitWithProjection);
  }

  std::string key;
  std::string identity;
  PreparedActionTransaction prepared;
};

TEST_F(ActionTransactionTest, TheKeypadRoadMakesOneUndoPointThatUndoTakesBackWhole) {
  EXPECT_EQ(key, "multi-event-time|fps=25");
  // The frame rate is written with 17 significant digits, enough to tell any two doubles apart, so
  // 29.97 shows its nearest binary value.
  EXPECT_EQ(BuildMultiEventTimeActionKey(29.97), "multi-event-time|fps=29.969999999999999");
  const double ev1Marker = MarkerOf("ev-1")->start;
  const double ev3Marker = MarkerOf("ev-3")->start;
  const std::string fingerprintBefore = ProjectStateCodec::ComputeFingerprint(model);
  const size_t undoBefore = Project().undo.size();

  const ActionTransactionResult preparedResult = PrepareMove();
  ASSERT_EQ(preparedResult.status, Status::kPrepared) << preparedResult.message;
  // Preparing worked on the candidate only, so the live model still has its old fingerprint.
  EXPECT_EQ(ProjectStateCodec::ComputeFingerprint(model), fingerprintBefore);
  EXPECT_FALSE(prepared.consumed);
  EXPECT_EQ(prepared.actionKey, key);

  const ActionTransactionResult committed = Commit();
  ASSERT_EQ(committed.status, Status::kCommitted) << committed.message;
  EXPECT_EQ(committed.message, "");
  EXPECT_TRUE(prepared.consumed);
  // The 2 s delta takes ev-1 from 1.0 to 3.0 and ev-2 from 4.0 to 6.0.
  EXPECT_DOUBLE_EQ(EventById("ev-1").positionSeconds, 3.0);
  EXPECT_DOUBLE_EQ(EventById("ev-2").positionSeconds, 6.0);

  // One point holds the model text, the moved markers and their bindings.
  ASSERT_EQ(Project().undo.size(), undoBefore + 1);
  EXPECT_EQ(Project().undo.back().description, kSetEventTimesUndoLabel);
  EXPECT_EQ(Project().undo.back().flags, UNDO_STATE_MISCCFG);
  // A depth of 0 shows that each undo block opened during the commit was closed again.
  EXPECT_EQ(Project().undoBlockDepth, 0);
  EXPECT_DOUBLE_EQ(MarkerOf("ev-1")->start, ev1Marker + 2.0);
  // ev-3 was not selected, so its marker must stay where it was.
  EXPECT_DOUBLE_EQ(MarkerOf("ev-3")->start, ev3Marker);
  const ShowProject stored = StoredModel();
  // The model saved in the project must equal the live one, including the marker bindings made
  // during the commit.
  EXPECT_EQ(ProjectStateCodec::Serialize(stored), ProjectStateCodec::Serialize(model));
  EXPECT_EQ(MarkerGuid(*FindEvent(stored, "ev-1")), MarkerGuid("ev-1"));

  // Undo and redo are checked on the marker and on the stored model together; if they were
  // separate undo points, one step would leave them apart.
  ASSERT_TRUE(host.Undo(&Project()));
  EXPECT_DOUBLE_EQ(MarkerOf("ev-1")->start, ev1Marker);
  EXPECT_DOUBLE_EQ(FindEvent(StoredModel(), "ev-1")->positionSeconds, 1.0);
  ASSERT_TRUE(host.Redo(&Project()));
  EXPECT_DOUBLE_EQ(MarkerOf("ev-1")->start, ev1Marker + 2.0);
  EXPECT_DOUBLE_EQ(FindEvent(StoredModel(), "ev-1")->positionSeconds, 3.0);

  // Applied once only.
  EXPECT_EQ(Commit().status, Status::kAlreadyConsumed);
  EXPECT_EQ(Project().undo.size(), undoBefore + 1);
}

TEST_F(ActionTransactionTest, WhatChangesBetweenPreviewAndApplyDecidesStaleness) {
  vlt3::test::ScratchFolder folder;
  struct Case {
    const char* what;
    std::function<void()> change;
    Status expected;
  };
  // Each change runs between the preview and the commit. Edits to the show, any part of the event
  // selection, and the project identity make the preview stale. Peer mailboxes are the exception:
  // they may change while a preview is open without spoiling it.
  const std::vector<Case> cases = {
      {"event time edited", [this] { EventById("ev-3").positionSeconds = 7.0; }, Status::kStale},
      {"cue renamed", [this] { FindCue(model, "cue-1")->name = "Opening"; }, Status::kStale},
      {"another event selected",
       [this] {
         Select({"ev-1", "ev-3"});
       },
       Status::kStale},
      {"only the primary moved",
       [this] { model.selection.SetPrimary(SelectionEntityKind::kEvent, "ev-2"); }, Status::kStale},
      {"only the anchor moved",
       [this] { model.selection.SetAnchor(SelectionEntityKind::kEvent, "ev-2"); }, Status::kStale},
      {"project switched", [this] { vlt3::test::NewProjectAsMainWindowTakesIt(host); },
       Status::kStale},
      {"saved under a new path",
       [&] {
         std::string error;
         // A failed ASSERT inside a lambda leaves only the lambda, so the loop would still go on
         // to its own checks.
         ASSERT_TRUE(host.SaveProject(&Project(), folder.File("renamed.rpp"), &error)) << error;
       },
       Status::kStale},
      {"only a peer mailbox changed",
       [this] { model.release4_mailboxes["peer-1"].appliedCounter = 7; }, Status::kCommitted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier rounds have edited the model, switched the project or saved it elsewhere, so each
    // round needs a fresh show.
    ResetShow();
    ASSERT_EQ(PrepareMove().status, Status::kPrepared);
    c.change();
    // Copied after the change, so the comparison below shows what the commit did and not what the
    // case itself altered.
    const ShowProject before = model;
    const ActionTransactionResult result = Commit();
    EXPECT_EQ(result.status, c.expected) << result.message;
    if (c.expected == Status::kStale) {
      EXPECT_EQ(result.message, "Action preview is stale; reopen it before applying");
      EXPECT_EQ(ProjectStateCodec::Serialize(model), ProjectStateCodec::Serialize(before));
    } else {
      EXPECT_DOUBLE_EQ(EventById("ev-1").positionSeconds, 3.0);
      // The candidate was made before the mailbox changed. The counter 7 survives only if the
      // commit keeps the live mailboxes instead of overwriting them with the candidate's.
      EXPECT_EQ(model.release4_mailboxes.at("peer-1").appliedCounter, 7u);
    }
    // A stale attempt uses up the transaction just as a successful one does, so it cannot be
    // retried.
    EXPECT_EQ(Commit().status, Status::kAlreadyConsumed);
  }
}

TEST_F(ActionTransactionTest, PrepareOutcomesNeverTouchTheLiveModel) {
  identity = GetCurrentProjectIdentity();
  // One anchor serves all cases, which works because no outcome of preparing may alter the live
  // model.
  const ActionTransactionAnchor anchor = CaptureActionTransactionAnchor(model, identity, key);
  const std::string fingerprint = ProjectStateCodec::ComputeFingerprint(model);
  struct Case {
    const char* what;
    ActionMutation mutation;
    Status status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"refused with a text",
       [](ShowProject& c) {
         // The candidate is edited before the refusal, which shows that a half-done edit is thrown
         // away. The changed flag is true as well, yet the refusal wins.
         c.project_name = "x";
         return ActionCandidateMutationResult{false, true, "Event is locked"};
       },
       Status::kMutationFailed, "Event is locked"},
      {"refused silently", [](ShowProject&) { return ActionCandidateMutationResult{}; },
       Status::kMutationFailed, "Action mutation was refused"},
      {"no change", [](ShowProject&) { return Mutated(false); }, Status::kNoChanges,
       "Action made no changes"},
      {"no change with a text", [](ShowProject&) { return Mutated(false, "Already there"); },
       Status::kNoChanges, "Already there"},
      {"standard exception",
       [](ShowProject& c) -> ActionCandidateMutationResult {
         // The edit comes before the throw, so an exception must discard it too. Its text becomes
         // the result message.
         c.project_name = "x";
         throw std::runtime_error("Keypad value is out of range");
       },
       Status::kMutationFailed, "Keypad value is out of range"},
      {"other exception", [](ShowProject&) -> ActionCandidateMutationResult { throw 7; },
       Status::kMutationFailed, "Action mutation failed with an unknown exception"},
      {"changed",
       [](ShowProject& c) {
         c.project_name = "Renamed";
         // A message from a successful mutation is passed on with the prepared status.
         return Mutated(true, "Ok");
       },
       Status::kPrepared, "Ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Planted so that a failed preparation has to clear it and a successful one has to replace it.
    prepared.actionKey = "left over";
    const ActionTransactionResult result =
        PrepareActionTransaction(anchor, model, identity, key, c.mutation, prepared);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(ProjectStateCodec::ComputeFingerprint(model), fingerprint);
    EXPECT_FALSE(prepared.consumed);
    if (c.status == Status::kPrepared) {
      EXPECT_EQ(prepared.candidate.project_name, "Renamed");
      EXPECT_EQ(prepared.actionKey, key);
    } else {
      // Reset: its commit is stale, as its empty identity never matches.
      EXPECT_EQ(prepared.actionKey, "");
      // The commit function here would succeed, so only the staleness check can stop it.
      EXPECT_EQ(CommitActionTransaction(prepared, model, identity, key,
                                        [](ShowProject&, std::string&) { return true; })
                    .status,
                Status::kStale);
    }
  }

  // An empty mutation leaves an earlier preparation alone.
  ASSERT_EQ(PrepareActionTransaction(
                anchor, model, identity, key,
                [](ShowProject& c) {
                  c.project_name = "Renamed";
                  return Mutated(true);
                },
                prepared)
                .status,
            Status::kPrepared);
  // The mutation is checked for being callable before the output is reset, unlike the failures
  // above, which clear it.
  const ActionTransactionResult empty =
      PrepareActionTransaction(anchor, model, identity, key, ActionMutation{}, prepared);
  EXPECT_EQ(empty.status, Status::kMutationFailed);
  EXPECT_EQ(empty.message, "Action mutation is unavailable");
  EXPECT_EQ(prepared.candidate.project_name, "Renamed");

  // Stale anchors: another key, another identity, an anchor without identity.
  const ActionMutation change = [](ShowProject& c) {
    c.project_name = "Renamed";
    return Mutated(true);
  };
  EXPECT_EQ(PrepareActionTransaction(anchor, model, identity, "other", change, prepared).status,
            Status::kStale);
  EXPECT_EQ(PrepareActionTransaction(anchor, model, identity + "x", key, change, prepared).status,
            Status::kStale);
  // The empty identity is the same on both sides and is still refused, so equality alone is not
  // enough. Without this, all projects lacking an identity would count as the same one.
  const ActionTransactionAnchor anonymous = CaptureActionTransactionAnchor(model, "", key);
  EXPECT_EQ(PrepareActionTransaction(anonymous, model, "", key, change, prepared).status,
            Status::kStale);
}

TEST_F(ActionTransactionTest, CommitOutcomesConsumeOnceAndKeepTheLiveModelOnFailure) {
  identity = GetCurrentProjectIdentity();
  const ActionTransactionAnchor anchor = CaptureActionTransactionAnchor(model, identity, key);
  const ActionMutation rename = [](ShowProject& c) {
    c.project_name = "Renamed";
    return Mutated(true);
  };
  struct Case {
    const char* what;
    ActionCommit commit;
    Status status;
    const char* message;
  };
  // The success case has to stay last: it renames the live model, and later cases would then
  // prepare from a changed show with the old anchor. None of these functions touches the
  // candidate, so the rename seen afterwards comes from the transaction itself.
  const std::vector<Case> cases = {
      {"false without a text", [](ShowProject&, std::string&) { return false; },
       Status::kCommitFailed, "Action commit failed"},
      {"false with a text",
       [](ShowProject&, std::string& m) {
         // A text left by the commit function replaces the default failure message.
         m = "Project model save failed";
         return false;
       },
       Status::kCommitFailed, "Project model save failed"},
      {"standard exception",
       [](ShowProject&, std::string&) -> bool { throw std::runtime_error("Disk full"); },
       Status::kCommitFailed, "Disk full"},
      {"other exception", [](ShowProject&, std::string&) -> bool { throw 7; },
       Status::kCommitFailed, "Action commit failed with an unknown exception"},
      {"success",
       [](ShowProject&, std::string& m) {
         m = "Stored";
         return true;
       },
       Status::kCommitted, "Stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(PrepareActionTransaction(anchor, model, identity, key, rename, prepared).status,
              Status::kPrepared);
    // An unavailable commit does not consume the transaction.
    const ActionTransactionResult unavailable =
        CommitActionTransaction(prepared, model, identity, key, ActionCommit{});
    EXPECT_EQ(unavailable.status, Status::kCommitFailed);
    EXPECT_EQ(unavailable.message, "Action commit is unavailable");
    EXPECT_FALSE(prepared.consumed);

    const ActionTransactionResult result =
        CommitActionTransaction(prepared, model, identity, key, c.commit);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.message, c.message);
    // The candidate reaches the live model only after the commit function returned true; after a
    // failure or an exception the old name is still there.
    EXPECT_EQ(model.project_name, c.status == Status::kCommitted ? "Renamed" : "Veltrac3 Project");
    const ActionTransactionResult again =
        CommitActionTransaction(prepared, model, identity, key, c.commit);
    // A failed commit has consumed the transaction as well, so the function is not run a second
    // time.
    EXPECT_EQ(again.status, Status::kAlreadyConsumed);
    EXPECT_EQ(again.message, "Action transaction was already consumed");
  }
}

TEST_F(ActionTransactionTest, TheSelectionFingerprintSpellsEveryKind) {
  SelectionModel selection;
  const std::string empty = BuildSelectionFingerprint(selection);
  // The leading number is the focused surface. Then come seven blocks, one per entity kind, with
  // the kind, the number of ids, and two single ids written as length, colon and text. An empty
  // block takes 9 characters, so 2 + 7 * 9 = 65.
  EXPECT_EQ(empty, "0|0:0:0:0:|1:0:0:0:|2:0:0:0:|3:0:0:0:|4:0:0:0:|5:0:0:0:|6:0:0:0:|");
  EXPECT_EQ(empty.size(), 65u);

  selection.SetSelection(SelectionEntityKind::kCue, {"bc", "a"}, "bc", "");
  selection.SetFocusedSurface(SelectionFocusedSurface::kCueTable);
  // In the block of kind 5, "2:" is the id count, "1:a" and "2:bc" are the ids in sorted order,
  // and the next "2:bc" and "0:" are the two single ids passed to SetSelection. The length in
  // front of each id keeps different sets of ids from running together into the same text.
  EXPECT_EQ(BuildSelectionFingerprint(selection),
            "3|0:0:0:0:|1:0:0:0:|2:0:0:0:|3:0:0:0:|4:0:0:0:|5:2:1:a2:bc2:bc0:|6:0:0:0:|");
  // The event-derived flag does not count.
  const std::string before = BuildSelectionFingerprint(selection);
  selection.SetEventDerived(SelectionEntityKind::kCue, true);
  EXPECT_EQ(BuildSelectionFingerprint(selection), before);
}

TEST_F(ActionTransactionTest, AFailingProjectionStillStoresTheBindingsOfTheMarkersItMade) {
  // The pass goes on after a refused lane write and creates every marker.
  vlt3::test::NewProjectAsMainWindowTakesIt(host);
  model = BuildShow();
  // The fault stays active until it is cleared, so it has to be lifted before later passes that
  // should succeed.
  host.FailCall("GetSetProjectInfo_String");
  // The empty previous show makes all five events new, so the projection has to create a marker
  // for each.
  const ProjectActionCommitReceipt receipt =
      CommitActionCandidateWithEventProjection(model, ShowProject{}, "VLT3: Create events");
  host.ClearCallFault("GetSetProjectInfo_String");
  // The refused lane update is reported in the message only. The commit itself still counts,
  // because the model and the bindings were stored.
  EXPECT_TRUE(receipt.committed);
  EXPECT_EQ(receipt.message,
            "Ruler lane 1 \"Main\": REAPER refused the Track lane update (host "
            "lane count 2)");
  EXPECT_EQ(receipt.texts.size(), 5u);
  // The receipt must hold the project's change count as it stands after the last write, or the
  // extension's own writes would look like a later change.
  EXPECT_EQ(receipt.changeCount, Project().changeCount);
  EXPECT_EQ(Project().undo.back().description, "VLT3: Create events");

  // The stored model knows every marker, so a reload neither loses nor duplicates one.
  ShowProject reloaded = StoredModel();
  for (const char* id : {"ev-1", "ev-2", "ev-3", "ev-4", "ev-5"}) {
    EXPECT_NE(MarkerGuid(*FindEvent(reloaded, id)), "") << id;
    EXPECT_EQ(MarkerGuid(*FindEvent(reloaded, id)), MarkerGuid(id)) << id;
  }
  // The signature spells "missing" for an event whose marker cannot be found, so its absence means
  // all bindings resolve.
  EXPECT_EQ(BuildEventProjectionNativeObservationSignature(reloaded).find("missing"),
            std::string::npos);
  const size_t markers = Project().markers.size();
  // A second pass over the reloaded model must find the existing markers through their bindings
  // and create none.
  const EventNativeProjectionResult again = ReconcileEventNativeProjection(reloaded, {}, {});
  EXPECT_EQ(again.status, "");
  EXPECT_TRUE(again.createdGuids.empty());
  EXPECT_EQ(Project().markers.size(), markers);
}

TEST_F(ActionTransactionTest, AFailedBindingStoreIsReportedAfterTheProjectionsOwnText) {
  struct Case {
    const char* what;
    bool laneFault;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"projection fine", false, "Native projection bindings were not persisted"},
      {"projection failed too", true,
       "Ruler lane 1 \"Main\": REAPER refused the Track lane update (host lane count 2); Native "
       "projection bindings were not persisted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vlt3::test::NewProjectAsMainWindowTakesIt(host);
    model = BuildShow();
    if (c.laneFault) host.FailCall("GetSetProjectInfo_String");
    // Refusing this call makes storing the bindings fail, while the projection before it can still
    // run.
    host.FailCall("SetProjExtState");
    const ProjectActionProjectionReceipt receipt =
        ProjectCommittedActionEventProjection(nullptr, model, ShowProject{});
    host.ClearCallFault("GetSetProjectInfo_String");
    host.ClearCallFault("SetProjExtState");
    // Lost bindings mean the operation did not succeed, yet the texts of all five events are
    // returned because the projection had already run. With both faults the two messages are
    // joined by "; ", the projection's first.
    EXPECT_FALSE(receipt.committed);
    EXPECT_EQ(receipt.message, c.message);
    EXPECT_EQ(receipt.texts.size(), 5u);
  }
}

// REAPER's marker functions reach only the current project: another tab's show is not projected
// onto the current tab's markers, nor bound to them.
TEST_F(ActionTransactionTest, AProjectionForAnotherTabLeavesBothTabsAlone) {
  // Taken before the new project is opened, because Project() follows the current tab and would
  // return the new one afterwards.
  host::HostProject& tabA = Project();
  const std::string stored = ProjectStateCodec::Serialize(StoredModel());
  const size_t markers = tabA.markers.size();
  vlt3::test::NewProjectAsMainWindowTakesIt(host);
  ShowProject other = model;
  const ProjectActionProjectionReceipt receipt =
      ProjectCommittedActionEventProjection(host::Host::Handle(&tabA), other, model);
  EXPECT_FALSE(receipt.committed);
  EXPECT_NE(receipt.message, "");
  // The projection is refused before it starts, so there are no event texts, unlike after a failed
  // binding store.
  EXPECT_TRUE(receipt.texts.empty());
  EXPECT_TRUE(Project().markers.empty());
  EXPECT_EQ(tabA.markers.size(), markers);
  // The show passed in must come back unchanged, without bindings to markers of the wrong tab.
  EXPECT_EQ(ProjectStateCodec::Serialize(other), ProjectStateCodec::Serialize(model));
  ShowProject storedA;
  std::string status;
  // Tab A is no longer current, so its stored model has to be read through its own handle.
  ASSERT_TRUE(ProjectStateStore::Load(host::Host::Handle(&tabA), storedA, status)) << status;
  EXPECT_EQ(ProjectStateCodec::Serialize(storedA), stored);
}

}  // namespace
}  // namespace vlt3::reaper
