// The test extension loaded by the host and driven only through the host's input API.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/command_shell.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "platform/gfx/png_io.h"

namespace vlt3::test {
namespace {

using vlt3::windowing::MouseButton;

// Loads the extension into a fresh host for each test. Input goes in through Windows(), and
// results are read back from the ext-state section with Seen().
class WindowExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host_.LoadExtension(VLT3_WINDOW_TEST_EXTENSION, &error)) << error;
    ASSERT_EQ(host_.ExtensionEntryResult(), 1);
    // The dialog's handle is not published, so it is reached as the parent of the panel. If the
    // panel was not made, window_ stays null and the assertion stops the test.
    window_ = Windows().FindWindow("#1002") ? Windows().GetParent(Windows().FindWindow("#1002"))
                                            : nullptr;
    ASSERT_NE(window_, nullptr);
    // Advancing by zero seconds leaves the 250 ms timer unfired, so the timer test can count from
    // the start.
    host_.Advance(0.0);
  }
  windowing::WindowSystem& Windows() { return host_.Windows(); }
  // A missing section and a missing key both give "", so an expected "" also means that nothing
  // has been noted under that key yet.
  std::string Seen(const std::string& key) {
    const auto& state = host_.GlobalExtState();
    auto section = state.find("WindowTest");
    if (section == state.end()) return "";
    auto value = section->second.find(key);
    return value == section->second.end() ? "" : value->second;
  }
  // Click() takes screen points, while the tests think in client points of one window; this
  // converts between them.
  POINT At(HWND window, int x, int y) {
    POINT p{x, y};
    Windows().ClientToScreen(window, &p);
    return p;
  }

  vlt3::host::Host host_;
  HWND window_ = nullptr;
};

TEST_F(WindowExtensionTest, TheWindowIsDockedAndEveryFunctionWasServed) {
  EXPECT_EQ(Seen("swell"), "bound");
  EXPECT_EQ(Seen("unbound"), "0");
  bool floating = true;
  // The result is a docker index, not a truth value: 0 is the first docker.
  EXPECT_EQ(Windows().DockIsChildOfDock(window_, &floating), 0);
  EXPECT_EQ(Windows().GetParent(window_), Windows().DockerWindow());
  EXPECT_TRUE(Windows().IsWindowVisible(window_));
  EXPECT_EQ(Windows().Text(window_), "Window test");
  EXPECT_TRUE(host_.UnknownFunctionNames().empty());
}

TEST_F(WindowExtensionTest, TypingIntoTheEditFiresChangeWithItsText) {
  HWND edit = Windows().FindWindow("#1001");
  // The click moves the focus to the edit field, which is where Type() and Key() then deliver.
  Windows().Click(At(edit, 5, 5), MouseButton::kLeft, false);
  EXPECT_EQ(Windows().GetFocus(), edit);
  Windows().Type("Go 1€");
  EXPECT_EQ(Seen("edit_text"), "Go 1€");
  // The euro sign takes three bytes in UTF-8, and one Backspace has to remove all of them. Cutting
  // a single byte would leave a broken sequence after "Go 1".
  Windows().Key(VK_BACK);
  EXPECT_EQ(Seen("edit_text"), "Go 1");
}

TEST_F(WindowExtensionTest, TheAcceleratorHookSeesKeysBeforeTheWindow) {
  HWND edit = Windows().FindWindow("#1001");
  Windows().SetFocus(edit);
  Windows().Key(VK_F1 + 6);
  EXPECT_EQ(Seen("accelerator_keys"), "1");
  Windows().Key('Q');
  // The hook passes 'Q' on, so the count stays at 1 while the edit field receives it. Without
  // Shift it arrives as "q", and the consumed F7 has left no text behind.
  EXPECT_EQ(Seen("accelerator_keys"), "1");
  EXPECT_EQ(Seen("edit_text"), "q");
}

TEST_F(WindowExtensionTest, AClickHitsTheRightChildAtItsOwnPoint) {
  HWND panel = Windows().FindWindow("#1002");
  auto result = Windows().Click(At(panel, 7, 9), MouseButton::kLeft, false);
  EXPECT_EQ(result.target, panel);
  EXPECT_EQ(Seen("panel_click"), "7,9");
}

TEST_F(WindowExtensionTest, TheTimerFiresOnTime) {
  host_.Advance(0.249);
  EXPECT_EQ(Seen("timer_fires"), "");
  // 0.249 and 0.001 seconds add up to the 0.25 second period. The full second after that holds
  // four more ticks, which makes 5.
  host_.Advance(0.001);
  EXPECT_EQ(Seen("timer_fires"), "1");
  host_.Advance(1.0);
  EXPECT_EQ(Seen("timer_fires"), "5");
}

TEST_F(WindowExtensionTest, TheQueuedMenuAnswerComesBack) {
  // Queued before the click, because TrackPopupMenu runs while the click is being handled and
  // needs its answer there and then.
  Windows().QueueMenuAnswer(101);
  Windows().Click(At(window_, 300, 200), MouseButton::kRight, false);
  EXPECT_EQ(Seen("menu_answer"), "101");
  Windows().QueueMenuAnswer(103);  // grayed: dismissed
  Windows().Click(At(window_, 300, 200), MouseButton::kRight, false);
  EXPECT_EQ(Seen("menu_answer"), "0");
  ASSERT_EQ(Windows().ShownMenus().size(), 2u);
  // The separator counts as an item beside the three named entries.
  EXPECT_EQ(Windows().ShownMenus()[0].items.size(), 4u);
}

