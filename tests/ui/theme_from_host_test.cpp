/*
 * Runs the theme manager against the test host from end to end. A test picks a preset or changes
 * an entry on the host, Background() calls Refresh to pull the colours in, and the expected values
 * are compared with the manager's colour table. The environment variable, the manager and the
 * host's preset all outlive a test, so the fixture puts them back afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "host/color_theme.h"
#include "host/command_shell.h"
#include "host/reaper_host.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

class ThemeFromHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(kThemeModeEnvironmentVariable, "reaper", 1);
    // The mode is read once and then kept, so the reset comes after setenv to have the variable
    // looked at again.
    ThemeManager::Get().ResetForTesting();
    ThemeManager::InitAPI(host_.Info());
  }
  void TearDown() override {
    unsetenv(kThemeModeEnvironmentVariable);
    ThemeManager::Get().ResetForTesting();
    host::TrySetColorThemePreset("dark");
  }
  ColorWord Background() {
    ThemeManager::Get().Refresh();
    return ThemeManager::Get().colors[kWindowBackground];
  }

  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 3}};
};

TEST_F(ThemeFromHostTest, FollowsTheThemeTheHostServes) {
  ThemeColors dark;
  SetDarkPalette(dark);
  ASSERT_TRUE(host::TrySetColorThemePreset("light"));
  EXPECT_EQ(Background(), MakeColor(220, 220, 220));
  EXPECT_EQ(ThemeManager::Get().colors[kSurface], MakeColor(245, 245, 245));
  // The entry is given as 0xRRGGBB: C8, D2 and DC are 200, 210 and 220, the background expected
  // next.
  host::SetColorThemeEntry(1104, 0xC8D2DC);
  EXPECT_EQ(Background(), MakeColor(200, 210, 220));
  for (const char* preset : {"dark", "classic", "none"}) {
    ASSERT_TRUE(host::TrySetColorThemePreset(preset));
    EXPECT_EQ(Background(), dark[kWindowBackground]) << preset;
  }
}

TEST_F(ThemeFromHostTest, ShellCommandChoosesTheTheme) {
  std::ostringstream out, err;
  host::CommandShell shell(host_, out, err);
  EXPECT_TRUE(shell.Execute("color-theme light", 1));
  EXPECT_NE(out.str().find("Light.ReaperThemeZip (1224 bytes)"), std::string::npos);
  EXPECT_EQ(Background(), MakeColor(220, 220, 220));
  EXPECT_FALSE(shell.Execute("color-theme sepia", 2));
  EXPECT_NE(err.str().find("unknown colour theme 'sepia'"), std::string::npos);
  EXPECT_TRUE(shell.Execute("color-theme classic", 3));
  EXPECT_NE(out.str().find("<classic>"), std::string::npos);
}

}  // namespace
}  // namespace vlt3::ui
