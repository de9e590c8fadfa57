// The project state store and its chunk handlers running in the simulated REAPER host: undo
// points, undo and redo, and project files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "persistence/project_chunk.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "persistence/project_state_test_support.h"
#include "reaper/sdk/reaper_functions.h"
#include "support/new_project.h"

namespace vlt3 {
namespace {

namespace sdk = reaper::sdk;
using host::Host;
using host::HostProject;
using test::BlockText;
using test::kPeer;
using test::kProductId;
using test::Model;

// Splits on newlines and drops one trailing carriage return, so files with either line ending give
// the same lines. Blank lines inside the text stay, but a final newline adds no empty entry:
// "a\r\nb\n" gives "a" and "b", and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // Without a final newline, end is text.size(), so start lands one past the size; the loop's
    // less-than test still ends it.
    start = end + 1;
  }
  return lines;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own host and scratch
// folder. The store is reached through static functions, so the constructor ties it to this host
// and the destructor has to undo that before the next test.
class ProjectStateInHostTest : public ::testing::Test {
 protected:
  ProjectStateInHostTest() : reaperHost(host::HostOptions{.randomSeed = 7}) {
    ProjectStateStore::InitReaperAPI(reaperHost.Info());
    reaperHost.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    beginBlock = test::Fetch<sdk::Undo_BeginBlock2Fn>(reaperHost, "Undo_BeginBlock2");
    endBlock = test::Fetch<sdk::Undo_EndBlock2Fn>(reaperHost, "Undo_EndBlock2");
  }
  // The destructor body runs before the members are destroyed, so reaperHost is still alive while
  // the handlers are unregistered. The leading minus is REAPER's form for removing a registration,
  // and it takes the same pointer that was registered.
  ~ProjectStateInHostTest() override {
    reaperHost.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
  }

  // Saves the model as a commit does: inside one undo block that asks for extension state.
  void Commit(const ShowProject& model, const char* label) {
    beginBlock(nullptr);
    std::string status;
    // EXPECT rather than ASSERT, because an early return on a failed save would leave the undo
    // block open.
    EXPECT_TRUE(ProjectStateStore::Save(nullptr, model, status)) << status;
    endBlock(nullptr, label, UNDO_STATE_MISCCFG);
  }
  // Returns a value, so it cannot use ASSERT, which needs a void function. After a failed load the
  // test is marked failed but goes on with whatever the model holds.
  ShowProject LoadCurrent() {
    ShowProject model;
    std::string status;
    EXPECT_TRUE(ProjectStateStore::Load(nullptr, model, status)) << status;
    return model;
  }
  // The current model is the named one, with the live identity and the peer's mailbox.
  void ExpectCurrentKeepsIdentity(const std::string& name) {
    const ShowProject current = LoadCurrent();
    EXPECT_EQ(current.project_name, name);
    EXPECT_EQ(current.project_id, kProductId);
    EXPECT_EQ(current.release4_mailboxes.count(kPeer), 1u);
  }
  // Searches the host's log for the word "threw". The check depends on that wording: if the host
  // logged an escaped exception in other words, it would pass without noticing.
  void ExpectNoHandlerEscaped() {
    for (const std::string& line : reaperHost.LogLines()) {
      EXPECT_EQ(line.find("threw"), std::string::npos) << line;
    }
  }

