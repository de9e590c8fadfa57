// The host's message box waits as REAPER's does: it runs the window loop, so timers keep firing
// while the user has not answered, and a scripted answer may come only after some time.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/command_shell.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"

namespace vlt3::host {
namespace {

constexpr UINT_PTR kAskTimer = 1;
constexpr UINT_PTR kTickTimer = 2;

struct Seen {
  int ticks = 0;
  int ticksWhileOpen = 0;
  int asks = 0;
  int answer = 0;
  std::vector<uint64_t> tickTimes;
};

Seen& Noted() {
  static Seen seen;
  return seen;
}

// Asks once from its first timer; its second timer notes every tick and whether a box is open.
LRESULT AskingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER || !Host::Current()) {
    return windowing::WindowSystem::Current()->DefWindowProc(window, message, wParam, lParam);
  }
  Host& host = *Host::Current();
  if (wParam == kAskTimer) {
    host.Windows().KillTimer(window, kAskTimer);
    ++Noted().asks;
    Noted().answer = host.ShowMessageBox("Apply?", "Veltrac3", 4);
  } else if (wParam == kTickTimer) {
    ++Noted().ticks;
    if (host.OpenMessageBoxCount() > 0) ++Noted().ticksWhileOpen;
    Noted().tickTimes.push_back(host.Windows().NowMs());
  }
  return 0;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  MessageBoxTest() {
    Noted() = Seen{};
    WNDCLASS asking{};
    asking.lpfnWndProc = &AskingProc;
    asking.lpszClassName = "Vlt3Asking";
    host_.Windows().RegisterClass(&asking);
    window_ =
        host_.Windows().CreateWindowEx(0, "Vlt3Asking", "asking", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                                       100, host_.Windows().MainWindow(), nullptr, nullptr);
    host_.Windows().SetTimer(window_, kAskTimer, 100, nullptr);
    host_.Windows().SetTimer(window_, kTickTimer, 250, nullptr);
  }
  int Run(const std::string& script) {
    std::istringstream in(script);
    CommandShell shell(host_, out_, err_);
    return shell.Run(in, false);
  }

  Host host_{HostOptions{.randomSeed = 3}};
  HWND window_ = nullptr;
  std::ostringstream out_, err_;
};

TEST_F(MessageBoxTest, TimersKeepFiringWhileAnAnswerWaitsForTime) {
  ASSERT_EQ(Run("answer 6 after 2000\nadvance 100\n"), 0) << err_.str();
  EXPECT_NE(out_.str().find("next message box answers 6 after 2000 ms\n"), std::string::npos);
  EXPECT_EQ(Noted().asks, 1);
  EXPECT_EQ(Noted().answer, 6);
  // Opened at 100 ms, answered at 2100 ms: the 250 ms timer fired eight times in between.
  EXPECT_EQ(Noted().ticksWhileOpen, 8);
  EXPECT_EQ(Noted().tickTimes.front(), 250u);
  EXPECT_EQ(Noted().tickTimes.back(), 2000u);
  EXPECT_EQ(host_.Windows().NowMs(), 2100u);
  ASSERT_EQ(host_.MessageBoxes().size(), 1u);
  EXPECT_EQ(host_.MessageBoxes()[0].waitedMs, 2000u);
  EXPECT_EQ(host_.OpenMessageBoxCount(), 0);

  // The outer advance goes on from where the box left the clock, never back.
  host_.Advance(0.4);
  EXPECT_EQ(host_.Windows().NowMs(), 2500u);
  EXPECT_EQ(Noted().ticks, 10);
  EXPECT_EQ(Noted().ticksWhileOpen, 8);
}

TEST_F(MessageBoxTest, AnImmediateAnswerDeliversPostedMessagesButLetsNoTimePass) {
  host_.QueueMessageBoxAnswer(7);
  host_.Advance(0.1);
  EXPECT_EQ(Noted().answer, 7);
  EXPECT_EQ(Noted().ticksWhileOpen, 0);
  EXPECT_EQ(host_.Windows().NowMs(), 100u);
  // Without a queued answer the box takes its safe default at once.
  EXPECT_EQ(host_.ShowMessageBox("Apply?", "Veltrac3", 4), 7);
}

TEST_F(MessageBoxTest, TheWaitMovesThePlayPosition) {
  host_.Play();
  const double before = host_.CurrentProject()->playPosition;
  host_.QueueMessageBoxAnswer(6, 1500);
  EXPECT_EQ(host_.ShowMessageBox("Apply?", "Veltrac3", 4), 6);
  EXPECT_NEAR(host_.CurrentProject()->playPosition - before, 1.5, 1e-9);
  EXPECT_EQ(host_.Windows().NowMs(), 1500u);
}

TEST_F(MessageBoxTest, MalformedWaitsAreRefused) {
  for (const char* line :
       {"answer 6 after", "answer 6 later 20", "answer 6 after -5", "answer 6 after soon"}) {
    SCOPED_TRACE(line);
    err_.str("");
    EXPECT_EQ(Run(std::string(line) + "\n"), 1);
    EXPECT_NE(err_.str().find("answer: expected \"answer BUTTON [after MILLISECONDS]\""),
              std::string::npos)
        << err_.str();
  }
}

}  // namespace
}  // namespace vlt3::host
