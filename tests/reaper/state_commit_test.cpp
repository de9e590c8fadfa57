/*
 * Checks that a change to the stored project model and the REAPER edits belonging to it succeed or
 * fail as one. Each commit form runs an optional action, saves the model through the project state
 * store and then publishes an undo point, or none for maintenance commits. The tests compare the
 * return value and message with the host's undo list, block depth, change count and stored model
 * name. Failures are provoked by actions that refuse or throw, by a model name the store refuses,
 * and by host functions that are removed.
 */
#include "reaper/state_commit.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "host/host_test_support.h"
#include "project_state_host_fixture.h"
#include "reaper/native_markers.h"
#include "reaper/transport.h"

namespace vlt3::reaper {
namespace {

constexpr char kLabel[] = "VLT3: Create event";
// A failed commit with an undo block closes it under the caller's label plus this suffix.
constexpr char kFailedLabel[] = "VLT3: Create event (failed)";
// The store refuses a model text with a control character other than a line feed.
constexpr char kUnstorableName[] = "Bell\a";

// Fields other than start and name keep the defaults of the properties type.
NativeMarkerRegionProperties MarkerRequest(double start, const char* name) {
  NativeMarkerRegionProperties request;
  request.start = start;
  request.name = name;
  return request;
}

// Starts each test with the model "Before" stored and its undo point published, so that a test can
// tell a restored model from an absent one.
class StateCommitTest : public test::ProjectStateHostTest {
 protected:
  void SetUp() override {
    ProjectStateHostTest::SetUp();
    ASSERT_TRUE(CommitProjectStateChange(Model("Before"), "VLT3: Name project", nullptr));
  }
  // Adds the marker directly on the host, without the marker wrappers and without an undo point of
  // its own. Start and end are the same because it is not a region.
  bool AddMarker(double start, const char* name) {
    return host.AddMarker(&Project(), false, start, start, name, -1, 0) != nullptr;
  }
};

TEST_F(StateCommitTest, ActionAndModelFormOneUndoPointThatUndoAndRedoTakeTogether) {
  std::vector<NativeMarkerRegionProperties> created;
  auto action = [&] {
    return CreateNativeMarkerRegions({MarkerRequest(1, "A"), MarkerRequest(2, "B")}, created);
  };
  // Both outputs start with values that a commit would not produce, so the checks show that they
  // were written and that an old message is cleared on success.
  int32_t changeCount = -5;
  std::string message = "stale";
  ASSERT_TRUE(CommitProjectStateChangeWithReaperAction(Model("After"), kLabel, action, &changeCount,
                                                       &message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"VLT3: Name project", kLabel}));
  EXPECT_EQ(Project().undo.back().flags, UNDO_STATE_MISCCFG);
  // The markers are part of the state recorded with the point, so the action ran before the block
  // was closed.
  EXPECT_EQ(Project().undo.back().state.markers.size(), 2u);
  // Depth 0 means that each begun block was ended. One left open would swallow later edits into
  // the same undo step.
  EXPECT_EQ(Project().undoBlockDepth, 0);
  EXPECT_EQ(changeCount, Project().changeCount);
  EXPECT_TRUE(Project().dirty);
  EXPECT_EQ(StoredName(), "After");
  EXPECT_EQ(GetUndoDescription(), kLabel);