TEST_F(WindowExtensionTest, TheScreenshotHoldsThePaintedColoursAndText) {
  LICE_MemBitmap shot;
  ASSERT_TRUE(Windows().TryCapture(window_, &shot));
  // Rows are stepped by the row span, which may be wider than the bitmap. The mask drops alpha, so
  // only the colour is compared.
  auto pixel = [&](int x, int y) { return shot.getBits()[y * shot.getRowSpan() + x] & 0xFFFFFFu; };
  EXPECT_EQ(pixel(250, 30), 0xFF0000u);  // red box
  EXPECT_EQ(pixel(370, 40), 0x0000FFu);  // ellipse
  EXPECT_EQ(pixel(430, 15), 0xFFFF00u);  // opaque half of the bitmap
  EXPECT_EQ(pixel(422, 15), 0x202020u);  // transparent half left the background
  EXPECT_EQ(pixel(20, 60), 0x008000u);   // the panel child, composed
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(Seen("text_extent").c_str(), "%d,%d", &width, &height), 2);
  ASSERT_GT(width, 0);
  // The bounds start inverted, so the first differing pixel sets all four. If no text was painted,
  // left stays 10000 and right stays -1; the first four checks would still pass, and only the last
  // one, on right - left, fails.
  int left = 10000, right = -1, top = 10000, bottom = -1;
  // The scan starts 5 pixels left of and above the text rectangle at 220,80, so glyphs spilling
  // over those edges are noticed. The shapes end by y 70 and the panel by x 110, so neither is
  // picked up.
  for (int y = 75; y < 130; ++y) {
    for (int x = 215; x < 600; ++x) {
      if (pixel(x, y) != 0x202020u) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  EXPECT_GE(left, 220);
  EXPECT_LE(right, 220 + width);
  EXPECT_GE(top, 80);
  EXPECT_LE(bottom, 80 + height);
  EXPECT_GT(right - left, width / 2);
}

TEST_F(WindowExtensionTest, UnloadingDestroysTheWindowAndUndocksIt) {
  host_.UnloadExtension();
  EXPECT_FALSE(Windows().IsValidWindow(window_));
  // The extension's window was the only one docked, so the docker is hidden again once it is gone.
  EXPECT_FALSE(Windows().IsWindowVisible(Windows().DockerWindow()));
}

// SWELL reaches an extension only through its exported SWELL_dllMain: without it nothing of the
// window layer is bound, no window is made, and the host says why.
TEST(WindowExtensionWithoutSwellTest, TheWindowLayerStaysInertAndTheHostLogsWhy) {
  vlt3::host::Host host;
  std::string error;
  // Loading still succeeds without SWELL; the refusal shows only in the entry's result, checked
  // below.
  ASSERT_TRUE(host.LoadExtension(VLT3_WINDOW_TEST_EXTENSION_NO_SWELL, &error)) << error;
  const auto& lines = host.LogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("exports no SWELL_dllMain") != std::string::npos;
  }));
  const auto& state = host.GlobalExtState();
  ASSERT_EQ(state.count("WindowTest"), 1u);
  EXPECT_EQ(state.at("WindowTest").at("swell"), "absent");
  EXPECT_EQ(host.ExtensionEntryResult(), 0);
  EXPECT_EQ(host.Windows().FindWindow("#1001"), nullptr);
  EXPECT_FALSE(host.Windows().IsWindowVisible(host.Windows().DockerWindow()));
  host.UnloadExtension();
}

TEST(WindowExtensionProgramTest, AScriptDrivesTheWindowAndWritesAPng) {
  // The process id in the name keeps runs going on at the same time out of each other's files.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vlt3-window-script-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string png = (dir / "window.png").string();
  std::string script = (dir / "script.txt").string();
  {
    // The inner scope closes the stream, so the script is fully written before the host program
    // reads it.
    std::ofstream out(script);
    // Backspace turns "Hi there" into "Hi ther". The right click lands on the panel, whose default
    // procedure hands the context menu request to the dialog. Here advance counts milliseconds, so
    // 300 gives one tick of the 250 ms timer. Both screenshots go to the same path and the
    // docker's, taken last, remains, hence the width of 1920 below.
    out << "windows\nclick #1001 5 5\ntype \"Hi there\"\nkey Backspace\nmenu-answer 102\n"
           "click #1002 5 5 right\nadvance 300\nglobal-ext-state WindowTest\n"
           "screenshot #1002 "
        << png << "\nscreenshot docker " << png << "\n";
  }
  std::string command = std::string(VLT3_HOST_PROGRAM) + " --empty --quiet --extension " +
                        VLT3_WINDOW_TEST_EXTENSION + " --resource-dir " + dir.string() +
                        " --script " + script + " > " + (dir / "out.txt").string() + " 2>&1";
  int status = std::system(command.c_str());
  std::ifstream in(dir / "out.txt");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("WindowTest edit_text = Hi ther"), std::string::npos) << output;
  EXPECT_NE(output.find("WindowTest menu_answer = 102"), std::string::npos) << output;
  EXPECT_NE(output.find("WindowTest timer_fires = 1"), std::string::npos) << output;
  vlt3::gfx::PngReadResult read = vlt3::gfx::ReadPngFile(png);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.bitmap->getWidth(), 1920);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vlt3::test
