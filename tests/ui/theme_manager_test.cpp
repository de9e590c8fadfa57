/*
 * Checks the one shared theme manager through fake callbacks. The persistence readers count their
 * calls and the writers record their texts in g_persisted, while ThemeStruct and LastThemeFile
 * stand in for REAPER and serve g_block and g_themeFile. SetUp puts a light background into the
 * block, so the manager's background tells whether it follows REAPER or shows the dark palette.
 * Tests change these globals first and then call Refresh or InitDpi to make the manager look at
 * them.
 */
#include "ui/theme_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::ui {
namespace {

// What the persistence callbacks saw, and what the readers answer.
struct Persisted {
  std::string mode;
  std::string scale;
  std::vector<std::string> modeWrites;
  std::vector<std::string> scaleWrites;
  int modeReads = 0;
  int scaleReads = 0;
};
Persisted g_persisted;

std::string ReadMode() {
  ++g_persisted.modeReads;
  return g_persisted.mode;
}
void WriteMode(const char* text) { g_persisted.modeWrites.push_back(text ? text : ""); }
std::string ReadScale() {
  ++g_persisted.scaleReads;
  return g_persisted.scale;
}
void WriteScale(const char* text) { g_persisted.scaleWrites.push_back(text ? text : ""); }

std::vector<unsigned char> g_block;
// With an empty block the caller gets null and a size of 0. The pointer aims into g_block, so it
// is good only until the vector is assigned again.
void* ThemeStruct(int* size) {
  if (size != nullptr) *size = static_cast<int>(g_block.size());
  return g_block.empty() ? nullptr : g_block.data();
}
const char* g_themeFile = "Default_7.0.ReaperThemeZip";
const char* LastThemeFile() { return g_themeFile; }

class ThemeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv(kThemeModeEnvironmentVariable);
    g_persisted = Persisted{};
    // The palette needs the full 1216 bytes; a block one byte shorter is refused and gives the
    // dark palette.
    g_block.assign(1216, 0);
    const ColorWord bg = MakeColor(230, 230, 230);
    std::memcpy(g_block.data() + 1104, &bg, 4);
    g_themeFile = "Default_7.0.ReaperThemeZip";
    manager().ResetForTesting();
    // The fakes go in after the reset, because a reset that came later could drop them.
    ThemeManager::SetReaperFunctionsForTesting(&ThemeStruct, nullptr, &LastThemeFile);
    ThemeManager::SetThemeModePersistence(&ReadMode, &WriteMode);
    ThemeManager::SetUserScalePersistence(&ReadScale, &WriteScale);
  }
  void TearDown() override {
    unsetenv(kThemeModeEnvironmentVariable);
    manager().ResetForTesting();
  }
  static ThemeManager& manager() { return ThemeManager::Get(); }
  // Looks at the colours and not at the mode, so it also notices a fall back to dark while the
  // mode is still kReaper.
  bool FollowsReaper() const {
    return manager().colors[kWindowBackground] == MakeColor(230, 230, 230);
  }
};

TEST_F(ThemeManagerTest, DarkByDefault) {
  manager().Refresh();
  EXPECT_EQ(manager().GetThemeMode(), ThemeMode::kDark);
  ThemeColors dark;
  SetDarkPalette(dark);
  for (int i = 0; i < kThemeColorCount; ++i) EXPECT_EQ(manager().colors[i], dark[i]);
  // hoverLevel lies outside the indexed entries, so the loop above does not cover it.
  EXPECT_EQ(manager().colors.hoverLevel, 10);
}