  // One undo step must take back both the markers and the model, and one redo must bring both
  // back.
  ASSERT_TRUE(host.Undo(&Project()));
  EXPECT_TRUE(Project().markers.empty());
  EXPECT_EQ(StoredName(), "Before");
  EXPECT_EQ(GetRedoDescription(), kLabel);
  ASSERT_TRUE(host.Redo(&Project()));
  EXPECT_EQ(Project().markers.size(), 2u);
  EXPECT_EQ(StoredName(), "After");
}

// Once the block is open it has to be closed whatever happens, and the host records a point for
// it. The failure label tells the user what that point is, and undoing it removes the partial
// edits. The stored model is put back by the commit itself, before any undo.
TEST_F(StateCommitTest, AFailedCommitEndsItsBlockUnderAFailureLabelAndKeepsTheStoredModel) {
  struct Case {
    const char* what;
    const char* modelName;
    std::function<bool()> action;
    AfterSaveCallback afterSave;
    const char* message;
  };
  // The cases fail at three stages: in the action, in the save and in the step after the save. A
  // standard exception adds its text to the message, while a thrown int has no text to add.
  const Case cases[] = {
      {"action refuses", "After", [] { return false; }, {}, "REAPER action failed"},
      {"action throws",
       "After",
       []() -> bool { throw std::runtime_error("lane gone"); },
       {},
       "REAPER action failed: lane gone"},
      {"action throws no exception type",
       "After",
       []() -> bool { throw 7; },
       {},
       "REAPER action failed with an unknown exception"},
      {"store refuses",
       kUnstorableName,
       [] { return true; },
       {},
       "Project model contains unsupported control characters"},
      {"after-save throws", "After", [] { return true; },
       [] { throw std::logic_error("projection broke"); },
       "After-save step failed: projection broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases were undone: their points wait for a redo and are dropped by a new one.
    const size_t points = Project().undoPosition + 1;
    // The marker is written before the case decides the outcome, so there is a partial edit to
    // take back in each case.
    auto action = [&] { return AddMarker(3, "partial") && c.action(); };
    std::string message;
    int32_t changeCount = -5;
    EXPECT_FALSE(CommitProjectStateChangeWithReaperActionForProject(
        nullptr, Model(c.modelName), kLabel, action, &changeCount, c.afterSave, &message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Project().undoBlockDepth, 0);
    // The number of points in force is taken from the undo position and not from the list size,
    // because the list also holds the undone point of the previous case until the new one replaces
    // it.
    ASSERT_EQ(Project().undo.size(), points + 1);
    EXPECT_EQ(Project().undo.back().description, kFailedLabel);
    // The change count is reported for a failed commit as well, since closing the block and the
    // partial edits may have moved it.
    EXPECT_EQ(changeCount, Project().changeCount);
    // In the last case the new model had already been saved when the step threw, so this shows
    // that the old one was written back.
    EXPECT_EQ(StoredName(), "Before");
    // The failed point takes back what the action wrote.
    ASSERT_TRUE(host.Undo(&Project()));
    EXPECT_TRUE(Project().markers.empty());
    EXPECT_EQ(StoredName(), "Before");
  }
}

// The project had no model before: a first commit that fails after its save must not leave one,
// and the UI state stored beside it stays.
using FirstStateCommitTest = test::ProjectStateHostTest;

TEST_F(FirstStateCommitTest, AFailedFirstCommitLeavesNoModel) {
  std::string status;
  ASSERT_TRUE(ProjectStateStore::SaveProjectUiState(nullptr, "columns=3", status));
  // UI state alone does not count as a stored model, so the commit below is still the first.
  ASSERT_FALSE(ProjectStateStore::HasProjectState(nullptr));
  std::string message;
  // The action succeeds and the step after the save throws, so the failure comes at a time when
  // "After" is already stored and there is no older model to write back.
  EXPECT_FALSE(CommitProjectStateChangeWithReaperActionForProject(
      nullptr, Model("After"), kLabel, [] { return true; }, nullptr,
      [] { throw std::logic_error("projection broke"); }, &message));
  EXPECT_EQ(message, "After-save step failed: projection broke");
  EXPECT_FALSE(ProjectStateStore::HasProjectState(nullptr));
  std::string ui;
  ASSERT_TRUE(ProjectStateStore::LoadProjectUiState(nullptr, ui, status));
  EXPECT_EQ(ui, "columns=3");
  // Nor does the project file carry the failed model.
  vlt3::test::ScratchFolder folder;
  const std::string path = folder.File("show.rpp");
  std::string error;
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), path, &error)) << error;
  const std::string file = vlt3::test::ReadWholeFile(path);
  // Checking the saved file as well shows that the failed model is gone from what the project
  // writes, not just from the lookup.
  EXPECT_EQ(file.find("PROJECT_STATE_HEX"), std::string::npos) << file;
}

