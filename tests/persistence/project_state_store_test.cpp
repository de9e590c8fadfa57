/*
 * Runs ProjectStateStore against a fake REAPER and checks both places a project's model and UI
 * text live: the project ext state, and the <VELTRAC3 block in the project file or an undo state.
 * Direct saves and loads go through the ext state; a chunk load first drops what a file load
 * replaces, then hands the block's lines to the store, which decodes, restores or keeps them.
 * Between those two steps a project is pending and refuses saves and loads. The store's interface
 * is static, so hook and counters are shared by all tests in the process, and counters are
 * compared with a value taken beforehand. Most refusals are pinned by their exact status text.
 */
#include "persistence/project_state_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "persistence/project_chunk.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_test_support.h"

namespace vlt3 {
namespace {

using test::BlockText;
using test::FakeProjectStateReaper;
using test::kPeer;
using test::kProductId;
using test::Model;
using test::WithMailbox;

// The search with rfind starts at position 0 and cannot move further right, so a line that holds
// the prefix later on does not count.
bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// Each test gets its own fake REAPER, while the store behind it is reached through static calls
// only. Tests drive the store directly or through the fake's SaveChunk and LoadChunk, which take
// the place of REAPER saving and loading a project.
class ProjectStateStoreTest : public ::testing::Test {
 protected:
  // A hook set by a test captures that test's locals by reference. Left in place, it would be
  // called by a later test's chunk load after those locals are gone.
  void TearDown() override { ProjectStateStore::SetProjectConfigStateRestoreTransaction(nullptr); }

  // EXPECT does not stop the test, so after a failed load the caller goes on with whatever the
  // model then holds. The status is printed as the reason.
  ShowProject LoadOrFail(ReaProject* project = nullptr) {
    ShowProject model;
    EXPECT_TRUE(ProjectStateStore::Load(project, model, status)) << status;
    return model;
  }
  // Load refuses with this text and leaves the caller's model alone.
  void ExpectLoadRefused(ReaProject* project, const std::string& expected) {
    ShowProject model = Model("Live");
    EXPECT_FALSE(ProjectStateStore::Load(project, model, status));
    EXPECT_EQ(status, expected);
    EXPECT_EQ(model.project_name, "Live");
  }
  // ASSERT leaves only this helper, not the calling test. After a failed save the test runs on, so
  // later failures may just follow from the first one.
  void SaveOrFail(const ShowProject& model, ReaProject* project = nullptr) {
    ASSERT_TRUE(ProjectStateStore::Save(project, model, status)) << status;
  }

  FakeProjectStateReaper reaper;
  // The fake treats this project as the current one, so a null project and p1 must lead to the
  // same state. p2 shows that other projects stay apart.
  ReaProject* const p1 = FakeProjectStateReaper::Project(1);
  ReaProject* const p2 = FakeProjectStateReaper::Project(2);
  // Holds the text of the latest store call only, so a check on it has to come before the next
  // call, including one made through a helper.
  std::string status;
};

TEST_F(ProjectStateStoreTest, SavesAndLoadsTheModelOfTheCurrentOrAGivenProject) {
  SaveOrFail(Model("Show A"));
  EXPECT_EQ(status, "Saved project model");
  SaveOrFail(Model("Show B"), p2);
  EXPECT_TRUE(reaper.Has(p1, kProjectStateKey)) << "null must mean the current project";
  EXPECT_TRUE(ProjectStateStore::HasProjectState(nullptr));

  // The save into p2 came in between, so reading "Show A" here also shows that the two projects do
  // not overwrite each other.
  EXPECT_EQ(LoadOrFail().project_name, "Show A");
  EXPECT_EQ(status, "Loaded project model from REAPER project state");
  EXPECT_EQ(LoadOrFail(p2).project_name, "Show B");
}

TEST_F(ProjectStateStoreTest, LoadWithoutStateGivesTheEmptyModel) {
  ShowProject model = Model("Live");
  // Having nothing stored is a success, not an error: the caller's "Live" model is replaced by the
  // default one. This differs from a refused load, which leaves the model as it was.
  ASSERT_TRUE(ProjectStateStore::Load(nullptr, model, status));
  EXPECT_EQ(status, "Initialized empty project model");
  EXPECT_EQ(model.project_id, "project-root");
  EXPECT_EQ(model.project_name, "Veltrac3 Project");
  EXPECT_FALSE(ProjectStateStore::HasProjectState(nullptr));
  EXPECT_EQ(reaper.SaveChunk(p1, false), std::vector<std::string>{})
      << "a project without model state gets no block";
}

// Takes away one REAPER function at a time. Without the read function nothing can be loaded or
// written to a chunk; without the write function saves, clears and restores from a block come to
// nothing.
TEST_F(ProjectStateStoreTest, MissingFunctionsDegradeWithTheirTexts) {
  reaper.Remove("GetProjExtState");
  ShowProject model;
  std::string ui = "stale";
  EXPECT_FALSE(ProjectStateStore::IsAvailable());
  EXPECT_FALSE(ProjectStateStore::HasProjectState(nullptr));
  EXPECT_FALSE(ProjectStateStore::Load(nullptr, model, status));
  EXPECT_EQ(status, "Project model unavailable: GetProjExtState missing");
  EXPECT_FALSE(ProjectStateStore::LoadProjectUiState(nullptr, ui, status));
  EXPECT_EQ(status, "Project UI state unavailable: GetProjExtState missing");
  // The output is emptied even though the call fails, so a caller cannot go on with the "stale"
  // text.
  EXPECT_EQ(ui, "");
  EXPECT_TRUE(reaper.SaveChunk(p1, false).empty());

  reaper.missing.clear();
  reaper.Remove("SetProjExtState");
  EXPECT_FALSE(ProjectStateStore::IsAvailable());
  EXPECT_FALSE(ProjectStateStore::Save(nullptr, Model("x"), status));
  EXPECT_EQ(status, "Project model unavailable: SetProjExtState missing");
  EXPECT_FALSE(ProjectStateStore::SaveProjectUiState(nullptr, "ui", status));
  EXPECT_EQ(status, "Project UI state unavailable: SetProjExtState missing");
  EXPECT_FALSE(ProjectStateStore::ClearProjectState(nullptr));
  ProjectChunkSpec block;
  block.stateText = ProjectStateCodec::Serialize(Model("Filed"));
  block.uiText = "ui";
  // The block is still claimed although its text cannot be stored. The project must not be left
  // pending either, since no write could ever end that state.
  EXPECT_TRUE(reaper.LoadChunk(p1, false, BuildProjectChunkLines(block)));
  EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(p1));
  EXPECT_FALSE(reaper.Has(p1, kProjectStateKey));