  // Declared first, so it is built before the other members and destroyed after them. The two
  // function pointers below are fetched from it in the constructor body.
  Host reaperHost;
  sdk::Undo_BeginBlock2Fn beginBlock = nullptr;
  sdk::Undo_EndBlock2Fn endBlock = nullptr;
  test::ScratchFolder folder;
};

TEST_F(ProjectStateInHostTest, UndoAndRedoBringBackTheModelWithTheLiveIdentityAndMailboxes) {
  Commit(Model("First"), "VLT3: Create event");
  HostProject* project = reaperHost.CurrentProject();

  // The MA update server gives the project its identity and folds a peer's answer in.
  ShowProject live = LoadCurrent();
  std::string status;
  // The callback supplies a fixed id, so later checks can compare project_id with kProductId. The
  // call is made outside any undo block, so the identity does not arrive as an undoable step.
  ASSERT_TRUE(ProjectStateStore::EnsureProjectSyncIdentity(
      nullptr, live, [] { return std::optional<std::string>(kProductId); }, status, nullptr))
      << status;
  EXPECT_TRUE(project->dirty);
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 2;
  mailbox.generationKey = "0123456789abcdefABCDEF-G";
  mailbox.resultKey = "0123456789abcdefABCDEF";
  // Changes just the local copy; the mailbox and the new name reach the store with the Commit
  // below.
  live.release4_mailboxes[kPeer] = mailbox;
  live.project_name = "Second";
  ProjectStateStore::AdvanceSelectionUndoStep(nullptr);
  // Read after the advance and before the commit, so this is the number the new undo point has to
  // carry. It is compared with the point's line and again after redo.
  const std::uint64_t step = ProjectStateStore::SelectionUndoStep(nullptr);
  Commit(live, "VLT3: Apply Product model candidate");

  // A reference into the project's undo list, so it is read only before the undo and redo calls
  // further down.
  const host::UndoPoint& point = project->undo[project->undoPosition];
  EXPECT_EQ(point.description, "VLT3: Apply Product model candidate");
  ASSERT_TRUE(point.hasConfig);
  // Stops the test here when there are no lines, since front() on an empty vector is undefined.
  ASSERT_FALSE(point.configLines.empty());
  EXPECT_EQ(point.configLines.front(), "<VELTRAC3");
  // std::find compares whole lines, so a step of 1 is not satisfied by a line that ends in 12.
  EXPECT_NE(std::find(point.configLines.begin(), point.configLines.end(),
                      "SELECTION_UNDO_STEP " + std::to_string(step)),
            point.configLines.end());
  const std::optional<std::string> carried = BlockText(point.configLines, "PROJECT_STATE_HEX ");
  ASSERT_TRUE(carried);
  // The undo point leaves mailboxes out of its text, so a restore has to take them from the live
  // project and cannot bring back an old set.
  EXPECT_EQ(carried->find("release4_mailbox"), std::string::npos) << *carried;
  EXPECT_NE(carried->find("Second"), std::string::npos);

  const std::uint64_t restores = ProjectStateStore::ProjectConfigRestoreRevision();
  ASSERT_TRUE(reaperHost.Undo(project));
  // Asks just for an increase, so the test does not fix how many restores one undo counts as.
  EXPECT_GT(ProjectStateStore::ProjectConfigRestoreRevision(), restores);
  EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(nullptr));
  // "First" was committed before the identity call and before the mailbox was added, so finding
  // both here shows they were kept from the live project and not read from the undo point.
  ExpectCurrentKeepsIdentity("First");

  ASSERT_TRUE(reaperHost.Redo(project));
  ExpectCurrentKeepsIdentity("Second");
  EXPECT_EQ(ProjectStateStore::SelectionUndoStep(nullptr), step);
  ExpectNoHandlerEscaped();
}

// The project's first undo point was recorded before it held a model, so undoing the first
// commit brings no block: the project keeps its model, identity and mailboxes, and redo works.
TEST_F(ProjectStateInHostTest, UndoingTheFirstCommitKeepsTheModel) {
  Commit(test::WithMailbox(Model("First", kProductId)), "VLT3: Create event");
  HostProject* project = reaperHost.CurrentProject();

  ASSERT_TRUE(reaperHost.Undo(project));
  // Resolving as missing must not clear a model the project already holds. In the test of a file
  // without the block, where there is none, the same call leads to an empty model.
  EXPECT_TRUE(ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr));
  ExpectCurrentKeepsIdentity("First");

  ASSERT_TRUE(reaperHost.Redo(project));
  ExpectCurrentKeepsIdentity("First");
  ExpectNoHandlerEscaped();
}

