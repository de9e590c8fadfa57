// The undo engine and project files as an extension sees them through its project-config
// handlers, driven in-process.
#include "host/reaper_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "host_test_support.h"
#include "reaper/sdk/reaper_functions.h"

namespace vlt3::host {
namespace {

namespace sdk = vlt3::reaper::sdk;

// What the test handlers saw.
struct HandlerLog {
  // Each entry is the callback's word and then "undo" or "file" from its isUndo argument, in call
  // order, so a test can compare the whole sequence at once.
  std::vector<std::string> events;
  // Holds what followed the opening line of a claimed block, the closing ">" included; the opening
  // line itself is not kept.
  std::vector<std::string> blockLines;
  // Used only to compare handles. It may name a project that has since been closed, so do not read
  // through it.
  ReaProject* lastBegun = nullptr;
  // Makes Save throw after it has logged its event and before it writes a line.
  bool throwOnSave = false;
};
// The handlers are plain functions without a place for state of their own, so they share this
// global; SetUp replaces it before each test.
HandlerLog g_log;

// Reads the test value the way an extension does, through the function table of the current host,
// so a Host must be alive. The zeroed buffer makes the result empty if the call writes nothing.
std::string CurrentValue(ReaProject* project) {
  char buffer[256] = {};
  auto get = reinterpret_cast<sdk::GetProjExtStateFn>(Host::Current()->GetFunc("GetProjExtState"));
  get(project, "Test", "value", buffer, sizeof(buffer));
  return buffer;
}

// Gives the project the host is loading or saving at this moment. Handlers get no project argument
// and depend on it; the tests expect null once the load is over.
ReaProject* InLoadSave() {
  return reinterpret_cast<sdk::GetCurrentProjectInLoadSaveFn>(
      Host::Current()->GetFunc("GetCurrentProjectInLoadSave"))();
}

// Storing an empty string serves as clearing: CurrentValue then returns "" and Save writes no
// block.
void SetValue(ReaProject* project, const char* value) {
  reinterpret_cast<sdk::SetProjExtStateFn>(Host::Current()->GetFunc("SetProjExtState"))(
      project, "Test", "value", value);
}

// Turns the test value into a three-line block. With the value "A" the host receives "<TESTBLOCK",
// "VALUE A" and ">".
void Save(ProjectStateContext* ctx, bool isUndo, project_config_extension_t*) {
  g_log.events.push_back(std::string("save ") + (isUndo ? "undo" : "file"));
  if (g_log.throwOnSave) throw std::runtime_error("saver failed");
  std::string value = CurrentValue(InLoadSave());
  if (value.empty()) return;
  ctx->AddLine("<TESTBLOCK");
  ctx->AddLine("VALUE %s", value.c_str());
  ctx->AddLine(">");
}

// Runs before any line is delivered and empties the value, so a load that brings no block leaves
// nothing over from the state before it.
void BeginLoad(bool isUndo, project_config_extension_t*) {
  g_log.events.push_back(std::string("begin ") + (isUndo ? "undo" : "file") +
                         (InLoadSave() ? " in-load" : ""));
  g_log.lastBegun = InLoadSave();
  SetValue(InLoadSave(), "");
}

// Returning false declines the line. Returning true claims the block, and by then the loop has
// read its remaining lines from ctx, up to and including ">".
bool ProcessLine(const char* line, ProjectStateContext* ctx, bool isUndo,
                 project_config_extension_t*) {
  if (std::strcmp(line, "<TESTBLOCK") != 0) return false;
  g_log.events.push_back(std::string("line ") + (isUndo ? "undo" : "file"));
  char buffer[4096];
  // GetLine returns 0 as long as it delivers a line; any other result ends the loop even without a
  // closing ">".
  while (ctx->GetLine(buffer, sizeof(buffer)) == 0) {
    g_log.blockLines.push_back(buffer);
    // Skips the six characters of "VALUE ", so "VALUE from-file" stores "from-file".
    if (std::strncmp(buffer, "VALUE ", 6) == 0) SetValue(InLoadSave(), buffer + 6);
    if (std::strcmp(buffer, ">") == 0) break;
  }
  return true;
}

// The same address registers and unregisters the handlers, so the object must outlive each host
// that knows it.
project_config_extension_t g_config = {&ProcessLine, &Save, &BeginLoad, nullptr};

// Each test gets a fresh host with the three handlers registered and an empty event log.
// Registering already triggers one undo save, which SetUp checks and then clears away.
class HostUndoTest : public testing::Test {
 protected:
  void SetUp() override {
    g_log = HandlerLog{};
    host.Info()->Register("projectconfig", &g_config);
    // The history holds only its initial point, which takes the new handler's state.
    EXPECT_EQ(g_log.events, std::vector<std::string>{"save undo"});
    g_log.events.clear();
    project = Host::Handle(host.CurrentProject());
  }
  // Runs before the fixture's members are destroyed, so the host is still there to take the
  // unregistration.
  void TearDown() override { host.Info()->Register("-projectconfig", &g_config); }