  // An unloaded host leaves no function behind to call.
  reaper.missing.clear();
  // Hands over the full set of functions first, so the refusals below come from the null call and
  // not from the function removed earlier.
  ProjectStateStore::InitReaperAPI(reaper.Info());
  ProjectStateStore::InitReaperAPI(nullptr);
  const int writes = reaper.writes;
  EXPECT_FALSE(ProjectStateStore::IsAvailable());
  EXPECT_FALSE(ProjectStateStore::Save(nullptr, Model("x"), status));
  EXPECT_FALSE(ProjectStateStore::SaveProjectUiState(nullptr, "ui", status));
  EXPECT_EQ(reaper.writes, writes);
}

TEST_F(ProjectStateStoreTest, WithoutEnumProjectsNullIsPassedOnToReaper) {
  reaper.Remove("EnumProjects");
  // Null cannot be turned into a project here, so the store gives it to REAPER as it is, and the
  // value still lands in the current project.
  SaveOrFail(Model("Current"));
  EXPECT_TRUE(reaper.Has(p1, kProjectStateKey));
  EXPECT_EQ(LoadOrFail().project_name, "Current");
}

// Pins the exact buffer sizes the store offers to GetProjExtState. A value counts as complete only
// when its NUL sits before the last byte of the buffer, because a full buffer looks the same as a
// cut value.
TEST_F(ProjectStateStoreTest, ReadGrowsItsBufferUntilTheValueFits) {
  struct Case {
    std::size_t length;
    // Replaces the length the fake returns from a read; without a value the fake gives its own
    // answer.
    std::optional<int> reported;
    std::vector<int> sizes;
  };
  // 4094 characters and a NUL take 4095 of 4096 bytes and are done. 4095 fill the buffer exactly,
  // so it doubles to 8192. For 100000 the next size is the reported length plus one, 100001, which
  // is full again and doubles to 200002.
  const Case cases[] = {
      {4094, std::nullopt, {4096}},
      {4095, std::nullopt, {4096, 8192}},
      {100000, std::nullopt, {4096, 100001, 200002}},
      // Only "the key exists": the buffer doubles until a NUL shows the end.
      {9000, 1, {4096, 8192, 16384}},
  };
  for (const Case& c : cases) {
    reaper.Put(p1, kProjectUiStateKey, std::string(c.length, 'u'));
    reaper.reportedLength = c.reported;
    // The record is emptied for each case, or the sizes of earlier cases would be compared too.
    reaper.readBufferSizes.clear();
    std::string ui;
    ASSERT_TRUE(ProjectStateStore::LoadProjectUiState(p1, ui, status)) << status;
    EXPECT_EQ(ui.size(), c.length);
    EXPECT_EQ(reaper.readBufferSizes, c.sizes) << c.length;
  }
}

TEST_F(ProjectStateStoreTest, AValueBeyondTheCapIsReportedTooLargeWithoutAllocatingIt) {
  // 5000 characters do not fit the first 4096 bytes, so the store has to go by the reported length
  // for its next step. That length is close to the largest int, and no second buffer may be asked
  // for.
  reaper.Put(p1, kProjectStateKey, std::string(5000, 's'));
  reaper.Put(p1, kProjectUiStateKey, std::string(5000, 'u'));
  reaper.reportedLength = 0x7ffffff0;

  ExpectLoadRefused(p1, "Failed to load project model: project state is too large");
  std::string ui;
  EXPECT_FALSE(ProjectStateStore::LoadProjectUiState(p1, ui, status));
  EXPECT_EQ(status, "Failed to load project UI state: state is too large");
  // HasProjectState needs the whole text and so answers false here. IsProjectStatePresent answers
  // true for the same reported length, as the next test shows.
  EXPECT_FALSE(ProjectStateStore::HasProjectState(p1));
  EXPECT_EQ(*std::max_element(reaper.readBufferSizes.begin(), reaper.readBufferSizes.end()), 4096);
}

// The presence check answers as the full read does, but REAPER is never handed a buffer that
// could take any of the text.
TEST_F(ProjectStateStoreTest, ThePresenceCheckCopiesNoText) {
  struct Case {
    const char* what;
    // Null stores nothing for the case.
    const char* key;
    std::optional<int> reported;
    bool present;
  };
  const Case cases[] = {
      {"nothing stored", nullptr, std::nullopt, false},
      {"stored", kProjectStateKey, std::nullopt, true},
      {"stored under the upper-case key", "PROJECT_STATE_V1", std::nullopt, true},
      {"REAPER reports only that the key exists", kProjectStateKey, 1, true},
      {"REAPER reports a length beyond the cap", kProjectStateKey, 0x7ffffff0, true},
      {"only the UI text stored", kProjectUiStateKey, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the project's values directly in the fake, so that a key from the case before cannot
    // make this one look present.
    reaper.extState[p1].clear();
    if (c.key) reaper.Put(p1, c.key, std::string(20000, 's'));
    reaper.reportedLength = c.reported;
    reaper.readBufferSizes.clear();
    EXPECT_EQ(ProjectStateStore::IsProjectStatePresent(p1), c.present);
    // Needed before the next line, which would dereference the end iterator if no read had been
    // recorded.
    ASSERT_FALSE(reaper.readBufferSizes.empty());
    // One byte has room for the terminating NUL alone, so the answer must come from REAPER's
    // return value and not from the text.
    EXPECT_EQ(*std::max_element(reaper.readBufferSizes.begin(), reaper.readBufferSizes.end()), 1);
  }
  reaper.Remove("GetProjExtState");
  EXPECT_FALSE(ProjectStateStore::IsProjectStatePresent(p1));
}

// Only the store's own writes and clears move the revision; reads leave it.
TEST_F(ProjectStateStoreTest, TheWriteRevisionMovesWithEveryWriteAndClearOfTheStore) {
  struct Case {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  // Built in p2 and before the loop, so the write it needs moves the revision outside of any case.
  const std::vector<std::string> block = [&] {
    SaveOrFail(Model("Filed"), p2);
    return reaper.SaveChunk(p2, false);
  }();
  // The cases run in this order on the same project, each on the state the one before it left
  // behind.
  const Case cases[] = {
      {"save", [&] { SaveOrFail(Model("Saved"), p1); }, true},
      {"load", [&] { LoadOrFail(p1); }, false},
      {"full read", [&] { ProjectStateStore::HasProjectState(p1); }, false},
      {"presence check", [&] { ProjectStateStore::IsProjectStatePresent(p1); }, false},
      {"UI text save", [&] { ProjectStateStore::SaveProjectUiState(p1, "ui", status); }, true},
      {"model clear", [&] { ProjectStateStore::ClearProjectModel(p1); }, true},
      {"state clear", [&] { ProjectStateStore::ClearProjectState(p1); }, true},
      {"project file block", [&] { reaper.LoadChunk(p1, false, block); }, true},
      {"file save", [&] { reaper.SaveChunk(p1, false); }, false},
      {"refused save",
       [&] {
         reaper.failingWriteKeys.insert(kProjectStateKey);
         ProjectStateStore::Save(p1, Model("Refused"), status);
         // The failure is lifted inside the case itself, so it cannot reach a case added after
         // this one.
         reaper.failingWriteKeys.clear();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t before = ProjectStateStore::ProjectStateWriteRevision();
    c.act();
    // Tests for a change and not for plus one, because one call may write or delete more than one
    // key.
    EXPECT_EQ(ProjectStateStore::ProjectStateWriteRevision() != before, c.moves);
  }
}

// Upper-case keys serve only as a second place to read from. New text goes to the lower-case key
// and wins from then on, while the upper-case text stays in the project until the state is
// cleared.
TEST_F(ProjectStateStoreTest, UpperCaseKeysAreReadAndDeletedButNeverWritten) {
  const std::string text = ProjectStateCodec::Serialize(Model("Upper"));
  reaper.Put(p1, "PROJECT_STATE_V1", text);
  reaper.Put(p1, "PROJECT_UI_STATE_V1", "old ui");
  EXPECT_EQ(LoadOrFail(p1).project_name, "Upper");
  std::string ui;
  ASSERT_TRUE(ProjectStateStore::LoadProjectUiState(p1, ui, status));
  EXPECT_EQ(ui, "old ui");

  SaveOrFail(Model("Lower"), p1);
  // The save leaves the upper-case value alone, so both texts now exist and the load below shows
  // which one counts.
  EXPECT_EQ(reaper.Value(p1, "PROJECT_STATE_V1"), text);
  EXPECT_EQ(LoadOrFail(p1).project_name, "Lower");

  // All four keys have to go. An upper-case text left behind would be found by the next load and
  // bring the cleared model back.
  EXPECT_TRUE(ProjectStateStore::ClearProjectState(p1));
  for (const char* key :
       {"project_state_v1", "PROJECT_STATE_V1", "project_ui_state_v1", "PROJECT_UI_STATE_V1"}) {
    EXPECT_FALSE(reaper.Has(p1, key)) << key;
  }
  EXPECT_TRUE(reaper.SaveChunk(p1, false).empty()) << "the cache must go with the state";
}

// Tab and bell are refused, while line feed, carriage return and the UTF-8 bytes of the last name
// come back unchanged from a save and load.
TEST_F(ProjectStateStoreTest, SaveRefusesControlCharactersTheTextCannotCarry) {
  struct Case {
    const char* name;
    bool stored;
  };
  const Case cases[] = {
      {"Tab\there", false},         {"Bell\a", false},
      {"Line\nfeed", true},         {"Carriage\rreturn", true},
      {"Gr\xC3\xBC\xC3\x9F", true},
  };
  for (const Case& c : cases) {
    // Starts each case without a stored model, so a name read back can only come from this case's
    // save.
    ASSERT_TRUE(ProjectStateStore::ClearProjectState(p1));
    const int writes = reaper.writes;
    EXPECT_EQ(ProjectStateStore::Save(p1, Model(c.name), status), c.stored) << c.name;
    if (c.stored) {
      EXPECT_EQ(LoadOrFail(p1).project_name, c.name);
    } else {
      EXPECT_EQ(status, "Project model contains unsupported control characters");
      // An unchanged write count shows that the check comes before the first write, so a refused
      // model leaves nothing half stored.
      EXPECT_EQ(reaper.writes, writes);
    }
  }
}

TEST_F(ProjectStateStoreTest, FailedWritesAreReported) {
  reaper.failingWriteKeys = {kProjectStateKey, kProjectUiStateKey};
  EXPECT_FALSE(ProjectStateStore::Save(p1, Model("x"), status));
  EXPECT_EQ(status, "Failed to save project model");
  EXPECT_FALSE(ProjectStateStore::SaveProjectUiState(p1, "ui", status));
  EXPECT_EQ(status, "Failed to save project UI state");
  // The text of a failed save must not enter the cache either, or the project file would get a
  // model the project itself does not hold.
  EXPECT_TRUE(reaper.SaveChunk(p1, false).empty());
}

// A load with no block leaves the project pending: its old state is gone and it is not known
// whether a text will still come. An empty project and a loading one are told apart this way, so
// save, load and the UI read are all refused until the pending state is resolved.
TEST_F(ProjectStateStoreTest, APendingLoadRefusesSavesUntilResolvedAsMissing) {
  SaveOrFail(Model("Before"), p1);
  const std::uint64_t restores = ProjectStateStore::ProjectConfigRestoreRevision();
  const std::uint64_t fileLoads = ProjectStateStore::ProjectFileLoadRevision();
  reaper.LoadChunk(p1, false, {});  // a file without the block
  // The start of a file load counts once as a restore and once as a file load. Resolving the
  // project as missing counts as one more restore, which gives the plus two further down.
  EXPECT_EQ(ProjectStateStore::ProjectConfigRestoreRevision(), restores + 1);
  EXPECT_EQ(ProjectStateStore::ProjectFileLoadRevision(), fileLoads + 1);
  EXPECT_TRUE(ProjectStateStore::IsProjectStateLoadPending(p1));
  EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(p2));
  EXPECT_FALSE(reaper.Has(p1, kProjectStateKey));

  const int writes = reaper.writes;
  EXPECT_FALSE(ProjectStateStore::Save(p1, Model("During"), status));
  EXPECT_EQ(status, "Project model state is still loading");
  EXPECT_EQ(reaper.writes, writes);
  ExpectLoadRefused(p1, "Project model state is still loading");
  std::string ui;
  EXPECT_FALSE(ProjectStateStore::LoadProjectUiState(p1, ui, status));
  EXPECT_EQ(status, "Project UI state is still loading");

  // Only a project that is pending can be resolved, and only once: p2 is not pending, and the
  // second call for p1 finds nothing left to do.
  EXPECT_FALSE(ProjectStateStore::ResolvePendingProjectStateAsMissing(p2));
  EXPECT_TRUE(ProjectStateStore::ResolvePendingProjectStateAsMissing(p1));
  EXPECT_EQ(ProjectStateStore::ProjectConfigRestoreRevision(), restores + 2);
  EXPECT_FALSE(ProjectStateStore::ResolvePendingProjectStateAsMissing(p1));
  // Once resolved, missing text means an empty project, so the default model loads and saves are
  // possible again.
  EXPECT_EQ(LoadOrFail(p1).project_name, "Veltrac3 Project");
  EXPECT_EQ(status, "Initialized empty project model");
  EXPECT_TRUE(reaper.SaveChunk(p1, false).empty()) << "a file load forgets the cached text";
}

// Clearing is another way out of the pending state. Unlike resolving it as missing, it does not
// move the restore revision.
TEST_F(ProjectStateStoreTest, ClearProjectStateEndsAPendingLoad) {
  reaper.LoadChunk(p1, false, {});
  const std::uint64_t restores = ProjectStateStore::ProjectConfigRestoreRevision();
  EXPECT_TRUE(ProjectStateStore::ClearProjectState(p1));
  EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(p1));
  EXPECT_EQ(ProjectStateStore::ProjectConfigRestoreRevision(), restores);
  SaveOrFail(Model("After"), p1);
}

TEST_F(ProjectStateStoreTest, SyncIdentityIsGeneratedStoredAndReadBack) {
  SaveOrFail(Model("Show"), p1);
  ShowProject model = LoadOrFail(p1);
  model.native_time_offset_seconds = 3600;  // REAPER's, which the text does not carry
  bool staged = false;
  // The model still has the default id "project-root", which counts as no identity. The generated
  // one is put into the caller's model and saved to the project in the same call.
  ASSERT_TRUE(ProjectStateStore::EnsureProjectSyncIdentity(
      p1, model, [] { return std::optional<std::string>(kProductId); }, status, &staged))
      << status;
  EXPECT_EQ(status, "Generated and staged project sync identity");
  EXPECT_TRUE(staged);
  EXPECT_EQ(model.project_id, kProductId);
  // The offset is not in the stored text, so it would be lost if the call gave back a model read
  // from the project.
  EXPECT_EQ(model.native_time_offset_seconds, 3600);
  EXPECT_EQ(LoadOrFail(p1).project_id, kProductId);
  // One mark in total: staging the identity marks the project dirty, while the plain save at the
  // top did not.
  EXPECT_EQ(reaper.dirtyMarks, std::vector<ReaProject*>{p1});

  // With an identity in place the call is a plain success: the generator is not run, nothing is
  // written, and the flag that still holds true from the first call is set back to false.
  const int writes = reaper.writes;
  bool called = false;
  ASSERT_TRUE(ProjectStateStore::EnsureProjectSyncIdentity(
      p1, model,
      [&] {
        called = true;
        return std::optional<std::string>("Other");
      },
      status, &staged));
  EXPECT_EQ(status, "Project sync identity already present");
  EXPECT_FALSE(staged);
  EXPECT_FALSE(called);
  EXPECT_EQ(reaper.writes, writes);
}

TEST_F(ProjectStateStoreTest, UnusableSyncIdentitiesAreRefused) {
  // Covers no value, an empty id, an id with a NUL inside and the default id itself. The explicit
  // length 3 keeps the NUL and the "b" in the string, which would otherwise end after "a".
  const std::optional<std::string> ids[] = {std::nullopt, std::string(), std::string("a\0b", 3),
                                            std::string("project-root")};
  for (const std::optional<std::string>& id : ids) {
    ShowProject model = Model("Show", "");
    // Starts as true, so the check below shows that a refusal sets the flag and does not just
    // leave it.
    bool staged = true;
    EXPECT_FALSE(ProjectStateStore::EnsureProjectSyncIdentity(
        p1, model, [&] { return id; }, status, &staged));
    EXPECT_EQ(status, "Failed to generate a valid project sync identity");
    EXPECT_FALSE(staged);
    // A refusal ends with the default id in the model, even though it began with an empty one; the
    // empty or NUL-holding candidate is not taken over.
    EXPECT_EQ(model.project_id, "project-root");
  }
  ShowProject model = Model("Show");
  // A null generator is refused like a bad id, and a null pointer for the staged flag is allowed.
  EXPECT_FALSE(ProjectStateStore::EnsureProjectSyncIdentity(p1, model, nullptr, status, nullptr));
  EXPECT_FALSE(reaper.Has(p1, kProjectStateKey));

  // Makes the project pending, so the id is valid this time but the save fails. The save's own
  // status is appended to the message, and the model goes back to its default id.
  reaper.LoadChunk(p1, false, {});
  EXPECT_FALSE(ProjectStateStore::EnsureProjectSyncIdentity(
      p1, model, [] { return std::optional<std::string>(kProductId); }, status, nullptr));
  EXPECT_EQ(status,
            "Failed to save generated project sync identity: Project model state is still loading");
  EXPECT_EQ(model.project_id, "project-root");
}

// Steps come from one counter shared by all projects, so the one p2 takes right after p1 is
// exactly one higher. Zero means that a project has not had a step yet.
TEST_F(ProjectStateStoreTest, SelectionUndoStepsGrowAcrossProjects) {
  const std::uint64_t before = ProjectStateStore::SelectionUndoStep(p1);
  EXPECT_EQ(before, 0u);
  ProjectStateStore::AdvanceSelectionUndoStep(p1);
  ProjectStateStore::AdvanceSelectionUndoStep(p2);
  const std::uint64_t first = ProjectStateStore::SelectionUndoStep(p1);
  // The exact number is left open, since the shared counter need not start afresh for this test.
  EXPECT_GT(first, 0u);
  EXPECT_EQ(ProjectStateStore::SelectionUndoStep(p2), first + 1);
  EXPECT_EQ(ProjectStateStore::SelectionUndoStep(FakeProjectStateReaper::Project(3)), 0u);
  EXPECT_EQ(ProjectStateStore::SelectionUndoStep(nullptr), first);
}

TEST_F(ProjectStateStoreTest, UiStateIsOpaqueAndMayBeMissing) {
  std::string ui = "stale";
  ASSERT_TRUE(ProjectStateStore::LoadProjectUiState(p1, ui, status));
  EXPECT_EQ(status, "No project UI state");
  EXPECT_EQ(ui, "");
  // The tab would make a model save fail, but the UI text is stored and returned without being
  // looked at.
  ASSERT_TRUE(ProjectStateStore::SaveProjectUiState(p1, "a\tb|c\n", status));
  EXPECT_EQ(status, "Saved project UI state");
  ASSERT_TRUE(ProjectStateStore::LoadProjectUiState(p1, ui, status));
  EXPECT_EQ(status, "Loaded project UI state");
  EXPECT_EQ(ui, "a\tb|c\n");
}

// The project chunk, driven as REAPER drives it.

TEST_F(ProjectStateStoreTest, AFileBlockCarriesTheStoredTextWithMailboxesAndTheUiText) {
  SaveOrFail(WithMailbox(Model("File", kProductId)), p1);
  ASSERT_TRUE(ProjectStateStore::SaveProjectUiState(p1, "ui text", status));
  const std::vector<std::string> lines = reaper.SaveChunk(p1, false);
  // Opening line, at least one line each for model and UI text, and the closing line.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "<VELTRAC3");
  EXPECT_EQ(lines.back(), ">");
  EXPECT_FALSE(HasLineStartingWith(lines, "SELECTION_UNDO_STEP"));
  EXPECT_EQ(BlockText(lines, "PROJECT_STATE_HEX "), reaper.Value(p1, kProjectStateKey));
  EXPECT_EQ(BlockText(lines, "PROJECT_UI_STATE_HEX "), "ui text");
}

TEST_F(ProjectStateStoreTest, AnUndoBlockLeavesMailboxesOutAndCarriesTheSelectionStep) {
  SaveOrFail(WithMailbox(Model("Undo", kProductId)), p1);
  ProjectStateStore::AdvanceSelectionUndoStep(p1);
  const std::uint64_t step = ProjectStateStore::SelectionUndoStep(p1);
  const std::vector<std::string> lines = reaper.SaveChunk(p1, true);
  ASSERT_GE(lines.size(), 4u);
  // The step comes directly after the opening line, ahead of the model text.
  EXPECT_EQ(lines[1], "SELECTION_UNDO_STEP " + std::to_string(step));
  EXPECT_FALSE(HasLineStartingWith(lines, "PROJECT_UI_STATE_HEX"));
  const std::optional<std::string> text = BlockText(lines, "PROJECT_STATE_HEX ");
  ASSERT_TRUE(text);
  // The carried text differs from the stored one because the mailboxes were taken out, so it is
  // read back into a model and not compared as text.
  ShowProject carried;
  ASSERT_TRUE(ProjectStateCodec::Deserialize(*text, carried, status)) << status;
  EXPECT_TRUE(carried.release4_mailboxes.empty());
  EXPECT_EQ(carried.project_name, "Undo");
}

// A cleared model must not come back through the text cached for the project file's block.
TEST_F(ProjectStateStoreTest, AClearedModelLeavesNoBlockForTheFile) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as both clears are static members with the same
    // signature.
    bool (*clear)(ReaProject*);
  };
  const Case cases[] = {
      {"whole state of the current project", &ProjectStateStore::ClearProjectState},
      {"model of the current project", &ProjectStateStore::ClearProjectModel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveOrFail(Model("Cleared"), p1);
    ASSERT_FALSE(reaper.SaveChunk(p1, false).empty());
    // Null goes in and p1 is checked, so the clear has to resolve the current project before it
    // drops the cached text, or the text would stay cached under p1.
    EXPECT_TRUE(c.clear(nullptr));
    EXPECT_FALSE(ProjectStateStore::HasProjectState(p1));
    EXPECT_TRUE(reaper.SaveChunk(p1, false).empty());
  }
}

TEST_F(ProjectStateStoreTest, TheBlockFallsBackToTheCachedTextAndNeedsModelState) {
  ASSERT_TRUE(ProjectStateStore::SaveProjectUiState(p1, "ui only", status));
  // A block exists only for the sake of the model. The UI text rides along once there is one, as
  // the end of this test shows.
  EXPECT_TRUE(reaper.SaveChunk(p1, false).empty()) << "UI text alone gives no block";

  SaveOrFail(Model("Cached"), p1);
  reaper.extState[p1].clear();  // REAPER lost the values
  const std::vector<std::string> lines = reaper.SaveChunk(p1, false);
  // Both texts now come from what the store remembered at the last saves, so the file still gets
  // the show.
  EXPECT_EQ(BlockText(lines, "PROJECT_STATE_HEX "), ProjectStateCodec::Serialize(Model("Cached")));
  EXPECT_EQ(BlockText(lines, "PROJECT_UI_STATE_HEX "), "ui only");
}

TEST_F(ProjectStateStoreTest, AProjectFileBlockIsRestoredOnLoad) {
  SaveOrFail(WithMailbox(Model("Saved", kProductId)), p1);
  ASSERT_TRUE(ProjectStateStore::SaveProjectUiState(p1, "ui text", status));
  const std::vector<std::string> block = reaper.SaveChunk(p1, false);
  // Removes the source, so what p2 loads below can only have come through the block.
  ASSERT_TRUE(ProjectStateStore::ClearProjectState(p1));

  const std::uint64_t restores = ProjectStateStore::ProjectConfigRestoreRevision();
  EXPECT_TRUE(reaper.LoadChunk(p2, false, block));
  // One step for the start of the load and one for the restored block.
  EXPECT_EQ(ProjectStateStore::ProjectConfigRestoreRevision(), restores + 2);
  EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(p2));
  const ShowProject loaded = LoadOrFail(p2);
  EXPECT_EQ(loaded.project_name, "Saved");
  EXPECT_EQ(loaded.release4_mailboxes.count(kPeer), 1u);
  std::string ui;
  ASSERT_TRUE(ProjectStateStore::LoadProjectUiState(p2, ui, status));
  EXPECT_EQ(ui, "ui text");
}

TEST_F(ProjectStateStoreTest, UndoRestoresTheModelButKeepsTheLiveIdentityAndMailboxes) {
  SaveOrFail(Model("Before identity"), p1);
  ProjectStateStore::AdvanceSelectionUndoStep(p1);
  const std::uint64_t step = ProjectStateStore::SelectionUndoStep(p1);
  // This undo state is from before the project had an identity or a mailbox, so neither can be
  // found in its text.
  const std::vector<std::string> earlier = reaper.SaveChunk(p1, true);

  SaveOrFail(WithMailbox(Model("After identity", kProductId)), p1);
  ProjectStateStore::AdvanceSelectionUndoStep(p1);
  const std::vector<std::string> later = reaper.SaveChunk(p1, true);

  const std::uint64_t fileLoads = ProjectStateStore::ProjectFileLoadRevision();
  ASSERT_TRUE(reaper.LoadChunk(p1, true, earlier));  // undo
  // An undo is not a file load, so code that watches this revision must not see one.
  EXPECT_EQ(ProjectStateStore::ProjectFileLoadRevision(), fileLoads);
  EXPECT_EQ(ProjectStateStore::SelectionUndoStep(p1), step);
  // Name from the undo state, id and mailbox from the live project. Undo must not take away an
  // identity already given out in the project, nor its mailboxes.
  ShowProject restored = LoadOrFail(p1);
  EXPECT_EQ(restored.project_name, "Before identity");
  EXPECT_EQ(restored.project_id, kProductId);
  EXPECT_EQ(restored.release4_mailboxes.count(kPeer), 1u);

  ASSERT_TRUE(reaper.LoadChunk(p1, true, later));  // redo
  restored = LoadOrFail(p1);
  EXPECT_EQ(restored.project_name, "After identity");
  EXPECT_EQ(restored.project_id, kProductId);
  // The redo state has no mailbox in its text either, since undo blocks leave them out. It is
  // still there because it is carried over from the live model each time.
  EXPECT_EQ(restored.release4_mailboxes.count(kPeer), 1u);

  // A state the model cannot read is stored as it came, never rebuilt around the live identity.
  std::string newer = ProjectStateCodec::Serialize(Model("Newer"));
  // The searched text is 17 characters long and is replaced by one of equal length. If the codec
  // writes another schema number, find returns npos and replace throws, so the test fails at this
  // point.
  newer.replace(newer.find("schema_version|18"), 17, "schema_version|19");
  ASSERT_TRUE(
      reaper.LoadChunk(p1, true, {"<VELTRAC3", "PROJECT_STATE_HEX " + HexEncode(newer), ">"}));
  EXPECT_EQ(reaper.Value(p1, kProjectStateKey), newer);
}

// REAPER's undo states from before the project held a model carry no block. Undoing to one
// must not leave the project without its model, which the window would then replace by a
// default one.
TEST_F(ProjectStateStoreTest, AnUndoStateWithoutTheBlockLeavesTheModelInPlace) {
  std::string newer = ProjectStateCodec::Serialize(Model("Newer"));
  newer.replace(newer.find("schema_version|18"), 17, "schema_version|19");
  // The hex 7569 is the text "ui", the same that the committed case saves.
  const std::vector<std::string> newerBlock = {"<VELTRAC3", "PROJECT_STATE_HEX " + HexEncode(newer),
                                               "PROJECT_UI_STATE_HEX 7569", ">"};
  // G is not a hex digit, so the model text cannot be decoded while the UI line still can.
  const std::vector<std::string> badHexBlock = {"<VELTRAC3", "PROJECT_STATE_HEX 4G",
                                                "PROJECT_UI_STATE_HEX 7569", ">"};
  struct Case {
    const char* what;
    std::vector<std::string> fileBlock;  // empty: the model is stored by a commit
    const char* loadStatus;              // empty: the live model loads
  };
  const Case cases[] = {
      {"stored model with identity and mailbox", {}, ""},
      {"file model of a newer schema", newerBlock,
       "Project model schema version 19 is not supported; only schemas 17 and 18 are accepted"},
      {"file block whose hex is damaged", badHexBlock,
       "Project model state in the project chunk is not valid hex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also ends the pending state that the damaged block of an earlier case would leave.
    ASSERT_TRUE(ProjectStateStore::ClearProjectState(p1));
    if (c.fileBlock.empty()) {
      SaveOrFail(WithMailbox(Model("Live", kProductId)), p1);
      ASSERT_TRUE(ProjectStateStore::SaveProjectUiState(p1, "ui", status));
    } else {
      ASSERT_TRUE(reaper.LoadChunk(p1, false, c.fileBlock));
    }
    // Taken before the undos, as the measure for the end: whatever the file would have received, a
    // readable model or a damaged block, it must receive the same afterwards.
    const std::vector<std::string> fileBefore = reaper.SaveChunk(p1, false);

    // Two undos to states recorded before any model, the second before anyone looked.
    reaper.LoadChunk(p1, true, {});
    reaper.LoadChunk(p1, true, {});
    // This is the call that would turn a pending project into an empty one. Its result is not
    // checked; what matters is that the model or its load error is still there afterwards.
    ProjectStateStore::ResolvePendingProjectStateAsMissing(p1);
    if (*c.loadStatus == '\0') {
      const ShowProject restored = LoadOrFail(p1);
      EXPECT_EQ(restored.project_name, "Live");
      EXPECT_EQ(restored.project_id, kProductId);
      EXPECT_EQ(restored.release4_mailboxes.count(kPeer), 1u);
    } else {
      ExpectLoadRefused(p1, c.loadStatus);
    }
    std::string ui;
    EXPECT_TRUE(ProjectStateStore::LoadProjectUiState(p1, ui, status)) << status;
    // Undo states without a block say nothing about the UI text, so it has to outlast them as
    // well.
    EXPECT_EQ(ui, "ui");
    EXPECT_EQ(reaper.SaveChunk(p1, false), fileBefore);
  }
}

// With a hook set, the store hands over the decoded model and a persist callback instead of
// storing the block's text itself. The hook may change the model, and what it passes to persist is
// what the project ends up with.
TEST_F(ProjectStateStoreTest, TheRestoreHookTakesTheModelAndPersistsThroughTheCallback) {
  SaveOrFail(Model("Earlier"), p1);
  const std::vector<std::string> earlier = reaper.SaveChunk(p1, true);
  SaveOrFail(Model("Later"), p1);

  struct Call {
    ReaProject* project;
    bool isUndo;
    std::string name;
  };
  std::vector<Call> calls;
  ProjectStateStore::SetProjectConfigStateRestoreTransaction(
      [&](ReaProject* project, bool isUndo, ShowProject restored,
          ProjectConfigStatePersist persist) {
        calls.push_back({project, isUndo, restored.project_name});
        restored.project_name += " (folded)";
        // The result tells the store whether the model was taken. On false it stores the delivered
        // text itself, as the next test shows.
        return persist(restored);
      });
  ASSERT_TRUE(reaper.LoadChunk(p1, true, earlier));
  // Has to stop the test on failure, because the lines below index the first call.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].project, p1);
  EXPECT_TRUE(calls[0].isUndo);
  EXPECT_EQ(calls[0].name, "Earlier");
  EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(p1));
  // The suffix was added inside the hook, so finding it here proves that the hook's version was
  // stored and not the block's.
  EXPECT_EQ(LoadOrFail(p1).project_name, "Earlier (folded)");

  ProjectStateStore::SetProjectConfigStateRestoreTransaction(nullptr);
  // The same block again, now without a hook: its text goes in unchanged and no further call is
  // recorded.
  ASSERT_TRUE(reaper.LoadChunk(p1, true, earlier));
  EXPECT_EQ(calls.size(), 1u) << "an empty hook must be removed";
  EXPECT_EQ(LoadOrFail(p1).project_name, "Earlier");
}

// A hook that declines, throws or is handed a text it cannot read must not cost the project
// the model the block delivered.
TEST_F(ProjectStateStoreTest, ADeliveredTextIsStoredWhenTheHookDoesNotTakeIt) {
  struct Case {
    const char* what;
    bool throws;
    // The delivered text decodes from hex but is not a model, so there is nothing a hook could be
    // given.
    bool unreadable;
  };
  const Case cases[] = {
      {"declines", false, false},
      {"throws", true, false},
      {"cannot read", false, true},
  };
  for (const Case& c : cases) {
    const std::string delivered =
        c.unreadable ? std::string("VLT3_STATE_V1\nnot a record\n")
                     : ProjectStateCodec::Serialize(Model(std::string("Delivered ") + c.what));
    // This hook does not call persist in either branch, so the stored text can only come from the
    // store. It replaces the hook of the case before, which refers to that case's data.
    ProjectStateStore::SetProjectConfigStateRestoreTransaction(
        [&](ReaProject*, bool, ShowProject, ProjectConfigStatePersist) -> bool {
          if (c.throws) throw std::runtime_error("hook failed");
          return false;
        });
    const std::vector<std::string> block = {"<VELTRAC3",
                                            "PROJECT_STATE_HEX " + HexEncode(delivered), ">"};
    ASSERT_TRUE(reaper.LoadChunk(p1, false, block)) << c.what;
    EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(p1)) << c.what;
    // Compared as text and not as a model, so even the unreadable delivery has to be kept
    // character for character.
    EXPECT_EQ(reaper.Value(p1, kProjectStateKey), delivered) << c.what;
    EXPECT_EQ(BlockText(reaper.SaveChunk(p1, false), "PROJECT_STATE_HEX "), delivered) << c.what;
  }
}