TEST_F(ProjectStateInHostTest, AProjectFileCarriesTheModelAndUiTextsAsHexLines) {
  ShowProject model = Model("On disk", kProductId);
  Commit(model, "VLT3: Create timecode");
  std::string status;
  // The text holds a newline, which would break a line-based project file if written raw; as hex
  // it must come back whole.
  ASSERT_TRUE(ProjectStateStore::SaveProjectUiState(nullptr, "columns=3\nview=cues", status));
  const std::string path = folder.File("show.rpp");
  std::string error;
  ASSERT_TRUE(reaperHost.SaveProject(reaperHost.CurrentProject(), path, &error)) << error;

  const std::vector<std::string> lines = SplitLines(test::ReadWholeFile(path));
  // BlockText gives an optional, and an empty optional is unequal to a string, so a missing block
  // fails the comparison instead of crashing.
  EXPECT_EQ(BlockText(lines, "PROJECT_STATE_HEX "), ProjectStateCodec::Serialize(model));
  EXPECT_EQ(BlockText(lines, "PROJECT_UI_STATE_HEX "), "columns=3\nview=cues");

  const std::uint64_t fileLoads = ProjectStateStore::ProjectFileLoadRevision();
  ASSERT_TRUE(reaperHost.OpenProject(path, true, &error)) << error;
  // One opened file must count as exactly one load, unlike the restore counter in the undo test,
  // which only has to grow.
  EXPECT_EQ(ProjectStateStore::ProjectFileLoadRevision(), fileLoads + 1);
  EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(nullptr));
  const ShowProject loaded = LoadCurrent();
  EXPECT_EQ(loaded.project_name, "On disk");
  EXPECT_EQ(loaded.project_id, kProductId);
  std::string ui;
  ASSERT_TRUE(ProjectStateStore::LoadProjectUiState(nullptr, ui, status)) << status;
  EXPECT_EQ(ui, "columns=3\nview=cues");

  // Saved again, the reopened project still carries the same texts.
  const std::string again = folder.File("again.rpp");
  // Nothing is committed after the reopening, so the text in this second file can only come from
  // the state that was loaded.
  ASSERT_TRUE(reaperHost.SaveProject(reaperHost.CurrentProject(), again, &error)) << error;
  EXPECT_EQ(BlockText(SplitLines(test::ReadWholeFile(again)), "PROJECT_STATE_HEX "),
            ProjectStateCodec::Serialize(model));
  ExpectNoHandlerEscaped();
}

TEST_F(ProjectStateInHostTest, AFileWithoutTheBlockStaysPendingUntilResolvedAsMissing) {
  const std::string path = folder.File("plain.rpp");
  std::string error;
  ASSERT_TRUE(reaperHost.SaveProject(reaperHost.CurrentProject(), path, &error)) << error;
  EXPECT_EQ(test::ReadWholeFile(path).find("VELTRAC3"), std::string::npos);

  ASSERT_TRUE(reaperHost.OpenProject(path, false, &error)) << error;
  // No block came with the file, and the store does not decide by itself that there is no model;
  // it waits for the explicit call below.
  EXPECT_TRUE(ProjectStateStore::IsProjectStateLoadPending(nullptr));
  ShowProject model;
  std::string status;
  EXPECT_FALSE(ProjectStateStore::Load(nullptr, model, status));
  EXPECT_EQ(status, "Project model state is still loading");
  // Saving is refused as well as loading while the load is pending, so an early write cannot take
  // the place of a model that has yet to be read.
  EXPECT_FALSE(ProjectStateStore::Save(nullptr, Model("Too early"), status));

  EXPECT_TRUE(ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr));
  EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(nullptr));
  ASSERT_TRUE(ProjectStateStore::Load(nullptr, model, status)) << status;
  // Load succeeds here with an empty model, and the status text is what tells that apart from a
  // stored one. The wording is matched exactly, so changing it breaks this test and the
  // new-project test.
  EXPECT_EQ(status, "Initialized empty project model");
  Commit(Model("Bootstrapped"), "VLT3: Create event");
  EXPECT_EQ(LoadCurrent().project_name, "Bootstrapped");
}