TEST_F(StateCommitTest, TheStoreRefusalReachesEveryCommitForm) {
  // A project load has begun and its chunk has not arrived yet.
  project_config_extension_t* handlers = ProjectStateStore::ProjectConfigRegistration();
  // The false marks an ordinary load and not an undo. The store stays in its loading state from
  // here on, so each commit below meets the same refusal.
  handlers->BeginLoadProjectState(false, handlers);
  const std::string loading = "Project model state is still loading";

  std::string message;
  // The forms without an action of their own still have to pass on the store's reason instead of a
  // general failure text.
  EXPECT_FALSE(CommitProjectStateChange(Model("After"), kLabel, nullptr, &message));
  EXPECT_EQ(message, loading);
  EXPECT_FALSE(
      CommitProjectStateMaintenanceChangeWithReaperAction(Model("After"), {}, nullptr, &message));
  EXPECT_EQ(message, loading);
  ShowProject model = Model("After");
  EXPECT_EQ(CommitProjectStateTransactionWithReaperAction(model, kLabel, {}, nullptr).message,
            loading);
  ShowProject live = Model("Live");
  ShowProject baseline = Model("Baseline");
  const ProjectModelCommitResult result = CommitProjectModelCandidate(
      nullptr, live, baseline, Model("Candidate"), ProjectModelUndoMode::kUndoPoint);
  // The candidate form puts its own prefix before the store's text, while the other forms hand it
  // on as it is.
  EXPECT_EQ(result.message, "Project model candidate commit failed: " + loading);
}

TEST_F(StateCommitTest, AnEmptyDescriptionFailsBeforeAnything) {
  host.ResetCallCounts();
  // The cast gives both list elements the type const char*. A bare nullptr beside a string literal
  // would leave the loop without a common element type.
  for (const char* description : {static_cast<const char*>(nullptr), ""}) {
    int32_t changeCount = 77;
    std::string message;
    EXPECT_FALSE(CommitProjectStateChange(Model("After"), description, &changeCount, &message));
    // The description is checked before work starts, so the output is left untouched. This differs
    // from failures after a block was opened, which do report a count.
    EXPECT_EQ(changeCount, 77);
    EXPECT_EQ(message, "Project commit description is required");
  }
  // Neither a block nor a store write took place: an unnamed change must not reach the undo list
  // or the project.
  EXPECT_EQ(host.CallCount("Undo_BeginBlock2"), 0);
  EXPECT_EQ(host.CallCount("SetProjExtState"), 0);
  EXPECT_EQ(StoredName(), "Before");
}

// Steps down through the ways to publish a point: first Undo_OnStateChangeEx2, then
// Undo_OnStateChange2, then none. The model is stored in each of these cases.
TEST_F(StateCommitTest, WithoutUndoBlocksTheCommitPublishesOnePointOnlyAfterASave) {
  host.RemoveFunction("Undo_BeginBlock2");
  Refetch();
  host.SetCallLogging(true);
  ASSERT_TRUE(CommitProjectStateChange(Model("After"), kLabel, nullptr));
  EXPECT_EQ(UndoLabels().back(), kLabel);
  int publications = 0;
  for (const host::CallRecord& call : host.CallLog()) {
    if (call.name != "Undo_OnStateChangeEx2") continue;
    ++publications;
    // The null project stands for the current one, and 8 is UNDO_STATE_MISCCFG, the same flag that
    // the block form leaves on its point.
    EXPECT_EQ(call.arguments, "null, \"VLT3: Create event\", 8, -1");
  }
  EXPECT_EQ(publications, 1);

  const size_t points = Project().undo.size();
  // Without a block nothing has to be closed, so a refused save leaves the undo list as it was,
  // with no point under a failure label.
  EXPECT_FALSE(CommitProjectStateChange(Model(kUnstorableName), kLabel, nullptr));
  EXPECT_EQ(Project().undo.size(), points);

  host.RemoveFunction("Undo_OnStateChangeEx2");
  Refetch();
  ASSERT_TRUE(CommitProjectStateChange(Model("Plain"), "VLT3: Plain", nullptr));
  EXPECT_EQ(UndoLabels().back(), "VLT3: Plain");
  EXPECT_EQ(host.CallCount("Undo_OnStateChange2"), 1);

  host.RemoveFunction("Undo_OnStateChange2");
  Refetch();
  // With no way left to publish, the commit still succeeds and stores the model. The last label
  // stays that of the commit before.
  ASSERT_TRUE(CommitProjectStateChange(Model("Unpublished"), "VLT3: Silent", nullptr));
  EXPECT_EQ(UndoLabels().back(), "VLT3: Plain");
  EXPECT_EQ(StoredName(), "Unpublished");
}