TEST_F(ProjectStateStoreTest, UndecodableStateHexStaysPendingAndIsKeptForTheFile) {
  // The first state line decodes and the second does not. The lines form one text, so the good
  // part must not be stored alone.
  const std::vector<std::string> block = {"<VELTRAC3", "PROJECT_STATE_HEX 56",
                                          "PROJECT_STATE_HEX 4G", "PROJECT_UI_STATE_HEX 7569", ">"};
  const std::uint64_t restores = ProjectStateStore::ProjectConfigRestoreRevision();
  ASSERT_TRUE(reaper.LoadChunk(p1, false, {"<VELTRAC3", "PROJECT_STATE_HEX 5", ">"}));
  ASSERT_TRUE(reaper.LoadChunk(p1, false, block));
  // The two load starts give two steps and the UI text of the second block the third. The state
  // lines that fail to decode add none.
  EXPECT_EQ(ProjectStateStore::ProjectConfigRestoreRevision(), restores + 3)
      << "the UI text alone counts as a restore";

  EXPECT_TRUE(ProjectStateStore::IsProjectStateLoadPending(p1));
  // The block was there but damaged, so it must not be written off as missing. That would open the
  // project for a default model over a show that may still be recovered from the file.
  EXPECT_FALSE(ProjectStateStore::ResolvePendingProjectStateAsMissing(p1));
  ExpectLoadRefused(p1, "Project model state in the project chunk is not valid hex");
  EXPECT_FALSE(ProjectStateStore::Save(p1, Model("Live"), status));
  EXPECT_EQ(status, "Project model state in the project chunk is not valid hex");
  EXPECT_EQ(reaper.Value(p1, kProjectUiStateKey), "ui");

  // The file gets the damaged block back line by line, whereas an undo state gets none.
  EXPECT_EQ(reaper.SaveChunk(p1, false), block);
  EXPECT_TRUE(reaper.SaveChunk(p1, true).empty());
}