// REAPER's ext-state copy in the file brings the model when the block is damaged; the project
// then takes edits again, and its next save writes a sound block.
TEST_F(ProjectStateInHostTest, ADamagedBlockBesideReapersCopyStillTakesEdits) {
  Commit(Model("On disk"), "VLT3: Create event");
  const std::string path = folder.File("show.rpp");
  std::string error;
  ASSERT_TRUE(reaperHost.SaveProject(reaperHost.CurrentProject(), path, &error)) << error;
  const std::string text = test::ReadWholeFile(path);
  // The two digits in the search text make sure that hex follows the key. "PROJECT_STATE_HEX " is
  // 18 characters long, so offset 18 is the 5, offset 19 the 6 and offset 16 the X of HEX.
  const std::size_t line = text.find("PROJECT_STATE_HEX 56");
  ASSERT_NE(line, std::string::npos);
  struct Case {
    const char* what;
    std::size_t at;
    char by;
  };
  const Case cases[] = {
      {"a digit that is no hex", line + 19, 'G'},
      {"the state line renamed", line + 16, 'Y'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the intact text, so the damage of one does not carry into the
    // next.
    std::string damaged = text;
    damaged[c.at] = c.by;
    const std::string copy = folder.File("damaged.rpp");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened below. Binary mode keeps the line endings as they were saved.
    std::ofstream(copy, std::ios::binary) << damaged;
    ASSERT_TRUE(reaperHost.OpenProject(copy, false, &error)) << error;
    EXPECT_EQ(LoadCurrent().project_name, "On disk");
    EXPECT_FALSE(ProjectStateStore::IsProjectStateLoadPending(nullptr));
    Commit(Model("Edited"), "VLT3: Rename track");
    EXPECT_EQ(LoadCurrent().project_name, "Edited");

    const std::string again = folder.File("again.rpp");
    ASSERT_TRUE(reaperHost.SaveProject(reaperHost.CurrentProject(), again, &error)) << error;
    EXPECT_EQ(BlockText(SplitLines(test::ReadWholeFile(again)), "PROJECT_STATE_HEX "),
              ProjectStateCodec::Serialize(Model("Edited")));
  }
}

// A new project may get the handle of a closed one; it must start with none of its model. The
// allocator decides whether the replacement reuses the handle; its pending load shows either way.
TEST_F(ProjectStateInHostTest, ANewProjectNeverCarriesAClosedProjectsModel) {
  struct Case {
    const char* what;
    bool closeFirst;
  };
  const Case cases[] = {
      {"a new tab", false},
      {"the project that replaces the closed last tab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Repeated for each case, so there is always an old model that could leak into the new
    // project.
    Commit(Model("Old show"), "VLT3: Create event");
    std::string error;
    if (c.closeFirst) {
      // The first case leaves an extra tab open. The loop closes down to one project, always at
      // index 0 because the rest move up, and the close after it removes the last one, which the
      // host replaces.
      while (reaperHost.Projects().size() > 1) {
        ASSERT_TRUE(reaperHost.CloseProject(0, &error)) << error;
      }
      ASSERT_TRUE(reaperHost.CloseProject(0, &error)) << error;
    } else {
      reaperHost.NewProject();
    }
    // The main window finds the load pending and takes the project as one without a model.
    EXPECT_TRUE(ProjectStateStore::IsProjectStateLoadPending(nullptr));
    EXPECT_TRUE(ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr));
    ShowProject model;
    std::string status;
    ASSERT_TRUE(ProjectStateStore::Load(nullptr, model, status)) << status;
    EXPECT_EQ(status, "Initialized empty project model");

    const std::string path = folder.File("new.rpp");
    ASSERT_TRUE(reaperHost.SaveProject(reaperHost.CurrentProject(), path, &error)) << error;
    const std::string saved = test::ReadWholeFile(path);
    // Loading the empty model must not count as having one: a project that never committed saves
    // no block.
    EXPECT_EQ(saved.find("VELTRAC3"), std::string::npos) << saved;
  }
}

TEST_F(ProjectStateInHostTest, StateStaysWithItsProjectAcrossTabs) {
  Commit(Model("Tab one"), "VLT3: Create event");
  // A null project means the current one, so the first tab's handle has to be taken before the new
  // tab becomes current.
  ReaProject* first = Host::Handle(reaperHost.CurrentProject());
  test::NewProjectAsMainWindowTakesIt(reaperHost);
  EXPECT_FALSE(ProjectStateStore::HasProjectState(nullptr));
  Commit(Model("Tab two"), "VLT3: Create event");
  ShowProject model;
  std::string status;
  // Reads the first tab through its handle while the second is current, which shows that state is
  // kept per project.
  ASSERT_TRUE(ProjectStateStore::Load(first, model, status)) << status;
  EXPECT_EQ(model.project_name, "Tab one");
  EXPECT_EQ(LoadCurrent().project_name, "Tab two");
}

// A file's lines with the extension's block and its ext-state section left out, and the
// containers that held nothing else unless `reference` has them.
std::string WithoutOurLines(const std::string& text, const std::string& reference) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Unlike SplitLines, this keeps each line's ending, so the joined result can be compared byte
    // for byte.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  auto indent = [](const std::string& line) { return line.find_first_not_of(" \t"); };
  auto body = [&](const std::string& line) {
    // For a line of nothing but spaces and tabs, indent returns npos; the min turns that into the
    // line's length, since substr throws on a start past the end.
    std::string b = line.substr(std::min(indent(line), line.size()));
    while (!b.empty() && (b.back() == '\n' || b.back() == '\r')) b.pop_back();
    return b;
  };
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (body(lines[i]) == "<VELTRAC3") {
      // The block ends at a ">" with the same indent as its opening line, so the closing lines of
      // deeper nested blocks do not end it early. The loop's own ++i then steps over that ">".
      const std::size_t at = indent(lines[i]);
      while (i < lines.size() && !(indent(lines[i]) == at && body(lines[i]) == ">")) ++i;
      continue;
    }
    kept.push_back(lines[i]);
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::string tag = body(kept[i]);
    // Drops an opening line directly followed by ">", but only if the reference lacks the tag.
    // With "<EXTSTATE" and ">" left over, ++i skips the closing line and both go; a container with
    // other content stays.
    if ((tag == "<EXTENSIONS" || tag == "<EXTSTATE") && reference.find(tag) == std::string::npos &&
        i + 1 < kept.size() && body(kept[i + 1]) == ">") {
      ++i;
      continue;
    }
    out += kept[i];
  }
  return out;
}

