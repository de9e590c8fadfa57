// The shell's window commands as a script gives them, against a window that notes its input.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_shell.h"
#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"

namespace vlt3::host {
namespace {

// Script lines go through a CommandShell into a real Host, and each test compares what arrived
// with what was said. The fixture puts one focused child window under the main window; its
// procedure, ProbeProc, turns each input message into a line of text in Noted(). Run feeds a
// script to the shell, which prints results to out_ and refusals to err_. A test then holds the
// noted input, the printed output and the errors against exact expected text. The noted list
// outlives a test, so the fixture's constructor empties it first.
constexpr int kProbeId = 2001;

// A window procedure is a plain function with no way to the fixture, so the notes live in a static
// that both can reach.
std::vector<std::string>& Noted() {
  static std::vector<std::string> noted;
  return noted;
}

// SWELL's mouse messages carry no modifier bits: the keys are read.
std::string Held(WPARAM keys) {
  // Held state comes from IsKeyDown while the message is being handled, so the shell must keep the
  // modifiers down until the procedure has run. Shift is noted before ctrl, whatever order the
  // script names them in.
  EXPECT_EQ(keys, 0u);
  const windowing::WindowSystem& windows = *windowing::WindowSystem::Current();
  return std::string(windows.IsKeyDown(VK_SHIFT) ? " shift" : "") +
         (windows.IsKeyDown(VK_CONTROL) ? " ctrl" : "");
}

// Notes mouse input at its client point and keys by code; a right click opens a small menu.
LRESULT ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  windowing::WindowSystem& windows = *windowing::WindowSystem::Current();
  // The macros read signed 16-bit halves, so points left of or above the client area stay
  // negative. For key messages lParam is no point, and their notes leave this text out.
  const std::string at =
      " " + std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_LBUTTONDOWN:
      Noted().push_back("left down" + at + Held(wParam));
      return 0;
    case WM_LBUTTONUP:
      Noted().push_back("left up" + at + Held(wParam));
      return 0;
    case WM_RBUTTONDOWN:
      Noted().push_back("right down" + at + Held(wParam));
      return 0;
    case WM_RBUTTONDBLCLK:
      Noted().push_back("right double" + at + Held(wParam));
      return 0;
    // A right double click arrives as down, up, double, up, so this case runs twice for it and
    // opens two menus.
    case WM_RBUTTONUP: {
      Noted().push_back("right up" + at + Held(wParam));
      HMENU menu = windows.CreatePopupMenu();
      windows.AppendMenu(menu, MF_STRING, 11, "Cut");
      windows.AppendMenu(menu, MF_STRING | MF_CHECKED, 12, "Copy");
      windows.AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      windows.AppendMenu(menu, MF_STRING | MF_GRAYED, 13, "Paste");
      // The message carries client coordinates but TrackPopupMenu wants screen ones: 5,6 in the
      // probe becomes 105,81.
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      windows.ClientToScreen(window, &screen);
      // TPM_RETURNCMD makes the call return the chosen item's id, or 0 when none was chosen,
      // instead of sending WM_COMMAND. The note is written after the menu closes and so follows
      // its "right up".
      Noted().push_back("menu answered " + std::to_string(windows.TrackPopupMenu(
                                               menu, TPM_RETURNCMD, screen.x, screen.y, window)));
      // The menu is attached to no window, so nothing else would free it.
      windows.DestroyMenu(menu);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Wheel messages carry screen coordinates, unlike the button messages: the script's 7,8 is
      // noted as 107,83.
      Noted().push_back("wheel " + std::to_string(GET_WHEEL_DELTA_WPARAM(wParam)) + at);
      return 0;
    case WM_KEYDOWN:
      Noted().push_back("key " + std::to_string(wParam));
      return 0;
    // A key pressed with Alt held comes as WM_SYSKEYDOWN, so F4 with alt never shows up as a plain
    // "key".
    case WM_SYSKEYDOWN:
      Noted().push_back("alt key " + std::to_string(wParam));
      return 0;
    case WM_CHAR:
      Noted().push_back("char " + std::to_string(wParam));
      return 0;
    default:
      return windows.DefWindowProc(window, message, wParam, lParam);
  }
}

class WindowCommandsTest : public ::testing::Test {
 protected:
  // The class must be registered before a window of it can be created. Members are initialised
  // before this body runs, so host_ is ready here.
  WindowCommandsTest() {
    Noted().clear();
    WNDCLASS probe{};
    probe.lpfnWndProc = &ProbeProc;
    probe.lpszClassName = "Vlt3Probe";
    host_.Windows().RegisterClass(&probe);
    // For a child window the menu argument carries its id, which is what #2001 in the scripts
    // finds. The position is relative to the main window's client area.
    probe_ = host_.Windows().CreateWindowEx(
        0, "Vlt3Probe", "probe", WS_CHILD | WS_VISIBLE, 100, 50, 200, 100,
        host_.Windows().MainWindow(), reinterpret_cast<HMENU>(static_cast<intptr_t>(kProbeId)),
        nullptr);
    // Key lines name no window, so they go to the focused one; without this the key notes would be
    // missing.
    host_.Windows().SetFocus(probe_);
  }
  // Runs the script; the number of refused lines.
  int Run(const std::string& script) {
    // Each call makes a new shell on the same host, so windows and streams carry over between
    // calls while line numbers in errors start again at 1.
    std::istringstream in(script);
    CommandShell shell(host_, out_, err_);
    return shell.Run(in, false);
  }
  // The serial is asked for at call time, so expected texts hold whatever number the host gave the
  // probe.
  std::string Probe() {
    return "w" + std::to_string(host_.Windows().Serial(probe_)) + " Vlt3Probe #2001";
  }