// A file's block whose model cannot be read goes back into the file as it came, damaged lines
// included, until a model is stored over it.
TEST_F(ProjectStateStoreTest, ADamagedBlockIsWrittenBackAsItCameUntilAModelIsStored) {
  const std::string text = ProjectStateCodec::Serialize(Model("Damaged"));
  std::string withNul = text;
  // Overwrites the second "a" of the name "Damaged", so the length stays the same and only this
  // one byte differs.
  withNul[withNul.find("Damaged") + 3] = '\0';
  // The first 20 bytes become 40 hex digits. Cutting the text at a byte boundary lets each part
  // decode alone, so a case can lose one part and still deliver the other.
  const std::string head = HexEncode(text.substr(0, 20));
  const std::string tail = HexEncode(text.substr(20));
  struct Case {
    const char* what;
    std::vector<std::string> block;
    const char* status;
    // True where no text could be decoded from the block. Where some text was decoded but is no
    // readable model, the text is stored and the load fails on reading it instead.
    bool pending;
  };
  // In the last case the head is cut to 7 digits, an odd number that cannot form whole bytes. In
  // the third only the head is found, so 20 bytes of text arrive and are too short for a model.
  const Case cases[] = {
      {"state line renamed",
       {"<VELTRAC3", "PROJECT_STATE_HEY " + head + tail, "PROJECT_UI_STATE_HEX 7569", ">"},
       "Project chunk carries no project model state",
       true},
      {"first line run on into the state line",
       {"<VELTRAC3\r*  PROJECT_STATE_HEX " + head + tail, ">"},
       "Project chunk carries no project model state",
       true},
      {"second state line renamed",
       {"<VELTRAC3", "PROJECT_STATE_HEX " + head, "PROJECT_STATE_HEZ " + tail, ">"},
       "Project model has unsupported meta record shape; recreate saved Veltrac3 project state "
       "for schema 18",
       false},
      {"NUL in the text",
       {"<VELTRAC3", "PROJECT_STATE_HEX " + HexEncode(withNul), ">"},
       "Project model is missing generated-name metadata",
       false},
      {"state line cut",
       {"<VELTRAC3", "PROJECT_STATE_HEX " + head.substr(0, 7), "\t" + tail, ">"},
       "Project model state in the project chunk is not valid hex",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ProjectStateStore::ClearProjectState(p1));
    ASSERT_TRUE(reaper.LoadChunk(p1, false, c.block));
    EXPECT_EQ(ProjectStateStore::IsProjectStateLoadPending(p1), c.pending);
    ExpectLoadRefused(p1, c.status);
    EXPECT_EQ(reaper.SaveChunk(p1, false), c.block);
    // Writing the kept block must not use it up, as a project can be saved many times before
    // anyone repairs it.
    EXPECT_EQ(reaper.SaveChunk(p1, false), c.block) << "a second save";
    // A pending project refuses saves, so only the cases whose text was stored can go on to
    // replace it.
    if (c.pending) continue;
    SaveOrFail(Model("Stored over it"), p1);
    // The new model must also push out the kept block, or the file would go on receiving the
    // damaged one.
    EXPECT_EQ(BlockText(reaper.SaveChunk(p1, false), "PROJECT_STATE_HEX "),
              ProjectStateCodec::Serialize(Model("Stored over it")));
  }
}