TEST_F(ThemeManagerTest, EnvironmentOverridesTheStoredMode) {
  struct Case {
    const char* env;  // null: unset
    const char* stored;
    ThemeMode mode;
  };
  // The variable wins over the stored text, letter case does not matter, and a word that is not
  // known means kReaper: "whatever" beats a stored "dark". With neither given the mode is dark.
  const Case cases[] = {
      {nullptr, "", ThemeMode::kDark},        {nullptr, "reaper", ThemeMode::kReaper},
      {nullptr, "DARK", ThemeMode::kDark},    {"DARK", "reaper", ThemeMode::kDark},
      {"reaper", "dark", ThemeMode::kReaper}, {"whatever", "dark", ThemeMode::kReaper},
      {"", "reaper", ThemeMode::kReaper},
  };
  for (const Case& c : cases) {
    // A mode once read is kept, so without this reset the second case would still see the first
    // one's answer.
    manager().ResetForTesting();
    ThemeManager::SetReaperFunctionsForTesting(&ThemeStruct, nullptr, &LastThemeFile);
    ThemeManager::SetThemeModePersistence(&ReadMode, &WriteMode);
    if (c.env != nullptr) {
      setenv(kThemeModeEnvironmentVariable, c.env, 1);
    } else {
      unsetenv(kThemeModeEnvironmentVariable);
    }
    g_persisted.mode = c.stored;
    manager().Refresh();
    EXPECT_EQ(manager().GetThemeMode(), c.mode) << (c.env ? c.env : "(unset)") << " " << c.stored;
    EXPECT_EQ(FollowsReaper(), c.mode == ThemeMode::kReaper);
  }
}

TEST_F(ThemeManagerTest, ModeIsReadOncePerProcessAndWrittenWhenSet) {
  g_persisted.mode = "reaper";
  manager().Refresh();
  g_persisted.mode = "dark";
  // The stored text has changed to "dark" by now, but this second Refresh must not read it: the
  // count stays at 1 and the mode at kReaper.
  manager().Refresh();
  EXPECT_EQ(g_persisted.modeReads, 1);
  EXPECT_EQ(manager().GetThemeMode(), ThemeMode::kReaper);
  // The second argument decides whether the mode is written. Only "dark" is recorded, yet the
  // unsaved switch to kReaper changes the colours at once, without a Refresh.
  manager().SetThemeMode(ThemeMode::kDark, true);
  manager().SetThemeMode(ThemeMode::kReaper, false);
  EXPECT_EQ(g_persisted.modeWrites, std::vector<std::string>{"dark"});
  EXPECT_TRUE(FollowsReaper());
  // A "<classic>" theme is not followed.
  g_themeFile = "<CLASSIC>";
  manager().Refresh();
  EXPECT_FALSE(FollowsReaper());
  // Null text and a mode outside the enum both end at "reaper", just as unknown words do.
  EXPECT_EQ(ThemeManager::ParseThemeMode(nullptr), ThemeMode::kReaper);
  EXPECT_STREQ(ThemeManager::ThemeModeName(static_cast<ThemeMode>(7)), "reaper");
}

TEST_F(ThemeManagerTest, StoredScaleIsReadOnceWithinRange) {
  struct Case {
    const char* stored;
    int percent;
  };
  // A stored scale outside 50 to 200 is dropped for 100 and not clamped: "250" gives 100, whereas
  // SetUserScalePercent(500) gives 200. A leading space, a plus sign and a trailing percent sign
  // are accepted, and the twenty-digit number must not wrap round into the range.
  const Case cases[] = {
      {"", 100},    {"150", 150},  {" 75%", 75},
      {"250", 100}, {"abc", 100},  {"49", 100},
      {"200", 200}, {"-120", 100}, {"99999999999999999999", 100},
      {"+50", 50},
  };
  for (const Case& c : cases) {
    manager().ResetForTesting();
    ThemeManager::SetUserScalePersistence(&ReadScale, &WriteScale);
    g_persisted.scale = c.stored;
    g_persisted.scaleReads = 0;
    manager().InitDpi(nullptr);
    EXPECT_EQ(manager().GetUserScalePercent(), c.percent) << c.stored;
    // Without a window the base is 96 DPI, so a scale of 75 gives 75 * 96 / 100 = 72.
    EXPECT_EQ(manager().GetDpi(), c.percent * 96 / 100) << c.stored;
    manager().InitDpi(nullptr);
    EXPECT_EQ(g_persisted.scaleReads, 1) << c.stored;
  }
}

