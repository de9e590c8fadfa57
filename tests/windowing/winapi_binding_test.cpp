#include <gtest/gtest.h>

#include <string>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "platform/winapi/winapi.h"

namespace vlt3::test {
namespace {

void* OnlyWindowsAndMessages(const char* name) {
  std::string n = name;
  if (n == "CreateWindowEx" || n == "IsWindow" || n == "RegisterClass") {
    return vlt3::windowing::ResolveWinApiFunction(name);
  }
  return nullptr;
}

TEST(WinApiBindingTest, UnboundFunctionsAreSafeNoOpsThatReportFailure) {
  vlt3::winapi::BindWinApi(nullptr);
  RECT r{1, 2, 3, 4};
  EXPECT_EQ(CreateWindowEx(0, "EDIT", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_FALSE(GetClientRect(nullptr, &r));
  EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetDC(nullptr), nullptr);
  SWELL_PushClipRegion(nullptr);
}

TEST(WinApiBindingTest, ServedFunctionsWithoutAWindowSystemReportFailure) {
  HWND stale = nullptr;
  {
    vlt3::windowing::WindowSystem gone;
    stale = gone.MainWindow();
  }
  vlt3::winapi::BindWinApi(&vlt3::windowing::ResolveWinApiFunction);
  char text[8] = "stale";
  EXPECT_FALSE(SetDlgItemText(stale, 1000, "x"));
  EXPECT_EQ(GetWindowText(nullptr, text, sizeof(text)), 0);
  EXPECT_STREQ(text, "");
  EXPECT_FALSE(IsWindow(nullptr));
  vlt3::winapi::BindWinApi(nullptr);
}

TEST(WinApiBindingTest, MissingNamesAreLoggedAndKeepTheirNoOps) {
  vlt3::windowing::WindowSystem system;
  std::vector<std::string> log;
  vlt3::winapi::BindResult result = vlt3::winapi::BindWinApi(
      &OnlyWindowsAndMessages, [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(result.bound, 3);
  EXPECT_EQ(result.missing.size(), vlt3::winapi::WinApiFunctionNames().size() - 3);
  EXPECT_EQ(log.size(), result.missing.size());
  EXPECT_NE(log.front().find("is not served"), std::string::npos);
  EXPECT_TRUE(IsWindow(system.MainWindow()));
  EXPECT_FALSE(GetClientRect(system.MainWindow(), nullptr));
  vlt3::winapi::BindWinApi(nullptr);
}

TEST(WinApiBindingTest, TheHostServesEveryNameThroughItsResolver) {
  vlt3::host::Host host;
  vlt3::winapi::BindResult result;
  ASSERT_TRUE(vlt3::winapi::BindWinApiFromHost(host.Info(), {}, &result));
  EXPECT_TRUE(result.missing.empty());
  EXPECT_EQ(result.bound, static_cast<int>(vlt3::winapi::WinApiFunctionNames().size()));
  EXPECT_EQ(host.Info()->hwnd_main, host.Windows().MainWindow());
  for (const char* name : {"DockWindowAddEx", "DockWindowRemove", "DockWindowActivate",
                           "DockIsChildOfDock", "screenset_registerNew", "screenset_unregister"}) {
    EXPECT_NE(host.Info()->GetFunc(name), nullptr) << name;
  }
  auto resolver = reinterpret_cast<vlt3::winapi::Resolver>(
      host.Info()->GetFunc(vlt3::winapi::kWinApiResolverName));
  EXPECT_EQ(resolver("NoSuchWindowFunction"), nullptr);
  EXPECT_EQ(resolver(nullptr), nullptr);
  EXPECT_EQ(host.Windows().UnknownNames().count("NoSuchWindowFunction"), 1u);
  vlt3::winapi::BindWinApi(nullptr);
}

}  // namespace
}  // namespace vlt3::test