TEST_F(ProjectStateStoreTest, AFailedWriteKeepsTheDeliveredTextForTheNextSave) {
  const std::string delivered = ProjectStateCodec::Serialize(Model("Delivered"));
  // Only the model's key fails, so the block is read and decoded correctly and the loss would
  // happen at the very last step.
  reaper.failingWriteKeys = {kProjectStateKey};
  ASSERT_TRUE(
      reaper.LoadChunk(p1, false, {"<VELTRAC3", "PROJECT_STATE_HEX " + HexEncode(delivered), ">"}));
  EXPECT_TRUE(ProjectStateStore::IsProjectStateLoadPending(p1));
  ExpectLoadRefused(p1, "Failed to restore project model state into the REAPER project");
  // The text is in no ext state now. The file still gets it, so saving the project does not
  // destroy the show.
  EXPECT_EQ(BlockText(reaper.SaveChunk(p1, false), "PROJECT_STATE_HEX "), delivered);
}

// A file may carry the block twice. A later copy that holds no model must not take the place of
// the show an earlier copy gave, neither in the project nor in the file saved next.
TEST_F(ProjectStateStoreTest, ALaterCopyWithoutAModelLeavesTheShowAnEarlierCopyGave) {
  const std::string show = ProjectStateCodec::Serialize(Model("Show"));
  const std::vector<std::string> good = {"<VELTRAC3", "PROJECT_STATE_HEX " + HexEncode(show), ">"};
  struct Case {
    const char* what;
    std::vector<std::string> later;
  };
  const Case cases[] = {
      {"text that is no model",
       {"<VELTRAC3", "PROJECT_STATE_HEX " + HexEncode("VLT3_STATE_V1\nnot a record\n"), ">"}},
      {"model cut short",
       {"<VELTRAC3", "PROJECT_STATE_HEX " + HexEncode(show.substr(0, show.size() / 2)), ">"}},
      {"hex that does not decode", {"<VELTRAC3", "PROJECT_STATE_HEX 4G", ">"}},
      {"no state line", {"<VELTRAC3", ">"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ProjectStateStore::ClearProjectState(p1));
    // Both copies arrive within the same load, so the second meets what the first has just
    // restored.
    ASSERT_TRUE(reaper.LoadChunks(p1, false, {good, c.later}));
    EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(p1));
    EXPECT_EQ(LoadOrFail(p1).project_name, "Show");
    // The file must get the good copy as well; a damaged later block kept for writing back would
    // otherwise take its place.
    EXPECT_EQ(BlockText(reaper.SaveChunk(p1, false), "PROJECT_STATE_HEX "), show);
  }
  // A later copy that holds a model is still taken.
  const std::string later = ProjectStateCodec::Serialize(Model("Later"));
  // No clear is needed before this load, because a file load starts by dropping the project's
  // former state.
  ASSERT_TRUE(reaper.LoadChunks(
      p1, false, {good, {"<VELTRAC3", "PROJECT_STATE_HEX " + HexEncode(later), ">"}}));
  EXPECT_EQ(LoadOrFail(p1).project_name, "Later");
}