// A REAPER that can begin undo blocks but not end them (or the other way round) must not be
// left with blocks that never close; each change still becomes an undo point of its own.
TEST_F(StateCommitTest, AHalfOfferedUndoBlockPairOpensNoBlock) {
  for (const char* missing : {"Undo_BeginBlock2", "Undo_EndBlock2"}) {
    SCOPED_TRACE(missing);
    // Each pass takes away one half of the pair and gives it back at the end, so the other half is
    // present both times.
    host.RemoveFunction(missing);
    Refetch();
    const size_t points = Project().undo.size();
    ASSERT_TRUE(AddMarker(1.0, "A"));
    for (const char* name : {"One", "Two", "Three"}) {
      ASSERT_TRUE(CommitProjectStateChange(Model(name), kLabel, nullptr));
      EXPECT_EQ(Project().undoBlockDepth, 0);
    }
    // Time and marker selection also take an undo label, so they must keep to the same rule and
    // open no block they cannot close.
    EXPECT_TRUE(SetTimeSelectionWithUndo("VLT3: Select time", 1.0, 2.0));
    EXPECT_EQ(Project().undoBlockDepth, 0);
    EXPECT_TRUE(SetNativeMarkerRegionSelection({host::FormatGuid(Project().markers[0]->guid)},
                                               "VLT3: Select marker", false));
    EXPECT_EQ(Project().undoBlockDepth, 0);
    // The three points belong to the three model commits. The marker added on the host and the two
    // selection changes add none here.
    EXPECT_EQ(Project().undo.size(), points + 3);
    EXPECT_EQ(UndoLabels().back(), kLabel);
    host.RestoreFunction(missing);
    Refetch();
  }
}

// A host without a change count must not fail the commit. The output gets -1, which differs from
// the 0 it started with.
TEST_F(StateCommitTest, TheChangeCountIsMinusOneWithoutReapersCount) {
  host.RemoveFunction("GetProjectStateChangeCount");
  Refetch();
  int32_t changeCount = 0;
  ASSERT_TRUE(CommitProjectStateChange(Model("After"), kLabel, &changeCount));
  EXPECT_EQ(changeCount, -1);
  EXPECT_EQ(GetProjectStateChangeCount(), -1);
}

TEST_F(StateCommitTest, AMaintenanceCommitStoresWithoutAnUndoPoint) {
  const size_t points = Project().undo.size();
  // The flag is cleared first, so finding it set afterwards shows that the commit itself marked
  // the project as changed. Without an undo point, nothing else here would tell the user to save.
  Project().dirty = false;
  int32_t changeCount = -5;
  ASSERT_TRUE(CommitProjectStateMaintenanceChangeWithReaperAction(
      Model("Bindings"), [&] { return AddMarker(1, "m"); }, &changeCount));
  EXPECT_EQ(StoredName(), "Bindings");
  EXPECT_TRUE(Project().dirty);
  EXPECT_EQ(Project().undo.size(), points);
  EXPECT_EQ(changeCount, Project().changeCount);

  // Without an action only the stored model changes, and the file must still be saved.
  Project().dirty = false;
  ASSERT_TRUE(CommitProjectStateMaintenanceChangeWithReaperAction(Model("Bindings"), {}, nullptr));
  EXPECT_TRUE(Project().dirty);

  std::string message;
  EXPECT_FALSE(CommitProjectStateMaintenanceChangeWithReaperAction(
      Model("Refused"), [] { return false; }, nullptr, &message));
  EXPECT_EQ(message, "REAPER action failed");
  // The action runs before the save, so a refusing action keeps the new model out of the store.
  EXPECT_EQ(StoredName(), "Bindings");
  EXPECT_EQ(Project().undo.size(), points);
}