  // Must stay the first member: the function pointers below are initialized from it, in order of
  // declaration.
  Host host{HostOptions{"", kDefaultAppVersion, 11}};
  ReaProject* project = nullptr;
  sdk::Undo_OnStateChangeEx2Fn onStateChange =
      test::Fetch<sdk::Undo_OnStateChangeEx2Fn>(host, "Undo_OnStateChangeEx2");
  sdk::Undo_DoUndo2Fn doUndo = test::Fetch<sdk::Undo_DoUndo2Fn>(host, "Undo_DoUndo2");
  sdk::Undo_DoRedo2Fn doRedo = test::Fetch<sdk::Undo_DoRedo2Fn>(host, "Undo_DoRedo2");
  sdk::GetProjectStateChangeCountFn changeCount =
      test::Fetch<sdk::GetProjectStateChangeCountFn>(host, "GetProjectStateChangeCount");
};

// The flags decide whether savers run. A point with UNDO_STATE_TRACKCFG alone leaves them out,
// while UNDO_STATE_MISCCFG calls Save once and keeps its lines in the point.
TEST_F(HostUndoTest, OnlyExtensionStatePointsAskTheSavers) {
  SetValue(project, "A");
  g_log.events.clear();
  onStateChange(project, "Tracks only", UNDO_STATE_TRACKCFG, -1);
  EXPECT_TRUE(g_log.events.empty());
  onStateChange(project, "VLT3: Edit", UNDO_STATE_MISCCFG, -1);
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"save undo"}));
  const UndoPoint& point = host.CurrentProject()->undo.back();
  EXPECT_EQ(point.configLines, (std::vector<std::string>{"<TESTBLOCK", "VALUE A", ">"}));
}

// Builds two points, "First" with value A and no marker, "Second" with value B and one marker,
// then steps back and forth between them.
TEST_F(HostUndoTest, UndoAndRedoDeliverTheStoredBlockThroughTheHandlers) {
  auto addMarker = test::Fetch<sdk::AddProjectMarker2Fn>(host, "AddProjectMarker2");
  SetValue(project, "A");
  onStateChange(project, "VLT3: First", UNDO_STATE_MISCCFG, -1);
  addMarker(project, false, 5, -1, "cue", -1, 0);
  SetValue(project, "B");
  reinterpret_cast<sdk::SetProjExtStateFn>(host.GetFunc("SetProjExtState"))(project, "Other",
                                                                            "kept", "yes");
  onStateChange(project, "VLT3: Second", UNDO_STATE_MISCCFG, -1);
  int countBefore = changeCount(project);

  g_log.events.clear();
  ASSERT_EQ(doUndo(project), 1);
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"begin undo in-load", "line undo"}));
  EXPECT_EQ(g_log.blockLines, (std::vector<std::string>{"VALUE A", ">"}));
  EXPECT_EQ(CurrentValue(project), "A");
  EXPECT_TRUE(host.CurrentProject()->markers.empty());  // the marker came after "First"
  EXPECT_EQ(host.CurrentProject()->extState["Other"]["kept"], "yes");  // ext-state stays
  // Undo counts as a further change: the counter rises and does not return to its earlier number.
  EXPECT_GT(changeCount(project), countBefore);
  EXPECT_EQ(InLoadSave(), nullptr);

  ASSERT_EQ(doRedo(project), 1);
  EXPECT_EQ(CurrentValue(project), "B");
  EXPECT_EQ(host.CurrentProject()->markers.size(), 1u);
  // The newest point is already in force, so there is nothing left to redo.
  EXPECT_EQ(doRedo(project), 0);
}