// A real REAPER project loaded and saved with the extension's model in it: everything that is
// not the extension's comes out as REAPER alone writes it, byte for byte, and stays so across
// edits, undo, reopening and saving again.
TEST_F(ProjectStateInHostTest, RealProjectsKeepEveryLineThatIsNotOurs) {
  if (!test::HasSampleProjects()) GTEST_SKIP() << "no test data at " << VLT3_TESTDATA_DIR;
  for (const char* name :
       {"ultraschall-portable_testproject_7.27-win64.rpp",
        "tenthpres-techconfigs_sermon-editing_7.34-win64.rpp", "perlence-rpp_vst_5.50c.rpp"}) {
    SCOPED_TRACE(name);
    const std::string source = test::SampleProjectPath(name);
    std::string error;
    ASSERT_TRUE(reaperHost.OpenProject(source, false, &error)) << error;
    EXPECT_TRUE(ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr));
    HostProject* project = reaperHost.CurrentProject();
    const std::string plain = folder.File("plain.rpp");
    // The baseline is the host's own save of the project, not the source file, so whatever the
    // host rewrites while saving is the same on both sides of the comparison.
    ASSERT_TRUE(reaperHost.SaveProject(project, plain, &error)) << error;
    const std::string reaperAlone = test::ReadWholeFile(plain);
    EXPECT_EQ(reaperAlone.find("VELTRAC3"), std::string::npos);

    std::string status;
    ASSERT_TRUE(ProjectStateStore::SaveProjectUiState(nullptr, "view=cues", status)) << status;
    Commit(Model("First"), "VLT3: Create event");
    // The newline, bar and backslash check that characters with a special role in text formats
    // survive the commit, the saved file and the reopening.
    Commit(Model("Second\nline|bar\\"), "VLT3: Rename");
    const std::string ours = folder.File("ours.rpp");
    ASSERT_TRUE(reaperHost.SaveProject(project, ours, &error)) << error;
    const std::string withModel = test::ReadWholeFile(ours);
    EXPECT_EQ(WithoutOurLines(withModel, reaperAlone), reaperAlone);

    ASSERT_TRUE(reaperHost.Undo(project));
    EXPECT_EQ(LoadCurrent().project_name, "First");
    ASSERT_TRUE(reaperHost.Redo(project));
    ASSERT_TRUE(reaperHost.OpenProject(ours, false, &error)) << error;
    EXPECT_EQ(LoadCurrent().project_name, "Second\nline|bar\\");
    const std::string again = folder.File("again.rpp");
    // Asks for the current project again, because the pointer taken earlier belongs to the project
    // from before the reopening.
    ASSERT_TRUE(reaperHost.SaveProject(reaperHost.CurrentProject(), again, &error)) << error;
    // Compares the whole file, the extension's own lines included, so loading and saving without
    // an edit must change nothing.
    EXPECT_EQ(test::ReadWholeFile(again), withModel);
  }
  ExpectNoHandlerEscaped();
}

}  // namespace
}  // namespace vlt3
