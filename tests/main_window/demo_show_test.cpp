// The demo show the README's run command opens: made by the project's own code, and loaded
// through the extension.
#include "demo_show/demo_show.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "main_window/extension_entry.h"
#include "main_window/swell_attached_entry.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// Compares the whole contents, so any change in what the generator writes fails here until the
// committed project is rebuilt.
TEST(DemoShow, TheCommittedFileIsTheGeneratorsOutput) {
  test::ScratchFolder scratch;
  std::string path = scratch.File("demo.rpp");
  std::string error;
  ASSERT_TRUE(demo::WriteDemoProject(path, &error)) << error;
  EXPECT_EQ(test::ReadWholeFile(path), test::ReadWholeFile(VLT3_DEMO_PROJECT))
      << "host/demo/demo.rpp is stale: rebuild it with vlt3-demo-show";
}

TEST(DemoShow, LoadsThroughTheExtension) {
  test::ScratchFolder scratch;
  {
    // The host sits in an inner block so that it is destroyed before the theme manager and the API
    // binding are reset below.
    host::Host host(host::HostOptions{scratch.Path().string(), host::kDefaultAppVersion, 9});
    QuietMaServer(host);
    // An entry point that returns 1 tells REAPER that the extension has loaded and wants to stay
    // loaded.
    ASSERT_EQ(EnterWithSwell(host.Info()), 1);
    std::string error;
    ASSERT_TRUE(host.OpenProjectTemplate(VLT3_DEMO_PROJECT, &error)) << error;
    ShowProject model;
    std::string status;
    // The show is read from the project's stored state into a separate model, so the counts below
    // describe what was saved in the project.
    ASSERT_TRUE(ProjectStateStore::Load(host::Host::Handle(host.CurrentProject()), model, status))
        << status;
    ASSERT_EQ(model.timecodes.size(), 2u);
    EXPECT_EQ(model.timecodes[0].offsetSeconds, 0.0);
    EXPECT_GT(model.timecodes[1].offsetSeconds, 0.0);
    EXPECT_EQ(model.sequences.size(), 2u);
    EXPECT_EQ(model.CountEvents(), 7u);
    EXPECT_EQ(model.CountCues(), 7u);
    EXPECT_EQ(model.timecodes[0].ranges.size(), 2u);
    EXPECT_EQ(model.timecodes[1].ranges.size(), 1u);
    // A call with a null record is REAPER's signal to unload. It has to come while the host is
    // still alive.
    ExtensionEntry(nullptr, nullptr);
  }
  // Both are shared by the whole process and would otherwise carry over into the next test.
  ui::ThemeManager::Get().ResetForTesting();
  winapi::BindWinApi(nullptr);
}

}  // namespace
}  // namespace vlt3
