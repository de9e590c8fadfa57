// Loading a real extension shared library, as REAPER does, with the fixture extension.
#include <gtest/gtest.h>

#include "host/reaper_host.h"
#include "host_test_support.h"
#include "reaper/sdk/reaper_functions.h"

namespace vlt3::host {
namespace {

namespace sdk = vlt3::reaper::sdk;
using test::Fetch;

// Every test gets a fresh host with the fixture extension loaded. The helpers reach ext-state
// through API functions fetched by name, the way the extension does, so the test and the extension
// see the same values.
class ExtensionLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
    // loaded extension.
    ASSERT_TRUE(host.LoadExtension(VLT3_FIXTURE_EXTENSION, &error)) << error;
    // The extension's entry returns 1 only after it has found its functions and made its
    // registrations.
    ASSERT_EQ(host.ExtensionEntryResult(), 1);
  }
  // A null project stands for the current one. The buffer starts zeroed, so a missing value reads
  // as an empty string.
  std::string Value() {
    char buffer[256] = {};
    Fetch<sdk::GetProjExtStateFn>(host, "GetProjExtState")(nullptr, "Fixture", "value", buffer,
                                                           sizeof(buffer));
    return buffer;
  }
  void SetValue(const char* value) {
    Fetch<sdk::SetProjExtStateFn>(host, "SetProjExtState")(nullptr, "Fixture", "value", value);
  }
  std::string Global(const char* key) {
    return Fetch<sdk::GetExtStateFn>(host, "GetExtState")("Fixture", key);
  }

  Host host{HostOptions{"", kDefaultAppVersion, 31}};
  test::ScratchFolder scratch;
};

// The expected names follow the order of the Register calls in the extension's entry. The unknown
// function is one it asks for and then ignores.
TEST_F(ExtensionLoadTest, RegistersAndUnregistersEverything) {
  std::vector<std::string> names;
  for (const Registration& r : host.Registrations()) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"command_id", "projectconfig", "hookcommand2"}));
  EXPECT_EQ(host.UnknownFunctionNames(),
            std::set<std::string>{"FixtureOnlyFunctionThatReaperLacks"});

  int action = host.LookupCommand("FIXTURE_ACTION");
  ASSERT_NE(action, 0);
  EXPECT_TRUE(host.RunAction(action));
  EXPECT_EQ(Global("action_runs"), "1");
  // The extension's hook answers only its own command id, so the next number finds no taker.
  EXPECT_FALSE(host.RunAction(action + 1));

  host.UnloadExtension();
  EXPECT_FALSE(host.IsExtensionLoaded());
  EXPECT_TRUE(host.LiveRegistrations().empty());
  // Removals are recorded too, with a leading minus. On unload the extension removes its hook
  // first and its project config last.
  EXPECT_EQ(host.Registrations().back().name, "-projectconfig");
}

TEST_F(ExtensionLoadTest, ChunkTravelsThroughFilesAndUndo) {
  SetValue("hello");
  std::string path = scratch.File("fixture.rpp");
  std::string error;
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), path, &error)) << error;
  std::string saved = test::ReadWholeFile(path);
  // The extension writes its lines without indentation; the nesting and the CRLF line ends come
  // from the host. The header has no UNDO here because this is a file save.
  EXPECT_NE(saved.find("  <EXTENSIONS\r\n    <FIXTURE\r\n      VALUE hello\r\n      <NESTED\r\n"
                       "      >\r\n    >\r\n  >\r\n"),
            std::string::npos)
      << saved;

  ASSERT_TRUE(host.OpenProject(path, true, &error)) << error;
  // The extension clears its value when a load begins, so "hello" must have come from the file.
  EXPECT_EQ(Value(), "hello");
  EXPECT_EQ(Global("file_loads"), "1");

  auto point = Fetch<sdk::Undo_OnStateChangeEx2Fn>(host, "Undo_OnStateChangeEx2");
  // This point holds "hello" and the next one "changed", so a single undo goes back to "hello".
  point(nullptr, "Fixture: change", UNDO_STATE_MISCCFG, -1);
  SetValue("changed");
  point(nullptr, "Fixture: change again", UNDO_STATE_MISCCFG, -1);
  ASSERT_EQ(Fetch<sdk::Undo_DoUndo2Fn>(host, "Undo_DoUndo2")(nullptr), 1);
  EXPECT_EQ(Value(), "hello");
  EXPECT_EQ(Global("undo_loads"), "1");
}

// The extension loaded while projects are open, as the shell's load-extension does.
class LateExtensionLoadTest : public ExtensionLoadTest {
 protected:
  // Loads nothing, so that a test can set up projects first and then call Load, which runs the
  // base class's SetUp.
  void SetUp() override {}
  void Load() { ExtensionLoadTest::SetUp(); }
};

TEST_F(LateExtensionLoadTest, AnUntouchedHistoryTakesTheExtensionIntoItsInitialPoint) {
  HostProject* untouched = host.CurrentProject();
  SetValue("early");
  HostProject* edited = host.NewProject();
  SetValue("early");
  host.AddUndoPoint(edited, "Before the extension", UNDO_STATE_ALL);
  // An ASSERT that fails inside Load returns only from the function it is in; this wrapper stops
  // the test as well.
  ASSERT_NO_FATAL_FAILURE(Load());

  // One entry for each AddLine call of the extension's Save, with UNDO in the header as the chunk
  // is written for an undo point.
  EXPECT_EQ(untouched->undo.front().configLines,
            (std::vector<std::string>{"<FIXTURE UNDO", "VALUE early", "<NESTED", ">", ">"}));
  // Points recorded after the initial one stand as recorded.
  for (const UndoPoint& point : edited->undo) EXPECT_TRUE(point.configLines.empty());

  // The calls below pass a null project, meaning the current one, so the first project must be
  // selected again.
  ASSERT_TRUE(host.SelectProject(0));
  auto point = Fetch<sdk::Undo_OnStateChangeEx2Fn>(host, "Undo_OnStateChangeEx2");
  point(nullptr, "Fixture: change", UNDO_STATE_MISCCFG, -1);
  SetValue("later");
  point(nullptr, "Fixture: change again", UNDO_STATE_MISCCFG, -1);
  // The history is now initial (early), change (early), change again (later). The second undo
  // reaches the initial point, which yields "early" only if it took in the extension's chunk.
  ASSERT_TRUE(host.Undo(untouched));
  ASSERT_TRUE(host.Undo(untouched));
  EXPECT_EQ(Value(), "early");
}

TEST(ExtensionLoadFailureTest, ReportsWhyALibraryCannotBeLoaded) {
  Host host{HostOptions{"", kDefaultAppVersion, 1}};
  std::string error;
  EXPECT_FALSE(host.LoadExtension("/nonexistent/reaper_nothing.so", &error));
  // Only the start of the message is compared, as the reason after the colon depends on the
  // platform.
  EXPECT_NE(error.find("cannot load /nonexistent/reaper_nothing.so: "), std::string::npos);
  EXPECT_FALSE(host.IsExtensionLoaded());
}

}  // namespace
}  // namespace vlt3::host