// A transaction carries its own way back: if apply or the save fails, restore runs, and verify
// then confirms the result. Unlike a commit with an undo block, a failed transaction adds no undo
// point, not even one under a failure label.
TEST_F(StateCommitTest, ATransactionRestoresAfterAFailedApplyOrSave) {
  enum Step { kTrue, kFalse, kThrow, kEmpty };
  // Builds one step of a transaction. The run is counted before the step throws, so a throwing
  // step counts as run as well. kEmpty gives an empty function, which stands for a step that is
  // not provided.
  auto make = [](Step step, int* runs) -> std::function<bool()> {
    if (step == kEmpty) return {};
    return [step, runs] {
      ++*runs;
      if (step == kThrow) throw std::runtime_error("boom");
      return step == kTrue;
    };
  };
  struct Case {
    Step apply, restore, verify;
    const char* modelName;
    bool committed, restoreAttempted, restored, restoreVerified;
    const char* message;
  };
  // Take the third row: apply throws, restore succeeds and verify says no, so restored is true,
  // restoreVerified is false and the message says that the prior state could not be verified. In
  // the fifth row the save fails and restore throws, so the warning is joined to the store's text.
  // In the last row there is no action, hence nothing to restore.
  const Case cases[] = {
      {kTrue, kTrue, kTrue, "After", true, false, false, false, ""},
      {kFalse, kTrue, kTrue, "After", false, true, true, true,
       "REAPER action failed; prior native state was restored"},
      {kThrow, kTrue, kFalse, "After", false, true, true, false,
       "REAPER action failed and prior native state could not be verified"},
      {kFalse, kFalse, kTrue, "After", false, true, false, false,
       "REAPER action failed and prior native state could not be verified"},
      {kTrue, kThrow, kTrue, kUnstorableName, false, true, false, false,
       "Project model contains unsupported control characters; prior native state could not be "
       "verified"},
      {kTrue, kTrue, kTrue, kUnstorableName, false, true, true, true,
       "Project model contains unsupported control characters"},
      {kEmpty, kEmpty, kEmpty, kUnstorableName, false, false, false, false,
       "Project model contains unsupported control characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.apply << c.restore << c.verify << c.modelName);
    int applies = 0, restores = 0, verifies = 0;
    ReaperActionTransaction transaction{make(c.apply, &applies), make(c.restore, &restores),
                                        make(c.verify, &verifies)};
    const size_t points = Project().undo.size();
    ShowProject model = Model(c.modelName);
    int32_t changeCount = -5;
    const ProjectStateTransactionResult result =
        CommitProjectStateTransactionWithReaperAction(model, kLabel, transaction, &changeCount);
    EXPECT_EQ(result.committed, c.committed);
    // An absent apply step counts as succeeded, and so does an apply whose model is refused later:
    // the field speaks of the action alone.
    EXPECT_EQ(result.actionSucceeded, c.apply == kTrue || c.apply == kEmpty);
    EXPECT_EQ(result.restoreAttempted, c.restoreAttempted);
    EXPECT_EQ(result.restored, c.restored);
    EXPECT_EQ(result.restoreVerified, c.restoreVerified);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(changeCount, Project().changeCount);
    EXPECT_EQ(verifies, c.restored ? 1 : 0);  // verified only after a restore that took
    // The points are compared with the size before the commit, so a failed case must leave the
    // list exactly as long as it was.
    EXPECT_EQ(Project().undo.size(), points + (c.committed ? 1 : 0));
    EXPECT_EQ(Project().undoBlockDepth, 0);
    if (c.committed) {
      EXPECT_EQ(UndoLabels().back(), kLabel);
    }
  }

  ShowProject model = Model("After");
  EXPECT_EQ(CommitProjectStateTransactionWithReaperAction(model, "", {}, nullptr).message,
            "Project transaction description is required");
  host.RemoveFunction("Undo_OnStateChangeEx2");
  host.RemoveFunction("Undo_OnStateChange2");
  Refetch();
  int applies = 0;
  // The undo block functions are still there, but with both publishing functions gone the
  // transaction is refused before apply runs. A plain commit goes on without a point in such a
  // case, as the test without undo blocks shows.
  const ProjectStateTransactionResult unpublishable = CommitProjectStateTransactionWithReaperAction(
      model, kLabel, {make(kTrue, &applies), {}, {}}, nullptr);
  EXPECT_EQ(unpublishable.message, "REAPER undo publication API is unavailable");
  EXPECT_EQ(applies, 0);
}

// Committing a candidate updates the live model, the baseline and the stored model together, or
// none of them. With an undo point it also redraws the arrange view once, while the maintenance
// mode does neither.
TEST_F(StateCommitTest, AModelCandidateCommitsInEachMode) {
  struct Case {
    // Kept as an integer so that the table can hold 2, a mode that the commit must refuse. It is
    // cast to the enum at the call.
    int32_t mode;
    const char* candidateName;
    int32_t status;
    size_t newPoints;
    const char* message;
    int redraws;  // of the arrange view
  };
  const Case cases[] = {
      {0, "Undoable", kProjectModelCommitted, 1, "", 1},
      {1, "Maintained", kProjectModelCommitted, 0, "", 0},
      {2, "Refused mode", kProjectModelCommitFailed, 0, "Project model candidate commit failed", 0},
      {1, kUnstorableName, kProjectModelCommitFailed, 0,
       "Project model candidate commit failed: Project model contains unsupported control "
       "characters",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.candidateName);
    ShowProject live = Model("Live");
    ShowProject baseline = Model("Baseline");
    // Read anew for each case, because earlier cases that succeed change the stored model.
    const std::string stored = StoredName();
    const size_t points = Project().undo.size();
    host.ResetCallCounts();
    const ProjectModelCommitResult result = CommitProjectModelCandidate(
        nullptr, live, baseline, Model(c.candidateName), static_cast<ProjectModelUndoMode>(c.mode));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(Project().undo.size(), points + c.newPoints);
    EXPECT_EQ(host.CallCount("UpdateArrange"), c.redraws);
    if (c.status == kProjectModelCommitted) {
      EXPECT_EQ(result.model.project_name, c.candidateName);
      EXPECT_EQ(live.project_name, c.candidateName);
      EXPECT_EQ(baseline.project_name, c.candidateName);
      EXPECT_EQ(StoredName(), c.candidateName);
    } else {
      // On failure the result carries the live model and not the candidate, so a caller that
      // adopts the result keeps what it had.
      EXPECT_EQ(result.model.project_name, "Live");
      EXPECT_EQ(live.project_name, "Live");
      EXPECT_EQ(baseline.project_name, "Baseline");
      EXPECT_EQ(StoredName(), stored);
    }
    if (c.newPoints) {
      EXPECT_EQ(UndoLabels().back(), "VLT3: Apply Product model candidate");
    }
    // An unknown mode is refused before the store is touched, so the host sees no write at all.
    if (c.mode == 2) {
      EXPECT_EQ(host.CallCount("SetProjExtState"), 0);
    }
  }
}

TEST_F(StateCommitTest, IdentityHandleAndTheSaveOfANamedProject) {
  EXPECT_EQ(GetCurrentProjectHandle(), host::Host::Handle(&Project()));
  const std::string unsaved = GetCurrentProjectIdentity();
  ASSERT_FALSE(unsaved.empty());
  // The identity ends with the project path after a '|'. For an unsaved project the path is empty
  // and the separator comes last. Once a path is set, the same text is simply followed by it.
  EXPECT_EQ(unsaved.back(), '|');
  std::string message;
  EXPECT_FALSE(SaveNamedProjectToDiskForProject(nullptr, &message));
  EXPECT_EQ(message, "save the REAPER project before its first MA Update");

  vlt3::test::ScratchFolder folder;
  Project().path = folder.File("show.rpp");
  EXPECT_EQ(GetCurrentProjectIdentity(), unsaved + Project().path);
  // The save call now fails and the project stays dirty. The wrapper sees the failure from that
  // flag, which is still set after the call.
  host.FailCall("Main_SaveProject");
  Project().dirty = true;
  EXPECT_FALSE(SaveNamedProjectToDiskForProject(host::Host::Handle(&Project()), &message));
  EXPECT_EQ(message, "REAPER project remained dirty after saving its generated sync identity");
  host.ClearCallFault("Main_SaveProject");
  EXPECT_TRUE(SaveNamedProjectToDiskForProject(nullptr, &message));
  EXPECT_EQ(message, "Saved generated project sync identity to the REAPER project file");
  // A successful save has to bring the plugin's own chunk into the file on disk, not just clear
  // the dirty flag.
  EXPECT_NE(vlt3::test::ReadWholeFile(Project().path).find("<VELTRAC3"), std::string::npos);

  host.RemoveFunction("EnumProjects");
  Refetch();
  // Without project enumeration there is no handle, so the identity is an empty text and not a
  // bare separator.
  EXPECT_EQ(GetCurrentProjectIdentity(), "");
  EXPECT_EQ(GetCurrentProjectHandle(), nullptr);
  EXPECT_EQ(GetUndoDescription(), "VLT3: Name project");  // asked for the current project
}

}  // namespace
}  // namespace vlt3::reaper
