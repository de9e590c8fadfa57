// veltrac3-host as a user runs it without a script: the window painted and the MA update server
// listening at the start, and the extension's timers serving a console while no command comes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "host/command_shell.h"
#include "host/interactive_session.h"
#include "status_popover_fixture.h"

namespace vlt3::test {
namespace {

// Runs the host's interactive loop with the update server listening. StartListening opens the
// window on a stored show and keeps the chosen port in port_, where the first two tests look for
// the listener. The shell then reads its commands from a pipe while a second thread plays the
// console or the typist, because RunFollowingWallClock holds the test's own thread until the
// commands end.
class InteractiveHostTest : public StatusPopoverTest {
 protected:
  // The demo's server, on 127.0.0.1 and a port of its own.
  void StartListening() {
    const ShowProject show = StorableShow();
    Start(&show);
    // Address and port are set before the switch, so that the listener opens on loopback and on
    // the free port at once.
    window_->SetPeerMailboxServerBindAddress(reaper::SyncBindAddress::kLoopback);
    port_ = FreeLoopbackPort();
    ASSERT_NE(port_, 0);
    ASSERT_TRUE(window_->SetPeerMailboxServerPortFromText(std::to_string(port_)));
    ASSERT_TRUE(window_->SetPeerMailboxServerEnabled(true));
    ASSERT_TRUE(window_->SyncServerObject()->Listening()) << window_->StatusMessage();
  }
  std::uint16_t port_ = 0;
};

TEST_F(InteractiveHostTest, TheStartReportsThePaintedWindowAndTheListener) {
  StartListening();
  std::ostringstream out;
  host::ReportInteractiveStart(*host_, out);
  EXPECT_NE(out.str().find("window \"Veltrac3\" painted, "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("listening on TCP 127.0.0.1:" + std::to_string(port_) + "\n"),
            std::string::npos)
      << out.str();
}

TEST_F(InteractiveHostTest, TimersServeAConsoleWhileACommandIsAwaited) {
  StartListening();
  int lines[2] = {-1, -1};
  ASSERT_EQ(::pipe(lines), 0);
  // The host's own clock, compared at the end: it must have moved while no command was there to
  // move it.
  const std::uint64_t before = host_->Windows().NowMs();
  // The console connects while the shell waits; only then does a command arrive.
  std::optional<std::string> answer;
  // The thread alone writes answer, and the test reads it only after join, so no lock is needed.
  std::thread console([&] {
    SyncTestPeer peer;
    if (peer.Connect(port_) && peer.SendFrame("HELLO\t1")) {
      // The serving callback is empty because the shell's timers on the other thread have to do
      // that work.
      answer = peer.ServeUntilFrame([] {}, 1000, 5);
    }
    // Sent even when the connection failed, otherwise the shell would wait for a command without
    // end.
    const std::string quit = "quit --discard\n";
    EXPECT_EQ(::write(lines[1], quit.data(), quit.size()), static_cast<ssize_t>(quit.size()));
    ::close(lines[1]);
  });
  std::ostringstream out, err;
  host::CommandShell shell(*host_, out, err);
  EXPECT_EQ(shell.RunFollowingWallClock(lines[0], false), 0) << err.str();
  console.join();
  ::close(lines[0]);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->rfind("PROJECT", 0), 0u) << *answer;
  EXPECT_GT(host_->Windows().NowMs(), before);
  EXPECT_TRUE(shell.IsQuitRequested());
}

TEST_F(InteractiveHostTest, LinesFromAPipeRunInOrderAndOverlongOnesAreRefused) {
  Start(nullptr);
  int lines[2] = {-1, -1};
  ASSERT_EQ(::pipe(lines), 0);
  std::thread writer([&] {
    const std::string text = "add-marker 2 Keep\n" + std::string(host::kMaxCommandBytes + 10, 'x') +
                             "\nmarkers\nquit --discard";
    std::size_t done = 0;
    while (done < text.size()) {
      // A pipe may take only part of the text or block until the shell reads, hence the loop and
      // the separate thread.
      const ssize_t wrote = ::write(lines[1], text.data() + done, text.size() - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    ::close(lines[1]);
  });
  std::ostringstream out, err;
  host::CommandShell shell(*host_, out, err);
  // The refused line makes the result 1, yet the lines after it still run: markers prints Keep and
  // quit is honoured.
  EXPECT_EQ(shell.RunFollowingWallClock(lines[0], false), 1);
  writer.join();
  ::close(lines[0]);
  EXPECT_NE(err.str().find("error: line 2: the command is longer than 64 KiB"), std::string::npos)
      << err.str();
  EXPECT_NE(out.str().find("Keep"), std::string::npos) << out.str();
  EXPECT_TRUE(shell.IsQuitRequested());
}

}  // namespace
}  // namespace vlt3::test