TEST_F(HostUndoTest, BlocksMakeOnePointWithTheOuterDescription) {
  auto begin = test::Fetch<sdk::Undo_BeginBlock2Fn>(host, "Undo_BeginBlock2");
  auto end = test::Fetch<sdk::Undo_EndBlock2Fn>(host, "Undo_EndBlock2");
  auto canUndo = test::Fetch<sdk::Undo_CanUndo2Fn>(host, "Undo_CanUndo2");
  // The initial point alone offers nothing to undo, which shows as a null description.
  EXPECT_EQ(canUndo(project), nullptr);
  begin(project);
  begin(project);
  onStateChange(project, "inner change", UNDO_STATE_TRACKCFG, -1);
  // Closes only the inner level, so no point is made yet and the text "inner" is dropped.
  end(project, "inner", 0);
  SetValue(project, "A");
  end(project, "VLT3: Outer", UNDO_STATE_MISCCFG);
  ASSERT_EQ(host.CurrentProject()->undo.size(), 2u);
  EXPECT_STREQ(canUndo(project), "VLT3: Outer");
  // The point joins the flags of the change made inside the block with those given to the outer
  // end call.
  EXPECT_EQ(host.CurrentProject()->undo.back().flags, UNDO_STATE_TRACKCFG | UNDO_STATE_MISCCFG);
  EXPECT_TRUE(host.CurrentProject()->undo.back().hasConfig);
}

// Takes one file through open, change and save, with a block no handler claims placed ahead of the
// test's own block.
TEST_F(HostUndoTest, ProjectFilesCarryTheChunkAndKeepForeignBlocks) {
  test::ScratchFolder scratch;
  std::string path = scratch.File("with-chunk.rpp");
  test::WriteWholeFile(path,
                       "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1\n"
                       "  <EXTENSIONS\n    <OTHER_EXTENSION\n      keep me\n    >\n"
                       "    <TESTBLOCK\n      VALUE from-file\n    >\n  >\n>\n");
  std::string error;
  ASSERT_TRUE(host.OpenProject(path, false, &error)) << error;
  EXPECT_EQ(g_log.events[0], "begin file in-load");
  EXPECT_EQ(g_log.events[1], "line file");
  EXPECT_EQ(CurrentValue(nullptr), "from-file");
  EXPECT_EQ(Host::Handle(host.CurrentProject()), project);  // the tab keeps its handle

  SetValue(nullptr, "changed");
  // The empty path saves over the file the project was opened from, which is read back next.
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), "", &error)) << error;
  std::string saved = test::ReadWholeFile(path);
  EXPECT_NE(saved.find("  <EXTENSIONS\n    <OTHER_EXTENSION\n      keep me\n    >\n"
                       "    <TESTBLOCK\n      VALUE changed\n    >\n  >\n"),
            std::string::npos)
      << saved;

  // A file without the block still begins a load, and the handler sees no line.
  test::WriteWholeFile(path, "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1\n>\n");
  g_log.events.clear();
  ASSERT_TRUE(host.OpenProject(path, false, &error)) << error;
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"begin file in-load", "save undo"}));
  EXPECT_EQ(CurrentValue(nullptr), "");
}