  Host host_{HostOptions{.randomSeed = 7}};
  std::ostringstream out_, err_;
  HWND probe_ = nullptr;
};

// One script covers all the input forms, so it also shows that nothing leaks from line to line:
// the click after the ctrl drag is noted without ctrl.
TEST_F(WindowCommandsTest, InputReachesTheWindowAtItsOwnPointsWithItsModifiers) {
  test::ScratchFolder scratch;
  const std::string png = scratch.File("probe.png");
  // The probe's client origin lies at 100,75 on the screen.
  ASSERT_EQ(Run("menu-answer 12\n"
                "click #2001 5 6 right double shift ctrl\n"
                "wheel #2001 7 8 -120\n"
                "drag #2001 10 10 30 20 ctrl\n"
                "click 105 81\n"
                "key A ctrl\n"
                "key F4 alt\n"
                "menus\n"
                "screenshot #2001 " +
                png +
                "\n"
                "screenset save 3\n"
                "screenset load 3\n"),
            0)
      << err_.str();
  // The prepared answer 12 serves one menu only, so the second menu of the double click answers 0.
  // Ctrl+A gives key 65 and then the control character 1; F4 is key 115. The click given as bare
  // screen point 105,81 lands at 5,6, since 105-100=5 and 81-75=6.
  EXPECT_EQ(Noted(),
            (std::vector<std::string>{
                "right down 5,6 shift ctrl", "right up 5,6 shift ctrl", "menu answered 12",
                "right double 5,6 shift ctrl", "right up 5,6 shift ctrl", "menu answered 0",
                "wheel -120 107,83", "left down 10,10 ctrl", "left up 30,20 ctrl", "left down 5,6",
                "left up 5,6", "key 65", "char 1", "alt key 115"}));
  const std::string probe = Probe();
  // The shell reports screen points even where the script gave window points: the drag from 10,10
  // to 30,20 prints as 110,85 to 130,95.
  EXPECT_EQ(out_.str(),
            "next popup menu answers 12\n"
            "click at 105,81 on " +
                probe +
                "\n"
                "wheel at 107,83 on " +
                probe +
                "\n"
                "drag 110,85 to 130,95 on " +
                probe +
                "\n"
                "click at 105,81 on " +
                probe +
                "\n"
                "key A to " +
                probe +
                "\n"
                "key F4 to " +
                probe +
                "\n"
                "menu 0 at 105,81 answered 12\n"
                "  11 Cut\n"
                "  12 Copy [checked]\n"
                "  ----\n"
                "  13 Paste [grayed]\n"
                "menu 1 at 105,81 answered 0\n"
                "  11 Cut\n"
                "  12 Copy [checked]\n"
                "  ----\n"
                "  13 Paste [grayed]\n"
                "screenshot of " +
                probe + " written to " + png +
                "\n"
                "screenset 3 saved 0 window(s)\n"
                "screenset 3 loaded 0 window(s)\n");
  EXPECT_TRUE(std::filesystem::exists(png));
}

// A refused line says why, and no input from it reaches a window.
TEST_F(WindowCommandsTest, MalformedLinesAreRefusedWithTheirReason) {
  struct Case {
    std::string line;
    std::string error;
  };
  // All cases share one host, so none may change what a later one relies on; slot 4, for example,
  // must stay unsaved. Several lines are right up to their last word, which shows that a line is
  // checked whole before its input is sent.
  const Case cases[] = {
      {"click 105", "click: expected whole-number coordinates X Y (see 'help')"},
      {"click #2001 5 y", "click: expected whole-number coordinates X Y (see 'help')"},
      {"click w999 5 6", "click: no window 'w999' (see 'windows')"},
      {"click #2001 5 6 triple", "click: unknown word 'triple' (see 'help')"},
      {"click -50 -50", "click: no window at this point (-50,-50)"},
      {"wheel #2001 5 6", "wheel: expected the delta as a whole number after the point"},
      {"wheel #2001 5 6 120 shift", "wheel: expected the delta as a whole number after the point"},
      {"drag #2001 5 6 7", "drag: expected whole-number coordinates X Y (see 'help')"},
      {"drag #2001 5 6 7 8 right", "drag: unknown word 'right' (see 'help')"},
      {"key", "key: the key name is missing (see 'help')"},
      {"key Bogus", "key: unknown key 'Bogus'"},
      {"key A double", "key: unknown word 'double' (see 'help')"},
      {"type", "type: expected one text (quote it when it has blanks)"},
      {"type \xff", "type: the text is not valid UTF-8"},
      {"menu-answer twelve", "menu-answer: expected one whole-number item id"},
      {"color-answer red", "color-answer: expected six hex digits RRGGBB or cancel"},
      {"color-answer FF00001", "color-answer: expected six hex digits RRGGBB or cancel"},
      {"screenshot #2001", "screenshot: expected WINDOW PATH.png"},
      {"screenshot w999 shot.png", "screenshot: no window 'w999' (see 'windows')"},
      {"screenset keep 1", "screenset: expected save|load SLOT"},
      {"screenset load 4", "screenset: slot 4 was never saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Only err_ is emptied per case. The notes and out_ pile up, so the two checks after the loop
    // speak for every case.
    err_.str("");
    EXPECT_EQ(Run(c.line + "\n"), 1);
    EXPECT_EQ(err_.str(), "error: line 1: " + c.error + "\n");
  }
  EXPECT_EQ(Noted(), (std::vector<std::string>{}));
  EXPECT_EQ(out_.str(), "");
}

// Input aimed at a hidden window is refused by its name: it would reach the window beneath.
TEST_F(WindowCommandsTest, InputAtAHiddenWindowIsRefused) {
  host_.Windows().ShowWindow(probe_, SW_HIDE);
  for (const char* line : {"click #2001 5 6", "wheel #2001 5 6 120", "drag #2001 5 6 7 8"}) {
    SCOPED_TRACE(line);
    err_.str("");
    EXPECT_EQ(Run(std::string(line) + "\n"), 1);
    // The error opens with the command word, cut here at the first blank: "click #2001 5 6" gives
    // "click".
    const std::string command = std::string(line).substr(0, std::string(line).find(' '));
    EXPECT_EQ(err_.str(), "error: line 1: " + command + ": window " + Probe() +
                              " is hidden; the input would reach the window beneath it\n");
  }
  EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace vlt3::host