// Binary mode keeps the bytes as they are on every platform, and getline removes only the line
// feed. A missing file is reported and gives an empty list, so the caller's load then fails as
// well.
std::vector<std::string> FixtureLines(const std::string& name) {
  std::ifstream file(std::string(VLT3_FIXTURES_DIR) + "/persistence/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

TEST_F(ProjectStateStoreTest, MalformedBlocksReportWhyTheModelIsNotThere) {
  struct Case {
    const char* file;
    bool pending;
    const char* status;
  };
  // The first three deliver no text, so the project stays pending and the reason comes from the
  // chunk. The last one decodes and is stored, so the reason comes from reading the model.
  const Case cases[] = {
      {"chunk_state_hex_odd_length.txt", true,
       "Project model state in the project chunk is not valid hex"},
      {"chunk_state_hex_with_non_hex_digit.txt", true,
       "Project model state in the project chunk is not valid hex"},
      {"chunk_without_state_lines.txt", true, "Project chunk carries no project model state"},
      {"chunk_state_text_not_a_model.txt", false, "Project model has unknown format"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(reaper.LoadChunk(p1, false, FixtureLines(c.file))) << c.file;
    EXPECT_EQ(ProjectStateStore::IsProjectStateLoadPending(p1), c.pending) << c.file;
    SCOPED_TRACE(c.file);
    ExpectLoadRefused(p1, c.status);
  }
}

TEST_F(ProjectStateStoreTest, OnlyThisExtensionsBlockIsClaimed) {
  project_config_extension_t* registration = ProjectStateStore::ProjectConfigRegistration();
  // Holds what would follow an opening line. The count of lines read must stay at zero, since a
  // block that is not claimed has to be left whole for its owner.
  test::RecordingStateContext context({"PROJECT_STATE_HEX 41", ">"});
  // Shares all of its beginning with the real name, so a mere prefix test would claim it wrongly.
  EXPECT_FALSE(registration->ProcessExtensionLine("<VELTRAC3X", &context, false, registration));
  EXPECT_FALSE(registration->ProcessExtensionLine("<OTHER", &context, false, registration));
  EXPECT_EQ(context.LinesRead(), 0u);
  // The opening line alone decides the claim; a null context must not be used to read the lines
  // after it.
  EXPECT_TRUE(registration->ProcessExtensionLine("<VELTRAC3", nullptr, false, registration));
  EXPECT_EQ(registration->userData, nullptr);
}

// Fails on both writing and reading, so the save handler and the load handler each meet an
// exception at their first line.
class ThrowingContext : public test::RecordingStateContext {
 public:
  void AddLine(const char*, ...) override { throw std::runtime_error("context full"); }
  int GetLine(char*, int) override { throw std::runtime_error("context broken"); }
};

// REAPER calls these handlers through plain function pointers, and an exception leaving one would
// unwind into the host. Each handler has to catch whatever its context throws.
TEST_F(ProjectStateStoreTest, HandlersNeverLetAnExceptionReachReaper) {
  SaveOrFail(Model("Safe"), p1);
  project_config_extension_t* registration = ProjectStateStore::ProjectConfigRegistration();
  ThrowingContext context;
  // The handlers are called directly here and take no project argument, so the fake has to be told
  // by hand which project is being saved or loaded.
  reaper.inLoadSave = p1;
  EXPECT_NO_THROW(registration->SaveExtensionConfig(&context, false, registration));
  EXPECT_NO_THROW(registration->BeginLoadProjectState(true, registration));
  bool claimed = false;
  EXPECT_NO_THROW(
      claimed = registration->ProcessExtensionLine("<VELTRAC3", &context, true, registration));
  // The block is this extension's even if reading it fails, so the claim must stand.
  EXPECT_TRUE(claimed);
  reaper.inLoadSave = nullptr;
}

}  // namespace
}  // namespace vlt3