// A block one handler claimed is neither handed on nor kept as foreign, so it is saved once.
TEST_F(HostUndoTest, AClaimedBlockIsSavedOnceWhateverOtherHandlersSay) {
  // Static, so the address stays valid for the host even if a failed ASSERT leaves the test before
  // the unregistration at its end.
  static project_config_extension_t declines = {
      [](const char*, ProjectStateContext*, bool, project_config_extension_t*) { return false; },
      nullptr, nullptr, nullptr};
  host.Info()->Register("projectconfig", &declines);
  test::ScratchFolder scratch;
  std::string path = scratch.File("claimed.rpp");
  test::WriteWholeFile(path,
                       "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1\n"
                       "  <EXTENSIONS\n    <TESTBLOCK\n      VALUE from-file\n    >\n  >\n>\n");
  std::string error;
  ASSERT_TRUE(host.OpenProject(path, false, &error)) << error;
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), "", &error)) << error;
  std::string saved = test::ReadWholeFile(path);
  size_t first = saved.find("<TESTBLOCK");
  ASSERT_NE(first, std::string::npos) << saved;
  // Searching from one character past the first hit finds a second copy if there is one.
  EXPECT_EQ(saved.find("<TESTBLOCK", first + 1), std::string::npos) << saved;
  host.Info()->Register("-projectconfig", &declines);
}

// REAPER begins a load without lines for every project it makes, so handlers forget whatever
// they kept under a handle that a closed project held.
TEST_F(HostUndoTest, EveryNewProjectBeginsAFileLoadWithoutLines) {
  const std::vector<std::string> expected{"begin file in-load", "save undo"};
  g_log.events.clear();
  HostProject* tab = host.NewProject();
  EXPECT_EQ(g_log.events, expected);
  EXPECT_EQ(g_log.lastBegun, Host::Handle(tab));

  std::string error;
  // Tab 0 is the fixture's project; the tab made above then moves to index 0 and is the only one
  // left.
  ASSERT_TRUE(host.CloseProject(0, &error)) << error;
  g_log.events.clear();
  g_log.lastBegun = nullptr;
  ASSERT_TRUE(host.CloseProject(0, &error)) << error;  // the last tab: a new project replaces it
  EXPECT_EQ(g_log.events, expected);
  EXPECT_EQ(g_log.lastBegun, Host::Handle(host.CurrentProject()));
  EXPECT_EQ(InLoadSave(), nullptr);
}

TEST_F(HostUndoTest, HandlerExceptionsStayInTheHost) {
  g_log.throwOnSave = true;
  onStateChange(project, "VLT3: Edit", UNDO_STATE_MISCCFG, -1);
  ASSERT_FALSE(host.LogLines().empty());
  EXPECT_EQ(host.LogLines().back(), "a project-config saver threw an exception");
}

TEST(HostRegistrationTest, RecordsEveryRegistrationAndWhatStaysInForce) {
  Host host{HostOptions{"", kDefaultAppVersion, 5}};
  auto reg = host.Info()->Register;
  int hookTarget = 0;
  int first = reg("command_id", const_cast<char*>("VLT3_One"));
  EXPECT_EQ(first, kFirstCommandId);
  EXPECT_EQ(reg("command_id", const_cast<char*>("VLT3_One")), first);
  EXPECT_EQ(reg("hookcommand2", &hookTarget), 1);
  EXPECT_EQ(reg("toggleaction", &hookTarget), 1);
  EXPECT_EQ(reg("-toggleaction", &hookTarget), 1);
  EXPECT_EQ(reg("-accelerator", &hookTarget), 0);  // never registered
  // All six calls are recorded, including the repeated command_id and the removal that returned 0.
  ASSERT_EQ(host.Registrations().size(), 6u);
  EXPECT_EQ(host.Registrations()[4].name, "-toggleaction");
  std::vector<Registration> live = host.LiveRegistrations();
  // The toggleaction pair cancels out and command ids are not listed here, which leaves the hook.
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].name, "hookcommand2");
  EXPECT_EQ(host.LookupCommand("_VLT3_One"), first);
  EXPECT_EQ(host.LookupCommand("VLT3_One"), first);
  EXPECT_EQ(host.LookupCommand("VLT3_Two"), 0);
  host.RefuseCommandRegistration("vlt3_show_window");
  EXPECT_EQ(reg("command_id", const_cast<char*>("vlt3_show_window")), 0);
}

}  // namespace
}  // namespace vlt3::host