TEST_F(ThemeManagerTest, SetScaleClampsAndWritesOnlyChanges) {
  // The result says whether the scale changed. 30 becomes 50 and 500 becomes 200, both changes;
  // the second 200 is none, so it returns false and writes nothing. 150 is a change but is not to
  // be saved, which leaves "50" and "200" as the texts written.
  EXPECT_TRUE(manager().SetUserScalePercent(30, true));
  EXPECT_EQ(manager().GetUserScalePercent(), 50);
  EXPECT_TRUE(manager().SetUserScalePercent(500, true));
  EXPECT_EQ(manager().GetUserScalePercent(), 200);
  EXPECT_FALSE(manager().SetUserScalePercent(200, true));
  EXPECT_TRUE(manager().SetUserScalePercent(150, false));
  EXPECT_EQ(g_persisted.scaleWrites, (std::vector<std::string>{"50", "200"}));
  // A scale set before the first DPI pass is not overwritten by the stored one.
  g_persisted.scale = "75";
  manager().InitDpi(nullptr);
  EXPECT_EQ(g_persisted.scaleReads, 0);
  EXPECT_EQ(manager().GetDpi(), 144);
}

TEST_F(ThemeManagerTest, DpiScalesLengths) {
  const std::pair<int, int> scales[] = {{50, 48}, {100, 96}, {150, 144}, {200, 192}};
  for (const auto& [percent, dpi] : scales) {
    manager().SetUserScalePercent(percent, false);
    manager().InitDpi(nullptr);
    EXPECT_EQ(manager().GetDpi(), dpi);
  }
  manager().SetUserScalePercent(150, false);
  manager().InitDpi(nullptr);
  // At 150 percent the DPI is 144, so 16 * 144 / 96 = 24.
  EXPECT_EQ(manager().Dpi(16), 24);
  manager().SetUserScalePercent(50, false);
  manager().InitDpi(nullptr);
  EXPECT_EQ(manager().Dpi(20), 10);
  EXPECT_EQ(manager().Dpi(3), 2);  // 1.5 rounds up
  // Halves round away from zero: -3 * 48 / 96 is -1.5 and gives -2. A divisor of zero gives -1.
  EXPECT_EQ(MulDiv(-3, 48, 96), -2);
  EXPECT_EQ(MulDiv(5, 7, 0), -1);
  EXPECT_EQ(ThemeManager::ContrastTextColor(MakeColor(255, 255, 0)), MakeColor(0, 0, 0));
  EXPECT_EQ(ThemeManager::ContrastTextColor(MakeColor(0, 0, 160)), MakeColor(255, 255, 255));
}

// Losing REAPER's theme functions falls back to the dark palette instead of calling through null.
TEST_F(ThemeManagerTest, FollowingReaperWithoutItsFunctionsFallsBackToDark) {
  reaper_plugin_info_t noGetFunc{};
  for (reaper_plugin_info_t* rec : {static_cast<reaper_plugin_info_t*>(nullptr), &noGetFunc}) {
    // Each pass first installs working functions and proves that the theme is followed, so the
    // change to dark can only come from InitAPI. One record is null, the other has null function
    // pointers.
    ThemeManager::SetReaperFunctionsForTesting(&ThemeStruct, nullptr, &LastThemeFile);
    manager().SetThemeMode(ThemeMode::kReaper, false);
    ASSERT_TRUE(FollowsReaper());
    ThemeManager::InitAPI(rec);
    manager().Refresh();
    EXPECT_FALSE(FollowsReaper());
  }
}

}  // namespace
}  // namespace vlt3::ui
