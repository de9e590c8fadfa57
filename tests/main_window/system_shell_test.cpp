// The About popover's address list and the download opener of the Linux build.
#include "main_window/system_shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/host_test_support.h"
#include "platform/linux/linux_system_shell.h"

namespace vlt3 {
namespace {

using Strings = std::vector<std::string>;

TEST(LocalIpv4Addresses, UpNonLoopbackIpv4OnceEach) {
  // The values are, in order: IPv4, up, loopback, and the four address bytes.
  const LocalInterfaceAddress lan{true, true, false, {192, 168, 1, 20}};
  const LocalInterfaceAddress loopback{true, true, true, {127, 0, 0, 1}};
  const LocalInterfaceAddress down{true, false, false, {10, 0, 0, 9}};
  const LocalInterfaceAddress ipv6{false, true, false, {}};
  const LocalInterfaceAddress second{true, true, false, {10, 1, 2, 3}};
  struct Case {
    const char* name;
    std::vector<LocalInterfaceAddress> list;
    Strings expected;
  };
  // With nothing usable the list falls back to 127.0.0.1. A repeated address keeps its first
  // place.
  const Case cases[] = {
      {"nothing", {}, {"127.0.0.1"}},
      {"loopback only", {loopback}, {"127.0.0.1"}},
      {"down, IPv6 and loopback skipped", {down, ipv6, loopback, lan}, {"192.168.1.20"}},
      {"the same address twice", {lan, second, lan}, {"192.168.1.20", "10.1.2.3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectLocalIpv4Addresses(c.list), c.expected);
  }
  // Runs on the real machine, so only the fallback's promise of at least one address can be
  // checked.
  EXPECT_FALSE(CollectLocalIpv4Addresses().empty());
}

// The opener gets the address as one argument: nothing in it reaches a shell.
TEST(UrlOpener, PassesTheAddressAsOneArgument) {
  test::ScratchFolder scratch;
  const std::filesystem::path opener = scratch.Path() / "opener";
  const std::filesystem::path written = scratch.Path() / "opener.out";
  {
    std::ofstream script(opener);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.out\"\n";
  }
  // The block above has closed the stream, so the script is complete before it is made executable
  // and run.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  // Run by a shell, this text would split at the semicolon and create the file "hit".
  const std::string url =
      "https://x.example/a b;touch '" + (scratch.Path() / "hit").string() + "'$(id)\"`id`";
  const pid_t pid = SpawnUrlOpener(opener.c_str(), url);
  ASSERT_GT(pid, 0);
  int status = 0;
  pid_t ended = 0;
  // Polls without blocking for about ten seconds, so a hanging opener fails the test instead of
  // stalling it.
  for (int wait = 0; wait < 5000 && ended == 0; ++wait) {
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The child is killed and then waited for, so none is left behind.
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the opener did not end";
  }
  std::ifstream in(written);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "hit"));
  // A program that can't be started gives -1, not a process id.
  EXPECT_EQ(SpawnUrlOpener((scratch.Path() / "missing").c_str(), url), -1);
}

}  // namespace
}  // namespace vlt3
